/*
 * Checks the uuencode and uudecode functions in three ways: against hand-worked texts, against the
 * external tools uuencode, uudecode and Python's binascii, and against input damaged at random.
 * Sample bytes come from fixed seeds, so a failing run repeats exactly. Failures of the decoder
 * arrive as UUEError, which the error table turns into text and the garbage test accepts as a
 * normal outcome. The stream encoder is measured against the whole-text encoder, so its tests rely
 * on the earlier ones for the format itself.
 */
#include "TestEnv.h"
#include "ToolPipe.h"
#include "export/uUUEDeEnCode.h"

#include <QBuffer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <gtest/gtest.h>

namespace {

// The same size and seed give the same bytes. Up to 256 bytes the result is just 0, 1, 2 and so
// on, and the seed has no effect.
QByteArray sample(qsizetype size, quint32 seed) {
    QByteArray b(size, Qt::Uninitialized);
    QRandomGenerator rng(seed);
    for (qsizetype i = 0; i < size; ++i)
        b[i] = static_cast<char>(i < 256 ? i : rng.bounded(256)); // every byte value first
    return b;
}

QByteArray withoutCr(QByteArray s) {
    return s.replace("\r", "");
}

// Success yields "no error", so a table case that unexpectedly decodes fails with a readable
// difference.
QString decodeError(const QStringList& lines) {
    try {
        UUDecodeLines(lines);
    } catch (const UUEError& e) {
        return e.message();
    }
    return "no error";
}

} // namespace

TEST(UUE, LayoutOfSmallDocuments) {
    // Only the last part of the path reaches the header. Empty input still gets the zero-length
    // line "`", and nothing follows "end".
    EXPECT_EQ(UUEncodeLines({}, "/home/a/leer.txt", 664), "begin 664 leer.txt\r\n`\r\nend");
    EXPECT_EQ(UUEncodeLines({""}, "leer.txt", 664), "begin 664 leer.txt\r\n`\r\nend");
    const QString a45 = UUEncodeLines({QString(45, 'a')}, "x", 664);
    const QStringList l45 = a45.split("\r\n");
    ASSERT_EQ(l45.size(), 4);
    // The first character is the byte count plus 32: 45 gives 77, "M". Each "aaa" splits into the
    // 6-bit values 24, 22, 5 and 33, which plus 32 read "86%A"; 45 bytes make 15 such groups.
    EXPECT_EQ(l45[1], "M" + QString("86%A").repeated(15));
    EXPECT_EQ(l45[2], "`");
    EXPECT_EQ(l45[3], "end");
    const QStringList l46 = UUEncodeLines({QString(46, 'a')}, "x", 664).split("\r\n");
    ASSERT_EQ(l46.size(), 5);
    // One byte is left over, so the count is "!" (33). It is padded with two zero bytes: 24 and 16
    // give "80", and the two zero values are written as "`" instead of a blank.
    EXPECT_EQ(l46[2], "!80``");
    // Lines are joined by CR LF, Windows-1252 inside.
    EXPECT_EQ(UUDecodeLines(UUEncodeLines({"Grüße", "€ und ß", ""}, "x", 664).split("\r\n")),
              QString("Grüße\r\n€ und ß\r\n"));
}

