#include "qfUnits/IniStreams.h"

#include "qfUnits/qfCodec.h"

#include <QCollator>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QIODevice>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cmath>
#include <limits>
#include <string>
#include <type_traits>

namespace {

// INI texts are small; anything far beyond this is not one of our files and is not read into memory.
constexpr qint64 kMaxTextBytes = 64 * 1024 * 1024;

// Blank: nothing but blanks and control characters.
bool isBlank(QStringView s) {
    for (QChar c : s)
        if (c.unicode() > ' ')
            return false;
    return true;
}

bool isComment(QStringView s) {
    return !s.isEmpty() && s[0] == QLatin1Char(';');
}

bool sameText(QStringView a, QStringView b) {
    return a.size() == b.size() && a.compare(b, Qt::CaseInsensitive) == 0;
}

// The key name of a line: the text before the first "="; empty for a line without one.
QStringView keyNameOf(QStringView line) {
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    return eq < 0 ? QStringView() : line.left(eq);
}

bool isHeaderOf(const QString& line, const QString& name) {
    return line.size() == name.size() + 2 && line.front() == QLatin1Char('[') &&
           line.back() == QLatin1Char(']') && sameText(QStringView(line).mid(1, name.size()), name);
}

// Removes leading and trailing blanks and control characters.
QString trimBlanks(const QString& s) {
    qsizetype b = 0, e = s.size();
    while (b < e && s[b].unicode() <= ' ')
        ++b;
    while (e > b && s[e - 1].unicode() <= ' ')
        --e;
    return (b == 0 && e == s.size()) ? s : s.mid(b, e - b);
}

// A line break inside a section name, key or value would add lines of its own to the text; it is
// stored as two TABs instead, the form multi-line values use.
QString withoutBreaks(const QString& s) {
    if (!s.contains(QLatin1Char('\r')) && !s.contains(QLatin1Char('\n')))
        return s;
    QString r = s;
    r.replace(QLatin1String("\r\n"), QLatin1String("\t\t"));
    r.replace(QLatin1Char('\r'), QLatin1String("\t\t"));
    r.replace(QLatin1Char('\n'), QLatin1String("\t\t"));
    return r;
}

// Integer text as the class library reads it: leading blanks, an optional sign, decimal digits or
// hexadecimal after "$" or "0x" (hexadecimal may use the full unsigned range and wraps). Nothing may
// follow the digits; a value out of range is not a number.
template <typename T> bool parseInteger(QStringView s, T& out) {
    using U = std::make_unsigned_t<T>;
    const qsizetype n = s.size();
    qsizetype i = 0;
    while (i < n && (s[i] == QLatin1Char(' ') || s[i] == QLatin1Char('\t')))
        ++i;
    bool neg = false;
    if (i < n && (s[i] == QLatin1Char('+') || s[i] == QLatin1Char('-'))) {
        neg = s[i] == QLatin1Char('-');
        ++i;
    }
    unsigned base = 10;
    if (i < n && s[i] == QLatin1Char('$')) {
        base = 16;
        ++i;
    } else if (i + 1 < n && s[i] == QLatin1Char('0') &&
               (s[i + 1] == QLatin1Char('x') || s[i + 1] == QLatin1Char('X'))) {
        base = 16;
        i += 2;
    }
    if (i >= n)
        return false;
    const U limit = base == 16 ? std::numeric_limits<U>::max()
                    : neg      ? U(std::numeric_limits<T>::max()) + 1
                               : U(std::numeric_limits<T>::max());
    U v = 0;
    for (; i < n; ++i) {
        const char16_t c = s[i].unicode();
        unsigned d;
        if (c >= '0' && c <= '9')
            d = c - '0';
        else if (base == 16 && c >= 'a' && c <= 'f')
            d = c - 'a' + 10;
        else if (base == 16 && c >= 'A' && c <= 'F')
            d = c - 'A' + 10;
        else
            return false;
        if (v > (limit - d) / base)
            return false;
        v = v * base + d;
    }
    out = static_cast<T>(neg ? U(0) - v : v); // modular conversion, well defined since C++20
    return true;
}

} // namespace

