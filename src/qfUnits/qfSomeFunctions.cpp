#include "qfUnits/qfSomeFunctions.h"

#include "qfUnits/Services.h"
#include "qfUnits/qfFileNames.h"

#include "qfUnits/qfCodec.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QTemporaryFile>

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <limits>
#include <mutex>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

IPathProbes* pathProbes() {
    return LorvinCommands::ProgramServices().Get<IPathProbes>();
}

QString& protectedAppDir() {
    static QString dir;
    return dir;
}

QString stripTrailingSlashes(QString p) {
    while (p.size() > 1 && p.endsWith('/'))
        p.chop(1);
    return p;
}

QByteArray fsName(const QString& path) {
    return qfFileNames::toNative(path);
}

} // namespace

// ---- Paths, files and folders ----------------------------------------------------------------------

QString GetLongFileName(const QString& path) {
    if (path.isEmpty())
        return {};
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

bool IsSameFile(const QString& a, const QString& b) {
    const bool ea = qfFileNames::exists(a), eb = qfFileNames::exists(b);
    if (ea != eb)
        return false;
    if (ea)
        return qfFileNames::canonicalPath(a) == qfFileNames::canonicalPath(b);
    return GetLongFileName(a) == GetLongFileName(b);
}

void ListSubFolders(const QString& folder, QStringList* strings) {
    if (!strings)
        return;
    const QDir dir(stripTrailingSlashes(folder));
    *strings << dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::NoSort);
}

QString ExtractFileNameNoExt(const QString& path) {
    const QString name = path.mid(path.lastIndexOf('/') + 1);
    const qsizetype dot = name.lastIndexOf('.');
    return dot >= 0 ? name.left(dot) : name;
}

bool AppendLineToFile(const QString& fileName, const QString& line) {
    const int fd =
        ::open(fsName(fileName).constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        const int e = errno;
        throw EInOutError(QStringLiteral("%1: %2").arg(fileName, QString::fromLocal8Bit(std::strerror(e))),
                          e);
    }
    // The text takes the form the file already has (see qfCodec); a Windows-1252 file that gets a line
    // the code page cannot hold becomes UTF-8 with a byte-order mark as a whole.
    QByteArray bytes;
    if (!qfCodec::appendBytesFor(fileName, line + QStringLiteral("\r\n"), bytes)) {
        ::close(fd);
        QString old;
        QString why;
        if (!qfCodec::readTextFile(fileName, old, &why) ||
            !qfCodec::writeTextFile(fileName, old + line + QStringLiteral("\r\n"), false, &why))
            throw EInOutError(QStringLiteral("%1: %2").arg(fileName, why), EIO);
        return true;
    }
    const char* p = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, static_cast<size_t>(left));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            const int e = errno;
            ::close(fd);
            throw EInOutError(
                QStringLiteral("%1: %2").arg(fileName, QString::fromLocal8Bit(std::strerror(e))), e);
        }
        p += n;
        left -= n;
    }
    if (::close(fd) != 0) {
        const int e = errno;
        throw EInOutError(QStringLiteral("%1: %2").arg(fileName, QString::fromLocal8Bit(std::strerror(e))),
                          e);
    }
    return true;
}

bool IsFolderReadable(const QString& folder) {
    const QString dir = stripTrailingSlashes(folder);
    if (IPathProbes* probes = pathProbes()) {
        if (const auto answer = probes->FolderReadable(dir))
            return *answer;
    }
    return QFileInfo(dir).isDir() && QDir(dir).isReadable();
}

bool IsFolderWritable(const QString& folder) {
    const QString dir = stripTrailingSlashes(folder);
    if (IPathProbes* probes = pathProbes()) {
        if (const auto answer = probes->FolderWritable(dir))
            return *answer;
    }
    if (dir.isEmpty() || !QFileInfo(dir).isDir())
        return false;
    // A fresh name, created exclusively (O_EXCL): an existing file of the folder is never opened,
    // truncated or removed by the probe.
    QTemporaryFile probe(dir + QStringLiteral("/.lorvin-probe-XXXXXX.tmp"));
    probe.setAutoRemove(true);
    return probe.open();
}

bool IsFileInUse(const QString& fileName) {
    if (IPathProbes* probes = pathProbes()) {
        if (const auto answer = probes->FileInUse(fileName))
            return *answer;
    }
    const int fd = ::open(fsName(fileName).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        return false;
    bool inUse = false;
    // A record lock (fcntl) held by anyone, this process included: ask without taking one.
    struct flock fl {};
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = 0;
    fl.l_len = 0;
    fl.l_pid = 0;
    if (::fcntl(fd, F_OFD_GETLK, &fl) == 0 && fl.l_type != F_UNLCK)
        inUse = true;
    // A whole-file lock (flock): try to take it for an instant.
    if (!inUse) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
            ::flock(fd, LOCK_UN);
        else if (errno == EWOULDBLOCK)
            inUse = true;
    }
    ::close(fd);
    return inUse;
}

