program VarParams;
uses SysUtils;
var a, b: Integer; s: String; arr: array[0..2] of Integer;

procedure Swap(var X, Y: Integer);
var t: Integer;
begin
  t := X; X := Y; Y := t;
end;

procedure Append(var S: String; const Tail: String);
begin
  S := S + Tail;
end;

procedure Split(N: Integer; out Tens, Ones: Integer);
begin
  Tens := N div 10;
  Ones := N mod 10;
end;

procedure NoChange(X: Integer);
begin
  X := X * 100;
end;

begin
  a := 1; b := 2;
  Swap(a, b);
  WriteLn(IntToStr(a) + ' ' + IntToStr(b));
  s := 'ab';
  Append(s, 'cd');
  Append(s, 'ef');
  WriteLn(s);
  Split(47, a, b);
  WriteLn(IntToStr(a) + ' ' + IntToStr(b));
  NoChange(a);
  WriteLn(IntToStr(a));
  arr[0] := 5; arr[2] := 9;
  Swap(arr[0], arr[2]);
  WriteLn(IntToStr(arr[0]) + ' ' + IntToStr(arr[2]));
end.
