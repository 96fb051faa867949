program StringAppend;
uses SysUtils;
var g, h: String; c: Char; i: Integer;

function Twice(const s: String): String;
begin
  Result := s;
  Result := Result + s;
end;

procedure Grow(var s: String);
begin
  s := s + '!';
end;

function Bump: String;
begin
  g := g + '#';
  Result := 'b';
end;

procedure Local;
var s, t: String;
begin
  s := '';
  for i := 1 to 5 do
    s := s + IntToStr(i) + ',';
  t := s;
  s := s + 'x';
  WriteLn(s + ' ' + t);
  s := s + s;
  WriteLn(s);
  s := s + Copy(s, 1, 3) + Twice('ab');
  WriteLn(s);
end;

begin
  g := 'a';
  c := 'z';
  g := g + c;
  g := g + c + c;
  g := g + 'q' + IntToStr(Length(g));
  WriteLn(g);
  h := g;
  g := g + '-';
  WriteLn(g + ' ' + h);
  Grow(g);
  WriteLn(g);
  g := g + Twice(g);
  WriteLn(g);
  g := 'k';
  g := g + Bump + Bump;
  WriteLn(g);
  Local;
end.
