/*
 * Computes the results of editing commands on plain strings: case, sorting, comments, HTML
 * characters, code page conversion, indentation, undo labels and word counts. Commands that change
 * text return a new string and leave their input alone. The character commands build on
 * mapCodePoints, the indent commands on eachLine, and both counting functions on tally, so that
 * UTF-8 bytes and UTF-16 text are counted by the same rules. CommentText and UncommentText are
 * tied by the highlighter number, and UndoStepsFor works on the list from BuildUndoList. The
 * shared tables are constant.
 */
#include "mainwindow/EditCommands.h"

#include "qfUnits/qfBusyCursor.h"

#include <QCollator>
#include <QLocale>
#include <QStringDecoder>
#include <QStringEncoder>

#include <algorithm>
#include <array>
#include <span>

namespace EditCommands {

namespace {

// Maps every code point through `map`; a result of another length keeps the original.
template <typename Map> QString mapCodePoints(const QString& text, Map map) {
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size();) {
        // A surrogate pair is handed over whole, because its halves have no case of their own; a
        // lone surrogate goes through as a single unit.
        const qsizetype len =
            (text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) ? 2 : 1;
        const QString one = text.mid(i, len);
        const QString mapped = map(one);
        // Keeps the text's length unchanged: "ß" has the capital form "SS", two units instead of
        // one, and therefore stays "ß".
        out += mapped.size() == one.size() ? mapped : one;
        i += len;
    }
    return out;
}

// CapitalizeWords writes the result back into one position, so a capital form longer than one unit
// cannot be used and the character is returned as it was.
QChar upperOf(QChar c) {
    const QString s = QLocale().toUpper(QString(c));
    return s.size() == 1 ? s.at(0) : c;
}

QChar lowerOf(QChar c) {
    const QString s = QLocale().toLower(QString(c));
    return s.size() == 1 ? s.at(0) : c;
}

} // namespace

QString UpperCase(const QString& text) {
    const QLocale locale;
    return mapCodePoints(text, [&](const QString& s) { return locale.toUpper(s); });
}

QString LowerCase(const QString& text) {
    const QLocale locale;
    return mapCodePoints(text, [&](const QString& s) { return locale.toLower(s); });
}

QString ToggleCase(const QString& text) {
    QString out = text;
    for (QChar& c : out)
        c = SwapCaseChar(c);
    return out;
}

// Hyphen, underscore and digits are not in the list, so CapitalizeWords treats "e-mail" as one
// word and makes it "E-mail".
bool IsCapitalizeBreak(QChar c) {
    switch (c.unicode()) {
    case 9:
    case 10:
    case 11:
    case 12:
    case 13:
    case ' ':
    case '!':
    case '"':
    case '\'':
    case '(':
    case ')':
    case ',':
    case '.':
    case '/':
    case ':':
    case ';':
    case '<':
    case '>':
    case '?':
    case '[':
    case '\\':
    case ']':
    case '{':
    case '}':
    case 0x00AB:
    case 0x00BB:
        return true;
    default:
        return false;
    }
}

QString CapitalizeWords(const QString& text) {
    QString s = text;
    const qsizetype n = s.size();
    // The walk of the classic routine, 0-based here.
    qsizetype i = 0;
    // Each character that is no break lower-cases its right neighbour, and each run of breaks
    // upper-cases the character behind it: "heLLO woRLD" becomes "Hello World". The loop ends one
    // short of the end because it writes to i + 1.
    while (i < n - 1) {
        if (IsCapitalizeBreak(s.at(i))) {
            qsizetype j = i;
            while (j < n && IsCapitalizeBreak(s.at(j)))
                ++j;
            // Only breaks were left, so there is no further word to capitalize.
            if (j >= n)
                break;
            s[j] = upperOf(s.at(j));
            i = j;
        } else {
            s[i + 1] = lowerOf(s.at(i + 1));
            ++i;
        }
    }
    // The walk changes a character only by way of the one before it, so the first character needs
    // its own step.
    if (n > 0 && s.at(0).isLower())
        s[0] = upperOf(s.at(0));
    return s;
}

