#include "platform/syn/SynText.h"

#include "qfUnits/qfCodec.h"

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

namespace {

// Bit i of `cr`, `lf` and `high`: whether byte i of the 16 at `s` is a CR, an LF, above 127.
inline void byteMasks(const unsigned char* s, unsigned& cr, unsigned& lf, unsigned& high) {
#if defined(__SSE2__)
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s));
    cr = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8('\r'))));
    lf = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8('\n'))));
    high = unsigned(_mm_movemask_epi8(v));
#else
    cr = lf = high = 0;
    for (int i = 0; i < 16; ++i) {
        cr |= unsigned(s[i] == '\r') << i;
        lf |= unsigned(s[i] == '\n') << i;
        high |= unsigned(s[i] >= 0x80) << i;
    }
#endif
}

} // namespace

// The Windows-1252 byte of every character up to the last the code page holds (U+2122), -1 for none;
// characters beyond have none.
struct AnsiTable {
    static constexpr char32_t kSize = 0x2200;
    std::array<std::int16_t, kSize> byte{};
    AnsiTable() {
        for (char32_t c = 0; c < kSize; ++c)
            byte[c] = std::int16_t(qfCodec::windows1252Byte(c));
    }
    int operator()(char32_t c) const { return c < kSize ? byte[c] : -1; }
};

namespace {

const AnsiTable& ansiTable() {
    static const AnsiTable t;
    return t;
}

} // namespace

TFileEncoder::TFileEncoder(qfCodec::TTextEncoding encoding, bool lf)
    : m_ansi(encoding == qfCodec::TTextEncoding::Windows1252), m_lf(lf),
      m_bomDue(encoding == qfCodec::TTextEncoding::Utf8Bom) {
    if (m_ansi)
        m_table = &ansiTable();
}

bool TFileEncoder::unchanged(const char* data, qsizetype size) const {
    if (m_ansi || m_lf || m_bomDue || m_carryLen > 0 || size == 0 || data[size - 1] == '\r')
        return false;
    // Every CR must be followed by an LF and every LF preceded by a CR: per 16 bytes, the LF mask is
    // the CR mask moved on by one (the CR of the previous 16 carried in).
    const auto* s = reinterpret_cast<const unsigned char*>(data);
    const auto* end = s + size;
    unsigned carry = 0;
    for (; end - s >= 16; s += 16) {
        unsigned cr, lf, high;
        byteMasks(s, cr, lf, high);
        if (((cr << 1 | carry) & 0xFFFF) != lf)
            return false;
        carry = cr >> 15;
    }
    for (; s < end; ++s) {
        const bool cr = *s == '\r', lf = *s == '\n';
        if (lf != bool(carry))
            return false;
        carry = cr;
    }
    return true;
}

const unsigned char* TFileEncoder::convert(const unsigned char* s, const unsigned char* end,
                                           const unsigned char* limit, bool final, char*& d) {
    while (s < limit) {
        // Sixteen bytes at a time up to the first that needs a look: a byte above 127 (Windows-1252
        // only), a CR that is dropped (LF files) or one that is not the start of a CR LF, an LF that does
        // not end one. The bytes before it go out as they are.
        if (end - s >= 16) {
            unsigned cr, lf, high;
            byteMasks(s, cr, lf, high);
            unsigned special = m_lf ? cr : ((lf & ~(cr << 1)) | (cr & ~(lf >> 1))) & 0xFFFF;
            if (m_ansi)
                special |= high;
            std::memcpy(d, s, 16); // d always has room for 16 bytes
            if (special == 0) {
                d += 16;
                s += 16;
                continue;
            }
            const int plain = std::countr_zero(special);
            d += plain;
            s += plain;
        }
        const unsigned char c = *s;
        if (c == '\r' || c == '\n') {
            if (c == '\r') {
                if (s + 1 == end && !final)
                    return s; // the LF of a CR LF may come with the next piece
                if (s + 1 < end && s[1] == '\n')
                    ++s;
            }
            ++s;
            if (!m_lf)
                *d++ = '\r';
            *d++ = '\n';
            continue;
        }
        if (c < 0x80 || !m_ansi) {
            *d++ = char(c);
            ++s;
            continue;
        }
        // One UTF-8 sequence to its Windows-1252 byte; a malformed one is U+FFFD (a '?') for one byte.
        // Latin-1 letters first, the most frequent by far.
        if ((c == 0xC2 || c == 0xC3) && end - s > 1 && (s[1] & 0xC0) == 0x80) {
            const char32_t cp = char32_t(c & 0x1F) << 6 | (s[1] & 0x3F);
            s += 2;
            if (cp >= 0xA0) {
                *d++ = char(cp);
                continue;
            }
            int b = (*m_table)(cp);
            if (b < 0) {
                m_lossless = false;
                b = '?';
            }
            *d++ = char(b);
            continue;
        }
        const int n = (c & 0xE0) == 0xC0 ? 1 : (c & 0xF0) == 0xE0 ? 2 : (c & 0xF8) == 0xF0 ? 3 : -1;
        if (n > 0 && end - s <= n && !final)
            return s; // the rest of the character is in the next piece
        int b = -1;
        if (n > 0 && end - s > n) {
            char32_t cp = c & (0x3F >> n);
            int k = 1;
            for (; k <= n && (s[k] & 0xC0) == 0x80; ++k)
                cp = (cp << 6) | (s[k] & 0x3F);
            if (k > n) {
                b = (*m_table)(cp);
                s += n;
            }
        }
        ++s;
        if (b < 0) {
            m_lossless = false;
            b = '?';
        }
        *d++ = char(b);
    }
    return s;
}

