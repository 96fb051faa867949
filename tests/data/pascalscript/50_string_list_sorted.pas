program StringListSorted;
uses SysUtils, Classes;
var a, b: TStringList; i, at: Integer; s: String;
begin
  a := TStringList.Create;
  b := TStringList.Create;
  try
    a.Add('pear'); a.Add('Apple'); a.Add('fig'); a.Add('banana'); a.Add('Cherry');
    a.Sorted := True;
    s := '';
    for i := 0 to a.Count - 1 do s := s + a[i] + ' ';
    WriteLn(s);
    a.Add('date');
    a.Add('Elder');
    WriteLn(a.CommaText);
    WriteLn(IntToStr(a.IndexOf('DATE')) + ' ' + IntToStr(a.IndexOf('kiwi')));
    if a.Find('fig', at) then WriteLn('found fig at ' + IntToStr(at));
    if not a.Find('grape', at) then WriteLn('grape would go at ' + IntToStr(at));
    b.Add('x=1'); b.Add('y=two'); b.Add('z');
    WriteLn(b.ValueFromIndex[1] + '|' + b.ValueFromIndex[0] + '|' + b.Names[2] + '|');
    b.Values['y'] := '2';
    b.Values['w'] := '0';
    WriteLn(IntToStr(b.Count) + ' ' + b.CommaText);
    b.Move(0, 1);
    WriteLn(b.CommaText);
    b.AddStrings(a);
    WriteLn(IntToStr(b.Count) + ' ' + b[2] + ' ' + b[b.Count - 1]);
    b.Assign(a);
    WriteLn(IntToStr(b.Count) + ' ' + b.CommaText);
    b.Sorted := False;
    b.Exchange(0, b.Count - 1);
    b.Insert(1, 'one more');
    WriteLn(b.CommaText);
    b.CommaText := ' a , "b c" ,, "d""e" ';
    WriteLn(IntToStr(b.Count) + ':' + b[0] + '|' + b[1] + '|' + b[2] + '|' + b[3]);
  finally
    a.Free;
    b.Free;
  end;
end.
