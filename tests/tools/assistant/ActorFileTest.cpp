/*
 * Checks the reading of actor files, an ini-like text with an [Actor] section, a Base64 picture
 * sheet and numbered animation sections. The helpers build such texts in memory around small
 * generated PNGs, so a refused case can differ from a good file in one chosen detail. The tests
 * pass these texts to ParseActorText and then question the filled TActor directly or through the
 * category functions. Two further tests use the disk: one loads the characters in the source tree,
 * the other checks when CanUseAgents depends on a folder's content.
 */
#include "tools/assistant/ActorFile.h"
#include "ProgramState.h"
#include "TestEnv.h"
#include "qfUnits/IniStreams.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>

#include <gtest/gtest.h>

namespace {

QByteArray pngOf(int w, int h) {
    QImage img(w, h, QImage::Format_ARGB32);
    img.fill(QColor(200, 80, 40));
    QByteArray png;
    QBuffer b(&png);
    b.open(QIODevice::WriteOnly);
    img.save(&b, "PNG");
    return png;
}

// Bitwise CRC-32 as PNG chunks use it. The term 0u - (c & 1u) is all ones when the low bit is set
// and zero otherwise, so the polynomial is applied without a branch.
quint32 crc32(const QByteArray& data) {
    quint32 c = 0xFFFFFFFFu;
    for (const char ch : data) {
        c ^= quint8(ch);
        for (int k = 0; k < 8; ++k)
            c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
    }
    return ~c;
}

// A valid PNG whose header claims a picture of w x h (nothing behind it would fit).
QByteArray pngClaiming(quint32 w, quint32 h) {
    QByteArray png = pngOf(16, 16);
    // Writes big-endian, as PNG stores its numbers: 100000 becomes the bytes 00 01 86 A0.
    auto put = [&](int at, quint32 v) {
        for (int i = 0; i < 4; ++i)
            png[at + i] = char((v >> (24 - 8 * i)) & 0xFF);
    };
    // After the 8-byte signature and the 4-byte length, the header chunk's type is at 12, width at
    // 16, height at 20 and checksum at 29. The checksum has to be written last because it covers
    // both sizes; with a stale one, a reader could reject the picture for the checksum and not for
    // its size.
    put(16, w);
    put(20, h);
    put(29, crc32(png.mid(12, 17))); // type and data of the header chunk
    return png;
}

// Two 16 x 16 cells side by side.
const QByteArray kSheet = pngOf(32, 16).toBase64();

// The line break added after the actor part ends its last line, so that a section header in the
// second part starts on its own line. kGoodActor relies on this, since it stops right after the
// Base64 text.
QByteArray actorText(const QByteArray& actor, const QByteArray& animations) {
    return "[Actor]\r\n" + actor + "\r\n" + animations;
}

// Cells of 16 x 16 on the 32 x 16 sheet give exactly two frames, so 0 and 1 are valid indexes and
// 2 is the first one outside.
const QByteArray kGoodActor =
    "Name=Tester\r\nWidth=16\r\nHeight=16\r\nLanguage=Deutsch\r\nComments=Nur ein Test\r\n"
    "Sheet=" +
    kSheet;
// Ends with a line break so that tests can append further sections directly.
const QByteArray kGoodAnimation =
    "[Animation1]\r\nName=Greet\r\nCategory=1\r\nFrames=0:100, 1:50\r\nIdle=0\r\n";

} // namespace

TEST(ActorFile, ReadsAWellFormedActor) {
    TActor a;
    QString error;
    ASSERT_TRUE(ParseActorText(
        actorText(kGoodActor, kGoodAnimation + "[Animation2]\r\nName=Blink\r\nFrames=1:70\r\nIdle=1\r\n"
                                               "[Animation3]\r\nName=Leave\r\nCategory=hide\r\nFrames=0:9\r\n"
                                               "[Animation5]\r\nName=AfterAGap\r\nFrames=0:10\r\n"),
        a, &error))
        << error.toStdString();
    EXPECT_EQ(a.name, "Tester");
    // The key is written "Language" in the text, so this also shows that the lookup ignores case.
    EXPECT_EQ(a.Info("language"), "Deutsch");
    EXPECT_EQ(a.Info("Comments"), "Nur ein Test");
    EXPECT_EQ(a.FrameCount(), 2);
    EXPECT_EQ(a.Frame(1).size(), QSize(16, 16));
    // An index just past the last frame yields a null image.
    EXPECT_TRUE(a.Frame(2).isNull());
    // Numbered without gaps: the fifth is not reached.
    ASSERT_EQ(a.animations.size(), 3);
    EXPECT_EQ(a.animations[0].category, 1);
    ASSERT_EQ(a.animations[0].frames.size(), 2);
    EXPECT_EQ(a.animations[0].frames[1].index, 1);
    EXPECT_EQ(a.animations[0].frames[1].ms, 50);
    // An animation without a Category line gets -1, while the third one below gives its category
    // by name instead of number.
    EXPECT_EQ(a.animations[1].category, -1);
    EXPECT_TRUE(a.animations[1].idle);
    // Results are positions in the list, counted from 0: Blink comes from [Animation2] and is
    // found at 1.
    EXPECT_EQ(a.IndexOf("blink"), 1);
    EXPECT_EQ(a.FirstOfCategory(ActorCategory::Hide), 2);
    EXPECT_EQ(a.FirstOfCategory(ActorCategory::Show), -1);
}

