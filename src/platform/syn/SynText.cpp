#include "platform/syn/SynText.h"

#include "qfUnits/qfCodec.h"

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

namespace SynText {
namespace {

// UTF-8 form of each Windows-1252 byte: up to three bytes, and the length in the fourth.
struct Utf8Table {
    std::array<std::array<char, 4>, 256> seq{};
    std::array<std::uint32_t, 256> packed{}; // the same bytes, stored with one 4-byte write
    std::array<std::uint8_t, 256> length{};
    Utf8Table() {
        QByteArray all(256, Qt::Uninitialized);
        for (int i = 0; i < 256; ++i)
            all[i] = static_cast<char>(i);
        const QString text = qfCodec::decode(all);
        for (int i = 0; i < 256; ++i) {
            const QByteArray u = QString(text[i]).toUtf8();
            auto& s = seq[i];
            s[3] = static_cast<char>(u.size());
            for (qsizetype k = 0; k < u.size() && k < 3; ++k)
                s[k] = u[k];
            std::memcpy(&packed[i], s.data(), 4);
            length[i] = static_cast<std::uint8_t>(u.size());
        }
    }
};

const Utf8Table& table() {
    static const Utf8Table t;
    return t;
}

} // namespace

qsizetype ansiToEditorUtf8(const char* data, qsizetype size, char* out, bool& pendingCr) {
    const auto& tab = table();
    char* d = out;
    const auto* s = reinterpret_cast<const unsigned char*>(data);
    const auto* end = s + size;
    if (pendingCr && s < end && *s == '\n')
        ++s;
    pendingCr = false;
    constexpr std::uint64_t ones = 0x0101010101010101ULL, highs = 0x8080808080808080ULL;
    while (s < end) {
        // Plain ASCII without line breaks is the bulk of every source file: eight such bytes are
        // recognised and copied at once.
        if (end - s >= 8) {
            std::uint64_t w;
            std::memcpy(&w, s, 8);
            const std::uint64_t cr = w ^ (ones * '\r'), lf = w ^ (ones * '\n');
            // High bit of each byte that is above 127, a CR or an LF. The lowest such bit is exact
            // (a borrow only runs upwards from a matching byte), so it locates the first of them.
            const std::uint64_t special = (w | ((cr - ones) & ~cr) | ((lf - ones) & ~lf)) & highs;
            std::memcpy(d, &w, 8); // the buffer always has room for eight bytes here
            if (special == 0) {
                d += 8;
                s += 8;
                continue;
            }
            if constexpr (std::endian::native == std::endian::little) {
                const int plain = std::countr_zero(special) / 8;
                d += plain;
                s += plain;
            }
        }
        const unsigned char c = *s++;
        if (c == '\r') {
            if (s == end)
                pendingCr = true;
            else if (*s == '\n')
                ++s;
            *d++ = '\r';
            *d++ = '\n';
        } else if (c == '\n') {
            *d++ = '\r';
            *d++ = '\n';
        } else {
            // Always four bytes written, the character's length kept: no branch on the length.
            std::memcpy(d, &tab.packed[c], 4);
            d += tab.length[c];
        }
    }
    return d - out;
}

QByteArray ansiToEditorUtf8(const char* data, qsizetype size) {
    // Worst case: every byte becomes three UTF-8 bytes, or a lone LF/CR becomes two bytes.
    QByteArray out(size * 3 + 4, Qt::Uninitialized);
    bool pendingCr = false;
    out.truncate(ansiToEditorUtf8(data, size, out.data(), pendingCr));
    return out;
}

qsizetype editorUtf8Bound(const char* data, qsizetype size) {
    qsizetype extra = 0;
    for (qsizetype i = 0; i < size; ++i) {
        const auto c = static_cast<unsigned char>(data[i]);
        extra += (c >= 0x80) ? 2 : (c == '\r' || c == '\n') ? 1 : 0;
    }
    return size + extra;
}

void appendFileUtf8ToEditor(const char* s, const char* end, QByteArray& out, bool& pendingCr) {
    out.reserve(out.size() + (end - s) + (end - s) / 16 + 16);
    if (pendingCr && s < end && *s == '\n')
        ++s;
    pendingCr = false;
    while (s < end) {
        // Copy up to the next break byte in one piece.
        const char* run = s;
        while (s < end && *s != '\r' && *s != '\n')
            ++s;
        out.append(run, s - run);
        if (s == end)
            break;
        out.append("\r\n", 2);
        if (*s == '\r') {
            if (s + 1 == end)
                pendingCr = true;
            else if (s[1] == '\n')
                ++s;
        }
        ++s;
    }
}

QByteArray fileToEditorUtf8(const QByteArray& bytes, qfCodec::TTextEncoding encoding) {
    if (encoding == qfCodec::TTextEncoding::Windows1252)
        return ansiToEditorUtf8(bytes);
    const char* s = bytes.constData();
    if (bytes.startsWith(qfCodec::utf8Bom()))
        s += 3;
    QByteArray out;
    bool pendingCr = false;
    appendFileUtf8ToEditor(s, bytes.constData() + bytes.size(), out, pendingCr);
    return out;
}

namespace {

// Decodes one UTF-8 sequence at `s` (s < end); returns the code point and advances `s`. A malformed
// sequence yields U+FFFD and one byte.
char32_t nextCodePoint(const unsigned char*& s, const unsigned char* end) {
    const unsigned char c = *s;
    int n = (c & 0xE0) == 0xC0 ? 1 : (c & 0xF0) == 0xE0 ? 2 : (c & 0xF8) == 0xF0 ? 3 : -1;
    if (n < 0 || end - s <= n) {
        ++s;
        return 0xFFFD;
    }
    char32_t cp = c & (0x3F >> n);
    for (int k = 1; k <= n; ++k) {
        if ((s[k] & 0xC0) != 0x80) {
            ++s;
            return 0xFFFD;
        }
        cp = (cp << 6) | (s[k] & 0x3F);
    }
    s += n + 1;
    return cp;
}

} // namespace

QByteArray editorUtf8ToFile(const char* data, qsizetype size, qfCodec::TTextEncoding encoding, bool lf,
                            bool* lossless) {
    const bool ansi = encoding == qfCodec::TTextEncoding::Windows1252;
    QByteArray out;
    out.reserve(size + 4);
    if (encoding == qfCodec::TTextEncoding::Utf8Bom)
        out += qfCodec::utf8Bom();
    bool ok = true;
    const auto* s = reinterpret_cast<const unsigned char*>(data);
    const auto* end = s + size;
    while (s < end) {
        const auto* run = s;
        while (s < end && *s < 0x80 && *s != '\r' && *s != '\n')
            ++s;
        out.append(reinterpret_cast<const char*>(run), s - run);
        if (s == end)
            break;
        const unsigned char c = *s;
        if (c == '\r' || c == '\n') {
            if (c == '\r' && s + 1 < end && s[1] == '\n')
                ++s;
            ++s;
            if (lf)
                out.append('\n');
            else
                out.append("\r\n", 2);
            continue;
        }
        if (!ansi) {
            // Non-ASCII UTF-8 stays as it is: copy the whole run of such bytes.
            run = s;
            while (s < end && *s >= 0x80)
                ++s;
            out.append(reinterpret_cast<const char*>(run), s - run);
            continue;
        }
        const char32_t cp = nextCodePoint(s, end);
        int b = qfCodec::windows1252Byte(cp);
        if (b < 0) {
            ok = false;
            b = '?';
        }
        out.append(static_cast<char>(b));
    }
    if (lossless)
        *lossless = ok;
    return out;
}

bool editorUtf8FitsWindows1252(const char* data, qsizetype size) {
    const auto* s = reinterpret_cast<const unsigned char*>(data);
    const auto* end = s + size;
    while (s < end) {
        if (*s < 0x80) {
            ++s;
            continue;
        }
        if (qfCodec::windows1252Byte(nextCodePoint(s, end)) < 0)
            return false;
    }
    return true;
}

qsizetype countLines(const char* data, qsizetype size) {
    if (size <= 0)
        return 0;
    qsizetype breaks = 0;
    for (qsizetype i = 0; i < size; ++i) {
        if (data[i] == '\n') {
            ++breaks;
        } else if (data[i] == '\r') {
            ++breaks;
            if (i + 1 < size && data[i + 1] == '\n')
                ++i;
        }
    }
    const char last = data[size - 1];
    return (last == '\n' || last == '\r') ? breaks : breaks + 1;
}

} // namespace SynText
