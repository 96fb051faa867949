/*
 * Reads the CSS rule, XSL tag or INI section around the caret as names and values, and turns a
 * changed value back into an edit of the text. Finders locate the construct, list functions split
 * it, and the write-backs look the place up again in the text they are given, so nothing is
 * remembered between calls. The CSS and INI write-backs return a TLineEdit for ApplyEdit; the XSL
 * one returns the whole new line. Where the document is held as bytes, CssRuleSpanOf first finds
 * the range of the rule and CssRuleOfSpan decodes just that.
 */
#include "mainwindow/InspectorLogic.h"

#include <QRegularExpression>

#include <algorithm>

namespace Inspector {

void ApplyEdit(QStringList& lines, const TLineEdit& edit) {
    switch (edit.kind) {
    case TLineEdit::Replace:
        if (edit.line >= 0 && edit.line < lines.size())
            lines[edit.line] = edit.text;
        break;
    case TLineEdit::Remove:
        if (edit.line >= 0 && edit.line < lines.size())
            lines.removeAt(edit.line);
        break;
    case TLineEdit::Insert:
        lines.insert(std::clamp(edit.line, 0, int(lines.size())), edit.text);
        break;
    case TLineEdit::None:
        break;
    }
}

// ---- CSS ----------------------------------------------------------------------------------------------

TCssRule CssRuleAt(const TLines& text, int caretLine) {
    TCssRule r;
    if (caretLine < 0 || caretLine >= text.count)
        return r;
    int s = -1;
    // Goes up to the line that opens the rule. "}" is tested before "{", so a caret line that
    // closes a rule yields nothing even if it also opens one: "a { color: red }" on one line is
    // not found.
    for (int i = caretLine; i >= 0; --i) {
        const QString l = text.line(i);
        if (l.contains(u'}'))
            return r;
        if (l.contains(u'{')) {
            s = i;
            break;
        }
    }
    if (s < 0)
        return r;
    int e = -1;
    // Starts below the caret line because the loop above has already shown that line to hold no
    // "}". Another "{" before the "}" means nested or unclosed text, which is not taken as a rule.
    for (int i = caretLine + 1; i < text.count; ++i) {
        const QString l = text.line(i);
        if (l.contains(u'}')) {
            e = i;
            break;
        }
        if (l.contains(u'{'))
            return r;
    }
    // e is still -1 when the text ends without a "}"; s is 0 or more here, so this catches it.
    if (e < s)
        return r;

    const QString first = text.line(s);
    const qsizetype brace = first.indexOf(u'{');
    QString sel = first.left(brace);
    const qsizetype closed = sel.lastIndexOf(u'}');
    if (closed >= 0)
        sel = sel.mid(closed + 1);
    sel = sel.trimmed();
    // A "{" on its own line has its selector on the line above: "h1" followed by "{" gives "h1".
    // Just that one line is looked at, and what stands up to its last "}" belongs to the rule
    // before.
    if (sel.isEmpty() && s > 0) {
        const QString prev = text.line(s - 1);
        const qsizetype pc = prev.lastIndexOf(u'}');
        sel = prev.mid(pc >= 0 ? pc + 1 : 0).trimmed();
    }
    QString body = first.mid(brace);
    // The ";" put before each further line ends a declaration that lacks its own, so "color: red"
    // and "margin: 0" on two lines do not run together. Doubled ";" only make empty fields, which
    // CssDeclarations skips.
    for (int i = s + 1; i <= e; ++i) {
        QString l = text.line(i);
        if (i == e)
            l = l.left(l.indexOf(u'}') + 1);
        body += u';' + l;
    }
    r.found = true;
    r.selector = sel;
    r.body = body;
    r.first = s;
    r.last = e;
    return r;
}

namespace {

// Line scanning in a byte window; offsets are relative to the window.
struct TByteLines {
    // A view without ownership: the bytes must outlive this object. Searching single bytes works
    // for UTF-8, because line breaks and braces are ASCII and do not occur inside a multi-byte
    // character.
    QByteArrayView w;
    // Start of the line holding offset p (p may be the end of the window).
    qsizetype lineStart(qsizetype p) const {
        while (p > 0 && w[p - 1] != '\n' && w[p - 1] != '\r')
            --p;
        return p;
    }
    qsizetype lineEnd(qsizetype p) const {
        while (p < w.size() && w[p] != '\n' && w[p] != '\r')
            ++p;
        return p;
    }
    // Start of the next line after a line ending at `end` (w.size() when there is none).
    qsizetype nextLine(qsizetype end) const {
        // CR LF is stepped over as one break: in "a", CR, LF, "b" the line ending at 1 is followed
        // by the one starting at 3. prevLineEnd goes the same way back, from 3 to 1.
        if (end < w.size() && w[end] == '\r')
            ++end;
        if (end < w.size() && w[end] == '\n')
            ++end;
        return end;
    }
    // End of the line before a line starting at `start` (> 0).
    qsizetype prevLineEnd(qsizetype start) const {
        --start;
        if (w[start] == '\n' && start > 0 && w[start - 1] == '\r')
            --start;
        return start;
    }
    // Both offsets must lie in the window with `from` not above `to`, as sliced() requires.
    bool has(qsizetype from, qsizetype to, char c) const { return w.sliced(from, to - from).indexOf(c) >= 0; }
};

} // namespace

// Applies the rules of CssRuleAt to bytes of which only a window is known. NeedMore means that the
// window ended before a complete line could decide, and a larger one is required. Found comes with
// document offsets; the remaining returns leave `state` as constructed.
TCssRuleSpan CssRuleSpanAt(QByteArrayView window, qsizetype base, qsizetype documentLength, qsizetype caret) {
    TCssRuleSpan r;
    const TByteLines b{window};
    const qsizetype c = std::clamp<qsizetype>(caret - base, 0, window.size());
    const bool atDocStart = base == 0;
    const bool atDocEnd = base + window.size() >= documentLength;
    // A line is complete only when both its ends are inside the window (or at the document's edges).
    auto cutAtStart = [&](qsizetype ls) { return ls == 0 && !atDocStart; };
    auto cutAtEnd = [&](qsizetype le) { return le == window.size() && !atDocEnd; };

    const qsizetype caretStart = b.lineStart(c);
    const qsizetype caretEnd = b.lineEnd(c);
    // The part of the caret line beyond the window could hold a brace, so no verdict is possible
    // yet.
    if (cutAtStart(caretStart) || cutAtEnd(caretEnd)) {
        r.state = TCssRuleSpan::NeedMore;
        return r;
    }
    // Up from the caret line: a "}" first means outside, a "{" is the rule's first line.
    qsizetype ls = caretStart, le = caretEnd;
    // Counts the lines from the caret's up to the "{" line and later becomes the caret's index
    // within the span. With the caret two lines below the "{" and a line above it, linesUp is 2
    // and caretLine 3, which is the numbering CssRuleOfSpan expects.
    int linesUp = 0;
    for (;;) {
        if (b.has(ls, le, '}'))
            return r;
        if (b.has(ls, le, '{'))
            break;
        if (ls == 0) {
            if (!atDocStart)
                r.state = TCssRuleSpan::NeedMore;
            return r;
        }
        le = b.prevLineEnd(ls);
        ls = b.lineStart(le);
        if (cutAtStart(ls)) {
            r.state = TCssRuleSpan::NeedMore;
            return r;
        }
        ++linesUp;
    }
    const qsizetype ruleStart = ls;
    // The line before the "{" line may hold the selector.
    qsizetype spanStart = ruleStart;
    int caretLine = linesUp;
    // The line above is included without looking at its content; CssRuleAt uses it only when the
    // "{" line holds no selector.
    if (ruleStart > 0) {
        spanStart = b.lineStart(b.prevLineEnd(ruleStart));
        if (cutAtStart(spanStart)) {
            r.state = TCssRuleSpan::NeedMore;
            return r;
        }
        ++caretLine;
    }
    // Down from the line after the caret line: a "}" is the rule's last line, a "{" first is outside.
    if (caretEnd == window.size())
        return r; // the caret line is the document's last
    for (qsizetype ds = b.nextLine(caretEnd);;) {
        // No line is left behind the last break. At the document's end the rule is unclosed;
        // elsewhere a larger window must decide.
        if (ds >= window.size()) {
            if (!atDocEnd)
                r.state = TCssRuleSpan::NeedMore;
            return r;
        }
        const qsizetype de = b.lineEnd(ds);
        if (cutAtEnd(de)) {
            r.state = TCssRuleSpan::NeedMore;
            return r;
        }
        if (b.has(ds, de, '}')) {
            r.state = TCssRuleSpan::Found;
            // The span covers whole lines, up to the end of the "}" line without its break. Text
            // behind the "}" is therefore inside it and is cut off later by CssRuleAt.
            r.start = base + spanStart;
            r.end = base + de;
            r.caretLine = caretLine;
            return r;
        }
        if (b.has(ds, de, '{') || de >= window.size())
            return r;
        ds = b.nextLine(de);
    }
}

TCssRuleSpan CssRuleSpanOf(qsizetype length, qsizetype caret,
                           const std::function<QByteArrayView(qsizetype from, qsizetype count)>& read,
                           qsizetype window) {
    caret = std::clamp<qsizetype>(caret, 0, length);
    // The window grows around the caret until there is a verdict. With `window` 1000, length 5000
    // and caret 1000, half is 500, 2000 and 8000, which reads 500..1500, 0..3000 and 0..5000.
    // Having read the whole document ends the loop whatever the state. The minimum of 64 matters
    // for a window of 0, since 0 times 4 would not grow.
    for (qsizetype half = std::max<qsizetype>(window / 2, 64);; half *= 4) {
        const qsizetype from = std::max<qsizetype>(0, caret - half);
        const qsizetype to = std::min(length, caret + half);
        // The result holds offsets and no view, so the bytes from read() are needed only during
        // this pass.
        const TCssRuleSpan r = CssRuleSpanAt(read(from, to - from), from, length, caret);
        if (r.state != TCssRuleSpan::NeedMore || (from == 0 && to == length))
            return r;
    }
}

// Lines are split by the same TByteLines rules as in the search, so `caretLine` from the span
// counts the same lines here.
TCssRule CssRuleOfSpan(QByteArrayView bytes, int caretLine) {
    QStringList lines;
    const TByteLines b{bytes};
    for (qsizetype start = 0;;) {
        const qsizetype end = b.lineEnd(start);
        lines << QString::fromUtf8(bytes.sliced(start, end - start));
        if (end >= bytes.size())
            break;
        start = b.nextLine(end);
        // A break at the very end starts one more, empty line: "a" and LF give two lines.
        if (start >= bytes.size()) {
            lines << QString();
            break;
        }
    }
    return CssRuleAt(TLines::Of(lines), caretLine);
}

// Takes the body as CssRuleAt builds it, braces included: "{; Color : Red;}" gives the pair
// "color" and "Red". Names are lowercased and lose their blanks, values keep their case. Repeated
// names stay in the order of the text.
QList<QPair<QString, QString>> CssDeclarations(const QString& body) {
    QString b = body;
    const qsizetype open = b.indexOf(u'{');
    if (open >= 0)
        b.remove(open, 1);
    const qsizetype close = b.indexOf(u'}');
    if (close >= 0)
        b.remove(close, 1);
    QList<QPair<QString, QString>> out;
    for (const QString& field : b.split(u';')) {
        if (field.trimmed().isEmpty())
            continue;
        // Only the first ":" separates name and value: "url(http://x/a.png)" keeps its colon.
        const qsizetype colon = field.indexOf(u':');
        if (colon < 0)
            continue;
        QString name = field.left(colon);
        name.remove(u' ').remove(u'\t');
        name = name.trimmed().toLower();
        if (name.isEmpty())
            continue;
        out.append({name, field.mid(colon + 1).trimmed()});
    }
    return out;
}

namespace {

// A declaration's name starts a field: only blanks stand between it and the "{" or ";" before it (or
// the line's start). A word after a ":" is part of a value, as the reader sees it.
bool startsField(const QString& line, qsizetype at) {
    // In "background: color" the way back from "color" meets the ":" and gives false; in "{ color"
    // it meets the "{" and gives true.
    for (qsizetype i = at - 1; i >= 0; --i) {
        const QChar c = line.at(i);
        if (c == u' ' || c == u'\t' || c == QChar(0xA0))
            continue;
        return c == u';' || c == u'{';
    }
    return true;
}

bool isNameChar(QChar c) {
    return c.isLetterOrNumber() || c == u'-' || c == u'_';
}

// Where declaration `name` starts in a line (whole name, followed by blanks and ":"), or -1.
qsizetype findDeclaration(const QString& line, const QString& name) {
    // Only the line is folded here, so `name` must already be lower case.
    const QString lower = line.toLower();
    qsizetype from = 0;
    while (true) {
        const qsizetype at = lower.indexOf(name, from);
        if (at < 0)
            return -1;
        // A rejected hit moves the search on by one character. Looking for "color" in
        // "background-color: red; color: blue", the hit behind the "-" fails startsField and the
        // second one is returned.
        from = at + 1;
        if (!startsField(line, at))
            continue;
        qsizetype after = at + name.size();
        // Keeps "background" from matching the front of "background-color".
        if (after < line.size() && isNameChar(line.at(after)))
            continue;
        while (after < line.size() && (line.at(after) == u' ' || line.at(after) == u'\t'))
            ++after;
        if (after < line.size() && line.at(after) == u':')
            return at;
    }
}

} // namespace

namespace {
// The first ";" at or after `from` outside quoted text: `content: ";"` ends at its second ";".
qsizetype cssSemicolon(const QString& line, qsizetype from) {
    // Null means outside a string; otherwise this holds the mark that opened it, so the other kind
    // of mark inside ends nothing. A backslash within a string skips the next character, which
    // keeps an escaped mark from closing it.
    QChar quote;
    for (qsizetype i = std::max<qsizetype>(from, 0); i < line.size(); ++i) {
        const QChar c = line.at(i);
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            else if (c == u'\\')
                ++i;
        } else if (c == u'"' || c == u'\'') {
            quote = c;
        } else if (c == u';') {
            return i;
        }
    }
    return -1;
}

QString leadingBlanks(const QString& line) {
    qsizetype n = 0;
    while (n < line.size() && (line.at(n) == u' ' || line.at(n) == u'\t'))
        ++n;
    return line.left(n);
}
} // namespace

