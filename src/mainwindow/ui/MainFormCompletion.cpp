/*
 * Shows a completion list beside the caret of a code editor and writes the chosen entry into the
 * text. One controller filters the key events of the whole application: a trigger character starts
 * a timer, the proposal's shortcut opens the list at once, and while the list is open the same
 * filter steers it. Execute finds the proposal attached to the editor, hands its lists to the
 * model and lets the typed prefix pick the rows, which the delegate paints from their markup.
 * Later typing comes back through Refilter, and Accept or Close ends the session. The editor keeps
 * the keyboard focus throughout, since losing it closes the list.
 */
#include "mainwindow/ui/MainFormCompletion.h"

#include "mainwindow/AppGlobals.h"
#include "mainwindow/ui/DMLorvin.h"
#include "mainwindow/ui/MainForm.h"
#include "platform/commands/ui/CommandHost.h"
#include "platform/syn/SynCompletionProposal.h"
#include "platform/syn/ui/SynMemo.h"
#include "qfUnits/IniStreams.h"
#include "qfUnits/qfOptions.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QKeyEvent>
#include <QListView>
#include <QPainter>
#include <QScrollBar>
#include <QVBoxLayout>

using Completion::TKind;

namespace {
// Searched in this order by ProposalOf, so an editor attached to two of them gets the earlier one.
// KindOf reads the ending of these names, so a renamed proposal may change how its entries are
// inserted.
const char* const kProposalNames[] = {"SynComPropXSL",  "SynComPropCSS", "SynComPropPHP",
                                      "SynComPropHTML", "SynComPropPas", "SynComPropJS"};
// Set by the controller's constructor. It turns null by itself when the controller is destroyed,
// so ConnectCompletionActions can then create another.
QPointer<TCompletionController> g_controller;
} // namespace

// ---- Model ------------------------------------------------------------------------------------------

void TCompletionModel::SetSource(const QStringList& items, const QStringList& inserts) {
    beginResetModel();
    m_items = items;
    m_inserts = inserts;
    // The rows index into the lists just replaced, so old ones would point at the wrong entries.
    // The model stays empty until SetPrefix runs.
    m_rows.clear();
    endResetModel();
}

// Rows hold indexes into the source lists, not copies. With inserts "$a" and "$ab" both matching
// the prefix "$a", the rows are 0 and 1; dropExact then removes 0 and leaves only "$ab". That
// comparison is case-sensitive, and an empty prefix drops nothing.
void TCompletionModel::SetPrefix(const QString& prefix, bool dropExact) {
    beginResetModel();
    // Entries without an insert text cannot be chosen; they are not offered.
    const QStringList inserts = m_inserts.mid(0, std::min(m_inserts.size(), m_items.size()));
    m_rows = Completion::FilterByPrefix(inserts, prefix);
    if (dropExact && !prefix.isEmpty())
        m_rows.removeIf([&](int i) { return inserts.at(i) == prefix; });
    endResetModel();
}

int TCompletionModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant TCompletionModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    // From the visible row to the index in the source lists: with rows {4, 7}, row 1 reads entry 7
    // of both.
    const int i = m_rows.at(index.row());
    if (role == Qt::DisplayRole)
        return m_items.value(i);
    if (role == Qt::ToolTipRole || role == Qt::UserRole)
        return m_inserts.value(i);
    return {};
}

// A row outside the filtered list, including the -1 that stands for no current row, gives an empty
// string.
QString TCompletionModel::InsertText(int row) const {
    return row >= 0 && row < m_rows.size() ? m_inserts.value(m_rows.at(row)) : QString();
}

// ---- Delegate ---------------------------------------------------------------------------------------

void TCompletionDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                const QModelIndex& index) const {
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    const QString item = opt.text;
    // The style draws only the background and the selection. With the text left in, the raw markup
    // would appear beneath the runs painted below.
    opt.text.clear();
    const QWidget* w = opt.widget;
    QStyle* style = w ? w->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, w);

    const bool selected = opt.state & QStyle::State_Selected;
    const QRect r = opt.rect.adjusted(3, 0, -2, 0);
    painter->save();
    // One pen position for each column. Runs of the same column continue where the last one ended,
    // whichever order the columns come in.
    int x[2] = {r.left(), r.left() + ColumnOffset};
    for (const Completion::TRun& run : Completion::ParseItemMarkup(item)) {
        QFont f = opt.font;
        f.setBold(run.bold);
        f.setItalic(run.italic);
        f.setUnderline(run.underline);
        painter->setFont(f);
        QColor c = opt.palette.color(selected ? QPalette::HighlightedText : QPalette::Text);
        // A selected row ignores the colours of its markup, which might be unreadable on the
        // highlight.
        if (!selected) {
            const QString html = Completion::ColorToHtml(run.color);
            if (!html.isEmpty())
                c = QColor(html);
        }
        painter->setPen(c);
        const int col = run.column ? 1 : 0;
        // A long first column pushes the second one along. With x = {3, 93} and a first text 100
        // wide, x[0] becomes 103 and the second column starts at 107 instead of 93.
        if (col == 1 && x[1] < x[0] + 4)
            x[1] = x[0] + 4;
        const QFontMetrics fm(f);
        const QRect tr(x[col], r.top(), std::max(0, r.right() - x[col]), r.height());
        painter->drawText(tr, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine,
                          fm.elidedText(run.text, Qt::ElideRight, tr.width()));
        // Advances by the full width even when the text was elided, so a run after a cut one
        // starts past the right edge and gets a rectangle of width 0.
        x[col] += fm.horizontalAdvance(run.text);
    }
    painter->restore();
}

QSize TCompletionDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    QSize s = QStyledItemDelegate::sizeHint(option, index);
    QFont bold = option.font;
    bold.setBold(true);
    // Runs may be bold although the base hint measures the normal font; the taller of the two
    // keeps bold text from being clipped.
    s.setHeight(std::max(s.height(), QFontMetrics(bold).height() + 2));
    return s;
}

// ---- Pop-up -----------------------------------------------------------------------------------------

// A child of the editor's top-level window rather than a window of its own: a separate window would
// take the activation (and with it the editor's focus) on some platforms.
TCompletionPopup::TCompletionPopup(QWidget* parent) : QFrame(parent) {
    setObjectName(QStringLiteral("CompletionPopup"));
    setAutoFillBackground(true);
    // Neither the frame nor its list may take the focus: the controller closes the list as soon as
    // the editor loses it, so a mouse click would otherwise end the session.
    setFocusPolicy(Qt::NoFocus);
    setFrameShape(QFrame::Box);
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(1, 1, 1, 1);
    m_list = new QListView(this);
    m_list->setObjectName(QStringLiteral("CompletionList"));
    m_list->setFocusPolicy(Qt::NoFocus);
    // Lets the view measure one row for all, which agrees with FitRows multiplying the height of
    // row 0.
    m_list->setUniformItemSizes(true);
    m_list->setModel(&m_model);
    m_delegate = new TCompletionDelegate(m_list);
    m_list->setItemDelegate(m_delegate);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    lay->addWidget(m_list);
    // The first column holds the kind ("function", "variable"); the second starts after the widest
    // word the lists use for it.
    m_delegate->ColumnOffset = fontMetrics().horizontalAdvance(QStringLiteral("CONSTRUCTOR")) + 6;
    resize(320, 180);
}

int TCompletionPopup::CurrentRow() const {
    const QModelIndex i = m_list->currentIndex();
    return i.isValid() ? i.row() : -1;
}

// Out-of-range rows stop at the ends instead of wrapping: with 5 rows, going 8 down from row 2
// asks for 10 and lands on 4. An empty model is left alone, as the clamp would have no valid
// range.
void TCompletionPopup::SetCurrentRow(int row) {
    if (m_model.rowCount() == 0)
        return;
    row = std::clamp(row, 0, m_model.rowCount() - 1);
    const QModelIndex i = m_model.index(row);
    m_list->setCurrentIndex(i);
    m_list->scrollTo(i);
}

void TCompletionPopup::FitRows(int width) {
    // Up to twelve rows at once; fewer entries give a smaller list.
    const int rows = std::clamp(m_model.rowCount(), 1, 12);
    // An empty model has no row to measure and reports -1; the font height then takes over. For 30
    // entries of height 18 and a list frame of 1, the popup becomes 12 * 18 + 2 + 2 = 220 high.
    const int rowHeight = std::max(m_list->sizeHintForRow(0), fontMetrics().height() + 2);
    m_list->setVerticalScrollBarPolicy(m_model.rowCount() > rows ? Qt::ScrollBarAsNeeded
                                                                 : Qt::ScrollBarAlwaysOff);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    resize(width, rows * rowHeight + 2 * m_list->frameWidth() + 2);
}

void TCompletionPopup::MoveBy(int delta) {
    // Without a current row, counting starts from row 0.
    SetCurrentRow(std::max(0, CurrentRow()) + delta);
}

