program QuickSort;
uses SysUtils;
type TArr = array of Integer;
var a: TArr; i: Integer; s: String;

procedure QSort(var A: TArr; Lo, Hi: Integer);
var i, j, p, t: Integer;
begin
  i := Lo; j := Hi;
  p := A[(Lo + Hi) div 2];
  repeat
    while A[i] < p do Inc(i);
    while A[j] > p do Dec(j);
    if i <= j then
    begin
      t := A[i]; A[i] := A[j]; A[j] := t;
      Inc(i); Dec(j);
    end;
  until i > j;
  if Lo < j then QSort(A, Lo, j);
  if i < Hi then QSort(A, i, Hi);
end;

begin
  SetLength(a, 20);
  for i := 0 to 19 do a[i] := (i * 37 + 11) mod 23;
  QSort(a, 0, 19);
  s := '';
  for i := 0 to 19 do s := s + IntToStr(a[i]) + ',';
  WriteLn(s);
end.
