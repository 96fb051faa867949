/*
 * Checks how a style sheet becomes a sample page and how a file extension is matched to a kind of
 * preview. The page tests write a sheet to a temporary file, build the page from its path and
 * compare only the sample lines cut out of it. The parser is also called directly on a text, where
 * its handling of unfinished rules can be seen. No window is needed, but one test runs the
 * external program xmllint.
 */
#include "mainwindow/PreviewCss.h"
#include "TestEnv.h"

#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

namespace {
// Writes the sheet and returns its path. The file is closed when f goes out of scope, so the text
// is complete before the page builder reads it. The path is the same on every call, and a later
// sheet replaces the earlier one.
QString sheet(const QByteArray& css) {
    const QString path = TestEnv::tempDir() + "/style.css";
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(css);
    return path;
}

// The sample lines: the page's lines after the heading rule, without the frame.
QStringList sampleLines(const QString& page) {
    // Splits at CR LF, the page's own line ends; a page with bare LF would be a single line and
    // give no samples.
    const QStringList lines = page.split("\r\n");
    QStringList out;
    bool in = false;
    for (const QString& l : lines) {
        if (l.contains("<hr><br>")) {
            in = true;
            // Skips the rule's own line, so that collecting starts with the one after it. A page
            // without the rule gives an empty list.
            continue;
        }
        if (in && l.trimmed() == "</body>")
            break;
        if (in && !l.trimmed().isEmpty())
            out << l.trimmed();
    }
    return out;
}
} // namespace

// Ten rules give seven samples: a:hover and body have none, and the second p.intro adds none. "DIV
// P" becomes lower-case tags, while its label keeps the case and closes up the double space. Cells
// and rows get the table around them that HTML requires.
TEST(PreviewCss, SampleLinesFollowTheRulesInOrder) {
    const QString path = sheet("p.intro { color: red; }\n#main { margin: 0 }\ntd.cell{padding:2px;}\n"
                               "a:hover { color: blue; }\nbody { margin: 0; }\nh1 { font-size: 2em; }\n"
                               "DIV  P { x: y; }\np.intro { font-weight: bold; }\n"
                               "a.nav { }\ntr#row { }\n");
    const QString page = BuildCssSamplePage(path, "Lorvin", "Quenford", "missing %s");
    EXPECT_EQ(sampleLines(page), QStringList({
                                     "<p class=\"intro\">p.intro</p><br>",
                                     "<div id=\"main\">#main</div><br>",
                                     "<table><tr><td class=\"cell\">td.cell</td></tr></table><br>",
                                     "<h1>h1</h1><br>",
                                     "<div><p>DIV P</p></div><br>",
                                     "<a href=\"https://www.example.org/\" target=\"_blank\" "
                                     "class=\"nav\">Hyperlink (\"a.nav\")</a><br>",
                                     "<table><tr ID=\"row\"><td>tr#row</td></tr></table><br>",
                                 }));
    // The sheet itself is put into the page unchanged, so its rules style the samples.
    EXPECT_TRUE(page.contains("<style type=\"text/css\"><!--\r\np.intro { color: red; }"));
    EXPECT_TRUE(page.contains("<base href=\"file://"));
}

// Real style sheets: comments over several lines, @charset, braces inside strings, descendant and
// child selectors, comma lists and @media blocks. One sample per selector, nested as it says.
TEST(PreviewCss, OneSamplePerSelectorOfTheParsedRules) {
    // The brace in the @import address and those in the content string must not open or close a
    // rule. The nine selectors in style rules, the one inside @media included, give seven samples,
    // as a:hover and the repeated h1 drop out. For "li + li" an empty item comes first, because
    // the rule only matches an item that follows another.
    const QString path = sheet("@charset \"utf-8\";\n@import url(\"x{.css\");\n"
                               "/* Kopf\n   mehrzeilig */\n.related h3 { color: red }\n"
                               "/* a */ h1, h2 , .note>p { content: \"{ } ;\"; margin: 0 }\n"
                               "@media screen and (min-width: 10em) {\n  ul li + li { x: y }\n}\n"
                               "@font-face { font-family: f; src: url(f.woff) }\n"
                               "a:hover, a { color: blue }\nh1 { font-size: 2em }\n#Main .Box { }\n");
    const QString page = BuildCssSamplePage(path, "Lorvin", "Quenford", "missing %s");
    // Joined into one string, so that a failure shows the differing lines readably.
    EXPECT_EQ(
        sampleLines(page).join("\n").toStdString(),
        QStringList({
                        "<div class=\"related\"><h3>.related h3</h3></div><br>",
                        "<h1>h1</h1><br>",
                        "<h2>h2</h2><br>",
                        "<div class=\"note\"><p>.note &gt; p</p></div><br>",
                        "<ul><li></li><li>ul li + li</li></ul><br>",
                        "<a href=\"https://www.example.org/\" target=\"_blank\">Hyperlink (\"a\")</a><br>",
                        "<div id=\"Main\"><div class=\"Box\">#Main .Box</div></div><br>",
                    })
            .join("\n")
            .toStdString());
}

