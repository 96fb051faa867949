#pragma once
#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <atomic>
#include <cstdint>
#include <exception>
#include <vector>

// One match: 1-based line and column (character position of its first character) and the line.
struct TMatch {
    int Line = 0;
    int Column = 0;
    QString Text;
};

// Lines of a text split at CR LF, a lone CR and a lone LF (each one break); the text ends at its first
// NUL; a final break adds no empty line. Each line keeps its own break, so Text() gives the text back.
class TUnixStringList {
public:
    enum class TBreak : unsigned char { None, CrLf, Cr, Lf };
    void SetText(const QString& text);
    QString Text() const;
    int Count() const { return static_cast<int>(m_lines.size()); }
    const QString& operator[](int i) const { return m_lines[static_cast<size_t>(i)]; }
    TBreak Break(int i) const { return m_breaks[static_cast<size_t>(i)]; }

private:
    std::vector<QString> m_lines;
    std::vector<TBreak> m_breaks;
};

// A text search over the lines of one text: plain (case folding of ASCII letters, whole words,
// non-overlapping occurrences) or a regular expression; collects every match.
class TSearch {
public:
    void SetText(const QString& text) { m_lines.SetText(text); }
    void SetSearchText(const QString& pattern);
    void SetCaseSensitive(bool flag);
    // The engine's complaint about the pattern as a regular expression, empty when it is valid.
    static QString RegExprError(const QString& pattern);
    void SetWholeWords(bool flag) { m_wholeWords = flag; }
    void SetRegExpr(bool flag) { m_regExpr = flag; }
    const QString& SearchText() const { return m_pattern; }
    bool CaseSensitive() const { return m_caseSensitive; }

    // Empties the matches, runs the search; whether anything matched. An invalid regular expression
    // throws ESearchError ("Regular Expression Error: ...").
    bool Execute();
    int MatchCount() const { return static_cast<int>(m_count); }
    TMatch GetMatch(int n) const { return m_matches[static_cast<size_t>(n)]; }
    void AddMatch(int line, int column, const QString& text) {
        if (!m_firstOnly || m_matches.empty())
            m_matches.push_back({line, column, text});
        ++m_count;
    }

    // Line by line, for texts too large to hold: BeginLines empties the matches and checks the
    // pattern (throws ESearchError like Execute), then each SearchLine adds the line's matches.
    // With `firstOnly` only the first match is kept; MatchCount still counts them all.
    void BeginLines(bool firstOnly);
    void SearchLine(int lineNumber, const QString& line);
    std::int64_t Count64() const { return m_count; }
    // Stops a running Execute from another thread at the next line (the result is then incomplete).
    void SetStopFlag(const std::atomic_bool* stop) { m_stop = stop; }

    // The plain comparison on one line; public for the file search's fast path.
    static QString LowerAscii(const QString& s);
    static bool IsWordChar(QChar c);

private:
    bool SearchPlain();
    bool SearchRegExpr();
    void plainLine(int lineNumber, const QString& line);
    void regExprLine(int lineNumber, const QString& line);
    const QRegularExpression& compiled();
    void updateCompare();

    QString m_pattern;
    QString m_compare;
    bool m_caseSensitive = false;
    bool m_wholeWords = false;
    bool m_regExpr = false;
    TUnixStringList m_lines;
    std::vector<TMatch> m_matches;
    std::int64_t m_count = 0;
    bool m_firstOnly = false;
    QRegularExpression m_re;
    bool m_reReady = false;
    const std::atomic_bool* m_stop = nullptr;
};

class ESearchError : public std::exception {
public:
    explicit ESearchError(QString message) : m_message(std::move(message)), m_utf8(m_message.toUtf8()) {}
    const QString& Message() const { return m_message; }
    const char* what() const noexcept override { return m_utf8.constData(); }

private:
    QString m_message;
    QByteArray m_utf8;
};
