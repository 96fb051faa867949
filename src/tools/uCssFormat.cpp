#include "tools/uCssFormat.h"

#include <QRegularExpression>

#include <algorithm>

namespace {

const QString CRLF = QStringLiteral("\r\n");

// Line breaks, tabs and the no-break space: the characters the reformatter lays out itself.
bool isWhite(QChar c) {
    const char16_t u = c.unicode();
    return (u >= 9 && u <= 13) || u == 160;
}

bool isIdentChar(QChar c) {
    return c.isLetterOrNumber() || c == u'_' || c == u'-';
}

QString repeat(const QString& s, int n) {
    return n > 0 ? s.repeated(n) : QString();
}

// End (exclusive) of a string starting at a quote: the matching quote, a backslash escaping the next
// character; an unterminated string ends before its line break or at the end of the text.
qsizetype stringEnd(const QString& t, qsizetype p) {
    const QChar q = t.at(p);
    qsizetype i = p + 1;
    while (i < t.size()) {
        const QChar c = t.at(i);
        if (c == u'\\' && i + 1 < t.size()) {
            i += 2;
            continue;
        }
        if (c == q)
            return i + 1;
        if (c == u'\n' || c == u'\r')
            return i;
        ++i;
    }
    return i;
}

bool commentStarts(const QString& t, qsizetype p) {
    return t.at(p) == u'/' && p + 1 < t.size() && t.at(p + 1) == u'*';
}

// End (exclusive) of a comment starting at "/*": behind its "*/", or the end of the text.
qsizetype commentEnd(const QString& t, qsizetype p) {
    const qsizetype e = t.indexOf(QLatin1String("*/"), p + 2);
    return e < 0 ? t.size() : e + 2;
}

bool urlStarts(const QString& t, qsizetype p) {
    if (p + 4 > t.size() || (p > 0 && isIdentChar(t.at(p - 1))))
        return false;
    return QStringView(t).mid(p, 4).compare(QLatin1String("url("), Qt::CaseInsensitive) == 0;
}

// End (exclusive) of url(...): behind the closing parenthesis (quotes inside respected), or the end.
qsizetype urlEnd(const QString& t, qsizetype p) {
    qsizetype i = p + 4;
    while (i < t.size()) {
        const QChar c = t.at(i);
        if (c == u'"' || c == u'\'') {
            i = stringEnd(t, i);
            continue;
        }
        if (c == u')')
            return i + 1;
        ++i;
    }
    return i;
}

// End of the opaque unit (comment, string, url) starting at p, or -1 when none starts there.
qsizetype opaqueEnd(const QString& t, qsizetype p) {
    const QChar c = t.at(p);
    if (commentStarts(t, p))
        return commentEnd(t, p);
    if (c == u'"' || c == u'\'')
        return stringEnd(t, p);
    if ((c == u'u' || c == u'U') && urlStarts(t, p))
        return urlEnd(t, p);
    return -1;
}

// First pass: outside comments, strings and url(...), each run of white characters becomes one blank
// (none next to a blank), so words on separate lines stay apart; and "; " becomes ";".
QString normalise(const QString& t) {
    QString out;
    out.reserve(t.size());
    qsizetype p = 0;
    while (p < t.size()) {
        const qsizetype e = opaqueEnd(t, p);
        if (e >= 0) {
            out += QStringView(t).mid(p, e - p);
            p = e;
            continue;
        }
        const QChar c = t.at(p);
        if (isWhite(c)) {
            qsizetype q = p;
            while (q < t.size() && isWhite(t.at(q)))
                ++q;
            const bool blankBefore = out.endsWith(u' ') || out.endsWith(u';');
            const bool blankAfter = q < t.size() && t.at(q) == u' ';
            if (!blankBefore && !blankAfter && !out.isEmpty())
                out += u' ';
            p = q;
            continue;
        }
        if (c == u' ' && out.endsWith(u';')) {
            // "; " -> ";" (one blank, as a plain replacement of the pair would)
            ++p;
            continue;
        }
        out += c;
        ++p;
    }
    return out;
}

void trimRight(QString& s) {
    qsizetype n = s.size();
    while (n > 0 && (s.at(n - 1).unicode() <= 32 || s.at(n - 1).unicode() == 160))
        --n;
    s.truncate(n);
}

} // namespace