TEST(ActorFile, RefusesDamagedFilesWithAReason) {
    // Name and cell size are valid here, which leaves the sheet as the only reason for refusal in
    // the cases that use it.
    const QByteArray noSheet = "Name=Tester\r\nWidth=16\r\nHeight=16\r\n";
    const struct {
        const char* what;
        QByteArray text;
    } cases[] = {
        {"no actor section", "[Animation1]\r\nName=A\r\nFrames=0:1\r\n"},
        {"no name", actorText("Width=16\r\nHeight=16\r\nSheet=" + kSheet, "")},
        {"width not a number", actorText("Name=T\r\nWidth=zwei\r\nHeight=16\r\nSheet=" + kSheet, "")},
        {"width too small", actorText("Name=T\r\nWidth=4\r\nHeight=16\r\nSheet=" + kSheet, "")},
        {"height too large", actorText("Name=T\r\nWidth=16\r\nHeight=9999\r\nSheet=" + kSheet, "")},
        {"no sheet", actorText(noSheet, "")},
        {"sheet not Base64", actorText(noSheet + "Sheet=@@@not base64@@@", "")},
        {"sheet not a picture", actorText(noSheet + "Sheet=" + QByteArray("plain text").toBase64(), "")},
        {"sheet cut short", actorText(noSheet + "Sheet=" + pngOf(32, 16).left(40).toBase64(), "")},
        {"sheet smaller than a cell", actorText(noSheet + "Sheet=" + pngOf(8, 8).toBase64(), "")},
        {"sheet claiming a huge size",
         actorText(noSheet + "Sheet=" + pngClaiming(100000, 100000).toBase64(), "")},
        {"frame outside the sheet", actorText(kGoodActor, "[Animation1]\r\nName=A\r\nFrames=2:100\r\n")},
        {"negative frame", actorText(kGoodActor, "[Animation1]\r\nName=A\r\nFrames=-1:100\r\n")},
        {"frame without time", actorText(kGoodActor, "[Animation1]\r\nName=A\r\nFrames=0\r\n")},
        {"zero time", actorText(kGoodActor, "[Animation1]\r\nName=A\r\nFrames=0:0\r\n")},
        {"time too long", actorText(kGoodActor, "[Animation1]\r\nName=A\r\nFrames=0:600000\r\n")},
        {"no frames", actorText(kGoodActor, "[Animation1]\r\nName=A\r\nFrames=\r\n")},
        {"animation without name", actorText(kGoodActor, "[Animation1]\r\nFrames=0:10\r\n")},
        {"category above 77",
         actorText(kGoodActor, "[Animation1]\r\nName=A\r\nCategory=78\r\nFrames=0:10\r\n")},
        {"category not a number",
         actorText(kGoodActor, "[Animation1]\r\nName=A\r\nCategory=x\r\nFrames=0:10\r\n")},
        {"bad idle flag", actorText(kGoodActor, "[Animation1]\r\nName=A\r\nFrames=0:10\r\nIdle=ja\r\n")},
        {"file cut in the sheet", actorText(kGoodActor, kGoodAnimation).left(60)},
    };
    for (const auto& c : cases) {
        TActor a;
        // Set beforehand to prove that a failed read empties the actor instead of leaving old
        // content in it.
        a.name = "left over";
        QString error;
        EXPECT_FALSE(ParseActorText(c.text, a, &error)) << c.what;
        EXPECT_FALSE(error.isEmpty()) << c.what;
        EXPECT_TRUE(a.name.isEmpty() && a.animations.isEmpty() && a.sheet.isNull()) << c.what;
    }
}

TEST(ActorFile, TooManyFramesOrAnimationsAreRefused) {
    QByteArray frames = "[Animation1]\r\nName=A\r\nFrames=";
    // The inclusive bound writes MaxFrames + 1 entries, one more than allowed. Each is valid by
    // itself, as frame 0 exists and 1 is an accepted time.
    for (int i = 0; i <= ActorLimits::MaxFrames; ++i)
        frames += "0:1,";
    TActor a;
    EXPECT_FALSE(ParseActorText(actorText(kGoodActor, frames + "\r\n"), a));

    QByteArray many;
    // Numbering runs from 1 without gaps because reading stops at the first missing number; a gap
    // would hide the surplus section.
    for (int n = 1; n <= ActorLimits::MaxAnimations + 1; ++n)
        many += "[Animation" + QByteArray::number(n) + "]\r\nName=A\r\nFrames=0:1\r\n";
    EXPECT_FALSE(ParseActorText(actorText(kGoodActor, many), a));
}

