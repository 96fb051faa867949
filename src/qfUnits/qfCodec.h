#pragma once
#include <QByteArray>
#include <QString>
#include <QStringList>

// The program's 8-bit text is Windows-1252. Every text file Lorvin reads or writes passes through
// these helpers, so the code page is decided in one place.
namespace qfCodec {

// Bytes in Windows-1252 -> QString. All 256 byte values map to a character and back.
QString decode(const QByteArray& bytes);

// QString -> Windows-1252 bytes. Characters the code page cannot hold become '?'; `lossless`
// (when given) tells whether every character survived.
QByteArray encode(const QString& text, bool* lossless = nullptr);

// True when every character of `text` has a Windows-1252 byte.
bool canEncode(const QString& text);

// Split text at CR LF, LF or lone CR. A trailing line break does not add an empty last line.
QStringList splitLines(const QString& text);

// Reads a whole file as Windows-1252 text. Returns false (and leaves `text` empty) when the file
// cannot be opened; `error` then holds the system's reason.
bool readTextFile(const QString& path, QString& text, QString* error = nullptr);

// Writes `text` as Windows-1252 through QSaveFile, so a failed write leaves the old file intact.
// With `crlf` every line break (CR LF, LF or CR) is written as CR LF.
bool writeTextFile(const QString& path, const QString& text, bool crlf, QString* error = nullptr);

// Normalises every line break of `text` to CR LF.
QString toCrLf(const QString& text);

} // namespace qfCodec
