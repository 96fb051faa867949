program ExceptionClasses;
uses SysUtils;

procedure Check(N: Integer);
begin
  case N of
    1: raise EConvertError.Create('conv');
    2: raise EDivByZero.Create('zero');
    3: raise Exception.Create('plain');
  end;
end;

var i: Integer;
begin
  for i := 0 to 3 do
  begin
    try
      Check(i);
      WriteLn(IntToStr(i) + ': none');
    except
      on E: EConvertError do WriteLn(IntToStr(i) + ': convert ' + E.Message);
      on E: EIntError do WriteLn(IntToStr(i) + ': int ' + E.ClassName);
      on E: Exception do WriteLn(IntToStr(i) + ': base ' + E.Message);
    end;
  end;
end.
