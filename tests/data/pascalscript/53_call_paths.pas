program CallPaths;
uses SysUtils;
type
  TColor = (cRed, cGreen, cBlue);
  TIntFunc = function(N: Integer): Integer;
var
  g, h, k: Integer;
  gb: Byte;
  gw: Word;
  gs: ShortInt;
  gq: Int64;
  flags: array of Boolean;
  bytes: array of Byte;
  nums: array of Integer;
  fn: TIntFunc;
  s: String;

{ scalar frames: parameters, result and locals are plain numbers }
function Fib(N: Integer): Integer;
begin
  if N < 2 then Result := N else Result := Fib(N - 1) + Fib(N - 2);
end;

function Half(X: Double): Double;
begin
  Result := X / 2;
end;

function NextColor(C: TColor): TColor;
begin
  if C = cBlue then Result := cRed else Result := Succ(C);
end;

function Upper(C: Char): Char;
begin
  if (C >= 'a') and (C <= 'z') then Result := Chr(Ord(C) - 32) else Result := C;
end;

function IsEven(N: Integer): Boolean;
begin
  Result := N mod 2 = 0;
end;

function WrapAdd(A, B: Integer): Integer;
var t: Integer;
begin
  t := A + B;
  Result := t;
end;

function ByteAdd(A, B: Byte): Byte;
begin
  Result := A + B;
end;

{ frames mixing numbers and strings }
function Tag(N: Integer): String;
begin
  Result := 'n' + IntToStr(N);
end;

function Pad(const S: String; N: Integer): String;
var i: Integer;
begin
  Result := S;
  for i := Length(S) + 1 to N do
    Result := Result + '.';
end;

{ deep recursion, one frame per level }
function SumTo(N: Integer): Int64;
begin
  if N = 0 then Result := 0 else Result := N + SumTo(N - 1);
end;

function Deep(N: Integer): Integer;
begin
  if N = 0 then
    raise Exception.Create('bottom reached');
  Result := Deep(N - 1) + 1;
end;

{ var parameters passed on through several calls }
procedure Bump(var X: Integer; D: Integer);
begin
  X := X + D;
end;

procedure BumpTwice(var X: Integer; D: Integer);
begin
  Bump(X, D);
  Bump(X, D);
end;

procedure BumpDeep(var X: Integer; Levels: Integer);
begin
  if Levels > 0 then
  begin
    BumpTwice(X, Levels);
    BumpDeep(X, Levels - 1);
  end;
end;

procedure Toggle(var B: Boolean);
begin
  B := not B;
end;

procedure ToggleVia(var B: Boolean);
begin
  Toggle(B);
  Toggle(B);
  Toggle(B);
end;

procedure AddByte(var B: Byte; D: Integer);
begin
  B := B + D;
end;

procedure AddByteVia(var B: Byte; D: Integer);
begin
  AddByte(B, D);
end;

procedure Grow(var S: String; N: Integer);
begin
  if N > 0 then
  begin
    S := S + IntToStr(N);
    Grow(S, N - 1);
  end;
end;

function Twice(N: Integer): Integer;
begin
  Result := N * 2;
end;

var
  i, j: Integer;
  q: Int64;
  c: TColor;
  w: Word;
