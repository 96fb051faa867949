#pragma once
#include <QString>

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