TEST(UUE, AgreesWithSharutilsAndPython) {
    const QString dir = TestEnv::tempDir();
    for (qsizetype size : {0, 1, 2, 3, 44, 45, 46, 90, 256, 1000, 100000}) {
        SCOPED_TRACE(size);
        const QByteArray data = sample(size, static_cast<quint32>(size));
        const QByteArray ours = UUEncode(data, "/tmp/daten.bin", 664);

        // sharutils writes the same text with LF line ends and "end" followed by a line end; with
        // umask 002 its mode for standard input is 664 like ours.
        const QByteArray theirs = ToolPipe::run("bash", {"-c", "umask 002; uuencode daten.bin"}, data);
        // Our text stops right after "end", so the line end has to be added before comparing.
        EXPECT_EQ(withoutCr(ours) + "\n", theirs);
        EXPECT_EQ(ToolPipe::run("uudecode", {"-o", "/dev/stdout"}, ours), data);
        EXPECT_EQ(UUDecode(theirs), data);

        // Python's binascii, line by line.
        const QString in = dir + "/in.bin";
        const QString enc = dir + "/enc.uue";
        QFile f(in);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(data);
        // Closing flushes the buffered bytes; Python opens the file by name and would otherwise
        // read too little.
        f.close();
        QFile e(enc);
        ASSERT_TRUE(e.open(QIODevice::WriteOnly));
        e.write(ours);
        e.close();
        // Prints binascii's encoding of the data, then OK or DIFF for decoding our text. The slice
        // [1:-2] drops the header, the "`" line and "end".
        const QByteArray script =
            "import binascii,sys\n"
            "d=open(sys.argv[1],'rb').read()\n"
            "lines=[binascii.b2a_uu(d[i:i+45],backtick=True) for i in range(0,len(d),45)]\n"
            "sys.stdout.buffer.write(b''.join(lines))\n"
            "enc=open(sys.argv[2],'rb').read().split(b'\\r\\n')\n"
            "back=b''.join(binascii.a2b_uu(l) for l in enc[1:-2])\n"
            "sys.stdout.buffer.write(b'OK' if back==d else b'DIFF')\n";
        int rc = -1;
        const QByteArray py = ToolPipe::run("python3", {"-c", QString::fromLatin1(script), in, enc}, {}, &rc);
        ASSERT_EQ(rc, 0);
        const QList<QByteArray> oursLines = withoutCr(ours).split('\n');
        // Three lines are not data: header, "`" and "end". join() leaves out the last line end,
        // which b2a_uu writes after each line; with size 0 there is no data line and so nothing to
        // add.
        const QByteArray oursData = oursLines.mid(1, oursLines.size() - 3).join('\n') + (size ? "\n" : "");
        EXPECT_EQ(py, oursData + "OK");
    }
}

TEST(UUE, DecoderAcceptsCommonVariants) {
    // A preamble, blanks for zero, no zero-length line before "end", trailing lines, CR left on lines.
    const QString text = UUDecodeLines({"From: someone", "", "begin 644 a.txt", "#86)C", "end", "junk"});
    EXPECT_EQ(text, "abc");
    // The quote character is 34, a count of 2. "86( " holds 24, 22, 8 and 0, which are the bytes
    // "ab" and one padding byte that the count cuts off.
    EXPECT_EQ(UUDecodeLines({"begin 664 x", "\"86( ", " ", "end"}), "ab");
    EXPECT_EQ(UUDecodeLines({"begin 664 x", "#86)C\r", "`\r", "end\r"}), "abc");
    // Characters beyond those the count calls for are ignored, and a line that merely starts with
    // "end" closes the text.
    EXPECT_EQ(UUDecodeLines({"begin 664 x", "#86)Cextra", "`", "ending"}), "abc");
    QString name;
    // The name comes back as the header has it, directories included, and ends at the next blank.
    // Judging it is left to UUEIsSafeFileName, which a caller has to ask separately.
    UUDecodeLines({"begin 600   ../../etc/passwd  rest", "`", "end"}, &name);
    EXPECT_EQ(name, "../../etc/passwd");
    EXPECT_FALSE(UUEIsSafeFileName(name));
}

TEST(UUE, EveryLineEndStyleOfLargeTexts) {
    const QByteArray data = sample(3 * 1024 * 1024, 7);
    const QByteArray crlf = UUEncode(data, "big.bin", 664);
    for (const char* eol : {"\n", "\r", "\r\n"}) {
        QByteArray text = crlf;
        // The encoded characters include neither CR nor LF, so this changes line ends only.
        text.replace("\r\n", eol);
        EXPECT_EQ(UUDecode(text), data) << QByteArray(eol).toHex().constData();
    }
}

