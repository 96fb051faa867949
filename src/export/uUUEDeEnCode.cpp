#include "export/uUUEDeEnCode.h"

#include "qfUnits/qfCodec.h"

#include <QByteArrayView>
#include <QIODevice>
#include <QList>

#include <algorithm>
#include <array>
#include <cstring>
#include <string>

namespace {

constexpr qsizetype kBytesPerLine = 45;

// A 6-bit value as a character: 0 is the grave accent rather than a blank, so lines never end in
// blanks that mail and editors like to strip.
constexpr char enc(unsigned v) {
    v &= 63;
    return v ? static_cast<char>(v + 32) : '`';
}

// Character -> 6-bit value, -1 for characters outside blank..grave accent. Both the blank and the
// grave accent read as 0, since older encoders wrote blanks.
constexpr std::array<signed char, 256> makeDecodeTable() {
    std::array<signed char, 256> t{};
    for (int c = 0; c < 256; ++c)
        t[c] = (c >= 32 && c <= 96) ? static_cast<signed char>((c - 32) & 63) : -1;
    return t;
}
constexpr std::array<signed char, 256> kDec = makeDecodeTable();

constexpr std::array<char, 64> makeEncodeTable() {
    std::array<char, 64> t{};
    for (unsigned v = 0; v < 64; ++v)
        t[v] = enc(v);
    return t;
}
constexpr std::array<char, 64> kEnc = makeEncodeTable();

QString namePart(const QString& path) {
    const qsizetype slash = path.lastIndexOf(u'/');
    return slash < 0 ? path : path.mid(slash + 1);
}

[[noreturn]] void fail(const char* message, qsizetype position) {
    std::string text;
    if (position > 0)
        text = "Line " + std::to_string(position) + ": ";
    text += message;
    throw UUEError(text);
}

inline bool startsWith(QByteArrayView line, const char* prefix, qsizetype len) {
    return line.size() >= len && std::memcmp(line.data(), prefix, static_cast<size_t>(len)) == 0;
}

// Lines of an encoded text, handed out one at a time. `position` is the 0-based index of the line
// last returned, or the number of lines once they have run out.
class ByteLines {
public:
    explicit ByteLines(const QByteArray& text)
        : m_p(text.constData()), m_end(text.constData() + text.size()) {}
    bool next(QByteArrayView& line) {
        ++m_position;
        if (m_p >= m_end)
            return false;
        const char* s = m_p;
        // A line ends at LF, CR LF or a lone CR: look for the LF first, then for a CR before it.
        // The LF found is kept, so text with CRs alone is not searched to its end for every line.
        if (!m_lf || m_lf < s) {
            const auto* lf = static_cast<const char*>(std::memchr(s, '\n', static_cast<size_t>(m_end - s)));
            m_lf = lf ? lf : m_end;
        }
        const char* e = m_lf;
        if (const auto* cr = static_cast<const char*>(std::memchr(s, '\r', static_cast<size_t>(e - s))))
            e = cr;
        line = QByteArrayView(s, e - s);
        if (e < m_end && *e == '\r' && e + 1 < m_end && e[1] == '\n')
            ++e;
        m_p = e < m_end ? e + 1 : e;
        return true;
    }
    qsizetype position() const { return m_position; }
    qsizetype sizeHint() const { return (m_end - m_p) / 4 * 3 + 64; }

private:
    const char* m_p;
    const char* m_end;
    const char* m_lf = nullptr; // the next LF at or after m_p, or m_end
    qsizetype m_position = -1;
};

// The same over the caller's string list. Encoded text is ASCII; anything beyond Latin-1 becomes
// 0xFF, which the decoder rejects like every other character outside the code range.
class StringLines {
public:
    explicit StringLines(const QStringList& lines) : m_lines(lines) {}
    bool next(QByteArrayView& line) {
        ++m_position;
        if (m_position >= m_lines.size())
            return false;
        const QString& l = m_lines[m_position];
        m_current.resize(l.size());
        for (qsizetype k = 0; k < l.size(); ++k) {
            const char16_t c = l[k].unicode();
            m_current[k] = static_cast<char>(c < 256 ? c : 0xFF);
        }
        line = QByteArrayView(m_current);
        return true;
    }
    qsizetype position() const { return m_position; }
    qsizetype sizeHint() const { return 4096; }

private:
    const QStringList& m_lines;
    QByteArray m_current;
    qsizetype m_position = -1;
};

// Decodes one data line of `n` bytes into `d`; returns the failure message or nullptr.
inline const char* decodeData(QByteArrayView line, char* d) {
    const auto* s = reinterpret_cast<const unsigned char*>(line.data());
    const int n = kDec[s[0]];
    if (n < 0)
        return "Illegal character in line.";
    const qsizetype needed = 1 + (n + 2) / 3 * 4;
    if (line.size() < needed) {
        // Report an illegal character that comes before the missing ones first.
        for (qsizetype k = 1; k < line.size(); ++k)
            if (kDec[s[k]] < 0)
                return "Illegal character in line.";
        return "Line too short.";
    }
    const unsigned char* g = s + 1;
    int left = n;
    for (; left >= 3; left -= 3, g += 4, d += 3) {
        const int v0 = kDec[g[0]], v1 = kDec[g[1]], v2 = kDec[g[2]], v3 = kDec[g[3]];
        if ((v0 | v1 | v2 | v3) < 0)
            return "Illegal character in line.";
        d[0] = static_cast<char>((v0 << 2) | (v1 >> 4));
        d[1] = static_cast<char>(((v1 << 4) | (v2 >> 2)) & 0xFF);
        d[2] = static_cast<char>(((v2 << 6) | v3) & 0xFF);
    }
    if (left > 0) {
        const int v0 = kDec[g[0]], v1 = kDec[g[1]], v2 = kDec[g[2]], v3 = kDec[g[3]];
        if ((v0 | v1 | v2 | v3) < 0)
            return "Illegal character in line.";
        d[0] = static_cast<char>((v0 << 2) | (v1 >> 4));
        if (left > 1)
            d[1] = static_cast<char>(((v1 << 4) | (v2 >> 2)) & 0xFF);
    }
    return nullptr;
}

// Reads the header and the data of an encoded text.
template <typename Lines> QByteArray decodeLines(Lines& lines, QString* headerName) {
    QByteArrayView line;
    bool found = false;
    while (lines.next(line))
        if (startsWith(line, "begin ", 6)) {
            found = true;
            break;
        }
    if (!found)
        fail("Nothing to decode.", lines.position());
    const qsizetype headerAt = lines.position();
    const QByteArray header = line.toByteArray(); // the next line may reuse the buffer
    if (!lines.next(line))
        fail("Nothing to decode.", headerAt);

    // begin <mode> <name>: the mode is read and dropped, the name goes to the caller for display.
    qsizetype p = 6;
    const qsizetype hn = header.size();
    while (p < hn && header[p] == ' ')
        ++p;
    while (p < hn && header[p] != ' ')
        ++p;
    while (p < hn && header[p] == ' ')
        ++p;
    if (p >= hn)
        fail("Incomplete header", headerAt);
    const qsizetype nameStart = p;
    while (p < hn && header[p] != ' ')
        ++p;
    if (headerName) {
        const QByteArray name = header.sliced(nameStart, p - nameStart);
        *headerName = qfCodec::isValidUtf8(name.constData(), name.size()) ? QString::fromUtf8(name)
                                                                          : qfCodec::decode(name);
    }

    QByteArray out(lines.sizeHint(), Qt::Uninitialized);
    qsizetype used = 0;
    for (;;) {
        if (line.isEmpty())
            fail("Blank line in file", lines.position());
        const char first = line[0];
        if (first == ' ' || first == '`') {
            // The zero-length line; "end" must follow.
            if (!lines.next(line))
                fail("Abnormal end", lines.position());
            break;
        }
        if (startsWith(line, "end", 3))
            break;
        if (out.size() < used + 64)
            out.resize(std::max<qsizetype>(2 * out.size(), used + 4096));
        if (const char* error = decodeData(line, out.data() + used))
            fail(error, lines.position());
        used += kDec[static_cast<unsigned char>(first)];
        if (!lines.next(line))
            fail("Abnormal end", lines.position());
    }
    if (!startsWith(line, "end", 3))
        fail("Abnormal end", lines.position());
    out.truncate(used);
    return out;
}

} // namespace

