#pragma once
#include <QString>

// The two document tables: highlighter index -> data-module component, parser index -> language
// support. Indexes are stored in documents and project files, so their meaning never changes.
namespace SynTables {

constexpr int HighlighterCount = 15; // 0..14
constexpr int ParserCount = 8;       // 0..7

struct THighlighterEntry {
    const char* key;     // file-type key part of the component name ("" for none)
    const char* caption; // text of the toolbar box
};
struct TParserEntry {
    const char* caption;
    const char* completion; // completion-proposal component, "" for none
};

// Index outside the table -> 0.
inline int normaliseHighlighter(int index) {
    return index >= 0 && index < HighlighterCount ? index : 0;
}
inline int normaliseParser(int index) {
    return index >= 0 && index < ParserCount ? index : 0;
}

const THighlighterEntry& highlighter(int index); // index normalised
const TParserEntry& parser(int index);           // index normalised

// "Syn" + key + "Syn" for index 1..14, empty for 0 (no highlighter).
QString highlighterComponentName(int index);
QString highlighterCaption(int index);
// The menu shows "kein Highlighter" / "kein Parser" for entry 0.
QString highlighterMenuCaption(int index);
QString parserCaption(int index);
QString parserMenuCaption(int index);
QString parserCompletionComponent(int index);

} // namespace SynTables
