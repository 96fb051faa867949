#include "export/HKCompress.h"

#include <QFile>
#include <QIODevice>
#include <QThreadPool>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <deque>
#include <functional>
#include <future>
#include <limits>
#include <memory>
#include <string>
#include <vector>

// Parameters of the lh5 method.
namespace {

constexpr int kDicBits = 13;
constexpr int kDicSize = 1 << kDicBits; // 8192
constexpr int kMaxMatch = 256;
constexpr int kThreshold = 3;                         // shortest match
constexpr int kNC = 256 + kMaxMatch + 2 - kThreshold; // 510 literal/length codes
constexpr int kCBits = 9;
constexpr int kNT = 19; // code-length codes
constexpr int kTBits = 5;
constexpr int kNP = kDicBits + 1; // 14 position classes
constexpr int kPBits = 4;
constexpr int kMaxCodeLen = 16;

uint32_t readLE32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

void appendLE32(QByteArray& out, uint32_t v) {
    const char b[4] = {char(v), char(v >> 8), char(v >> 16), char(v >> 24)};
    out.append(b, 4);
}

[[noreturn]] void corrupt(const char* detail) {
    throw ECorruptFile(detail);
}

// ---------------------------------------------------------------------------------------------------
// Huffman codes shared by encoder and decoder: canonical, ordered by length and, within a length, by
// symbol. This is the assignment every lh5 reader expects.

void canonicalCodes(const uint8_t* len, int n, uint16_t* code) {
    uint32_t count[kMaxCodeLen + 2] = {};
    for (int i = 0; i < n; ++i)
        count[len[i]]++;
    uint32_t start[kMaxCodeLen + 2] = {};
    start[1] = 0;
    for (int i = 1; i <= kMaxCodeLen; ++i)
        start[i + 1] = (start[i] + count[i]) << 1;
    for (int i = 0; i < n; ++i)
        code[i] = len[i] ? uint16_t(start[len[i]]++) : 0;
}

// ---------------------------------------------------------------------------------------------------
// Encoder

class BitWriter {
public:
    explicit BitWriter(std::vector<uint8_t>& out) : out_(out) {}
    // Appends the low `bits` bits of `v`, most significant first (bits <= 32).
    void put(int bits, uint32_t v) {
        if (n_ + bits > 64)
            drain();
        acc_ = (acc_ << bits) | (v & ((uint64_t(1) << bits) - 1));
        n_ += bits;
    }
    // The bits not yet written out: `count` (below 8) of them, in the low bits of `bits`.
    void pending(uint32_t& bits, int& count) {
        drain();
        count = n_;
        bits = uint32_t(acc_) & ((1u << n_) - 1);
    }
    // Appends whole bytes: copied as they are when the bits so far end on a byte boundary, else each
    // shifted by the bits still pending.
    void putBytes(const uint8_t* p, size_t n) {
        drain();
        if (n_ == 0) {
            out_.insert(out_.end(), p, p + n);
            return;
        }
        const int r = n_;
        const uint32_t low = (1u << r) - 1;
        const size_t at = out_.size();
        out_.resize(at + n);
        uint8_t* o = out_.data() + at;
        uint32_t carry = uint32_t(acc_) & low;
        for (size_t i = 0; i < n; ++i) {
            o[i] = uint8_t(carry << (8 - r) | uint32_t(p[i]) >> r);
            carry = p[i] & low;
        }
        acc_ = carry;
    }
    // A long run of codes whose total length is known in advance: the room for them is made once,
    // and their bits stay in registers and go out eight bytes at a time. The writer takes no other
    // bits until end().
    class Run {
    public:
        Run(BitWriter& w, uint64_t bits) : w_(w) {
            w.drain();
            acc_ = w.acc_;
            n_ = w.n_;
            at_ = w.out_.size();
            // Every store writes eight bytes, of which the last may lie beyond the bits.
            w.out_.resize(at_ + size_t(bits / 8) + 9);
        }
        // Appends the low `bits` bits of `v` (bits <= 56); `v` has no bits above them.
        void put(int bits, uint64_t v) {
            if (n_ + bits > 64)
                store();
            acc_ = acc_ << bits | v;
            n_ += bits;
        }
        void end() {
            if (n_ >= 8)
                store();
            w_.out_.resize(at_);
            w_.acc_ = acc_;
            w_.n_ = n_;
        }

    private:
        void store() {
            storeWord(w_.out_.data() + at_, acc_, n_);
            at_ += size_t(n_ >> 3);
            n_ &= 7;
        }

        BitWriter& w_;
        uint64_t acc_;
        int n_;
        size_t at_;
    };

    // Completes the last byte with zero bits.
    void flush() {
        drain();
        if (n_ > 0) {
            out_.push_back(uint8_t(acc_ << (8 - n_)));
            n_ = 0;
        }
    }

private:
    // Stores the last `n` (8 to 64) bits of `acc`, most significant first, at `to` in one store of
    // eight bytes: the whole bytes among them, and beyond those bytes that the next store overwrites.
    static void storeWord(uint8_t* to, uint64_t acc, int n) {
        uint64_t word = acc << (64 - n);
        if constexpr (std::endian::native == std::endian::little)
            word = __builtin_bswap64(word);
        std::memcpy(to, &word, 8);
    }

    // Writes out the whole bytes of the accumulator.
    void drain() {
        const int whole = n_ >> 3;
        if (whole == 0)
            return;
        const size_t at = out_.size();
        out_.resize(at + 8);
        storeWord(out_.data() + at, acc_, n_);
        out_.resize(at + size_t(whole));
        n_ -= whole * 8;
    }

