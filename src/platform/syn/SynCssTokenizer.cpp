/*
 * Splits CSS into coloured runs and finds the stretches of CSS in an HTML text. scanStyleBlocks
 * hops from one '<' to the next, skips HTML comments and PHP blocks, and appends ranges that can
 * be passed to tokenize as `from` and `to`. tokenize reads its range once from left to right; a
 * three-valued state and a stack of block kinds decide whether a word is a selector, a property
 * name or part of a value. Positions are byte offsets from the beginning of `data`, also where a
 * scan starts later, and nothing is remembered between calls.
 */
#include "platform/syn/SynCssTokenizer.h"

#include <algorithm>
#include <cstring>
#include <string_view>

namespace SynCss {

namespace {

// Sorted, lower case.
constexpr std::string_view kProperties[] = {
    "align-content",
    "align-items",
    "align-self",
    "all",
    "animation",
    "animation-delay",
    "animation-direction",
    "animation-duration",
    "animation-fill-mode",
    "animation-iteration-count",
    "animation-name",
    "animation-play-state",
    "animation-timing-function",
    "backface-visibility",
    "background",
    "background-attachment",
    "background-blend-mode",
    "background-clip",
    "background-color",
    "background-image",
    "background-origin",
    "background-position",
    "background-repeat",
    "background-size",
    "border",
    "border-bottom",
    "border-bottom-color",
    "border-bottom-left-radius",
    "border-bottom-right-radius",
    "border-bottom-style",
    "border-bottom-width",
    "border-collapse",
    "border-color",
    "border-image",
    "border-left",
    "border-left-color",
    "border-left-style",
    "border-left-width",
    "border-radius",
    "border-right",
    "border-right-color",
    "border-right-style",
    "border-right-width",
    "border-spacing",
    "border-style",
    "border-top",
    "border-top-color",
    "border-top-left-radius",
    "border-top-right-radius",
    "border-top-style",
    "border-top-width",
    "border-width",
    "bottom",
    "box-shadow",
    "box-sizing",
    "caption-side",
    "clear",
    "clip",
    "color",
    "column-count",
    "column-gap",
    "columns",
    "content",
    "counter-increment",
    "counter-reset",
    "cursor",
    "direction",
    "display",
    "empty-cells",
    "filter",
    "flex",
    "flex-basis",
    "flex-direction",
    "flex-flow",
    "flex-grow",
    "flex-shrink",
    "flex-wrap",
    "float",
    "font",
    "font-family",
    "font-size",
    "font-size-adjust",
    "font-stretch",
    "font-style",
    "font-variant",
    "font-weight",
    "gap",
    "grid",
    "grid-area",
    "grid-column",
    "grid-row",
    "grid-template",
    "grid-template-areas",
    "grid-template-columns",
    "grid-template-rows",
    "height",
    "justify-content",
    "left",
    "letter-spacing",
    "line-height",
    "list-style",
    "list-style-image",
    "list-style-position",
    "list-style-type",
    "margin",
    "margin-bottom",
    "margin-left",
    "margin-right",
    "margin-top",
    "max-height",
    "max-width",
    "min-height",
    "min-width",
    "object-fit",
    "opacity",
    "order",
    "outline",
    "outline-color",
    "outline-offset",
    "outline-style",
    "outline-width",
    "overflow",
    "overflow-x",
    "overflow-y",
    "padding",
    "padding-bottom",
    "padding-left",
    "padding-right",
    "padding-top",
    "page-break-after",
    "page-break-before",
    "page-break-inside",
    "perspective",
    "pointer-events",
    "position",
    "quotes",
    "resize",
    "right",
    "scrollbar-3dlight-color",
    "scrollbar-arrow-color",
    "scrollbar-base-color",
    "scrollbar-darkshadow-color",
    "scrollbar-face-color",
    "scrollbar-highlight-color",
    "scrollbar-shadow-color",
    "scrollbar-track-color",
    "tab-size",
    "table-layout",
    "text-align",
    "text-decoration",
    "text-indent",
    "text-overflow",
    "text-shadow",
    "text-transform",
    "top",
    "transform",
    "transform-origin",
    "transition",
    "transition-delay",
    "transition-duration",
    "transition-property",
    "transition-timing-function",
    "unicode-bidi",
    "user-select",
    "vertical-align",
    "visibility",
    "white-space",
    "width",
    "word-break",
    "word-spacing",
    "word-wrap",
    "z-index",
    "zoom",
};

inline bool isSpace(unsigned char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f';
}
// Bytes from 0x80 count as name characters, so the bytes of one UTF-8 character stay together in a
// word.
inline bool isNameChar(unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '_' || c >= 0x80;
}
inline bool isDigit(unsigned char c) {
    return c >= '0' && c <= '9';
}
// Folds ASCII letters only; bytes from 0x80 pass unchanged and the result does not depend on the
// locale.
inline unsigned char lower(unsigned char c) {
    return (c >= 'A' && c <= 'Z') ? c - 'A' + 'a' : c;
}

// A prefix test: `s` must be lower case, as only the text is folded, and the byte behind the match
// is left for the caller to check. The length is compared with `end` before any byte is read.
bool startsNoCase(const unsigned char* d, qsizetype p, qsizetype end, const char* s) {
    const qsizetype l = qsizetype(std::strlen(s));
    if (p + l > end)
        return false;
    for (qsizetype i = 0; i < l; ++i)
        if (lower(d[p + i]) != static_cast<unsigned char>(s[i]))
            return false;
    return true;
}

class Runs {
public:
    void add(qsizetype start, qsizetype len, int kind) {
        if (len <= 0)
            return;
        // Runs join only if they have the same kind and touch: a Symbol at 4 and another at 5
        // become one run of length 2. The gap a PHP block leaves prevents joining, so its bytes
        // stay outside the runs.
        if (!m_out.isEmpty()) {
            TRun& last = m_out.last();
            if (last.kind == kind && last.start + last.length == start) {
                last.length += len;
                return;
            }
        }
        m_out.append({start, len, kind});
    }
    // Moves the list out, so it is called once, after the last add.
    QList<TRun> take() { return std::move(m_out); }

private:
    QList<TRun> m_out;
};

} // namespace

bool isKnownProperty(const char* name, qsizetype len) {
    // This limit keeps the copy below within the 41-byte buffer. It loses no match, since the
    // longest names in the table have 26 characters.
    if (len <= 0 || len > 40)
        return false;
    char buf[41];
    for (qsizetype i = 0; i < len; ++i)
        buf[i] = char(lower(static_cast<unsigned char>(name[i])));
    const std::string_view key(buf, size_t(len));
    // Works only while the table is sorted by byte value, where '-' comes before the letters
    // ("column-gap" stands before "columns"). An entry in the wrong place can hide itself or
    // others from the search.
    return std::binary_search(std::begin(kProperties), std::end(kProperties), key);
}

// Comments, PHP blocks, strings and braces are tested first, so they are recognised in every
// state; the later branches depend on the state. Each branch moves p forward by at least one byte,
// which is what ends the loop.
QList<TRun> tokenize(const char* data, qsizetype from, qsizetype to) {
    const auto* d = reinterpret_cast<const unsigned char*>(data);
    Runs runs;
    // For "a { color: red; }" the words come out as Key, Property and Value: '{' leads to
    // PropertyName, ':' to PropertyValue, ';' back to PropertyName and '}' to Selector.
    enum State { Selector, PropertyName, PropertyValue } state = Selector;
    // Nesting of blocks: true for a block of rules (@media { ... }), false for declarations.
    // Bounded: deeper nesting than this is read as declarations.
    constexpr int MaxDepth = 64;
    // Left uninitialised: an entry is read only for a level whose '{' has already written it.
    bool ruleBlock[MaxDepth];
    int depth = 0;
    bool atRuleWithRules = false; // the selector part is an @media/@supports/... prelude

    qsizetype p = from;
    while (p < to) {
        const unsigned char c = d[p];
        const qsizetype start = p;
        if (isSpace(c)) {
            while (p < to && isSpace(d[p]))
                ++p;
            runs.add(start, p - start, Space);
        } else if (c == '/' && p + 1 < to && d[p + 1] == '*') {
            p += 2;
            while (p + 1 < to && !(d[p] == '*' && d[p + 1] == '/'))
                ++p;
            p = std::min(p + 2, to);
            runs.add(start, p - start, Comment);
        } else if (c == '<' && p + 1 < to && d[p + 1] == '?') {
            // Embedded PHP: left to the lexer.
            p += 2;
            // The state is left alone, so a value interrupted by PHP goes on as a value behind
            // "?>". An unclosed block takes the rest of the range.
            while (p + 1 < to && !(d[p] == '?' && d[p + 1] == '>'))
                ++p;
            p = std::min(p + 2, to);
        } else if (c == '"' || c == '\'') {
            ++p;
            // A line break ends the string as well, so a forgotten quote does not colour the rest
            // of the style sheet.
            while (p < to && d[p] != c && d[p] != '\n' && d[p] != '\r') {
                // The backslash takes the next byte with it, so an escaped quote does not end the
                // string.
                if (d[p] == '\\' && p + 1 < to)
                    ++p;
                ++p;
            }
            if (p < to && d[p] == c)
                ++p;
            runs.add(start, p - start, String);
        } else if (c == '{') {
            ++p;
            runs.add(start, 1, Symbol);
            // Levels beyond the array are not stored but still counted in depth, so that each '}'
            // is matched with its own '{'.
            if (depth < MaxDepth)
                ruleBlock[depth] = state == Selector && atRuleWithRules;
            ++depth;
            // depth is already raised, so depth - 1 is the block just opened, and the bound is
            // tested before the array is read. "@media print {" stores true and stays in Selector;
            // "a {" inside it stores false and goes to PropertyName.
            state = (depth <= MaxDepth && ruleBlock[depth - 1]) ? Selector : PropertyName;
            // The flag belongs to this brace alone. If it stayed set, the "a {" inside an @media
            // block would count as a block of rules too.
            atRuleWithRules = false;
        } else if (c == '}') {
            ++p;
            runs.add(start, 1, Symbol);
            // A surplus '}' leaves depth at 0. Otherwise the state is taken from the enclosing
            // block: behind a rule inside @media selectors follow again, behind a block nested in
            // declarations property names do.
            if (depth > 0)
                --depth;
            state = (depth > 0 && depth <= MaxDepth && !ruleBlock[depth - 1]) ? PropertyName : Selector;
            atRuleWithRules = false;
        } else if (state == PropertyName && c == ':') {
            // Only the first ':' of a declaration gets here. In "a:hover" the state is Selector,
            // so the colon is a plain Symbol in the last branch and "hover" a Key.
            ++p;
            runs.add(start, 1, Symbol);
            state = PropertyValue;
        } else if (state == PropertyValue && c == ';') {
            ++p;
            runs.add(start, 1, Symbol);
            state = PropertyName;
        } else if (c == '!' && state == PropertyValue && startsNoCase(d, p + 1, to, "important")) {
            // Ten bytes: the '!' and the nine letters of "important", which startsNoCase has found
            // to lie before `to`.
            p += 10;
            runs.add(start, p - start, Key);
        } else if (state == PropertyValue &&
                   (isDigit(c) || (c == '.' && p + 1 < to && isDigit(d[p + 1])) ||
                    ((c == '-' || c == '+') && p + 1 < to && (isDigit(d[p + 1]) || d[p + 1] == '.')))) {
            // This branch must come before the one for words, because digits and '-' are name
            // characters and "12px" would become a Value. "-1.5em" gives one Number run of six
            // bytes, while "-webkit-box" has no digit or dot behind its '-' and goes on to the
            // word branch.
            ++p;
            while (p < to && (isDigit(d[p]) || d[p] == '.'))
                ++p;
            while (p < to && (isNameChar(d[p]) || d[p] == '%'))
                ++p; // unit
            runs.add(start, p - start, Number);
        } else if (state == PropertyValue && c == '#') {
            // In a value '#' starts a colour such as #c0c0c0; in a selector the next branch takes
            // it as the start of an id.
            ++p;
            while (p < to && isNameChar(d[p]))
                ++p;
            runs.add(start, p - start, Number);
        } else if (isNameChar(c) || (c == '@' && state == Selector) ||
                   (state == Selector && (c == '.' || c == '#' || c == '*'))) {
            // The first byte is taken unchecked because '@', '.', '#' and '*' are not name
            // characters; ".menu" thus becomes a single Key run.
            ++p;
            while (p < to && isNameChar(d[p]))
                ++p;
            if (state == PropertyName) {
                runs.add(start, p - start,
                         isKnownProperty(data + start, p - start) ? int(Property) : int(UndefinedProperty));
            } else if (state == PropertyValue) {
                runs.add(start, p - start, Value);
            } else {
                // Only a word starting with '@' changes the flag, so it survives "print" and "and"
                // up to the '{' of an @media rule. Other at-words, such as @font-face, set it to
                // false and their block is read as declarations.
                if (c == '@')
                    atRuleWithRules =
                        startsNoCase(d, start, p, "@media") || startsNoCase(d, start, p, "@supports") ||
                        startsNoCase(d, start, p, "@document") || startsNoCase(d, start, p, "@layer") ||
                        startsNoCase(d, start, p, "@container");
                runs.add(start, p - start, Key);
            }
        } else {
            ++p;
            runs.add(start, 1, state == Selector && c >= 0x80 ? int(Text) : int(Symbol));
        }
    }
    return runs.take();
}

QList<TBlock> findStyleBlocks(const char* data, qsizetype size) {
    QList<TBlock> out;
    // With an empty callback the scan is never stopped and runs to the end of the text.
    scanStyleBlocks(data, size, 0, out, {});
    return out;
}

qsizetype scanStyleBlocks(const char* data, qsizetype size, qsizetype from, QList<TBlock>& out,
                          const std::function<bool(qsizetype)>& at) {
    const auto* d = reinterpret_cast<const unsigned char*>(data);
    qsizetype p = std::max<qsizetype>(from, 0);
    while (p < size) {
        const void* lt = std::memchr(d + p, '<', size_t(size - p));
        if (!lt)
            break;
        p = static_cast<const unsigned char*>(lt) - d;
        // The question is put before the '<' is examined. A later call that starts at the returned
        // position therefore meets the same '<' and asks about it again.
        if (at && !at(p))
            return p;
        if (p + 3 < size && d[p + 1] == '!' && d[p + 2] == '-' && d[p + 3] == '-') {
            const char* e = nullptr;
            // Tries one '-' after the other, so "--->" is closed by its last three bytes. If no
            // end is found, e stays null and the rest of the text counts as comment.
            for (qsizetype q = p + 4; q + 2 < size; ++q) {
                const void* m = std::memchr(d + q, '-', size_t(size - q));
                if (!m)
                    break;
                q = static_cast<const unsigned char*>(m) - d;
                if (q + 2 < size && d[q + 1] == '-' && d[q + 2] == '>') {
                    e = reinterpret_cast<const char*>(d + q + 3);
                    break;
                }
            }
            p = e ? qsizetype(reinterpret_cast<const unsigned char*>(e) - d) : size;
            continue;
        }
        if (p + 1 < size && d[p + 1] == '?') {
            qsizetype q = p + 2;
            while (q + 1 < size) {
                const void* m = std::memchr(d + q, '?', size_t(size - q));
                if (!m) {
                    q = size;
                    break;
                }
                q = static_cast<const unsigned char*>(m) - d;
                if (q + 1 < size && d[q + 1] == '>')
                    break;
                ++q;
            }
            // For an unclosed block q ends at size or one byte before it; the min keeps p from
            // passing the end.
            p = std::min(q + 2, size);
            continue;
        }
        // Offset 6 is the byte behind "<style". It must end the tag name, so "<styled>" is passed
        // over.
        if (!startsNoCase(d, p + 1, size, "style") ||
            (p + 6 < size && !isSpace(d[p + 6]) && d[p + 6] != '>' && d[p + 6] != '/')) {
            ++p;
            continue;
        }
        // The opening tag ends at the first '>' outside quoted attribute values.
        qsizetype q = p + 6;
        // Holds the quote character that is open, or 0. In <style title="a>b"> the first '>' is
        // therefore skipped and the second ends the tag.
        unsigned char quote = 0;
        while (q < size) {
            const unsigned char c = d[q];
            if (quote) {
                if (c == quote)
                    quote = 0;
            } else if (c == '"' || c == '\'') {
                quote = c;
            } else if (c == '>') {
                break;
            }
            ++q;
        }
        // The tag never closes, so no contents can follow and no element is reported.
        if (q >= size)
            break;
        const qsizetype start = q + 1;
        if (d[q - 1] == '/') { // <style/>: no contents
            p = start;
            continue;
        }
        // Stays at size if the element is never closed. The first "</style" ends it even within a
        // CSS comment or string, as HTML treats these contents as raw text.
        qsizetype end = size;
        for (qsizetype r = start; r < size;) {
            const void* m = std::memchr(d + r, '<', size_t(size - r));
            if (!m)
                break;
            r = static_cast<const unsigned char*>(m) - d;
            if (r + 1 < size && d[r + 1] == '/' && startsNoCase(d, r + 2, size, "style")) {
                end = r;
                break;
            }
            ++r;
        }
        // An element without contents is reported too: "<style></style>" gives start and end 7.
        out.append({start, end});
        p = end;
        // Steps over the "</" so that `at` is not asked about the closing tag.
        if (p < size)
            p += 2;
    }
    return size;
}

} // namespace SynCss
