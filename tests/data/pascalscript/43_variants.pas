program Variants1;
uses SysUtils, Variants;
var v, w: Variant; i: Integer; s: String;
begin
  v := 10;
  w := 32;
  v := v + w;
  i := v;
  WriteLn(IntToStr(i));
  v := 'abc';
  s := v;
  WriteLn(s + '!');
  v := 2.5;
  w := v * 2;
  WriteLn(Format('%.1f', [Double(w)]));
end.
