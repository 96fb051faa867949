#include "platform/syn/SynText.h"

#include "qfUnits/qfCodec.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

// The one-pass conversion must agree with the codec helper followed by the line-break normaliser for
// every byte value and every line-break shape, since documents are opened through it.
TEST(SynText, MatchesTheCodecForEveryByteAndLineBreak) {
    QByteArray all;
    for (int i = 0; i < 256; ++i)
        all.append(static_cast<char>(i));
    const QByteArray samples[] = {
        all,
        QByteArray("a\r\nb\nc\rd\r\r\n\n\re"),
        QByteArray("\r"),
        QByteArray("\n"),
        QByteArray("x\r"),
        QByteArray(),
        QByteArray("\x00\x80\xff", 3),
    };
    for (const QByteArray& s : samples) {
        const QByteArray expected = qfCodec::toCrLf(qfCodec::decode(s)).toUtf8();
        EXPECT_EQ(SynText::ansiToEditorUtf8(s), expected) << s.toHex().toStdString();
        EXPECT_GE(SynText::editorUtf8Bound(s.constData(), s.size()), expected.size());
    }
}

// Mixed text as files have it: runs of ASCII broken by high characters and line breaks at every
// offset within the eight-byte steps.
TEST(SynText, MatchesTheCodecOnMixedText) {
    std::mt19937 rng(20261216);
    const char pool[] = "abcdefgh <>=\"/\r\n\r\n\x80\xe4\xfc\xdf\x00\x9d\xff";
    for (int round = 0; round < 50; ++round) {
        QByteArray text;
        const int n = 1 + static_cast<int>(rng() % 400);
        for (int i = 0; i < n; ++i)
            text.append((rng() % 3) ? 'x' : pool[rng() % (sizeof pool - 1)]);
        const QByteArray expected = qfCodec::toCrLf(qfCodec::decode(text)).toUtf8();
        ASSERT_EQ(SynText::ansiToEditorUtf8(text), expected) << text.toHex().toStdString();
    }
}

