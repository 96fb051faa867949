/*
 * Runs Pascal programs through the script engine and compares their output, messages, error
 * positions and debugger pauses with fixed expectations. Host ties an engine to an output list and
 * an in-memory set of include files. A test compiles first and then executes, either blocking or
 * with executeAsync, after which it must wait for the end before judging the results. Debugger
 * tests answer pauses from a callback or from the test thread. The robustness, leak and complexity
 * tests feed generated or failing programs and look at messages, live objects and processor time.
 */
#include "platform/pascalscript/PascalScript.h"
#include "TestEnv.h"
#include "platform/pascalscript/psCompiler.h"
#include "platform/pascalscript/psInternal.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMap>
#include <QRandomGenerator>
#include <QThread>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <ctime>
#include <deque>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

// GoogleTest finds PrintTo by argument-dependent lookup, so the overloads have to live in the
// namespace of QString. The macros open that namespace when Qt is built with one and expand to
// nothing otherwise.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}
inline void PrintTo(const QStringList& l, std::ostream* os) {
    *os << "[" << l.join(" | ").toStdString() << "]";
}
QT_END_NAMESPACE

using ps::CallContext;
using ps::Engine;

namespace {
// A host with WriteLn and ShowMessage collecting into a buffer.
struct Host {
    // Members are destroyed in reverse order, so the lists below are gone before the engine is. A
    // test that starts an asynchronous run therefore waits for its end before the Host leaves
    // scope, or a script call could still append to a dead list.
    Engine e;
    QStringList out;
    QMap<QString, QString> files; // include files by name
    Host() {
        // Assigned, not added to: a test that sets its own onCompile replaces this one and has to
        // register Writeln again if its script prints. The lambdas capture this, so they belong to
        // this very object and would not follow a copy.
        e.onCompile = [this](Engine& en) {
            en.addFunction("procedure Writeln(S: String)", [this](CallContext& c) { out << c.toString(0); });
            en.addFunction("procedure ShowMessage(const Msg: String);",
                           [this](CallContext& c) { out << c.toString(0); });
        };
        // Looks the include up by the exact, case-sensitive name and ignores the first argument.
        // Returning false is what leads to the "Unable to find file" message that the compile
        // error table expects for missing.inc.
        e.onNeedFile = [this](const QString&, const QString& name, QString& content) {
            if (!files.contains(name))
                return false;
            content = files[name];
            return true;
        };
    }
    // Clears the output first, so a Host can be used for several programs in a row. False stands
    // for a failed compile as well as for a failed run; a test that must tell them apart calls
    // compile and execute itself.
    bool run(const QString& src) {
        out.clear();
        if (!e.compile(src))
            return false;
        return e.execute();
    }
    QString messages() const { return e.formattedMessages().join('\n'); }
};

// Hang guards: far beyond any normal run, so a busy machine does not fail the tests.
constexpr int kHangGuardMs = 60000;

// Tests the condition before the clock, so one that already holds returns without sleeping. The
// condition runs on the test thread while the script advances elsewhere, and no event loop is
// served in the meantime; a time-out gives false.
bool waitFor(const std::function<bool()>& cond, int ms = kHangGuardMs) {
    QElapsedTimer t;
    t.start();
    while (!cond()) {
        if (t.elapsed() > ms)
            return false;
        QThread::msleep(2);
    }
    return true;
}
} // namespace

TEST(PascalScript, ExampleProgramOfANewScriptWindow) {
    const QString src =
        QStringLiteral("program myScript;       (*  Programm Anfang *)\n"
                       "var\n"
                       " S: String;             { Variablen deklarieren }\n"
                       " B: Byte;\n"
                       "begin\n"
                       " B := 32;               // Variablen Werte zuweisen\n"
                       " S := 'Hello World!';\n"
                       " S := S + #13#10 + 'Als dynamische ' + IntToStr( B ) + ' bit Version.';\n"
                       " ShowMessage( S );\n"
                       "end.\n");
    Host h;
    ASSERT_TRUE(h.run(src)) << h.messages().toStdString() << h.e.lastErrorText().toStdString();
    // The text holds a line break but comes from one ShowMessage call, so it is one entry. #13#10
    // reaches the host as "\r\n" without being normalised.
    ASSERT_EQ(h.out.size(), 1);
    EXPECT_EQ(h.out[0], QStringLiteral("Hello World!\r\nAls dynamische 32 bit Version."));
    // No name was set, so this is the default. The compile error positions and the breakpoints in
    // later tests rely on the same "Unnamed2".
    EXPECT_EQ(h.e.mainFileName(), "Unnamed2");
}