QString ReverseText(const QString& text) {
    QString out;
    out.reserve(text.size());
    // Reverse by code points so a surrogate pair stays a valid character.
    for (qsizetype i = text.size(); i > 0;) {
        if (i >= 2 && text.at(i - 1).isLowSurrogate() && text.at(i - 2).isHighSurrogate()) {
            out += text.at(i - 2);
            out += text.at(i - 1);
            i -= 2;
        } else {
            out += text.at(--i);
        }
    }
    // Reversing turns each CR LF into LF CR, which is swapped back here: "ab\r\nc" first becomes
    // "c\n\rba" and then "c\r\nba".
    out.replace(QLatin1String("\n\r"), QLatin1String("\r\n"));
    return out;
}

// CR, LF and CR LF each end one line. A break at the very end opens no further line, so
// "a\r\n\r\nb\n" gives "a", "" and "b", and empty text gives an empty list.
QStringList SplitLines(const QString& text) {
    QStringList lines;
    qsizetype start = 0;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        if (c == u'\r' || c == u'\n') {
            lines << text.mid(start, i - start);
            if (c == u'\r' && i + 1 < n && text.at(i + 1) == u'\n')
                ++i;
            start = i + 1;
        }
    }
    if (start < n)
        lines << text.mid(start);
    return lines;
}

// An empty name means German; any name other than "deutsch", unknown ones included, gets US
// English.
QLocale UiLocale(const QString& languageName) {
    if (languageName.isEmpty() || languageName.compare(QLatin1String("deutsch"), Qt::CaseInsensitive) == 0)
        return QLocale(QLocale::German, QLocale::Germany);
    return QLocale(QLocale::English, QLocale::UnitedStates);
}

QString TimeText(const QTime& time, const QLocale& locale) {
    // The long form without its zone letters ("t" .. "tttt", outside quoted text).
    const QString format = locale.timeFormat(QLocale::LongFormat);
    QString out;
    bool quoted = false;
    for (qsizetype i = 0; i < format.size(); ++i) {
        const QChar c = format.at(i);
        // The quote is still copied, so literal text reaches toString quoted. A doubled quote
        // toggles twice and leaves the state as it was.
        if (c == u'\'')
            quoted = !quoted;
        if (!quoted && c == u't')
            continue;
        out += c;
    }
    // Dropping the zone letters can leave a blank at the end, which the trim removes: "HH:mm:ss
    // tttt" becomes "HH:mm:ss".
    return locale.toString(time, out.trimmed());
}

QString SortLines(const QString& text, const QLocale& locale) {
    QStringList lines = SplitLines(text);
    // Case-folded first: not every collation backend honours case insensitivity. The collation is
    // the program language's, whatever the process's locale says (LANG=C would sort by code point).
    QCollator collator(locale);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    // Pairs the folded key with the untouched line, so folding affects the order but not the text
    // returned.
    QList<std::pair<QString, QString>> keyed;
    keyed.reserve(lines.size());
    for (const QString& l : lines)
        keyed.append({l.toCaseFolded(), l});
    // Stable, so lines that differ only in case keep their order: "b", "A", "a" gives "A", "a",
    // "b".
    std::stable_sort(keyed.begin(), keyed.end(),
                     [&](const auto& a, const auto& b) { return collator.compare(a.first, b.first) < 0; });
    for (qsizetype i = 0; i < keyed.size(); ++i)
        lines[i] = keyed[i].second;
    QString out;
    // Every line gets CR LF, the last one too, whatever breaks the input had.
    for (const QString& l : lines)
        out += l + QLatin1String("\r\n");
    return out;
}

// Removes control characters and line breaks along with blanks, as everything up to code 32
// counts. A no-break space (160) stays.
QString TrimRight(const QString& text) {
    qsizetype end = text.size();
    while (end > 0 && text.at(end - 1).unicode() <= ' ')
        --end;
    return text.left(end);
}

// ---- Comments ----

