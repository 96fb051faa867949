// The language additions for plug-ins: `with`, calls into shared libraries and script routines
// called back from host functions (what event handlers of bridged controls rely on).
#include "TestEnv.h"
#include "platform/pascalscript/PascalScript.h"
#include "platform/pascalscript/psPlugin.h"

#include <gtest/gtest.h>

using ps::CallContext;
using ps::Engine;

namespace {

// Runs small Pascal programs through a script engine and compares a single string: the lines the
// script wrote, joined by '|', or a text starting with "compile: " or "runtime: " when it failed.
// Runner owns both the engine and the list that collects the output. The engine's compile hook
// registers the host functions, so a script can use Writeln and whatever a test adds. Most tests
// walk a table of programs with expected texts; the callback test registers host functions that
// call back into the script.
struct Runner {
    Engine e;
    QStringList out;
    // May stay empty. The hook reads it at compile time, so a test can set it after construction,
    // but has to do so before calling run().
    std::function<void(Engine&)> extra;
    Runner() {
        // Both lambdas keep the address of this Runner, so it has to stay in place for as long as
        // its engine compiles or runs scripts.
        e.onCompile = [this](Engine& en) {
            en.addFunction("procedure Writeln(S: String)", [this](CallContext& c) { out << c.toString(0); });
            if (extra)
                extra(en);
        };
    }
    // The output, or "compile: ..." / "runtime: ..." when the script failed.
    QString run(const QString& src) {
        // One Runner can serve several scripts; without this the lines of the previous one would
        // come first in the result.
        out.clear();
        if (!e.compile(src))
            return "compile: " + e.formattedMessages().join('\n');
        // Lines written before the error are appended to its message with no separator, so a test
        // can also see how far the script got.
        if (!e.execute())
            return "runtime: " + e.lastErrorText() + out.join('|');
        return out.join('|');
    }
};

} // namespace

TEST(PascalScriptWith, MembersOfObjectsAndRecordsByName) {
    struct Case {
        const char* what;
        const char* src;
        const char* expected;
    };
    const Case cases[] = {
        {"object properties and methods",
         "var L: TStringList; begin L := TStringList.Create; with L do begin Add('b'); Add('a'); Sort; "
         "Writeln(Strings[0] + IntToStr(Count)); end; L.Free; end.",
         "a2"},
        {"object made in the with, kept alive for the statement",
         "begin with TStringList.Create do try CommaText := 'x,y,z'; Writeln(IntToStr(Count)); "
         "finally Free; end; end.",
         "3"},
        {"record fields written through the with",
         "type TP = record X, Y: Integer; end; var P: TP; begin with P do begin X := 3; Y := X * 2; end; "
         "Writeln(IntToStr(P.X) + ',' + IntToStr(P.Y)); end.",
         "3,6"},
        {"the inner with wins; names that are no members stay as they were",
         "type TP = record Count: Integer; end; var P: TP; Count: Integer; L: TStringList; "
         "begin Count := 7; P.Count := 5; L := TStringList.Create; L.Add('q'); "
         "with P, L do Writeln(IntToStr(Count) + Strings[0]); with P do Writeln(IntToStr(Count)); "
         "Writeln(IntToStr(Count)); L.Free; end.",
         "1q|5|7"},
        {"inside a routine, on a var parameter record",
         "type TP = record X: Integer; end; procedure Bump(var P: TP); begin with P do X := X + 1; end; "
         "var P: TP; begin P.X := 41; Bump(P); Writeln(IntToStr(P.X)); end.",
         "42"},
        {"an integer is no with target", "var I: Integer; begin with I do ; end.",
         "compile: [Error] Unnamed2(1:28): Record, object or class type required"},
    };
    for (const Case& c : cases) {
        // A new engine for each program keeps the types and variables of one case out of the next.
        Runner r;
        EXPECT_EQ(r.run(QString::fromUtf8(c.src)), QString::fromUtf8(c.expected)) << c.what;
    }
}

