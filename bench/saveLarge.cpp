// Saving large documents: a TlvMemo writing its Windows-1252 HTML document (editor UTF-8 to the code
// page and the document's line breaks in one pass over the editor's buffer, then one whole-file write)
// against the same bytes made the general way: the whole text as a QString, line breaks normalised in
// a second string, then encoded, then written. Sizes 1, 10 and 50 MB; median of 15 (1 MB) or 5 runs of
// each side, taking turns, each run saving as often as keeps it at 0.1 s or more. Both sides must write
// the same bytes, and iconv must read them back as the editor's text.
#include "BenchCommon.h"
#include "platform/syn/ui/lvMemo.h"
#include "qfUnits/qfCodec.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QSaveFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

int main(int argc, char** argv) {
    bench::useOffscreen();
    QApplication app(argc, argv);
    QTemporaryDir dir;
    bench::PerMbReport perMb;
    for (int mb : {1, 10, 50}) {
        const QString source = dir.path() + QStringLiteral("/page%1.html").arg(mb);
        if (bench::writeHtmlFile(source, mb).isEmpty())
            return 1;
        TlvMemo memo;
        if (!memo.loadFromFile(source))
            return 1;
        const QString ours = dir.path() + QStringLiteral("/ours.html");
        const QString peer = dir.path() + QStringLiteral("/peer.html");
        // Each timed run saves `saves` times, so that the faster side's run takes 0.1 s or more.
        int saves = 1;
        auto runOurs = [&] {
            QElapsedTimer t;
            t.start();
            for (int i = 0; i < saves; ++i)
                memo.saveToFile(ours);
            return t.nsecsElapsed() / 1e9;
        };
        auto runPeer = [&] {
            QElapsedTimer t;
            t.start();
            for (int i = 0; i < saves; ++i) {
                const QByteArray bytes = qfCodec::encode(qfCodec::toCrLf(memo.text()));
                QSaveFile f(peer);
                if (f.open(QIODevice::WriteOnly)) {
                    f.write(bytes);
                    f.commit();
                }
            }
            return t.nsecsElapsed() / 1e9;
        };
        const double fastest = std::min(std::min(runOurs(), runPeer()), std::min(runOurs(), runPeer()));
        saves = std::max(1, int(std::ceil(0.25 / std::max(fastest, 1e-6))));
        const bench::TimedPair t = bench::alternating(mb == 1 ? 15 : 5, runOurs, runPeer);
        // Both sides write the same format: the same bytes, which iconv reads back as the editor's text.
        QFile a(ours), b(peer);
        const QByteArray oursBytes = a.open(QIODevice::ReadOnly) ? a.readAll() : QByteArray();
        const QByteArray peerBytes = b.open(QIODevice::ReadOnly) ? b.readAll() : QByteArray();
        QByteArray back;
        const bool decoded =
            bench::runTool(QStringLiteral("iconv"), {"-f", "CP1252", "-t", "UTF-8", ours}, {}, {}, &back);
        const QByteArray name = "saveLarge-" + QByteArray::number(mb) + "MB";
        if (oursBytes.isEmpty() || oursBytes != peerBytes)
            bench::reportMismatch(name.constData(), "the two sides wrote different bytes");
        else if (!decoded || back != memo.utf8Text())
            bench::reportMismatch(name.constData(),
                                  "iconv does not read the saved file back as the editor's text");
        else
            perMb.print(
                "saveLarge", mb, t.ours / saves, t.peer / saves,
                QStringLiteral("QString of the text, CR LF normalised, encoded, written; time per save, "
                               "%1 saves a timed run; the same bytes on both sides, read back by iconv "
                               "as the editor's text")
                    .arg(saves)
                    .toUtf8()
                    .constData());
    }
    return 0;
}
