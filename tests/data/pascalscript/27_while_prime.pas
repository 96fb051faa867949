program WhilePrime;
uses SysUtils;
var n, count, d: Integer; isP: Boolean; s: String;
begin
  count := 0;
  n := 2;
  s := '';
  while count < 15 do
  begin
    isP := True;
    d := 2;
    while d * d <= n do
    begin
      if n mod d = 0 then
      begin
        isP := False;
        Break;
      end;
      Inc(d);
    end;
    if isP then
    begin
      Inc(count);
      s := s + IntToStr(n) + ' ';
    end;
    Inc(n);
  end;
  WriteLn(s);
end.
