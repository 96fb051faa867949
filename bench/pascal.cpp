// Script engine speed against CPython on the same two algorithms: recursive fib(34) and a sieve of
// primes up to 5,000,000. Both sides report the time of the algorithm alone and its result, which is
// checked on both sides (median of 5 runs, the sides in turns).
// Compiling a chain of 20,000 string concatenations is measured against Free Pascal compiling the
// same program (when fpc is installed); both compiled programs must print the same length.
#include "platform/pascalscript/PascalScript.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

namespace {

// The recursion makes 18,454,929 calls for N = 34 (2 * Fib(35) - 1), so the time is almost
// entirely call, compare and add cost. The result leaves the script through Check, which runOurs
// must register before compiling.
const char* kFib = R"(program Fib;
function Fib(N: Integer): Integer;
begin
  if N < 2 then Result := N else Result := Fib(N - 1) + Fib(N - 2);
end;
begin
  Check(Fib(34));
end.
)";

// N + 1 elements are needed because index N itself is used, and the sieve relies on new elements
// being False. The test i <= N div i holds up to i = 2236 (5000000 div 2236 = 2236) and fails from
// 2237 on, so the squares of large i, which would exceed 32 bits, never reach the marking loop.
const char* kSieve = R"(program Sieve;
const N = 5000000;
var flags: array of Boolean; i, j, count: Integer;
begin
  SetLength(flags, N + 1);
  count := 0;
  for i := 2 to N do
    if not flags[i] then
    begin
      Inc(count);
      j := i * i;
      if i <= N div i then
        while j <= N do
        begin
          flags[j] := True;
          j := j + i;
        end;
    end;
  Check(count);
end.
)";

// The clocks are read after the interpreter has started and fib is defined, so neither counts. The
// output is wall-clock time, result and processor time separated by single spaces; runPython
// depends on that order and on exactly three fields.
const char* kPyFib = R"(import time, sys
sys.setrecursionlimit(10000)
def fib(n):
    return n if n < 2 else fib(n - 1) + fib(n - 2)
t, c = time.perf_counter(), time.process_time()
r = fib(34)
print(time.perf_counter() - t, r, time.process_time() - c)
)";

const char* kPySieve = R"(import time
def sieve(n):
    flags = [False] * (n + 1)
    count = 0
    for i in range(2, n + 1):
        if not flags[i]:
            count += 1
            if i <= n // i:
                j = i * i
                while j <= n:
                    flags[j] = True
                    j += i
    return count
t, c = time.perf_counter(), time.process_time()
r = sieve(5000000)
print(time.perf_counter() - t, r, time.process_time() - c)
)";

// Takes a copy, so sorting leaves the caller's run order alone. The vector must not be empty; with
// five values it returns index 2, the third smallest.
double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Counts the processor time of this whole process, all threads included, but not that of running
// child processes, which is why the Python programs report their own.
double cpuSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

// The algorithm's time in seconds, or -1 when the run failed or its result is not `expect`; `cpu`
// receives the processor time it took.
double runOurs(const char* src, qint64 expect, double* cpu) {
    ps::Engine e;
    // Stays -1 when the script never calls Check, which cannot equal the positive results expected
    // here.
    qint64 got = -1;
    // Has to be set before compile, since the script's call to Check is resolved against the
    // functions added here.
    e.onCompile = [&](ps::Engine& en) {
        en.addFunction("procedure Check(V: Int64)", [&](ps::CallContext& c) { got = c.toInt(0); });
    };
    // Compiling happens before the clocks start, so only execution is measured.
    if (!e.compile(QString::fromLatin1(src))) {
        std::fprintf(stderr, "%s\n", qPrintable(e.formattedMessages().join('\n')));
        return -1;
    }
    QElapsedTimer t;
    const double c0 = cpuSeconds();
    t.start();
    const bool ok = e.execute();
    const double s = double(t.nsecsElapsed()) / 1e9;
    *cpu = cpuSeconds() - c0;
    if (!ok || got != expect) {
        std::fprintf(stderr, "script: wrong result %lld\n", static_cast<long long>(got));
        return -1;
    }
    return s;
}

