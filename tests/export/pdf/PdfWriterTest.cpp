/*
 * Tests a PDF writer by reading its files back in two ways: as raw bytes, and through the external
 * programs qpdf, pdfinfo, pdftotext and pdffonts. For the raw way, writePdf produces a file,
 * contentStreams cuts it into pages of operator lines, and bodyOf and contentLine narrow that down
 * to what a single text line became. A fixed clock makes the output repeatable, so whole stretches
 * of a file can be compared literally. writePdf reuses one path in the temporary folder, so a file
 * has to be read before the next one is written.
 */
#include "export/pdfWriter.h"
#include "TestEnv.h"

#include "LorvinVersion.h"
#include "TestFiles.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTimeZone>
#include <gtest/gtest.h>

#include <random>

namespace {

// Month, day, hour, minute and second are all different single digits, so the expected stamp
// 20040305070809 shows up both a swapped field and a missing leading zero.
const QDateTime kFixedTime(QDate(2004, 3, 5), QTime(7, 8, 9), Qt::UTC);

// exitCode stays at -1 when the program could not be started or did not finish in time, so a test
// that expects 0 fails instead of judging empty output.
struct ToolRun {
    int exitCode = -1;
    QString out;
};

// The Debian tools are the independent readers of what we write.
ToolRun tool(const QString& program, const QStringList& args) {
    QProcess p;
    // Messages on standard error land in the same text as the output; expectValid needs this to
    // find a warning whichever channel it came through.
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    // Returning early gives the default ToolRun. A program still running after 120 seconds is
    // killed when p is destroyed.
    if (!p.waitForStarted() || !p.waitForFinished(120000))
        return {};
    return {p.exitCode(), QString::fromUtf8(p.readAll())};
}

// Writes to the same out.pdf on each call and replaces the previous file. With an empty title the
// document carries the file name, which is why the header test expects /Title(out.pdf).
QString writePdf(const QStringList& lines, bool entities = true, const QString& title = QString()) {
    const QString path = TestEnv::tempDir() + "/out.pdf";
    TPdfWriter w;
    w.setClock([] { return kFixedTime; });
    w.TextToPdf(lines, path, entities, title);
    return path;
}

using TestFiles::Bytes::readFile;

// The data of every content stream, page by page, split into its CR-ended lines.
QList<QList<QByteArray>> contentStreams(const QByteArray& pdf) {
    QList<QList<QByteArray>> pages;
    qsizetype at = 0;
    // The CR LF in the search text keeps "endstream" from matching, because the writer ends that
    // word with a lone CR. The 8 added below is the length of "stream" plus these two bytes.
    while ((at = pdf.indexOf("stream\r\n", at)) >= 0) {
        const qsizetype start = at + 8;
        const qsizetype end = pdf.indexOf("endstream", start);
        QList<QByteArray> lines = pdf.mid(start, end - start).split('\r');
        // The data ends with a CR, so split leaves an empty piece behind the last line. Dropping
        // it makes ET the last entry, which bodyOf relies on.
        if (!lines.isEmpty() && lines.last().isEmpty())
            lines.removeLast();
        pages.append(lines);
        at = end;
    }
    return pages;
}

// The content lines written for a one-page document, without the BT/Tf/Tm/TL prologue and the ET.
QList<QByteArray> bodyOf(const QByteArray& pdf) {
    const auto pages = contentStreams(pdf);
    // Anything but exactly one page gives an empty list, so a caller sees a mismatch rather than
    // the lines of some page.
    if (pages.size() != 1)
        return {};
    const QList<QByteArray>& p = pages.first();
    // Four prologue lines in front and ET at the end make five lines to leave out: a page with one
    // text line has six entries, and one remains.
    return p.mid(4, p.size() - 5);
}

// Expects the text to become exactly one content line. Otherwise the result is a text such as "<2
// lines>", which equals no expected line and shows the count in the failure message.
QByteArray contentLine(const QString& text, bool entities = true) {
    const QList<QByteArray> body = bodyOf(readFile(writePdf({text}, entities)));
    return body.size() == 1 ? body.first() : QByteArray("<" + QByteArray::number(body.size()) + " lines>");
}

// Checks the structure with qpdf, then version, paper size and page count with pdfinfo. A missing
// tool fails here too, through the exit code -1.
void expectValid(const QString& path, int pages) {
    const ToolRun check = tool("qpdf", {"--check", path});
    EXPECT_EQ(check.exitCode, 0) << qPrintable(check.out);
    EXPECT_FALSE(check.out.contains("WARNING", Qt::CaseInsensitive)) << qPrintable(check.out);
    const ToolRun info = tool("pdfinfo", {path});
    EXPECT_EQ(info.exitCode, 0) << qPrintable(info.out);
    EXPECT_TRUE(info.out.contains(QRegularExpression("PDF version:\\s+1\\.4"))) << qPrintable(info.out);
    EXPECT_TRUE(info.out.contains(QRegularExpression("Page size:\\s+612 x 792 pts \\(letter\\)")))
        << qPrintable(info.out);
    // The line break after the number makes the match exact: without it, an expected 1 would also
    // accept 16 pages.
    EXPECT_TRUE(info.out.contains(QRegularExpression(QString("Pages:\\s+%1\\n").arg(pages))))
        << qPrintable(info.out);
}

// The final "-" sends the text to standard output, and the encoding is fixed to UTF-8 because
// tool() decodes it as such.
QString pdfText(const QString& path) {
    return tool("pdftotext", {"-layout", "-enc", "UTF-8", path, "-"}).out;
}

} // namespace

