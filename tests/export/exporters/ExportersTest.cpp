#include "TestEnv.h"
#include "TestFiles.h"
#include "ToolPipe.h"
#include "export/ExportDocument.h"
#include "export/myTypesUnit.h"
#include "platform/syn/SynAttributes.h"
#include "qfUnits/qfCodec.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// The fixture document: Windows-1252 letters, markup characters, a tab, an empty last line.
const QString kText = QStringLiteral("Zeile \u00e4 \u20ac \u2122\r\n<b>&\tx\r\n");

using ToolPipe::run;

bool have(const QString& program) {
    return !QStandardPaths::findExecutable(program).isEmpty();
}

using TestFiles::Bytes::readFile;

// A highlighted source: "<b>" as a bold blue tag, the rest in the default colour.
TSynExportSource highlightedSource() {
    TSynExportSource s;
    const QColor blue(0, 0, 255);
    s.lines.append({{QStringLiteral("Zeile \u00e4 \u20ac \u2122"), s.foreground, s.background, 0}});
    s.lines.append({{QStringLiteral("<b>"), blue, s.background, fsBold},
                    {QStringLiteral("&\tx"), s.foreground, s.background, 0}});
    s.lines.append(QList<TSynExportToken>());
    return s;
}

TExportInput input(bool highlighted) {
    TExportInput in;
    in.text = kText;
    in.highlighted = highlighted;
    in.source = highlightedSource;
    in.fileName = QStringLiteral("fixture.php");
    in.fileBytes = qfCodec::encode(kText); // as Save writes it: Windows-1252, CR LF
    return in;
}

// HTML to text through Python's own parser (entities resolved, tags dropped).
QString htmlText(const QByteArray& html) {
    const QString script =
        QStringLiteral("import sys,html.parser\n"
                       "class P(html.parser.HTMLParser):\n"
                       "  def __init__(s):\n"
                       "    super().__init__(convert_charrefs=True); s.out=[]; s.skip=False\n"
                       "  def handle_starttag(s,t,a): s.skip = t in ('style','title')\n"
                       "  def handle_endtag(s,t): s.skip=False\n"
                       "  def handle_data(s,d):\n"
                       "    if not s.skip: s.out.append(d)\n"
                       "p=P(); p.feed(sys.stdin.buffer.read().decode('utf-8')); "
                       "sys.stdout.buffer.write(''.join(p.out).encode('utf-8'))\n");
    return QString::fromUtf8(run(QStringLiteral("python3"), {QStringLiteral("-c"), script}, html));
}

} // namespace

