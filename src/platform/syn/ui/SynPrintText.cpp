#include "platform/syn/ui/SynPrintText.h"

#include <Qsci/qsciscintillabase.h>

#include <QFontMetricsF>
#include <QGlyphRun>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QRect>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

using B = QsciScintillaBase;

// Scintilla's widths of text in its styles' fonts: width in the font's metrics on the device.
qreal textWidth(const QFont& font, const QPaintDevice* device, const QString& text) {
    return QFontMetricsF(font, device).horizontalAdvance(text);
}

// What Scintilla makes a style's font of: the family (empty where the style has none), the weight
// (below 0 a Qt weight), italic and the size in hundredths of a point.
struct TFontKey {
    QByteArray name;
    long weight = 400;
    bool italic = false;
    long size = 0;

    bool operator==(const TFontKey& o) const {
        return name == o.name && weight == o.weight && italic == o.italic && size == o.size;
    }
    // Scintilla's order of its fonts after the family: weight, upright before italic, size.
    bool operator<(const TFontKey& o) const {
        if (weight != o.weight)
            return weight < o.weight;
        if (italic != o.italic)
            return !italic;
        return size < o.size;
    }
    QFont font() const {
        QFont f;
        f.setFamily(QString::fromUtf8(name));
        if (size > 0)
            f.setPointSizeF(size / 100.0);
        f.setWeight(QFont::Weight(std::clamp<long>(weight < 0 ? -weight : weight, 1, 1000)));
        f.setItalic(italic);
        return f;
    }
};

TFontKey fontKey(QsciScintillaBase* target, int style) {
    TFontKey s;
    QByteArray name(256, '\0');
    target->SendScintilla(B::SCI_STYLEGETFONT, style, name.data());
    s.name = QByteArray(name.constData());
    s.weight = target->SendScintilla(B::SCI_STYLEGETWEIGHT, style);
    s.italic = target->SendScintilla(B::SCI_STYLEGETITALIC, style) != 0;
    s.size = target->SendScintilla(B::SCI_STYLEGETSIZEFRACTIONAL, style);
    return s;
}

// Whether a character prints as one glyph of its own, placed by its advance alone: no control
// characters, no marks or format characters, nothing right-to-left, and only scripts that are not
// shaped (Latin, Greek, Cyrillic and the common punctuation and symbols).
bool plainCharacter(char16_t c) {
    if (c < 0x20 || c == 0x7F || (c >= 0x80 && c < 0xA0))
        return false;
    if (c < 0x7F)
        return true;
    const QChar ch(c);
    if (ch.isSurrogate() || ch.isMark())
        return false;
    switch (ch.category()) {
    case QChar::Other_Format:
    case QChar::Other_Control:
    case QChar::Other_PrivateUse:
    case QChar::Other_NotAssigned:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
        return false;
    default:
        break;
    }
    switch (ch.direction()) {
    case QChar::DirR:
    case QChar::DirAL:
    case QChar::DirRLE:
    case QChar::DirRLO:
    case QChar::DirRLI:
    case QChar::DirLRE:
    case QChar::DirLRO:
    case QChar::DirLRI:
    case QChar::DirFSI:
    case QChar::DirPDF:
    case QChar::DirPDI:
    case QChar::DirNSM:
    case QChar::DirBN:
        return false;
    default:
        break;
    }
    switch (ch.script()) {
    case QChar::Script_Common:
    case QChar::Script_Latin:
    case QChar::Script_Greek:
    case QChar::Script_Cyrillic:
        return true;
    default:
        return false;
    }
}

} // namespace

const TSynPrintText::TGlyph& TSynPrintText::TStyle::Glyph(char16_t c) {
    TGlyph& g = c < 256 ? low[c] : high[c];
    if (g.advance < 0) {
        const QList<quint32> indexes = raw.glyphIndexesForString(QString(QChar(c)));
        g.index = indexes.size() == 1 ? indexes[0] : 0;
        QPointF advance;
        if (g.index != 0)
            raw.advancesForGlyphIndexes(&g.index, &advance, 1);
        g.advance = advance.x();
    }
    return g;
}

