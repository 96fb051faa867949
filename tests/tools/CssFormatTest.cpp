/*
 * Checks FormatCss in two ways: against a table of exact expected texts, and by giving input and
 * output to a Python script that compares them with a CSS parser of its own. Both draw on the same
 * table, so a new row is also tried under eight option sets by the parser test. Indent escapes,
 * stray braces and the comment break have a separate test.
 */
#include "TestEnv.h"
#include "TestFiles.h"
#include "tools/uCssFormat.h"

#include <QDir>
#include <QProcess>
#include <QRegularExpression>

namespace {

// The flags default to true, so a row names only what it turns off; turning off the last means
// spelling out the two before it.
struct CssCase {
    const char* name;
    const char* input;
    const char* output; // "\n" here stands for CR LF
    bool breakNames = true;
    bool breakProperties = true;
    bool killTrailing = true;
};

// The lookbehind passes over a line feed that already follows a CR, so "a\r\nb\n" gives
// "a\r\nb\r\n" and not a doubled CR.
QString crlf(const char* s) {
    return QString::fromUtf8(s).replace(QRegularExpression("(?<!\r)\n"), "\r\n");
}

// Expected texts are exact to the blank: with breakNames off, "h1, h2" comes out with two blanks
// after the comma. Inputs are passed as written, without crlf().
const CssCase cases[] = {
    {"declarations", "h1{color:red;margin:0}", "h1 {\n\tcolor:red;\n\tmargin:0;\n}"},
    {"selectorList", "a,b{x:y}", "a,\nb {\n\tx:y;\n}"},
    {"endingSemicolonKept", "h1{a:b;}", "h1 {\n\ta:b;\n}"},
    {"selectorWordsOnLines", "h1\nh2 {a:b}", "h1 h2 {\n\ta:b;\n}"},
    {"blanksInDeclaration", "h1{  color : red}", "h1 {\n\tcolor : red;\n}"},
    {"commentWithBraces", "/* { } ; */h1{a:b}", "/* { } ; */\nh1 {\n\ta:b;\n}"},
    {"commentInBlock", "h1{/* x */a:b}", "h1 {\n\t/* x  */\n\ta:b;\n}"},
    {"commentKeepsLines", "/* a\r\n   b */p{}", "/* a\r\n   b */\np {\n}"},
    {"stringWithBraces", "a[title=\"{;}\"]{content:\"} ; {\"}",
     "a[title=\"{;}\"] {\n\tcontent:\"} ; {\";\n}"},
    {"urlOpaque", "h1{background:url(a;b{}.png)}", "h1 {\n\tbackground:url(a;b{}.png);\n}"},
    {"strayBrace", "}h1{a:b}", "}\n\nh1 {\n\ta:b;\n}"},
    {"nested", "@media print{h1{a:b}p{c:d}}",
     "@media print {\n\th1 {\n\t\ta:b;\n\t}\n\n\tp {\n\t\tc:d;\n\t}\n}"},
    {"withoutBreakNames", "h1, h2{a:b}", "h1,  h2 {\n\ta:b;\n}", false},
    {"withoutBreakProperties", "h1{a:b;c:d}", "h1 {\n\ta:b; c:d;\n}", true, false},
    {"trailingKept", "h1{a:b}\n\n", "h1 {\n\ta:b;\n}\n\n", true, true, false},
};

class CssTable : public ::testing::TestWithParam<CssCase> {};

} // namespace

TEST_P(CssTable, FormatsAsExpected) {
    const CssCase& c = GetParam();
    EXPECT_EQ(
        FormatCss(QString::fromUtf8(c.input), "\t", c.breakNames, c.breakProperties, false, c.killTrailing),
        crlf(c.output));
}

// The row name becomes part of the test name, so it must be unique and made of letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(Css, CssTable, ::testing::ValuesIn(cases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CssFormat, IndentEscapesAndDepthNeverNegative) {
    EXPECT_EQ(ExpandCssIndent("\\TAB"), "\t");
    EXPECT_EQ(ExpandCssIndent("\\T\\n"), "\t\r\n");
    EXPECT_EQ(ExpandCssIndent("\\V  "), QString(QChar(11)) + "  ");
    // The expected text is a tab followed by "ab": the lower-case \t still counts as the short
    // escape.
    EXPECT_EQ(ExpandCssIndent("\\tab"), "\tab") << "only \\TAB in upper case is the word";
    // Two stray braces first: the block after them is still indented one level, not minus two.
    EXPECT_EQ(FormatCss("}}p{a:b}", "  ", true, true, false, true), crlf("}\n\n}\n\np {\n  a:b;\n}"));
    // Comment ends: an empty line after it outside blocks with the comment break on.
    EXPECT_EQ(FormatCss("/*c*/p{a:b}", "\t", true, true, true, true), crlf("/*c*/\n\np {\n\ta:b;\n}"));
}

// Whatever the options, the reformatted text must mean the same to a real CSS parser.
TEST(CssFormat, KeepsMeaningForAnIndependentParser) {
    // The system's Python, where the Debian package puts the parser.
    const QString python = QFile::exists("/usr/bin/python3") ? "/usr/bin/python3" : "python3";
    // execute() gives a negative value when Python cannot be started, so that case skips the test
    // too.
    if (QProcess::execute(python, {"-c", "import tinycss2"}) != 0)
        GTEST_SKIP() << "python3-tinycss2 is not installed";
    const QString script = TestEnv::sourceDir() + "/tests/tools/css_equivalent.py";
    QStringList sources;
    for (const CssCase& c : cases)
        if (std::string(c.name) != "strayBrace") // not CSS: nothing to keep
            sources << QString::fromUtf8(c.input);
    // A real style sheet of the system, when there is one.
    for (const QString& path : {QStringLiteral("/usr/share/gitweb/static/gitweb.css"),
                                QStringLiteral("/usr/share/doc/python3/_static/basic.css"),
                                QStringLiteral("/usr/share/sgml/X11/xorg.css")}) {
        QFile f(path);
        if (f.open(QIODevice::ReadOnly))
            sources << QString::fromUtf8(f.readAll());
    }
    const QString dir = TestEnv::tempDir();
    int n = 0;
    for (const QString& src : sources) {
        // Bit 0 sets both the indent and the comment break, bit 1 breakNames, bit 2
        // breakProperties. For example 5 means two blanks, comment break on, names unbroken,
        // properties broken.
        for (int opts = 0; opts < 8; ++opts) {
            const QString out = FormatCss(src, opts & 1 ? "  " : "\t", opts & 2, opts & 4, opts & 1, true);
            // The counter runs on across sources, so each pair has its own files: the third source
            // with opts 3 is in19.css and out19.css.
            const QString a = dir + QString("/in%1.css").arg(n), b = dir + QString("/out%1.css").arg(n);
            TestFiles::Bytes::writeFile(a, src.toUtf8());
            TestFiles::Bytes::writeFile(b, out.toUtf8());
            QProcess p;
            p.start(python, {script, a, b});
            ASSERT_TRUE(p.waitForFinished(60000));
            // A difference is reported and the loop goes on, whereas a script that does not finish
            // ends the test above.
            EXPECT_EQ(p.exitCode(), 0) << src << "\n---\n"
                                       << out << "\n"
                                       << p.readAllStandardOutput().toStdString();
            ++n;
        }
    }
}
