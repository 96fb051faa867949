/*
 * Turns file-name bytes into QStrings and back without loss, and reaches the file system with the
 * name's own bytes. fromNative keeps a byte that does not decode as UTF-8 as one lone low
 * surrogate, and toNative restores it. The functions that take a path to the disk encode it with
 * toNative, and names read back pass through fromNative. quoteListEntry and unquoteListEntry carry
 * the same names through line-based lists. The test for a kept byte, with its look at the
 * character before, is repeated wherever names are scanned and has to stay the same in those
 * places.
 */
#include "qfUnits/qfFileNames.h"

#include "qfUnits/qfCodec.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace qfFileNames {
namespace {

constexpr char16_t kRawBase = 0xDC00; // a kept byte b is the character kRawBase + b (b >= 0x80)

// Judges by value alone. The second half of a real pair can fall in the same range (U+1F480 is
// D83D DC80), so callers also check that no high surrogate stands before it.
bool isRawByteChar(QChar c) {
    return c.unicode() >= 0xDC80 && c.unicode() <= 0xDCFF;
}

// Length of the valid UTF-8 sequence at `s` (at most `left` bytes), or 0 when it is not valid:
// overlong forms, surrogates and code points above U+10FFFF are not.
int validSequence(const unsigned char* s, qsizetype left, char32_t& cp) {
    // Needs left >= 1, as the first byte is read unchecked. When the result is 0, cp may hold a
    // partial value.
    const unsigned char b = s[0];
    int n = 0;
    char32_t min = 0;
    if (b < 0x80) {
        cp = b;
        return 1;
    } else if (b >= 0xC2 && b <= 0xDF) {
        n = 2, cp = b & 0x1F, min = 0x80;
    } else if (b >= 0xE0 && b <= 0xEF) {
        n = 3, cp = b & 0x0F, min = 0x800;
    } else if (b >= 0xF0 && b <= 0xF4) {
        n = 4, cp = b & 0x07, min = 0x10000;
    } else {
        // Stray continuation bytes, C0 and C1 (which could start only overlong forms) and F5
        // upwards end here.
        return 0;
    }
    if (left < n)
        return 0;
    for (int i = 1; i < n; ++i) {
        if ((s[i] & 0xC0) != 0x80)
            return 0;
        cp = (cp << 6) | (s[i] & 0x3F);
    }
    // E0 80 80 decodes to 0, below the 0x800 minimum for three bytes. ED B2 80 would decode to
    // U+DC80 and be mistaken for a kept byte, so surrogates are refused and its three bytes are
    // kept one by one.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        return 0;
    return n;
}

int hexValue(QChar c) {
    const char16_t u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'a' && u <= 'f')
        return u - 'a' + 10;
    if (u >= 'A' && u <= 'F')
        return u - 'A' + 10;
    return -1;
}

// 0x1B gives \x1B. toUpper applies to the digits alone; the x stays lower case, the form
// unquoteListEntry accepts.
QString hexEscape(unsigned byte) {
    return QStringLiteral("\\x") + QString::number(byte, 16).rightJustified(2, u'0').toUpper();
}

} // namespace

QString fromNative(const QByteArray& bytes) {
    QString out;
    out.reserve(bytes.size());
    const auto* s = reinterpret_cast<const unsigned char*>(bytes.constData());
    const qsizetype size = bytes.size();
    for (qsizetype i = 0; i < size;) {
        char32_t cp = 0;
        const int n = validSequence(s + i, size - i, cp);
        if (n == 0) {
            // One byte is kept and decoding resumes at the next, so C3 41 becomes U+DCC3 and "A".
            // A byte below 0x80 is valid by itself, so the byte here is at least 0x80.
            out += QChar(char16_t(kRawBase + s[i]));
            ++i;
            continue;
        }
        if (cp >= 0x10000) {
            out += QChar(QChar::highSurrogate(cp));
            out += QChar(QChar::lowSurrogate(cp));
        } else {
            out += QChar(char16_t(cp));
        }
        i += n;
    }
    return out;
}

