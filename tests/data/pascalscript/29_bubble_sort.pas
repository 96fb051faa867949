program BubbleSort;
uses SysUtils;
var a: array[0..9] of Integer; i, j, t, seed: Integer; swapped: Boolean; s: String;
begin
  seed := 12345;
  for i := 0 to 9 do
  begin
    seed := (seed * 1103 + 12345) mod 10007;
    a[i] := seed mod 100;
  end;
  repeat
    swapped := False;
    for i := 0 to 8 do
      if a[i] > a[i + 1] then
      begin
        t := a[i]; a[i] := a[i + 1]; a[i + 1] := t;
        swapped := True;
      end;
  until not swapped;
  s := '';
  for i := 0 to 9 do s := s + IntToStr(a[i]) + ' ';
  WriteLn(s);
  j := 0;
  for i := 0 to 9 do j := j + a[i];
  WriteLn(IntToStr(j));
end.
