/*
 * Splits a text into lines and finds a pattern in each one, either by plain comparison or through
 * QRegularExpression. Pattern and case setters refresh the derived search state, which both ways
 * of running share. Execute goes through the stored lines, while BeginLines followed by SearchLine
 * calls takes lines from the caller. Both routes end in plainLine or regExprLine, which report
 * through AddMatch.
 */
#include "tools/uSynRegSearch.h"

// m_lines and m_breaks grow in step, one break per line. "a\r\nb" gives the lines "a" and "b" with
// the breaks CrLf and None.
void TUnixStringList::SetText(const QString& text) {
    m_lines.clear();
    m_breaks.clear();
    qsizetype end = text.indexOf(QChar(0));
    if (end < 0)
        end = text.size();
    const QChar* d = text.constData();
    qsizetype start = 0;
    qsizetype i = 0;
    while (i < end) {
        const char16_t c = d[i].unicode();
        if (c == u'\r' || c == u'\n') {
            m_lines.emplace_back(d + start, i - start);
            // The bound is `end`, not the text size, so a CR just before the NUL counts as a lone
            // CR.
            if (c == u'\r' && i + 1 < end && d[i + 1].unicode() == u'\n') {
                m_breaks.push_back(TBreak::CrLf);
                i += 2;
            } else {
                m_breaks.push_back(c == u'\r' ? TBreak::Cr : TBreak::Lf);
                ++i;
            }
            start = i;
            continue;
        }
        ++i;
    }
    // Only an unterminated tail is left here; after a final break start equals end and nothing is
    // added.
    if (start < end) {
        m_lines.emplace_back(d + start, end - start);
        m_breaks.push_back(TBreak::None);
    }
}

QString TUnixStringList::Text() const {
    QString out;
    for (size_t i = 0; i < m_lines.size(); ++i) {
        out += m_lines[i];
        switch (m_breaks[i]) {
        case TBreak::CrLf:
            out += QLatin1String("\r\n");
            break;
        case TBreak::Cr:
            out += u'\r';
            break;
        case TBreak::Lf:
            out += u'\n';
            break;
        case TBreak::None:
            break;
        }
    }
    return out;
}

// Folding never changes the length, so a position found in the folded copy is also valid in the
// original line.
QString TSearch::LowerAscii(const QString& s) {
    QString out = s;
    for (QChar& c : out)
        if (c >= u'A' && c <= u'Z')
            c = QChar(c.unicode() + 32);
    return out;
}

bool TSearch::IsWordChar(QChar c) {
    return (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || c == u'_';
}

// Both derived forms depend on pattern and case flag, so each setter must come through here, or
// compiled() would go on using the old expression.
void TSearch::updateCompare() {
    m_compare = m_caseSensitive ? m_pattern : LowerAscii(m_pattern);
    m_reReady = false;
}

void TSearch::SetSearchText(const QString& pattern) {
    m_pattern = pattern;
    updateCompare();
}

void TSearch::SetCaseSensitive(bool flag) {
    m_caseSensitive = flag;
    updateCompare();
}

QString TSearch::RegExprError(const QString& pattern) {
    const QRegularExpression re(pattern);
    return re.isValid() ? QString() : QStringLiteral("Regular Expression Error: %1").arg(re.errorString());
}

const QRegularExpression& TSearch::compiled() {
    if (!m_reReady) {
        // Takes m_pattern rather than the folded m_compare, since lowering would change escapes
        // such as \D into \d.
        m_re = QRegularExpression(m_pattern, m_caseSensitive ? QRegularExpression::NoPatternOption
                                                             : QRegularExpression::CaseInsensitiveOption);
        // m_reReady is still false here, so an invalid pattern throws again on the next call.
        if (!m_re.isValid())
            throw ESearchError(QStringLiteral("Regular Expression Error: %1").arg(m_re.errorString()));
        m_re.optimize();
        m_reReady = true;
    }
    return m_re;
}

bool TSearch::Execute() {
    m_matches.clear();
    m_count = 0;
    // An earlier BeginLines may have left this true, which would drop all matches but the first.
    m_firstOnly = false;
    return m_regExpr ? SearchRegExpr() : SearchPlain();
}

// Compiling here makes a bad pattern throw before the first line is handed in.
void TSearch::BeginLines(bool firstOnly) {
    m_matches.clear();
    m_count = 0;
    m_firstOnly = firstOnly;
    if (m_regExpr)
        compiled();
}

void TSearch::SearchLine(int lineNumber, const QString& line) {
    if (m_regExpr)
        regExprLine(lineNumber, line);
    else if (!m_compare.isEmpty())
        plainLine(lineNumber, line);
}

// m_compare must not be empty, as `from` would then never advance; both callers check this. With
// whole words, "cat" in "cat concat" matches at column 1, but the hit at position 7 is dropped
// because "n" precedes it.
void TSearch::plainLine(int lineNumber, const QString& line) {
    const qsizetype plen = m_compare.size();
    const QString cmp = m_caseSensitive ? line : LowerAscii(line);
    qsizetype from = 0;
    for (;;) {
        const qsizetype pos = cmp.indexOf(m_compare, from, Qt::CaseSensitive);
        if (pos < 0)
            break;
        from = pos + plen;
        if (m_wholeWords) {
            if (pos > 0 && IsWordChar(line.at(pos - 1)))
                continue;
            if (from < line.size() && IsWordChar(line.at(from)))
                continue;
        }
        AddMatch(lineNumber, static_cast<int>(pos) + 1, line);
    }
}

void TSearch::regExprLine(int lineNumber, const QString& line) {
    const QRegularExpression& re = compiled();
    qsizetype from = 0;
    // `<=` allows an empty match at the line's end: "x*" on "ab" gives columns 1, 2 and 3.
    while (from <= line.size()) {
        const QRegularExpressionMatch m = re.match(line, from);
        if (!m.hasMatch())
            break;
        AddMatch(lineNumber, static_cast<int>(m.capturedStart()) + 1, line);
        // An empty match moves on by one character, so the loop always ends.
        from = m.capturedEnd() > m.capturedStart() ? m.capturedEnd() : m.capturedStart() + 1;
    }
}

bool TSearch::SearchPlain() {
    if (m_compare.isEmpty())
        return false;
    for (int l = 0; l < m_lines.Count(); ++l) {
        if (m_stop && (l & 1023) == 0 && m_stop->load(std::memory_order_relaxed))
            break;
        plainLine(l + 1, m_lines[l]);
    }
    return m_count > 0;
}

bool TSearch::SearchRegExpr() {
    compiled();
    for (int l = 0; l < m_lines.Count(); ++l) {
        if (m_stop && (l & 1023) == 0 && m_stop->load(std::memory_order_relaxed))
            break;
        regExprLine(l + 1, m_lines[l]);
    }
    return m_count > 0;
}
