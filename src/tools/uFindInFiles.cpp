#include "tools/uFindInFiles.h"

#include "qfUnits/qfCodec.h"
#include "qfUnits/qfMatchPattern.h"
#include "tools/uSynRegSearch.h"

#include <QFile>
#include <QStringDecoder>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#ifdef __GLIBC__
#include <malloc.h>
#endif
#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define LORVIN_X86_VECTORS 1
#endif

namespace {

bool isAscii(const QString& s) {
    for (QChar c : s)
        if (c.unicode() >= 128)
            return false;
    return true;
}

inline unsigned char foldAscii(unsigned char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c + 32) : c;
}

// Whether the `m` bytes at `h` are `nd` (lower case) with ASCII letters compared without case.
inline bool equalFolded(const unsigned char* h, const unsigned char* nd, size_t m) {
    for (size_t j = 0; j < m; ++j)
        if (foldAscii(h[j]) != nd[j])
            return false;
    return true;
}

inline bool equalAt(const unsigned char* h, const unsigned char* nd, size_t m, bool fold) {
    return fold ? equalFolded(h, nd, m) : std::memcmp(h, nd, m) == 0;
}

// The first place at or after `pos` where the `m` bytes of `nd` fit wholly before `from + n`, one
// byte at a time; `n` when there is none.
size_t findNeedleTail(const unsigned char* from, size_t n, size_t pos, const unsigned char* nd, size_t m,
                      bool fold) {
    for (; pos + m <= n; ++pos)
        if (equalAt(from + pos, nd, m, fold))
            return pos;
    return n;
}

#ifdef LORVIN_X86_VECTORS
// The vector loops test 16 or 32 places at a time on the needle's first and last byte, and compare
// the rest only where both fit. Without case a letter is compared with bit 0x20 set, which makes
// exactly its capital equal too; anything else byte for byte.
inline __m128i foldedLoad16(const unsigned char* p, bool letter) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    return letter ? _mm_or_si128(v, _mm_set1_epi8(0x20)) : v;
}

size_t findNeedle16(const unsigned char* from, size_t n, const unsigned char* nd, size_t m, bool fold) {
    const bool firstLetter = fold && nd[0] >= 'a' && nd[0] <= 'z';
    const bool lastLetter = fold && nd[m - 1] >= 'a' && nd[m - 1] <= 'z';
    const __m128i first = _mm_set1_epi8(static_cast<char>(nd[0]));
    const __m128i last = _mm_set1_epi8(static_cast<char>(nd[m - 1]));
    size_t pos = 0;
    for (; pos + 15 + m <= n; pos += 16) {
        const __m128i a = _mm_cmpeq_epi8(foldedLoad16(from + pos, firstLetter), first);
        const __m128i b = _mm_cmpeq_epi8(foldedLoad16(from + pos + m - 1, lastLetter), last);
        unsigned bits = static_cast<unsigned>(_mm_movemask_epi8(_mm_and_si128(a, b)));
        while (bits != 0) {
            const size_t at = pos + static_cast<size_t>(__builtin_ctz(bits));
            if (equalAt(from + at, nd, m, fold))
                return at;
            bits &= bits - 1;
        }
    }
    return findNeedleTail(from, n, pos, nd, m, fold);
}

__attribute__((target("avx2"))) size_t findNeedle32(const unsigned char* from, size_t n,
                                                    const unsigned char* nd, size_t m, bool fold) {
    const bool firstLetter = fold && nd[0] >= 'a' && nd[0] <= 'z';
    const bool lastLetter = fold && nd[m - 1] >= 'a' && nd[m - 1] <= 'z';
    const __m256i first = _mm256_set1_epi8(static_cast<char>(nd[0]));
    const __m256i last = _mm256_set1_epi8(static_cast<char>(nd[m - 1]));
    const __m256i fold1 = _mm256_set1_epi8(firstLetter ? 0x20 : 0);
    const __m256i fold2 = _mm256_set1_epi8(lastLetter ? 0x20 : 0);
    size_t pos = 0;
    for (; pos + 31 + m <= n; pos += 32) {
        const __m256i va = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from + pos));
        const __m256i vb = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from + pos + m - 1));
        const __m256i a = _mm256_cmpeq_epi8(_mm256_or_si256(va, fold1), first);
        const __m256i b = _mm256_cmpeq_epi8(_mm256_or_si256(vb, fold2), last);
        unsigned bits = static_cast<unsigned>(_mm256_movemask_epi8(_mm256_and_si256(a, b)));
        while (bits != 0) {
            const size_t at = pos + static_cast<size_t>(__builtin_ctz(bits));
            if (equalAt(from + at, nd, m, fold))
                return at;
            bits &= bits - 1;
        }
    }
    return findNeedleTail(from, n, pos, nd, m, fold);
}

