// PDF export of 100,000 lines and UUE encoding/decoding of 10 MB, each beside a peer measured in the
// same run on the same data, the two sides in turns: Ghostscript's pdfwrite with its gslp.ps text
// printer, and sharutils' uuencode/uudecode. Every side reads its input file and writes its output
// file, and every output is checked.
#include "BenchCommon.h"
#include "export/pdfWriter.h"
#include "export/uUUEDeEnCode.h"
#include "qfUnits/qfCodec.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cstdio>
#include <cstring>

namespace {

constexpr int kRuns = 5;

// Plain writes without the flush to disk that QSaveFile's commit makes, as the peers write.
bool writeFile(const QString& path, const QByteArray& data) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(data) == data.size();
}

QByteArray readFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Ghostscript's text printer, where Ghostscript is installed.
QString findGslp() {
    const QStringList found =
        QDir("/usr/share/ghostscript").entryList({"*"}, QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString& version : found) {
        const QString path = "/usr/share/ghostscript/" + version + "/lib/gslp.ps";
        if (QFile::exists(path))
            return path;
    }
    return {};
}

// A PDF is taken as right when pdfinfo reads it and its text holds a line with umlauts and the last
// line.
bool pdfHoldsLines(const QString& pdf, const QByteArray& first, const QByteArray& last, int* pages) {
    QByteArray info, text;
    if (!bench::runTool("pdfinfo", {pdf}, {}, {}, &info) ||
        !bench::runTool("pdftotext", {pdf, "-"}, {}, {}, &text))
        return false;
    const qsizetype at = info.indexOf("Pages:");
    *pages = at < 0 ? 0 : info.mid(at + 6, info.indexOf('\n', at) - at - 6).trimmed().toInt();
    return *pages > 0 && text.contains(first) && text.contains(last);
}

void benchPdf(const QString& dir) {
    QRandomGenerator rng(20240601);
    // 100,000 lines of highlighted-looking text: commands, entities, umlauts.
    QStringList lines;
    lines.reserve(100000);
    for (int i = 0; i < 100000; ++i) {
        QString l = QString("%1: ").arg(i, 6);
        switch (i % 4) {
        case 0:
            l += "<font color=\"#0000FF\"><b>function</b></font> gr&uuml;&szlig;e($a, $b) { return $a &lt; "
                 "$b; }";
            break;
        case 1:
            l += "    // Kommentar mit Umlauten: äöü ÄÖÜ ß € und (Klammern) \\ Schrägstrich";
            break;
        case 2:
            l += "\t<i>echo</i> \"Hallo Welt\"; <S.Telephone> " + QString::number(rng.generate());
            break;
        default:
            l += QString(60 + i % 20, QChar('x'));
            break;
        }
        lines << l;
    }
    const QString textPath = dir + "/text.txt";
    writeFile(textPath, qfCodec::encode(lines.join("\r\n") + "\r\n"));
    lines.clear();
    const QString gslp = findGslp();
    const QString gs = QStandardPaths::findExecutable("gs");
    if (gslp.isEmpty() || gs.isEmpty()) {
        std::printf("bench pdf-100k-lines: skipped (Ghostscript is not installed)\n");
        return;
    }
    const QString ours = dir + "/ours.pdf", peer = dir + "/peer.pdf";
    bool oursOk = true, peerOk = true;
    const bench::TimedPair t = bench::interleaved(
        kRuns,
        [&] {
            const QStringList text = qfCodec::decode(readFile(textPath)).split("\r\n");
            try {
                TextToPdf(text.mid(0, text.size() - 1), ours, true);
            } catch (...) {
                oursOk = false;
            }
        },
        [&] {
            peerOk &= bench::runTool(gs,
                                     {"-q", "-dNOPAUSE", "-dBATCH", "-dSAFER", "-sDEVICE=pdfwrite",
                                      "-sOutputFile=" + peer, "--", gslp, textPath},
                                     {}, {});
        });
    int oursPages = 0, peerPages = 0;
    const QByteArray umlauts = "Kommentar mit Umlauten: \xC3\xA4\xC3\xB6\xC3\xBC";
    oursOk = oursOk && pdfHoldsLines(ours, umlauts, "99999:", &oursPages);
    peerOk = peerOk && pdfHoldsLines(peer, umlauts, "99999:", &peerPages);
    if (!oursOk || !peerOk) {
        bench::reportMismatch("pdf-100k-lines",
                              !oursOk ? "our PDF lacks lines" : "Ghostscript's PDF lacks lines");
        return;
    }
    const QByteArray what = "gs -sDEVICE=pdfwrite gslp.ps, same text file; " + QByteArray::number(oursPages) +
                            " vs " + QByteArray::number(peerPages) + " pages, text of both checked";
    bench::report("pdf-100k-lines", t.ours, t.peer, what.constData());
}

