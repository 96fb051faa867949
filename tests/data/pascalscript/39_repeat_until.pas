program RepeatUntil;
uses SysUtils;
var n, steps: Integer; s: String;
begin
  n := 27;
  steps := 0;
  repeat
    if n mod 2 = 0 then n := n div 2 else n := 3 * n + 1;
    Inc(steps);
  until n = 1;
  WriteLn(IntToStr(steps));
  n := 0;
  repeat
    Inc(n);
  until True;
  WriteLn(IntToStr(n));
  s := '';
  n := 1;
  repeat
    s := s + IntToStr(n);
    n := n * 2;
  until n > 100;
  WriteLn(s);
end.