// Describes the change as one edit of one line and leaves `text` as it is. A declaration that
// exists is replaced or removed; one that is absent gets a new line before the rule's closing
// line.
TLineEdit CssWriteBack(const TLines& text, int caretLine, const QString& name, const QString& value) {
    TLineEdit edit;
    const QString n = name.trimmed().toLower();
    if (text.count <= 0 || n.isEmpty())
        return edit;
    caretLine = std::clamp(caretLine, 0, text.count - 1);
    int s = 0;
    for (int i = caretLine; i >= 0; --i)
        if (text.line(i).contains(u'{')) {
            s = i;
            break;
        }
    // Without a closing line the search ends three lines below the caret, inside the text.
    int e = std::min(caretLine + 3, text.count - 1);
    // Starts at the "{" line, not at the caret, so a rule written on one line gets e == s and its
    // declarations can still be changed.
    for (int i = s; i < text.count; ++i)
        if (text.line(i).contains(u'}')) {
            e = i;
            break;
        }
    // A ";" in the value would end the declaration early, so "red;" is taken as "red" and the ";"
    // is written separately below.
    QString v = value.trimmed();
    v.remove(u';');
    const bool blank = v.isEmpty();

    // Goes from the bottom up, so of two lines declaring the same name the lower one is changed,
    // which is the one that normally wins in CSS.
    for (int i = e; i >= s; --i) {
        const QString line = text.line(i);
        const qsizetype at = findDeclaration(line, n);
        if (at < 0)
            continue;
        const qsizetype colon = line.indexOf(u':', at);
        QString out = line.left(at);
        // The name is copied from the line to keep its spelling: "  Color: red; margin: 0" with
        // the value "blue" becomes "  Color: blue; margin: 0".
        if (!blank)
            out += line.mid(at, n.size()) + QStringLiteral(": ") + v + u';';
        const qsizetype semi = cssSemicolon(line, colon);
        if (semi >= 0) {
            out += line.mid(blank ? semi : semi + 1);
        } else {
            // The last declaration without ";": a "}" on the same line stays.
            const qsizetype brace = line.indexOf(u'}', colon);
            // "color: red }" with the value "blue" becomes "color: blue;}".
            if (brace >= 0)
                out += line.mid(brace);
        }
        edit.line = i;
        // When only blanks remain, the line goes as well instead of staying behind empty.
        if (out.trimmed().isEmpty()) {
            edit.kind = TLineEdit::Remove;
        } else {
            edit.kind = TLineEdit::Replace;
            edit.text = out;
        }
        return edit;
    }
    // Emptying a declaration that is absent changes nothing. A new one needs an end line below the
    // "{" line to be put before, so a rule on a single line gets none.
    if (blank || e <= s)
        return edit;
    // The new declaration is indented as the rule's others are (or one step in from the rule).
    QString indent;
    // The first line with text below the "{" sets the indent. In an empty rule that itself starts
    // after two spaces, the new line gets four.
    bool found = false;
    for (int i = s + 1; i < e && !found; ++i)
        if (!text.line(i).trimmed().isEmpty()) {
            indent = leadingBlanks(text.line(i));
            found = true;
        }
    if (!found)
        indent = leadingBlanks(text.line(s)) + QStringLiteral("  ");
    edit.kind = TLineEdit::Insert;
    // Inserting at e pushes that line down by one, so the new declaration stands directly above
    // it.
    edit.line = e;
    edit.text = indent + n + QStringLiteral(": ") + v + u';';
    return edit;
}

