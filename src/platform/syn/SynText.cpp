#include "platform/syn/SynText.h"

#include "qfUnits/qfCodec.h"

#include <array>
#include <cstring>

namespace SynText {
namespace {

// UTF-8 form of each Windows-1252 byte: up to three bytes, and the length in the fourth.
struct Utf8Table {
    std::array<std::array<char, 4>, 256> seq{};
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
        }
    }
};

const Utf8Table& table() {
    static const Utf8Table t;
    return t;
}

} // namespace

QByteArray ansiToEditorUtf8(const char* data, qsizetype size) {
    const auto& t = table().seq;
    // Worst case: every byte becomes three UTF-8 bytes, or a lone LF/CR becomes two bytes.
    QByteArray out(size * 3, Qt::Uninitialized);
    char* d = out.data();
    const auto* s = reinterpret_cast<const unsigned char*>(data);
    const auto* end = s + size;
    while (s < end) {
        // Plain ASCII runs are the bulk of every source file: copy them in one go.
        const auto* run = s;
        while (run < end && *run < 0x80 && *run != '\r' && *run != '\n')
            ++run;
        if (run != s) {
            std::memcpy(d, s, static_cast<size_t>(run - s));
            d += run - s;
            s = run;
            if (s == end)
                break;
        }
        const unsigned char c = *s++;
        if (c == '\r') {
            if (s < end && *s == '\n')
                ++s;
            *d++ = '\r';
            *d++ = '\n';
        } else if (c == '\n') {
            *d++ = '\r';
            *d++ = '\n';
        } else {
            const auto& q = t[c];
            const int n = q[3];
            d[0] = q[0];
            if (n > 1)
                d[1] = q[1];
            if (n > 2)
                d[2] = q[2];
            d += n;
        }
    }
    out.truncate(d - out.data());
    return out;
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
