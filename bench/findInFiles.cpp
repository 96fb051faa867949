// Find in files: a plain word over a generated tree of about 200 MB (2000 files in 40 folders, the
// word in every 25th file), ours (the dialog's walk and search, case-sensitive as grep is) against
// `grep -rlF` and, when installed, `rg -lF`. The tree is read once before timing, so every side works
// from the page cache; median of 5 runs of each, taken in turns. Each side's list of files must be the
// files the generator put the word into.
// Then the user's search: a common word as a whole word over /usr/share, NUL bytes searched as the
// byte 7 (the option that reads binary files whole, as grep does), against `grep -rlwF` and, without
// case, `grep -rliF`, both in the C locale, whose word characters and case folding are the search's
// own (ASCII). Both sides must list the same files.
#include "BenchCommon.h"
#include "tools/uFindInFiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <atomic>
#include <random>

namespace {

// The files a peer lists, one full path a line, sorted.
QStringList runPeer(const QString& program, const QStringList& args) {
    QByteArray out;
    bench::runTool(program, args, {}, {}, &out);
    QStringList files = QString::fromUtf8(out).split('\n', Qt::SkipEmptyParts);
    files.sort();
    return files;
}

// The same in the C locale.
QStringList runPeerInC(const QString& program, const QStringList& args) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("LC_ALL", "C");
    p.setProcessEnvironment(env);
    p.start(program, args);
    p.waitForFinished(1800000);
    QStringList files = QString::fromUtf8(p.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    files.sort();
    return files;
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
    QStringList expected, expectedNoCase; // the files holding the word as written, and in any case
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
        const QString path = sub + QString("/f%1.txt").arg(i);
        // Every 25th file has the word as written, and every 25th after 12 it in capitals, which only
        // the case-folded search finds.
        if (i % 25 == 0) {
            text.insert(text.size() / 2, " needle ");
            expected << path;
            expectedNoCase << path;
        } else if (i % 25 == 12) {
            text.insert(text.size() / 3, " NeEdLe ");
            expectedNoCase << path;
        }
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly) || f.write(text) != text.size())
            return 1;
    }
    expected.sort();
    expectedNoCase.sort();

    TFindOptions o;
    o.Root = dir.path();
    o.Recurse = true;
    o.Text = "needle";
    o.CaseSensitive = true;
    QStringList found;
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
    QStringList peerFound;
    // Both sides' lists against the generated tree; the mismatch line where either differs.
    auto check = [&](const char* name, const QStringList& want, const char* peerName) {
        if (found != want) {
            const QByteArray d =
                QStringLiteral("ours %1 files, %2 expected").arg(found.size()).arg(want.size()).toUtf8();
            bench::reportMismatch(name, d.constData());
            return false;
        }
        if (peerFound != want) {
            const QByteArray d = QStringLiteral("%1 %2 files, %3 expected")
                                     .arg(peerName)
                                     .arg(peerFound.size())
                                     .arg(want.size())
                                     .toUtf8();
            bench::reportMismatch(name, d.constData());
            return false;
        }
        return true;
    };
    const QString root = dir.path();
    ours(); // warm the cache
    runPeer("grep", {"-rlF", "needle", root});

    const auto g = bench::interleaved(5, ours, [&] {
        peerFound = runPeer("grep", {"-rlF", "needle", root});
    });
    if (check("findInFiles", expected, "grep"))
        bench::report(
            "findInFiles", g.ours, g.peer,
            QStringLiteral("grep -rlF over a generated 200 MB tree, the same %1 files on both sides")
                .arg(expected.size())
                .toUtf8()
                .constData());
    if (!QStandardPaths::findExecutable("rg").isEmpty()) {
        const auto r = bench::interleaved(5, ours, [&] {
            peerFound = runPeer("rg", {"-lF", "needle", root});
        });
        if (check("findInFiles-rg", expected, "rg"))
            bench::report("findInFiles-rg", r.ours, r.peer,
                          QStringLiteral("rg -lF over the same tree, the same %1 files on both sides")
                              .arg(expected.size())
                              .toUtf8()
                              .constData());
    }
    // The dialog's default: case folded.
    o.CaseSensitive = false;
    const auto gi = bench::interleaved(5, ours, [&] {
        peerFound = runPeer("grep", {"-rliF", "needle", root});
    });
    if (check("findInFiles-nocase", expectedNoCase, "grep"))
        bench::report("findInFiles-nocase", gi.ours, gi.peer,
                      QStringLiteral("grep -rliF over the same tree, the same %1 files on both sides")
                          .arg(expectedNoCase.size())
                          .toUtf8()
                          .constData());

    // The user's search over /usr/share; the peer's list is the one to match.
    if (QFileInfo(QStringLiteral("/usr/share")).isDir()) {
        struct Share {
            const char* name;
            bool caseSensitive, wholeWords;
            const char* grepArgs;
        } const shares[] = {{"findInFiles-usrshare-words", true, true, "-rlwF"},
                            {"findInFiles-usrshare-nocase", false, false, "-rliF"}};
        for (const Share& sh : shares) {
            TFindOptions u;
            u.Root = QStringLiteral("/usr/share");
            u.Recurse = true;
            u.Text = QStringLiteral("the");
            u.CaseSensitive = sh.caseSensitive;
            u.WholeWords = sh.wholeWords;
            u.CheckBinaries = true;
            o = u;
            ours(); // warm the cache
            const QStringList peerArgs{QString::fromLatin1(sh.grepArgs), QStringLiteral("the"), u.Root};
            const auto us = bench::interleaved(5, ours, [&] { peerFound = runPeerInC("grep", peerArgs); });
            if (found != peerFound || found.isEmpty()) {
                const QByteArray d =
                    QStringLiteral("ours %1 files, grep %2").arg(found.size()).arg(peerFound.size()).toUtf8();
                bench::reportMismatch(sh.name, d.constData());
                continue;
            }
            bench::report(
                sh.name, us.ours, us.peer,
                QStringLiteral("LC_ALL=C grep %1 the /usr/share, NUL bytes searched on our side too; "
                               "the same %2 files on both sides")
                    .arg(QString::fromLatin1(sh.grepArgs))
                    .arg(found.size())
                    .toUtf8()
                    .constData());
        }
    }
    return 0;
}
