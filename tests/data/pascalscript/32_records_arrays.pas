program RecordsArrays;
uses SysUtils;
type
  TPerson = record
    Name: String;
    Age: Integer;
  end;
  TPeople = array of TPerson;
var people: TPeople; i, oldest: Integer; p: TPerson;
begin
  SetLength(people, 3);
  people[0].Name := 'Ann'; people[0].Age := 31;
  people[1].Name := 'Bob'; people[1].Age := 45;
  people[2].Name := 'Cid'; people[2].Age := 27;
  oldest := 0;
  for i := 1 to High(people) do
    if people[i].Age > people[oldest].Age then oldest := i;
  WriteLn(people[oldest].Name);
  p := people[0];
  p.Age := 99;
  WriteLn(IntToStr(people[0].Age) + ' ' + IntToStr(p.Age));
  people[2] := p;
  p.Name := 'Zed';
  WriteLn(people[2].Name + ' ' + IntToStr(people[2].Age));
  Inc(people[1].Age);
  WriteLn(IntToStr(people[1].Age));
end.
