program Functions;
uses SysUtils;

function IsEven(N: Integer): Boolean; forward;

function IsOdd(N: Integer): Boolean;
begin
  if N = 0 then Result := False else Result := IsEven(N - 1);
end;

function IsEven(N: Integer): Boolean;
begin
  if N = 0 then Result := True else Result := IsOdd(N - 1);
end;

function Max3(A, B, C: Integer): Integer;
begin
  Result := A;
  if B > Result then Result := B;
  if C > Result then Result := C;
end;

function Greet(const Name: String; Times: Integer = 1): String;
var i: Integer;
begin
  Result := '';
  for i := 1 to Times do Result := Result + 'Hi ' + Name + '. ';
end;

function EarlyExit(N: Integer): String;
begin
  if N < 0 then Exit('negative');
  Result := 'ok';
end;

begin
  if IsEven(10) then WriteLn('10 even');
  if IsOdd(7) then WriteLn('7 odd');
  WriteLn(IntToStr(Max3(3, 9, 4)));
  WriteLn(Greet('Ann'));
  WriteLn(Greet('Bob', 2));
  WriteLn(EarlyExit(-1) + ' ' + EarlyExit(1));
end.
