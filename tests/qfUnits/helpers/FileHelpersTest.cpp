/*
 * These cases run the path, file, version and cursor helpers against real files, links, locks and
 * a child process in temporary folders. They check what is left on disk as well as the returned
 * value, since several helpers must not disturb files they only inspect. Path probes, the
 * protected folder and the busy-cursor depth are state shared by the whole process, so a case that
 * changes one puts it back before it ends.
 */
#include "LorvinVersion.h"
#include "QtPrinters.h"
#include "ServiceStubs.h"
#include "TestEnv.h"
#include "TestFiles.h"
#include "qfUnits/qfSomeFunctions.h"
#include "qfUnits/qfVersionInfo.h"

#include <QCoreApplication>
#include <QCursor>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QProcess>
#include <cerrno>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
using TestFiles::Bytes::readFile;
using TestFiles::Bytes::writeFile;
} // namespace

TEST(PathHelpers, NamesAndIdentity) {
    const QString dir = TestEnv::tempDir();
    QDir().mkpath(dir + "/sub");
    writeFile(dir + "/sub/file.txt", "x");
    ASSERT_TRUE(QFile::link(dir + "/sub/file.txt", dir + "/link.txt"));

    // The path is made absolute and tidied as text: doubled slashes, ".." steps and a trailing
    // slash go, while an empty name stays empty instead of becoming the current folder.
    EXPECT_EQ(GetLongFileName(dir + "/sub/../sub//file.txt"), dir + "/sub/file.txt");
    EXPECT_EQ(GetLongFileName("/a/b/../c/"), "/a/c");
    EXPECT_EQ(GetLongFileName(""), "");
    EXPECT_EQ(GetLongFileName("rel"), QDir::cleanPath(QDir::currentPath() + "/rel"));

    EXPECT_TRUE(IsSameFile(dir + "/sub/file.txt", dir + "/sub/../sub/file.txt"));
    EXPECT_TRUE(IsSameFile(dir + "/link.txt", dir + "/sub/file.txt"));      // one file, two names
    EXPECT_FALSE(IsSameFile(dir + "/sub/file.txt", dir + "/sub/FILE.txt")); // Linux names differ by case
    // Neither path exists, so there is no file to compare; the tidied names decide.
    EXPECT_TRUE(IsSameFile(dir + "/none", dir + "/sub/../none"));
    EXPECT_FALSE(IsSameFile(dir + "/none", dir + "/sub/file.txt"));

    const struct {
        const char* path;
        const char* name;
    } names[] = {{"/a/b/page.html", "page"},
                 {"/a/b.d/README", "README"},
                 {"x.tar.gz", "x.tar"},
                 {"/a/b/", ""},
                 {"noext", "noext"}};
    for (const auto& n : names)
        EXPECT_EQ(ExtractFileNameNoExt(n.path), QString(n.name)) << n.path;
}

TEST(PathHelpers, ListSubFolders) {
    const QString dir = TestEnv::tempDir();
    QDir().mkpath(dir + "/one");
    QDir().mkpath(dir + "/.hidden");
    writeFile(dir + "/file", "x");
    QStringList list = {"kept"};
    ListSubFolders(dir + "/", &list);
    // The call appends to what the list holds: "kept" plus "one" and ".hidden". The plain file and
    // the "." and ".." entries are left out.
    ASSERT_EQ(list.size(), 3);
    EXPECT_EQ(list[0], "kept");
    list.sort();
    EXPECT_EQ(list, QStringList({".hidden", "kept", "one"}));
    ListSubFolders(dir, nullptr); // no list: nothing happens
    QStringList none;
    ListSubFolders(dir + "/missing", &none);
    EXPECT_TRUE(none.isEmpty());
}

TEST(FileHelpers, AppendLineToFile) {
    const QString path = TestEnv::tempDir() + "/log.txt";
    EXPECT_TRUE(AppendLineToFile(path, QString::fromUtf8("erste Zeile €")));
    EXPECT_TRUE(AppendLineToFile(path, "second"));
    // Text is stored in Windows-1252, where the euro sign is the single byte 0x80, and lines end
    // in CR LF on Linux too. The second call adds to the file rather than replacing it.
    EXPECT_EQ(readFile(path), QByteArray("erste Zeile \x80\r\nsecond\r\n"));
    try {
        AppendLineToFile(TestEnv::tempDir() + "/no/such/folder/log.txt", "x");
        FAIL() << "no exception";
    } catch (const EInOutError& e) {
        // The exception carries the errno of the failed open, here for a missing folder.
        EXPECT_EQ(e.ErrorCode, ENOENT);
    }
}

