#include "platform/pascalscript/PascalScript.h"
#include "TestEnv.h"

#include <gtest/gtest.h>

using ps::CallContext;
using ps::Engine;

namespace {
// A host with WriteLn and ShowMessage collecting into a buffer, as the differential tests use it.
struct Host {
    Engine e;
    QStringList out;
    Host() {
        e.onCompile = [this](Engine& en) {
            en.addFunction("procedure Writeln(S: String)", [this](CallContext& c) { out << c.toString(0); });
            en.addFunction("procedure ShowMessage(const Msg: String);", [this](CallContext& c) { out << c.toString(0); });
        };
    }
    bool run(const QString& src) {
        out.clear();
        if (!e.compile(src)) return false;
        return e.execute();
    }
};
} // namespace

TEST(PascalScript, ExampleProgramOfANewScriptWindow) {
    const QString src = QStringLiteral(
        "program myScript;       (*  Programm Anfang *)\n"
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
    ASSERT_TRUE(h.run(src)) << h.e.formattedMessages().join("\n").toStdString() << h.e.lastErrorText().toStdString();
    ASSERT_EQ(h.out.size(), 1);
    EXPECT_EQ(h.out[0], QStringLiteral("Hello World!\r\nAls dynamische 32 bit Version."));
}
