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
