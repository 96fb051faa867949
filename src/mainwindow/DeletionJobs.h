#pragma once
#include <QString>
#include <QStringList>

// Temporary files the program still has to delete (a batch file of the Java tool, files of a preview
// run). The list is the process-wide DeletionJobs (sorted, no duplicates); whatever could not be deleted
// by the shut-down is kept in DeleteJobsFile and tried again at the next start.
//
// Only regular files inside the program's own temporary folders (GetTempDir() and AppDir/temp, and
// their sub-folders) are ever deleted: the jobs file is plain text in the user's data folder, and a
// job naming anything else - a folder, a link, a file elsewhere - must never make the program delete
// it. Such a job is dropped from the list without touching the file.

// Adds `path` to the jobs. Returns true.
bool AddDeletionJob(const QString& path);
// Walks the jobs from the end: a job whose file is gone or could be deleted leaves the list, a job
// outside the temporary folders leaves it untouched, a file that cannot be deleted stays. Returns true
// when jobs existed and every one left the list.
bool RunDeletionJobs();
// Replaces the jobs by the lines of `file` when it exists (blank lines skipped).
void LoadDeletionJobs(const QString& file);
// Writes the jobs to `file` (one a line, CR LF), replacing it as a whole; failures are ignored.
void SaveDeletionJobs(const QString& file);

// Whether `path` is a regular file (not a link) inside one of the temporary folders.
bool IsOwnTemporaryFile(const QString& path);
// The temporary folders whose files deletion jobs may delete (canonical, existing ones only).
QStringList OwnTemporaryFolders();

// How a deletion job deletes its file, a service of LorvinCommands::ProgramServices(); while nobody
// provides one the file is removed from the disk (a test provides a removal that fails).
class IDeletionRemover {
public:
    virtual ~IDeletionRemover() = default;
    // Deletes one file; whether it is gone.
    virtual bool Remove(const QString& path) = 0;
};
