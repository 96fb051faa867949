#include "platform/syn/SynAttributes.h"
#include "platform/syn/SynCssTokenizer.h"
#include "platform/syn/SynHighlighterTable.h"
#include "platform/syn/ui/SynCssOverlay.h"
#include "platform/syn/ui/SynExportMemo.h"
#include "platform/syn/ui/SynHighlighters.h"
#include "platform/syn/ui/SynMemo.h"

#include "TestEnv.h"
#include "qfUnits/qfCodec.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QRegularExpression>

#include <memory>
#include <random>

namespace {

class Highlight : public ::testing::Test {
protected:
    void SetUp() override {
        owner = std::make_unique<QObject>();
        CreateDefaultSchemes(owner.get());
        memo = std::make_unique<TSynMemo>();
    }
    // Byte position of the first occurrence of `needle` (the texts here are ASCII).
    long at(const char* needle, int nth = 0) const {
        const QByteArray t = memo->utf8Text();
        qsizetype p = -1;
        for (int i = 0; i <= nth; ++i)
            p = t.indexOf(needle, p + 1);
        EXPECT_GE(p, 0) << needle;
        return long(p);
    }
    TSynAttributeRef attr(const char* needle, int nth = 0) {
        return SynAttributeAt(memo.get(), at(needle, nth));
    }
    int styleAt(long pos) {
        return int(memo->SendScintilla(QsciScintillaBase::SCI_GETSTYLEAT, static_cast<unsigned long>(pos)));
    }
    QColor styleFore(int style) {
        const long v =
            memo->SendScintilla(QsciScintillaBase::SCI_STYLEGETFORE, static_cast<unsigned long>(style));
        return QColor(int(v & 0xFF), int((v >> 8) & 0xFF), int((v >> 16) & 0xFF));
    }
    std::unique_ptr<QObject> owner;
    std::unique_ptr<TSynMemo> memo;
};

struct Expect {
    const char* needle;
    const char* component;
    const char* attribute;
};
struct Sample {
    int index;
    const char* text;
    std::vector<Expect> expect;
};

} // namespace

