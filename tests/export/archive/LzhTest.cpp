#include "export/HKCompress.h"

#include "ArchiveTestUtil.h"
#include "TestEnv.h"

#include <QBuffer>
#include <QFile>
#include <gtest/gtest.h>

using namespace archivetest;

namespace {

struct Sample {
    const char* name;
    QByteArray data;
    // Most bytes the coded stream may take (0: no bound), so that a matcher which stops finding
    // what is there shows up even though the round trip still works.
    qsizetype maxPacked = 0;
};

// Runs of one byte of changing lengths (1 to 999) over more than 1 MiB: few codes for much input,
// so blocks end by their share of the input rather than by their count of codes.
QByteArray longRuns() {
    std::mt19937 rng(17);
    QByteArray out;
    while (out.size() < 1200000)
        out += QByteArray(1 + int(rng() % 999), char('a' + rng() % 4));
    return out;
}

// Inputs that exercise the codec's corners: nothing, one byte, window slides, runs longer than the
// longest match, short-distance copies, matches at the largest distance, incompressible data.
std::vector<Sample> samples() {
    QByteArray runs(100000, 'a');
    runs += QByteArray(300, 'b') + QByteArray(5000, '\0');
    QByteArray pattern;
    for (int i = 0; i < 20000; ++i)
        pattern += "abcab"[i % 5];
    // A random block repeated at exactly the window's size: only the farthest distance matches.
    const QByteArray block = randomBytes(8192, 7);
    QByteArray farthest = block + block + block.left(3000);
    QByteArray skewed; // few symbols, very uneven frequencies: long codes
    std::mt19937 rng(3);
    for (int i = 0; i < 200000; ++i) {
        int k = 0;
        while (k < 30 && (rng() & 1))
            ++k;
        skewed.append(char('A' + k));
    }
    // The same block one byte beyond the window's reach: it can only be sent as literals again.
    QByteArray beyond = block + "x" + block;
    return {
        {"empty", QByteArray()},
        {"oneByte", QByteArray("x")},
        {"twoBytes", QByteArray("xx")},
        {"threeBytes", QByteArray("xxx")},
        {"window8193", sourceText(8193)},
        {"runs", runs, 200},
        {"longRuns", longRuns(), 9000},
        {"shortDistance", pattern, 100},
        {"farthest", farthest, 8192 + 8192 / 25},
        {"beyondWindow", beyond},
        {"random", randomBytes(300000, 1)},
        {"skewed", skewed},
        {"allBytes",
         [] {
             QByteArray b;
             for (int r = 0; r < 3; ++r)
                 for (int i = 0; i < 256; ++i)
                     b.append(char(i));
             return b;
         }()},
        {"text", sourceText(600000), 600000 / 5},
    };
}

} // namespace

TEST(Lzh, RoundTripsExactly) {
    for (const Sample& s : samples()) {
        SCOPED_TRACE(s.name);
        const QByteArray packed = lzh::compressWithLength(s.data);
        ASSERT_GE(packed.size(), 4);
        EXPECT_EQ(lzh::decompressWithLength(packed), s.data);
        if (s.maxPacked) {
            EXPECT_LE(packed.size(), s.maxPacked);
        }
    }
}

TEST(Lzh, TwentyMegabytesOfTextRoundTripThroughTheStreamForm) {
    const QByteArray text = sourceText(20 * 1024 * 1024);
    QBuffer src, packed, back;
    src.setData(text);
    src.open(QIODevice::ReadOnly);
    packed.open(QIODevice::ReadWrite);
    CompressStream(src, packed);
    EXPECT_LT(packed.size(), text.size() / 3);
    packed.seek(0);
    back.open(QIODevice::ReadWrite);
    DecompressStream(packed, back);
    EXPECT_TRUE(back.data() == text);
}

