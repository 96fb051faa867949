// The main window's editing commands: undo and redo with their drop-down lists, the clipboard, view
// toggles, inserts, case, reverse and sort, comments, HTML characters, code-page conversions, block
// indent, zoom and the find-and-replace tool. Each command that changes text is one undo step.
#include "mainwindow/ui/MainFormEditing.h"

#include "mainwindow/AppGlobals.h"
#include "mainwindow/EditCommands.h"
#include "mainwindow/ErrorLog.h"
#include "mainwindow/Messages.h"
#include "mainwindow/OpenDocuments.h"
#include "mainwindow/SpellChecker.h"
#include "mainwindow/ui/EditingDialogs.h"
#include "mainwindow/ui/FindReplaceDialog.h"
#include "mainwindow/ui/MainForm.h"
#include "mainwindow/ui/MessageBoxUi.h"
#include "platform/commands/ui/CommandHost.h"
#include "platform/syn/ui/SynHighlighters.h"
#include "platform/syn/ui/SynSearchMemo.h"
#include "platform/syn/ui/SynUndoLog.h"
#include "platform/syn/ui/lvMemo.h"
#include "qfUnits/IniStreams.h"
#include "qfUnits/qfBusyCursor.h"
#include "qfUnits/qfCodec.h"
#include "qfUnits/qfFormat.h"
#include "qfUnits/qfOptions.h"
#include "qfUnits/uUtilsLV.h"

#include <Qsci/qscilexerhtml.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDate>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMimeData>
#include <QSpinBox>
#include <QTime>
#include <QVBoxLayout>
#include <QWidgetAction>

using LorvinCommands::TCommandHost;
using B = QsciScintillaBase;

namespace {

// ---- Helpers on the editor ----

long selStart(TSynMemo* m) {
    return m->SendScintilla(B::SCI_GETSELECTIONSTART);
}
long selEnd(TSynMemo* m) {
    return m->SendScintilla(B::SCI_GETSELECTIONEND);
}

// Names the reason for the next undo step, which the undo drop-down later shows. It has to be
// called before the change it describes; an editor without a log is left alone.
void setReason(TSynMemo* m, int reason) {
    if (TSynUndoLog* log = TSynUndoLog::Of(m))
        log->SetNextReason(reason);
}

// Replaces the selection by `text` as one undo step; with `keep` the new text is selected again.
void replaceSelection(TSynMemo* m, const QString& text, bool keep, int reason = TSynUndoLog::urInsert) {
    if (m->isReadOnly())
        return;
    // Read before the replacement, which moves the selection. Without a selection this is the
    // caret, and the text is simply inserted there.
    const long start = selStart(m);
    setReason(m, reason);
    m->beginUpdate();
    m->replaceSelectedText(text);
    if (keep) {
        // Scintilla positions count UTF-8 bytes, not characters, and line breaks are counted as CR
        // LF: "ä\n" has two characters here but takes 2 + 2 = 4 bytes.
        const long len = static_cast<long>(qfCodec::toCrLf(text).toUtf8().size());
        m->SendScintilla(B::SCI_SETSEL, static_cast<unsigned long>(start), start + len);
    }
    m->endUpdate();
}

// Applies a transformation to the selection (nothing without one), keeping it selected.
void transformSelection(TSynMemo* m, QString (*f)(const QString&)) {
    if (!m || !m->hasSelection())
        return;
    // An unchanged text is not written back, so upper-casing "ABC" leaves neither an undo step nor
    // a modified document.
    const QString before = m->selText();
    const QString after = f(before);
    if (after != before)
        replaceSelection(m, after, true);
}

// The line (1-based) of a buffer position.
int lineOf(TSynMemo* m, long pos) {
    return static_cast<int>(m->SendScintilla(B::SCI_LINEFROMPOSITION, static_cast<unsigned long>(pos))) + 1;
}

// Selects lines l1..l2 whole, from column 1 to behind the last character of l2.
void selectLines(TSynMemo* m, int l1, int l2) {
    const long start = m->SendScintilla(B::SCI_POSITIONFROMLINE, static_cast<unsigned long>(l1 - 1));
    const long end = m->SendScintilla(B::SCI_GETLINEENDPOSITION, static_cast<unsigned long>(l2 - 1));
    m->SendScintilla(B::SCI_SETSEL, static_cast<unsigned long>(start), end);
}

// With a highlighter bound, its base font is the one the text is drawn from; the widget's font is
// only the fallback.
QFont editorFont(TSynMemo* m) {
    const TSynHighlighterBinding* b = SynHighlighterBindingOf(m);
    return b ? b->baseFont() : m->font();
}

void setEditorFontSize(TSynMemo* m, int size) {
    // Starts from the present font and changes the size alone, so family and weight survive. The
    // colours are passed back as they are because they are set together with the font.
    QFont f = editorFont(m);
    f.setPointSize(size);
    SynSetEditorColours(m, SynEditorTextColour(m), SynEditorPaper(m), f);
    m->QWidget::setFont(f); // what the zoom rule reads
}

// ---- The feature ----

class TEditing : public QObject {
public:
    // A child of the main window and deleted with it. The host is kept by reference and has to
    // outlive this object.
    TEditing(TCommandHost& host) : QObject(host.Window()), m_host(host) {}

