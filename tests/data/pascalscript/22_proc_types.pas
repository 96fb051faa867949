program ProcTypes;
uses SysUtils;
type
  TIntFunc = function(X: Integer): Integer;
  TProc = procedure;
var f: TIntFunc; i: Integer; s: String; p: TProc;

procedure Hello;
begin
  WriteLn('hello');
end;

function Square(X: Integer): Integer;
begin
  Result := X * X;
end;

function Twice(X: Integer): Integer;
begin
  Result := 2 * X;
end;

function Apply(F: TIntFunc; V: Integer): Integer;
begin
  Result := F(V);
end;

begin
  f := Square;
  WriteLn(IntToStr(f(7)));
  f := Twice;
  WriteLn(IntToStr(f(7)));
  s := '';
  for i := 1 to 4 do s := s + IntToStr(Apply(Square, i)) + ' ';
  WriteLn(s);
  WriteLn(IntToStr(Apply(Twice, 21)));
  p := Hello;
  p;
  p();
  if Assigned(p) then WriteLn('assigned');
  p := nil;
  if not Assigned(p) then WriteLn('unassigned');
end.
