program GlobalLocal;
uses SysUtils;
var x: Integer; s: String;

procedure Shadow;
var x: Integer;
begin
  x := 99;
  s := s + IntToStr(x) + ' ';
end;

procedure UseGlobal;
begin
  x := x + 1;
end;

function Counter: Integer;
begin
  Inc(x);
  Result := x;
end;

begin
  x := 1;
  s := '';
  Shadow;
  UseGlobal;
  s := s + IntToStr(x) + ' ';
  s := s + IntToStr(Counter) + IntToStr(Counter) + ' ';
  WriteLn(s);
end.