TEST(Lzh, SegmentedInputsRoundTripAndCodeAlikeEachTime) {
    // Sizes around where coding in segments on several threads starts (2 MiB) and where the count of
    // segments changes (4 MiB: smaller segments; 6 MiB), text with random stretches so that blocks and
    // matches end anywhere near the joins. Coded again, each gives the same bytes whichever thread
    // ends first.
    constexpr qsizetype kMiB = 1024 * 1024;
    QByteArray base = sourceText(7 * kMiB);
    for (qsizetype at = kMiB / 2; at + 5000 < base.size(); at += kMiB / 3)
        base.replace(at, 5000, randomBytes(5000, uint32_t(at)));
    for (qsizetype size :
         {2 * kMiB - 1, 2 * kMiB, 2 * kMiB + 1, 4 * kMiB - 1, 4 * kMiB, 6 * kMiB - 1, 6 * kMiB + 1}) {
        SCOPED_TRACE(size);
        const QByteArray data = base.left(size);
        const QByteArray packed = lzh::compress(data);
        EXPECT_TRUE(lzh::decompress(packed, size) == data);
        EXPECT_LT(packed.size(), size / 3);
        for (int again = 0; again < 2; ++again)
            EXPECT_TRUE(lzh::compress(data) == packed) << "differs when coded again";
    }
}

TEST(Lzh, StreamFormStartsAtThePositions) {
    QBuffer src, dest;
    src.setData("HEADERpayload payload payload");
    src.open(QIODevice::ReadOnly);
    src.seek(6);
    dest.open(QIODevice::ReadWrite);
    dest.write("pre");
    CompressStream(src, dest);
    const QByteArray written = dest.data();
    ASSERT_TRUE(written.startsWith("pre"));
    EXPECT_EQ(written.mid(3, 4), QByteArray::fromHex("17000000")); // 23 bytes, little-endian
    QBuffer in, out;
    in.setData(written);
    in.open(QIODevice::ReadOnly);
    in.seek(3);
    out.open(QIODevice::ReadWrite);
    DecompressStream(in, out);
    EXPECT_EQ(out.data(), QByteArray("payload payload payload"));
}

TEST(Lzh, FilesStreamToTheSameBytesAsTheWholeForm) {
    // Files behind a header of their own: the coder starts at the file's position. Sizes below and
    // well above the 1 MiB the decoder hands out at a time, and one that is coded in segments.
    const QString dir = TestEnv::tempDir();
    for (qsizetype size : {0, 1, 70000, 3 * 1024 * 1024 + 17, 9 * 1024 * 1024 + 3}) {
        SCOPED_TRACE(size);
        const QByteArray text = sourceText(size);
        const QString plain = dir + "/plain.bin", packed = dir + "/packed.bin", back = dir + "/back.bin";
        {
            QFile f(plain);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("HEAD:" + text);
        }
        {
            QFile in(plain), out(packed);
            ASSERT_TRUE(in.open(QIODevice::ReadOnly) && in.seek(5));
            ASSERT_TRUE(out.open(QIODevice::WriteOnly));
            out.write("pre");
            CompressStream(in, out);
        }
        QFile p(packed);
        ASSERT_TRUE(p.open(QIODevice::ReadOnly));
        EXPECT_EQ(p.readAll(), "pre" + lzh::compressWithLength(text));
        {
            QFile in(packed), out(back);
            ASSERT_TRUE(in.open(QIODevice::ReadOnly) && in.seek(3));
            ASSERT_TRUE(out.open(QIODevice::WriteOnly));
            DecompressStream(in, out);
        }
        QFile b(back);
        ASSERT_TRUE(b.open(QIODevice::ReadOnly));
        EXPECT_TRUE(b.readAll() == text);
        if (size < 70000)
            continue;
        // A cut stream is damage, also when part of the output has gone out already.
        {
            QFile cut(packed);
            ASSERT_TRUE(cut.resize(cut.size() - 100));
            QFile in(packed), out(back);
            ASSERT_TRUE(in.open(QIODevice::ReadOnly) && in.seek(3));
            ASSERT_TRUE(out.open(QIODevice::WriteOnly));
            EXPECT_THROW(DecompressStream(in, out), ECorruptFile);
        }
    }
}

TEST(Lzh, EmptyInputIsLengthZeroAndOneEmptyBlock) {
    // 16-bit count 0, then T, C and P in their single-code form with code 0: 52 bits, completed
    // to 7 bytes.
    EXPECT_EQ(lzh::compressWithLength(QByteArray()), QByteArray(11, '\0'));
    EXPECT_EQ(lzh::decompressWithLength(QByteArray(4, '\0')), QByteArray());
}

TEST(Lzh, IncompressibleDataMayGrow) {
    const QByteArray data = randomBytes(50000, 9);
    const QByteArray packed = lzh::compressWithLength(data);
    EXPECT_GT(packed.size(), data.size());
    EXPECT_LT(packed.size(), data.size() + data.size() / 50);
}

