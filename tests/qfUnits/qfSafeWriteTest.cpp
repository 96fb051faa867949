// Whole-file writes never lose what is on disk: the file stays the same file for its links and keeps
// owner, group and mode; a write that must go into the file itself is covered by a backup copy, also
// when the program is killed during it; a changed file is told from an unchanged one.
#include "TestEnv.h"
#include "qfUnits/qfCodec.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

QByteArray bytesOf(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

void writeBytes(const QString& path, const QByteArray& b) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(b);
}

void appendBytes(const QString& path, const QByteArray& b) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::Append));
    f.write(b);
}

struct stat statOf(const QString& path) {
    struct stat st {};
    ::stat(QFile::encodeName(path).constData(), &st);
    return st;
}

// Restores the seams a test changes.
struct Seams {
    qfCodec::TFolderWritableProbe folder = qfCodec::SetFolderWritableProbe({});
    qfCodec::TWriteFailureProbe write = qfCodec::SetWriteFailureProbe({});
    QString backups = qfCodec::BackupFolder();
    Seams() { qfCodec::SetFolderWritableProbe(folder); }
    ~Seams() {
        qfCodec::SetFolderWritableProbe(folder);
        qfCodec::SetWriteFailureProbe(write);
        qfCodec::SetBackupFolder(backups);
    }
};

} // namespace

// What a save must keep, each row a file as the user has it.
TEST(qfSafeWrite, TheFileStaysTheSameFileForEveryoneElse) {
    Seams seams;
    const QString dir = TestEnv::tempDir();
    qfCodec::SetBackupFolder(dir + "/backups");
    const bool root = ::geteuid() == 0;
    struct Case {
        const char* name;
        std::function<QString(const QString& file)> setUp; // returns the name the save goes to
        std::function<void(const QString& file, const struct stat& before)> check;
    };
    const Case cases[] = {
        {"a second hard link",
         [&](const QString& f) {
             EXPECT_EQ(::link(QFile::encodeName(f).constData(), QFile::encodeName(f + ".link").constData()),
                       0);
             return f;
         },
         [&](const QString& f, const struct stat& before) {
             EXPECT_EQ(statOf(f).st_ino, before.st_ino);
             EXPECT_EQ(statOf(f).st_nlink, 2u);
             EXPECT_EQ(bytesOf(f + ".link"), "new contents");
         }},
        {"mode 0444",
         [&](const QString& f) {
             ::chmod(QFile::encodeName(f).constData(), 0444);
             return f;
         },
         [&](const QString& f, const struct stat&) { EXPECT_EQ(statOf(f).st_mode & 07777, 0444u); }},
        {"mode 0640, set-group-id",
         [&](const QString& f) {
             ::chmod(QFile::encodeName(f).constData(), 02640);
             return f;
         },
         [&](const QString& f, const struct stat&) { EXPECT_EQ(statOf(f).st_mode & 07777, 02640u); }},
        {"another owner and group",
         [&](const QString& f) {
             if (root) {
                 EXPECT_EQ(::chown(QFile::encodeName(f).constData(), 65534, 65534), 0); // nobody:nogroup
                 ::chmod(QFile::encodeName(f).constData(), 0640);
             }
             return f;
         },
         [&](const QString& f, const struct stat& before) {
             EXPECT_EQ(statOf(f).st_uid, before.st_uid);
             EXPECT_EQ(statOf(f).st_gid, before.st_gid);
             EXPECT_EQ(statOf(f).st_mode & 07777, before.st_mode & 07777);
         }},
        {"a symbolic link to the file",
         [&](const QString& f) {
             const QString link = f + ".symlink";
             EXPECT_EQ(::symlink(QFile::encodeName(QFileInfo(f).fileName()).constData(),
                                 QFile::encodeName(link).constData()),
                       0);
             return link;
         },
         [&](const QString& f, const struct stat&) {
             EXPECT_TRUE(QFileInfo(f + ".symlink").isSymLink());
             EXPECT_EQ(bytesOf(f + ".symlink"), "new contents");
         }},
    };
    int n = 0;
    for (const Case& c : cases) {
        const QString file = dir + QStringLiteral("/f%1.txt").arg(++n);
        writeBytes(file, "old");
        const QString target = c.setUp(file);
        const struct stat before = statOf(file);
        qfCodec::TWriteReport report;
        ASSERT_TRUE(qfCodec::writeFileBytes(target, "new contents", report))
            << c.name << qPrintable(report.error);
        EXPECT_EQ(bytesOf(file), "new contents") << c.name;
        c.check(file, before);
        // No copy or temporary file is left beside it.
        const QStringList rest = QDir(dir).entryList({"*lorvin*"}, QDir::Files | QDir::Hidden);
        EXPECT_TRUE(rest.isEmpty()) << c.name << qPrintable(rest.join(' '));
        EXPECT_TRUE(QDir(dir + "/backups").entryList(QDir::Files | QDir::Hidden).isEmpty()) << c.name;
    }
    // A new file gets the usual mode.
    const mode_t mask = ::umask(022);
    ::umask(mask);
    ASSERT_TRUE(qfCodec::writeFileBytes(dir + "/brand-new.txt", "x"));
    EXPECT_EQ(statOf(dir + "/brand-new.txt").st_mode & 0777, 0666u & ~mask);
}

