#include "platform/syn/SynText.h"

#include "qfUnits/qfCodec.h"

#include <gtest/gtest.h>

// The one-pass conversion must agree with the codec helper followed by the line-break normaliser for
// every byte value and every line-break shape, since documents are opened through it.
TEST(SynText, MatchesTheCodecForEveryByteAndLineBreak) {
    QByteArray all;
    for (int i = 0; i < 256; ++i)
        all.append(static_cast<char>(i));
    const QByteArray samples[] = {
        all,
        QByteArray("a\r\nb\nc\rd\r\r\n\n\re", 17),
        QByteArray("\r"),
        QByteArray("\n"),
        QByteArray("x\r"),
        QByteArray(),
        QByteArray("\x00\x80\xff", 3),
    };
    for (const QByteArray& s : samples) {
        const QByteArray expected = qfCodec::toCrLf(qfCodec::decode(s)).toUtf8();
        EXPECT_EQ(SynText::ansiToEditorUtf8(s), expected) << s.toHex().toStdString();
    }
}

TEST(SynText, CountsLines) {
    struct Case {
        QByteArray text;
        qsizetype lines;
    };
    const Case cases[] = {
        {"", 0}, {"a", 1}, {"a\r\n", 1}, {"\r\n", 1}, {"\n\n", 2}, {"a\rb", 2}, {"a\r\nb\r\n", 2}, {"\r", 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SynText::countLines(c.text.constData(), c.text.size()), c.lines) << c.text.toHex().toStdString();
}