    TCommandHost& m_host;
    // Null until setupFindDialog has run; the main window owns the dialog as its parent.
    TSynFindReplaceDlg* findDlg = nullptr;
    TEditingDialogs dialogs;

    // Asked anew by each command, never cached: the current editor changes with the active
    // document and is null when there is none.
    TlvMemo* ed() const { return m_host.CurrentEditor(); }

    void connectAll();

private:
    void undoDropDown(bool redo);
    void toggleGutter(TSynMemo* m);
    void toggleLineNumbers(TSynMemo* m);
    void insertFile(TSynMemo* m);
    void sortLines(TSynMemo* m);
    void comment(TSynMemo* m, bool uncomment);
    void formatSpecial(TSynMemo* m);
    void wholeOrSelection(TSynMemo* m, QString (*f)(const QString&));
    void blockIndent(TSynMemo* m, bool unindent);
    void zoom(TSynMemo* m, int delta);
    void paste();
    void search(int mode);
    void setupFindDialog();
};

void TEditing::connectAll() {
    TCommandHost& h = m_host;
    // Wraps a handler so that the editor is looked up when the command fires, not when it is
    // connected. Without an editor nothing happens, so handlers connected through it can rely on a
    // non-null pointer.
    const auto on = [&](LorvinCommands::TCommandName name, auto f) {
        h.Connect(name, [this, f] {
            if (TlvMemo* m = ed())
                f(m);
        });
    };
    // Undo and redo.
    on("ed_Undo", [](TlvMemo* m) { m->undo(); });
    on("ed_Redo", [](TlvMemo* m) { m->redo(); });
    // Runs until the editor reports no further step, however many there are. The loop sits between
    // beginUpdate and endUpdate, which have to stay paired.
    on("ed_UndoAll", [](TlvMemo* m) {
        m->beginUpdate();
        while (m->isUndoAvailable())
            m->undo();
        m->endUpdate();
    });
    on("ed_RedoAll", [](TlvMemo* m) {
        m->beginUpdate();
        while (m->isRedoAvailable())
            m->redo();
        m->endUpdate();
    });
    // The lists are built when the drop-down opens, since the steps change with each edit and each
    // change of editor.
    h.ConnectPopup("UndoPop", [this] { undoDropDown(false); });
    h.ConnectPopup("RedoPop", [this] { undoDropDown(true); });

    // Clipboard.
    on("ed_SelectAll", [](TlvMemo* m) { m->selectAll(); });
    on("ed_Copy", [](TlvMemo* m) { m->copy(); });
    on("ed_CutIt", [](TlvMemo* m) {
        setReason(m, TSynUndoLog::urDelete);
        m->cut();
    });
    on("ed_DeleteIt", [](TlvMemo* m) {
        // Returns before the reason is set, as without a selection nothing is removed that the
        // reason could describe.
        if (!m->hasSelection())
            return;
        setReason(m, TSynUndoLog::urDelete);
        m->removeSelectedText();
    });
    // Connected without the wrapper, because paste can also go to a field of the find dialog when
    // no document is open.
    h.Connect("ed_Paste", [this] { paste(); });

    // View.
    on("view_gutter", [this](TlvMemo* m) { toggleGutter(m); });
    on("view_linenums", [this](TlvMemo* m) { toggleLineNumbers(m); });
    on("view_WordWrap", [this](TlvMemo* m) {
        // Any wrap mode other than WrapNone counts as on and is switched off; switching on always
        // chooses wrapping at words.
        m->setWrapMode(m->wrapMode() == QsciScintilla::WrapNone ? QsciScintilla::WrapWord
                                                                : QsciScintilla::WrapNone);
        m_host.UpdateCommands();
    });
    on("view_SpecialChars", [this](TlvMemo* m) {
        // The whitespace setting alone decides the direction and the line-end marks follow it, so
        // after a toggle both are in the same state.
        const bool show = m->whitespaceVisibility() == QsciScintilla::WsInvisible;
        m->setWhitespaceVisibility(show ? QsciScintilla::WsVisible : QsciScintilla::WsInvisible);
        m->setEolVisibility(show);
        m_host.UpdateCommands();
    });

    // Inserts.
    on("ins_File", [this](TlvMemo* m) { insertFile(m); });
    on("ins_time", [](TlvMemo* m) {
        replaceSelection(
            m, EditCommands::TimeText(QTime::currentTime(), EditCommands::UiLocale(CurrentLanguage)), false);
    });
    on("ins_date", [](TlvMemo* m) {
        replaceSelection(m, QLocale().toString(QDate::currentDate(), QLocale::LongFormat), false);
    });
    on("ins_DateAndTime", [](TlvMemo* m) {
        const QLocale l;
        replaceSelection(m,
                         l.toString(QDate::currentDate(), QLocale::ShortFormat) + QLatin1Char(' ') +
                             l.toString(QTime::currentTime(), QLocale::ShortFormat),
                         false);
    });
    on("ins_HardTab", [](TlvMemo* m) { replaceSelection(m, QStringLiteral("\t"), false); });
    on("ins_Signature", [this](TlvMemo* m) {
        // The signature service may be missing, and it may have no default signature; both leave
        // the document untouched.
        ISignatureSource* s = m_host.Services().Get<ISignatureSource>();
        if (s && s->HasDefaultSignature() && !m->isReadOnly())
            replaceSelection(m, s->DefaultSignatureText(), false);
    });
    on("extra_ClrDef", [this](TlvMemo* m) {
        // A cancelled chooser returns an invalid colour and nothing is inserted. Otherwise the
        // text has the form "#FF8000".
        const QColor c = TChoosers::instance().Color(m_host.Window(), QColor(Qt::white), QString());
        if (c.isValid())
            replaceSelection(m, c.name(QColor::HexRgb).toUpper(), false);
    });

    // Case, reverse, sort.
    on("cc_UpperCase", [](TlvMemo* m) { transformSelection(m, EditCommands::UpperCase); });
    on("cc_LowerCase", [](TlvMemo* m) { transformSelection(m, EditCommands::LowerCase); });
    on("cc_ToggleCase", [](TlvMemo* m) { transformSelection(m, EditCommands::ToggleCase); });
    on("cc_CapitalizeCase", [](TlvMemo* m) { transformSelection(m, EditCommands::CapitalizeWords); });
    on("fmt_Reverse", [](TlvMemo* m) { transformSelection(m, EditCommands::ReverseText); });
    on("fmt_Sort", [this](TlvMemo* m) { sortLines(m); });

    // Comments.
    on("edit_CommentLine", [this](TlvMemo* m) { comment(m, false); });
    on("edit_UnCommentLine", [this](TlvMemo* m) { comment(m, true); });

    // HTML characters and code pages.
    on("extra_HTML_FormatSpecial", [this](TlvMemo* m) { formatSpecial(m); });
    on("extra_HTML_FormatChars", [this](TlvMemo* m) { wholeOrSelection(m, EditCommands::HexReferences); });
    on("extra_Format_Unicode_Ansi",
       [this](TlvMemo* m) { wholeOrSelection(m, EditCommands::AnsiToUtf8Bytes); });
    on("extra_Format_Ansi_Unicode",
       [this](TlvMemo* m) { wholeOrSelection(m, EditCommands::Utf8BytesToAnsi); });

    // Block indent and zoom.
    on("indent_enlarge", [this](TlvMemo* m) { blockIndent(m, false); });
    on("indent_shorten", [this](TlvMemo* m) { blockIndent(m, true); });
    on("zm_ZoomIn", [this](TlvMemo* m) { zoom(m, 2); });
    on("zm_ZoomOut", [this](TlvMemo* m) { zoom(m, -2); });
    on("zm_ZoomReset", [this](TlvMemo* m) { zoom(m, 0); });
    // The two submenus have no command of their own to disable them, so they are set each time the
    // Edit menu opens. A submenu that is not found is skipped.
    h.ConnectPopup("mm_Edit", [this] {
        for (const char* n : {"mm_Edit_Indent", "lsInsert"})
            if (QMenu* sub = m_host.Window()->findChild<QMenu*>(QString::fromLatin1(n)))
                sub->menuAction()->setEnabled(ed() != nullptr);
    });

    // Search.
    setupFindDialog();
    // The number picks the branch in search(): 0 finds, 1 repeats the last search, 2 replaces. The
    // wrapper is bypassed because search() makes its own decision about a missing editor.
    h.Connect("ed_Search", [this] { search(0); });
    h.Connect("ed_RedoSearch", [this] { search(1); });
    h.Connect("ed_Replace", [this] { search(2); });

    dialogs.Connect(h);

    // A document window's own close key Ctrl+W (its system menu's) would make the Window menu's
    // Ctrl+W ambiguous, and then neither closes anything: the menu's stays, Ctrl+F4 stays the
    // window's.
    if (auto* area = h.Window()->findChild<QMdiArea*>()) {
        const auto dropCloseKey = [](QMdiSubWindow* w) {
            // subWindowActivated also fires with null when no window is active any more.
            if (!w || !w->systemMenu())
                return;
            const QKeySequence ctrlW(Qt::CTRL | Qt::Key_W);
            for (QAction* a : w->systemMenu()->actions()) {
                QList<QKeySequence> keys = a->shortcuts();
                // Written back only when Ctrl+W was among the keys; the other shortcuts of the
                // action are kept.
                if (keys.removeAll(ctrlW) > 0)
                    a->setShortcuts(keys);
            }
        };
        // Covers the windows that already exist; later ones are caught at their activation.
        // Running twice on the same window does no harm, as the key is then already gone.
        for (QMdiSubWindow* w : area->subWindowList())
            dropCloseKey(w);
        QObject::connect(area, &QMdiArea::subWindowActivated, this, dropCloseKey);
    }

    // Every editor that gets the keyboard keeps the reasons of its undo steps from then on.
    QObject::connect(qApp, &QApplication::focusChanged, this, [](QWidget*, QWidget* now) {
        // The cast gives null for other widgets and also when the focus leaves the program. Of()
        // is called for its effect, the result is not needed.
        if (auto* memo = qobject_cast<TSynMemo*>(now))
            TSynUndoLog::Of(memo);
    });
}

// ---- Undo drop-downs ----

void TEditing::undoDropDown(bool redo) {
    QMenu* menu =
        m_host.Menu(redo ? LorvinCommands::TCommandName("RedoPop") : LorvinCommands::TCommandName("UndoPop"));
    if (!menu)
        return;
    // Cleared before the editor is looked up, so a list built for another editor does not stay
    // when there is no editor or nothing to undo.
    menu->clear();
    TlvMemo* m = ed();
    if (!m)
        return;
    TSynUndoLog* log = TSynUndoLog::Of(m);
    const QList<EditCommands::TUndoListEntry> entries =
        EditCommands::BuildUndoList(redo ? log->RedoReasons() : log->UndoReasons());
    if (entries.isEmpty())
        return;
    auto* box = new QWidget(menu);
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(2, 2, 2, 2);
    auto* list = new QListWidget(box);
    list->setObjectName(redo ? QStringLiteral("RedoList") : QStringLiteral("UndoList"));
    // Without mouse tracking itemEntered would fire only with a button held down, and the
    // selection would not follow the pointer.
    list->setMouseTracking(true);
    for (const auto& e : entries)
        list->addItem(e.label);
    list->setMinimumWidth(180);
    // Each row counts 18 pixels plus 8 for the frame, up to 216: 3 entries give 62, 11 give 206,
    // and 12 would give 224 and are capped. Longer lists scroll.
    list->setMaximumHeight(std::min<int>(18 * 12, 18 * static_cast<int>(entries.size()) + 8));
    auto* label = new QLabel(box);
    label->setObjectName(redo ? QStringLiteral("RedoLabel") : QStringLiteral("UndoLabel"));
    layout->addWidget(list);
    layout->addWidget(label);
    // Rows count from 0, so row 0 is announced as one entry and row 4 as five: choosing an entry
    // includes those above it.
    QObject::connect(list, &QListWidget::currentRowChanged, label,
                     [label, redo](int row) { label->setText(EditCommands::UndoCountLabel(redo, row + 1)); });
    QObject::connect(list, &QListWidget::itemEntered, list,
                     [list](QListWidgetItem* item) { list->setCurrentItem(item); });
    // The editor can be destroyed while the menu is open; the guarded pointer turns null then and
    // the click does nothing.
    QPointer<TlvMemo> memo = m;
    QObject::connect(list, &QListWidget::itemClicked, menu, [entries, list, memo, menu, redo] {
        // The row is translated while the list still stands, before the menu closes. The entries
        // are a copy taken when the menu was built.
        const int steps = EditCommands::UndoStepsFor(entries, list->currentRow());
        menu->close();
        if (!memo)
            return;
        memo->beginUpdate();
        for (int i = 0; i < steps; ++i) {
            // Caught per step: a failing step is reported and the loop goes on, and endUpdate is
            // reached in any case.
            try {
                if (redo)
                    memo->redo();
                else
                    memo->undo();
            } catch (const std::exception& e) {
                ReportException(e,
                                redo ? QStringLiteral("Error performing REDO request.")
                                     : QStringLiteral("Error performing UNDO request."),
                                nullptr, false);
            }
        }
        memo->endUpdate();
    });
    // Comes after the connections so that this first change of row, from none to 0, also fills the
    // label.
    list->setCurrentRow(0);
    // The action takes ownership of the box and belongs to the menu, so the clear() at the next
    // opening deletes both along with the list's connections.
    auto* action = new QWidgetAction(menu);
    action->setDefaultWidget(box);
    menu->addAction(action);
}

// ---- View ----

void TEditing::toggleGutter(TSynMemo* m) {
    // Either margin being visible counts as a visible gutter, so a toggle never hides one margin
    // while showing the other.
    const bool visible = m->marginWidth(0) > 0 || m->marginWidth(1) > 0;
    if (visible) {
        // The widths are kept on the editor itself, so each document gets back its own gutter.
        m->setProperty("lvGutterWidths", QVariantList{m->marginWidth(0), m->marginWidth(1)});
        m->setMarginWidth(0, 0);
        m->setMarginWidth(1, 0);
    } else {
        const QVariantList w = m->property("lvGutterWidths").toList();
        const bool numbers = m->marginLineNumbers(0);
        // A stored width above 0 wins. Otherwise the number margin gets room for "99999" if
        // numbers are on, and 0 if not. The second margin falls back to 16, so showing always
        // makes something visible: stored widths 0 and 16 with numbers off give 0 and 16 again.
        m->setMarginWidth(
            0, w.size() == 2 && w[0].toInt() > 0 ? w[0].toInt()
               : numbers ? static_cast<int>(m->SendScintilla(B::SCI_TEXTWIDTH, B::STYLE_LINENUMBER, "99999"))
                         : 0);
        m->setMarginWidth(1, w.size() == 2 && w[1].toInt() > 0 ? w[1].toInt() : 16);
    }
    m_host.UpdateCommands();
}

void TEditing::toggleLineNumbers(TSynMemo* m) {
    // Numbers that are enabled in a margin of width 0, as after hiding the gutter, count as off,
    // so the command then brings them into view.
    const bool on = m->marginLineNumbers(0) && m->marginWidth(0) > 0;
    if (on) {
        m->setMarginLineNumbers(0, false);
        m->setMarginWidth(0, 0);
    } else {
        m->setMarginLineNumbers(0, true);
        // Room for at least four digits plus one spare: 250 lines measure "99999", 12345 lines
        // measure "999999". The width is fixed at this moment, from the present line count.
        const int digits = std::max(4, static_cast<int>(QString::number(m->lineCount()).size()));
        m->setMarginWidth(0, QString(digits + 1, u'9'));
    }
    m_host.UpdateCommands();
}

// ---- Inserts ----

void TEditing::insertFile(TSynMemo* m) {
    // Tested before the dialog, so nobody picks a file that could not be inserted.
    if (m->isReadOnly())
        return;
    const QString path = TChoosers::instance().OpenFileName(
        m_host.Window(),
        LangText(QStringLiteral("EditCommands"), QStringLiteral("InsertFile"),
                 QStringLiteral("Datei einfügen")),
        QString(), FileFilterToQt(BuildFileFilterText(2)));
    if (path.isEmpty())
        return;
    QString text;
    if (!ReadDocumentText(path, text)) {
        ShowMessageBox(path, AppName, mb::OK | mb::ICONERROR);
        return;
    }
    QString out;
    // Each line gets CR LF, the last one too, so the text behind the caret continues on a line of
    // its own.
    for (const QString& line : EditCommands::SplitLines(text))
        out += line + QLatin1String("\r\n");
    replaceSelection(m, out, false);
}

// ---- Sort and comments ----

void TEditing::sortLines(TSynMemo* m) {
    if (m->isReadOnly())
        return;
    const bool selection = m->hasSelection();
    // A partial selection grows to whole lines first; otherwise fragments of the first and last
    // line would be sorted among full ones. Without a selection the whole document is sorted.
    if (selection)
        selectLines(m, lineOf(m, selStart(m)), lineOf(m, selEnd(m)));
    else
        m->selectAll();
    const QString sorted = EditCommands::SortLines(m->selText(), EditCommands::UiLocale(CurrentLanguage));
    // The selection stops before the last line's break, which stays in the document. A break left
    // at the end of the sorted text would therefore add an empty line, and TrimRight removes it.
    // For the whole document the end is left as sorted.
    replaceSelection(m, selection ? EditCommands::TrimRight(sorted) : sorted, false);
}

void TEditing::comment(TSynMemo* m, bool uncomment) {
    if (m->isReadOnly())
        return;
    // The cast holds because connectAll passes editors from ed(), which are of type TlvMemo.
    const int hl = static_cast<TlvMemo*>(m)->InfoSet().Highlighter();
    // Remembered before the caret line gets selected below, since CommentText has to know whether
    // the user had a selection.
    bool selection = m->hasSelection();
    if (!selection) {
        if (!SelectEditorLine(m, m->caretLine()))
            return;
    } else if (!uncomment && EditCommands::CommentWidensToLineStart(hl)) {
        const long start =
            m->SendScintilla(B::SCI_POSITIONFROMLINE, static_cast<unsigned long>(lineOf(m, selStart(m)) - 1));
        m->SendScintilla(B::SCI_SETSEL, static_cast<unsigned long>(start), selEnd(m));
    }
    const QString text = m->selText();
    if (uncomment) {
        // No value means that the text is not a comment that can be removed; the document then
        // stays unchanged.
        if (const std::optional<QString> plain = EditCommands::UncommentText(hl, text))
            replaceSelection(m, *plain, false);
        return;
    }
    replaceSelection(m, EditCommands::CommentText(hl, text, selection), false);
}

// ---- HTML characters ----

void TEditing::formatSpecial(TSynMemo* m) {
    if (m->isReadOnly() || !SynHighlighterBindingOf(m))
        return;
    TBusyCursorGuard busy;
    // The style runs are read from the styling in the editor, so the document has to be coloured
    // before they are fetched, or text without a current style would be judged wrongly.
    SynColourise(m);
    const QByteArray bytes = static_cast<TlvMemo*>(m)->utf8Text();
    const QString text = QString::fromUtf8(bytes);
    const QList<TSynStyleRun> runs = SynStyleRuns(m, 0, -1);
    // In a document of the HTML family only the HTML layer's text and comments are converted: a
    // string of the script, style sheet or PHP code embedded in it is code, and an entity there
    // breaks it (and an attribute value stays as typed). Other highlighters convert text, comments
    // and strings.
    TSynHighlighterBinding* binding = SynHighlighterBindingOf(m);
    // Stays empty for lexers outside the HTML family, and also when slot 0 has no scheme;
    // convertible() then applies the general rule.
    QString htmlLayer;
    if (qobject_cast<QsciLexerHTML*>(binding->lexer()))
        if (const TSynStyleSlot slot = binding->slot(0); slot.scheme)
            htmlLayer = slot.scheme->componentName();
    const auto convertible = [&](const TSynAttributeRef& a) {
        if (!htmlLayer.isEmpty())
            return a.component == htmlLayer &&
                   (a.name == QLatin1String("Text") || a.name == QLatin1String("Comment"));
        return a.name == QLatin1String("Comment") || a.name == QLatin1String("Text") ||
               a.name == QLatin1String("String");
    };
    struct Edit {
        long start, end;
        QByteArray entity;
    };
    QList<Edit> edits;
    // One pass walks the characters and the style runs together. `i` counts UTF-16 units and `pos`
    // UTF-8 bytes, the unit in which the runs and the edits are given; both must advance by the
    // same character.
    qsizetype run = 0;
    long pos = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        // A surrogate pair is measured as one character: two units, four bytes. "ä" is one unit
        // and two bytes, a plain letter one of each.
        const long len =
            static_cast<long>(SynUtf8Length(QStringView(text).mid(i, c.isHighSurrogate() ? 2 : 1)));
        // Characters below the double quote, such as blanks and line breaks, are passed over
        // without a lookup.
        const QString entity = c.unicode() >= 0x22 ? EditCommands::EntityOf(c) : QString();
        if (!entity.isEmpty()) {
            // Skips the runs that end at or before this character. With runs 0..5 and 5..9,
            // position 5 belongs to the second. `run` never has to go back, because the positions
            // only grow.
            while (run < runs.size() && runs.at(run).start + runs.at(run).length <= pos)
                ++run;
            // The test of the start matters when the character lies in a gap between runs; it is
            // then left as it is.
            if (run < runs.size() && runs.at(run).start <= pos && convertible(runs.at(run).attr))
                edits.append({pos, pos + len, entity.toLatin1()});
        }
        if (c.isHighSurrogate())
            ++i;
        pos += len;
    }
    if (edits.isEmpty())
        return;
    const long caret = m->SendScintilla(B::SCI_GETCURRENTPOS);
    setReason(m, TSynUndoLog::urInsert);
    m->beginUpdate();
    m->SendScintilla(B::SCI_BEGINUNDOACTION);
    // Works from the end to the front so that the recorded positions stay valid. Going forward,
    // replacing 2 bytes by 6 at position 2 would move an edit recorded at 10 to 14.
    for (qsizetype k = edits.size(); k-- > 0;) {
        const Edit& e = edits.at(k);
        m->SendScintilla(B::SCI_SETTARGETRANGE, static_cast<unsigned long>(e.start), e.end);
        m->SendScintilla(B::SCI_REPLACETARGET, static_cast<uintptr_t>(e.entity.size()), e.entity.constData());
    }
    m->SendScintilla(B::SCI_ENDUNDOACTION);
    // The caret goes back to its former byte position, limited to the length of the document.
    m->SendScintilla(B::SCI_GOTOPOS,
                     static_cast<unsigned long>(std::min<long>(caret, m->SendScintilla(B::SCI_GETLENGTH))));
    m->endUpdate();
}