// Every kind written to a file and read back by a decoder of its own.
TEST(ExportKinds, EachKindDecodesToTheDocument) {
    QTemporaryDir dir;
    const QByteArray docBytes = qfCodec::encode(kText); // the bytes Save writes
    struct Case {
        int kind;
        bool highlighted;
        const char* tool;
    };
    const Case cases[] = {
        {ekBase64, false, "base64"}, {ekUUE, false, "uudecode"}, {ekPDF, true, "pdftotext"},
        {ekPDF, false, "pdftotext"}, {ekHTML, true, "python3"},  {ekHTML, false, "python3"},
        {ekRTF, true, "unrtf"},      {ekRTF, false, "unrtf"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << c.kind << " highlighted " << c.highlighted);
        if (!have(QString::fromLatin1(c.tool))) {
            ADD_FAILURE() << c.tool << " is not installed (scripts/install-deps.sh)";
            continue;
        }
        const QString path = dir.filePath(
            QStringLiteral("out%1%2.%3").arg(c.kind).arg(c.highlighted).arg(ExportKindSuffix(c.kind)));
        ASSERT_TRUE(ExportDocumentToFile(c.kind, input(c.highlighted), QStringLiteral("Lorvin"), path,
                                         QStringLiteral("k"), QStringLiteral("s")));
        const QByteArray file = readFile(path);
        switch (c.kind) {
        case ekBase64:
            EXPECT_TRUE(file.endsWith("\n"));
            EXPECT_FALSE(file.contains('\r'));
            EXPECT_FALSE(file.trimmed().contains('\n'));
            EXPECT_EQ(run("base64", {"-d"}, file), docBytes);
            break;
        case ekUUE:
            EXPECT_TRUE(file.startsWith("begin 664 fixture.php\n"));
            EXPECT_TRUE(file.endsWith("`\nend\n"));
            EXPECT_FALSE(file.contains('\r'));
            EXPECT_EQ(run("uudecode", {"-o", "/dev/stdout", path}), docBytes);
            break;
        case ekPDF: {
            const QString text = QString::fromUtf8(run("pdftotext", {"-enc", "UTF-8", path, "-"}));
            EXPECT_TRUE(text.contains(QStringLiteral("Zeile \u00e4 \u20ac \u2122"))) << text.toStdString();
            // Highlighted, "<b>" is text (an entity on the way); plain, it is the bold command.
            EXPECT_EQ(text.contains(QStringLiteral("<b>&")), c.highlighted) << text.toStdString();
            if (have("qpdf")) {
                EXPECT_TRUE(run("qpdf", {"--check", path}).contains("No syntax or stream encoding errors"));
            }
            break;
        }
        case ekHTML: {
            EXPECT_TRUE(file.startsWith("<!DOCTYPE html>"));
            const QString text = htmlText(file);
            EXPECT_TRUE(text.contains(QStringLiteral("Zeile \u00e4 \u20ac \u2122\r\n<b>&\tx")))
                << text.toStdString();
            if (c.highlighted) {
                EXPECT_TRUE(file.contains("color: #0000FF; font-weight: bold;"));
            }
            break;
        }
        case ekRTF: {
            EXPECT_TRUE(file.startsWith("{\\rtf1\\ansi\\ansicpg1252"));
            // unrtf's HTML output names the Windows-1252 characters as entities.
            const QString html = QString::fromUtf8(run("unrtf", {"--html", path}));
            EXPECT_TRUE(html.contains(QStringLiteral("Zeile &auml; &euro; &trade;"))) << html.toStdString();
            EXPECT_TRUE(html.contains(QStringLiteral("&lt;b&gt;"))) << html.toStdString();
            EXPECT_TRUE(html.contains(QStringLiteral("&amp;"))) << html.toStdString();
            if (c.highlighted) {
                EXPECT_TRUE(html.contains(QStringLiteral("#0000ff"), Qt::CaseInsensitive))
                    << html.toStdString();
            }
            break;
        }
        }
    }
}

TEST(ExportKinds, EmptyDocumentAndTeX) {
    TExportInput in;
    QByteArray out;
    ASSERT_TRUE(ExportBytes(ekBase64, in, {}, out));
    EXPECT_TRUE(out.isEmpty());
    ASSERT_TRUE(ExportBytes(ekUUE, in, {}, out));
    EXPECT_TRUE(out.startsWith("begin 664")) << out.toStdString();
    EXPECT_TRUE(out.endsWith("`\nend\n"));
    // TeX: a standalone document, colours as \textcolor, reserved characters escaped, braces balanced.
    ASSERT_TRUE(ExportBytes(ekTeX, input(true), QStringLiteral("T"), out));
    const QString tex = QString::fromUtf8(out);
    EXPECT_TRUE(tex.startsWith(QStringLiteral("\\documentclass")));
    EXPECT_TRUE(tex.contains(QStringLiteral("\\textcolor[HTML]{0000FF}{\\textbf{<b>}}")));
    EXPECT_TRUE(tex.contains(QStringLiteral("\\end{document}")));
    int depth = 0;
    for (qsizetype i = 0; i < tex.size(); ++i) {
        if (tex[i] == u'\\') {
            ++i;
            continue;
        }
        depth += tex[i] == u'{' ? 1 : tex[i] == u'}' ? -1 : 0;
        ASSERT_GE(depth, 0);
    }
    EXPECT_EQ(depth, 0);
}

TEST(ExportKinds, FailedExportLeavesNoFile) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("missing/sub/out.rtf"));
    EXPECT_FALSE(ExportDocumentToFile(ekRTF, input(true), {}, path, {}, {}));
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files | QDir::NoDotAndDotDot).isEmpty());
}

