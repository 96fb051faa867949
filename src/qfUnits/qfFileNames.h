#pragma once
#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

class QFile;

// File names on Linux are bytes, usually but not always UTF-8. Inside the program a name is a QString;
// a byte of the name that is not part of valid UTF-8 is kept as one character of its own, U+DC80 to
// U+DCFF (a lone low surrogate, which valid UTF-8 never decodes to), so every name converts back to
// exactly the bytes it came from. Qt's own file functions would turn such a byte into U+FFFD and miss
// the file, so code that must reach every file the user can name (the command line, the open
// documents, the recent-file lists) goes through the functions below.
namespace qfFileNames {

// Bytes of a name -> QString, with the bytes that are not valid UTF-8 kept as U+DC80..U+DCFF.
QString fromNative(const QByteArray& bytes);
// The bytes fromNative read the name from (everything else as UTF-8).
QByteArray toNative(const QString& name);
// Whether the name holds a byte that is not valid UTF-8.
bool hasRawBytes(const QString& name);
// The name as shown to the user: a kept byte is shown as its Windows-1252 character (names made on
// older systems are mostly Latin-1), a line break or another control character as a space-free "\n"
// or "\xHH" escape, so every name stays on one line and readable.
QString displayName(const QString& name);

// An entry of a list file that holds paths (one entry a line): names with a line break, another
// control character or a kept byte are stored quoted as "..." with \\, \", \n, \r, \t and \xHH escapes,
// the rest as they are. A line that is not such a quoted entry reads as it is, so lists written
// before entries were quoted still load (a path never begins with a double quote).
QString quoteListEntry(const QString& name);
QString unquoteListEntry(const QString& line);

// The file system, reached with the name's own bytes.
bool exists(const QString& path);
bool isFile(const QString& path);
// The size in bytes; -1 when the file does not exist.
qint64 fileSize(const QString& path);
// The path with every symbolic link, "." and ".." resolved; empty when the file does not exist.
QString canonicalPath(const QString& path);
// The folder the program runs in.
QString currentPath();
// One name of a folder, as the file system has it (read with readdir, so no name is left out).
struct TFolderEntry {
    QString name;
    bool folder = false; // a folder, or a link to one
    qint64 size = 0;
    QDateTime modified;
};
// The entries of `folder` without "." and ".."; false with the system's reason when it cannot be read.
bool listFolder(const QString& folder, QList<TFolderEntry>& entries, QString* error = nullptr);

// Opens `f` for reading the file `path` names (a folder is refused); false with the system's reason.
bool openForRead(QFile& f, const QString& path, QString* error = nullptr);

} // namespace qfFileNames
