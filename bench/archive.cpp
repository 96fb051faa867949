// Archive codec speed beside gzip on the same source text, in the same run, the two sides in turns,
// file to file, each round trip checked. The peer is gzip at the fastest level whose file is no
// larger than ours (a slower level that packs tighter than we do would be another job); where even
// gzip -9 writes a larger file, gzip -9. Our coder codes large inputs on up to four threads, gzip on
// one: a second line compares with pigz at the same level on four threads.
#include "BenchCommon.h"
#include "export/HKCompress.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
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

bool runTool(const QStringList& args, const QString& in, const QString& out,
             const QString& program = QStringLiteral("gzip")) {
    QProcess p;
    p.setStandardInputFile(in);
    p.setStandardOutputFile(out);
    p.start(program, args);
    return p.waitForFinished(-1) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

QByteArray readFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Our side the way the archive uses the coder: from one file into another.
bool ourTool(bool compress, const QString& in, const QString& out) {
    QFile source(in), dest(out);
    if (!source.open(QIODevice::ReadOnly) || !dest.open(QIODevice::WriteOnly))
        return false;
    try {
        if (compress)
            CompressStream(source, dest);
        else
            DecompressStream(source, dest);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

void measure(qsizetype megabytes, const QString& tmp) {
    const QByteArray text = sourceText(megabytes * 1000 * 1000);
    const double mb = text.size() / 1e6;
    const QString plainFile = tmp + "/plain.txt", gzFile = tmp + "/plain.txt.gz", gzBack = tmp + "/gz.txt";
    const QString lzhFile = tmp + "/plain.lzh", lzhBack = tmp + "/lzh.txt";
    {
        QFile f(plainFile);
        f.open(QIODevice::WriteOnly);
        f.write(text);
    }

    // The level of the peer: the lowest whose file is no larger than ours.
    bool oursOk = ourTool(true, plainFile, lzhFile), peerOk = true;
    const qint64 ourSize = QFileInfo(lzhFile).size();
    int level = 1;
    QList<qint64> levelSizes;
    for (int l = 1; l <= 9; ++l) {
        peerOk &= runTool({"-" + QString::number(l), "-c"}, plainFile, gzFile);
        levelSizes << QFileInfo(gzFile).size();
    }
    while (level < 9 && levelSizes.at(level - 1) > ourSize)
        ++level;
    const QString levelArg = "-" + QString::number(level);

    constexpr int kRuns = 5;
    const bench::TimedPair c = bench::interleaved(
        kRuns, [&] { oursOk &= ourTool(true, plainFile, lzhFile); },
        [&] {
            peerOk &= runTool({levelArg, "-c"}, plainFile, gzFile);
        });
    // Unpacking 10 MB takes a few hundredths of a second: each timed run then unpacks five times on
    // each side, so that no run is shorter than a tenth of a second.
    const int rounds = megabytes < 100 ? 5 : 1;
    const bench::TimedPair d = bench::interleaved(
        kRuns,
        [&] {
            for (int i = 0; i < rounds; ++i)
                oursOk &= ourTool(false, lzhFile, lzhBack);
        },
        [&] {
            for (int i = 0; i < rounds; ++i)
                peerOk &= runTool({"-d", "-c"}, gzFile, gzBack);
        });
    // Both round trips give the text back, and our stream is what the in-memory coder makes.
    const QByteArray packed = readFile(lzhFile);
    if (!oursOk || readFile(lzhBack) != text || packed != lzh::compressWithLength(text)) {
        std::printf("bench archive_compress_%lldMB: RESULT MISMATCH (our round trip)\n",
                    (long long)megabytes);
        return;
    }
    if (!peerOk || readFile(gzBack) != text) {
        std::printf("bench archive_compress_%lldMB: RESULT MISMATCH (gzip round trip)\n",
                    (long long)megabytes);
        return;
    }
    const qint64 gzSize = QFileInfo(gzFile).size();
    const double ourRatio = 100.0 * double(packed.size()) / double(text.size());
    const double gzRatio = 100.0 * double(gzSize) / double(text.size());
    QStringList sizes;
    for (int l = 1; l <= 9; ++l)
        sizes << QStringLiteral("-%1 %2%").arg(l).arg(
            100.0 * double(levelSizes.at(l - 1)) / double(text.size()), 0, 'f', 2);
    std::printf(
        "bench archive_compress_%lldMB: ours=%.3f peer=%.3f ratio=%.2f (gzip %s -c, the fastest level "
        "whose file is no larger than ours; file to file, round trip checked; %.1f vs %.1f MB/s; size "
        "%.2f%% vs %.2f%% of input, size ratio %.3f; gzip sizes %s)\n",
        (long long)megabytes, c.ours, c.peer, c.ours / c.peer, qPrintable(levelArg), mb / c.ours, mb / c.peer,
        ourRatio, gzRatio, ourRatio / gzRatio, qPrintable(sizes.join(u' ')));
    std::printf(
        "bench archive_decompress_%lldMB: ours=%.3f peer=%.3f ratio=%.2f (gzip -d -c of the gzip %s file, "
        "file to file, output compared; %.1f vs %.1f MB/s of output; %d round(s) per timed run on each "
        "side)\n",
        (long long)megabytes, d.ours, d.peer, d.ours / d.peer, qPrintable(levelArg), mb * rounds / d.ours,
        mb * rounds / d.peer, rounds);
    std::fflush(stdout);

    // The same level on four threads, where pigz is installed (bench-deps).
    const QString pigzFile = tmp + "/plain.txt.pigz.gz", pigzBack = tmp + "/pigz.txt";
    bool pigzOk = runTool({levelArg, "-p", "4", "-c"}, plainFile, pigzFile, QStringLiteral("pigz"));
    if (!pigzOk) {
        std::printf("bench archive_compress_%lldMB_threads: no pigz (make bench-deps)\n",
                    (long long)megabytes);
        return;
    }
    const bench::TimedPair p = bench::interleaved(
        kRuns, [&] { oursOk &= ourTool(true, plainFile, lzhFile); },
        [&] {
            pigzOk &= runTool({levelArg, "-p", "4", "-c"}, plainFile, pigzFile, QStringLiteral("pigz"));
        });
    if (!oursOk || !pigzOk || !runTool({"-d", "-c"}, pigzFile, pigzBack) || readFile(pigzBack) != text ||
        readFile(lzhFile) != packed) {
        std::printf("bench archive_compress_%lldMB_threads: RESULT MISMATCH\n", (long long)megabytes);
        return;
    }
    std::printf(
        "bench archive_compress_%lldMB_threads: ours=%.3f peer=%.3f ratio=%.2f (pigz %s -p 4 -c, four "
        "threads as ours; file to file, its file read back by gzip -d and compared; size %.2f%% vs "
        "%.2f%% of input)\n",
        (long long)megabytes, p.ours, p.peer, p.ours / p.peer, qPrintable(levelArg), ourRatio,
        100.0 * double(QFileInfo(pigzFile).size()) / double(text.size()));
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
