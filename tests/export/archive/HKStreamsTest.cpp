/*
 * Saves and loads containers of named streams and checks the bytes, events and exceptions that
 * result. A saved container is two flag bytes and a body: eight fixed bytes, a four-byte count,
 * then for each stream its name and content, both behind their lengths. The helpers build such
 * bodies by hand, so a test can compare them with what SaveToBytes writes or feed in counts and
 * lengths that are false. Damage is expected through OnCorrupt, a body whose structure does not
 * add up as EReadError.
 */
#include "export/HKBlowfish.h"
#include "export/HKCompress.h"
#include "export/HKStreamCol.h"

#include "ArchiveTestUtil.h"
#include "TestEnv.h"

#include <QBuffer>
#include <QFile>
#include <gtest/gtest.h>

using namespace archivetest;

namespace {

// The buffer is gone when this returns, while the tests read the content back later, so they
// depend on AddStream having taken its own copy.
void add(THKStreams& s, const QString& name, const QByteArray& data) {
    QBuffer b;
    b.setData(data);
    b.open(QIODevice::ReadOnly);
    b.seek(b.size()); // the whole content is taken whatever the position
    s.AddStream(name, &b);
}

// An empty result means either a stream without content or an unknown name, so a test that must
// tell them apart also looks at Names() or Count().
QByteArray get(THKStreams& s, const QString& name) {
    QBuffer b;
    b.open(QIODevice::ReadWrite);
    s.GetStream(name, &b);
    // GetStream has to leave the device at its start, so that a caller can read the content
    // without seeking first.
    EXPECT_EQ(b.pos(), 0);
    return b.data();
}

// Takes exactly two characters: '&' in the first place marks a compressed body, '*' in the second
// an encrypted one, and a space means neither.
QByteArray header(const char* flags) {
    return QByteArray(flags, 2);
}

// A clear body with the given entries (count as given, so it can lie).
QByteArray body(int32_t count, const QList<QPair<QByteArray, QByteArray>>& entries) {
    // Numbers are little-endian. One stream "n" holding "v" gives 8 + 4 + (2 + 1) + (4 + 1) = 20
    // bytes.
    QByteArray b = QByteArray::fromHex("0102030405060708");
    // The cast keeps the bit pattern, so a count of -1 is stored as ff ff ff ff.
    putLE(b, uint32_t(count), 4);
    for (const auto& e : entries) {
        putLE(b, uint32_t(e.first.size()), 2);
        b += e.first;
        putLE(b, uint32_t(e.second.size()), 4);
        b += e.second;
    }
    return b;
}

// Loads `file` into a container that already holds one stream; tells what happened.
struct LoadOutcome {
    int corruptEvents = 0;
    bool readError = false;
    QStringList names;
};

// Only EReadError is turned into a result. An exception of an unrelated type leaves this function
// and fails the calling test, which is how the damage tests notice an unexpected kind of error.
LoadOutcome load(const QByteArray& file, const QString& key = "Lorvin") {
    THKStreams s;
    // This stream shows what a failed load did: it is still listed if the container was left
    // alone, and gone if the load replaced the content.
    add(s, "old", "old data");
    s.setKey(key);
    LoadOutcome o;
    s.OnCorrupt = [&](THKStreams* sender, const QString& reason) {
        EXPECT_EQ(sender, &s);
        EXPECT_FALSE(reason.isEmpty());
        ++o.corruptEvents;
    };
    try {
        s.LoadFromBytes(file);
    } catch (const EReadError&) {
        o.readError = true;
    }
    // Read after the catch, so the names also describe the container that a throwing load leaves
    // behind.
    o.names = s.Names();
    return o;
}

} // namespace

