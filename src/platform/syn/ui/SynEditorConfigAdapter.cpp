/*
 * Turns the accepted editor options into the look and behaviour of the open Scintilla editors. An
 * option change the configuration covers marks a pass as waiting, and the queued Flush reads the
 * options once and runs ApplyEditorConfig on each editor in the owner's list; Apply does the same
 * at once for a single editor. Configuring must be repeatable, so fixed settings are reset before
 * optional ones, and helpers are attached to an editor only once. State that must outlast a call
 * is kept on the editor itself, as dynamic properties and child objects, where the event handlers
 * and SynBracketMarks read it back.
 */
#include "platform/syn/ui/SynEditorConfigAdapter.h"

#include "platform/syn/ui/SynHighlighters.h"
#include "platform/syn/ui/SynMemo.h"

#include <QApplication>
#include <QFontDatabase>
#include <QMouseEvent>
#include <QTimer>

namespace {

using B = QsciScintillaBase;

// A right click moves the caret to the clicked place (unless it falls into the selection, which the
// context menu then acts on), so the editor pop-up's commands work where the user clicked.
class TRightClickCaret : public QObject {
public:
    explicit TRightClickCaret(TSynMemo* memo) : QObject(memo), m_memo(memo) {}

protected:
    // It is installed on the viewport, so the event position is already in the coordinates
    // Scintilla expects.
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::MouseButtonPress) {
            auto* me = static_cast<QMouseEvent*>(e);
            if (me->button() == Qt::RightButton) {
                const QPoint p = me->position().toPoint();
                const long pos = m_memo->SendScintilla(
                    B::SCI_POSITIONFROMPOINT, static_cast<unsigned long>(p.x()), static_cast<long>(p.y()));
                const long a = m_memo->SendScintilla(B::SCI_GETSELECTIONSTART);
                const long b = m_memo->SendScintilla(B::SCI_GETSELECTIONEND);
                // Both ends count as inside the selection: with 10 to 20 selected, a click at 20
                // keeps it and one at 21 moves the caret and drops it. With a == b nothing is
                // selected, so the caret moves.
                if (pos >= 0 && (a == b || pos < a || pos > b)) {
                    m_memo->beginUpdate();
                    m_memo->SendScintilla(B::SCI_GOTOPOS, static_cast<unsigned long>(pos));
                    m_memo->endUpdate();
                }
            }
        }
        // The event is never consumed, so the editor still gets the click and the context menu
        // still opens.
        return false;
    }

private:
    TSynMemo* m_memo;
};

// Trims the spaces and tabs at the end of a line when the caret leaves it with Enter.
void trimLineEnd(TSynMemo* memo, int line0) {
    // The caller passes the caret's line minus one, which is -1 when the caret is on the first
    // line.
    if (line0 < 0)
        return;
    const long start = memo->SendScintilla(B::SCI_POSITIONFROMLINE, static_cast<unsigned long>(line0));
    // This position lies before the line break, so the break itself is never trimmed.
    const long end = memo->SendScintilla(B::SCI_GETLINEENDPOSITION, static_cast<unsigned long>(line0));
    long p = end;
    // Walks back from the end but not past the line's start, so a line of blanks only becomes
    // empty. For "ab" plus a space and a tab starting at 100, end is 104 and p stops at 102,
    // leaving 102 to 104 to delete.
    while (p > start) {
        const char c = char(memo->SendScintilla(B::SCI_GETCHARAT, static_cast<unsigned long>(p - 1)));
        if (c != ' ' && c != '\t')
            break;
        --p;
    }
    if (p == end)
        return;
    memo->SendScintilla(B::SCI_SETTARGETSTART, static_cast<unsigned long>(p));
    memo->SendScintilla(B::SCI_SETTARGETEND, static_cast<unsigned long>(end));
    // Replacing the target with a text of length 0 deletes it, without touching the selection as
    // an edit through the selection would.
    memo->SendScintilla(B::SCI_REPLACETARGET, static_cast<unsigned long>(0), "");
}

