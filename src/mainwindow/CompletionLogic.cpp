/*
 * Computes what choosing a completion entry does to the text and the caret, and breaks the lists'
 * item strings into styled pieces for display. Apply finds the token to replace with TokenStart
 * and splices the insert text into that line. For markup and script kinds the caret travels
 * through splitting and indenting as an embedded control character, which is taken out again at
 * the end. ParseItemMarkup yields styled runs, and PlainItemText joins the same runs into bare
 * text. No function keeps changeable state between calls, so they can be called in any order.
 */
#include "mainwindow/CompletionLogic.h"

#include <algorithm>

namespace Completion {

// Walks left from the caret, which is first clamped into the line. For "a:hov" with column 5 and
// ":" among the end characters the walk stops at 2, just behind the colon.
int TokenStart(const QString& line, int column, const QString& endChars) {
    int i = std::clamp(column, 0, int(line.size()));
    while (i > 0) {
        const QChar c = line.at(i - 1);
        if (c.isSpace() || endChars.contains(c))
            break;
        --i;
    }
    return i;
}

QList<int> FilterByPrefix(const QStringList& inserts, const QString& prefix) {
    QList<int> out;
    out.reserve(inserts.size());
    for (int i = 0; i < inserts.size(); ++i)
        if (inserts.at(i).startsWith(prefix, Qt::CaseInsensitive))
            out << i;
    return out;
}

namespace {

int leadingBlanks(const QString& s) {
    int n = 0;
    while (n < s.size() && (s.at(n) == u' ' || s.at(n) == u'\t'))
        ++n;
    return n;
}

// Keeps the first caret marker as `mark` and drops any further ones, so no marker reaches the text.
QString markFirst(QString s, QChar mark) {
    // The position is taken before the removal. Nothing in front of the first marker is removed,
    // so the index still fits afterwards.
    const qsizetype at = s.indexOf(CaretMarker());
    s.remove(CaretMarker());
    if (at >= 0)
        s.insert(at, mark);
    return s;
}

} // namespace

TEdit Apply(const TEdit& before, const QString& insert, TKind kind, const QString& endChars) {
    TEdit r = before;
    // An empty document gets one empty line first; otherwise the clamp below would have an upper
    // bound of -1, under its lower bound.
    if (r.lines.isEmpty())
        r.lines << QString();
    const int L = std::clamp(r.line, 0, int(r.lines.size()) - 1);
    const QString line = r.lines.at(L);
    const int col = std::clamp(r.column, 0, int(line.size()));
    const int start = TokenStart(line, col, endChars);
    // The token between start and col falls out because neither part contains it. Characters right
    // of the caret stay, even when they continue the same word.
    const QString head = line.left(start);
    const QString tail = line.mid(col);

    if (kind == TKind::Plain) {
        r.lines[L] = head + insert + tail;
        r.line = L;
        r.column = start + int(insert.size());
        return r;
    }

    // A character that never occurs in a text line marks where the caret goes.
    const QChar mark(0x01);
    // Only the first two fields are used; text behind a second bar is dropped.
    const bool hasBar = insert.contains(u'|');
    const QStringList fields = insert.split(u'|');
    QString open = markFirst(fields.value(0), mark);
    QString close = hasBar ? fields.value(1) : QString();
    close.remove(CaretMarker());
    // Replaced in the insert text alone, before head and tail are joined to it, so backslashes
    // already in the document are not turned into line breaks.
    if (kind == TKind::Script) {
        open.replace(u'\\', u'\n');
        close.replace(u'\\', u'\n');
    }
    const bool markerInOpen = open.contains(mark);

    QStringList seg = (head + open).split(u'\n');
    if (!hasBar) {
        // Without a caret marker the caret ends directly behind the inserted text, in front of the
        // tail.
        if (!markerInOpen)
            seg.last() += mark;
        seg.last() += tail;
    } else {
        // The closing part goes on a line of its own, aligned with the tag that was opened (or, in
        // a line without a tag, with the line's indentation); the caret waits on an indented line
        // between the two.
        QString opened = seg.last();
        // The mark must go before the search, or it would count as a column when it stands left of
        // the tag.
        opened.remove(mark);
        const qsizetype lt = opened.indexOf(u'<');
        const int ind = lt >= 0 ? int(lt) : leadingBlanks(opened);
        // With head "  " and insert "<ul>|</ul>" the indentation is 2: the lines become "  <ul>",
        // four blanks plus the tail, and "  </ul>", with the caret at column 4 of the middle line.
        // A marker in the opening part keeps the caret there instead.
        seg << QString(ind + 2, u' ') + (markerInOpen ? QString() : QString(mark)) + tail;
        for (const QString& c : close.split(u'\n'))
            seg << QString(ind, u' ') + c;
    }

    r.lines.removeAt(L);
    for (int i = 0; i < seg.size(); ++i)
        r.lines.insert(L + i, seg.at(i));
    r.line = L;
    r.column = 0;
    // The mark's index becomes the caret column, and removing it from the stored line leaves that
    // column valid, since only text behind it moves.
    for (int i = 0; i < seg.size(); ++i) {
        const qsizetype at = seg.at(i).indexOf(mark);
        if (at >= 0) {
            r.line = L + i;
            r.column = int(at);
            r.lines[L + i].remove(mark);
            break;
        }
    }
    return r;
}

// Text that overflows an int also leaves ok false and so gets the default. " 350 " gives 350.
int IntervalFromSetting(const QString& value) {
    bool ok = false;
    const int v = value.trimmed().toInt(&ok);
    return ok && v > 0 ? v : 200;
}

QString ColorToHtml(const QString& color) {
    static const struct {
        const char* name;
        const char* html;
    } names[] = {
        {"clBlack", "#000000"},  {"clMaroon", "#800000"},  {"clGreen", "#008000"}, {"clOlive", "#808000"},
        {"clNavy", "#000080"},   {"clPurple", "#800080"},  {"clTeal", "#008080"},  {"clGray", "#808080"},
        {"clSilver", "#C0C0C0"}, {"clRed", "#FF0000"},     {"clLime", "#00FF00"},  {"clYellow", "#FFFF00"},
        {"clBlue", "#0000FF"},   {"clFuchsia", "#FF00FF"}, {"clAqua", "#00FFFF"},  {"clWhite", "#FFFFFF"},
        {"clGrey", "#808080"},
    };
    const QString c = color.trimmed();
    for (const auto& n : names)
        if (c.compare(QLatin1String(n.name), Qt::CaseInsensitive) == 0)
            return QString::fromLatin1(n.html);
    if (c.startsWith(u'#') && c.size() == 7)
        return c.toUpper();
    // Six to eight hex digits fit into 32 bits, and bits above the lower 24 are ignored.
    // "$00FF8000" has red 00, green 80 and blue FF, giving "#0080FF".
    if (c.startsWith(u'$') && c.size() >= 7 && c.size() <= 9) {
        bool ok = false;
        const uint v = c.mid(1).toUInt(&ok, 16);
        if (!ok)
            return {};
        // Stored as blue, green, red from the high byte down.
        return QStringLiteral("#%1%2%3")
            .arg(v & 0xFF, 2, 16, QLatin1Char('0'))
            .arg((v >> 8) & 0xFF, 2, 16, QLatin1Char('0'))
            .arg((v >> 16) & 0xFF, 2, 16, QLatin1Char('0'))
            .toUpper();
    }
    return {};
}

QList<TRun> ParseItemMarkup(const QString& item) {
    QList<TRun> runs;
    TRun cur;
    // Clears only the text: colour, style and column stay in cur and apply to the following runs
    // until a command changes them.
    auto flush = [&] {
        if (!cur.text.isEmpty())
            runs << cur;
        cur.text.clear();
    };
    int i = 0;
    const int n = int(item.size());
    while (i < n) {
        const QChar c = item.at(i);
        // A command is a backslash, letters, an opening brace directly behind them and a closing
        // brace somewhere later. If one of these is absent, the backslash is kept as ordinary
        // text.
        if (c == u'\\' && i + 1 < n && item.at(i + 1).isLetter()) {
            int j = i + 1;
            while (j < n && item.at(j).isLetter())
                ++j;
            if (j < n && item.at(j) == u'{') {
                const qsizetype close = item.indexOf(u'}', j);
                if (close >= 0) {
                    const QString cmd = item.mid(i + 1, j - i - 1).toLower();
                    const QString arg = item.mid(j + 1, close - j - 1);
                    // Text collected so far must be stored before the command changes cur, or it
                    // would take on the new style.
                    flush();
                    if (cmd == QLatin1String("color")) {
                        cur.color = arg.trimmed();
                    } else if (cmd == QLatin1String("column")) {
                        cur.column = 1;
                    } else if (cmd == QLatin1String("style")) {
                        // The sign holds for the letters after it, and a letter without a sign
                        // switches on: "+B-I" sets bold and clears italic.
                        bool on = true;
                        for (QChar s : arg) {
                            if (s == u'+')
                                on = true;
                            else if (s == u'-')
                                on = false;
                            else if (s == u'~')
                                on = !on;
                            else if (s.toUpper() == u'B')
                                cur.bold = on;
                            else if (s.toUpper() == u'I')
                                cur.italic = on;
                            else if (s.toUpper() == u'U')
                                cur.underline = on;
                        }
                    }
                    i = int(close) + 1;
                    continue;
                }
            }
        }
        cur.text += c;
        ++i;
    }
    flush();
    return runs;
}

// The blank is added only where the column changes behind existing text, so "tag\column{}div"
// gives "tag div", while a mere style change adds nothing.
QString PlainItemText(const QString& item) {
    QString out;
    int column = 0;
    for (const TRun& r : ParseItemMarkup(item)) {
        if (r.column != column && !out.isEmpty())
            out += u' ';
        column = r.column;
        out += r.text;
    }
    return out;
}

} // namespace Completion