TSynPrintText::~TSynPrintText() = default;

TSynPrintText::TStyle& TSynPrintText::Style(int style) {
    auto& s = m_style[style & 0xFF];
    if (!s) {
        s = std::make_unique<TStyle>();
        s->font = QFont(m_fonts[style == B::STYLE_LINENUMBER ? m_numberFontStyle : style], m_device);
        s->raw = QRawFont::fromFont(s->font);
        const long c = m_target->SendScintilla(B::SCI_STYLEGETFORE, style);
        s->fore = m_colours ? QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF))
                            : QColor(Qt::black);
        s->underline = m_target->SendScintilla(B::SCI_STYLEGETUNDERLINE, style) != 0;
    }
    return *s;
}

std::unique_ptr<TSynPrintText> TSynPrintText::Make(QsciScintillaBase* target, const QPaintDevice* device,
                                                   bool lineNumbers, bool wrap, bool colours) {
    if (!target || !device || target->SendScintilla(B::SCI_GETCODEPAGE) != B::SC_CP_UTF8)
        return nullptr;
    // Wrapped lines: a mark at the end by the border is drawn here; marks by the text or at the start
    // and indented continuations are left to Scintilla.
    const long flags = target->SendScintilla(B::SCI_GETWRAPVISUALFLAGS);
    if (wrap && ((flags & B::SC_WRAPVISUALFLAG_START) != 0 ||
                 ((flags & B::SC_WRAPVISUALFLAG_END) != 0 &&
                  (target->SendScintilla(B::SCI_GETWRAPVISUALFLAGSLOCATION) &
                   B::SC_WRAPVISUALFLAGLOC_END_BY_TEXT) != 0) ||
                 target->SendScintilla(B::SCI_GETWRAPINDENTMODE) != B::SC_WRAPINDENT_FIXED ||
                 target->SendScintilla(B::SCI_GETWRAPSTARTINDENT) != 0))
        return nullptr;
    const long length = target->SendScintilla(B::SCI_GETLENGTH);
    // Indicators (found words, marked spellings) print as Scintilla draws them. An indicator never
    // set ends its first run at 0, one set nowhere at the text's end.
    for (int i = 0; i <= B::INDIC_MAX; ++i) {
        const long end = target->SendScintilla(B::SCI_INDICATOREND, i, 0L);
        if (target->SendScintilla(B::SCI_INDICATORVALUEAT, i, 0L) != 0 || (end > 0 && end < length))
            return nullptr;
    }
    std::unique_ptr<TSynPrintText> t(new TSynPrintText);
    t->m_target = target;
    t->m_device = device;
    t->m_lineNumbers = lineNumbers;
    t->m_wrap = wrap;
    t->m_colours = colours;
    t->m_breaks = target->SendScintilla(B::SCI_GETWRAPMODE);
    // The styles' fonts. A style without a family of its own prints in the first of the others'
    // fonts in Scintilla's order (which sorts families by where it keeps their names: one family
    // only, then).
    TFontKey keys[256];
    QList<TFontKey> realised;
    int first = -1;
    for (int s = 0; s < 256; ++s) {
        keys[s] = fontKey(target, s);
        if (keys[s].name.isEmpty())
            continue;
        if (first >= 0 && keys[s].name != keys[first].name)
            return nullptr;
        if (first < 0 || keys[s] < keys[first])
            first = s;
        if (!realised.contains(keys[s]))
            realised << keys[s];
    }
    if (first < 0)
        return nullptr;
    for (int s = 0; s < 256; ++s)
        t->m_fonts[s] = (keys[s].name.isEmpty() ? keys[first] : keys[s]).font();
    t->m_numberFontStyle = keys[B::STYLE_LINENUMBER].name.isEmpty() ? first : int(B::STYLE_LINENUMBER);
    // Scintilla's line: the highest ascent and descent of its fonts (the baseline's own pixel
    // counted to the descent) and the extra spacing the editor sets.
    int ascent = 1, descent = 1;
    for (const TFontKey& key : realised) {
        const QFontMetricsF m(QFont(key.font(), device), device);
        ascent = std::max(ascent, int(m.ascent()));
        descent = std::max(descent, int(m.descent() + 1));
    }
    ascent += int(target->SendScintilla(B::SCI_GETEXTRAASCENT));
    descent += int(target->SendScintilla(B::SCI_GETEXTRADESCENT));
    t->m_ascent = ascent;
    if (!t->Load(target))
        return nullptr;
    t->m_lineHeight = std::max(1, ascent + descent);
    t->m_tabWidth = textWidth(t->Style(B::STYLE_DEFAULT).font, device, QStringLiteral(" ")) *
                    std::max(1L, target->SendScintilla(B::SCI_GETTABWIDTH));
    const QFont& defaultFont = t->Style(B::STYLE_DEFAULT).font;
    if (wrap && (flags & B::SC_WRAPVISUALFLAG_END) != 0)
        t->m_endMark = int(QFontMetricsF(defaultFont, device).averageCharWidth());
    if (lineNumbers)
        t->m_numberWidth =
            int(textWidth(t->Style(B::STYLE_LINENUMBER).font, device, QStringLiteral("99999   ")));
    return t;
}

