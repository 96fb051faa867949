/*
 * Finds the CSS rule, XSL tag or INI section around a caret in plain text and writes a changed
 * property back, all without a window. The CSS and INI tests wrap a list of lines with TLines::Of,
 * let a write-back function compute an edit and carry it out with ApplyEdit; the XSL ones work on
 * a single line and get the new line and tag returned. Lines and columns count from 0. Some
 * results also go through tinycss2 or xmllint, and a machine without these tools still gets
 * through the tests.
 */
#include "mainwindow/InspectorLogic.h"

#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace Inspector;

namespace {

// Gives the first candidate that exists and is executable. findExecutable returns an empty string
// when the PATH has no python3, hence the isEmpty test; an empty result tells the caller to do
// without Python.
QString python3() {
    // Debian's interpreter first: that is where python3-tinycss2 installs.
    for (const QString& p : {QStringLiteral("/usr/bin/python3"), QStandardPaths::findExecutable("python3")})
        if (!p.isEmpty() && QFileInfo(p).isExecutable())
            return p;
    return {};
}

// Re-parses a style sheet with tinycss2: the declarations of its rules as "selector|name=value" lines,
// or "ERROR" for a parse error. Empty when tinycss2 is not there.
QStringList tinycssDeclarations(const QStringList& css) {
    const QString py = python3();
    if (py.isEmpty())
        return {};
    QProcess p;
    // The script leaves with code 3 when tinycss2 cannot be imported, so the exit code check below
    // treats that like a Python that failed to run.
    p.start(py, {"-c", R"(import sys
try:
    import tinycss2
except ImportError:
    sys.exit(3)
rules = tinycss2.parse_stylesheet(sys.stdin.read(), skip_comments=True, skip_whitespace=True)
for r in rules:
    if r.type == 'error':
        print('ERROR'); continue
    sel = tinycss2.serialize(r.prelude).strip()
    for d in tinycss2.parse_declaration_list(r.content, skip_comments=True, skip_whitespace=True):
        if d.type == 'error':
            print('ERROR'); continue
        print(sel + '|' + d.lower_name + '=' + tinycss2.serialize(d.value).strip())
)"});
    p.write(css.join("\n").toUtf8());
    // The script reads standard input to its end. Without closing the channel, read() would keep
    // waiting and the call would run into the 30 second limit.
    p.closeWriteChannel();
    if (!p.waitForFinished(30000) || p.exitCode() != 0)
        return {};
    QStringList out = QString::fromUtf8(p.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    // A sheet that yields no declarations must not look like an absent tool: "(none)" makes the
    // caller's comparison fail, where an empty list would make it skip.
    return out.isEmpty() ? QStringList{"(none)"} : out;
}

// True when xmllint reads the text as well-formed XML. Without xmllint it is true as well, so
// callers then rest on their own string comparisons; a file that cannot be written or a timeout
// counts as a refusal.
bool xmllintAccepts(const QString& xml) {
    const QString lint = QStandardPaths::findExecutable("xmllint");
    if (lint.isEmpty())
        return true;
    QTemporaryDir dir;
    const QString f = dir.filePath("t.xsl");
    QFile file(f);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(xml.toUtf8());
    // Closing flushes QFile's buffer; otherwise xmllint could read an empty or cut-off file.
    file.close();
    QProcess p;
    p.start(lint, {"--noout", f});
    return p.waitForFinished(30000) && p.exitCode() == 0;
}

} // namespace

// The second argument is the caret's line: 4 is "  margin: 0;" in the h2 rule.
TEST(InspectorCss, RuleAtCaret) {
    const QStringList two{"h1 {", "  color: red;", "}", "h2 {", "  margin: 0;", "}"};
    const TCssRule r = CssRuleAt(TLines::Of(two), 4);
    ASSERT_TRUE(r.found);
    EXPECT_EQ(r.selector, "h2");
    EXPECT_EQ(CssDeclarations(r.body), (QList<QPair<QString, QString>>{{"margin", "0"}}));
    EXPECT_FALSE(CssRuleAt(TLines::Of(two), 2).found) << "the closing line shows nothing";
    EXPECT_FALSE(CssRuleAt(TLines::Of({"p { color: red; }"}), 0).found) << "one-line rule";
    const QStringList first{"body {", "  color: red;", "}"};
    EXPECT_EQ(CssRuleAt(TLines::Of(first), 1).selector, "body") << "rule in the first line";
    const QStringList prev{"h1, h2", "{", "  color: red;", "}"};
    EXPECT_EQ(CssRuleAt(TLines::Of(prev), 2).selector, "h1, h2") << "selector on the line above";
    const QStringList gap{"a {", "}", "", "b {", "}"};
    EXPECT_FALSE(CssRuleAt(TLines::Of(gap), 2).found);
    EXPECT_FALSE(CssRuleAt(TLines::Of(gap), 99).found);
    EXPECT_FALSE(CssRuleAt(TLines::Of({}), 0).found);
}

// The rule found in the editor's buffer (through windows of several sizes, every caret offset, every
// line ending) is the rule the line walk finds.
TEST(InspectorCss, RuleFromBufferMatchesTheLineWalk) {
    // Comes to roughly 790 bytes, so the windows of 8 and 100 bytes cannot hold the rule in one
    // read, while 4096 holds it together with the em rule after it.
    QString longRule = "div.long {\n";
    for (int i = 0; i < 40; ++i)
        longRule += QStringLiteral("  padding-%1: %1px;\n").arg(i);
    longRule += "}\n";
    const QStringList texts{
        "h1 {\n  color: red;\n}\nh2 {\n  margin: 0;\n}",
        "h1 {\r\n  color: red;\r\n}\r\n\r\nh2, h3\r\n{\r\n  margin: 0;\r\n}\r\n",
        "a {\r  color: blue;\r}\rb { x: 1; }\r",
        QString::fromUtf8("p.grün {\n  content: \"ä€😀\";\n  color: red; }\n}\n"),
        "p { color: red; }\nq {\n  a: 1;\n",
        "\n\n{\n  a: 1;\n}\n",
        longRule + "em {\n  b: 2;\n}",
        "",
    };
    for (const QString& text : texts) {
        const QByteArray bytes = text.toUtf8();
        // "\r\n" stands first in the pattern so that a CR LF is one line break; with "\r" first it
        // would give an extra empty line and shift the line numbers after it.
        const QStringList lines = text.split(QRegularExpression("\r\n|\r|\n"));
        int line = 0;
        for (qsizetype caret = 0; caret <= bytes.size(); ++caret) {
            const bool lfNext = caret < bytes.size() && bytes[caret] == '\n';
            // Keeps `line` in step with the split above. A CR counts only if no LF follows, so in
            // "}\r\nh" the number rises once, when the caret reaches the h.
            if (caret > 0 && (bytes[caret - 1] == '\n' || (bytes[caret - 1] == '\r' && !lfNext)))
                ++line;
            // Bytes of the form 10xxxxxx continue a UTF-8 character: of the two bytes of "ä" only
            // the first is tried as a caret.
            if (caret < bytes.size() &&
                ((uchar(bytes[caret]) & 0xC0) == 0x80 || (lfNext && caret > 0 && bytes[caret - 1] == '\r')))
                continue; // no caret stands inside a character or a CR LF
            const TCssRule expected = CssRuleAt(TLines::Of(lines), line);
            for (qsizetype window : {8, 100, 4096}) {
                int reads = 0;
                const TCssRuleSpan span = CssRuleSpanOf(
                    bytes.size(), caret,
                    [&](qsizetype from, qsizetype count) {
                        // sliced() requires the range to lie inside the buffer, so a request
                        // beyond either end trips Qt's assertion in a debug build. The count of
                        // reads serves the check on the largest window.
                        ++reads;
                        return QByteArrayView(bytes).sliced(from, count);
                    },
                    window);
                const std::string where = text.left(20).toStdString() + " @" + std::to_string(caret) +
                                          " window " + std::to_string(window);
                // The callback can deliver any part of the text, so a search that still ends in
                // NeedMore has given up too early.
                ASSERT_NE(span.state, TCssRuleSpan::NeedMore) << where;
                ASSERT_EQ(span.state == TCssRuleSpan::Found, expected.found) << where;
                // Each text is shorter than 4096 bytes, so one read has to be enough, the empty
                // text included.
                if (window == 4096) {
                    EXPECT_EQ(reads, 1) << where;
                }
                if (!expected.found)
                    continue;
                // The parser sees only the bytes of the span, so it needs the span's own
                // caretLine. `line` counts from the top of the text and would be too high for a
                // rule further down.
                const TCssRule got = CssRuleOfSpan(
                    QByteArrayView(bytes).sliced(span.start, span.end - span.start), span.caretLine);
                ASSERT_TRUE(got.found) << where;
                EXPECT_EQ(got.selector, expected.selector) << where;
                EXPECT_EQ(got.body, expected.body) << where;
            }
        }
    }
}

// The name is trimmed and put in lower case, the value is trimmed but keeps its case. Only the
// first colon splits, so the one in "http:" stays in the value. The empty piece between ";;" and
// "junk", which has no colon, give no entry: two remain.
TEST(InspectorCss, DeclarationsSplitAtFirstColonKeepCase) {
    const auto d =
        CssDeclarations("{ Background : url(http://x/Img.PNG) ;font-family: \"Times New Roman\";;junk }");
    ASSERT_EQ(d.size(), 2);
    EXPECT_EQ(d[0], (QPair<QString, QString>{"background", "url(http://x/Img.PNG)"}));
    EXPECT_EQ(d[1].first, "font-family");
}

namespace {
// One write-back: `caret` is a line index into `before`, a blank `value` clears the property, and
// `what` names the row when it fails.
struct TCssCase {
    const char* what;
    QStringList before;
    int caret;
    QString name, value;
    QStringList after;
};
} // namespace

// Clearing takes the declaration but not its ";", and the line goes only if nothing but blanks is
// left: "  color: red;  " becomes "  ;  ", while "  color: red" disappears. An added property goes
// above the closing line with the indentation of the rule's declarations; an empty rule gives its
// own indentation plus two blanks, so "  p {" leads to "    width: 1px;". Without a closing line
// the addition lands above the last line.
TEST(InspectorCss, WriteBackTable) {
    const TCssCase cases[] = {
        {"set keeps the blanks around",
         {"p {", "  color: red;  ", "}"},
         1,
         "color",
         "blue",
         {"p {", "  color: blue;  ", "}"}},
        {"clearing leaves the separator",
         {"p {", "  color: red;  ", "}"},
         1,
         "color",
         "",
         {"p {", "  ;  ", "}"}},
        {"clearing the last one keeps its separator",
         {"p {", "color: red;", "}"},
         1,
         "color",
         " ",
         {"p {", ";", "}"}},
        {"a blank result removes the line", {"p {", "  color: red", "}"}, 1, "color", "", {"p {", "}"}},
        {"margin never touches margin-left",
         {"p {", "  margin-left: 4px;", "  margin: 0;", "}"},
         1,
         "margin",
         "2px",
         {"p {", "  margin-left: 4px;", "  margin: 2px;", "}"}},
        {"missing margin is added, margin-left stays",
         {"p {", "  margin-left: 4px;", "}"},
         1,
         "margin",
         "2px",
         {"p {", "  margin-left: 4px;", "  margin: 2px;", "}"}},
        {"a missing property goes before the closing line",
         {"h1 {", "  color: red;", "}"},
         1,
         "width",
         "10px",
         {"h1 {", "  color: red;", "  width: 10px;", "}"}},
        {"rule in the first line",
         {"body {", "  color: red;", "}"},
         0,
         "color",
         "navy",
         {"body {", "  color: navy;", "}"}},
        {"value keeps its case and colons",
         {"p {", "  background: none;", "}"},
         1,
         "background",
         "url(http://x/Img.PNG)",
         {"p {", "  background: url(http://x/Img.PNG);", "}"}},
        {"a closing brace on the same line survives",
         {"p {", "  color: red }"},
         0,
         "color",
         "blue",
         {"p {", "  color: blue;}"}},
        {"semicolons in the value are dropped",
         {"p {", "  color: red;", "}"},
         1,
         "color",
         "blue;",
         {"p {", "  color: blue;", "}"}},
        {"several declarations on a line",
         {"p {", "  a: 1; color: red; b: 2;", "}"},
         1,
         "color",
         "green",
         {"p {", "  a: 1; color: green; b: 2;", "}"}},
        {"clearing a missing property changes nothing",
         {"p {", "  color: red;", "}"},
         1,
         "width",
         "",
         {"p {", "  color: red;", "}"}},
        {"no closing line: the search stays inside the text",
         {"p {", "  color: red;"},
         1,
         "width",
         "1px",
         {"p {", "  width: 1px;", "  color: red;"}},
        // A ";" inside a quoted value is part of it; an added property takes the rule's indentation.
        {"quoted semicolon",
         {"p:before {", "    content: \";\";", "}"},
         1,
         "content",
         "\"x\"",
         {"p:before {", "    content: \"x\";", "}"}},
        {"indented like the rule",
         {"  @media print {", "  p {", "\tcolor: red;", "  }"},
         2,
         "width",
         "1px",
         {"  @media print {", "  p {", "\tcolor: red;", "\twidth: 1px;", "  }"}},
        {"an empty rule indents one step",
         {"  p {", "  }"},
         0,
         "width",
         "1px",
         {"  p {", "    width: 1px;", "  }"}},
        // A name inside a value is not a declaration: the reader would not see the change there.
        {"a word after a colon is a value",
         {"p {", "  font-family: color: x;", "}"},
         1,
         "color",
         "red",
         {"p {", "  font-family: color: x;", "  color: red;", "}"}},
        {"a declaration without a name",
         {"p { :color: r", "}"},
         0,
         "color",
         "red",
         {"p { :color: r", "  color: red;", "}"}},
    };
    for (const TCssCase& c : cases) {
        QStringList lines = c.before;
        // The edit holds positions in the text it was computed from, so it must be applied to an
        // unchanged copy of `before`.
        ApplyEdit(lines, CssWriteBack(TLines::Of(c.before), c.caret, c.name, c.value));
        EXPECT_EQ(lines, c.after) << c.what;
    }
}

TEST(InspectorCss, WriteBackReparsesWithTinycss2) {
    const QStringList before{
        "h1 {", "  margin-left: 4px;", "  background: none;", "}", "h2 {", "  margin: 0;", "}"};
    QStringList lines = before;
    ApplyEdit(lines, CssWriteBack(TLines::Of(lines), 1, "margin", "1em 2em"));
    ApplyEdit(lines, CssWriteBack(TLines::Of(lines), 1, "background", "url(http://x/Img.PNG) no-repeat"));
    const QStringList got = tinycssDeclarations(lines);
    if (got.isEmpty())
        GTEST_SKIP() << "python3-tinycss2 missing";
    EXPECT_EQ(got, (QStringList{"h1|margin-left=4px", "h1|background=url(http://x/Img.PNG) no-repeat",
                                "h1|margin=1em 2em", "h2|margin=0"}));
}

TEST(InspectorXsl, TagAndAttributes) {
    const QString line = "  <xsl:if test=\"a and b\">x</xsl:if>";
    EXPECT_EQ(XslTagAt(line, 10), "<xsl:if test=\"a and b\">");
    // Column 26 is just before the "<" of the end tag, so looking left meets the ">" at 24. At 27
    // the "<" is already behind the caret and the end tag is found.
    EXPECT_EQ(XslTagAt(line, 26), "") << "a '>' comes first";
    EXPECT_EQ(XslTagAt(line, 27), "</xsl:if>");
    EXPECT_EQ(XslTagAt("   ", 2), "");
    EXPECT_EQ(XslTagAt("<xsl:if test=\"a", 5), "") << "no end";
    // Column 25 is just before the ">" of the comparison. The search for the tag's end has to pass
    // over it because it stands in quotes.
    EXPECT_EQ(XslTagAt("<xsl:if test=\"count(item) > 2\">", 25), "<xsl:if test=\"count(item) > 2\">");
    EXPECT_EQ(XslAttributes("<xsl:if test=\"count(item) > 2\">").value(0).second, "count(item) > 2");
    // Each reference is resolved once: "&amp;amp;" gives "&amp;" and must not shrink further to
    // "&".
    EXPECT_EQ(XslUnescape("a &lt; b &amp;amp; &quot;"), "a < b &amp; \"");
    EXPECT_TRUE(XslIsContext("<xsl:if>"));
    EXPECT_TRUE(XslIsContext("<?xml version=\"1.0\"?>"));
    EXPECT_FALSE(XslIsContext("<p class=\"x\">"));
    EXPECT_EQ(XslElementName("<xsl:value-of select=\"x\"/>"), "value-of");
    EXPECT_EQ(XslElementName("<xsl:otherwise>"), "otherwise");
    EXPECT_EQ(XslElementName("</xsl:if>"), "if");
    const auto a = XslAttributes("<xsl:if test='a and \"b\"' x=\"1\">");
    ASSERT_EQ(a.size(), 2);
    EXPECT_EQ(a[0], (QPair<QString, QString>{"test", "a and \"b\""}));
    EXPECT_EQ(a[1], (QPair<QString, QString>{"x", "1"}));
}

// Attributes are written back in double quotes, also those not edited: setting x on a tag with
// test='@a = "b"' turns the inner quotes into &quot;. Clearing removes the attribute with the
// blank before it, and a new attribute goes last, ahead of "/>".
TEST(InspectorXsl, WriteBackTable) {
    struct TCase {
        QString line;
        int column;
        QString name, value, after;
    } cases[] = {
        {"  <xsl:if test=\"a and b\">", 6, "test", "c", "  <xsl:if test=\"c\">"},
        {"  <xsl:if test=\"a and b\">", 6, "test", "", "  <xsl:if>"},
        {"<xsl:value-of select=\"x\"/>", 3, "disable-output-escaping", "yes",
         "<xsl:value-of select=\"x\" disable-output-escaping=\"yes\"/>"},
        {"<xsl:value-of select=\"x\" disable-output-escaping=\"yes\"/>", 3, "disable-output-escaping", "no",
         "<xsl:value-of select=\"x\" disable-output-escaping=\"no\"/>"},
        {"<xsl:if test='@a = \"b\"'>", 3, "test", "@a = \"c\"", "<xsl:if test=\"@a = &quot;c&quot;\">"},
        {"<xsl:if test='@a = \"b\"'>", 3, "x", "1", "<xsl:if test=\"@a = &quot;b&quot;\" x=\"1\">"},
        // A ">" inside a value does not end the tag; "<" and "&" typed into a value are written as
        // references, the rest of the line stays.
        {"<xsl:if test=\"count(item) > 2\">x", 22, "test", "a < b && c > d",
         "<xsl:if test=\"a &lt; b &amp;&amp; c > d\">x"},
    };
    for (const auto& c : cases) {
        const TXslEdit e = XslWriteBack(c.line, c.column, c.name, c.value);
        ASSERT_TRUE(e.ok) << c.line.toStdString();
        EXPECT_EQ(e.line, c.after);
        // The tag alone is no document, so it gets a stylesheet that declares the xsl prefix, and
        // an end tag unless it closes itself. xmllint checks well-formedness only, which is why
        // "<xsl:if>" without its test attribute passes.
        const QString doc =
            "<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">"
            "<xsl:template match=\"/\">" +
            e.tag + (e.tag.endsWith("/>") ? "" : "</xsl:" + XslElementName(e.tag) + ">") +
            "</xsl:template></xsl:stylesheet>";
        EXPECT_TRUE(xmllintAccepts(doc)) << doc.toStdString();
    }
    EXPECT_FALSE(XslWriteBack("no tag here", 3, "a", "b").ok);
    EXPECT_FALSE(XslWriteBack("<xsl:if test=\"x\"", 3, "a", "b").ok) << "unterminated tag";
}

TEST(InspectorIni, SectionEntriesWriteBack) {
    const QStringList ini{"[General]", "a=1", ";comment", "", "  Name = x ", "[Other]", "a=9"};
    QString name;
    // The result is the line of the section's header, which IniEntries and IniWriteBack take as
    // their starting point; the name comes back through the pointer.
    EXPECT_EQ(IniSectionAt(TLines::Of(ini), 2, &name), 0);
    EXPECT_EQ(name, "General");
    // The comment and the empty line give no entry, and "[Other]" ends the section, so its a=9 is
    // not among the two. Names are trimmed, values keep their blanks.
    const auto e = IniEntries(TLines::Of(ini), 0);
    ASSERT_EQ(e.size(), 2);
    EXPECT_EQ(e[0].name, "a");
    EXPECT_EQ(e[1].name, "Name");
    EXPECT_EQ(e[1].value, " x ");
    EXPECT_EQ(IniSectionAt(TLines::Of({"a=1", "[ ]", "b=2"}), 2, &name), -1) << "empty name";
    EXPECT_EQ(IniSectionAt(TLines::Of({"a=1"}), 0, &name), -1);

    QStringList lines = ini;
    ApplyEdit(lines, IniWriteBack(TLines::Of(lines), 0, "a", "5"));
    EXPECT_EQ(lines, (QStringList{"[General]", "a=5", ";comment", "", "  Name = x ", "[Other]", "a=9"}));
    // Keys match regardless of case: "name" finds "  Name = x ", whose spelling and indentation
    // stay, while the blank after the old value goes.
    ApplyEdit(lines, IniWriteBack(TLines::Of(lines), 0, "name", "y"));
    EXPECT_EQ(lines.at(4), "  Name = y") << "the blank after = stays";
    // An unknown key is added after the section's last entry, before the next header; at the end
    // of the text it would belong to [Other].
    ApplyEdit(lines, IniWriteBack(TLines::Of(lines), 0, "new", "1"));
    EXPECT_EQ(lines,
              (QStringList{"[General]", "a=5", ";comment", "", "  Name = y", "new=1", "[Other]", "a=9"}));
}

// FilterInteger drops leading zeros and the sign of zero, and gives "0" when no digit is left.
// FilterFloat only takes out foreign characters: "-1,5x.2" keeps both the comma and the point, so
// its result need not be a valid number. ValueList needs the square brackets, trims its items and
// leaves out empty ones.
TEST(InspectorValues, Filters) {
    EXPECT_EQ(FilterInteger("-12a"), "-12");
    EXPECT_EQ(FilterInteger("abc"), "0");
    EXPECT_EQ(FilterInteger("007"), "7");
    EXPECT_EQ(FilterInteger("-0"), "0");
    EXPECT_EQ(FilterFloat("-1,5x.2"), "-1,5.2");
    EXPECT_EQ(ValueList("[a,,b, c]"), (QStringList{"a", "b", "c"}));
    EXPECT_TRUE(ValueList("String").isEmpty());
}