// Line numbers with leading zeros or counted from zero: the editor's own number margin knows neither,
// so the margin shows text, written for the lines in view whenever the view changes.
class TLineNumberText : public QObject {
public:
    explicit TLineNumberText(TSynMemo* memo) : QObject(memo), m_memo(memo) {
        // applyGutter finds the object by this name; keep the two in step.
        setObjectName(QStringLiteral("LvLineNumberText"));
        // With this object as the context, deleting it also ends the connection.
        connect(memo, &QsciScintillaBase::SCN_UPDATEUI, this, [this](int) { refresh(); });
    }
    void configure(bool leadingZeros, bool zeroStart, int digits) {
        m_leadingZeros = leadingZeros;
        m_zeroStart = zeroStart;
        m_digits = digits;
        // refresh() rewrites only lines near the view, so text in the old format elsewhere has to
        // go first.
        m_memo->SendScintilla(B::SCI_MARGINTEXTCLEARALL);
        // No measured width equals -1, so the next refresh sets the margin width even if it has
        // not changed.
        m_width = -1;
        refresh();
    }
    // The number a line (0-based) shows.
    QString number(long line, int width) const {
        const QString n = QString::number(line + (m_zeroStart ? 0 : 1));
        return m_leadingZeros ? n.rightJustified(width, QLatin1Char('0')) : n;
    }

private:
    void refresh() {
        const long lines = m_memo->SendScintilla(B::SCI_GETLINECOUNT);
        // The chosen digits are a minimum: with 3 digits and 1200 lines the width is 4.
        const int width = qMax(m_digits, int(QString::number(qMax(1L, lines)).size()));
        // Measures one digit more than needed, as spacing: at width 4 it takes the width of five
        // nines.
        const long pixels =
            m_memo->SendScintilla(B::SCI_TEXTWIDTH, static_cast<unsigned long>(B::STYLE_LINENUMBER),
                                  QByteArray(width + 1, '9').constData());
        // This runs on every view update, so the margin is resized only when the measured width
        // differs.
        if (pixels != m_width) {
            m_width = pixels;
            m_memo->SendScintilla(B::SCI_SETMARGINWIDTHN, 0ul, pixels);
        }
        // Wrapped or folded lines make display lines differ from document lines, and margin text
        // belongs to document lines.
        const long firstVisible = m_memo->SendScintilla(B::SCI_GETFIRSTVISIBLELINE);
        const long first =
            m_memo->SendScintilla(B::SCI_DOCLINEFROMVISIBLE, static_cast<unsigned long>(firstVisible));
        const long last = qMin(lines - 1, first + m_memo->SendScintilla(B::SCI_LINESONSCREEN) + 1);
        for (long line = first; line <= last; ++line) {
            const QByteArray text = number(line, width).toLatin1();
            m_memo->SendScintilla(B::SCI_MARGINSETTEXT, static_cast<unsigned long>(line), text.constData());
            // Margin text is styled line by line; this must be the style the width was measured
            // in.
            m_memo->SendScintilla(B::SCI_MARGINSETSTYLE, static_cast<unsigned long>(line),
                                  static_cast<long>(B::STYLE_LINENUMBER));
        }
    }

    TSynMemo* m_memo;
    bool m_leadingZeros = false;
    bool m_zeroStart = false;
    int m_digits = 1;
    long m_width = -1;
};

// Sets up margin 0 for the numbers and margin 1 for bookmarks. Numbers come either from
// Scintilla's own number margin or from a TLineNumberText child, and a later call can switch
// between the two.
void applyGutter(TSynMemo* memo, const TEditorConfig& c, const QFont& font) {
    memo->setProperty("LvGutterAutosize", c.gutterAutosize);
    const QColor gutter = ColorToQColor(c.gutterColor);
    memo->setProperty("LvGutterColor", gutter);
    memo->setMarginsBackgroundColor(gutter);
    memo->setMarginsForegroundColor(SynGutterTextColour(gutter, QApplication::palette()));
    memo->setProperty("LvGutterDigits", c.gutterDigits);
    memo->setMarginsFont(font);
    const bool numbers = c.gutterVisible && c.showLineNumbers;
    // Sized to the document's numbers alone, or to at least the chosen number of digits.
    const int digits = c.gutterAutosize ? 1 : c.gutterDigits;
    // The class has no Q_OBJECT macro, so the lookup cannot tell it from other QObjects by type
    // and rests on the name.
    auto* text =
        memo->findChild<TLineNumberText*>(QStringLiteral("LvLineNumberText"), Qt::FindDirectChildrenOnly);
    if (numbers && (c.leadingZeros || c.zeroStart)) {
        memo->setLineNumberDigits(0);
        memo->setMarginLineNumbers(0, false);
        // This has to follow setMarginLineNumbers, which sets the margin's type too and would undo
        // the text type.
        memo->setMarginType(0, QsciScintilla::TextMarginRightJustified);
        // An existing child is reused, so an editor has at most one writing its numbers.
        if (!text)
            text = new TLineNumberText(memo);
        text->configure(c.leadingZeros, c.zeroStart, digits);
    } else {
        // Deleting stops the rewriting on view updates, and is harmless when there is no child.
        // Only then can the remaining text be cleared for good.
        delete text;
        memo->SendScintilla(B::SCI_MARGINTEXTCLEARALL);
        memo->setMarginType(0, QsciScintilla::NumberMargin);
        memo->setMarginLineNumbers(0, numbers);
        // However the gutter is sized, it is never narrower than the document's line numbers.
        memo->setLineNumberDigits(numbers ? digits : 0);
    }
    // The bookmark margin takes the rest of the gutter's width.
    memo->setMarginWidth(1, c.gutterVisible ? qMax(14, c.gutterWidth) : 0);
    // Makes clicks in the bookmark margin be reported instead of selecting lines.
    memo->setMarginSensitivity(1, true);
}

} // namespace

