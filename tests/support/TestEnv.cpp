/*
 * Moves the process's home, XDG and temporary folders into one private folder and builds the
 * tests' paths below it. setUp() has to run first, and before the application object exists, since
 * Qt chooses its platform plugin from the environment at that point. tempDir() and
 * programFolderCopy() build on the folder it creates, while the source and program folder paths
 * are fixed at build time.
 */
#include "TestEnv.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QUuid>
#include <cstdlib>
#include <memory>

namespace {
// Null until setUp() has run; destroyed at normal process exit, which deletes the folder and its
// contents.
std::unique_ptr<QTemporaryDir> g_home;
}

namespace TestEnv {

void setUp() {
    if (g_home)
        return;
    // tempPath() is read while TMPDIR is still the caller's; it is redirected further down.
    g_home = std::make_unique<QTemporaryDir>(QDir::tempPath() + "/lorvin-test-XXXXXX");
    const QString h = g_home->path();
    QDir().mkpath(h + "/.config");
    QDir().mkpath(h + "/.local/share");
    QDir().mkpath(h + "/.cache");
    QDir().mkpath(h + "/runtime");
    // Owner-only access, as the XDG rules require of a runtime folder.
    QFile::setPermissions(h + "/runtime", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // The temporary folder too: the program keeps its own folder there per user (its upload copies,
    // for one, removed once stored), which tests running side by side would otherwise share.
    QDir().mkpath(h + "/tmp");
    setenv("TMPDIR", qPrintable(h + "/tmp"), 1);
    setenv("HOME", qPrintable(h), 1);
    setenv("XDG_CONFIG_HOME", qPrintable(h + "/.config"), 1);
    setenv("XDG_DATA_HOME", qPrintable(h + "/.local/share"), 1);
    setenv("XDG_CACHE_HOME", qPrintable(h + "/.cache"), 1);
    setenv("XDG_RUNTIME_DIR", qPrintable(h + "/runtime"), 1);
    setenv("LORVIN_TESTING", "1", 1);
    // A platform set by the caller stays, so a run can use a real display.
    if (!getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 1);
    setenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu", 1);
}

QString home() {
    return g_home ? g_home->path() : QString();
}
QString sourceDir() {
    return QStringLiteral(LORVIN_SOURCE_DIR);
}
QString appDir() {
    return QStringLiteral(LORVIN_APPDIR);
}
QString dataFile(const QString& rel) {
    return sourceDir() + "/tests/data/" + rel;
}

QString tempDir() {
    const QString d = home() + "/t-" + QUuid::createUuid().toString(QUuid::WithoutBraces);
    QDir().mkpath(d);
    return d;
}

QString programFolderCopy(bool withPrograms) {
    const QString src = appDir();
    const QString dst = tempDir() + "/Lorvin";
    QDir().mkpath(dst);
    QDirIterator it(src, QDir::Files | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString f = it.next();
        const QString rel = f.mid(src.size());
        // mid(1) skips the leading slash: an executable "/run" counts as a program, "/sub/run"
        // does not.
        const bool program = QFileInfo(f).isExecutable() && !rel.mid(1).contains('/');
        // A log left by an earlier run is no shipped file.
        if ((program && !withPrograms) || rel == QLatin1String("/Errors.log"))
            continue;
        const QString target = dst + rel;
        // QFile::copy() does not create missing folders.
        QDir().mkpath(QFileInfo(target).path());
        QFile::copy(f, target);
        QFile::setPermissions(target, QFile::permissions(f));
    }
    return dst;
}

} // namespace TestEnv