TEST(Archive, RoundTripExactAndWrongNameOrKey) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("a.lva"));
    const QString texts[] = {kText, QStringLiteral("no break at the end"), QString(),
                             QStringLiteral("UTF-8 only: \u4e2d\u6587\r\n")};
    for (const QString& t : texts) {
        ASSERT_TRUE(
            SaveArchive(t.toUtf8(), path, QStringLiteral("Lorvin"), QStringLiteral("LorvinStream_ID")));
        QByteArray stored;
        ASSERT_TRUE(
            LoadArchiveBytes(stored, path, QStringLiteral("Lorvin"), QStringLiteral("LorvinStream_ID")));
        EXPECT_EQ(stored, t.toUtf8());
        QString back;
        ASSERT_TRUE(LoadArchive(back, path, QStringLiteral("Lorvin"), QStringLiteral("LorvinStream_ID")));
        EXPECT_EQ(back, t);
        EXPECT_FALSE(LoadArchive(back, path, QStringLiteral("Lorvin"), QStringLiteral("OtherStream_ID")));
        EXPECT_TRUE(back.isEmpty());
        EXPECT_FALSE(LoadArchive(back, path, QStringLiteral("wrong key"), QStringLiteral("LorvinStream_ID")));
    }
    QString back;
    EXPECT_FALSE(LoadArchive(back, dir.filePath(QStringLiteral("none.lva")), QStringLiteral("Lorvin"),
                             QStringLiteral("LorvinStream_ID")));
}

// The Base64 and UUE payload is the file Save writes, whatever its encoding and line breaks, and the
// UUE header names it in UTF-8: GNU base64 -d and uudecode give back the very bytes and the name.
TEST(ExportKinds, PayloadIsTheSavedFileByteForByte) {
    if (!have("base64") || !have("uudecode"))
        GTEST_SKIP() << "base64 or uudecode missing (scripts/install-deps.sh)";
    struct Case {
        const char* what;
        QByteArray saved;
        QString name;
    };
    const Case cases[] = {
        {"UTF-8 LF", QStringLiteral("<?php\necho \"Gr\u00fc\u00dfe \u20ac \u4e2d\";\n").toUtf8(),
         QStringLiteral("seite.php")},
        {"UTF-8 BOM CR LF", qfCodec::utf8Bom() + QByteArray("a\r\n\xc3\xa4\r\n"), QStringLiteral("b.txt")},
        {"Windows-1252 CR LF", QByteArray("\xe4 \x80\r\nx"), QStringLiteral("c.txt")},
        {"UTF-8 name", QByteArray("x\n"), QStringLiteral("\u00fcbersicht-\u4e2d.html")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir dir;
        TExportInput in;
        in.text = ImportTextFromBytes(c.saved);
        in.fileBytes = c.saved;
        in.fileName = QStringLiteral("/somewhere/") + c.name;
        QByteArray b64, uue;
        ASSERT_TRUE(ExportBytes(ekBase64, in, {}, b64));
        ASSERT_TRUE(ExportBytes(ekUUE, in, {}, uue));
        int code = -1;
        EXPECT_EQ(run("base64", {"-d"}, b64, &code), c.saved);
        EXPECT_EQ(code, 0);
        const QString uuePath = dir.filePath(QStringLiteral("in.uue"));
        QFile f(uuePath);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(uue);
        f.close();
        // uudecode writes the file the header names, into its working folder.
        QProcess p;
        p.setWorkingDirectory(dir.path());
        p.start(QStringLiteral("uudecode"), {uuePath});
        ASSERT_TRUE(p.waitForFinished(60000));
        EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().constData();
        EXPECT_EQ(readFile(dir.filePath(c.name)), c.saved);
    }
    // Without the saved bytes a text goes as a new document is saved: UTF-8 and LF.
    TExportInput fresh;
    fresh.text = QStringLiteral("a\r\n\u00e4\r\n");
    EXPECT_EQ(ExportPayload(fresh), QByteArray("a\n\xc3\xa4\n"));
}

// A damaged archive is refused with what failed. The format has no check sum: a change that garbles
// one cipher block into codes that still fit together, to the stored length and a clean end, reads as
// other text, and nothing in the file can tell. The decoder's checks (tables, distances, the stored
// count ending with the last block's codes, no bits left over) must catch nearly all changes: of
// single-bit changes of such small archives, one or two in a thousand slip through. Every single-bit
// change of the low and the high bit of every byte of a real archive is tried.
TEST(Archive, DamagedCopiesAreNearlyAllRefused) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("a.lva"));
    QByteArray payload;
    for (int i = 0; i < 40; ++i)
        payload += QStringLiteral("<p class=\"z%1\">Zeile %1 \u00e4\u00f6\u00fc \u20ac</p>\n")
                       .arg(i * 7919 % 997)
                       .toUtf8();
    ASSERT_TRUE(SaveArchive(payload, path, QStringLiteral("Lorvin"), QStringLiteral("LorvinStream_ID")));
    const QByteArray good = readFile(path);
    int refused = 0, misread = 0;
    for (qsizetype at = 0; at < good.size(); ++at) {
        for (const char flip : {char(0x01), char(0x80)}) {
            QByteArray bad = good;
            bad[at] = char(bad[at] ^ flip);
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(bad);
            f.close();
            QByteArray back;
            QString error;
            if (LoadArchiveBytes(back, path, QStringLiteral("Lorvin"), QStringLiteral("LorvinStream_ID"),
                                 &error)) {
                misread += back != payload;
            } else {
                ++refused;
                EXPECT_FALSE(error.isEmpty());
            }
        }
    }
    // At most one damaged copy in a hundred.
    EXPECT_LE(misread * 100, 2 * good.size())
        << misread << " of " << 2 * good.size() << " damaged copies read as other text, " << refused
        << " refused";
}

