// File names are bytes: a name that is not UTF-8 keeps its bytes from the string the program holds to
// the file system and back, is shown readably, and survives a list file with one name a line.
#include "qfUnits/qfFileNames.h"
#include "RawNames.h"
#include "TestEnv.h"
#include "qfUnits/qfCodec.h"
#include "qfUnits/qfSomeFunctions.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <dirent.h>
#include <fcntl.h>
#include <ftw.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

TEST(qfFileNames, EveryByteSequenceRoundTrips) {
    const struct {
        const char* what;
        QByteArray bytes;
        bool raw;
        const char* shown; // UTF-8
    } cases[] = {
        {"ASCII", "/tmp/a b.html", false, "/tmp/a b.html"},
        {"UTF-8", "caf\xC3\xA9.html", false, "caf\xC3\xA9.html"},
        {"four-byte UTF-8", "x\xF0\x9F\x98\x80.txt", false, "x\xF0\x9F\x98\x80.txt"},
        {"Latin-1", "caf\xE9.html", true, "caf\xC3\xA9.html"},
        {"Windows-1252 euro", "\x80.txt", true, "\xE2\x82\xAC.txt"},
        {"overlong slash",
         "a\xC0\xAF"
         "b",
         true,
         "a\xC3\x80\xC2\xAF"
         "b"},
        {"encoded surrogate", "\xED\xA0\x80", true, "\xC3\xAD\xC2\xA0\xE2\x82\xAC"},
        {"cut sequence at the end", "ab\xE2\x82", true, "ab\xC3\xA2\xE2\x80\x9A"},
        {"above U+10FFFF", "\xF5\x80\x80\x80", true, "\xC3\xB5\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC"},
        {"lone continuation after valid", "\xC3\xA9\xA9", true, "\xC3\xA9\xC2\xA9"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString name = qfFileNames::fromNative(c.bytes);
        EXPECT_EQ(qfFileNames::toNative(name), c.bytes);
        EXPECT_EQ(qfFileNames::hasRawBytes(name), c.raw);
        EXPECT_EQ(qfFileNames::displayName(name), QString::fromUtf8(c.shown));
        if (!c.raw) { // valid UTF-8 reads as Qt reads it
            EXPECT_EQ(name, QString::fromUtf8(c.bytes));
        }
    }
    // A proper surrogate pair is a character, never a kept byte.
    const QString pair = QString::fromUtf8("\xF0\x90\xB3\xA9"); // U+10CE9: low half is U+DCE9
    EXPECT_FALSE(qfFileNames::hasRawBytes(pair));
    EXPECT_EQ(qfFileNames::toNative(pair), QByteArray("\xF0\x90\xB3\xA9"));
    EXPECT_EQ(qfFileNames::displayName(QStringLiteral("a\nb\tc")), QStringLiteral("a\\nb\\x09c"));
}

TEST(qfFileNames, ListEntriesStayOnOneLineAndOldListsReadAsTheyAre) {
    const QString latin1 = qfFileNames::fromNative("/d/caf\xE9.html");
    const struct {
        const char* what;
        QString name;
        QString stored;
    } cases[] = {
        {"plain path", "/home/u/a \"b\".html", "/home/u/a \"b\".html"},
        {"Windows path of an old list", "C:\\Web\\x.html", "C:\\Web\\x.html"},
        {"line break", "/d/two\nlines.txt", "\"/d/two\\nlines.txt\""},
        {"carriage return and tab", "/d/a\rb\tc", "\"/d/a\\rb\\tc\""},
        {"other control character", QString("/d/a") + QChar(1), "\"/d/a\\x01\""},
        {"byte that is not UTF-8", latin1, "\"/d/caf\\xE9.html\""},
        {"begins with a quote", "\"q\".txt", "\"\\\"q\\\".txt\""},
        {"backslash in a quoted entry", "/d/a\\b\n", "\"/d/a\\\\b\\n\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString stored = qfFileNames::quoteListEntry(c.name);
        EXPECT_EQ(stored, c.stored);
        EXPECT_FALSE(stored.contains(u'\n') || stored.contains(u'\r'));
        EXPECT_TRUE(qfCodec::canEncode(stored) || !stored.startsWith(u'"'));
        EXPECT_EQ(qfFileNames::unquoteListEntry(stored), c.name);
    }
    // Lines that are not one of our quoted entries read as they are.
    for (const QString& line : {QString("\"unclosed"), QString("\"bad \\q escape\""), QString("\"a\"b\""),
                                QString("\"cut \\x4\""), QString("\""), QString("/plain/\\x41")})
        EXPECT_EQ(qfFileNames::unquoteListEntry(line), line) << qPrintable(line);
}

TEST(qfFileNames, ANameThatIsNotUtf8IsReadWrittenAndFound) {
    const QString dir = TestEnv::tempDir() + "/names";
    ASSERT_TRUE(QDir().mkpath(dir));
    const TRawTree cleanup{QFile::encodeName(dir)};
    const QByteArray rawPath = QFile::encodeName(dir) + "/caf\xE9.html";
    createRaw(rawPath, "<p>alt</p>\n");
    const QString path = qfFileNames::fromNative(rawPath);
    // Qt's own functions miss this file; ours find it.
    EXPECT_FALSE(QFileInfo(path).isFile());
    EXPECT_TRUE(qfFileNames::isFile(path));
    EXPECT_TRUE(qfFileNames::exists(path));
    EXPECT_EQ(qfFileNames::fileSize(path), 11);
    EXPECT_EQ(qfFileNames::canonicalPath(path),
              qfFileNames::canonicalPath(dir) + '/' + qfFileNames::fromNative("caf\xE9.html"));
    EXPECT_TRUE(IsSameFile(path, dir + "/./" + qfFileNames::fromNative("caf\xE9.html")));
    EXPECT_FALSE(IsSameFile(path, dir + "/caf\xC3\xA9.html"));

    QByteArray bytes;
    ASSERT_TRUE(qfCodec::readFileBytes(path, 1 << 20, bytes));
    EXPECT_EQ(bytes, "<p>alt</p>\n");
    const qfCodec::TFileStamp stamp = qfCodec::stampOf(path, bytes);
    EXPECT_TRUE(stamp.valid);
    EXPECT_FALSE(qfCodec::changedSince(path, stamp));

    // Saved back under its own name: no second file beside it.
    ASSERT_TRUE(qfCodec::writeFileBytes(path, "<p>neu</p>\n"));
    EXPECT_EQ(namesIn(dir), QList<QByteArray>{"caf\xE9.html"});
    ASSERT_TRUE(qfCodec::readFileBytes(path, 1 << 20, bytes));
    EXPECT_EQ(bytes, "<p>neu</p>\n");
    EXPECT_TRUE(qfCodec::changedSince(path, stamp));

    // A link with such a name stays a link; its target gets the bytes.
    const QByteArray rawLink = QFile::encodeName(dir) + "/l\xEF\xFF.html";
    ASSERT_EQ(::symlink("caf\xE9.html", rawLink.constData()), 0);
    ASSERT_TRUE(qfCodec::writeFileBytes(qfFileNames::fromNative(rawLink), "via link\n"));
    struct stat st {};
    ASSERT_EQ(::lstat(rawLink.constData(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    ASSERT_TRUE(qfCodec::readFileBytes(path, 1 << 20, bytes));
    EXPECT_EQ(bytes, "via link\n");

    // An unfinished backup copy beside such a file is found and cleared like any other.
    const QByteArray part = QFile::encodeName(dir) + "/.caf\xE9.html.lorvin-backup.Ab12Cd";
    createRaw(part, "half");
    EXPECT_TRUE(qfCodec::leftoverBackups({path}).isEmpty());
    EXPECT_EQ(namesIn(dir), QList<QByteArray>({"caf\xE9.html", "l\xEF\xFF.html"}));

    // A folder is not a file to read.
    QFile f;
    QString why;
    EXPECT_FALSE(qfFileNames::openForRead(f, dir, &why));
    EXPECT_FALSE(why.isEmpty());
    EXPECT_FALSE(qfFileNames::openForRead(f, dir + "/missing", &why));
}