// ---------------------------------------------------------------------------------------------------
// TIniLines

quint64 TIniLines::nextRevision() {
    static std::atomic<quint64> counter{1};
    return counter.fetch_add(1, std::memory_order_relaxed);
}

TIniLines& TIniLines::operator=(const TIniLines& other) {
    if (this != &other) {
        m_lines = other.m_lines;
        changed();
    }
    return *this;
}

TIniLines& TIniLines::operator=(const QStringList& lines) {
    m_lines = lines;
    changed();
    return *this;
}

QString TIniLines::text() const {
    qsizetype total = 0;
    for (const QString& l : m_lines)
        total += l.size() + 2;
    QString t;
    t.reserve(total);
    for (const QString& l : m_lines) {
        t += l;
        t += QLatin1String("\r\n");
    }
    return t;
}

void TIniLines::clear() {
    m_lines.clear();
    changed();
}

void TIniLines::setText(const QString& text) {
    m_lines = qfCodec::splitLines(text);
    changed();
}

void TIniLines::append(const QString& line) {
    m_lines.append(line);
    changed();
}

void TIniLines::append(const QStringList& lines) {
    m_lines.append(lines);
    changed();
}

void TIniLines::insert(qsizetype i, const QString& line) {
    m_lines.insert(i, line);
    changed();
}

void TIniLines::replace(qsizetype i, const QString& line) {
    m_lines.replace(i, line);
    changed();
}

void TIniLines::removeAt(qsizetype i) {
    m_lines.removeAt(i);
    changed();
}

void TIniLines::remove(qsizetype i, qsizetype n) {
    m_lines.remove(i, n);
    changed();
}

// ---------------------------------------------------------------------------------------------------
// Construction and files

TIniStream::TIniStream() = default;

TIniStream::TIniStream(const QString& FileName) {
    LoadFromFile(FileName);
}

std::unique_ptr<TIniStream> TIniStream::Create() {
    return std::make_unique<TIniStream>();
}

std::unique_ptr<TIniStream> TIniStream::CreateFromFile(const QString& FileName) {
    return std::make_unique<TIniStream>(FileName);
}

TIniStream::~TIniStream() = default;

bool TIniStream::IsSectionLine(const QString& line) {
    return line.size() > 1 && line.front() == QLatin1Char('[') && line.back() == QLatin1Char(']');
}

void TIniStream::readLines(const QByteArray& bytes) {
    Lines.setText(qfCodec::decodeOwn(bytes));
}

namespace {

// Reads what the device still holds, up to one byte beyond `limit` (so that an oversized source can
// be told apart). QIODevice::read(limit) would reserve the whole limit up front on every call; here
// the buffer is sized from what the device reports, and a sequential device is read in chunks.
QByteArray readBounded(QIODevice& dev, qint64 limit) {
    QByteArray out;
    if (!dev.isSequential()) {
        const qint64 left = std::max<qint64>(0, dev.size() - dev.pos());
        out.reserve(qsizetype(std::min(left, limit) + 1));
    }
    constexpr qint64 kChunk = 64 * 1024;
    for (;;) {
        const qint64 want = std::min(kChunk, limit + 1 - qint64(out.size()));
        if (want <= 0)
            break;
        const qsizetype at = out.size();
        out.resize(at + qsizetype(want));
        const qint64 got = dev.read(out.data() + at, want);
        out.resize(at + qsizetype(std::max<qint64>(got, 0)));
        if (got <= 0)
            break;
    }
    return out;
}

} // namespace

