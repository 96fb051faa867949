#include "tools/uFindInFiles.h"

#include "qfUnits/qfCodec.h"
#include "qfUnits/qfMatchPattern.h"
#include "tools/uSynRegSearch.h"

#include <QFile>
#include <QStringDecoder>

#include <memory>
#include <vector>

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#ifdef __SSE2__
#include <emmintrin.h>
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

#ifdef __SSE2__
// The mask of the 16 bytes at `p` that equal `c` (lower case) without case: a letter is compared
// with bit 0x20 set, which makes exactly its capital equal too; anything else byte for byte.
inline unsigned foldedMask(const unsigned char* p, unsigned char c) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const bool letter = c >= 'a' && c <= 'z';
    const __m128i x = letter ? _mm_or_si128(v, _mm_set1_epi8(0x20)) : v;
    return static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(x, _mm_set1_epi8(static_cast<char>(c)))));
}
#endif

#ifdef __SSE2__
inline unsigned exactMask(const unsigned char* p, unsigned char c) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    return static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8(static_cast<char>(c)))));
}
#endif

// The first place at or after `from` where `needle` (lower case when `fold`) lies wholly before
// `end`, or `end`. 16 places at a time are tested on the needle's first and last byte, and only
// where both fit is the rest compared.
const unsigned char* findNeedle(const unsigned char* from, const unsigned char* end, const QByteArray& needle,
                                bool fold) {
    const auto* nd = reinterpret_cast<const unsigned char*>(needle.constData());
    const size_t m = static_cast<size_t>(needle.size());
    if (m == 0 || from >= end || static_cast<size_t>(end - from) < m)
        return end;
    const size_t n = static_cast<size_t>(end - from);
    size_t pos = 0;
#ifdef __SSE2__
    for (; pos + 15 + m <= n; pos += 16) {
        unsigned bits = fold ? foldedMask(from + pos, nd[0]) & foldedMask(from + pos + m - 1, nd[m - 1])
                             : exactMask(from + pos, nd[0]) & exactMask(from + pos + m - 1, nd[m - 1]);
        while (bits != 0) {
            const size_t at = pos + static_cast<size_t>(__builtin_ctz(bits));
            if (fold ? equalFolded(from + at, nd, m) : std::memcmp(from + at, nd, m) == 0)
                return from + at;
            bits &= bits - 1;
        }
    }
#endif
    for (; pos + m <= n; ++pos)
        if (fold ? equalFolded(from + pos, nd, m) : std::memcmp(from + pos, nd, m) == 0)
            return from + pos;
    return end;
}

inline bool isWordByte(unsigned char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}

// Line breaks in [b, e): CR LF, a lone CR and a lone LF count one each; `next` is the byte behind
// `e` (-1 when the text ends there). `lineStart` moves behind the last break.
std::int64_t countBreaks(const unsigned char* b, const unsigned char* e, int next,
                         const unsigned char*& lineStart) {
    std::int64_t count = 0;
    const unsigned char* p = b;
#ifdef __SSE2__
    for (; p + 16 < e; p += 16) {
        const unsigned lf = exactMask(p, '\n');
        const unsigned cr = exactMask(p, '\r');
        if ((lf | cr) == 0)
            continue;
        // A CR followed by LF is one break, counted at its LF (bit 15 looks at the next chunk).
        const unsigned crlf = (cr & (lf >> 1)) | ((cr & 0x8000u) && p[16] == '\n' ? 0x8000u : 0u);
        count += __builtin_popcount(lf) + __builtin_popcount(cr) - __builtin_popcount(crlf);
        lineStart = p + (31 - __builtin_clz(lf | cr)) + 1;
    }
#endif
    for (; p < e; ++p) {
        if (*p == '\n') {
            ++count;
            lineStart = p + 1;
        } else if (*p == '\r') {
            const int after = p + 1 < e ? p[1] : next;
            if (after != '\n')
                ++count;
            lineStart = p + 1;
        }
    }
    return count;
}

bool hasHighByte(const unsigned char* p, size_t n) {
    size_t i = 0;
#ifdef __SSE2__
    for (; i + 16 <= n; i += 16)
        if (_mm_movemask_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i))) != 0)
            return true;
#endif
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

QString errnoText(int err) {
    return QString::fromLocal8Bit(std::strerror(err));
}