// ---- XSL ------------------------------------------------------------------------------------------------

namespace {
// The end (the ">") of the tag that starts with the "<" at `start`, -1 when there is none: a ">"
// inside a quoted value ("count(item) > 2") does not end the tag.
qsizetype xslTagEnd(const QString& line, qsizetype start) {
    QChar quote;
    for (qsizetype i = start + 1; i < line.size(); ++i) {
        const QChar c = line.at(i);
        // A backslash has no meaning here, unlike in cssSemicolon, because XML has no such escape.
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if (c == u'"' || c == u'\'') {
            quote = c;
        } else if (c == u'>') {
            return i;
        }
    }
    return -1;
}

// The tag of the line that holds the caret: its "<" at `start`, its ">" at `end`. `inclusive`: the
// caret may stand on the "<" itself (a write-back); otherwise a character of the tag is left of it.
bool xslTagSpan(const QString& line, int column, bool inclusive, qsizetype& start, qsizetype& end) {
    for (qsizetype i = 0; i < line.size(); ++i) {
        if (line.at(i) != u'<')
            continue;
        // In "<a><b>" column 3 lies between the tags: without `inclusive` it belongs to neither,
        // with it to the second. Tags starting further right cannot hold the caret, so the search
        // ends.
        if (inclusive ? i > column : i >= column)
            return false;
        // A tag that does not end on this line gives no result.
        const qsizetype e = xslTagEnd(line, i);
        if (e < 0)
            return false;
        if (column <= e) {
            start = i;
            end = e;
            return true;
        }
        // Continues behind the tag, so a "<" inside one of its quoted values is not taken for a
        // new start.
        i = e;
    }
    return false;
}
} // namespace

