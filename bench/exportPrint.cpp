// HTML export of a highlighted 1 MB HTML+PHP page beside pygmentize's HTML formatter on the same file,
// and printing 20,000 lines (about 350 pages) into a PDF file beside Ghostscript's text printer
// (gs -sDEVICE=pdfwrite gslp.ps). Median of 5 runs of each, taken in turns. The two HTML pages differ
// in markup, so each is checked by its text: with tags left out and entities read, it must be the page
// that was exported. Both printers get the same job: the same lines (Ghostscript reads bytes as
// Latin-1, so it gets them in Latin-1), A4, a fixed-pitch 10 pt font embedded in the PDF, 57 lines a
// page and a page number on each page (ours in the footer with the page count, gslp.ps in its header).
// Each PDF is checked with poppler's pdftotext, pdfinfo and pdffonts: every line printed, in order,
// the page counts, every font embedded, and ours with the page count in its last footer.
#include "BenchCommon.h"
#include "platform/syn/SynAttributes.h"
#include "platform/syn/SynExport.h"
#include "platform/syn/ui/SynEditPrintEngine.h"
#include "platform/syn/ui/SynEditorConfigAdapter.h"
#include "platform/syn/ui/SynExportMemo.h"
#include "platform/syn/ui/SynHighlighters.h"
#include "platform/syn/ui/SynMemo.h"

#include <QApplication>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cstdio>
#include <memory>

