// File search: every C source and header below /usr (masks "*.h;*.c", case ignored, sub-folders),
// ours against `find /usr -iname '*.h' -o -iname '*.c'`. Both walk the same page-cached tree after
// one warm-up run each; median of 3 runs of each.
#include "BenchCommon.h"
#include "qfUnits/qfFindFile.h"

#include <QCoreApplication>
#include <QProcess>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QString root = QStringLiteral("/usr");
    qsizetype found = 0;
    auto ours = [&] {
        TqfFindFile ff;
        ff.Directory = root;
        ff.Filter = QStringLiteral("*.h;*.c");
        ff.Recurse = true;
        ff.Execute();
        found = ff.Files.size();
    };
    auto peer = [&] {
        QProcess p;
        p.setStandardOutputFile(QProcess::nullDevice());
        p.start(QStringLiteral("find"), {root, QStringLiteral("-iname"), QStringLiteral("*.h"), QStringLiteral("-o"),
                                        QStringLiteral("-iname"), QStringLiteral("*.c")});
        p.waitForFinished(-1);
    };
    ours();
    peer();
    std::fprintf(stderr, "findFile: %lld files\n", static_cast<long long>(found));
    bench::compare("findFile", 3, ours, peer, "find /usr -iname '*.h' -o -iname '*.c'");
    return 0;
}
