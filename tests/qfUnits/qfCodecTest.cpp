#include "qfUnits/qfCodec.h"
#include "TestEnv.h"
#include "qfUnits/qfSomeFunctions.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <csignal>
#include <cstring>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

TEST(qfCodec, EveryByteRoundTripsAndAgreesWithIconv) {
    QByteArray all;
    for (int i = 0; i < 256; ++i)
        all.append(static_cast<char>(i));
    const QString s = qfCodec::decode(all);
    ASSERT_EQ(s.size(), 256);
    bool lossless = false;
    EXPECT_EQ(qfCodec::encode(s, &lossless), all);
    EXPECT_TRUE(lossless);
    EXPECT_EQ(s[0x80], QChar(0x20AC));
    EXPECT_EQ(s[0xE4], QChar(0xE4));
    EXPECT_EQ(s[0x9F], QChar(0x0178));

    // iconv is an independent oracle for the defined bytes (it rejects the five undefined ones).
    QByteArray defined;
    for (int i = 0; i < 256; ++i)
        if (i != 0x81 && i != 0x8D && i != 0x8F && i != 0x90 && i != 0x9D)
            defined.append(static_cast<char>(i));
    QProcess p;
    p.start("iconv", {"-f", "CP1252", "-t", "UTF-8"});
    ASSERT_TRUE(p.waitForStarted());
    p.write(defined);
    p.closeWriteChannel();
    ASSERT_TRUE(p.waitForFinished());
    EXPECT_EQ(QString::fromUtf8(p.readAllStandardOutput()), qfCodec::decode(defined));
}

TEST(qfCodec, UnencodableCharactersAreReported) {
    bool lossless = true;
    EXPECT_EQ(qfCodec::encode(QString::fromUtf8("a日本\xF0\x9F\x98\x80z"), &lossless), QByteArray("a???z"));
    EXPECT_FALSE(lossless);
    EXPECT_FALSE(qfCodec::canEncode(QString::fromUtf8("日本")));
    EXPECT_TRUE(qfCodec::canEncode(QString::fromUtf8("€äöüß")));
}

TEST(qfCodec, LineSplittingAndCrLf) {
    struct Case {
        const char* in;
        QStringList lines;
        const char* crlf;
    };
    const Case cases[] = {
        {"", {}, ""},
        {"a", {"a"}, "a"},
        {"a\r\nb", {"a", "b"}, "a\r\nb"},
        {"a\nb\n", {"a", "b"}, "a\r\nb\r\n"},
        {"a\rb\r\r", {"a", "b", ""}, "a\r\nb\r\n\r\n"},
        {"\n\n", {"", ""}, "\r\n\r\n"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(qfCodec::splitLines(c.in), c.lines) << c.in;
        EXPECT_EQ(qfCodec::toCrLf(c.in), QString(c.crlf)) << c.in;
    }
}

TEST(qfCodec, WriteAndReadFile) {
    const QString path = TestEnv::tempDir() + "/t.txt";
    ASSERT_TRUE(qfCodec::writeTextFile(path, QString::fromUtf8("€ä\nx"), true));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("\x80\xE4\r\nx"));
    QString back;
    ASSERT_TRUE(qfCodec::readTextFile(path, back));
    EXPECT_EQ(back, QString::fromUtf8("€ä\r\nx"));
    QString err;
    EXPECT_FALSE(qfCodec::readTextFile(path + ".missing", back, &err));
    EXPECT_FALSE(err.isEmpty());
}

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

} // namespace

// The program's own files: Windows-1252 while it holds everything (older files stay byte for byte),
// UTF-8 with a byte-order mark otherwise; the reader tells them apart by the mark alone.
TEST(qfCodec, OwnFilesAreWindows1252UntilATextNeedsUtf8) {
    struct Case {
        const char* name;
        QString text;
        QByteArray bytes;
    };
    const Case cases[] = {
        {"ascii", "[A]\r\nx=1\r\n", "[A]\r\nx=1\r\n"},
        {"umlauts and euro", QString::fromUtf8("Grüße €\r\n"),
         "Gr\xFC\xDF"
         "e \x80\r\n"},
        {"cyrillic path", QString::fromUtf8("0=/home/u/Проект/日本.html\r\n"),
         "\xEF\xBB\xBF"
         "0=/home/u/\xD0\x9F\xD1\x80\xD0\xBE\xD0\xB5\xD0\xBA\xD1\x82/\xE6\x97\xA5\xE6\x9C\xAC.html\r\n"},
        {"emoji", QString::fromUtf8("\xF0\x9F\x98\x80"), "\xEF\xBB\xBF\xF0\x9F\x98\x80"},
    };
    const QString dir = TestEnv::tempDir();
    for (const Case& c : cases) {
        EXPECT_EQ(qfCodec::encodeOwn(c.text), c.bytes) << c.name;
        EXPECT_EQ(qfCodec::decodeOwn(c.bytes), c.text) << c.name;
        const QString path = dir + "/" + c.name + ".dat";
        ASSERT_TRUE(qfCodec::writeTextFile(path, c.text, true)) << c.name;
        EXPECT_EQ(bytesOf(path), c.bytes) << c.name;
        QString back;
        ASSERT_TRUE(qfCodec::readTextFile(path, back));
        EXPECT_EQ(back, c.text) << c.name;
    }
    // Without the mark, bytes that happen to be valid UTF-8 are still Windows-1252 (an old file).
    EXPECT_EQ(qfCodec::decodeOwn("\xC3\xA4"), QString::fromUtf8("Ã¤"));
}