QString XslTagAt(const QString& line, int column) {
    if (line.trimmed().isEmpty())
        return {};
    qsizetype start = 0, end = 0;
    // A column beyond the line's end counts as the end, which lies behind a final ">" and so
    // outside that tag.
    if (!xslTagSpan(line, std::min(column, int(line.size())), false, start, end))
        return {};
    return line.mid(start, end - start + 1);
}

QString XslUnescape(const QString& value) {
    if (!value.contains(u'&'))
        return value;
    QString v = value;
    v.replace(QLatin1String("&lt;"), QLatin1String("<"));
    v.replace(QLatin1String("&gt;"), QLatin1String(">"));
    v.replace(QLatin1String("&quot;"), QLatin1String("\""));
    v.replace(QLatin1String("&apos;"), QLatin1String("'"));
    // Has to come last: "&amp;lt;" stands for the text "&lt;", and replacing "&amp;" earlier would
    // turn it into "<".
    v.replace(QLatin1String("&amp;"), QLatin1String("&"));
    return v;
}

// A case-sensitive text match anywhere in the tag, so an ordinary element with an "xmlns"
// attribute counts too.
bool XslIsContext(const QString& tag) {
    return !tag.trimmed().isEmpty() &&
           (tag.contains(QLatin1String("xsl:")) || tag.contains(QLatin1String("xml")));
}