TEST_F(Highlight, EveryIndexColoursItsSample) {
    const char* html = "<p class=\"x\">Hi &amp; <!-- note --></p>\n<script>var x = 'js';</script>\n"
                       "<style>p { color: red; }</style>\n";
    const char* php = "<p>t</p>\n<?php $var = 'str'; echo $var; // note\n?>\n";
    const std::vector<Sample> samples = {
        {1,
         "mov eax, 1 ; note\n",
         {{"mov", "SynAsmSyn", "Key"}, {"1 ;", "SynAsmSyn", "Number"}, {"; note", "SynAsmSyn", "Comment"}}},
        {2,
         "#include <x>\nint a = 42; // note\n",
         {{"#include", "SynCppSyn", "Directive"},
          {"int", "SynCppSyn", "Key"},
          {"42", "SynCppSyn", "Number"},
          {"// note", "SynCppSyn", "Comment"}}},
        {3,
         "body { color: red; } /* note */\n",
         {{"body", "SynCSSSyn", "Key"},
          {"color", "SynCSSSyn", "Property"},
          {"red", "SynCSSSyn", "Value"},
          {"/* note", "SynCSSSyn", "Comment"}}},
        {4,
         html,
         {{"p class", "SynHTMLSynDef", "Key"},
          {"class", "SynHTMLSynDef", "Identifier"},
          {"&amp;", "SynHTMLSynDef", "Escape"},
          {"<!--", "SynHTMLSynDef", "Comment"},
          {"var", "SynJScriptSyn", "Key"},
          {"'js'", "SynJScriptSyn", "String"},
          {"color", "SynCSSSyn", "Property"},
          {"red", "SynCSSSyn", "Value"},
          {"p {", "SynCSSSyn", "Key"}}},
        {5,
         "[sec]\nkey=value\n; note\n",
         {{"[sec]", "SynIniSyn", "Section"},
          {"key", "SynIniSyn", "Key"},
          {"; note", "SynIniSyn", "Comment"}}},
        {6,
         "/** doc */ class A { int n = 5; }\n",
         {{"/**", "SynJavaSyn", "Documentation"},
          {"class", "SynJavaSyn", "Key"},
          {"5", "SynJavaSyn", "Number"},
          {"{", "SynJavaSyn", "Symbol"}}},
        {7,
         "var s = \"t\"; // note\n",
         {{"var", "SynJScriptSyn", "Key"},
          {"\"t\"", "SynJScriptSyn", "String"},
          {"// note", "SynJScriptSyn", "Comment"}}},
        {8,
         "begin x := 'a'; { note } end.\n",
         {{"begin", "SynPasSyn", "Key"}, {"'a'", "SynPasSyn", "String"}, {"{ note", "SynPasSyn", "Comment"}}},
        {9,
         "my $x = 'a'; # note\n",
         {{"my", "SynPerlSyn", "Key"},
          {"$x", "SynPerlSyn", "Variable"},
          {"# note", "SynPerlSyn", "Comment"}}},
        {10,
         php,
         {{"p>t", "SynHTMLSynDef", "Key"},
          {"$var", "SynPHPSynDef", "Variable"},
          {"'str'", "SynPHPSynDef", "String"},
          {"echo", "SynPHPSynDef", "Key"},
          {"// note", "SynPHPSynDef", "Comment"}}},
        {11,
         php,
         {{"p>t", "SynHTMLSynGray", "Key"},
          {"$var", "SynPHPSynDef", "Variable"},
          {"echo", "SynPHPSynDef", "Key"}}},
        {12,
         "def f():\n    return 'x'  # note\n",
         {{"def", "SynPythonSyn", "Key"},
          {"'x'", "SynPythonSyn", "String"},
          {"# note", "SynPythonSyn", "Comment"}}},
        {13,
         "SELECT count(*) FROM t -- note\n",
         {{"SELECT", "SynSQLSyn", "Key"},
          {"count", "SynSQLSyn", "Function"},
          {"-- note", "SynSQLSyn", "Comment"}}},
        {14,
         "<?xml version=\"1.0\"?>\n<a b=\"c\"><!-- d --></a>\n",
         {{"a b", "SynXMLSyn", "Element Name"},
          {"b=", "SynXMLSyn", "Attribute Name"},
          {"\"c\"", "SynXMLSyn", "Attribute Value"},
          {"<!--", "SynXMLSyn", "Comment"}}},
    };
    ASSERT_EQ(samples.size(), size_t(SynTables::HighlighterCount - 1));
    for (const Sample& s : samples) {
        memo->setText(QString::fromUtf8(s.text));
        ASSERT_TRUE(ApplySynHighlighter(memo.get(), s.index, owner.get())) << s.index;
        ASSERT_NE(memo->highlighter(), nullptr);
        for (const Expect& e : s.expect) {
            const TSynAttributeRef a = attr(e.needle);
            EXPECT_EQ(a.component, e.component) << "index " << s.index << " at " << e.needle;
            EXPECT_EQ(a.name, e.attribute) << "index " << s.index << " at " << e.needle;
        }
    }
    // Index 0 and anything outside the table: no highlighter.
    for (int i : {0, 15, -3}) {
        EXPECT_TRUE(ApplySynHighlighter(memo.get(), i, owner.get()));
        EXPECT_EQ(memo->highlighter(), nullptr);
        EXPECT_EQ(SynHighlighterBindingOf(memo.get()), nullptr);
        EXPECT_FALSE(SynAttributeAt(memo.get(), 0).valid());
    }
    // Without a highlighter the editor keeps the colours it was given.
    SynSetEditorColours(memo.get(), Qt::darkBlue, Qt::yellow, memo->font());
    ASSERT_TRUE(ApplySynHighlighter(memo.get(), 3, owner.get()));
    ASSERT_TRUE(ApplySynHighlighter(memo.get(), 0, owner.get()));
    EXPECT_EQ(SynEditorPaper(memo.get()), QColor(Qt::yellow));
    EXPECT_EQ(SynEditorTextColour(memo.get()), QColor(Qt::darkBlue));
}

TEST_F(Highlight, StylesTakeTheSchemesColoursAndFollowChanges) {
    memo->setText("<?php $var = 1; ?>");
    ASSERT_TRUE(ApplySynHighlighter(memo.get(), 10, owner.get()));
    SynColourise(memo.get());
    const int st = styleAt(at("$var"));
    EXPECT_EQ(styleFore(st), QColor(0x80, 0x00, 0x80)); // purple
    EXPECT_TRUE(memo->highlighter()->font(st).bold());
    // The colour page changes the scheme: every editor coloured from it follows.
    TSynAttributeScheme* php = FindScheme(owner.get(), "synphpsyndef");
    ASSERT_NE(php, nullptr);
    php->setForeground("Variable", clRed);
    php->setStyle("Variable", fsItalic);
    EXPECT_EQ(styleFore(st), QColor(0xFF, 0, 0));
    EXPECT_FALSE(memo->highlighter()->font(st).bold());
    EXPECT_TRUE(memo->SendScintilla(QsciScintillaBase::SCI_STYLEGETITALIC, static_cast<unsigned long>(st)));
    // Attributes without a colour show the editor's own.
    SynSetEditorColours(memo.get(), QColor(200, 210, 220), QColor(10, 20, 30), memo->font());
    EXPECT_EQ(SynEditorPaper(memo.get()), QColor(10, 20, 30));
    const int sp = styleAt(at(" = "));
    EXPECT_EQ(styleFore(sp), QColor(0, 0, 0xFF)); // identifier/space of PHP: blue
    const long back =
        memo->SendScintilla(QsciScintillaBase::SCI_STYLEGETBACK, static_cast<unsigned long>(sp));
    EXPECT_EQ(back, 10 | (20 << 8) | (30 << 16));
}

