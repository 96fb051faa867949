#pragma once
#include <QList>
#include <QtGlobal>

#include <functional>

// A small CSS tokenizer for the CSS inside HTML <style> elements, whose text the editor's HTML lexer
// leaves uncoloured, and the finder of those elements. Both work on the editor's UTF-8 bytes and
// report byte ranges; both are linear and bounded, whatever the input.
namespace SynCss {

// Token kinds, in the attribute order of the CSS highlighter component ("SynCSSSyn"), so a kind is
// also the index of its attribute there.
enum TKind : int {
    Comment = 0,
    Key,      // selectors, at-rules, !important
    Number,   // numbers with their unit, #rrggbb
    Property, // a known property name
    Space,
    String,
    Symbol, // { } : ; , ( ) > + ~ ...
    Text,   // anything else outside rules
    UndefinedProperty,
    Value, // words of a property value
    KindCount
};

struct TRun {
    qsizetype start;
    qsizetype length;
    int kind;
};

// Tokenizes data[from, to): runs in text order, adjacent runs of one kind merged. A PHP block
// ("<?" ... "?>") inside the CSS gets no run, so the PHP colouring under it stays.
QList<TRun> tokenize(const char* data, qsizetype from, qsizetype to);

struct TBlock {
    qsizetype start; // first byte of the CSS (behind the '>' of the opening tag)
    qsizetype end;   // the '<' of "</style", or the end of the text
    bool operator==(const TBlock& o) const { return start == o.start && end == o.end; }
};

// The contents of the <style> elements of an HTML (or PHP) text, in text order. Tags are matched
// without case; "<style" inside an HTML comment or a PHP block does not count.
QList<TBlock> findStyleBlocks(const char* data, qsizetype size);

// The same scan in pieces. It starts at `from`, a place where the scan of the whole text stands
// outside any element (0, or a place an earlier call stopped or reported), and appends the elements
// it finds to `out`. At each '<' it looks at outside any element it calls `at` with its position (when
// given); where `at` answers false it stops and returns that position. It returns `size` at the end.
qsizetype scanStyleBlocks(const char* data, qsizetype size, qsizetype from, QList<TBlock>& out,
                          const std::function<bool(qsizetype)>& at);

// Whether `name` (ASCII, any case) is a CSS property the tokenizer knows.
bool isKnownProperty(const char* name, qsizetype len);

} // namespace SynCss
