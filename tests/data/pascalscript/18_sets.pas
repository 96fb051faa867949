program Sets;
uses SysUtils;
type
  TColor = (Red, Green, Blue, Yellow);
  TColors = set of TColor;
var cs, ds: TColors; c: TColor; s: String; digits: set of Char;

function Names(S: TColors): String;
var c: TColor;
begin
  Result := '';
  for c := Red to Yellow do
    if c in S then Result := Result + IntToStr(Ord(c));
end;

begin
  cs := [Red, Blue];
  WriteLn(Names(cs));
  Include(cs, Yellow);
  Exclude(cs, Red);
  WriteLn(Names(cs));
  ds := [Green, Blue];
  WriteLn(Names(cs + ds) + ' ' + Names(cs * ds) + ' ' + Names(cs - ds));
  if [Blue] <= cs then WriteLn('subset');
  if cs <> ds then WriteLn('different');
  if not (Red in cs) then WriteLn('no red');
  digits := ['0'..'9'];
  s := '';
  for c := Red to Yellow do
    if c in [Green..Yellow] then s := s + 'x';
  WriteLn(s);
  if '5' in digits then WriteLn('digit');
  if not ('a' in digits) then WriteLn('letter');
  cs := [];
  if cs = [] then WriteLn('empty');
end.
