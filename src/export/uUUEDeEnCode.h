#pragma once
#include <QByteArray>
#include <QString>
#include <QStringList>

class QIODevice;

#include <stdexcept>

// uuencode in its published layout: "begin <mode> <name>", data lines of up to 45 bytes with a
// length character, a zero-length line ("`") and "end". Encoded lines end with CR LF; "end" itself
// carries no line end, the caller adds one when it writes a file.

// Raised by the decoder. what() holds the full message, "Line <n>: " included when the failing line
// is not the first one of the list.
class UUEError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
    QString message() const { return QString::fromUtf8(what()); }
};

// Encodes the document's lines joined by CR LF (no CR LF after the last line) as Windows-1252 bytes.
// Only the name part of `fileName` goes into the header.
QString UUEncodeLines(const QStringList& lines, const QString& fileName, int mode);

// Decodes the lines of a uuencoded file and returns the data as Windows-1252 text. Throws UUEError.
// `headerName` (optional) receives the name from the "begin" line: it comes from outside and is for
// display only; see UUEIsSafeFileName before making a file name of it.
QString UUDecodeLines(const QStringList& lines, QString* headerName = nullptr);

// The same on raw bytes, for binary data: UUEncode returns the encoded text as ASCII bytes, UUDecode
// takes the whole encoded text (CR LF, LF or CR line ends).
// With `lf` every line ends with LF alone (the form uudecode on this platform writes and reads back
// byte for byte), and the name in the header is UTF-8, as file names are here; without it the lines end
// with CR LF and the name is Windows-1252. A header name that is valid UTF-8 is read as such.
QByteArray UUEncode(const QByteArray& data, const QString& fileName, int mode, bool lf = false);
QByteArray UUDecode(const QByteArray& text, QString* headerName = nullptr);

// Encodes `source` from its current position to its end into `dest` through small buffers: the text
// UUEncode returns, followed by CR LF as in a written file. False when reading or writing fails.
bool UUEncodeStream(QIODevice& source, QIODevice& dest, const QString& fileName, int mode);

// True when a name read from a "begin" line can be used as a file name in a folder of our choosing:
// not empty, no "/", "\", "..", NUL, CR or LF.
bool UUEIsSafeFileName(const QString& name);