bool TSynPrintText::Load(QsciScintillaBase* target) {
    target->SendScintilla(B::SCI_COLOURISE, 0L, -1L);
    const long length = target->SendScintilla(B::SCI_GETLENGTH);
    // Scintilla's text range: the range, and room for a character and a style byte each, and two 0.
    struct {
        long cpMin, cpMax;
        char* text;
    } range{0, length, nullptr};
    QByteArray cells(2 * qsizetype(length) + 2, '\0');
    range.text = cells.data();
    target->SendScintilla(B::SCI_GETSTYLEDTEXT, 0UL, static_cast<void*>(&range));
    const auto* cell = reinterpret_cast<const unsigned char*>(cells.constData());
    // At most one character a byte.
    m_text.resize(length);
    m_styles.resize(length);
    auto* text = reinterpret_cast<char16_t*>(m_text.data());
    qsizetype n = 0;
    m_lineStart.push_back(0);
    bool usedStyle[256] = {};
    for (long i = 0; i < length;) {
        const unsigned char b = cell[2 * i];
        const unsigned char style = cell[2 * i + 1];
        char32_t c = b;
        int more = 0;
        if (b >= 0xC2 && b < 0xE0) {
            c = b & 0x1F;
            more = 1;
        } else if (b >= 0xE0 && b < 0xF0) {
            c = b & 0x0F;
            more = 2;
        } else if (b >= 0x80) {
            return false; // a stray byte, or a character outside the first plane
        }
        if (i + more >= length)
            return false;
        for (int k = 1; k <= more; ++k) {
            const unsigned char next = cell[2 * (i + k)];
            if ((next & 0xC0) != 0x80)
                return false;
            c = (c << 6) | (next & 0x3F);
        }
        if ((more == 2 && c < 0x800) || (c >= 0xD800 && c < 0xE000))
            return false;
        i += 1 + more;
        const auto ch = char16_t(c);
        text[n] = ch;
        m_styles[n++] = style;
        if (ch == u'\r' || ch == u'\n') {
            m_contentEnd.push_back(n - 1);
            if (ch == u'\r' && i < length && cell[2 * i] == '\n') {
                text[n] = u'\n';
                m_styles[n++] = cell[2 * i + 1];
                ++i;
            }
            m_lineStart.push_back(n);
            continue;
        }
        if (ch != u'\t' && (!plainCharacter(ch) || Style(style).Glyph(ch).index == 0))
            return false;
        usedStyle[style] = true;
    }
    m_text.truncate(n);
    m_styles.resize(n);
    m_contentEnd.push_back(n);
    m_lineStart.push_back(n);
    for (int s = 0; s < 256; ++s)
        if (usedStyle[s] && (target->SendScintilla(B::SCI_STYLEGETVISIBLE, s) == 0 ||
                             target->SendScintilla(B::SCI_STYLEGETCASE, s) != B::SC_CASE_MIXED))
            return false;
    return true;
}

