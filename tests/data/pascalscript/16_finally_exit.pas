program FinallyExit;
uses SysUtils;
var log: String;

function F(N: Integer): Integer;
begin
  Result := 0;
  try
    if N > 0 then
    begin
      Result := N;
      Exit;
    end;
    Result := -1;
  finally
    log := log + 'F' + IntToStr(N) + ' ';
  end;
end;

procedure Loop;
var i: Integer;
begin
  for i := 1 to 5 do
  begin
    try
      if i = 2 then Continue;
      if i = 4 then Break;
      log := log + 'i' + IntToStr(i) + ' ';
    finally
      log := log + 'f' + IntToStr(i) + ' ';
    end;
  end;
end;

begin
  log := '';
  WriteLn(IntToStr(F(5)) + ' ' + IntToStr(F(0)));
  Loop;
  WriteLn(log);
end.
