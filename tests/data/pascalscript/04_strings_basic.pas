program StringsBasic;
uses SysUtils;
var s, t: String; i: Integer;
begin
  s := 'Hello';
  t := s + ', ' + 'World' + '!';
  WriteLn(t);
  WriteLn(IntToStr(Length(t)));
  WriteLn(Copy(t, 1, 5));
  WriteLn(Copy(t, 8, 100));
  WriteLn(IntToStr(Pos('World', t)));
  WriteLn(IntToStr(Pos('xyz', t)));
  WriteLn(UpperCase(t));
  WriteLn(LowerCase(t));
  s := '  padded  ';
  WriteLn('[' + Trim(s) + ']');
  WriteLn('[' + TrimLeft(s) + ']');
  WriteLn('[' + TrimRight(s) + ']');
  WriteLn(StringOfChar('*', 5));
  s := '';
  for i := 1 to 5 do s := s + IntToStr(i);
  WriteLn(s);
  WriteLn(t[1] + t[Length(t)]);
end.
