/*
 * Turns a style sheet into an HTML page with sample elements for its selectors, and decides from
 * mask lists which kind of preview a file extension gets. BuildCssSamplePage first runs
 * ParseCssFile to learn whether the sheet can be read, then decodes the file again and takes the
 * selectors from ParseCssRules, so the page does not draw on the TCssSelectors store. Each
 * selector not met before goes to SampleForSelector, which cuts it into compounds, and tagOf and
 * attributesOf turn these into markup. MakeSampleTable handles a lone table, row or cell.
 */
#include "mainwindow/PreviewCss.h"

#include "qfUnits/qfCodec.h"
#include "qfUnits/qfSomeFunctions.h"
#include "tools/uCssFormat.h"

#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QUrl>

namespace {
// A style sheet in UTF-8 (the usual case on Linux) or else Windows-1252.
QString decodeSheet(const QByteArray& bytes) {
    // The error state is only known once the bytes have been decoded, so the check must follow
    // decode(). A single malformed sequence sends the whole sheet through qfCodec instead, so one
    // text never mixes two encodings.
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString text = utf8.decode(bytes);
    return utf8.hasError() ? qfCodec::decode(bytes) : text;
}
} // namespace

// The search is linear and keeps the spelling met first. The reference points into the list, so a
// later call that appends can invalidate it; use it at once and do not store it.
TCssSelectors::TRule& TCssSelectors::rule(const QString& selector) {
    for (TRule& r : rules)
        if (r.selector.compare(selector, Qt::CaseInsensitive) == 0)
            return r;
    rules.append({selector, {}});
    return rules.last();
}

void ParseCssText(const QString& joined, TCssSelectors& store) {
    // Both offsets mark where the next piece begins. In "a{color:red;}b{" the "{" at 1 gives the
    // selector "a", the ";" at 11 cuts 9 characters from offset 2, "color:red", and the "}" at 12
    // makes the next selector start at 13.
    qsizetype lastClose = 0, lastOpenOrSemi = 0;
    QString selector;
    // Up to, not including, the last character: a declaration whose ";" is the text's very last
    // character is not taken (the page uses only the selectors).
    for (qsizetype i = 0; i + 1 < joined.size(); ++i) {
        const QChar c = joined.at(i);
        if (c == QLatin1Char('{')) {
            // A lastClose of 0 stands for "no block closed yet", so the first selector is read
            // from the very start of the text.
            const qsizetype from = lastClose == 0 ? 0 : lastClose + 1;
            selector = RemoveSpacesAndBraces(joined.mid(from, i - from));
            store.rule(selector);
            lastOpenOrSemi = i;
        } else if (c == QLatin1Char('}')) {
            lastClose = i;
        } else if (c == QLatin1Char(';')) {
            const QString declaration = joined.mid(lastOpenOrSemi + 1, i - lastOpenOrSemi - 1);
            // Only the first colon splits: "a:b:c" gives the property "a" and the value "b:c".
            // Without a colon the property stays empty and the whole text becomes the value.
            const qsizetype colon = declaration.indexOf(QLatin1Char(':'));
            const QString property = colon < 0 ? QString() : RemoveSpacesAndBraces(declaration.left(colon));
            const QString value = RemoveSpacesAndBraces(colon < 0 ? declaration : declaration.mid(colon + 1));
            store.rule(selector).declarations.append({property, value});
            lastOpenOrSemi = i;
        }
    }
}

bool ParseCssFile(const QString& path, TCssSelectors& store) {
    QFile f(path);
    if (!QFileInfo(path).isFile() || !f.open(QIODevice::ReadOnly))
        return false;
    const QString text = decodeSheet(f.readAll());
    QString joined;
    // "\r\n" comes first in the pattern so that the pair counts as one break. The lines are joined
    // again without a separator, so ParseCssText sees no line breaks.
    const QStringList lines = text.split(QRegularExpression(QStringLiteral("\r\n|\n|\r")));
    for (const QString& line : lines)
        joined += StripCommentsAndTags(line);
    // Adds to what the store already holds; a caller who wants one sheet alone must pass an empty
    // store.
    ParseCssText(joined, store);
    return true;
}

