program Sieve;
uses SysUtils;
const N = 10000;
var flags: array of Boolean; i, j, count: Integer;
begin
  SetLength(flags, N + 1);
  count := 0;
  for i := 2 to N do
    if not flags[i] then
    begin
      Inc(count);
      j := i * i;
      while j <= N do
      begin
        flags[j] := True;
        j := j + i;
      end;
    end;
  WriteLn(IntToStr(count));
end.