QFont SynEditorFont(const QString& wanted, int pointSize) {
    const QStringList families = QFontDatabase::families();
    auto has = [&families](const QString& name) {
        return !name.isEmpty() && families.contains(name, Qt::CaseInsensitive);
    };
    QFont font;
    bool found = false;
    // The first match wins, so the order is the preference; an empty wanted name is skipped by
    // has().
    for (const QString& name : {wanted, QStringLiteral("Courier New"), QStringLiteral("DejaVu Sans Mono"),
                                QStringLiteral("Liberation Mono")}) {
        if (has(name)) {
            font = QFont(name);
            found = true;
            break;
        }
    }
    if (!found)
        font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    // The hint steers Qt's choice of a substitute should the family not match.
    font.setStyleHint(QFont::Monospace);
    font.setFixedPitch(true);
    // QFont accepts only sizes above zero; otherwise the font keeps its default size.
    if (pointSize > 0)
        font.setPointSize(pointSize);
    return font;
}

void ApplyEditorConfig(TSynMemo* memo, const TEditorConfig& c) {
    if (!memo)
        return;
    const QColor paper = ColorToQColor(c.paper);
    const QColor text = ColorToQColor(c.text);
    const QFont font = SynEditorFont(c.fontName, c.fontSize);
    SynSetEditorColours(memo, text, paper, font);
    applyGutter(memo, c, font);

    // The fixed behaviour, before the optional one, so options of an earlier call do not survive.
    memo->setAutoIndent(true);
    // The scroll width starts at one pixel and grows with the widest line shown, so short texts
    // get no needless horizontal scroll bar.
    memo->SendScintilla(B::SCI_SETSCROLLWIDTHTRACKING, 1L);
    memo->SendScintilla(B::SCI_SETSCROLLWIDTH, 1L);
    memo->SendScintilla(B::SCI_SETMOUSESELECTIONRECTANGULARSWITCH, 1L);
    memo->setBackspaceUnindents(true);
    memo->setTabIndents(true);
    memo->setEdgeMode(QsciScintilla::EdgeNone);
    // Cleared here because the option below only switches virtual space on; without this, turning
    // the option off would have no effect.
    memo->SendScintilla(B::SCI_SETVIRTUALSPACEOPTIONS, 0L);
    // This function runs again on every option change; the property keeps a second filter from
    // being installed.
    if (!memo->property("LvRightClickWired").toBool()) {
        memo->setProperty("LvRightClickWired", true);
        // Mouse events of a scroll area arrive at its viewport, not at the memo. The memo owns the
        // filter.
        memo->viewport()->installEventFilter(new TRightClickCaret(memo));
    }

    memo->setIndentationsUseTabs(!c.tabsToSpaces);
    // Smart tabs: Tab in the leading white space indents to the next level.
    memo->setTabIndents(c.smartTabs);
    memo->setWhitespaceVisibility(c.showSpecialChars ? QsciScintilla::WsVisible : QsciScintilla::WsInvisible);
    memo->setEolVisibility(c.showSpecialChars);
    if (c.scrollPastEol)
        memo->SendScintilla(B::SCI_SETVIRTUALSPACEOPTIONS,
                            static_cast<long>(B::SCVS_USERACCESSIBLE | B::SCVS_RECTANGULARSELECTION));
    memo->setProperty("LvTrimTrailingSpaces", c.trimTrailingSpaces);
    if (!memo->property("LvTrimWired").toBool()) {
        memo->setProperty("LvTrimWired", true);
        // Connected once, the handler reads the property at each line break, so a changed option
        // takes effect without reconnecting.
        QObject::connect(memo, &QsciScintillaBase::SCN_CHARADDED, memo, [memo](int ch) {
            if ((ch == '\n' || ch == '\r') && memo->property("LvTrimTrailingSpaces").toBool()) {
                const long pos = memo->SendScintilla(B::SCI_GETCURRENTPOS);
                const int line =
                    int(memo->SendScintilla(B::SCI_LINEFROMPOSITION, static_cast<unsigned long>(pos)));
                trimLineEnd(memo, line - 1);
            }
        });
    }
    // The caret in the text's colour: a black caret vanishes on a dark paper.
    memo->setCaretForegroundColor(text);
    // A current-line colour left at its default follows the paper (and the theme's palette).
    memo->setProperty("LvActiveLineDefault", c.activeLineDefault);
    memo->setCaretLineVisible(c.highlightActiveLine);
    memo->setCaretLineBackgroundColor(c.activeLineDefault ? SynDefaultActiveLineColour(paper, text)
                                                          : ColorToQColor(c.activeLineColor));
    memo->setTabWidth(c.tabWidth);
    memo->setWrapMode(c.wordWrap ? QsciScintilla::WrapWord : QsciScintilla::WrapNone);
    memo->setWrapVisualFlags(QsciScintilla::WrapFlagByBorder, QsciScintilla::WrapFlagNone);
    memo->setProperty("LvHighlightBrackets", c.highlightBrackets);
    memo->setProperty("LvBracketsColor", ColorToQColor(c.bracketsColor));
}

