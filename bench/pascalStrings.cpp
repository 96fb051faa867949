// Script engine string speed against CPython on the same algorithm: build a 10 MB string of numbers
// (IntToStr and concatenation), then split it again (Copy and Pos over a short window) and sum the
// numbers. Both sides report the time of the algorithm alone and its result; each result is checked
// against the one computed here (median of 5 runs, the sides in turns).
// The Python side is the program a Python developer writes for it: the work in functions (locals,
// not module globals) and the string built with ''.join, since repeated concatenation of a module
// level string copies it each time and turns a second's work into minutes.
#include "BenchCommon.h"
#include "platform/pascalscript/PascalScript.h"

#include <QCoreApplication>
#include <QProcess>

namespace {

constexpr qint64 kLimit = 10485760;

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

def build(limit):
    parts = []
    n = 0
    i = 0
    while n < limit:
        t = str(i) + ','
        parts.append(t)
        n += len(t)
        i += 1
    return ''.join(parts)

def split_sum(s):
    start = 0
    count = 0
    total = 0
    end = len(s)
    while start < end:
        part = s[start:start + 16]
        p = part.find(',')
        total += int(part[:p])
        count += 1
        start += p + 1
    return total + count

t = time.perf_counter()
r = split_sum(build(10485760))
print(time.perf_counter() - t, r)
)";

// What both programs must report: the numbers 0 .. n-1 joined with commas until the text reaches
// kLimit characters, their sum plus their count.
qint64 expectedResult() {
    qint64 len = 0, n = 0;
    while (len < kLimit) {
        len += QByteArray::number(n).size() + 1;
        ++n;
    }
    return n * (n - 1) / 2 + n;
}

// The algorithm's time in seconds, or -1 when the run failed; `got` receives the reported result.
double runOurs(qint64& got) {
    ps::Engine e;
    got = -1;
    e.onCompile = [&](ps::Engine& en) {
        en.addFunction("procedure Check(V: Int64)", [&](ps::CallContext& c) { got = c.toInt(0); });
    };
    if (!e.compile(QString::fromLatin1(kOurs))) {
        std::fprintf(stderr, "%s\n", qPrintable(e.formattedMessages().join('\n')));
        return -1;
    }
    QElapsedTimer t;
    t.start();
    const bool ok = e.execute();
    const double s = double(t.nsecsElapsed()) / 1e9;
    if (!ok) {
        std::fprintf(stderr, "%s\n", qPrintable(e.lastErrorText()));
        return -1;
    }
    return s;
}

double runPython(qint64& got) {
    QProcess p;
    got = -1;
    p.start("python3", {"-c", QString::fromLatin1(kPy)});
    if (!p.waitForFinished(600000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return -1;
    const QList<QByteArray> parts = p.readAllStandardOutput().trimmed().split(' ');
    if (parts.size() != 2)
        return -1;
    got = parts[1].toLongLong();
    return parts[0].toDouble();
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const qint64 expect = expectedResult();
    std::vector<double> a, b;
    for (int i = 0; i < 5; ++i) {
        qint64 ours = -1, peer = -1;
        a.push_back(runOurs(ours));
        b.push_back(runPython(peer));
        if (a.back() < 0 || b.back() < 0 || ours != expect || peer != expect) {
            const QByteArray detail = QStringLiteral("expected %1, script %2, python3 %3")
                                          .arg(expect)
                                          .arg(ours)
                                          .arg(peer)
                                          .toLatin1();
            bench::reportMismatch("pascalStrings", detail.constData());
            return 0;
        }
    }
    bench::report("pascalStrings", bench::median(a), bench::median(b),
                  "python3 building a 10 MB string with ''.join and splitting it again; result checked on "
                  "both sides");
    return 0;
}