TEST_F(Highlight, CssOverlayFollowsEdits) {
    memo->setText("<html><style type=\"text/css\">\np { }\n</style>\n<p style=\"x\">color: red</p>\n</html>");
    ASSERT_TRUE(ApplySynHighlighter(memo.get(), 4, owner.get()));
    TSynHighlighterBinding* b = SynHighlighterBindingOf(memo.get());
    ASSERT_NE(b->overlay(), nullptr);
    EXPECT_EQ(attr("p {").component, "SynCSSSyn");
    // Underneath, the HTML lexer has the CSS as plain text: undrawn kinds look like the page's text.
    EXPECT_EQ(styleAt(at("p {")), 0);
    // Outside <style> the overlay leaves the HTML alone.
    EXPECT_EQ(attr("color: red").component, "SynHTMLSynDef");

    // Typing a declaration inside the rule colours it at once.
    memo->SendScintilla(QsciScintillaBase::SCI_INSERTTEXT, static_cast<unsigned long>(at("{ }") + 1),
                        " margin: 0px; /* c */");
    EXPECT_EQ(attr("margin").name, "Property");
    EXPECT_EQ(attr("0px").name, "Number");
    EXPECT_EQ(attr("/* c").name, "Comment");
    EXPECT_EQ(attr("margin").component, "SynCSSSyn");
    // The indicator draws in the scheme's colour: CSS values are green.
    EXPECT_EQ(memo->SendScintilla(QsciScintillaBase::SCI_INDICGETFORE,
                                  static_cast<unsigned long>(TSynCssOverlay::FirstIndicator + SynCss::Value)),
              long(0x008000));

    // Only kinds with a colour of their own are drawn; giving properties one draws them at once.
    auto drawn = [&](const char* needle, int kind) {
        const long bits = memo->SendScintilla(QsciScintillaBase::SCI_INDICATORALLONFOR,
                                              static_cast<unsigned long>(at(needle)));
        return (bits & (1L << (TSynCssOverlay::FirstIndicator + kind))) != 0;
    };
    EXPECT_TRUE(drawn("/* c", SynCss::Comment));
    FindScheme(owner.get(), "SynCSSSyn")->setForeground("Property", clNone);
    EXPECT_FALSE(drawn("margin", SynCss::Property));
    FindScheme(owner.get(), "SynCSSSyn")->setForeground("Property", clRed);
    EXPECT_TRUE(drawn("margin", SynCss::Property));
    EXPECT_EQ(
        memo->SendScintilla(QsciScintillaBase::SCI_INDICGETFORE,
                            static_cast<unsigned long>(TSynCssOverlay::FirstIndicator + SynCss::Property)),
        long(0x0000FF));

    // Removing the opening tag turns the block back into HTML text.
    const long open = at("<style");
    memo->SendScintilla(QsciScintillaBase::SCI_DELETERANGE, static_cast<unsigned long>(open),
                        long(std::strlen("<style type=\"text/css\">")));
    EXPECT_TRUE(b->overlay()->blocks().isEmpty());
    EXPECT_NE(attr("margin").component, "SynCSSSyn");
    EXPECT_FALSE(drawn("margin", SynCss::Property));
    EXPECT_FALSE(drawn("/* c", SynCss::Comment));

    // Undo brings it back; a new block typed at the end is coloured too.
    memo->undo();
    EXPECT_EQ(attr("margin").name, "Property");
    memo->SendScintilla(QsciScintillaBase::SCI_APPENDTEXT, 31ul, "<STYLE>h1 { float: left }</STYLE>");
    EXPECT_EQ(attr("float").name, "Property");
    EXPECT_EQ(attr("left").name, "Value");
    EXPECT_EQ(b->overlay()->blocks().size(), 2);
}

