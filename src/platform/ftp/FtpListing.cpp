/*
 * Turns the raw bytes of an FTP folder listing into entries with name, size, time and kind, and
 * puts such entries into name order. ParseMlsd and ParseList hand the reply to one shared loop,
 * which cuts it into lines, decodes each, lets the matching line parser read it, and then adds the
 * name's bytes and drops unsafe names. A line parser called directly does neither of these last
 * two steps, so its caller gets an empty raw and an unchecked name. Malformed lines are skipped,
 * so one bad line does not cost the rest of the listing.
 */
#include "platform/ftp/FtpListing.h"

#include "qfUnits/qfCodec.h"

#include <QRegularExpression>
#include <QStringDecoder>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace FtpListing {

bool IsSafeName(QStringView name) {
    if (name.isEmpty() || name == u"." || name == u"..")
        return false;
    for (QChar c : name) {
        const char16_t u = c.unicode();
        if (u == u'/' || u == u'\\' || u == 0 || u == u'\r' || u == u'\n')
            return false;
    }
    return true;
}

QString Printable(QStringView name) {
    QString out;
    out.reserve(name.size());
    for (QChar c : name) {
        const char16_t u = c.unicode();
        // CR, LF and NUL also lie below 0x20, so they must be tested before the general range.
        // Escape, 0x1B, comes out as \x1b.
        if (u == u'\r')
            out += QLatin1String("\\r");
        else if (u == u'\n')
            out += QLatin1String("\\n");
        else if (u == 0)
            out += QLatin1String("\\0");
        else if (u < 0x20 || u == 0x7F)
            out += QStringLiteral("\\x%1").arg(int(u), 2, 16, QLatin1Char('0'));
        else
            out += c;
    }
    return out;
}

QString Visible(QStringView name) {
    QString out;
    out.reserve(name.size());
    for (QChar c : name) {
        const char16_t u = c.unicode();
        // Embeddings and overrides, isolates, then the single marks. The code is padded to four
        // digits, so 0x061C reads <U+061C>.
        const bool bidi = (u >= 0x202A && u <= 0x202E) || (u >= 0x2066 && u <= 0x2069) || u == 0x200E ||
                          u == 0x200F || u == 0x061C;
        if (bidi)
            out +=
                QStringLiteral("<U+%1>").arg(QString::number(int(u), 16).toUpper().rightJustified(4, u'0'));
        else
            out += c;
    }
    return out;
}

namespace {

// The number of `n` digits at `at`, or -1.
int digits(QStringView v, qsizetype at, int n) {
    // The caller must make sure that `at + n` lies within the text; nothing is checked here.
    int value = 0;
    for (int i = 0; i < n; ++i) {
        const QChar c = v.at(at + i);
        if (c < u'0' || c > u'9')
            return -1;
        value = value * 10 + (c.unicode() - u'0');
    }
    return value;
}

// MLSD times are UTC, "YYYYMMDDHHMMSS" with optional fractions. Read by hand: listings of thousands
// of entries would spend most of their time in the general date parser.
QDateTime mlsdTime(QStringView v) {
    // This length check covers the fixed offsets read below. Whatever follows the 14th character
    // is ignored, which drops the fractions.
    if (v.size() < 14)
        return {};
    const QDate d(digits(v, 0, 4), digits(v, 4, 2), digits(v, 6, 2));
    const QTime t(digits(v, 8, 2), digits(v, 10, 2), digits(v, 12, 2));
    // A month, day or time field out of range, such as second 60, leaves the entry without a time.
    if (!d.isValid() || !t.isValid())
        return {};
    return QDateTime(d, t, Qt::UTC);
}

int monthOf(QStringView m) {
    static const char* const names[] = {"jan", "feb", "mar", "apr", "may", "jun",
                                        "jul", "aug", "sep", "oct", "nov", "dec"};
    for (int i = 0; i < 12; ++i)
        if (m.compare(QLatin1String(names[i]), Qt::CaseInsensitive) == 0)
            return i + 1;
    return 0;
}

// `nameIsRest`: the parser takes the whole rest of the line after its first space as the name (MLSD),
// so a UTF-8 name's bytes are taken from the line as they came instead of encoded again.
template <class Parse>
QList<TFtpEntry> parseAll(const QByteArray& data, QStringList* refused, bool nameIsRest, Parse parse) {
    QList<TFtpEntry> out;
    for (qsizetype from = 0; from < data.size();) {
        qsizetype end = data.indexOf('\n', from);
        // A last line without LF still counts; `from` then passes the end and the loop stops.
        if (end < 0)
            end = data.size();
        QByteArrayView bytes(data.constData() + from, end - from);
        from = end + 1;
        if (bytes.endsWith('\r'))
            bytes.chop(1);
        if (bytes.isEmpty())
            continue;
        // Stateless makes a sequence cut off at the end of the line an error instead of waiting
        // for more bytes, so such a line takes the fallback too.
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        QString text = utf8.decode(bytes);
        const bool isUtf8 = !utf8.hasError();
        if (!isUtf8)
            text = qfCodec::decode(bytes.toByteArray());
        std::optional<TFtpEntry> e = parse(QStringView(text));
        if (!e)
            continue;
        // The parser succeeded, so there is a space, and in UTF-8 the byte 0x20 is never part of a
        // longer character: the first space here is the one the parser split at. LIST names are
        // cut out of the middle of a line and may lose a link target, so their bytes are made from
        // the parsed name again, in the encoding the line was read in.
        if (isUtf8 && nameIsRest)
            e->raw = bytes.sliced(bytes.indexOf(' ') + 1).toByteArray();
        else
            e->raw = isUtf8 ? e->name.toUtf8() : qfCodec::encode(e->name);
        if (!IsSafeName(e->name)) {
            if (refused)
                refused->append(e->name);
            continue;
        }
        out.append(std::move(*e));
    }
    return out;
}

} // namespace