QString ExpandCssIndent(const QString& text) {
    QString s = text;
    s.replace(QLatin1String("\\TAB"), QLatin1String("\t"));
    s.replace(QLatin1String("\\t"), QLatin1String("\t"), Qt::CaseInsensitive);
    s.replace(QLatin1String("\\n"), CRLF, Qt::CaseInsensitive);
    s.replace(QLatin1String("\\v"), QString(QChar(11)), Qt::CaseInsensitive);
    return s;
}

QString FormatCss(const QString& input, const QString& indent, bool breakNames, bool breakProperties,
                  bool breakComments, bool killTrailing) {
    const QString t = normalise(input);
    QString out;
    out.reserve(t.size() + t.size() / 4);
    int depth = 0;
    bool declStarted = false;
    bool selectorStarted = false;
    const qsizetype n = t.size();

    for (qsizetype p = 0; p < n; ++p) {
        const QChar ch = t.at(p);

        // Comments: copied whole; a line of their own.
        if (commentStarts(t, p)) {
            const qsizetype e = commentEnd(t, p);
            out += QStringView(t).mid(p, e - p);
            p = e - 1;
            selectorStarted = false;
            declStarted = false;
            if (depth > 0) {
                if (out.endsWith(QLatin1String("*/"))) {
                    out.chop(2);
                    out += (breakProperties || breakComments)
                               ? QStringLiteral(" */") + CRLF + repeat(indent, depth)
                               : QStringLiteral(" */ ");
                }
            } else {
                out += breakComments ? CRLF + CRLF : CRLF;
            }
            continue;
        }
        // Strings and url(...): one word of the selector or declaration, copied as written.
        if (const qsizetype e = opaqueEnd(t, p); e >= 0) {
            out += QStringView(t).mid(p, e - p);
            p = e - 1;
            if (depth > 0)
                declStarted = true;
            else
                selectorStarted = true;
            continue;
        }

        if (depth > 0 && declStarted) {
            if (ch != u'{')
                out += ch;
        } else if (ch == u' ') {
            if (depth == 0 && selectorStarted)
                out += ch;
            while (p + 1 < n && t.at(p + 1) == u' ')
                ++p;
        } else if (ch != u'{') {
            out += ch;
            if (depth > 0) {
                declStarted = true;
            } else {
                selectorStarted = true;
                if (ch == u',') {
                    if (breakNames) {
                        out += CRLF;
                        while (p + 1 < n && t.at(p + 1) == u' ')
                            ++p;
                    } else {
                        out += u' ';
                    }
                }
            }
        }

        if (ch == u'{') {
            ++depth;
            declStarted = false;
            selectorStarted = false;
            const bool glued = out.isEmpty() || out.endsWith(u' ') || out.endsWith(u'\n');
            out += (glued ? QStringLiteral("{") : QStringLiteral(" {")) + CRLF + repeat(indent, depth);
        } else if (ch == u'}') {
            declStarted = false;
            if (depth == 0) {
                // A "}" without its "{": kept, on a line of its own, the level stays at the top.
                selectorStarted = false;
                out += CRLF + CRLF;
                continue;
            }
            --depth;
            out.chop(1); // the "}" written above
            trimRight(out);
            const bool closed = out.isEmpty() || out.endsWith(u';') || out.endsWith(u'{') ||
                                out.endsWith(u'}') || out.endsWith(QLatin1String("*/"));
            if (!closed)
                out += u';';
            out += CRLF + repeat(indent, depth) + u'}' + CRLF + CRLF;
            if (!(p + 1 < n && t.at(p + 1) == u'}'))
                out += repeat(indent, depth);
        } else if (ch == u';') {
            if (breakProperties)
                out += depth > 0 ? CRLF + repeat(indent, depth) : CRLF + CRLF;
            else
                out += u' ';
            declStarted = false;
            if (depth == 0)
                selectorStarted = false;
        }
    }

    if (killTrailing)
        trimRight(out);
    return out;
}

