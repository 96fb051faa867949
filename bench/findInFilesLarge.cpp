// Find in files over a generated tree of 2 GB: three files of 500 MB and 5,000 files of 100 KB, the
// word near the end of one large file and in every 25th small file. Ours (the dialog's walk and
// search, case-sensitive as grep is) against `grep -rlF`; both read every byte (no large file has the
// word before its end). The tree is read once before timing, so both sides work from the page cache;
// median of 5 runs of each, taken in turns. Each side's list of files must be the generated one.
// A second line compares the memory: how much our resident set grows over its idle size during a
// search, against grep's largest resident set.
#include "BenchCommon.h"
#include "tools/uFindInFiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include <atomic>
#include <fstream>
#include <random>
#include <string>
#include <sys/resource.h>

namespace {

// A field of /proc/self/status in kilobytes (VmRSS, VmHWM).
long statusKb(const char* field) {
    std::ifstream in("/proc/self/status");
    std::string line;
    const std::string key = std::string(field) + ":";
    while (std::getline(in, line))
        if (line.rfind(key, 0) == 0)
            return std::stol(line.substr(key.size()));
    return -1;
}

QByteArray textBlock(std::mt19937& rng, qsizetype size) {
    static const char* const words[] = {"lorem", "ipsum",  "dolor",    "sit",    "amet",  "web",
                                        "seite", "inhalt", "function", "return", "value", "class"};
    QByteArray text;
    text.reserve(size + 128);
    while (text.size() < size) {
        for (int w = 0; w < 10; ++w) {
            text += words[rng() % 12];
            text += ' ';
        }
        text += "\r\n";
    }
    text.truncate(size);
    return text;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    std::mt19937 rng(4711);
    QStringList expected;
    // Three large files of 500 MB, written as one 1 MB block over and over.
    const QByteArray block = textBlock(rng, 1 << 20);
    for (int i = 0; i < 3; ++i) {
        const QString path = dir.path() + QString("/large%1.txt").arg(i);
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly))
            return 1;
        for (int mb = 0; mb < 500; ++mb)
            if (f.write(block) != block.size())
                return 1;
        if (i == 1) {
            f.write("\r\nthe needle near the end\r\n");
            expected << path;
        }
    }
    // 5,000 files of 100 KB in 50 folders.
    const QByteArray small = textBlock(rng, 100 * 1024);
    for (int i = 0; i < 5000; ++i) {
        const QString sub = dir.path() + QString("/d%1").arg(i % 50);
        QDir().mkpath(sub);
        QByteArray text = small;
        text.replace((i * 7919) % (text.size() - 64), 6, i % 25 == 0 ? "needle" : "nadel_");
        const QString path = sub + QString("/f%1.txt").arg(i);
        if (!bench::writeBytes(path, text))
            return 1;
        if (i % 25 == 0)
            expected << path;
    }
    expected.sort();

    TFindOptions o;
    o.Root = dir.path();
    o.Recurse = true;
    o.Text = "needle";
    o.CaseSensitive = true;
    QStringList found, peerFound;
    auto ours = [&] {
        TSearchFiles sf;
        found.clear();
        sf.OnRow = [&](const TFindRow& row) {
            if (row.Hits > 0)
                found << row.Path;
        };
        std::atomic_bool stop{false};
        sf.Run(o, stop);
        found.sort();
    };
    auto peer = [&] {
        QByteArray out;
        bench::runTool("grep", {"-rlF", "needle", dir.path()}, {}, {}, &out);
        peerFound = QString::fromUtf8(out).split('\n', Qt::SkipEmptyParts);
        peerFound.sort();
    };
    ours(); // warm the cache
    peer();

    const long idleKb = statusKb("VmRSS");
    {
        std::ofstream reset("/proc/self/clear_refs");
        reset << "5"; // the peak resident size starts again from now
    }
    const auto t = bench::interleaved(5, ours, peer);
    const long peakKb = statusKb("VmHWM");
    struct rusage children {};
    ::getrusage(RUSAGE_CHILDREN, &children);

    if (found != expected || peerFound != expected) {
        const QByteArray d = QStringLiteral("ours %1 files, grep %2, %3 expected")
                                 .arg(found.size())
                                 .arg(peerFound.size())
                                 .arg(expected.size())
                                 .toUtf8();
        bench::reportMismatch("findInFiles-2GB", d.constData());
        return 0;
    }
    bench::report(
        "findInFiles-2GB", t.ours, t.peer,
        QStringLiteral("grep -rlF over a generated 2 GB tree with three files of 500 MB, the same %1 "
                       "files on both sides")
            .arg(expected.size())
            .toUtf8()
            .constData());
    const QByteArray what =
        QStringLiteral("megabytes, not seconds: our resident set's growth over its idle %1 MB "
                       "during the search, against grep's largest resident set (as getrusage counts it for a "
                       "child, with the pages it shares with the forking parent before exec)")
            .arg(idleKb / 1024.0, 0, 'f', 1)
            .toUtf8();
    bench::report("findInFiles-2GB-memory", (peakKb - idleKb) / 1024.0, children.ru_maxrss / 1024.0,
                  what.constData());
    return 0;
}
