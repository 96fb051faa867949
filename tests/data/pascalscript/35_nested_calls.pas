program NestedCalls;
uses SysUtils;
var depth: Integer;

function Sum(const A: array of Integer): Integer;
var i: Integer;
begin
  Result := 0;
  for i := Low(A) to High(A) do Result := Result + A[i];
end;

function Compose(X: Integer): Integer;
begin
  Result := Sum([X, X * 2, X * 3]);
end;

procedure Deep(N: Integer);
begin
  if N > depth then depth := N;
  if N < 500 then Deep(N + 1);
end;

begin
  WriteLn(IntToStr(Sum([1, 2, 3, 4])));
  WriteLn(IntToStr(Compose(Compose(1))));
  depth := 0;
  Deep(1);
  WriteLn(IntToStr(depth));
end.
