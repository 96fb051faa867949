#include "qfUnits/qfMatchPattern.h"

#include "qfUnits/qfBusyCursor.h"
#include "qfUnits/qfSomeFunctions.h"

#include <vector>

// The pattern is compiled into a token list and run as a set of active positions (an NFA walk), one
// step per character of the name. That gives the same answers as trying every split of the name at
// each "*", in O(name x pattern) time and without recursion, so a long name and a pattern full of
// stars cannot stall the caller.

namespace {

enum class TokKind { Star, Any, Literal, Set };

struct Range {
    QChar lo, hi;
};

struct Token {
    TokKind kind;
    QChar ch;                  // Literal
    bool negated = false;      // Set
    std::vector<Range> ranges; // Set (a single character is a range of one)
};

// Compares two characters by their code-page byte where both have one (ranges are byte ranges),
// otherwise by code point.
int order(QChar c) {
    const int b = CodePageByteOf(c);
    return b >= 0 ? b : 0x10000 + c.unicode();
}

bool inRanges(const Token& t, QChar c) {
    const int oc = order(c);
    for (const auto& r : t.ranges)
        if (oc >= order(r.lo) && oc <= order(r.hi))
            return true;
    return false;
}

bool setMatches(const Token& t, QChar c, bool ignoreCase) {
    bool hit = inRanges(t, c);
    if (!hit && ignoreCase) {
        const QChar lo = c.toLower(), up = c.toUpper();
        hit = (lo != c && inRanges(t, lo)) || (up != c && inRanges(t, up));
    }
    return hit != t.negated;
}

// False when the pattern holds a malformed set: such a set never matches, and since every match
// has to pass every token, the whole pattern then never matches.
bool compile(const QString& p, std::vector<Token>& out) {
    const qsizetype n = p.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = p[i];
        if (c == '*') {
            if (out.empty() || out.back().kind != TokKind::Star)
                out.push_back({TokKind::Star, {}, false, {}});
            ++i;
        } else if (c == '?') {
            out.push_back({TokKind::Any, {}, false, {}});
            ++i;
        } else if (c == '[') {
            Token t{TokKind::Set, {}, false, {}};
            ++i;
            if (i >= n || p[i] == '[' || p[i] == ']')
                return false;
            if (p[i] == '^') {
                t.negated = true;
                ++i;
                if (i >= n || p[i] == ']')
                    return false;
            }
            bool closed = false;
            while (i < n) {
                if (p[i] == ']') {
                    closed = true;
                    ++i;
                    break;
                }
                if (i + 2 < n && p[i + 1] == '-' && p[i + 2] != ']') {
                    t.ranges.push_back({p[i], p[i + 2]});
                    i += 3;
                } else {
                    t.ranges.push_back({p[i], p[i]});
                    ++i;
                }
            }
            if (!closed)
                return false;
            out.push_back(std::move(t));
        } else {
            out.push_back({TokKind::Literal, c, false, {}});
            ++i;
        }
    }
    return true;
}

bool run(const QString& name, const std::vector<Token>& toks, bool ignoreCase) {
    const size_t n = toks.size();
    std::vector<char> cur(n + 1, 0), next(n + 1, 0);
    auto close = [&](std::vector<char>& s) {
        // A star may match nothing: being before it means being behind it too.
        for (size_t i = 0; i < n; ++i)
            if (s[i] && toks[i].kind == TokKind::Star)
                s[i + 1] = 1;
    };
    cur[0] = 1;
    close(cur);
    for (const QChar c : name) {
        std::fill(next.begin(), next.end(), 0);
        bool any = false;
        for (size_t i = 0; i < n; ++i) {
            if (!cur[i])
                continue;
            const Token& t = toks[i];
            switch (t.kind) {
            case TokKind::Star:
                next[i] = 1;
                any = true;
                break;
            case TokKind::Any:
                next[i + 1] = 1;
                any = true;
                break;
            case TokKind::Literal:
                if (t.ch == c || (ignoreCase && t.ch.toLower() == c.toLower())) {
                    next[i + 1] = 1;
                    any = true;
                }
                break;
            case TokKind::Set:
                if (setMatches(t, c, ignoreCase)) {
                    next[i + 1] = 1;
                    any = true;
                }
                break;
            }
        }
        if (!any)
            return false;
        close(next);
        cur.swap(next);
    }
    return cur[n] != 0;
}

bool match(const QString& name, const QString& pattern, bool ignoreCase) {
    std::vector<Token> toks;
    if (!compile(pattern, toks))
        return false;
    return run(name, toks, ignoreCase);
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

bool MatchPattern(const QString& name, const QString& pattern) { return match(name, pattern, false); }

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
