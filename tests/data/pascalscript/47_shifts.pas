program Shifts;
uses SysUtils;
var
  s: ShortInt; b: Byte; sm: SmallInt; w: Word; i: Integer; c: Cardinal; q: Int64; u: UInt64;
  n: Integer; k: Int64;
begin
  { 32-bit and narrower operands shift as 32-bit values }
  i := -1;
  WriteLn(IntToStr(i shr 28) + ' ' + IntToStr(i shl 28) + ' ' + IntToStr(i shl 31) + ' ' + IntToStr(i shr 1));
  n := 28;
  WriteLn(IntToStr(i shr n) + ' ' + IntToStr(i shl n));
  c := 4294967295;
  WriteLn(IntToStr(c shr 28) + ' ' + IntToStr(c shl 4) + ' ' + IntToStr(c shr 31));
  c := 1;
  WriteLn(IntToStr(c shl 31) + ' ' + IntToStr((c shl 31) shr 31));
  b := 200;
  WriteLn(IntToStr(b shl 4) + ' ' + IntToStr(b shr 4) + ' ' + IntToStr((b shl 4) shr 4) + ' ' + IntToStr(b shr 1 shl 1));
  s := -1;
  WriteLn(IntToStr(s shr 4) + ' ' + IntToStr(s shl 4));
  w := 65535;
  WriteLn(IntToStr(w shl 4) + ' ' + IntToStr(w shr 4) + ' ' + IntToStr((w shl 16) shr 16) + ' ' + IntToStr((w shl 17) shr 17));
  sm := -2;
  WriteLn(IntToStr(sm shr 1) + ' ' + IntToStr(sm shl 1));
  { the result keeps the signedness of the left operand }
  WriteLn(IntToStr(not (w shl 1)) + ' ' + IntToStr(not (b shl 1)) + ' ' + IntToStr(not (s shl 1)));
  WriteLn(IntToStr(not (i shr 1)) + ' ' + IntToStr(not (c shr 1)));
  { 64-bit operands }
  q := -1;
  WriteLn(IntToStr(q shr 60) + ' ' + IntToStr(q shl 63) + ' ' + IntToStr(q shr 1));
  q := 1;
  WriteLn(IntToStr(q shl 40) + ' ' + IntToStr((q shl 62) shr 61));
  u := 1;
  u := u shl 63;
  WriteLn(IntToStr(u shr 32) + ' ' + IntToStr(u shr 63));
  { the count is taken modulo the width }
  i := -1;
  q := -1;
  WriteLn(IntToStr(i shr 32) + ' ' + IntToStr(i shl 32) + ' ' + IntToStr(i shr 33) + ' ' + IntToStr(q shr 64));
  n := 40;
  WriteLn(IntToStr(1 shl n) + ' ' + IntToStr(i shl n));
  k := 4;
  WriteLn(IntToStr(i shl k) + ' ' + IntToStr(s shr k));
  { sums and negations are native-width values before the shift }
  WriteLn(IntToStr((i + 0) shr 28) + ' ' + IntToStr((i + i) shr 1) + ' ' + IntToStr((-i) shr 28) + ' ' + IntToStr(-b shr 28));
  c := 1;
  WriteLn(IntToStr((c - 2) shr 1) + ' ' + IntToStr((i * 3) shr 60));
  { constant shifts are folded in 64 bits }
  WriteLn(IntToStr(-1 shr 28) + ' ' + IntToStr(1 shl 31) + ' ' + IntToStr($FFFFFFFF shr 4) + ' ' + IntToStr(High(Integer) shl 1));
  { typecasts choose the width }
  i := -1;
  WriteLn(IntToStr(Cardinal(i) shr 28) + ' ' + IntToStr(Byte(i) shr 1) + ' ' + IntToStr(Integer(i + 0) shr 28));
  { shifting into a narrow variable wraps }
  b := 16;
  b := b shl 4;
  WriteLn(IntToStr(b));
  s := 64;
  s := s shl 1;
  WriteLn(IntToStr(s));
  w := $8001;
  w := w shl 1;
  WriteLn(IntToStr(w));
  i := $40000000;
  i := i shl 1;
  WriteLn(IntToStr(i));
  { precedence: shifts bind like multiplication }
  i := -1;
  WriteLn(IntToStr(i shr 28 + 1) + ' ' + IntToStr(i div 3 shl 2) + ' ' + IntToStr(2 + 1 shl 3));
end.
