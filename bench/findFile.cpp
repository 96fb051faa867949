// File search: every C source and header below /usr (masks "*.h;*.c", case ignored, sub-folders),
// ours against `find /usr ( -iname '*.h' -o -iname '*.c' ) -xtype f` (files, and links to files, as
// ours finds them; folders are found only when asked for). Both walk the same page-cached tree after
// one warm-up run each; median of 5 runs of each, taken in turns. Both sides' lists of paths must be
// the same.
#include "BenchCommon.h"
#include "qfUnits/qfFindFile.h"

#include <QCoreApplication>
#include <QProcess>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QString root = QStringLiteral("/usr");
    QStringList ourFiles, peerFiles;
    auto ours = [&] {
        TqfFindFile ff;
        ff.Directory = root;
        ff.Filter = QStringLiteral("*.h;*.c");
        ff.Recurse = true;
        ff.Execute();
        ourFiles = ff.Files;
    };
    auto peer = [&] {
        QByteArray out;
        bench::runTool(QStringLiteral("find"),
                       {root, QStringLiteral("("), QStringLiteral("-iname"), QStringLiteral("*.h"),
                        QStringLiteral("-o"), QStringLiteral("-iname"), QStringLiteral("*.c"),
                        QStringLiteral(")"), QStringLiteral("-xtype"), QStringLiteral("f")},
                       {}, {}, &out);
        peerFiles = QString::fromUtf8(out).split('\n', Qt::SkipEmptyParts);
    };
    ours();
    peer();
    const auto t = bench::interleaved(5, ours, peer);
    ourFiles.sort();
    peerFiles.sort();
    if (ourFiles != peerFiles) {
        qsizetype i = 0;
        while (i < ourFiles.size() && i < peerFiles.size() && ourFiles[i] == peerFiles[i])
            ++i;
        const QByteArray d = QStringLiteral("ours %1 paths, find %2; first difference: %3 / %4")
                                 .arg(ourFiles.size())
                                 .arg(peerFiles.size())
                                 .arg(ourFiles.value(i), peerFiles.value(i))
                                 .toUtf8();
        bench::reportMismatch("findFile", d.constData());
        return 0;
    }
    bench::report(
        "findFile", t.ours, t.peer,
        QStringLiteral("find /usr ( -iname '*.h' -o -iname '*.c' ) -xtype f, the same %1 paths on both sides")
            .arg(ourFiles.size())
            .toUtf8()
            .constData());
    return 0;
}