TEST(qfCodec, DocumentEncodingIsDetectedFromTheBytes) {
    using E = qfCodec::TTextEncoding;
    struct Case {
        const char* name;
        QByteArray bytes;
        E encoding;
    };
    const Case cases[] = {
        {"UTF-8 with BOM",
         "\xEF\xBB\xBFGr\xC3\xBC\xC3\x9F"
         "e",
         E::Utf8Bom},
        {"BOM only", "\xEF\xBB\xBF", E::Utf8Bom},
        {"UTF-8 without BOM",
         "Gr\xC3\xBC\xC3\x9F"
         "e \xE2\x82\xAC",
         E::Utf8},
        {"four-byte sequence", "a\xF0\x9F\x98\x80", E::Utf8},
        {"Windows-1252",
         "Gr\xFC\xDF"
         "e \x80",
         E::Windows1252},
        {"ASCII", "plain text\n", E::Utf8},
        {"empty", "", E::Utf8},
        {"truncated sequence", "ab\xC3", E::Windows1252},
        {"bad continuation", "\xC3\x28", E::Windows1252},
        {"overlong slash", "\xC0\xAF", E::Windows1252},
        {"surrogate", "\xED\xA0\x80", E::Windows1252},
        {"past U+10FFFF", "\xF4\x90\x80\x80", E::Windows1252},
        {"UTF-8 with NUL", QByteArray("\xC3\xA4\0x", 4), E::Utf8},
    };
    for (const Case& c : cases)
        EXPECT_EQ(qfCodec::detectEncoding(c.bytes), c.encoding) << c.name;
}

TEST(qfCodec, LineBreakStyleOfADocument) {
    using B = qfCodec::TLineBreaks;
    const struct {
        const char* bytes;
        B breaks;
    } cases[] = {
        {"", B::None},          {"one line", B::None}, {"a\nb\n", B::Lf},      {"a\r\nb", B::CrLf},
        {"a\nb\r\n", B::Mixed}, {"a\rb", B::Mixed},    {"a\r\nb\r", B::Mixed}, {"\r\n\r\n\n", B::Mixed},
    };
    for (const auto& c : cases)
        EXPECT_EQ(qfCodec::detectLineBreaks(c.bytes, qsizetype(strlen(c.bytes))), c.breaks) << c.bytes;
}

TEST(qfCodec, AFolderThatTakesNoNewFileIsWrittenInPlace) {
    const QString dir = TestEnv::tempDir();
    const QString path = dir + "/shared.txt";
    writeBytes(path, "old contents");
    const auto inode = [&] {
        struct stat st {};
        return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_ino : ino_t(0);
    };
    const auto before = inode();
    // The usual save puts a new file in place of the old one.
    ASSERT_TRUE(qfCodec::writeFileBytes(path, "second"));
    EXPECT_NE(inode(), before);
    EXPECT_EQ(bytesOf(path), "second");

    // A folder the user may not write to: the file is written where it is (after a copy in the backup
    // folder), and shorter contents leave no rest of the old ones.
    const QString backups = qfCodec::BackupFolder();
    qfCodec::SetBackupFolder(dir + "/backups");
    const auto previous = qfCodec::SetFolderWritableProbe([&](const QString& f) { return f != dir; });
    const auto kept = inode();
    QString error;
    EXPECT_TRUE(qfCodec::writeFileBytes(path, "3rd", &error)) << qPrintable(error);
    EXPECT_EQ(inode(), kept);
    EXPECT_EQ(bytesOf(path), "3rd");
    // A new file cannot be made there at all; that fails and says why.
    EXPECT_FALSE(qfCodec::writeFileBytes(dir + "/missing/new.txt", "x", &error));
    EXPECT_FALSE(error.isEmpty());
    qfCodec::SetFolderWritableProbe(previous);
    qfCodec::SetBackupFolder(backups);
}