TEST_F(Highlight, StyleRunsCoverTheRangeInOrder) {
    memo->setText("<b>x</b><style>a{color:red}</style><?php $v; ?>");
    ASSERT_TRUE(ApplySynHighlighter(memo.get(), 10, owner.get()));
    const QList<TSynStyleRun> runs = SynStyleRuns(memo.get(), 0, -1);
    ASSERT_FALSE(runs.isEmpty());
    long p = 0;
    QStringList seen;
    for (const TSynStyleRun& r : runs) {
        EXPECT_EQ(r.start, p);
        EXPECT_GT(r.length, 0);
        p = r.start + r.length;
        seen << r.attr.component + "." + r.attr.name;
    }
    EXPECT_EQ(p, long(memo->utf8Text().size()));
    EXPECT_TRUE(seen.contains("SynCSSSyn.Property")) << seen.join(' ').toStdString();
    EXPECT_TRUE(seen.contains("SynCSSSyn.Value"));
    EXPECT_TRUE(seen.contains("SynPHPSynDef.Variable"));
    EXPECT_TRUE(seen.contains("SynHTMLSynDef.Key"));
    // A run never mixes two attributes: the run containing "color" is exactly the word.
    for (const TSynStyleRun& r : runs)
        if (r.attr.name == "Property") {
            EXPECT_EQ(memo->utf8Text().mid(r.start, r.length), "color");
        }
}

// The exporters' tokens hold every character of the document: runs that end inside a line, CR LF,
// LF and CR line ends, a CR LF split across two runs, and an empty last line.
TEST_F(Highlight, ExportTokensHoldTheWholeText) {
    const char* const texts[] = {
        "<!DOCTYPE html>\r\n<title>Bench</title>\r\n<div class=\"a\" id=\"d\">T &amp; <b>b</b></div>\r\n",
        "<?php\n  $i = $_GET['k'] ?? 'n';\n  // c\n  echo \"<p>{$i}</p>\";\n?>\n<style>a{color:red}</style>",
        "<p>\rx</p>\r\n\r\n<script>var v = 1;</script>",
    };
    for (const char* text : texts) {
        memo->setText(QString::fromUtf8(text));
        ASSERT_TRUE(ApplySynHighlighter(memo.get(), 10, owner.get()));
        const TSynExportSource s = SynExportSource(memo.get());
        QStringList lines;
        qsizetype tokens = 0;
        for (const auto& line : s.lines) {
            QString l;
            for (const TSynExportToken& t : line)
                l += t.text;
            lines << l;
            tokens += line.size();
        }
        const QStringList want = QString::fromUtf8(text).split(QRegularExpression("\r\n|\n|\r"));
        EXPECT_EQ(lines, want) << text;
        EXPECT_GT(tokens, lines.size()) << "highlighted in several tokens a line: " << text;
    }
}

TEST_F(Highlight, BracketsMatchOnlyAsSymbols) {
    memo->setText("<?php if ($a) { $s = 'x('; } ?>");
    ASSERT_TRUE(ApplySynHighlighter(memo.get(), 10, owner.get()));
    const long open = at("($a");
    EXPECT_TRUE(SynIsSymbolAt(memo.get(), open));
    EXPECT_EQ(SynMatchingBracket(memo.get(), open), at(") {"));
    EXPECT_EQ(SynMatchingBracket(memo.get(), at("{ $s")), at("} ?>"));
    const long inString = at("x(") + 1;
    EXPECT_FALSE(SynIsSymbolAt(memo.get(), inString));
    EXPECT_TRUE(SynIsBracket('<') && SynIsBracket('}') && !SynIsBracket('"'));
}

