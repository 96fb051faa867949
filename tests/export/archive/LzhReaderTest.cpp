/*
 * Writes random lh5 streams bit by bit and checks what two decoders make of them. makeStream
 * chooses literals and matches for a block and appends the bytes they stand for to the expected
 * output. From the symbols used it builds random prefix codes, then writes the count, the code
 * tables and the coded tokens in the order a reader needs them. The test passes the bits to lhasa
 * inside an archive and to lzh::decompress directly. All choices come from one seeded generator,
 * so adding or moving a draw changes every stream after it.
 */
#include "export/HKCompress.h"

#include "ArchiveTestUtil.h"
#include "TestEnv.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

using namespace archivetest;

// The decoder against an independent reader: a small writer here makes lh5 streams with random but
// valid choices our encoder never makes (random code shapes, single-code tables in mid-stream,
// greedy runs of zero lengths, the farthest distance), and both lhasa and our decoder must give the
// bytes the writer meant.
namespace {

// Packs bits with the highest first. After put(3, 5) the call to finish() pads 101 with zeros to
// 10100000. finish() does not reset its state, so call it once, after the last put.
class Bits {
public:
    void put(int n, uint32_t v) {
        for (int i = n - 1; i >= 0; --i) {
            cur_ = uint8_t(cur_ << 1 | ((v >> i) & 1));
            if (++fill_ == 8) {
                out.append(char(cur_));
                fill_ = 0;
                cur_ = 0;
            }
        }
    }
    void finish() {
        if (fill_)
            out.append(char(cur_ << (8 - fill_)));
    }
    QByteArray out;

private:
    uint8_t cur_ = 0;
    int fill_ = 0;
};

// Random complete prefix code over the given symbols: split random leaves until there are enough.
std::vector<int> randomLengths(const std::vector<int>& used, int n, std::mt19937& rng) {
    // Holds the depth of each leaf. A split replaces a leaf of depth d by two of depth d + 1, so
    // the code stays complete: {0}, {1, 1}, {2, 1, 2}, where 1/4 + 1/2 + 1/4 = 1.
    std::vector<int> leaves{0};
    while (leaves.size() < used.size()) {
        // Leaves at depth 16 are not split further, as 16 is the longest code the tables can
        // express. With at most 510 symbols there is always a shallower leaf left.
        std::vector<size_t> open;
        for (size_t i = 0; i < leaves.size(); ++i)
            if (leaves[i] < 16)
                open.push_back(i);
        const size_t at = open[rng() % open.size()];
        const int d = ++leaves[at];
        leaves.push_back(d);
    }
    // Shuffled so that a code's length does not depend on its symbol's place in the alphabet.
    std::shuffle(leaves.begin(), leaves.end(), rng);
    std::vector<int> len(size_t(n), 0);
    for (size_t i = 0; i < used.size(); ++i)
        len[size_t(used[i])] = leaves[i];
    return len;
}

// Gives out codes in rising order within each length, the numbering a reader rebuilds from the
// lengths alone. Lengths {2, 1, 2} give start[2] = (0 + 1) << 1 = 2 and so the codes 10, 0 and 11.
std::vector<uint32_t> codesOf(const std::vector<int>& len) {
    // 18 entries because the loop up to length 16 also writes start[17]. count[0] collects the
    // unused symbols and is not read.
    uint32_t count[18] = {}, start[18] = {};
    for (int l : len)
        count[l]++;
    for (int i = 1; i <= 16; ++i)
        start[i + 1] = (start[i] + count[i]) << 1;
    std::vector<uint32_t> code(len.size());
    for (size_t i = 0; i < len.size(); ++i)
        code[i] = len[i] ? start[len[i]]++ : 0;
    return code;
}

struct Table {
    std::vector<int> len;
    std::vector<uint32_t> code;
    // A value of 0 or more is the only symbol of the table. It then costs no bits in the stream,
    // and len and code stay empty.
    int single = -1;
    void put(Bits& b, int sym) const {
        if (single < 0)
            b.put(len[size_t(sym)], code[size_t(sym)]);
    }
};

// The symbols in used must be distinct and at least one: a repeated symbol would overwrite its own
// length and leave the code incomplete.
Table makeTable(const std::vector<int>& used, int n, std::mt19937& rng) {
    Table t;
    if (used.size() == 1) {
        t.single = used[0];
        return t;
    }
    t.len = randomLengths(used, n, rng);
    t.code = codesOf(t.len);
    return t;
}

void writePtTable(Bits& b, const Table& t, int nn, int nbit, int special) {
    if (t.single >= 0) {
        // A count of zero announces the single-symbol form, with the symbol itself in the next
        // field.
        b.put(nbit, 0);
        b.put(nbit, uint32_t(t.single));
        return;
    }
    int n = nn;
    // Trailing zero lengths are not sent; the reader takes symbols from n on as unused.
    while (n > 0 && t.len[size_t(n - 1)] == 0)
        --n;
    b.put(nbit, uint32_t(n));
    int i = 0;
    while (i < n) {
        // Lengths up to 6 take three bits. Longer ones are a row of ones closed by a zero: 7 is
        // 1110 and 9 is 111110.
        const int k = t.len[size_t(i++)];
        if (k <= 6)
            b.put(3, uint32_t(k));
        else
            b.put(k - 3, (1u << (k - 3)) - 2);
        // After the third length a two-bit field tells how many of symbols 3 to 5 are skipped as
        // unused, 0 to 3. It is written even when none are, because the reader expects it there.
        if (i == special) {
            while (i < 6 && t.len[size_t(i)] == 0)
                ++i;
            b.put(2, uint32_t(i - 3));
        }
    }
}

// For a literal, c is the byte and dist is 0. For a match, c is the length + 253, so lengths 3 to
// 256 become 256 to 509.
struct Token {
    int c;
    int dist;
};

// The output must start empty and is shared by all blocks, so a match can reach back into what
// earlier blocks produced.
QByteArray makeStream(std::mt19937& rng, QByteArray& plain) {
    Bits b;
    for (int block = 0; block < 6; ++block) {
        // Tokens of this block, with a small alphabet sometimes, so single-code tables occur.
        std::vector<Token> toks;
        // Between 1 and 3000: it fits the 16-bit field and is never zero.
        const int count = 1 + int(rng() % 3000);
        const bool narrow = rng() % 3 == 0;
        for (int i = 0; i < count; ++i) {
            const qsizetype have = plain.size();
            if (have > 0 && rng() % 3 == 0) {
                int len = narrow ? 3 : 3 + int(rng() % 254);
                // One match in four goes back as far as possible, to the window's 8192 bytes or to
                // the first byte while there are fewer. Random distances alone would rarely hit
                // that limit.
                int dist = rng() % 4 == 0 ? int(std::min<qsizetype>(have, 8192))
                                          : 1 + int(rng() % uint32_t(std::min<qsizetype>(have, 8192)));
                if (narrow)
                    dist = 1;
                toks.push_back({len + 253, dist});
                // Copies byte by byte because a match may overlap its own output: distance 1 with
                // length 3 repeats the last byte three times.
                for (int k = 0; k < len; ++k)
                    plain.append(plain[plain.size() - dist]);
            } else {
                const int ch = narrow ? 'q' : int(rng() % 256);
                toks.push_back({ch, 0});
                plain.append(char(ch));
            }
        }
        std::vector<int> cUsed, pUsed;
        for (const Token& t : toks) {
            cUsed.push_back(t.c);
            if (t.dist)
                pUsed.push_back(std::bit_width(uint32_t(t.dist - 1)));
        }
        std::sort(cUsed.begin(), cUsed.end());
        cUsed.erase(std::unique(cUsed.begin(), cUsed.end()), cUsed.end());
        std::sort(pUsed.begin(), pUsed.end());
        pUsed.erase(std::unique(pUsed.begin(), pUsed.end()), pUsed.end());
        // A block without matches still carries a P table, so it gets one arbitrary symbol that no
        // token uses.
        if (pUsed.empty())
            pUsed.push_back(int(rng() % 14));
        const Table c = makeTable(cUsed, 510, rng);
        const Table p = makeTable(pUsed, 14, rng);

        b.put(16, uint32_t(toks.size()));
        if (c.single >= 0) {
            // A single C symbol needs no T codes, but the T table must still be there: count 0 and
            // symbol 0, followed by the C table in the same form.
            b.put(5, 0);
            b.put(5, 0);
            b.put(9, 0);
            b.put(9, uint32_t(c.single));
        } else {
            // C lengths as T symbols: zero runs taken greedily (18-runs, long runs, single zeros).
            int n = 510;
            while (n > 0 && c.len[size_t(n - 1)] == 0)
                --n;
            std::vector<std::pair<int, int>> items; // T symbol, extra value
            for (int i = 0; i < n;) {
                if (c.len[size_t(i)]) {
                    // T symbols 0 to 2 stand for zero lengths, so real lengths are shifted by 2
                    // and the longest, 16, becomes 18.
                    items.push_back({c.len[size_t(i)] + 2, 0});
                    ++i;
                    continue;
                }
                int run = 0;
                while (i + run < n && c.len[size_t(i + run)] == 0)
                    ++run;
                i += run;
                while (run > 0) {
                    // Nine bits hold run - 20 and four bits hold run - 3, which covers 20 to 531
                    // and 3 to 18. A run of 19 fits neither and goes out as 18 and a single zero.
                    if (run >= 20) {
                        const int r = std::min(run, 531);
                        items.push_back({2, r - 20});
                        run -= r;
                    } else if (run >= 3) {
                        const int r = std::min(run, 18);
                        items.push_back({1, r - 3});
                        run -= r;
                    } else {
                        items.push_back({0, 0});
                        --run;
                    }
                }
            }
            std::vector<int> tUsed;
            for (const auto& it : items)
                tUsed.push_back(it.first);
            std::sort(tUsed.begin(), tUsed.end());
            tUsed.erase(std::unique(tUsed.begin(), tUsed.end()), tUsed.end());
            const Table t = makeTable(tUsed, 19, rng);
            // Only the T table has the two-bit field after its third length; the P table below
            // passes -1, which the index never equals.
            writePtTable(b, t, 19, 5, 3);
            b.put(9, uint32_t(n));
            for (const auto& [sym, extra] : items) {
                t.put(b, sym);
                if (sym == 1)
                    b.put(4, uint32_t(extra));
                else if (sym == 2)
                    b.put(9, uint32_t(extra));
            }
        }
        writePtTable(b, p, 14, 4, -1);
        for (const Token& t : toks) {
            c.put(b, t.c);
            if (t.c >= 256) {
                const uint32_t v = uint32_t(t.dist - 1);
                // The class is the bit width of distance - 1, and its top bit is implied. Distance
                // 6 gives 5 = 101, so class 3 and the low bits 01; classes 0 and 1 need no further
                // bits.
                const int cls = std::bit_width(v);
                p.put(b, cls);
                if (cls > 1)
                    b.put(cls - 1, v & ((1u << (cls - 1)) - 1));
            }
        }
    }
    // Blocks follow each other without alignment, so the padding comes only after the last one.
    b.finish();
    return b.out;
}

} // namespace

TEST(LzhReader, DecodesWhatAnIndependentReaderDecodes) {
    std::mt19937 rng(2024);
    const QString dir = TestEnv::tempDir();
    for (int round = 0; round < 12; ++round) {
        SCOPED_TRACE(round);
        QByteArray plain;
        const QByteArray bits = makeStream(rng, plain);
        const QString path = dir + "/r" + QString::number(round) + ".lzh";
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(lhaArchive(bits, plain, "m.bin"));
        // Closed before lhasa runs, so that all buffered bytes are on disk for the other process.
        f.close();
        const ProcResult r = run("lhasa", {"pq", path});
        EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
        EXPECT_TRUE(r.out == plain) << "lhasa gave " << r.out.size() << " of " << plain.size() << " bytes";
        // The bare bit stream carries no length, so the decoder must be told how many bytes to
        // produce.
        EXPECT_TRUE(lzh::decompress(bits, plain.size()) == plain);
    }
}