const bool HaveAvx2 = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0;
}();
#endif

// The first place at or after `from` where `needle` (lower case when `fold`) lies wholly before
// `end`, or `end`.
const unsigned char* findNeedle(const unsigned char* from, const unsigned char* end, const QByteArray& needle,
                                bool fold) {
    const auto* nd = reinterpret_cast<const unsigned char*>(needle.constData());
    const size_t m = static_cast<size_t>(needle.size());
    if (m == 0 || from >= end || static_cast<size_t>(end - from) < m)
        return end;
    const size_t n = static_cast<size_t>(end - from);
#ifdef LORVIN_X86_VECTORS
    return from + (HaveAvx2 ? findNeedle32(from, n, nd, m, fold) : findNeedle16(from, n, nd, m, fold));
#else
    return from + findNeedleTail(from, n, 0, nd, m, fold);
#endif
}

inline bool isWordByte(unsigned char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}

// Counts the line breaks among `n` bytes, a piece of a longer text: CR LF, a lone CR and a lone LF
// count one each (a CR is counted, an LF only when no CR is before it). `crBefore` says whether the
// byte before the piece was a CR and comes back saying whether its last byte is one. `lineStart`
// becomes the offset in the piece behind its last break, and stays as it was when it has none.
struct TBreakCounter {
    std::int64_t breaks = 0;
    bool crBefore = false;

    void add(const unsigned char* p, size_t n, size_t& lineStart) {
        size_t i = 0;
#ifdef LORVIN_X86_VECTORS
        const __m128i lfs = _mm_set1_epi8('\n'), crs = _mm_set1_epi8('\r');
        for (; i + 16 <= n; i += 16) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
            const unsigned lf = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, lfs)));
            const unsigned cr = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, crs)));
            if ((lf | cr) == 0) {
                crBefore = false;
                continue;
            }
            const unsigned lfAfterCr = lf & ((cr << 1) | (crBefore ? 1u : 0u));
            breaks += __builtin_popcount(cr) + __builtin_popcount(lf) - __builtin_popcount(lfAfterCr);
            crBefore = (cr & 0x8000u) != 0;
            lineStart = i + static_cast<size_t>(31 - __builtin_clz(lf | cr)) + 1;
        }
#endif
        for (; i < n; ++i) {
            const unsigned char c = p[i];
            if (c == '\r') {
                ++breaks;
                lineStart = i + 1;
            } else if (c == '\n') {
                if (!crBefore)
                    ++breaks;
                lineStart = i + 1;
            }
            crBefore = c == '\r';
        }
    }
};

bool hasHighByte(const unsigned char* p, size_t n) {
    size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        std::uint64_t w;
        std::memcpy(&w, p + i, 8);
        if ((w & 0x8080808080808080ULL) != 0)
            return true;
    }
    for (; i < n; ++i)
        if (p[i] >= 0x80)
            return true;
    return false;
}

// read() until `n` bytes or the end of the file; -1 on an error (errno set).
ssize_t readFull(int fd, unsigned char* buf, size_t n) {
    size_t got = 0;
    while (got < n) {
        const ssize_t r = ::read(fd, buf + got, n - got);
        if (r < 0) {
            if (errno == EINTR)
                continue;
            return -1;
        }
        if (r == 0)
            break;
        got += static_cast<size_t>(r);
    }
    return static_cast<ssize_t>(got);
}

ssize_t preadSome(int fd, unsigned char* buf, size_t n, off_t off) {
    for (;;) {
        const ssize_t r = ::pread(fd, buf, n, off);
        if (r >= 0 || errno != EINTR)
            return r;
    }
}

QString errnoText(int err) {
    return QString::fromLocal8Bit(std::strerror(err));
}

// The search reads blocks of this size: large enough that a system call is rare, small enough to
// stay in the processor's cache while the block is scanned.
constexpr size_t BlockSize = size_t(256) << 10;
// The buffer for the second looks at a file (its encoding, the line of the first hit).
constexpr size_t AuxSize = size_t(64) << 10;
// The longest line searched as one piece; longer lines are searched in pieces of this size.
constexpr qsizetype MaxLine = qsizetype(8) << 20;
// The most of a line kept as the first hit's text: enough to recognise the line, and small enough
// that a search listing tens of thousands of files keeps no more than a few megabytes of it.
constexpr qsizetype MaxHitText = 256;
// The most files handed out ahead of the oldest one whose row has not been passed on yet.
constexpr size_t MaxAhead = 4096;

void lowerAsciiBytes(QByteArray& b) {
    char* d = b.data();
    const qsizetype n = b.size();
    for (qsizetype i = 0; i < n; ++i)
        if (d[i] >= 'A' && d[i] <= 'Z')
            d[i] = static_cast<char>(d[i] + 32);
}

