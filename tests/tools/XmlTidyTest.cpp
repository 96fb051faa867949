#include "TestEnv.h"
#include "TestFiles.h"
#include "tools/uXmlTidy.h"

#include "tools/uFindInFiles.h"

#include <QDirIterator>
#include <QProcess>
#include <QStringDecoder>
#include <QStringEncoder>

namespace {

// Canonical form of a document with ignorable blanks removed, by the system's XML library.
QByteArray canonical(const QString& dir, const QString& name, const QString& text) {
    const QString path = dir + "/" + name;
    TestFiles::Bytes::writeFile(path, text.toUtf8());
    QProcess p;
    p.start("xmllint", {"--noblanks", "--c14n", path});
    EXPECT_TRUE(p.waitForFinished(60000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    return p.readAllStandardOutput();
}

const char* const sample =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<!DOCTYPE root [ <!ENTITY co \"Company > Ltd\"> ]>\n"
    "<root a = 'x &amp; y'   b=\"1\"><!-- head --><item id=\"1\"><name>A &co; B</name><empty/>"
    "<blank>   </blank></item>\n\n   <item><?php echo 1; ?><data><![CDATA[ <raw> & ]]></data>"
    "<p>mixed <b>bold</b> text</p></item></root>\n";

} // namespace

TEST(XmlTidy, OneElementPerLineEverythingElseAsWritten) {
    const TXmlTidyResult r = FormatXml(QString::fromUtf8(sample), "  ", "\n");
    ASSERT_TRUE(r.ok) << r.message;
    EXPECT_EQ(r.text, QString::fromUtf8("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                        "<!DOCTYPE root [ <!ENTITY co \"Company > Ltd\"> ]>\n"
                                        "<root a = 'x &amp; y'   b=\"1\">\n"
                                        "  <!-- head -->\n"
                                        "  <item id=\"1\">\n"
                                        "    <name>A &co; B</name>\n"
                                        "    <empty/>\n"
                                        "    <blank>   </blank>\n"
                                        "  </item>\n"
                                        "  <item>\n"
                                        "    <?php echo 1; ?>\n"
                                        "    <data><![CDATA[ <raw> & ]]></data>\n"
                                        "    <p>mixed <b>bold</b> text</p>\n"
                                        "  </item>\n"
                                        "</root>\n"));
    // Formatting its own output changes nothing.
    EXPECT_EQ(FormatXml(r.text, "  ", "\n").text, r.text);
}

TEST(XmlTidy, FragmentsAndErrors) {
    // A selection of several elements: read inside a wrapper.
    const TXmlTidyResult frag = FormatXml("<a><b/></a><c/>", "\t", "\n");
    ASSERT_TRUE(frag.ok);
    EXPECT_EQ(frag.text, "<a>\n\t<b/>\n</a>\n<c/>");
    // A selection inside mixed content stays as it is.
    EXPECT_EQ(FormatXml("Hello <b>x</b> world").text, "Hello <b>x</b> world");

    struct Bad {
        const char* text;
        int line, column;
    } const bad[] = {
        {"<a>\n  <b></a>", 2, 6}, // wrong end tag
        {"<a>\r\n<b>", 2, 4},     // unclosed (reported at the end)
        {"</a>", 1, 1},           // end tag without start
        {"<a x=1/>", 1, 6},       // unquoted attribute
        {"<a>&nbsp</a>", 1, 4},   // entity without ";"
        {"<a>\r<!-- open", 2, 1}, // lone CR counts as a line break
        {"<a><</a>", 1, 5},       // "<" without a name
        {"<a b='<'/>", 1, 7},     // "<" in an attribute
    };
    for (const Bad& b : bad) {
        const TXmlTidyResult r = FormatXml(QString::fromUtf8(b.text));
        EXPECT_FALSE(r.ok) << b.text;
        EXPECT_EQ(r.line, b.line) << b.text << " " << r.message;
        EXPECT_EQ(r.column, b.column) << b.text << " " << r.message;
        EXPECT_TRUE(r.text.isEmpty());
    }
}

TEST(XmlTidy, SameCanonicalFormAsTheInputForTheSystemXmlLibrary) {
    if (QProcess::execute("xmllint", {"--version"}) != 0)
        GTEST_SKIP() << "xmllint (libxml2-utils) is not installed";
    QStringList docs{QString::fromUtf8(sample)};
    for (const QString& path :
         {QStringLiteral("/usr/share/sgml/X11/xorg.xsl"),
          QStringLiteral("/usr/share/xml/iso-codes/iso_15924.xml"),
          QStringLiteral("/usr/share/metainfo/org.freedesktop.appstream.cli.metainfo.xml")}) {
        QFile f(path);
        if (f.open(QIODevice::ReadOnly))
            docs << QString::fromUtf8(f.readAll());
    }
    const QString dir = TestEnv::tempDir();
    for (int i = 0; i < docs.size(); ++i) {
        const TXmlTidyResult r = FormatXml(docs[i]);
        ASSERT_TRUE(r.ok) << i << ": " << r.line << ":" << r.column << " " << r.message;
        EXPECT_EQ(canonical(dir, QString("in%1.xml").arg(i), docs[i]),
                  canonical(dir, QString("out%1.xml").arg(i), r.text))
            << i;
    }
}

TEST(XmlTidy, DeepNestingIsLaidOutOrRefusedNeverACrash) {
    auto nested = [](int depth) {
        return QString("<a>").repeated(depth) + "<b/>" + QString("</a>").repeated(depth);
    };
    const TXmlTidyResult ok = FormatXml(nested(3000), " ", "\n");
    ASSERT_TRUE(ok.ok);
    EXPECT_TRUE(ok.text.contains("\n" + QString(" ").repeated(3000) + "<b/>\n"));
    const TXmlTidyResult deep = FormatXml(nested(100000));
    EXPECT_FALSE(deep.ok);
    EXPECT_EQ(deep.line, 1);
}

// Text the old formatter lost or changed. Only literal blanks, tabs and line breaks between elements
// may change; never inside xml:space="preserve", never between text-level siblings that touch.
TEST(XmlTidy, KeepsEveryCharacterOfData) {
    struct Case {
        const char* in;
        const char* out;
    } const cases[] = {
        // character and entity references alone between elements are data
        {"<a><b/>&#8212;<c/></a>", "<a><b/>&#8212;<c/></a>"},
        {"<a>\n  <b/>&amp;<c/>\n</a>", "<a>\n  <b/>&amp;<c/>\n</a>"},
        {"<r>\n<x:t xmlns:x='u'>&#9;</x:t>\n<v/>&#160;\n</r>",
         "<r>\n<x:t xmlns:x='u'>&#9;</x:t>\n<v/>&#160;\n</r>"},
        {"<r>\n  <a>&#10;</a>\n</r>", "<r>\n  <a>&#10;</a>\n</r>"},
        // xml:space="preserve" keeps its content as written, descendants included
        {"<r><pre xml:space=\"preserve\">\n  <b/>\n    <c/></pre></r>",
         "<r>\n  <pre xml:space=\"preserve\">\n  <b/>\n    <c/></pre>\n</r>"},
        {"<r><d xml:space='preserve'><e>  <f/> </e></d></r>",
         "<r>\n  <d xml:space='preserve'><e>  <f/> </e></d>\n</r>"},
        // text-level siblings that touch stay together, and their content is not laid out
        {"<div><p><b>a</b><i>b</i></p></div>", "<div>\n  <p><b>a</b><i>b</i></p>\n</div>"},
        {"<p><span><b>a</b></span><a href='#'><img src='x'/></a></p>",
         "<p><span><b>a</b></span><a href='#'><img src='x'/></a></p>"},
        {"<svg><text><tspan>a</tspan><tspan>b</tspan></text></svg>",
         "<svg>\n  <text><tspan>a</tspan><tspan>b</tspan></text>\n</svg>"},
        // outside HTML and SVG such names are nothing special
        {"<data><b>1</b><i>2</i></data>", "<data>\n  <b>1</b>\n  <i>2</i>\n</data>"},
        // white space between them may still change, where the content is not a line of text
        {"<div><b>a</b>   <i>b</i><div/></div>", "<div>\n  <b>a</b>\n  <i>b</i>\n  <div/>\n</div>"},
        {"<div><b>a</b><i>b</i><div/></div>", "<div>\n  <b>a</b><i>b</i>\n  <div/>\n</div>"},
        {"<div><pre><b>a</b>\n<div/></pre></div>", "<div>\n  <pre><b>a</b>\n<div/></pre>\n</div>"},
        // elements a document type declares as mixed keep their content
        {"<!DOCTYPE r [<!ELEMENT m (#PCDATA|k)*>]><r><m><k/> <k/></m></r>",
         "<!DOCTYPE r [<!ELEMENT m (#PCDATA|k)*>]>\n<r>\n  <m><k/> <k/></m>\n</r>"},
        // content found to be kept only after its first children were read (text behind them)
        {"<doc><r><a><b/><c/></a>tail</r><s/></doc>", "<doc>\n  <r><a><b/><c/></a>tail</r>\n  <s/>\n</doc>"},
        {"<div><b>a</b><span><i>x</i><div/>t</span><div/></div>",
         "<div>\n  <b>a</b><span><i>x</i><div/>t</span>\n  <div/>\n</div>"},
        // a comment makes a line of text-level elements a block again
        {"<div><p><b>a</b><!-- c --></p></div>",
         "<div>\n  <p>\n    <b>a</b>\n    <!-- c -->\n  </p>\n</div>"},
        // HTML names in any case, with a prefix; SVG's camel-case names only as written
        {"<DIV><P><B>a</B><I>b</I></P><B>c</B><B>d</B><HR/></DIV>",
         "<DIV>\n  <P><B>a</B><I>b</I></P>\n  <B>c</B><B>d</B>\n  <HR/>\n</DIV>"},
        {"<html><body><h:PRE xmlns:h='x'>\n<b/></h:PRE></body></html>",
         "<html>\n  <body>\n    <h:PRE xmlns:h='x'>\n<b/></h:PRE>\n  </body>\n</html>"},
        {"<svg><g><textPath/><textPath/><textpath/><rect/></g></svg>",
         "<svg>\n  <g>\n    <textPath/><textPath/>\n    <textpath/>\n    <rect/>\n  </g>\n</svg>"},
        // the final line break stays, in the text's own form
        {"<a><b/></a>\n", "<a>\n  <b/>\n</a>\n"},
        {"<a><b/></a>", "<a>\n  <b/>\n</a>"},
        {"<a><b/></a>\n\n  ", "<a>\n  <b/>\n</a>\n"},
    };
    for (const Case& c : cases) {
        const TXmlTidyResult r = FormatXml(QString::fromUtf8(c.in), "  ", "\n");
        ASSERT_TRUE(r.ok) << c.in << ": " << r.message.toStdString();
        EXPECT_EQ(r.text.toStdString(), c.out) << c.in;
    }
}

TEST(XmlTidy, IndentationAndLineBreakAsGiven) {
    struct Case {
        const char *in, *indent, *br, *out;
    } const cases[] = {
        {"<a><b><c/></b></a>\n", "\t", "\r\n", "<a>\r\n\t<b>\r\n\t\t<c/>\r\n\t</b>\r\n</a>\r\n"},
        {"<a><b/></a>", "    ", "\r", "<a>\r    <b/>\r</a>"},
        {"<a><b/></a>\r\n", "", "\n", "<a>\n<b/>\n</a>\n"},
    };
    for (const Case& c : cases) {
        const TXmlTidyResult r = FormatXml(QString::fromUtf8(c.in), c.indent, c.br);
        ASSERT_TRUE(r.ok) << c.in;
        EXPECT_EQ(r.text.toStdString(), c.out) << c.in;
    }
}

namespace {

QByteArray runTool(const QString& program, const QStringList& args, int* exitCode) {
    QProcess p;
    p.setProcessChannelMode(QProcess::SeparateChannels);
    p.start(program, args);
    if (!p.waitForFinished(120000)) {
        p.kill();
        p.waitForFinished();
        *exitCode = -1;
        return {};
    }
    *exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    return p.readAllStandardOutput();
}

enum class Checked { Skipped, Same, Different };

// Reformats one file the way the editor holds it and compares, by the system's XML tools, the
// canonical form without ignorable blanks and, for a style sheet, what it makes of itself.
Checked checkWithSystemTools(const QString& path, const QString& dir, QString* why) {
    int rc = 0;
    runTool("xmllint", {"--noout", "--nonet", path}, &rc);
    if (rc != 0)
        return Checked::Skipped; // not well-formed for the system's library
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return Checked::Skipped;
    const QByteArray bytes = f.readAll();
    if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF"))
        return Checked::Skipped; // UTF-16: the editor does not read these
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(bytes);
    bool isUtf8 = !utf8.hasError();
    if (!isUtf8)
        text = QStringDecoder("windows-1252").decode(bytes);
    const TXmlTidyResult r = FormatXml(text, "  ", "\n");
    if (!r.ok) {
        *why = QString("not formatted: %1:%2 %3").arg(r.line).arg(r.column).arg(r.message);
        return Checked::Different;
    }
    const QString ext = QFileInfo(path).suffix().toLower();
    const QString in = dir + "/in." + ext, out = dir + "/out." + ext;
    QFile::remove(in);
    QFile::copy(path, in);
    QFile o(out);
    if (!o.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return Checked::Skipped;
    o.write(isUtf8 ? r.text.toUtf8() : QStringEncoder("windows-1252").encode(r.text));
    o.close();
    int rcIn = 0, rcOut = 0;
    const QByteArray cIn = runTool("xmllint", {"--nonet", "--noblanks", "--c14n", in}, &rcIn);
    const QByteArray cOut = runTool("xmllint", {"--nonet", "--noblanks", "--c14n", out}, &rcOut);
    if (rcIn != 0)
        return Checked::Skipped;
    if (rcOut != 0 || cIn != cOut) {
        *why = "canonical form differs";
        return Checked::Different;
    }
    if (text.contains("XSL/Transform")) {
        const QByteArray xIn = runTool("xsltproc", {"--nonet", "--novalid", in, in}, &rcIn);
        if (rcIn == 0) {
            const QByteArray xOut = runTool("xsltproc", {"--nonet", "--novalid", out, in}, &rcOut);
            if (rcOut != 0 || xIn != xOut) {
                *why = "style sheet output differs";
                return Checked::Different;
            }
        }
    }
    return Checked::Same;
}

} // namespace

// Over a sample of the system's documents and style sheets; LORVIN_XML_SWEEP=1 takes every XML, XSL
// and SVG file of the system (below /usr, /etc, /opt, /var/lib, /root and /srv) instead.
TEST(XmlTidy, SystemToolsSeeNoChangeOverRealFiles) {
    int rc1 = 0, rc2 = 0;
    runTool("xmllint", {"--version"}, &rc1);
    runTool("xsltproc", {"--version"}, &rc2);
    if (rc1 != 0 || rc2 != 0)
        GTEST_SKIP() << "xmllint or xsltproc is not installed";
    QStringList files;
    const bool sweep = qEnvironmentVariableIntValue("LORVIN_XML_SWEEP") == 1;
    const QStringList filters{"*.xml", "*.xsl", "*.xslt", "*.svg", "*.XML", "*.XSL", "*.SVG"};
    const QStringList roots = sweep ? QStringList{"/usr", "/etc", "/opt", "/var/lib", "/root", "/srv"}
                                    : QStringList{"/usr/share", "/etc"};
    for (const QString& root : roots) {
        QDirIterator it(root, filters, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
            files << it.next();
    }
    files.sort();
    if (!sweep) {
        // Every style sheet (they show lost text at once) and every 40th of the rest.
        QStringList sample;
        for (int i = 0; i < files.size(); ++i)
            if (files[i].endsWith(".xsl") || files[i].endsWith(".xslt") || i % 40 == 0)
                sample << files[i];
        files = sample;
    }
    const QString dir = TestEnv::tempDir();
    int same = 0, skipped = 0;
    QStringList different;
    for (const QString& path : files) {
        QString why;
        switch (checkWithSystemTools(path, dir, &why)) {
        case Checked::Same:
            ++same;
            break;
        case Checked::Skipped:
            ++skipped;
            break;
        case Checked::Different:
            different << path + ": " + why;
            break;
        }
    }
    std::printf("XML sweep: %d files the same, %d skipped (not well-formed for xmllint), %d different\n",
                same, skipped, static_cast<int>(different.size()));
    EXPECT_TRUE(different.isEmpty()) << different.join("\n").toStdString();
}
