program Hanoi;
uses SysUtils;
var moves: Integer; log: String;

procedure Solve(N: Integer; const From, Via, Dest: String);
begin
  if N = 0 then Exit;
  Solve(N - 1, From, Dest, Via);
  Inc(moves);
  if moves <= 3 then log := log + From + '>' + Dest + ' ';
  Solve(N - 1, Via, From, Dest);
end;

begin
  moves := 0;
  log := '';
  Solve(10, 'A', 'B', 'C');
  WriteLn(IntToStr(moves));
  WriteLn(log);
end.