// ---- Controller ---------------------------------------------------------------------------------------

TCompletionController::TCompletionController(QObject* parent) : QObject(parent) {
    // Fires once per start, and starting it again while it runs begins the wait anew, so only the
    // last trigger character counts.
    m_trigger.setSingleShot(true);
    connect(&m_trigger, &QTimer::timeout, this, &TCompletionController::triggerTimeout);
    // Installed on the application, so keys are seen before any editor handles them and new
    // editors need no registration.
    qApp->installEventFilter(this);
    g_controller = this;
}

TCompletionController::~TCompletionController() {
    if (qApp)
        qApp->removeEventFilter(this);
    // The popup is a child of an editor's window, not of this object, so it has to be deleted
    // here.
    delete m_popup.data();
}

TSynCompletionProposal* TCompletionController::ProposalOf(TSynMemo* memo) {
    if (!memo || !DMLorvin)
        return nullptr;
    for (const char* n : kProposalNames)
        if (TSynCompletionProposal* p = DMLorvin->Proposal(QString::fromLatin1(n)))
            if (p->HasEditor(memo))
                return p;
    return nullptr;
}

// Decides how Accept edits the text. The name is lowered first, so "SynComPropHTML" matches "html"
// and gives Markup; the CSS and PHP proposals match no ending and give Plain, as does null.
TKind TCompletionController::KindOf(const TSynCompletionProposal* p) {
    if (!p)
        return TKind::Plain;
    const QString n = p->objectName().toLower();
    if (n.endsWith(QLatin1String("xsl")) || n.endsWith(QLatin1String("html")))
        return TKind::Markup;
    if (n.endsWith(QLatin1String("pas")) || n.endsWith(QLatin1String("js")))
        return TKind::Script;
    return TKind::Plain;
}

// Completion counts as enabled while there is no main form to ask.
bool TCompletionController::Enabled() {
    return !MainForm || MainForm->UseCompProposal;
}

bool TCompletionController::IsOpen() const {
    return m_popup && m_popup->isVisible() && m_memo;
}

// Returns true only when a list is on screen. Any earlier list is closed first, with its OnClose
// call, even if no new one follows.
bool TCompletionController::Execute(TSynMemo* memo, bool automatic) {
    Close();
    TSynCompletionProposal* p = ProposalOf(memo);
    if (!memo || !p || !Enabled())
        return false;
    m_memo = memo;
    // Must be set before setPrefix, which looks at the proposal to decide whether exact matches
    // are dropped.
    m_proposal = p;
    m_automatic = automatic;
    m_moved = false;
    m_line = memo->caretLine();
    const QString line = memo->lineText(m_line);
    // The editor counts columns from 1, strings from 0. For "foo ba" with the caret in column 7,
    // col is 6; if the token starts at 4, the prefix is the two characters "ba".
    const int col = memo->caretColumn() - 1;
    m_tokenStart = Completion::TokenStart(line, col, p->EndOfTokenChr);
    QWidget* top = memo->window();
    if (!m_popup) {
        m_popup = new TCompletionPopup(top);
        // An entry picked with the mouse is a choice like one picked with the arrow keys.
        connect(m_popup->List(), &QListView::clicked, this, [this] { m_moved = true; });
    } else if (m_popup->parentWidget() != top)
        m_popup->setParent(top);
    m_popup->Model().SetSource(p->ItemList, p->InsertList);
    setPrefix(line.mid(m_tokenStart, col - m_tokenStart));
    if (m_popup->Model().rowCount() == 0) {
        // Without a memo IsOpen stays false, so keys go to the editor as usual.
        m_memo = nullptr;
        return false;
    }
    m_popup->FitRows(std::max(p->Width, 200));
    // Below the caret's line, in screen coordinates.
    const long pos = memo->SendScintilla(QsciScintilla::SCI_GETCURRENTPOS);
    const int x = int(memo->SendScintilla(QsciScintilla::SCI_POINTXFROMPOSITION, 0L, pos));
    const int y = int(memo->SendScintilla(QsciScintilla::SCI_POINTYFROMPOSITION, 0L, pos));
    const int h = int(memo->SendScintilla(QsciScintilla::SCI_TEXTHEIGHT, 0L));
    // With the line's bottom at 500, a line height of 16, a popup of 220 and a window of 600, the
    // list would end at 720. It moves to 500 - 16 - 220 = 264 and ends at 484, the top of the
    // line.
    QPoint at = memo->viewport()->mapTo(top, QPoint(x, y + h));
    // Kept inside the window: above the line when there is no room below.
    if (at.y() + m_popup->height() > top->height())
        at.setY(std::max(0, at.y() - h - m_popup->height()));
    // The inner maximum keeps the upper bound from falling below 0 when the popup is wider than
    // the window, which std::clamp does not allow.
    at.setX(std::clamp(at.x(), 0, std::max(0, top->width() - m_popup->width())));
    m_popup->move(at);
    m_popup->SetCurrentRow(0);
    m_popup->show();
    m_popup->raise();
    return true;
}

