/*
 * Maps highlighter and parser indexes to component names and captions through two constant tables.
 * Lookups normalise the index first, so one out of range reads row 0, the "none" entry.
 */
#include "platform/syn/SynHighlighterTable.h"

namespace SynTables {

namespace {
const char* const kDashes = "--------------";

// A row's position is its index, so new rows go at the end and the count rises with them; a
// missing row would hold null pointers, which highlighterComponentName dereferences.
const THighlighterEntry kHighlighters[HighlighterCount] = {
    {"", kDashes},        {"ASM", "Assembler"}, {"Cpp", "C / C++"},   {"CSS", "CSS"},
    {"HTML", "HTML"},     {"Ini", "Ini File"},  {"Java", "Java"},     {"JScript", "JavaScript"},
    {"PAS", "Pascal"},    {"Perl", "Perl"},     {"PHP", "PHP"},       {"PHP2", "PHP ohne HTML"},
    {"Python", "Python"}, {"SQL", "SQL"},       {"XML", "XML / XSL"},
};

const TParserEntry kParsers[ParserCount] = {
    {kDashes, ""}, {"CSS", "SynComPropCSS"},   {"XSL", "SynComPropXSL"},    {"PHP", "SynComPropPHP"},
    {"INI", ""},   {"HTML", "SynComPropHTML"}, {"Pascal", "SynComPropPas"}, {"JScript", "SynComPropJS"},
};
} // namespace

const THighlighterEntry& highlighter(int index) {
    return kHighlighters[normaliseHighlighter(index)];
}
const TParserEntry& parser(int index) {
    return kParsers[normaliseParser(index)];
}

QString highlighterComponentName(int index) {
    const THighlighterEntry& e = highlighter(index);
    // Only row 0 has an empty key; index 2 gives "SynCppSyn".
    if (!*e.key)
        return {};
    return QStringLiteral("Syn") + QLatin1String(e.key) + QStringLiteral("Syn");
}

QString highlighterCaption(int index) {
    return QString::fromUtf8(highlighter(index).caption);
}
QString highlighterMenuCaption(int index) {
    // Testing the normalised index gives -1 or 15 this text too, not row 0's dashes.
    return normaliseHighlighter(index) == 0 ? QStringLiteral("kein Highlighter") : highlighterCaption(index);
}
QString parserCaption(int index) {
    return QString::fromUtf8(parser(index).caption);
}
QString parserMenuCaption(int index) {
    return normaliseParser(index) == 0 ? QStringLiteral("kein Parser") : parserCaption(index);
}
// Empty for INI (4) as well as for row 0.
QString parserCompletionComponent(int index) {
    return QString::fromLatin1(parser(index).completion);
}

} // namespace SynTables
