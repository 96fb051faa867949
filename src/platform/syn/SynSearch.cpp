#include "platform/syn/SynSearch.h"

#include <algorithm>

namespace SynSearch {

QString ExpandEscapeSequences(const QString& text) {
    static const struct {
        const char* seq;
        char16_t ch;
    } table[] = {{"\\b", 8}, {"\\f", 12}, {"\\n", 10},  {"\\r", 13},
                 {"\\t", 9}, {"\\v", 11}, {"\\\\", 92}, {"\\0", 0}};
    QString s = text;
    for (const auto& row : table)
        s.replace(QLatin1String(row.seq), QString(QChar(row.ch)), Qt::CaseInsensitive);
    return s;
}

void AddToMruList(const QString& text, QStringList& list, int maxCount) {
    if (text.trimmed().isEmpty())
        return;
    for (qsizetype i = 0; i < list.size(); ++i) {
        if (list.at(i).compare(text, Qt::CaseInsensitive) == 0) {
            list.removeAt(i);
            break;
        }
    }
    list.prepend(text);
    while (list.size() > std::max(maxCount, 0))
        list.removeLast();
}

bool TSynSearchEngine::Prepare(const QString& pattern, const TSynSearchOptions& options, QString* error) {
    m_valid = false;
    m_regex = options.regex;
    if (pattern.isEmpty()) {
        if (error)
            *error = QStringLiteral("empty search text");
        return false;
    }
    QString body = options.regex ? pattern : QRegularExpression::escape(pattern);
    if (options.wholeWord)
        body = QStringLiteral("(?<![\\w])(?:") + body + QStringLiteral(")(?![\\w])");
    QRegularExpression::PatternOptions opts = QRegularExpression::UseUnicodePropertiesOption;
    if (!options.matchCase)
        opts |= QRegularExpression::CaseInsensitiveOption;
    m_spansLines =
        pattern.contains(u'\n') || pattern.contains(u'\r') ||
        (options.regex && (pattern.contains(QLatin1String("\\n")) || pattern.contains(QLatin1String("\\r"))));
    if (m_spansLines)
        opts |= QRegularExpression::MultilineOption;
    m_re = QRegularExpression(body, opts);
    if (!m_re.isValid()) {
        if (error)
            *error = m_re.errorString() + QStringLiteral(" (") + QString::number(m_re.patternErrorOffset()) +
                     QLatin1Char(')');
        return false;
    }
    m_re.optimize();
    // A pattern that can match nothing is searched line by line (see ForEachMatch); one that always
    // takes a character goes through the faster pass over the whole text.
    m_emptyCapable = false;
    if (options.regex) {
        static const char* const zeroWidth[] = {"^",   "$",   "*",   "?",   "{",   "\\b", "\\B",
                                                "\\A", "\\Z", "\\z", "\\G", "\\K", "|"};
        for (const char* z : zeroWidth)
            if (pattern.contains(QLatin1String(z)))
                m_emptyCapable = true;
        if (!m_emptyCapable)
            m_emptyCapable = m_re.match(QString()).hasMatch();
    }
    if (!m_spansLines) {
        m_reWhole = QRegularExpression(QStringLiteral("(*ANYCRLF)") + body,
                                       opts | QRegularExpression::MultilineOption);
        if (m_reWhole.isValid())
            m_reWhole.optimize();
    }
    m_valid = true;
    return true;
}

void TSynSearchEngine::ForEachMatch(const QString& text, qsizetype from, qsizetype to,
                                    const TVisitor& found) const {
    m_failed = false;
    if (!m_valid)
        return;
    from = std::clamp<qsizetype>(from, 0, text.size());
    to = std::clamp<qsizetype>(to < 0 ? text.size() : to, from, text.size());
    const QStringView all(text);
    // The matches of one piece of the text; false when the visitor stopped or the engine gave up.
    const auto scan = [&](qsizetype pieceStart, qsizetype pieceEnd, qsizetype offset) {
        const QStringView piece = all.mid(pieceStart, pieceEnd - pieceStart);
        // One iterator per piece: the engine checks the text once, not at every match.
        QRegularExpressionMatchIterator it = m_re.globalMatch(piece, offset);
        qsizetype resume = offset;
        while (it.hasNext()) {
            const QRegularExpressionMatch re = it.next();
            resume = re.capturedEnd(0);
            if (!found(TSynMatch{pieceStart + re.capturedStart(0), re.capturedLength(0)}, re))
                return false;
        }
        // The iterator ends on "no match" and on the engine giving up alike; asking once more from
        // where it stopped tells the two apart.
        if (!m_re.match(piece, resume).isValid()) {
            m_failed = true;
            return false;
        }
        return true;
    };
    const auto lineEndOf = [&](qsizetype p) {
        while (p < text.size() && text.at(p) != u'\n' && text.at(p) != u'\r')
            ++p;
        return p;
    };
    const auto nextLineStart = [&](qsizetype lineEnd) {
        if (lineEnd >= text.size())
            return lineEnd;
        qsizetype next = lineEnd + 1;
        if (text.at(lineEnd) == u'\r' && next < text.size() && text.at(next) == u'\n')
            ++next;
        return next;
    };
    const auto lineStartOf = [&](qsizetype p) {
        while (p > 0 && text.at(p - 1) != u'\n' && text.at(p - 1) != u'\r')
            --p;
        return p;
    };
    if (m_spansLines) {
        // The whole range at once; offsets inside it.
        scan(0, to, from);
        return;
    }
    if (m_emptyCapable) {
        // Line by line as perl -p reads its input: each line on its own, and behind its line break
        // the one more place perl's s///g tries (where "$" or "x*" match once more).
        if (text.isEmpty())
            return;
        for (qsizetype ls = lineStartOf(from); ls <= to;) {
            const qsizetype le = lineEndOf(ls);
            const qsizetype te = nextLineStart(le);
            const qsizetype offset = std::max(from, ls) - ls;
            if (ls + offset <= std::min(le, to) && !scan(ls, std::min(le, to), offset))
                return;
            if (te == le)
                return; // the last line has no line break
            if (te <= to && te >= from) {
                const QStringView withBreak = all.mid(ls, te - ls);
                const QRegularExpressionMatch re =
                    m_re.match(withBreak, te - ls, QRegularExpression::NormalMatch,
                               QRegularExpression::AnchorAtOffsetMatchOption);
                if (!re.isValid()) {
                    m_failed = true;
                    return;
                }
                if (re.hasMatch() && re.capturedLength(0) == 0 && !found(TSynMatch{te, 0}, re))
                    return;
            }
            if (te >= text.size())
                return; // perl reads no empty line behind the last line break
            ls = te;
        }
        return;
    }
    // Line by line, as the editor's search always ran. The whole range goes through the engine in
    // one pass (one validity check of the text, not one per line); a match that runs over a line
    // break is not one a line can hold, so that line is searched on its own.
    const QStringView range = all.left(to);
    qsizetype pos = from;
    while (pos <= to) {
        QRegularExpressionMatchIterator it = m_reWhole.globalMatch(range, pos);
        qsizetype resumeAt = -1;
        qsizetype last = pos;
        while (it.hasNext()) {
            const QRegularExpressionMatch re = it.next();
            const qsizetype s = re.capturedStart(0);
            const qsizetype len = re.capturedLength(0);
            last = re.capturedEnd(0);
            if (len == 0)
                continue;
            const QStringView hit = re.capturedView(0);
            if (hit.contains(u'\n') || hit.contains(u'\r')) {
                // This line on its own, from the match on.
                const qsizetype lineStart = lineStartOf(s);
                const qsizetype lineEnd = lineEndOf(s);
                if (!scan(lineStart, std::min(lineEnd, to), s - lineStart))
                    return;
                resumeAt = nextLineStart(lineEnd);
                if (resumeAt == lineEnd)
                    resumeAt = lineEnd + 1;
                break;
            }
            if (!found(TSynMatch{s, len}, re))
                return;
        }
        if (resumeAt < 0) {
            if (!m_reWhole.match(range, last).isValid())
                m_failed = true;
            return;
        }
        if (resumeAt > to)
            return;
        pos = resumeAt;
    }
}

bool TSynSearchEngine::FindNext(const QString& text, qsizetype from, bool backwards, qsizetype rangeFrom,
                                qsizetype rangeTo, TSynMatch& match, QString* replacement,
                                const QString& replace, qsizetype skipEmptyAt) const {
    bool hit = false;
    if (!backwards) {
        ForEachMatch(text, std::max(from, rangeFrom), rangeTo,
                     [&](const TSynMatch& m, const QRegularExpressionMatch& re) {
                         if (m.length == 0 && m.start == skipEmptyAt)
                             return true;
                         match = m;
                         if (replacement)
                             *replacement = Replacement(re, replace);
                         hit = true;
                         return false;
                     });
    } else {
        // The last match that ends at or before `from`.
        ForEachMatch(text, rangeFrom, std::min(from, rangeTo < 0 ? text.size() : rangeTo),
                     [&](const TSynMatch& m, const QRegularExpressionMatch& re) {
                         if (m.length == 0 && m.start == skipEmptyAt)
                             return true;
                         match = m;
                         if (replacement)
                             *replacement = Replacement(re, replace);
                         hit = true;
                         return true;
                     });
    }
    return hit;
}

QString TSynSearchEngine::Replacement(const QRegularExpressionMatch& match, const QString& replace) const {
    if (!m_regex || !replace.contains(u'$'))
        return replace;
    QString out;
    out.reserve(replace.size() + 16);
    for (qsizetype i = 0; i < replace.size(); ++i) {
        const QChar c = replace.at(i);
        if (c != u'$' || i + 1 >= replace.size()) {
            out += c;
            continue;
        }
        const QChar n = replace.at(i + 1);
        if (n == u'$') {
            out += u'$';
            ++i;
        } else if (n.isDigit()) {
            int group = n.digitValue();
            qsizetype k = i + 2;
            if (k < replace.size() && replace.at(k).isDigit() &&
                group * 10 + replace.at(k).digitValue() <= m_re.captureCount()) {
                group = group * 10 + replace.at(k).digitValue();
                ++k;
            }
            if (group <= m_re.captureCount())
                out += match.capturedView(group);
            else
                out += replace.mid(i, k - i); // no such group: the text as it stands
            i = k - 1;
        } else if (n == u'{') {
            const qsizetype close = replace.indexOf(u'}', i + 2);
            if (close < 0) {
                out += c;
                continue;
            }
            const QString name = replace.mid(i + 2, close - i - 2);
            bool isNumber = false;
            const int group = name.toInt(&isNumber);
            out += isNumber ? match.capturedView(group) : match.capturedView(name);
            i = close;
        } else {
            out += c;
        }
    }
    return out;
}

} // namespace SynSearch