TEST(HKStreams, EmptyContainerLayout) {
    THKStreams s;
    EXPECT_TRUE(s.Compressed());
    EXPECT_FALSE(s.Encrypted());
    s.setCompressed(false);
    EXPECT_EQ(s.SaveToBytes(), QByteArray("  ") + QByteArray::fromHex("0102030405060708 00000000"));
    s.setCompressed(true);
    const QByteArray packed = s.SaveToBytes();
    EXPECT_EQ(packed.left(2), QByteArray("& "));
    // The flags stay outside the packed part, since a reader needs them to know whether to unpack;
    // hence mid(2) before decompressing.
    EXPECT_EQ(lzh::decompressWithLength(packed.mid(2)), QByteArray::fromHex("0102030405060708 00000000"));
    // Encrypted without a key is written in clear, and says so.
    s.setEncrypted(true);
    EXPECT_EQ(s.SaveToBytes().left(2), QByteArray("& "));
}

// "a" meets the existing "A" and is dropped, so the first content and the first spelling both
// stay. An empty name and a null device add nothing and raise no error.
TEST(HKStreams, NamesAreSortedAndUniqueWithoutCase) {
    THKStreams s;
    add(s, "b", "second");
    add(s, "A", "first");
    add(s, "a", "ignored");
    add(s, "", "ignored");
    s.AddStream("x", nullptr);
    EXPECT_EQ(s.Names(), QStringList({"A", "b"}));
    EXPECT_EQ(s.IndexOf("B"), 1);
    EXPECT_EQ(s.IndexOf("c"), -1);
    EXPECT_EQ(get(s, "a"), QByteArray("first"));
    s.setCompressed(false);
    // The streams went in as "b", "A" but are written in sorted order, so the file does not depend
    // on the order of adding.
    EXPECT_EQ(s.SaveToBytes().mid(2), body(2, {{"A", "first"}, {"b", "second"}}));
    EXPECT_EQ(get(s, "missing"), QByteArray());
    s.ClearStreams();
    EXPECT_EQ(s.Count(), 0);
}

TEST(HKStreams, RoundTripsInEveryForm) {
    const QByteArray big = sourceText(1500000);
    // Each of these characters exists in Windows-1252, the encoding of stored names; others would
    // make the save throw.
    const QString german = QString::fromUtf8("Übersicht_ß€");
    struct Content {
        const char* what;
        QList<QPair<QString, QByteArray>> streams;
    };
    const std::vector<Content> contents = {
        {"one", {{"LorvinStream_ID", "line 1\r\nline 2\r\n"}}},
        {"several", {{"Zeta", big}, {"alpha", QByteArray()}, {german, randomBytes(9000, 2)}, {"x", "1"}}},
        {"none", {}},
    };
    for (const Content& c : contents) {
        // Bit 0 of the mode is compression and bit 1 encryption: mode 2 is encrypted only, mode 3
        // is both.
        for (int mode = 0; mode < 4; ++mode) {
            SCOPED_TRACE(std::string(c.what) + " mode " + std::to_string(mode));
            THKStreams out;
            for (const auto& [name, data] : c.streams)
                add(out, name, data);
            out.setCompressed(mode & 1);
            out.setEncrypted(mode & 2);
            out.setKey("Lorvin");
            const QString path = TestEnv::tempDir() + "/a.lva";
            out.SaveToFile(path);

            THKStreams in;
            in.setKey("Lorvin");
            // Set to the opposite of what the file holds, so the check after loading passes only
            // if the flag was taken from the file.
            in.setCompressed(!(mode & 1));
            bool corrupt = false;
            in.OnCorrupt = [&](THKStreams*, const QString&) { corrupt = true; };
            in.LoadFromFile(path);
            EXPECT_FALSE(corrupt);
            EXPECT_EQ(in.Compressed(), bool(mode & 1));
            EXPECT_EQ(in.Encrypted(), bool(mode & 2));
            // Comparing the count as well catches surplus streams, which the loop over the
            // expected names would not see.
            ASSERT_EQ(in.Count(), c.streams.size());
            for (const auto& [name, data] : c.streams)
                EXPECT_TRUE(get(in, name) == data) << name.toStdString();
        }
    }
}