// Drops prefix and punctuation: "<xsl:if test='a'>" gives "if", "</p>" gives "p", and an XML
// declaration gives "xml".
QString XslElementName(const QString& tag) {
    QString t = tag;
    const qsizetype colon = t.indexOf(u':');
    if (colon >= 0)
        t = t.mid(colon + 1);
    else {
        t.remove(u'<');
        t.remove(u'/');
        t.remove(u'?');
    }
    qsizetype end = t.size();
    for (qsizetype i = 0; i < t.size(); ++i)
        if (t.at(i).isSpace() || t.at(i) == u'>' || t.at(i) == u'/') {
            end = i;
            break;
        }
    return t.left(end).trimmed();
}

// Values come back as they stand in the tag, entities included. XslWriteBack relies on that when
// it puts untouched attributes back; decoding them is left to XslUnescape.
QList<QPair<QString, QString>> XslAttributes(const QString& tag) {
    QList<QPair<QString, QString>> out;
    qsizetype i = 0;
    // Skip the element name.
    while (i < tag.size() && (tag.at(i) == u'<' || tag.at(i) == u'/'))
        ++i;
    while (i < tag.size() && !tag.at(i).isSpace() && tag.at(i) != u'>')
        ++i;
    while (i < tag.size()) {
        const qsizetype eq = tag.indexOf(u'=', i);
        if (eq < 0)
            break;
        QString name = tag.mid(i, eq - i).trimmed();
        // The name is the word right before "=".
        const qsizetype blank = name.lastIndexOf(QRegularExpression(QStringLiteral("\\s")));
        // Words without a value are passed over: from "disabled href" before the "=" only "href"
        // is kept.
        if (blank >= 0)
            name = name.mid(blank + 1);
        qsizetype q = eq + 1;
        while (q < tag.size() && tag.at(q).isSpace())
            ++q;
        if (q >= tag.size())
            break;
        const QChar quote = tag.at(q);
        if (quote != u'"' && quote != u'\'') {
            // An unquoted value runs to the next blank or the tag's end.
            qsizetype end = q;
            while (end < tag.size() && !tag.at(end).isSpace() && tag.at(end) != u'>' && tag.at(end) != u'/')
                ++end;
            if (!name.isEmpty())
                out.append({name, tag.mid(q, end - q)});
            i = end;
            continue;
        }
        // Only the same kind of quote closes the value, so the other kind may stand inside it.
        // When it is missing, reading stops and the pairs found so far are returned.
        const qsizetype close = tag.indexOf(quote, q + 1);
        if (close < 0)
            break;
        if (!name.isEmpty())
            out.append({name, tag.mid(q + 1, close - q - 1)});
        i = close + 1;
    }
    return out;
}

