#pragma once
#include <QString>
#include <QStringList>

class TIniStream;

// The plain list files kept beside settings.ini (recent files and projects, find histories): one
// entry a line, CR LF, in the form of the program's own files (Windows-1252, or UTF-8 with a
// byte-order mark when an entry needs it; see qfCodec).

// The lines of `path`; an empty list when the file is missing or unreadable. With `dropBlank`, lines
// that are empty or blank are left out.
QStringList LoadListFile(const QString& path, bool dropBlank);
// Writes the entries, each followed by CR LF, replacing the file as a whole (a failed write leaves the
// old file). Returns whether it was written.
bool SaveListFile(const QString& path, const QStringList& entries);
// The same for lists of paths (the recent files and projects): a name with a line break or with bytes
// that are not UTF-8 is stored quoted and escaped, one entry a line (qfFileNames::quoteListEntry);
// blank lines are dropped and lines written before names were quoted read as they are.
QStringList LoadPathListFile(const QString& path);
bool SavePathListFile(const QString& path, const QStringList& entries);

// The open documents to remember: `paths` from the back of the window order to the front. The section
// is rebuilt with the keys "0", "1", ... for every path that is not empty and names an existing file.
// Names with a line break or with bytes that are not UTF-8 are stored quoted, as in the path lists.
void WriteLastFiles(TIniStream& store, const QString& section, const QStringList& paths);
// The values of the section in the order of its lines.
QStringList ReadLastFiles(const TIniStream& store, const QString& section);

// The user's file-type table (DataDir/FileFormats.dat) merged over the built-in one. A file that
// exists but cannot be read is logged and remembered: SaveFileFormatsFile then leaves it alone, so
// the built-in table never replaces the user's.
bool LoadFileFormatsFile(const QString& path);
// Writes the file-type table; false (nothing written) after a failed load of the same file, or when
// the write fails (logged).
bool SaveFileFormatsFile(const QString& path);
