#include "tools/uXmlTidy.h"

#include <QSet>

#include <vector>

namespace {

// Deeper nesting than this is refused rather than risking the stack.
constexpr int MaxDepth = 4000;

enum class Kind { Element, Text, Other };

struct Node {
    Kind kind = Kind::Other;
    qsizetype begin = 0; // source range of the whole node
    qsizetype end = 0;
    qsizetype startEnd = 0; // element: end of its start tag
    qsizetype endBegin = 0; // element: start of its end tag (== end for an empty-element tag)
    bool blank = false;     // text: nothing but white space
    bool asWritten = false; // element: content kept exactly (xml:space="preserve", mixed, inline)
    bool isInline = false;  // element: a text-level element of HTML or SVG
    std::vector<int> children;
};

struct XmlError {
    qsizetype pos;
    QString message;
};

bool isSpace(QChar c) {
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r';
}
bool isDecDigit(QChar c) {
    return c >= u'0' && c <= u'9';
}
bool isHexDigit(QChar c) {
    return isDecDigit(c) || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}
bool isNameStart(QChar c) {
    return c.isLetter() || c == u'_' || c == u':' || c.unicode() >= 0x80;
}
bool isNameChar(QChar c) {
    return isNameStart(c) || c.isDigit() || c == u'-' || c == u'.';
}

class Parser {
public:
    explicit Parser(const QString& t) : s(t), n(t.size()) {
        // HTML or SVG markup (a whole page, or a piece of one): its text-level elements keep their
        // layout. Elsewhere names such as <a> or <b> mean anything.
        htmlLike = t.contains(u"http://www.w3.org/1999/xhtml") || t.contains(u"http://www.w3.org/2000/svg") ||
                   t.contains(u"<html", Qt::CaseInsensitive) || t.contains(u"<svg", Qt::CaseInsensitive) ||
                   t.contains(u"<body", Qt::CaseInsensitive) || t.contains(u"<p>", Qt::CaseInsensitive) ||
                   t.contains(u"<div", Qt::CaseInsensitive);
    }

