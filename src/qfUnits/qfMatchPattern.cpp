#include "qfUnits/qfMatchPattern.h"

#include "qfUnits/qfBusyCursor.h"
#include "qfUnits/qfSomeFunctions.h"

// Matching walks name and pattern once from the left. On a mismatch only the most recent "*" is
// retried one character further on: every token other than "*" takes exactly one character, so
// earlier stars never need to be revisited. That gives the same answers as trying every split of
// the name at each "*", in at most O(name x pattern) steps and without recursion or allocation, so
// a long name and a pattern full of stars cannot stall the caller.

namespace {

// Compares two characters by their code-page byte where both have one (ranges are byte ranges),
// otherwise by code point.
inline int order(QChar c) {
    if (c.unicode() < 0x80)
        return c.unicode();
    const int b = CodePageByteOf(c);
    return b >= 0 ? b : 0x10000 + c.unicode();
}

// Checks every set of the pattern once: a malformed set never matches, and since every match has
// to pass every token, the whole pattern then never matches.
bool setsWellFormed(QStringView p) {
    const qsizetype n = p.size();
    for (qsizetype i = 0; i < n; ++i) {
        if (p[i] != '[')
            continue;
        ++i;
        if (i >= n || p[i] == '[' || p[i] == ']')
            return false;
        if (p[i] == '^') {
            ++i;
            if (i >= n || p[i] == ']')
                return false;
        }
        while (i < n && p[i] != ']')
            ++i;
        if (i >= n)
            return false;
    }
    return true;
}

bool inSet(QStringView p, qsizetype from, qsizetype close, QChar c) {
    const int oc = order(c);
    for (qsizetype i = from; i < close;) {
        if (i + 2 < close && p[i + 1] == '-') {
            if (oc >= order(p[i]) && oc <= order(p[i + 2]))
                return true;
            i += 3;
        } else {
            if (p[i] == c)
                return true;
            ++i;
        }
    }
    return false;
}

// Matches one character against the set starting at p[i] == '['; `next` receives the position
// behind its "]". The set is known to be well formed.
bool matchSet(QStringView p, qsizetype i, QChar c, bool ignoreCase, qsizetype& next) {
    ++i;
    bool negated = false;
    if (p[i] == '^') {
        negated = true;
        ++i;
    }
    qsizetype close = i;
    while (p[close] != ']')
        ++close;
    next = close + 1;
    bool hit = inSet(p, i, close, c);
    if (!hit && ignoreCase) {
        const QChar lo = c.toLower(), up = c.toUpper();
        hit = (lo != c && inSet(p, i, close, lo)) || (up != c && inSet(p, i, close, up));
    }
    return hit != negated;
}

inline bool sameChar(QChar pc, QChar c, bool ignoreCase) {
    return pc == c || (ignoreCase && pc.toLower() == c.toLower());
}

bool match(QStringView name, QStringView p, bool ignoreCase) {
    if (!setsWellFormed(p))
        return false;
    const qsizetype n = name.size(), m = p.size();
    // Plain characters behind the last star ("*.php") must end the name: checked first, that turns
    // most names away before the walk. Behind the last "]" no set starts (sets are well formed).
    qsizetype tail = m;
    while (tail > 0 && p[tail - 1] != '*' && p[tail - 1] != '?' && p[tail - 1] != ']')
        --tail;
    if (tail > 0 && tail < m && p[tail - 1] == '*') {
        const qsizetype from = n - (m - tail);
        if (from < 0)
            return false;
        for (qsizetype k = tail; k < m; ++k)
            if (!sameChar(p[k], name[from + k - tail], ignoreCase))
                return false;
    }
    qsizetype ni = 0, pi = 0;
    qsizetype starP = -1, starN = 0; // pattern position behind the last "*", and where its run ends
    while (ni < n) {
        if (pi < m) {
            const QChar pc = p[pi];
            if (pc == '*') {
                while (pi < m && p[pi] == '*')
                    ++pi;
                if (pi == m)
                    return true; // a trailing star takes the rest at once
                starP = pi;
                starN = ni;
                continue;
            }
            const QChar c = name[ni];
            bool ok;
            qsizetype nextP = pi + 1;
            if (pc == '?')
                ok = true;
            else if (pc == '[')
                ok = matchSet(p, pi, c, ignoreCase, nextP);
            else
                ok = sameChar(pc, c, ignoreCase);
            if (ok) {
                ++ni;
                pi = nextP;
                continue;
            }
        }
        if (starP < 0)
            return false;
        // Let the last star take one more character and try again behind it; a plain character behind
        // the star can only match at its next occurrence in the name.
        pi = starP;
        ++starN;
        if (const QChar first = p[starP]; first != '?' && first != '[')
            while (starN < n && !sameChar(first, name[starN], ignoreCase))
                ++starN;
        ni = starN;
    }
    while (pi < m && p[pi] == '*')
        ++pi;
    return pi == m;
}

template <typename F> bool matchList(const QString& name, const QString& patterns, F f) {
    for (unsigned i = 1;; ++i) {
        const QString field = GetToken(patterns, QStringLiteral(";"), i).trimmed();
        if (field.isEmpty())
            return false;
        if (f(name, field))
            return true;
    }
}

} // namespace

bool MatchPattern(const QString& name, const QString& pattern) {
    return match(name, pattern, false);
}

bool MatchPatternList(const QString& name, const QString& patterns) {
    return matchList(name, patterns, [](const QString& n, const QString& p) { return MatchPattern(n, p); });
}

bool MatchFileMask(const QString& name, const QString& mask) {
    if (mask == QLatin1String("*.*") || mask == QLatin1String("*"))
        return true;
    return match(name, mask, true);
}

bool MatchFileMaskList(const QString& name, const QString& masks) {
    return matchList(name, masks, [](const QString& n, const QString& m) { return MatchFileMask(n, m); });
}

TFileMaskList::TFileMaskList(const QString& masks) {
    // The fields up to the first empty one, as the list walk takes them.
    for (const QStringView field : QStringView(masks).split(u';')) {
        const QString mask = field.trimmed().toString();
        if (mask.isEmpty())
            break;
        if (mask == QLatin1String("*.*") || mask == QLatin1String("*")) {
            m_all = true;
            continue;
        }
        Mask m;
        m.pattern = mask;
        // "*.html": a star and then no wildcard matches exactly the names ending in the rest.
        if (mask.size() > 1 && mask[0] == u'*') {
            const QStringView rest = QStringView(mask).mid(1);
            if (!rest.contains(u'*') && !rest.contains(u'?') && !rest.contains(u'[')) {
                m.suffix = rest.toString();
                m.lower = m.suffix;
                for (QChar& c : m.lower)
                    c = c.toLower();
            }
        }
        m_masks.push_back(std::move(m));
    }
}

bool TFileMaskList::Matches(const QString& name) const {
    if (m_all)
        return true;
    for (const Mask& m : m_masks) {
        if (m.suffix.isEmpty()) {
            if (match(name, m.pattern, true))
                return true;
            continue;
        }
        const qsizetype n = m.suffix.size(), from = name.size() - n;
        if (from < 0)
            continue;
        bool same = true;
        for (qsizetype k = 0; k < n && same; ++k) {
            const QChar c = name[from + k];
            same = c == m.suffix[k] || c.toLower() == m.lower[k];
        }
        if (same)
            return true;
    }
    return false;
}
