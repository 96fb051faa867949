#include "platform/syn/ui/SynEditPrintEngine.h"

#include "platform/syn/ui/SynHighlighters.h"
#include "platform/syn/ui/SynMemo.h"
#include "platform/syn/ui/SynPrintText.h"

#include <Qsci/qscilexer.h>

#include <Qsci/qsciprinter.h>
#include <Qsci/qsciscintilla.h>

#include <QFontMetrics>
#include <QPaintDevice>
#include <QPainter>
#include <QPointer>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <limits>
#include <memory>

namespace {

int lineHeight(const TSynHeaderFooter& part, int line, QPaintDevice* dev) {
    int h = QFontMetrics(part.DefaultFont, dev).height();
    for (const auto& i : part.Items)
        if (i.LineNumber == line)
            h = std::max(h, QFontMetrics(i.Font, dev).height());
    return h;
}

int partHeight(const TSynEditPrint& p, const TSynHeaderFooter& part, double dpmm, QPaintDevice* dev) {
    const int lines = part.LineCount();
    if (lines == 0)
        return 0;
    int h = 0;
    for (int l = 1; l <= lines; ++l)
        h += lineHeight(part, l, dev);
    return h + int(2 * p.Margins.HFInternalMargin * dpmm) + 2;
}

void drawPart(QPainter& painter, const TSynEditPrint& p, const TSynHeaderFooter& part, const QRect& rect,
              int page, int count, const QDateTime& now, double dpmm) {
    if (rect.height() <= 0)
        return;
    painter.save();
    if (part.FrameTypes & ftShaded)
        painter.fillRect(rect, p.Colors ? part.ShadedColor : QColor(Qt::lightGray));
    painter.setPen(p.Colors ? part.LineColor : QColor(Qt::black));
    // The frame is a line only: the page's text may have left a brush behind, which would cover
    // the shading.
    painter.setBrush(Qt::NoBrush);
    if (part.FrameTypes & ftBox)
        painter.drawRect(rect.adjusted(0, 0, -1, -1));
    else if (part.FrameTypes & ftLine)
        painter.drawLine(rect.bottomLeft(), rect.bottomRight());
    painter.setPen(Qt::black);
    const int indentL = int(p.Margins.LeftHFTextIndent * dpmm);
    const int indentR = int(p.Margins.RightHFTextIndent * dpmm);
    int y = rect.top() + int(p.Margins.HFInternalMargin * dpmm) + 1;
    // Mirrored parts swap left and right on even pages.
    const bool mirror = part.MirrorPosition && page % 2 == 0;
    for (int l = 1; l <= part.LineCount(); ++l) {
        const int h = lineHeight(part, l, painter.device());
        for (const auto& item : part.Items) {
            if (item.LineNumber != l)
                continue;
            painter.setFont(item.Font);
            int align = Qt::AlignHCenter;
            if (item.Alignment == taLeftJustify)
                align = mirror ? Qt::AlignRight : Qt::AlignLeft;
            else if (item.Alignment == taRightJustify)
                align = mirror ? Qt::AlignLeft : Qt::AlignRight;
            const QRect r(rect.left() + indentL, y, rect.width() - indentL - indentR, h);
            painter.drawText(r, align | Qt::AlignVCenter,
                             ExpandHeaderMacros(item.Text, page, count, p.Title, now));
        }
        y += h;
    }
    painter.restore();
}

} // namespace

