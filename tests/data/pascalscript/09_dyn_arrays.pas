program DynArrays;
uses SysUtils;
type TIntArray = array of Integer;
var a, b: TIntArray; i: Integer; s: String; names: array of String;

function Squares(N: Integer): TIntArray;
var i: Integer;
begin
  SetLength(Result, N);
  for i := 0 to N - 1 do Result[i] := i * i;
end;

begin
  a := Squares(6);
  WriteLn(IntToStr(Length(a)) + ' ' + IntToStr(High(a)) + ' ' + IntToStr(a[5]));
  b := a;
  b[0] := 42;
  WriteLn(IntToStr(a[0]));
  SetLength(a, 8);
  WriteLn(IntToStr(a[7]) + ' ' + IntToStr(a[5]));
  SetLength(a, 2);
  WriteLn(IntToStr(Length(a)));
  SetLength(names, 3);
  names[0] := 'x'; names[1] := 'y'; names[2] := 'z';
  s := '';
  for i := High(names) downto Low(names) do s := s + names[i];
  WriteLn(s);
  SetLength(names, 0);
  WriteLn(IntToStr(Length(names)));
end.