// The three selectors contain quotes, angle brackets and tags. If they were not escaped, they
// would end an attribute or open an element of their own.
TEST(PreviewCss, HostileSelectorsStayText) {
    // A selector is page text, never markup: the page stays well-formed HTML.
    const QString path = sheet("p.x\"><script>alert(1)</script><p class=\"y { a: b; }\n"
                               "input[type=text] { c: d; }\nimg<svg/onload=x> { e: f; }\n");
    const QString page = BuildCssSamplePage(path, "Lorvin", "Quenford", "missing %s");
    const QStringList lines = sampleLines(page);
    for (const QString& l : lines)
        EXPECT_FALSE(l.contains("<script") || l.contains("<svg")) << l.toStdString();
    // The whole page is checked, not only the samples. The file is closed before xmllint starts,
    // so that it reads all of it.
    QFile out(TestEnv::tempDir() + "/page.html");
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(page.toUtf8());
    out.close();
    QProcess lint;
    lint.start("xmllint", {"--html", "--noout", out.fileName()});
    // Also false when the program could not be started, so xmllint has to be on the path.
    ASSERT_TRUE(lint.waitForFinished(30000));
    EXPECT_EQ(lint.exitCode(), 0) << lint.readAllStandardError().constData();
}

// A declaration counts once its ";" is reached: in the first rule b:c is taken and d:e, ended by
// the brace, is not. The second rule has no closing brace and is still recorded.
TEST(PreviewCss, ParsingDetailsAndMissingFile) {
    TCssSelectors store;
    ParseCssText("a{b:c;d:e}x{y;z:w;", store);
    ASSERT_EQ(store.rules.size(), 2);
    EXPECT_EQ(store.rules[0].selector, "a");
    EXPECT_EQ(store.rules[0].declarations, (QList<QPair<QString, QString>>{{"b", "c"}}));
    // A declaration without ":" has an empty property; the very last ";" of the text is not taken.
    EXPECT_EQ(store.rules[1].declarations, (QList<QPair<QString, QString>>{{"", "y"}}));
    // For a file that cannot be found the result is the message alone, with the path in place of
    // %s, and no page around it.
    EXPECT_EQ(
        BuildCssSamplePage("/no/such/file.css", "Lorvin", "Quenford", "Konnte Datei \"%s\" nicht finden."),
        "Konnte Datei \"/no/such/file.css\" nicht finden.");
    EXPECT_TRUE(SameTrimmedText("  Body ", "body"));
    EXPECT_FALSE(SameTrimmedText("body", "bod"));
}

// Masks match as a whole and regardless of case: .ph and .p are mere beginnings of .php and have
// no kind, while .XSL does. The dot may be missing, as in "php", and an empty extension matches
// nothing.
TEST(PreviewCss, MenuKindComparesWholeMasks) {
    const QString xml = "*.xml;*.xsl;", html = "*.html;*.htm;", php = "*.php;*.php3;", css = "*.css;";
    const struct {
        const char* ext;
        const char* kind;
    } cases[] = {{".html", "xml"}, {".XSL", "xml"}, {"php", "php"}, {".php3", "php"}, {".ph", ""},
                 {".css", "css"},  {".txt", ""},    {"", ""},       {".p", ""}};
    for (const auto& c : cases)
        EXPECT_EQ(PreviewKindForExtension(c.ext, xml, html, php, css), c.kind) << c.ext;
}
