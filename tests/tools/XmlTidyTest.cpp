#include "TestEnv.h"
#include "TestFiles.h"
#include "tools/uXmlTidy.h"

#include <QProcess>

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
                                        "</root>"));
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
