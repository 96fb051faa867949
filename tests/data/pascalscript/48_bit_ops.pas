program BitOps;
uses SysUtils;
var
  s: ShortInt; b: Byte; sm: SmallInt; w: Word; i: Integer; c: Cardinal; q: Int64; u: UInt64;
begin
  s := -1; b := 200; sm := -2; w := 65535; i := -1; c := 1; q := -1;
  { not keeps the operand's width }
  WriteLn(IntToStr(not s) + ' ' + IntToStr(not b) + ' ' + IntToStr(not sm) + ' ' + IntToStr(not w));
  WriteLn(IntToStr(not i) + ' ' + IntToStr(not c) + ' ' + IntToStr(not q) + ' ' + IntToStr(not b + 1));
  WriteLn(IntToStr(Byte(not b)) + ' ' + IntToStr(not Word(i)) + ' ' + IntToStr(not ShortInt(200)));
  { and/or/xor of one signedness keep the wider width }
  WriteLn(IntToStr(not (b and b)) + ' ' + IntToStr(not (b or w)) + ' ' + IntToStr(not (b and w)));
  WriteLn(IntToStr(not (s and sm)) + ' ' + IntToStr((s and sm) shr 28) + ' ' + IntToStr((i and i) shr 28));
  WriteLn(IntToStr(not (i xor i)) + ' ' + IntToStr(not (c xor c)) + ' ' + IntToStr((i or 1) shr 28));
  { mixed signedness widens to 64 bits }
  WriteLn(IntToStr(b xor s) + ' ' + IntToStr(not (s xor b)) + ' ' + IntToStr((s xor b) shr 4));
  WriteLn(IntToStr(w or sm) + ' ' + IntToStr(sm and w) + ' ' + IntToStr(not (w and sm)));
  WriteLn(IntToStr((i or b) shr 28) + ' ' + IntToStr(i and c));
  c := 4294967295;
  WriteLn(IntToStr(i and c) + ' ' + IntToStr(c xor i) + ' ' + IntToStr(not c shr 1));
  { constants count with the narrowest type holding them }
  WriteLn(IntToStr(b xor 255) + ' ' + IntToStr(not (b xor 255)) + ' ' + IntToStr(not (b and $0F)));
  WriteLn(IntToStr(not (w or 1)) + ' ' + IntToStr(not (b or 256)) + ' ' + IntToStr((i and $FF) shr 4));
  WriteLn(IntToStr($FF and $0F) + ' ' + IntToStr(not $FF) + ' ' + IntToStr(not 0) + ' ' + IntToStr(-1 and 255));
  { 64-bit operands }
  q := -1;
  WriteLn(IntToStr((q and i) shr 60) + ' ' + IntToStr(not (q or c)) + ' ' + IntToStr(q xor $F0));
  u := 0;
  u := not u;
  WriteLn(IntToStr(u shr 32) + ' ' + IntToStr(u and $FFFFFFFF));
  u := u xor $FFFF;
  WriteLn(IntToStr(u shr 32) + ' ' + IntToStr(u and $FFFFFFFF));
  { results stored into each width }
  b := not b;
  s := not s;
  w := w xor $FF00;
  sm := sm or $100;
  i := i and $7FFFFFFF;
  c := not c;
  WriteLn(IntToStr(b) + ' ' + IntToStr(s) + ' ' + IntToStr(w) + ' ' + IntToStr(sm) + ' ' + IntToStr(i) + ' ' + IntToStr(c));
  { masks in loops }
  i := 0;
  for b := 0 to 15 do
    if b and 1 = 1 then i := i or (1 shl b);
  WriteLn(IntToStr(i) + ' ' + IntToStr(i xor $FFFF));
end.
