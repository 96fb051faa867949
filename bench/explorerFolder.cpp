// The explorer's file list on a folder of 10,000 files, with a user icon folder present (the
// program's association step writes one below $XDG_DATA_HOME/icons), against
// `ls -l --color=always` of the same folder into a file.
//
// Ours: the explorer goes to the folder (tree and list, as a click on the folder does) and is timed
// until the list holds every file, the tree has read the folder and the list has been drawn. Each of
// our runs shows a folder the explorer has not seen yet (a fresh copy of the same names), so no run
// profits from the one before. Median of 5 runs of each side, taken in turns; both sides must list
// the same names.
#include "BenchCommon.h"
#include "BenchMainWindow.h"
#include "mainwindow/ui/ExplorerFolderModel.h"
#include "mainwindow/ui/TaskPanelExplorer.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QIcon>
#include <QListWidget>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTreeView>

namespace {

constexpr int kFiles = 10000;

QStringList makeFolder(const QString& folder) {
    static const char* const kinds[] = {"html", "css", "php", "js", "txt", "xml", "inc", "py"};
    QDir().mkpath(folder);
    QStringList names;
    for (int i = 0; i < kFiles; ++i) {
        const QString name =
            QStringLiteral("file%1.").arg(i, 5, 10, QLatin1Char('0')) + QLatin1String(kinds[i % 8]);
        QFile f(folder + u'/' + name);
        if (f.open(QIODevice::WriteOnly))
            f.write("<p>x</p>\n");
        names << name;
    }
    return names;
}

} // namespace

int main(int argc, char** argv) {
    bench::useOffscreen();
    QTemporaryDir home;
    qputenv("XDG_DATA_HOME", (home.path() + "/.local/share").toUtf8());
    QDir().mkpath(home.path() + "/.local/share/icons/hicolor/48x48/mimetypes");
    QApplication app(argc, argv);
    // The icon theme a desktop would use, where it is installed.
    if (QIcon::themeName().isEmpty() || QIcon::themeName() == QLatin1String("hicolor"))
        for (const char* theme : {"Adwaita", "breeze", "gnome"})
            if (QFileInfo::exists(QStringLiteral("/usr/share/icons/") + QLatin1String(theme))) {
                QIcon::setThemeName(QLatin1String(theme));
                break;
            }

    bench::MainWindow window;
    TTaskPanelExplorer* explorer = TaskPanelExplorer(MainForm);
    if (explorer)
        explorer->ActivateExplorer(); // as the window's first show does; nothing when done already
    if (!explorer || !explorer->Tree()->isEnabled()) {
        bench::reportMismatch("explorerFolder", "the explorer did not start");
        return 0;
    }
    auto* model = qobject_cast<TExplorerFolderModel*>(explorer->Tree()->model());
    QString loadedDir;
    QObject::connect(model, &TExplorerFolderModel::directoryLoaded, [&](const QString& d) { loadedDir = d; });

    const QString peerFolder = window.path() + "/peer";
    QStringList expected = makeFolder(peerFolder);
    expected.sort();
    const QString listing = window.path() + "/ls.txt";

    int run = 0;
    QStringList ourNames;
    auto ours = [&]() -> double {
        const QString folder = window.path() + QStringLiteral("/ours%1").arg(run++);
        makeFolder(folder);
        explorer->BrowseTo(QDir::homePath());
        QCoreApplication::processEvents();
        loadedDir.clear();
        QElapsedTimer t;
        t.start();
        explorer->BrowseTo(folder);
        bench::waitFor([&] { return loadedDir == folder && explorer->List()->count() == kFiles; }, 5);
        explorer->List()->repaint();
        explorer->Tree()->repaint();
        QCoreApplication::processEvents();
        const double s = t.nsecsElapsed() / 1e9;
        ourNames.clear();
        for (int i = 0; i < explorer->List()->count(); ++i)
            ourNames << explorer->List()->item(i)->text();
        return s;
    };
    auto peer = [&]() -> double {
        QElapsedTimer t;
        t.start();
        bench::runTool(QStringLiteral("ls"),
                       {QStringLiteral("-l"), QStringLiteral("--color=always"), peerFolder}, {}, listing);
        return t.nsecsElapsed() / 1e9;
    };
    const bench::TimedPair t = bench::alternating(5, ours, peer);

    // ls -l: a "total" line, then one line per file ending in its name (coloured).
    QFile f(listing);
    QStringList peerNames;
    if (f.open(QIODevice::ReadOnly)) {
        static const QRegularExpression colour(QStringLiteral("\x1b\\[[0-9;]*m"));
        for (QString line : QString::fromUtf8(f.readAll()).split(u'\n', Qt::SkipEmptyParts)) {
            line.remove(colour);
            if (line.startsWith(QLatin1String("total")))
                continue;
            peerNames << line.section(u' ', -1);
        }
    }
    ourNames.sort();
    peerNames.sort();
    if (ourNames != expected || peerNames != expected) {
        const QByteArray d = QStringLiteral("ours %1 names, ls %2, expected %3")
                                 .arg(ourNames.size())
                                 .arg(peerNames.size())
                                 .arg(expected.size())
                                 .toUtf8();
        bench::reportMismatch("explorerFolder", d.constData());
        return 0;
    }
    bench::report(
        "explorerFolder", t.ours, t.peer,
        QStringLiteral("ls -l --color=always of the same %1 files into a file, the same names on both sides")
            .arg(kFiles)
            .toUtf8()
            .constData());
    return 0;
}