begin
  { results of every scalar kind }
  WriteLn(IntToStr(Fib(20)) + ' ' + FloatToStr(Half(5)) + ' ' + IntToStr(Ord(NextColor(cBlue))) + ' ' +
    Upper('q') + ' ' + BoolToStr(IsEven(10), True) + ' ' + BoolToStr(IsEven(7), True));
  c := cRed;
  for i := 1 to 4 do
    c := NextColor(c);
  WriteLn(IntToStr(Ord(c)));
  { integer results wrap like the stores they end in }
  WriteLn(IntToStr(WrapAdd(MaxInt, 1)) + ' ' + IntToStr(WrapAdd(Low(Integer), -1)) + ' ' +
    IntToStr(ByteAdd(200, 100)) + ' ' + IntToStr(WrapAdd(2000000000, 2000000000)));
  { a variable plus a constant, local and global, at the edges }
  i := MaxInt;
  i := i + 1;
  g := MaxInt;
  g := g + 1;
  h := Low(Integer);
  h := h - 1;
  WriteLn(IntToStr(i) + ' ' + IntToStr(g) + ' ' + IntToStr(h));
  gb := 250;
  gb := gb + 10;
  gw := 65530;
  gw := gw + 10;
  gs := -120;
  gs := gs - 10;
  gq := High(Int64);
  gq := gq + 1;
  WriteLn(IntToStr(gb) + ' ' + IntToStr(gw) + ' ' + IntToStr(gs) + ' ' + IntToStr(gq));
  { a global compared with constants, negative ones included }
  g := 10;
  k := 0;
  while g > -5 do
  begin
    g := g - 3;
    Inc(k);
  end;
  WriteLn(IntToStr(g) + ' ' + IntToStr(k));
  k := 0;
  for i := -3 to 3 do
  begin
    g := i;
    if g = -2 then k := k + 1;
    if g <> 0 then k := k + 10;
    if g < -1 then k := k + 100;
    if g <= 1 then k := k + 1000;
    if g >= 2 then k := k + 10000;
    if g > 2 then k := k + 100000;
  end;
  WriteLn(IntToStr(k));
  { loop counters at the top of their range }
  k := 0;
  for i := MaxInt - 2 to MaxInt do
    Inc(k);
  for g := Low(Integer) + 2 downto Low(Integer) do
    Inc(k);
  q := 0;
  for w := 65533 to 65535 do
    q := q + w;
  WriteLn(IntToStr(k) + ' ' + IntToStr(q));
  { recursion depth }
  WriteLn(IntToStr(SumTo(20000)));
  { an exception unwinds many frames; calls work as before afterwards }
  try
    WriteLn(IntToStr(Deep(500)));
  except
    on E: Exception do
      WriteLn('caught: ' + E.Message);
  end;
  WriteLn(IntToStr(Fib(15)) + ' ' + IntToStr(SumTo(100)));
  try
    try
      WriteLn(IntToStr(Deep(50)));
    finally
      WriteLn('finally ' + Tag(Fib(10)));
    end;
  except
    on E: Exception do
      WriteLn('again: ' + E.Message);
  end;
  { var parameters through nested calls: variables, elements of packed and plain arrays }
  k := 1;
  BumpDeep(k, 10);
  i := 5;
  BumpTwice(i, MaxInt);
  WriteLn(IntToStr(k) + ' ' + IntToStr(i));
  SetLength(flags, 4);
  SetLength(bytes, 3);
  SetLength(nums, 3);
  ToggleVia(flags[2]);
  Toggle(flags[3]);
  Toggle(flags[3]);
  bytes[1] := 250;
  AddByteVia(bytes[1], 10);
  AddByte(gb, 300);
  nums[2] := MaxInt;
  BumpTwice(nums[2], 1);
  BumpDeep(nums[0], 3);
  WriteLn(BoolToStr(flags[2], True) + ' ' + BoolToStr(flags[3], True) + ' ' + IntToStr(bytes[1]) + ' ' +
    IntToStr(gb) + ' ' + IntToStr(nums[2]) + ' ' + IntToStr(nums[0]));
  { strings in frames of recursive calls }
  s := '';
  Grow(s, 12);
  WriteLn(s + ' ' + Pad(Tag(7), 6) + '|');
  for i := 1 to 3 do
    s := Tag(i) + Tag(Fib(i + 5));
  WriteLn(s);
  { calls through a procedural variable, nested in arguments }
  fn := Twice;
  WriteLn(IntToStr(fn(fn(Fib(10)))) + ' ' + IntToStr(WrapAdd(fn(MaxInt), Fib(fn(5)))));
  { an index outside an array is a range error, and the run goes on }
{$R+}
  j := 0;
  for i := 1 to 5 do
    try
      nums[i] := i;
      Inc(j);
    except
      on E: ERangeError do
        WriteLn('range error at ' + IntToStr(i));
    end;
{$R-}
  WriteLn(IntToStr(j) + ' ' + IntToStr(nums[1]) + ' ' + IntToStr(nums[2]));
end.