TEST(PascalScriptExternal, CallsIntoLibcAndLibm) {
    struct Case {
        const char* decl;
        const char* body;
        const char* expected;
    };
    // The signatures vary in what crosses into C: strings, 32-bit and 64-bit integers, Single and
    // Double, a returned PChar and a var parameter. The argument of labs does not fit 32 bits, so
    // a narrowed value would show. frexp splits 8 into 0.5 * 2^4: 0.5 is the result and 4 comes
    // back through N.
    const Case cases[] = {
        {"function strlen(s: PChar): Integer; external 'strlen@libc.so.6';", "IntToStr(strlen('hello'))",
         "5"},
        {"function strlen(s: PChar): Integer; external 'strlen@libc.so.6 cdecl';", "IntToStr(strlen(''))",
         "0"},
        {"function abs(i: Integer): Integer; external 'abs@libc.so.6';", "IntToStr(abs(-42))", "42"},
        {"function labs(i: Int64): Int64; external 'labs@libc.so.6';", "IntToStr(labs(-5000000000))",
         "5000000000"},
        {"function cos(x: Double): Double; external 'cos@libm.so.6';", "FloatToStr(cos(0))", "1"},
        {"function pow(x, y: Double): Double; external 'pow@libm.so.6';", "FloatToStr(pow(2, 10))", "1024"},
        {"function cosf(x: Single): Single; external 'cosf@libm.so.6';", "FloatToStr(cosf(0))", "1"},
        {"function toupper(c: Integer): Integer; external 'toupper@libc.so.6';", "Chr(toupper(Ord('q')))",
         "Q"},
        {"function strstr(h, n: PChar): PChar; external 'strstr@libc.so.6';", "strstr('haystack', 'st')",
         "stack"},
        {"function atoi(s: PChar): Integer; external 'atoi@libc.so.6';", "IntToStr(atoi('-123xyz'))", "-123"},
        {"function frexp(x: Double; var e: Integer): Double; external 'frexp@libm.so.6';",
         "FloatToStr(frexp(8, N)) + ' ' + IntToStr(N)", "0.5 4"},
    };
    for (const Case& c : cases) {
        Runner r;
        // N starts at -1, so the frexp case can print 4 only if the library's write reached the
        // script's variable. The two-argument arg() fills both places in one pass and leaves any
        // percent sign in the inserted text alone.
        const QString src = QStringLiteral("%1\nvar N: Integer;\nbegin N := -1; Writeln(%2); end.")
                                .arg(QString::fromUtf8(c.decl), QString::fromUtf8(c.body));
        EXPECT_EQ(r.run(src), QString::fromUtf8(c.expected)) << c.decl;
    }
}

// All three scripts share one Runner, so the second and third also show that the engine compiles
// and runs again after a failed run.
TEST(PascalScriptExternal, MissingLibraryOrSymbolIsACatchableRuntimeError) {
    Runner r;
    // nothing is looked up before the call: the script runs up to it
    EXPECT_EQ(r.run("function nope(i: Integer): Integer; external 'no_such_function_here@libc.so.6';\n"
                    "begin Writeln('before'); Writeln(IntToStr(nope(1))); end."),
              "runtime: Function 'no_such_function_here' not found in library 'libc.so.6'before");
    // Row 1 holds the declaration and row 2 the call: the error belongs to the place that calls.
    EXPECT_EQ(r.e.lastError().pos.row, 2);
    const QString lib = r.run("function f: Integer; external 'f@libdoesnotexist.so.9';\n"
                              "begin Writeln(IntToStr(f)); end.");
    // Only the start is compared, which leaves open what follows the library's name.
    EXPECT_TRUE(lib.startsWith("runtime: Cannot load library 'libdoesnotexist.so.9'")) << lib.toStdString();
    EXPECT_EQ(r.run("function f: Integer; external 'f@libc.so.6x';\n"
                    "begin try f; except on E: Exception do Writeln('caught'); end; Writeln('on'); end."),
              "caught|on");
}

// A fault inside a library routine ends the run with an error that names the routine; no handler of
// the script catches it, and the engine runs the next script as usual.
TEST(PascalScriptExternal, FaultInsideALibraryRoutineEndsTheRunNotTheProgram) {
    struct Case {
        const char* decl;
        const char* call;
        const char* message; // start of the run-time error
    };
    // The first two declare a pointer parameter as a number, so the C code reads from address 1 or
    // 16. The others send themselves a signal through raise: on Linux 8 is SIGFPE, 7 is SIGBUS and
    // 4 is SIGILL. SIGBUS is reported in the same words as a bad address.
    const Case cases[] = {
        {"function puts(p: Integer): Integer; external 'puts@libc.so.6';", "puts(1)",
         "Zugriffsverletzung in puts@libc.so.6"},
        {"function strlen(p: Int64): Integer; external 'strlen@libc.so.6';", "strlen(16)",
         "Zugriffsverletzung in strlen@libc.so.6"},
        {"procedure RaiseSig(sig: Integer); external 'raise@libc.so.6';", "RaiseSig(8)",
         "Rechenfehler in raise@libc.so.6"},
        {"procedure RaiseSig(sig: Integer); external 'raise@libc.so.6';", "RaiseSig(7)",
         "Zugriffsverletzung in raise@libc.so.6"},
        {"procedure RaiseSig(sig: Integer); external 'raise@libc.so.6';", "RaiseSig(4)",
         "Ungültiger Befehl in raise@libc.so.6"},
    };
    // Made outside the loop, so that all the faults hit the same engine, one after another.
    Runner r;
    for (const Case& c : cases) {
        // The line breaks matter: the declaration is row 1, and the try with the faulting call is
        // row 3, which the position check below expects.
        const QString src =
            QStringLiteral("%1\nbegin Writeln('before');\n try %2; except Writeln('caught'); end;\n"
                           " Writeln('after'); end.")
                .arg(QString::fromUtf8(c.decl), QString::fromUtf8(c.call));
        const QString out = r.run(src);
        EXPECT_TRUE(out.startsWith(QStringLiteral("runtime: ") + QString::fromUtf8(c.message)))
            << out.toStdString();
        // The output follows the message, so ending in "before" proves that neither 'caught' nor
        // 'after' was written.
        EXPECT_TRUE(out.endsWith("before")) << out.toStdString();
        EXPECT_EQ(r.e.lastError().pos.row, 3) << c.call;
        // the same engine runs on
        EXPECT_EQ(r.run("function strlen(s: PChar): Integer; external 'strlen@libc.so.6';\n"
                        "begin Writeln(IntToStr(strlen('abc'))); end."),
                  "3")
            << c.call;
    }
}