QString CommentText(int highlighter, const QString& text, bool selection) {
    // The marker goes behind each LF, which also suits CR LF text: "a\nb" with "# " becomes "#
    // a\n# b". Text ending in LF gets a marker on the empty last line as well.
    const auto prefixEachLine = [&](const QString& marker) {
        QString body = text;
        body.replace(QLatin1String("\n"), QLatin1String("\n") + marker);
        return marker + body;
    };
    // Where a language has both kinds, a selection gets the block form, since a line comment would
    // cover only its first line. CSS, HTML and XML have no line comment here and use the block
    // form either way.
    switch (highlighter) {
    case 1: // Assembler
        return selection ? prefixEachLine(QStringLiteral("; ")) : QStringLiteral("; ") + text;
    case 2:
    case 6:
    case 7:
    case 10:
    case 11: // C, Java, JavaScript, PHP
        return selection ? QStringLiteral("/* ") + text + QStringLiteral(" */")
                         : QStringLiteral("// ") + text;
    case 3: // CSS
        return QStringLiteral("/* ") + text + QStringLiteral(" */");
    case 4:
    case 14: // HTML, XML
        return QStringLiteral("<!-- ") + text + QStringLiteral(" -->");
    case 5: // INI
        return selection ? prefixEachLine(QStringLiteral("; ")) : QStringLiteral("; ") + text;
    case 8: // Pascal
        return selection ? QStringLiteral("(* ") + text + QStringLiteral(" *)")
                         : QStringLiteral("// ") + text;
    case 9:
    case 12: // Perl, Python
        return selection ? prefixEachLine(QStringLiteral("# ")) : QStringLiteral("# ") + text;
    case 13: // SQL
        return selection ? QStringLiteral("/* ") + text + QStringLiteral(" */") : QStringLiteral("# ") + text;
    default:
        return QStringLiteral("// ") + text;
    }
}

std::optional<QString> UncommentText(int highlighter, const QString& text) {
    struct Pair {
        const char* start;
        const char* end;
    };
    // The first matching pair wins, so the spaced marker has to stand before the bare one: with
    // "//" first, "// x" would become " x" instead of "x".
    static const Pair slashes[] = {{"// ", ""}, {"//", ""}};
    static const Pair semicolon[] = {{"; ", ""}, {";", ""}};
    static const Pair css[] = {{"/* ", " */"}, {"/*", "*/"}};
    // The bare form ending in "//-->" must precede the one ending in "-->", which matches the same
    // text and would leave the slashes behind.
    static const Pair html[] = {{"<!-- ", " //-->"}, {"<!-- ", " -->"}, {"<!--", "//-->"}, {"<!--", "-->"}};
    static const Pair pascal[] = {{"(* ", " *)"}, {"(*", "*)"}, {"{ ", " }"},
                                  {"{", "}"},     {"// ", ""},  {"//", ""}};
    static const Pair hash[] = {{"# ", ""}, {"#", ""}};
    static const Pair sql[] = {{"/* ", " */"}, {"/*", "*/"}, {"# ", ""}, {"#", ""}};
    static const Pair clike[] = {{"/* ", " */"}, {"/*", "*/"}, {"// ", ""}, {"//", ""}};
    std::span<const Pair> pairs;
    // The grouping of numbers has to agree with CommentText, or a comment made there could not be
    // taken off here.
    switch (highlighter) {
    case 1:
    case 5:
        pairs = semicolon;
        break;
    case 3:
        pairs = css;
        break;
    case 4:
    case 14:
        pairs = html;
        break;
    case 8:
        pairs = pascal;
        break;
    case 9:
    case 12:
        pairs = hash;
        break;
    case 13:
        pairs = sql;
        break;
    case 2:
    case 6:
    case 7:
    case 10:
    case 11:
        pairs = clike;
        break;
    default:
        pairs = slashes;
        break;
    }
    for (const Pair& p : pairs) {
        const QString start = QString::fromLatin1(p.start);
        const QString end = QString::fromLatin1(p.end);
        if (!text.startsWith(start))
            continue;
        if (!end.isEmpty() && (!text.endsWith(end) || text.size() < start.size() + end.size()))
            continue;
        return text.mid(start.size(), text.size() - start.size() - end.size());
    }
    return std::nullopt;
}

// ---- HTML characters ----