// The bit stream is standard lh5: an independent LHA reader extracts it and its CRC check passes.
TEST(Lzh, IndependentLhaReaderExtractsOurOutput) {
    const QString dir = TestEnv::tempDir();
    auto all = samples();
    all.push_back({"text3M", sourceText(3 * 1024 * 1024)});
    // Large inputs are coded in segments, joined into one stream: text, and one random block over and
    // over, which codes small only where each segment reaches back into the window before it.
    all.push_back({"text9M", sourceText(9 * 1024 * 1024 + 5), (9 * 1024 * 1024) / 5});
    const QByteArray block = randomBytes(8000, 11);
    QByteArray repeated;
    while (repeated.size() < 6 * 1024 * 1024)
        repeated += block;
    all.push_back({"repeatedAcrossSegments", repeated, 8000 + repeated.size() / 128});
    for (const Sample& s : all) {
        SCOPED_TRACE(s.name);
        const QByteArray packed = lzh::compress(s.data);
        if (s.maxPacked) {
            EXPECT_LE(packed.size(), s.maxPacked);
        }
        const QByteArray arc = lhaArchive(packed, s.data, "member.txt");
        const QString path = dir + "/" + s.name + ".lzh";
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(arc);
        f.close();
        const ProcResult test = run("lhasa", {"t", path});
        EXPECT_EQ(test.exitCode, 0) << test.out.toStdString() << test.err.toStdString();
        EXPECT_FALSE(test.out.contains("CRC error")) << test.out.toStdString();
        const ProcResult print = run("lhasa", {"pq", path});
        EXPECT_EQ(print.exitCode, 0) << print.err.toStdString();
        EXPECT_TRUE(print.out == s.data) << "extracted " << print.out.size() << " bytes of " << s.data.size();
    }
}

TEST(Lzh, DamagedLengthOrTruncatedDataIsCorrupt) {
    const QByteArray text = sourceText(20000);
    const QByteArray packed = lzh::compressWithLength(text);
    // Every truncation loses bits the decoder needs.
    for (qsizetype n = 0; n < packed.size(); ++n)
        EXPECT_THROW(lzh::decompressWithLength(packed.left(n)), ECorruptFile) << "cut at " << n;

    QByteArray negative = packed;
    negative[3] = char(0x80);
    EXPECT_THROW(lzh::decompressWithLength(negative), ECorruptFile);

    // A length far beyond what the data holds ends with an error before decoding, without
    // allocating it.
    QByteArray huge = packed;
    huge[0] = huge[1] = huge[2] = char(0xFF);
    huge[3] = char(0x7F);
    try {
        lzh::decompressWithLength(huge);
        ADD_FAILURE() << "2 GiB announced: no error";
    } catch (const ECorruptFile& e) {
        EXPECT_NE(std::string(e.what()).find("too large"), std::string::npos) << e.what();
    }

    // The stored length and the stored codes must end together: a shorter declared length leaves
    // codes unread, bytes after the last code are no part of the stream.
    QByteArray shorter = packed;
    shorter[0] = char(100);
    shorter[1] = shorter[2] = shorter[3] = 0;
    EXPECT_THROW(lzh::decompressWithLength(shorter), ECorruptFile);
    EXPECT_THROW(lzh::decompressWithLength(packed + QByteArray(1, '\0')), ECorruptFile);
    EXPECT_THROW(lzh::decompressWithLength(packed + QByteArray(1, '\x80')), ECorruptFile);
    EXPECT_EQ(lzh::decompressWithLength(packed), text);
}

TEST(Lzh, DamagedTablesAreCorrupt) {
    auto expectCorrupt = [](const char* bits, const char* what) {
        QByteArray s = QByteArray::fromHex("10000000") + QByteArray::fromHex(bits) + QByteArray(16, '\0');
        try {
            lzh::decompressWithLength(s);
            ADD_FAILURE() << what << ": no error";
        } catch (const ECorruptFile& e) {
            EXPECT_NE(std::string(e.what()).find("Compressed file is corrupt"), std::string::npos);
        }
    };
    // count 1; T count 0 with single code 31 (outside the 19 codes)
    expectCorrupt("0001"
                  "07c0",
                  "single T code out of range");
    // count 1; T count 25 (> 19)
    expectCorrupt("0001"
                  "c8",
                  "T table too large");
    // count 1; T count 1 with one length 1: not a complete code
    expectCorrupt("0001"
                  "0900",
                  "incomplete T table");
    // count 0 while output is due
    expectCorrupt("0000", "empty block");
}