void benchUue(const QString& dir) {
    QRandomGenerator rng(20240602);
    QByteArray data(10 * 1024 * 1024, Qt::Uninitialized);
    for (qsizetype i = 0; i < data.size(); i += 4) {
        const quint32 v = rng.generate();
        std::memcpy(data.data() + i, &v, 4);
    }
    const QString binPath = dir + "/data.bin";
    writeFile(binPath, data);

    // One side's 10 MB takes a few hundredths of a second: each timed run does the job kRounds times
    // on each side, so that no run is shorter than a tenth of a second.
    constexpr int kRounds = 10;
    const QString ourUue = dir + "/ours.uue", peerUue = dir + "/peer.uue";
    bool oursOk = true, peerOk = true;
    const bench::TimedPair enc = bench::interleaved(
        kRuns,
        [&] {
            for (int i = 0; i < kRounds; ++i) {
                QFile in(binPath), out(ourUue);
                oursOk &= in.open(QIODevice::ReadOnly) && out.open(QIODevice::WriteOnly) &&
                          UUEncodeStream(in, out, "data.bin", 664);
            }
        },
        [&] {
            for (int i = 0; i < kRounds; ++i)
                peerOk &= bench::runTool("uuencode", {binPath, "data.bin"}, {}, peerUue);
        });
    // The same text but for our CR LF line ends and the mode, which uuencode takes from the file.
    QByteArray oursText = readFile(ourUue), peerText = readFile(peerUue);
    oursText.replace("\r\n", "\n");
    oursText = oursText.mid(oursText.indexOf('\n'));
    peerText = peerText.mid(peerText.indexOf('\n'));
    if (!oursOk || !peerOk || oursText != peerText || oursText.size() < data.size())
        bench::reportMismatch("uue-encode-10MB", "the encoded texts differ");
    else
        bench::report("uue-encode-10MB", enc.ours, enc.peer,
                      "uuencode from sharutils, outputs compared; 10 rounds per timed run on each side");

    const QString ourOut = dir + "/ours.out", peerOut = dir + "/peer.out";
    const bench::TimedPair dec = bench::interleaved(
        kRuns,
        [&] {
            for (int i = 0; i < kRounds; ++i)
                try {
                    oursOk &= writeFile(ourOut, UUDecode(readFile(ourUue)));
                } catch (...) {
                    oursOk = false;
                }
        },
        [&] {
            for (int i = 0; i < kRounds; ++i)
                peerOk &= bench::runTool("uudecode", {"-o", peerOut, peerUue}, {}, {});
        });
    if (!oursOk || !peerOk || readFile(ourOut) != data || readFile(peerOut) != data)
        bench::reportMismatch("uue-decode-10MB", "a decoded file differs from the data");
    else
        bench::report("uue-decode-10MB", dec.ours, dec.peer,
                      "uudecode from sharutils, both outputs compared; 10 rounds per timed run on each side");
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    if (!dir.isValid())
        return 1;
    benchPdf(dir.path());
    benchUue(dir.path());
    return 0;
}
