/*
 * Turns lines of coloured tokens into an RTF, HTML or TeX document. ExportAll is the common walk:
 * it compares each token with the last attributes written, calls the format's hooks where they
 * change and adds the escaped text. The m_last members carry the current colours and style to the
 * hooks. The body is built before the header, because RTF colours and HTML classes are collected
 * on the way. For TeX, the source can first be checked for characters that cannot be typeset and
 * broken into rows of limited width.
 */
#include "platform/syn/SynExport.h"

#include "platform/syn/SynAttributes.h"
#include "qfUnits/qfCodec.h"

namespace {

// "a\r\nb\n" gives "a", "b" and an empty line.
QList<QString> splitKeepingLast(const QString& text) {
    // Every line, an empty last one included when the text ends with a line break.
    QList<QString> out;
    QString cur;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == u'\r' || c == u'\n') {
            out.append(cur);
            cur.clear();
            // CR LF counts as one line break; a CR or an LF alone counts as one too.
            if (c == u'\r' && i + 1 < text.size() && text.at(i + 1) == u'\n')
                ++i;
        } else {
            cur += c;
        }
    }
    out.append(cur);
    return out;
}

// Each source character is looked at once, so the '&' of an inserted "&lt;" is not escaped again.
QString htmlEscape(const QString& s) {
    QString out;
    out.reserve(s.size());
    for (QChar c : s) {
        switch (c.unicode()) {
        case '&':
            out += QLatin1String("&amp;");
            break;
        case '<':
            out += QLatin1String("&lt;");
            break;
        case '>':
            out += QLatin1String("&gt;");
            break;
        case '"':
            out += QLatin1String("&quot;");
            break;
        default:
            out += c;
        }
    }
    return out;
}

} // namespace

TSynExportSource TSynExportSource::fromPlainText(const QString& text) {
    TSynExportSource s;
    for (const QString& l : splitKeepingLast(text)) {
        QList<TSynExportToken> line;
        // An empty line stays a list without tokens, so the number of lines is kept.
        if (!l.isEmpty())
            line.append({l, s.foreground, s.background, 0});
        s.lines.append(line);
    }
    return s;
}

// Each channel takes two digits, padded with zero, and alpha is dropped: 255, 128, 0 gives
// "#FF8000". The TeX exporter cuts off the '#' with mid(1).
QString SynHtmlColour(const QColor& c) {
    return QStringLiteral("#%1%2%3")
        .arg(c.red(), 2, 16, QLatin1Char('0'))
        .arg(c.green(), 2, 16, QLatin1Char('0'))
        .arg(c.blue(), 2, 16, QLatin1Char('0'))
        .toUpper();
}

// ---- Base -----------------------------------------------------------------------------------------

QString TSynCustomExporter::ReplaceReserved(const QString& text) const {
    if (m_replace.isEmpty())
        return text;
    QString out;
    out.reserve(text.size());
    for (QChar c : text) {
        auto it = m_replace.constFind(c);
        if (it != m_replace.constEnd())
            out += *it;
        else
            out += c;
    }
    return out;
}

