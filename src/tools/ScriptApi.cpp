/*
 * Gives a script engine the constants, type names and functions that its scripts can use, and
 * holds the helpers behind some of them. Registration pairs a Pascal declaration with a C++
 * function, which at run time takes its arguments from the call context by position, starting at
 * 0, and puts its result back there. The host's callbacks are copied into those functions while
 * registering, so setting a callback in the host struct afterwards changes nothing. Functions that
 * open a window carry an extra flag, which tells the engine to treat them as user interface calls.
 * The helpers keep no state between calls apart from the tick clock.
 */
#include "tools/ScriptApi.h"

#include "platform/pascalscript/PascalScript.h"
#include "qfUnits/AppGlobals.h"
#include "qfUnits/qfPerformanceTimers.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QThread>

#include <cmath>
#include <limits>

bool ScriptIsPrime(qint64 n) {
    // 0, 1 and negative numbers are not prime. With 2 and 3 answered next and even numbers
    // refused, the loop needs to try odd divisors only.
    if (n < 2)
        return false;
    if (n < 4)
        return true;
    if (n % 2 == 0)
        return false;
    // Dividing instead of testing d * d <= n keeps the comparison from overflowing for values near
    // the end of Int64. For 49 the divisors 3 and 5 leave a remainder, then 7 <= 49 / 7 still
    // holds and 7 divides it, so the answer is false.
    for (qint64 d = 3; d <= n / d; d += 2)
        if (n % d == 0)
            return false;
    return true;
}

