program ExceptionsNested;
uses SysUtils;
var log: String;

procedure Level3;
begin
  log := log + '3';
  raise EConvertError.Create('deep');
end;

procedure Level2;
begin
  try
    Level3;
  finally
    log := log + 'f2';
  end;
end;

procedure Level1;
begin
  try
    Level2;
  except
    on E: EDivByZero do log := log + 'wrong';
    on E: EConvertError do
    begin
      log := log + 'c1';
      raise;
    end;
  end;
end;

begin
  log := '';
  try
    Level1;
  except
    on E: Exception do log := log + ' top:' + E.Message;
  end;
  WriteLn(log);
  try
    try
      raise Exception.Create('a');
    except
      raise Exception.Create('b');
    end;
  except
    on E: Exception do WriteLn(E.Message);
  end;
end.