// Queued by the event filter with a zero timer, so it runs after the editor has handled the key
// and reads the new text and caret. Leaving the line or moving before the token's start ends the
// session.
void TCompletionController::Refilter() {
    if (!IsOpen())
        return;
    TSynMemo* memo = m_memo;
    const int col = memo->caretColumn() - 1;
    if (memo->caretLine() != m_line || col < m_tokenStart) {
        Close();
        return;
    }
    const QString line = memo->lineText(m_line);
    const QString prefix = line.mid(m_tokenStart, col - m_tokenStart);
    // The caret left the token (a blank or an end character was typed some other way).
    if (Completion::TokenStart(line, col, m_proposal ? m_proposal->EndOfTokenChr : QString()) !=
        m_tokenStart) {
        Close();
        return;
    }
    setPrefix(prefix);
    if (m_popup->Model().rowCount() == 0) {
        Close();
        return;
    }
    // The selection starts over at the first entry: what the user picked before is gone.
    m_moved = false;
    m_popup->SetCurrentRow(0);
    m_popup->FitRows(m_popup->width());
}

void TCompletionController::setPrefix(const QString& prefix) {
    // The PHP list holds the variables the scanner found in the text, the one being typed among
    // them; offering a token as its own completion only invites rewriting it.
    const bool php = m_proposal && m_proposal->objectName() == QLatin1String("SynComPropPHP");
    m_popup->Model().SetPrefix(prefix, php);
}

void TCompletionController::moveBy(int delta) {
    m_moved = true;
    m_popup->MoveBy(delta);
}

bool TCompletionController::endCharCompletes() const {
    // A list asked for with the shortcut completes on an end-of-token character, as it always did.
    // One that opened by itself while the user typed on only completes once the user chose in it:
    // otherwise a blank or a "." behind ordinary typing would rewrite what was typed.
    return !m_automatic || m_moved;
}

void TCompletionController::Close() {
    const bool wasOpen = m_popup && m_popup->isVisible();
    if (m_popup)
        m_popup->hide();
    // The state is cleared before OnClose runs, so the handler already finds the list closed.
    // Calling this with nothing open is harmless and does not call OnClose.
    TSynCompletionProposal* p = m_proposal;
    m_memo = nullptr;
    m_proposal = nullptr;
    m_automatic = false;
    m_moved = false;
    // Closing the PHP list asks the scanner for a fresh pass.
    if (wasOpen && p && p->OnClose)
        p->OnClose(p);
}

// A negative row means the current one.
void TCompletionController::Accept(int row) {
    if (!IsOpen())
        return;
    if (row < 0)
        row = m_popup->CurrentRow();
    // Everything needed is taken before Close, which clears the memo and the proposal. The guarded
    // pointer also notices an editor destroyed while OnClose runs.
    const QString insert = m_popup->Model().InsertText(row);
    QPointer<TSynMemo> memo = m_memo;
    TSynCompletionProposal* p = m_proposal;
    const TKind kind = KindOf(p);
    const QString endChars = p ? p->EndOfTokenChr : QString();
    Close();
    if (!memo || row < 0 || (insert.isEmpty() && row >= m_popup->Model().rowCount()))
        return;

    // The inspector does not follow the caret while the text is being changed.
    const bool tracking = MainForm ? MainForm->InspectorActive : false;
    if (MainForm)
        MainForm->InspectorActive = false;
    Completion::TEdit before;
    const int line = memo->caretLine();
    before.lines << memo->lineText(line);
    before.column = memo->caretColumn() - 1;
    const Completion::TEdit after = Completion::Apply(before, insert, kind, endChars);
    // Groups the replacement into one undo step.
    memo->beginUndoAction();
    memo->beginUpdate();
    // The whole line is replaced, not just the token. Columns count from 1, so a line of 6
    // characters is selected from 1 to 7. The result may span several lines, hence the caret line
    // is given relative to this one.
    memo->selectRange(line, 1, line, int(before.lines.first().size()) + 1);
    memo->replaceSelectedText(after.lines.join(QStringLiteral("\n")));
    memo->setCaret(line + after.line, after.column + 1);
    memo->endUpdate();
    memo->endUndoAction();
    if (MainForm)
        MainForm->InspectorActive = tracking;
}