std::optional<TFtpEntry> ParseMlsdLine(QStringView line) {
    // Only the first space separates, so "type=file;size=12; a b" gives the name "a b", and a name
    // may even begin with a space.
    const qsizetype space = line.indexOf(u' ');
    if (space < 0)
        return std::nullopt;
    TFtpEntry e;
    e.name = line.mid(space + 1).toString();
    bool typed = false;
    const QStringView facts = line.left(space);
    for (qsizetype at = 0; at < facts.size();) {
        qsizetype semicolon = facts.indexOf(u';', at);
        if (semicolon < 0)
            semicolon = facts.size();
        const QStringView fact = facts.sliced(at, semicolon - at);
        at = semicolon + 1;
        // The first "=" splits, so "type=OS.unix=slink:/x" has the key "type" and keeps the rest
        // whole as its value. A fact without "=" or with an empty key is skipped.
        const qsizetype eq = fact.indexOf(u'=');
        if (eq <= 0)
            continue;
        const QStringView key = fact.left(eq);
        const QStringView value = fact.mid(eq + 1);
        if (key.compare(u"type", Qt::CaseInsensitive) == 0) {
            typed = true;
            if (value.compare(u"cdir", Qt::CaseInsensitive) == 0 ||
                value.compare(u"pdir", Qt::CaseInsensitive) == 0)
                return std::nullopt;
            if (value.compare(u"dir", Qt::CaseInsensitive) == 0)
                e.isDir = true;
            else if (value.startsWith(u"OS.unix=slink", Qt::CaseInsensitive) ||
                     value.startsWith(u"OS.unix=symlink", Qt::CaseInsensitive))
                e.isLink = true;
        } else if (key.compare(u"size", Qt::CaseInsensitive) == 0 ||
                   key.compare(u"sizd", Qt::CaseInsensitive) == 0) {
            bool ok = false;
            // A size that is no number, is negative or overflows leaves -1, the mark for "not
            // given".
            const qint64 n = value.toLongLong(&ok);
            if (ok && n >= 0)
                e.size = n;
        } else if (key.compare(u"modify", Qt::CaseInsensitive) == 0) {
            e.modified = mlsdTime(value);
        }
    }
    // Without a type fact, text that merely contains a space would pass as an entry.
    if (!typed)
        return std::nullopt;
    return e;
}