bool SameTrimmedText(const QString& a, const QString& b) {
    return a.trimmed().compare(b.trimmed(), Qt::CaseInsensitive) == 0;
}

namespace {
QString attr(int attribute, const QString& name) {
    if (attribute == 1)
        return QStringLiteral(" class=\"%1\"").arg(name.toHtmlEscaped());
    if (attribute == 2)
        return QStringLiteral(" ID=\"%1\"").arg(name.toHtmlEscaped());
    return QString();
}
} // namespace

QString MakeSampleTable(const QString& name, const QString& text, int kind, int attribute) {
    const QString a = attr(attribute, name);
    // All four values go into one arg() call, which fills the places in a single pass. Chained
    // calls would also replace a "%1" that happens to stand in the name or the text.
    return QStringLiteral("<table%1><tr%2><td%3>%4</td></tr></table><br>")
        .arg(kind == 0 ? a : QString(), kind == 1 ? a : QString(), kind == 2 ? a : QString(),
             text.toHtmlEscaped());
}

namespace {

// One part of a selector between combinators: its element, identifier and classes.
struct TCompound {
    QString element; // lower case; empty for none or "*"
    // With several "#" parts the last one wins.
    QString id;
    QStringList classes;
    bool pseudo = false; // it has a pseudo-class or pseudo-element
};

TCompound parseCompound(const QString& text) {
    TCompound c;
    qsizetype i = 0;
    // Reads a name at i and leaves i behind it. At a backslash the ++i in the condition steps onto
    // the escaped character and the loop body steps past it, so the ":" in "a\:b" stays in the
    // name and does not start a pseudo-class.
    auto ident = [&] {
        const qsizetype from = i;
        while (i < text.size() &&
               (text.at(i).isLetterOrNumber() || text.at(i) == u'-' || text.at(i) == u'_' ||
                text.at(i).unicode() >= 0x80 || (text.at(i) == u'\\' && ++i)))
            ++i;
        return text.mid(from, i - from);
    };
    if (i < text.size() && text.at(i) == u'*')
        ++i;
    else
        c.element = ident().toLower();
    // Every branch must move i forward, or the loop would not end; characters that fit no branch
    // are skipped one by one.
    while (i < text.size()) {
        const QChar ch = text.at(i);
        if (ch == u'.') {
            ++i;
            c.classes << ident();
        } else if (ch == u'#') {
            ++i;
            c.id = ident();
        } else if (ch == u':') {
            c.pseudo = true;
            // Takes ":" and "::" alike. The name behind them is read only to get past it; just the
            // flag is kept.
            while (i < text.size() && text.at(i) == u':')
                ++i;
            ident();
            if (i < text.size() && text.at(i) == u'(') {
                // Counts nested parentheses so that the argument is skipped whole: the ".x" in
                // ":not(.x)" must not become a class of the sample. An unclosed one runs to the
                // end of the text.
                int depth = 0;
                do {
                    if (text.at(i) == u'(')
                        ++depth;
                    else if (text.at(i) == u')')
                        --depth;
                    ++i;
                } while (i < text.size() && depth > 0);
            }
        } else if (ch == u'[') {
            // Attribute conditions are dropped from the sample; without a "]" the rest of the text
            // goes with them.
            const qsizetype e = text.indexOf(u']', i);
            i = e < 0 ? text.size() : e + 1;
        } else {
            ++i;
        }
    }
    return c;
}

QString tagOf(const TCompound& c) {
    // Only a plain element name that may stand in a page's body becomes a tag; anything else a div.
    static const QRegularExpression tagName(QStringLiteral("^[a-z][a-z0-9]*$"));
    static const QStringList notInBody{"html",  "head",   "title", "meta", "link",
                                       "style", "script", "base",  "body"};
    if (c.element.isEmpty() || !tagName.match(c.element).hasMatch() || notInBody.contains(c.element))
        return QStringLiteral("div");
    return c.element;
}

QString attributesOf(const TCompound& c) {
    QString a;
    if (!c.classes.isEmpty())
        a += QStringLiteral(" class=\"%1\"").arg(c.classes.join(u' ').toHtmlEscaped());
    if (!c.id.isEmpty())
        a += QStringLiteral(" id=\"%1\"").arg(c.id.toHtmlEscaped());
    return a;
}

} // namespace

