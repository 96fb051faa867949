program CaseOrdinal;
uses SysUtils;
var i: Integer; c: Char; s: String;
begin
  for i := 0 to 12 do
    case i of
      0: WriteLn('zero');
      1, 2, 3: WriteLn('small ' + IntToStr(i));
      4..7: WriteLn('medium ' + IntToStr(i));
      10: ;
    else
      WriteLn('other ' + IntToStr(i));
    end;
  s := '';
  for c := 'a' to 'h' do
    case c of
      'a', 'e': s := s + 'V';
      'b'..'d': s := s + 'c';
    else s := s + '-';
    end;
  WriteLn(s);
end.