bool TIniStream::LoadFromFile(const QString& FileName) {
    dropCache();
    const QFileInfo info(FileName);
    if (!info.isFile() || info.size() > kMaxTextBytes)
        return false;
    // Read at most one byte beyond the limit, so a file that grew meanwhile still cannot flood memory.
    QByteArray bytes;
    if (!qfCodec::readFileBytes(FileName, kMaxTextBytes, bytes) || bytes.size() > kMaxTextBytes)
        return false;
    readLines(bytes);
    return true;
}

void TIniStream::SaveToFile(const QString& FileName) const {
    QString error;
    if (!qfCodec::writeTextFile(FileName, Lines.text(), true, &error))
        throw EIniFCreateError(QStringLiteral("Cannot create file \"%1\". %2").arg(FileName, error));
}

bool TIniStream::LoadFromStream(QIODevice& Stream) {
    dropCache();
    const QByteArray bytes = readBounded(Stream, kMaxTextBytes);
    if (bytes.size() > kMaxTextBytes)
        return false;
    readLines(bytes);
    return true;
}

void TIniStream::SaveToStream(QIODevice& Stream) const {
    const QByteArray bytes = qfCodec::encodeOwn(qfCodec::toCrLf(Lines.text()));
    if (Stream.write(bytes) != bytes.size())
        throw EIniFCreateError(QStringLiteral("Stream write error. %1").arg(Stream.errorString()));
}

// ---------------------------------------------------------------------------------------------------
// Section cache and lookups

void TIniStream::dropCache() const {
    m_cache.taken = false;
}

qsizetype TIniStream::findSection(const QString& Section) const {
    const qsizetype n = Lines.count();
    // Between edits every lookup would scan the text again; from the second lookup at one revision on,
    // an index of the headers answers instead. Edits in between keep to the plain scan, which stops at
    // the first match and costs no more than building the index would.
    if (m_lookupRevision != Lines.revision()) {
        m_lookupRevision = Lines.revision();
        m_lookupsAtRevision = 0;
    }
    if (++m_lookupsAtRevision >= 2) {
        if (!m_indexValid || m_indexRevision != Lines.revision()) {
            m_headerIndex.clear();
            for (qsizetype i = 0; i < n; ++i) {
                const QString& line = Lines[i];
                if (IsSectionLine(line)) {
                    const QString key = QStringView(line).mid(1, line.size() - 2).toString().toCaseFolded();
                    m_headerIndex.insert(key, std::min(m_headerIndex.value(key, i), i));
                }
            }
            m_indexRevision = Lines.revision();
            m_indexValid = true;
        }
        const auto it = m_headerIndex.constFind(Section.toCaseFolded());
        if (it != m_headerIndex.constEnd() && isHeaderOf(Lines[*it], Section))
            return *it;
    }
    for (qsizetype i = 0; i < n; ++i)
        if (isHeaderOf(Lines[i], Section))
            return i;
    return -1;
}

qsizetype TIniStream::sectionLimit(qsizetype header) const {
    const qsizetype n = Lines.count();
    qsizetype i = header + 1;
    while (i < n && !IsSectionLine(Lines[i]))
        ++i;
    return i;
}

// The section as the key operations see it. The copy is reused only while its name matches exactly
// and Lines has not changed since it was taken; any change of Lines, through the store or directly,
// advances the revision and makes the next call take the section afresh.
const TIniStream::SectionCache& TIniStream::section(const QString& Section) const {
    if (m_cache.taken && m_cache.revision == Lines.revision() && m_cache.name == Section)
        return m_cache;
    m_cache.name = Section;
    m_cache.taken = true;
    m_cache.revision = Lines.revision();
    m_cache.header = findSection(Section);
    m_cache.count = 0;
    if (m_cache.header >= 0) {
        qsizetype last = sectionLimit(m_cache.header) - 1;
        while (last > m_cache.header && isBlank(Lines[last]))
            --last;
        m_cache.count = last - m_cache.header + 1;
    }
    return m_cache;
}

