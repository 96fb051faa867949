#include "tools/uSynRegSearch.h"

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

void TSearch::updateCompare() {
    m_compare = m_caseSensitive ? m_pattern : LowerAscii(m_pattern);
}

void TSearch::SetSearchText(const QString& pattern) {
    m_pattern = pattern;
    updateCompare();
}

void TSearch::SetCaseSensitive(bool flag) {
    m_caseSensitive = flag;
    updateCompare();
}

bool TSearch::Execute() {
    m_matches.clear();
    return m_regExpr ? SearchRegExpr() : SearchPlain();
}

bool TSearch::SearchPlain() {
    if (m_compare.isEmpty())
        return false;
    const qsizetype plen = m_compare.size();
    for (int l = 0; l < m_lines.Count(); ++l) {
        if (m_stop && (l & 1023) == 0 && m_stop->load(std::memory_order_relaxed))
            break;
        const QString& line = m_lines[l];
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
            AddMatch(l + 1, static_cast<int>(pos) + 1, line);
        }
    }
    return !m_matches.empty();
}

bool TSearch::SearchRegExpr() {
    QRegularExpression re(m_pattern, m_caseSensitive ? QRegularExpression::NoPatternOption
                                                     : QRegularExpression::CaseInsensitiveOption);
    if (!re.isValid())
        throw ESearchError(QStringLiteral("Regular Expression Error: %1").arg(re.errorString()));
    for (int l = 0; l < m_lines.Count(); ++l) {
        if (m_stop && (l & 1023) == 0 && m_stop->load(std::memory_order_relaxed))
            break;
        const QString& line = m_lines[l];
        qsizetype from = 0;
        while (from <= line.size()) {
            const QRegularExpressionMatch m = re.match(line, from);
            if (!m.hasMatch())
                break;
            AddMatch(l + 1, static_cast<int>(m.capturedStart()) + 1, line);
            // An empty match moves on by one character, so the loop always ends.
            from = m.capturedEnd() > m.capturedStart() ? m.capturedEnd() : m.capturedStart() + 1;
        }
    }
    return !m_matches.empty();
}