// A write in place killed at any moment leaves the old or the new contents, once the backup the next
// start finds is put back. Each round kills a child process that is saving a large file in a folder
// that takes no new file.
TEST(qfSafeWrite, AKilledWriteInPlaceLeavesTheOldOrTheNewContents) {
    Seams seams;
    const QString dir = TestEnv::tempDir();
    const QString path = dir + "/large.txt";
    const QString backups = dir + "/backups";
    qfCodec::SetBackupFolder(backups);
    const QByteArray before(24 << 20, 'o');
    const QByteArray after(24 << 20, 'n');
    int torn = 0, restored = 0;
    const int rounds = 12;
    for (int round = 0; round < rounds; ++round) {
        writeBytes(path, before);
        int ready[2];
        ASSERT_EQ(::pipe(ready), 0);
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            qfCodec::SetFolderWritableProbe([&](const QString& f) { return f != dir; });
            // Tells the parent that the bytes are about to go into the file.
            qfCodec::SetWriteFailureProbe([&](const QString&) {
                (void)!::write(ready[1], "w", 1);
                return 0;
            });
            ::_exit(qfCodec::writeFileBytes(path, after) ? 0 : 1);
        }
        ::close(ready[1]);
        // Half of the rounds are killed at a random moment from the start of the save (the backup
        // copy), the other half from the moment the bytes start going into the file.
        char c;
        if (round % 2)
            (void)!::read(ready[0], &c, 1);
        ::close(ready[0]);
        const timespec pause{0, long(std::rand() % 8000) * 1000L};
        ::nanosleep(&pause, nullptr);
        ::kill(pid, SIGKILL);
        int status = 0;
        ::waitpid(pid, &status, 0);
        const QByteArray seen = bytesOf(path);
        torn += seen != before && seen != after;
        for (const qfCodec::TLeftoverBackup& b : qfCodec::leftoverBackups({path})) {
            EXPECT_EQ(b.file, path);
            QString error;
            EXPECT_TRUE(qfCodec::restoreBackup(b, &error)) << qPrintable(error);
            ++restored;
        }
        const QByteArray now = bytesOf(path);
        EXPECT_TRUE(now == before || now == after)
            << "round " << round << ": " << now.count('o') << " old, " << now.count('n') << " new bytes";
        EXPECT_TRUE(qfCodec::leftoverBackups({path}).isEmpty());
    }
    // Every torn file had its backup.
    EXPECT_LE(torn, restored);
    std::printf("%d of %d kills tore the file, %d backups put back\n", torn, rounds, restored);
    EXPECT_TRUE(QDir(backups).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

TEST(qfSafeWrite, WithoutABackupCopyAFileIsNotWrittenInPlace) {
    Seams seams;
    const QString dir = TestEnv::tempDir();
    const QString backups = dir + "/backups";
    qfCodec::SetBackupFolder(backups);
    const QString path = dir + "/shared.txt";
    writeBytes(path, "old contents");
    qfCodec::SetFolderWritableProbe([&](const QString& f) { return f != dir && f != backups; });
    qfCodec::TWriteReport report;
    EXPECT_FALSE(qfCodec::writeFileBytes(path, "new", report));
    EXPECT_TRUE(report.noBackup);
    EXPECT_FALSE(report.error.isEmpty());
    EXPECT_EQ(bytesOf(path), "old contents");
    // With the backup folder the write goes through, and the copy is gone afterwards.
    qfCodec::SetFolderWritableProbe([&](const QString& f) { return f != dir; });
    EXPECT_TRUE(qfCodec::writeFileBytes(path, "new", report)) << qPrintable(report.error);
    EXPECT_TRUE(report.inPlace);
    EXPECT_EQ(bytesOf(path), "new");
    EXPECT_TRUE(QDir(backups).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

// A full disk, on either way of writing: the system's reason, and the old contents.
TEST(qfSafeWrite, AFailedWriteSaysWhyAndKeepsTheOldContents) {
    Seams seams;
    const QString dir = TestEnv::tempDir();
    qfCodec::SetBackupFolder(dir + "/backups");
    const QString path = dir + "/full.txt";
    qfCodec::SetWriteFailureProbe([&](const QString& p) { return p == path ? ENOSPC : 0; });
    for (bool inPlace : {false, true}) {
        writeBytes(path, "old contents");
        qfCodec::SetFolderWritableProbe([&](const QString& f) { return !inPlace || f != dir; });
        qfCodec::TWriteReport report;
        EXPECT_FALSE(qfCodec::writeFileBytes(path, "new", report));
        EXPECT_EQ(report.error, QString::fromLocal8Bit(std::strerror(ENOSPC))) << inPlace;
        EXPECT_FALSE(report.error.contains("Unknown")) << inPlace;
        EXPECT_EQ(bytesOf(path), "old contents") << inPlace;
        EXPECT_TRUE(QDir(dir).entryList({"*lorvin*"}, QDir::Files | QDir::Hidden).isEmpty()) << inPlace;
    }
}

TEST(qfSafeWrite, AChangedFileIsToldFromAnUnchangedOne) {
    const QString dir = TestEnv::tempDir();
    const QString path = dir + "/watched.txt";
    const auto setMtime = [&](qint64 ns) {
        const timespec times[2] = {{0, UTIME_OMIT}, {time_t(ns / 1000000000), long(ns % 1000000000)}};
        ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0);
    };
    struct Case {
        const char* name;
        bool recent; // read within the time stamps' resolution: the bytes decide
        std::function<void(const qfCodec::TFileStamp&)> change;
        bool changed;
    };
    const Case cases[] = {
        {"untouched", true, [](const qfCodec::TFileStamp&) {}, false},
        {"untouched, read long after its last change", false, [](const qfCodec::TFileStamp&) {}, false},
        {"a line appended", true, [&](const qfCodec::TFileStamp&) { appendBytes(path, "x\n"); }, true},
        {"same size, same time, other bytes", true,
         [&](const qfCodec::TFileStamp& s) {
             QFile f(path);
             ASSERT_TRUE(f.open(QIODevice::ReadWrite));
             f.write("Z");
             f.close();
             setMtime(s.mtimeNs);
         },
         true},
        {"replaced by another file", false,
         [&](const qfCodec::TFileStamp& s) {
             writeBytes(path + ".new", "line one\n");
             QFile::remove(path);
             QFile::rename(path + ".new", path);
             setMtime(s.mtimeNs);
         },
         true},
        {"deleted", false, [&](const qfCodec::TFileStamp&) { QFile::remove(path); }, true},
    };
    for (const Case& c : cases) {
        writeBytes(path, "line one\n");
        if (!c.recent)
            setMtime((qint64(::time(nullptr)) - 3600) * 1000000000);
        const qfCodec::TFileStamp stamp = qfCodec::stampOf(path, "line one\n");
        ASSERT_TRUE(stamp.valid);
        EXPECT_EQ(stamp.hash.isEmpty(), !c.recent) << c.name;
        c.change(stamp);
        EXPECT_EQ(qfCodec::changedSince(path, stamp), c.changed) << c.name;
    }
    EXPECT_FALSE(qfCodec::changedSince(path, qfCodec::TFileStamp{}));
}