TEST(PdfWriter, EmptyDocumentHasTheFixedObjectsAndOneBlankPage) {
    const QString path = writePdf({});
    // The CR before "xref" keeps the search from stopping at the later "startxref"; adding 1 steps
    // over that CR to the table itself.
    const QByteArray pdf = readFile(path);
    // Every object the cross-reference table names starts exactly at its offset.
    const qsizetype xrefAt = pdf.lastIndexOf("\rxref\r") + 1;
    const QByteArray tail = pdf.mid(xrefAt);
    EXPECT_TRUE(tail.startsWith("xref\r0 13\r0000000000 65535 f \r"));
    for (int obj = 1; obj < 13; ++obj) {
        // The two heading lines "xref" and "0 13" take 10 bytes with their CRs, and each entry
        // takes 20. The entry for object 1 therefore starts at 20 * 1 + 10 = 30, behind the free
        // entry of object 0.
        const QByteArray entry = tail.mid(20 * obj + 10, 20);
        ASSERT_TRUE(entry.endsWith(" 00000 n \r")) << entry.constData();
        const qint64 off = entry.left(10).toLongLong();
        EXPECT_TRUE(pdf.mid(off).startsWith(QByteArray::number(obj) + " 0 obj")) << obj;
    }
    EXPECT_TRUE(tail.contains("trailer\r<<\r/Size 13\r/Root 2 0 R\r/Info 1 0 R\r>>\rstartxref\r" +
                              QByteArray::number(xrefAt) + "\r%%EOF\r"));
    EXPECT_TRUE(pdf.contains(
        "3 0 obj <<\r/Type/Pages\r/Count 1\r/MediaBox [ 0 0 612 792 ]\r/Kids [ 10 0 R ]\r>> endobj\r"));
    // Object 3, the page tree, is missing between 2 and 4 because it follows the pages: its Count
    // and Kids depend on how many there are.
    EXPECT_TRUE(pdf.startsWith(
        "%PDF-1.4\r1 0 obj <<\r/CreationDate(D:20040305070809)\r/Title(out.pdf)\r"
        "/Creator(Lorvin " LORVIN_VERSION_STRING ")\r/Producer(Lorvin PDF Writer)\r>> endobj\r"
        "2 0 obj <<\r/Type/Catalog\r/Pages 3 0 R\r>> endobj\r"
        "4 0 obj <<\r/Type/Font/Subtype/Type1/Name/F1/BaseFont/Courier/Encoding/WinAnsiEncoding\r>> endobj\r"
        "5 0 obj <<\r/Type/Font/Subtype/Type1/Name/F2/BaseFont/Courier-Bold/Encoding/WinAnsiEncoding\r>> "
        "endobj\r"
        "6 0 obj <<\r/Type/Font/Subtype/Type1/Name/F3/BaseFont/Courier-Oblique/Encoding/WinAnsiEncoding\r>> "
        "endobj\r"
        "7 0 obj "
        "<<\r/Type/Font/Subtype/Type1/Name/F4/BaseFont/Courier-BoldOblique/Encoding/WinAnsiEncoding\r>> "
        "endobj\r"
        "8 0 obj <<\r/Type/Font/Subtype/Type1/Name/F5/BaseFont/ZapfDingbats\r>> endobj\r"
        "9 0 obj <<\r/Font << /F1 4 0 R /F2 5 0 R /F3 6 0 R /F4 7 0 R /F5 8 0 R >>\r"
        "/ProcSet [ /PDF/Text ]\r>> endobj\r10 0 obj <<"));
    // A document without lines still gets a page, holding just the prologue and ET.
    EXPECT_EQ(contentStreams(pdf),
              (QList<QList<QByteArray>>{{"BT", "/F1 10 Tf", "1 0 0 1 18 756 Tm", "12 TL", "ET"}}));
    expectValid(path, 1);
}

