program Records;
uses SysUtils;
type
  TPoint = record
    X, Y: Integer;
  end;
  TRect = record
    TopLeft, BottomRight: TPoint;
    Name: String;
  end;
var p, q: TPoint; r: TRect;

procedure Move(var P: TPoint; DX, DY: Integer);
begin
  P.X := P.X + DX;
  P.Y := P.Y + DY;
end;

function Shifted(P: TPoint): TPoint;
begin
  P.X := P.X + 100;
  Result := P;
end;

begin
  p.X := 1; p.Y := 2;
  q := p;
  q.X := 10;
  WriteLn(IntToStr(p.X) + ',' + IntToStr(p.Y) + ' ' + IntToStr(q.X) + ',' + IntToStr(q.Y));
  Move(p, 5, 5);
  WriteLn(IntToStr(p.X) + ',' + IntToStr(p.Y));
  q := Shifted(p);
  WriteLn(IntToStr(p.X) + ' ' + IntToStr(q.X));
  r.TopLeft := p;
  r.BottomRight.X := 50;
  r.BottomRight.Y := 60;
  r.Name := 'box';
  p.X := -1;
  WriteLn(r.Name + ' ' + IntToStr(r.TopLeft.X) + ' ' + IntToStr(r.BottomRight.Y));
end.
