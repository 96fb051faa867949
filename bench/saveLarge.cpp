// Saving large documents: a TlvMemo writing its Windows-1252 HTML document (editor UTF-8 to the code
// page and the document's line breaks in one pass over the editor's buffer, then one whole-file write)
// against the same bytes made the general way: the whole text as a QString, line breaks normalised in
// a second string, then encoded, then written. Sizes 1, 10 and 50 MB; median of 15 (1 MB) or 5 runs of
// each side, taking turns.
#include "BenchCommon.h"
#include "platform/syn/ui/lvMemo.h"
#include "qfUnits/qfCodec.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QSaveFile>
#include <QTemporaryDir>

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
        auto runOurs = [&] {
            QElapsedTimer t;
            t.start();
            memo.saveToFile(ours);
            return t.nsecsElapsed() / 1e9;
        };
        auto runPeer = [&] {
            QElapsedTimer t;
            t.start();
            const QByteArray bytes = qfCodec::encode(qfCodec::toCrLf(memo.text()));
            QSaveFile f(peer);
            if (f.open(QIODevice::WriteOnly)) {
                f.write(bytes);
                f.commit();
            }
            return t.nsecsElapsed() / 1e9;
        };
        runOurs();
        runPeer();
        const bench::TimedPair t = bench::alternating(mb == 1 ? 15 : 5, runOurs, runPeer);
        QFile a(ours), b(peer);
        if (!a.open(QIODevice::ReadOnly) || !b.open(QIODevice::ReadOnly) || a.readAll() != b.readAll())
            std::fprintf(stderr, "saveLarge: the two sides wrote different bytes\n");
        perMb.print("saveLarge", mb, t.ours, t.peer,
                    "QString of the text, CR LF normalised, encoded, written");
    }
    return 0;
}
