#include "tools/uFindInFiles.h"

#include "qfUnits/qfMatchPattern.h"
#include "tools/uSynRegSearch.h"

#include <QFile>
#include <QStringDecoder>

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

// Reads a whole regular file; false with `error` set when it cannot.
bool readFile(const QByteArray& path, QByteArray& data, QString& error) {
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) {
        const int err = errno;
        error = QString::fromLocal8Bit(std::strerror(err));
        errno = err;
        return false;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        error = QStringLiteral("not a regular file");
        ::close(fd);
        errno = EINVAL;
        return false;
    }
    data.resize(static_cast<qsizetype>(st.st_size));
    qsizetype got = 0;
    for (;;) {
        if (got == data.size())
            data.resize(got + 65536); // the file grew while reading
        const ssize_t n = ::read(fd, data.data() + got, static_cast<size_t>(data.size() - got));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            const int err = errno;
            error = QString::fromLocal8Bit(std::strerror(err));
            ::close(fd);
            errno = err;
            return false;
        }
        if (n == 0)
            break;
        got += n;
    }
    data.resize(got);
    ::close(fd);
    return true;
}

inline unsigned char foldAscii(unsigned char c) { return c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c + 32) : c; }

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

// Whether `hay` holds `needle` (already in lower case) with ASCII letters compared without case,
// without copying the file to lower it first: 16 places at a time are tested on the needle's first
// and last byte, and only where both fit is the rest compared.
bool containsFolded(const QByteArray& hay, const QByteArray& needle) {
    const auto* h = reinterpret_cast<const unsigned char*>(hay.constData());
    const auto* nd = reinterpret_cast<const unsigned char*>(needle.constData());
    const size_t n = static_cast<size_t>(hay.size()), m = static_cast<size_t>(needle.size());
    if (m == 0)
        return true;
    if (n < m)
        return false;
    size_t pos = 0;
#ifdef __SSE2__
    // Places pos .. pos + 15, while the last byte of the last one (pos + 15 + m - 1) is in the file.
    for (; pos + 15 + m <= n; pos += 16) {
        unsigned bits = foldedMask(h + pos, nd[0]) & foldedMask(h + pos + m - 1, nd[m - 1]);
        while (bits != 0) {
            const size_t at = pos + static_cast<size_t>(__builtin_ctz(bits));
            if (equalFolded(h + at, nd, m))
                return true;
            bits &= bits - 1;
        }
    }
#endif
    for (; pos + m <= n; ++pos)
        if (equalFolded(h + pos, nd, m))
            return true;
    return false;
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
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(bytes);
    if (!utf8.hasError())
        return text;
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

void TSearchFiles::Run(const TFindOptions& o, const std::atomic_bool& stop) {
    m_files = m_folders = m_hits = 0;
    m_masks.clear();
    for (const QString& m : NormaliseMasks(o.Masks).split(u';', Qt::SkipEmptyParts))
        if (!m.trimmed().isEmpty())
            m_masks << m.trimmed();
    m_needle.clear();
    m_needleLower = !o.CaseSensitive;
    if (!o.Text.isEmpty() && !o.RegExpr && isAscii(o.Text) && !o.Text.contains(QChar(7)) &&
        !o.Text.contains(QChar(0))) {
        m_needle = o.Text.toLatin1();
        if (m_needleLower)
            lowerAsciiBytes(m_needle);
    }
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
        if (SearchFile(QFile::decodeName(path), o, stop, row) && OnRow)
            OnRow(row);
    }
    ::closedir(d);
    for (const QByteArray& sub : subdirs)
        walk(sub, o, stop);
}

bool TSearchFiles::SearchFile(const QString& path, const TFindOptions& o, const std::atomic_bool& stop,
                              TFindRow& row) {
    ++m_files;
    row = TFindRow{};
    row.Path = path;
    row.FirstHit = QStringLiteral("0,0:");
    const QByteArray native = QFile::encodeName(path);
    if (o.Text.isEmpty()) {
        struct stat st {};
        if (::lstat(native.constData(), &st) != 0)
            row.Message = QStringLiteral("Datei nicht gefunden.");
        return true;
    }
    QByteArray data;
    QString error;
    if (!readFile(native, data, error)) {
        row.Message =
            errno == ENOENT ? QStringLiteral("Datei nicht gefunden.") : QStringLiteral("EXCEPTION: ") + error;
        return true;
    }
    const qsizetype nul = data.indexOf('\0');
    if (nul >= 0) {
        if (!o.CheckBinaries)
            data.truncate(nul);
        else if (o.SkipBinaries)
            return false;
        else
            data.replace('\0', '\x07');
    }
    if (data.isEmpty())
        return false;
    // Fast path: the pattern's bytes must occur somewhere (ASCII is the same in every encoding read).
    if (!m_needle.isEmpty()) {
        if (m_needleLower) {
            if (!containsFolded(data, m_needle))
                return false;
        } else if (data.indexOf(m_needle) < 0) {
            return false;
        }
    }
    try {
        TSearch search;
        search.SetStopFlag(&stop);
        search.SetSearchText(o.Text);
        search.SetCaseSensitive(o.CaseSensitive);
        search.SetWholeWords(o.WholeWords);
        search.SetRegExpr(o.RegExpr);
        search.SetText(DecodeFileText(data));
        if (!search.Execute())
            return false;
        row.Hits = search.MatchCount();
        const TMatch first = search.GetMatch(0);
        row.FirstHit = QStringLiteral("%1,%2:%3").arg(first.Line).arg(first.Column).arg(first.Text);
        m_hits += row.Hits;
        return true;
    } catch (const ESearchError& e) {
        row.Message = QStringLiteral("EXCEPTION: ") + e.Message();
        return true;
    } catch (const std::exception& e) {
        row.Message = QStringLiteral("EXCEPTION: ") + QString::fromUtf8(e.what());
        return true;
    }
}