void TSynPrinter::formatPage(QPainter& painter, bool drawing, QRect& area, int pagenr) {
    pagesSeen = std::max(pagesSeen, pagenr);
    if (!print)
        return;
    const TSynEditPrint& p = *print;
    const double dpmm = painter.device()->logicalDpiY() / 25.4;
    const QRect full = area;
    const int headerH = partHeight(p, p.Header, dpmm, painter.device());
    const int footerH = partHeight(p, p.Footer, dpmm, painter.device());
    // The page's printable area starts at the header margin; the text starts at the top margin and
    // below the header, and ends above the bottom margin and the footer.
    const int top = full.top() + std::max(int((p.Margins.Top - p.Margins.Header) * dpmm), headerH + 2);
    const int bottom =
        full.bottom() - std::max(int((p.Margins.Bottom - p.Margins.Footer) * dpmm), footerH + 2);
    area.setTop(top);
    area.setBottom(std::max(top + 1, bottom));
    // Mirrored margins: even pages swap the left (with the gutter) and the right margin.
    if (p.Margins.MirrorMargins && pagenr % 2 == 0)
        area.translate(int((p.Margins.Right - p.Margins.Left - p.Margins.Gutter) * dpmm), 0);
    // Line numbers in the margin: the text keeps its place and the numbers go left of it.
    // (into the page's left margin, as far as the paper reaches).
    if (p.LineNumbers && p.LineNumbersInMargin) {
        // The column the printing draws the numbers in: "99999" and three blanks, one pixel apart.
        const int numbers =
            QFontMetrics(numberFont, painter.device()).horizontalAdvance(QStringLiteral("99999   ")) + 1;
        const int paperLeft = area.left() - pageLayout().paintRectPixels(resolution()).left();
        area.setLeft(std::max(paperLeft, area.left() - numbers));
    }
    if (drawing) {
        drawPart(painter, p, p.Header, QRect(full.left(), full.top(), full.width(), headerH), pagenr,
                 pageCount, now, dpmm);
        drawPart(painter, p, p.Footer, QRect(full.left(), full.bottom() - footerH, full.width(), footerH),
                 pagenr, pageCount, now, dpmm);
    }
}

namespace {

// Sets up the editor (or a copy of it) for printing and puts it back afterwards.
class TPrintSource {
public:
    TPrintSource(TSynMemo* memo, const TSynEditPrint& p) : m_memo(memo) {
        if (!p.Highlight) {
            // A copy without lexer: the text alone, in the editor's font.
            m_copy = std::make_unique<QsciScintilla>();
            m_copy->setUtf8(true);
            m_copy->setFont(memo->font());
            m_copy->setText(memo->QsciScintilla::text());
            m_target = m_copy.get();
        } else {
            m_target = memo;
            for (int i = 0; i < 5; ++i)
                m_widths[i] = memo->marginWidth(i);
            m_lineNumbers = memo->marginLineNumbers(0);
            // Paper is white: the highlighters' own colours print, not the ones a dark theme shows on
            // the screen, each readable on white.
            if (TSynHighlighterBinding* b = SynHighlighterBindingOf(memo)) {
                m_binding = b;
                m_text = b->baseText();
                m_paper = b->basePaper();
                b->setBase(Qt::black, Qt::white, b->baseFont());
                b->applyColours();
                if (QsciLexer* lexer = b->lexer())
                    for (int s = 0; s < 256; ++s)
                        if (!lexer->description(s).isEmpty())
                            lexer->setColor(SynPrintableOn(lexer->color(s), lexer->paper(s)), s);
            }
        }
        for (int i = 1; i < 5; ++i)
            m_target->setMarginWidth(i, 0);
        m_target->setMarginLineNumbers(0, p.LineNumbers);
        m_target->setMarginWidth(0, p.LineNumbers ? QStringLiteral("00000") : QString());
        if (!p.LineNumbers)
            m_target->setMarginWidth(0, 0);
        m_target->setTabWidth(p.TabWidth);
        m_target->SendScintilla(QsciScintillaBase::SCI_SETPRINTCOLOURMODE,
                                p.Colors ? QsciScintillaBase::SC_PRINT_COLOURONWHITE
                                         : QsciScintillaBase::SC_PRINT_BLACKONWHITE);
    }
    ~TPrintSource() {
        if (m_copy)
            return;
        if (m_binding) {
            m_binding->setBase(m_text, m_paper, m_binding->baseFont());
            m_binding->applyColours();
        }
        for (int i = 0; i < 5; ++i)
            m_memo->setMarginWidth(i, m_widths[i]);
        m_memo->setMarginLineNumbers(0, m_lineNumbers);
    }
    QsciScintillaBase* target() const { return m_target; }
    QFont numberFont() const {
        const long style = QsciScintillaBase::STYLE_LINENUMBER;
        QByteArray name(256, '\0');
        m_target->SendScintilla(QsciScintillaBase::SCI_STYLEGETFONT, style, name.data());
        QFont f(QString::fromUtf8(name.constData()));
        const long size = m_target->SendScintilla(QsciScintillaBase::SCI_STYLEGETSIZEFRACTIONAL, style);
        if (size > 0)
            f.setPointSizeF(size / 100.0);
        f.setBold(m_target->SendScintilla(QsciScintillaBase::SCI_STYLEGETBOLD, style) != 0);
        return f;
    }

private:
    TSynMemo* m_memo;
    std::unique_ptr<QsciScintilla> m_copy;
    QsciScintilla* m_target = nullptr;
    int m_widths[5] = {};
    bool m_lineNumbers = false;
    QPointer<TSynHighlighterBinding> m_binding;
    QColor m_text, m_paper;
};

void setUp(TSynPrinter& pr, const TSynEditPrint& p) {
    const auto& m = p.Margins;
    pr.setFullPage(false);
    pr.setPageSize(p.PageSize);
    pr.setPageOrientation(p.Orientation);
    pr.setPageMargins(QMarginsF(m.Left + m.Gutter, m.Header, m.Right, m.Footer), QPageLayout::Millimeter);
    pr.setMagnification(0);
    pr.setWrapMode(p.Wrap ? QsciScintilla::WrapWord : QsciScintilla::WrapNone);
    pr.print = &p;
    pr.pagesSeen = 0;
}

} // namespace