// The file's text bytes as text in one encoding. Until the first byte beyond ASCII the encoding
// does not matter and is not looked for; then `isUtf8` decides, once.
class TLazyDecoder {
public:
    TLazyDecoder(bool bom, std::function<bool()> isUtf8) : m_bom(bom), m_isUtf8(std::move(isUtf8)) {}
    QString decode(const unsigned char* p, size_t n) {
        if (!m_decided && hasHighByte(p, n))
            decide();
        const QByteArrayView bytes(p, static_cast<qsizetype>(n));
        return m_decided ? m_dec.decode(bytes) : QString::fromLatin1(bytes);
    }
    // The characters of the next `n` bytes of a second run through the same text (the part before
    // a match), counted apart from the first.
    qsizetype chars(const unsigned char* p, size_t n) {
        if (!m_decided && !hasHighByte(p, n))
            return static_cast<qsizetype>(n);
        decide();
        return QString(m_countDec.decode(QByteArrayView(p, static_cast<qsizetype>(n)))).size();
    }

private:
    void decide() {
        if (m_decided)
            return;
        m_decided = true;
        m_utf8 = m_bom || m_isUtf8();
        m_dec = m_utf8 ? QStringDecoder(QStringDecoder::Utf8) : QStringDecoder("windows-1252");
        m_countDec = m_utf8 ? QStringDecoder(QStringDecoder::Utf8) : QStringDecoder("windows-1252");
    }

    bool m_bom;
    std::function<bool()> m_isUtf8;
    bool m_decided = false, m_utf8 = false;
    QStringDecoder m_dec, m_countDec;
};

} // namespace

// The search of one file. A worker keeps one for all the files it searches: the prepared pattern,
// the block buffer and, for regular expressions, the compiled expression.
class TSearchFiles::TFileSearch {
public:
    explicit TFileSearch(const TFindOptions& o) : m_o(o) {
        // The bytes of a plain ASCII pattern are the same whichever way the file is decoded, so such a
        // search works on the bytes; line breaks, NUL and the byte 7 need the line-by-line search.
        bool bytesWork = !o.Text.isEmpty() && !o.RegExpr && isAscii(o.Text);
        for (QChar c : o.Text)
            if (c.unicode() < 32)
                bytesWork = false;
        m_fold = !o.CaseSensitive;
        if (bytesWork) {
            m_needle = o.Text.toLatin1();
            if (m_fold)
                lowerAsciiBytes(m_needle);
        }
        m_search.SetSearchText(o.Text);
        m_search.SetCaseSensitive(o.CaseSensitive);
        m_search.SetWholeWords(o.WholeWords);
        m_search.SetRegExpr(o.RegExpr);
    }

    // Fills `row` for the file; false when the file gives no row. Never throws.
    bool Search(const QByteArray& native, const std::atomic_bool& stop, TFindRow& row);

private:
    bool searchBytes(int fd, off_t size, const std::atomic_bool& stop, TFindRow& row);
    bool searchLines(int fd, const std::atomic_bool& stop, TFindRow& row);
    bool textIsUtf8(int fd, bool& failed);
    bool lineOf(int fd, off_t at, const unsigned char* buffered, off_t bufferedFrom, std::int64_t& line,
                off_t& lineStart);
    QString describeHit(int fd, std::int64_t line, off_t lineStart, off_t matchAt, bool bom, bool& failed);
    unsigned char* block() {
        if (!m_block)
            m_block.reset(new unsigned char[BlockSize + static_cast<size_t>(m_needle.size()) + 1]);
        return m_block.get();
    }
    unsigned char* aux() {
        if (!m_aux)
            m_aux.reset(new unsigned char[AuxSize]);
        return m_aux.get();
    }

    const TFindOptions m_o;
    QByteArray m_needle; // the pattern's bytes for the byte search, empty for the line search
    bool m_fold = false;
    TSearch m_search;
    std::unique_ptr<unsigned char[]> m_block, m_aux;
};

std::int64_t SizeLimitBytes(std::int64_t value, int unitIndex) {
    static const std::int64_t factors[] = {1, 1024, 1048576};
    return value * factors[unitIndex >= 0 && unitIndex < 3 ? unitIndex : 0];
}

QString NormaliseMasks(const QString& masks) {
    QString m = masks;
    while (m.contains(QLatin1String("; ")))
        m.replace(QLatin1String("; "), QLatin1String(";"));
    if (m.trimmed().isEmpty())
        m = QStringLiteral("*.*");
    return m;
}