TEST(PdfWriter, OneLinePageLayout) {
    const QByteArray pdf = readFile(writePdf({"Hello"}));
    const QByteArray data = "BT\r/F1 10 Tf\r1 0 0 1 18 756 Tm\r12 TL\rT* (Hello) Tj\rET\r";
    // The stream's length stands in an object of its own behind the data, and /Length refers to
    // it. It counts from BT through the CR after ET, here 54 bytes, without the "endstream" that
    // follows.
    EXPECT_TRUE(
        pdf.contains("10 0 obj <<\r/Type/Page\r/Parent 3 0 R\r/Resources 9 0 R\r/Contents 11 0 R\r>> endobj\r"
                     "11 0 obj <<\r/Length 12 0 R\r>>\rstream\r\n" +
                     data +
                     "endstream\rendobj\r"
                     "12 0 obj\r" +
                     QByteArray::number(data.size()) + "\rendobj\r3 0 obj"));
    EXPECT_TRUE(pdf.contains("/Kids [ 10 0 R ]\r"));
    EXPECT_TRUE(pdf.contains("/Size 13\r"));
    // With the clock fixed, the same text gives the same file.
    EXPECT_EQ(readFile(writePdf({"Hello"})), pdf);
}

TEST(PdfWriter, PageFlowAndValidity) {
    struct Case {
        int lines;
        int pages;
    };
    // With 12 points per line, the 720 points between 756 and 36 hold 60 lines. So 61 lines are
    // the first to need a second page, and 10000 lines fill 166 pages and put 40 lines on page
    // 167.
    for (const Case c : {Case{1, 1}, Case{60, 1}, Case{61, 2}, Case{10000, 167}}) {
        QStringList lines;
        for (int i = 1; i <= c.lines; ++i)
            lines << QString("Zeile %1").arg(i);
        const QString path = writePdf(lines);
        const QByteArray pdf = readFile(path);
        SCOPED_TRACE(c.lines);
        expectValid(path, c.pages);
        const auto pages = contentStreams(pdf);
        ASSERT_EQ(pages.size(), c.pages);
        EXPECT_EQ(pages.first().size(), 5 + std::min(c.lines, 60));
        if (c.lines == 61) {
            // Each page uses three objects (page, content, length), so the second page is object
            // 13 after 10, 11 and 12.
            EXPECT_TRUE(pdf.contains("/Kids [ 10 0 R 13 0 R ]\r"));
            EXPECT_EQ(pages[1][4], "T* (Zeile 61) Tj");
        }
        const QString text = pdfText(path);
        EXPECT_TRUE(text.contains(QString("Zeile %1\n").arg(c.lines))) << qPrintable(text.right(200));
    }
}

TEST(PdfWriter, ManyPagesLargeOffsetsAndDeepNesting) {
    // 20,000 lines are 334 pages and well over 65535 bytes: far beyond fixed-size object tables.
    QStringList lines;
    // No FONT is closed in this loop, so 20,000 saved states are pending before the second loop
    // takes them back one by one. Together the 40,000 lines need 667 pages of 60.
    for (int i = 0; i < 20000; ++i)
        lines << QString("<FONT COLOR=blue>%1 ").arg(i) + QString(40, QChar('x'));
    for (int i = 0; i < 20000; ++i)
        lines << "</FONT>";
    const QString path = writePdf(lines);
    expectValid(path, 667);
    const QByteArray pdf = readFile(path);
    EXPECT_GT(pdf.size(), 1 << 20);
    // Every FONT was undone: the last line goes back to black.
    EXPECT_TRUE(pdf.contains("/F1 10 Tf 12 TL 0 0 0 rg\rET\r"));
}

