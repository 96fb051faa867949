#include "qfUnits/qfCodec.h"
#include "TestEnv.h"

#include <QFile>
#include <QProcess>
#include <gtest/gtest.h>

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
    struct Case { const char* in; QStringList lines; const char* crlf; };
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