namespace {

QByteArray headerLine(const QString& fileName, int mode, bool lf = false) {
    const QByteArray name = lf ? namePart(fileName).toUtf8() : qfCodec::encode(namePart(fileName));
    return "begin " + QByteArray::number(mode) + ' ' + name + (lf ? "\n" : "\r\n");
}

// The most characters the data lines of `n` bytes take: 45 bytes -> length character, 60 characters,
// CR LF.
constexpr qsizetype encodedBound(qsizetype n) {
    return (n / kBytesPerLine + 1) * 63;
}

// Encodes `n` bytes as data lines into `d` (room for encodedBound(n)); returns the end of the
// written text. Every line but the last one of the call holds 45 bytes.
char* encodeDataLines(const unsigned char* s, qsizetype n, char* d) {
    qsizetype pos = 0;
    while (pos < n) {
        const qsizetype len = std::min(kBytesPerLine, n - pos);
        *d++ = enc(static_cast<unsigned>(len));
        const unsigned char* g = s + pos;
        qsizetype k = 0;
        for (; k + 3 <= len; k += 3, g += 3, d += 4) {
            const unsigned b0 = g[0], b1 = g[1], b2 = g[2];
            d[0] = kEnc[b0 >> 2];
            d[1] = kEnc[((b0 << 4) | (b1 >> 4)) & 63];
            d[2] = kEnc[((b1 << 2) | (b2 >> 6)) & 63];
            d[3] = kEnc[b2 & 63];
        }
        if (k < len) {
            // The missing bytes of a last partial group are encoded as zeros.
            const unsigned b0 = g[0];
            const unsigned b1 = k + 1 < len ? g[1] : 0;
            d[0] = kEnc[b0 >> 2];
            d[1] = kEnc[((b0 << 4) | (b1 >> 4)) & 63];
            d[2] = kEnc[(b1 << 2) & 63];
            d[3] = '`';
            d += 4;
        }
        *d++ = '\r';
        *d++ = '\n';
        pos += len;
    }
    return d;
}

constexpr char kTail[] = "`\r\nend";

// Reads up to `n` bytes, fewer only at the end of the data; -1 on a read error.
qint64 readFully(QIODevice& in, char* to, qint64 n) {
    qint64 got = 0;
    while (got < n) {
        const qint64 r = in.read(to + got, n - got);
        if (r < 0)
            return -1;
        if (r == 0)
            break;
        got += r;
    }
    return got;
}

} // namespace