const QList<TEntityRow>& EntityTable() {
    // The ampersand and the angle brackets have no row, so EntityOf gives an empty string for them
    // and a caller has to deal with them itself.
    static const QList<TEntityRow> table = [] {
        QList<TEntityRow> t;
        t.append({u'"', "&quot;"});
        t.append({u'\u20AC', "&euro;"});
        t.append({u'\u2122', "&trade;"});
        // 161..255 without 173 (soft hyphen) and 182 (pilcrow). 172 is the not sign.
        static const char* const latin1[] = {
            "&iexcl;",  "&cent;",   "&pound;",  "&curren;", "&yen;",    "&brvbar;", "&sect;",   "&uml;",
            "&copy;",   "&ordf;",   "&laquo;",  "&not;",    nullptr,    "&reg;",    "&macr;",   "&deg;",
            "&plusmn;", "&sup2;",   "&sup3;",   "&acute;",  "&micro;",  nullptr,    "&middot;", "&cedil;",
            "&sup1;",   "&ordm;",   "&raquo;",  "&frac14;", "&frac12;", "&frac34;", "&iquest;", "&Agrave;",
            "&Aacute;", "&Acirc;",  "&Atilde;", "&Auml;",   "&Aring;",  "&AElig;",  "&Ccedil;", "&Egrave;",
            "&Eacute;", "&Ecirc;",  "&Euml;",   "&Igrave;", "&Iacute;", "&Icirc;",  "&Iuml;",   "&ETH;",
            "&Ntilde;", "&Ograve;", "&Oacute;", "&Ocirc;",  "&Otilde;", "&Ouml;",   "&times;",  "&Oslash;",
            "&Ugrave;", "&Uacute;", "&Ucirc;",  "&Uuml;",   "&Yacute;", "&THORN;",  "&szlig;",  "&agrave;",
            "&aacute;", "&acirc;",  "&atilde;", "&auml;",   "&aring;",  "&aelig;",  "&ccedil;", "&egrave;",
            "&eacute;", "&ecirc;",  "&euml;",   "&igrave;", "&iacute;", "&icirc;",  "&iuml;",   "&eth;",
            "&ntilde;", "&ograve;", "&oacute;", "&ocirc;",  "&otilde;", "&ouml;",   "&divide;", "&oslash;",
            "&ugrave;", "&uacute;", "&ucirc;",  "&uuml;",   "&yacute;", "&thorn;",  "&yuml;"};
        // The index is the code point minus 161, so the null entries must stay as place holders.
        // "ä" is 228 and finds "&auml;" at index 67.
        for (int c = 161; c <= 255; ++c)
            if (const char* e = latin1[c - 161])
                t.append({static_cast<char16_t>(c), e});
        return t;
    }();
    return table;
}

QString EntityOf(QChar c) {
    // Looked up for every character of a document: a table by code point below 256.
    static const std::array<const char*, 256> low = [] {
        // Starts with all pointers null, and null later means that the character has no entity.
        std::array<const char*, 256> t{};
        for (const TEntityRow& r : EntityTable())
            if (r.ch < 256)
                t[r.ch] = r.entity;
        return t;
    }();
    const char16_t u = c.unicode();
    if (u < 256)
        return low[u] ? QString::fromLatin1(low[u]) : QString();
    // The table ends at 255, so the two rows above that are tested by hand. A further row of that
    // kind in EntityTable needs its own test here.
    if (u == 0x20AC)
        return QStringLiteral("&euro;");
    if (u == 0x2122)
        return QStringLiteral("&trade;");
    return {};
}

QString HexReferences(const QString& text) {
    QString out;
    // Six characters for a reference with two digits, such as "&#xE4;", plus two for the line
    // break after every 80. Longer references merely make the string grow.
    out.reserve(text.size() * 6 + text.size() / 40);
    int inLine = 0;
    const auto add = [&](uint value) {
        out += QLatin1String("&#x");
        QString hex = QString::number(value, 16).toUpper();
        if (hex.size() < 2)
            hex.prepend(QLatin1Char('0'));
        out += hex;
        out += QLatin1Char(';');
        // Counts references, not characters. The break follows the 80th at once, so exactly 80
        // references end with a line break.
        if (++inLine == 80) {
            out += QLatin1String("\r\n");
            inLine = 0;
        }
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        // The code page byte takes precedence; the code point is written only for characters that
        // have no such byte.
        const int byte = CodePageByteOf(c);
        if (byte >= 0) {
            add(static_cast<uint>(byte));
        } else if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            // Both halves make one reference, so U+1F600 becomes "&#x1F600;", and the low half is
            // skipped.
            add(QChar::surrogateToUcs4(c, text.at(i + 1)));
            ++i;
        } else {
            add(c.unicode());
        }
    }
    return out;
}

// ---- Code page conversions ----

QString AnsiToUtf8Bytes(const QString& text) {
    // Shows the UTF-8 bytes as if they were Windows-1252 text: "ä" is encoded as C3 A4 and comes
    // back as "Ã¤". Utf8BytesToAnsi goes the other way.
    QStringDecoder cp1252("windows-1252");
    return cp1252.decode(text.toUtf8());
}