QString DecodeFileText(const QByteArray& bytes) {
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(bytes.constData() + 3, bytes.size() - 3);
    bool nonAscii = false;
    for (char c : bytes)
        if (static_cast<unsigned char>(c) >= 0x80) {
            nonAscii = true;
            break;
        }
    if (!nonAscii)
        return QString::fromLatin1(bytes);
    if (qfCodec::isValidUtf8(bytes.constData(), bytes.size()))
        return QString::fromUtf8(bytes);
    QStringDecoder cp1252("windows-1252");
    return cp1252.decode(bytes);
}

QString FindOptionsError(const TFindOptions& o) {
    if (o.RegExpr && !o.Text.isEmpty())
        return TSearch::RegExprError(o.Text);
    return {};
}

// The files found by the walk go to worker threads in walk order; their rows come back to the
// walking thread in the same order. At most MaxAhead files are out at once, so a very large file
// holds up the rows behind it but never lets them pile up.
class TSearchFiles::TPool {
public:
    TPool(TSearchFiles& owner, const TFindOptions& o, const std::atomic_bool& stop, int threads)
        : m_owner(owner), m_stop(stop) {
        for (int i = 0; i < threads; ++i)
            m_threads.emplace_back([this, o] { work(o); });
    }
    ~TPool() {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_closing = true;
            m_todo.clear(); // only after an exception: a normal end has handed out every file
        }
        m_work.notify_all();
        for (std::thread& t : m_threads)
            t.join();
    }

    void Add(QByteArray path) {
        auto job = std::make_unique<TJob>();
        job->path = std::move(path);
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_todo.push_back(job.get());
            m_out.push_back(std::move(job));
        }
        m_work.notify_one();
        PassOn(MaxAhead);
    }

    // Passes the finished rows at the front on, waiting until no more than `keep` files are out.
    void PassOn(size_t keep) {
        for (;;) {
            std::unique_ptr<TJob> job;
            {
                std::unique_lock<std::mutex> lock(m_mutex);
                if (m_out.empty())
                    return;
                if (!m_out.front()->done) {
                    if (m_out.size() <= keep)
                        return;
                    m_done.wait(lock, [this] { return m_out.front()->done; });
                }
                job = std::move(m_out.front());
                m_out.pop_front();
            }
            if (!job->skipped)
                m_owner.count(job->gives, job->row);
            if (job->gives && m_owner.OnRow)
                m_owner.OnRow(job->row);
        }
    }

private:
    struct TJob {
        QByteArray path;
        TFindRow row;
        bool gives = false, skipped = false, done = false;
    };

    void work(const TFindOptions& o) {
        TFileSearch search(o);
        for (;;) {
            TJob* job = nullptr;
            {
                std::unique_lock<std::mutex> lock(m_mutex);
                m_work.wait(lock, [this] { return m_closing || !m_todo.empty(); });
                if (m_todo.empty())
                    return;
                job = m_todo.front();
                m_todo.pop_front();
            }
            TFindRow row;
            bool gives = false;
            const bool skipped = m_stop.load(std::memory_order_relaxed);
            if (!skipped)
                gives = search.Search(job->path, m_stop, row);
            bool wake = false;
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                job->row = std::move(row);
                job->gives = gives;
                job->skipped = skipped;
                job->done = true;
                wake = job == m_out.front().get();
            }
            if (wake)
                m_done.notify_one();
        }
    }

    TSearchFiles& m_owner;
    const std::atomic_bool& m_stop;
    std::mutex m_mutex;
    std::condition_variable m_work, m_done;
    std::deque<TJob*> m_todo;                // handed out, not yet taken by a worker
    std::deque<std::unique_ptr<TJob>> m_out; // handed out, row not yet passed on; walk order
    bool m_closing = false;
    std::vector<std::thread> m_threads;
};

TSearchFiles::TSearchFiles() = default;
TSearchFiles::~TSearchFiles() = default;

bool TSearchFiles::wanted(const char* name, const QByteArray& path, const TFindOptions& o) const {
    if (!m_everyName) {
        const QString n = QFile::decodeName(QByteArray::fromRawData(name, qsizetype(std::strlen(name))));
        bool match = false;
        for (const QString& m : m_masks) {
            if (o.MasksCaseSensitive ? MatchPattern(n, m) : MatchFileMask(n, m)) {
                match = true;
                break;
            }
        }
        if (!match)
            return false;
    }
    if (o.UseDates || o.UseMinSize || o.UseMaxSize) {
        struct stat st {};
        if (::lstat(path.constData(), &st) != 0)
            return false;
        if (o.UseMinSize && static_cast<std::int64_t>(st.st_size) < o.MinSize)
            return false;
        if (o.UseMaxSize && static_cast<std::int64_t>(st.st_size) > o.MaxSize)
            return false;
        if (o.UseDates) {
            const QDateTime changed =
                QDateTime::fromSecsSinceEpoch(st.st_mtim.tv_sec).addMSecs(st.st_mtim.tv_nsec / 1000000);
            if (changed <= o.After || changed >= o.Before)
                return false;
        }
    }
    return true;
}