qsizetype TIniStream::keyLine(const SectionCache& c, const QString& Key) const {
    if (c.header < 0)
        return -1;
    const qsizetype end = c.header + c.count;
    for (qsizetype i = c.header + 1; i < end; ++i) {
        const QString& line = Lines[i];
        if (isComment(line))
            continue;
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq >= 0 && sameText(QStringView(line).left(eq), Key))
            return i;
    }
    return -1;
}

int TIniStream::SectionStart(const QString& Section) const {
    return static_cast<int>(section(Section).header);
}

int TIniStream::SectionEnd(const QString& Section) const {
    const SectionCache& c = section(Section);
    return c.header < 0 ? -1 : static_cast<int>(c.header + c.count);
}

int TIniStream::SectionCount() const {
    int n = 0;
    for (const QString& line : Lines)
        if (IsSectionLine(line))
            ++n;
    return n;
}

bool TIniStream::SectionExists(const QString& Section) const {
    return section(Section).header >= 0;
}

bool TIniStream::KeyExists(const QString& Section, const QString& Key) const {
    return keyLine(section(Section), Key) >= 0;
}

bool TIniStream::ValueExists(const QString& Section, const QString& Key) const {
    return !ReadString(Section, Key, QString()).isEmpty();
}

// ---------------------------------------------------------------------------------------------------
// Listings

void TIniStream::ReadSections(QStringList& Strings) const {
    Strings.clear();
    for (const QString& line : Lines)
        if (IsSectionLine(line))
            Strings.append(line.mid(1, line.size() - 2));
}

void TIniStream::ReadSection(const QString& Section, QStringList& Strings) const {
    Strings.clear();
    const SectionCache& c = section(Section);
    for (qsizetype i = c.header + 1; c.header >= 0 && i < c.header + c.count; ++i)
        if (!isBlank(Lines[i]))
            Strings.append(keyNameOf(Lines[i]).toString());
}

void TIniStream::ReadSectionEx(const QString& Section, QStringList& Strings) const {
    Strings.clear();
    const SectionCache& c = section(Section);
    for (qsizetype i = c.header + 1; c.header >= 0 && i < c.header + c.count; ++i)
        if (!isBlank(Lines[i]) && !isComment(Lines[i]))
            Strings.append(keyNameOf(Lines[i]).toString());
}

void TIniStream::ReadSectionComments(const QString& Section, QStringList& Strings) const {
    Strings.clear();
    const SectionCache& c = section(Section);
    for (qsizetype i = c.header + 1; c.header >= 0 && i < c.header + c.count; ++i)
        if (!isBlank(Lines[i]) && isComment(Lines[i]))
            Strings.append(Lines[i]);
}

void TIniStream::ReadSectionValues(const QString& Section, QStringList& Strings) const {
    Strings.clear();
    const SectionCache& c = section(Section);
    for (qsizetype i = c.header + 1; c.header >= 0 && i < c.header + c.count; ++i)
        Strings.append(Lines[i]);
}

void TIniStream::ReadSectionValuesEx(const QString& Section, QStringList& Strings) const {
    Strings.clear();
    const SectionCache& c = section(Section);
    for (qsizetype i = c.header + 1; c.header >= 0 && i < c.header + c.count; ++i)
        if (!isBlank(Lines[i]) && !isComment(Lines[i]))
            Strings.append(Lines[i]);
}