// ---- Deleting -------------------------------------------------------------------------------------

namespace {

// Removes the entry `name` of the open folder `parentFd`. Folders are opened with O_NOFOLLOW and
// walked through their descriptors, so a symbolic link anywhere in the tree is removed as a link and
// never followed, and a folder swapped for a link while we work cannot redirect the deletion.
int removeEntry(int parentFd, const char* name) {
    struct stat st {};
    if (::fstatat(parentFd, name, &st, AT_SYMLINK_NOFOLLOW) != 0)
        return errno;
    if (!S_ISDIR(st.st_mode))
        return ::unlinkat(parentFd, name, 0) == 0 ? 0 : errno;

    const int fd = ::openat(parentFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return errno;
    DIR* d = ::fdopendir(fd);
    if (!d) {
        const int e = errno;
        ::close(fd);
        return e;
    }
    int first = 0;
    // Collect the names first: removing entries while readdir walks the folder may skip some.
    std::vector<QByteArray> names;
    errno = 0;
    while (dirent* e = ::readdir(d)) {
        if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0)
            continue;
        names.emplace_back(e->d_name);
    }
    for (const auto& n : names) {
        const int r = removeEntry(fd, n.constData());
        if (r && !first)
            first = r;
    }
    ::closedir(d); // closes fd
    if (::unlinkat(parentFd, name, AT_REMOVEDIR) != 0 && !first)
        first = errno;
    return first;
}

// The form a protected folder is compared in: canonical when it exists, else cleaned.
QString guardForm(const QString& p) {
    if (p.isEmpty())
        return {};
    const QString c = QFileInfo(p).canonicalFilePath();
    return c.isEmpty() ? QDir::cleanPath(p) : c;
}

// True when deleting `target` would take `guarded` (or `guarded` itself) with it.
bool covers(const QString& target, const QString& guarded) {
    if (guarded.isEmpty())
        return false;
    return guarded == target || guarded.startsWith(target == QLatin1String("/") ? target : target + '/');
}

} // namespace

void SetShellDeleteProtectedDir(const QString& appDir) {
    protectedAppDir() = appDir;
}
QString ShellDeleteProtectedDir() {
    return protectedAppDir();
}