namespace {

// The font of one of Scintilla's styles.
QFont styleFont(QsciScintillaBase* target, int style) {
    QByteArray name(256, '\0');
    target->SendScintilla(QsciScintillaBase::SCI_STYLEGETFONT, style, name.data());
    QFont f(QString::fromUtf8(name.constData()));
    const long size = target->SendScintilla(QsciScintillaBase::SCI_STYLEGETSIZEFRACTIONAL, style);
    if (size > 0)
        f.setPointSizeF(size / 100.0);
    f.setBold(target->SendScintilla(QsciScintillaBase::SCI_STYLEGETBOLD, style) != 0);
    f.setItalic(target->SendScintilla(QsciScintillaBase::SCI_STYLEGETITALIC, style) != 0);
    return f;
}

// Whether no line of the document can be wider than `width` on `device`, so that wrapping leaves
// every line on one printed line: each byte of a line taken as wide as the widest glyph of its
// style's font, a tab as a whole tab stop of them (a character of several bytes is narrower than that
// many glyphs). Control characters print as wider marks: then it cannot tell.
bool noLineWraps(QsciScintillaBase* target, QPaintDevice* device, qreal width, int tabWidth) {
    const long length = target->SendScintilla(QsciScintillaBase::SCI_GETLENGTH);
    // Scintilla's text range: the range, and room for a character and a style byte each, and two 0.
    struct {
        long cpMin, cpMax;
        char* text;
    } range{0, length, nullptr};
    QByteArray cells(2 * length + 2, '\0');
    range.text = cells.data();
    target->SendScintilla(QsciScintillaBase::SCI_GETSTYLEDTEXT, 0UL, static_cast<void*>(&range));
    qreal widest[256];
    std::fill(std::begin(widest), std::end(widest), -1.0);
    const auto* cell = reinterpret_cast<const unsigned char*>(cells.constData());
    qreal line = 0;
    for (long i = 0; i < length; ++i) {
        const unsigned char c = cell[2 * i];
        const unsigned char style = cell[2 * i + 1];
        if (c == '\n' || c == '\r') {
            line = 0;
            continue;
        }
        if ((c < 0x20 && c != '\t') || c == 0x7F)
            return false;
        if (widest[style] < 0)
            widest[style] = QFontMetricsF(styleFont(target, style), device).maxWidth();
        line += c == '\t' ? std::max(tabWidth, 1) * widest[style] : widest[style];
        if (line > width)
            return false;
    }
    return true;
}

// Where Scintilla's first page of unwrapped lines ends when it lays them out on `painter` (drawing
// nothing) in the first page's area `area`: 0 where not one line fits.
long firstPageEnd(QsciScintillaBase* target, QPainter& painter, const QRect& area) {
    const long end = target->SendScintilla(QsciScintillaBase::SCI_GETLENGTH);
    const long magnification = target->SendScintilla(QsciScintillaBase::SCI_GETPRINTMAGNIFICATION);
    const long wrap = target->SendScintilla(QsciScintillaBase::SCI_GETPRINTWRAPMODE);
    target->SendScintilla(QsciScintillaBase::SCI_SETPRINTMAGNIFICATION, 0L);
    target->SendScintilla(QsciScintillaBase::SCI_SETPRINTWRAPMODE, long(QsciScintillaBase::SC_WRAP_NONE));
    const long next =
        target->SendScintilla(QsciScintillaBase::SCI_FORMATRANGE, false, &painter, area, 0L, end);
    target->SendScintilla(QsciScintillaBase::SCI_SETPRINTMAGNIFICATION, magnification);
    target->SendScintilla(QsciScintillaBase::SCI_SETPRINTWRAPMODE, wrap);
    return next;
}

// When every document line takes one printed line, and every page has the same text area, a full
// page holds the same number of lines on each page: the first page tells them all. -1 where it
// cannot tell (lines that wrap, or not one line fitting on a page).
int countOneLinePages(QsciScintillaBase* target, TSynPrinter& pass, const TSynEditPrint& print) {
    const long end = target->SendScintilla(QsciScintillaBase::SCI_GETLENGTH);
    if (end <= 0)
        return 0;
    QPainter painter(&pass);
    QRect area(0, 0, pass.width(), pass.height());
    pass.formatPage(painter, false, area, 1);
    if (print.Wrap) {
        // The text's width: the area less the line numbers' column (twice as wide as the engine
        // makes it) and Scintilla's own few pixels of margin.
        const qreal numbers =
            print.LineNumbers
                ? 2 * QFontMetricsF(pass.numberFont, &pass).horizontalAdvance(QStringLiteral("99999   "))
                : 0;
        if (!noLineWraps(target, &pass, area.width() - numbers - 8, print.TabWidth))
            return -1;
    }
    const long next = firstPageEnd(target, painter, area);
    painter.end();
    if (next >= end)
        return 1;
    const long perPage = target->SendScintilla(QsciScintillaBase::SCI_LINEFROMPOSITION, next);
    if (perPage <= 0 || target->SendScintilla(QsciScintillaBase::SCI_POSITIONFROMLINE, perPage) != next)
        return -1;
    // The lines that begin before the end: a last empty line after a line break prints nothing.
    const long lines = target->SendScintilla(QsciScintillaBase::SCI_LINEFROMPOSITION, end - 1) + 1;
    return int((lines + perPage - 1) / perPage);
}

// The pages of the laid-out text, each laid out on `painter`'s printer and drawn when it is in the
// printer's page range, for every copy the printer does not make itself (QsciPrinter's page loop).
// False where a page holds no line, so that nothing more could be printed.
bool printText(TSynPrintText& text, TSynPrinter& printer, QPainter& painter, bool draw) {
    const QRect full(0, 0, printer.width(), printer.height());
    const int from = draw ? printer.fromPage() : std::numeric_limits<int>::max();
    const int to = draw ? printer.toPage() : 0;
    int copies = !draw || printer.supportsMultipleCopies() ? 1 : printer.copyCount();
    bool needNewPage = false;
    while (copies-- > 0) {
        int page = 1;
        for (qsizetype pos = 0; pos < text.Length(); ++page) {
            if (to > 0 && to < page)
                break;
            const bool render = (from == 0 || from <= page) && (to == 0 || to >= page);
            if (render) {
                if (needNewPage && !printer.newPage())
                    return false;
                needNewPage = true;
            }
            QRect area = full;
            printer.formatPage(painter, render, area, page);
            const qsizetype next = text.Page(render ? &painter : nullptr, area, pos);
            if (next <= pos)
                return false;
            pos = next;
        }
    }
    return true;
}

// Whether Scintilla's printing puts as many lines on a page as the laid-out text does: a full page
// of unwrapped lines laid out by Scintilla on `painter` (nothing drawn) in the first page's area.
bool sameLinesPerPage(QsciScintillaBase* target, TSynPrinter& pass, QPainter& painter,
                      const TSynPrintText& text) {
    const long end = target->SendScintilla(QsciScintillaBase::SCI_GETLENGTH);
    QRect area(0, 0, pass.width(), pass.height());
    pass.formatPage(painter, false, area, 1);
    const long next = firstPageEnd(target, painter, area);
    const long fit = area.height() / text.LineHeight();
    if (next >= end)
        return end <= 0 || target->SendScintilla(QsciScintillaBase::SCI_LINEFROMPOSITION, end - 1) < fit;
    return target->SendScintilla(QsciScintillaBase::SCI_LINEFROMPOSITION, next) == fit &&
           target->SendScintilla(QsciScintillaBase::SCI_POSITIONFROMLINE, fit) == next;
}

// The counting pass on a PDF printer like `like`, drawing nothing: the laid-out text's pages where
// there is one (dropped where Scintilla's pages would hold other lines), else Scintilla lays the
// pages out (the first page to draw lies past any document, so no page content is made or written).
// -1 where a page holds no line, so that the document cannot be printed.
int countPages(QsciScintillaBase* target, const QFont& numberFont, const TSynEditPrint& print,
               const QPrinter& like, std::unique_ptr<TSynPrintText>& text) {
    QTemporaryDir dir;
    if (!dir.isValid())
        return 0;
    TSynPrinter pass;
    pass.setPageLayout(like.pageLayout());
    pass.setResolution(like.resolution());
    pass.setOutputFormat(QPrinter::PdfFormat);
    pass.setOutputFileName(dir.filePath(QStringLiteral("count.pdf")));
    setUp(pass, print);
    pass.numberFont = numberFont;
    if (text) {
        QPainter painter(&pass);
        if (sameLinesPerPage(target, pass, painter, *text))
            return printText(*text, pass, painter, false) ? pass.pagesSeen : -1;
        text.reset();
    }
    if (const int pages = countOneLinePages(target, pass, print); pages >= 0)
        return pages;
    {
        // A page that holds no line would have Scintilla make pages without end.
        QPainter painter(&pass);
        QRect area(0, 0, pass.width(), pass.height());
        pass.formatPage(painter, false, area, 1);
        if (firstPageEnd(target, painter, area) <= 0)
            return -1;
    }
    pass.setFromTo(std::numeric_limits<int>::max(), std::numeric_limits<int>::max());
    if (!pass.printRange(target))
        return 0;
    return pass.pagesSeen;
}

} // namespace

