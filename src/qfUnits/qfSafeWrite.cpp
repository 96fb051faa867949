// Writing whole files so that nothing on disk is lost: the old or the new contents afterwards, never a
// mix; owner, group, mode, hard links and symbolic links as they were; a write that has to go into the
// file itself only after a synced backup copy. And the stamps that tell whether another program has
// changed a file since it was read.
#include "qfUnits/AppGlobals.h"
#include "qfUnits/qfCodec.h"
#include "qfUnits/qfFileNames.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <limits>
#include <new>
#include <sys/stat.h>
#include <unistd.h>
#include <xxhash.h>

namespace qfCodec {
namespace {

// Names keep their own bytes, also those that are not UTF-8 (see qfFileNames).
QByteArray enc(const QString& p) {
    return qfFileNames::toNative(p);
}

QString reason(int e) {
    return QString::fromLocal8Bit(std::strerror(e));
}

TFolderWritableProbe& folderProbe() {
    static TFolderWritableProbe probe;
    return probe;
}

TWriteFailureProbe& writeProbe() {
    static TWriteFailureProbe probe;
    return probe;
}

QString& backupFolderSetting() {
    static QString folder;
    return folder;
}

bool folderWritable(const QString& folder) {
    if (folderProbe())
        return folderProbe()(folder);
    return ::access(enc(folder).constData(), W_OK | X_OK) == 0;
}

// The process's umask, read without changing it (umask() itself cannot be read without setting it,
// which would race with other threads making files).
mode_t currentUmask() {
    static const mode_t mask = [] {
        QFile f(QStringLiteral("/proc/self/status"));
        if (f.open(QIODevice::ReadOnly))
            for (const QByteArray& line : f.readAll().split('\n'))
                if (line.startsWith("Umask:"))
                    return mode_t(std::strtoul(line.mid(6).trimmed().constData(), nullptr, 8));
        return mode_t(022);
    }();
    return mask;
}

qint64 nowNs() {
    timespec ts{};
    ::clock_gettime(CLOCK_REALTIME, &ts);
    return qint64(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

TFileStamp stampFromStat(const struct stat& st) {
    TFileStamp s;
    s.valid = true;
    s.size = st.st_size;
    s.mtimeNs = qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    s.device = st.st_dev;
    s.inode = st.st_ino;
    // A change made within the time stamp's granularity (coarse on many file systems) of this moment
    // could keep size and time: then the bytes decide.
    s.racy = s.mtimeNs >= nowNs() - 2'000'000'000LL;
    return s;
}

TFileStamp stampFromStat(const struct stat& st, const TContentHash& written) {
    TFileStamp s = stampFromStat(st);
    if (s.racy)
        s.hash = written.result();
    return s;
}

bool writeAllAt(int fd, const char* data, qsizetype size, off_t at, int& err) {
    qsizetype done = 0;
    while (done < size) {
        const ssize_t n = ::pwrite(fd, data + done, size_t(size - done), at + off_t(done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            err = errno;
            return false;
        }
        if (n == 0) {
            err = EIO;
            return false;
        }
        done += n;
    }
    return true;
}

constexpr qint64 kFlushStep = qint64(1) << 20;

// The next piece of a source; false with the error number when making it failed.
bool nextPiece(const TByteSource& source, QByteArrayView& piece, int& err) {
    try {
        piece = source();
        return true;
    } catch (const std::bad_alloc&) {
        err = ENOMEM;
    } catch (...) {
        err = EIO;
    }
    return false;
}

// The document's bytes into `fd` from its start, piece by piece as the source makes them, hashed on
// the way for the stamp; `size` is what was written. The injected failure first (tests).
bool writeData(int fd, const QString& path, const TByteSource& source, TContentHash& hash, qint64& size,
               int& err) {
    size = 0;
    if (writeProbe())
        if (const int e = writeProbe()(path)) {
            err = e;
            return false;
        }
    qint64 flushed = 0;
    for (;;) {
        QByteArrayView piece;
        if (!nextPiece(source, piece, err))
            return false;
        if (piece.isEmpty())
            return true;
        // The disk starts on what is written while the next pieces are made, so that the sync at the
        // end has little left to wait for. (Only a start: the sync still decides.) The last bytes are
        // left to the sync, which follows at once.
        if (size - flushed >= kFlushStep) {
            (void)::sync_file_range(fd, flushed, size - flushed, SYNC_FILE_RANGE_WRITE);
            flushed = size;
        }
        if (!writeAllAt(fd, piece.data(), piece.size(), off_t(size), err))
            return false;
        hash.add(piece.data(), piece.size());
        size += piece.size();
    }
}

// Copies the whole of `from` into `to` from its start and cuts `to` to that length.
bool copyFd(int from, int to, int& err) {
    static constexpr size_t kChunk = 1 << 20;
    QByteArray buf(kChunk, Qt::Uninitialized);
    off_t at = 0;
    for (;;) {
        const ssize_t n = ::pread(from, buf.data(), kChunk, at);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            err = errno;
            return false;
        }
        if (n == 0)
            break;
        if (!writeAllAt(to, buf.constData(), n, at, err))
            return false;
        at += n;
    }
    if (::ftruncate(to, at) != 0) {
        err = errno;
        return false;
    }
    return true;
}

void syncFolder(const QString& folder) {
    const int fd = ::open(enc(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        (void)::fsync(fd);
        ::close(fd);
    }
}

// The file a write goes to: a symbolic link's final target (which may not exist yet).
QString writeTarget(const QString& path) {
    QString p = QFileInfo(path).absoluteFilePath();
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st {};
        if (::lstat(enc(p).constData(), &st) != 0 || !S_ISLNK(st.st_mode))
            return p;
        QByteArray target(PATH_MAX, Qt::Uninitialized);
        const ssize_t n = ::readlink(enc(p).constData(), target.data(), size_t(target.size()));
        if (n <= 0 || n >= target.size())
            return p;
        target.truncate(n);
        const QString t = qfFileNames::fromNative(target);
        p = QDir::cleanPath(t.startsWith(u'/') ? t : QFileInfo(p).absolutePath() + u'/' + t);
    }
    return p;
}

QString recordKey(const QString& file) {
    return QString::fromLatin1(QCryptographicHash::hash(enc(file), QCryptographicHash::Sha1).toHex());
}

// Writes `bytes` to a new file `path` through a temporary one beside it (best effort, for records).
bool writeSmallFile(const QString& path, const QByteArray& bytes) {
    QByteArray tmpl = enc(path) + ".XXXXXX";
    const int fd = ::mkostemp(tmpl.data(), O_CLOEXEC);
    if (fd < 0)
        return false;
    int err = 0;
    const bool ok = writeAllAt(fd, bytes.constData(), bytes.size(), 0, err) && ::fsync(fd) == 0;
    ::close(fd);
    if (!ok || ::rename(tmpl.constData(), enc(path).constData()) != 0) {
        ::unlink(tmpl.constData());
        return false;
    }
    return true;
}

struct TBackup {
    QString file;
    QString backup;
    QString record; // empty when none could be written
};

// A synced copy of `file` under one of the backup names, with a record in the backup folder that
// names the file and its copy (so the next start finds it). False with the reason when no copy could
// be made anywhere.
bool makeBackup(const QString& file, int fileFd, TBackup& b, QString& why) {
    const QFileInfo fi(file);
    QStringList candidates;
    if (folderWritable(fi.absolutePath()))
        candidates << besideBackupName(file);
    const QString store = BackupFolder();
    if (!store.isEmpty() && QDir().mkpath(store) && folderWritable(store))
        candidates << store + u'/' + recordKey(file) + QStringLiteral(".bak");
    why = reason(EACCES);
    b = TBackup{file, QString(), QString()};
    for (const QString& candidate : candidates) {
        QByteArray tmpl = enc(candidate) + ".XXXXXX";
        const int fd = ::mkostemp(tmpl.data(), O_CLOEXEC); // owner only: it holds the user's data
        if (fd < 0) {
            why = reason(errno);
            continue;
        }
        int err = 0;
        const bool copied = copyFd(fileFd, fd, err) && (::fsync(fd) == 0 || ((err = errno), false));
        ::close(fd);
        if (!copied) {
            ::unlink(tmpl.constData());
            why = reason(err);
            continue;
        }
        // The record first: a copy under its final name is then always one the next start can find.
        if (!store.isEmpty()) {
            const QString record = store + u'/' + recordKey(file) + QStringLiteral(".path");
            if (writeSmallFile(record, enc(file) + '\n' + enc(candidate)))
                b.record = record;
        }
        if (::rename(tmpl.constData(), enc(candidate).constData()) != 0) {
            why = reason(errno);
            ::unlink(tmpl.constData());
            if (!b.record.isEmpty())
                ::unlink(enc(b.record).constData());
            b.record.clear();
            continue;
        }
        syncFolder(QFileInfo(candidate).absolutePath());
        b.backup = candidate;
        return true;
    }
    return false;
}

void removeBackup(const TBackup& b) {
    if (!b.backup.isEmpty())
        ::unlink(enc(b.backup).constData());
    if (!b.record.isEmpty())
        ::unlink(enc(b.record).constData());
}

// Into the existing file itself, after a backup copy.
bool writeInPlace(const QString& file, const TByteSource& source, TContentHash& hash, TWriteReport& report) {
    const int fd = ::open(enc(file).constData(), O_RDWR | O_CLOEXEC);
    if (fd < 0) {
        report.error = reason(errno);
        return false;
    }
    TBackup backup;
    QString why;
    if (!makeBackup(file, fd, backup, why)) {
        ::close(fd);
        report.noBackup = true;
        report.error = why;
        return false;
    }
    int err = 0;
    qint64 size = 0;
    if (writeData(fd, file, source, hash, size, err) &&
        (::ftruncate(fd, off_t(size)) == 0 || ((err = errno), false)) &&
        (::fsync(fd) == 0 || ((err = errno), false))) {
        struct stat st {};
        if (::fstat(fd, &st) == 0)
            report.stamp = stampFromStat(st, hash);
        ::close(fd);
        removeBackup(backup);
        report.inPlace = true;
        return true;
    }
    report.error = reason(err);
    // Back to the old contents from the copy; if even that fails, the copy stays for the next start.
    const int bfd = ::open(enc(backup.backup).constData(), O_RDONLY | O_CLOEXEC);
    int restoreErr = 0;
    const bool restored = bfd >= 0 && copyFd(bfd, fd, restoreErr) && ::fsync(fd) == 0;
    if (bfd >= 0)
        ::close(bfd);
    ::close(fd);
    if (restored)
        removeBackup(backup);
    return false;
}

enum class TReplace { Done, Failed, InPlace };

// Through a new file beside the old one that takes its place once complete and synced. InPlace when
// an existing file cannot be replaced that way without losing something (no new file possible, or it
// cannot take the old one's owner, group or mode).
TReplace replaceViaNewFile(const QString& file, const TByteSource& source, const struct stat* old,
                           TContentHash& hash, TWriteReport& report) {
    const QString folder = QFileInfo(file).absolutePath();
    QByteArray tmpl = enc(folder) + "/.lorvin-save-XXXXXX";
    const int fd = folderWritable(folder) ? ::mkostemp(tmpl.data(), O_CLOEXEC) : -1;
    if (fd < 0) {
        report.error = reason(folderWritable(folder) ? errno : EACCES);
        return old ? TReplace::InPlace : TReplace::Failed;
    }
    auto drop = [&] {
        ::close(fd);
        ::unlink(tmpl.constData());
    };
    if (old) {
        struct stat now {};
        const bool owned = (old->st_uid == ::geteuid() && old->st_gid == ::getegid()) ||
                           ::fchown(fd, old->st_uid, old->st_gid) == 0;
        // (fchmod after fchown: a change of owner clears the set-id bits.)
        if (!owned || ::fchmod(fd, old->st_mode & 07777) != 0 || ::fstat(fd, &now) != 0 ||
            now.st_uid != old->st_uid || now.st_gid != old->st_gid ||
            (now.st_mode & 07777) != (old->st_mode & 07777)) {
            drop();
            return TReplace::InPlace;
        }
    } else {
        (void)::fchmod(fd, 0666 & ~currentUmask());
    }
    int err = 0;
    qint64 size = 0;
    if (!writeData(fd, file, source, hash, size, err) || (::fsync(fd) != 0 && ((err = errno), true))) {
        drop();
        report.error = reason(err);
        return TReplace::Failed;
    }
    struct stat st {};
    const bool stamped = ::fstat(fd, &st) == 0;
    if (::rename(tmpl.constData(), enc(file).constData()) != 0) {
        report.error = reason(errno);
        drop();
        return TReplace::Failed;
    }
    ::close(fd);
    syncFolder(folder);
    if (stamped)
        report.stamp = stampFromStat(st, hash);
    return TReplace::Done;
}

// A file that is no regular file (a device, a pipe): written as it is, nothing to replace.
bool writeDirect(const QString& file, const TByteSource& source, TWriteReport& report) {
    const int fd = ::open(enc(file).constData(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    if (fd < 0) {
        report.error = reason(errno);
        return false;
    }
    int err = 0;
    bool ok = !writeProbe() || !(err = writeProbe()(file));
    QByteArrayView piece;
    while (ok && (ok = nextPiece(source, piece, err)) && !piece.isEmpty()) {
        qsizetype done = 0;
        while (ok && done < piece.size()) {
            const ssize_t n = ::write(fd, piece.data() + done, size_t(piece.size() - done));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                err = n < 0 ? errno : EIO;
                ok = false;
            } else {
                done += n;
            }
        }
    }
    if (::close(fd) != 0 && ok) {
        err = errno;
        ok = false;
    }
    if (!ok)
        report.error = reason(err);
    return ok;
}

bool sameContents(const QString& a, const QString& b) {
    QFile x, y;
    if (!qfFileNames::openForRead(x, a) || !qfFileNames::openForRead(y, b) || x.size() != y.size())
        return false;
    while (!x.atEnd()) {
        const QByteArray p = x.read(1 << 20), q = y.read(1 << 20);
        if (p != q || p.isEmpty())
            return p == q && x.atEnd();
    }
    return y.atEnd();
}

} // namespace

TFolderWritableProbe SetFolderWritableProbe(TFolderWritableProbe probe) {
    TFolderWritableProbe old = std::move(folderProbe());
    folderProbe() = std::move(probe);
    return old;
}

TWriteFailureProbe SetWriteFailureProbe(TWriteFailureProbe probe) {
    TWriteFailureProbe old = std::move(writeProbe());
    writeProbe() = std::move(probe);
    return old;
}

void SetBackupFolder(const QString& folder) {
    backupFolderSetting() = folder;
}

QString BackupFolder() {
    if (!backupFolderSetting().isEmpty())
        return backupFolderSetting();
    return DataDir.isEmpty() ? QString() : DataDir + QStringLiteral("/Backups");
}

QString besideBackupName(const QString& path) {
    const QFileInfo fi(path);
    return fi.absolutePath() + QStringLiteral("/.") + fi.fileName() + QStringLiteral(".lorvin-backup");
}

TFileStamp stampOf(const QString& path, const QByteArray& bytes) {
    struct stat st {};
    if (::stat(enc(path).constData(), &st) != 0)
        return {};
    TFileStamp s = stampFromStat(st);
    TakeHash(s, bytes);
    return s;
}

TFileStamp stampOfOpenFile(int fd) {
    struct stat st {};
    if (fd < 0 || ::fstat(fd, &st) != 0)
        return {};
    return stampFromStat(st);
}

TContentHash::TContentHash() : m_state(XXH3_createState()) {
    if (!m_state)
        throw std::bad_alloc();
    XXH3_128bits_reset(static_cast<XXH3_state_t*>(m_state));
}

TContentHash::~TContentHash() {
    XXH3_freeState(static_cast<XXH3_state_t*>(m_state));
}

void TContentHash::add(const char* data, qsizetype size) {
    if (size > 0)
        XXH3_128bits_update(static_cast<XXH3_state_t*>(m_state), data, size_t(size));
}

QByteArray TContentHash::result() const {
    XXH128_canonical_t c;
    XXH128_canonicalFromHash(&c, XXH3_128bits_digest(static_cast<XXH3_state_t*>(m_state)));
    return QByteArray(reinterpret_cast<const char*>(c.digest), sizeof(c.digest));
}

QByteArray TContentHash::of(const QByteArray& bytes) {
    TContentHash h;
    h.add(bytes.constData(), bytes.size());
    return h.result();
}

void TakeHash(TFileStamp& stamp, const QByteArray& bytes) {
    if (stamp.valid && stamp.racy)
        stamp.hash = TContentHash::of(bytes);
}

bool changedSince(const QString& path, const TFileStamp& stamp) {
    if (!stamp.valid)
        return false;
    struct stat st {};
    if (stamp.size < 0) // known to be missing: a change is that it exists now
        return ::stat(enc(path).constData(), &st) == 0;
    if (::stat(enc(path).constData(), &st) != 0)
        return true;
    const qint64 mtime = qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    if (st.st_size != stamp.size || mtime != stamp.mtimeNs || st.st_dev != stamp.device ||
        st.st_ino != stamp.inode)
        return true;
    if (stamp.hash.isEmpty())
        return false;
    // Read in pieces: the file may be as large as any document.
    QFile f;
    if (!qfFileNames::openForRead(f, path))
        return true;
    TContentHash now;
    QByteArray piece(1 << 20, Qt::Uninitialized);
    for (;;) {
        const qint64 n = f.read(piece.data(), piece.size());
        if (n < 0)
            return true;
        if (n == 0)
            break;
        now.add(piece.constData(), n);
    }
    return now.result() != stamp.hash;
}

bool writeFileBytes(const QString& path, const QByteArray& bytes, TWriteReport& report) {
    bool given = false;
    return writeFileStream(
        path,
        [&]() -> QByteArrayView {
            if (given)
                return {};
            given = true;
            return bytes;
        },
        report);
}

bool writeFileStream(const QString& path, const TByteSource& source, TWriteReport& report) {
    report = TWriteReport{};
    TContentHash hash; // before any file is touched: it is the one thing here that allocates
    const QString file = writeTarget(path);
    struct stat st {};
    const bool exists = ::stat(enc(file).constData(), &st) == 0;
    if (exists && !S_ISREG(st.st_mode))
        return writeDirect(file, source, report);
    // More than one name for the file, or a folder that takes no new file: a new file would be
    // another file, so the bytes go into this one.
    const bool inPlace = exists && (st.st_nlink > 1 || !folderWritable(QFileInfo(file).absolutePath()));
    if (!inPlace) {
        switch (replaceViaNewFile(file, source, exists ? &st : nullptr, hash, report)) {
        case TReplace::Done:
            return true;
        case TReplace::Failed:
            return false;
        case TReplace::InPlace:
            break;
        }
    }
    report.error.clear();
    return writeInPlace(file, source, hash, report);
}

bool writeFileBytes(const QString& path, const QByteArray& bytes, QString* error) {
    TWriteReport report;
    const bool ok = writeFileBytes(path, bytes, report);
    if (!ok && error)
        *error = report.error;
    return ok;
}

QList<TLeftoverBackup> leftoverBackups(const QStringList& alsoCheck) {
    QList<TLeftoverBackup> found;
    QStringList seen;
    auto consider = [&](const TLeftoverBackup& b) {
        if (seen.contains(b.backup) || !qfFileNames::exists(b.backup))
            return;
        seen << b.backup;
        if (sameContents(b.file, b.backup))
            discardBackup(b);
        else
            found << b;
    };
    const QString store = BackupFolder();
    if (!store.isEmpty()) {
        // Copies and records that were still being written when the program ended are incomplete by
        // construction (a complete one has its final name): they go.
        QDirIterator parts(store, {QStringLiteral("*.bak.??????"), QStringLiteral("*.path.??????")},
                           QDir::Files | QDir::Hidden);
        while (parts.hasNext())
            QFile::remove(parts.next());
        QDirIterator it(store, {QStringLiteral("*.path")}, QDir::Files | QDir::Hidden);
        while (it.hasNext()) {
            const QString record = it.next();
            QByteArray bytes;
            if (!readFileBytes(record, 1 << 16, bytes))
                continue;
            const qsizetype nl = bytes.indexOf('\n');
            const TLeftoverBackup b{qfFileNames::fromNative(bytes.left(nl)),
                                    qfFileNames::fromNative(bytes.mid(nl + 1))};
            if (nl <= 0 || !qfFileNames::exists(b.backup)) {
                QFile::remove(record); // the write finished; only its record was left
                continue;
            }
            consider(b);
        }
    }
    for (const QString& p : alsoCheck) {
        if (p.isEmpty() || !QFileInfo(p).isAbsolute())
            continue;
        const QString file = writeTarget(p);
        const QString beside = besideBackupName(file);
        // Unfinished copies are the backup's name + "." + six characters. Listed by the file system's
        // own names: a name pattern would not match a name that is not UTF-8.
        const QFileInfo bi(beside);
        const QString prefix = bi.fileName() + u'.';
        QList<qfFileNames::TFolderEntry> entries;
        qfFileNames::listFolder(bi.absolutePath(), entries);
        for (const qfFileNames::TFolderEntry& e : std::as_const(entries))
            if (!e.folder && e.name.size() == prefix.size() + 6 && e.name.startsWith(prefix))
                ::unlink(enc(bi.absolutePath() + u'/' + e.name).constData());
        consider({file, beside});
    }
    return found;
}

bool restoreBackup(const TLeftoverBackup& b, QString* error) {
    const int from = ::open(enc(b.backup).constData(), O_RDONLY | O_CLOEXEC);
    const int to = from >= 0 ? ::open(enc(b.file).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0666) : -1;
    int err = from < 0 || to < 0 ? errno : 0;
    const bool ok = to >= 0 && copyFd(from, to, err) && (::fsync(to) == 0 || ((err = errno), false));
    if (from >= 0)
        ::close(from);
    if (to >= 0)
        ::close(to);
    if (!ok) {
        if (error)
            *error = reason(err);
        return false;
    }
    discardBackup(b);
    return true;
}

void discardBackup(const TLeftoverBackup& b) {
    ::unlink(enc(b.backup).constData());
    const QString store = BackupFolder();
    if (!store.isEmpty()) {
        const QString record = store + u'/' + recordKey(b.file) + QStringLiteral(".path");
        QByteArray bytes;
        if (readFileBytes(record, 1 << 16, bytes) && bytes.mid(bytes.indexOf('\n') + 1) == enc(b.backup))
            QFile::remove(record);
    }
}

} // namespace qfCodec
