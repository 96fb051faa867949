#pragma once
// Search and replace in an editor, on the search engine of SynSearch.h, and the marking of a found
// line (find in files, the find dialog).
#include "platform/syn/SynSearch.h"

#include <QString>

class TSynMemo;

struct TSynSearchRequest {
    bool replace = false;    // replace the next match
    bool replaceAll = false; // replace every match from the caret on (or back to the start)
    bool backwards = false;
    bool selectedOnly = false;
    // With selectedOnly: the range (buffer positions) to search in place of the selection, for a
    // search that goes on in a range chosen before; the search then runs from the caret.
    long rangeStart = -1;
    long rangeEnd = -1;
    SynSearch::TSynSearchOptions options;
};

// One search or replacement from the caret, as the editor's search always ran: a found match is
// selected; a replaced one leaves the caret behind it (before it, going up); Replace All is one undo
// step. Returns the number of matches found or replaced, -1 for a pattern that does not compile or
// that the engine gave up on (its message in `error`). Replacements are written with their exact
// bytes, so a NUL stays a NUL.
// A line break is one character to the pattern whatever its style: "\n" matches CR LF whole, and a
// line break in the replacement is written as the editor's (CR LF). An empty match is found too;
// the one the caret stands on after the last search is passed over, so searching on moves.
int SynSearchReplace(TSynMemo* memo, const QString& search, const QString& replace,
                     const TSynSearchRequest& request, QString* error = nullptr);

// UTF-8 length of UTF-16 text (what the editor's buffer spends on it).
qsizetype SynUtf8Length(QStringView text);

// Marks line `line` (1-based) of the editor as a found line (white text on red), the caret at
// `column` (1-based) of it, scrolled into view. The mark goes at the editor's next status change; the
// status handler the editor had before is back then.
void SynMarkFoundLine(TSynMemo* memo, int line, int column);
void SynUnmarkFoundLine(TSynMemo* memo);
// The marked line (1-based), 0 when none.
int SynMarkedFoundLine(const TSynMemo* memo);