TEST(FileHelpers, IsFolderWritableLeavesExistingFilesAlone) {
    const QString dir = TestEnv::tempDir();
    // The probe name of older versions; a user's file of that name must survive.
    writeFile(dir + "/file.tmp", "user data");
    writeFile(dir + "/.lorvin-probe-abc.tmp", "also mine");
    // Hidden entries are listed as well, so a probe file left behind under a dotted name would
    // make the later comparison fail.
    const QStringList before = QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    EXPECT_TRUE(IsFolderWritable(dir));
    EXPECT_TRUE(IsFolderWritable(dir + "/"));
    EXPECT_EQ(readFile(dir + "/file.tmp"), QByteArray("user data"));
    EXPECT_EQ(readFile(dir + "/.lorvin-probe-abc.tmp"), QByteArray("also mine"));
    EXPECT_EQ(QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), before);

    EXPECT_FALSE(IsFolderWritable(dir + "/missing"));
    // A plain file is not a folder, even if it can be written itself.
    EXPECT_FALSE(IsFolderWritable(dir + "/file.tmp"));
    EXPECT_FALSE(IsFolderWritable(""));

    ProvidePathProbe(TPathQuestion::FolderWritable, [&](const QString& p) -> std::optional<bool> {
        // The probe compares with the path without a slash, while the call below passes one. The
        // helper must therefore drop the trailing slash before it asks.
        if (p == dir)
            return false;
        return std::nullopt;
    });
    EXPECT_FALSE(IsFolderWritable(dir + "/"));
    // The probe captures a local variable by reference, so it must be gone before this test
    // returns.
    WithdrawService<IPathProbes>();
    EXPECT_TRUE(IsFolderWritable(dir));
}

TEST(FileHelpers, IsFileInUseSeesLocksOfOtherProcesses) {
    const QString path = TestEnv::tempDir() + "/doc.html";
    writeFile(path, "<p>");
    EXPECT_FALSE(IsFileInUse(path));
    EXPECT_FALSE(IsFileInUse(path + ".missing"));

    // util-linux flock holds a whole-file lock while its command runs (-o: only flock itself holds
    // it); the command ends when we close its input.
    QProcess holder;
    holder.start("flock", {"-o", "-x", path, "-c", "echo locked; read line"});
    // The echoed word arrives only after flock has the lock; checking earlier would race with the
    // child process.
    ASSERT_TRUE(holder.waitForReadyRead(10000));
    EXPECT_TRUE(IsFileInUse(path));
    holder.closeWriteChannel();
    // The lock ends with the flock process, so its exit must be awaited before the file can count
    // as free.
    ASSERT_TRUE(holder.waitForFinished(10000));
    EXPECT_FALSE(IsFileInUse(path));

    // A record lock of this process, taken through another descriptor, counts as well.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR);
    ASSERT_GE(fd, 0);
    // Zeroed start and length cover the whole file, because a length of 0 reaches to the end
    // however far the file grows.
    struct flock fl {};
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    ASSERT_EQ(::fcntl(fd, F_SETLK, &fl), 0);
    // Record locks belong to a process and never conflict with its own requests, so a plain
    // F_GETLK from here would report the file as free.
    EXPECT_TRUE(IsFileInUse(path));
    ::close(fd);
    EXPECT_FALSE(IsFileInUse(path));
    // The checks opened the file at most to look at it; its content is unchanged.
    EXPECT_EQ(readFile(path), QByteArray("<p>"));

    ProvidePathProbe(TPathQuestion::FileInUse, [](const QString&) -> std::optional<bool> { return true; });
    // Nothing locks the file now, so this answer can come only from the probe.
    EXPECT_TRUE(IsFileInUse(path));
    WithdrawService<IPathProbes>();
}