QByteArray toNative(const QString& name) {
    if (!hasRawBytes(name))
        return name.toUtf8();
    QByteArray out;
    out.reserve(name.size());
    // Text between kept bytes is encoded in whole runs, so surrogate pairs are not split. For "a",
    // U+DCE9, "b" the output is 61 E9 62.
    qsizetype runStart = 0;
    for (qsizetype i = 0; i < name.size(); ++i) {
        if (!isRawByteChar(name.at(i)))
            continue;
        // A low surrogate right after a high one is half of a pair, not a kept byte.
        if (i > 0 && name.at(i - 1).isHighSurrogate())
            continue;
        out += QStringView(name).mid(runStart, i - runStart).toUtf8();
        out += char(name.at(i).unicode() - kRawBase);
        runStart = i + 1;
    }
    out += QStringView(name).mid(runStart).toUtf8();
    return out;
}

bool hasRawBytes(const QString& name) {
    for (qsizetype i = 0; i < name.size(); ++i)
        if (isRawByteChar(name.at(i)) && !(i > 0 && name.at(i - 1).isHighSurrogate()))
            return true;
    return false;
}

// For display alone: a backslash in the name is not doubled, so the result cannot be turned back
// into the name.
QString displayName(const QString& name) {
    QString out;
    out.reserve(name.size());
    for (qsizetype i = 0; i < name.size(); ++i) {
        const QChar c = name.at(i);
        if (isRawByteChar(c) && !(i > 0 && name.at(i - 1).isHighSurrogate()))
            out += qfCodec::decode(QByteArray(1, char(c.unicode() - kRawBase)));
        else if (c == u'\n')
            out += QLatin1String("\\n");
        else if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            out += hexEscape(c.unicode());
        else
            out += c;
    }
    return out;
}

QString quoteListEntry(const QString& name) {
    // A name that begins with a quote is quoted as well, or unquoteListEntry could strip quotes
    // that belong to it. A backslash by itself needs no quoting, since unquoted lines are not
    // unescaped.
    bool plain = !name.startsWith(u'"');
    for (qsizetype i = 0; plain && i < name.size(); ++i) {
        const char16_t u = name.at(i).unicode();
        plain = u >= 0x20 && u != 0x7F;
    }
    if (plain && !hasRawBytes(name))
        return name;
    QString out = QStringLiteral("\"");
    for (qsizetype i = 0; i < name.size(); ++i) {
        const QChar c = name.at(i);
        const char16_t u = c.unicode();
        if (u == u'\\' || u == u'"')
            out += u'\\', out += c;
        else if (u == u'\n')
            out += QLatin1String("\\n");
        else if (u == u'\r')
            out += QLatin1String("\\r");
        else if (u == u'\t')
            out += QLatin1String("\\t");
        else if (u < 0x20 || u == 0x7F)
            out += hexEscape(u);
        else if (isRawByteChar(c) && !(i > 0 && name.at(i - 1).isHighSurrogate()))
            out += hexEscape(u - kRawBase);
        else
            out += c;
    }
    out += u'"';
    return out;
}

