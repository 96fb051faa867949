program Utf8Strings;
uses SysUtils;
var s, t: String; i: Integer;
begin
  s := 'Grüße ☃ 日本';
  WriteLn(s);
  WriteLn(IntToStr(Length(s)));
  WriteLn(IntToStr(Length('ä')));
  WriteLn(IntToStr(Ord(s[3])) + ' ' + IntToStr(Ord(s[4])));
  WriteLn(Copy(s, 1, 4));
  WriteLn(IntToStr(Pos('☃', s)));
  t := '';
  for i := Length(s) downto 1 do
    if Ord(s[i]) < 128 then t := t + s[i];
  WriteLn(t);
  WriteLn(UpperCase(s));
  WriteLn(StringReplace(s, '日本', 'Welt', []));
  WriteLn(s + #$E2#$98#$83);
end.