// Files are converted in pieces; a CR LF split between two pieces is still one line break.
TEST(SynText, PiecesGiveTheSameTextAsOneConversion) {
    const QByteArray text("ab\r\ncd\r\r\n\x80\xe4\n\rxyz0123456789\r");
    const QByteArray whole = SynText::ansiToEditorUtf8(text);
    for (qsizetype piece = 1; piece <= text.size(); ++piece) {
        QByteArray out(text.size() * 3 + 4, '\0');
        qsizetype used = 0;
        bool pendingCr = false;
        for (qsizetype off = 0; off < text.size(); off += piece) {
            const qsizetype n = qMin(piece, text.size() - off);
            used += SynText::ansiToEditorUtf8(text.constData() + off, n, out.data() + used, pendingCr);
        }
        out.truncate(used);
        EXPECT_EQ(out, whole) << "piece " << piece;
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
        EXPECT_EQ(SynText::countLines(c.text.constData(), c.text.size()), c.lines)
            << c.text.toHex().toStdString();
}

// A document's bytes to the editor and back: only the line breaks change on the way in, and the way
// out writes the document's own breaks and encoding.
TEST(SynText, DocumentBytesRoundTripInTheirOwnForm) {
    using E = qfCodec::TTextEncoding;
    const struct Case {
        const char* name;
        QByteArray file;
        E encoding;
        QByteArray editor; // UTF-8 with CR LF
        bool lf;           // written back with LF
    } cases[] = {
        {"UTF-8 LF",
         "Gr\xC3\xBC\xC3\x9F"
         "e\n\xE2\x82\xAC\n",
         E::Utf8,
         "Gr\xC3\xBC\xC3\x9F"
         "e\r\n\xE2\x82\xAC\r\n",
         true},
        {"UTF-8 BOM CR LF",
         "\xEF\xBB\xBF"
         "a\r\nb",
         E::Utf8Bom, "a\r\nb", false},
        {"Windows-1252", "\xE4\x80\r\n", E::Windows1252, "\xC3\xA4\xE2\x82\xAC\r\n", false},
        {"NUL kept", QByteArray("a\0b\n", 4), E::Windows1252, QByteArray("a\0b\r\n", 5), true},
    };
    for (const Case& c : cases) {
        const QByteArray editor = SynText::fileToEditorUtf8(c.file, c.encoding);
        EXPECT_EQ(editor, c.editor) << c.name;
        bool lossless = false;
        EXPECT_EQ(SynText::editorUtf8ToFile(editor.constData(), editor.size(), c.encoding, c.lf, &lossless),
                  c.file)
            << c.name;
        EXPECT_TRUE(lossless) << c.name;
    }
    // A lone CR or LF in the editor is a line break like any other.
    EXPECT_EQ(SynText::editorUtf8ToFile("a\rb\nc", 5, E::Utf8, false), "a\r\nb\r\nc");
    // Characters Windows-1252 lacks: '?' (one per character, four-byte ones included), reported.
    const QByteArray wide("\xE6\x97\xA5 \xF0\x9F\x98\x80 \xC3\xA4");
    bool lossless = true;
    EXPECT_EQ(SynText::editorUtf8ToFile(wide.constData(), wide.size(), E::Windows1252, true, &lossless),
              "? ? \xE4");
    EXPECT_FALSE(lossless);
    EXPECT_FALSE(SynText::editorUtf8FitsWindows1252(wide.constData(), wide.size()));
    EXPECT_TRUE(SynText::editorUtf8FitsWindows1252("\xC3\xA4\xE2\x82\xAC", 5));
}

namespace {

// The bytes a TFileEncoder writes for `editor` handed over in pieces cut at `cuts` (ascending).
QByteArray encodeInPieces(const QByteArray& editor, const std::vector<qsizetype>& cuts,
                          qfCodec::TTextEncoding encoding, bool lf, bool* lossless = nullptr) {
    SynText::TFileEncoder encoder(encoding, lf);
    QByteArray out;
    qsizetype from = 0;
    for (qsizetype cut : cuts) {
        // Each piece in a buffer of its own, so that a read past its end shows under the sanitizers.
        const QByteArray piece = editor.mid(from, cut - from);
        out.append(encoder.feed(piece.constData(), piece.size()));
        from = cut;
    }
    const QByteArray last = editor.mid(from);
    out.append(encoder.feed(last.constData(), last.size()));
    out.append(encoder.finish());
    if (lossless)
        *lossless = encoder.lossless();
    return out;
}

} // namespace

// A large document is written a piece at a time, and a piece may end anywhere: inside a two-, three-
// or four-byte character (a surrogate pair in UTF-16), between the CR and the LF of a line break, right
// after a lone CR. Every cut, and every cut into single bytes, gives the bytes of the whole text.
TEST(SynText, PiecesCutAnywhereGiveTheBytesOfTheWholeText) {
    using E = qfCodec::TTextEncoding;
    // "ä" (2 bytes), "€" (3 bytes), U+1F600 (4 bytes), a CR LF, a lone CR, a lone LF, and a line of
    // ASCII longer than 16 bytes for the wide scan.
    const QByteArray editor(
        "\xC3\xA4\r\n\xE2\x82\xAC\r\xF0\x9F\x98\x80\nplain ASCII line of text\r\n\xC3\xA4");
    const struct Case {
        const char* name;
        E encoding;
        bool lf;
        QByteArray file;
        bool lossless;
    } cases[] = {
        {"UTF-8 CR LF", E::Utf8, false,
         "\xC3\xA4\r\n\xE2\x82\xAC\r\n\xF0\x9F\x98\x80\r\nplain ASCII line of text\r\n\xC3\xA4", true},
        {"UTF-8 LF", E::Utf8, true,
         "\xC3\xA4\n\xE2\x82\xAC\n\xF0\x9F\x98\x80\nplain ASCII line of text\n\xC3\xA4", true},
        {"UTF-8 BOM CR LF", E::Utf8Bom, false,
         "\xEF\xBB\xBF\xC3\xA4\r\n\xE2\x82\xAC\r\n\xF0\x9F\x98\x80\r\nplain ASCII line of text\r\n\xC3\xA4",
         true},
        {"UTF-8 BOM LF", E::Utf8Bom, true,
         "\xEF\xBB\xBF\xC3\xA4\n\xE2\x82\xAC\n\xF0\x9F\x98\x80\nplain ASCII line of text\n\xC3\xA4", true},
        // The four-byte character is one '?', never four or a broken half.
        {"Windows-1252 CR LF", E::Windows1252, false, "\xE4\r\n\x80\r\n?\r\nplain ASCII line of text\r\n\xE4",
         false},
        {"Windows-1252 LF", E::Windows1252, true, "\xE4\n\x80\n?\nplain ASCII line of text\n\xE4", false},
    };
    for (const Case& c : cases) {
        bool lossless = !c.lossless;
        EXPECT_EQ(encodeInPieces(editor, {}, c.encoding, c.lf, &lossless), c.file) << c.name;
        EXPECT_EQ(lossless, c.lossless) << c.name;
        for (qsizetype cut = 0; cut <= editor.size(); ++cut)
            EXPECT_EQ(encodeInPieces(editor, {cut}, c.encoding, c.lf), c.file)
                << c.name << ", cut at " << cut;
        for (qsizetype a = 1; a < editor.size(); ++a)
            for (qsizetype b = a + 1; b < editor.size(); b += 3)
                EXPECT_EQ(encodeInPieces(editor, {a, b}, c.encoding, c.lf), c.file)
                    << c.name << ", cuts at " << a << " and " << b;
        std::vector<qsizetype> bytes;
        for (qsizetype i = 1; i < editor.size(); ++i)
            bytes.push_back(i);
        EXPECT_EQ(encodeInPieces(editor, bytes, c.encoding, c.lf), c.file) << c.name << ", byte by byte";
        // The whole-text form says the same.
        EXPECT_EQ(SynText::editorUtf8ToFile(editor.constData(), editor.size(), c.encoding, c.lf), c.file)
            << c.name;
    }
    // Damaged UTF-8 (a character cut short, a stray continuation byte) comes out the same however it
    // is cut: one '?' per byte that starts nothing whole.
    const QByteArray damaged("a\xE2\x82\r\n\x82"
                             "b\xF0\x9F\x98");
    const QByteArray whole =
        SynText::editorUtf8ToFile(damaged.constData(), damaged.size(), E::Windows1252, false);
    EXPECT_EQ(whole, "a??\r\n?b???");
    for (qsizetype cut = 0; cut <= damaged.size(); ++cut)
        EXPECT_EQ(encodeInPieces(damaged, {cut}, E::Windows1252, false), whole) << "cut at " << cut;
}