// The script window registers its interface from these declaration texts, spelled as they are.
TEST(PascalScript, ScriptWindowInterfaceDeclarationsParse) {
    // The spellings vary on purpose of coverage: with and without a closing semicolon, no
    // parameter list at all (Randomize), an empty one (GetTickCount), grouped names (A,B: Int64),
    // and const and var parameters. Tidying them up would lose those cases.
    const char* decls[] = {"procedure Writeln(S: String)",
                           "function IsPrime(Prim: Int64): Boolean;",
                           "function DayOfTheYear(const DateTime: TDateTime): Word;",
                           "function Readln(aCaption, aPrompt: String): String",
                           "function Random(aRange: Integer): Integer",
                           "procedure Delay(dwMilliSeconds: Longword);",
                           "function Ln(X: Real): Real;",
                           "function Exp(X: Real): Real;",
                           "procedure Sleep(dwMilliSeconds : Cardinal);",
                           "function ShellExec(aOp, aFile, aParam, aDir: String; aCmd: Integer) : Cardinal;",
                           "function MsgBox(Message: String; Buttons: Cardinal) : Integer;",
                           "procedure ShowMessage(const Msg: String);",
                           "procedure Inc(var I : LongInt);",
                           "procedure Dec(var I : LongInt);",
                           "function Max(A,B: Int64): Int64;",
                           "function Min(A,B: Int64): Int64;",
                           "function FileExists(const FileName: String): Boolean;",
                           "function DirectoryExists(Name: String): Boolean;",
                           "function ExtractFileExt(const FileName: String): String;",
                           "function ExtractFileName(const FileName: String): String;",
                           "function ExtractFilePath(const FileName: String): String;",
                           "function ForceDirectories(Dir: String): Boolean;",
                           "function IntToHex(Value: Integer; Digits: Integer): String;",
                           "function HexToInt(HexNum: String): LongInt;",
                           "function FormatFloat(const Format: String; Value: Extended): String;",
                           "function StrToInt64Def(const S: String; Default: Int64): Int64;",
                           "procedure Randomize",
                           "function GetTickCount() : DWord;",
                           "function ArcCos(X: Extended): Extended;",
                           "function ArcSin(X: Extended): Extended;",
                           "function Tan(X: Extended): Extended;",
                           "function CoTan(X: Extended): Extended;",
                           "function Ceil(X: Extended): Integer;",
                           "function Floor(X: Extended): Integer;",
                           "function DegToRad(Degrees: Extended): Extended;",
                           "function RadToDeg(Radians: Extended): Extended;",
                           "function GradToRad(Grads: Extended): Extended;",
                           "function RadToGrad(Radians: Extended): Extended;",
                           "function CycleToRad(Cycles: Extended): Extended;",
                           "function RadToCycle(Radians: Extended): Extended;",
                           "function Log10(X: Extended): Extended;",
                           "function Log2(X: Extended): Extended;",
                           "function LogN(Basis, Zahl: Extended): Extended;",
                           "function Power(Base, Exponent: Extended): Extended;"};
    // Notices a row lost or added by accident; whoever changes the list has to change this number
    // with it.
    ASSERT_EQ(sizeof decls / sizeof *decls, 44u);
    Engine e;
    QStringList out;
    e.onCompile = [&](Engine& en) {
        const char* mb[] = {"MB_OK", "MB_OKCANCEL", "MB_ABORTRETRYIGNORE", "MB_YESNOCANCEL", "MB_YESNO"};
        // Each constant gets its index as value, so MB_OK is 0 and MB_YESNO is 4. That is the 4 at
        // the start of the second expected output line.
        for (int i = 0; i < 5; ++i)
            EXPECT_TRUE(en.addConstant(mb[i], "Cardinal", qint64(i)));
        EXPECT_TRUE(en.addConstant("AppName", "String", QStringLiteral("Lorvin")));
        EXPECT_TRUE(en.addConstant("MaxInt", "Integer", qint64(2147483647)));
        EXPECT_TRUE(en.addConstant("MaxLongint", "LongInt", qint64(2147483647)));
        EXPECT_TRUE(en.addConstant("MaxInt64", "Int64", qint64(9223372036854775807LL)));
        // Ln and Exp use Real and GetTickCount returns DWord, so these aliases are registered
        // before the loop that parses the declarations.
        EXPECT_TRUE(en.addType("Real", "Double"));
        EXPECT_TRUE(en.addType("DWord", "Cardinal"));
        EXPECT_TRUE(en.addType("UInt", "Cardinal"));
        for (const char* d : decls) {
            const QString decl = QString::fromLatin1(d);
            // One callback body serves every declaration and picks its behaviour from the text.
            // The text is captured by value because the callback is called during execute, long
            // after this loop variable has gone; declarations that match no branch do nothing.
            EXPECT_TRUE(en.addFunction(decl, [decl, &out](CallContext& c) {
                if (decl.startsWith("procedure Writeln"))
                    out << c.toString(0);
                else if (decl.contains("IsPrime"))
                    c.setResultBool(c.toInt(0) == 97);
                else if (decl.contains("HexToInt"))
                    c.setResult(c.toString(0).toLongLong(nullptr, 16));
            })) << d;
        }
    };
    // The callback registered for Inc is one of those that do nothing, yet b is expected to go
    // from 255 to 0. The increment thus has to come from the engine itself and wrap at the width
    // of a Byte.
    ASSERT_TRUE(e.compile("var i: LongInt; b: Byte;\n"
                          "begin\n"
                          "  i := 1; Inc(i); b := 255; Inc(b);\n"
                          "  if IsPrime(97) then Writeln(AppName + ' ' + IntToStr(HexToInt('FF')));\n"
                          "  Writeln(IntToStr(MB_YESNO) + ' ' + IntToStr(b) + ' ' + IntToStr(MaxInt64));\n"
                          "end."))
        << e.formattedMessages().join('\n').toStdString();
    ASSERT_TRUE(e.execute()) << e.lastErrorText().toStdString();
    EXPECT_EQ(out, QStringList({"Lorvin 255", "4 0 9223372036854775807"}));
}

// Rows and columns count from 1 and point at the token that is wrong, not at the start of the
// statement. In "  s := 5;" the value 5 sits in column 8; for 'never' + 1 it is the operator in
// column 19. A missing semicolon is reported at the token that follows, here begin at 2:1, and an
// early end of the text just behind its last character, at 2:15.
TEST(PascalScript, CompileErrorsCarryFileRowAndColumn) {
    struct Case {
        const char* src;
        int row, col;
        const char* text;
    } cases[] = {
        {"begin\n  y := 1;\nend.", 2, 3, "Unknown identifier 'y'"},
        {"var x: Integer\nbegin end.", 2, 1, "';' expected"},
        {"var s: String;\nbegin\n  s := 5;\nend.", 3, 8, "Type mismatch"},
        {"begin\n  Writeln(IntToStr(1, 2));\nend.", 2, 11, "Invalid number of parameters"},
        {"var a: Integer;\n    a: String;\nbegin end.", 2, 5, "Duplicate identifier 'a'"},
        {"begin\n  Writeln('x')", 2, 15, "Unexpected end of file"},
        {"{$I missing.inc}\nbegin end.", 1, 1, "Unable to find file 'missing.inc'"},
        {"begin\n  if 1 then Writeln('x');\nend.", 2, 6, "Type mismatch"},
        {"procedure P(var X: Integer); begin end;\nbegin\n  P(3);\nend.", 3, 5, "Variable expected"},
        {"begin\n  Writeln('never' + 1);\nend.", 2, 19, "Type mismatch"},
        {"begin\n  Writeln('unterminated);\nend.", 2, 11, "String not terminated"},
        {"var x: Integer;\nbegin\n  x := ;\nend.", 3, 8, "Expression expected"},
        {"type TF = function(X: Integer): Integer;\nvar f: TF;\nprocedure P; begin end;\nbegin\n  f := "
         "P;\nend.",
         5, 8, "Type mismatch"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.src);
        Host h;
        // run may fail in either phase, so the next checks pin it to the compiler: nothing was
        // printed, there is an error message, and the engine does not count as compiled.
        EXPECT_FALSE(h.run(QString::fromLatin1(c.src)));
        EXPECT_TRUE(h.out.isEmpty());
        ASSERT_FALSE(h.e.messages().empty());
        // Judges the first message alone, since one mistake may cause further messages after it.
        // The check for an empty list above must stay an ASSERT, because front() on an empty list
        // is undefined.
        const ps::CompilerMessage& m = h.e.messages().front();
        EXPECT_EQ(m.kind, ps::CompilerMessage::Error);
        EXPECT_EQ(m.text.toStdString(), c.text);
        EXPECT_EQ(m.pos.row, c.row);
        EXPECT_EQ(m.pos.col, c.col);
        EXPECT_EQ(m.pos.file, "Unnamed2");
        EXPECT_FALSE(h.e.isCompiled());
    }
    Host h;
    h.run("begin\n  y := 1;\nend.");
    EXPECT_EQ(h.messages(), "[Error] Unnamed2(2:3): Unknown identifier 'y'");
}

// A hint carries the position of the variable's name, not of the var keyword: in "var used,
// unused" the second name starts at column 11. The variable used is assigned and never read, and
// still gets no hint, so an assignment counts as a use.
TEST(PascalScript, HintsForUnusedVariablesDoNotStopTheRun) {
    Host h;
    ASSERT_TRUE(h.run("var used, unused: Integer;\n"
                      "procedure P;\nvar localUnused: String;\nbegin end;\n"
                      "begin\n  used := 1;\n  P;\nend."));
    QStringList hints;
    for (auto& m : h.e.messages())
        if (m.kind == ps::CompilerMessage::Hint)
            hints << m.formatted();
    EXPECT_EQ(hints, QStringList({"[Hint] Unnamed2(1:11): Variable 'unused' never used",
                                  "[Hint] Unnamed2(3:5): Variable 'localUnused' never used"}));
}

