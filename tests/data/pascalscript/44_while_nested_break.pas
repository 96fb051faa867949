program WhileNestedBreak;
uses SysUtils;
var i, j, found: Integer;
begin
  found := -1;
  i := 0;
  while i < 10 do
  begin
    j := 0;
    while j < 10 do
    begin
      if i * j = 42 then
      begin
        found := i * 10 + j;
        Break;
      end;
      Inc(j);
    end;
    if found >= 0 then Break;
    Inc(i);
  end;
  WriteLn(IntToStr(found));
end.
