// HTML export of a highlighted 10 MB HTML+PHP page beside pygmentize's HTML formatter on the same file,
// and printing 1,000 pages into a PDF file beside enscript | ps2pdf (when both are installed).
#include "BenchCommon.h"
#include "platform/syn/SynAttributes.h"
#include "platform/syn/SynExport.h"
#include "platform/syn/ui/SynEditPrintEngine.h"
#include "platform/syn/ui/SynExportMemo.h"
#include "platform/syn/ui/SynHighlighters.h"
#include "platform/syn/ui/SynMemo.h"

#include <QApplication>
#include <QFile>
#include <QProcess>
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
    const QByteArray text = page(10 * 1024 * 1024);
    const QString in = dir.filePath("page.php");
    QFile f(in);
    if (!f.open(QIODevice::WriteOnly) || f.write(text) != text.size())
        return 1;
    f.close();
    const double ours = bench::medianOf(3, [&] {
        auto memo = std::make_unique<TSynMemo>();
        memo->loadEditorUtf8(text);
        ApplySynHighlighter(memo.get(), 10, &schemes);
        TSynExporterHTML e;
        e.ExportAll(SynExportSource(memo.get()));
        QFile o(dir.filePath("ours.html"));
        if (o.open(QIODevice::WriteOnly))
            o.write(e.Bytes());
    });
    const QString pyg = QStandardPaths::findExecutable("pygmentize", {"/usr/bin"});
    if (!pyg.isEmpty()) {
        const double peer = bench::medianOf(3, [&] {
            bench::runTool(pyg, {"-f", "html", "-l", "html+php", "-O", "encoding=utf-8", "-o",
                                 dir.filePath("peer.html"), in});
        });
        bench::report("htmlExport", ours, peer, "pygmentize -f html -l html+php, 10 MB, colourising included");
    } else {
        std::printf("bench htmlExport: ours=%.3f peer=n/a (python3-pygments not installed)\n", ours);
    }

    // printPdf: about 1,000 pages (65 lines a page on the default page).
    QByteArray lines;
    for (int i = 0; i < 65000; ++i)
        lines += "Zeile " + QByteArray::number(i) + ": <?php echo $wert * 2; ?> Text mit \xC3\xA4\xC3\xB6\xC3\xBC\r\n";
    const QString txt = dir.filePath("lines.txt");
    QFile t(txt);
    if (!t.open(QIODevice::WriteOnly) || t.write(lines) != lines.size())
        return 1;
    t.close();
    TSynEditPrint print;
    print.Footer.Add("Seite $PAGENUM$ / $PAGECOUNT$", print.Footer.DefaultFont, taCenter, 1);
    int pages = 0;
    const double oursPdf = bench::medianOf(3, [&] {
        auto memo = std::make_unique<TSynMemo>();
        memo->loadEditorUtf8(lines);
        TSynPrinter printer;
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(dir.filePath("ours.pdf"));
        pages = SynPrintDocument(memo.get(), print, printer);
    });
    const QString enscript = QStandardPaths::findExecutable("enscript");
    const QString ps2pdf = QStandardPaths::findExecutable("ps2pdf");
    if (!enscript.isEmpty() && !ps2pdf.isEmpty()) {
        const double peer = bench::medianOf(3, [&] {
            bench::runTool(enscript, {"-q", "-p", dir.filePath("peer.ps"), txt});
            bench::runTool(ps2pdf, {dir.filePath("peer.ps"), dir.filePath("peer.pdf")});
        });
        bench::report("printPdf", oursPdf, peer, "enscript -p | ps2pdf, same lines");
    } else {
        std::printf("bench printPdf: ours=%.3f peer=n/a (enscript/ps2pdf not installed; %d pages)\n", oursPdf, pages);
    }
    return 0;
}
