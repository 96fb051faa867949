#pragma once
#include <QString>

#include <vector>

// Wildcard matching, case-sensitive, character for character.
//   *       any run of characters, also none
//   ?       exactly one character
//   [set]   one character of the set; [^set] one character not in it. A set lists single characters
//           and ranges "a-z" (both ends included). "[" followed by nothing, "[" or "]", and a set
//           without its closing "]", never match.
// The whole name must match the whole pattern. The matcher runs in O(name x pattern) time: no input
// can make it backtrack exponentially.
bool MatchPattern(const QString& name, const QString& pattern);

// Tries the ";"-separated fields of `patterns` in order, each trimmed; the first empty field ends the
// list. True at the first field that matches.
bool MatchPatternList(const QString& name, const QString& patterns);

// File masks as the user types them ("*.html;*.php"): like MatchPattern but without regard to case,
// and "*.*" matches every name, also one without a dot (as users expect from a file mask).
bool MatchFileMask(const QString& name, const QString& mask);
// ";"-separated list of masks, same walk as MatchPatternList.
bool MatchFileMaskList(const QString& name, const QString& masks);

// A mask list taken apart once, for matching many names against it (a folder's files): the same
// answers as MatchFileMaskList(name, masks), without splitting the list again for every name.
class TFileMaskList {
public:
    explicit TFileMaskList(const QString& masks);
    bool Matches(const QString& name) const;

private:
    struct Mask {
        QString pattern; // as MatchFileMask takes it
        QString suffix;  // "*" and then plain characters: the name must end in these
        QString lower;   // the suffix in lower case
    };
    std::vector<Mask> m_masks;
    bool m_all = false; // a "*.*" or "*" among them
};