TEST(PascalScript, PreprocessorIncludesAndConditionsKeepPositionsPerFile) {
    Host h;
    h.e.setMainFileName("main.ifps");
    h.files["lib.inc"] = "procedure FromLib;\nbegin\n  Writeln('lib');\nend;\n";
    h.files["bad.inc"] = "procedure Broken;\nbegin\n  Writeln(Nope);\nend;\n";
    h.files["crash.inc"] = "procedure Crash;\nvar z: Integer;\nbegin\n  z := 0;\n  z := 5 div z;\nend;\n";
    // The text behind IFDEF BAR is no valid Pascal and would fail if it were parsed, so the
    // compile succeeding shows that skipped branches are dropped before parsing. "lib" is expected
    // last because the include merely declares FromLib; it is called at the end.
    ASSERT_TRUE(h.run("{$DEFINE FOO}\n{$I lib.inc}\nbegin\n"
                      "{$IFDEF FOO} Writeln('foo'); {$ELSE} Writeln('nofoo'); {$ENDIF}\n"
                      "{$UNDEF FOO}\n{$IFNDEF FOO} Writeln('undef'); {$ENDIF}\n"
                      "{$IFDEF BAR} this is not compiled at all := ( {$ENDIF}\n"
                      "  FromLib;\nend."))
        << h.messages().toStdString();
    EXPECT_EQ(h.out, QStringList({"foo", "undef", "lib"}));

    EXPECT_FALSE(h.run("{$I bad.inc}\nbegin Broken; end."));
    ASSERT_FALSE(h.e.messages().empty());
    // The position counts inside the included file: Nope is in row 3 of bad.inc, although the main
    // text has two rows and names the file in its first.
    EXPECT_EQ(h.e.messages()[0].formatted(), "[Error] bad.inc(3:11): Unknown identifier 'Nope'");

    // Compiled and executed separately, since the failure has to come from the run: z is 0 when
    // row 5 of the include divides by it. The file name must survive into the compiled program for
    // the error to name crash.inc.
    ASSERT_TRUE(h.e.compile("{$I crash.inc}\nbegin\n  Crash;\nend."));
    EXPECT_FALSE(h.e.execute());
    EXPECT_EQ(h.e.lastError().pos.file, "crash.inc");
    EXPECT_EQ(h.e.lastError().pos.row, 5);
    EXPECT_EQ(h.e.lastError().routine, "Crash");

    // A file that includes itself stops at a depth limit with a message.
    h.files["loop.inc"] = "{$I loop.inc}";
    EXPECT_FALSE(h.run("{$I loop.inc}\nbegin end."));
    EXPECT_FALSE(h.e.messages().empty());
    // Unbalanced conditions
    EXPECT_FALSE(h.run("{$IFDEF X}\nbegin end."));
    // The opposite imbalance to the line above, an end with nothing open, which must be refused
    // too.
    EXPECT_FALSE(h.run("{$ENDIF}\nbegin end."));
}

// Runtime positions also name the part that failed: the div operator in column 10 for 7 div b, the
// index in column 5 for a[3] := 1. A null message in a row means that the wording is left open and
// the exception class alone is compared. In the last row f has 4 elements, so the loop stores at 0
// to 3 and fails at i = 4, inside P at 8:7.
TEST(PascalScript, RuntimeErrorsCarryRoutineAndPosition) {
    struct Case {
        const char* src;
        const char* message;
        const char* cls;
        const char* routine;
        int row, col;
    } cases[] = {
        {"var a, b: Integer;\nbegin\n  b := 0;\n  a := 7 div b;\nend.", "Division by zero", "EDivByZero",
         "main", 4, 10},
        {"var a: array of Integer;\nbegin\n  SetLength(a, 3);\n  a[3] := 1;\nend.", "Out of range",
         "ERangeError", "main", 4, 5},
        {"var a: array[1..3] of String; i: Integer;\nbegin\n  i := 0;\n  Writeln(a[i]);\nend.",
         "Out of range", "ERangeError", "main", 4, 13},
        {"procedure P;\nvar s: String;\nbegin\n  s := 'ab';\n  Writeln(s[3]);\nend;\nbegin\n  P;\nend.",
         "Out of string range", "ERangeError", "P", 5, 13},
        {"function F(N: Integer): Integer;\nbegin\n  Result := F(N + 1);\nend;\nbegin\n  F(1);\nend.",
         "Stack overflow", "EStackOverflow", "F", 3, 13},
        {"var v: Variant; i: Integer;\nbegin\n  v := 'abc';\n  i := v;\nend.", nullptr, "EVariantError",
         "main", 4, 8},
        {"begin\n  raise Exception.Create('custom');\nend.", "custom", "Exception", "main", 2, 3},
        {"begin\n  Writeln(IntToStr(StrToInt('x')));\nend.", nullptr, "EConvertError", "main", 2, 20},
        {"var o: TObject; e: Exception;\nbegin\n  o := TStringList.Create;\n  e := o as Exception;\nend.",
         "Invalid class typecast", "EInvalidCast", "main", 4, 10},
        {"var sl: TStringList;\nbegin\n  sl := TStringList.Create;\n  sl.Free;\n  sl.Add('x');\nend.",
         nullptr, "EAccessViolation", "main", 5, 6},
        // element stores and reads at a variable index, global and local
        {"var a: array of Byte; i: Integer;\nbegin\n  SetLength(a, 3);\n  i := 3;\n  a[i] := 1;\nend.",
         "Out of range", "ERangeError", "main", 5, 5},
        {"var a: array[2..4] of Integer; i: Integer;\nbegin\n  i := 1;\n  a[i] := 1;\nend.", "Out of range",
         "ERangeError", "main", 4, 5},
        {"procedure P;\nvar a: array of Integer; i: Integer;\nbegin\n  SetLength(a, 2);\n  i := -1;\n"
         "  Writeln(IntToStr(a[i]));\nend;\nbegin\n  P;\nend.",
         "Out of range", "ERangeError", "P", 6, 22},
        {"procedure P;\nvar f: array of Boolean; i: Integer;\nbegin\n  SetLength(f, 4);\n  i := 0;\n"
         "  while i < 10 do\n  begin\n    f[i] := True;\n    i := i + 1;\n  end;\nend;\nbegin\n  P;\nend.",
         "Out of range", "ERangeError", "P", 8, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.src);
        Host h;
        // A compile failure here is a broken test program rather than the error under test, hence
        // the ASSERT before the run.
        ASSERT_TRUE(h.e.compile(QString::fromLatin1(c.src))) << h.messages().toStdString();
        EXPECT_FALSE(h.e.execute());
        ASSERT_TRUE(h.e.hasRuntimeError());
        const ps::RuntimeError& r = h.e.lastError();
        if (c.message) {
            EXPECT_EQ(r.message.toStdString(), c.message);
        }
        EXPECT_EQ(r.exceptionClass.toStdString(), c.cls);
        EXPECT_EQ(r.routine.toStdString(), c.routine);
        EXPECT_EQ(r.pos.row, c.row);
        EXPECT_EQ(r.pos.col, c.col);
        // Number 0 stands for the main block, so the number and the routine name must agree on
        // whether the error happened inside a procedure.
        EXPECT_EQ(r.procNo == 0, QString(c.routine) == "main");
        EXPECT_GE(r.codePos, 0);
        // the same report when the run goes through the debugger's statement hook
        Host d;
        // Answers each pause with another step, so the whole program runs through the debugger one
        // statement at a time. The results are then compared with the plain run, including the
        // code position, so stepping must neither shift nor reword an error.
        d.e.onLineInfo = [&d](const ps::SourcePos&) { d.e.stepInto(); };
        ASSERT_TRUE(d.e.compile(QString::fromLatin1(c.src)));
        d.e.setSingleStep(true);
        EXPECT_FALSE(d.e.execute());
        const ps::RuntimeError& dr = d.e.lastError();
        EXPECT_EQ(dr.message, r.message);
        EXPECT_EQ(dr.routine, r.routine);
        EXPECT_EQ(dr.procNo, r.procNo);
        EXPECT_EQ(dr.codePos, r.codePos);
        EXPECT_EQ(dr.pos.row, r.pos.row);
        EXPECT_EQ(dr.pos.col, r.pos.col);
    }
}

