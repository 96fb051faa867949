program StringConv;
uses SysUtils;
var n: Integer; q: Int64;
begin
  n := StrToInt('123');
  WriteLn(IntToStr(n + 1));
  n := StrToInt('-45');
  WriteLn(IntToStr(n));
  WriteLn(IntToStr(StrToIntDef('x1', -1)));
  WriteLn(IntToStr(StrToIntDef('77', -1)));
  q := StrToInt64('9000000000');
  WriteLn(IntToStr(q * 2));
  WriteLn(IntToStr(StrToInt('$FF')));
  WriteLn(Format('%.2f', [StrToFloat('2.75')]));
  try
    StrToInt('12a');
    WriteLn('no');
  except
    on E: EConvertError do WriteLn('bad number');
  end;
end.