// Unlike transformSelection, this takes the whole document when nothing is selected, and the
// result is not selected afterwards.
void TEditing::wholeOrSelection(TSynMemo* m, QString (*f)(const QString&)) {
    if (m->isReadOnly())
        return;
    if (!m->hasSelection())
        m->selectAll();
    const QString before = m->selText();
    const QString after = f(before);
    if (after != before)
        replaceSelection(m, after, false);
}

// ---- Block indent and zoom ----

void TEditing::blockIndent(TSynMemo* m, bool unindent) {
    if (m->isReadOnly())
        return;
    auto* field = m_host.Window()->findChild<QSpinBox*>(QStringLiteral("TBXIndentEdit"));
    // Without the field the width is 3. A value outside 1 to 25 is pulled to the nearer limit.
    const int width = std::clamp(field ? field->value() : 3, 1, 25);
    const bool selection = m->hasSelection();
    // Saved now, because selecting the lines below moves the caret.
    const int caretLine = m->caretLine(), caretColumn = m->caretColumn();
    int l1 = lineOf(m, selStart(m));
    int l2 = lineOf(m, selEnd(m));
    // A selection that ends at the start of a line does not take that line along.
    if (selection && l2 > l1 &&
        selEnd(m) == m->SendScintilla(B::SCI_POSITIONFROMLINE, static_cast<unsigned long>(l2 - 1)))
        --l2;
    if (m->lineCount() == 0)
        return;
    selectLines(m, l1, l2);
    const QString before = m->selText();
    // The last argument is true only if the editor indents with tabs and one step is exactly one
    // tab: with tab width 4, a width of 4 qualifies and a width of 3 does not.
    const QString after =
        unindent
            ? EditCommands::UnindentLines(before, width, m->tabWidth())
            : EditCommands::IndentLines(before, width, m->indentationsUseTabs() && width == m->tabWidth());
    // Happens, for example, when unindenting lines that have no indent. No undo step is made, and
    // without an earlier selection the caret returns to its place.
    if (after == before) {
        if (!selection)
            m->setCaret(caretLine, caretColumn);
        return;
    }
    replaceSelection(m, after, false, unindent ? TSynUndoLog::urUnindent : TSynUndoLog::urIndent);
    // Indenting keeps the number of lines, so the same line numbers select the changed block again
    // and the command can be repeated at once.
    if (selection) {
        selectLines(m, l1, l2);
    } else {
        // The caret moves with its text: indenting by 3 takes column 6 to 9. Unindenting by 3 from
        // column 2 would give -1 and stops at column 1.
        const int shift = static_cast<int>(EditCommands::SplitLines(after).value(0).size() -
                                           EditCommands::SplitLines(before).value(0).size());
        m->setCaret(caretLine, std::max(1, caretColumn + shift));
    }
}

