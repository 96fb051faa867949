program Int64Math;
uses SysUtils;
var a, b: Int64; i: Integer;
begin
  a := 1;
  for i := 1 to 62 do a := a * 2;
  WriteLn(IntToStr(a));
  a := a * 2;
  WriteLn(IntToStr(a));
  b := 1000000007;
  a := 123456789;
  WriteLn(IntToStr((a * a) mod b));
  a := -9;
  WriteLn(IntToStr(a div 4) + ' ' + IntToStr(a mod 4));
  a := 1;
  for i := 1 to 25 do a := a * 3;
  WriteLn(IntToStr(a));
  WriteLn(IntToStr(High(Int64) div 1000));
end.