TEST(HKStreams, NamesAreStoredAsWindows1252) {
    THKStreams s;
    s.setCompressed(false);
    add(s, QString::fromUtf8("Ä€"), "v");
    // Offset 14 skips 2 flag bytes, 8 fixed bytes and the 4-byte count. There the name length 2 is
    // followed by c4 for "Ä" and 80 for "€"; in UTF-8 the same name would take five bytes.
    EXPECT_EQ(s.SaveToBytes().mid(14, 4), QByteArray::fromHex("0200c480"));
    add(s, QString::fromUtf8("日本"), "v");
    // Adding the name succeeds; it is refused when the container is written, because these
    // characters have no Windows-1252 form.
    EXPECT_THROW(s.SaveToBytes(), EStreamError);
}

TEST(HKStreams, KeysAndEvents) {
    THKStreams out;
    add(out, "s", "secret text");
    out.setEncrypted(true);
    out.setKey("Lorvin");
    const QByteArray file = out.SaveToBytes();
    EXPECT_EQ(file.left(2), QByteArray("&*"));

    { // No OnAskForKey: the current Key is used.
        THKStreams in;
        in.setKey("Lorvin");
        in.LoadFromBytes(file);
        EXPECT_EQ(get(in, "s"), QByteArray("secret text"));
    }
    { // OnAskForKey wins, and Key keeps the key that was used.
        THKStreams in;
        // With this key alone the load could not succeed, so readable content proves that the
        // answer of OnAskForKey was used.
        in.setKey("wrong");
        int asked = 0;
        in.OnAskForKey = [&](THKStreams*) {
            ++asked;
            return QString("Lorvin");
        };
        in.LoadFromBytes(file);
        EXPECT_EQ(asked, 1);
        EXPECT_EQ(in.Key(), QString("Lorvin"));
        EXPECT_EQ(get(in, "s"), QByteArray("secret text"));
    }
    { // A wrong key: reported, old streams kept.
        const LoadOutcome o = load(file, "Wrong");
        EXPECT_GE(o.corruptEvents, 1);
        EXPECT_EQ(o.names, QStringList({"old"}));
    }
}

TEST(HKStreams, WeakKeyFailsTheSaveButSuchFilesStillRead) {
    const QString path = TestEnv::tempDir() + "/weak.lva";
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // Known content in the target shows whether the failing save touched it: the key must be
    // refused before the file is truncated.
    f.write("previous content");
    f.close();
    THKStreams out;
    add(out, "s", "text");
    out.setEncrypted(true);
    out.setKey("Key7885");
    EXPECT_THROW(out.SaveToFile(path), ECipherError);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("previous content"));
    f.close();

    // Files written earlier with such a key hold the body in clear under the encrypted flag.
    THKStreams in;
    in.setKey("Key7885");
    // Flags " *" say not compressed but encrypted, while the body behind them is plain. Loading
    // has to accept this, and Encrypted() still reports what the flag says.
    in.LoadFromBytes(header(" *") + body(1, {{"s", "text"}}));
    EXPECT_EQ(get(in, "s"), QByteArray("text"));
    EXPECT_TRUE(in.Encrypted());
}

TEST(HKStreams, OtherFlagBytesMeanPlain) {
    // Neither '#' nor '+' is a known flag, so the body is read as it stands. It replaces "old",
    // which shows that the load really took place.
    const LoadOutcome plain = load(header("#+") + body(1, {{"n", "v"}}));
    EXPECT_EQ(plain.names, QStringList({"n"}));
    EXPECT_EQ(plain.corruptEvents, 0);
}

