#pragma once
#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include "qfUnits/qfCodec.h"

// Conversions between the program's 8-bit document text and the editor's buffer. The editor holds
// Unicode as UTF-8 with CR LF line ends; files hold Windows-1252 with any line ends. Large files pass
// through here in one pass each way, so opening a document costs little more than handing the bytes
// to the editor.
namespace SynText {

// Windows-1252 bytes -> UTF-8, every line break (CR LF, LF or a lone CR) written as CR LF. NUL bytes
// are kept (as U+0000). The code page table is taken from qfCodec, so the mapping lives in one place.
QByteArray ansiToEditorUtf8(const char* data, qsizetype size);
inline QByteArray ansiToEditorUtf8(const QByteArray& ansi) {
    return ansiToEditorUtf8(ansi.constData(), ansi.size());
}

// The same conversion in pieces, for handing a large file to the editor chunk by chunk without a
// second copy of the whole text. `out` must hold 3 * size + 4 bytes; returns the bytes written. A CR at
// the end of one piece and an LF at the start of the next are one line break: `pendingCr` carries
// that across calls (start with false).
qsizetype ansiToEditorUtf8(const char* data, qsizetype size, char* out, bool& pendingCr);

// An upper bound of the UTF-8 size of a piece of Windows-1252 text (what ansiToEditorUtf8 writes
// for it, without the four spare bytes); cheap enough to size buffers with.
qsizetype editorUtf8Bound(const char* data, qsizetype size);

// File bytes of a document -> the editor's UTF-8 with CR LF line ends. Windows-1252 as
// ansiToEditorUtf8; UTF-8 is taken as it is (a byte-order mark dropped), only its line breaks change.
QByteArray fileToEditorUtf8(const QByteArray& bytes, qfCodec::TTextEncoding encoding);
// UTF-8 file bytes [s, end) -> the editor's UTF-8 with CR LF, appended to `out`. For a text read in
// pieces, `pendingCr` carries a CR that ended the previous piece (its CR LF is written already).
void appendFileUtf8ToEditor(const char* s, const char* end, QByteArray& out, bool& pendingCr);

// The editor's UTF-8 -> a document's file bytes, in one pass: every line break (CR LF, LF or a lone
// CR) written as LF when `lf`, else as CR LF; the text in `encoding` (with the byte-order mark for
// Utf8Bom). For Windows-1252, characters the code page lacks become '?' and `lossless` (when given)
// turns false.
QByteArray editorUtf8ToFile(const char* data, qsizetype size, qfCodec::TTextEncoding encoding, bool lf,
                            bool* lossless = nullptr);
struct AnsiTable;

// The same conversion for a text handed over in pieces (the editor's buffer, a megabyte at a time,
// written out as it is converted): a piece may end anywhere, inside a character or between the CR and
// the LF of a line break; the bytes held back for that go out with the next piece or with finish().
// The bytes of all pieces together are those editorUtf8ToFile makes of the whole text.
class TFileEncoder {
public:
    TFileEncoder(qfCodec::TTextEncoding encoding, bool lf);
    // The file bytes of the next piece. They stay valid up to the next call, and the piece must stay
    // valid as long: where nothing in it changes, they are the piece itself.
    QByteArrayView feed(const char* data, qsizetype size);
    // The bytes held back at the end of the text; nothing more is fed afterwards.
    QByteArrayView finish();
    // finish() with the bytes the last feed() gave (`fed`) before them, in one array for the caller to
    // keep: made in place behind them where they are the encoder's own.
    QByteArray finishAfter(QByteArrayView fed);
    // False once a character the encoding lacks has been written as '?'.
    bool lossless() const { return m_lossless; }

private:
    // Converts [s, end) into `d` up to `limit` (a step that starts before it may read on to `end`);
    // stops early, unless `final`, where a step needs bytes beyond `end`. Returns where it stopped.
    const unsigned char* convert(const unsigned char* s, const unsigned char* end, const unsigned char* limit,
                                 bool final, char*& d);
    // Whether a piece is its own file bytes: UTF-8 whose every break is a CR LF, as the file's.
    bool unchanged(const char* data, qsizetype size) const;
    // finish() into `d`, which has room for 64 bytes; returns the end of what it wrote.
    char* finishAt(char* d);

    const AnsiTable* m_table = nullptr;
    bool m_ansi;
    bool m_lf;
    bool m_lossless = true;
    bool m_bomDue;
    QByteArray m_out;
    unsigned char m_carry[16];
    int m_carryLen = 0;
};

// Whether every character of the editor's UTF-8 has a Windows-1252 byte; no copy is made.
bool editorUtf8FitsWindows1252(const char* data, qsizetype size);

// Editor UTF-8 -> QString, NUL-safe (a NUL does not end the text).
inline QString fromEditorUtf8(const char* data, qsizetype size) {
    return QString::fromUtf8(data, size);
}

// Number of lines of a text in the way the memo counts them: an empty text has no line, a trailing
// line break does not start another one ("a" and "a\r\n" are one line, "\r\n" is one empty line).
// Line breaks are CR LF, LF or a lone CR.
qsizetype countLines(const char* data, qsizetype size);

} // namespace SynText
