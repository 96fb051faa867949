program WrapAround;
uses SysUtils;
var
  s: ShortInt; b: Byte; sm: SmallInt; w: Word; i: Integer; c: Cardinal; q: Int64; u: UInt64; k: Integer;
begin
  { increments past the top and decrements past the bottom of every width }
  s := 127; Inc(s); b := 255; Inc(b); sm := 32767; Inc(sm); w := 65535; Inc(w);
  WriteLn(IntToStr(s) + ' ' + IntToStr(b) + ' ' + IntToStr(sm) + ' ' + IntToStr(w));
  s := -128; Dec(s); b := 0; Dec(b); sm := -32768; Dec(sm); w := 0; Dec(w);
  WriteLn(IntToStr(s) + ' ' + IntToStr(b) + ' ' + IntToStr(sm) + ' ' + IntToStr(w));
  i := MaxInt; Inc(i); c := 4294967295; Inc(c); q := High(Int64); Inc(q);
  WriteLn(IntToStr(i) + ' ' + IntToStr(c) + ' ' + IntToStr(q));
  i := Low(Integer); Dec(i); c := 0; Dec(c); q := Low(Int64); Dec(q);
  WriteLn(IntToStr(i) + ' ' + IntToStr(c) + ' ' + IntToStr(q));
  Inc(b, 300); Inc(s, 200); Dec(w, 70000);
  WriteLn(IntToStr(b) + ' ' + IntToStr(s) + ' ' + IntToStr(w));
  { products and negation stored back }
  s := -128; s := -s; b := 16; b := b * b; sm := 300; sm := sm * sm; w := 300; w := w * w;
  WriteLn(IntToStr(s) + ' ' + IntToStr(b) + ' ' + IntToStr(sm) + ' ' + IntToStr(w));
  i := 100000; i := i * i; c := 100000; c := c * c; q := 3037000500; q := q * q;
  WriteLn(IntToStr(i) + ' ' + IntToStr(c) + ' ' + IntToStr(q));
  i := Low(Integer); i := -i; q := Low(Int64); q := -q;
  WriteLn(IntToStr(i) + ' ' + IntToStr(q));
  { intermediate results are native width, only the store wraps }
  i := MaxInt;
  WriteLn(IntToStr(i + 1) + ' ' + IntToStr(i * 2));
  q := i + 1;
  WriteLn(IntToStr(q));
  b := 255;
  WriteLn(IntToStr(b + 1) + ' ' + IntToStr(b * b));
  c := 0;
  WriteLn(IntToStr(c - 1));
  { a hash that relies on wrap-around }
  c := 2166136261;
  for k := 1 to 20 do
    c := (c xor Cardinal(k)) * 16777619;
  WriteLn(IntToStr(c));
  i := 0;
  for k := 1 to 50 do
    i := i * 31 + k;
  WriteLn(IntToStr(i));
  { unsigned 64-bit, shown in halves }
  u := 0;
  Dec(u);
  WriteLn(IntToStr(u shr 32) + ' ' + IntToStr(u and $FFFFFFFF));
  Inc(u, 2);
  WriteLn(IntToStr(u shr 32) + ' ' + IntToStr(u and $FFFFFFFF));
  u := $FFFFFFFF;
  u := u * u;
  WriteLn(IntToStr(u shr 32) + ' ' + IntToStr(u and $FFFFFFFF));
end.