TEST(PascalScript, HostExceptionsBecomeScriptExceptions) {
    Host h;
    // Replaces the registration made by Host, which is why Writeln is registered a second time.
    // Fail throws a C++ HostError, which the engine has to turn into a script exception instead of
    // letting it pass out of execute.
    h.e.onCompile = [&](Engine& en) {
        en.addFunction("procedure Writeln(S: String)", [&](CallContext& c) { h.out << c.toString(0); });
        en.addFunction("procedure Fail(const Why: String)",
                       [](CallContext& c) { throw ps::HostError(c.toString(0)); });
    };
    ASSERT_TRUE(h.run("begin\n  try\n    Fail('first');\n  except\n    on E: Exception do "
                      "Writeln(E.Message);\n  end;\nend."));
    EXPECT_EQ(h.out, QStringList({"first"}));
    // Without a handler the same exception ends the run, and the error names the row of the script
    // call that threw it.
    EXPECT_FALSE(h.run("begin\n  Fail('second');\nend."));
    EXPECT_EQ(h.e.lastError().message, "second");
    EXPECT_EQ(h.e.lastError().pos.row, 2);
}

// The true passed as last argument of addFunction marks a function for the marshaller; WorkerCall
// leaves it out and is called directly. The script calls UiCall twice and WorkerCall once, hence 2
// and 1.
TEST(PascalScript, UiFunctionsGoThroughTheMarshaller) {
    Engine e;
    int marshalled = 0, direct = 0;
    e.onCompile = [&](Engine& en) {
        en.addFunction(
            "procedure UiCall", [&](CallContext&) {}, true);
        en.addFunction("procedure WorkerCall", [&](CallContext&) { ++direct; });
    };
    // Runs the call at once on the calling thread. That is enough to count the detour; a test of
    // real thread switching would need an event loop.
    e.uiMarshaller = [&](const std::function<void()>& f) {
        ++marshalled;
        f();
    };
    ASSERT_TRUE(e.compile("begin UiCall; WorkerCall; UiCall; end."));
    ASSERT_TRUE(e.execute());
    EXPECT_EQ(marshalled, 2);
    EXPECT_EQ(direct, 1);
}

namespace {
// The expected rows in the debugger tests are the numbers at the right, so a line added or removed
// here shifts them all. The printed result is 12: Inner turns 0 into 1 and then 2, and Outer adds
// 10.
const char* kNested = "program Steps;\n"          // 1
                      "var x: Integer;\n"         // 2
                      "procedure Inner;\n"        // 3
                      "begin\n"                   // 4
                      "  x := x + 1;\n"           // 5
                      "  x := x * 2;\n"           // 6
                      "end;\n"                    // 7
                      "procedure Outer;\n"        // 8
                      "begin\n"                   // 9
                      "  Inner;\n"                // 10
                      "  x := x + 10;\n"          // 11
                      "end;\n"                    // 12
                      "begin\n"                   // 13
                      "  x := 0;\n"               // 14
                      "  Outer;\n"                // 15
                      "  Writeln(IntToStr(x));\n" // 16
                      "end.\n";

// Runs kNested in single-step mode; at each pause the next command of `cmds` is given
// ('i' step into, 'o' step over, 'r' run). Returns the rows where it paused.
QList<int> stepRun(const QString& cmds, QStringList* out = nullptr) {
    Host h;
    QList<int> rows;
    int k = 0;
    // Called at each pause, and it has to give a command, because the engine stays paused until it
    // gets one. Once cmds is used up the answer is resume, so a short command string lets the rest
    // of the program run through.
    h.e.onLineInfo = [&](const ps::SourcePos& p) {
        rows << p.row;
        const QChar c = k < cmds.size() ? cmds[k++] : QChar('r');
        if (c == 'i')
            h.e.stepInto();
        else if (c == 'o')
            h.e.stepOver();
        else
            h.e.resume();
    };
    EXPECT_TRUE(h.e.compile(kNested));
    // Set between compile and execute, so that the run already pauses at its first statement, row
    // 14.
    h.e.setSingleStep(true);
    EXPECT_TRUE(h.e.execute());
    if (out)
        *out = h.out;
    return rows;
}
} // namespace

TEST(PascalScriptDebugger, StepIntoAndStepOverSequences) {
    QStringList out;
    // Eight commands for seven pauses, so the program ends while still stepping. The begin and end
    // rows cause no pause, and after row 6 the step leaves Inner and lands on row 11 of Outer.
    EXPECT_EQ(stepRun("iiiiiiii", &out), QList<int>({14, 15, 10, 5, 6, 11, 16}));
    EXPECT_EQ(out, QStringList({"12"}));
    // Stepping over row 15 runs Outer and Inner completely without a pause in rows 5, 6, 10 or 11.
    EXPECT_EQ(stepRun("oooo"), QList<int>({14, 15, 16}));
    // into Outer, over Inner, over the rest of Outer back to the main block
    EXPECT_EQ(stepRun("iioooo"), QList<int>({14, 15, 10, 11, 16}));
    // into Inner, then step over at the end of Inner returns to the caller
    EXPECT_EQ(stepRun("iiiooo"), QList<int>({14, 15, 10, 5, 6, 11, 16}));
    // run after the first pause goes to the end
    EXPECT_EQ(stepRun("r"), QList<int>({14}));
}

TEST(PascalScriptDebugger, LoopsPauseAtEveryStatementOfTheirBody) {
    const char* src = "var i, k: Integer;\n"      // 1
                      "begin\n"                   // 2
                      "  i := 0;\n"               // 3
                      "  while i < 2 do\n"        // 4
                      "  begin\n"                 // 5
                      "    i := i + 1;\n"         // 6
                      "  end;\n"                  // 7
                      "  for k := 1 to 2 do\n"    // 8
                      "    i := i + k;\n"         // 9
                      "  Writeln(IntToStr(i));\n" // 10
                      "end.\n";
    Host h;
    QList<int> rows;
    h.e.onLineInfo = [&](const ps::SourcePos& p) {
        rows << p.row;
        h.e.stepInto();
    };
    ASSERT_TRUE(h.e.compile(src));
    h.e.setSingleStep(true);
    ASSERT_TRUE(h.e.execute());
    // A loop header pauses once, on entry, even though its condition is evaluated again at each
    // turn; the body row pauses once per turn. The output follows from i: 2 after the while loop,
    // then plus 1 and plus 2 gives 5.
    EXPECT_EQ(rows, QList<int>({3, 4, 6, 6, 8, 9, 9, 10}));
    EXPECT_EQ(h.out, QStringList({"5"}));
    // a breakpoint in the body of a loop stops at each turn
    rows.clear();
    h.e.onLineInfo = [&](const ps::SourcePos& p) {
        rows << p.row;
        h.e.resume();
    };
    // A breakpoint is addressed by file name and row and may be set before the compile. The list
    // has no row 3, so the single-step mode of the run before must no longer be in force here.
    h.e.setBreakpoint("Unnamed2", 6, true);
    ASSERT_TRUE(h.e.compile(src));
    ASSERT_TRUE(h.e.execute());
    EXPECT_EQ(rows, QList<int>({6, 6}));
}

// No single-step mode here: the breakpoint alone causes the pause. Row 6 lies in Inner, which runs
// once, so there is one pause, and 12 shows that the program went on to its end.
TEST(PascalScriptDebugger, BreakpointPausesAndRunResumes) {
    Host h;
    QList<int> rows;
    h.e.onLineInfo = [&](const ps::SourcePos& p) {
        rows << p.row;
        h.e.resume();
    };
    h.e.setBreakpoint("Unnamed2", 6, true);
    ASSERT_TRUE(h.e.compile(kNested));
    ASSERT_TRUE(h.e.execute());
    EXPECT_EQ(rows, QList<int>({6}));
    EXPECT_EQ(h.out, QStringList({"12"}));
}

