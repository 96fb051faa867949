program CharMath;
uses SysUtils;
var s, enc: String; i: Integer; c: Char;

function Rot13(const S: String): String;
var i: Integer; c: Char;
begin
  Result := S;
  for i := 1 to Length(S) do
  begin
    c := S[i];
    if c in ['a'..'z'] then Result[i] := Chr((Ord(c) - Ord('a') + 13) mod 26 + Ord('a'))
    else if c in ['A'..'Z'] then Result[i] := Chr((Ord(c) - Ord('A') + 13) mod 26 + Ord('A'));
  end;
end;

begin
  s := 'Hello, World!';
  enc := Rot13(s);
  WriteLn(enc);
  WriteLn(Rot13(enc));
  i := 0;
  for c := 'A' to 'Z' do i := i + Ord(c);
  WriteLn(IntToStr(i));
end.
