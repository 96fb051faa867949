program Loops;
uses SysUtils;
var i, j, n: Integer; s: String;
begin
  s := '';
  for i := 1 to 10 do
  begin
    if i mod 2 = 0 then Continue;
    if i > 7 then Break;
    s := s + IntToStr(i);
  end;
  WriteLn(s);
  s := '';
  for i := 10 downto 1 do
    if i mod 3 = 0 then s := s + IntToStr(i) + ' ';
  WriteLn(s);
  n := 0;
  i := 0;
  while i < 100 do
  begin
    Inc(i);
    if i mod 7 <> 0 then Continue;
    Inc(n);
    if n = 5 then Break;
  end;
  WriteLn(IntToStr(i) + ' ' + IntToStr(n));
  i := 0;
  repeat
    Inc(i, 3);
    if i = 9 then Continue;
    if i > 20 then Break;
  until i >= 30;
  WriteLn(IntToStr(i));
  n := 0;
  for i := 1 to 5 do
    for j := 1 to 5 do
    begin
      if j > i then Break;
      Inc(n);
    end;
  WriteLn(IntToStr(n));
  for i := 5 to 1 do WriteLn('never');
  i := 0;
  while False do Inc(i);
  WriteLn(IntToStr(i));
end.
