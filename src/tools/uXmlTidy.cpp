#include "tools/uXmlTidy.h"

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
    explicit Parser(const QString& t) : s(t), n(t.size()) {}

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
                    if (c == u'&')
                        q = entity(q);
                    else {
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
                    q = attribute(q);
                }
                Node& el = add(open.back(), Kind::Element, p, q);
                el.startEnd = q;
                el.endBegin = q;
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
    // name = "value" or name = 'value'; returns the position behind it.
    qsizetype attribute(qsizetype q) const {
        q = name(q, q);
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
        return out;
    }

private:
    // Elements with text of their own (or only white space) keep their content as written.
    bool keepsContent(const Node& el) const {
        bool any = false;
        for (int c : el.children) {
            const Node& ch = nodes[c];
            if (ch.kind == Kind::Text && !ch.blank)
                return true;
            if (!(ch.kind == Kind::Text && ch.blank))
                any = true;
        }
        return !any && !el.children.empty();
    }
    void line(int depth, QStringView text) {
        if (!out.isEmpty())
            out += br;
        for (int i = 0; i < depth; ++i)
            out += indent;
        out += text;
    }
    void children(const Node& el, int depth) {
        for (int c : el.children) {
            const Node& ch = nodes[c];
            if (ch.kind == Kind::Text && ch.blank)
                continue;
            node(ch, depth);
        }
    }
    void node(const Node& nd, int depth) {
        const QStringView src(s);
        if (nd.kind != Kind::Element || nd.endBegin == nd.startEnd || keepsContent(nd)) {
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
