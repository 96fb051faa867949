/*
 * Converts between bytes and text for Windows-1252 and UTF-8, reads and writes whole files, and
 * works out the encoding and line breaks of documents. The program's own files are Windows-1252
 * unless a character does not fit, in which case they are UTF-8 with a byte order mark; encodeOwn,
 * decodeOwn and appendBytesFor all depend on that mark. Documents are judged by their bytes in
 * detectEncoding, while declaredCharset and encodingForCharset deal with what the text says about
 * itself.
 */
#include "qfUnits/qfCodec.h"

#include "qfUnits/qfFileNames.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <limits>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace qfCodec {
namespace {

// Windows-1252 bytes 0x80..0x9F. The five bytes the code page leaves undefined map to the C1 control
// characters of the same value, as Windows' own conversion does, so every byte round-trips.
constexpr std::array<char16_t, 32> kHigh = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                            0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                            0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                            0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// Outside 0x80..0x9F the byte equals the code point. The rest is searched in kHigh: U+20AC is
// entry 0 and gives 0x80, while U+0080 is not in the table and gives -1.
int byteFor(char32_t c) {
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF))
        return int(c);
    for (int i = 0; i < 32; ++i)
        if (kHigh[i] == c)
            return 0x80 + i;
    return -1;
}

} // namespace

int windows1252Byte(char32_t c) {
    return byteFor(c);
}

// Each byte gives exactly one QChar, so an index into the text is also the index of its byte.
QString decode(const QByteArray& bytes) {
    QString out(bytes.size(), Qt::Uninitialized);
    QChar* d = out.data();
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        d[i] = (b >= 0x80 && b < 0xA0) ? QChar(kHigh[b - 0x80]) : QChar(b);
    }
    return out;
}

QByteArray encode(const QString& text, bool* lossless) {
    // A UTF-16 unit yields at most one byte, so the text's size is enough; n counts the bytes
    // written and truncate drops the rest.
    QByteArray out(text.size(), Qt::Uninitialized);
    bool ok = true;
    qsizetype n = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        int b = byteFor(c);
        if (b < 0) {
            ok = false;
            b = '?';
            // A surrogate pair is one character: one replacement byte for it.
            if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text[i + 1].isLowSurrogate())
                ++i;
        }
        out[n++] = static_cast<char>(b);
    }
    out.truncate(n);
    if (lossless)
        *lossless = ok;
    return out;
}

// Testing single UTF-16 units is enough: neither half of a surrogate pair has a byte, so such a
// character gives false.
bool canEncode(const QString& text) {
    for (QChar c : text)
        if (byteFor(c.unicode()) < 0)
            return false;
    return true;
}

// A break ends a line rather than starting one: "a\r\nb\n" gives "a" and "b" with no empty last
// line, "a\n\nb" gives three lines, and an empty text gives an empty list.
QStringList splitLines(const QString& text) {
    QStringList lines;
    qsizetype start = 0;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text[i];
        if (c == u'\r' || c == u'\n') {
            lines.append(text.mid(start, i - start));
            if (c == u'\r' && i + 1 < n && text[i + 1] == u'\n')
                ++i;
            start = i + 1;
        }
    }
    if (start < n)
        lines.append(text.mid(start));
    return lines;
}

// Text that already has CR LF comes through unchanged, because the LF after a CR is skipped
// instead of being converted again.
QString toCrLf(const QString& text) {
    QString out;
    out.reserve(text.size() + text.size() / 32);
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text[i];
        if (c == u'\r') {
            out += QStringLiteral("\r\n");
            if (i + 1 < n && text[i + 1] == u'\n')
                ++i;
        } else if (c == u'\n') {
            out += QStringLiteral("\r\n");
        } else {
            out += c;
        }
    }
    return out;
}

QString decodeOwn(const QByteArray& bytes) {
    if (bytes.startsWith(utf8Bom()))
        return QString::fromUtf8(bytes.constData() + 3, bytes.size() - 3);
    return decode(bytes);
}

QByteArray encodeOwn(const QString& text) {
    // The mark is written only when Windows-1252 would lose a character, and decodeOwn chooses
    // UTF-8 by that mark alone, so UTF-8 without it would be read back as Windows-1252.
    bool lossless = false;
    QByteArray out = encode(text, &lossless);
    if (lossless)
        return out;
    return utf8Bom() + text.toUtf8();
}

namespace {

TReadFailureProbe& readProbe() {
    static TReadFailureProbe probe;
    return probe;
}

} // namespace

// Returns the previous probe so that the caller can put it back. While a probe is set,
// readFileBytes asks it first and fails without opening the file if it returns true.
TReadFailureProbe SetReadFailureProbe(TReadFailureProbe probe) {
    TReadFailureProbe old = std::move(readProbe());
    readProbe() = std::move(probe);
    return old;
}