    std::vector<uint8_t>& out_;
    uint64_t acc_ = 0;
    int n_ = 0;
};

// Code lengths of at most 16 bits for the frequencies. Returns the number of symbols in use; when that
// is below 2, `single` holds the one symbol (or 0) and the table is sent in its single-code form.
int buildLengths(const uint32_t* freq, int n, uint8_t* len, int& single) {
    std::vector<int> syms;
    syms.reserve(n);
    for (int i = 0; i < n; ++i) {
        len[i] = 0;
        if (freq[i])
            syms.push_back(i);
    }
    const int m = int(syms.size());
    if (m < 2) {
        single = m ? syms[0] : 0;
        return m;
    }
    std::stable_sort(syms.begin(), syms.end(), [&](int a, int b) { return freq[a] < freq[b]; });

    // Huffman tree by the two-queue method over the sorted leaves.
    std::vector<uint64_t> w(2 * m - 1);
    std::vector<int> parent(2 * m - 1, 0);
    for (int i = 0; i < m; ++i)
        w[i] = freq[syms[i]];
    int leaf = 0, inner = m;
    auto take = [&](int k) {
        if (leaf < m && (inner >= k || w[leaf] <= w[inner]))
            return leaf++;
        return inner++;
    };
    for (int k = m; k < 2 * m - 1; ++k) {
        const int a = take(k), b = take(k);
        w[k] = w[a] + w[b];
        parent[a] = parent[b] = k;
    }
    std::vector<int> depth(2 * m - 1, 0);
    for (int k = 2 * m - 3; k >= 0; --k)
        depth[k] = depth[parent[k]] + 1;

    // Count leaves per length, folding longer codes into 16 bits, then rebalance so the lengths form
    // a complete prefix code again (each step splits one shorter leaf and drops one 16-bit leaf).
    uint32_t cnt[kMaxCodeLen + 1] = {};
    for (int i = 0; i < m; ++i)
        cnt[std::min(depth[i], kMaxCodeLen)]++;
    uint32_t cum = 0;
    for (int i = 1; i <= kMaxCodeLen; ++i)
        cum += cnt[i] << (kMaxCodeLen - i);
    while (cum != (1u << kMaxCodeLen)) {
        cnt[kMaxCodeLen]--;
        for (int i = kMaxCodeLen - 1; i > 0; --i) {
            if (cnt[i]) {
                cnt[i]--;
                cnt[i + 1] += 2;
                break;
            }
        }
        cum--;
    }
    // Rarest symbols get the longest codes.
    int k = 0;
    for (int l = kMaxCodeLen; l >= 1; --l)
        for (uint32_t c = 0; c < cnt[l]; ++c)
            len[syms[k++]] = uint8_t(l);
    return m;
}

class Encoder {
public:
    // `drain`, when given, is called with the output after each block but the last; it may take and
    // clear what is there.
    using Drain = std::function<void(std::vector<uint8_t>&)>;
    Encoder(const uint8_t* data, size_t n, std::vector<uint8_t>& out, const Drain& drain = {})
        : Encoder(data, 0, n, out, drain) {}
    // Codes the bytes [start, end) of `data`; matches may reach back before `start`.
    Encoder(const uint8_t* data, size_t start, size_t end, std::vector<uint8_t>& out, const Drain& drain = {})
        : d_(data), start_(start), n_(end), out_(out), bw_(out), drain_(drain) {
        tokens_.reserve(kMaxTokens);
    }

    void run() {
        runOpen();
        // Seven zero bits complete the last byte; bits beyond a byte boundary are not written.
        bw_.flush();
    }
    // The blocks of the bytes, with the bits beyond the last whole byte left in the writer (pending),
    // so that the stream of the bytes after them can follow without a gap.
    void runOpen() {
        parse();
        sendBlock(); // the last block; for an empty input it holds no codes
    }
    void pending(uint32_t& bits, int& count) { bw_.pending(bits, count); }

private:
    // A block holds at most 65535 codes (a 16-bit count) and at most kBlockBytes of input: larger
    // blocks amortise the tables, smaller ones follow changing statistics.
    static constexpr size_t kMaxTokens = 65535;
    static constexpr size_t kBlockBytes = size_t(1) << 18;
    // The first block is priced by a parse of its first bytes only: as many give prices as good.
    static constexpr size_t kTrialBytes = size_t(1) << 14;
    // Some 8K positions of the window live at a time: a table of 32K heads (128 KiB) keeps the chains
    // nearly free of other hashes, so that few entries are walked in vain, and stays in the core's
    // cache (16K heads walk more entries, 64K miss the cache more).
    static constexpr int kHashBits = 15;
    static constexpr int kMaxChain = 32;     // chain entries examined per position
    static constexpr int kGoodLen = 8;       // after a match this long, a quarter of the chain is examined
    static constexpr int kNiceLen = 256;     // a match this long ends the chain walk
    static constexpr int kLazyGood = 16;     // a match this long is taken without looking one byte on
    static constexpr int kMaxCands = 12;     // matches remembered per position
    static constexpr int kTooFar = 4096;     // without prices: 3-byte matches farther than this do not pay
    static constexpr int kPriceUnit = 64;    // prices are kept in 1/64 bit
    static constexpr size_t kLitRing = 1024; // holds more than the span of one lazy step

    struct Token {
        uint16_t c; // 0..255 literal, 256.. length code
        uint16_t p; // stored distance (distance - 1)
    };

    uint32_t load32(size_t pos) const {
        uint32_t v;
        std::memcpy(&v, d_ + pos, 4);
        return v;
    }

    // Chains link positions with equal 4-byte hashes. Matches of three bytes are not looked for: the
    // table of them cost a third of the time, for a few tenths of a percent of the output.
    static uint32_t hashOf(uint32_t bytes4) { return (bytes4 * 0x9E3779B1u) >> (32 - kHashBits); }

    // Makes `pos` the head of the chain `h`; returns the head before it (or -1).
    int32_t link(size_t pos, uint32_t h) {
        const int32_t old = head_[h];
        prev_[pos & (kDicSize - 1)] = old;
        head_[h] = int32_t(pos);
        return old;
    }

    // Inserts `pos`; returns the previous head of its chain (or -1).
    int32_t insert(size_t pos) {
        if (pos + 4 > n_)
            return -1;
        return link(pos, hashOf(load32(pos)));
    }

