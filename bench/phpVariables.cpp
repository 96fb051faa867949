// The PHP variable scan of code completion over a generated 10 MB page beside php's preg_match_all
// for variables over the same file (process start included), the sides in turns. The page holds its
// variables in PHP code only, outside strings and comments, so both sides must find the same names
// the same number of times; the two lists are compared. Median of 5 interleaved runs of each side;
// every timed run does the job 8 times (one scan of the page alone takes us under 0.1 s).
#include "BenchCommon.h"
#include "mainwindow/SynScannerThread.h"

#include <QCoreApplication>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cstdio>

namespace {

QByteArray generatePage(qsizetype target) {
    QRandomGenerator rng(4712);
    static const char* const names[] = {"$wert", "$summe", "$zeile", "$i", "$kunde", "$preis", "$ab", "$x"};
    QByteArray out = "<!DOCTYPE html>\n<html><head><title>Seite</title>\n<style>p { color: #336; }</style>\n"
                     "</head><body>\n";
    int n = 0;
    while (out.size() < target) {
        const QByteArray k = QByteArray::number(n++ % 5000);
        out += "<div class=\"row\"><p>Zeile " + k + " mit Text</p>\n<?php\n";
        for (int s = 0; s < 3; ++s) {
            const char* a = names[rng.bounded(8)];
            const char* b = names[rng.bounded(8)];
            out += QByteArray("  ") + a + " = " + b + " + $v" + k + "; // Summe 'bilden'\n";
        }
        out += "  echo 'Text', $v" + k + ";\n?>\n</div>\n";
    }
    return out + "</body></html>\n";
}

const char* kPhp = R"php(
preg_match_all('/\$[A-Za-z_\x80-\xff][A-Za-z0-9_\x80-\xff]*/', file_get_contents($argv[1]), $m);
foreach (array_count_values($m[0]) as $name => $count)
    if (strlen($name) > 2)
        echo $name, ' ', $count, "\n";
)php";

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QString php = QStandardPaths::findExecutable("php");
    QTemporaryDir dir;
    if (php.isEmpty() || !dir.isValid()) {
        std::printf("bench php-variables: skipped (php is not installed)\n");
        return 0;
    }
    const QByteArray page = generatePage(10 * 1024 * 1024);
    const QString file = dir.filePath("page.php");
    {
        QFile f(file);
        if (!f.open(QIODevice::WriteOnly) || f.write(page) != page.size())
            return 1;
    }
    TScanResults ours;
    QByteArray peerOut;
    bool peerOk = true;
    const int repeats = 8;
    const bench::TimedPair t = bench::interleaved(
        5,
        [&] {
            for (int r = 0; r < repeats; ++r) {
                QFile f(file);
                ours = f.open(QIODevice::ReadOnly) ? TSynScannerThread::ScanText(f.readAll(), 2)
                                                   : TScanResults();
            }
        },
        [&] {
            for (int r = 0; r < repeats; ++r) {
                QProcess p;
                p.start(php, {"-d", "memory_limit=-1", "-r", QString::fromLatin1(kPhp), file});
                peerOk &= p.waitForFinished(120000) && p.exitCode() == 0;
                peerOut = p.readAllStandardOutput();
            }
        });
    QMap<QString, int> oursMap, peerMap;
    for (const TScanResult& r : ours)
        oursMap.insert(r.text, r.count);
    for (const QByteArray& line : peerOut.split('\n')) {
        const QList<QByteArray> parts = line.split(' ');
        if (parts.size() == 2)
            peerMap.insert(QString::fromUtf8(parts[0]), parts[1].toInt());
    }
    if (!peerOk || oursMap.isEmpty() || oursMap != peerMap) {
        bench::reportMismatch("php-variables", "the scan and preg_match_all found different variables");
        return 0;
    }
    const QByteArray what = "php preg_match_all for variables over the same 10 MB file, 8 times; " +
                            QByteArray::number(oursMap.size()) + " names and their counts compared";
    bench::report("php-variables", t.ours, t.peer, what.constData());
    return 0;
}