// Success does not mean that the file fitted: one byte beyond maxBytes is read on purpose, so a
// result longer than maxBytes tells the caller the file is too large. With a limit of 10, a
// 25-byte file gives 11 bytes and true.
bool readFileBytes(const QString& path, qint64 maxBytes, QByteArray& bytes, QString* error) {
    bytes.clear();
    if (readProbe() && readProbe()(path)) {
        if (error)
            *error = QStringLiteral("Permission denied");
        return false;
    }
    QFile f;
    if (!qfFileNames::openForRead(f, path, error))
        return false;
    // Sized by the file, never by the limit: most of these files are small.
    const qint64 want = std::min<qint64>(std::max<qint64>(f.size(), 0), maxBytes) + 1;
    bytes = f.read(want);
    // A file that grows while it is read (or reports no size, as /proc does) is read on up to the limit.
    while (f.error() == QFileDevice::NoError && bytes.size() <= maxBytes && !f.atEnd()) {
        // Asks for at most 1 MiB at a time and never beyond the one extra byte. An empty read ends
        // the loop, which could otherwise spin without progress.
        const QByteArray more = f.read(std::min<qint64>(maxBytes + 1 - bytes.size(), 1 << 20));
        if (more.isEmpty())
            break;
        bytes += more;
    }
    if (f.error() != QFileDevice::NoError) {
        if (error)
            *error = f.errorString();
        // Drops what was already read, so a failure does not hand out part of a file.
        bytes.clear();
        return false;
    }
    return true;
}

bool readTextFile(const QString& path, QString& text, QString* error) {
    text.clear();
    QByteArray bytes;
    if (!readFileBytes(path, std::numeric_limits<qint32>::max(), bytes, error))
        return false;
    text = decodeOwn(bytes);
    return true;
}

bool writeTextFile(const QString& path, const QString& text, bool crlf, QString* error) {
    // Line breaks are converted while this is still text, before the encoding is chosen.
    return writeFileBytes(path, encodeOwn(crlf ? toCrLf(text) : text), error);
}

// Picks bytes that match the encoding the file already has. False means the text cannot be added
// to a non-empty file without a mark; bytes then holds the lossy form with "?" and must not be
// appended.
bool appendBytesFor(const QString& path, const QString& text, QByteArray& bytes) {
    QByteArray head;
    qint64 size = 0;
    QFile f(path);
    if (f.open(QIODevice::ReadOnly)) {
        size = f.size();
        head = f.read(3);
    }
    if (head == utf8Bom()) {
        bytes = text.toUtf8();
        return true;
    }
    bool lossless = false;
    bytes = encode(text, &lossless);
    if (lossless)
        return true;
    // A mark counts only at the start of a file, so switching to UTF-8 is possible only while the
    // file is empty or new.
    if (size > 0)
        return false;
    bytes = utf8Bom() + text.toUtf8();
    return true;
}

// ---- Documents ------------------------------------------------------------------------------------

bool isValidUtf8(const char* data, qsizetype size) {
    const auto* s = reinterpret_cast<const unsigned char*>(data);
    const auto* end = s + size;
    while (s < end) {
        // ASCII runs, eight bytes at a time.
        if (end - s >= 8) {
            std::uint64_t w;
            // memcpy reads the eight bytes without needing an aligned address. The mask tests the
            // top bit of each, which is clear in ASCII.
            std::memcpy(&w, s, 8);
            if ((w & 0x8080808080808080ULL) == 0) {
                s += 8;
                continue;
            }
        }
        const unsigned char c = *s;
        if (c < 0x80) {
            ++s;
            continue;
        }
        int n;
        char32_t min;
        char32_t cp;
        // The lead byte sets n, the number of continuation bytes, and min, the smallest code point
        // that needs this length.
        if ((c & 0xE0) == 0xC0) {
            n = 1, min = 0x80, cp = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            n = 2, min = 0x800, cp = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            n = 3, min = 0x10000, cp = c & 0x07;
        } else {
            return false;
        }
        // The lead and its n continuation bytes must all lie before end, otherwise the sequence is
        // cut off.
        if (end - s <= n)
            return false;
        for (int k = 1; k <= n; ++k) {
            if ((s[k] & 0xC0) != 0x80)
                return false;
            // Each continuation byte adds six bits: E2 82 AC starts with 0x2, grows to 0x82 and
            // ends as 0x20AC.
            cp = (cp << 6) | (s[k] & 0x3F);
        }
        // Rejects overlong forms (C0 80 gives 0, below min 0x80), values beyond Unicode and
        // encoded surrogates.
        if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        s += n + 1;
    }
    return true;
}