// The same for the Python program, which prints its time, its result and its processor time.
double runPython(const char* src, qint64 expect, double* cpu) {
    QProcess p;
    p.start("python3", {"-c", QString::fromLatin1(src)});
    // Waits up to ten minutes. A python3 that cannot be started also ends here, and measure then
    // reports it as a mismatch.
    if (!p.waitForFinished(600000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return -1;
    const QList<QByteArray> parts = p.readAllStandardOutput().trimmed().split(' ');
    if (parts.size() != 3 || parts[1].toLongLong() != expect) {
        std::fprintf(stderr, "python3: wrong result %s\n",
                     parts.size() == 3 ? parts[1].constData() : "(none)");
        return -1;
    }
    *cpu = parts[2].toDouble();
    return parts[0].toDouble();
}

void measure(const char* name, const char* ours, const char* py, qint64 expect, const char* what) {
    std::vector<double> a, b, ca, cb;
    bool ok = true;
    for (int i = 0; i < 5; ++i) {
        double c = 0;
        a.push_back(runOurs(ours, expect, &c));
        ca.push_back(c);
        // A failed run may leave c as the script side set it; that value is never printed, because
        // ok turns false and ends measure before the report.
        b.push_back(runPython(py, expect, &c));
        cb.push_back(c);
        ok = ok && a.back() >= 0 && b.back() >= 0;
    }
    if (!ok) {
        std::printf("bench %s: RESULT MISMATCH (a side's result is not %lld)\n", name,
                    static_cast<long long>(expect));
        std::fflush(stdout);
        return;
    }
    // Each ratio is a quotient of two medians, not a median of per-run ratios; below 1 the script
    // engine is faster.
    const double o = median(a), p = median(b);
    // The processor times tell the two apart where a busy machine makes the wall-clock times noisy.
    std::printf("bench %s: ours=%.4f peer=%.4f ratio=%.3f (%s; result %lld checked on both sides; processor "
                "time %.4f vs %.4f, ratio %.3f)\n",
                name, o, p, o / p, what, static_cast<long long>(expect), median(ca), median(cb),
                median(ca) / median(cb));
    std::fflush(stdout);
}

// n counts the operators, so the chain has n + 1 literals of 8 characters: n = 2 gives three
// literals and a length of 24.
QString concatChain(int n) {
    QString src = "program Chain;\nuses SysUtils;\nvar s: String;\nbegin\n  s := 'abcdefgh'";
    src += QStringLiteral(" + 'abcdefgh'").repeated(n);
    return src + ";\n  WriteLn(IntToStr(Length(s)));\nend.\n";
}

void measureCompile(int n) {
    const QString src = concatChain(n);
    // For n = 20000 this is 8 * 20001 = 160008.
    const QString expect = QString::number(8 * (n + 1));
    std::vector<double> a, b;
    const QString fpc = QStandardPaths::findExecutable("fpc");
    QTemporaryDir dir;
    QFile f(dir.filePath("chain.pas"));
    if (f.open(QIODevice::WriteOnly))
        f.write(src.toLatin1());
    // Closing flushes the source to disk before fpc opens it by name.
    f.close();
    QString ours, peer;
    for (int i = 0; i < 5; ++i) {
        ps::Engine e;
        QString out;
        e.onCompile = [&out](ps::Engine& en) {
            en.addFunction("procedure WriteLn(S: String)",
                           [&out](ps::CallContext& c) { out += c.toString(0); });
        };
        QElapsedTimer t;
        t.start();
        const bool compiled = e.compile(src);
        // Read before messages are formatted or the program runs, so it covers compile alone.
        a.push_back(double(t.nsecsElapsed()) / 1e9);
        if (!compiled)
            std::fprintf(stderr, "%s\n", qPrintable(e.formattedMessages().join('\n')));
        // the compiled program's answer, outside the timed part
        else if (e.execute())
            ours = out;
        // Without fpc only the script side is timed, and b and peer stay empty.
        if (fpc.isEmpty())
            continue;
        QProcess p;
        // Restarted before the process starts, so launching fpc counts towards its time; running
        // the finished program does not.
        t.restart();
        p.start(fpc,
                {"-Mdelphi", "-O1", "-v0", "-FU" + dir.path(), "-o" + dir.filePath("chain"), f.fileName()});
        p.waitForFinished(600000);
        b.push_back(double(t.nsecsElapsed()) / 1e9);
        QProcess run;
        run.start(dir.filePath("chain"), {});
        run.waitForFinished(60000);
        peer = QString::fromLatin1(run.readAllStandardOutput()).trimmed();
    }
    // An absent fpc is no mismatch, but an fpc that fails to produce a working program is, as peer
    // then differs from the expected length.
    if (ours != expect || (!fpc.isEmpty() && peer != expect)) {
        std::printf("bench pascal_compile_concat%dk: RESULT MISMATCH (expected %s, script %s, fpc %s)\n",
                    n / 1000, qPrintable(expect), qPrintable(ours), qPrintable(peer));
        std::fflush(stdout);
        return;
    }
    // An empty b must not reach median; p = 0 then stands for no peer, and the ratio is printed as
    // 0 instead of dividing by it.
    const double o = median(a), p = b.empty() ? 0.0 : median(b);
    std::printf(
        "bench pascal_compile_concat%dk: ours=%.4f peer=%.4f ratio=%.3f (fpc -Mdelphi compiling and linking "
        "the same program; its output %s checked on both sides)\n",
        n / 1000, o, p, p > 0 ? o / p : 0.0, qPrintable(expect));
    std::fflush(stdout);
}

} // namespace

// Returns 0 even after a mismatch, so success has to be read from the printed lines.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    measure("pascal_fib34", kFib, kPyFib, 5702887, "python3 recursive fib(34)");
    measure("pascal_sieve5m", kSieve, kPySieve, 348513, "python3 sieve of primes up to 5,000,000");
    measureCompile(20000);
    return 0;
}