TEST(PascalScriptDebugger, IdleCallbackKeepsTheHostResponsiveWhilePaused) {
    Host h;
    int idles = 0;
    // Without an onLineInfo callback to give a command, the engine stays at its first pause and
    // calls onIdle repeatedly. The third call resumes. Exactly 3 are expected because resume also
    // ends stepping; a further pause would add more idle calls.
    h.e.onIdle = [&] {
        if (++idles == 3)
            h.e.resume();
    };
    ASSERT_TRUE(h.e.compile(kNested));
    h.e.setSingleStep(true);
    ASSERT_TRUE(h.e.execute());
    EXPECT_EQ(idles, 3);
    EXPECT_EQ(h.out, QStringList({"12"}));
}

TEST(PascalScriptDebugger, AsyncPauseStepAndResetWhilePaused) {
    Host h;
    ASSERT_TRUE(h.e.compile(kNested));
    h.e.setSingleStep(true);
    h.e.executeAsync();
    // The run proceeds on its own while this thread polls, so the position and the depth are read
    // after the pause has been seen, when they no longer change.
    ASSERT_TRUE(waitFor([&] { return h.e.state() == Engine::State::Paused; }));
    EXPECT_EQ(h.e.currentPos().row, 14);
    EXPECT_EQ(h.e.callDepth(), 1);
    h.e.stepInto();
    // The row belongs in the condition: right after stepInto the state may still be Paused from
    // row 14, and a check of the state alone could take the old pause for the new one.
    ASSERT_TRUE(waitFor([&] { return h.e.state() == Engine::State::Paused && h.e.currentPos().row == 15; }));
    h.e.stepInto();
    ASSERT_TRUE(waitFor([&] { return h.e.state() == Engine::State::Paused && h.e.currentPos().row == 10; }));
    // Depth 1 is the main block by itself; inside Outer it is 2.
    EXPECT_EQ(h.e.callDepth(), 2);
    // Stops a script that is paused, not running, so the pause has to end on a stop as well as on
    // a step. A stop is reported by wasStopped and does not count as a runtime error; row 16 is
    // never reached, so nothing is printed.
    h.e.stop();
    ASSERT_TRUE(h.e.waitFinished(kHangGuardMs));
    EXPECT_EQ(h.e.state(), Engine::State::NotRunning);
    EXPECT_TRUE(h.e.wasStopped());
    EXPECT_FALSE(h.e.hasRuntimeError());
    EXPECT_TRUE(h.out.isEmpty());
}

TEST(PascalScriptDebugger, ResetStopsEndlessLoops) {
    // Each program keeps the engine busy in a different form: a while loop, a repeat with an empty
    // body, a loop of procedure calls and a for loop. The last one is finite but has 2147483648
    // turns, and its Break never fires since i starts at 0. A stop has to be noticed in each of
    // these forms.
    const char* loops[] = {
        "var x: Integer;\nbegin\n  while True do x := x + 1;\nend.",
        "begin\n  repeat until False;\nend.",
        "var n: Integer;\nprocedure P; begin Inc(n); end;\nbegin\n  while True do P;\nend.",
        "var i: Integer;\nbegin\n  for i := 0 to MaxInt do\n    if i < 0 then Break;\nend.",
    };
    for (const char* src : loops) {
        SCOPED_TRACE(src);
        Host h;
        ASSERT_TRUE(h.e.compile(src)) << h.messages().toStdString();
        // Atomic, because onFinished may be called from the thread that runs the script while this
        // thread reads the flag.
        std::atomic<bool> finished{false};
        h.e.onFinished = [&](bool) { finished = true; };
        h.e.executeAsync();
        QThread::msleep(30);
        EXPECT_FALSE(finished.load());
        EXPECT_EQ(h.e.state(), Engine::State::Running);
        h.e.stop();
        ASSERT_TRUE(h.e.waitFinished(kHangGuardMs));
        // Checked directly after waitFinished without another wait, so onFinished has to have been
        // called by the time waitFinished returns.
        EXPECT_TRUE(finished.load());
        EXPECT_TRUE(h.e.wasStopped());
    }
}

TEST(PascalScriptDebugger, ResetEndsAWaitingHostFunction) {
    Engine e;
    e.onCompile = [&](Engine& en) {
        en.addFunction("procedure Delay(dwMilliSeconds: Longword);", [&](CallContext& c) {
            QElapsedTimer t;
            t.start();
            // A stop cannot break into a C++ callback, so a host function that waits has to poll
            // stopRequested itself. Without that test the call would go on for its ten minutes and
            // the wait below would fail after 60 seconds.
            while (t.elapsed() < c.toInt(0) && !e.stopRequested())
                QThread::msleep(2);
        });
    };
    // A ten-minute wait that ends within the hang guard was ended by the stop.
    ASSERT_TRUE(e.compile("begin\n  Delay(600000);\nend."));
    e.executeAsync();
    QThread::msleep(30);
    e.stop();
    ASSERT_TRUE(e.waitFinished(kHangGuardMs));
    EXPECT_TRUE(e.wasStopped());
}

// Garbage and deeply nested input end in a compiler message, never in a crash or a hang.
TEST(PascalScriptRobustness, GarbageAndDeepNestingNeverCrashTheCompiler) {
    QStringList inputs;
    // Nesting 100000 deep would exhaust the stack of a parser that recursed once per bracket
    // without a limit. The next inputs do the same with blocks, if statements, array types,
    // records and unary minus signs.
    inputs << QString(100000, '(') + "1" + QString(100000, ')');
    inputs << "begin x := " + QString(50000, '(') + "1;\nend.";
    inputs << "begin\n" + QString("begin ").repeated(50000) + QString("end; ").repeated(50000) + "end.";
    inputs << "begin\n" + QString("if True then ").repeated(50000) + "Writeln('x');\nend.";
    inputs << "var a: " + QString("array of ").repeated(20000) + "Integer;\nbegin end.";
    inputs << "type R = " + QString("record a: ").repeated(20000) + "Integer;" +
                  QString(" end;").repeated(20000) + "\nbegin end.";
    inputs << "begin Writeln(" + QString("-").repeated(100000) + "1); end.";
    // Long rather than nested: the chain has 100001 operands on one level, which can still turn
    // into a very deep expression tree.
    inputs << "begin Writeln(IntToStr(1" + QString("+1").repeated(100000) + ")); end.";
    inputs << "begin Writeln('x'" + QString("+'y'").repeated(20000) + "); end.";
    inputs << "const S = [" + QString("1,").repeated(10000) + "1];\nbegin end.";
    inputs << "var a: array[0..100000000] of Integer;\nbegin end.";
    // Neither dimension is large on its own, but 10001 times 10001 gives 100020001 elements, so a
    // size limit has to look at the product.
    inputs << "var a: array[0..10000, 0..10000] of Integer;\nbegin end.";
    inputs << "{ never closed"
           << "(* never closed"
           << "'never closed"
           << "begin"
           << ""
           << "end."
           << "program;";
    // Number texts that break off or do not fit: a character code far too large, a hex sign
    // without digits and an exponent without digits.
    inputs << "begin Writeln(#99999999999); end."
           << "begin x := $; end."
           << "begin x := 1e; end.";
    inputs << QString("{$IFDEF A}").repeated(1000);
    // random bytes and random token soup
    QRandomGenerator rng(4711);
    const QStringList vocab = {
        "begin",    "end",    "var",   "x",   ":",       "=",      ":=",     ";",
        "(",        ")",      "[",     "]",   "if",      "then",   "else",   "procedure",
        "function", "record", "array", "of",  "Integer", "String", "'s'",    "1",
        "1.5",      "+",      "-",     "*",   "div",     "try",    "except", "finally",
        "case",     "for",    "to",    "do",  "while",   "repeat", "until",  ".",
        ",",        "..",     "type",  "set", "const",   "raise",  "on",     "Exception",
        "Create",   "Result", "Exit",  "nil", "not",     "in",     "@"};
    for (int n = 0; n < 300; ++n) {
        QString s;
        const int len = int(rng.bounded(200));
        // Odd rounds give up to 199 characters with codes 0 to 255, which mainly exercise the
        // scanner. Even rounds join valid tokens behind a program header, so they get further into
        // the parser.
        if (n % 2) {
            for (int i = 0; i < len; ++i)
                s += QChar(char16_t(rng.bounded(256)));
        } else {
            s = "program P;\n";
            for (int i = 0; i < len; ++i)
                s += vocab[int(rng.bounded(vocab.size()))] + ' ';
        }
        inputs << s;
    }
    for (const QString& in : inputs) {
        Host h;
        QElapsedTimer t;
        t.start();
        const bool ok = h.e.compile(in);
        if (!ok) {
            // A refusal must come with at least one message, or the user would see a failed
            // compile without a reason.
            EXPECT_FALSE(h.e.messages().empty());
        } else {
            // what compiles may run; a bounded run must end (or be stopped) cleanly
            h.e.executeAsync();
            // Random tokens can form an endless loop, so the run gets two seconds and is then
            // stopped. The second wait covers both cases and has to succeed before the Host is
            // destroyed.
            if (!h.e.waitFinished(2000))
                h.e.stop();
            EXPECT_TRUE(h.e.waitFinished(kHangGuardMs));
        }
        EXPECT_LT(t.elapsed(), kHangGuardMs) << in.left(80).toStdString(); // a hang guard only
    }
}

