program IntOverflow;
uses SysUtils;
var i: Integer; c: Cardinal; l: LongInt; q: Int64;
begin
  i := MaxInt;
  i := i + 1;
  WriteLn(IntToStr(i));
  i := -2147483647;
  i := i - 2;
  WriteLn(IntToStr(i));
  c := 0;
  c := c - 1;
  WriteLn(IntToStr(c));
  c := 4294967295;
  c := c + 5;
  WriteLn(IntToStr(c));
  l := 2000000000;
  l := l * 2;
  WriteLn(IntToStr(l));
  q := High(Int64);
  q := q + 1;
  WriteLn(IntToStr(q));
  q := Low(Int64);
  WriteLn(IntToStr(q));
  WriteLn(IntToStr(High(Byte)) + ' ' + IntToStr(Low(ShortInt)) + ' ' + IntToStr(High(Word)));
end.