void TSearchFiles::count(bool gives, const TFindRow& row) {
    ++m_files;
    if (gives && row.Unsearched && row.Hits == 0)
        ++m_unsearched;
    if (row.Hits > 0)
        m_hits += row.Hits;
}

void TSearchFiles::Run(const TFindOptions& o, const std::atomic_bool& stop) {
    m_files = m_folders = m_hits = m_unsearched = 0;
    m_error = FindOptionsError(o);
    if (!m_error.isEmpty())
        return;
    m_masks.clear();
    m_everyName = false;
    for (const QString& m : NormaliseMasks(o.Masks).split(u';', Qt::SkipEmptyParts)) {
        const QString mask = m.trimmed();
        if (mask.isEmpty())
            continue;
        m_masks << mask;
        if (mask == QLatin1String("*.*") || mask == QLatin1String("*"))
            m_everyName = true;
    }
    QString root = o.Root;
    while (root.size() > 1 && root.endsWith(u'/'))
        root.chop(1);
    // Listing names needs no reading, so it stays in this thread.
    const int threads = o.Text.isEmpty() ? 1
                        : Threads > 0    ? Threads
                                         : int(std::clamp(std::thread::hardware_concurrency(), 1u, 16u));
    m_preparedFor.clear();
    m_single.reset();
    if (threads <= 1) {
        walk(QFile::encodeName(root), o, stop, nullptr);
    } else {
        TPool pool(*this, o, stop, threads);
        walk(QFile::encodeName(root), o, stop, &pool);
        pool.PassOn(0);
    }
    m_single.reset();
#ifdef __GLIBC__
    // The workers' allocations sit in per-thread heaps that the allocator keeps when the threads
    // end; hand their free pages back, or every run would leave the program larger.
    ::malloc_trim(0);
#endif
}

void TSearchFiles::walk(const QByteArray& dir, const TFindOptions& o, const std::atomic_bool& stop,
                        TPool* pool) {
    if (stop.load(std::memory_order_relaxed))
        return;
    ++m_folders;
    if (OnFolder)
        OnFolder(QFile::decodeName(dir));
    DIR* d = ::opendir(dir.constData());
    if (!d)
        return;
    std::vector<QByteArray> subdirs;
    const QByteArray prefix = dir == "/" ? dir : dir + '/';
    while (dirent* e = ::readdir(d)) {
        if (stop.load(std::memory_order_relaxed))
            break;
        const char* n = e->d_name;
        if (n[0] == '.' && (n[1] == 0 || (n[1] == '.' && n[2] == 0)))
            continue;
        QByteArray path = prefix + n;
        unsigned char type = e->d_type;
        if (type == DT_UNKNOWN) {
            struct stat st {};
            if (::lstat(path.constData(), &st) != 0)
                continue;
            type = S_ISREG(st.st_mode) ? DT_REG : S_ISDIR(st.st_mode) ? DT_DIR : DT_LNK;
        }
        if (type == DT_DIR) {
            if (o.Recurse)
                subdirs.push_back(std::move(path));
            continue;
        }
        if (type != DT_REG)
            continue; // links, FIFOs, sockets, devices
        if (!wanted(n, path, o))
            continue;
        if (pool) {
            pool->Add(std::move(path));
        } else {
            TFindRow row;
            if (SearchFile(path, o, stop, row) && OnRow)
                OnRow(row);
        }
    }
    ::closedir(d);
    for (const QByteArray& sub : subdirs)
        walk(sub, o, stop, pool);
}

bool TSearchFiles::SearchFile(const QString& path, const TFindOptions& o, const std::atomic_bool& stop,
                              TFindRow& row) {
    return SearchFile(QFile::encodeName(path), o, stop, row);
}

bool TSearchFiles::SearchFile(const QByteArray& native, const TFindOptions& o, const std::atomic_bool& stop,
                              TFindRow& row) {
    const QByteArray key = o.Text.toUtf8() + char(o.CaseSensitive) + char(o.RegExpr) + char(o.WholeWords) +
                           char(o.CheckBinaries) + char(o.SkipBinaries);
    if (!m_single || key != m_preparedFor) {
        m_single = std::make_unique<TFileSearch>(o);
        m_preparedFor = key;
    }
    const bool gives = m_single->Search(native, stop, row);
    count(gives, row);
    return gives;
}