TEST(FileHelpers, ShellDeletePathRemovesTreeButFollowsNoLink) {
    const QString dir = TestEnv::tempDir();
    const QString outside = dir + "/outside";
    QDir().mkpath(outside + "/deep");
    writeFile(outside + "/keep.txt", "keep");
    writeFile(outside + "/deep/keep2.txt", "keep");

    const QString tree = dir + "/tree";
    QDir().mkpath(tree + "/a/b");
    writeFile(tree + "/a/b/f.txt", "x");
    writeFile(tree + "/.hidden", "x");
    // Three kinds of link lie in the tree: to a folder, to a file and to nothing. Following the
    // first would empty the outside folder, and the dangling one must still be removed or its
    // parent folder could not be.
    ASSERT_TRUE(QFile::link(outside, tree + "/a/link-to-outside"));
    ASSERT_TRUE(QFile::link(outside + "/keep.txt", tree + "/file-link"));
    ASSERT_TRUE(QFile::link(dir + "/nowhere", tree + "/dangling"));

    EXPECT_EQ(ShellDeletePath(tree + "/"), 0);
    EXPECT_FALSE(QFileInfo::exists(tree));
    EXPECT_EQ(readFile(outside + "/keep.txt"), QByteArray("keep"));
    EXPECT_EQ(readFile(outside + "/deep/keep2.txt"), QByteArray("keep"));

    // A link given as the path goes alone; its target stays.
    ASSERT_TRUE(QFile::link(outside, dir + "/dirlink"));
    // With a trailing slash the system resolves the link to its target folder, so the slash has to
    // be stripped before the path is examined.
    EXPECT_EQ(ShellDeletePath(dir + "/dirlink/"), 0);
    // QFileInfo::exists follows links and would report on the target, hence the question about the
    // link itself.
    EXPECT_FALSE(QFileInfo(dir + "/dirlink").isSymLink());
    EXPECT_TRUE(QFileInfo::exists(outside + "/deep/keep2.txt"));

    writeFile(dir + "/single.txt", "x");
    EXPECT_EQ(ShellDeletePath(dir + "/single.txt"), 0);
    EXPECT_FALSE(QFileInfo::exists(dir + "/single.txt"));
    // Failure is reported as an errno value, success as 0.
    EXPECT_EQ(ShellDeletePath(dir + "/single.txt"), ENOENT);
    EXPECT_EQ(ShellDeletePath(dir + "/no/such/thing"), ENOENT);
}

TEST(FileHelpers, ShellDeletePathRefusesVitalFolders) {
    const QString home = QDir::homePath();
    const QString app = TestEnv::tempDir() + "/App";
    QDir().mkpath(app + "/Data");
    writeFile(app + "/lorvin", "binary");
    // The protected folder must be set first; without it the app entries below would be ordinary
    // folders and would be deleted.
    SetShellDeleteProtectedDir(app);

    const QString linkDir = TestEnv::tempDir();
    ASSERT_TRUE(QFile::link(QFileInfo(app).path(), linkDir + "/parent-link"));

    // The list holds blank paths, the root, the home and app folders in several spellings, and the
    // parents of both, since deleting a parent would take the protected folder with it.
    const QString refused[] = {"",
                               "   ",
                               "/",
                               "//",
                               home,
                               home + "/",
                               home + "/x/..",
                               QFileInfo(home).path(),
                               app,
                               app + "/",
                               app + "/Data/..",
                               QFileInfo(app).path(),
                               linkDir + "/parent-link/App"}; // the app folder reached through a link
    for (const QString& p : refused)
        EXPECT_EQ(ShellDeletePath(p), ShellDeleteRefused) << p.toStdString();
    // The return code alone is not enough; the content must have survived all the refused calls.
    EXPECT_TRUE(QFileInfo::exists(app + "/lorvin"));
    EXPECT_TRUE(QFileInfo::exists(home));

    // A link to the home folder is only a link: it goes, home stays.
    const QString homeLink = TestEnv::tempDir() + "/home-link";
    ASSERT_TRUE(QFile::link(home, homeLink));
    // This differs from the refused path through parent-link: here the link is the last component,
    // so removing it touches nothing behind it. There the last component is the real app folder.
    EXPECT_EQ(ShellDeletePath(homeLink), 0);
    EXPECT_FALSE(QFileInfo(homeLink).isSymLink());
    EXPECT_TRUE(QFileInfo(home).isDir());

    // Inside the program folder, a single file may go (update clean-up does that).
    writeFile(app + "/Data/old.tmp", "x");
    EXPECT_EQ(ShellDeletePath(app + "/Data/old.tmp"), 0);
    // The setting outlives this test, so it is cleared for those that follow.
    SetShellDeleteProtectedDir(QString());
}