void TCompletionController::triggerTimeout() {
    TSynMemo* memo = m_triggerMemo;
    if (!memo || !memo->hasFocus() || IsOpen())
        return;
    const long caret = long(memo->caretLine()) * 1000000L + memo->caretColumn();
    if (caret != m_triggerCaret)
        return;
    Execute(memo, true);
}

// Returning true swallows the key; returning false lets the editor handle it too.
bool TCompletionController::eventFilter(QObject* obj, QEvent* e) {
    if (e->type() == QEvent::FocusOut && IsOpen() && obj == m_memo.data()) {
        Close();
        return false;
    }
    if (e->type() != QEvent::KeyPress)
        return false;
    auto* memo = qobject_cast<TSynMemo*>(obj);
    if (!memo)
        return false;
    auto* k = static_cast<QKeyEvent*>(e);
    if (IsOpen() && memo == m_memo) {
        switch (k->key()) {
        case Qt::Key_Up:
            moveBy(-1);
            return true;
        case Qt::Key_Down:
            moveBy(1);
            return true;
        case Qt::Key_PageUp:
            moveBy(-8);
            return true;
        case Qt::Key_PageDown:
            moveBy(8);
            return true;
        // Swallowed, so accepting an entry adds no line break or tab.
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Tab:
            Accept();
            return true;
        case Qt::Key_Escape:
            Close();
            return true;
        // The editor moves the caret first; Refilter then narrows, widens or closes the list to
        // suit the new position.
        case Qt::Key_Left:
        case Qt::Key_Right:
        case Qt::Key_Home:
        case Qt::Key_End:
            QTimer::singleShot(0, this, &TCompletionController::Refilter);
            return false;
        default:
            break;
        }
        const QString t = k->text();
        if (t.size() == 1 && m_proposal && m_proposal->EndOfTokenChr.contains(t.at(0))) {
            // An end-of-token character completes with the current entry, then goes in itself;
            // where it does not complete, the list closes and the character goes in as typed.
            if (endCharCompletes())
                Accept();
            else
                Close();
            return false;
        }
        if (!t.isEmpty() || k->key() == Qt::Key_Backspace || k->key() == Qt::Key_Delete)
            QTimer::singleShot(0, this, &TCompletionController::Refilter);
        return false;
    }
    TSynCompletionProposal* p = ProposalOf(memo);
    if (!p)
        return false;
    if (QKeySequence(k->keyCombination()) == p->ShortCut) {
        // The shortcut belongs to completion even while completion is switched off.
        Execute(memo);
        return true;
    }
    const QString t = k->text();
    if (t.size() == 1 && p->TriggerChars.contains(t.at(0)) && Enabled() && !memo->isReadOnly()) {
        // The character goes in first; the list opens when the caret has rested there.
        m_triggerMemo = memo;
        // At this point the character is not in the text yet. The zero timer postpones reading the
        // caret until it is, and the guarded pointer covers an editor destroyed in between.
        QTimer::singleShot(0, this, [this, m = QPointer<TSynMemo>(memo), p] {
            if (!m)
                return;
            m_triggerCaret = long(m->caretLine()) * 1000000L + m->caretColumn();
            m_trigger.start(std::max(1, p->TimerInterval));
        });
    }
    return false;
}

// ---- Settings and wiring ---------------------------------------------------------------------------------

void ApplyCompletionSettings() {
    if (!DMLorvin)
        return;
    const bool scan = Options().Get(Opt::CompletionProposal_ScanPHP);
    const int interval = Options().Get(Opt::CompletionProposal_Interval);
    DMLorvin->ScanPHP = scan;
    // A new interval applies from the next trigger character; a wait already running keeps its old
    // one.
    for (TSynCompletionProposal* p : DMLorvin->findChildren<TSynCompletionProposal*>())
        p->TimerInterval = interval;
}

TCompletionController* CompletionController() {
    return g_controller;
}

void ConnectCompletionActions(LorvinCommands::TCommandHost& host) {
    // The constructor registers itself in g_controller and the window owns the object, so the
    // result need not be kept. A second call only applies the settings again, as another
    // controller would handle each key twice.
    if (!g_controller)
        new TCompletionController(host.Window());
    ApplyCompletionSettings();
}
