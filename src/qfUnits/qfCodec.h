#pragma once
#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

// The program's 8-bit text is Windows-1252. Every text file Lorvin reads or writes passes through
// these helpers, so the code page is decided in one place.
//
// Two kinds of text file:
// - the program's own files (INI stores, .dat lists, projects, language files, the error log) are
//   written in Windows-1252 when every character fits (so they stay byte-compatible with older files),
//   else in UTF-8 with a byte-order mark; they are read as UTF-8 when they start with the mark, else
//   as Windows-1252 (readTextFile / writeTextFile / decodeOwn / encodeOwn);
// - documents remember how they were read (detectEncoding / detectLineBreaks) and are written back the
//   same way; the editor layer does the byte conversions.
namespace qfCodec {

// Bytes in Windows-1252 -> QString. All 256 byte values map to a character and back.
QString decode(const QByteArray& bytes);

// QString -> Windows-1252 bytes. Characters the code page cannot hold become '?'; `lossless`
// (when given) tells whether every character survived.
QByteArray encode(const QString& text, bool* lossless = nullptr);

// True when every character of `text` has a Windows-1252 byte.
bool canEncode(const QString& text);

// The Windows-1252 byte of a character, or -1 when the code page has none.
int windows1252Byte(char32_t c);

// Split text at CR LF, LF or lone CR. A trailing line break does not add an empty last line.
QStringList splitLines(const QString& text);

// Normalises every line break of `text` to CR LF.
QString toCrLf(const QString& text);

// ---- The program's own files --------------------------------------------------------------------

// The UTF-8 byte-order mark.
inline const QByteArray& utf8Bom() {
    static const QByteArray bom("\xEF\xBB\xBF");
    return bom;
}
// Bytes of one of the program's files -> text: UTF-8 after a byte-order mark (the mark dropped),
// anything else Windows-1252.
QString decodeOwn(const QByteArray& bytes);
// Text -> bytes of one of the program's files: Windows-1252 when every character fits, else the
// byte-order mark and UTF-8. Nothing is ever lost.
QByteArray encodeOwn(const QString& text);

// Reads at most `maxBytes` + 1 bytes of a file (so a caller can tell a file over its limit). False,
// with the system's reason in `error`, when the file cannot be opened or read. Every reader of the
// program's own files goes through here, so tests can inject a failing read (SetReadFailureProbe).
bool readFileBytes(const QString& path, qint64 maxBytes, QByteArray& bytes, QString* error = nullptr);
// Tests: a probe that returns true for a path makes readFileBytes fail on it ("cannot be read"), as a
// file without read permission would for a normal user. Returns the previous probe.
using TReadFailureProbe = std::function<bool(const QString& path)>;
TReadFailureProbe SetReadFailureProbe(TReadFailureProbe probe);

// Reads a whole file of the program's own as text (see decodeOwn). Returns false (and leaves `text`
// empty) when the file cannot be opened; `error` then holds the system's reason.
bool readTextFile(const QString& path, QString& text, QString* error = nullptr);

// Writes `text` as one of the program's files (see encodeOwn) through writeFileBytes. With `crlf`
// every line break (CR LF, LF or CR) is written as CR LF.
bool writeTextFile(const QString& path, const QString& text, bool crlf, QString* error = nullptr);

// The bytes that append `text` to one of the program's files in the form it has: UTF-8 after a
// byte-order mark; else Windows-1252 when the text fits (an empty or missing file gets the mark and
// UTF-8 when it does not). False when the file holds Windows-1252 text and `text` does not fit: the
// caller then rewrites the whole file (writeTextFile), which turns it into UTF-8.
bool appendBytesFor(const QString& path, const QString& text, QByteArray& bytes);

// What a file was when the program read or wrote it: enough to tell later whether another program
// has changed it since.
struct TFileStamp {
    bool valid = false;
    qint64 size = -1; // with `valid`: the file did not exist
    qint64 mtimeNs = 0;
    quint64 device = 0;
    quint64 inode = 0;
    // The hash of the bytes, kept only where a change could leave size and time as they were: a file
    // modified within the file system's time resolution of the moment it was read.
    QByteArray hash;
    bool racy = false; // modified so recently that the hash has to decide
};
// The hash a stamp keeps of a file's bytes, taken piece by piece as they are read or written. It only
// has to tell another program's change from none, never to stand up to a forger (who could as well
// set the file's time back): a fast 128-bit hash.
class TContentHash {
public:
    TContentHash();
    ~TContentHash();
    TContentHash(const TContentHash&) = delete;
    TContentHash& operator=(const TContentHash&) = delete;
    void add(const char* data, qsizetype size);
    QByteArray result() const;
    static QByteArray of(const QByteArray& bytes);

private:
    void* m_state;
};

// The stamp of a file as it is now, `bytes` being what was just read from it or written to it (the
// hash is taken from them where it is needed). An invalid stamp when the file does not exist.
TFileStamp stampOf(const QString& path, const QByteArray& bytes);
// The same for a file open as `fd`, taken before its bytes are read (so a change during the read shows
// later): TakeHash then adds the hash of the bytes read where the stamp needs one.
TFileStamp stampOfOpenFile(int fd);
void TakeHash(TFileStamp& stamp, const QByteArray& bytes);
// Whether the file differs from the stamp: another size or modification time, another file under the
// name, or (where the stamp holds a hash) other bytes. A file that is gone has changed; an invalid
// stamp (nothing known) never reports a change.
bool changedSince(const QString& path, const TFileStamp& stamp);

// How a write went.
struct TWriteReport {
    QString error;         // the system's reason ("No space left on device") when it failed
    bool noBackup = false; // refused: the file had to be written in place and no backup copy could be made
    bool inPlace = false;  // the file was written in place (after a backup copy)
    TFileStamp stamp;      // the file as written
};

// Replaces a file's contents as a whole, so that the old or the new contents are there afterwards,
// never a mix, and the file stays the same file for everyone else:
// - a symbolic link is followed: its target is written, the link stays;
// - normally a new file in the same folder takes the old one's place once complete and synced; it
//   gets the old file's owner, group and mode first;
// - a file with more than one hard link, one whose owner, group or mode a new file could not take,
//   and one in a folder that takes no new file (or no new inode: full, quota) is written in place:
//   first a backup copy (beside the file, else in the backup folder), synced; then the bytes; the
//   backup is removed once the file is synced. A write that fails puts the backup back; one that is
//   killed leaves the backup, offered back at the next start (leftoverBackups). Without a backup the
//   file is not touched (report.noBackup);
// - a file that does not exist yet is made with the usual mode (0666 less the umask).
bool writeFileBytes(const QString& path, const QByteArray& bytes, TWriteReport& report);
bool writeFileBytes(const QString& path, const QByteArray& bytes, QString* error = nullptr);

// A file's bytes handed out piece by piece while they are written: each call gives the next piece,
// valid up to the next call; an empty one ends the file. A source is read once, from its start.
using TByteSource = std::function<QByteArrayView()>;
// writeFileBytes for bytes made while they are written (a large document converted a piece at a
// time), so that no copy of the whole file is ever held. The same file operations in the same order;
// a source that throws fails the write like a full disk would, the old file kept.
bool writeFileStream(const QString& path, const TByteSource& source, TWriteReport& report);

// Where backups go that cannot be made beside their file (normally DataDir/Backups); empty: none.
void SetBackupFolder(const QString& folder);
QString BackupFolder();
// The backup copy a write in place makes beside `path`.
QString besideBackupName(const QString& path);
// A backup left behind by a write that did not finish: the file and its backup copy.
struct TLeftoverBackup {
    QString file;
    QString backup;
};
// Backups left by unfinished writes in place whose copy differs from the file (an identical one is
// removed on the way). Found through the records in the backup folder and beside `alsoCheck`.
QList<TLeftoverBackup> leftoverBackups(const QStringList& alsoCheck = {});
// Puts a backup back into its file (in place) and removes it; false with the reason when it cannot.
bool restoreBackup(const TLeftoverBackup& b, QString* error = nullptr);
// Removes a backup and its record.
void discardBackup(const TLeftoverBackup& b);

// Tests: an error number that the data write of a file is to fail with (ENOSPC for a full disk), or 0.
using TWriteFailureProbe = std::function<int(const QString& path)>;
TWriteFailureProbe SetWriteFailureProbe(TWriteFailureProbe probe);

// Whether a new file can be created in `folder`. Tests replace it to inject a folder the user may not
// write to (they run as the superuser, for whom every folder is writable). Returns the previous probe;
// an empty function restores the real check.
using TFolderWritableProbe = std::function<bool(const QString& folder)>;
TFolderWritableProbe SetFolderWritableProbe(TFolderWritableProbe probe);

// ---- Documents ------------------------------------------------------------------------------------

// How a document's bytes are encoded.
enum class TTextEncoding {
    Windows1252, // every file that is no valid UTF-8
    Utf8,        // valid UTF-8 (pure ASCII included), no byte-order mark; new documents
    Utf8Bom,     // starts with the UTF-8 byte-order mark
};
// How a document's lines end.
enum class TLineBreaks {
    None,  // no line break at all
    Lf,    // every break LF
    CrLf,  // every break CR LF
    Mixed, // more than one kind, or lone CR
};

// A byte-order mark -> Utf8Bom; valid UTF-8 (pure ASCII included) -> Utf8; else Windows1252.
TTextEncoding detectEncoding(const char* data, qsizetype size);
inline TTextEncoding detectEncoding(const QByteArray& b) {
    return detectEncoding(b.constData(), b.size());
}
// True when the bytes are well-formed UTF-8 (no overlong forms, surrogates or values past U+10FFFF).
bool isValidUtf8(const char* data, qsizetype size);
TLineBreaks detectLineBreaks(const char* data, qsizetype size);
inline TLineBreaks detectLineBreaks(const QByteArray& b) {
    return detectLineBreaks(b.constData(), b.size());
}
// The line break a document of this style is written with: CR LF for all-CR-LF and mixed documents
// (those are asked about first), else LF, the platform's line break.
inline bool writesLf(TLineBreaks b) {
    return b == TLineBreaks::Lf || b == TLineBreaks::None;
}
// The character set a document's text declares near its start (`<meta charset>`, the Content-Type
// meta, `<?xml encoding=?>`, `@charset`), lower case; empty when it declares none.
QString declaredCharset(const QString& text);
// The encoding a declared character set is written in: UTF-8, or Windows-1252 for it and the sets a
// browser reads as it (ISO-8859-1, ASCII). False for a set the program does not write.
bool encodingForCharset(const QString& charset, TTextEncoding& encoding);

// Short names for logs and the status line ("Windows-1252", "UTF-8", "UTF-8 BOM"; "LF", "CR LF", ...).
QString encodingName(TTextEncoding e);
QString lineBreaksName(TLineBreaks b);

} // namespace qfCodec