TEST(FileHelpers, TempDirIsPrivate) {
    const QString t = GetTempDir();
    ASSERT_FALSE(t.isEmpty());
    EXPECT_FALSE(t.endsWith('/'));
    const QFileInfo fi(t);
    EXPECT_TRUE(fi.isDir());
    EXPECT_FALSE(fi.isSymLink());
    // Neither the group nor others may read or write the folder. The execute bits are not checked.
    EXPECT_EQ(fi.permissions() &
                  (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther),
              QFile::Permissions());
    // Repeated calls return the same folder rather than creating a new one each time.
    EXPECT_EQ(GetTempDir(), t);
    EXPECT_TRUE(GetWindowsDir().endsWith('/'));
    EXPECT_TRUE(GetSystemDir().endsWith('/'));
}

TEST(VersionInfo, RecordIsReadBackFromFiles) {
    EXPECT_EQ(LorvinVersionString(), QString(LORVIN_VERSION_STRING));
    // This test program carries the record like the main program does.
    EXPECT_EQ(FileVersionString(QCoreApplication::applicationFilePath()), QString(LORVIN_VERSION_STRING));

    const QString dir = TestEnv::tempDir();
    // The file holds two records, a malformed one at 500 and a good one at 70000. The search must
    // go on after the first and reach far into the file.
    QByteArray blob(100000, 'x');
    blob.replace(500, 30, VersionRecordBytes("9.8.7.x")); // damaged record: skipped
    blob.replace(70000, 30, VersionRecordBytes("2.3.4.65535"));
    writeFile(dir + "/with.bin", blob);
    EXPECT_EQ(FileVersionString(dir + "/with.bin"), "2.3.4.65535");

    const QByteArray cut = VersionRecordBytes("1.2.3.4");
    writeFile(dir + "/cut.bin", QByteArray(64, 'x') + cut.left(cut.size() - 1)); // no terminating zero
    EXPECT_EQ(FileVersionString(dir + "/cut.bin"), "");
    // Each part of a version has to fit 16 bits: 65535 was accepted above, 65536 makes the whole
    // record invalid.
    writeFile(dir + "/toobig.bin", VersionRecordBytes("1.2.3.65536"));
    EXPECT_EQ(FileVersionString(dir + "/toobig.bin"), "");
    writeFile(dir + "/without.bin", QByteArray(4096, '\0'));
    EXPECT_EQ(FileVersionString(dir + "/without.bin"), "");
    writeFile(dir + "/empty.bin", "");
    EXPECT_EQ(FileVersionString(dir + "/empty.bin"), "");
    EXPECT_EQ(FileVersionString(dir + "/missing.bin"), "");
    EXPECT_EQ(FileVersionString("/bin/sh"), "");
    EXPECT_EQ(FileVersionString(dir), "");
    // Opening a FIFO for reading normally blocks until someone opens it for writing, so a careless
    // open would hang the test here.
    ASSERT_EQ(::mkfifo(QFile::encodeName(dir + "/fifo").constData(), 0600), 0);
    EXPECT_EQ(FileVersionString(dir + "/fifo"), ""); // must not wait for a writer
}

TEST(BusyCursor, NestsAndIgnoresStrayRelease) {
    // The depth is counted for the whole process; a request left open by an earlier test would
    // spoil the counts below.
    ASSERT_EQ(BusyCursorDepth(), 0);
    EndBusyCursor(); // a release without a request changes nothing
    EXPECT_EQ(BusyCursorDepth(), 0);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    BeginBusyCursor();
    ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
    BeginBusyCursor();
    // The depth goes from 2 back to 1, so the wait cursor has to stay until the outer request is
    // released.
    EndBusyCursor();
    ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
    EndBusyCursor();
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    {
        // The guard requests the cursor when constructed and releases it at the end of the block,
        // also when the block is left early.
        TBusyCursorGuard g;
        EXPECT_EQ(BusyCursorDepth(), 1);
    }
    EXPECT_EQ(BusyCursorDepth(), 0);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}