namespace {

// Length of the valid UTF-8 sequence at b[i], 0 when there is none.
qsizetype validUtf8At(const QByteArray& b, qsizetype i) {
    // Plain char may be signed, in which case bytes from 0x80 up would be negative and fail the
    // range tests below.
    const auto u = [&](qsizetype k) { return static_cast<unsigned char>(b.at(k)); };
    const unsigned char c = u(i);
    const qsizetype n = b.size();
    // The bounds test makes a sequence cut off at the end of the data count as invalid instead of
    // being read past the end.
    const auto cont = [&](qsizetype k) { return k < n && (u(k) & 0xC0) == 0x80; };
    if (c < 0x80)
        return 1;
    // C0 and C1 are left out because they could only start overlong forms of ASCII characters.
    if (c >= 0xC2 && c <= 0xDF)
        return cont(i + 1) ? 2 : 0;
    if (c >= 0xE0 && c <= 0xEF) {
        if (!cont(i + 1) || !cont(i + 2))
            return 0;
        const unsigned char c1 = u(i + 1);
        if ((c == 0xE0 && c1 < 0xA0) || (c == 0xED && c1 >= 0xA0))
            return 0; // overlong or surrogate
        return 3;
    }
    if (c >= 0xF0 && c <= 0xF4) {
        if (!cont(i + 1) || !cont(i + 2) || !cont(i + 3))
            return 0;
        const unsigned char c1 = u(i + 1);
        // F0 followed by a byte below 90 would be overlong, and F4 followed by 90 or more would
        // lie beyond U+10FFFF.
        if ((c == 0xF0 && c1 < 0x90) || (c == 0xF4 && c1 >= 0x90))
            return 0;
        return 4;
    }
    return 0;
}

} // namespace

QString Utf8BytesToAnsi(const QString& text) {
    QString out;
    out.reserve(text.size());
    QStringDecoder cp1252("windows-1252");
    QByteArray run; // bytes of the code-page characters not yet converted
    const auto flush = [&] {
        // Valid sequences become their character, and other bytes are decoded singly. "Ã¤" gives
        // C3 A4 and so "ä", while a lone "ä" gives E4, which is no valid sequence, and stays "ä".
        // Text that was right already thus survives next to converted text.
        for (qsizetype i = 0; i < run.size();) {
            const qsizetype len = validUtf8At(run, i);
            if (len > 0) {
                out += QString::fromUtf8(run.constData() + i, len);
                i += len;
            } else {
                out += cp1252.decode(run.mid(i, 1));
                ++i;
            }
        }
        run.clear();
    };
    for (QChar c : text) {
        const int byte = CodePageByteOf(c);
        if (byte >= 0) {
            run.append(static_cast<char>(byte));
        } else {
            // The pending bytes come first in the text, so they must be written before this
            // character. It also ends any sequence, as it has no byte to contribute.
            flush();
            out += c;
        }
    }
    // Writes the bytes still waiting when the text ends with code page characters.
    flush();
    return out;
}

// ---- Block indent ----

namespace {

// Applies `f` to every line of `text`, keeping the line breaks as they are.
template <typename F> QString eachLine(const QString& text, F f) {
    QString out;
    qsizetype start = 0;
    const qsizetype n = text.size();
    // Runs up to and including n, so the rest behind the last break is passed to f even when it is
    // empty. Indenting "a\n" with a tab therefore gives "\ta\n\t".
    for (qsizetype i = 0; i <= n; ++i) {
        if (i == n || text.at(i) == u'\r' || text.at(i) == u'\n') {
            out += f(text.mid(start, i - start));
            if (i == n)
                break;
            qsizetype end = i + 1;
            if (text.at(i) == u'\r' && end < n && text.at(end) == u'\n')
                ++end;
            out += text.mid(i, end - i);
            // The loop's own increment then lands on the first character of the next line, and the
            // LF of a CR LF is not taken for another break.
            i = end - 1;
            start = end;
        }
    }
    return out;
}

} // namespace

QString IndentLines(const QString& text, int width, bool useTabs) {
    // A width below 1 still gives one blank, so the command has an effect.
    const QString indent = useTabs ? QStringLiteral("\t") : QString(std::max(width, 1), QLatin1Char(' '));
    return eachLine(text, [&](const QString& line) { return indent + line; });
}