    // Inserts the positions from `from` up to `to` (exclusive) without searching them: most are
    // inside matches. Four hashes come from one load of eight bytes.
    void insertRange(size_t from, size_t to) {
        size_t pos = from;
        if constexpr (std::endian::native == std::endian::little) {
            for (; pos + 4 <= to && pos + 8 <= n_; pos += 4) {
                uint64_t w;
                std::memcpy(&w, d_ + pos, 8);
                for (size_t k = 0; k < 4; ++k)
                    link(pos + k, hashOf(uint32_t(w >> (8 * k))));
            }
        }
        for (; pos < to; ++pos)
            insert(pos);
    }

    int matchLength(size_t a, size_t b, int maxLen) const {
        int len = 0;
        while (len + 8 <= maxLen) {
            uint64_t x, y;
            std::memcpy(&x, d_ + a + len, 8);
            std::memcpy(&y, d_ + b + len, 8);
            const uint64_t diff = x ^ y;
            if (diff)
                return len + std::countr_zero(diff) / 8;
            len += 8;
        }
        while (len < maxLen && d_[a + len] == d_[b + len])
            ++len;
        return len;
    }

    struct Cand {
        uint16_t len;
        uint16_t dist;
    };

    // Collects for `pos` the matches of increasing length longer than `shorter` (each with its
    // nearest distance) into cands_, walking at most `chain` entries; returns how many.
    int findMatches(size_t pos, int32_t cand, int chain, int shorter) {
        const int maxLen = int(std::min<size_t>(kMaxMatch, n_ - pos));
        if (maxLen < kThreshold)
            return 0;
        const int64_t limit = int64_t(pos) - kDicSize;
        int best = std::max(kThreshold - 1, shorter);
        int found = 0;
        while (cand >= 0 && cand >= limit && chain-- > 0) {
            const size_t c = size_t(cand);
            // Only an entry that agrees up to byte `best` can be longer: the four bytes ending there
            // are compared first (the first three while nothing is found).
            if (best < 3 ? d_[c] == d_[pos] && d_[c + 1] == d_[pos + 1] && d_[c + 2] == d_[pos + 2]
                         : load32(c + size_t(best) - 3) == load32(pos + size_t(best) - 3)) {
                const int len = matchLength(c, pos, maxLen);
                if (len > best) {
                    best = len;
                    if (found == kMaxCands)
                        cands_[found - 1] = {uint16_t(len), uint16_t(pos - c)};
                    else
                        cands_[found++] = {uint16_t(len), uint16_t(pos - c)};
                    if (len >= kNiceLen || len >= maxLen)
                        break;
                }
            }
            // The oldest usable entry shares its slot with `pos` itself: stop there.
            if (cand == limit)
                break;
            const int32_t next = prev_[c & (kDicSize - 1)];
            if (next >= cand)
                break;
            cand = next;
        }
        return found;
    }

    // Bit prices from the code frequencies of the block before (a little weight on unseen symbols),
    // for the bytes from `from` on.
    void setPrices(const uint32_t* cFreq, const uint32_t* pFreq, size_t from) {
        auto fill = [](const uint32_t* freq, int n, int32_t* price) {
            double total = 0;
            for (int i = 0; i < n; ++i)
                total += freq[i] + 0.25;
            const double lt = std::log2(total);
            for (int i = 0; i < n; ++i)
                price[i] = int32_t(std::lround((lt - std::log2(freq[i] + 0.25)) * kPriceUnit));
        };
        fill(cFreq, kNC, cPrice_.data());
        int32_t p[kNP];
        fill(pFreq, kNP, p);
        for (int c = 0; c < kNP; ++c)
            pPrice_[size_t(c)] = p[c] + (c > 1 ? c - 1 : 0) * kPriceUnit;
        havePrices_ = true;
        litTo_ = from;
        litSum_[from % kLitRing] = 0;
    }

    int32_t distPrice(uint32_t dist) const {
        const uint32_t p = dist - 1;
        return pPrice_[size_t(p ? std::bit_width(p) : 0)];
    }
    int32_t matchPrice(int len, int dist) const {
        return cPrice_[size_t(len + 256 - kThreshold)] + distPrice(uint32_t(dist));
    }
    // The literal prices are summed once per byte, as the parse reaches it: litSum_ holds, for the
    // positions up to litTo_ (the last kLitRing of them), the sum from where the prices were set. The
    // parse asks only about bytes from one before its position to a match length ahead.
    int32_t literalPrice(size_t from, size_t to) {
        if (litTo_ < to) {
            uint32_t sum = litSum_[litTo_ % kLitRing];
            for (; litTo_ < to; ++litTo_) {
                sum += uint32_t(cPrice_[d_[litTo_]]);
                litSum_[(litTo_ + 1) % kLitRing] = sum;
            }
        }
        return int32_t(litSum_[to % kLitRing] - litSum_[from % kLitRing]);
    }

    // Inserts `pos` and picks the match to code there: with prices the one that saves the most
    // against literals, before that the longest (a far 3-byte match does not count). `previous` is
    // the length of a match at pos - 1 that this one competes with: only longer ones are looked for
    // (a literal and a match no longer than that one seldom pay, and the four bytes ending at its
    // length turn most entries away at once). Returns its length (0 for none) and sets `dist`.
    int bestMatch(size_t pos, int previous, int& dist) {
        const int32_t cand = insert(pos);
        const int found = findMatches(pos, cand, previous >= kGoodLen ? kMaxChain / 4 : kMaxChain, previous);
        if (found == 0)
            return 0;
        const Cand longest = cands_[size_t(found - 1)];
        if (!havePrices_ || longest.len >= 16) {
            Cand c = longest;
            if (c.len == kThreshold && c.dist > kTooFar)
                return 0; // the shortest length comes first: nothing shorter was found
            dist = c.dist;
            return c.len;
        }
        int32_t bestGain = 0;
        int len = 0;
        for (int k = 0; k < found; ++k) {
            const Cand c = cands_[size_t(k)];
            const int32_t gain = literalPrice(pos, pos + c.len) - matchPrice(c.len, c.dist);
            if (gain > bestGain) {
                bestGain = gain;
                len = c.len;
                dist = c.dist;
            }
        }
        return len;
    }

