// Highlighting and variable scanning on a generated 10 MB HTML+PHP page.
//
//   highlight-php-page: give an editor the PHP highlighter (HTML lexer with our attribute schemes and
//                       the CSS overlay for <style>) and style the whole text, against QScintilla's
//                       own HTML lexer alone styling the same text.
//   css-overlay-edit:   one keystroke inside a <style> block of that page (overlay follows the edit),
//                       against the same keystroke in an editor with the HTML lexer alone.
//   php-variable-scan:  the scanner's pass over the page (all variables, counted and sorted), against
//                       PHP's own lexer (token_get_all in php-cli, process start included).
//
// Median of 3 runs per side, each on a fresh editor.
#include "BenchCommon.h"
#include "mainwindow/SynScannerThread.h"
#include "platform/syn/SynAttributes.h"
#include "platform/syn/ui/SynHighlighters.h"
#include "platform/syn/ui/SynMemo.h"

#include <Qsci/qscilexerhtml.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

namespace {

QByteArray generatePage(qsizetype target) {
    QRandomGenerator rng(4711);
    QByteArray out =
        "<!DOCTYPE html>\r\n<html>\r\n<head>\r\n<title>Generated</title>\r\n</head>\r\n<body>\r\n";
    int n = 0;
    while (out.size() < target) {
        const QByteArray i = QByteArray::number(n++);
        const QByteArray r = QByteArray::number(rng.bounded(1000));
        out += "<style type=\"text/css\">\r\n  .box" + i + " { color: #" +
               QByteArray::number(rng.bounded(0xFFFFFF), 16) + "; margin: " + r +
               "px 2em; font-family: Arial, sans-serif; }\r\n  /* section " + i + " */\r\n  div.c" + i +
               " > p:hover { background: url('img" + r +
               ".png') no-repeat !important; }\r\n"
               "</style>\r\n";
        out += "<div class=\"box" + i + "\" id=\"d" + i + "\">Text &amp; more text " + r +
               " <b>bold</b></div>\r\n";
        out += "<?php\r\n  $item" + r + " = $_GET['k" + i + "'] ?? 'none';\r\n  // comment " + i +
               "\r\n  echo \"<p>Value: {$item" + r + "} and $count</p>\";\r\n  for ($j = 0; $j < " + r +
               "; $j++) { $sum += $j * 2; }\r\n?>\r\n";
        out += "<script type=\"text/javascript\">\r\n  var v" + i + " = document.getElementById('d" + i +
               "'); // js\r\n  if (v" + i + ") { v" + i + ".style.color = \"red\"; }\r\n</script>\r\n";
    }
    out += "</body>\r\n</html>\r\n";
    return out;
}

double timeIt(const std::function<void()>& prepare, const std::function<void()>& job) {
    std::vector<double> runs;
    for (int r = 0; r < 3; ++r) {
        prepare();
        QElapsedTimer t;
        t.start();
        job();
        runs.push_back(double(t.nsecsElapsed()) / 1e9);
    }
    return bench::median(runs);
}

} // namespace

using bench::report;

int main(int argc, char** argv) {
    bench::useOffscreen();
    QApplication app(argc, argv);
    const QByteArray page = generatePage(10 * 1024 * 1024);
    QObject schemes;
    CreateDefaultSchemes(&schemes);
    std::unique_ptr<TSynMemo> memo;
    auto fresh = [&] {
        memo.reset();
        memo = std::make_unique<TSynMemo>();
        memo->loadEditorUtf8(page);
    };

    // Whole page styled.
    const double ours = timeIt(fresh, [&] {
        ApplySynHighlighter(memo.get(), 10, &schemes);
        SynColourise(memo.get());
    });
    const double peer = timeIt(fresh, [&] {
        memo->setLexer(new QsciLexerHTML(memo.get()));
        memo->SendScintilla(QsciScintillaBase::SCI_COLOURISE, 0ul, -1L);
    });
    report("highlight-php-page", ours, peer, "QsciLexerHTML alone, colourise all, 10 MB");

    // One keystroke inside a <style> block in the middle of the page, then styled again to the end.
    const long mid = long(page.indexOf("margin:", page.size() / 2));
    auto keystroke = [&] {
        memo->SendScintilla(QsciScintillaBase::SCI_INSERTTEXT, static_cast<unsigned long>(mid), "x");
        memo->SendScintilla(QsciScintillaBase::SCI_COLOURISE, 0ul, -1L);
    };
    const double editOurs = timeIt(
        [&] {
            fresh();
            ApplySynHighlighter(memo.get(), 10, &schemes);
            SynColourise(memo.get());
        },
        keystroke);
    const double editPeer = timeIt(
        [&] {
            fresh();
            memo->setLexer(new QsciLexerHTML(memo.get()));
            memo->SendScintilla(QsciScintillaBase::SCI_COLOURISE, 0ul, -1L);
        },
        keystroke);
    report("css-overlay-edit", editOurs, editPeer,
           "same keystroke with QsciLexerHTML alone, restyled to the end");
    memo.reset();

    // Variable scan.
    TScanResults results;
    const double scanOurs = timeIt([] {}, [&] { results = TSynScannerThread::ScanText(page, 2); });
    const QString php = QStandardPaths::findExecutable("php");
    QTemporaryDir dir;
    double scanPeer = 0;
    if (!php.isEmpty() && dir.isValid()) {
        QFile f(dir.filePath("page.php"));
        if (f.open(QIODevice::WriteOnly)) {
            f.write(page);
            f.close();
            scanPeer =
                timeIt([] {},
                       [&] {
                           QProcess p;
                           p.start(php, {"-d", "short_open_tag=1", "-d", "memory_limit=-1", "-r",
                                         "$n = 0; foreach (token_get_all(file_get_contents($argv[1])) as $t)"
                                         " if (is_array($t) && $t[0] == T_VARIABLE) $n++; echo $n;",
                                         f.fileName()});
                           p.waitForFinished(120000);
                       });
        }
    }
    report("php-variable-scan", scanOurs, scanPeer,
           "php -r token_get_all over the same page, T_VARIABLE counted");
    std::printf("# page %lld bytes, %lld distinct variables\n", static_cast<long long>(page.size()),
                static_cast<long long>(results.size()));
    return 0;
}