// Rebuilds the tag from its element name and attribute list, then sets it into the unchanged rest
// of the line. "<xsl:if test='a'>" with the value "b<2" for "test" becomes "<xsl:if
// test="b&lt;2">". `ok` is set only once the new line is complete.
TXslEdit XslWriteBack(const QString& line, int column, const QString& name, const QString& value) {
    TXslEdit r;
    const int col = std::clamp(column, 0, int(line.size()));
    qsizetype start = -1, end = -1;
    if (!xslTagSpan(line, col, true, start, end) || name.trimmed().isEmpty())
        return r;
    const QString tag = line.mid(start, end - start + 1);
    const bool selfClosing = tag.endsWith(QLatin1String("/>"));
    qsizetype i = 1;
    // A "/" ends the name only directly before ">". The one in "</p>" thus stays in the name, and
    // the test below turns closing tags away.
    while (i < tag.size() && !tag.at(i).isSpace() && tag.at(i) != u'>' &&
           !(tag.at(i) == u'/' && i + 1 < tag.size() && tag.at(i + 1) == u'>'))
        ++i;
    const QString element = tag.mid(1, i - 1);
    if (element.isEmpty() || element.startsWith(u'/'))
        return r;
    QList<QPair<QString, QString>> attrs = XslAttributes(tag);
    // The value as the user typed it, written as XML wants it inside double quotes.
    QString v = value;
    // "&" has to be replaced first, or the "&" of the entities written next would be escaped again
    // and "<" would end up as "&amp;lt;".
    v.replace(u'&', QStringLiteral("&amp;"));
    v.replace(u'<', QStringLiteral("&lt;"));
    v.replace(u'"', QStringLiteral("&quot;"));
    bool found = false;
    for (qsizetype k = 0; k < attrs.size(); ++k) {
        // XML names are case-sensitive, so they are compared exactly. An empty value deletes the
        // attribute; if it is absent, nothing is added.
        if (attrs.at(k).first != name)
            continue;
        found = true;
        if (value.isEmpty())
            attrs.removeAt(k);
        else
            attrs[k].second = v;
        break;
    }
    if (!found && !value.isEmpty())
        attrs.append({name, v});
    QStringList parts{element};
    for (const auto& a : attrs) {
        QString av = a.second;
        // Values read from single quotes may hold a double quote of their own.
        av.replace(u'"', QStringLiteral("&quot;"));
        parts << a.first + QStringLiteral("=\"") + av + u'"';
    }
    r.tag = u'<' + parts.join(u' ') + (selfClosing ? QStringLiteral("/>") : QStringLiteral(">"));
    r.line = line.left(start) + r.tag + line.mid(end + 1);
    r.tagStart = int(start);
    r.ok = true;
    return r;
}

