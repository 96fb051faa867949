program Exceptions;
uses SysUtils;
var a, b: Integer;
begin
  try
    raise Exception.Create('boom');
  except
    on E: Exception do WriteLn('caught: ' + E.Message);
  end;
  a := 10; b := 0;
  try
    a := a div b;
    WriteLn('not reached');
  except
    on E: EDivByZero do WriteLn('div: ' + E.ClassName);
  end;
  try
    try
      raise Exception.Create('inner');
    finally
      WriteLn('finally runs');
    end;
  except
    on E: Exception do WriteLn('outer got ' + E.Message);
  end;
  try
    StrToInt('abc');
  except
    on E: EConvertError do WriteLn('convert: ' + E.ClassName);
  end;
  try
    WriteLn('no error');
  except
    WriteLn('never');
  end;
  WriteLn('end');
end.
