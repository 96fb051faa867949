program Consts;
uses SysUtils;
const
  Base = 10;
  Limit = Base * Base + 5;
  Greeting = 'Hi';
  Full = Greeting + ' there';
  Mask = $F0 or $0F;
  Neg = -Base;
var i: Integer;
begin
  WriteLn(IntToStr(Limit) + ' ' + Full + ' ' + IntToStr(Mask) + ' ' + IntToStr(Neg));
  i := Limit div 7;
  WriteLn(IntToStr(i));
  WriteLn(IntToStr(Length(Full)));
  WriteLn(IntToStr(Ord('A') + 1));
end.
