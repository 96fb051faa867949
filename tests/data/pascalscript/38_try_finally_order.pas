program TryFinallyOrder;
uses SysUtils;
var log: String;

procedure Work(Fail: Boolean);
begin
  log := log + '[';
  try
    try
      log := log + 'a';
      if Fail then raise Exception.Create('x');
      log := log + 'b';
    finally
      log := log + 'f1';
    end;
    log := log + 'c';
  finally
    log := log + 'f2]';
  end;
end;

begin
  log := '';
  Work(False);
  try
    Work(True);
  except
    log := log + 'E';
  end;
  WriteLn(log);
end.
