program Matrix;
uses SysUtils;
type TMat = array[1..3, 1..3] of Integer;
var a, b, c: TMat; i, j, k: Integer; s: String;
begin
  for i := 1 to 3 do
    for j := 1 to 3 do
    begin
      a[i, j] := i + j;
      if i = j then b[i, j] := 2 else b[i, j] := 0;
    end;
  for i := 1 to 3 do
    for j := 1 to 3 do
    begin
      c[i, j] := 0;
      for k := 1 to 3 do c[i, j] := c[i, j] + a[i, k] * b[k, j];
    end;
  for i := 1 to 3 do
  begin
    s := '';
    for j := 1 to 3 do s := s + IntToStr(c[i, j]) + ' ';
    WriteLn(s);
  end;
end.
