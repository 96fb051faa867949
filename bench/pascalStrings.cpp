// Script engine string speed against CPython on the same algorithm: build a 10 MB string of numbers
// (IntToStr and concatenation), then split it again (Copy and Pos over a short window) and sum the
// numbers. Both sides report the time of the algorithm alone (median of 3 runs).
#include "BenchCommon.h"
#include "platform/pascalscript/PascalScript.h"

#include <QCoreApplication>
#include <QProcess>

namespace {

const char* kOurs = R"(program Strings;
var S, Part: String; I, Start, P, Count: Integer; Sum: Int64;
begin
  S := '';
  I := 0;
  while Length(S) < 10485760 do
  begin
    S := S + IntToStr(I) + ',';
    I := I + 1;
  end;
  Start := 1; Count := 0; Sum := 0;
  while Start <= Length(S) do
  begin
    Part := Copy(S, Start, 16);
    P := Pos(',', Part);
    Sum := Sum + StrToInt(Copy(Part, 1, P - 1));
    Count := Count + 1;
    Start := Start + P;
  end;
  Check(Sum + Count);
end.
)";

const char* kPy = R"(import time
t = time.perf_counter()
s = ''
i = 0
while len(s) < 10485760:
    s += str(i) + ','
    i += 1
start = 0; count = 0; total = 0
while start < len(s):
    part = s[start:start + 16]
    p = part.find(',')
    total += int(part[:p])
    count += 1
    start += p + 1
r = total + count
print(time.perf_counter() - t, r)
)";

double runOurs(qint64& got) {
    ps::Engine e;
    e.onCompile = [&](ps::Engine& en) {
        en.addFunction("procedure Check(V: Int64)", [&](ps::CallContext& c) { got = c.toInt(0); });
    };
    if (!e.compile(QString::fromLatin1(kOurs))) {
        std::fprintf(stderr, "%s\n", qPrintable(e.formattedMessages().join('\n')));
        return -1;
    }
    QElapsedTimer t;
    t.start();
    if (!e.execute())
        std::fprintf(stderr, "%s\n", qPrintable(e.lastErrorText()));
    return double(t.nsecsElapsed()) / 1e9;
}

double runPython(qint64& got) {
    QProcess p;
    p.start("python3", {"-c", QString::fromLatin1(kPy)});
    if (!p.waitForFinished(600000))
        return -1;
    const QList<QByteArray> parts = p.readAllStandardOutput().trimmed().split(' ');
    if (parts.size() < 2)
        return -1;
    got = parts[1].toLongLong();
    return parts[0].toDouble();
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    std::vector<double> a, b;
    qint64 ours = -1, peer = -2;
    for (int i = 0; i < 3; ++i) {
        a.push_back(runOurs(ours));
        b.push_back(runPython(peer));
    }
    if (ours != peer)
        std::fprintf(stderr, "pascalStrings: results differ (%lld, %lld)\n", static_cast<long long>(ours),
                     static_cast<long long>(peer));
    bench::report("pascalStrings", bench::median(a), bench::median(b),
                  "python3 building and splitting a 10 MB string");
    return 0;
}