void TIniStream::ReadSectionValuesOnly(const QString& Section, QStringList& Strings) const {
    Strings.clear();
    const SectionCache& c = section(Section);
    if (c.header < 0)
        return;
    // Each line contributes what ReadString gives for its key name, i.e. the value of the first line
    // of that name. The first lines are indexed once, so a long section is not searched per line.
    QHash<QString, qsizetype> first;
    const qsizetype end = c.header + c.count;
    // Walking backwards leaves the earliest line of each name in the index.
    for (qsizetype i = end - 1; i > c.header; --i) {
        const QString& line = Lines[i];
        if (isComment(line))
            continue;
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq >= 0)
            first.insert(line.left(eq).toCaseFolded(), i);
    }
    for (qsizetype i = c.header + 1; i < end; ++i) {
        const QString& line = Lines[i];
        if (line.size() <= 1 || isComment(line))
            continue;
        const auto it = first.constFind(keyNameOf(line).toString().toCaseFolded());
        if (it == first.constEnd())
            continue;
        const QString& src = Lines[*it];
        const QString value = src.mid(src.indexOf(QLatin1Char('=')) + 1);
        if (!isBlank(value))
            Strings.append(value);
    }
}

// ---------------------------------------------------------------------------------------------------
// Edits

void TIniStream::EraseSection(const QString& Section) {
    const qsizetype header = findSection(Section);
    if (header < 0)
        return;
    Lines.remove(header, sectionLimit(header) - header);
    dropCache();
}

void TIniStream::EraseSectionContent(const QString& Section) {
    const qsizetype header = findSection(Section);
    if (header < 0)
        return;
    const qsizetype limit = sectionLimit(header);
    if (limit > header + 1)
        Lines.remove(header + 1, limit - header - 1);
    dropCache();
}

void TIniStream::DeleteKey(const QString& Section, const QString& Key) {
    const qsizetype i = keyLine(section(Section), Key);
    if (i < 0)
        return;
    Lines.removeAt(i);
    dropCache();
}

QString TIniStream::ReadString(const QString& Section, const QString& Key, const QString& Default) const {
    const qsizetype i = keyLine(section(Section), Key);
    if (i < 0)
        return Default;
    const QString& line = Lines[i];
    return line.mid(line.indexOf(QLatin1Char('=')) + 1);
}

bool TIniStream::WriteString(const QString& Section, const QString& Key, const QString& Value) {
    const QString sec = withoutBreaks(Section);
    const QString key = withoutBreaks(Key);
    // "a=b" would be read back as the key "a", "[x=y]" as a section header and ";x" as a comment.
    if (key.contains(QLatin1Char('=')) || key.startsWith(QLatin1Char('[')) ||
        key.startsWith(QLatin1Char(';')))
        return false;
    const QString value = withoutBreaks(Value);
    const SectionCache& c = section(sec);
    if (c.header < 0) {
        if (Lines.count() > 1 && !Lines.last().isEmpty())
            Lines.append(QString());
        Lines.append(QLatin1Char('[') + sec + QLatin1Char(']'));
        Lines.append(key + QLatin1Char('=') + value);
        dropCache();
        return true;
    }
    const qsizetype i = keyLine(c, key);
    if (i >= 0) {
        // The stored spelling of the name stays; only the value changes.
        const QString& old = Lines[i];
        const qsizetype eq = old.indexOf(QLatin1Char('='));
        if (QStringView(old).mid(eq + 1) == value)
            return true;
        Lines.replace(i, old.left(eq + 1) + value);
    } else {
        Lines.insert(c.header + c.count, key + QLatin1Char('=') + value);
        ++m_cache.count;
    }
    // The cached section has been kept in step with the edit.
    m_cache.revision = Lines.revision();
    return true;
}

// ---------------------------------------------------------------------------------------------------
// Typed values

bool TIniStream::ReadBool(const QString& Section, const QString& Key, bool Default) const {
    const qsizetype i = keyLine(section(Section), Key);
    if (i < 0)
        return Default;
    int v = 0;
    if (!parseInteger(QStringView(Lines[i]).mid(Lines[i].indexOf(QLatin1Char('=')) + 1), v))
        return Default;
    return (v & 0xFF) != 0;
}

bool TIniStream::WriteBool(const QString& Section, const QString& Key, bool Value) {
    return WriteString(Section, Key, Value ? QStringLiteral("1") : QStringLiteral("0"));
}