bool TSearchFiles::TFileSearch::Search(const QByteArray& native, const std::atomic_bool& stop,
                                       TFindRow& row) {
    row = TFindRow{};
    row.Path = QFile::decodeName(native);
    row.NativePath = native;
    row.FirstHit = QStringLiteral("0,0:");
    if (m_o.Text.isEmpty()) {
        struct stat st {};
        if (::lstat(native.constData(), &st) != 0)
            row.Message = QStringLiteral("Datei nicht gefunden.");
        return true;
    }
    auto unreadable = [&](int err) {
        if (err == ENOENT) {
            row.Message = QStringLiteral("Datei nicht gefunden.");
        } else {
            row.Message = QStringLiteral("EXCEPTION: ") + errnoText(err);
            row.Unsearched = true;
        }
        return true;
    };
    const int fd = ::open(native.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0)
        return unreadable(errno);
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        const int err = errno ? errno : EINVAL;
        ::close(fd);
        return unreadable(S_ISREG(st.st_mode) ? err : EINVAL);
    }
    if (static_cast<size_t>(st.st_size) > BlockSize)
        ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    bool gives = false;
    try {
        gives = m_needle.isEmpty() ? searchLines(fd, stop, row) : searchBytes(fd, st.st_size, stop, row);
    } catch (const ESearchError& e) {
        row.Message = QStringLiteral("EXCEPTION: ") + e.Message();
        gives = true;
    } catch (const std::bad_alloc&) {
        row.Message = QStringLiteral("EXCEPTION: ") + errnoText(ENOMEM);
        row.Unsearched = true;
        gives = true;
    } catch (const std::exception& e) {
        row.Message = QStringLiteral("EXCEPTION: ") + QString::fromUtf8(e.what());
        gives = true;
    }
    ::close(fd);
    return gives;
}

// Whether the text part of the file (up to its first NUL unless NUL bytes are searched too) is valid
// UTF-8.
bool TSearchFiles::TFileSearch::textIsUtf8(int fd, bool& failed) {
    unsigned char* const data = block();
    size_t keep = 0; // an incomplete sequence carried over
    off_t off = 0;
    for (;;) {
        // Small reads first: a file that is not UTF-8 usually shows it in its first bytes.
        const size_t want = off < off_t(BlockSize) ? AuxSize : BlockSize;
        const ssize_t n = preadSome(fd, data + keep, want - keep, off);
        if (n < 0) {
            failed = true;
            return false;
        }
        size_t len = keep + static_cast<size_t>(n);
        bool end = n == 0;
        if (!m_o.CheckBinaries) {
            if (const void* z = std::memchr(data + keep, 0, static_cast<size_t>(n))) {
                len = static_cast<size_t>(static_cast<const unsigned char*>(z) - data);
                end = true;
            }
        }
        // Up to the last sequence that may go on in the next block.
        size_t cut = len;
        if (!end) {
            size_t back = 0;
            while (back < 3 && back < len && (data[len - 1 - back] & 0xC0) == 0x80)
                ++back;
            if (back < len && data[len - 1 - back] >= 0xC0)
                cut = len - 1 - back;
        }
        if (!qfCodec::isValidUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(cut)))
            return false;
        if (end)
            return true;
        std::memmove(data, data + cut, len - cut);
        keep = len - cut;
        off += n;
    }
}

// The line (from 1) of the byte at `at` and the offset its line starts at. The bytes from
// `bufferedFrom` up to `at` are in `buffered`; those before are read again.
bool TSearchFiles::TFileSearch::lineOf(int fd, off_t at, const unsigned char* buffered, off_t bufferedFrom,
                                       std::int64_t& line, off_t& lineStart) {
    TBreakCounter counter;
    lineStart = 0;
    unsigned char* const buf = aux();
    for (off_t off = 0; off < bufferedFrom;) {
        const ssize_t n =
            preadSome(fd, buf, static_cast<size_t>(std::min<off_t>(AuxSize, bufferedFrom - off)), off);
        if (n <= 0)
            return false;
        size_t ls = SIZE_MAX;
        counter.add(buf, static_cast<size_t>(n), ls);
        if (ls != SIZE_MAX)
            lineStart = off + static_cast<off_t>(ls);
        off += n;
    }
    size_t ls = SIZE_MAX;
    counter.add(buffered, static_cast<size_t>(at - bufferedFrom), ls);
    if (ls != SIZE_MAX)
        lineStart = bufferedFrom + static_cast<off_t>(ls);
    line = counter.breaks + 1;
    return true;
}