    // Lazy evaluation: whether a literal at `pos` followed by the match (b, db) at pos + 1 codes
    // better than the match (a, da) at `pos`. Both are priced up to where the longer one ends, the
    // bytes left over as literals.
    bool deferPays(size_t pos, int a, int da, int b, int db) {
        if (!havePrices_)
            return b > a;
        const size_t end = std::max(pos + size_t(a), pos + 1 + size_t(b));
        const int32_t now = matchPrice(a, da) + literalPrice(pos + size_t(a), end);
        const int32_t later = cPrice_[d_[pos]] + matchPrice(b, db) + literalPrice(pos + 1 + size_t(b), end);
        return later < now;
    }

    // Parses [0, end) greedily with one step of lazy evaluation, sending a block whenever it is full
    // (when `send` is false the tokens of [0, end) are only counted).
    void parseRange(size_t end, bool send) {
        size_t pos = start_, blockStart = start_;
        int pending = 0, pendingDist = 0; // a match found at pos - 1, not yet coded
        while (pos < end) {
            // A step codes at most two tokens and may leave one match for the end.
            if (send && !tokens_.empty() &&
                (tokens_.size() + 3 > kMaxTokens || pos - blockStart >= kBlockBytes)) {
                // The next block is priced by the codes of this one.
                setPrices(cFreq_.data(), pFreq_.data(), pos - 1);
                sendBlock();
                if (drain_)
                    drain_(out_);
                blockStart = pos;
            }
            int dist = 0;
            const int len = bestMatch(pos, pending, dist);
            if (pending) {
                if (len && deferPays(pos - 1, pending, pendingDist, len, dist)) {
                    emitLiteral(d_[pos - 1]);
                    pending = len;
                    pendingDist = dist;
                    if (len < kLazyGood) {
                        ++pos;
                        continue;
                    }
                    emitMatch(len, size_t(dist));
                    insertRange(pos + 1, pos + size_t(len));
                    pos += size_t(len);
                    pending = 0;
                    continue;
                }
                emitMatch(pending, size_t(pendingDist));
                const size_t to = pos - 1 + size_t(pending);
                insertRange(pos + 1, to);
                pos = to;
                pending = 0;
            } else if (len >= kLazyGood) {
                emitMatch(len, size_t(dist));
                insertRange(pos + 1, pos + size_t(len));
                pos += size_t(len);
            } else if (len) {
                pending = len;
                pendingDist = dist;
                ++pos;
            } else {
                emitLiteral(d_[pos]);
                ++pos;
            }
        }
        if (pending)
            emitMatch(pending, size_t(pendingDist));
    }

    void resetMatcher() {
        head_.assign(size_t(1) << kHashBits, -1);
        prev_.assign(kDicSize, -1);
        // The window before the start: matches may refer to it.
        insertRange(start_ > size_t(kDicSize) ? start_ - kDicSize : 0, start_);
    }

    // The first block has no block before it to take prices from: a trial parse of its start
    // supplies them.
    void parse() {
        resetMatcher();
        parseRange(std::min(n_, start_ + kTrialBytes), false);
        setPrices(cFreq_.data(), pFreq_.data(), start_);
        tokens_.clear();
        cFreq_.fill(0);
        pFreq_.fill(0);
        resetMatcher();
        parseRange(n_, true);
    }

    void emitLiteral(uint8_t c) {
        tokens_.push_back({c, 0});
        cFreq_[c]++;
    }

    void emitMatch(int len, size_t dist) {
        const uint16_t c = uint16_t(len + 256 - kThreshold);
        const uint16_t p = uint16_t(dist - 1);
        tokens_.push_back({c, p});
        cFreq_[c]++;
        pFreq_[p ? std::bit_width(p) : 0]++;
    }

    // A T or P length table: the count, then each length in 3 bits (or as a run of one-bits for 7 and
    // more); for the T table a 2-bit count of zero lengths follows the third.
    void writePtLen(const uint8_t* len, int nn, int nbit, int special) {
        int n = nn;
        while (n > 0 && len[n - 1] == 0)
            --n;
        bw_.put(nbit, uint32_t(n));
        int i = 0;
        while (i < n) {
            const int k = len[i++];
            if (k <= 6)
                bw_.put(3, uint32_t(k));
            else
                bw_.put(k - 3, (1u << (k - 3)) - 2);
            if (i == special) {
                while (i < 6 && len[i] == 0)
                    ++i;
                bw_.put(2, uint32_t(i - 3) & 3);
            }
        }
    }

    int trimmedCLen() const {
        int n = kNC;
        while (n > 0 && cLen_[n - 1] == 0)
            --n;
        return n;
    }

    void countTFreq(uint32_t* tFreq) const {
        const int n = trimmedCLen();
        int i = 0;
        while (i < n) {
            const int k = cLen_[i++];
            if (k == 0) {
                int count = 1;
                while (i < n && cLen_[i] == 0) {
                    ++i;
                    ++count;
                }
                if (count <= 2)
                    tFreq[0] += uint32_t(count);
                else if (count <= 18)
                    tFreq[1]++;
                else if (count == 19) {
                    tFreq[0]++;
                    tFreq[1]++;
                } else
                    tFreq[2]++;
            } else
                tFreq[k + 2]++;
        }
    }

    void writeCLen(const uint8_t* tLen, const uint16_t* tCode) {
        const int n = trimmedCLen();
        bw_.put(kCBits, uint32_t(n));
        int i = 0;
        while (i < n) {
            const int k = cLen_[i++];
            if (k == 0) {
                int count = 1;
                while (i < n && cLen_[i] == 0) {
                    ++i;
                    ++count;
                }
                if (count <= 2) {
                    for (int j = 0; j < count; ++j)
                        bw_.put(tLen[0], tCode[0]);
                } else if (count <= 18) {
                    bw_.put(tLen[1], tCode[1]);
                    bw_.put(4, uint32_t(count - 3));
                } else if (count == 19) {
                    bw_.put(tLen[0], tCode[0]);
                    bw_.put(tLen[1], tCode[1]);
                    bw_.put(4, 15);
                } else {
                    bw_.put(tLen[2], tCode[2]);
                    bw_.put(kCBits, uint32_t(count - 20));
                }
            } else
                bw_.put(tLen[k + 2], tCode[k + 2]);
        }
    }