TEST(HighlightSchemes, ComponentsAndAttributeNames) {
    QObject owner;
    const auto all = CreateDefaultSchemes(&owner);
    QStringList names;
    for (auto* s : all)
        names << s->componentName();
    EXPECT_EQ(names, QStringList({"SynAsmSyn", "SynCppSyn", "SynCSSSyn", "SynHTMLSyn", "SynHTMLSynDef",
                                  "SynHTMLSynGray", "SynIniSyn", "SynJavaSyn", "SynJScriptSyn", "SynPasSyn",
                                  "SynPerlSyn", "SynPHPSyn", "SynPHP2Syn", "SynPHPSynDef", "SynPHPSyn_OLD",
                                  "SynPythonSyn", "SynSQLSyn", "SynXMLSyn"}));
    // Every index 1..14 names an existing component ("Syn" + key + "Syn", any case).
    for (int i = 1; i < SynTables::HighlighterCount; ++i)
        EXPECT_NE(FindScheme(&owner, SynTables::highlighterComponentName(i).toUpper()), nullptr) << i;
    EXPECT_TRUE(SynTables::highlighterComponentName(0).isEmpty());
    EXPECT_EQ(SynTables::highlighterCaption(11), "PHP ohne HTML");
    EXPECT_EQ(SynTables::highlighterMenuCaption(0), "kein Highlighter");
    EXPECT_EQ(SynTables::parserCompletionComponent(3), "SynComPropPHP");
    EXPECT_EQ(SynTables::parserCaption(99), "--------------");

    struct Row {
        const char* component;
        const char* attribute;
        TColor fg;
        int style;
    };
    const Row rows[] = {
        {"SynAsmSyn", "Key", TColor(13762560), fsBold},
        {"SynCppSyn", "Directive", clGreen, fsBold},
        {"SynCSSSyn", "Comment", clSilver, fsItalic},
        {"SynCSSSyn", "Value", clGreen, 0},
        {"SynHTMLSynDef", "Escape", clGray, 0},
        {"SynHTMLSynDef", "Key", TColor(11993088), fsBold},
        {"SynHTMLSynGray", "Key", clGray, 0},
        {"SynHTMLSynGray", "Undefined Key", clGray, 0},
        {"SynIniSyn", "Key", TColor(13762560), fsBold},
        {"SynJavaSyn", "Invalid Symbol", clRed, fsItalic},
        {"SynJScriptSyn", "Symbol", TColor(3684408), 0},
        {"SynPasSyn", "Comment", clNavy, fsItalic},
        {"SynPerlSyn", "Symbol", clNavy, 0},
        {"SynPHPSynDef", "Variable", clPurple, fsBold},
        {"SynPHPSyn_OLD", "String", clMaroon, 0},
        {"SynSQLSyn", "Table Name", clGreen, 0},
        {"SynSQLSyn", "Function", clRed, 0},
    };
    for (const Row& r : rows) {
        const TSynAttributeScheme* s = FindScheme(&owner, r.component);
        ASSERT_NE(s, nullptr) << r.component;
        const TSynHighlighterAttribute* a = s->find(r.attribute);
        ASSERT_NE(a, nullptr) << r.component << "." << r.attribute;
        EXPECT_EQ(a->foreground, r.fg) << r.component << "." << r.attribute;
        EXPECT_EQ(a->style, r.style) << r.component << "." << r.attribute;
        EXPECT_EQ(a->background, clNone);
    }
    // The spell checker's and the scanner's attribute names exist where they should.
    EXPECT_NE(FindScheme(&owner, "SynPHPSynDef")->find("variable"), nullptr);
    for (const char* c : {"SynHTMLSynDef", "SynCSSSyn", "SynIniSyn", "SynXMLSyn"})
        EXPECT_NE(FindScheme(&owner, c)->find("Text"), nullptr) << c;
    // The CSS tokenizer's kinds are the CSS scheme's attribute indexes.
    const TSynAttributeScheme* css = FindScheme(&owner, "SynCSSSyn");
    EXPECT_EQ(css->attributeCount(), int(SynCss::KindCount));
    EXPECT_EQ(css->attribute(SynCss::UndefinedProperty).name, "Undefined Property");
    EXPECT_EQ(css->attribute(SynCss::Value).name, "Value");
}

TEST(HighlightSchemes, ColourFilesRoundTripAndPartialSections) {
    QObject owner;
    CreateDefaultSchemes(&owner);
    TSynAttributeScheme* css = FindScheme(&owner, "SynCSSSyn");
    const QString file = TestEnv::tempDir() + "/SynCSSSyn.dat";
    css->setForeground("Property", clRed);
    css->setBackground("Property", clYellow);
    css->setStyle("Property", fsBold | fsUnderline);
    ASSERT_TRUE(css->SaveToFile(file));
    QString text;
    ASSERT_TRUE(qfCodec::readTextFile(file, text));
    EXPECT_TRUE(text.contains("[Comment]\r\nBackground=536870911\r\nForeground=12632256\r\nStyle=2\r\n"))
        << text.toStdString();

    QObject other;
    CreateDefaultSchemes(&other);
    TSynAttributeScheme* fresh = FindScheme(&other, "SynCSSSyn");
    int changes = 0;
    QObject::connect(fresh, &TSynAttributeScheme::changed, [&] { ++changes; });
    ASSERT_TRUE(fresh->LoadFromFile(file));
    EXPECT_EQ(changes, 1);
    const TSynHighlighterAttribute* p = fresh->find("Property");
    EXPECT_EQ(p->foreground, clRed);
    EXPECT_EQ(p->background, clYellow);
    EXPECT_EQ(p->style, fsBold | fsUnderline);

    // A section without keys keeps the built-in look; a key alone changes only itself; garbage is ignored.
    ASSERT_TRUE(
        qfCodec::writeTextFile(file, "[Comment]\r\n[Value]\r\nStyle=1\r\nForeground=green\r\n", true));
    ASSERT_TRUE(fresh->LoadFromFile(file));
    EXPECT_EQ(fresh->find("Comment")->foreground, clSilver);
    EXPECT_EQ(fresh->find("Comment")->style, fsItalic);
    EXPECT_EQ(fresh->find("Value")->foreground, clGreen);
    EXPECT_EQ(fresh->find("Value")->style, fsBold);
    EXPECT_FALSE(fresh->LoadFromFile(TestEnv::tempDir() + "/none.dat"));
    EXPECT_FALSE(fresh->SaveToFile(TestEnv::tempDir() + "/no/such/folder/x.dat"));
}