// The row's first hit from the file: line `line` starts at byte `lineStart`, the match at `matchAt`.
// Only the line's piece is read, so a file of one huge line costs no more memory than others.
QString TSearchFiles::TFileSearch::describeHit(int fd, std::int64_t line, off_t lineStart, off_t matchAt,
                                               bool bom, bool& failed) {
    unsigned char* const buf = aux();
    TLazyDecoder dec(bom, [&] { return textIsUtf8(fd, failed); });
    std::int64_t column = 1;
    QString text;
    off_t off = lineStart;
    bool first = lineStart == 0;
    for (;;) {
        const ssize_t n = preadSome(fd, buf, AuxSize, off);
        if (n < 0) {
            failed = true;
            return {};
        }
        if (n == 0)
            break;
        size_t len = static_cast<size_t>(n), skip = 0;
        if (first && bom && len >= 3)
            skip = 3;
        first = false;
        bool end = false;
        for (size_t i = skip; i < len; ++i) {
            if (buf[i] == '\r' || buf[i] == '\n' || (buf[i] == 0 && !m_o.CheckBinaries)) {
                len = i;
                end = true;
                break;
            }
            if (buf[i] == 0)
                buf[i] = 7;
        }
        // Characters before the match give its column; the line's text is kept up to a limit.
        const off_t pieceEnd = off + static_cast<off_t>(len);
        if (off + static_cast<off_t>(skip) < matchAt) {
            const size_t upto = static_cast<size_t>(std::min<off_t>(pieceEnd, matchAt) - off);
            if (upto > skip)
                column += dec.chars(buf + skip, upto - skip);
        }
        if (text.size() < MaxHitText)
            text += dec.decode(buf + skip, len - skip);
        if (failed)
            return {};
        if (end || (pieceEnd >= matchAt && text.size() >= MaxHitText))
            break;
        off += n;
    }
    if (text.size() > MaxHitText)
        text.truncate(MaxHitText);
    return QStringLiteral("%1,%2:%3").arg(line).arg(column).arg(text);
}

// The plain search of an ASCII pattern on the file's bytes, block after block. Occurrences never
// overlap and never cross a line break (the pattern holds none), words end at every byte that is
// not an ASCII word character: exactly what the line search finds in the decoded text.
bool TSearchFiles::TFileSearch::searchBytes(int fd, off_t size, const std::atomic_bool& stop, TFindRow& row) {
    const size_t m = static_cast<size_t>(m_needle.size());
    unsigned char* const b = block();
    size_t keep = 0;       // bytes carried over at the front of the buffer
    size_t scanFrom = 0;   // first place not yet decided (keep - 1 or 0: one byte before it for words)
    off_t bufOff = 0;      // file offset of b[0]
    off_t readTo = 0;      // file offset behind the bytes read
    off_t nextAllowed = 0; // where the next occurrence may start
    std::int64_t hits = 0;
    std::int64_t firstLine = 0;
    off_t firstAt = -1, firstLineStart = 0;
    bool bom = false;
    auto readError = [&] {
        row.Message = QStringLiteral("EXCEPTION: ") + errnoText(errno);
        row.Unsearched = true;
        return true;
    };
    for (;;) {
        if (stop.load(std::memory_order_relaxed))
            break;
        // A file read up to the size it had when opened needs no further read to see its end.
        const size_t want =
            size > 0 ? static_cast<size_t>(std::min<off_t>(BlockSize, size - readTo)) : BlockSize;
        const ssize_t n = readFull(fd, b + keep, want);
        if (n < 0)
            return readError();
        readTo += n;
        size_t len = keep + static_cast<size_t>(n);
        bool textEnd = n == 0 || (size > 0 && readTo >= size);
        if (bufOff == 0 && len >= 3 && b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF)
            bom = true;
        if (const void* z = std::memchr(b + keep, 0, static_cast<size_t>(n))) {
            if (!m_o.CheckBinaries) {
                len = static_cast<size_t>(static_cast<const unsigned char*>(z) - b); // the text ends here
                textEnd = true;
            } else if (m_o.SkipBinaries) {
                return false;
            }
        }
        // Places p with p + m <= len are candidates; the byte behind a match must be there too,
        // unless the text ends.
        const size_t limit = textEnd ? (len >= m ? len - m + 1 : 0) : (len > m ? len - m : 0);
        const unsigned char* p =
            b + std::max<size_t>(scanFrom, nextAllowed > bufOff ? size_t(nextAllowed - bufOff) : 0);
        const unsigned char* const lim = b + limit;
        while (p < lim) {
            p = findNeedle(p, lim + m - 1, m_needle, m_fold);
            if (p >= lim)
                break;
            const size_t at = static_cast<size_t>(p - b);
            const off_t abs = bufOff + static_cast<off_t>(at);
            p += m;
            nextAllowed = abs + static_cast<off_t>(m);
            if (m_o.WholeWords) {
                const bool wordBefore = abs > 0 && at > 0 && isWordByte(b[at - 1]);
                const bool wordAfter = at + m < len && isWordByte(b[at + m]);
                if (wordBefore || wordAfter)
                    continue;
            }
            ++hits;
            if (firstAt < 0) {
                // The line is counted for the first hit only: a file without one is never counted.
                firstAt = abs;
                if (!lineOf(fd, abs, b, bufOff, firstLine, firstLineStart))
                    return readError();
            }
        }
        if (textEnd)
            break;
        // Carry the undecided tail and the byte before it.
        const size_t from = limit > 0 ? limit - 1 : 0;
        std::memmove(b, b + from, len - from);
        keep = len - from;
        scanFrom = limit > 0 ? 1 : 0;
        bufOff += static_cast<off_t>(from);
    }
    if (hits == 0)
        return false;
    bool failed = false;
    row.Hits = hits;
    row.FirstHit = describeHit(fd, firstLine, firstLineStart, firstAt, bom, failed);
    if (failed) {
        row.FirstHit = QStringLiteral("0,0:");
        row.Message = QStringLiteral("EXCEPTION: ") + errnoText(errno);
        row.Unsearched = true;
    }
    return true;
}