void TSynCustomExporter::ExportAll(const TSynExportSource& source) {
    Color = source.background;
    FontColor = source.foreground;
    FontFamily = source.fontFamily;
    FontSize = source.fontSize;
    m_buffer.clear();
    // The walk starts from the page's own colours, so for the first token the flags tell what
    // differs from the page.
    m_lastFg = FontColor;
    m_lastBg = Color;
    m_lastStyle = 0;
    bool first = true;
    for (qsizetype i = 0; i < source.lines.size(); ++i) {
        for (const TSynExportToken& t : source.lines[i]) {
            if (t.text.isEmpty())
                continue;
            // Without UseBackground, a change of background alone does not start a new run.
            const bool bg = UseBackground && t.bg != m_lastBg;
            const bool fg = t.fg != m_lastFg;
            const bool st = t.style != m_lastStyle;
            // The first token with text is announced even if no attribute differs, which pairs it
            // with FormatAfterLastAttribute at the end.
            if (first) {
                first = false;
                m_lastFg = t.fg;
                m_lastBg = t.bg;
                m_lastStyle = t.style;
                FormatBeforeFirstAttribute(bg, fg, st);
            } else if (bg || fg || st) {
                // Closing comes while the m_last members still describe the old run, opening after
                // they describe the new one; FormatAttributeInit has to find the new values there.
                FormatAttributeDone(bg, fg, st);
                m_lastFg = t.fg;
                m_lastBg = t.bg;
                m_lastStyle = t.style;
                FormatAttributeInit(bg, fg, st);
            }
            m_buffer += ReplaceReserved(t.text);
        }
        // Breaks are written only between lines, so the last line gets none.
        if (i + 1 < source.lines.size())
            FormatNewLine();
    }
    // A source without any text has opened nothing, so nothing is closed.
    if (!first)
        FormatAfterLastAttribute();
    // The header may list what the walk found (colour table, style classes).
    QString body = std::move(m_buffer);
    m_buffer = HeaderText();
    m_buffer += body;
    m_buffer += FooterText();
}

// ---- RTF ------------------------------------------------------------------------------------------

int TSynExporterRTF::colourIndex(const QColor& c) {
    // Returns a number counted from 1, since the table in HeaderText begins with an empty entry 0.
    // Colours are compared as RGB, so the same colour given in another colour model shares its
    // entry.
    const QColor rgb = c.toRgb();
    for (qsizetype i = 0; i < m_colours.size(); ++i)
        if (m_colours[i].rgb() == rgb.rgb())
            return int(i) + 1;
    m_colours.append(rgb);
    return int(m_colours.size());
}

// Writes the complete set, switches for "off" included, so a run does not depend on the one before
// it. The final blank ends the last control word and is not shown by the reader.
void TSynExporterRTF::writeAttributes() {
    QString s = QStringLiteral("\\cf%1").arg(colourIndex(m_lastFg));
    if (UseBackground)
        s += QStringLiteral("\\highlight%1").arg(colourIndex(m_lastBg));
    s += (m_lastStyle & fsBold) ? QStringLiteral("\\b") : QStringLiteral("\\b0");
    s += (m_lastStyle & fsItalic) ? QStringLiteral("\\i") : QStringLiteral("\\i0");
    s += (m_lastStyle & fsUnderline) ? QStringLiteral("\\ul") : QStringLiteral("\\ulnone");
    s += (m_lastStyle & fsStrikeOut) ? QStringLiteral("\\strike") : QStringLiteral("\\strike0");
    AddData(s + QLatin1Char(' '));
}

QString TSynExporterRTF::ReplaceReserved(const QString& text) const {
    QString out;
    out.reserve(text.size() + 8);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        const ushort u = c.unicode();
        if (u == '\\' || u == '{' || u == '}') {
            out += QLatin1Char('\\');
            out += c;
        } else if (u == '\t') {
            // The blank belongs to the control word; without it, letters that follow would be read
            // as part of its name.
            out += QLatin1String("\\tab ");
        } else if (u >= 32 && u < 127) {
            out += c;
        } else {
            const int b = qfCodec::windows1252Byte(u);
            if (b >= 0 && b >= 128) {
                out += QStringLiteral("\\'%1").arg(b, 2, 16, QLatin1Char('0'));
            } else if (u < 32) {
                out += QLatin1Char(' ');
            } else {
                // \uN takes a signed 16-bit number; "?" is the fallback for older readers.
                out += QStringLiteral("\\u%1?").arg(int(qint16(u)));
            }
        }
    }
    return out;
}