TEST(Lzh, FlippedBytesNeverCrash) {
    const QByteArray text = sourceText(30000) + randomBytes(3000, 5) + QByteArray(4000, ' ');
    const QByteArray packed = lzh::compressWithLength(text);
    std::mt19937 rng(11);
    int errors = 0;
    for (int round = 0; round < 1500; ++round) {
        QByteArray bad = packed;
        const int flips = 1 + int(rng() % 4);
        for (int i = 0; i < flips; ++i) {
            const qsizetype at = 4 + qsizetype(rng() % uint32_t(bad.size() - 4));
            bad[at] = char(bad[at] ^ char(1 + rng() % 255));
        }
        try {
            const QByteArray out = lzh::decompressWithLength(bad);
            EXPECT_EQ(out.size(), text.size());
        } catch (const ECorruptFile&) {
            ++errors;
        }
    }
    EXPECT_GT(errors, 0);
}

// Zero-bit codes are legal (our own encoder sends runs that way), but what a stream of them may
// produce is bounded by the size of the stream.
TEST(Lzh, DecompressionBombsStopAtTheRatioBound) {
    const QByteArray bomb = lzhBomb(0x7FFFFFFF, 128);
    ASSERT_LT(bomb.size(), 900);
    try {
        lzh::decompressWithLength(bomb);
        ADD_FAILURE() << "the bomb was decoded";
    } catch (const ECorruptFile& e) {
        EXPECT_NE(std::string(e.what()).find("too large"), std::string::npos) << e.what();
    }
    // The same codes with a length within the bound decode as they should.
    const uint32_t legal = 1 + 3 * 0xFFFF * 256;
    const QByteArray small = lzhBomb(legal, 3);
    EXPECT_TRUE(lzh::decompressWithLength(small) == QByteArray(legal, 'A'));

    struct Case {
        const char* what;
        TLzhLimits limits;
        bool decodes;
    };
    TLzhLimits tightFloor;
    tightFloor.floor = 1 << 20;
    TLzhLimits tightMax;
    tightMax.maxOutput = legal - 1;
    TLzhLimits exact;
    exact.maxOutput = legal;
    TLzhLimits noRatio;
    noRatio.ratio = 0;
    noRatio.floor = legal;
    const Case cases[] = {
        {"floor of 1 MiB", tightFloor, false},
        {"maximum one below", tightMax, false},
        {"maximum exactly", exact, true},
        {"floor alone", noRatio, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.decodes)
            EXPECT_EQ(lzh::decompressWithLength(small, c.limits).size(), legal);
        else
            EXPECT_THROW(lzh::decompressWithLength(small, c.limits), ECorruptFile);
    }
}

// A caller checking the first bytes sees them once, before the rest is decoded.
TEST(Lzh, PrefixCheckRunsOnTheFirstBytes) {
    const QByteArray text = sourceText(50000);
    const QByteArray packed = lzh::compressWithLength(text);
    for (const bool accept : {true, false}) {
        QList<QByteArray> seen;
        TLzhLimits limits;
        limits.prefixSize = 8;
        limits.acceptPrefix = [&](QByteArrayView prefix) {
            seen << prefix.toByteArray();
            return accept;
        };
        if (accept)
            EXPECT_TRUE(lzh::decompressWithLength(packed, limits) == text);
        else
            EXPECT_THROW(lzh::decompressWithLength(packed, limits), ECorruptFile);
        EXPECT_EQ(seen, QList<QByteArray>{text.left(8)});
    }
    // Shorter output than the prefix: the check sees all of it.
    QList<QByteArray> seen;
    TLzhLimits limits;
    limits.prefixSize = 8;
    limits.acceptPrefix = [&](QByteArrayView prefix) {
        seen << prefix.toByteArray();
        return true;
    };
    EXPECT_EQ(lzh::decompressWithLength(lzh::compressWithLength("abc"), limits), QByteArray("abc"));
    EXPECT_EQ(seen, QList<QByteArray>{"abc"});
}
