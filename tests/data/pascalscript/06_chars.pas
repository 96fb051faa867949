program Chars;
uses SysUtils;
var c: Char; s: String; i: Integer;
begin
  c := 'A';
  WriteLn(IntToStr(Ord(c)));
  c := Chr(Ord(c) + 2);
  WriteLn(c);
  c := Succ(c);
  WriteLn(c);
  c := Pred(Pred(c));
  WriteLn(c);
  s := '';
  for c := 'a' to 'f' do s := s + c;
  WriteLn(s);
  s := '';
  for c := 'f' downto 'a' do s := s + UpperCase(c);
  WriteLn(s);
  s := #72#105 + #$21;
  WriteLn(s);
  i := 0;
  for c := #0 to #255 do
    if c in ['0'..'9'] then Inc(i);
  WriteLn(IntToStr(i));
  if 'b' > 'a' then WriteLn('b > a');
  if 'abc' < 'abd' then WriteLn('abc < abd');
end.