QString TSynExporterRTF::HeaderText() {
    // Puts the text colour into the table even if no token has used it, and so has to come before
    // the loop that writes the table.
    colourIndex(FontColor);
    QString h = QStringLiteral("{\\rtf1\\ansi\\ansicpg1252\\deff0\\deftab720");
    h += QStringLiteral("{\\fonttbl{\\f0\\fmodern\\fcharset0 %1;}}\r\n").arg(FontFamily);
    h += QStringLiteral("{\\colortbl;");
    for (const QColor& c : m_colours)
        h += QStringLiteral("\\red%1\\green%2\\blue%3;").arg(c.red()).arg(c.green()).arg(c.blue());
    h += QStringLiteral("}\r\n");
    if (!Title.isEmpty())
        h += QStringLiteral("{\\info{\\title %1}}\r\n").arg(ReplaceReserved(Title));
    // RTF measures font sizes in half points: 10 points are written as \fs20.
    h += QStringLiteral("\\f0\\fs%1 ").arg(FontSize * 2);
    return h;
}

// ---- HTML -----------------------------------------------------------------------------------------

TSynExporterHTML::TSynExporterHTML() {
    m_replace.insert(u'&', QStringLiteral("&amp;"));
    m_replace.insert(u'<', QStringLiteral("&lt;"));
    m_replace.insert(u'>', QStringLiteral("&gt;"));
    m_replace.insert(u'"', QStringLiteral("&quot;"));
}

// The CSS text itself is the key: runs with equal attributes build equal text and share a class.
// Black bold text gives "color: #000000; font-weight: bold;".
void TSynExporterHTML::open() {
    QString css = QStringLiteral("color: %1;").arg(SynHtmlColour(m_lastFg));
    if (m_lastBg != Color)
        css += QStringLiteral(" background-color: %1;").arg(SynHtmlColour(m_lastBg));
    if (m_lastStyle & fsBold)
        css += QStringLiteral(" font-weight: bold;");
    if (m_lastStyle & fsItalic)
        css += QStringLiteral(" font-style: italic;");
    // Both lines go into one declaration, as a second text-decoration would replace the first.
    if (m_lastStyle & (fsUnderline | fsStrikeOut)) {
        css += QStringLiteral(" text-decoration:");
        if (m_lastStyle & fsUnderline)
            css += QStringLiteral(" underline");
        if (m_lastStyle & fsStrikeOut)
            css += QStringLiteral(" line-through");
        css += QLatin1Char(';');
    }
    // The list counts from 0 and the class names from 1, so its first entry is c1. HeaderText
    // numbers the rules in the same way; the two must agree.
    qsizetype n = m_classes.indexOf(css);
    if (n < 0) {
        m_classes.append(css);
        n = m_classes.size() - 1;
    }
    AddData(QStringLiteral("<span class=\"c%1\">").arg(n + 1));
}

QString TSynExporterHTML::HeaderText() {
    QString h;
    // A fragment leaves out the document frame but keeps the style rules, which the spans in the
    // body need.
    if (!CreateHTMLFragment) {
        h += QStringLiteral("<!DOCTYPE html>\r\n<html>\r\n<head>\r\n<meta charset=\"utf-8\">\r\n");
        h += QStringLiteral("<title>%1</title>\r\n").arg(htmlEscape(Title));
    }
    h += QStringLiteral("<style>\r\n");
    h += QStringLiteral("pre.lorvin { color: %1; background-color: %2; font-family: '%3', monospace; "
                        "font-size: %4pt; }\r\n")
             .arg(SynHtmlColour(FontColor), SynHtmlColour(Color), FontFamily)
             .arg(FontSize);
    for (qsizetype i = 0; i < m_classes.size(); ++i)
        h += QStringLiteral("pre.lorvin .c%1 { %2 }\r\n").arg(i + 1).arg(m_classes[i]);
    h += QStringLiteral("</style>\r\n");
    if (!CreateHTMLFragment)
        h +=
            QStringLiteral("</head>\r\n<body style=\"background-color: %1;\">\r\n").arg(SynHtmlColour(Color));
    h += QStringLiteral("<pre class=\"lorvin\">");
    return h;
}

QString TSynExporterHTML::FooterText() {
    QString f = QStringLiteral("</pre>\r\n");
    if (!CreateHTMLFragment)
        f += QStringLiteral("</body>\r\n</html>\r\n");
    return f;
}

