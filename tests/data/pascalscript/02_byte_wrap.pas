program ByteWrap;
uses SysUtils;
var b: Byte; s: ShortInt; w: Word; sm: SmallInt;
begin
  b := 250;
  b := b + 10;
  WriteLn(IntToStr(b));
  b := 0;
  b := b - 1;
  WriteLn(IntToStr(b));
  s := 127;
  s := s + 1;
  WriteLn(IntToStr(s));
  s := -128;
  s := s - 1;
  WriteLn(IntToStr(s));
  w := 65535;
  w := w + 2;
  WriteLn(IntToStr(w));
  sm := 32767;
  sm := sm + 1;
  WriteLn(IntToStr(sm));
  b := 200;
  WriteLn(IntToStr(b * 2));
end.
