program NestedData;
uses SysUtils;
type
  TGrid = array of array of Integer;
  TItem = record
    Name: String;
    Scores: array[1..3] of Integer;
    Tags: array of String;
  end;
var g: TGrid; i, j: Integer; items: array of TItem; it: TItem; s: String; bits: array[0..7] of Boolean;
begin
  SetLength(g, 3);
  for i := 0 to 2 do
  begin
    SetLength(g[i], i + 2);
    for j := 0 to High(g[i]) do g[i][j] := i * 10 + j;
  end;
  s := '';
  for i := 0 to High(g) do
    for j := 0 to High(g[i]) do s := s + IntToStr(g[i, j]) + ' ';
  WriteLn(s);
  SetLength(items, 2);
  items[0].Name := 'first';
  items[0].Scores[2] := 7;
  SetLength(items[0].Tags, 2);
  items[0].Tags[1] := 'red';
  it := items[0];
  it.Scores[2] := 99;
  it.Name := 'copy';
  items[1] := it;
  Inc(items[1].Scores[3], 5);
  WriteLn(items[0].Name + ' ' + IntToStr(items[0].Scores[2]) + ' ' + items[0].Tags[1]);
  WriteLn(items[1].Name + ' ' + IntToStr(items[1].Scores[2]) + ' ' + IntToStr(items[1].Scores[3]) + ' ' + IntToStr(Length(items[1].Tags)));
  for i := 0 to 7 do bits[i] := Odd(i * 3);
  s := '';
  for i := 0 to 7 do
    if bits[i] then s := s + '1' else s := s + '0';
  WriteLn(s);
end.