    void sendBlock() {
        bw_.put(16, uint32_t(tokens_.size()));
        int single = 0;
        if (buildLengths(cFreq_.data(), kNC, cLen_.data(), single) >= 2) {
            canonicalCodes(cLen_.data(), kNC, cCode_.data());
            uint32_t tFreq[kNT] = {};
            countTFreq(tFreq);
            uint8_t tLen[kNT];
            uint16_t tCode[kNT];
            int tSingle = 0;
            if (buildLengths(tFreq, kNT, tLen, tSingle) >= 2) {
                canonicalCodes(tLen, kNT, tCode);
                writePtLen(tLen, kNT, kTBits, 3);
            } else {
                bw_.put(kTBits, 0);
                bw_.put(kTBits, uint32_t(tSingle));
            }
            writeCLen(tLen, tCode);
        } else {
            // Every code is the one symbol: it takes no bits.
            cLen_.fill(0);
            cCode_.fill(0);
            bw_.put(kTBits, 0);
            bw_.put(kTBits, 0);
            bw_.put(kCBits, 0);
            bw_.put(kCBits, uint32_t(single));
        }
        uint8_t pLen[kNP];
        uint16_t pCode[kNP] = {};
        int pSingle = 0;
        if (buildLengths(pFreq_.data(), kNP, pLen, pSingle) >= 2) {
            canonicalCodes(pLen, kNP, pCode);
            writePtLen(pLen, kNP, kPBits, -1);
        } else {
            bw_.put(kPBits, 0);
            bw_.put(kPBits, uint32_t(pSingle));
        }
        // A match's position class and extra bits follow its length code in one put. Per entry (0 for
        // a literal, one more than the position class for a match): their count, the class's code
        // shifted over the extra bits, and the mask of the extra bits in the stored distance.
        std::array<uint8_t, kNP + 1> tailBits{};
        std::array<uint32_t, kNP + 1> tailCode{};
        std::array<uint32_t, kNP + 1> extraMask{};
        uint64_t bits = 0;
        for (int c = 0; c < kNP; ++c) {
            const int extra = c > 1 ? c - 1 : 0;
            tailBits[size_t(c + 1)] = uint8_t(pLen[c] + extra);
            tailCode[size_t(c + 1)] = uint32_t(pCode[c]) << extra;
            extraMask[size_t(c + 1)] = (1u << extra) - 1;
            bits += uint64_t(pFreq_[size_t(c)]) * tailBits[size_t(c + 1)];
        }
        for (int i = 0; i < kNC; ++i)
            bits += uint64_t(cFreq_[size_t(i)]) * cLen_[size_t(i)];
        BitWriter::Run run(bw_, bits);
        for (const Token& t : tokens_) {
            const size_t k = t.c >= 256 ? size_t(std::bit_width(t.p)) + 1 : 0;
            run.put(cLen_[t.c] + tailBits[k],
                    uint64_t(cCode_[t.c]) << tailBits[k] | tailCode[k] | (t.p & extraMask[k]));
        }
        run.end();
        tokens_.clear();
        cFreq_.fill(0);
        pFreq_.fill(0);
    }

    const uint8_t* d_;
    size_t start_;
    size_t n_;
    std::vector<uint8_t>& out_;
    BitWriter bw_;
    Drain drain_;
    std::vector<int32_t> head_;
    std::vector<int32_t> prev_;
    std::vector<Token> tokens_;
    std::array<Cand, kMaxCands> cands_{};
    bool havePrices_ = false;
    std::array<int32_t, kNC> cPrice_{};
    std::array<int32_t, kNP> pPrice_{};
    std::array<uint32_t, kLitRing> litSum_{};
    size_t litTo_ = 0;
    std::array<uint32_t, kNC> cFreq_{};
    std::array<uint32_t, kNP> pFreq_{};
    std::array<uint8_t, kNC> cLen_{};
    std::array<uint16_t, kNC> cCode_{};
};

// ---------------------------------------------------------------------------------------------------
// Large inputs are coded in segments of a fixed size on worker threads, each with the window before it,
// and the segments' bit streams joined in order: the stream a reader sees is one run of blocks like any
// other. The segments do not depend on the number of threads, so the same input always gives the same
// stream.

constexpr size_t kSegment = size_t(1) << 20;
constexpr size_t kThreads = 4;
// Segments take unequal times, and the last to end keeps the others waiting: a smaller input is cut
// into segments down to half the size, up to this many per thread.
constexpr size_t kSegmentsPerThread = 4;
// Segments started ahead of the one being joined: more than the threads, so that a thread that ends
// early takes the next segment instead of waiting for a slower one before it.
constexpr size_t kSegmentsAhead = 2 * kThreads;

struct SegmentBits {
    std::vector<uint8_t> bytes;
    uint32_t tail = 0; // bits after the last whole byte
    int tailBits = 0;
};

SegmentBits encodeSegment(const uint8_t* data, size_t start, size_t end) {
    SegmentBits r;
    r.bytes.reserve((end - start) / 4);
    Encoder e(data, start, end, r.bytes);
    e.runOpen();
    e.pending(r.tail, r.tailBits);
    return r;
}

QThreadPool& segmentThreads() {
    static QThreadPool threads;
    threads.setMaxThreadCount(int(kThreads));
    return threads;
}

// The whole bit stream of `data` into `out`; `drain` (when given) is called as it grows.
void encodeAll(const uint8_t* data, size_t n, std::vector<uint8_t>& out, const Encoder::Drain& drain = {}) {
    if (n < 2 * kSegment) {
        Encoder(data, n, out, drain).run();
        return;
    }
    // The segments run on the four threads only. A QFuture would not do: waiting for one whose task
    // has not started yet runs that task on the waiting thread, a fifth coder beside the four.
    struct Running {
        std::deque<std::future<SegmentBits>> futures;
        // Segments still running read the input: they end before it goes.
        ~Running() {
            for (std::future<SegmentBits>& f : futures)
                f.wait();
        }
    } running;
    BitWriter bw(out);
    // Segments of equal size, about kSegment each (or smaller, see kSegmentsPerThread), a multiple of
    // the threads in number.
    const size_t bySize = (n / kSegment + kThreads / 2) / kThreads * kThreads;
    const size_t byThreads = std::min(kSegmentsPerThread, n / (kSegment / 2) / kThreads) * kThreads;
    const size_t count = std::max({kThreads, bySize, byThreads});
    size_t started = 0;
    while (started < count || !running.futures.empty()) {
        while (started < count && running.futures.size() < kSegmentsAhead) {
            const size_t from = n / count * started, to = ++started == count ? n : n / count * started;
            // Shared: the pool takes only copyable functions.
            auto task = std::make_shared<std::packaged_task<SegmentBits()>>(
                [data, from, to] { return encodeSegment(data, from, to); });
            running.futures.push_back(task->get_future());
            segmentThreads().start([task] { (*task)(); });
        }
        const SegmentBits seg = running.futures.front().get();
        running.futures.pop_front();
        bw.putBytes(seg.bytes.data(), seg.bytes.size());
        bw.put(seg.tailBits, seg.tail);
        if (drain)
            drain(out);
    }
    bw.flush();
}

// ---------------------------------------------------------------------------------------------------
// Decoder

class BitReader {
public:
    BitReader(const uint8_t* p, size_t n) : p_(p), end_(p + n) { refill(); }