TEST(qfCodec, AnInjectedReadFailureFailsEveryReader) {
    const QString path = TestEnv::tempDir() + "/settings.ini";
    writeBytes(path, "[A]\r\nx=1\r\n");
    const auto previous = qfCodec::SetReadFailureProbe([&](const QString& p) { return p == path; });
    QString text, error;
    EXPECT_FALSE(qfCodec::readTextFile(path, text, &error));
    EXPECT_FALSE(error.isEmpty());
    QByteArray bytes;
    EXPECT_FALSE(qfCodec::readFileBytes(path, 100, bytes));
    qfCodec::SetReadFailureProbe(previous);
    EXPECT_TRUE(qfCodec::readTextFile(path, text));
    // Reading stops one byte past the limit, so a caller can tell a file that is too large.
    ASSERT_TRUE(qfCodec::readFileBytes(path, 3, bytes));
    EXPECT_EQ(bytes, "[A]\r");
}

TEST(qfCodec, AppendingKeepsTheFormOfTheFile) {
    const QString dir = TestEnv::tempDir();
    QByteArray bytes;
    // Missing or empty file: Windows-1252 when the text fits, else the mark and UTF-8.
    ASSERT_TRUE(qfCodec::appendBytesFor(dir + "/none.log", QString::fromUtf8("ä\r\n"), bytes));
    EXPECT_EQ(bytes, "\xE4\r\n");
    ASSERT_TRUE(qfCodec::appendBytesFor(dir + "/none.log", QString::fromUtf8("日\r\n"), bytes));
    EXPECT_EQ(bytes, "\xEF\xBB\xBF\xE6\x97\xA5\r\n");
    // A UTF-8 file gets UTF-8 (no second mark), whatever the text.
    writeBytes(dir + "/u.log", "\xEF\xBB\xBFold\r\n");
    ASSERT_TRUE(qfCodec::appendBytesFor(dir + "/u.log", QString::fromUtf8("ä"), bytes));
    EXPECT_EQ(bytes, "\xC3\xA4");
    // A Windows-1252 file takes what fits; anything else needs the whole file rewritten.
    writeBytes(dir + "/w.log", "alt \xE4\r\n");
    ASSERT_TRUE(qfCodec::appendBytesFor(dir + "/w.log", QString::fromUtf8("ö"), bytes));
    EXPECT_EQ(bytes, "\xF6");
    EXPECT_FALSE(qfCodec::appendBytesFor(dir + "/w.log", QString::fromUtf8("Проект"), bytes));
}

TEST(qfCodec, AnErrorLogTurnsUtf8WhenAnEntryNeedsIt) {
    const QString log = TestEnv::tempDir() + "/Errors.log";
    ASSERT_TRUE(AppendLineToFile(log, QString::fromUtf8("Datei: /tmp/Grüße.txt")));
    EXPECT_EQ(bytesOf(log), "Datei: /tmp/Gr\xFC\xDF"
                            "e.txt\r\n");
    ASSERT_TRUE(AppendLineToFile(log, QString::fromUtf8("Datei: /tmp/Проект/日本.html")));
    QString text;
    ASSERT_TRUE(qfCodec::readTextFile(log, text));
    EXPECT_EQ(text, QString::fromUtf8("Datei: /tmp/Grüße.txt\r\nDatei: /tmp/Проект/日本.html\r\n"));
    EXPECT_TRUE(bytesOf(log).startsWith("\xEF\xBB\xBF"));
    ASSERT_TRUE(AppendLineToFile(log, "noch eine"));
    ASSERT_TRUE(qfCodec::readTextFile(log, text));
    EXPECT_TRUE(text.endsWith("html\r\nnoch eine\r\n"));
}

// A write in place that fails half-way (here: the process may not grow a file past 64 bytes, a real
// limit the kernel enforces) puts the old contents back.
TEST(qfCodec, AFailedWriteInPlaceRestoresTheOldContents) {
    const QString dir = TestEnv::tempDir();
    const QString path = dir + "/shared.txt";
    writeBytes(path, "old contents");
    const QString backups = qfCodec::BackupFolder();
    qfCodec::SetBackupFolder(dir + "/backups");
    const auto previous = qfCodec::SetFolderWritableProbe([&](const QString& f) { return f != dir; });
    struct rlimit before {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &before), 0);
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = before;
    small.rlim_cur = 64;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    QString error;
    const bool written = qfCodec::writeFileBytes(path, QByteArray(4096, 'x'), &error);
    ::setrlimit(RLIMIT_FSIZE, &before);
    std::signal(SIGXFSZ, oldHandler);
    qfCodec::SetFolderWritableProbe(previous);
    qfCodec::SetBackupFolder(backups);
    EXPECT_FALSE(written);
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(bytesOf(path), "old contents");
}
