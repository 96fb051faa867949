#pragma once
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

// What a find-in-files run looks for.
struct TFindOptions {
    QString Root;          // folder to walk
    bool Recurse = false;  // also its sub-folders
    QString Masks = "*.*"; // ";"-separated; "*.*" matches every name
    bool MasksCaseSensitive = false;
    bool UseDates = false; // changed after `After` and before `Before`
    QDateTime After, Before;
    bool UseMinSize = false, UseMaxSize = false;
    std::int64_t MinSize = 0, MaxSize = 0; // bytes
    QString Text;                          // empty: list every file the walk finds
    bool CaseSensitive = false, WholeWords = false, RegExpr = false;
    bool CheckBinaries = false; // NUL bytes become the byte 7 (else the text ends at the first NUL)
    bool SkipBinaries = false;  // with CheckBinaries: a file holding NUL is skipped
};

// One row of the result: a file with hits (or a message).
struct TFindRow {
    QString Path;          // full path (for showing)
    QByteArray NativePath; // the same path as the file system has it (names need not be UTF-8)
    std::int64_t Hits = 0;
    QString FirstHit;        // "line,column:text" (the line's first 256 characters), "0,0:" without a match
    QString Message;         // "Datei nicht gefunden.", "EXCEPTION: ..." (then shown instead of the folder)
    bool Unsearched = false; // the file could not be read (Message says why)
};

// What is wrong with the options before any file is read (an invalid regular expression), or empty.
QString FindOptionsError(const TFindOptions& options);

// The size limits in bytes: spin value times 1, 1024 or 1048576 by unit index, without wrapping.
std::int64_t SizeLimitBytes(std::int64_t value, int unitIndex);
// The mask text as the dialog takes it: every "; " becomes ";"; an empty text is "*.*".
QString NormaliseMasks(const QString& masks);
// File bytes as text, the way the editor decodes them: a UTF-8 byte-order mark or valid UTF-8 with
// non-ASCII bytes is UTF-8, anything else Windows-1252.
QString DecodeFileText(const QByteArray& bytes);

// The folder walk and the search of each found file. Run() walks in the calling thread and hands
// the files to worker threads (one per processor unless `Threads` says otherwise); the rows come back
// through OnRow in the calling thread and in walk order, whatever order the workers finish in, so a
// run lists the same rows in the same order as a search of one file after the other. `stop` is
// checked between files and while searching a long one.
// Regular files only: symbolic links, FIFOs, sockets and devices are neither read nor entered.
// Files are read in blocks, never whole, so memory stays small whatever their size; a file that
// cannot be read gets a row saying why and the walk goes on. Options with an error (see
// FindOptionsError) search nothing: Error() then says why.
class TSearchFiles {
public:
    TSearchFiles();
    ~TSearchFiles();

    std::function<void(const QString& folder)> OnFolder; // a folder is entered
    std::function<void(const TFindRow& row)> OnRow;      // a file with hits, or with a message
    int Threads = 0; // threads searching files: 0 one per processor, 1 only the calling thread

    void Run(const TFindOptions& options, const std::atomic_bool& stop);

    std::int64_t Files() const { return m_files; }     // files searched (found by the walk)
    std::int64_t Folders() const { return m_folders; } // folders entered
    std::int64_t Hits() const { return m_hits; }
    std::int64_t Unsearched() const { return m_unsearched; } // files that could not be read
    const QString& Error() const { return m_error; }

    // Searches one file as a run does (public for tests); false when it gives no row.
    bool SearchFile(const QString& path, const TFindOptions& options, const std::atomic_bool& stop,
                    TFindRow& row);
    bool SearchFile(const QByteArray& nativePath, const TFindOptions& options, const std::atomic_bool& stop,
                    TFindRow& row);

private:
    class TFileSearch; // the search of one file and what it keeps between files
    class TPool;
    void walk(const QByteArray& dir, const TFindOptions& o, const std::atomic_bool& stop, TPool* pool);
    bool wanted(const char* name, const QByteArray& path, const TFindOptions& o) const;
    void count(bool gives, const TFindRow& row);

    std::int64_t m_files = 0, m_folders = 0, m_hits = 0, m_unsearched = 0;
    QString m_error;
    QStringList m_masks;
    bool m_everyName = false; // a mask matches every name
    QByteArray m_preparedFor; // the options m_single was made for
    std::unique_ptr<TFileSearch> m_single;
};