int SynCountPages(TSynMemo* memo, const TSynEditPrint& print, const QPrinter& like) {
    if (!memo)
        return 0;
    TPrintSource src(memo, print);
    auto text = TSynPrintText::Make(src.target(), &like, print.LineNumbers, print.Wrap, print.Colors);
    return std::max(0, countPages(src.target(), src.numberFont(), print, like, text));
}

namespace {

// Qt's PDF engine compresses every page through two fresh 10 MB buffers. With the C library's
// starting thresholds these come from the system and go back to it page after page, each time
// mapping and faulting memory in again, which costs more than drawing the page. Freeing one block
// of just under 32 MB from the system once raises the library's own thresholds (as any large
// document does), so the page buffers stay in the heap and are reused.
void keepPageBuffersInTheHeap() {
#ifdef __GLIBC__
    static const bool once = [] {
        void* volatile block = std::malloc((std::size_t(32) << 20) - (std::size_t(64) << 10));
        std::free(block);
        return true;
    }();
    (void)once;
#endif
}

} // namespace

int SynPrintDocument(TSynMemo* memo, const TSynEditPrint& print, TSynPrinter& printer, const QDateTime& now) {
    if (!memo)
        return 0;
    keepPageBuffersInTheHeap();
    // One set-up of the editor for both passes.
    TPrintSource src(memo, print);
    auto text = TSynPrintText::Make(src.target(), &printer, print.LineNumbers, print.Wrap, print.Colors);
    const int count = countPages(src.target(), src.numberFont(), print, printer, text);
    if (count < 0)
        return 0;
    setUp(printer, print);
    printer.numberFont = src.numberFont();
    printer.pageCount = count;
    printer.now = now;
    bool ok = false;
    if (!text) {
        ok = printer.printRange(src.target());
    } else if (text->Length() > 0) {
        QPainter painter(&printer);
        ok = painter.isActive() && printText(*text, printer, painter, true);
    }
    printer.print = nullptr;
    return ok ? printer.pagesSeen : 0;
}