    // Keeps at least 56 bits in the buffer. Past the end of the data zero bytes are fed, and counted,
    // so that overrun() can tell when bits were taken that the data does not hold.
    void refill() {
        if (end_ - p_ >= 8) {
            uint64_t w;
            std::memcpy(&w, p_, 8);
            if constexpr (std::endian::native == std::endian::little)
                w = __builtin_bswap64(w);
            buf_ |= w >> cnt_;
            p_ += (63 - cnt_) >> 3;
            cnt_ |= 56;
        } else {
            while (cnt_ <= 56) {
                uint64_t b = 0;
                if (p_ < end_)
                    b = *p_++;
                else
                    ++zeros_;
                buf_ |= b << (56 - cnt_);
                cnt_ += 8;
            }
        }
    }
    uint64_t peek() const { return buf_; }
    void consume(int k) {
        buf_ <<= k;
        cnt_ -= k;
    }
    uint32_t get(int k) {
        if (k == 0)
            return 0;
        const uint32_t v = uint32_t(buf_ >> (64 - k));
        consume(k);
        return v;
    }
    bool overrun() const { return int64_t(zeros_) * 8 > cnt_; }
    // True when what is left unread is no more than the zero bits that complete the last byte.
    bool endsCleanly() const {
        const int64_t left = int64_t(end_ - p_) * 8 + cnt_ - int64_t(zeros_) * 8;
        if (left < 0 || left >= 8)
            return false;
        return left == 0 || (buf_ >> (64 - left)) == 0;
    }
    void checkOverrun() const {
        if (overrun())
            corrupt("data ends early");
    }

private:
    const uint8_t* p_;
    const uint8_t* end_;
    uint64_t buf_ = 0;
    int cnt_ = 0;
    uint64_t zeros_ = 0;
};

// Two-level lookup: a direct table indexed by the first `rootBits` bits, and per long-code prefix a
// sub-table for the remaining bits. Entries: symbol | length << 16, or kSub | subBits << 24 | offset.
class HuffTable {
public:
    static constexpr uint32_t kSub = 0x80000000u;

    explicit HuffTable(int rootBits) : rootBits_(rootBits), root_(size_t(1) << rootBits, 0) {}

    void setSingle(uint16_t sym) {
        std::fill(root_.begin(), root_.end(), uint32_t(sym));
        sub_.clear();
    }

    // Builds from code lengths (all <= 16). The lengths must fill the code space exactly.
    void build(const uint8_t* len, int n) {
        uint32_t count[kMaxCodeLen + 1] = {};
        int maxLen = 0;
        for (int i = 0; i < n; ++i) {
            count[len[i]]++;
            maxLen = std::max(maxLen, int(len[i]));
        }
        uint32_t kraft = 0;
        for (int l = 1; l <= kMaxCodeLen; ++l)
            kraft += count[l] << (kMaxCodeLen - l);
        if (kraft != (1u << kMaxCodeLen))
            corrupt("incomplete Huffman table");
        uint16_t code[kNC];
        canonicalCodes(len, n, code);
        std::fill(root_.begin(), root_.end(), 0);
        sub_.clear();
        const int subBits = std::max(0, maxLen - rootBits_);
        for (int s = 0; s < n; ++s) {
            const int l = len[s];
            if (l == 0)
                continue;
            if (l <= rootBits_) {
                const uint32_t base = uint32_t(code[s]) << (rootBits_ - l);
                std::fill_n(root_.begin() + base, size_t(1) << (rootBits_ - l),
                            uint32_t(s) | uint32_t(l) << 16);
            } else {
                const uint32_t prefix = uint32_t(code[s]) >> (l - rootBits_);
                uint32_t& r = root_[prefix];
                if (!(r & kSub)) {
                    r = kSub | uint32_t(subBits) << 24 | uint32_t(sub_.size());
                    sub_.resize(sub_.size() + (size_t(1) << subBits), 0);
                }
                const uint32_t off = r & 0xFFFFFF;
                const uint32_t low = uint32_t(code[s]) & ((1u << (l - rootBits_)) - 1);
                const uint32_t base = off + (low << (maxLen - l));
                std::fill_n(sub_.begin() + base, size_t(1) << (maxLen - l),
                            uint32_t(s) | uint32_t(l - rootBits_) << 16);
            }
        }
    }