void TSynPrintText::Measure(int line) {
    const qsizetype start = m_lineStart[line];
    const qsizetype n = m_contentEnd[line] - start;
    m_x.resize(n + 1);
    qreal x = 0;
    m_x[0] = 0;
    const char16_t* chars = reinterpret_cast<const char16_t*>(m_text.constData()) + start;
    const unsigned char* styles = m_styles.data() + start;
    for (qsizetype i = 0; i < n; ++i) {
        if (chars[i] == u'\t')
            // The next tab stop at least two pixels on.
            x = (std::floor((x + 2) / m_tabWidth) + 1) * m_tabWidth;
        else
            x += Style(styles[i]).Glyph(chars[i]).advance;
        m_x[i + 1] = x;
    }
}

void TSynPrintText::Wrap(int line, qreal width) {
    const qsizetype start = m_lineStart[line];
    const qsizetype n = m_contentEnd[line] - start;
    m_sublines.assign(1, 0);
    if (std::isinf(width) || m_x[n] < width) {
        m_sublines.push_back(n);
        return;
    }
    // A line that wraps leaves room for the mark at the end of its printed lines.
    width -= m_endMark;
    const char16_t* chars = reinterpret_cast<const char16_t*>(m_text.constData()) + start;
    const unsigned char* styles = m_styles.data() + start;
    auto blank = [](char16_t c) { return c == u' ' || c == u'\t'; };
    // A line breaks before the word that would cross the width (where the editor wraps at words on
    // the screen, before a style too; where it wraps at characters, before any character); a line
    // without such a place breaks before the character that would, and holds at least one.
    qsizetype goodBreak = 0, lineStart = 0;
    qreal offset = 0;
    for (qsizetype i = 0; i < n;) {
        if (m_x[i + 1] - offset >= width) {
            if (goodBreak == lineStart) {
                if (i > 0)
                    goodBreak = i;
                if (goodBreak == lineStart)
                    goodBreak = lineStart + 1;
            }
            lineStart = goodBreak;
            m_sublines.push_back(goodBreak);
            offset = m_x[goodBreak];
            i = goodBreak + 1;
            continue;
        }
        if (i > 0 &&
            (m_breaks == B::SC_WRAP_CHAR || (m_breaks == B::SC_WRAP_WORD && styles[i] != styles[i - 1]) ||
             (blank(chars[i - 1]) && !blank(chars[i]))))
            goodBreak = i;
        ++i;
    }
    m_sublines.push_back(n);
}

void TSynPrintText::DrawRun(QPainter* painter, TStyle& style, const char16_t* chars, const qreal* x,
                            qsizetype count, qreal baseline, bool pdf) {
    if (count <= 0)
        return;
    painter->setPen(style.fore);
    if (pdf) {
        // Glyphs placed where the layout put them: no shaping on the way into the file.
        QList<quint32> indexes(count);
        QList<QPointF> positions(count);
        for (qsizetype i = 0; i < count; ++i) {
            indexes[i] = style.Glyph(chars[i]).index;
            positions[i] = QPointF(x[i] - x[0], 0);
        }
        QGlyphRun run;
        run.setRawFont(style.raw);
        run.setGlyphIndexes(indexes);
        run.setPositions(positions);
        painter->drawGlyphRun(QPointF(x[0], baseline), run);
    } else {
        painter->setFont(style.font);
        painter->drawText(QPointF(x[0], baseline), QString(reinterpret_cast<const QChar*>(chars), count));
    }
    if (style.underline)
        painter->fillRect(QRectF(x[0], baseline + 1, x[count] - x[0], 1), style.fore);
}