    // Builds the node list; node 0 is the wrapper around the whole text.
    void parse() {
        nodes.push_back(Node{});
        nodes[0].kind = Kind::Element;
        nodes[0].end = n;
        std::vector<int> open{0};
        std::vector<QStringView> names{QStringView()};
        qsizetype p = 0;
        while (p < n) {
            if (s.at(p) != u'<') {
                qsizetype q = p;
                bool blank = true;
                while (q < n && s.at(q) != u'<') {
                    const QChar c = s.at(q);
                    if (c == u'&') {
                        // A character or entity reference is data, even &#32; or &#10;.
                        q = entity(q);
                        blank = false;
                    } else {
                        if (!isSpace(c))
                            blank = false;
                        ++q;
                    }
                }
                add(open.back(), Kind::Text, p, q).blank = blank;
                p = q;
                continue;
            }
            if (startsWith(p, u"<!--")) {
                const qsizetype e = find(p + 4, u"-->", p, "Kommentar nicht abgeschlossen");
                add(open.back(), Kind::Other, p, e + 3);
                p = e + 3;
            } else if (startsWith(p, u"<![CDATA[")) {
                const qsizetype e = find(p + 9, u"]]>", p, "CDATA-Abschnitt nicht abgeschlossen");
                add(open.back(), Kind::Text, p, e + 3).blank = false;
                p = e + 3;
            } else if (startsWith(p, u"<?")) {
                const qsizetype e = find(p + 2, u"?>", p, "Verarbeitungsanweisung nicht abgeschlossen");
                add(open.back(), Kind::Other, p, e + 2);
                p = e + 2;
            } else if (startsWith(p, u"<!")) {
                const qsizetype e = declarationEnd(p);
                collectMixedDeclarations(p, e);
                add(open.back(), Kind::Other, p, e);
                p = e;
            } else if (startsWith(p, u"</")) {
                qsizetype q = p + 2;
                const qsizetype nameStart = q;
                q = name(q, p);
                const QStringView nm = QStringView(s).mid(nameStart, q - nameStart);
                while (q < n && isSpace(s.at(q)))
                    ++q;
                if (q >= n || s.at(q) != u'>')
                    throw XmlError{q, QStringLiteral("\">\" erwartet")};
                if (open.size() == 1)
                    throw XmlError{p, QStringLiteral("End-Tag ohne Start-Tag: ") + nm.toString()};
                if (names.back() != nm)
                    throw XmlError{p, QStringLiteral("End-Tag passt nicht: </") + nm.toString() +
                                          QStringLiteral("> statt </") + names.back().toString() + u'>'};
                Node& el = nodes[open.back()];
                el.endBegin = p;
                el.end = q + 1;
                open.pop_back();
                names.pop_back();
                p = q + 1;
            } else {
                qsizetype q = p + 1;
                const qsizetype nameStart = q;
                q = name(q, p);
                const QStringView nm = QStringView(s).mid(nameStart, q - nameStart);
                bool empty = false;
                bool preserve = false;
                for (;;) {
                    const qsizetype before = q;
                    while (q < n && isSpace(s.at(q)))
                        ++q;
                    if (q >= n)
                        throw XmlError{p, QStringLiteral("Tag nicht abgeschlossen")};
                    if (s.at(q) == u'>') {
                        ++q;
                        break;
                    }
                    if (s.at(q) == u'/') {
                        if (q + 1 < n && s.at(q + 1) == u'>') {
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
                Node& el = add(open.back(), Kind::Element, p, q);
                el.startEnd = q;
                el.endBegin = q;
                el.isInline = htmlLike && isInlineName(nm);
                el.asWritten = preserve || el.isInline || (htmlLike && isPreformattedName(nm)) ||
                               mixed.contains(nm.toString()) ||
                               (open.size() > 1 && nodes[open.back()].asWritten);
                if (!empty) {
                    if (open.size() > MaxDepth)
                        throw XmlError{p, QStringLiteral("Zu tief verschachtelt")};
                    open.push_back(static_cast<int>(nodes.size() - 1));
                    names.push_back(nm);
                }
                p = q;
            }
        }
        if (open.size() > 1)
            throw XmlError{n,
                           QStringLiteral("Element nicht geschlossen: <") + names.back().toString() + u'>'};
    }

    const QString& s;
    const qsizetype n;
    std::vector<Node> nodes;

private:
    // Elements that a document type declares with mixed content (#PCDATA among its children): the
    // white space between their children is data.
    void collectMixedDeclarations(qsizetype from, qsizetype to) {
        const QStringView decl = QStringView(s).mid(from, to - from);
        qsizetype at = 0;
        while ((at = decl.indexOf(u"<!ELEMENT", at)) >= 0) {
            qsizetype q = at + 9;
            while (q < decl.size() && isSpace(decl.at(q)))
                ++q;
            const qsizetype nameStart = q;
            while (q < decl.size() && isNameChar(decl.at(q)))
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
    // Text-level elements of HTML and SVG: a line break between two of them, or inside one, shows as
    // a blank in a browser.
    static bool isInlineName(QStringView name) {
        static const QSet<QString> names{
            "a",     "abbr",  "acronym", "b",        "bdi",  "bdo",     "big",  "br",  "cite",
            "code",  "data",  "del",     "dfn",      "em",   "font",    "i",    "img", "ins",
            "kbd",   "label", "mark",    "q",        "rp",   "rt",      "ruby", "s",   "samp",
            "small", "span",  "strike",  "strong",   "sub",  "sup",     "time", "tt",  "u",
            "var",   "wbr",   "tspan",   "textPath", "tref", "altGlyph"};
        const qsizetype colon = name.lastIndexOf(u':');
        const QStringView local = colon >= 0 ? name.mid(colon + 1) : name;
        return names.contains(local.toString()) || names.contains(local.toString().toLower());
    }
    // Elements of HTML whose white space is shown as written.
    static bool isPreformattedName(QStringView name) {
        const QString local = name.mid(name.lastIndexOf(u':') + 1).toString().toLower();
        return local == u"pre" || local == u"textarea" || local == u"script" || local == u"style" ||
               local == u"listing" || local == u"xmp" || local == u"plaintext";
    }
    QSet<QString> mixed;
    bool htmlLike = false;

    Node& add(int parent, Kind kind, qsizetype b, qsizetype e) {
        Node node;
        node.kind = kind;
        node.begin = b;
        node.end = e;
        nodes.push_back(std::move(node));
        nodes[parent].children.push_back(static_cast<int>(nodes.size() - 1));
        return nodes.back();
    }
    bool startsWith(qsizetype p, QStringView w) const { return QStringView(s).mid(p).startsWith(w); }
    qsizetype find(qsizetype from, QStringView w, qsizetype start, const char* what) const {
        const qsizetype e = QStringView(s).indexOf(w, from);
        if (e < 0)
            throw XmlError{start, QString::fromUtf8(what)};
        return e;
    }
    qsizetype name(qsizetype q, qsizetype tagStart) const {
        if (q >= n || !isNameStart(s.at(q)))
            throw XmlError{q < n ? q : tagStart, QStringLiteral("Ungültiger Name")};
        while (q < n && isNameChar(s.at(q)))
            ++q;
        return q;
    }
    // name = "value" or name = 'value'; returns the position behind it. `preserve` is set by
    // xml:space="preserve" and cleared by xml:space="default".
    qsizetype attribute(qsizetype q, bool& preserve) const {
        const qsizetype nameStart = q;
        q = name(q, q);
        const bool isSpaceAttr = QStringView(s).mid(nameStart, q - nameStart) == u"xml:space";
        while (q < n && isSpace(s.at(q)))
            ++q;
        if (q >= n || s.at(q) != u'=')
            throw XmlError{q, QStringLiteral("\"=\" erwartet")};
        ++q;
        while (q < n && isSpace(s.at(q)))
            ++q;
        if (q >= n || (s.at(q) != u'"' && s.at(q) != u'\''))
            throw XmlError{q, QStringLiteral("Attributwert ohne Anführungszeichen")};
        const QChar quote = s.at(q++);
        const qsizetype valueStart = q;
        while (q < n && s.at(q) != quote) {
            if (s.at(q) == u'<')
                throw XmlError{q, QStringLiteral("\"<\" im Attributwert")};
            if (s.at(q) == u'&')
                q = entity(q);
            else
                ++q;
        }
        if (q >= n)
            throw XmlError{q, QStringLiteral("Attributwert nicht abgeschlossen")};
        if (isSpaceAttr) {
            const QStringView value = QStringView(s).mid(valueStart, q - valueStart);
            preserve = value == u"preserve";
        }
        return q + 1;
    }
    // &name; &#123; &#x1F; -- returns the position behind the ";".
    qsizetype entity(qsizetype p) const {
        qsizetype q = p + 1;
        if (q < n && s.at(q) == u'#') {
            ++q;
            const bool hex = q < n && s.at(q) == u'x';
            if (hex)
                ++q;
            const qsizetype d = q;
            while (q < n && (hex ? isHexDigit(s.at(q)) : isDecDigit(s.at(q))))
                ++q;
            if (q == d)
                throw XmlError{p, QStringLiteral("Ungültiger Zeichenverweis")};
        } else {
            if (q >= n || !isNameStart(s.at(q)))
                throw XmlError{p, QStringLiteral("\"&\" ohne Entity-Namen")};
            while (q < n && isNameChar(s.at(q)))
                ++q;
        }
        if (q >= n || s.at(q) != u';')
            throw XmlError{p, QStringLiteral("\";\" nach dem Entity erwartet")};
        return q + 1;
    }
    // <!DOCTYPE ...> and other declarations, with a bracketed internal subset and quoted strings.
    qsizetype declarationEnd(qsizetype p) const {
        qsizetype q = p + 2;
        int brackets = 0;
        while (q < n) {
            const QChar c = s.at(q);
            if (c == u'"' || c == u'\'') {
                const qsizetype e = s.indexOf(c, q + 1);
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
};

class Writer {
public:
    Writer(const Parser& p, const QString& indent, const QString& br)
        : s(p.s), nodes(p.nodes), indent(indent), br(br) {}

    QString run() {
        // Text of its own at the top (a selection inside mixed content): nothing to lay out.
        if (keepsContent(nodes[0]))
            return s;
        out.reserve(s.size() + s.size() / 4);
        children(nodes[0], 0);
        // The text's final line break stays.
        qsizetype tail = s.size();
        while (tail > 0 && isSpace(s.at(tail - 1)) && s.at(tail - 1) != u'\n' && s.at(tail - 1) != u'\r')
            --tail;
        if (tail > 0 && (s.at(tail - 1) == u'\n' || s.at(tail - 1) == u'\r') && !out.isEmpty())
            out += br;
        return out;
    }

private:
    // Elements with text of their own (or only white space) keep their content as written.
    // So do elements of HTML or SVG whose content is text-level elements only, such as
    // <p><b>a</b> <i>b</i></p>: it is a line of text.
    bool keepsContent(const Node& el) const {
        bool any = false;
        bool textLevelOnly = true;
        for (int c : el.children) {
            const Node& ch = nodes[c];
            if (ch.kind == Kind::Text && !ch.blank)
                return true;
            if (!(ch.kind == Kind::Text && ch.blank)) {
                any = true;
                if (!(ch.kind == Kind::Element && ch.isInline))
                    textLevelOnly = false;
            }
        }
        return el.children.empty() ? false : (!any || (textLevelOnly && &el != &nodes[0]));
    }
    void line(int depth, QStringView text) {
        if (glueNext) {
            // Directly behind the sibling before it, as in the source.
            glueNext = false;
            out += text;
            return;
        }
        if (!out.isEmpty())
            out += br;
        for (int i = 0; i < depth; ++i)
            out += indent;
        out += text;
    }
    void children(const Node& el, int depth) {
        const Node* prev = nullptr;
        for (int c : el.children) {
            const Node& ch = nodes[c];
            if (ch.kind == Kind::Text && ch.blank) {
                prev = nullptr;
                continue;
            }
            // Two text-level elements without white space between them stay together: a line
            // break there would show as a blank.
            glueNext = prev && prev->kind == Kind::Element && prev->isInline && ch.kind == Kind::Element &&
                       ch.isInline && prev->end == ch.begin;
            node(ch, depth);
            prev = &ch;
        }
    }
    void node(const Node& nd, int depth) {
        const QStringView src(s);
        if (nd.kind != Kind::Element || nd.endBegin == nd.startEnd || nd.asWritten || keepsContent(nd)) {
            // Leaf, empty element, or mixed content: as written, on its own line.
            if (nd.kind == Kind::Element && nd.children.empty() && nd.endBegin > nd.startEnd)
                line(depth, src.mid(nd.begin, nd.startEnd - nd.begin).toString() +
                                src.mid(nd.endBegin, nd.end - nd.endBegin).toString());
            else
                line(depth, src.mid(nd.begin, nd.end - nd.begin));
            return;
        }
        line(depth, src.mid(nd.begin, nd.startEnd - nd.begin));
        children(nd, depth + 1);
        line(depth, src.mid(nd.endBegin, nd.end - nd.endBegin));
    }

    const QString& s;
    const std::vector<Node>& nodes;
    const QString indent;
    const QString br;
    QString out;
    bool glueNext = false;
};

} // namespace

TXmlTidyResult FormatXml(const QString& text, const QString& indent, const QString& lineBreak) {
    TXmlTidyResult r;
    Parser parser(text);
    try {
        parser.parse();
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
    Writer w(parser, indent, lineBreak);
    r.text = w.run();
    r.ok = true;
    return r;
}