void TEditing::zoom(TSynMemo* m, int delta) {
    int size = editorFont(m).pointSize();
    // A delta of 0 means reset: the size comes from the options and is not limited to 2 to 60 as
    // the steps are.
    if (delta == 0) {
        size = Options().Get(Opt::Editor_FontSize);
    } else if ((delta > 0 && size >= 60) || (delta < 0 && size <= 2)) {
        return;
    } else {
        // The last step may be shorter: 59 + 2 ends at 60, and 3 - 2 ends at 2. At the limit
        // itself the branch above has already returned.
        size = std::clamp(size + delta, 2, 60);
    }
    setEditorFontSize(m, size);
    m_host.UpdateCommands();
}

// ---- Paste and search ----

void TEditing::paste() {
    TDlgForm* form = findDlg ? findDlg->DialogForm() : nullptr;
    const QMimeData* mime = QApplication::clipboard()->mimeData();
    // While the find dialog is active, the text goes into whichever of its two fields has the
    // focus. If neither has it, nothing is pasted, so the document behind the dialog does not
    // change unexpectedly.
    if (form && form->isActiveWindow() && mime && mime->hasText()) {
        for (QComboBox* box : {form->cbSearchText, form->cbReplaceText})
            if (box->lineEdit() && box->lineEdit()->hasFocus()) {
                box->lineEdit()->insert(mime->text());
                return;
            }
        return;
    }
    TlvMemo* m = ed();
    if (!m || m->isReadOnly())
        return;
    setReason(m, TSynUndoLog::urPaste);
    m->paste();
}

