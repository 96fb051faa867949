#include "mainwindow/PhpVarTokenizer.h"

#include <array>
#include <cstring>

namespace PhpVarTokenizer {

namespace {

inline bool isLabelStart(unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c >= 0x80;
}
inline bool isLabelChar(unsigned char c) {
    return isLabelStart(c) || (c >= '0' && c <= '9');
}
inline bool isSpace(unsigned char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// The bytes that mean something in code; runs of any others are passed over in one go.
constexpr std::array<bool, 256> kCodeMarks = [] {
    std::array<bool, 256> t{};
    for (unsigned char c : {'?', '#', '/', '\'', '"', '`', '<', '$', '{', '}'})
        t[c] = true;
    return t;
}();

class Scanner {
public:
    Scanner(const char* d, qsizetype n, const TVariableSink& sink, const TContinue& cont)
        : m_d(reinterpret_cast<const unsigned char*>(d)), m_n(n), m_sink(sink), m_cont(cont) {}

    bool run() {
        qsizetype p = 0;
        while (p < m_n && !m_stopped) {
            p = skipInlineHtml(p);
            if (p >= m_n)
                break;
            p = code(p, false, 0);
            m_closed = false;
        }
        return !m_stopped;
    }

private:
    const unsigned char* m_d;
    qsizetype m_n;
    const TVariableSink& m_sink;
    const TContinue& m_cont;
    bool m_stopped = false;
    bool m_closed = false; // "?>" met inside nested code: unwind to inline HTML
    qsizetype m_nextTick = 0;
    int m_steps = 0;

    bool at(qsizetype p, const char* s) const {
        const qsizetype l = qsizetype(std::strlen(s));
        return p + l <= m_n && std::memcmp(m_d + p, s, size_t(l)) == 0;
    }
    bool atNoCase(qsizetype p, const char* s) const {
        const qsizetype l = qsizetype(std::strlen(s));
        if (p + l > m_n)
            return false;
        for (qsizetype i = 0; i < l; ++i) {
            unsigned char c = m_d[p + i];
            if (c >= 'A' && c <= 'Z')
                c = c - 'A' + 'a';
            if (c != static_cast<unsigned char>(s[i]))
                return false;
        }
        return true;
    }

    // Asks whether to go on: every 64 KiB of text and every few thousand steps, so that a stop is
    // seen soon wherever the scan is.
    void tick(qsizetype p) {
        if (p >= m_nextTick || ++m_steps >= 4096) {
            m_nextTick = p + 65536;
            m_steps = 0;
            if (m_cont && !m_cont(p))
                m_stopped = true;
        }
    }

    // Reports "$name" at p (the '$'); returns the offset behind the name.
    qsizetype variable(qsizetype p) {
        qsizetype e = p + 1;
        while (e < m_n && isLabelChar(m_d[e]))
            ++e;
        if (m_sink)
            m_sink(p, e - p);
        if (m_cont && !m_cont(p))
            m_stopped = true;
        return e;
    }

    // From p in inline HTML to behind the next open tag (or the end).
    qsizetype skipInlineHtml(qsizetype p) {
        while (p < m_n) {
            const void* lt = std::memchr(m_d + p, '<', size_t(m_n - p));
            if (!lt)
                return m_n;
            p = static_cast<const unsigned char*>(lt) - m_d;
            tick(p);
            if (m_stopped)
                return m_n;
            if (p + 1 < m_n && m_d[p + 1] == '?') {
                if (atNoCase(p, "<?php") && (p + 5 == m_n || isSpace(m_d[p + 5])))
                    return p + 6 <= m_n ? p + 6 : m_n;
                if (at(p, "<?="))
                    return p + 3;
                return p + 2; // short open tag
            }
            ++p;
        }
        return m_n;
    }

    // Code from p. With `braces` the code sits inside "{$ ... }" or "${ ... }" of a string and ends
    // behind its matching '}'. A "?>" ends the code at any depth and returns to inline HTML.
    qsizetype code(qsizetype p, bool braces, int depth) {
        int level = 0;
        while (p < m_n && !m_stopped) {
            tick(p);
            const unsigned char c = m_d[p];
            switch (c) {
            case '?':
                if (p + 1 < m_n && m_d[p + 1] == '>') {
                    m_closed = braces;
                    return p + 2;
                }
                ++p;
                break;
            case '#':
                if (p + 1 < m_n && m_d[p + 1] == '[') { // attribute, not a comment
                    p += 2;
                    break;
                }
                p = lineComment(p + 1);
                if (m_closed)
                    return p;
                break;
            case '/':
                if (p + 1 < m_n && m_d[p + 1] == '/') {
                    p = lineComment(p + 2);
                    if (m_closed)
                        return p;
                } else if (p + 1 < m_n && m_d[p + 1] == '*') {
                    p = blockComment(p + 2);
                } else {
                    ++p;
                }
                break;
            case '\'':
                p = singleQuoted(p + 1);
                break;
            case '"':
                p = interpolated(p + 1, '"', m_n, depth);
                break;
            case '`':
                p = interpolated(p + 1, '`', m_n, depth);
                break;
            case '<':
                if (at(p, "<<<"))
                    p = heredoc(p, depth);
                else
                    ++p;
                break;
            case '$':
                if (p + 1 < m_n && isLabelStart(m_d[p + 1]))
                    p = variable(p);
                else
                    ++p;
                break;
            case '{':
                ++level;
                ++p;
                break;
            case '}':
                ++p;
                if (braces && level-- == 0)
                    return p;
                break;
            default:
                ++p;
                while (p < m_n && !kCodeMarks[m_d[p]])
                    ++p;
                break;
            }
            if (m_closed)
                return p;
        }
        return p;
    }

    // A "//" or "#" comment: to the line end, or to a "?>" that closes the code.
    qsizetype lineComment(qsizetype p) {
        while (p < m_n) {
            const unsigned char c = m_d[p];
            if (c == '\n' || c == '\r')
                return p;
            if (c == '?' && p + 1 < m_n && m_d[p + 1] == '>') {
                m_closed = true;
                return p + 2;
            }
            ++p;
        }
        return p;
    }

    qsizetype blockComment(qsizetype p) {
        while (p + 1 < m_n) {
            const void* star = std::memchr(m_d + p, '*', size_t(m_n - p));
            if (!star)
                return m_n;
            p = static_cast<const unsigned char*>(star) - m_d;
            if (p + 1 < m_n && m_d[p + 1] == '/')
                return p + 2;
            ++p;
            tick(p);
        }
        return m_n;
    }

    qsizetype singleQuoted(qsizetype p) {
        while (p < m_n) {
            const unsigned char c = m_d[p];
            if (c == '\\' && p + 1 < m_n)
                p += 2;
            else if (c == '\'')
                return p + 1;
            else
                ++p;
        }
        return p;
    }

    // A double-quoted or backtick string (terminator given) or a heredoc body (terminator 0, ends at
    // `end`). Returns the offset behind the terminator.
    qsizetype interpolated(qsizetype p, unsigned char term, qsizetype end, int depth) {
        while (p < end && !m_stopped) {
            const unsigned char c = m_d[p];
            if (term && c == term)
                return p + 1;
            if (c == '\\') {
                p += 2;
                continue;
            }
            if (c == '$' && p + 1 < end && isLabelStart(m_d[p + 1])) {
                p = variable(p);
                p = simpleSuffix(p, end);
                continue;
            }
            if ((c == '{' && p + 1 < end && m_d[p + 1] == '$') ||
                (c == '$' && p + 1 < end && m_d[p + 1] == '{')) {
                if (depth >= MaxNesting) {
                    p += 2;
                    continue;
                }
                // "{$" hands the '$' to the code; "${" starts code behind the brace.
                p = code(c == '{' ? p + 1 : p + 2, true, depth + 1);
                if (m_closed)
                    return p;
                continue;
            }
            ++p;
            if ((p & 0xFFFF) == 0)
                tick(p);
        }
        return p < end ? p : end;
    }

    // Behind "$name" in a string: "[...]" with a number, a name or a variable, or "->name"/"?->name".
    qsizetype simpleSuffix(qsizetype p, qsizetype end) {
        if (p < end && m_d[p] == '[') {
            qsizetype q = p + 1;
            if (q < end && m_d[q] == '$' && q + 1 < end && isLabelStart(m_d[q + 1])) {
                q = variable(q);
            } else {
                if (q < end && m_d[q] == '-')
                    ++q;
                while (q < end && isLabelChar(m_d[q]))
                    ++q;
            }
            if (q < end && m_d[q] == ']')
                return q + 1;
            return q;
        }
        return p;
    }

    // "<<<" at p: a heredoc (interpolated) or nowdoc; anything else is the "<<" operator.
    qsizetype heredoc(qsizetype p, int depth) {
        qsizetype q = p + 3;
        while (q < m_n && (m_d[q] == ' ' || m_d[q] == '\t'))
            ++q;
        unsigned char quote = 0;
        if (q < m_n && (m_d[q] == '\'' || m_d[q] == '"'))
            quote = m_d[q++];
        if (q >= m_n || !isLabelStart(m_d[q]))
            return p + 2;
        const qsizetype labelStart = q;
        while (q < m_n && isLabelChar(m_d[q]))
            ++q;
        const qsizetype labelLen = q - labelStart;
        if (quote) {
            if (q >= m_n || m_d[q] != quote)
                return p + 2;
            ++q;
        }
        if (q >= m_n || (m_d[q] != '\n' && m_d[q] != '\r'))
            return p + 2;
        if (m_d[q] == '\r' && q + 1 < m_n && m_d[q + 1] == '\n')
            ++q;
        const qsizetype bodyStart = q + 1;
        // The closing label: at the start of a line after optional blanks, not followed by a name
        // character.
        qsizetype line = bodyStart;
        qsizetype bodyEnd = m_n, after = m_n;
        while (line <= m_n) {
            qsizetype s = line;
            while (s < m_n && (m_d[s] == ' ' || m_d[s] == '\t'))
                ++s;
            if (s + labelLen <= m_n && std::memcmp(m_d + s, m_d + labelStart, size_t(labelLen)) == 0 &&
                (s + labelLen == m_n || !isLabelChar(m_d[s + labelLen]))) {
                bodyEnd = line;
                after = s + labelLen;
                break;
            }
            // To the next line: one step over this line's bytes (two searches, one per break byte,
            // would each run on to the end of the text when that byte is rare).
            qsizetype brk = s;
            while (brk < m_n && m_d[brk] != '\n' && m_d[brk] != '\r')
                ++brk;
            if (brk >= m_n)
                break;
            line = brk + 1;
            if (m_d[brk] == '\r' && line < m_n && m_d[line] == '\n')
                ++line;
            tick(line);
            if (m_stopped)
                return m_n;
        }
        if (quote != '\'') {
            // The body ends where the label closes it: code inside "{$ ... }" that runs past it (an
            // unclosed brace) must not scan on into what follows, or that text would be scanned
            // again behind the heredoc (each variable twice, and twice the work per nested heredoc).
            const qsizetype outer = m_n;
            m_n = bodyEnd;
            const qsizetype r = interpolated(bodyStart, 0, bodyEnd, depth);
            m_n = outer;
            if (m_closed)
                return r;
        }
        return after;
    }
};

} // namespace

bool scan(const char* data, qsizetype size, const TVariableSink& sink, const TContinue& keepGoing) {
    if (!data || size <= 0)
        return true;
    Scanner s(data, size, sink, keepGoing);
    return s.run();
}

QList<QByteArray> variables(const QByteArray& utf8) {
    QList<QByteArray> out;
    scan(utf8.constData(), utf8.size(), [&](qsizetype pos, qsizetype len) { out << utf8.mid(pos, len); });
    return out;
}

} // namespace PhpVarTokenizer
