program Booleans;
uses SysUtils;
var a, b: Boolean; calls: Integer;

function Touch(V: Boolean): Boolean;
begin
  Inc(calls);
  Result := V;
end;

function B2S(B: Boolean): String;
begin
  if B then Result := 'T' else Result := 'F';
end;

begin
  a := True; b := False;
  WriteLn(B2S(a and b) + B2S(a or b) + B2S(a xor b) + B2S(not a));
  calls := 0;
  if False and Touch(True) then WriteLn('x');
  if True or Touch(True) then WriteLn('short-circuit');
  WriteLn(IntToStr(calls));
  if (1 < 2) and (3 > 2) then WriteLn('both');
  a := 5 > 3;
  WriteLn(B2S(a));
  WriteLn(B2S(Odd(3)) + B2S(Odd(4)));
  WriteLn(IntToStr(Ord(True)) + IntToStr(Ord(False)));
end.