QString SampleForSelector(const QString& selector) {
    // The compounds and the combinators between them (" " descendant, ">", "+", "~").
    QList<TCompound> parts;
    // combinators[k] stands between parts[k] and parts[k + 1]: "ul > li a" gives ul, li, a and
    // ">", " ". A combinator counts only as a piece of its own between spaces, and one ahead of
    // the first compound is ignored.
    QStringList combinators;
    QString pending;
    for (const QString& piece : selector.split(u' ', Qt::SkipEmptyParts)) {
        if (piece == u">" || piece == u"+" || piece == u"~") {
            pending = piece;
            continue;
        }
        if (!parts.isEmpty())
            combinators << (pending.isEmpty() ? QStringLiteral(" ") : pending);
        pending.clear();
        parts << parseCompound(piece);
    }
    if (parts.isEmpty())
        return QString();
    const TCompound& last = parts.last();
    // Link states cannot be shown; the plain link's sample stands for them.
    if (last.element == u"a" && last.pseudo)
        return QString();
    // Already escaped, for the markup built here. MakeSampleTable escapes by itself and therefore
    // gets the raw selector; passing this text would escape it twice.
    const QString text = selector.toHtmlEscaped();
    if (parts.size() == 1) {
        const QString tag = tagOf(last);
        // The table sample carries one attribute only, so classes take precedence over an
        // identifier.
        const int attribute = !last.classes.isEmpty() ? 1 : !last.id.isEmpty() ? 2 : 0;
        const QString name = attribute == 1 ? last.classes.join(u' ') : last.id;
        // A row or cell outside a table is discarded by HTML parsers, so these need the complete
        // table around them.
        if (tag == u"table" || tag == u"tr" || tag == u"td")
            return MakeSampleTable(name, selector, tag == u"table" ? 0 : tag == u"tr" ? 1 : 2, attribute);
        if (tag == u"a")
            return QStringLiteral(
                       "<a href=\"https://www.example.org/\" target=\"_blank\"%1>Hyperlink (\"%2\")</a><br>")
                .arg(attributesOf(last), text);
        return QStringLiteral("<%1%2>%3</%1><br>").arg(tag, attributesOf(last), text);
    }
    // Nested elements (siblings for "+" and "~"), so the rule applies to the sample.
    auto open = [](const TCompound& c) {
        const QString tag = tagOf(c);
        return QStringLiteral("<%1%2%3>")
            .arg(tag, attributesOf(c),
                 tag == u"a" ? QStringLiteral(" href=\"https://www.example.org/\"") : QString());
    };
    auto close = [](const TCompound& c) { return QStringLiteral("</%1>").arg(tagOf(c)); };
    qsizetype i = parts.size() - 1;
    QString html = open(parts[i]) + text + close(parts[i]);
    // Works from the innermost element outwards. For "ul > li + li" the last li holds the text,
    // "+" puts an empty li before it, and ">" then wraps both in the ul, so siblings share one
    // parent.
    for (; i > 0; --i) {
        const QString& comb = combinators.value(i - 1, QStringLiteral(" "));
        if (comb == u"+" || comb == u"~")
            html = open(parts[i - 1]) + close(parts[i - 1]) + html;
        else
            html = open(parts[i - 1]) + html + close(parts[i - 1]);
    }
    return html + QStringLiteral("<br>");
}

