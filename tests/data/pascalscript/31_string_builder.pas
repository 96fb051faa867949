program StringBuilder;
uses SysUtils;
var s, r: String; i: Integer;

function Reverse(const S: String): String;
var i: Integer;
begin
  Result := '';
  for i := Length(S) downto 1 do Result := Result + S[i];
end;

function CountChar(const S: String; C: Char): Integer;
var i: Integer;
begin
  Result := 0;
  for i := 1 to Length(S) do
    if S[i] = C then Inc(Result);
end;

function IsPalindrome(S: String): Boolean;
begin
  S := LowerCase(S);
  Result := S = Reverse(S);
end;

begin
  s := 'Pascal Script Engine';
  WriteLn(Reverse(s));
  WriteLn(IntToStr(CountChar(s, 'e')) + ' ' + IntToStr(CountChar(s, 'i')));
  if IsPalindrome('Anna') then WriteLn('Anna palindrome');
  if not IsPalindrome('Otto1') then WriteLn('Otto1 not');
  r := '';
  for i := 1 to Length(s) do
    if s[i] <> ' ' then r := r + UpperCase(s[i]);
  WriteLn(r);
end.
