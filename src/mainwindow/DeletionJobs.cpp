/*
 * Deletes leftover temporary files from a job list that can be saved and loaded, and leaves files
 * outside the program's temporary folders alone. Paths enter the global DeletionJobs through
 * AddDeletionJob or LoadDeletionJobs. RunDeletionJobs puts existing paths through
 * IsOwnTemporaryFile before removal, and SaveDeletionJobs writes what is left. A successful load
 * replaces the list, so it has to come before new jobs are added.
 */
#include "mainwindow/DeletionJobs.h"

#include "mainwindow/AppGlobals.h"
#include "qfUnits/Services.h"
#include "qfUnits/qfCodec.h"
#include "qfUnits/qfSomeFunctions.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {
bool removeFile(const QString& path) {
    if (IDeletionRemover* remover = LorvinCommands::ProgramServices().Get<IDeletionRemover>())
        return remover->Remove(path);
    // A file that has already vanished counts as deleted, although QFile::remove fails for it.
    return QFile::remove(path) || !QFileInfo::exists(path);
}

// Canonical form of an existing folder, empty otherwise.
QString canonicalFolder(const QString& folder) {
    if (folder.isEmpty())
        return {};
    const QFileInfo fi(folder);
    return fi.isDir() ? fi.canonicalFilePath() : QString();
}
} // namespace

QStringList OwnTemporaryFolders() {
    QStringList out;
    for (const QString& f : {GetTempDir(), AppDir.isEmpty() ? QString() : AppDir + QStringLiteral("/temp")}) {
        const QString c = canonicalFolder(f);
        // The file-system root can never count as a temporary folder.
        if (!c.isEmpty() && c != QLatin1String("/") && !out.contains(c))
            out << c;
    }
    return out;
}

bool IsOwnTemporaryFile(const QString& path) {
    if (path.isEmpty())
        return false;
    const QFileInfo fi(path);
    // isFile() follows links, so a link to a regular file would pass without the separate link
    // test.
    if (fi.isSymLink() || !fi.isFile())
        return false;
    // The folder holding the file, with every link resolved: "temp/../x" or a linked sub-folder must
    // not lead out of the temporary folders.
    const QString folder = QFileInfo(fi.absolutePath()).canonicalFilePath();
    if (folder.isEmpty())
        return false;
    for (const QString& root : OwnTemporaryFolders()) {
        // The added slash keeps a sibling out: with root "/tmp/a", the folder "/tmp/ab" does not
        // match.
        if (folder == root || folder.startsWith(root + QLatin1Char('/')))
            return true;
    }
    return false;
}

bool AddDeletionJob(const QString& path) {
    AddSortedUnique(DeletionJobs, path);
    return true;
}

bool RunDeletionJobs() {
    const bool hadJobs = !DeletionJobs.isEmpty();
    // Going backwards, a removal shifts only entries already visited.
    for (qsizetype i = DeletionJobs.size() - 1; i >= 0; --i) {
        const QString path = DeletionJobs.at(i);
        const QFileInfo fi(path);
        // exists() is false for a dangling link; the second test passes such a job on to the
        // ownership check, which drops it.
        if (!fi.exists() && !fi.isSymLink()) {
            DeletionJobs.removeAt(i);
            continue;
        }
        if (!IsOwnTemporaryFile(path)) {
            // Not ours to delete: forget the job, leave the file alone.
            DeletionJobs.removeAt(i);
            continue;
        }
        if (removeFile(path))
            DeletionJobs.removeAt(i);
    }
    return hadJobs && DeletionJobs.isEmpty();
}

void LoadDeletionJobs(const QString& file) {
    if (!QFileInfo(file).isFile())
        return;
    QString text;
    if (!qfCodec::readTextFile(file, text))
        return;
    // Cleared only after a successful read, so a missing or unreadable file leaves the current
    // jobs in place.
    DeletionJobs.clear();
    for (const QString& line : qfCodec::splitLines(text)) {
        if (!line.trimmed().isEmpty())
            AddSortedUnique(DeletionJobs, line);
    }
}

void SaveDeletionJobs(const QString& file) {
    QString text;
    for (const QString& p : DeletionJobs)
        text += p + QStringLiteral("\r\n");
    qfCodec::writeTextFile(file, text, true);
}