// ---- TeX ------------------------------------------------------------------------------------------

TSynExporterTeX::TSynExporterTeX() = default;

// A colour group never spans a line end: an empty line inside an argument would end it.
void TSynExporterTeX::FormatNewLine() {
    // Closes as many groups as are open and opens them again behind the break. The m_last members
    // have not changed, so the next line goes on in the same colours and style.
    AddData(QString(m_open, QLatin1Char('}')));
    AddData(QStringLiteral("\n"));
    open();
}

// Within alltt only the backslash and the braces keep their TeX meaning, so '%', '$' and '#' pass
// unchanged.
QString TSynExporterTeX::ReplaceReserved(const QString& text) const {
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        switch (c.unicode()) {
        case '\\':
            out += QLatin1String("\\textbackslash{}");
            break;
        case '{':
            out += QLatin1String("\\{");
            break;
        case '}':
            out += QLatin1String("\\}");
            break;
        case '\t':
            out += QLatin1String("\\hspace*{4ex}");
            break; // alltt keeps blanks, not tabs
        default: {
            char32_t u = c.unicode();
            qsizetype n = 1;
            // The halves of a surrogate pair are judged as one character, so an untypesettable one
            // gives a single "?".
            if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
                u = QChar::surrogateToUcs4(c, text[i + 1]);
                n = 2;
            }
            // What pdflatex has no glyph for would stop it: such characters are asked about before
            // the export and written as "?".
            if (SynTeXCanTypeset(u))
                out += text.mid(i, n);
            else
                out += u'?';
            // The loop adds one itself; this skips the second half of a pair.
            i += n - 1;
        }
        }
    }
    return out;
}

// Used both for the count before the export and for the replacement during it, so the two agree.
// Line breaks are not accepted here; the counting function takes them out first.
bool SynTeXCanTypeset(char32_t c) {
    if (c == u'\t' || (c >= 0x20 && c < 0x7F))
        return true;
    if (c >= 0xA0 && c <= 0x17F)
        return c != 0x149; // "ŉ" has no T1 glyph
    // The printable characters Windows-1252 adds in 0x80..0x9F, and the single and double
    // low-9 quotation marks, daggers and the like that T1 and TS1 hold.
    static const char16_t extra[] = {0x0192, 0x02C6, 0x02DC, 0x2013, 0x2014, 0x2018, 0x2019,
                                     0x201A, 0x201C, 0x201D, 0x201E, 0x2020, 0x2021, 0x2022,
                                     0x2026, 0x2030, 0x2039, 0x203A, 0x20AC, 0x2122};
    for (char16_t e : extra)
        if (c == e)
            return true;
    return false;
}

int SynTeXUntypesetCharacters(const QString& text, int* firstLine) {
    int count = 0, line = 1, first = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        char32_t c = text[i].unicode();
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            c = QChar::surrogateToUcs4(text[i], text[i + 1]);
            ++i;
        }
        // A CR followed by LF is left to the LF, so the pair raises the line number once.
        if (c == u'\n' || (c == u'\r' && (i + 1 >= text.size() || text[i + 1] != u'\n'))) {
            ++line;
            continue;
        }
        if (c == u'\r')
            continue;
        if (!SynTeXCanTypeset(c) && count++ == 0)
            first = line;
    }
    if (firstLine)
        *firstLine = first;
    return count;
}