int TIniStream::ReadInteger(const QString& Section, const QString& Key, int Default) const {
    const qsizetype i = keyLine(section(Section), Key);
    if (i < 0)
        return Default;
    int v = 0;
    return parseInteger(QStringView(Lines[i]).mid(Lines[i].indexOf(QLatin1Char('=')) + 1), v) ? v : Default;
}

bool TIniStream::WriteInteger(const QString& Section, const QString& Key, int Value) {
    return WriteString(Section, Key, QString::number(Value));
}

qint64 TIniStream::ReadInt64(const QString& Section, const QString& Key, qint64 Default) const {
    const qsizetype i = keyLine(section(Section), Key);
    if (i < 0)
        return Default;
    qint64 v = 0;
    return parseInteger(QStringView(Lines[i]).mid(Lines[i].indexOf(QLatin1Char('=')) + 1), v) ? v : Default;
}

bool TIniStream::WriteInt64(const QString& Section, const QString& Key, qint64 Value) {
    return WriteString(Section, Key, QString::number(Value));
}

QString TIniStream::FloatToText(double Value) {
    // One fixed form whatever the locale: "." as decimal point and the shortest digits that read back
    // to the same double; plain notation for the usual magnitudes, exponent form beyond them.
    const double a = std::fabs(Value);
    if (std::isfinite(Value) && (a == 0 || (a >= 1e-4 && a < 1e15)))
        return QString::number(Value, 'f', QLocale::FloatingPointShortest);
    return QString::number(Value, 'g', QLocale::FloatingPointShortest);
}

bool TIniStream::TextToFloat(const QString& Text, double& Value) {
    const QString t = trimBlanks(Text);
    const qsizetype n = t.size();
    if (n == 0 || n > 4096)
        return false;
    std::string ascii;
    ascii.reserve(n);
    qsizetype i = 0;
    bool neg = false;
    if (t[0] == QLatin1Char('+') || t[0] == QLatin1Char('-')) {
        neg = t[0] == QLatin1Char('-');
        ++i;
    }
    const QStringView rest = QStringView(t).mid(i);
    if (rest.compare(QLatin1String("nan"), Qt::CaseInsensitive) == 0) {
        Value = std::numeric_limits<double>::quiet_NaN();
        return true;
    }
    if (rest.compare(QLatin1String("inf"), Qt::CaseInsensitive) == 0 ||
        rest.compare(QLatin1String("infinity"), Qt::CaseInsensitive) == 0) {
        Value = neg ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
        return true;
    }
    if (neg)
        ascii += '-';
    int mantissaDigits = 0;
    bool point = false;
    for (; i < n; ++i) {
        const char16_t c = t[i].unicode();
        if (c >= '0' && c <= '9') {
            ascii += char(c);
            ++mantissaDigits;
        } else if ((c == '.' || c == ',') && !point) {
            ascii += '.';
            point = true;
        } else {
            break;
        }
    }
    if (mantissaDigits == 0)
        return false;
    if (i < n && (t[i] == QLatin1Char('e') || t[i] == QLatin1Char('E'))) {
        ascii += 'e';
        ++i;
        if (i < n && (t[i] == QLatin1Char('+') || t[i] == QLatin1Char('-')))
            ascii += char(t[i++].unicode());
        int expDigits = 0;
        for (; i < n && t[i].unicode() >= '0' && t[i].unicode() <= '9'; ++i, ++expDigits)
            ascii += char(t[i].unicode());
        if (expDigits == 0)
            return false;
    }
    if (i != n)
        return false;
    double v = 0;
    const auto [ptr, ec] = std::from_chars(ascii.data(), ascii.data() + ascii.size(), v);
    if (ptr != ascii.data() + ascii.size())
        return false;
    if (ec == std::errc::result_out_of_range) {
        // Too small to represent is zero; too large is not a number we can keep.
        const auto e = ascii.find('e');
        if (e == std::string::npos || ascii.compare(e + 1, 1, "-") != 0)
            return false;
        v = neg ? -0.0 : 0.0;
    } else if (ec != std::errc()) {
        return false;
    }
    Value = v;
    return true;
}

