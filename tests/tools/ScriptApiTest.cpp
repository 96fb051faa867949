/*
 * Compiles and runs small Pascal scripts against the registered script interface and checks what
 * they write. ScriptRun connects the two sides: compiling calls onCompile, which registers the
 * functions, and executing then sends Writeln and MsgBox calls back into its lists. Most tests
 * compare those lists with the expected lines, while the last two look at how a script ends, by a
 * runtime error or by a stop from outside.
 */
#include "tools/ScriptApi.h"
#include "platform/pascalscript/PascalScript.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

namespace {

// A script run on the calling thread with the program's script interface; Writeln lines and message
// boxes are recorded.
struct ScriptRun {
    ps::Engine e;
    QStringList out;
    QList<unsigned> boxFlags;
    // Read when a box is shown, not when the run is set up, so a test can change it any time
    // before the script executes.
    int boxAnswer = 1;
    explicit ScriptRun() {
        // Set in the constructor because the engine calls it during compile, where the script's
        // function names must already be known. The handlers capture this, so a ScriptRun has to
        // stay at its address while its engine is in use.
        e.onCompile = [this](ps::Engine& en) {
            TScriptApiHost host;
            host.Writeln = [this](const QString& s) { out << s; };
            host.MsgBox = [this](const QString& text, const QString&, unsigned flags) {
                out << text;
                boxFlags << flags;
                return boxAnswer;
            };
            RegisterScriptApi(en, host);
        };
    }
    // A script that does not compile is a mistake in the test and is recorded as a failure with
    // the compiler's messages. A runtime error only returns false, so a test may expect it.
    bool go(const QString& src) {
        if (!e.compile(src)) {
            ADD_FAILURE() << e.formattedMessages().join('\n').toStdString();
            return false;
        }
        return e.execute();
    }
};

} // namespace

// Several rows join results as text, not as sums: MB_YESNO + MB_ICONQUESTION is 4 + 32 = 36,
// followed by 2147483647 twice. The logarithms do add up, 3 + 3 + 4 = 10, as do the angles there
// and back, 90 + 100 + 1 = 191.
TEST(ScriptApi, FunctionsAnswerAsScriptsExpect) {
    // expression, expected Writeln text
    const QList<QPair<QString, QString>> cases = {
        {"BoolToStr(IsPrime(-7), True)", "False"},
        {"BoolToStr(IsPrime(0), True)", "False"},
        {"BoolToStr(IsPrime(1), True)", "False"},
        {"BoolToStr(IsPrime(4), True)", "False"},
        {"BoolToStr(IsPrime(49), True)", "False"},
        {"BoolToStr(IsPrime(2), True)", "True"},
        {"BoolToStr(IsPrime(3), True)", "True"},
        {"BoolToStr(IsPrime(97), True)", "True"},
        {"BoolToStr(IsPrime(2147483647), True)", "True"},
        {"IntToStr(DayOfTheYear(EncodeDate(2004, 12, 31)))", "366"},
        {"IntToStr(DayOfTheYear(EncodeDate(2005, 1, 1)))", "1"},
        {"IntToStr(HexToInt('FF'))", "255"},
        {"IntToStr(HexToInt('xyz'))", "-1"},
        {"IntToHex(-1, 1)", "FFFFFFFF"},
        {"IntToHex(255, 4)", "00FF"},
        {"IntToStr(Floor(-1.5))", "-2"},
        {"IntToStr(Ceil(-1.5))", "-1"},
        {"IntToStr(Max(3, 9)) + IntToStr(Min(3, 9))", "93"},
        {"ExtractFileExt('/a.b/c.txt') + '|' + ExtractFileName('/a/c.txt') + '|' + "
         "ExtractFilePath('/a/c.txt')",
         ".txt|c.txt|/a/"},
        {"IntToStr(StrToInt64Def('12x', 7)) + IntToStr(StrToInt64Def('-12', 7))", "7-12"},
        {"FormatFloat('0.00', Power(2, 0.5))", "1.41"},
        {"FormatFloat('0.000', Log2(8) + Log10(1000) + LogN(3, 81))", "10.000"},
        {"FormatFloat('0.0', RadToDeg(DegToRad(90)) + RadToGrad(GradToRad(100)) + RadToCycle(CycleToRad(1)))",
         "191.0"},
        {"IntToStr(MB_YESNO + MB_ICONQUESTION) + IntToStr(MaxInt) + IntToStr(MaxLongint)",
         "3621474836472147483647"},
        {"IntToStr(MaxInt64)", "9223372036854775807"},
        {"IntToStr(ShellExec('open', '/nonexistent/prog', '', '', 0))", "2"},
        {"IntToStr(ShellExec('open', '/bin/true', '', '', 0))", "42"},
    };
    for (const auto& [expr, want] : cases) {
        // A new run for each expression keeps the recorded output to exactly one line.
        ScriptRun r;
        ASSERT_TRUE(r.go("begin Writeln(" + expr + "); end."))
            << expr.toStdString() << ": " << r.e.lastErrorText().toStdString();
        EXPECT_EQ(r.out, QStringList{want}) << expr.toStdString();
    }
}