// The find dialog's defaults of the accepted options. Taken when the dialog is made and again at a
// show after the options changed; between such changes the dialog keeps what the user set in it.
void applyFindDefaults(TSynFindReplaceDlg* dlg) {
    const TOptionValues& o = Options().Values();
    // The option values joined into one string serve as a fingerprint, kept as a property of the
    // dialog. An equal fingerprint means the options have not changed and the user's settings
    // stay. An option that is applied below must be listed here too, or a change to it alone would
    // go unnoticed.
    QStringList key;
    for (TOptionId id : {TOptionId::SearchReplace_UseWordAtCaret, TOptionId::SearchReplace_MatchCase,
                         TOptionId::SearchReplace_WholeWord, TOptionId::SearchReplace_OnlySelText,
                         TOptionId::SearchReplace_FromCursor, TOptionId::SearchReplace_RegExpr,
                         TOptionId::SearchReplace_SearchUp, TOptionId::SearchReplace_LastItemMaxCount})
        key << o.value(id).toString();
    const QString applied = key.join(QLatin1Char(','));
    if (dlg->property("LvFindDefaults").toString() == applied)
        return;
    dlg->setProperty("LvFindDefaults", applied);
    dlg->LastItemMaxCount = o.get(Opt::SearchReplace_LastItemMaxCount);
    dlg->UseWordAtCaret = o.get(Opt::SearchReplace_UseWordAtCaret);
    // Built from nothing, so flags the user had set in the dialog are replaced, not merged.
    SDlgOptions flags = 0;
    const auto flag = [&](TOptionKey<bool> k, SDlgOption member) {
        if (o.get(k))
            flags |= member;
    };
    flag(Opt::SearchReplace_MatchCase, soMatchCase);
    flag(Opt::SearchReplace_WholeWord, soWholeWord);
    flag(Opt::SearchReplace_OnlySelText, soOnlySelText);
    flag(Opt::SearchReplace_FromCursor, soFromCursor);
    flag(Opt::SearchReplace_RegExpr, soRegExpr);
    // The option is stored the other way round from the flag: searching up is the absence of
    // soDown.
    if (!o.get(Opt::SearchReplace_SearchUp))
        flags |= soDown;
    dlg->Options = flags;
}