TEST(PascalScript, ClassesUnitStreamsAndFiles) {
    Host h;
    const QString dir = TestEnv::tempDir();
    const QString src =
        QStringLiteral("var fs: TFileStream; ms: TMemoryStream; sl: TStringList; s: String; n: Integer;\n"
                       "begin\n"
                       "  fs := TFileStream.Create('%1/a.bin', fmCreate);\n"
                       "  fs.Write('hello world', 11);\n"
                       "  Writeln(IntToStr(fs.Size) + ' ' + IntToStr(fs.Position));\n"
                       "  fs.Free;\n"
                       "  fs := TFileStream.Create('%1/a.bin', fmOpenRead);\n"
                       "  fs.Seek(6, soFromBeginning);\n"
                       "  n := fs.Read(s, 100);\n"
                       "  Writeln(s + ' ' + IntToStr(n));\n"
                       "  fs.Free;\n"
                       "  ms := TMemoryStream.Create;\n"
                       "  ms.LoadFromFile('%1/a.bin');\n"
                       "  ms.Position := 0;\n"
                       "  ms.ReadBuffer(s, 5);\n"
                       "  Writeln(s);\n"
                       "  sl := TStringList.Create;\n"
                       "  sl.Add('one'); sl.Add('zwei'); sl.SaveToFile('%1/l.txt');\n"
                       "  sl.Clear; sl.LoadFromFile('%1/l.txt');\n"
                       "  Writeln(IntToStr(sl.Count) + sl[1]);\n"
                       "  try\n"
                       "    TFileStream.Create('%1/missing', fmOpenRead);\n"
                       "  except\n"
                       "    on E: EFOpenError do Writeln(E.ClassName);\n"
                       "  end;\n"
                       "  ms.Free; sl.Free;\n"
                       "end.")
            .arg(dir);
    ASSERT_TRUE(h.run(src)) << h.messages().toStdString() << h.e.lastErrorText().toStdString();
    // After 11 bytes are written, size and position are both 11. Seeking to 6 leaves 5 bytes, so
    // Read returns "world" and 5 although 100 were asked for. The list counts from 0, so sl[1] is
    // the second line.
    EXPECT_EQ(h.out, QStringList({"11 11", "world 5", "hello", "2zwei", "EFOpenError"}));
    QFile f(dir + "/l.txt");
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // Opened without text mode, so the bytes are compared as written: lines end in CR LF, also on
    // Linux, and the last one is terminated too.
    EXPECT_EQ(f.readAll(), QByteArray("one\r\nzwei\r\n"));
}

TEST(PascalScript, DateFunctions) {
    Host h;
    ASSERT_TRUE(h.run("var d: TDateTime; y, m, dd: Word;\n"
                      "begin\n"
                      "  d := EncodeDate(2004, 12, 31) + EncodeTime(13, 45, 30, 0);\n"
                      "  DecodeDate(d, y, m, dd);\n"
                      "  Writeln(IntToStr(y) + '-' + IntToStr(m) + '-' + IntToStr(dd));\n"
                      "  Writeln(FormatDateTime('dd.mm.yyyy hh:nn:ss', d));\n"
                      "  Writeln(IntToStr(DayOfWeek(d)) + ' ' + IntToStr(Trunc(d)));\n"
                      "  if IsLeapYear(2004) and not IsLeapYear(1900) then Writeln('leap');\n"
                      "end."))
        << h.messages().toStdString() << h.e.lastErrorText().toStdString();
    // The date value counts days from 30 December 1899, with the time of day as fraction, which
    // Trunc cuts off: 38352. Weekdays count from Sunday as 1, so Friday is 6. The year 1900 is no
    // leap year because a century must be divisible by 400.
    EXPECT_EQ(h.out, QStringList({"2004-12-31", "31.12.2004 13:45:30", "6 38352", "leap"}));
}

// A script's String holds UTF-8 bytes: what goes in comes out unchanged, and the byte functions count
// bytes, as Free Pascal's do.
TEST(PascalScript, StringsAreUtf8AtTheBoundary) {
    // The lengths are byte counts: 2 for 'ä' and 3 for the snowman, while S[1] gives 195, the
    // first byte of 'ä'. Copy(S, 1, 2) therefore returns that one letter whole. Upper-casing may
    // lengthen a text, as ß becomes SS, and strlen sees 6 bytes for two Japanese characters.
    struct Case {
        const char* body;
        const char* expected;
    };
    const Case cases[] = {
        {"Writeln('Grüße ☃ 日本')", "Grüße ☃ 日本"},
        {"Writeln(IntToStr(Length('ä')) + ' ' + IntToStr(Length('☃')) + ' ' + IntToStr(Ord(S[1])))",
         "2 3 195"},
        {"Writeln(Copy(S, 1, 2) + '|' + IntToStr(Pos('ö', 'aö')))", "ä|2"},
        {"Writeln(AnsiUpperCase('grüße'))", "GRÜSSE"},
        {"Writeln(Echo('x ☃ y'))", "x ☃ y"},
        {"Writeln(IntToStr(strlen('日本')))", "6"},
    };
    for (const Case& c : cases) {
        Host h;
        h.e.onCompile = [&](Engine& en) {
            en.addFunction("procedure Writeln(S: String)", [&](CallContext& x) { h.out << x.toString(0); });
            en.addFunction("function Echo(S: String): String",
                           [](CallContext& x) { x.setResult(x.toString(0)); });
        };
        // The external declaration binds the C library's strlen, so the string also has to arrive
        // there as zero-terminated UTF-8. S is set in each program because some bodies use it.
        const QString src =
            QString::fromUtf8("function strlen(s: PChar): Integer; external 'strlen@libc.so.6';\n"
                              "var S: String;\nbegin\n  S := 'ä';\n  %1;\nend.")
                .arg(QString::fromUtf8(c.body));
        ASSERT_TRUE(h.run(src)) << c.body << h.messages().toStdString() << h.e.lastErrorText().toStdString();
        EXPECT_EQ(h.out, QStringList({QString::fromUtf8(c.expected)})) << c.body;
    }
}