std::optional<TFtpEntry> ParseListLine(QStringView line, const QDate& now) {
    // Unix: type and permissions, links, owner, [group,] size, month, day, time or year, name.
    static const QRegularExpression unixRe(QStringLiteral(
        R"(^([-dlcbps])\S{9}\S*\s+\d+\s+(?:\S+\s+){1,2}?(\d+)\s+([A-Za-z]{3})\s+(\d{1,2})\s+(\d{1,2}:\d{2}|\d{4})\s(.*)$)"));
    // DOS: date, time with AM/PM, "<DIR>" or size, name.
    static const QRegularExpression dosRe(QStringLiteral(
        R"(^(\d{2})-(\d{2})-(\d{2}|\d{4})\s+(\d{1,2}):(\d{2})\s*([AaPp][Mm])?\s+(<DIR>|\d+)\s+(.+)$)"));

    const QString s = line.toString();
    // Owner and group are matched as one word first, then two. In "-rw-r--r-- 1 0 0 12 Jan 1 12:00
    // a" the second 0 is tried as the size, but "12" is no month, so the match widens and the size
    // becomes 12.
    if (const QRegularExpressionMatch m = unixRe.match(s); m.hasMatch()) {
        TFtpEntry e;
        const QChar type = m.capturedView(1).at(0);
        e.isDir = type == u'd';
        e.isLink = type == u'l';
        e.size = m.capturedView(2).toLongLong();
        e.name = m.captured(6); // everything after the one blank: a name may begin with blanks
        if (e.isLink) {
            const qsizetype arrow = e.name.indexOf(QLatin1String(" -> "));
            if (arrow >= 0)
                e.name.truncate(arrow);
        }
        const int month = monthOf(m.capturedView(3));
        const int day = m.capturedView(4).toInt();
        const QStringView yt = m.capturedView(5);
        // An unknown month name leaves the time invalid, but the entry itself is kept.
        if (month > 0) {
            if (yt.contains(u':')) {
                const qsizetype colon = yt.indexOf(u':');
                const QTime t(yt.left(colon).toInt(), yt.mid(colon + 1).toInt());
                QDate d(now.year(), month, day);
                // With `now` at 5 January 2024, "Dec 31 23:10" would fall in December 2024 and so
                // becomes 2023. One day ahead is still accepted, as the server's clock may be in a
                // later time zone.
                if (d.isValid() && d > now.addDays(1)) // a time means "within the last year"
                    d = d.addYears(-1);
                // LIST names no time zone, so the time is taken as local, unlike the UTC of MLSD.
                e.modified = QDateTime(d, t);
            } else {
                e.modified = QDateTime(QDate(yt.toInt(), month, day), QTime(0, 0));
            }
        }
        return e;
    }
    if (const QRegularExpressionMatch m = dosRe.match(s); m.hasMatch()) {
        TFtpEntry e;
        int year = m.capturedView(3).toInt();
        // Two digits are split at 70: 69 gives 2069, 70 gives 1970.
        if (m.capturedView(3).size() == 2)
            year += year < 70 ? 2000 : 1900;
        int hour = m.capturedView(4).toInt();
        const QStringView ampm = m.capturedView(6);
        if (!ampm.isEmpty()) {
            // 12 must become 0 before the afternoon is added: 12 AM gives 0, 12 PM gives 12, 1 PM
            // gives 13. Without a suffix the hour is taken as it stands.
            hour %= 12;
            if (ampm.startsWith(u'P', Qt::CaseInsensitive))
                hour += 12;
        }
        e.modified = QDateTime(QDate(year, m.capturedView(1).toInt(), m.capturedView(2).toInt()),
                               QTime(hour, m.capturedView(5).toInt()));
        // A folder keeps size -1 here, while a Unix line gives folders the size it prints.
        if (m.capturedView(7) == u"<DIR>")
            e.isDir = true;
        else
            e.size = m.capturedView(7).toLongLong();
        e.name = m.captured(8);
        return e;
    }
    return std::nullopt;
}

QList<TFtpEntry> ParseMlsd(const QByteArray& data, QStringList* refused) {
    return parseAll(data, refused, true, [](QStringView l) { return ParseMlsdLine(l); });
}

void SortByName(QList<TFtpEntry>& entries) {
    // Each name is folded once, as the case-blind comparison folds it (character by character, and
    // compared in UTF-16 units after): that comparison folds both names anew at every step of the
    // sort, and a folder's names often share long beginnings.
    const qsizetype n = entries.size();
    // The second part is the entry's old position. It decides between equal keys, which keeps
    // their order although std::sort itself is not stable.
    std::vector<std::pair<std::u16string, qsizetype>> keys;
    keys.reserve(size_t(n));
    for (qsizetype i = 0; i < n; ++i) {
        const QString& name = entries[i].name;
        std::u16string key;
        key.reserve(size_t(name.size()));
        for (qsizetype k = 0; k < name.size(); ++k) {
            char32_t c = name[k].unicode();
            // A surrogate pair is folded as one character and `k` skips its second half; a lone
            // surrogate goes through as a single unit.
            if (QChar::isHighSurrogate(c) && k + 1 < name.size() && name[k + 1].isLowSurrogate())
                c = QChar::surrogateToUcs4(char16_t(c), name[++k].unicode());
            c = QChar::toCaseFolded(c);
            if (QChar::requiresSurrogates(c)) {
                key.push_back(QChar::highSurrogate(c));
                key.push_back(QChar::lowSurrogate(c));
            } else {
                key.push_back(char16_t(c));
            }
        }
        keys.emplace_back(std::move(key), i);
    }
    std::sort(keys.begin(), keys.end());
    // The entries follow their keys in place, one cycle of the permutation at a time.
    std::vector<qsizetype> from(static_cast<size_t>(n));
    for (qsizetype i = 0; i < n; ++i)
        from[size_t(i)] = keys[size_t(i)].second;
    // Taking the pointer once detaches a shared list here, not at each access below.
    TFtpEntry* e = entries.data();
    // `from[i]` is the old position of the entry that belongs at `i`. For c, a, b it is 1, 2, 0: c
    // is held, a moves to 0, b to 1, and c fills the gap at 2. Each filled place is set to its own
    // index, so the outer loop passes over it later.
    for (qsizetype i = 0; i < n; ++i) {
        if (from[size_t(i)] == i)
            continue;
        TFtpEntry held = std::move(e[i]);
        qsizetype j = i;
        while (from[size_t(j)] != i) {
            const qsizetype next = from[size_t(j)];
            e[j] = std::move(e[next]);
            from[size_t(j)] = j;
            j = next;
        }
        e[j] = std::move(held);
        from[size_t(j)] = j;
    }
}

QList<TFtpEntry> ParseList(const QByteArray& data, QStringList* refused) {
    // Read once, so that all lines of a reply are dated against the same day even when midnight
    // passes.
    const QDate today = QDate::currentDate();
    return parseAll(data, refused, false, [&today](QStringView l) { return ParseListLine(l, today); });
}

} // namespace FtpListing