void TEditing::setupFindDialog() {
    findDlg = new TSynFindReplaceDlg(m_host.Window());
    // MainFindReplaceDlg finds the dialog by this name.
    findDlg->setObjectName(QStringLiteral("SynFindReplaceDlg"));
    findDlg->Options = soDown | soFromCursor;
    if (auto* form = qobject_cast<TMainForm*>(m_host.Window())) {
        // The dialog works on the main window's own lists through these pointers, so both use the
        // same search history.
        findDlg->LastSearchList = &form->SearchHistory;
        findDlg->LastReplaceList = &form->ReplaceHistory;
    }
    // A new dialog has no fingerprint yet, so this call replaces the starting flags above with
    // those of the options.
    applyFindDefaults(findDlg);
    // The searched editor follows the current one.
    findDlg->CurrentEditor = [this]() -> TSynMemo* { return ed(); };
    findDlg->OnNotFound = [](const QString& text) {
        const QString templ = LangMessage(
            QStringLiteral("Messages"), QStringLiteral("element_not_found"),
            QStringLiteral(
                "Das Dokument wurde durchsucht. %nDas Element \"%s\" konnte nicht gefunden werden."));
        ShowMessageBox(qfFormat(templ, TFormatArgs{TFormatArg(text)}) + QStringLiteral("\r\nElement: \"") +
                           text + QLatin1Char('"'),
                       AppName, mb::OK | mb::ICONINFORMATION);
    };
    // Called for plain finds too; the count is shown only after a replace and only when the option
    // asks for it.
    findDlg->OnFoundOrReplace = [](const QString& text, int counter, bool replaceMode) {
        if (!replaceMode)
            return;
        if (!Options().Get(Opt::Editor_ShowReplaceInfo))
            return;
        ShowMessageBox(QLatin1Char('"') + text + QStringLiteral("\"\r\nwurde ") + QString::number(counter) +
                           QStringLiteral(" mal im Text gefunden und ersetzt."),
                       AppName, mb::OK | mb::ICONINFORMATION);
    };
    findDlg->OnPatternError = [](const QString& pattern, const QString& error) {
        ShowMessageBox(LangText(QStringLiteral("EditCommands"), QStringLiteral("RegexError"),
                                QStringLiteral("Ungültiger regulärer Ausdruck:")) +
                           QStringLiteral("\r\n") + pattern + QStringLiteral("\r\n") + error,
                       AppName, mb::OK | mb::ICONERROR);
    };
}