// Every other search (regular expressions, patterns beyond ASCII): the file's lines one by one,
// decoded as the editor would decode the whole file.
bool TSearchFiles::TFileSearch::searchLines(int fd, const std::atomic_bool& stop, TFindRow& row) {
    unsigned char head[3] = {0, 0, 0};
    const bool bom = ::pread(fd, head, 3, 0) == 3 && head[0] == 0xEF && head[1] == 0xBB && head[2] == 0xBF;
    bool failed = false;
    const bool utf8 = bom || textIsUtf8(fd, failed);
    if (failed) {
        row.Message = QStringLiteral("EXCEPTION: ") + errnoText(errno);
        row.Unsearched = true;
        return true;
    }
    QStringDecoder cp1252("windows-1252", QStringDecoder::Flag::Stateless);
    TSearch& search = m_search;
    search.SetStopFlag(&stop);
    search.BeginLines(true);

    unsigned char* const b = block();
    QByteArray pending; // the line so far when it runs over a block
    int line = 0;
    bool skipLf = false, first = true;
    // One line, or a piece of an overlong one (which keeps the line's number).
    auto searchOne = [&](const unsigned char* p, size_t n, bool completesLine) {
        QByteArrayView bytes(p, static_cast<qsizetype>(n));
        if (!pending.isEmpty()) {
            pending.append(bytes);
            bytes = pending;
        }
        search.SearchLine(line + 1, utf8 ? QString::fromUtf8(bytes) : cp1252.decode(bytes));
        if (completesLine)
            ++line;
        pending.clear();
    };
    for (;;) {
        if (stop.load(std::memory_order_relaxed))
            break;
        const ssize_t n = readFull(fd, b, BlockSize);
        if (n < 0) {
            row.Message = QStringLiteral("EXCEPTION: ") + errnoText(errno);
            row.Unsearched = true;
            return true;
        }
        if (n == 0)
            break;
        size_t len = static_cast<size_t>(n);
        bool textEnd = false;
        if (void* z = std::memchr(b, 0, len)) {
            if (!m_o.CheckBinaries) {
                len = static_cast<size_t>(static_cast<unsigned char*>(z) - b);
                textEnd = true;
            } else if (m_o.SkipBinaries) {
                return false;
            } else {
                for (size_t i = static_cast<size_t>(static_cast<unsigned char*>(z) - b); i < len; ++i)
                    if (b[i] == 0)
                        b[i] = 7;
            }
        }
        size_t start = 0;
        if (first && bom)
            start = 3;
        first = false;
        if (skipLf && len > start && b[start] == '\n')
            ++start;
        size_t i = start;
        skipLf = false;
        for (; i < len; ++i) {
            const unsigned char c = b[i];
            if (c != '\r' && c != '\n')
                continue;
            searchOne(b + start, i - start, true);
            if (c == '\r') {
                if (i + 1 < len) {
                    if (b[i + 1] == '\n')
                        ++i;
                } else {
                    skipLf = true;
                }
            }
            start = i + 1;
        }
        if (start < len) {
            // A line longer than the limit is searched in pieces.
            if (pending.size() + static_cast<qsizetype>(len - start) > MaxLine) {
                searchOne(b + start, len - start, false);
            } else {
                pending.append(reinterpret_cast<const char*>(b + start), static_cast<qsizetype>(len - start));
            }
        }
        if (textEnd)
            break;
    }
    if (!pending.isEmpty())
        searchOne(nullptr, 0, true);
    if (search.Count64() == 0)
        return false;
    row.Hits = search.Count64();
    const TMatch m = search.GetMatch(0);
    row.FirstHit = QStringLiteral("%1,%2:%3").arg(m.Line).arg(m.Column).arg(m.Text.left(MaxHitText));
    return true;
}
