#include "tools/qfFileProperties.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QMimeDatabase>
#include <QProcess>
#include <QStandardPaths>
#include <QSysInfo>
#include <QTextStream>

#include <pwd.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

std::int64_t RoundToBlocks(std::int64_t size, std::int64_t block) {
    if (size < 0)
        return -1;
    if (block <= 0)
        return size;
    const std::int64_t blocks = size == 0 ? 1 : (size + block - 1) / block;
    return blocks * block;
}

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
    const QLocale locale(english ? QLocale::English : QLocale::German, english ? QLocale::UnitedStates : QLocale::Germany);
    return locale.toString(time.toLocalTime(), QStringLiteral("dddd, dd. MMMM, yyyy hh:mm:ss"));
}

double DownloadSeconds(std::int64_t bytes, std::int64_t bitsPerSecond) {
    if (bitsPerSecond <= 0 || bytes <= 0)
        return 0.0;
    return static_cast<double>(bytes) / (static_cast<double>(bitsPerSecond) / 8.0);
}

QString FormatSeconds(double seconds, bool english) {
    const QLocale locale(english ? QLocale::English : QLocale::German, english ? QLocale::UnitedStates : QLocale::Germany);
    QLocale l = locale;
    l.setNumberOptions(QLocale::OmitGroupSeparator);
    return l.toString(seconds, 'f', 2);
}

QString GetShellTypeName(const QString& fileName) {
    static const QMimeDatabase db;
    const QMimeType type = db.mimeTypeForFile(fileName, QMimeDatabase::MatchExtension);
    return type.isValid() ? type.comment() : QString();
}

namespace {

// The Exec line's program of a desktop entry found in the data folders' "applications".
QString desktopEntryProgram(const QString& desktopId) {
    const QString entry =
        QStandardPaths::locate(QStandardPaths::ApplicationsLocation, desktopId);
    if (entry.isEmpty())
        return QString();
    QFile f(entry);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return QString();
    bool inEntry = false;
    while (!f.atEnd()) {
        const QString line = QString::fromUtf8(f.readLine(64 * 1024)).trimmed();
        if (line.startsWith(QLatin1Char('['))) {
            inEntry = line == QLatin1String("[Desktop Entry]");
            continue;
        }
        if (!inEntry || !line.startsWith(QLatin1String("Exec=")))
            continue;
        const QStringList parts = QProcess::splitCommand(line.mid(5));
        if (parts.isEmpty())
            return QString();
        const QString program = parts.first();
        if (QFileInfo(program).isAbsolute())
            return program;
        const QString found = QStandardPaths::findExecutable(program);
        return found.isEmpty() ? program : found;
    }
    return QString();
}

} // namespace

QString GetAssociatedProgram(const QString& fileName) {
    const QFileInfo info(fileName);
    if (info.isFile() && info.isExecutable())
        return info.absoluteFilePath();
    static const QMimeDatabase db;
    const QMimeType type = db.mimeTypeForFile(fileName, QMimeDatabase::MatchExtension);
    if (!type.isValid() || type.isDefault())
        return QString();
    const QString xdgMime = QStandardPaths::findExecutable(QStringLiteral("xdg-mime"));
    if (xdgMime.isEmpty())
        return QString();
    QProcess p;
    p.start(xdgMime, {QStringLiteral("query"), QStringLiteral("default"), type.name()});
    if (!p.waitForFinished(3000)) {
        p.kill();
        p.waitForFinished(1000);
        return QString();
    }
    const QString desktopId = QString::fromUtf8(p.readAllStandardOutput()).trimmed();
    if (desktopId.isEmpty() || desktopId.contains(QLatin1Char('/')))
        return QString();
    return desktopEntryProgram(desktopId);
}

TFileAttributes GetFileAttributes(const QString& fileName) {
    TFileAttributes a;
    const QFileInfo info(fileName);
    a.readOnly = info.exists() && !(info.permissions() & QFileDevice::WriteOwner);
    a.hidden = info.fileName().startsWith(QLatin1Char('.'));
    return a;
}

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
    return static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(size);
}

QString LoggedOnUser() {
    if (const passwd* pw = ::getpwuid(::geteuid()); pw && pw->pw_name)
        return QString::fromLocal8Bit(pw->pw_name).trimmed();
    return qEnvironmentVariable("USER").trimmed();
}

QString SystemVersionText() {
    return QStringLiteral("%1 (Kernel %2)").arg(QSysInfo::prettyProductName(), QSysInfo::kernelVersion());
}