void TEditing::search(int mode) {
    TlvMemo* m = ed();
    // Replace goes on without an editor and hands the dialog a null one; finding and repeating
    // need a document.
    if (!m && mode != 2)
        return;
    findDlg->MemoControl = m;
    if (mode == 0) {
        findDlg->ReplaceForm = false;
        findDlg->ContinueSearch = false;
        // Before Execute, so that the dialog already opens with changed options.
        applyFindDefaults(findDlg);
        findDlg->Execute();
        findDlg->SetDialogCaption(QStringLiteral("Suchen ..."));
    } else if (mode == 1) {
        findDlg->ReplaceForm = false;
        // Repeating does not apply the defaults: it continues with the settings the last search
        // had.
        findDlg->FindNext();
        findDlg->SetDialogCaption(QStringLiteral("Suchen ..."));
    } else {
        findDlg->ReplaceForm = true;
        applyFindDefaults(findDlg);
        findDlg->Execute();
        findDlg->SetDialogCaption(QStringLiteral("Ersetzen ..."));
    }
}

} // namespace

// Null for a null window and as long as the editing commands have not been connected. Only direct
// children are searched.
TSynFindReplaceDlg* MainFindReplaceDlg(QWidget* mainWindow) {
    return mainWindow ? mainWindow->findChild<TSynFindReplaceDlg*>(QStringLiteral("SynFindReplaceDlg"),
                                                                   Qt::FindDirectChildrenOnly)
                      : nullptr;
}