TEST(CssTokenizer, KindsAndBlocks) {
    struct Case {
        const char* css;
        const char* token;
        int kind;
    };
    const Case cases[] = {
        {"@media print { p { color: red } }", "@media", SynCss::Key},
        {"@media print { p { color: red } }", "p {", SynCss::Key},
        {"@media print { p { color: red } }", "color", SynCss::Property},
        {"a { colr: 1.5em !important }", "colr", SynCss::UndefinedProperty},
        {"a { colr: 1.5em !important }", "1.5em", SynCss::Number},
        {"a { colr: 1.5em !important }", "!important", SynCss::Key},
        {"a { background: #fff url('x.png') }", "#fff", SynCss::Number},
        {"a { background: #fff url('x.png') }", "'x.png'", SynCss::String},
        {"a { background: #fff url('x.png') }", "url", SynCss::Value},
        {"a:hover, .c > #d { }", ".c", SynCss::Key},
        {"a:hover, .c > #d { }", ">", SynCss::Symbol},
        {"/* x */ a {}", "/* x */", SynCss::Comment},
    };
    for (const Case& c : cases) {
        const QByteArray t(c.css);
        const qsizetype pos = t.indexOf(c.token);
        ASSERT_GE(pos, 0);
        int kind = -1;
        for (const SynCss::TRun& r : SynCss::tokenize(t.constData(), 0, t.size()))
            if (r.start <= pos && pos < r.start + r.length)
                kind = r.kind;
        EXPECT_EQ(kind, c.kind) << c.css << " @ " << c.token;
    }
    // PHP inside CSS gets no run; an unclosed comment runs to the end.
    const QByteArray php = "a { color: <?php echo $c; ?> }";
    for (const SynCss::TRun& r : SynCss::tokenize(php.constData(), 0, php.size()))
        EXPECT_FALSE(r.start <= php.indexOf("echo") && php.indexOf("echo") < r.start + r.length);
    const QByteArray open = "a { /* open";
    EXPECT_EQ(SynCss::tokenize(open.constData(), 0, open.size()).last().kind, int(SynCss::Comment));

    const QByteArray page =
        "<STYLE>a{}</style><!-- <style>x</style> --><?php '<style>' ?><style media='a>b'>b{}"
        "</style><style/><style>open";
    const auto blocks = SynCss::findStyleBlocks(page.constData(), page.size());
    ASSERT_EQ(blocks.size(), 3);
    EXPECT_EQ(page.mid(blocks[0].start, blocks[0].end - blocks[0].start), "a{}");
    EXPECT_EQ(page.mid(blocks[1].start, blocks[1].end - blocks[1].start), "b{}");
    EXPECT_EQ(page.mid(blocks[2].start, blocks[2].end - blocks[2].start), "open");
    // Truncated pages: every prefix scans without trouble.
    for (qsizetype n = 0; n <= page.size(); ++n)
        SynCss::findStyleBlocks(page.constData(), n);
    EXPECT_TRUE(SynCss::isKnownProperty("Z-INDEX", 7));
    EXPECT_FALSE(SynCss::isKnownProperty("colour", 6));
}