TTextEncoding detectEncoding(const char* data, qsizetype size) {
    if (size >= 3 && std::memcmp(data, utf8Bom().constData(), 3) == 0)
        return TTextEncoding::Utf8Bom;
    bool high = false;
    qsizetype i = 0;
    for (; i + 8 <= size && !high; i += 8) {
        std::uint64_t w;
        std::memcpy(&w, data + i, 8);
        high = (w & 0x8080808080808080ULL) != 0;
    }
    for (; i < size && !high; ++i)
        high = static_cast<unsigned char>(data[i]) >= 0x80;
    // Pure ASCII and empty data count as UTF-8. Windows-1252 is the fallback for high bytes that
    // do not form valid UTF-8.
    if (!high || isValidUtf8(data, size))
        return TTextEncoding::Utf8;
    return TTextEncoding::Windows1252;
}

QString declaredCharset(const QString& text) {
    // Declarations belong at the start; a browser looks no further than the first few kilobytes.
    const QString head = text.left(8192);
    static const QRegularExpression patterns[] = {
        QRegularExpression(QStringLiteral("^\\s*<\\?xml[^>]*?\\bencoding\\s*=\\s*[\"']([A-Za-z0-9_.:-]+)"),
                           QRegularExpression::CaseInsensitiveOption),
        QRegularExpression(QStringLiteral("<meta\\b[^>]*?\\bcharset\\s*=\\s*[\"']?\\s*([A-Za-z0-9_.:-]+)"),
                           QRegularExpression::CaseInsensitiveOption),
        QRegularExpression(QStringLiteral("@charset\\s+[\"']([A-Za-z0-9_.:-]+)[\"']"),
                           QRegularExpression::CaseInsensitiveOption),
    };
    // The order of the patterns decides: an XML declaration wins over a meta tag, and that over
    // @charset. An empty result means that none was found.
    for (const QRegularExpression& re : patterns) {
        const QRegularExpressionMatch m = re.match(head);
        if (m.hasMatch())
            return m.captured(1).toLower();
    }
    return QString();
}

bool encodingForCharset(const QString& charset, TTextEncoding& encoding) {
    const QString c = charset.toLower();
    if (c == u"utf-8" || c == u"utf8") {
        encoding = TTextEncoding::Utf8;
        return true;
    }
    // The Latin-1 and ASCII names share Windows-1252, which differs from Latin-1 only in
    // 0x80..0x9F and contains ASCII. An unknown name returns false and leaves encoding as it was.
    static const char* const ansi[] = {"windows-1252", "cp1252", "x-cp1252",   "iso-8859-1", "iso8859-1",
                                       "latin1",       "l1",     "iso_8859-1", "us-ascii",   "ascii"};
    for (const char* a : ansi)
        if (c == QLatin1String(a)) {
            encoding = TTextEncoding::Windows1252;
            return true;
        }
    return false;
}

TLineBreaks detectLineBreaks(const char* data, qsizetype size) {
    // Two memchr walks (the breaks are few against the text): every CR, every LF and the LFs that
    // close a CR LF.
    const char* end = data + size;
    qsizetype cr = 0, lf = 0, crlf = 0;
    for (const char* p = data; p < end; ++p) {
        // memchr returns null when no break is left, so that is tested before the loop steps p
        // past the hit.
        p = static_cast<const char*>(std::memchr(p, '\r', size_t(end - p)));
        if (!p)
            break;
        ++cr;
    }
    for (const char* p = data; p < end; ++p) {
        p = static_cast<const char*>(std::memchr(p, '\n', size_t(end - p)));
        if (!p)
            break;
        ++lf;
        if (p > data && p[-1] == '\r')
            ++crlf;
    }
    // Each CR LF raises all three counts, so cr above crlf reveals a lone CR, and lf above crlf a
    // lone LF. "a\r\nb\n" has cr 1, lf 2, crlf 1 and is Mixed; "a\rb" is Mixed too, as no value
    // stands for CR alone.
    if (cr > crlf || (crlf > 0 && lf > crlf))
        return TLineBreaks::Mixed; // a lone CR, or both kinds
    return lf > 0 ? (crlf > 0 ? TLineBreaks::CrLf : TLineBreaks::Lf) : TLineBreaks::None;
}

QString encodingName(TTextEncoding e) {
    switch (e) {
    case TTextEncoding::Utf8:
        return QStringLiteral("UTF-8");
    case TTextEncoding::Utf8Bom:
        return QStringLiteral("UTF-8 BOM");
    case TTextEncoding::Windows1252:
        break;
    }
    return QStringLiteral("Windows-1252");
}

QString lineBreaksName(TLineBreaks b) {
    switch (b) {
    case TLineBreaks::Lf:
        return QStringLiteral("LF");
    case TLineBreaks::CrLf:
        return QStringLiteral("CR LF");
    case TLineBreaks::Mixed:
        return QStringLiteral("gemischt");
    case TLineBreaks::None:
        break;
    }
    // Text without a break has no name, so the result is empty.
    return QString();
}

} // namespace qfCodec
