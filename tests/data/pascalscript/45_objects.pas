program Objects;
uses SysUtils, Classes;
var o: TObject; sl: TStringList; e: Exception; s: String;
begin
  sl := TStringList.Create;
  o := sl;
  if o is TStringList then WriteLn('is TStringList');
  if not (o is Exception) then WriteLn('not an exception');
  TStringList(o).Add('via cast');
  WriteLn(sl[0] + ' ' + o.ClassName);
  sl.Free;
  sl := nil;
  if not Assigned(sl) then WriteLn('nil now');
  e := Exception.CreateFmt('%d of %s', [3, 'x']);
  WriteLn(e.Message);
  e.Free;
  try
    raise EConvertError.CreateFmt('bad %s', ['value']);
  except
    on E2: Exception do WriteLn(E2.ClassName + ': ' + E2.Message);
  end;
  s := 'abcdef';
  WriteLn(Copy(s, 3));
end.