QByteArray UUEncode(const QByteArray& data, const QString& fileName, int mode, bool lf) {
    QByteArray out = headerLine(fileName, mode, lf);
    const qsizetype at = out.size();
    out.resize(at + encodedBound(data.size()) + qsizetype(sizeof kTail));
    char* d = encodeDataLines(reinterpret_cast<const unsigned char*>(data.constData()), data.size(),
                              out.data() + at);
    std::memcpy(d, kTail, sizeof kTail - 1);
    d += sizeof kTail - 1;
    out.truncate(d - out.constData());
    if (lf)
        out.replace("\r\n", "\n"); // the encoded text holds no other CR
    return out;
}

bool UUEncodeStream(QIODevice& source, QIODevice& dest, const QString& fileName, int mode) {
    // 1,024 full lines per step: 45 KiB in, 63 KiB out.
    constexpr qsizetype kChunk = 1024 * kBytesPerLine;
    const QByteArray header = headerLine(fileName, mode);
    if (dest.write(header) != header.size())
        return false;
    QByteArray in(kChunk, Qt::Uninitialized);
    QByteArray out(encodedBound(kChunk) + qsizetype(sizeof kTail) + 2, Qt::Uninitialized);
    for (;;) {
        const qint64 n = readFully(source, in.data(), kChunk);
        if (n < 0)
            return false;
        char* d = encodeDataLines(reinterpret_cast<const unsigned char*>(in.constData()), n, out.data());
        if (n < kChunk) {
            std::memcpy(d, kTail, sizeof kTail - 1);
            d += sizeof kTail - 1;
            *d++ = '\r';
            *d++ = '\n';
        }
        const qint64 size = d - out.constData();
        if (dest.write(out.constData(), size) != size)
            return false;
        if (n < kChunk)
            return true;
    }
}

QString UUEncodeLines(const QStringList& lines, const QString& fileName, int mode) {
    return qfCodec::decode(UUEncode(qfCodec::encode(lines.join(QStringLiteral("\r\n"))), fileName, mode));
}

QByteArray UUDecode(const QByteArray& text, QString* headerName) {
    ByteLines lines(text);
    return decodeLines(lines, headerName);
}

QString UUDecodeLines(const QStringList& lines, QString* headerName) {
    StringLines source(lines);
    return qfCodec::decode(decodeLines(source, headerName));
}

bool UUEIsSafeFileName(const QString& name) {
    if (name.isEmpty() || name == QLatin1String(".") || name.contains(QLatin1String("..")))
        return false;
    for (QChar c : name)
        if (c == u'/' || c == u'\\' || c == QChar(0) || c == u'\r' || c == u'\n')
            return false;
    return true;
}