int ShellDeletePath(const QString& path) {
    const QString stripped = stripTrailingSlashes(path.trimmed().isEmpty() ? QString() : path);
    if (stripped.isEmpty())
        return ShellDeleteRefused;
    const QString abs = GetLongFileName(stripped);
    if (abs.isEmpty() || abs == QLatin1String("/"))
        return ShellDeleteRefused;

    // The parent is resolved (links included); the last component stays as it is, so a link is
    // deleted as a link.
    const qsizetype slash = abs.lastIndexOf('/');
    const QString parent = slash == 0 ? QStringLiteral("/") : abs.left(slash);
    const QString name = abs.mid(slash + 1);
    const QString canonParent = QFileInfo(parent).canonicalFilePath();
    if (canonParent.isEmpty())
        return ENOENT;
    const QString target = canonParent == QLatin1String("/") ? '/' + name : canonParent + '/' + name;

    // Until start-up names AppDir, the folder of the running program stands in for it.
    QString appDir = protectedAppDir();
    if (appDir.isEmpty() && QCoreApplication::instance())
        appDir = QCoreApplication::applicationDirPath();
    const QStringList guarded = {guardForm(QDir::homePath()), guardForm(appDir)};
    for (const QString& g : guarded)
        if (covers(target, g))
            return ShellDeleteRefused;

    const int parentFd = ::open(fsName(canonParent).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (parentFd < 0)
        return errno;
    const int r = removeEntry(parentFd, fsName(name).constData());
    ::close(parentFd);
    return r;
}

// ---- Standard folders -----------------------------------------------------------------------------

QString GetTempDir() {
    static std::mutex m;
    static QString dir;
    std::lock_guard<std::mutex> lock(m);
    if (!dir.isEmpty() && QFileInfo(dir).isDir())
        return dir;

    // One private folder per user below the system's temporary folder. An existing one is used only
    // when it is a real folder (not a link) owned by us; it is then narrowed to 0700.
    const QString base = stripTrailingSlashes(QDir::tempPath());
    const QString candidate = base + QStringLiteral("/lorvin-") + QString::number(::getuid());
    const QByteArray c = fsName(candidate);
    if (::mkdir(c.constData(), 0700) == 0 || errno == EEXIST) {
        struct stat st {};
        if (::lstat(c.constData(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::getuid()) {
            if ((st.st_mode & 0777) != 0700)
                ::chmod(c.constData(), 0700);
            dir = candidate;
            return dir;
        }
    }
    // Someone else holds that name: fall back to a fresh unique folder.
    QByteArray tmpl = fsName(base + QStringLiteral("/lorvin-XXXXXX"));
    if (::mkdtemp(tmpl.data()))
        dir = QFile::decodeName(tmpl);
    else
        dir = base;
    return dir;
}

QString GetWindowsDir() {
    return QStringLiteral("/usr/share/");
}
QString GetSystemDir() {
    return QStringLiteral("/usr/lib/");
}

// ---- Texts and numbers ----------------------------------------------------------------------------

QString Spaces(int n) {
    return n > 0 ? QString(n, ' ') : QString();
}
QString RepeatChar(QChar ch, int n) {
    return n > 0 ? QString(n, ch) : QString();
}

QString FormatByteSize(std::uint64_t size) {
    constexpr std::uint64_t KB = 1024, MB = KB * 1024, GB = MB * 1024;
    if (size > GB)
        return FormatFloat(QStringLiteral("0.00"), static_cast<long double>(size) / GB) +
               QStringLiteral(" GB");
    if (size > MB)
        return FormatFloat(QStringLiteral("0.00"), static_cast<long double>(size) / MB) +
               QStringLiteral(" MB");
    if (size > KB)
        return FormatFloat(QStringLiteral("0.00"), static_cast<long double>(size) / KB) +
               QStringLiteral(" KB");
    return QString::number(size) + QStringLiteral(" Byte");
}

QString FormatThousands(std::uint64_t n) {
    const QString digits = QString::number(n);
    const QString sep = QLocale().groupSeparator();
    QString out;
    const qsizetype len = digits.size();
    for (qsizetype i = 0; i < len; ++i) {
        if (i > 0 && (len - i) % 3 == 0)
            out += sep;
        out += digits[i];
    }
    return out;
}

std::int64_t DigitsToInt64(const QString& text) {
    std::uint64_t v = 0;
    bool any = false;
    for (const QChar c : text) {
        if (c < '0' || c > '9')
            continue;
        any = true;
        const unsigned d = c.unicode() - '0';
        if (v > (static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()) - d) / 10)
            return 0;
        v = v * 10 + d;
    }
    return any ? static_cast<std::int64_t>(v) : 0;
}

QString FilterNumberChars(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (const QChar c : text)
        if ((c >= '0' && c <= '9') || c == '-' || c == ',' || c == '.')
            out += c;
    return out;
}

int CountSubStr(const QString& sub, const QString& text) {
    if (sub.isEmpty())
        return 0;
    int count = 0;
    for (qsizetype p = text.indexOf(sub); p >= 0; p = text.indexOf(sub, p + 1))
        ++count;
    return count;
}

int FastCountSubStr(const QString& sub, const QString& text) {
    if (sub.isEmpty() || text.size() < sub.size())
        return 0;
    int count = 0;
    for (qsizetype p = text.indexOf(sub); p >= 0; p = text.indexOf(sub, p + sub.size()))
        ++count;
    return count;
}

QString RemoveDelimitedText(const QString& text, const QString& startDelim, const QString& endDelim) {
    if (startDelim.isEmpty())
        return text;
    const qsizetype p = text.indexOf(startDelim);
    if (p < 0)
        return text;
    if (endDelim.isEmpty())
        return text.left(p);
    const qsizetype q = text.indexOf(endDelim, p);
    if (q < 0)
        return text.left(p);
    return text.left(p) + text.mid(q + endDelim.size());
}

QString StripCommentsAndTags(const QString& text) {
    QString t = RemoveDelimitedText(text, QStringLiteral("/*"), QStringLiteral("*/"));
    t = RemoveDelimitedText(t, QStringLiteral("//"), QString());
    t = RemoveDelimitedText(t, QStringLiteral("<style"), QString());
    t = RemoveDelimitedText(t, QStringLiteral("</style"), QString());
    t = RemoveDelimitedText(t, QStringLiteral("<"), QStringLiteral(">"));
    t.remove(QLatin1Char('\r'));
    t.remove(QLatin1Char('\n'));
    t.remove(QLatin1Char('\t'));
    return t;
}

QString RemoveSpacesAndBraces(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (const QChar c : text)
        if (c != ' ' && c != '{' && c != '}')
            out += c;
    return out;
}

QString GetTextBetween(const QString& text, const QString& startDelim, const QString& endDelim) {
    const qsizetype p = startDelim.isEmpty() ? -1 : text.indexOf(startDelim);
    if (p < 0)
        return text;
    const qsizetype from = p + startDelim.size();
    if (endDelim.isEmpty())
        return text.mid(from);
    qsizetype q = text.indexOf(endDelim);
    if (q <= p)
        q = text.indexOf(endDelim, p + 1);
    if (q < from)
        return {};
    return text.mid(from, q - from);
}

QString GetToken(const QString& text, const QString& delim, unsigned index) {
    if (index == 0 || text.isEmpty())
        return {};
    if (delim.isEmpty())
        return index == 1 ? text : QString();
    qsizetype start = 0;
    for (unsigned field = 1;; ++field) {
        const qsizetype end = text.indexOf(delim, start);
        if (field == index)
            return end < 0 ? text.mid(start) : text.mid(start, end - start);
        if (end < 0)
            return {};
        start = end + delim.size();
    }
}

namespace {
inline QChar asciiLower(QChar c) {
    return (c >= 'A' && c <= 'Z') ? QChar(c.unicode() + 32) : c;
}

// SameChars on views, so FastReplace need not copy the text at every position.
bool sameCharsView(QStringView s1, QStringView s2, qsizetype count, bool ignoreCase) {
    if (ignoreCase) {
        for (qsizetype i = 0; i < count; ++i) {
            const bool end1 = i >= s1.size(), end2 = i >= s2.size();
            if (end1 || end2)
                return end1 && end2;
            if (asciiLower(s1[i]) != asciiLower(s2[i]))
                return false;
        }
        return true;
    }
    if (s1.size() < count || s2.size() < count)
        return false;
    return s1.left(count) == s2.left(count);
}
} // namespace

bool SameChars(const QString& s1, const QString& s2, int count, bool ignoreCase) {
    return sameCharsView(s1, s2, count < 0 ? 0 : count, ignoreCase);
}

QString FastReplace(const QString& text, const QString& pattern, const QString& replacement, bool replaceAll,
                    bool ignoreCase) {
    if (text.isEmpty() || pattern.isEmpty())
        return text;
    QString out;
    qsizetype last = 0;
    const qsizetype m = pattern.size();
    if (!ignoreCase) {
        for (qsizetype p = text.indexOf(pattern); p >= 0; p = text.indexOf(pattern, last)) {
            out += QStringView(text).mid(last, p - last);
            out += replacement;
            last = p + m;
            if (!replaceAll)
                break;
        }
    } else {
        const QStringView tv(text);
        for (qsizetype i = 0; i + m <= text.size();) {
            if (sameCharsView(tv.mid(i), pattern, m, true)) {
                out += tv.mid(last, i - last);
                out += replacement;
                i += m;
                last = i;
                if (!replaceAll)
                    break;
            } else {
                ++i;
            }
        }
    }
    out += QStringView(text).mid(last);
    return out;
}

// ---- HTML colour texts ----------------------------------------------------------------------------

QString ColorToHtml(TColor color, bool withHash) {
    const TColor rgb = ColorToRGB(color);
    const QString hex = QStringLiteral("%1%2%3")
                            .arg(rgb & 0xFF, 2, 16, QLatin1Char('0'))
                            .arg((rgb >> 8) & 0xFF, 2, 16, QLatin1Char('0'))
                            .arg((rgb >> 16) & 0xFF, 2, 16, QLatin1Char('0'))
                            .toUpper();
    return withHash ? '#' + hex : hex;
}

TColor HtmlToColor(const QString& text, TColor defaultColor) {
    if (!text.contains('#')) {
        TColor named;
        if (IdentToColor(QStringLiteral("cl") + text, named))
            return named;
    }
    QString t = text;
    t.remove('#');
    t.remove(';');
    t += QStringLiteral("000000");
    int ch[3];
    for (int i = 0; i < 3; ++i) {
        bool ok = false;
        const QString pair = t.mid(i * 2, 2);
        ch[i] = pair.toInt(&ok, 16);
        if (!ok || pair.startsWith('+') || pair.startsWith('-') || pair.contains(' '))
            return defaultColor;
    }
    return RGBToColor(ch[0], ch[1], ch[2]);
}

bool IsHtmlColor(const QString& text) {
    QString t = text;
    const qsizetype hash = t.indexOf('#');
    if (hash >= 0)
        t.remove(hash, 1);
    if (t.size() != 6)
        return false;
    for (const QChar c : t)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F')))
            return false;
    return true;
}