// An editor not yet configured has no such properties and gets the option defaults. A null memo
// gives marks that are on, with an invalid colour.
TSynBracketMarks SynBracketMarks(const TSynMemo* memo) {
    TSynBracketMarks marks;
    if (!memo)
        return marks;
    const QVariant on = memo->property("LvHighlightBrackets");
    const QVariant colour = memo->property("LvBracketsColor");
    const TEditorConfig defaults;
    marks.on = on.isValid() ? on.toBool() : defaults.highlightBrackets;
    marks.colour = colour.isValid() ? colour.value<QColor>()
                                    : ColorToQColor(TOptionValues().get(Opt::Editor_BracketsColor));
    return marks;
}

// ---- The adapter ------------------------------------------------------------------------------------

TEditorConfigAdapter::TEditorConfigAdapter(TEditorList editors, QObject* parent)
    : QObject(parent), m_editors(std::move(editors)) {
    connect(&Options(), &OptionsState::changed, this, [this](TOptionId id) {
        if (TEditorConfig::Covers(id))
            schedule();
    });
}

TEditorConfig TEditorConfigAdapter::Current() {
    return TEditorConfig::FromOptions(Options().Values());
}

// The zero timer fires once control is back in the event loop, so three changes in a row queue one
// pass.
void TEditorConfigAdapter::schedule() {
    if (m_pending)
        return;
    m_pending = true;
    QTimer::singleShot(0, this, [this] { Flush(); });
}

void TEditorConfigAdapter::Flush() {
    if (!m_pending)
        return;
    // Cleared before the work, so an option changed by a slot of applied() queues a new pass
    // instead of being lost.
    m_pending = false;
    // Read once, so every editor in this pass gets the same configuration.
    const TEditorConfig config = Current();
    const QList<TSynMemo*> editors = m_editors ? m_editors() : QList<TSynMemo*>();
    for (TSynMemo* memo : editors) {
        ApplyEditorConfig(memo, config);
        emit applied(memo);
    }
}

// Leaves m_pending alone: a waiting pass still runs for the listed editors, which may configure
// this one again.
void TEditorConfigAdapter::Apply(TSynMemo* memo) {
    if (!memo)
        return;
    ApplyEditorConfig(memo, Current());
    emit applied(memo);
}