namespace {

QByteArray page(qsizetype target) {
    QByteArray out = "<!DOCTYPE html>\r\n<html>\r\n<head>\r\n<title>Bench</title>\r\n</head>\r\n<body>\r\n";
    int n = 0;
    while (out.size() < target) {
        const QByteArray i = QByteArray::number(n++);
        out += "<div class=\"box" + i + "\" id=\"d" + i + "\">Text &amp; more <b>bold</b></div>\r\n";
        out += "<?php\r\n  $item" + i + " = $_GET['k" + i + "'] ?? 'none';\r\n  // comment " + i +
               "\r\n  echo \"<p>Value: {$item" + i + "}</p>\";\r\n  for ($j = 0; $j < " + i +
               "; $j++) { $sum += $j * 2; }\r\n?>\r\n";
    }
    return out + "</body>\r\n</html>\r\n";
}

// Text with LF line ends and without leading and trailing line ends.
QString normalised(QString s) {
    s.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    while (s.startsWith(QLatin1Char('\n')))
        s.remove(0, 1);
    while (s.endsWith(QLatin1Char('\n')))
        s.chop(1);
    return s;
}

// The text of the <pre> element of an exported HTML page: tags left out, entities read, line ends as
// LF, without leading and trailing line ends (pygmentize drops those).
QString preText(const QByteArray& html) {
    QString s = QString::fromUtf8(html);
    const qsizetype open = s.indexOf(QLatin1String("<pre"));
    const qsizetype close = s.lastIndexOf(QLatin1String("</pre>"));
    if (open < 0 || close < open)
        return {};
    s = s.mid(open, close - open);
    s.remove(QRegularExpression(QStringLiteral("<[^>]*>")));
    s.replace(QLatin1String("&lt;"), QLatin1String("<"))
        .replace(QLatin1String("&gt;"), QLatin1String(">"))
        .replace(QLatin1String("&quot;"), QLatin1String("\""))
        .replace(QLatin1String("&#39;"), QLatin1String("'"))
        .replace(QLatin1String("&amp;"), QLatin1String("&"));
    return normalised(s);
}

// The lines of a PDF file's text (pdftotext) that begin with `prefix`; nothing where it cannot be read.
QStringList pdfLines(const QString& pdf, const QString& prefix) {
    QByteArray out;
    if (!bench::runTool(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")}, {}, {}, &out))
        return {};
    QStringList lines;
    // A page begins with a form feed.
    for (const QString& l : QString::fromUtf8(out).remove(QLatin1Char('\f')).split(QLatin1Char('\n')))
        if (l.startsWith(prefix))
            lines << l;
    return lines;
}

// The page count pdfinfo gives for a PDF file; -1 where it cannot be read.
int pdfPages(const QString& pdf) {
    QByteArray out;
    if (!bench::runTool(QStringLiteral("pdfinfo"), {pdf}, {}, {}, &out))
        return -1;
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("(?m)^Pages:\\s+(\\d+)")).match(QString::fromUtf8(out));
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

// Whether pdffonts lists fonts for a PDF file and each of them is embedded.
bool fontsEmbedded(const QString& pdf) {
    QByteArray out;
    if (!bench::runTool(QStringLiteral("pdffonts"), {pdf}, {}, {}, &out))
        return false;
    // A table: a header naming the columns, a rule, a row a font.
    const QStringList rows = QString::fromUtf8(out).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    const qsizetype emb = rows.value(0).indexOf(QLatin1String("emb"));
    if (emb < 0 || rows.size() < 3)
        return false;
    for (qsizetype i = 2; i < rows.size(); ++i)
        if (rows[i].mid(emb, 3) != QLatin1String("yes"))
            return false;
    return true;
}

} // namespace

int main(int argc, char** argv) {
    bench::useOffscreen();
    QApplication app(argc, argv);
    QTemporaryDir dir;
    if (!dir.isValid())
        return 1;
    QObject schemes;
    CreateDefaultSchemes(&schemes);

    // htmlExport: colourise, walk the runs, write the page (UTF-8, like the peer).
    const QByteArray text = page(1024 * 1024);
    const QString in = dir.filePath("page.php");
    QFile f(in);
    if (!f.open(QIODevice::WriteOnly) || f.write(text) != text.size())
        return 1;
    f.close();
    QByteArray oursHtml;
    auto oursExport = [&] {
        auto memo = std::make_unique<TSynMemo>();
        memo->loadEditorUtf8(text);
        ApplySynHighlighter(memo.get(), 10, &schemes);
        TSynExporterHTML e;
        e.ExportAll(SynExportSource(memo.get()));
        oursHtml = e.Bytes();
        QFile o(dir.filePath("ours.html"));
        if (o.open(QIODevice::WriteOnly))
            o.write(oursHtml);
    };
    const QString pyg = QStandardPaths::findExecutable("pygmentize", {"/usr/bin"});
    if (!pyg.isEmpty()) {
        const QString peerHtml = dir.filePath("peer.html");
        const auto t = bench::interleaved(5, oursExport, [&] {
            QFile::remove(peerHtml);
            bench::runTool(pyg, {"-f", "html", "-l", "html+php", "-O", "encoding=utf-8", "-o", peerHtml, in});
        });
        const QString want = normalised(QString::fromUtf8(text));
        QFile ph(peerHtml);
        const QByteArray peerBytes = ph.open(QIODevice::ReadOnly) ? ph.readAll() : QByteArray();
        if (preText(oursHtml) != want || !oursHtml.contains("<span class="))
            bench::reportMismatch("htmlExport", "our page's text is not the exported page");
        else if (preText(peerBytes) != want || !peerBytes.contains("<span class="))
            bench::reportMismatch("htmlExport", "pygmentize's page's text is not the exported page");
        else
            bench::report("htmlExport", t.ours, t.peer,
                          "pygmentize -f html -l html+php, 1 MB, colourising included; both pages' text "
                          "checked against the page");
    } else {
        std::printf("bench htmlExport: ours=%.3f peer=n/a (python3-pygments not installed)\n",
                    bench::medianOf(5, oursExport));
    }

    // printPdf: about 350 pages in the program's default editor font (57 lines a page on A4).
    QByteArray lines;
    for (int i = 0; i < 20000; ++i)
        lines += "Zeile " + QByteArray::number(i) +
                 ": <?php echo $wert * 2; ?> Text mit \xC3\xA4\xC3\xB6\xC3\xBC\r\n";
    const QString txt = dir.filePath("lines.txt");
    const QString txtLatin1 = dir.filePath("lines-latin1.txt");
    if (!bench::writeBytes(txt, lines) || !bench::writeBytes(txtLatin1, QString::fromUtf8(lines).toLatin1()))
        return 1;
    TSynEditPrint print;
    print.PageSize = QPageSize(QPageSize::A4);
    print.Orientation = QPageLayout::Portrait;
    print.Footer.Add("Seite $PAGENUM$ / $PAGECOUNT$", print.Footer.DefaultFont, taCenter, 1);
    int pages = 0;
    const QString oursPdf = dir.filePath("ours.pdf");
    auto oursPrint = [&] {
        auto memo = std::make_unique<TSynMemo>();
        memo->loadEditorUtf8(lines);
        memo->setFont(SynEditorFont(QStringLiteral("Courier New"), 10));
        TSynPrinter printer;
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(oursPdf);
        pages = SynPrintDocument(memo.get(), print, printer);
    };
    const QString gs = QStandardPaths::findExecutable("gs");
    const bool poppler = !QStandardPaths::findExecutable("pdftotext").isEmpty() &&
                         !QStandardPaths::findExecutable("pdfinfo").isEmpty();
    if (!gs.isEmpty() && poppler) {
        const QString peerPdf = dir.filePath("peer.pdf");
        // Courier 10 pt (gslp.ps's own) with 0.3 inch top and bottom margins: 57 lines a page.
        const QStringList peerArgs = {"-q",
                                      "-dNOPAUSE",
                                      "-dBATCH",
                                      "-sDEVICE=pdfwrite",
                                      "-sPAPERSIZE=a4",
                                      "--permit-file-read=" + txtLatin1,
                                      "-sOutputFile=" + peerPdf,
                                      "--",
                                      "gslp.ps",
                                      "--margin-top",
                                      "0.3",
                                      "--margin-bottom",
                                      "0.3",
                                      txtLatin1};
        const auto t = bench::interleaved(5, oursPrint, [&] {
            QFile::remove(peerPdf);
            bench::runTool(gs, peerArgs, {}, QProcess::nullDevice());
        });
        const QStringList source = normalised(QString::fromUtf8(lines)).split(QLatin1Char('\n'));
        const int peerPages = pdfPages(peerPdf);
        const QString lastFooter = QStringLiteral("Seite %1 / %1").arg(pages);
        if (pdfPages(oursPdf) != pages || pdfLines(oursPdf, "Zeile ") != source ||
            pdfLines(oursPdf, "Seite ").value(pages - 1) != lastFooter || !fontsEmbedded(oursPdf))
            bench::reportMismatch("printPdf", QByteArray("our PDF does not hold the " +
                                                         QByteArray::number(source.size()) +
                                                         " lines on the " + QByteArray::number(pages) +
                                                         " pages reported, with its fonts embedded")
                                                  .constData());
        else if (peerPages <= 0 || pdfLines(peerPdf, "Zeile ") != source || !fontsEmbedded(peerPdf))
            bench::reportMismatch("printPdf",
                                  "Ghostscript's PDF does not hold the lines with its fonts embedded");
        else
            bench::report(
                "printPdf", t.ours, t.peer,
                QStringLiteral("gs -sDEVICE=pdfwrite gslp.ps, the same 20,000 lines on A4 in Latin-1; each "
                               "PDF's text checked by pdftotext, %1 and %2 pages by pdfinfo, fonts embedded")
                    .arg(pages)
                    .arg(peerPages)
                    .toUtf8()
                    .constData());
    } else {
        const double ours = bench::medianOf(5, oursPrint);
        std::printf(
            "bench printPdf: ours=%.3f peer=n/a (ghostscript/poppler-utils not installed; %d pages)\n", ours,
            pages);
    }
    return 0;
}
