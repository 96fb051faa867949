program StaticArrays;
uses SysUtils;
type TArr = array[1..5] of Integer;
var a, b: TArr; i, sum: Integer; m: array[0..2, 0..2] of Integer; s: String;

procedure Fill(var A: TArr; V: Integer);
var i: Integer;
begin
  for i := Low(A) to High(A) do A[i] := V * i;
end;

function Total(A: TArr): Integer;
var i: Integer;
begin
  Result := 0;
  for i := 1 to 5 do Result := Result + A[i];
  A[1] := 999;
end;

begin
  Fill(a, 3);
  b := a;
  b[1] := 100;
  sum := 0;
  for i := 1 to 5 do sum := sum + a[i];
  WriteLn(IntToStr(sum) + ' ' + IntToStr(a[1]) + ' ' + IntToStr(b[1]));
  WriteLn(IntToStr(Total(a)) + ' ' + IntToStr(a[1]));
  WriteLn(IntToStr(Low(a)) + '..' + IntToStr(High(a)) + ' len ' + IntToStr(Length(a)));
  for i := 0 to 8 do m[i div 3, i mod 3] := i * i;
  s := '';
  for i := 0 to 2 do s := s + IntToStr(m[i, i]) + ' ';
  WriteLn(s);
  WriteLn(IntToStr(m[2][1]));
end.