TEST(ActorFile, AnimateChoosesOnlyCategoriesTheCharacterHas) {
    TActor a;
    ASSERT_TRUE(
        ParseActorText(actorText(kGoodActor, "[Animation1]\r\nName=A\r\nCategory=32\r\nFrames=0:1\r\n"
                                             "[Animation2]\r\nName=B\r\nCategory=Show\r\nFrames=0:1\r\n"
                                             "[Animation3]\r\nName=C\r\nCategory=5\r\nFrames=0:1\r\n"
                                             "[Animation4]\r\nName=D\r\nCategory=5\r\nFrames=1:1\r\n"),
                       a));
    // The result is sorted and free of duplicates: 32, Show, 5, 5 becomes 5, 32. Show is left out
    // although an animation has it.
    EXPECT_EQ(ActorCategories(a), (QList<int>{5, 32}));
    EXPECT_EQ(AnimationsOfCategory(a, 5), (QList<int>{2, 3}));
    EXPECT_TRUE(AnimationsOfCategory(a, -1).isEmpty());
    // With the choices 5 and 32, draws 0 and 1 pick by position. Draws out of range still give a
    // valid category: 7 ends at the last, -3 at the first.
    const struct {
        int draw;
        int category;
    } draws[] = {{0, 5}, {1, 32}, {7, 32}, {-3, 5}};
    for (const auto& d : draws) {
        int bound = -1;
        EXPECT_EQ(ChooseAnimateCategory(a,
                                        [&](int n) {
                                            bound = n;
                                            return d.draw;
                                        }),
                  d.category)
            << d.draw;
        // The generator is given the number of distinct categories, not of the four animations.
        // Starting at -1 makes the check fail if it is never called.
        EXPECT_EQ(bound, 2);
    }

    // A character whose animations have no category: nothing to choose, and the choice ends at once.
    TActor plain;
    ASSERT_TRUE(ParseActorText(actorText(kGoodActor, "[Animation1]\r\nName=A\r\nFrames=0:1\r\n"), plain));
    int calls = 0;
    // The comma expression counts the call and then returns 0 as the draw.
    EXPECT_EQ(ChooseAnimateCategory(plain, [&](int) { return ++calls, 0; }), -1);
    EXPECT_EQ(calls, 0);
}

TEST(ActorFile, ShippedCharactersAreComplete) {
    const QStringList files = QDir(TestEnv::sourceDir() + "/data/Agents").entryList({"*.paf"}, QDir::Files);
    // A missing folder gives an empty list, with which the loop below would pass without checking
    // a single character.
    ASSERT_GE(files.size(), 2);
    for (const QString& f : files) {
        TActor a;
        QString error;
        ASSERT_TRUE(LoadActorFile(TestEnv::sourceDir() + "/data/Agents/" + f, a, &error))
            << f.toStdString() << ": " << error.toStdString();
        EXPECT_FALSE(a.name.isEmpty()) << f.toStdString();
        EXPECT_GE(a.FirstOfCategory(ActorCategory::Show), 0) << f.toStdString();
        EXPECT_GE(a.FirstOfCategory(ActorCategory::Hide), 0) << f.toStdString();
        EXPECT_FALSE(IdleAnimations(a).isEmpty()) << f.toStdString();
        // Going away is always followed by coming back.
        EXPECT_TRUE(ActorCategories(a).contains(32)) << f.toStdString();
        EXPECT_TRUE(ActorCategories(a).contains(64)) << f.toStdString();
        // The resting picture shows the character in its middle and nothing in its corner.
        EXPECT_GT(qAlpha(a.Frame(0).pixel(a.width / 2, a.height / 2)), 200) << f.toStdString();
        // Tests transparency only: an alpha of 0 in the corner, against more than 200 in the
        // middle.
        EXPECT_EQ(qAlpha(a.Frame(0).pixel(0, 0)), 0) << f.toStdString();
    }
}

TEST(ActorFile, CanUseAgentsLooksForCharactersOnlyWhenForced) {
    TProgramState state;
    const QString empty = TestEnv::tempDir();
    const QString withOne = TestEnv::tempDir();
    // The file stays empty, so the check can only go by its name and not by its content.
    QFile f(withOne + "/Somebody.paf");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    const struct {
        const char* force; // null: key missing
        QString folder;
        bool usable;
    } cases[] = {
        {nullptr, empty, true},           {"0", empty, true}, {"1", empty, false}, {"1", withOne, true},
        {"1", empty + "/missing", false},
    };
    for (const auto& c : cases) {
        // New settings for each case, so that a key written by an earlier one cannot carry over
        // into the case where it must be missing.
        TIniStream settings;
        if (c.force)
            settings.WriteString("Options", "ForceOffice4Agents", c.force);
        EXPECT_EQ(CanUseAgents(&settings, c.folder), c.usable)
            << (c.force ? c.force : "-") << " " << c.folder.toStdString();
    }
    // Null settings count like a missing key: usable even though the folder holds no character.
    EXPECT_TRUE(CanUseAgents(nullptr, empty));
}