TEST(PascalScriptExternal, DeclarationsThatCannotCrossIntoCAreCompileErrors) {
    // In order: a record parameter, a String by reference, no library, no routine name before the
    // '@', and an object as result. None of the programs calls f, so the declaration alone has to
    // be refused.
    const char* bad[] = {
        "type R = record A: Integer; end; function f(r: R): Integer; external 'f@libc.so.6'; begin end.",
        "function f(var s: String): Integer; external 'f@libc.so.6'; begin end.",
        "function f(i: Integer): Integer; external 'f'; begin end.",
        "function f(i: Integer): Integer; external '@libc.so.6'; begin end.",
        "function f(i: Integer): TStringList; external 'f@libc.so.6'; begin end.",
    };
    for (const char* src : bad) {
        Runner r;
        EXPECT_TRUE(r.run(QString::fromUtf8(src)).startsWith("compile: [Error]")) << src;
    }
}

TEST(PascalScriptCallback, HostFunctionsCallScriptRoutinesBack) {
    Runner r;
    r.extra = [](Engine& en) {
        en.addType("TIntProc", "procedure(N: Integer)");
        en.addType("TIntFunc", "function(N: Integer): Integer");
        // calls P with 1..Count, as a control calls its event handler
        en.addFunction("procedure Each(P: TIntProc; Count: Integer)", [](CallContext& c) {
            // A routine value reaches the host as an integer, which callScriptProc takes as its
            // target. A script exception has to leave this loop as well: Boom raises at 2 of 3,
            // and "ok 3" must not appear.
            for (int i = 1; i <= c.toInt(1); ++i)
                ps::callScriptProc(c.toInt(0), {ps::Value::ofInt(i)});
        });
        en.addFunction("function Apply(F: TIntFunc; N: Integer): Integer", [](CallContext& c) {
            // The routine's result comes back through the pointer passed as last argument:
            // Apply(@Sq, 12) gives 144.
            ps::Value res;
            ps::callScriptProc(c.toInt(0), {ps::Value::ofInt(c.toInt(1))}, &res);
            c.setResult(res.i);
        });
    };
    // globals, nesting (a handler that calls back again), results and exceptions
    EXPECT_EQ(
        r.run(
            "var Total: Integer;\n"
            "procedure Add(N: Integer); var S: String; begin S := IntToStr(N); Total := Total + N; "
            "Writeln(S); end;\n"
            "procedure Outer(N: Integer); begin Each(@Add, N); end;\n"
            "function Sq(N: Integer): Integer; begin Result := N * N; end;\n"
            "procedure Boom(N: Integer); begin if N = 2 then raise Exception.Create('boom ' + IntToStr(N)); "
            "Writeln('ok ' + IntToStr(N)); end;\n"
            "var I: Integer;\n"
            "begin I := 10; Each(@Outer, 2); Writeln('total ' + IntToStr(Total) + ' ' + IntToStr(I));\n"
            "Writeln(IntToStr(Apply(@Sq, 12)));\n"
            "try Each(@Boom, 3); except on E: Exception do Writeln('caught ' + E.Message); end;\n"
            "Writeln('end ' + IntToStr(I)); end."),
        "1|1|2|total 4 10|144|ok 1|caught boom 2|end 10");
    // an unhandled one ends the run with its message
    EXPECT_EQ(r.run("procedure Boom(N: Integer); begin raise Exception.Create('deep'); end;\n"
                    "begin Each(@Boom, 1); end."),
              "runtime: deep");
    // a routine value that is not assigned
    EXPECT_TRUE(r.run("var P: TIntProc; begin P := nil; Each(P, 1); end.").startsWith("runtime: "));
}