QString BuildCssSamplePage(const QString& path, const QString& productName, const QString& company,
                           const QString& notFound) {
    TCssSelectors store;
    if (!ParseCssFile(path, store))
        return QString(notFound).replace(QLatin1String("%s"), path);
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QString(notFound).replace(QLatin1String("%s"), path);
    const QString sheet = decodeSheet(f.readAll());
    // The closing slash matters: without it a browser would take the folder's name for a file and
    // resolve the sheet's relative addresses one level too high.
    const QString folder = QFileInfo(path).absolutePath() + QLatin1Char('/');

    QStringList out;
    out << QStringLiteral("<html>") << QString() << QStringLiteral("   <head>");
    out << QStringLiteral("      <title>%1 - CSS Preview</title>").arg(productName.toHtmlEscaped());
    out << QStringLiteral("      <base href=\"%1 \">")
               .arg(QUrl::fromLocalFile(folder).toString(QUrl::FullyEncoded));
    // CSS parsers skip these comment marks at the top level of a sheet, so the rules between them
    // still apply.
    out << QStringLiteral("<style type=\"text/css\"><!--") << sheet << QStringLiteral("--></style>");
    out << QStringLiteral("   </head>") << QString();
    out << QStringLiteral("   <!--  CSS Preview File, HTML Code  //-->");
    out << QStringLiteral("   <!--  Created with %1  //-->").arg(productName);
    out << QStringLiteral("   <!--  (c) %1 %2  //-->").arg(QDate::currentDate().year()).arg(company);
    out << QStringLiteral("   <!--  Sample elements for every selector of the style sheet  //-->");
    out << QString() << QStringLiteral("   <body>") << QString();
    out << QStringLiteral("      <center><H2><font family=\"Tahoma, Verdana, Arial\">Created with "
                          "%1</font></H2></center>")
               .arg(productName.toHtmlEscaped());
    out << QStringLiteral("      <hr><br>") << QString();
    bool bodyDropped = false;
    QStringList seen;
    for (const TCssRuleSet& rule : ParseCssRules(sheet)) {
        for (const QString& selector : rule.Selectors) {
            // A selector repeated in later rules gets one sample, under its first spelling.
            if (seen.contains(selector, Qt::CaseInsensitive))
                continue;
            seen << selector;
            // Only the bare "body" is left out; "body.x" still gets a sample, as a div, because
            // tagOf admits no body tag.
            if (!bodyDropped && selector.compare(QLatin1String("body"), Qt::CaseInsensitive) == 0) {
                bodyDropped = true; // the page's own body shows it
                continue;
            }
            const QString line = SampleForSelector(selector);
            if (!line.isEmpty())
                out << QStringLiteral("      ") + line;
        }
    }
    out << QString() << QStringLiteral("   </body>") << QString() << QStringLiteral("</html>");
    return out.join(QStringLiteral("\r\n"));
}

QString PreviewKindForExtension(const QString& extension, const QString& xmlMasks, const QString& htmlMasks,
                                const QString& phpMasks, const QString& cssMasks) {
    QString ext = extension.toLower();
    if (ext.isEmpty())
        return QString();
    // Accepts "php" and ".php" alike; both become the mask "*.php".
    if (!ext.startsWith(QLatin1Char('.')))
        ext.prepend(QLatin1Char('.'));
    const QString mask = QLatin1Char('*') + ext;
    // Masks are compared whole: ".php" is not found inside "*.php3".
    auto holds = [&mask](const QString& masks) {
        for (const QString& m : masks.split(QLatin1Char(';'), Qt::SkipEmptyParts))
            if (m.trimmed().compare(mask, Qt::CaseInsensitive) == 0)
                return true;
        return false;
    };
    // The order decides when an extension stands in several lists: XML and HTML come before PHP,
    // and PHP before CSS.
    if (holds(xmlMasks) || holds(htmlMasks))
        return QStringLiteral("xml");
    if (holds(phpMasks))
        return QStringLiteral("php");
    if (holds(cssMasks))
        return QStringLiteral("css");
    return QString();
}
