program Arith;
uses SysUtils;
var a, b: Integer; c: Int64;
begin
  a := 17; b := 5;
  WriteLn(IntToStr(a + b) + ' ' + IntToStr(a - b) + ' ' + IntToStr(a * b));
  WriteLn(IntToStr(a div b) + ' ' + IntToStr(a mod b));
  WriteLn(IntToStr(-a div b) + ' ' + IntToStr(-a mod b));
  WriteLn(IntToStr(a div -b) + ' ' + IntToStr(a mod -b));
  c := 1;
  c := c shl 40;
  WriteLn(IntToStr(c));
  WriteLn(IntToStr(c shr 38));
  WriteLn(IntToStr($FF and $0F) + ' ' + IntToStr($F0 or $0F) + ' ' + IntToStr($FF xor $0F));
  WriteLn(IntToStr(2 + 3 * 4 - 10 div 3));
  WriteLn(IntToStr((2 + 3) * (4 - 1)));
  WriteLn(IntToStr(not 0));
end.