QString UnindentLines(const QString& text, int width, int tabWidth) {
    width = std::max(width, 1);
    // With a tab width of 0 tabs would add no columns, and the loop would strip all leading tabs.
    tabWidth = std::max(tabWidth, 1);
    return eachLine(text, [&](const QString& line) {
        int columns = 0;
        qsizetype k = 0;
        // A tab is removed whole even if it goes past the width: with width 2 and tab width 8,
        // "\tx" becomes "x". A line with less indentation loses only what it has.
        while (k < line.size() && columns < width) {
            if (line.at(k) == u' ')
                ++columns;
            else if (line.at(k) == u'\t')
                columns += tabWidth;
            else
                break;
            ++k;
        }
        return line.mid(k);
    });
}

// ---- Undo drop-down ----

QString UndoReasonLabel(int reason) {
    // The position in the array is the reason number, so entries must not be reordered or removed.
    // The texts matter as well: BuildUndoList leaves out labels containing "group" and merges
    // neighbours with equal text, such as reasons 8 and 9.
    static const char* const labels[] = {"Einfügen",
                                         "Hineinkopieren",
                                         "DragDrop Einfügen",
                                         "Löschen am Cursor",
                                         "Löschen",
                                         "Zeilenumbruch",
                                         "Einzug",
                                         "Einzug löschen",
                                         "Einfaches Löschen",
                                         "Einfaches Löschen",
                                         "Autovervollst. Start",
                                         "Autovervollst. Ende",
                                         "Einfügen Start",
                                         "Einfügen Ende",
                                         "Special1 Start",
                                         "Special1 Ende",
                                         "Special2 Start",
                                         "Special2 Ende",
                                         "Cursor",
                                         "Selektierung",
                                         "undefiniert",
                                         "crGroupBreak",
                                         "Alles löschen",
                                         "Leerzeichen"};
    if (reason < 0 || reason >= static_cast<int>(std::size(labels)))
        return {};
    return QString::fromUtf8(labels[reason]);
}

// Each reason adds one step to some entry, so the steps add up to the number of reasons once an
// entry is shown. Reasons 21, 0, 0, 21, 5 give "Einfügen" with 4 steps (one carried, two of its
// own, one left out behind it) and "Zeilenumbruch" with 1.
QList<TUndoListEntry> BuildUndoList(const QList<int>& reasonsRecentFirst) {
    QList<TUndoListEntry> list;
    QString previous;
    int carried = 0; // steps of left-out entries before the first shown one
    for (int reason : reasonsRecentFirst) {
        const QString label = UndoReasonLabel(reason);
        // Left-out reasons do not touch `previous`, so equal labels on both sides of a group break
        // still merge into one entry.
        if (label.toLower().contains(QLatin1String("group")) || label.isEmpty()) {
            if (list.isEmpty())
                ++carried;
            else
                ++list.last().steps;
            continue;
        }
        if (!list.isEmpty() && label == previous) {
            ++list.last().steps;
            continue;
        }
        list.append({label, 1 + carried});
        carried = 0;
        previous = label;
    }
    return list;
}

// Choosing an entry includes everything above it, hence the sum up to and including `index`. A
// negative index gives 0, and one past the end gives the total.
int UndoStepsFor(const QList<TUndoListEntry>& list, int index) {
    int steps = 0;
    for (int i = 0; i <= index && i < list.size(); ++i)
        steps += list.at(i).steps;
    return steps;
}

QString UndoCountLabel(bool redo, int count) {
    return (redo ? QStringLiteral("Wiederherstellen ") : QStringLiteral("Rückgängig ")) +
           QString::number(count) + QLatin1Char(' ') +
           (count == 1 ? QStringLiteral("Aktion") : QStringLiteral("Aktionen"));
}

namespace {

// What CountLineStats asks of a character below 128, looked up instead of asked of QChar (which
// goes through the Unicode tables for every letter): bit 0 letter, bit 1 digit, bit 2 white space.
constexpr unsigned char kLetter = 1, kDigit = 2, kSpace = 4;
constexpr auto kAsciiClass = [] {
    std::array<unsigned char, 128> t{};
    for (int c = 0; c < 128; ++c) {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))
            t[c] = kLetter;
        else if (c >= '0' && c <= '9')
            t[c] = kDigit;
        else if (c == ' ' || (c >= 0x09 && c <= 0x0D))
            t[c] = kSpace;
    }
    return t;
}();