    int decode(BitReader& br) const {
        const uint64_t b = br.peek();
        const uint32_t e = root_[size_t(b >> (64 - rootBits_))];
        if (!(e & kSub)) {
            br.consume(int(e >> 16));
            return int(e & 0xFFFF);
        }
        const int sb = int((e >> 24) & 0x7F);
        const uint32_t e2 = sub_[(e & 0xFFFFFF) + size_t((b << rootBits_) >> (64 - sb))];
        br.consume(rootBits_ + int(e2 >> 16));
        return int(e2 & 0xFFFF);
    }

private:
    int rootBits_;
    std::vector<uint32_t> root_;
    std::vector<uint32_t> sub_;
};

class Decoder {
public:
    Decoder(const uint8_t* data, size_t n, const TLzhLimits& limits)
        : br_(data, n), inputBytes_(qint64(n)), limits_(limits) {}

    // Decodes `length` bytes. Without `dest` they are returned; with it they go to `dest` through a
    // buffer of about 1 MiB that keeps the window, and nothing is returned.
    QByteArray run(qint64 length, QIODevice* dest = nullptr) {
        if (length < 0)
            corrupt("negative length");
        // The whole output is due, so a length the stream cannot plausibly hold is damage before any
        // work: this stops streams of zero-bit codes that would fill gigabytes from a few bytes.
        if (length > limits_.bound(inputBytes_))
            corrupt("announced length too large for the data");
        qint64 prefixAt = limits_.acceptPrefix ? std::min<qint64>(limits_.prefixSize, length) : -1;
        if (prefixAt == 0 && !limits_.acceptPrefix(QByteArrayView()))
            corrupt("unexpected content");
        // Only what is really decoded is allocated: start small and grow with the output. `pos` counts
        // the bytes decoded, `base` those already handed to `dest` and dropped from the buffer.
        constexpr qint64 kSlack = 16;
        constexpr qint64 kStreamBuffer = qint64(1) << 20;
        qint64 cap = std::min<qint64>(length, kStreamBuffer);
        QByteArray out;
        out.resize(cap + kSlack);
        uint8_t* o = reinterpret_cast<uint8_t*>(out.data());
        qint64 pos = 0, base = 0;
        const auto write = [dest](const uint8_t* from, qint64 n) {
            if (dest->write(reinterpret_cast<const char*>(from), n) != n)
                throw std::runtime_error("Could not write the decompressed data: " +
                                         dest->errorString().toStdString());
        };
        while (pos < length) {
            if (blockLeft_ == 0)
                readBlockHeader();
            --blockLeft_;
            if (pos - base + kMaxMatch > cap && base + cap < length) {
                if (dest && prefixAt < 0 && pos - base > kDicSize) {
                    // Hand out all but the window and move the window to the front.
                    const qint64 keep = kDicSize, done = pos - base - keep;
                    write(o, done);
                    std::memmove(o, o + done, size_t(keep));
                    base += done;
                } else {
                    cap = std::min(length - base, std::max(cap * 2, pos - base + kMaxMatch));
                    out.resize(cap + kSlack);
                    o = reinterpret_cast<uint8_t*>(out.data());
                }
            }
            br_.refill();
            const int c = cTable_.decode(br_);
            if (c < 256) {
                o[pos++ - base] = uint8_t(c);
            } else {
                qint64 len = c - (256 - kThreshold);
                int pc = pTable_.decode(br_);
                uint32_t dist = pc ? (1u << (pc - 1)) + br_.get(pc - 1) : 0;
                ++dist;
                if (dist > pos)
                    corrupt("reference before the start of the data");
                // A writer never codes a match past the end of the data.
                if (len > length - pos)
                    corrupt("match runs past the end of the data");
                uint8_t* dst = o + (pos - base);
                const uint8_t* src = dst - dist;
                if (dist >= 8) {
                    for (qint64 i = 0; i < len; i += 8)
                        std::memcpy(dst + i, src + i, 8);
                } else {
                    for (qint64 i = 0; i < len; ++i)
                        dst[i] = src[i];
                }
                pos += len;
            }
            br_.checkOverrun();
            if (prefixAt > 0 && pos >= prefixAt) {
                if (!limits_.acceptPrefix(QByteArrayView(o, prefixAt)))
                    corrupt("unexpected content");
                prefixAt = -1;
            }
        }
        // The stored count of bytes and the stored codes must end together: a block announcing more
        // codes, or bits left beyond the byte that completes the last code, is damage that would
        // otherwise decode into different text without a word.
        if (length > 0 && (blockLeft_ != 0 || !br_.endsCleanly()))
            corrupt(blockLeft_ != 0 ? "the data ends before its last block"
                                    : "data follows the end of the stream");
        if (dest) {
            write(o, pos - base);
            return {};
        }
        out.resize(length);
        return out;
    }

private:
    void readPtLen(int nn, int nbit, int special, uint8_t* len, HuffTable& table) {
        br_.refill();
        const int n = int(br_.get(nbit));
        if (n == 0) {
            const int c = int(br_.get(nbit));
            if (c >= nn)
                corrupt("bad table");
            std::fill_n(len, nn, 0);
            table.setSingle(uint16_t(c));
            return;
        }
        if (n > nn)
            corrupt("bad table size");
        int i = 0;
        while (i < n) {
            br_.refill();
            int c = int(br_.peek() >> 61);
            if (c == 7) {
                uint64_t mask = uint64_t(1) << 60;
                while (br_.peek() & mask) {
                    mask >>= 1;
                    if (++c > kMaxCodeLen)
                        corrupt("code too long");
                }
            }
            br_.consume(c < 7 ? 3 : c - 3);
            len[i++] = uint8_t(c);
            if (i == special) {
                int z = int(br_.get(2));
                if (i + z > nn)
                    corrupt("bad table");
                while (z-- > 0)
                    len[i++] = 0;
            }
        }
        std::fill(len + i, len + nn, 0);
        table.build(len, nn);
    }

