#pragma once
#include <QByteArray>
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

// Replaces a file's contents as a whole. Normally through a new file in the same folder that takes
// the old one's place once complete, so a failed write leaves the old file as it was. When the folder
// cannot take a new file but the file itself is writable, the bytes are written into the file in
// place; if that write fails, the old contents are put back where the file system allows it.
bool writeFileBytes(const QString& path, const QByteArray& bytes, QString* error = nullptr);

// Whether a new file can be created in `folder`. Tests replace it to inject a folder the user may not
// write to (they run as the superuser, for whom every folder is writable). Returns the previous probe;
// an empty function restores the real check.
using TFolderWritableProbe = std::function<bool(const QString& folder)>;
TFolderWritableProbe SetFolderWritableProbe(TFolderWritableProbe probe);

// ---- Documents ------------------------------------------------------------------------------------

// How a document's bytes are encoded.
enum class TTextEncoding {
    Windows1252, // also every pure ASCII file and every file that is no valid UTF-8
    Utf8,        // valid UTF-8 holding bytes above 127, no byte-order mark
    Utf8Bom,     // starts with the UTF-8 byte-order mark
};
// How a document's lines end.
enum class TLineBreaks {
    None,  // no line break at all
    Lf,    // every break LF
    CrLf,  // every break CR LF
    Mixed, // more than one kind, or lone CR
};

// A byte-order mark -> Utf8Bom; valid UTF-8 with at least one byte above 127 -> Utf8; else
// Windows1252.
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
// The line break a document of this style is written with: LF for all-LF documents, CR LF otherwise.
inline bool writesLf(TLineBreaks b) {
    return b == TLineBreaks::Lf;
}
// Short names for logs and the status line ("Windows-1252", "UTF-8", "UTF-8 BOM"; "LF", "CR LF", ...).
QString encodingName(TTextEncoding e);
QString lineBreaksName(TLineBreaks b);

} // namespace qfCodec