namespace {

// A page of `rows` rows, every 10th with a <style> element and some with comments and PHP blocks
// that hide "<style" from the search.
QByteArray stylePage(int rows) {
    QByteArray t = "<html>\r\n";
    for (int i = 0; i < rows; ++i) {
        t += "<p id=\"r" + QByteArray::number(i) + "\">Text <b>bold</b> more text</p>\r\n";
        if (i % 10 == 5)
            t += "<style>\r\n.c" + QByteArray::number(i) + " { color: red; margin: 2px; }\r\n</style>\r\n";
        if (i % 37 == 3)
            t += "<!-- <style> hidden --><?php $v = '<style>'; ?>\r\n";
    }
    return t + "</html>\r\n";
}

bool drawnAt(TSynMemo* memo, long pos, int kind) {
    const long bits =
        memo->SendScintilla(QsciScintillaBase::SCI_INDICATORALLONFOR, static_cast<unsigned long>(pos));
    return (bits & (1L << (TSynCssOverlay::FirstIndicator + kind))) != 0;
}

// The overlay's elements are those a search of the whole text finds, each drawn as the tokenizer
// reads it (kinds with a colour of their own), and nothing is drawn outside them.
void expectFullyDrawn(TSynMemo* memo, TSynCssOverlay* o) {
    const QByteArray t = memo->utf8Text();
    const QList<SynCss::TBlock> all = SynCss::findStyleBlocks(t.constData(), t.size());
    EXPECT_EQ(o->blocks(), all);
    bool drawn[SynCss::KindCount] = {};
    for (int k = 0; k < SynCss::KindCount && k < o->scheme()->attributeCount(); ++k)
        drawn[k] = o->scheme()->attribute(k).foreground != clNone &&
                   o->scheme()->attribute(k).foreground != clDefault;
    auto bitsAt = [&](qsizetype p) {
        const long bits =
            memo->SendScintilla(QsciScintillaBase::SCI_INDICATORALLONFOR, static_cast<unsigned long>(p));
        return (bits >> TSynCssOverlay::FirstIndicator) & ((1L << SynCss::KindCount) - 1);
    };
    int wrong = 0;
    qsizetype outside = 0;
    for (const SynCss::TBlock& b : all) {
        for (; outside < b.start; outside += 997)
            if (bitsAt(outside) != 0)
                ++wrong;
        outside = b.end;
        for (const SynCss::TRun& r : SynCss::tokenize(t.constData(), b.start, b.end))
            if (bitsAt(r.start) != (drawn[r.kind] ? 1L << r.kind : 0L))
                ++wrong;
    }
    EXPECT_EQ(wrong, 0);
}

void waitUntilIdle(TSynCssOverlay* o) {
    QElapsedTimer t;
    t.start();
    while (!o->idle() && t.elapsed() < 60000)
        QCoreApplication::processEvents();
    EXPECT_TRUE(o->idle());
}

} // namespace

// Opening draws the elements on screen at once and the rest while the program is idle; the whole
// document ends up coloured as a full pass would colour it.
TEST_F(Highlight, CssOverlayDrawsTheRestWhenIdle) {
    memo->resize(600, 300);
    memo->loadEditorUtf8(stylePage(40000));
    ASSERT_TRUE(ApplySynHighlighter(memo.get(), 4, owner.get()));
    TSynCssOverlay* o = SynHighlighterBindingOf(memo.get())->overlay();
    ASSERT_NE(o, nullptr);
    // Values are drawn in green by default.
    EXPECT_TRUE(drawnAt(memo.get(), at("red"), SynCss::Value));
    const long far = at("c39995 { color: red") + 16;
    EXPECT_FALSE(o->idle());
    EXPECT_FALSE(drawnAt(memo.get(), far, SynCss::Value));
    // A query does not wait for the drawing: it searches as far as it needs.
    EXPECT_EQ(o->kindAt(far), int(SynCss::Value));
    waitUntilIdle(o);
    EXPECT_TRUE(drawnAt(memo.get(), far, SynCss::Value));
    expectFullyDrawn(memo.get(), o);
}

// Keys typed while the rest is still being coloured all arrive, and the colouring takes them in.
TEST_F(Highlight, TypingWhileColouringLosesNothing) {
    memo->resize(600, 300);
    memo->loadEditorUtf8(stylePage(40000));
    ASSERT_TRUE(ApplySynHighlighter(memo.get(), 4, owner.get()));
    TSynCssOverlay* o = SynHighlighterBindingOf(memo.get())->overlay();
    QByteArray expected = memo->utf8Text();
    // Places at the start, in the middle (inside a rule) and near the end; after each key the event
    // loop runs, so typing and idle colouring take turns.
    const QList<QByteArray> places = {"r3\"", "c20005 { color", "r39990\""};
    for (const QByteArray& place : places) {
        const long p = long(expected.indexOf(place)) + 2;
        memo->SendScintilla(QsciScintillaBase::SCI_GOTOPOS, static_cast<unsigned long>(p));
        for (char c : QByteArray("xyz")) {
            QKeyEvent press(QEvent::KeyPress, Qt::Key_A + (c - 'a'), Qt::NoModifier, QString(QChar(c)));
            QApplication::sendEvent(memo.get(), &press);
            QKeyEvent release(QEvent::KeyRelease, Qt::Key_A + (c - 'a'), Qt::NoModifier, QString(QChar(c)));
            QApplication::sendEvent(memo.get(), &release);
            QCoreApplication::processEvents();
        }
        expected.insert(p, "xyz");
    }
    EXPECT_EQ(memo->utf8Text(), expected);
    waitUntilIdle(o);
    expectFullyDrawn(memo.get(), o);
    EXPECT_EQ(o->kindAt(at("c2xyz0005")), int(SynCss::Key));
}

