#include "mainwindow/PreviewCss.h"

#include "qfUnits/qfCodec.h"
#include "qfUnits/qfSomeFunctions.h"

#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QUrl>

namespace {
// A style sheet in UTF-8 (the usual case on Linux) or else Windows-1252.
QString decodeSheet(const QByteArray& bytes) {
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString text = utf8.decode(bytes);
    return utf8.hasError() ? qfCodec::decode(bytes) : text;
}
} // namespace

TCssSelectors::TRule& TCssSelectors::rule(const QString& selector) {
    for (TRule& r : rules)
        if (r.selector.compare(selector, Qt::CaseInsensitive) == 0)
            return r;
    rules.append({selector, {}});
    return rules.last();
}

void ParseCssText(const QString& joined, TCssSelectors& store) {
    qsizetype lastClose = 0, lastOpenOrSemi = 0;
    QString selector;
    // Up to, not including, the last character: a declaration whose ";" is the text's very last
    // character is not taken (the page uses only the selectors).
    for (qsizetype i = 0; i + 1 < joined.size(); ++i) {
        const QChar c = joined.at(i);
        if (c == QLatin1Char('{')) {
            const qsizetype from = lastClose == 0 ? 0 : lastClose + 1;
            selector = RemoveSpacesAndBraces(joined.mid(from, i - from));
            store.rule(selector);
            lastOpenOrSemi = i;
        } else if (c == QLatin1Char('}')) {
            lastClose = i;
        } else if (c == QLatin1Char(';')) {
            const QString declaration = joined.mid(lastOpenOrSemi + 1, i - lastOpenOrSemi - 1);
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
    const QStringList lines = text.split(QRegularExpression(QStringLiteral("\r\n|\n|\r")));
    for (const QString& line : lines)
        joined += StripCommentsAndTags(line);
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
    return QStringLiteral("<table%1><tr%2><td%3>%4</td></tr></table><br>")
        .arg(kind == 0 ? a : QString(), kind == 1 ? a : QString(), kind == 2 ? a : QString(), text.toHtmlEscaped());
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
    const QString folder = QFileInfo(path).absolutePath() + QLatin1Char('/');

    QStringList out;
    out << QStringLiteral("<html>") << QString() << QStringLiteral("   <head>");
    out << QStringLiteral("      <title>%1 - CSS Preview</title>").arg(productName.toHtmlEscaped());
    out << QStringLiteral("      <base href=\"%1 \">").arg(QUrl::fromLocalFile(folder).toString(QUrl::FullyEncoded));
    out << QStringLiteral("<style type=\"text/css\"><!--") << sheet << QStringLiteral("--></style>");
    out << QStringLiteral("   </head>") << QString();
    out << QStringLiteral("   <!--  CSS Preview File, HTML Code  //-->");
    out << QStringLiteral("   <!--  Created with %1  //-->").arg(productName);
    out << QStringLiteral("   <!--  (c) %1 %2  //-->").arg(QDate::currentDate().year()).arg(company);
    out << QStringLiteral("   <!--  Sample elements for every selector of the style sheet  //-->");
    out << QString() << QStringLiteral("   <body>") << QString();
    out << QStringLiteral("      <center><H2><font family=\"Tahoma, Verdana, Arial\">Created with %1</font></H2></center>")
               .arg(productName.toHtmlEscaped());
    out << QStringLiteral("      <hr><br>") << QString();
    bool bodyDropped = false;
    for (const TCssSelectors::TRule& rule : store.rules) {
        const QString s = rule.selector.toLower();
        if (!bodyDropped && s == QLatin1String("body")) {
            bodyDropped = true;
            continue;
        }
        QString element, name;
        int attribute = 0;
        if (const qsizetype dot = s.indexOf(QLatin1Char('.')); dot >= 0) {
            element = s.left(dot);
            name = s.mid(dot + 1);
            attribute = 1;
        } else if (const qsizetype hash = s.indexOf(QLatin1Char('#')); hash >= 0) {
            element = s.left(hash);
            name = s.mid(hash + 1);
            attribute = 2;
        } else if (s.contains(QLatin1String("a:"))) {
            continue;
        } else {
            element = s;
        }
        element = element.trimmed();
        if (element.isEmpty())
            element = QStringLiteral("div");
        // Only a plain element name may become a tag; anything else shows as a div.
        static const QRegularExpression tagName(QStringLiteral("^[a-z][a-z0-9]*$"));
        if (!tagName.match(element).hasMatch())
            element = QStringLiteral("div");
        QString line;
        if (element == QLatin1String("table") || element == QLatin1String("tr") || element == QLatin1String("td")) {
            const int kind = element == QLatin1String("table") ? 0 : element == QLatin1String("tr") ? 1 : 2;
            line = MakeSampleTable(name, s, kind, attribute);
        } else if (element == QLatin1String("a")) {
            line = QStringLiteral("<a href=\"https://www.example.org/\" target=\"_blank\"%1>Hyperlink (\"%2\")</a><br>")
                       .arg(attribute == 1   ? QStringLiteral(" class=\"%1\"").arg(name.toHtmlEscaped())
                            : attribute == 2 ? QStringLiteral(" id=\"%1\"").arg(name.toHtmlEscaped())
                                             : QString(),
                            s.toHtmlEscaped());
        } else {
            line = QStringLiteral("<%1%2>%3</%1><br>")
                       .arg(element,
                            attribute == 1   ? QStringLiteral(" class=\"%1\"").arg(name.toHtmlEscaped())
                            : attribute == 2 ? QStringLiteral(" id=\"%1\"").arg(name.toHtmlEscaped())
                                             : QString(),
                            s.toHtmlEscaped());
        }
        out << QStringLiteral("      ") + line;
    }
    out << QString() << QStringLiteral("   </body>") << QString() << QStringLiteral("</html>");
    return out.join(QStringLiteral("\r\n"));
}

QString PreviewKindForExtension(const QString& extension, const QString& xmlMasks, const QString& htmlMasks,
                                const QString& phpMasks, const QString& cssMasks) {
    QString ext = extension.toLower();
    if (ext.isEmpty())
        return QString();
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
    if (holds(xmlMasks) || holds(htmlMasks))
        return QStringLiteral("xml");
    if (holds(phpMasks))
        return QStringLiteral("php");
    if (holds(cssMasks))
        return QStringLiteral("css");
    return QString();
}