// ---- INI ------------------------------------------------------------------------------------------------

int IniSectionAt(const TLines& text, int caretLine, QString* name) {
    // A caret below the text counts as being on its last line. In an empty text it becomes -1 and
    // the loop does not run.
    if (caretLine >= text.count)
        caretLine = text.count - 1;
    for (int i = caretLine; i >= 0; --i) {
        const QString t = text.line(i).trimmed();
        if (!t.startsWith(u'['))
            continue;
        const qsizetype close = t.indexOf(u']');
        // "[ Main ] ; x" gives "Main"; without a "]" the rest of the line is the name.
        const QString n = (close < 0 ? t.mid(1) : t.mid(1, close - 1)).trimmed();
        // A header without a name ends the search with -1 and leaves `name` untouched, rather than
        // reporting the section above it.
        if (n.isEmpty())
            return -1;
        if (name)
            *name = n;
        return i;
    }
    return -1;
}

QList<TIniEntry> IniEntries(const TLines& text, int headerLine) {
    QList<TIniEntry> out;
    if (headerLine < 0)
        return out;
    for (int i = headerLine + 1; i < text.count; ++i) {
        const QString l = text.line(i);
        const QString t = l.trimmed();
        if (t.startsWith(u'['))
            break;
        if (t.isEmpty() || t.startsWith(u';'))
            continue;
        // The value is cut from the untrimmed line and keeps the blanks behind "=", which
        // IniWriteBack takes into account. A line without "=" becomes a name with an empty value.
        const qsizetype eq = l.indexOf(u'=');
        TIniEntry e;
        e.name = (eq < 0 ? l : l.left(eq)).trimmed();
        e.value = eq < 0 ? QString() : l.mid(eq + 1);
        e.line = i;
        out << e;
    }
    return out;
}