TEST(UUE, DecoderErrors) {
    struct Case {
        QStringList lines;
        const char* message;
    };
    const Case cases[] = {
        {{}, "Nothing to decode."},
        {{"no", "nothing"}, "Line 2: Nothing to decode."},
        {{"x", "begin 664 a"}, "Line 1: Nothing to decode."},
        {{"begin 664", "`", "end"}, "Incomplete header"},
        {{"pre", "begin 664   ", "`", "end"}, "Line 1: Incomplete header"},
        {{"begin 664 a", "", "end"}, "Line 1: Blank line in file"},
        {{"begin 664 a", "#86)C", "#86~C", "end"}, "Line 2: Illegal character in line."},
        {{"begin 664 a", "~86)C", "end"}, "Line 1: Illegal character in line."},
        {{"begin 664 a",
          "#86\xE4"
          "C",
          "end"},
         "Line 1: Illegal character in line."},
        {{"begin 664 a", "#86)", "end"}, "Line 1: Line too short."},
        {{"begin 664 a", "M86%A", "end"}, "Line 1: Line too short."},
        {{"begin 664 a", "#86)C"}, "Line 2: Abnormal end"},
        {{"begin 664 a", "`"}, "Line 2: Abnormal end"},
        {{"begin 664 a", "`", "en"}, "Line 2: Abnormal end"},
        {{"begin 664 a", "`", "xyz"}, "Line 2: Abnormal end"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(decodeError(c.lines), QString(c.message)) << qPrintable(c.lines.join('|'));
}

TEST(UUE, GarbageNeverCrashes) {
    QRandomGenerator rng(4711);
    const QByteArray valid = UUEncode(sample(500, 1), "g.bin", 664);
    for (int round = 0; round < 3000; ++round) {
        QByteArray text = valid;
        const int edits = 1 + static_cast<int>(rng.bounded(8));
        for (int k = 0; k < edits; ++k) {
            // Needs a text that is not empty, which the check at the end of the loop body ensures
            // after a truncation to 0.
            const auto at = static_cast<qsizetype>(rng.bounded(static_cast<quint32>(text.size())));
            switch (rng.bounded(3)) {
            case 0:
                text[at] = static_cast<char>(rng.bounded(256));
                break;
            case 1:
                text.truncate(at);
                break;
            default:
                text.insert(at, static_cast<char>(rng.bounded(256)));
                break;
            }
            if (text.isEmpty())
                break;
        }
        try {
            const QByteArray out = UUDecode(text);
            // Four characters carry at most three bytes, so a longer result would mean that a
            // damaged count was believed over the characters present.
            EXPECT_LE(out.size(), text.size());
        } catch (const UUEError&) {
        }
    }
    for (int round = 0; round < 500; ++round) {
        // The intact header takes the decoder past its search for "begin", so the random bytes
        // reach the line decoding.
        QByteArray junk = "begin 664 j\n";
        const int n = static_cast<int>(rng.bounded(400));
        for (int k = 0; k < n; ++k)
            junk += static_cast<char>(rng.bounded(256));
        try {
            UUDecode(junk);
        } catch (const UUEError&) {
        }
    }
}

TEST(UUE, SafeFileNames) {
    for (const char* bad : {"", ".", "..", "a/b", "a\\b", "..x", "x..", "a\rb", "a\nb"})
        EXPECT_FALSE(UUEIsSafeFileName(QString::fromLatin1(bad))) << bad;
    // A NUL would end a C string early, so this name is put together from a QChar.
    EXPECT_FALSE(UUEIsSafeFileName(QString("a") + QChar(0) + "b"));
    // A single leading dot is accepted; two dots at either end are not.
    for (const char* good : {"a.txt", "Bericht 2024.html", ".profile"})
        EXPECT_TRUE(UUEIsSafeFileName(QString::fromLatin1(good))) << good;
}

TEST(UUE, StreamWritesWhatTheWholeEncoderWrites) {
    // Sizes around the line length and around the 46,080 bytes the stream reads per step.
    for (qsizetype size : {0, 1, 44, 45, 46, 46079, 46080, 46081, 2 * 46080, 300001}) {
        SCOPED_TRACE(size);
        QByteArray data = sample(size, static_cast<quint32>(size) + 3);
        QBuffer in(&data);
        ASSERT_TRUE(in.open(QIODevice::ReadOnly));
        QByteArray written;
        QBuffer out(&written);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        ASSERT_TRUE(UUEncodeStream(in, out, "/tmp/daten.bin", 664));
        // The stream ends the "end" line with CR LF, unlike UUEncode. A step of 46,080 bytes is
        // exactly 1024 lines of 45, so no short line may appear between steps.
        EXPECT_EQ(written, UUEncode(data, "daten.bin", 664) + "\r\n");
    }
}

TEST(UUE, StreamReportsAFailedWrite) {
    QByteArray data = sample(1000, 9);
    QBuffer in(&data);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    QByteArray target;
    QBuffer readOnly(&target);
    // A buffer opened for reading refuses each write, which stands in for a failing target; the
    // encoder has to return false.
    ASSERT_TRUE(readOnly.open(QIODevice::ReadOnly));
    EXPECT_FALSE(UUEncodeStream(in, readOnly, "x", 664));
}