    void readCLen() {
        br_.refill();
        const int n = int(br_.get(kCBits));
        if (n == 0) {
            const int c = int(br_.get(kCBits));
            if (c >= kNC)
                corrupt("bad table");
            cTable_.setSingle(uint16_t(c));
            return;
        }
        if (n > kNC)
            corrupt("bad table size");
        uint8_t cLen[kNC] = {};
        int i = 0;
        while (i < n) {
            br_.refill();
            const int c = tTable_.decode(br_);
            if (c <= 2) {
                int run = c == 0 ? 1 : c == 1 ? int(br_.get(4)) + 3 : int(br_.get(kCBits)) + 20;
                if (i + run > kNC)
                    corrupt("bad table");
                while (run-- > 0)
                    cLen[i++] = 0;
            } else {
                cLen[i++] = uint8_t(c - 2);
            }
        }
        cTable_.build(cLen, kNC);
    }

    void readBlockHeader() {
        br_.refill();
        blockLeft_ = br_.get(16);
        // Writers never send an empty block while output is still due.
        if (blockLeft_ == 0)
            corrupt("empty block");
        uint8_t ptLen[kNT];
        readPtLen(kNT, kTBits, 3, ptLen, tTable_);
        readCLen();
        readPtLen(kNP, kPBits, -1, ptLen, pTable_);
        br_.checkOverrun();
    }

    BitReader br_;
    qint64 inputBytes_;
    const TLzhLimits& limits_;
    uint32_t blockLeft_ = 0;
    HuffTable cTable_{12};
    HuffTable tTable_{8};
    HuffTable pTable_{8};
};

// The rest of `dev` from its position: a file is mapped rather than copied; other devices are read.
class DeviceBytes {
public:
    explicit DeviceBytes(QIODevice& dev) {
        auto* file = qobject_cast<QFile*>(&dev);
        if (file && !file->isSequential()) {
            const qint64 at = file->pos(), size = file->size() - at;
            if (size > 0 && (mapped_ = file->map(at, size))) {
                file_ = file;
                view_ = QByteArrayView(mapped_, size);
                file->seek(at + size);
                return;
            }
        }
        copy_ = dev.readAll();
        view_ = copy_;
    }
    ~DeviceBytes() {
        if (file_)
            file_->unmap(mapped_);
    }
    DeviceBytes(const DeviceBytes&) = delete;
    DeviceBytes& operator=(const DeviceBytes&) = delete;
    QByteArrayView view() const { return view_; }

private:
    QFile* file_ = nullptr;
    uchar* mapped_ = nullptr;
    QByteArray copy_;
    QByteArrayView view_;
};

void writeAll(QIODevice& dest, const void* data, qint64 n) {
    if (dest.write(static_cast<const char*>(data), n) != n)
        throw std::runtime_error("Could not write the compressed data: " + dest.errorString().toStdString());
}

} // namespace

ECorruptFile::ECorruptFile(const char* detail)
    : std::runtime_error(detail ? std::string("Compressed file is corrupt (") + detail + ")"
                                : std::string("Compressed file is corrupt")) {}

qint64 TLzhLimits::bound(qint64 inputBytes) const {
    // Saturating: huge ratios or floors mean "no bound" rather than an overflow.
    const qint64 big = std::numeric_limits<qint64>::max() / 4;
    const qint64 byRatio = ratio > 0 && inputBytes > big / ratio ? big : ratio * inputBytes;
    return std::min(maxOutput, std::min(big, byRatio) + std::min(big, floor));
}

namespace lzh {

QByteArray compress(QByteArrayView data) {
    std::vector<uint8_t> out;
    out.reserve(size_t(data.size()) / 2 + 64);
    encodeAll(reinterpret_cast<const uint8_t*>(data.data()), size_t(data.size()), out);
    return QByteArray(reinterpret_cast<const char*>(out.data()), qsizetype(out.size()));
}

QByteArray decompress(QByteArrayView bits, qint64 length, const TLzhLimits& limits) {
    return Decoder(reinterpret_cast<const uint8_t*>(bits.data()), size_t(bits.size()), limits).run(length);
}

QByteArray compressWithLength(QByteArrayView data) {
    if (data.size() > std::numeric_limits<int32_t>::max())
        throw std::length_error("Data of 2 GiB or more cannot be compressed into an archive");
    QByteArray out;
    appendLE32(out, uint32_t(data.size()));
    out.append(compress(data));
    return out;
}

QByteArray decompressWithLength(QByteArrayView stream, const TLzhLimits& limits) {
    if (stream.size() < 4)
        corrupt("no length field");
    const int32_t length = int32_t(readLE32(reinterpret_cast<const uint8_t*>(stream.data())));
    return decompress(stream.sliced(4), length, limits);
}

} // namespace lzh

void CompressStream(QIODevice& source, QIODevice& dest) {
    const DeviceBytes input(source);
    const QByteArrayView data = input.view();
    if (data.size() > std::numeric_limits<int32_t>::max())
        throw std::length_error("Data of 2 GiB or more cannot be compressed into an archive");
    QByteArray length;
    appendLE32(length, uint32_t(data.size()));
    writeAll(dest, length.constData(), length.size());
    // The coded blocks go out as they are made.
    std::vector<uint8_t> out;
    out.reserve(size_t(1) << 16);
    const Encoder::Drain drain = [&dest](std::vector<uint8_t>& bits) {
        writeAll(dest, bits.data(), qint64(bits.size()));
        bits.clear();
    };
    encodeAll(reinterpret_cast<const uint8_t*>(data.data()), size_t(data.size()), out, drain);
    writeAll(dest, out.data(), qint64(out.size()));
}

void DecompressStream(QIODevice& source, QIODevice& dest) {
    const DeviceBytes input(source);
    const QByteArrayView stream = input.view();
    if (stream.size() < 4)
        corrupt("no length field");
    const int32_t length = int32_t(readLE32(reinterpret_cast<const uint8_t*>(stream.data())));
    const QByteArrayView bits = stream.sliced(4);
    const TLzhLimits limits;
    Decoder(reinterpret_cast<const uint8_t*>(bits.data()), size_t(bits.size()), limits).run(length, &dest);
}