double TIniStream::StrToFloatTolerant(const QString& Text) {
    double v = 0;
    if (!TextToFloat(Text, v))
        throw EIniConvertError(
            QStringLiteral("'%1' is not a valid floating point value").arg(Text.left(200)));
    return v;
}

double TIniStream::ReadFloat(const QString& Section, const QString& Key, double Default) const {
    const qsizetype i = keyLine(section(Section), Key);
    if (i < 0)
        return Default;
    const QString text = Lines[i].mid(Lines[i].indexOf(QLatin1Char('=')) + 1);
    // An empty value counts as not set, as the class library's reading of floats has it.
    if (isBlank(text))
        return Default;
    return StrToFloatTolerant(text);
}

double TIniStream::ReadFloatEx(const QString& Section, const QString& Key, double Default) const {
    // Both readings take "." and "," alike, so the tolerant one no longer differs from ReadFloat.
    return ReadFloat(Section, Key, Default);
}

bool TIniStream::WriteFloat(const QString& Section, const QString& Key, double Value) {
    return WriteString(Section, Key, FloatToText(Value));
}

namespace {
const QDate kDayZero(1899, 12, 30);
constexpr qint64 kMsPerDay = 86400000;
// 1 January 100 .. 31 December 9999, the range of the class library's dates.
constexpr double kMinDays = -657434;
constexpr double kMaxDays = 2958466;
} // namespace

double TIniStream::DateTimeToDays(const QDateTime& Value) {
    if (!Value.isValid())
        return 0;
    const qint64 day = kDayZero.daysTo(Value.date());
    const double frac = double(Value.time().msecsSinceStartOfDay()) / kMsPerDay;
    // Days before day zero keep the time as a positive fraction: -1.25 is 29 December 1899, 06:00.
    return day < 0 ? double(day) - frac : double(day) + frac;
}

bool TIniStream::DaysToDateTime(double Days, QDateTime& Value) {
    if (!std::isfinite(Days) || Days < kMinDays || Days >= kMaxDays)
        return false;
    qint64 day = static_cast<qint64>(std::trunc(Days));
    qint64 ms = std::llround(std::fabs(Days - double(day)) * kMsPerDay);
    if (ms >= kMsPerDay) {
        ms -= kMsPerDay;
        ++day;
    }
    Value = QDateTime(kDayZero.addDays(day), QTime::fromMSecsSinceStartOfDay(int(ms)));
    return true;
}

QDateTime TIniStream::ReadDate(const QString& Section, const QString& Key, const QDateTime& Default) const {
    const qsizetype i = keyLine(section(Section), Key);
    if (i < 0)
        return Default;
    const QString text = Lines[i].mid(Lines[i].indexOf(QLatin1Char('=')) + 1);
    if (isBlank(text))
        return Default;
    QDateTime v;
    if (!DaysToDateTime(StrToFloatTolerant(text), v))
        throw EIniConvertError(QStringLiteral("'%1' is not a valid date").arg(text.left(200)));
    return v;
}

bool TIniStream::WriteDate(const QString& Section, const QString& Key, const QDateTime& Value) {
    return WriteFloat(Section, Key, DateTimeToDays(Value));
}

bool TIniStream::WriteStrings(const QString& Section, const QString& Key, const QStringList* Strings) {
    if (!Strings)
        return false;
    QString text;
    for (const QString& line : *Strings) {
        text += line;
        text += QLatin1String("\r\n");
    }
    // CR LF -> two TABs here; breaks inside single entries are turned the same way by WriteString.
    text.replace(QLatin1String("\r\n"), QLatin1String("\t\t"));
    return WriteString(Section, Key, text);
}

