/*
 * Checks size, time and date helpers against fixed expected values, and the calls that ask the
 * system against files written to a temporary folder. The pure calculations are tested first,
 * because the on-disk size test then uses RoundToBlocks to work out its own expectation. Values
 * that differ between machines, such as memory and uptime, are only tested for being present.
 */
#include "TestEnv.h"
#include "tools/qfFileProperties.h"

#include <QDateTime>
#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

TEST(FileProperties, SizeOnDiskRoundsToWholeBlocks) {
    // A started block counts in full: 5000000000 / 4096 is 1220703.125, so 1220704 blocks make
    // 5000003584 bytes. An empty file still counts as one block, a negative size passes through as
    // the error value, and a block size of 0 leaves the size unrounded.
    struct Case {
        std::int64_t size, block, expected;
    };
    const Case cases[] = {
        {1500, 4096, 4096},
        {0, 4096, 4096},
        {4096, 4096, 4096},
        {4097, 4096, 8192},
        {5000000000LL, 4096, 5000003584LL},
        {-1, 4096, -1},
        {700, 0, 700},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RoundToBlocks(c.size, c.block), c.expected) << c.size << " / " << c.block;
}

TEST(FileProperties, SizeOnDiskAgreesWithTheFileSystemsBlockSize) {
    const QString path = TestEnv::tempDir() + "/f.txt";
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(1500, 'x'));
    // Closing flushes the 1500 bytes; until then the size on disk could still read as 0.
    f.close();
    // GNU stat as the independent source of the fundamental block size.
    QProcess stat;
    stat.start("stat", {"-f", "-c", "%S", path});
    ASSERT_TRUE(stat.waitForFinished(10000));
    const qint64 block = stat.readAllStandardOutput().trimmed().toLongLong();
    ASSERT_GT(block, 0);
    EXPECT_EQ(GetFileSizeOnDisk(path), RoundToBlocks(1500, block));
    EXPECT_EQ(GetFileSizeOnDisk(path + ".missing"), -1);
}

TEST(FileProperties, DownloadTimeAndUptimeTexts) {
    // Sizes are in bytes and speeds in bits per second: 1800 * 8 / 14400 is 1 second. A speed of 0
    // gives 0 instead of a division by zero.
    EXPECT_DOUBLE_EQ(DownloadSeconds(1800, 14400), 1.0);
    EXPECT_DOUBLE_EQ(DownloadSeconds(900, 14400), 0.5);
    EXPECT_DOUBLE_EQ(DownloadSeconds(900, 0), 0.0);
    EXPECT_EQ(FormatSeconds(1.0, false), "1,00");
    EXPECT_EQ(FormatSeconds(0.5, true), "0.50");
    EXPECT_EQ(UptimeText(86400000ULL + 3600000 + 60000 + 1000), "1 T. 1 Std. 1 Min. 1 Sek.");
    EXPECT_EQ(UptimeText(0), "0 T. 0 Std. 0 Min. 0 Sek.");
    // Beyond the 49.7 days a 32-bit tick count would wrap at.
    EXPECT_EQ(UptimeText(100ULL * 86400000ULL), "100 T. 0 Std. 0 Min. 0 Sek.");
}

TEST(FileProperties, DateTextsUseTheLanguagesNames) {
    const QDateTime t(QDate(2025, 2, 3), QTime(14, 5, 9));
    EXPECT_EQ(FormatFileDateTime(t, false), "Montag, 03. Februar, 2025 14:05:09");
    EXPECT_EQ(FormatFileDateTime(t, true), "Monday, 03. February, 2025 14:05:09");
    EXPECT_EQ(FormatFileDateTime(QDateTime(), false), "");
}

TEST(FileProperties, AttributesAndComputerFacts) {
    const QString dir = TestEnv::tempDir();
    for (const char* n : {"/.hidden", "/plain"}) {
        QFile f(dir + n);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    // Leaving only the owner's read bit takes away write permission, which is what readOnly
    // reports.
    QFile::setPermissions(dir + "/plain", QFileDevice::ReadOwner);
    EXPECT_TRUE(GetFileAttributes(dir + "/.hidden").hidden);
    EXPECT_FALSE(GetFileAttributes(dir + "/.hidden").readOnly);
    EXPECT_TRUE(GetFileAttributes(dir + "/plain").readOnly);
    EXPECT_FALSE(GetFileAttributes(dir + "/plain").hidden);

    EXPECT_GT(PhysicalMemoryBytes(), 0u);
    EXPECT_GT(SystemUptimeMs(), 0u);
    EXPECT_FALSE(LoggedOnUser().isEmpty());
    EXPECT_TRUE(SystemVersionText().contains("(Kernel "));
}