TEST(Import, Base64SkipsForeignCharactersAndTextIsDetected) {
    EXPECT_EQ(Base64DecodeLenient("SGFs\r\nbG8=\r\n"), QByteArray("Hallo"));
    EXPECT_EQ(ImportTextFromBytes(qfCodec::encode(kText)), kText);
    EXPECT_EQ(ImportTextFromBytes(QStringLiteral("\u4e2d").toUtf8()), QStringLiteral("\u4e2d"));
    EXPECT_EQ(ImportTextFromBytes(ExportTextBytes(QStringLiteral("\u4e2d\u00e4"))),
              QStringLiteral("\u4e2d\u00e4"));
}

// The tag rules of the plain and clean HTML exporters on a fake style source.
TEST(PlainHtml, TagTable) {
    const QColor def(0, 0, 0), blue(0, 0, 255), red(255, 0, 0), yellow(255, 255, 0);
    auto src = [&](QList<TSynExportToken> tokens) {
        TSynExportSource s;
        s.foreground = def;
        s.background = Qt::white;
        s.lines.append(tokens);
        return s;
    };
    struct Case {
        const char* name;
        QList<TSynExportToken> tokens;
        bool clean;
        bool background;
        QString expected;
    };
    const QList<Case> cases = {
        {"bold blue keyword after plain text",
         {{"x = ", def, Qt::white, 0}, {"echo", blue, Qt::white, fsBold}},
         false,
         false,
         "<font color=\"#000000\">x = <font color=\"#0000FF\"><b>echo</b></font>"},
        {"default colour between two coloured tokens gets no font tag",
         {{"a", red, Qt::white, 0}, {"b", def, Qt::white, 0}, {"c", blue, Qt::white, 0}},
         false,
         false,
         "<font color=\"#FF0000\">a</font>b<font color=\"#0000FF\">c</font>"},
        {"all four styles open and close in order",
         {{"s", def, Qt::white, fsBold | fsItalic | fsUnderline | fsStrikeOut}, {"t", def, Qt::white, 0}},
         false,
         false,
         "<font color=\"#000000\"><b><i><u><strike>s</strike></u></i></b>t"},
        {"background only counts when used",
         {{"a", def, yellow, 0}, {"b", def, Qt::white, 0}},
         false,
         false,
         "<font color=\"#000000\">ab"},
        {"background span when used",
         {{"a", def, yellow, 0}, {"b", def, Qt::white, 0}},
         false,
         true,
         "<span style=\"background-color: #FFFF00\"><font color=\"#000000\">a</span>"
         "<span style=\"background-color: #FFFFFF\">b"},
        {"plain keeps reserved characters",
         {{"a<b & \"c\"", def, Qt::white, 0}},
         false,
         false,
         "<font color=\"#000000\">a<b & \"c\""},
        {"clean writes entities",
         {{"a<b & \"c\" \u00e4\u20ac\u00f7\u00ac", def, Qt::white, 0}},
         true,
         false,
         "<font color=\"#000000\">a&lt;b &amp; &quot;c&quot; &auml;&euro;&divide&shy;"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<TSynExporterPlainHTML> e =
            c.clean ? std::make_unique<TSynExporterCleanHTML>() : std::make_unique<TSynExporterPlainHTML>();
        e->UseBackground = c.background;
        e->ExportAll(src(c.tokens));
        EXPECT_EQ(e->Text(), c.expected);
    }
}

TEST(PlainHtml, ColourText) {
    EXPECT_EQ(HtmlColourText(Qt::black), QStringLiteral("\"#000000\""));
    EXPECT_EQ(HtmlColourText(QColor(255, 0, 0)), QStringLiteral("\"#FF0000\""));
}