TEST(HKStreams, SavingOverALargerFileLeavesOnlyTheNewContainer) {
    const QString path = TestEnv::tempDir() + "/over.lva";
    THKStreams big;
    // Random bytes do not shrink when packed, so the first file is certain to be longer than the
    // second.
    add(big, "big", randomBytes(100000, 4));
    big.SaveToFile(path);
    THKStreams small;
    add(small, "small", "x");
    small.SaveToFile(path);
    // Bytes left over from the first file would make the size on disk exceed that of a fresh save.
    EXPECT_EQ(QFileInfo(path).size(), small.SaveToBytes().size());
    THKStreams in;
    in.LoadFromFile(path);
    EXPECT_EQ(in.Names(), QStringList({"small"}));
}

TEST(HKStreams, FileErrors) {
    THKStreams s;
    EXPECT_THROW(s.LoadFromFile(TestEnv::tempDir() + "/missing.lva"), EFOpenError);
    // Saving does not create missing folders; the failure has its own exception type, apart from
    // that of a file that cannot be opened for reading.
    EXPECT_THROW(s.SaveToFile(TestEnv::tempDir() + "/no/such/folder/a.lva"), EFCreateError);
}

TEST(HKStreams, TruncatedArchivesAreAlwaysReported) {
    THKStreams out;
    add(out, "first", "some text\r\n");
    add(out, "second", QByteArray(300, 'z'));
    out.setKey("Lorvin");
    for (int mode = 0; mode < 4; ++mode) {
        out.setCompressed(mode & 1);
        out.setEncrypted(mode & 2);
        const QByteArray file = out.SaveToBytes();
        // Tries each proper prefix, from the empty file to one byte short. The contents are small
        // because the number of loads grows with the size of the file.
        for (qsizetype n = 0; n < file.size(); ++n) {
            const LoadOutcome o = load(file.left(n));
            // Where the cut falls decides how it is noticed, so either an event or EReadError will
            // do, but silence will not.
            EXPECT_TRUE(o.corruptEvents > 0 || o.readError) << "mode " << mode << " cut at " << n;
            // The last stream can never be complete in a cut file. Whether "first" was already
            // taken in is left open.
            EXPECT_FALSE(o.names.contains("second")) << "mode " << mode << " cut at " << n;
        }
        // The uncut file must load in full; otherwise the checks above could pass because nothing
        // loads at all.
        EXPECT_EQ(load(file).names, QStringList({"first", "second"}));
    }
}

TEST(HKStreams, LyingCountsAndLengthsAreReadErrors) {
    // The lengths are little-endian: ffffff7f is 2147483647, feffffff is -2 when read as signed,
    // and 05000000 asks for one byte more than the four of "data". A reader must compare each with
    // what is left before it allocates or copies.
    const std::vector<QByteArray> bodies = {
        body(0x7FFFFFFF, {{"a", "b"}}),
        body(-1, {}),
        body(2, {{"a", "b"}}),
        body(1, {}) + QByteArray::fromHex("ffff") + "short",
        body(1, {}) + QByteArray::fromHex("0100") + "n" + QByteArray::fromHex("ffffff7f") + "data",
        body(1, {}) + QByteArray::fromHex("0100") + "n" + QByteArray::fromHex("feffffff") + "data",
        body(1, {}) + QByteArray::fromHex("0100") + "n" + QByteArray::fromHex("05000000") + "data",
        body(1, {{"", "data"}}), // a stream without a name
        body(2, {{"a", "x"}, {"", ""}}),
    };
    for (size_t i = 0; i < bodies.size(); ++i) {
        SCOPED_TRACE(i);
        // Each body is sent plain and packed, since the check has to hold on both paths.
        for (const char* flags : {"  ", "& "}) {
            const QByteArray file =
                header(flags) + (flags[0] == '&' ? lzh::compressWithLength(bodies[i]) : bodies[i]);
            const LoadOutcome o = load(file);
            EXPECT_TRUE(o.readError);
            // The packing itself is intact here, so the false numbers must come out as an
            // exception and not as an OnCorrupt report.
            EXPECT_EQ(o.corruptEvents, 0);
        }
    }
    // A compressed body announcing 2 GiB.
    QByteArray packed = lzh::compressWithLength(body(0, {}));
    // Byte 3 is the highest of the little-endian length. The body has 12 bytes, so 0c 00 00 00
    // becomes 0c 00 00 7f, or 2130706444.
    packed[3] = char(0x7F);
    const LoadOutcome o = load(header("& ") + packed);
    EXPECT_GE(o.corruptEvents, 1);
    EXPECT_EQ(o.names, QStringList({"old"}));
    // Too short to hold anything.
    for (const QByteArray& tiny : {QByteArray(), QByteArray("&"), QByteArray("  "), QByteArray("&*")})
        EXPECT_GE(load(tiny).corruptEvents, 1);
}