TSynExportSource SynWrapExportSource(const TSynExportSource& source, int columns, const QString& mark,
                                     int tabColumns) {
    const int markColumns = int(mark.size());
    // A continuation row must have room for the mark and one more character, even a tab; otherwise
    // the loop below would begin new rows forever. With a mark of one character and tabs of 4,
    // wrapping starts at 6 columns.
    if (columns <= markColumns + std::max(1, tabColumns))
        return source;
    TSynExportSource out = source;
    out.lines.clear();
    for (const QList<TSynExportToken>& line : source.lines) {
        QList<TSynExportToken> current;
        int column = 0;
        for (const TSynExportToken& t : line) {
            qsizetype from = 0;
            while (from < t.text.size()) {
                // As many characters as fit; a surrogate pair stays whole.
                qsizetype to = from;
                int used = column;
                while (to < t.text.size()) {
                    // A tab counts its full width wherever it stands, not the distance to the next
                    // tab stop.
                    const int w = t.text[to] == u'\t' ? tabColumns : 1;
                    const qsizetype n = t.text[to].isHighSurrogate() && to + 1 < t.text.size() ? 2 : 1;
                    if (used + w > columns)
                        break;
                    used += w;
                    to += n;
                }
                // The row is full: it is stored and the next one begins with the mark in the
                // page's colours. `from` is unchanged, so the same character is tried again. With
                // 10 columns and a one-character mark, 25 letters give rows of 10, 9 and 6
                // letters.
                if (to == from) {
                    out.lines.append(current);
                    current = {{mark, source.foreground, source.background, 0}};
                    column = markColumns;
                    continue;
                }
                current.append({t.text.mid(from, to - from), t.fg, t.bg, t.style});
                column = used;
                from = to;
            }
        }
        // Stores the last or only row; an empty source line remains an empty row.
        out.lines.append(current);
    }
    return out;
}

// Opens a group only for what differs from the page and counts the braces in m_open. Red bold text
// gives "\textcolor[HTML]{FF0000}{\textbf{" and a count of 2, so two '}' close it.
void TSynExporterTeX::open() {
    m_open = 0;
    QString s;
    if (m_lastFg != FontColor) {
        s += QStringLiteral("\\textcolor[HTML]{%1}{").arg(SynHtmlColour(m_lastFg).mid(1));
        ++m_open;
    }
    if (UseBackground && m_lastBg != Color) {
        s += QStringLiteral("\\colorbox[HTML]{%1}{").arg(SynHtmlColour(m_lastBg).mid(1));
        ++m_open;
    }
    if (m_lastStyle & fsBold) {
        s += QStringLiteral("\\textbf{");
        ++m_open;
    }
    if (m_lastStyle & fsItalic) {
        s += QStringLiteral("\\textit{");
        ++m_open;
    }
    if (m_lastStyle & fsUnderline) {
        s += QStringLiteral("\\underline{");
        ++m_open;
    }
    AddData(s);
}

// The flags are not needed, since all groups are closed whatever changed. The count goes back to 0
// so that the same braces are not closed twice.
void TSynExporterTeX::FormatAttributeDone(bool, bool, bool) {
    AddData(QString(m_open, QLatin1Char('}')));
    m_open = 0;
}

QString TSynExporterTeX::HeaderText() {
    // The text area is made SynTeXColumns characters of the 10-point typewriter font wide (170 mm);
    // the export breaks longer lines itself, since alltt never does.
    QString h = QStringLiteral("\\documentclass[a4paper]{article}\n"
                               "\\setlength{\\textwidth}{170mm}\n"
                               "\\setlength{\\oddsidemargin}{-5.4mm}\n"
                               "\\usepackage[utf8]{inputenc}\n"
                               "\\usepackage[T1]{fontenc}\n"
                               "\\usepackage{textcomp}\n"
                               "\\usepackage{courier}\n"
                               "\\usepackage{xcolor}\n"
                               "\\usepackage{alltt}\n");
    h += QStringLiteral("\\definecolor{lvbackground}{HTML}{%1}\n").arg(SynHtmlColour(Color).mid(1));
    if (!Title.isEmpty())
        h += QStringLiteral("\\title{%1}\n").arg(ReplaceReserved(Title));
    h += QStringLiteral("\\begin{document}\n\\pagecolor{lvbackground}\n\\color[HTML]{%1}\n\\begin{alltt}\n")
             .arg(SynHtmlColour(FontColor).mid(1));
    return h;
}

QString TSynExporterTeX::FooterText() {
    return QStringLiteral("\n\\end{alltt}\n\\end{document}\n");
}