bool TIniStream::WriteStrings(const QString& Section, const QString& Key, const QStringList& Strings) {
    return WriteStrings(Section, Key, &Strings);
}

bool TIniStream::ReadStrings(const QString& Section, const QString& Key, QStringList* Strings) const {
    if (!Strings || !KeyExists(Section, Key))
        return false;
    QString text = ReadString(Section, Key, QString());
    text.replace(QLatin1String("\t\t"), QLatin1String("\r\n"));
    *Strings = qfCodec::splitLines(text);
    return true;
}

bool TIniStream::ReadStrings(const QString& Section, const QString& Key, QStringList& Strings) const {
    return ReadStrings(Section, Key, &Strings);
}

// ---------------------------------------------------------------------------------------------------
// Tidy

void TIniStream::Tidy(bool SortSections, bool SortKeys, bool DropBlankLines, bool DropComments,
                      bool TrimLines, bool NoBlankBetweenSections) {
    dropCache();
    struct Block {
        QString name;
        QStringList lines;
    };
    // Every header line starts a block of its own, so a section name that occurs twice keeps both
    // sections' lines; lines before the first header form a leading block that is never sorted.
    const qsizetype n = Lines.count();
    auto takeBlock = [&](qsizetype from, qsizetype limit) {
        qsizetype last = limit - 1;
        while (last >= from && isBlank(Lines[last]))
            --last;
        QStringList b;
        b.reserve(last - from + 1);
        for (qsizetype i = from; i <= last; ++i)
            b.append(Lines[i]);
        return b;
    };
    qsizetype firstHeader = 0;
    while (firstHeader < n && !IsSectionLine(Lines[firstHeader]))
        ++firstHeader;
    QStringList preamble = takeBlock(0, firstHeader);
    std::vector<Block> blocks;
    for (qsizetype h = firstHeader; h < n;) {
        const qsizetype limit = sectionLimit(h);
        blocks.push_back({Lines[h].mid(1, Lines[h].size() - 2), takeBlock(h, limit)});
        h = limit;
    }

    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    auto less = [&](const QString& a, const QString& b) { return collator.compare(a, b) < 0; };
    if (SortSections)
        std::stable_sort(blocks.begin(), blocks.end(),
                         [&](const Block& a, const Block& b) { return less(a.name, b.name); });

    auto clean = [&](QStringList& b) {
        for (qsizetype j = 0; j < b.size();) {
            if (TrimLines)
                b[j] = trimBlanks(b[j]);
            if ((DropBlankLines && isBlank(b[j])) || (DropComments && isComment(b[j])))
                b.removeAt(j);
            else
                ++j;
        }
    };

    QStringList result;
    result.reserve(n);
    clean(preamble);
    if (!preamble.isEmpty()) {
        result.append(preamble);
        if (!NoBlankBetweenSections && !blocks.empty())
            result.append(QString());
    }
    for (size_t k = 0; k < blocks.size(); ++k) {
        QStringList& b = blocks[k].lines;
        if (SortKeys && b.size() > 2)
            std::stable_sort(b.begin() + 1, b.end(), less);
        clean(b);
        result.append(b);
        if (!NoBlankBetweenSections && k + 1 < blocks.size())
            result.append(QString());
    }
    Lines = result;
}

bool LoadIniForRewrite(TIniStream& ini, const QString& path, QString* why) {
    const QFileInfo info(path);
    if (!info.exists() && !info.isSymLink())
        return true;
    if (ini.LoadFromFile(path))
        return true;
    if (why) {
        QByteArray probe;
        QString error;
        if (!info.isFile())
            *why = QStringLiteral("not a file");
        else if (info.size() > kMaxTextBytes)
            *why = QStringLiteral("larger than %1 bytes").arg(kMaxTextBytes);
        else if (!qfCodec::readFileBytes(path, 1, probe, &error))
            *why = error;
        else
            *why = QStringLiteral("cannot be read whole");
    }
    return false;
}
