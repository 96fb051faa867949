#include "qfUnits/qfBusyCursor.h"

#include "qfUnits/qfCodec.h"

#include <QCoreApplication>
#include <QCursor>
#include <QGuiApplication>
#include <array>

// ---- Busy cursor ----------------------------------------------------------------------------------

namespace {
int g_busyDepth = 0;
bool g_busyOverride = false; // whether our override cursor is on Qt's stack
} // namespace

void BeginBusyCursor() {
    if (g_busyDepth++ == 0 && qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        // Qt keeps the previous cursor on its override stack; restoring pops exactly our entry.
        QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
        g_busyOverride = true;
    }
}

void EndBusyCursor() {
    if (g_busyDepth == 0)
        return;
    if (--g_busyDepth == 0 && g_busyOverride) {
        g_busyOverride = false;
        if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
            QGuiApplication::restoreOverrideCursor();
    }
}

int BusyCursorDepth() {
    return g_busyDepth;
}

// ---- Character tables -----------------------------------------------------------------------------

namespace {

struct CharTables {
    std::array<unsigned short, 256> type{};
    std::array<unsigned char, 256> upper{};
    std::array<unsigned char, 256> lower{};
    std::array<unsigned char, 256> swap{};
    QString decoded; // the 256 characters of the code page, indexed by byte
};

// Maps a character back to its byte; -1 when the code page has none or the mapping is not one
// character (the case forms that leave the code page, such as the upper case of the micro sign,
// keep the byte itself).
int byteOf(QChar ch, const CharTables& t) {
    return static_cast<int>(t.decoded.indexOf(ch));
}

CharTables buildTables() {
    CharTables t;
    QByteArray all(256, '\0');
    for (int i = 0; i < 256; ++i)
        all[i] = static_cast<char>(i);
    t.decoded = qfCodec::decode(all);
    for (int i = 0; i < 256; ++i) {
        const QChar c = t.decoded[i];
        unsigned short bits = 0;
        // Control codes and the code page's undefined bytes carry no letter or case bits.
        if (c.isUpper())
            bits |= CT_UPPER;
        if (c.isLower())
            bits |= CT_LOWER;
        if (i >= '0' && i <= '9')
            bits |= CT_DIGIT;
        if (c.isSpace())
            bits |= CT_SPACE;
        if (c.isLetter())
            bits |= CT_ALPHA;
        t.type[i] = bits;

        const QString up = QString(c).toUpper();
        const QString low = QString(c).toLower();
        const int u = up.size() == 1 ? byteOf(up[0], t) : -1;
        const int l = low.size() == 1 ? byteOf(low[0], t) : -1;
        t.upper[i] = static_cast<unsigned char>(u >= 0 ? u : i);
        t.lower[i] = static_cast<unsigned char>(l >= 0 ? l : i);
    }
    for (int i = 0; i < 256; ++i) {
        if (t.type[i] & CT_UPPER)
            t.swap[i] = t.lower[i];
        else if (t.type[i] & CT_LOWER)
            t.swap[i] = t.upper[i];
        else
            t.swap[i] = static_cast<unsigned char>(i);
    }
    return t;
}

// Built once, on first use; function-local statics are initialised thread-safely.
const CharTables& tables() {
    static const CharTables t = buildTables();
    return t;
}

unsigned char u8(char ch) {
    return static_cast<unsigned char>(ch);
}

// Byte of a QChar, or -1 when the character is not in the code page.
} // namespace

int CodePageByteOf(QChar ch) {
    // Windows-1252 agrees with Latin-1 everywhere except 0x80..0x9F.
    const ushort u = ch.unicode();
    if (u < 0x80 || (u >= 0xA0 && u <= 0xFF))
        return u;
    const QString& d = tables().decoded;
    for (int b = 0x80; b < 0xA0; ++b)
        if (d[b] == ch)
            return b;
    return -1;
}

namespace {
int byteOfChar(QChar ch) {
    return CodePageByteOf(ch);
}

bool wordBreakByte(unsigned char b) {
    switch (b) {
    case 9:
    case 10:
    case 11:
    case 12:
    case 13:
    case ' ':
    case '!':
    case '"':
    case '\'':
    case '(':
    case ')':
    case ',':
    case '.':
    case '/':
    case ':':
    case ';':
    case '<':
    case '>':
    case '?':
    case '[':
    case '\\':
    case ']':
    case '{':
    case '}':
    case 171:
    case 187:
        return true;
    default:
        return false;
    }
}

} // namespace

unsigned short CharTypeOf(unsigned char ch) {
    return tables().type[ch];
}

bool IsUpperChar(char ch) {
    return CharTypeOf(u8(ch)) & CT_UPPER;
}
bool IsLowerChar(char ch) {
    return CharTypeOf(u8(ch)) & CT_LOWER;
}
bool IsDigitChar(char ch) {
    return CharTypeOf(u8(ch)) & CT_DIGIT;
}
bool IsSpaceChar(char ch) {
    return CharTypeOf(u8(ch)) & CT_SPACE;
}
bool IsLetterChar(char ch) {
    return CharTypeOf(u8(ch)) & CT_ALPHA;
}
bool IsLetterOrDigitChar(char ch) {
    return IsLetterChar(ch) || IsDigitChar(ch);
}
bool IsWordBreakChar(char ch) {
    return wordBreakByte(u8(ch));
}
char ToUpperChar(char ch) {
    return static_cast<char>(tables().upper[u8(ch)]);
}
char ToLowerChar(char ch) {
    return static_cast<char>(tables().lower[u8(ch)]);
}
char SwapCaseChar(char ch) {
    return static_cast<char>(tables().swap[u8(ch)]);
}

namespace {
template <typename F> bool testChar(QChar ch, F f) {
    const int b = byteOfChar(ch);
    return b >= 0 && f(static_cast<char>(b));
}
QChar mapChar(QChar ch, const std::array<unsigned char, 256>& table) {
    const int b = byteOfChar(ch);
    if (b < 0)
        return ch;
    return tables().decoded[table[b]];
}
} // namespace

bool IsUpperChar(QChar ch) {
    return testChar(ch, [](char c) { return IsUpperChar(c); });
}
bool IsLowerChar(QChar ch) {
    return testChar(ch, [](char c) { return IsLowerChar(c); });
}
bool IsDigitChar(QChar ch) {
    return testChar(ch, [](char c) { return IsDigitChar(c); });
}
bool IsSpaceChar(QChar ch) {
    return testChar(ch, [](char c) { return IsSpaceChar(c); });
}
bool IsLetterChar(QChar ch) {
    return testChar(ch, [](char c) { return IsLetterChar(c); });
}
bool IsLetterOrDigitChar(QChar ch) {
    return testChar(ch, [](char c) { return IsLetterOrDigitChar(c); });
}
bool IsWordBreakChar(QChar ch) {
    return testChar(ch, [](char c) { return IsWordBreakChar(c); });
}
QChar ToUpperChar(QChar ch) {
    return mapChar(ch, tables().upper);
}
QChar ToLowerChar(QChar ch) {
    return mapChar(ch, tables().lower);
}
QChar SwapCaseChar(QChar ch) {
    return mapChar(ch, tables().swap);
}