constexpr size_t BlockSize = size_t(1) << 20;
// The longest line searched as one piece; longer lines are searched in pieces of this size.
constexpr qsizetype MaxLine = qsizetype(8) << 20;
// The most of a line kept as the first hit's text.
constexpr qsizetype MaxHitText = 4096;

// Whether the text part of a file (up to its first NUL unless `wholeFile`) is valid UTF-8.
bool textIsUtf8(int fd, bool wholeFile, bool& failed) {
    std::unique_ptr<unsigned char[]> storage(new unsigned char[BlockSize + 4]);
    unsigned char* const data = storage.get();
    size_t keep = 0; // an incomplete sequence carried over
    off_t off = 0;
    for (;;) {
        const ssize_t n = ::pread(fd, data + keep, BlockSize, off);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            failed = true;
            return false;
        }
        size_t len = keep + static_cast<size_t>(n);
        bool end = n == 0;
        if (!wholeFile) {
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

void lowerAsciiBytes(QByteArray& b) {
    char* d = b.data();
    const qsizetype n = b.size();
    for (qsizetype i = 0; i < n; ++i)
        if (d[i] >= 'A' && d[i] <= 'Z')
            d[i] = static_cast<char>(d[i] + 32);
}

} // namespace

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

bool TSearchFiles::wanted(const QString& name, const QByteArray& path, const TFindOptions& o) const {
    bool match = false;
    for (const QString& m : m_masks) {
        if (o.MasksCaseSensitive ? (m == QLatin1String("*.*") || MatchPattern(name, m))
                                 : MatchFileMask(name, m)) {
            match = true;
            break;
        }
    }
    if (!match)
        return false;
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

QString FindOptionsError(const TFindOptions& o) {
    if (o.RegExpr && !o.Text.isEmpty())
        return TSearch::RegExprError(o.Text);
    return {};
}

void TSearchFiles::prepare(const TFindOptions& o) {
    const QByteArray key = o.Text.toUtf8() + char(o.CaseSensitive) + char(o.RegExpr);
    if (key == m_preparedFor && !m_preparedFor.isEmpty())
        return;
    m_preparedFor = key;
    m_needle.clear();
    m_needleLower = !o.CaseSensitive;
    // The bytes of a plain ASCII pattern are the same whichever way the file is decoded, so such a
    // search works on the bytes; line breaks, NUL and the byte 7 need the line-by-line search.
    bool bytesWork = !o.Text.isEmpty() && !o.RegExpr && isAscii(o.Text);
    for (QChar c : o.Text)
        if (c.unicode() < 32)
            bytesWork = false;
    if (bytesWork) {
        m_needle = o.Text.toLatin1();
        if (m_needleLower)
            lowerAsciiBytes(m_needle);
    }
}

void TSearchFiles::Run(const TFindOptions& o, const std::atomic_bool& stop) {
    m_files = m_folders = m_hits = m_unsearched = 0;
    m_error = FindOptionsError(o);
    if (!m_error.isEmpty())
        return;
    m_masks.clear();
    for (const QString& m : NormaliseMasks(o.Masks).split(u';', Qt::SkipEmptyParts))
        if (!m.trimmed().isEmpty())
            m_masks << m.trimmed();
    m_preparedFor.clear();
    prepare(o);
    QString root = o.Root;
    while (root.size() > 1 && root.endsWith(u'/'))
        root.chop(1);
    walk(QFile::encodeName(root), o, stop);
}

void TSearchFiles::walk(const QByteArray& dir, const TFindOptions& o, const std::atomic_bool& stop) {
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
        const QByteArray path = prefix + n;
        unsigned char type = e->d_type;
        if (type == DT_UNKNOWN) {
            struct stat st {};
            if (::lstat(path.constData(), &st) != 0)
                continue;
            type = S_ISREG(st.st_mode) ? DT_REG : S_ISDIR(st.st_mode) ? DT_DIR : DT_LNK;
        }
        if (type == DT_DIR) {
            if (o.Recurse)
                subdirs.push_back(path);
            continue;
        }
        if (type != DT_REG)
            continue; // links, FIFOs, sockets, devices
        const QString name = QFile::decodeName(QByteArray(n));
        if (!wanted(name, path, o))
            continue;
        TFindRow row;
        if (SearchFile(path, o, stop, row) && OnRow)
            OnRow(row);
    }
    ::closedir(d);
    for (const QByteArray& sub : subdirs)
        walk(sub, o, stop);
}

bool TSearchFiles::SearchFile(const QString& path, const TFindOptions& o, const std::atomic_bool& stop,
                              TFindRow& row) {
    return SearchFile(QFile::encodeName(path), o, stop, row);
}

bool TSearchFiles::SearchFile(const QByteArray& native, const TFindOptions& o, const std::atomic_bool& stop,
                              TFindRow& row) {
    ++m_files;
    row = TFindRow{};
    row.Path = QFile::decodeName(native);
    row.NativePath = native;
    row.FirstHit = QStringLiteral("0,0:");
    if (o.Text.isEmpty()) {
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
            ++m_unsearched;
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
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    prepare(o);
    bool gives = false;
    try {
        gives = m_needle.isEmpty() ? searchLines(fd, o, stop, row) : searchBytes(fd, o, stop, row);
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
    if (row.Unsearched && row.Hits == 0)
        ++m_unsearched;
    if (row.Hits > 0)
        m_hits += row.Hits;
    return gives;
}

namespace {

// The row's first hit from the file: line `line` starts at byte `lineStart`, the match at `matchAt`.
// Only the line's piece is read, so a file of one huge line costs no more memory than others.
QString describeHit(int fd, std::int64_t line, off_t lineStart, off_t matchAt, bool utf8, bool nulAs7,
                    bool& failed) {
    std::unique_ptr<unsigned char[]> storage(new unsigned char[BlockSize]);
    unsigned char* const buf = storage.get();
    QStringDecoder dec = utf8 ? QStringDecoder(QStringDecoder::Utf8) : QStringDecoder("windows-1252");
    std::int64_t column = 1;
    QString text;
    off_t off = lineStart;
    bool first = lineStart == 0;
    for (;;) {
        const ssize_t n = ::pread(fd, buf, BlockSize, off);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            failed = true;
            return {};
        }
        if (n == 0)
            break;
        size_t len = static_cast<size_t>(n), skip = 0;
        if (first && utf8 && len >= 3 && buf[0] == 0xEF && buf[1] == 0xBB && buf[2] == 0xBF)
            skip = 3;
        first = false;
        bool end = false;
        for (size_t i = skip; i < len; ++i) {
            if (buf[i] == '\r' || buf[i] == '\n' || (buf[i] == 0 && !nulAs7)) {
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
            QStringDecoder d = utf8 ? QStringDecoder(QStringDecoder::Utf8) : QStringDecoder("windows-1252");
            if (upto > skip) {
                const QString prefix =
                    d.decode(QByteArrayView(buf + skip, static_cast<qsizetype>(upto - skip)));
                column += prefix.size();
            }
        }
        if (text.size() < MaxHitText)
            text += dec.decode(QByteArrayView(buf + skip, static_cast<qsizetype>(len - skip)));
        if (end || (pieceEnd >= matchAt && text.size() >= MaxHitText))
            break;
        off += n;
    }
    if (text.size() > MaxHitText)
        text.truncate(MaxHitText);
    return QStringLiteral("%1,%2:%3").arg(line).arg(column).arg(text);
}

} // namespace

// The plain search of an ASCII pattern on the file's bytes, block after block. Occurrences never
// overlap and never cross a line break (the pattern holds none), words end at every byte that is
// not an ASCII word character: exactly what the line search finds in the decoded text.
bool TSearchFiles::searchBytes(int fd, const TFindOptions& o, const std::atomic_bool& stop, TFindRow& row) {
    const size_t m = static_cast<size_t>(m_needle.size());
    // One buffer for every file of a run, not filled first: most files are far smaller than it.
    if (m_bufSize < BlockSize + m + 1) {
        m_bufSize = BlockSize + m + 1;
        m_buf.reset(new unsigned char[m_bufSize]);
    }
    unsigned char* const b = m_buf.get();
    size_t keep = 0;       // bytes carried over at the front of the buffer
    size_t scanFrom = 0;   // first place not yet decided (keep - 1 or 0: one byte before it for words)
    off_t bufOff = 0;      // file offset of b[0]
    off_t nextAllowed = 0; // where the next occurrence may start
    std::int64_t hits = 0;
    // Line of the first hit: breaks counted up to `counted`; `lineStartOff` behind the last one.
    std::int64_t line = 1;
    off_t counted = 0, lineStartOff = 0, firstAt = -1, firstLine = 0, firstLineStart = 0;
    bool sawHigh = false, bom = false;
    for (;;) {
        if (stop.load(std::memory_order_relaxed))
            break;
        const ssize_t n = readFull(fd, b + keep, BlockSize);
        if (n < 0) {
            row.Message = QStringLiteral("EXCEPTION: ") + errnoText(errno);
            row.Unsearched = true;
            return true;
        }
        size_t len = keep + static_cast<size_t>(n);
        bool textEnd = n == 0;
        if (bufOff == 0 && len >= 3 && b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF)
            bom = true;
        if (const void* z = std::memchr(b + keep, 0, static_cast<size_t>(n))) {
            if (!o.CheckBinaries) {
                len = static_cast<size_t>(static_cast<const unsigned char*>(z) - b); // the text ends here
                textEnd = true;
            } else if (o.SkipBinaries) {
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
            p = findNeedle(p, lim + m - 1, m_needle, m_needleLower);
            if (p >= lim)
                break;
            const size_t at = static_cast<size_t>(p - b);
            const off_t abs = bufOff + static_cast<off_t>(at);
            p += m;
            nextAllowed = abs + static_cast<off_t>(m);
            if (o.WholeWords) {
                const bool wordBefore = abs > 0 && at > 0 && isWordByte(b[at - 1]);
                const bool wordAfter = at + m < len && isWordByte(b[at + m]);
                if (wordBefore || wordAfter)
                    continue;
            }
            ++hits;
            if (firstAt < 0) {
                firstAt = abs;
                const unsigned char* ls = nullptr;
                line += countBreaks(b + (counted - bufOff), b + at, b[at], ls);
                firstLine = line;
                firstLineStart = ls ? bufOff + (ls - b) : lineStartOff;
            }
        }
        if (firstAt < 0 && !textEnd && limit > static_cast<size_t>(counted - bufOff)) {
            const unsigned char* ls = nullptr;
            line += countBreaks(b + (counted - bufOff), b + limit, b[limit], ls);
            if (ls)
                lineStartOff = bufOff + (ls - b);
            counted = bufOff + static_cast<off_t>(limit);
        }
        if (!sawHigh)
            sawHigh = hasHighByte(b + keep, len > keep ? len - keep : 0);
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
    const bool utf8 = bom || (sawHigh && textIsUtf8(fd, o.CheckBinaries, failed));
    if (failed) {
        row.Message = QStringLiteral("EXCEPTION: ") + errnoText(errno);
        row.Unsearched = true;
        return true;
    }
    row.Hits = hits;
    row.FirstHit = describeHit(fd, firstLine, firstLineStart, firstAt, utf8, o.CheckBinaries, failed);
    if (failed) {
        row.Message = QStringLiteral("EXCEPTION: ") + errnoText(errno);
        row.Unsearched = true;
    }
    return true;
}

// Every other search (regular expressions, patterns beyond ASCII): the file's lines one by one,
// decoded as the editor would decode the whole file.
bool TSearchFiles::searchLines(int fd, const TFindOptions& o, const std::atomic_bool& stop, TFindRow& row) {
    unsigned char head[3] = {0, 0, 0};
    const bool bom = ::pread(fd, head, 3, 0) == 3 && head[0] == 0xEF && head[1] == 0xBB && head[2] == 0xBF;
    bool failed = false;
    const bool utf8 = bom || textIsUtf8(fd, o.CheckBinaries, failed);
    if (failed) {
        row.Message = QStringLiteral("EXCEPTION: ") + errnoText(errno);
        row.Unsearched = true;
        return true;
    }
    QStringDecoder cp1252("windows-1252", QStringDecoder::Flag::Stateless);
    TSearch search;
    search.SetStopFlag(&stop);
    search.SetSearchText(o.Text);
    search.SetCaseSensitive(o.CaseSensitive);
    search.SetWholeWords(o.WholeWords);
    search.SetRegExpr(o.RegExpr);
    search.BeginLines(true);

    std::unique_ptr<unsigned char[]> storage(new unsigned char[BlockSize]);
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
        const ssize_t n = readFull(fd, storage.get(), BlockSize);
        if (n < 0) {
            row.Message = QStringLiteral("EXCEPTION: ") + errnoText(errno);
            row.Unsearched = true;
            return true;
        }
        if (n == 0)
            break;
        unsigned char* const b = storage.get();
        size_t len = static_cast<size_t>(n);
        bool textEnd = false;
        if (void* z = std::memchr(b, 0, len)) {
            if (!o.CheckBinaries) {
                len = static_cast<size_t>(static_cast<unsigned char*>(z) - b);
                textEnd = true;
            } else if (o.SkipBinaries) {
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
