/*
 * Supplies the figures for a file's properties and for system information: sizes, dates,
 * durations, attributes, uptime, memory, user and text counts. The functions are independent apart
 * from the disk size, which uses the block rounding, and keep no state. Failures come back as
 * plain values such as -1, 0 or an empty string, so callers have to test for those.
 */
#include "tools/qfFileProperties.h"

#include "qfUnits/qfCodec.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QSysInfo>

#include <pwd.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

// Rounds up to whole blocks: 5000 bytes with blocks of 4096 give 2 blocks, 8192 bytes. An empty
// file counts as one block, a negative size gives -1, and an unknown block size leaves the size
// unchanged.
std::int64_t RoundToBlocks(std::int64_t size, std::int64_t block) {
    if (size < 0)
        return -1;
    if (block <= 0)
        return size;
    const std::int64_t blocks = size == 0 ? 1 : (size + block - 1) / block;
    return blocks * block;
}

// Derived from the file's length, not from the blocks really allocated, so a sparse file shows its
// full rounded length.
std::int64_t GetFileSizeOnDisk(const QString& fileName) {
    const QByteArray path = QFile::encodeName(fileName);
    struct stat st {};
    if (fileName.isEmpty() || ::stat(path.constData(), &st) != 0)
        return -1;
    // The file system's allocation unit; stat's preferred I/O size where statvfs says nothing.
    std::int64_t block = st.st_blksize;
    struct statvfs vfs {};
    if (::statvfs(path.constData(), &vfs) == 0 && vfs.f_frsize > 0)
        block = static_cast<std::int64_t>(vfs.f_frsize);
    return RoundToBlocks(static_cast<std::int64_t>(st.st_size), block);
}

QString FormatFileDateTime(const QDateTime& time, bool english) {
    if (!time.isValid())
        return QString();
    const QLocale locale(english ? QLocale::English : QLocale::German,
                         english ? QLocale::UnitedStates : QLocale::Germany);
    return locale.toString(time.toLocalTime(), QStringLiteral("dddd, dd. MMMM, yyyy hh:mm:ss"));
}

// The rate is in bits, the size in bytes: 70000 bytes at 56000 bit/s are 7000 bytes per second, so
// 10 seconds. A rate of zero gives 0 instead of a division by zero.
double DownloadSeconds(std::int64_t bytes, std::int64_t bitsPerSecond) {
    if (bitsPerSecond <= 0 || bytes <= 0)
        return 0.0;
    return static_cast<double>(bytes) / (static_cast<double>(bitsPerSecond) / 8.0);
}

QString FormatSeconds(double seconds, bool english) {
    const QLocale locale(english ? QLocale::English : QLocale::German,
                         english ? QLocale::UnitedStates : QLocale::Germany);
    QLocale l = locale;
    // Without group separators 1234.5 reads 1234,50 in German rather than 1.234,50.
    l.setNumberOptions(QLocale::OmitGroupSeparator);
    return l.toString(seconds, 'f', 2);
}

TFileAttributes GetFileAttributes(const QString& fileName) {
    TFileAttributes a;
    const QFileInfo info(fileName);
    // Looks at the owner's write bit, not at whether the current user may write. A missing file
    // does not count as read-only.
    a.readOnly = info.exists() && !(info.permissions() & QFileDevice::WriteOwner);
    a.hidden = info.fileName().startsWith(QLatin1Char('.'));
    return a;
}

// Takes milliseconds and peels off the larger units first, each remainder feeding the next:
// 90061000 gives 1 T. 1 Std. 1 Min. 1 Sek. Leftover milliseconds are dropped.
QString UptimeText(std::uint64_t t) {
    const std::uint64_t days = t / 86400000;
    t %= 86400000;
    const std::uint64_t hours = t / 3600000;
    t %= 3600000;
    const std::uint64_t minutes = t / 60000;
    t %= 60000;
    const std::uint64_t seconds = t / 1000;
    return QStringLiteral("%1 T. %2 Std. %3 Min. %4 Sek.").arg(days).arg(hours).arg(minutes).arg(seconds);
}

std::uint64_t SystemUptimeMs() {
    QFile f(QStringLiteral("/proc/uptime"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    // The first field is the uptime in seconds with a fraction; value(0) yields an empty array if
    // there is none, which then fails to parse and gives 0.
    const QByteArray first = f.readLine(256).split(' ').value(0);
    bool ok = false;
    const double s = first.toDouble(&ok);
    return ok && s > 0 ? static_cast<std::uint64_t>(s * 1000.0) : 0;
}

std::uint64_t PhysicalMemoryBytes() {
    const long pages = ::sysconf(_SC_PHYS_PAGES);
    const long size = ::sysconf(_SC_PAGESIZE);
    if (pages <= 0 || size <= 0)
        return 0;
    // Widened before multiplying, so the product does not overflow where long has 32 bits.
    return static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(size);
}

QString LoggedOnUser() {
    // Uses the effective user, and falls back to the environment if the account has no entry.
    if (const passwd* pw = ::getpwuid(::geteuid()); pw && pw->pw_name)
        return QString::fromLocal8Bit(pw->pw_name).trimmed();
    return qEnvironmentVariable("USER").trimmed();
}

QString SystemVersionText() {
    return QStringLiteral("%1 (Kernel %2)").arg(QSysInfo::prettyProductName(), QSysInfo::kernelVersion());
}

TTextCounts CountText(const QString& text) {
    TTextCounts c;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar ch = text.at(i);
        if (ch == u'\n')
            ++c.lines;
        // A surrogate pair counts as one character: its low half is skipped when a high half
        // precedes it, while a lone half still counts.
        if (!ch.isLowSurrogate() || i == 0 || !text.at(i - 1).isHighSurrogate())
            ++c.characters;
    }
    return c;
}

// Reads in blocks of 1 MiB, so large files are not loaded whole. Valid UTF-8 is counted in code
// points; a single invalid place makes the count fall back to bytes.
TTextCounts CountFileText(const QString& fileName) {
    TTextCounts c;
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly))
        return c;
    std::int64_t bytes = 0, leads = 0;
    bool utf8 = true;
    QByteArray carry;
    while (!f.atEnd()) {
        QByteArray block = carry + f.read(1 << 20);
        if (block.isEmpty())
            break;
        // A sequence cut by the block's end is checked with the next block.
        qsizetype cut = block.size();
        // Steps back over at most three continuation bytes to the lead byte and moves that
        // sequence to the next block. If a block ends with E2 82, the start of a three-byte
        // character, both bytes are carried over instead of being judged invalid.
        if (!f.atEnd()) {
            qsizetype back = 0;
            while (back < 3 && back < cut &&
                   (static_cast<unsigned char>(block.at(cut - 1 - back)) & 0xC0) == 0x80)
                ++back;
            if (back < cut && static_cast<unsigned char>(block.at(cut - 1 - back)) >= 0xC0)
                cut -= back + 1;
        }
        carry = block.mid(cut);
        block.truncate(cut);
        if (utf8 && !qfCodec::isValidUtf8(block.constData(), block.size()))
            utf8 = false;
        for (const char ch : block) {
            const auto b = static_cast<unsigned char>(ch);
            if (b == '\n')
                ++c.lines;
            // Bytes of the form 10xxxxxx continue a character, so counting the others counts code
            // points.
            if ((b & 0xC0) != 0x80)
                ++leads;
        }
        bytes += block.size();
    }
    bytes += carry.size();
    // Bytes still carried after the loop were not validated, so the byte count is used.
    if (!carry.isEmpty())
        utf8 = false;
    c.characters = utf8 ? leads : bytes;
    return c;
}
