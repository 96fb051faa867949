program SimpleStatements;
uses SysUtils;
type
  TSmall = array[-3..3] of ShortInt;
  TFive = array[5..9] of Word;
var
  gi, gj, gk: Integer;
  gb, gb2: Byte;
  gs: ShortInt;
  gw: Word;
  gc: Cardinal;
  gq: Int64;
  flags: array of Boolean;
  bytes: array of Byte;
  smalls: TSmall;
  fives: TFive;
  nums: array of Integer;
  big: array of Int64;
  names: array of String;
  chars: array of Char;
  line: String;

function Twice(N: Integer): Integer;
begin
  Result := N * 2;
end;

{ copies, sums and differences of variables, stored with the width of the target }
procedure Locals(P, Q: Integer);
var x, y, z: Integer; lb: Byte; ls: ShortInt; lw: Word; lc: Cardinal;
begin
  x := P;
  y := Q;
  lb := x;
  ls := y;
  lw := x;
  lc := y;
  WriteLn(IntToStr(lb) + ' ' + IntToStr(ls) + ' ' + IntToStr(lw) + ' ' + IntToStr(lc));
  z := x + y;
  WriteLn(IntToStr(z));
  z := x - y;
  WriteLn(IntToStr(z));
  x := x + x;
  y := y - x;
  WriteLn(IntToStr(x) + ' ' + IntToStr(y));
  lb := x + 7;
  ls := y - 3;
  lw := x + 65530;
  WriteLn(IntToStr(lb) + ' ' + IntToStr(ls) + ' ' + IntToStr(lw));
  z := Twice(x) + Twice(y);
  lb := Twice(x) + Twice(y);
  WriteLn(IntToStr(z) + ' ' + IntToStr(lb));
end;

{ element stores of constants and element reads through a local array and index }
procedure LocalArrays(N: Integer);
var a: array of Byte; t: TSmall; i, sum: Integer;
begin
  SetLength(a, N);
  i := 0;
  while i < N do
  begin
    a[i] := 250;
    i := i + 2;
  end;
  for i := -3 to 3 do
    t[i] := 1;
  i := -3;
  while i <= 3 do
  begin
    t[i] := -100;
    i := i + 3;
  end;
  sum := 0;
  for i := 0 to N - 1 do
    sum := sum + a[i];
  for i := -3 to 3 do
    sum := sum + t[i];
  WriteLn(IntToStr(sum));
end;

