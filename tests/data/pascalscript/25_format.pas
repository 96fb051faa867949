program FormatTest;
uses SysUtils;
var i: Integer; s: String;
begin
  WriteLn(Format('%d items', [42]));
  WriteLn(Format('[%5d][%-5d]', [7, 7]));
  WriteLn(Format('%s-%s', ['a', 'b']));
  WriteLn(Format('[%8s][%-8s]', ['right', 'left']));
  WriteLn(Format('%x %X', [255, 4096]));
  WriteLn(Format('%.3d', [5]));
  WriteLn(Format('%8.3f', [3.14159]));
  WriteLn(Format('100%%', []));
  i := -12;
  s := Format('%d|%s|%.1f', [i, 'z', 0.05]);
  WriteLn(s);
  WriteLn(Format('%n', [1234567.891]));
  WriteLn(IntToHex(255, 4) + ' ' + IntToHex(-1, 8));
end.