// Mutated versions of the sample programs (lines dropped, doubled or swapped, characters changed):
// whatever compiles also runs to an end or to an error, never to a crash.
TEST(PascalScriptRobustness, MutatedProgramsCompileOrFailCleanly) {
    const QDir dataDir(TestEnv::dataFile("pascalscript"));
    // One generator serves all files, which are read in name order. Results are repeatable for a
    // given set of files, but adding one changes the mutations of those sorted behind it.
    QRandomGenerator rng(1234);
    int compiled = 0;
    for (const QString& name : dataDir.entryList({"*.pas"}, QDir::Files, QDir::Name)) {
        QFile f(dataDir.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QStringList lines = QString::fromLatin1(f.readAll()).split('\n');
        for (int n = 0; n < 8; ++n) {
            QStringList m = lines;
            const int edits = 1 + int(rng.bounded(3));
            // The size is read afresh for each edit because the list may have grown or shrunk.
            // Requiring more than two lines keeps the random indexes within a list that is never
            // empty.
            for (int k = 0; k < edits && m.size() > 2; ++k) {
                const int i = int(rng.bounded(m.size()));
                const int j = int(rng.bounded(m.size()));
                switch (rng.bounded(4)) {
                case 0:
                    m.removeAt(i);
                    break;
                case 1:
                    m.insert(i, m[j]);
                    break;
                case 2:
                    m.swapItemsAt(i, j);
                    break;
                default:
                    // An empty line has no character to replace, so it stays as it is. Otherwise
                    // one character becomes a printable ASCII one, from code 32 to 126.
                    if (!m[i].isEmpty())
                        m[i][int(rng.bounded(m[i].size()))] = QChar(char16_t(32 + rng.bounded(95)));
                }
            }
            Host h;
            if (!h.e.compile(m.join('\n')))
                continue;
            ++compiled;
            h.e.executeAsync();
            // 200 ms are enough to get into a script; mutations can remove the end of a loop, and
            // waiting longer would add up over eight variants per file.
            if (!h.e.waitFinished(200))
                h.e.stop();
            ASSERT_TRUE(h.e.waitFinished(kHangGuardMs)) << m.join('\n').toStdString();
        }
    }
    // Without this the test would pass even if the data folder were empty or each variant failed
    // to compile, with nothing ever run.
    EXPECT_GT(compiled, 0);
}

// Packed arrays of some megabytes (mapped in one piece) start zeroed, keep their content when they
// grow, and a copy grows apart from its original.
TEST(PascalScript, LargePackedArraysStartZeroedAndKeepTheirContent) {
    Host h;
    ASSERT_TRUE(h.run(
        "var f, g: array of Boolean; b: array of Byte; i, n: Integer;\n"
        "begin\n"
        "  SetLength(f, 3000000);\n"
        "  n := 0;\n"
        "  for i := 0 to 2999999 do\n"
        "    if f[i] then Inc(n);\n"
        "  f[0] := True;\n"
        "  f[2999999] := True;\n"
        "  SetLength(f, 5000000);\n"
        "  for i := 0 to 4999999 do\n"
        "    if f[i] then Inc(n);\n"
        "  g := f;\n"
        "  SetLength(g, 4500000);\n"
        "  g[1] := True;\n"
        "  Writeln(IntToStr(n) + ' ' + IntToStr(Ord(f[1])) + IntToStr(Ord(g[1])) + IntToStr(Ord(g[0])));\n"
        "  SetLength(b, 2100000);\n"
        "  b[2099999] := 200;\n"
        "  SetLength(b, 4200000);\n"
        "  Writeln(IntToStr(b[2099999] + b[4199999]));\n"
        "end."))
        << h.messages().toStdString();
    // The first 2 counts the flags found after growing: the two that were set, with neither stale
    // nor new cells reading as True. Then 011 says that g[1] := True left f[1] alone while g still
    // has the copied g[0]. In the byte array the old last cell keeps 200 and the new last cell
    // adds 0.
    EXPECT_EQ(h.out, QStringList({"2 011", "200"}));
}

// Integer operations follow the declared widths of their operands (the differential programs
// check the same against Free Pascal; these rows hold without it).
TEST(PascalScript, IntegerOperationsFollowTheOperandWidths) {
    struct Case {
        const char* expr;
        const char* expected;
    };
    // An Integer -1 shifts as 32 bits, so shr 28 leaves 15, and shr 33 acts like shr 1 because the
    // count wraps at 32. Adding 0 first makes the value 64 bits wide, and the same shift gives 2
    // to the power 36 minus 1. "not" keeps an unsigned width: 255 - 200 = 55 for b, whereas b and
    // $0F is 8 in a signed type and gives -9.
    const Case cases[] = {
        {"i shr 28", "15"},
        {"i shl 28", "-268435456"},
        {"c shr 28", "15"},
        {"c shl 4", "4294967280"},
        {"s shr 4", "268435455"},
        {"b shl 4", "3200"},
        {"q shr 60", "15"},
        {"i shr 32", "-1"},
        {"i shr 33", "2147483647"},
        {"(i + 0) shr 28", "68719476735"},
        {"-1 shr 28", "68719476735"},
        {"not b", "55"},
        {"not w", "0"},
        {"not c", "0"},
        {"not (b xor 255)", "200"},
        {"not (b and $0F)", "-9"},
        {"not (b or w)", "0"},
        {"not (w shl 1)", "4294836225"},
        {"-1 and 255", "255"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expr);
        Host h;
        const QString src =
            QStringLiteral("var s: ShortInt; b: Byte; w: Word; i: Integer; c: Cardinal; q: Int64;\n"
                           "begin\n  s := -1; b := 200; w := 65535; i := -1; c := 4294967295; "
                           "q := -1;\n  Writeln(IntToStr(%1));\nend.")
                .arg(QLatin1String(c.expr));
        ASSERT_TRUE(h.run(src)) << h.messages().toStdString();
        EXPECT_EQ(h.out, QStringList({QLatin1String(c.expected)}));
    }
    // narrowing stores wrap around
    Host h;
    // Here the result is cut to the width of the target: 64 shl 1 is 128, which a ShortInt holds
    // as -128, and $40000000 shl 1 becomes the lowest Integer. The first value of b, 256 cut to 0,
    // is overwritten before the output, so the 55 comes from not 200.
    ASSERT_TRUE(h.run(
        "var b: Byte; s: ShortInt; i: Integer;\nbegin\n  b := 16; b := b shl 4; s := 64; s := s shl 1;\n"
        "  i := $40000000; i := i shl 1; b := 200; b := not b;\n"
        "  Writeln(IntToStr(s) + ' ' + IntToStr(i) + ' ' + IntToStr(b));\nend."));
    EXPECT_EQ(h.out, QStringList({"-128 -2147483648 55"}));
}

// A constructor that raises (a bad format, a missing file) leaves no object behind, however often
// it runs; under AddressSanitizer the leak checker must agree.
TEST(PascalScript, ConstructorsThatRaiseLeaveNoObjectBehind) {
    // The counter is shared by the whole process, so the difference counts and not the value. The
    // inner block destroys the Host before the second reading; objects the engine still holds at
    // that point would look like leaks.
    const int64_t before = ps::NativeObject::live().load();
    {
        Host h;
        ASSERT_TRUE(
            h.run("var k, n: Integer; fs: TFileStream;\nbegin\n  n := 0;\n  for k := 1 to 2000 do\n  begin\n"
                  "    try\n      raise Exception.CreateFmt('%d items', ['many']);\n"
                  "    except\n      on E: EConvertError do Inc(n);\n    end;\n"
                  "    try\n      fs := TFileStream.Create('/nonexistent/dir/file', fmOpenRead);\n"
                  "    except\n      Inc(n);\n    end;\n  end;\n  Writeln(IntToStr(n));\nend."))
            << h.messages().toStdString();
        // Two failures in each of 2000 turns. The first handler accepts EConvertError alone, so it
        // counts only if the format itself fails; a plain Exception would pass it and end the run.
        EXPECT_EQ(h.out, QStringList({"4000"}));
    }
    EXPECT_EQ(ps::NativeObject::live().load(), before);
#if defined(__SANITIZE_ADDRESS__)
    // Also finds memory that the object counter does not know. It looks at the whole process, so a
    // leak left by an earlier test shows up here as well, and it reports through its return value
    // instead of ending the program.
    EXPECT_EQ(__lsan_do_recoverable_leak_check(), 0);
#endif
}

// A run that ends deep in recursion, by an exception nobody handles or by running out of stack,
// leaves nothing behind: the strings and objects every frame held are released with the engine.
TEST(PascalScript, RunsEndingDeepInRecursionLeaveNoObjectBehind) {
    // The first program raises at N = 0 with 3001 calls open; the second has no end condition and
    // runs out of stack. Neither frees its string lists, so each open frame leaves an object that
    // the engine has to release.
    const char* const programs[] = {
        "function Deep(N: Integer; S: String): Integer;\nvar L: TStringList; T: String;\nbegin\n"
        "  L := TStringList.Create;\n  T := IntToStr(N) + S;\n  L.Add(T);\n"
        "  if N = 0 then raise Exception.Create('bottom');\n  Result := Deep(N - 1, S) + L.Count;\nend;\n"
        "begin\n  Writeln(IntToStr(Deep(3000, 'x')));\nend.",
        "function Deep(N: Integer; S: String): Integer;\nvar L: TStringList;\nbegin\n"
        "  L := TStringList.Create;\n  L.Add(S);\n  Result := Deep(N + 1, S) + L.Count;\nend;\n"
        "begin\n  Writeln(IntToStr(Deep(0, 'x')));\nend.",
    };
    const int64_t before = ps::NativeObject::live().load();
    for (const char* src : programs) {
        SCOPED_TRACE(src);
        {
            Host h;
            ASSERT_TRUE(h.e.compile(QString::fromLatin1(src))) << h.messages().toStdString();
            EXPECT_FALSE(h.e.execute());
            EXPECT_TRUE(h.e.hasRuntimeError());
        }
        // Read after the block above has destroyed the Host, and once per program, so a leak is
        // reported under the trace of the program that caused it.
        EXPECT_EQ(ps::NativeObject::live().load(), before);
    }
#if defined(__SANITIZE_ADDRESS__)
    EXPECT_EQ(__lsan_do_recoverable_leak_check(), 0);
#endif
}

namespace {
// The least processor time of the calling thread over several runs. Processor time, not wall
// time: on a busy machine a longer run is more likely to be preempted, which would skew a ratio.
double minSeconds(const std::function<void()>& f, int runs = 5) {
    // Counts the calling thread alone, so f has to do its work on this thread; time spent in
    // another one would not show up.
    const auto cpu = [] {
        timespec ts{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
        return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
    };
    // Larger than any real measurement, so the first run replaces it. The minimum is used because
    // disturbances can make a run longer but hardly shorter.
    double best = 1e30;
    for (int i = 0; i < runs; ++i) {
        const double t0 = cpu();
        f();
        best = std::min(best, cpu() - t0);
    }
    return best;
}
} // namespace

// Long chains of string concatenations compile in time linear in their length: a chain four times
// as long takes about four times as long, at most twice that on a busy machine (a quadratic compiler
// would take sixteen times as long; with a chain only twice as long, the margin between the two was
// within what page faults under load make of a compile of a few milliseconds). The
// compiler runs without the standard units here, so their registration does not blur the ratio.
TEST(PascalScriptComplexity, ConcatenationChainsCompileInLinearTime) {
    // Builds n concatenations of an 8-character literal. They start either with another literal,
    // so the whole chain is constant, or with s, whose value is unknown to a compiler that folds
    // literals only. The tail takes extra statements such as the output of the length.
    const auto chain = [](int n, bool withVariable, const char* tail) {
        QString src = "var s: String;\nbegin\n  s := 'x';\n  s := ";
        src += withVariable ? "s" : "'abcdefgh'";
        src += QStringLiteral(" + 'abcdefgh'").repeated(n);
        return (src + ";\n" + tail + "end.").toStdString();
    };
    // compiles; returns the bytes of the program's string constants
    const auto compile = [](const std::string& src) {
        ps::Program prog;
        ps::Compiler c(prog);
        EXPECT_TRUE(c.compile("Unnamed2", src)) << (c.messages.empty() ? "" : c.messages[0].text);
        size_t bytes = 0;
        for (const ps::Value& v : prog.consts)
            bytes += ps::strOf(v).size();
        return bytes;
    };
    const int n = 10000;
    for (const bool withVariable : {false, true}) {
        SCOPED_TRACE(withVariable ? "variable first" : "constants only");
        Host h;
        ASSERT_TRUE(
            h.run(QString::fromStdString(chain(2 * n, withVariable, "  Writeln(IntToStr(Length(s)));\n"))))
            << h.messages().toStdString();
        // Checks the value before the speed: 20000 literals make 160000 characters, plus 8 for a
        // leading literal or 1 for the 'x' in s.
        EXPECT_EQ(h.out, QStringList({QString::number(2 * n * 8 + (withVariable ? 1 : 8))}));
        const std::string small = chain(n, withVariable, ""), large = chain(4 * n, withVariable, "");
        double tSmall = 1e30, tLarge = 1e30;
        // Interleaved, so a burst of load hits both sides; a compile takes milliseconds, so the best of
        // fifteen: otherwise one slow page fault on a busy machine decides.
        for (int round = 0; round < 5; ++round) {
            tSmall = std::min(tSmall, minSeconds([&] { compile(small); }, 3));
            tLarge = std::min(tLarge, minSeconds([&] { compile(large); }, 3));
        }
        // Linear growth gives a ratio near 4 and quadratic growth one near 16, so 8 lies at a
        // factor of two from both.
        EXPECT_LT(tLarge, 8.0 * tSmall) << "n: " << tSmall << " s, 4n: " << tLarge << " s";
        // Folding keeps no intermediate results in the program: the bytes of its constants grow as
        // the chain does (they grew with its square while every partial string was kept).
        const size_t bytesSmall = compile(small), bytesLarge = compile(large);
        // The lower limit, 320000 bytes, makes sure that the text of the long chain really is
        // among the constants, so the upper limit is not met by an empty result. Linear growth
        // gives about 4 times the small program, below the allowed 6.
        EXPECT_GE(bytesLarge, size_t(4 * n * 8));
        EXPECT_LT(bytesLarge, 6 * bytesSmall);
    }
}