QString unquoteListEntry(const QString& line) {
    if (line.size() < 2 || !line.startsWith(u'"') || !line.endsWith(u'"'))
        return line;
    QString out;
    // Index of the closing quote; escapes have to end before it.
    const qsizetype end = line.size() - 1;
    for (qsizetype i = 1; i < end; ++i) {
        const QChar c = line.at(i);
        if (c == u'"')
            return line; // an unescaped quote inside: not one of ours
        if (c != u'\\') {
            out += c;
            continue;
        }
        // Here the backslash would escape the closing quote, so the line is not a complete entry
        // and comes back whole.
        if (++i >= end)
            return line;
        const char16_t e = line.at(i).unicode();
        switch (e) {
        case u'\\':
        case u'"':
            out += QChar(e);
            break;
        case u'n':
            out += u'\n';
            break;
        case u'r':
            out += u'\r';
            break;
        case u't':
            out += u'\t';
            break;
        case u'x': {
            // Both digits must lie before the closing quote; lo is read only once hi is valid,
            // which keeps the reads in range.
            const int hi = i + 2 < end ? hexValue(line.at(i + 1)) : -1;
            const int lo = hi >= 0 ? hexValue(line.at(i + 2)) : -1;
            if (lo < 0)
                return line;
            const int byte = hi * 16 + lo;
            // \xE9 becomes the kept byte U+DCE9 and \x1B the control character itself, the reverse
            // of what quoteListEntry writes.
            out += byte >= 0x80 ? QChar(char16_t(kRawBase + byte)) : QChar(char16_t(byte));
            i += 2;
            break;
        }
        default:
            return line;
        }
    }
    return out;
}

// stat follows links, so a dangling link counts as missing. An empty path is answered without
// asking the system.
bool exists(const QString& path) {
    struct stat st {};
    return !path.isEmpty() && ::stat(toNative(path).constData(), &st) == 0;
}

bool isFile(const QString& path) {
    struct stat st {};
    return !path.isEmpty() && ::stat(toNative(path).constData(), &st) == 0 && S_ISREG(st.st_mode);
}

qint64 fileSize(const QString& path) {
    struct stat st {};
    return !path.isEmpty() && ::stat(toNative(path).constData(), &st) == 0 ? qint64(st.st_size) : -1;
}

QString canonicalPath(const QString& path) {
    if (path.isEmpty())
        return {};
    // realpath with a null buffer returns memory from malloc, hence free as the deleter.
    std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(toNative(path).constData(), nullptr),
                                                         &std::free);
    return resolved ? fromNative(QByteArray(resolved.get())) : QString();
}

QString currentPath() {
    std::unique_ptr<char, decltype(&std::free)> cwd(::getcwd(nullptr, 0), &std::free);
    return cwd ? fromNative(QByteArray(cwd.get())) : QDir::currentPath();
}

bool listFolder(const QString& folder, QList<TFolderEntry>& entries, QString* error) {
    entries.clear();
    const QByteArray base = toNative(folder);
    DIR* d = ::opendir(base.constData());
    if (!d) {
        if (error)
            *error = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    const QByteArray prefix = base.endsWith('/') ? base : base + '/';
    while (const dirent* e = ::readdir(d)) {
        const QByteArray name(e->d_name);
        if (name == "." || name == "..")
            continue;
        TFolderEntry entry;
        entry.name = fromNative(name);
        struct stat st {};
        // The entry is listed even when stat fails, as for a dangling link; it then keeps folder =
        // false, size 0 and an invalid date.
        if (::stat((prefix + name).constData(), &st) == 0) {
            entry.folder = S_ISDIR(st.st_mode);
            entry.size = st.st_size;
            entry.modified = QDateTime::fromSecsSinceEpoch(st.st_mtim.tv_sec);
        }
        entries << entry;
    }
    ::closedir(d);
    return true;
}

bool openForRead(QFile& f, const QString& path, QString* error) {
    // Opened here rather than by QFile, so that the name's own bytes reach the system.
    const int fd = ::open(toNative(path).constData(), O_RDONLY | O_CLOEXEC);
    int err = fd < 0 ? errno : 0;
    struct stat st {};
    // Opening a folder read-only succeeds, so the type is checked afterwards, on the descriptor
    // that will be read.
    if (fd >= 0 && ::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode))
        err = EISDIR;
    // Once this open succeeds, f owns the descriptor and closes it.
    if (err == 0 && f.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle))
        return true;
    if (fd >= 0 && !f.isOpen())
        ::close(fd);
    if (error)
        *error = err ? QString::fromLocal8Bit(std::strerror(err)) : f.errorString();
    return false;
}

} // namespace qfFileNames