QString WordAtCaret(TSynMemo* memo, int* from, int* to) {
    if (!memo)
        return {};
    const QString line = memo->lineText(memo->caretLine());
    const auto isWord = [](QChar c) { return TSpellChecker::IsWordChar(c) || c == u'#'; };
    // Turns the 1-based column into an index between two characters; a caret behind the end of the
    // line is taken as standing at its end.
    qsizetype a = std::clamp<qsizetype>(memo->caretColumn() - 1, 0, line.size());
    qsizetype b = a;
    // Extends to both sides of the caret. In "ab #cd e" with the caret at column 5, `a` moves from
    // 4 to 3 and `b` from 4 to 6: the word is "#cd", `from` is 4 and `to` is 7, the column behind
    // it. With no word at the caret the result is empty and both are equal.
    while (a > 0 && isWord(line.at(a - 1)))
        --a;
    while (b < line.size() && isWord(line.at(b)))
        ++b;
    if (from)
        *from = static_cast<int>(a) + 1;
    if (to)
        *to = static_cast<int>(b) + 1;
    return line.mid(a, b - a);
}

void ConnectEditingActions(TCommandHost& host) {
    // Not deleted here: the constructor makes the main window its parent. To be called once per
    // window, as each call would connect the commands again.
    auto* feature = new TEditing(host);
    feature->setObjectName(QStringLiteral("EditingFeature"));
    feature->connectAll();
}
