// PDF export of 100,000 lines and UUE encoding/decoding of 10 MB, each beside a peer measured in the
// same run on the same data: writing the text plainly with cat, and sharutils' uuencode/uudecode.
// Both UUE sides read their input file and write their output file.
#include "BenchCommon.h"
#include "export/pdfWriter.h"
#include "export/uUUEDeEnCode.h"
#include "qfUnits/qfCodec.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <cstdio>
#include <cstring>
#include <functional>

namespace {

// Median of five: single runs that fill fresh 10 MB buffers jump around on a busy machine.
double medianOf5(const std::function<void()>& job) {
    return bench::medianOf(5, job);
}

bool runTool(const QString& program, const QStringList& args, const QString& in, const QString& out) {
    QProcess p;
    if (!in.isEmpty())
        p.setStandardInputFile(in);
    if (!out.isEmpty())
        p.setStandardOutputFile(out);
    p.start(program, args);
    return p.waitForFinished(600000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// Plain writes without the flush to disk that QSaveFile's commit makes, as the peers write.
bool writeFile(const QString& path, const QByteArray& data, const QByteArray& tail = {}) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(data) == data.size() && f.write(tail) == tail.size();
}

QByteArray readFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    if (!dir.isValid())
        return 1;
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
    const QString textPath = dir.path() + "/text.txt";
    writeFile(textPath, qfCodec::encode(lines.join("\r\n") + "\r\n"));
    const QString pdfPath = dir.path() + "/out.pdf";
    const double pdfOurs = medianOf5([&] { TextToPdf(lines, pdfPath, true); });
    const double pdfPeer = medianOf5([&] { runTool("cat", {textPath}, {}, dir.path() + "/cat.txt"); });
    bench::report("pdf-100k-lines", pdfOurs, pdfPeer, "cat writing the same text plainly; no PDF peer");

    // 10 MB of random bytes.
    QByteArray data(10 * 1024 * 1024, Qt::Uninitialized);
    for (qsizetype i = 0; i < data.size(); i += 4) {
        const quint32 v = rng.generate();
        std::memcpy(data.data() + i, &v, 4);
    }
    const QString binPath = dir.path() + "/data.bin";
    writeFile(binPath, data);

    const QString ourUue = dir.path() + "/ours.uue";
    const double encOurs =
        medianOf5([&] { writeFile(ourUue, UUEncode(readFile(binPath), "data.bin", 664), "\r\n"); });
    const QString peerUue = dir.path() + "/peer.uue";
    const double encPeer = medianOf5([&] { runTool("uuencode", {binPath, "data.bin"}, {}, peerUue); });
    bench::report("uue-encode-10MB", encOurs, encPeer, "uuencode from sharutils");

    const QString ourOut = dir.path() + "/ours.out";
    const double decOurs = medianOf5([&] { writeFile(ourOut, UUDecode(readFile(ourUue))); });
    const QString peerOut = dir.path() + "/peer.out";
    const double decPeer = medianOf5([&] { runTool("uudecode", {"-o", peerOut, peerUue}, {}, {}); });
    bench::report("uue-decode-10MB", decOurs, decPeer, "uudecode from sharutils");

    if (readFile(ourOut) != data || readFile(peerOut) != data)
        std::printf("bench uue: round trip MISMATCH\n");
    return 0;
}
