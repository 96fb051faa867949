program StringsModify;
uses SysUtils;
var s, t: String;
begin
  s := 'abcdef';
  Delete(s, 2, 3);
  WriteLn(s);
  Insert('XYZ', s, 2);
  WriteLn(s);
  t := s;
  t[1] := 'Q';
  WriteLn(s + ' ' + t);
  SetLength(t, 3);
  WriteLn(t);
  s := 'Hello';
  s[5] := '!';
  WriteLn(s);
  s := 'x';
  Delete(s, 5, 1);
  WriteLn(s);
  WriteLn(IntToStr(CompareStr('abc', 'abd')) + ' ' + IntToStr(CompareText('ABC', 'abc')));
  WriteLn(QuotedStr('it''s'));
  WriteLn(StringReplace('a-b-c', '-', '+', [rfReplaceAll]));
  WriteLn(StringReplace('a-b-c', '-', '+', []));
end.