namespace {

// Behind the block whose "{" is at p: the matching "}" counted outside opaque units, or the end.
qsizetype blockEnd(const QString& t, qsizetype p) {
    int depth = 0;
    for (qsizetype i = p; i < t.size();) {
        const qsizetype e = opaqueEnd(t, i);
        if (e >= 0) {
            i = e;
            continue;
        }
        const QChar c = t.at(i);
        if (c == u'{')
            ++depth;
        else if (c == u'}' && --depth == 0)
            return i + 1;
        ++i;
    }
    return t.size();
}

// The text from p up to the first of `stops` outside opaque units, nested brackets and parentheses,
// with comments left out; `at` gets the stop's place (or the end).
QString readUntil(const QString& t, qsizetype p, QStringView stops, qsizetype& at) {
    QString out;
    int nested = 0;
    qsizetype i = p;
    while (i < t.size()) {
        const QChar c = t.at(i);
        if (commentStarts(t, i)) {
            i = commentEnd(t, i);
            out += u' ';
            continue;
        }
        const qsizetype e = opaqueEnd(t, i);
        if (e >= 0) {
            out += QStringView(t).mid(i, e - i);
            i = e;
            continue;
        }
        if (c == u'(' || c == u'[')
            ++nested;
        else if ((c == u')' || c == u']') && nested > 0)
            --nested;
        else if (nested == 0 && stops.contains(c))
            break;
        out += c;
        ++i;
    }
    at = i;
    return out;
}

// One blank for each run of white space, and blanks around the combinators ">", "+" and "~"
// (outside brackets, parentheses and strings).
QString normaliseSelector(const QString& s) {
    QString out;
    int nested = 0;
    for (qsizetype i = 0; i < s.size(); ++i) {
        const QChar c = s.at(i);
        if (c == u'"' || c == u'\'') {
            const qsizetype e = stringEnd(s, i);
            out += QStringView(s).mid(i, e - i);
            i = e - 1;
            continue;
        }
        if (c == u'(' || c == u'[')
            ++nested;
        else if ((c == u')' || c == u']') && nested > 0)
            --nested;
        if (nested == 0 && (c.isSpace() || c.unicode() == 160)) {
            if (!out.isEmpty() && !out.endsWith(u' '))
                out += u' ';
            continue;
        }
        if (nested == 0 && (c == u'>' || c == u'+' || c == u'~')) {
            if (!out.isEmpty() && !out.endsWith(u' '))
                out += u' ';
            out += c;
            out += u' ';
            continue;
        }
        out += c;
    }
    return out.trimmed();
}

QStringList splitSelectors(const QString& prelude) {
    QStringList out;
    qsizetype from = 0, at = 0;
    while (from <= prelude.size()) {
        const QString one = normaliseSelector(readUntil(prelude, from, u",", at));
        if (!one.isEmpty())
            out << one;
        from = at + 1;
    }
    return out;
}

void parseRules(const QString& t, qsizetype p, qsizetype end, QList<TCssRuleSet>& out) {
    while (p < end) {
        const QChar c = t.at(p);
        if (c.isSpace() || c == u';' || c == u'}') {
            ++p;
            continue;
        }
        if (commentStarts(t, p)) {
            p = commentEnd(t, p);
            continue;
        }
        qsizetype at = 0;
        const QString prelude = readUntil(t, p, u"{;}", at);
        if (at >= end || t.at(at) != u'{') {
            p = at + 1; // an at-rule without a block, or text that is no rule
            continue;
        }
        const qsizetype close = std::min(blockEnd(t, at), end);
        const QString head = prelude.trimmed();
        if (head.startsWith(u'@')) {
            const QString name =
                head.mid(1).section(QRegularExpression(QStringLiteral("[^A-Za-z-]")), 0, 0).toLower();
            if (name == u"media" || name == u"supports" || name == u"layer" || name == u"container" ||
                name == u"document" || name == u"-moz-document")
                parseRules(t, at + 1, close - 1, out);
            p = close;
            continue;
        }
        TCssRuleSet rule;
        rule.Selectors = splitSelectors(prelude);
        qsizetype q = at + 1;
        while (q < close - 1) {
            qsizetype stop = 0;
            const QString decl = readUntil(t, q, u";}", stop);
            const qsizetype colon = decl.indexOf(u':');
            if (colon > 0 && !decl.trimmed().isEmpty())
                rule.Declarations.append({decl.left(colon).trimmed(), decl.mid(colon + 1).trimmed()});
            q = stop + 1;
        }
        if (!rule.Selectors.isEmpty())
            out << rule;
        p = close;
    }
}

} // namespace

QList<TCssRuleSet> ParseCssRules(const QString& text) {
    QList<TCssRuleSet> out;
    parseRules(text, 0, text.size(), out);
    return out;
}
