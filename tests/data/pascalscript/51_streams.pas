program Streams;
uses SysUtils, Classes;
var m, m2: TMemoryStream; a, b: TStringList; i: Integer;
begin
  a := TStringList.Create;
  b := TStringList.Create;
  m := TMemoryStream.Create;
  m2 := TMemoryStream.Create;
  try
    for i := 1 to 5 do a.Add('line ' + IntToStr(i));
    a.SaveToStream(m);
    WriteLn(BoolToStr(m.Position = m.Size, True));
    m.Position := 0;
    b.LoadFromStream(m);
    WriteLn(IntToStr(b.Count) + ' ' + b[0] + ' ' + b[4]);
    WriteLn(IntToStr(m.Seek(0, soFromBeginning)) + ' ' + IntToStr(m.Seek(-3, soFromEnd) - m.Size));
    m.Position := 0;
    m2.CopyFrom(m, 0);
    WriteLn(BoolToStr(m2.Size = m.Size, True) + ' ' + IntToStr(m2.Position - m2.Size));
    m2.SetSize(4);
    WriteLn(IntToStr(m2.Size) + ' ' + IntToStr(m2.Position));
    m2.Position := 0;
    b.LoadFromStream(m2);
    WriteLn(IntToStr(b.Count) + ' ' + b[0]);
    m2.Clear;
    WriteLn(IntToStr(m2.Size) + ' ' + IntToStr(m2.Position));
    m.Size := 0;
    a.Clear;
    a.SaveToStream(m);
    WriteLn(IntToStr(m.Size));
  finally
    a.Free; b.Free; m.Free; m2.Free;
  end;
end.
