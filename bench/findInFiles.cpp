// Find in files: a plain word over a generated tree of about 200 MB (2000 files in 40 folders, the
// word in every 25th file), ours (the dialog's walk and search, case-sensitive as grep is) against
// `grep -rlF` and, when installed, `rg -lF`. The tree is read once before timing, so every side works
// from the page cache; median of 3 runs of each.
#include "BenchCommon.h"
#include "tools/uFindInFiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <atomic>
#include <random>

namespace {

int runPeer(const QString& program, const QStringList& args) {
    QProcess p;
    p.setStandardOutputFile(QProcess::nullDevice());
    p.start(program, args);
    p.waitForFinished(-1);
    return p.exitCode();
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    std::mt19937 rng(4711);
    static const char* const words[] = {"lorem", "ipsum",  "dolor",    "sit",    "amet",  "web",
                                        "seite", "inhalt", "function", "return", "value", "class"};
    const int files = 2000;
    const qsizetype fileSize = 100 * 1024;
    int withNeedle = 0;
    for (int i = 0; i < files; ++i) {
        const QString sub = dir.path() + QString("/d%1").arg(i % 40);
        QDir().mkpath(sub);
        QByteArray text;
        text.reserve(fileSize + 64);
        while (text.size() < fileSize) {
            for (int w = 0; w < 10; ++w) {
                text += words[rng() % 12];
                text += ' ';
            }
            text += "\r\n";
        }
        if (i % 25 == 0) {
            text.insert(text.size() / 2, " needle ");
            ++withNeedle;
        }
        QFile f(sub + QString("/f%1.txt").arg(i));
        if (!f.open(QIODevice::WriteOnly) || f.write(text) != text.size())
            return 1;
    }

    TFindOptions o;
    o.Root = dir.path();
    o.Recurse = true;
    o.Text = "needle";
    o.CaseSensitive = true;
    int found = 0;
    auto ours = [&] {
        TSearchFiles sf;
        found = 0;
        sf.OnRow = [&](const TFindRow&) { ++found; };
        std::atomic_bool stop{false};
        sf.Run(o, stop);
    };
    ours(); // warm the cache
    runPeer("grep", {"-rlF", "needle", dir.path()});
    const double t = bench::medianOf(3, ours);
    if (found != withNeedle)
        std::fprintf(stderr, "findInFiles: %d files found, %d expected\n", found, withNeedle);
    const double g = bench::medianOf(3, [&] { runPeer("grep", {"-rlF", "needle", dir.path()}); });
    bench::report("findInFiles", t, g, "grep -rlF over a generated 200 MB tree");
    if (!QStandardPaths::findExecutable("rg").isEmpty()) {
        const double r = bench::medianOf(3, [&] { runPeer("rg", {"-lF", "needle", dir.path()}); });
        bench::report("findInFiles-rg", t, r, "rg -lF over the same tree");
    }
    // The dialog's default: case folded.
    o.CaseSensitive = false;
    const double ti = bench::medianOf(3, ours);
    const double gi = bench::medianOf(3, [&] { runPeer("grep", {"-rliF", "needle", dir.path()}); });
    bench::report("findInFiles-nocase", ti, gi, "grep -rliF over the same tree");
    return 0;
}
