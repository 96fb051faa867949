program Recursion;
uses SysUtils;

function Fib(N: Integer): Integer;
begin
  if N < 2 then Result := N
  else Result := Fib(N - 1) + Fib(N - 2);
end;

function Fact(N: Integer): Int64;
begin
  if N <= 1 then Result := 1 else Result := N * Fact(N - 1);
end;

function Ack(M, N: Integer): Integer;
begin
  if M = 0 then Result := N + 1
  else if N = 0 then Result := Ack(M - 1, 1)
  else Result := Ack(M - 1, Ack(M, N - 1));
end;

function Gcd(A, B: Integer): Integer;
begin
  if B = 0 then Result := A else Result := Gcd(B, A mod B);
end;

begin
  WriteLn(IntToStr(Fib(20)));
  WriteLn(IntToStr(Fact(20)));
  WriteLn(IntToStr(Ack(2, 3)));
  WriteLn(IntToStr(Gcd(1071, 462)));
end.
