// Saving large documents: a TlvMemo writing its Windows-1252 HTML document (editor UTF-8 to the code
// page and the document's line breaks in one pass over the editor's buffer, then the safe replacement
// of the file) against the limit of that job: the same bytes, made beforehand, written into a new file
// beside the target, flushed to the disk with fsync, renamed over the target and the folder synced, as
// any save that cannot leave a torn file must do. Sizes 1, 10 and 50 MB; median of 15 (1 MB) or 5 runs
// of each side, taking turns, each run saving as often as keeps it at 0.1 s or more. Both sides must
// write the same bytes, and iconv must read them back as the editor's text.
#include "BenchCommon.h"
#include "platform/syn/ui/lvMemo.h"
#include "qfUnits/qfCodec.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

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
        // The bytes the document is saved as, made once outside the peer's timing.
        const QByteArray bytes = qfCodec::encode(qfCodec::toCrLf(memo.text()));
        const QByteArray folder = QFile::encodeName(dir.path());
        const QByteArray target = QFile::encodeName(peer);
        auto runPeer = [&] {
            QElapsedTimer t;
            t.start();
            for (int i = 0; i < saves; ++i) {
                QByteArray name = folder + "/.peer-XXXXXX";
                const int fd = ::mkostemp(name.data(), O_CLOEXEC);
                if (fd < 0)
                    std::abort();
                for (qsizetype done = 0; done < bytes.size();) {
                    const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
                    if (n <= 0)
                        std::abort();
                    done += n;
                }
                if (::fsync(fd) != 0 || ::close(fd) != 0 ||
                    ::rename(name.constData(), target.constData()) != 0)
                    std::abort();
                const int dirFd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
                if (dirFd >= 0) {
                    ::fsync(dirFd);
                    ::close(dirFd);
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
            perMb.print("saveLarge", mb, t.ours / saves, t.peer / saves,
                        QStringLiteral(
                            "the saved bytes made beforehand, written to a new file, fsync, rename, folder "
                            "synced; time per save, %1 saves a timed run; the same bytes on both sides, "
                            "read back by iconv as the editor's text")
                            .arg(saves)
                            .toUtf8()
                            .constData());
    }
    return 0;
}