unsigned char charClass(QChar c) {
    const char16_t u = c.unicode();
    if (u < 128)
        return kAsciiClass[u];
    // Unlike the ASCII table, this can set several bits at once, because each property is asked
    // for separately.
    return static_cast<unsigned char>((c.isLetter() ? kLetter : 0) | (c.isDigit() ? kDigit : 0) |
                                      (c.isSpace() ? kSpace : 0));
}

// Counts one character of class `k` into `stats`; a word starts where a word character follows
// anything else.
inline void tally(unsigned char k, bool& previousWordChar, TWordStats& stats) {
    // Letters and digits both belong to words, so "ab1 c" counts 2 words, 1 digit and 1 space. The
    // caller keeps previousWordChar from one character to the next and starts it as false.
    const bool wordChar = (k & (kLetter | kDigit)) != 0;
    if (k & kSpace)
        ++stats.spaces;
    if (k & kDigit)
        ++stats.digits;
    if (wordChar && !previousWordChar)
        ++stats.words;
    previousWordChar = wordChar;
}

} // namespace

// Adds to `stats` without resetting it, so totals build up over many lines. A word never continues
// from one call to the next, as the word state starts afresh.
void CountLineStats(QStringView line, TWordStats& stats) {
    stats.chars += line.size();
    bool previousWordChar = false;
    for (QChar c : line)
        tally(charClass(c), previousWordChar, stats);
}

bool CountUtf8LineStats(QByteArrayView line, TWordStats& stats) {
    // Counted into a local first, so that a line found invalid halfway leaves the caller's totals
    // untouched and can be counted in another way.
    TWordStats s;
    bool previousWordChar = false;
    const auto* p = reinterpret_cast<const unsigned char*>(line.data());
    const auto* const end = p + line.size();
    const auto continuation = [](unsigned char b) { return (b & 0xC0) == 0x80; };
    while (p < end) {
        unsigned char k;
        if (*p < 0x80) {
            k = kAsciiClass[*p++];
            ++s.chars;
        } else {
            // One code point of two to four bytes; overlong forms, surrogates and code points
            // beyond U+10FFFF are no valid UTF-8.
            char32_t cp;
            const unsigned char b = *p;
            // The remaining length is tested before p[1] is read, so a sequence cut off at the end
            // is rejected without reading beyond the line.
            if (b >= 0xC2 && b <= 0xDF && end - p >= 2 && continuation(p[1])) {
                cp = (char32_t(b & 0x1F) << 6) | (p[1] & 0x3F);
                p += 2;
            } else if (b >= 0xE0 && b <= 0xEF && end - p >= 3 && continuation(p[1]) && continuation(p[2]) &&
                       (b != 0xE0 || p[1] >= 0xA0) && (b != 0xED || p[1] < 0xA0)) {
                cp = (char32_t(b & 0x0F) << 12) | (char32_t(p[1] & 0x3F) << 6) | (p[2] & 0x3F);
                p += 3;
            } else if (b >= 0xF0 && b <= 0xF4 && end - p >= 4 && continuation(p[1]) && continuation(p[2]) &&
                       continuation(p[3]) && (b != 0xF0 || p[1] >= 0x90) && (b != 0xF4 || p[1] < 0x90)) {
                cp = (char32_t(b & 0x07) << 18) | (char32_t(p[1] & 0x3F) << 12) |
                     (char32_t(p[2] & 0x3F) << 6) | (p[3] & 0x3F);
                p += 4;
            } else {
                return false;
            }
            if (cp > 0xFFFF) {
                // Two UTF-16 units, each of which QChar takes for neither letter, digit nor space.
                s.chars += 2;
                k = 0;
            } else {
                s.chars += 1;
                k = charClass(QChar(char16_t(cp)));
            }
        }
        tally(k, previousWordChar, s);
    }
    // Reached only when the whole line was valid.
    stats.words += s.words;
    stats.chars += s.chars;
    stats.spaces += s.spaces;
    stats.digits += s.digits;
    return true;
}

bool IsHashColourWord(const QString& word) {
    if (word.size() != 7 || word.at(0) != u'#')
        return false;
    // Characters beyond ASCII are replaced by 'g', which is no hex digit, since isxdigit is
    // defined only for unsigned char values and EOF. "#00ff7F" passes, while the short form "#fff"
    // already fails on its length.
    for (qsizetype i = 1; i < 7; ++i)
        if (!isxdigit(word.at(i).unicode() < 128 ? word.at(i).toLatin1() : 'g'))
            return false;
    return true;
}

} // namespace EditCommands