QByteArrayView TFileEncoder::feed(const char* data, qsizetype size) {
    if (unchanged(data, size))
        return QByteArrayView(data, size);
    // At most two bytes out for one in (a lone CR or LF becomes CR LF), the mark, the bytes held back
    // and room for the last 16-byte store.
    const qsizetype need = 2 * (size + m_carryLen) + 32;
    if (m_out.size() < need)
        m_out.resize(need);
    char* d = m_out.data();
    if (m_bomDue) {
        std::memcpy(d, qfCodec::utf8Bom().constData(), 3);
        d += 3;
        m_bomDue = false;
    }
    const auto* s = reinterpret_cast<const unsigned char*>(data);
    const auto* end = s + size;
    if (m_carryLen > 0) {
        // What was held back, with enough of this piece to finish it.
        unsigned char joined[sizeof(m_carry) + 8];
        const int held = m_carryLen;
        const int taken = int(std::min<qsizetype>(size, 8));
        std::memcpy(joined, m_carry, size_t(held));
        if (taken > 0)
            std::memcpy(joined + held, s, size_t(taken));
        const unsigned char* stop = convert(joined, joined + held + taken, joined + held, false, d);
        if (stop < joined + held) {
            // Still not enough (a piece of a byte or two): all of it is held back.
            m_carryLen = int(joined + held + taken - stop);
            std::memmove(m_carry, stop, size_t(m_carryLen));
            return QByteArrayView(m_out.constData(), d - m_out.constData());
        }
        s += (stop - joined) - held;
        m_carryLen = 0;
    }
    const unsigned char* stop = convert(s, end, end, false, d);
    m_carryLen = int(end - stop);
    if (m_carryLen > 0)
        std::memcpy(m_carry, stop, size_t(m_carryLen));
    return QByteArrayView(m_out.constData(), d - m_out.constData());
}

QByteArrayView TFileEncoder::finish() {
    if (m_out.size() < 64)
        m_out.resize(64);
    const char* end = finishAt(m_out.data());
    return QByteArrayView(m_out.constData(), end - m_out.constData());
}

QByteArray TFileEncoder::finishAfter(QByteArrayView fed) {
    if (fed.isEmpty() || fed.data() != m_out.constData()) {
        const QByteArrayView tail = finish();
        QByteArray joined;
        joined.reserve(fed.size() + tail.size());
        joined.append(fed.data(), fed.size());
        joined.append(tail.data(), tail.size());
        return joined;
    }
    const qsizetype at = fed.size();
    if (m_out.size() < at + 64)
        m_out.resize(at + 64);
    m_out.truncate(finishAt(m_out.data() + at) - m_out.constData());
    return std::exchange(m_out, QByteArray());
}

char* TFileEncoder::finishAt(char* d) {
    if (m_bomDue) {
        std::memcpy(d, qfCodec::utf8Bom().constData(), 3);
        d += 3;
        m_bomDue = false;
    }
    unsigned char held[sizeof(m_carry) + 16];
    if (m_carryLen > 0)
        std::memcpy(held, m_carry, size_t(m_carryLen));
    convert(held, held + m_carryLen, held + m_carryLen, true, d);
    m_carryLen = 0;
    return d;
}

QByteArray editorUtf8ToFile(const char* data, qsizetype size, qfCodec::TTextEncoding encoding, bool lf,
                            bool* lossless) {
    TFileEncoder encoder(encoding, lf);
    QByteArray out = encoder.finishAfter(encoder.feed(data, size));
    if (lossless)
        *lossless = encoder.lossless();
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
