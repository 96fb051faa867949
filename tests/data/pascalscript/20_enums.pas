program Enums;
uses SysUtils;
type TDay = (Mon, Tue, Wed, Thu, Fri, Sat, Sun);
var d: TDay; n: Integer; s: String;
const Names: array[TDay] of String = ('Mo', 'Di', 'Mi', 'Do', 'Fr', 'Sa', 'So');
begin
  n := 0;
  for d := Mon to Sun do
    if d >= Sat then Inc(n);
  WriteLn(IntToStr(n));
  d := Wed;
  d := Succ(d);
  WriteLn(IntToStr(Ord(d)));
  WriteLn(IntToStr(Ord(High(TDay))) + ' ' + IntToStr(Ord(Low(TDay))));
  s := '';
  for d := Low(TDay) to High(TDay) do s := s + Names[d];
  WriteLn(s);
  d := TDay(2);
  if d = Wed then WriteLn('cast ok');
end.