// Takes the Pascal form "$1F", the C form "0x1F" or bare digits, with blanks around them. Text
// that is empty, too long or not hexadecimal gives -1.
qint64 ScriptHexToInt(const QString& text) {
    QString t = text.trimmed();
    if (t.startsWith(QLatin1Char('$')))
        t = t.mid(1);
    else if (t.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
        t = t.mid(2);
    // Eight digits fill 32 bits. The prefix is already gone here, but leading zeros count, so
    // "$000000001" with its nine digits is refused.
    if (t.isEmpty() || t.size() > 8)
        return -1;
    bool ok = false;
    const quint32 v = t.toUInt(&ok, 16);
    if (!ok)
        return -1;
    return qint32(v); // a LongInt: "FFFFFFFF" is -1
}

quint32 ScriptTickCount() {
    // The lambda runs once, on the first call, so that call answers about 0 and later ones count
    // from there. The value is good for differences, not as a time of day.
    static QElapsedTimer clock = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    // Monotonic from the first call; wraps after 49 days like the system's tick count.
    return quint32(quint64(clock.elapsed()) & 0xFFFFFFFFu);
}

// The codes follow the convention of the Windows ShellExecute call, where a result above 32 means
// success, so scripts that test for that work here too. A file that cannot be started gives the
// same code as one that is not there.
unsigned ScriptShellExec(const QString& op, const QString& file, const QString& params, const QString& dir) {
    constexpr unsigned kOk = 42, kFileNotFound = 2, kNoAssociation = 31;
    if (file.isEmpty())
        return kFileNotFound;
    const QString o = op.trimmed().toLower();
    // Only opening is supported. An empty verb counts as "open"; another one, such as "print",
    // answers 31 without starting anything.
    if (!o.isEmpty() && o != QLatin1String("open"))
        return kNoAssociation;
    QString program = file;
    // A relative file is looked up below `dir`, or below the current directory when `dir` is
    // empty; an absolute one ignores both.
    const QFileInfo fi(QDir(dir.isEmpty() ? QDir::currentPath() : dir), file);
    // A name without a slash, such as "firefox", is not checked here: QProcess searches the PATH
    // for it, and a failed start gives the error code.
    const bool hasPath = file.contains(QLatin1Char('/'));
    if (hasPath && !fi.exists())
        return kFileNotFound;
    // Double quotes hold an argument together: -a "b c" becomes the two arguments -a and b c.
    QStringList args = QProcess::splitCommand(params);
    // isFile() is needed because folders usually carry the executable permission as well. On this
    // branch the script's parameters are replaced by the one path to show.
    if (hasPath && !(fi.isFile() && fi.isExecutable())) {
        // A document or folder: the desktop's opener shows it.
        args = QStringList{fi.absoluteFilePath()};
        program = QStringLiteral("xdg-open");
    } else if (hasPath) {
        // The absolute path makes sure that the file started is the one checked above, whatever
        // working directory the new process gets.
        program = fi.absoluteFilePath();
    }
    // Tells only whether the process was started; its exit code is not waited for.
    return QProcess::startDetached(program, args, dir) ? kOk : kFileNotFound;
}

namespace {

using ps::CallContext;
constexpr double kPi = 3.14159265358979323846;

// TDateTime counts days from 30 December 1899, with the time of day as the fraction, which floor()
// drops. 2.5 is noon on 1 January 1900 and gives 1. A date outside QDate's range gives 0.
int dayOfYear(double dateTime) {
    const QDate base(1899, 12, 30);
    const QDate d = base.addDays(qint64(std::floor(dateTime)));
    return d.isValid() ? d.dayOfYear() : 0;
}

// Narrows an already rounded value to the script's 32-bit Integer. NaN and infinity are refused
// first, since converting them to an integer is undefined in C++. A double holds both limits
// exactly, so 2147483647 passes and 2147483648 throws.
qint64 toIntChecked(double v) {
    if (!std::isfinite(v) || v > double(std::numeric_limits<qint32>::max()) ||
        v < double(std::numeric_limits<qint32>::min()))
        throw ps::HostError(QStringLiteral("Invalid floating point operation"));
    return qint64(v);
}

} // namespace

// The engine is captured by reference in Delay, so it has to outlive every run of a script that
// was compiled with these functions.
void RegisterScriptApi(ps::Engine& e, const TScriptApiHost& host) {
    const char* const cardinal = "Cardinal";
    // The values 0 to 5 choose the buttons and the multiples of 16 the icon, so a script can add
    // one of each: MB_YESNO + MB_ICONQUESTION is 4 + 32 = 36. Some icon names share a value, as
    // they do in Windows.
    const std::pair<const char*, qint64> mb[] = {
        {"MB_OK", 0},
        {"MB_OKCANCEL", 1},
        {"MB_ABORTRETRYIGNORE", 2},
        {"MB_YESNOCANCEL", 3},
        {"MB_YESNO", 4},
        {"MB_RETRYCANCEL", 5},
        {"MB_ICONHAND", 16},
        {"MB_ICONQUESTION", 32},
        {"MB_ICONEXCLAMATION", 48},
        {"MB_ICONASTERISK", 64},
        {"MB_USERICON", 128},
        {"MB_ICONWARNING", 48},
        {"MB_ICONERROR", 16},
        {"MB_ICONINFORMATION", 64},
        {"MB_ICONSTOP", 16},
    };
    for (const auto& [name, value] : mb)
        e.addConstant(QLatin1String(name), QLatin1String(cardinal), value);
    const QString str = QStringLiteral("String");
    e.addConstant(QStringLiteral("AppCompany"), str, AppCompany);
    e.addConstant(QStringLiteral("AppDir"), str, AppDir);
    e.addConstant(QStringLiteral("AppName"), str, AppName);
    e.addConstant(QStringLiteral("AppVersion"), str, AppVersion);
    e.addConstant(QStringLiteral("ExeName"), str, QCoreApplication::applicationFilePath());
    e.addConstant(QStringLiteral("MaxInt"), QStringLiteral("Integer"), qint64(2147483647));
    e.addConstant(QStringLiteral("MaxLongint"), QStringLiteral("LongInt"), qint64(2147483647));
    e.addConstant(QStringLiteral("MaxInt64"), QStringLiteral("Int64"), std::numeric_limits<qint64>::max());
    // Real and DWord appear in declarations further down, so the aliases are registered ahead of
    // the functions.
    e.addType(QStringLiteral("Real"), QStringLiteral("Double"));
    e.addType(QStringLiteral("DWord"), QStringLiteral("Cardinal"));
    e.addType(QStringLiteral("UInt"), QStringLiteral("Cardinal"));

    // Shortens the registrations below. The last argument is true for the functions that open a
    // window: Readln, MsgBox and ShowMessage.
    auto F = [&e](const char* decl, ps::HostFn fn, bool ui = false) {
        e.addFunction(QString::fromLatin1(decl), std::move(fn), ui);
    };
    // Wraps a function from double to double. The pointer `f` is captured by value because it is
    // called long after this helper has returned; lambdas without captures convert to such a
    // pointer. Nothing is checked on the way, so Ln(0) passes minus infinity on.
    auto real1 = [&F](const char* decl, double (*f)(double)) {
        F(decl, [f](CallContext& x) { x.setResultFloat(f(x.toFloat(0))); });
    };

    // The callback is copied into the lambda because `host` is only a reference and need not exist
    // any more when the script runs.
    F("procedure Writeln(S: String)", [w = host.Writeln](CallContext& x) {
        if (w)
            w(x.toString(0));
    });
    F("function IsPrime(Prim: Int64): Boolean;",
      [](CallContext& x) { x.setResultBool(ScriptIsPrime(x.toInt(0))); });
    F("function DayOfTheYear(const DateTime: TDateTime): Word;",
      [](CallContext& x) { x.setResult(qint64(dayOfYear(x.toFloat(0)))); });
    F(
        "function Readln(aCaption, aPrompt: String): String",
        [r = host.Readln](CallContext& x) { x.setResult(r ? r(x.toString(0), x.toString(1)) : QString()); },
        true);
    F("function Random(aRange: Integer): Integer", [](CallContext& x) {
        const qint64 range = x.toInt(0);
        // The bound is exclusive, so Random(6) gives 0 to 5. A range of 0 or less answers 0
        // without asking the generator.
        x.setResult(range > 0 ? qint64(QRandomGenerator::global()->bounded(quint32(range))) : 0);
    });
    F("procedure Delay(dwMilliSeconds: Longword);", [&e, closing = host.Closing](CallContext& x) {
        // Runs on the script's thread: the program stays responsive, and a stop or the program's
        // end cuts the wait short.
        QElapsedTimer t;
        t.start();
        const qint64 ms = x.toInt(0);
        // Waiting in steps of 2 ms sets how quickly a stop is noticed. The elapsed time is tested
        // first, so Delay(0) returns at once.
        while (t.elapsed() < ms && !e.stopRequested() && !(closing && closing()))
            QThread::msleep(2);
    });
    real1("function Ln(X: Real): Real;", [](double v) { return std::log(v); });
    real1("function Exp(X: Real): Real;", [](double v) { return std::exp(v); });
    // Unlike Delay this is one unbroken wait that looks neither at stop requests nor at the
    // program closing.
    F("procedure Sleep(dwMilliSeconds : Cardinal);",
      [](CallContext& x) { QThread::msleep(quint32(x.toInt(0))); });
    F("function ShellExec(aOp, aFile, aParam, aDir: String; aCmd: Integer) : Cardinal;", [](CallContext& x) {
        x.setResult(qint64(ScriptShellExec(x.toString(0), x.toString(1), x.toString(2), x.toString(3))));
    });
    F(
        "function MsgBox(Message: String; Buttons: Cardinal) : Integer;",
        [m = host.MsgBox](CallContext& x) {
            // With no message box set the answer is 1, the code of the OK button.
            x.setResult(
                qint64(m ? m(x.toString(0), AppName + QStringLiteral(" Skript"), unsigned(x.toInt(1))) : 1));
        },
        true);
    F(
        "procedure ShowMessage(const Msg: String);",
        [m = host.MsgBox](CallContext& x) {
            if (m)
                m(x.toString(0), AppName, 0);
        },
        true);
    // The sum is formed in 64 bits and then cut to 32, so Inc on 2147483647 wraps to -2147483648.
    // Dec wraps the other way.
    F("procedure Inc(var I : LongInt);", [](CallContext& x) { x.setVar(0, qint64(qint32(x.toInt(0) + 1))); });
    F("procedure Dec(var I : LongInt);", [](CallContext& x) { x.setVar(0, qint64(qint32(x.toInt(0) - 1))); });
    F("function Max(A,B: Int64): Int64;",
      [](CallContext& x) { x.setResult(std::max(x.toInt(0), x.toInt(1))); });
    F("function Min(A,B: Int64): Int64;",
      [](CallContext& x) { x.setResult(std::min(x.toInt(0), x.toInt(1))); });
    F("function FileExists(const FileName: String): Boolean;",
      [](CallContext& x) { x.setResultBool(QFileInfo(x.toString(0)).isFile()); });
    F("function DirectoryExists(Name: String): Boolean;",
      [](CallContext& x) { x.setResultBool(QFileInfo(x.toString(0)).isDir()); });
    F("function ExtractFileExt(const FileName: String): String;", [](CallContext& x) {
        const QString f = x.toString(0);
        const qsizetype dot = f.lastIndexOf(QLatin1Char('.'));
        // Both separators count, so Windows paths in a script work too. The dot has to come after
        // the last one, or it belongs to a folder: "a.b/c" has no extension, while "x.txt" gives
        // ".txt" with its dot.
        const qsizetype slash = std::max(f.lastIndexOf(QLatin1Char('/')), f.lastIndexOf(QLatin1Char('\\')));
        x.setResult(dot > slash ? f.mid(dot) : QString());
    });
    F("function ExtractFileName(const FileName: String): String;", [](CallContext& x) {
        const QString f = x.toString(0);
        const qsizetype slash = std::max(f.lastIndexOf(QLatin1Char('/')), f.lastIndexOf(QLatin1Char('\\')));
        // Without a separator `slash` is -1 and the whole text is the name. ExtractFilePath cuts
        // at the same place and keeps the separator, so path + name always gives back the input.
        x.setResult(f.mid(slash + 1));
    });
    F("function ExtractFilePath(const FileName: String): String;", [](CallContext& x) {
        const QString f = x.toString(0);
        const qsizetype slash = std::max(f.lastIndexOf(QLatin1Char('/')), f.lastIndexOf(QLatin1Char('\\')));
        x.setResult(f.left(slash + 1));
    });
    F("function ForceDirectories(Dir: String): Boolean;", [](CallContext& x) {
        const QString d = x.toString(0);
        // mkpath() also succeeds when the folder is already there, so calling this repeatedly does
        // no harm.
        x.setResultBool(!d.isEmpty() && QDir().mkpath(d) && QFileInfo(d).isDir());
    });
    F("function IntToHex(Value: Integer; Digits: Integer): String;", [](CallContext& x) {
        // Going through 32 bits shows a negative number in two's complement: -1 becomes
        // "FFFFFFFF". Digits is a minimum width and cuts nothing off: 255 with 4 digits gives
        // "00FF", 4096 with 2 gives "1000".
        const quint32 v = quint32(qint32(x.toInt(0)));
        x.setResult(QString::number(v, 16).toUpper().rightJustified(
            int(std::clamp<qint64>(x.toInt(1), 0, 32)), QLatin1Char('0')));
    });
    F("function HexToInt(HexNum: String): LongInt;",
      [](CallContext& x) { x.setResult(ScriptHexToInt(x.toString(0))); });
    F("function FormatFloat(const Format: String; Value: Extended): String;",
      [](CallContext& x) { x.setResult(FormatFloat(x.toString(0), x.toFloat(1))); });
    F("function StrToInt64Def(const S: String; Default: Int64): Int64;", [](CallContext& x) {
        bool ok = false;
        QString s = x.toString(0).trimmed();
        qint64 v = 0;
        if (s.startsWith(QLatin1Char('$')))
            v = s.mid(1).toLongLong(&ok, 16);
        else
            v = s.toLongLong(&ok, 10);
        // The default also answers for a number that does not fit into Int64, as the conversion
        // reports that as a failure.
        x.setResult(ok ? v : x.toInt(1));
    });
    F("procedure Randomize", [](CallContext&) { /* the generator is seeded by the system already */ });
    F("function GetTickCount() : DWord;", [](CallContext& x) { x.setResult(qint64(ScriptTickCount())); });
    real1("function ArcCos(X: Extended): Extended;", [](double v) { return std::acos(v); });
    real1("function ArcSin(X: Extended): Extended;", [](double v) { return std::asin(v); });
    real1("function Tan(X: Extended): Extended;", [](double v) { return std::tan(v); });
    real1("function CoTan(X: Extended): Extended;", [](double v) { return 1.0 / std::tan(v); });
    // Ceil and Floor round towards plus and minus infinity: -1.5 gives -1 and -2. A result beyond
    // 32 bits raises a script error instead of wrapping.
    F("function Ceil(X: Extended): Integer;",
      [](CallContext& x) { x.setResult(toIntChecked(std::ceil(x.toFloat(0)))); });
    F("function Floor(X: Extended): Integer;",
      [](CallContext& x) { x.setResult(toIntChecked(std::floor(x.toFloat(0)))); });
    // The factors follow from half a turn being pi radians, 180 degrees, 200 grads or half a
    // cycle; GradToRad(100) is pi / 2.
    real1("function DegToRad(Degrees: Extended): Extended;", [](double v) { return v * kPi / 180.0; });
    real1("function RadToDeg(Radians: Extended): Extended;", [](double v) { return v * 180.0 / kPi; });
    real1("function GradToRad(Grads: Extended): Extended;", [](double v) { return v * kPi / 200.0; });
    real1("function RadToGrad(Radians: Extended): Extended;", [](double v) { return v * 200.0 / kPi; });
    real1("function CycleToRad(Cycles: Extended): Extended;", [](double v) { return v * 2.0 * kPi; });
    real1("function RadToCycle(Radians: Extended): Extended;", [](double v) { return v / (2.0 * kPi); });
    real1("function Log10(X: Extended): Extended;", [](double v) { return std::log10(v); });
    real1("function Log2(X: Extended): Extended;", [](double v) { return std::log2(v); });
    // The base is the first argument: LogN(2, 8) is log(8) / log(2) = 3.
    F("function LogN(Basis, Zahl: Extended): Extended;",
      [](CallContext& x) { x.setResultFloat(std::log(x.toFloat(1)) / std::log(x.toFloat(0))); });
    F("function Power(Base, Exponent: Extended): Extended;",
      [](CallContext& x) { x.setResultFloat(std::pow(x.toFloat(0), x.toFloat(1))); });
}
