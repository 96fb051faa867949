program StringListTest;
uses SysUtils, Classes;
var sl: TStringList; i: Integer; s: String;
begin
  sl := TStringList.Create;
  try
    sl.Add('pear');
    sl.Add('apple');
    sl.Add('fig');
    WriteLn(IntToStr(sl.Count));
    sl.Sort;
    s := '';
    for i := 0 to sl.Count - 1 do s := s + sl[i] + ' ';
    WriteLn(s);
    WriteLn(IntToStr(sl.IndexOf('fig')) + ' ' + IntToStr(sl.IndexOf('kiwi')));
    sl.Delete(0);
    sl.Insert(0, 'banana');
    sl[1] := 'FIG';
    WriteLn(sl.Strings[0] + ' ' + sl[1]);
    sl.Clear;
    sl.Add('a=1');
    sl.Add('b=2');
    WriteLn(sl.Values['b'] + ' ' + sl.Names[0]);
    WriteLn(sl.CommaText);
  finally
    sl.Free;
  end;
end.