qsizetype TSynPrintText::Page(QPainter* painter, const QRect& area, qsizetype from) {
    if (from >= Length())
        return from;
    const int top = area.top(), bottom = area.bottom() + 1;
    const int fit = (bottom - top) / m_lineHeight;
    if (fit <= 0)
        return from;
    const qreal width = m_wrap ? qreal(area.width() - m_numberWidth) : std::numeric_limits<qreal>::infinity();
    const int right = area.right();
    const qreal left = area.left() + m_numberWidth;
    const bool pdf = painter && painter->paintEngine() && painter->paintEngine()->type() == QPaintEngine::Pdf;
    const int lines = int(m_lineStart.size()) - 1;
    int line =
        int(std::upper_bound(m_lineStart.begin(), m_lineStart.end() - 1, from) - m_lineStart.begin()) - 1;
    const int last = std::min(line + fit - 1, lines - 1);
    qsizetype pos = from;
    bool first = true;
    int y = top;
    std::vector<qreal> xs;
    while (line <= last && y < bottom) {
        Measure(line);
        Wrap(line, width);
        const qsizetype start = m_lineStart[line];
        const int count = int(m_sublines.size()) - 1;
        int sub = 0;
        if (first) {
            // A line begun on the page before goes on with its printed line holding `from`.
            while (sub + 1 < count && m_sublines[sub + 1] <= from - start)
                ++sub;
            first = false;
        }
        if (painter && m_numberWidth > 0 && sub == 0 && y + m_lineHeight <= bottom) {
            // The number right-aligned in its column, with the column's three blanks after it.
            TStyle& s = Style(B::STYLE_LINENUMBER);
            const QString number = QString::number(line + 1) + QStringLiteral("   ");
            const qreal w = textWidth(s.font, m_device, number);
            xs.resize(number.size() + 1);
            qreal x = area.left() + m_numberWidth - w;
            for (qsizetype i = 0; i < number.size(); ++i) {
                xs[i] = x;
                x += s.Glyph(number[i].unicode()).advance;
            }
            xs[number.size()] = x;
            DrawRun(painter, s, reinterpret_cast<const char16_t*>(number.constData()), xs.data(),
                    number.size() - 3, y + m_ascent, pdf);
        }
        for (; sub < count; ++sub) {
            if (y + m_lineHeight > bottom)
                return pos;
            if (painter) {
                const qsizetype a = m_sublines[sub];
                const qsizetype b = m_sublines[sub + 1];
                const char16_t* chars = reinterpret_cast<const char16_t*>(m_text.constData()) + start;
                const unsigned char* styles = m_styles.data() + start;
                xs.resize(b - a + 1);
                for (qsizetype i = a; i <= b; ++i)
                    xs[i - a] = left + m_x[i] - m_x[a];
                // Runs of one style, tabs left out.
                for (qsizetype i = a; i < b;) {
                    if (chars[i] == u'\t') {
                        ++i;
                        continue;
                    }
                    qsizetype j = i + 1;
                    while (j < b && styles[j] == styles[i] && chars[j] != u'\t')
                        ++j;
                    // A run that begins right of the text area is not drawn.
                    if (xs[i - a] < right)
                        DrawRun(painter, Style(styles[i]), chars + i, xs.data() + (i - a), j - i,
                                y + m_ascent, pdf);
                    i = j;
                }
                if (m_endMark > 0 && sub + 1 < count)
                    DrawEndMark(painter, QRect(right - m_endMark, y, m_endMark, m_lineHeight));
            }
            y += m_lineHeight;
            pos = sub + 1 < count ? start + m_sublines[sub + 1] : m_lineStart[line + 1];
        }
        ++line;
    }
    return pos;
}

void TSynPrintText::DrawEndMark(QPainter* painter, const QRect& place) {
    // A bent arrow pointing back to the left edge, in the default style's colour.
    painter->setPen(Style(B::STYLE_DEFAULT).fore);
    const int w = place.width() - 2;
    const int x0 = place.left();
    const int y0 = place.top();
    const int dy = place.height() / 5;
    const int y = place.height() / 2 + dy;
    auto line = [&](int xa, int ya, int xb, int yb) {
        painter->drawLine(x0 + xa, y0 + ya, x0 + xb, y0 + yb);
    };
    line(1, y, 1 + 2 * w / 3, y - dy);
    line(1, y, 1 + 2 * w / 3, y + dy);
    line(1, y, 1 + w, y);
    line(1 + w, y, 1 + w, y - 2 * dy);
    line(1 + w, y - 2 * dy, 0, y - 2 * dy);
}