TEST(PdfWriter, ContentLines) {
    struct Case {
        const char* input;
        const char* line;
    };
    // An empty line uses the ' operator, which moves down a line and shows a string in one step,
    // while a line with only a style command moves nowhere. Fonts F1 to F4 are regular, bold,
    // oblique and both. Relative sizes start from 10 points: +2 gives 12, 200% gives 20, -50%
    // gives 5. A doubled "<" stands for one literal character, unknown tags stay text, and
    // entities are replaced once, so "&amp;amp;" becomes "&amp;".
    const Case cases[] = {
        {"Hello", "T* (Hello) Tj"},
        {"", "()'"},
        {"a <B>b", "T* (a ) Tj /F2 10 Tf (b) Tj"},
        {"<B>", "/F2 10 Tf"},
        {"a(b)", "T* (a\\(b\\)) Tj"},
        {"<i>x</I>", "T* /F3 10 Tf (x) Tj /F1 10 Tf"},
        {"<BI>x</BI>", "T* /F4 10 Tf (x) Tj /F1 10 Tf"},
        {"<B><I>x", "T* /F2 10 Tf /F4 10 Tf (x) Tj"},
        {"</B>x", "T* /F1 10 Tf (x) Tj"}, // style bits below zero fall back to regular
        {"a<S.Telephone>b", "T* (a) Tj /F5 10 Tf (%) Tj /F1 10 Tf (b) Tj"},
        {"<S.Airplane>", "T* /F5 10 Tf (\\() Tj /F1 10 Tf"},
        {"<S.yes--->", "T* /F5 10 Tf (3) Tj /F1 10 Tf"},
        {"<S.#41>", "T* /F5 10 Tf (A) Tj /F1 10 Tf"},
        {"<S.\\\\>", "T* /F5 10 Tf (\\\\) Tj /F1 10 Tf"},
        {"<S.q>", "T* /F5 10 Tf (q) Tj /F1 10 Tf"},
        {"<S.#0D>", "T* /F5 10 Tf (\\015) Tj /F1 10 Tf"}, // control characters in octal
        {"<FONT COLOR=red POINTSIZE=+2>x</FONT>",
         "T* 1 0 0 rg /F1 12 Tf 14 TL (x) Tj /F1 10 Tf 12 TL 0 0 0 rg"},
        {"<font color=\"#808080\">x", "T* .5 .5 .5 rg /F1 10 Tf 12 TL (x) Tj"},
        {"<font color=#202020>x", "T* .125 .125 .125 rg /F1 10 Tf 12 TL (x) Tj"},
        {"<FONT COLOR=nosuch POINTSIZE=200%>x", "T* 0 0 0 rg /F1 20 Tf 24 TL (x) Tj"},
        {"<FONT POINTSIZE=-50%>x", "T* 0 0 0 rg /F1 5 Tf 6 TL (x) Tj"},
        {"<FONT POINTSIZE=36>x", "T* 0 0 0 rg /F1 36 Tf 44 TL (x) Tj"},
        {"<FONT POINTSIZE=+>x", "T* 0 0 0 rg /F1 11 Tf 13 TL (x) Tj"},
        {"<FONT POINTSIZE=-100>x", "T* 0 0 0 rg /F1 1 Tf 1 TL (x) Tj"},        // clamped, not wrapped
        {"<FONT POINTSIZE=99999>x", "T* 0 0 0 rg /F1 1000 Tf 1208 TL (x) Tj"}, // clamped
        {"</FONT>x", "T*   (x) Tj"}, // nothing to restore: only a blank between the strings
        {"a\tb", "T* (a        b) Tj"},
        {"<<B>", "T* (<B>) Tj"},
        {"<u>x</u> <strike>", "T* (<u>x</u> <strike>) Tj"},
        {"a<X", "T* (a<X) Tj"},
        {"a<B", "T* (a) Tj /F2 10 Tf"}, // an unclosed command runs to the end of the line
        {"&lt;b&gt; &amp;amp; &euro;&szlig;&divide&shy;", "T* (<b> &amp; \x80\xDF\xF7\xAC) Tj"},
        {"a\\", "T* (a\\\\) Tj"},
        // A backslash right before a command: the escaped backslash must not hide the string's end.
        {"a\\<B>b", "T* (a\\\\) Tj /F2 10 Tf (b) Tj"},
        {"x<!B->y", "T* (x) Tj /F2 10 Tf (y) Tj"},
        // Whatever a line ends with, its last string is closed.
        {"function f(", "T* (function f\\() Tj"},
        {"(", "T* (\\() Tj"},
        {"()", "T* (\\(\\)) Tj"},
        {"a<B>(", "T* (a) Tj /F2 10 Tf (\\() Tj"},
        {"( <B>", "T* (\\( ) Tj /F2 10 Tf"},
        {"x\\(", "T* (x\\\\\\() Tj"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(contentLine(QString::fromLatin1(c.input)), QByteArray(c.line)) << c.input;
    // Without entity replacement the names stay as written.
    EXPECT_EQ(contentLine("&lt;", false), QByteArray("T* (&lt;) Tj"));
}

TEST(PdfWriter, CommandsRenderAndEveryFileIsValid) {
    const QStringList lines = {
        "<B>fett</B> <I>kursiv</I> <BI>beides</BI>",
        "<FONT COLOR=red POINTSIZE=14>rot</FONT> normal",
        "Zeichen: <S.Telephone><S.Airplane><S.Mail><S.\\\\><S.#28>",
        "a\\<B>b</B> (Klammern) \\ Schrägstrich",
        "Umlaute: äöü ÄÖÜ ß € „Zitat“ – Ende",
    };
    const QString path = writePdf(lines);
    expectValid(path, 1);
    const QString text = pdfText(path);
    for (const char* s : {"fett kursiv beides", "rot normal", "(Klammern) \\ Schrägstrich",
                          "Umlaute: äöü ÄÖÜ ß € „Zitat“ – Ende"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(s))) << s << "\n" << qPrintable(text);
    const ToolRun fonts = tool("pdffonts", {path});
    // The blank behind "Courier" and "Courier-Bold" ends the name, so the longer names of the
    // other fonts cannot satisfy these two.
    for (const char* f :
         {"Courier ", "Courier-Bold ", "Courier-Oblique", "Courier-BoldOblique", "ZapfDingbats"})
        EXPECT_TRUE(fonts.out.contains(f)) << f << qPrintable(fonts.out);
    // The four Courier fonts use WinAnsi; ZapfDingbats is declared without an encoding, so a count
    // of five would be wrong.
    EXPECT_EQ(fonts.out.count("WinAnsi"), 4) << qPrintable(fonts.out);
}

TEST(PdfWriter, PageBreaksFormFeedsOutlinesAndLongLines) {
    const QString longLine = QString(5000, QChar('w'));
    const QString path = writePdf({"abc<PAGEBREAK>def", "<pagebreak>", "x\fy", "<OUTLINE=\"Kapitel 1\">",
                                   "  <OUTLINE OUTLINE=\"Zwei\"> danach", longLine});
    // 5000 characters in lines of 96 (576 points of 6-point characters): 53 lines on one page of 60
    // lines after the two above.
    expectValid(path, 4);
    const auto pages = contentStreams(readFile(path));
    ASSERT_EQ(pages.size(), 4);
    EXPECT_EQ(pages[0].mid(4), (QList<QByteArray>{"T* (abc) Tj", "ET"}));
    // The line holding only a page break leaves an empty line on the page it ends, and nothing on
    // the page it starts.
    EXPECT_EQ(pages[1].mid(4), (QList<QByteArray>{"T* (def) Tj", "()'", "ET"}));
    EXPECT_EQ(pages[2].mid(4), (QList<QByteArray>{"T* (x) Tj", "ET"}));
    EXPECT_EQ(pages[3][4], "T* (y) Tj");
    // An outline command adds no text of its own: two blanks before it and one after it join to
    // three. The line above it, with just the command, leaves no content line.
    EXPECT_EQ(pages[3][5], "T* (   danach) Tj");
    // A line longer than the frame goes on in the next lines, each marked as a continuation; joined
    // again without the marks it is the line.
    EXPECT_EQ(pages[3][6], "T* (" + QByteArray(96, 'w') + ") Tj");
    QByteArray joined;
    // Starts at the long line's first piece and stops before ET. The first piece holds 96
    // characters and later ones 95 plus the mark, so 5000 characters need 1 + 52 = 53 lines.
    for (qsizetype k = 6; k + 1 < pages[3].size(); ++k) {
        QByteArray l = pages[3][k];
        ASSERT_TRUE(l.startsWith("T* (") && l.endsWith(") Tj")) << l.constData();
        // Removes "T* (" and ") Tj", four characters each.
        l = l.mid(4, l.size() - 8);
        if (k > 6) {
            ASSERT_TRUE(l.startsWith(kPdfContinuationMark)) << l.constData();
            l.remove(0, 1);
            EXPECT_LE(l.size(), 95);
        }
        joined += l;
    }
    EXPECT_EQ(joined, QByteArray(5000, 'w'));
}

TEST(PdfWriter, OutlineEntriesAreRecorded) {
    TPdfWriter w;
    w.setClock([] { return kFixedTime; });
    w.TextToPdf({"a", "<OUTLINE=\"  " + QString(70, 'T') + "  \">", "<OUTLINE=\"\">", "<PAGEBREAK>",
                 "<outline=Zwei>rest"},
                TestEnv::tempDir() + "/o.pdf", true);
    // The entry with the empty title is not recorded. Titles lose their outer blanks and are cut
    // to 60 characters, and pages count from 1.
    ASSERT_EQ(w.outlines().size(), 2);
    EXPECT_EQ(w.outlines()[0].page, 1);
    EXPECT_EQ(w.outlines()[0].title, QString(60, 'T'));
    EXPECT_EQ(w.outlines()[1].page, 2);
    EXPECT_EQ(w.outlines()[1].title, "Zwei");
}

TEST(PdfWriter, SizeChangeShortensPagesAndCarriesOver) {
    QStringList lines = {"<FONT POINTSIZE=20>"};
    for (int i = 0; i < 40; ++i)
        lines << QString("L%1").arg(i);
    lines << "<B><FONT COLOR=red>rot und fett";
    for (int i = 0; i < 40; ++i)
        lines << QString("M%1").arg(i);
    const QString path = writePdf(lines);
    const auto pages = contentStreams(readFile(path));
    // (756 - 36) / 24 = 30 lines per page, the first being the FONT line itself.
    ASSERT_GE(pages.size(), 3);
    EXPECT_EQ(pages[0].size(), 5 + 30);
    EXPECT_EQ(pages[1].mid(0, 4), (QList<QByteArray>{"BT", "/F1 20 Tf", "1 0 0 1 18 756 Tm", "24 TL"}));
    // Bold red text running over a break starts the next page in bold and red.
    EXPECT_EQ(pages[2].mid(1, 4), (QList<QByteArray>{"/F2 20 Tf", "1 0 0 1 18 756 Tm", "24 TL", "1 0 0 rg"}));
    expectValid(path, pages.size());
}

TEST(PdfWriter, InformationStringsAreEscaped) {
    const QString path = writePdf({"x"}, true, QString::fromUtf8("Bericht (Entwurf) \\ März €"));
    expectValid(path, 1);
    const ToolRun info = tool("pdfinfo", {"-enc", "UTF-8", path});
    EXPECT_TRUE(info.out.contains(QString::fromUtf8("Bericht (Entwurf) \\ März €\n")))
        << qPrintable(info.out);
    EXPECT_TRUE(info.out.contains(QRegularExpression("Creator:\\s+Lorvin " LORVIN_VERSION_STRING "\n")));
    EXPECT_TRUE(info.out.contains(QRegularExpression("Producer:\\s+Lorvin PDF Writer\n")));
    const QString plain = writePdf({"x"}, true, "a(b)c\\");
    // Parentheses and backslashes would otherwise end or alter the string, so each gets a
    // backslash in the file.
    EXPECT_TRUE(readFile(plain).contains("/Title(a\\(b\\)c\\\\)\r"));
}

TEST(PdfWriter, UnwritableTargetRaisesAndExistingFileIsReplaced) {
    const QString dir = TestEnv::tempDir();
    // The missing folder is not created; the call throws instead.
    EXPECT_THROW(TextToPdf({"x"}, dir + "/missing/out.pdf", true), PdfError);
    EXPECT_THROW(TextToPdf({"x"}, dir, true), PdfError); // a folder, not a file
    const QString existing = dir + "/old.pdf";
    {
        // The inner block closes the file before the export replaces it, so the buffered "old"
        // cannot be written out afterwards.
        QFile f(existing);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("old");
    }
    TextToPdf({"neu"}, existing, true);
    EXPECT_TRUE(readFile(existing).startsWith("%PDF-1.4\r"));
}

TEST(PdfWriter, UnitsLeadingAndOperators) {
    struct U {
        const char* text;
        int points;
    };
    // A bare number is in points, and blanks and the case of the unit do not matter. 10 mm are
    // 28.3 points and give 28; text without a number gives 0.
    for (const U u : {U{"36", 36}, U{" 18 ", 18}, U{"10mm", 28}, U{"10 MM", 28}, U{"1in", 72},
                      U{"0.5 IN", 36}, U{"abc", 0}, U{"", 0}})
        EXPECT_EQ(PdfUnitToPoints(u.text), u.points) << u.text;
    for (auto [size, leading] : {std::pair{10, 12}, {12, 14}, {36, 44}, {0, 12}, {20, 24}, {1, 1}})
        EXPECT_EQ(TPdfWriter::PdfLeading(size), leading) << size;
}

TEST(PdfWriter, ReusedWriterStartsFromDefaults) {
    TPdfWriter w;
    w.setClock([] { return kFixedTime; });
    const QString a = TestEnv::tempDir() + "/a.pdf";
    const QString b = TestEnv::tempDir() + "/a.pdf";
    // Leaves bold, red and 30 points open at the end, so any state carried into the next document
    // would show in its prologue or its line.
    w.TextToPdf({"<B><FONT COLOR=red POINTSIZE=30>x"}, a, true);
    w.TextToPdf({"y"}, b, true);
    EXPECT_EQ(bodyOf(readFile(b)), (QList<QByteArray>{"T* (y) Tj"}));
    EXPECT_TRUE(readFile(b).contains("BT\r/F1 10 Tf\r1 0 0 1 18 756 Tm\r12 TL\r"));
}

TEST(PdfWriter, DocumentOperationsWithOtherSettings) {
    // The settings the export never changes still give valid files: TrueType naming, millimetre
    // margins, two frames per page, Helvetica.
    const QString path = TestEnv::tempDir() + "/frames.pdf";
    TPdfWriter w;
    w.setClock([] { return kFixedTime; });
    // Settings are changed after the reset and before PdfBeginDocument. The value PdfStartPage
    // returns is then passed on to PdfNextFrame, or to PdfEndPage for a page ended directly.
    w.PdfResetSettings();
    w.settings.framesPerPage = 2;
    w.settings.leftMargin = "10 mm";
    w.settings.fontFamily = "helvetica";
    w.PdfBeginDocument(path);
    w.PdfWriteHeader();
    const qint64 start = w.PdfStartPage();
    w.PdfWriteLine("T* (links) Tj");
    w.PdfNextFrame(start);
    w.PdfWriteLine("T* (rechts) Tj");
    w.PdfNextFrame(start); // the last frame ends the page
    w.PdfFinishDocument();
    expectValid(path, 1);
    const QByteArray pdf = readFile(path);
    EXPECT_TRUE(pdf.contains("/BaseFont/Helvetica-BoldOblique/Encoding/WinAnsiEncoding\r"));
    // 10 mm put the left frame at 28. With 18 points on the right, 566 remain, so each frame is
    // 283 wide and the second starts at 28 + 283 = 311. The leading is not repeated, as it holds
    // until changed.
    EXPECT_TRUE(
        pdf.contains("1 0 0 1 28 756 Tm\r12 TL\rT* (links) Tj\r1 0 0 1 311 756 Tm\rT* (rechts) Tj\rET\r"));
    EXPECT_TRUE(pdfText(path).contains("links"));

    // The reset also takes back the Helvetica family and the two frames: the font name expected
    // below is Courier again.
    w.PdfResetSettings();
    w.settings.fontKind = TPdfFontKind::TrueType;
    w.PdfBeginDocument(path);
    w.PdfWriteHeader();
    w.PdfEndPage(w.PdfStartPage());
    w.PdfFinishDocument();
    EXPECT_TRUE(readFile(path).contains(
        "/Type/Font/Subtype/TrueType/Name/F4/BaseFont/Courier,BoldItalic/Encoding/WinAnsiEncoding\r"));
}

namespace {

// A random line of text, inline commands that keep the font size, and the characters that need
// escaping in a content stream; `plain` receives the text a reader should get back.
QString randomLine(std::mt19937& rng, QString& plain) {
    // Holds neither "<" nor "&", so random text cannot form a command by accident; a literal "<"
    // comes only from the doubled form below.
    static const QString kChars = QString::fromUtf8("abcxyzABC0189 ()\\{}[]#%;:,.!?'\"+-*/=äöüß€");
    static const char* const kCommands[] = {
        "<B>", "</B>", "<I>", "</I>", "<BI>", "</BI>", "<FONT COLOR=red>", "</FONT>", "<!B->"};
    static const char* const kEndings[] = {"(", ")", "\\", " (", "<B>(", "\\(", "((", ""};
    QString line;
    plain.clear();
    // At most 11 tokens of up to 8 columns and an ending of 2 make 90 columns, below the 96 of a
    // full line. No line is wrapped, so no continuation mark gets into the text read back.
    const int tokens = int(rng() % 12);
    for (int t = 0; t < tokens; ++t) {
        switch (rng() % 6) {
        case 0:
            line += QString::fromLatin1(kCommands[rng() % std::size(kCommands)]);
            break;
        case 1:
            line += "<<";
            plain += '<';
            break;
        case 2:
            line += '\t';
            // Adds nothing to plain, because the comparison ignores blanks.
            break;
        default:
            for (int k = int(rng() % 7) + 1; k > 0; --k) {
                const QChar c = kChars[qsizetype(rng() % kChars.size())];
                line += c;
                plain += c;
            }
        }
    }
    // Most endings put a parenthesis or backslash right before the string's closing parenthesis,
    // where a wrong escape would swallow it.
    const QString ending = QString::fromLatin1(kEndings[rng() % std::size(kEndings)]);
    line += ending;
    plain += QString(ending).remove("<B>");
    return line;
}

// pdftotext lays the text out anew, so the number of blanks and the line breaks cannot be
// compared; only the other characters count.
QString withoutBlanks(QString s) {
    s.remove(QRegularExpression("\\s"));
    return s;
}

} // namespace

// Random documents read back by independent tools: every file is valid and every line's text comes
// back in order, whatever characters and commands the lines hold or end with.
TEST(PdfWriter, RandomDocumentsReadBackCompletely) {
    // The fixed seed gives the same 300 documents on each run, so a reported document number can
    // be reproduced.
    std::mt19937 rng(20261216);
    const QString path = TestEnv::tempDir() + "/random.pdf";
    for (int doc = 0; doc < 300; ++doc) {
        QStringList lines, plains;
        const int count = int(rng() % 90) + 1; // up to two pages
        for (int i = 0; i < count; ++i) {
            QString plain;
            lines << randomLine(rng, plain);
            plains << plain;
        }
        TPdfWriter w;
        w.setClock([] { return kFixedTime; });
        w.TextToPdf(lines, path, false);
        const ToolRun check = tool("qpdf", {"--check", path});
        ASSERT_EQ(check.exitCode, 0) << "document " << doc << "\n" << qPrintable(check.out);
        const QString text = withoutBlanks(pdfText(path));
        qsizetype at = 0;
        for (qsizetype i = 0; i < lines.size(); ++i) {
            const QString want = withoutBlanks(plains[i]);
            // Searching from the end of the previous match enforces the order and keeps one
            // occurrence from serving two equal lines. A line without visible text matches at once
            // and moves nothing.
            const qsizetype found = text.indexOf(want, at);
            ASSERT_GE(found, 0) << "document " << doc << " line " << i << ": " << qPrintable(lines[i]) << "\n"
                                << qPrintable(text.mid(at, 400));
            at = found + want.size();
        }
    }
}
