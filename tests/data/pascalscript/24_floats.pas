program Floats;
uses SysUtils;
var x, y: Double; e: Extended; i: Integer;
begin
  x := 10 / 4;
  WriteLn(Format('%.2f', [x]));
  y := Sqrt(2);
  WriteLn(Format('%.6f', [y]));
  WriteLn(IntToStr(Round(2.5)) + ' ' + IntToStr(Round(3.5)) + ' ' + IntToStr(Round(-2.5)));
  WriteLn(IntToStr(Trunc(7.9)) + ' ' + IntToStr(Trunc(-7.9)));
  e := Pi;
  WriteLn(Format('%.5f', [e]));
  WriteLn(Format('%.4f %.4f', [Sin(Pi / 6), Cos(0)]));
  x := 0;
  for i := 1 to 10 do x := x + 0.5;
  WriteLn(FloatToStr(x));
  WriteLn(FloatToStr(0.25));
  WriteLn(Format('%.3f', [Int(3.7) + Frac(0.25)]));
  WriteLn(Format('%.3f', [Abs(-1.5)]));
  WriteLn(IntToStr(Abs(-12)));
  x := 1.5;
  if x > 1 then WriteLn('gt');
  WriteLn(Format('%.2f', [Exp(1)]));
end.