begin
  Locals(1000, -77);
  Locals(2147483647, -2147483647);
  Locals(-129, 256);

  { the same with globals }
  gi := 300;
  gb := gi;
  gs := gi;
  gw := gi;
  gc := gi;
  WriteLn(IntToStr(gb) + ' ' + IntToStr(gs) + ' ' + IntToStr(gw) + ' ' + IntToStr(gc));
  gi := -1;
  gb := gi;
  gw := gi;
  gc := gi;
  gq := gi;
  WriteLn(IntToStr(gb) + ' ' + IntToStr(gw) + ' ' + IntToStr(gc) + ' ' + IntToStr(gq));
  gi := 2147483600;
  gj := 100;
  gk := gi + gj;
  WriteLn(IntToStr(gk));
  gk := gj - gi;
  WriteLn(IntToStr(gk));
  gk := gk - gi;
  WriteLn(IntToStr(gk));
  gb := 200;
  gb2 := 100;
  gb := gb + gb2;
  WriteLn(IntToStr(gb));
  gb := gb2 - gb;
  WriteLn(IntToStr(gb));
  gk := Twice(gi) + Twice(gj);
  WriteLn(IntToStr(gk));
  gs := Twice(50) + Twice(20);
  WriteLn(IntToStr(gs));
  gi := 2147483647;
  gi := gi + 1;
  WriteLn(IntToStr(gi));
  gw := 65535;
  gw := gw + 2;
  WriteLn(IntToStr(gw));

  { constant stores into elements at a variable index }
  SetLength(flags, 20);
  SetLength(bytes, 10);
  SetLength(nums, 10);
  SetLength(big, 4);
  SetLength(names, 4);
  SetLength(chars, 3);
  gi := 2;
  while gi < 20 do
  begin
    flags[gi] := True;
    gi := gi + 3;
  end;
  line := '';
  for gi := 0 to 19 do
    if flags[gi] then line := line + '1' else line := line + '0';
  WriteLn(line);
  for gi := 0 to 9 do
  begin
    bytes[gi] := 255;
    nums[gi] := -5;
  end;
  gi := 3;
  bytes[gi] := 7;
  nums[gi] := 2147483647;
  gk := 0;
  for gi := 0 to 9 do
    gk := gk + bytes[gi] + nums[gi];
  WriteLn(IntToStr(gk));
  for gi := -3 to 3 do
    smalls[gi] := -128;
  gi := 0;
  smalls[gi] := 127;
  for gi := 5 to 9 do
    fives[gi] := 65535;
  gi := 7;
  fives[gi] := 1;
  gk := 0;
  for gi := -3 to 3 do
    gk := gk + smalls[gi];
  for gi := 5 to 9 do
    gk := gk + fives[gi];
  WriteLn(IntToStr(gk));
  gi := 1;
  big[gi] := 5000000000;
  gi := 2;
  big[gi] := -3;
  WriteLn(IntToStr(big[0] + big[1] + big[2] + big[3]));
  gi := 0;
  chars[gi] := 'x';
  gi := 2;
  chars[gi] := 'z';
  WriteLn(IntToStr(Ord(chars[0])) + ' ' + IntToStr(Ord(chars[1])) + ' ' + IntToStr(Ord(chars[2])));

  { element reads of strings at a variable index }
  names[0] := 'ab';
  names[1] := 'cd';
  names[3] := 'ef';
  line := '';
  gi := 0;
  while gi <= 3 do
  begin
    line := names[gi] + '|' + line;
    gi := gi + 1;
  end;
  WriteLn(line);

  LocalArrays(9);
  LocalArrays(0);

  { every relation of a while loop, counting up and down, with continue and break }
  gi := 0; gk := 0;
  while gi < 10 do begin gi := gi + 1; if gi = 3 then Continue; gk := gk + gi; end;
  WriteLn(IntToStr(gi) + ' ' + IntToStr(gk));
  gi := 0; gk := 0;
  while gi <= 10 do begin gk := gk + gi; gi := gi + 2; if gi > 7 then Break; end;
  WriteLn(IntToStr(gi) + ' ' + IntToStr(gk));
  gi := 10; gk := 0;
  while gi > 0 do begin gk := gk + gi; gi := gi - 3; end;
  WriteLn(IntToStr(gi) + ' ' + IntToStr(gk));
  gi := 10; gk := 0;
  while gi >= -5 do begin gk := gk + gi; gi := gi - 4; end;
  WriteLn(IntToStr(gi) + ' ' + IntToStr(gk));
  gi := 0; gk := 0;
  while gi <> 12 do begin gk := gk + 1; gi := gi + 4; end;
  WriteLn(IntToStr(gi) + ' ' + IntToStr(gk));
  gi := 5; gk := 0;
  while gi = 5 do begin gk := gk + 1; gi := gi + gk; end;
  WriteLn(IntToStr(gi) + ' ' + IntToStr(gk));
  gi := 100; gk := 0;
  while gi < 10 do gk := gk + 1;
  WriteLn(IntToStr(gk));

  { a loop whose body leaves through a finally block }
  gk := 0;
  for gi := 1 to 5 do
  begin
    try
      if gi = 2 then Continue;
      if gi = 4 then Break;
      gk := gk + gi;
    finally
      gk := gk + 100;
    end;
  end;
  WriteLn(IntToStr(gi) + ' ' + IntToStr(gk));
end.