TEST(ScriptApi, TypesVarProceduresAndMessageBoxCodes) {
    ScriptRun r;
    r.boxAnswer = 7; // No
    ASSERT_TRUE(r.go("var R: Real; D: DWord; U: UInt; I: LongInt;\n"
                     "begin R := 1.5; D := 4000000000; U := 7; I := 5; Inc(I); Inc(I); Dec(I);\n"
                     "  Writeln(FloatToStr(R) + ' ' + IntToStr(D) + ' ' + IntToStr(U) + ' ' + IntToStr(I));\n"
                     "  if MsgBox('Weiter?', MB_YESNO or MB_ICONQUESTION) = 7 then Writeln('nein');\n"
                     "end."));
    EXPECT_EQ(r.out, (QStringList{"1.5 4000000000 7 6", "Weiter?", "nein"}));
    EXPECT_EQ(r.boxFlags, QList<unsigned>{4u | 32u});
}

TEST(ScriptApi, FileFunctionsAndTickCount) {
    QTemporaryDir dir;
    const QString deep = dir.path() + "/a/b/c";
    ScriptRun r;
    // None of the three folder levels exists yet, so ForceDirectories has to create them all.
    // FileExists must then be false for the same path, since it names a folder.
    ASSERT_TRUE(r.go("begin if ForceDirectories('" + deep +
                     "') then Writeln('made');\n"
                     "if DirectoryExists('" +
                     deep +
                     "') then Writeln('dir');\n"
                     "if not FileExists('" +
                     deep + "') then Writeln('nofile'); end."));
    EXPECT_EQ(r.out, (QStringList{"made", "dir", "nofile"}));
    const quint32 a = ScriptTickCount();
    const quint32 b = ScriptTickCount();
    EXPECT_LE(a, b);
}

TEST(ScriptApi, DeepRecursionIsARuntimeErrorNotACrash) {
    ScriptRun r;
    // The function has no end condition, and the addition after the inner call means each level
    // must be kept until the stack limit is reached.
    EXPECT_FALSE(r.go("function F(N: Integer): Integer; begin Result := F(N + 1) + 1; end;\n"
                      "begin Writeln(IntToStr(F(0))); end."));
    EXPECT_TRUE(r.e.hasRuntimeError());
    EXPECT_TRUE(r.e.lastErrorText().contains("Stack overflow")) << r.e.lastErrorText().toStdString();
}

TEST(ScriptApi, DelayEndsEarlyWhenTheScriptIsStopped) {
    ScriptRun r;
    ASSERT_TRUE(r.e.compile("begin Delay(600000); Writeln('after'); end."));
    r.e.executeAsync();
    // The stop may arrive before or during the Delay; in both cases the line after it must not
    // run.
    r.e.stop();
    ASSERT_TRUE(r.e.waitFinished(60000)); // far below the ten minutes the script asks for
    // Read only once the script has finished, because its Writeln handler appends to the same
    // list.
    EXPECT_TRUE(r.out.isEmpty());
}
