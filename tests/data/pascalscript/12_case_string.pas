{$mode objfpc}{$H+} // case on strings needs the objfpc mode of the reference compiler
program CaseString;
uses SysUtils;
var words: array[0..4] of String; i: Integer;

function Kind(const S: String): String;
begin
  case S of
    'apple', 'pear': Result := 'fruit';
    'carrot': Result := 'vegetable';
    '': Result := 'empty';
  else
    Result := 'unknown';
  end;
end;

begin
  words[0] := 'apple'; words[1] := 'carrot'; words[2] := 'stone'; words[3] := ''; words[4] := 'pear';
  for i := 0 to 4 do WriteLn(words[i] + ': ' + Kind(words[i]));
end.
