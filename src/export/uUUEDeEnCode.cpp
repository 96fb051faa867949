#include "export/uUUEDeEnCode.h"

#include "qfUnits/qfCodec.h"

#include <QByteArrayView>
#include <QList>

#include <algorithm>
#include <array>
#include <cstring>
#include <string>

namespace {

constexpr qsizetype kBytesPerLine = 45;

// A 6-bit value as a character: 0 is the grave accent rather than a blank, so lines never end in
// blanks that mail and editors like to strip.
inline char enc(unsigned v) {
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

// Reads the header and the data of an encoded text. `lineAt(i)` gives line i (0-based) as bytes.
template <typename LineAt>
QByteArray decodeLines(qsizetype count, LineAt lineAt, QString* headerName) {
    qsizetype i = 0;
    while (i < count && !startsWith(lineAt(i), "begin ", 6))
        ++i;
    if (i >= count - 1)
        fail("Nothing to decode.", i);

    // begin <mode> <name>: the mode is read and dropped, the name goes to the caller for display.
    const QByteArrayView header = lineAt(i);
    qsizetype p = 6;
    const qsizetype hn = header.size();
    while (p < hn && header[p] == ' ')
        ++p;
    while (p < hn && header[p] != ' ')
        ++p;
    while (p < hn && header[p] == ' ')
        ++p;
    if (p >= hn)
        fail("Incomplete header", i);
    const qsizetype nameStart = p;
    while (p < hn && header[p] != ' ')
        ++p;
    if (headerName)
        *headerName = qfCodec::decode(header.sliced(nameStart, p - nameStart).toByteArray());

    QByteArray out;
    qsizetype endLine = -1;
    for (++i; endLine < 0; ++i) {
        if (i >= count)
            fail("Abnormal end", i);
        const QByteArrayView line = lineAt(i);
        if (line.isEmpty())
            fail("Blank line in file", i);
        const auto first = static_cast<unsigned char>(line[0]);
        if (first == ' ' || first == '`') {
            endLine = i + 1; // the zero-length line; "end" must follow
            break;
        }
        if (startsWith(line, "end", 3)) {
            endLine = i;
            break;
        }
        const int n = kDec[first];
        if (n < 0)
            fail("Illegal character in line.", i);
        const qsizetype needed = 1 + (n + 2) / 3 * 4;
        const qsizetype avail = std::min(needed, line.size());
        const auto* s = reinterpret_cast<const unsigned char*>(line.data());
        for (qsizetype k = 1; k < avail; ++k)
            if (kDec[s[k]] < 0)
                fail("Illegal character in line.", i);
        if (avail < needed)
            fail("Line too short.", i);

        const qsizetype at = out.size();
        out.resize(at + n);
        char* d = out.data() + at;
        int left = n;
        for (const unsigned char* g = s + 1; left > 0; g += 4, left -= 3) {
            const unsigned v0 = kDec[g[0]], v1 = kDec[g[1]], v2 = kDec[g[2]], v3 = kDec[g[3]];
            *d++ = static_cast<char>((v0 << 2) | (v1 >> 4));
            if (left > 1)
                *d++ = static_cast<char>(((v1 << 4) | (v2 >> 2)) & 0xFF);
            if (left > 2)
                *d++ = static_cast<char>(((v2 << 6) | v3) & 0xFF);
        }
    }
    if (endLine >= count)
        fail("Abnormal end", endLine);
    const QByteArrayView last = lineAt(endLine);
    if (!startsWith(last, "end", 3))
        fail("Abnormal end", endLine);
    return out;
}

// A line of the caller's list as bytes. Encoded text is ASCII; anything beyond Latin-1 becomes 0xFF,
// which the decoder rejects like every other character outside the code range.
QByteArray lineBytes(const QString& line) {
    QByteArray b(line.size(), Qt::Uninitialized);
    for (qsizetype k = 0; k < line.size(); ++k) {
        const char16_t c = line[k].unicode();
        b[k] = static_cast<char>(c < 256 ? c : 0xFF);
    }
    return b;
}

} // namespace

QByteArray UUEncode(const QByteArray& data, const QString& fileName, int mode) {
    QByteArray out = "begin " + QByteArray::number(mode) + ' ' + qfCodec::encode(namePart(fileName)) + "\r\n";
    const qsizetype n = data.size();
    const qsizetype fullLines = n / kBytesPerLine;
    const qsizetype at = out.size();
    // 45 bytes -> length character, 60 characters, CR LF.
    out.resize(at + (fullLines + 1) * 63 + 8);
    char* d = out.data() + at;
    const auto* s = reinterpret_cast<const unsigned char*>(data.constData());
    qsizetype pos = 0;
    while (pos < n) {
        const qsizetype len = std::min(kBytesPerLine, n - pos);
        *d++ = enc(static_cast<unsigned>(len));
        for (qsizetype k = 0; k < len; k += 3) {
            // The missing bytes of a last partial group are encoded as zeros.
            const unsigned b0 = s[pos + k];
            const unsigned b1 = k + 1 < len ? s[pos + k + 1] : 0;
            const unsigned b2 = k + 2 < len ? s[pos + k + 2] : 0;
            d[0] = enc(b0 >> 2);
            d[1] = enc((b0 << 4) | (b1 >> 4));
            d[2] = enc((b1 << 2) | (b2 >> 6));
            d[3] = enc(b2);
            d += 4;
        }
        *d++ = '\r';
        *d++ = '\n';
        pos += len;
    }
    const char tail[] = "`\r\nend";
    std::memcpy(d, tail, sizeof tail - 1);
    d += sizeof tail - 1;
    out.truncate(d - out.constData());
    return out;
}

QString UUEncodeLines(const QStringList& lines, const QString& fileName, int mode) {
    return qfCodec::decode(UUEncode(qfCodec::encode(lines.join(QStringLiteral("\r\n"))), fileName, mode));
}

QByteArray UUDecode(const QByteArray& text, QString* headerName) {
    // Split at CR LF, LF or a lone CR; a final line end adds no empty line.
    QList<QByteArrayView> lines;
    lines.reserve(text.size() / 62 + 4);
    const char* s = text.constData();
    const qsizetype n = text.size();
    qsizetype start = 0;
    for (qsizetype k = 0; k < n; ++k) {
        const char c = s[k];
        if (c == '\r' || c == '\n') {
            lines.append(QByteArrayView(s + start, k - start));
            if (c == '\r' && k + 1 < n && s[k + 1] == '\n')
                ++k;
            start = k + 1;
        }
    }
    if (start < n)
        lines.append(QByteArrayView(s + start, n - start));
    return decodeLines(lines.size(), [&](qsizetype i) { return lines[i]; }, headerName);
}

QString UUDecodeLines(const QStringList& lines, QString* headerName) {
    // Lines are converted one at a time as the decoder asks for them; the decoder looks at a line
    // only while it handles it, so a single buffer suffices.
    QByteArray current;
    auto lineAt = [&](qsizetype i) {
        current = lineBytes(lines[i]);
        return QByteArrayView(current);
    };
    return qfCodec::decode(decodeLines(lines.size(), lineAt, headerName));
}

bool UUEIsSafeFileName(const QString& name) {
    if (name.isEmpty() || name == QLatin1String(".") || name.contains(QLatin1String("..")))
        return false;
    for (QChar c : name)
        if (c == u'/' || c == u'\\' || c == QChar(0) || c == u'\r' || c == u'\n')
            return false;
    return true;
}