TLineEdit IniWriteBack(const TLines& text, int headerLine, const QString& key, const QString& value) {
    TLineEdit edit;
    if (headerLine < 0 || headerLine >= text.count || key.trimmed().isEmpty())
        return edit;
    const QList<TIniEntry> entries = IniEntries(text, headerLine);
    for (const TIniEntry& e : entries) {
        // The first entry of that name is changed, without regard to case; repeats below it stay
        // as they are.
        if (e.name.compare(key.trimmed(), Qt::CaseInsensitive) != 0)
            continue;
        const QString l = text.line(e.line);
        const qsizetype eq = l.indexOf(u'=');
        edit.kind = TLineEdit::Replace;
        edit.line = e.line;
        // The blanks after "=" stay as the file had them.
        qsizetype blank = eq < 0 ? 0 : eq + 1;
        while (eq >= 0 && blank < l.size() && (l.at(blank) == u' ' || l.at(blank) == u'\t'))
            ++blank;
        const QString gap = eq < 0 ? QString() : l.mid(eq + 1, blank - eq - 1);
        // "Key=  old" becomes "Key=  new" for both "new" and "  new", because a value that already
        // begins with the gap does not get it twice. A line "Debug" without "=" becomes "Debug=1"
        // for the value "1".
        edit.text = (eq < 0 ? l : l.left(eq)) + u'=' + (value.startsWith(gap) ? value : gap + value);
        return edit;
    }
    // The new entry goes right below the last one, or below the header of an empty section, so
    // comments and blank lines before the next section stay behind it. An empty value is written
    // as "key=".
    edit.kind = TLineEdit::Insert;
    edit.line = entries.isEmpty() ? headerLine + 1 : entries.last().line + 1;
    edit.text = key.trimmed() + u'=' + value;
    return edit;
}

// ---- Values ----------------------------------------------------------------------------------------------

QString FilterInteger(const QString& text) {
    // ASCII digits are collected from the whole text, wherever they stand: "-12px3" gives "-123",
    // "007" gives "7", and both "-0" and a text without digits give "0". A minus counts only as
    // the first character that is not blank.
    QString digits;
    for (QChar c : text)
        if (c.isDigit() && c.unicode() < 128)
            digits += c;
    if (digits.isEmpty())
        return QStringLiteral("0");
    // Leading zeros go, as the conversion to a number drops them; the sign stays.
    while (digits.size() > 1 && digits.startsWith(u'0'))
        digits.remove(0, 1);
    const bool negative = text.trimmed().startsWith(u'-') && digits != QLatin1String("0");
    return negative ? u'-' + digits : digits;
}

// Filters characters without checking their order: "1,5 em" gives "1,5". Comma and point are both
// kept as typed, and the result may be empty.
QString FilterFloat(const QString& text) {
    QString out;
    for (QChar c : text)
        if (QStringLiteral("-,.0123456789").contains(c))
            out += c;
    return out;
}

QStringList ValueList(const QString& typeText) {
    const QString t = typeText.trimmed();
    const qsizetype open = t.indexOf(u'[');
    // The outermost brackets count, from the first "[" to the last "]": "align [left, right,]"
    // gives "left" and "right". Text without such a pair has no list.
    const qsizetype close = t.lastIndexOf(u']');
    if (open < 0 || close < open)
        return {};
    QStringList out;
    for (const QString& f : t.mid(open + 1, close - open - 1).split(u','))
        if (!f.trimmed().isEmpty())
            out << f.trimmed();
    return out;
}

} // namespace Inspector
