#pragma once
// The editor's search engine: plain text or regular expressions (QRegularExpression, Perl-like), whole
// words, case. Matching runs line by line, as the editor's search always did, so "." or "\s" never
// swallow a line break; a pattern that itself holds a line break is matched across lines instead.
// Empty matches count: a pattern that can match nothing ("^", "$", "\b", lookaheads, "x*") finds and
// replaces where perl's s///g over each line (its line break included) would, so "prefix every line"
// works. Positions are UTF-16 offsets into the text handed in; the editor turns them into buffer
// positions.
#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <functional>

namespace SynSearch {

// \b \f \n \r \t \v \\ \0, in this order, each found without regard to case.
QString ExpandEscapeSequences(const QString& text);

// Puts a (not blank) text at the top of a history: an entry equal without regard to case moves up
// and takes the new spelling; the list is cut to `maxCount` entries.
void AddToMruList(const QString& text, QStringList& list, int maxCount);

struct TSynSearchOptions {
    bool matchCase = false;
    bool wholeWord = false;
    bool regex = false;
};

struct TSynMatch {
    qsizetype start = 0;  // UTF-16 offset in the text
    qsizetype length = 0; // UTF-16 length
};

class TSynSearchEngine {
public:
    // False, with the engine's message in `error`, for a pattern that does not compile (or is empty).
    bool Prepare(const QString& pattern, const TSynSearchOptions& options, QString* error = nullptr);
    bool IsValid() const { return m_valid; }
    // Whether the pattern can match a line break (then the text is searched as one piece).
    bool SpansLines() const { return m_spansLines; }

    // Calls `found` for each match in text[from, to), left to right, without overlaps (an empty match
    // may sit where the one before ended, as in perl). `found` returns false to stop.
    using TVisitor = std::function<bool(const TSynMatch& m, const QRegularExpressionMatch& re)>;
    void ForEachMatch(const QString& text, qsizetype from, qsizetype to, const TVisitor& found) const;

    // The first match at or after `from` (down) or the last one ending at or before `from` (up),
    // within [rangeFrom, rangeTo). An empty match at `skipEmptyAt` is passed over (the one the caret
    // already stands on). False when there is none.
    bool FindNext(const QString& text, qsizetype from, bool backwards, qsizetype rangeFrom, qsizetype rangeTo,
                  TSynMatch& match, QString* replacement = nullptr, const QString& replace = QString(),
                  qsizetype skipEmptyAt = -1) const;

    // Whether the last ForEachMatch/FindNext stopped because the engine gave up (its match limit on a
    // long line): then "nothing found" would be a lie.
    bool Failed() const { return m_failed; }

    // The text a match is replaced by: the replace text as it stands for plain search; with regular
    // expressions "$0".."$99" and "${name}" take the groups, "$$" is a dollar sign.
    QString Replacement(const QRegularExpressionMatch& match, const QString& replace) const;

private:
    QRegularExpression m_re;
    // The same pattern for a whole text at once, "." and anchors bound to lines (CR, LF, CR LF).
    QRegularExpression m_reWhole;
    bool m_valid = false;
    bool m_regex = false;
    bool m_spansLines = false;
    bool m_emptyCapable = false; // may match nothing: searched line by line like perl -p
    mutable bool m_failed = false;
};

} // namespace SynSearch