// Edits that open, close or hide elements anywhere: after each one the overlay's elements are those
// a search of the whole text finds.
TEST_F(Highlight, CssOverlayFollowsEditsThatMoveElements) {
    memo->loadEditorUtf8(stylePage(3000));
    ASSERT_TRUE(ApplySynHighlighter(memo.get(), 4, owner.get()));
    TSynCssOverlay* o = SynHighlighterBindingOf(memo.get())->overlay();
    const char* const pieces[] = {"<style>", "</style>", "<!--", "-->",  "<?php",
                                  "?>",      "x",        "<",    "\r\n", "<STYLE a='>'>"};
    std::mt19937 rng(4711);
    for (int i = 0; i < 300; ++i) {
        const long len = memo->SendScintilla(QsciScintillaBase::SCI_GETLENGTH);
        const long pos = long(rng() % (len + 1));
        if (rng() % 3 == 0 && pos < len) {
            memo->SendScintilla(QsciScintillaBase::SCI_DELETERANGE, static_cast<unsigned long>(pos),
                                long(std::min<long>(len - pos, 1 + long(rng() % 12))));
        } else {
            const char* piece = pieces[rng() % (sizeof pieces / sizeof *pieces)];
            memo->SendScintilla(QsciScintillaBase::SCI_INSERTTEXT, static_cast<unsigned long>(pos), piece);
        }
        if (i % 50 == 0)
            QCoreApplication::processEvents();
        const QByteArray t = memo->utf8Text();
        ASSERT_EQ(o->blocks(), SynCss::findStyleBlocks(t.constData(), t.size())) << "edit " << i;
    }
    waitUntilIdle(o);
    expectFullyDrawn(memo.get(), o);
}

// Colouring up to a place in the middle of a line and on from there later (a bracket looked up ahead
// of the colouring, then the rest) gives the colours of one pass over the whole text.
TEST_F(Highlight, ColouringInStepsEndingInsideALineMatchesOnePass) {
    using B = QsciScintillaBase;
    QByteArray page;
    for (int i = 0; i < 200; ++i)
        page += "<p>Zeile " + QByteArray::number(i) + "</p>\n<?php if ($v) { echo \"x\"; } ?> <b>fett</b>\n";
    memo->setText(QString::fromUtf8(page));
    ASSERT_TRUE(ApplySynHighlighter(memo.get(), 10, owner.get()));
    const long length = memo->SendScintilla(B::SCI_GETLENGTH);
    memo->SendScintilla(B::SCI_COLOURISE, 0ul, -1L);
    std::vector<int> onePass;
    for (long p = 0; p < length; ++p)
        onePass.push_back(styleAt(p));

    memo->SendScintilla(B::SCI_CLEARDOCUMENTSTYLE);
    memo->SendScintilla(B::SCI_STARTSTYLING, 0ul, 0L);
    // Ends inside the PHP block of a line, then the rest.
    const QByteArray text = memo->utf8Text();
    for (const char* stop : {"{ echo", "?> <b>"}) {
        const long mid = text.indexOf(stop, length / 2);
        ASSERT_GT(mid, 0);
        SynColourise(memo.get(), mid + 3);
    }
    SynColourise(memo.get());
    ASSERT_EQ(memo->SendScintilla(B::SCI_GETENDSTYLED), length);
    for (long p = 0; p < length; ++p)
        if (styleAt(p) != onePass[size_t(p)]) {
            ADD_FAILURE() << "different colour at " << p << " of " << length;
            break;
        }
}

// The colour asked for at a word the colouring has not reached yet (an edit above it reset the
// colouring there) is that of the whole word: the colouring does not stop inside it and take its
// first letters for a word of their own. And a highlighter works out no fold levels: no text is
// folded in this editor.
TEST_F(Highlight, AWordAheadOfTheColouringGetsTheColourOfTheWholeWord) {
    using B = QsciScintillaBase;
    memo->setText(QStringLiteral("mov eax, 1\nmov ebx, 2\n"));
    ASSERT_TRUE(ApplySynHighlighter(memo.get(), 1, owner.get()));
    memo->SendScintilla(B::SCI_INSERTTEXT, 0ul, "x");
    const long second = at("mov", 1);
    ASSERT_LT(memo->SendScintilla(B::SCI_GETENDSTYLED), second);
    EXPECT_EQ(attr("mov", 1).name, QStringLiteral("Key"));

    memo->setText(QStringLiteral("<div>\n<p>x</p>\n</div>\n"));
    ASSERT_TRUE(ApplySynHighlighter(memo.get(), 4, owner.get()));
    SynColourise(memo.get());
    for (unsigned long line = 0; line < 3; ++line)
        EXPECT_EQ(memo->SendScintilla(B::SCI_GETFOLDLEVEL, line), long(QsciScintillaBase::SC_FOLDLEVELBASE))
            << line;
}
