// Archive codec speed and size beside gzip -6 / gunzip on the same source text, in the same run.
#include "BenchCommon.h"
#include "export/HKCompress.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>

namespace {

// Typical source text: the system's C and C++ headers in a fixed order, repeated up to `size`.
QByteArray sourceText(qsizetype size) {
    QStringList files;
    QDirIterator it("/usr/include", {"*.h", "*.hpp", "*.hxx"}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << it.next();
    files.sort();
    QByteArray text;
    text.reserve(size);
    while (text.size() < size && !files.isEmpty()) {
        for (const QString& f : files) {
            QFile file(f);
            if (file.open(QIODevice::ReadOnly))
                text.append(file.read(size - text.size()));
            if (text.size() >= size)
                break;
        }
    }
    return text;
}

bool runTool(const QStringList& args, const QString& in, const QString& out) {
    QProcess p;
    p.setStandardInputFile(in);
    p.setStandardOutputFile(out);
    p.start("gzip", args);
    return p.waitForFinished(-1) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

void measure(qsizetype megabytes, const QString& tmp) {
    const QByteArray text = sourceText(megabytes * 1000 * 1000);
    const double mb = text.size() / 1e6;
    const QString plainFile = tmp + "/plain.txt", gzFile = tmp + "/plain.txt.gz";
    {
        QFile f(plainFile);
        f.open(QIODevice::WriteOnly);
        f.write(text);
    }

    QByteArray packed;
    const double ourC = bench::medianOf(3, [&] { packed = lzh::compressWithLength(text); });
    QByteArray back;
    const double ourD = bench::medianOf(3, [&] { back = lzh::decompressWithLength(packed); });
    if (back != text) {
        std::printf("bench archive: round trip FAILED at %lld MB\n", (long long)megabytes);
        return;
    }
    bool ok = true;
    const double gzC = bench::medianOf(3, [&] { ok &= runTool({"-6", "-c"}, plainFile, gzFile); });
    const qint64 gzSize = QFileInfo(gzFile).size();
    const double gzD = bench::medianOf(3, [&] { ok &= runTool({"-d", "-c"}, gzFile, "/dev/null"); });
    if (!ok) {
        std::printf("bench archive: gzip failed\n");
        return;
    }
    const double ourRatio = 100.0 * double(packed.size()) / double(text.size());
    const double gzRatio = 100.0 * double(gzSize) / double(text.size());
    std::printf(
        "bench archive_compress_%lldMB: ours=%.3f peer=%.3f ratio=%.2f (gzip -6 -c; %.1f vs %.1f MB/s; "
        "size %.2f%% vs %.2f%% of input, size ratio %.3f)\n",
        (long long)megabytes, ourC, gzC, ourC / gzC, mb / ourC, mb / gzC, ourRatio, gzRatio,
        ourRatio / gzRatio);
    std::printf(
        "bench archive_decompress_%lldMB: ours=%.3f peer=%.3f ratio=%.2f (gunzip: gzip -d -c; %.1f vs %.1f "
        "MB/s of output)\n",
        (long long)megabytes, ourD, gzD, ourD / gzD, mb / ourD, mb / gzD);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTemporaryDir tmp;
    if (!tmp.isValid())
        return 1;
    for (qsizetype mb : {10, 100})
        measure(mb, tmp.path());
    return 0;
}