TEST(HKStreams, FlippedBytesNeverCrash) {
    THKStreams out;
    add(out, "doc", sourceText(5000));
    add(out, "bin", randomBytes(700, 8));
    out.setKey("Lorvin");
    // A fixed seed makes a failing round come back on the next run.
    std::mt19937 rng(17);
    for (int mode = 0; mode < 4; ++mode) {
        out.setCompressed(mode & 1);
        out.setEncrypted(mode & 2);
        const QByteArray file = out.SaveToBytes();
        for (int round = 0; round < 300; ++round) {
            QByteArray bad = file;
            const qsizetype at = qsizetype(rng() % uint32_t(bad.size()));
            // The mask lies between 1 and 255, never 0, so the chosen byte really changes. The
            // position may also fall on the flag bytes.
            bad[at] = char(bad[at] ^ char(1 + rng() % 255));
            load(bad); // any outcome but a crash, a hang or a huge allocation
        }
    }
}

// Bombs inside the container: a body announcing 2 GiB stops before decoding, one within the bound
// but without the signature stops at its first decoded bytes; the loaded streams stay as they were.
TEST(HKStreams, DecompressionBombsAreReportedAsDamage) {
    struct Case {
        const char* what;
        QByteArray compressedBody;
        const char* reason;
    };
    const Case cases[] = {
        {"2 GiB announced", lzhBomb(0x7FFFFFFF, 128), "too large"},
        {"no signature", lzhBomb(40 << 20, 128), "unexpected content"},
        // Its one match runs past the 5 bytes announced: the stored length and the codes disagree.
        {"shorter than the signature", lzhBomb(5, 1, '\1'), "past the end"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        THKStreams s;
        add(s, "old", "old data");
        QStringList reasons;
        s.OnCorrupt = [&](THKStreams*, const QString& reason) { reasons << reason; };
        // Called without a try: these cases must be reported through OnCorrupt, and an exception
        // would fail the test.
        s.LoadFromBytes(header("& ") + c.compressedBody);
        // Stops here when nothing was reported, because first() needs a list that is not empty.
        ASSERT_FALSE(reasons.isEmpty());
        EXPECT_TRUE(reasons.first().contains(c.reason)) << qPrintable(reasons.join(" | "));
        EXPECT_EQ(s.Names(), QStringList({"old"}));
    }
}

// The container's configured maximum applies to a sound file as well.
TEST(HKStreams, ConfiguredMaximumOfTheBody) {
    THKStreams out;
    add(out, "doc", sourceText(5000));
    const QByteArray file = out.SaveToBytes();
    // The body is a little over 5000 bytes, so 100 refuses it and 1 MiB (1048576) lets it through.
    for (const qint64 max : {qint64(100), qint64(1) << 20}) {
        THKStreams in;
        in.MaxBodyBytes = max;
        int reports = 0;
        in.OnCorrupt = [&](THKStreams*, const QString&) { ++reports; };
        in.LoadFromBytes(file);
        EXPECT_EQ(reports > 0, max == 100) << max;
        // The container starts empty, so 0 means that the refused body left no partial content.
        EXPECT_EQ(in.Count(), max == 100 ? 0 : 1) << max;
    }
}
