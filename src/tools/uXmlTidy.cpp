#include "tools/uXmlTidy.h"

#include <QSet>

#include <algorithm>
#include <array>
#include <cstring>
#include <string_view>
#include <vector>

namespace {

// Deeper nesting than this is refused rather than risking the stack.
constexpr int MaxDepth = 4000;

struct XmlError {
    qsizetype pos;
    QString message;
};

// Classes of the ASCII characters; every character from 0x80 up may be part of a name.
enum : unsigned char { CSpace = 1, CNameStart = 2, CName = 4, CDec = 8, CHex = 16 };
constexpr std::array<unsigned char, 128> makeClasses() {
    std::array<unsigned char, 128> t{};
    for (int c = 0; c < 128; ++c) {
        unsigned char k = 0;
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r')
            k |= CSpace;
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == ':')
            k |= CNameStart | CName;
        if (c >= '0' && c <= '9')
            k |= CName | CDec | CHex;
        if (c == '-' || c == '.')
            k |= CName;
        if ((c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'))
            k |= CHex;
        t[c] = k;
    }
    return t;
}
constexpr std::array<unsigned char, 128> classes = makeClasses();

inline bool isSpace(char16_t c) {
    return c < 128 && (classes[c] & CSpace);
}
inline bool isDecDigit(char16_t c) {
    return c < 128 && (classes[c] & CDec);
}
inline bool isHexDigit(char16_t c) {
    return c < 128 && (classes[c] & CHex);
}
inline bool isNameStart(char16_t c) {
    return c >= 128 || (classes[c] & CNameStart);
}
inline bool isNameChar(char16_t c) {
    return c >= 128 || (classes[c] & CName);
}

// HTML or SVG markup (a whole page, or a piece of one): its text-level elements keep their layout.
// Elsewhere names such as <a> or <b> mean anything.
bool looksLikeHtml(QStringView t) {
    static constexpr QStringView tags[] = {u"<html", u"<svg", u"<body", u"<p>", u"<div"};
    const char16_t* d = reinterpret_cast<const char16_t*>(t.utf16());
    for (qsizetype i = t.indexOf(u'<'); i >= 0 && i + 1 < t.size(); i = t.indexOf(u'<', i + 1)) {
        // Only letters the tags start with can begin one, in any case (or a character whose case
        // folds to one of them).
        const char16_t c = d[i + 1];
        if (c < 128 && std::memchr("hHsSbBpPdD", static_cast<char>(c), 10) == nullptr)
            continue;
        for (QStringView tag : tags)
            if (t.mid(i, tag.size()).compare(tag, Qt::CaseInsensitive) == 0)
                return true;
    }
    return t.contains(u"http://www.w3.org/1999/xhtml") || t.contains(u"http://www.w3.org/2000/svg");
}

QStringView localName(QStringView name) {
    return name.mid(name.lastIndexOf(u':') + 1);
}

// The name in ASCII lower case, or empty when it has other characters or is longer than any
// name looked for.
std::string_view asciiLower(QStringView name, std::array<char, 12>& buf) {
    if (name.size() > qsizetype(buf.size()))
        return {};
    for (qsizetype i = 0; i < name.size(); ++i) {
        const char16_t c = name[i].unicode();
        if (c >= 128)
            return {};
        buf[i] = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
    }
    return {buf.data(), size_t(name.size())};
}
bool hasNonAscii(QStringView v) {
    return std::any_of(v.begin(), v.end(), [](QChar c) { return c.unicode() >= 128; });
}

// Text-level elements of HTML and SVG: a line break between two of them, or inside one, shows as
// a blank in a browser. SVG's camel-case names count as written only.
bool isInlineName(QStringView name) {
    const QStringView local = localName(name);
    if (hasNonAscii(local)) {
        // Lower case may turn such a name into one of the ASCII names.
        static const QSet<QString> names{
            "a",     "abbr",  "acronym", "b",        "bdi",  "bdo",     "big",  "br",  "cite",
            "code",  "data",  "del",     "dfn",      "em",   "font",    "i",    "img", "ins",
            "kbd",   "label", "mark",    "q",        "rp",   "rt",      "ruby", "s",   "samp",
            "small", "span",  "strike",  "strong",   "sub",  "sup",     "time", "tt",  "u",
            "var",   "wbr",   "tspan",   "textPath", "tref", "altGlyph"};
        return names.contains(local.toString()) || names.contains(local.toString().toLower());
    }
    if (local == u"textPath" || local == u"altGlyph")
        return true;
    static constexpr std::string_view lower[] = {
        "a",      "abbr", "acronym", "b",    "bdi",  "bdo",   "big",  "br",    "cite", "code",
        "data",   "del",  "dfn",     "em",   "font", "i",     "img",  "ins",   "kbd",  "label",
        "mark",   "q",    "rp",      "rt",   "ruby", "s",     "samp", "small", "span", "strike",
        "strong", "sub",  "sup",     "time", "tref", "tspan", "tt",   "u",     "var",  "wbr"};
    static_assert(std::is_sorted(std::begin(lower), std::end(lower)));
    std::array<char, 12> buf;
    const std::string_view l = asciiLower(local, buf);
    return !l.empty() && std::binary_search(std::begin(lower), std::end(lower), l);
}

// Elements of HTML whose white space is shown as written.
bool isPreformattedName(QStringView name) {
    const QStringView local = localName(name);
    static constexpr std::string_view names[] = {"pre",     "textarea", "script",   "style",
                                                 "listing", "xmp",      "plaintext"};
    if (hasNonAscii(local)) {
        const QString l = local.toString().toLower();
        return std::any_of(std::begin(names), std::end(names),
                           [&](std::string_view n) { return l == QLatin1StringView(n.data(), n.size()); });
    }
    std::array<char, 12> buf;
    const std::string_view l = asciiLower(local, buf);
    return !l.empty() && std::find(std::begin(names), std::end(names), l) != std::end(names);
}

// The reformatted text, built in one pass over the source. Each element's lines are written as
// soon as its start tag is read; an element found at its end to keep its content as written
// takes back its lines and is copied whole instead.
class Formatter {
public:
    Formatter(const QString& text, const QString& indent, const QString& br)
        : s(text), d(reinterpret_cast<const char16_t*>(text.utf16())), n(text.size()), indent(indent), br(br),
          margin(br) {}

    QString run() {
        htmlLike = looksLikeHtml(s);
        out.resize(n + n / 4 + 64);
        o = reinterpret_cast<char16_t*>(out.data());
        cap = out.size();
        parse();
        // Text of its own at the top (a selection inside mixed content): nothing to lay out.
        const Open& root = open.front();
        if (root.hasText || (root.hasAny && !root.anyNonText))
            return s;
        // The text's final line break stays.
        qsizetype tail = n;
        while (tail > 0 && (d[tail - 1] == u' ' || d[tail - 1] == u'\t'))
            --tail;
        if (tail > 0 && (d[tail - 1] == u'\n' || d[tail - 1] == u'\r') && pos > 0) {
            if (pos + br.size() > cap)
                grow(br.size(), n);
            copy(reinterpret_cast<const char16_t*>(br.utf16()), br.size());
        }
        out.resize(pos);
        return out;
    }

private:
    // An element whose end tag is still to come; the first one wraps the whole text.
    struct Open {
        qsizetype begin = 0; // its start tag
        qsizetype nameStart = 0;
        qsizetype nameLength = 0;
        qsizetype mark = 0;        // length of the output before its first line
        qsizetype inlineEnd = -1;  // end of the last child when that is a text-level element
        int depth = -1;            // indentation level of its own lines
        bool written = true;       // its lines are in the output
        bool glued = false;        // its first line follows the sibling before it directly
        bool asWritten = false;    // content kept exactly (xml:space="preserve", inline ...)
        bool isInline = false;     // a text-level element of HTML or SVG
        bool hasAny = false;       // any content at all
        bool hasText = false;      // text (not only white space), references, CDATA
        bool anyNonText = false;   // elements, comments, processing instructions
        bool textLevelOnly = true; // ... and all of them text-level elements
        // Lines of its children are only worth writing while it may still be laid out.
        bool writesChildren() const { return written && !asWritten && !hasText; }
    };

    void parse() {
        open.push_back(Open{});
        qsizetype p = 0;
        while (p < n) {
            if (d[p] != u'<') {
                qsizetype q = p;
                bool blank = true;
                while (q < n && d[q] != u'<') {
                    const char16_t c = d[q];
                    if (c == u'&') {
                        // A character or entity reference is data, even &#32; or &#10;.
                        q = entity(q);
                        blank = false;
                    } else {
                        if (blank && !isSpace(c))
                            blank = false;
                        ++q;
                    }
                }
                Open& parent = open.back();
                parent.hasAny = true;
                parent.hasText |= !blank;
                parent.inlineEnd = -1;
                p = q;
                continue;
            }
            const char16_t c1 = p + 1 < n ? d[p + 1] : 0;
            if (c1 == u'!' && startsWith(p, u"<!--")) {
                const qsizetype e = find(p + 4, u"-->", p, "Kommentar nicht abgeschlossen");
                other(p, e + 3);
                p = e + 3;
            } else if (c1 == u'!' && startsWith(p, u"<![CDATA[")) {
                const qsizetype e = find(p + 9, u"]]>", p, "CDATA-Abschnitt nicht abgeschlossen");
                Open& parent = open.back();
                parent.hasAny = true;
                parent.hasText = true;
                parent.inlineEnd = -1;
                p = e + 3;
            } else if (c1 == u'?') {
                const qsizetype e = find(p + 2, u"?>", p, "Verarbeitungsanweisung nicht abgeschlossen");
                other(p, e + 2);
                p = e + 2;
            } else if (c1 == u'!') {
                const qsizetype e = declarationEnd(p);
                collectMixedDeclarations(p, e);
                other(p, e);
                p = e;
            } else if (c1 == u'/') {
                p = endTag(p);
            } else {
                p = startTag(p);
            }
        }
        if (open.size() > 1)
            throw XmlError{n, QStringLiteral("Element nicht geschlossen: <") + openName().toString() + u'>'};
    }

    qsizetype startTag(qsizetype p) {
        qsizetype q = p + 1;
        const qsizetype nameStart = q;
        q = name(q, p);
        const QStringView nm(d + nameStart, q - nameStart);
        bool empty = false;
        bool preserve = false;
        for (;;) {
            const qsizetype before = q;
            while (q < n && isSpace(d[q]))
                ++q;
            if (q >= n)
                throw XmlError{p, QStringLiteral("Tag nicht abgeschlossen")};
            if (d[q] == u'>') {
                ++q;
                break;
            }
            if (d[q] == u'/') {
                if (q + 1 < n && d[q + 1] == u'>') {
                    q += 2;
                    empty = true;
                    break;
                }
                throw XmlError{q, QStringLiteral("\"/>\" erwartet")};
            }
            if (q == before)
                throw XmlError{q, QStringLiteral("Leerzeichen vor dem Attribut erwartet")};
            q = attribute(q, preserve);
        }
        Open& parent = open.back();
        const bool isInline = htmlLike && isInlineName(nm);
        const bool glued = isInline && parent.inlineEnd == p;
        parent.hasAny = true;
        parent.anyNonText = true;
        parent.textLevelOnly &= isInline;
        const bool written = parent.writesChildren();
        if (empty) {
            if (written)
                line(parent.depth + 1, p, q, glued);
            parent.inlineEnd = isInline ? q : -1;
            return q;
        }
        if (open.size() > MaxDepth)
            throw XmlError{p, QStringLiteral("Zu tief verschachtelt")};
        Open el;
        el.begin = p;
        el.nameStart = nameStart;
        el.nameLength = nm.size();
        el.depth = parent.depth + 1;
        el.written = written;
        el.glued = glued;
        el.isInline = isInline;
        el.asWritten = preserve || isInline || (open.size() > 1 && parent.asWritten) ||
                       (htmlLike && isPreformattedName(nm)) ||
                       (!mixed.isEmpty() && mixed.contains(nm.toString()));
        el.mark = pos;
        if (written && !el.asWritten)
            line(el.depth, p, q, glued);
        open.push_back(el);
        return q;
    }

    qsizetype endTag(qsizetype p) {
        qsizetype q = p + 2;
        const qsizetype nameStart = q;
        q = name(q, p);
        const QStringView nm(d + nameStart, q - nameStart);
        while (q < n && isSpace(d[q]))
            ++q;
        if (q >= n || d[q] != u'>')
            throw XmlError{q, QStringLiteral("\">\" erwartet")};
        if (open.size() == 1)
            throw XmlError{p, QStringLiteral("End-Tag ohne Start-Tag: ") + nm.toString()};
        if (openName() != nm)
            throw XmlError{p, QStringLiteral("End-Tag passt nicht: </") + nm.toString() +
                                  QStringLiteral("> statt </") + openName().toString() + u'>'};
        const Open el = open.back();
        open.pop_back();
        const qsizetype end = q + 1;
        if (el.written) {
            // Elements with text of their own (or only white space) keep their content as
            // written. So do elements of HTML or SVG whose content is text-level elements only,
            // such as <p><b>a</b> <i>b</i></p>: it is a line of text.
            if (el.asWritten || el.hasText || el.textLevelOnly) {
                pos = el.mark;
                line(el.depth, el.begin, end, el.glued);
            } else {
                line(el.depth, p, end, false);
            }
        }
        open.back().inlineEnd = el.isInline ? end : -1;
        return end;
    }

    // A comment, processing instruction or declaration: as written, on its own line.
    void other(qsizetype from, qsizetype to) {
        Open& parent = open.back();
        parent.hasAny = true;
        parent.anyNonText = true;
        parent.textLevelOnly = false;
        if (parent.writesChildren())
            line(parent.depth + 1, from, to, false);
        parent.inlineEnd = -1;
    }

    QStringView openName() const { return QStringView(d + open.back().nameStart, open.back().nameLength); }

    // Elements that a document type declares with mixed content (#PCDATA among its children): the
    // white space between their children is data.
    void collectMixedDeclarations(qsizetype from, qsizetype to) {
        const QStringView decl = QStringView(s).mid(from, to - from);
        qsizetype at = 0;
        while ((at = decl.indexOf(u"<!ELEMENT", at)) >= 0) {
            qsizetype q = at + 9;
            while (q < decl.size() && isSpace(decl.at(q).unicode()))
                ++q;
            const qsizetype nameStart = q;
            while (q < decl.size() && isNameChar(decl.at(q).unicode()))
                ++q;
            const QString nm = decl.mid(nameStart, q - nameStart).toString();
            const qsizetype end = decl.indexOf(u'>', q);
            if (end < 0)
                break;
            if (!nm.isEmpty() && decl.mid(q, end - q).contains(u"#PCDATA"))
                mixed.insert(nm);
            at = end;
        }
    }

    bool startsWith(qsizetype p, QStringView w) const { return QStringView(s).mid(p).startsWith(w); }
    qsizetype find(qsizetype from, QStringView w, qsizetype start, const char* what) const {
        const qsizetype e = QStringView(s).indexOf(w, from);
        if (e < 0)
            throw XmlError{start, QString::fromUtf8(what)};
        return e;
    }
    qsizetype name(qsizetype q, qsizetype tagStart) const {
        if (q >= n || !isNameStart(d[q]))
            throw XmlError{q < n ? q : tagStart, QStringLiteral("Ungültiger Name")};
        while (q < n && isNameChar(d[q]))
            ++q;
        return q;
    }
    // name = "value" or name = 'value'; returns the position behind it. `preserve` is set by
    // xml:space="preserve" and cleared by xml:space="default".
    qsizetype attribute(qsizetype q, bool& preserve) const {
        const qsizetype nameStart = q;
        q = name(q, q);
        const bool isSpaceAttr = QStringView(d + nameStart, q - nameStart) == u"xml:space";
        while (q < n && isSpace(d[q]))
            ++q;
        if (q >= n || d[q] != u'=')
            throw XmlError{q, QStringLiteral("\"=\" erwartet")};
        ++q;
        while (q < n && isSpace(d[q]))
            ++q;
        if (q >= n || (d[q] != u'"' && d[q] != u'\''))
            throw XmlError{q, QStringLiteral("Attributwert ohne Anführungszeichen")};
        const char16_t quote = d[q++];
        const qsizetype valueStart = q;
        while (q < n && d[q] != quote) {
            if (d[q] == u'<')
                throw XmlError{q, QStringLiteral("\"<\" im Attributwert")};
            if (d[q] == u'&')
                q = entity(q);
            else
                ++q;
        }
        if (q >= n)
            throw XmlError{q, QStringLiteral("Attributwert nicht abgeschlossen")};
        if (isSpaceAttr)
            preserve = QStringView(d + valueStart, q - valueStart) == u"preserve";
        return q + 1;
    }
    // &name; &#123; &#x1F; -- returns the position behind the ";".
    qsizetype entity(qsizetype p) const {
        qsizetype q = p + 1;
        if (q < n && d[q] == u'#') {
            ++q;
            const bool hex = q < n && d[q] == u'x';
            if (hex)
                ++q;
            const qsizetype start = q;
            while (q < n && (hex ? isHexDigit(d[q]) : isDecDigit(d[q])))
                ++q;
            if (q == start)
                throw XmlError{p, QStringLiteral("Ungültiger Zeichenverweis")};
        } else {
            if (q >= n || !isNameStart(d[q]))
                throw XmlError{p, QStringLiteral("\"&\" ohne Entity-Namen")};
            while (q < n && isNameChar(d[q]))
                ++q;
        }
        if (q >= n || d[q] != u';')
            throw XmlError{p, QStringLiteral("\";\" nach dem Entity erwartet")};
        return q + 1;
    }
    // <!DOCTYPE ...> and other declarations, with a bracketed internal subset and quoted strings.
    qsizetype declarationEnd(qsizetype p) const {
        qsizetype q = p + 2;
        int brackets = 0;
        while (q < n) {
            const char16_t c = d[q];
            if (c == u'"' || c == u'\'') {
                const qsizetype e = s.indexOf(QChar(c), q + 1);
                if (e < 0)
                    break;
                q = e + 1;
                continue;
            }
            if (brackets > 0 && startsWith(q, u"<!--")) {
                q = find(q + 4, u"-->", p, "Kommentar nicht abgeschlossen") + 3;
                continue;
            }
            if (c == u'[')
                ++brackets;
            else if (c == u']')
                --brackets;
            else if (c == u'>' && brackets <= 0)
                return q + 1;
            ++q;
        }
        throw XmlError{p, QStringLiteral("Deklaration nicht abgeschlossen")};
    }

    // One line of output: the source range [from, to) on a new line indented by `depth`, or
    // directly behind the text before it (`glued`: text-level siblings that touch in the source).
    void line(int depth, qsizetype from, qsizetype to, bool glued) {
        const qsizetype width = glued ? 0 : br.size() + depth * indent.size();
        if (pos + width + (to - from) > cap)
            grow(width + (to - from), to);
        if (!glued) {
            while (margin.size() < width)
                margin += indent;
            const qsizetype skip = pos == 0 ? br.size() : 0; // no break before the first line
            copy(reinterpret_cast<const char16_t*>(margin.utf16()) + skip, width - skip);
        }
        copy(d + from, to - from);
    }
    // Room for `more` characters and for the rest of the text at the growth so far, so that the
    // output is rarely moved more than once; never less than a quarter more, never more than twice
    // as much (deep indentation early on promises more than the rest of the text may bring).
    void grow(qsizetype more, qsizetype read) {
        const double ratio = double(pos + more) / double(std::max<qsizetype>(read, 1));
        const double expected = ratio * double(n) * 1.05 + double(more) + 64;
        const qsizetype least = std::max(pos + more, cap + cap / 4);
        const qsizetype most = std::max(least, 2 * cap + more);
        out.resize(expected < double(least) ? least : expected > double(most) ? most : qsizetype(expected));
        o = reinterpret_cast<char16_t*>(out.data());
        cap = out.size();
    }
    void copy(const char16_t* text, qsizetype length) {
        std::memcpy(o + pos, text, size_t(length) * sizeof(char16_t));
        pos += length;
    }

    const QString& s;
    const char16_t* const d;
    const qsizetype n;
    const QString indent;
    const QString br;
    bool htmlLike = false;
    QSet<QString> mixed;
    std::vector<Open> open;
    QString margin; // a line break followed by indentation, as deep as needed so far
    QString out;
    char16_t* o = nullptr;
    qsizetype cap = 0;
    qsizetype pos = 0;
};

} // namespace

TXmlTidyResult FormatXml(const QString& text, const QString& indent, const QString& lineBreak) {
    TXmlTidyResult r;
    Formatter formatter(text, indent, lineBreak);
    try {
        r.text = formatter.run();
    } catch (const XmlError& e) {
        r.message = e.message;
        const qsizetype pos = std::min(e.pos, text.size());
        // Line and column the way the editor counts them: CR LF, CR or LF end a line.
        int line = 1;
        qsizetype lineStart = 0;
        for (qsizetype i = 0; i < pos; ++i) {
            const QChar c = text.at(i);
            if (c == u'\n' || (c == u'\r' && !(i + 1 < text.size() && text.at(i + 1) == u'\n'))) {
                ++line;
                lineStart = i + 1;
            }
        }
        r.line = line;
        r.column = static_cast<int>(pos - lineStart) + 1;
        return r;
    }
    r.ok = true;
    return r;
}
