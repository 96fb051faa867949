/*
 * Shows the text context at the caret as rows in a property grid and writes grid edits back to the
 * text. SetParserInspector installs a status handler on an editor; each status change then passes
 * the modified marker on, checks tracking(), finds the context at the caret and fills the grid
 * from the property tables. An edit in the grid goes the other way through valueChanged and
 * applyEdit, with InspectorActive switched off so that the text change does not rebuild the grid
 * meanwhile. m_view and m_last hold the context shown and decide between a rebuild and an update
 * in place. ConnectInspectorActions creates the view and must run after the main form and its dock
 * exist.
 */
#include "mainwindow/ui/MainFormInspector.h"

#include "mainwindow/ErrorLog.h"
#include "mainwindow/ui/MainForm.h"
#include "mainwindow/ui/PropertyGrid.h"
#include "platform/commands/ShellServices.h"
#include "platform/commands/ui/CommandHost.h"
#include "platform/syn/ui/lvMemo.h"
#include "qfUnits/IniStreams.h"

#include <QAction>
#include <QCoreApplication>
#include <QDockWidget>
#include <QTimer>

using namespace Inspector;

namespace {

// A guarded pointer, so InspectorView() gives null once the view is destroyed with its form.
QPointer<TInspectorView> g_view;

TLines memoLines(TSynMemo* memo) {
    return {memo->lineCount(), [memo](int i) { return memo->lineText(i + 1); }};
}

QString expandBreaks(QString s) {
    s.replace(QLatin1String("%n"), QLatin1String("\n"));
    return s;
}

// A code error in a handler goes to the log, never to the user.
template <typename F> void guarded(const char* where, F&& f) {
    // These bodies run inside editor and grid callbacks, and Qt does not support exceptions
    // passing through its event handling, so both kinds of exception end here. Code after a
    // guarded() call therefore still runs when the body failed.
    try {
        f();
    } catch (const std::exception& e) {
        LogError(QString::fromLatin1(where) + QStringLiteral(": ") + QString::fromLocal8Bit(e.what()), false,
                 false);
    } catch (...) {
        LogError(QString::fromLatin1(where), false, false);
    }
}

} // namespace

void DefaultMemoStatusChange(TSynMemo* sender, TSynMemo::TSynStatusChanges changes) {
    // Caret and selection changes stop here. That is why the code below can call a status handler
    // with scSelection to redraw the grid without a new check for changes.
    if (!MainForm || !(changes & TSynMemo::scModified))
        return;
    guarded("DefaultMemoStatusChange()", [&] {
        if (auto* memo = qobject_cast<TlvMemo*>(sender))
            MainForm->CheckForChanges(memo);
    });
}

TInspectorView::TInspectorView(QObject* parent) : QObject(parent) {
    // The grid is created without a parent and gets its owner when the dock takes it in
    // ConnectInspectorActions. It can be destroyed before the view, hence the guarded m_grid and
    // the null tests on it.
    m_grid = new TPropertyGrid;
    connect(m_grid, &TPropertyGrid::ValueChanged, this, &TInspectorView::valueChanged);
    g_view = this;
}

TInspectorView::~TInspectorView() = default;

TIniStream* TInspectorView::cssProps() const {
    // A table set on the view wins over the main window's. The lookup is made at each call, so a
    // table that is loaded or replaced later is seen, and buildCss notices the change by comparing
    // pointers.
    return CssProperties ? CssProperties : Form ? Form->CssProperties() : nullptr;
}
TIniStream* TInspectorView::cssHelp() const {
    return CssHelp ? CssHelp : Form ? Form->CssHelp() : nullptr;
}
TIniStream* TInspectorView::xslProps() const {
    return XslProperties ? XslProperties : Form ? Form->XslProperties() : nullptr;
}
TIniStream* TInspectorView::xslHelp() const {
    return XslHelp ? XslHelp : Form ? Form->XslHelp() : nullptr;
}

TInspectorView::TView TInspectorView::ViewOfParser(int parser) {
    // The numbers are separate choices and not a bit mask: 3 gives vNone, not CSS and XSL
    // together.
    switch (parser) {
    case 1:
        return vCss;
    case 2:
        return vXsl;
    case 4:
        return vIni;
    default:
        return vNone;
    }
}

bool TInspectorView::SetParserInspector(TSynMemo* memo, int parser) {
    if (!memo)
        return false;
    // The handlers are stored in the memo, which may outlive the view; with a guarded pointer they
    // then do nothing.
    QPointer<TInspectorView> self(this);
    const TView view = ViewOfParser(parser);
    memo->setProperty("LvInspectorView", int(view));
    switch (view) {
    case vCss:
        memo->OnStatusChange = [self](TSynMemo* m, TSynMemo::TSynStatusChanges c) {
            if (self)
                self->CSSMemoStatusChange(m, c);
        };
        break;
    case vXsl:
        memo->OnStatusChange = [self](TSynMemo* m, TSynMemo::TSynStatusChanges c) {
            if (self)
                self->XSLMemoStatusChange(m, c);
        };
        break;
    case vIni:
        memo->OnStatusChange = [self](TSynMemo* m, TSynMemo::TSynStatusChanges c) {
            if (self)
                self->INIMemoStatusChange(m, c);
        };
        break;
    case vNone:
        // Without a view the modified marker must still work, so the memo keeps a handler that
        // does just that.
        memo->OnStatusChange = &DefaultMemoStatusChange;
        return false;
    }
    // A document being opened gets its parser before its text: once the opening is done, the view
    // is shown for the text that is there.
    QTimer::singleShot(0, memo, [memo, self] {
        // Another editor may have become active before the timer fires, so the test is made at
        // that time. The memo is also the timer's context object, so the call is dropped if the
        // memo is destroyed first.
        if (self && MainForm && memo == MainForm->ActiveSynMemo() && memo->OnStatusChange) {
            self->m_last.clear();
            self->m_view = vNone;
            memo->OnStatusChange(memo, TSynMemo::scSelection);
        }
    });
    return true;
}

void TInspectorView::Clear() {
    m_last.clear();
    m_cssRuleBytes.clear();
    m_view = vNone;
    if (!m_grid)
        return;
    // The rows of the CSS table stay (hidden): the next rule shows them again without a rebuild.
    if (m_cssTable && m_cssTable == cssProps() && m_cssHelpTable == cssHelp()) {
        // m_view is vNone by now, so the next rule counts as fresh in buildCss and takes the
        // branch that calls ShowContent().
        m_grid->HideContent();
        return;
    }
    // The rows are about to go, so the table pointer must go too. Otherwise buildCss would take
    // the grid's rows for those of the CSS table and rename categories that are not there.
    m_cssTable = nullptr;
    m_valueCategories.clear();
    m_grid->Clear();
}

void TInspectorView::Refresh() {
    if (!MainForm)
        return;
    // The view is rebuilt through the memo's own handler, so the parser choice and the conditions
    // of tracking() hold here as well.
    TlvMemo* memo = MainForm->ActiveSynMemo();
    m_last.clear();
    m_view = vNone;
    m_cssTable = nullptr; // F5 builds the view anew
    if (memo && memo->OnStatusChange)
        memo->OnStatusChange(memo, TSynMemo::scSelection);
}

bool TInspectorView::tracking(TSynMemo* memo) const {
    if (!MainForm || !m_grid || QCoreApplication::closingDown())
        return false;
    // valueChanged sets InspectorActive to false during a write-back, which makes the handlers
    // stop here while the text is being changed.
    if (!MainForm->InspectorActive || !MainForm->UseInspector)
        return false;
    if (QDockWidget* dock = MainForm->InspectorPanel(); dock && dock->isHidden())
        return false;
    // A status change in a background editor must not replace the context of the one in front.
    return memo && memo == MainForm->ActiveSynMemo();
}

// ---- CSS ------------------------------------------------------------------------------------------------

void TInspectorView::CSSMemoStatusChange(TSynMemo* memo, TSynMemo::TSynStatusChanges changes) {
    // The marker comes before the tracking test, so it also works while the inspector is off or
    // hidden.
    DefaultMemoStatusChange(memo, changes);
    if (!tracking(memo))
        return;
    guarded("CSSMemoStatusChange().",
            [&] { UpdateCssAt(memo, memo->SendScintilla(QsciScintillaBase::SCI_GETCURRENTPOS)); });
}

void TInspectorView::UpdateCssAt(TSynMemo* memo, qsizetype caret) {
    using B = QsciScintillaBase;
    const qsizetype length = memo->SendScintilla(B::SCI_GETLENGTH);
    // Windows of the buffer in place: the editor moves its gap only when it lies inside one.
    const auto read = [memo](qsizetype from, qsizetype count) {
        if (count <= 0)
            return QByteArrayView();
        // The returned view points into the editor's memory. It holds only until the text changes
        // or another range request moves the gap, so the bytes are copied before they are kept.
        const auto* p = reinterpret_cast<const char*>(memo->SendScintilla(
            B::SCI_GETRANGEPOINTER, static_cast<unsigned long>(from), static_cast<long>(count)));
        return p ? QByteArrayView(p, count) : QByteArrayView();
    };
    const TCssRuleSpan span = CssRuleSpanOf(length, caret, read);
    if (span.state != TCssRuleSpan::Found) {
        // Outside a rule, the grid is emptied once and later caret moves cost nothing, because
        // Clear() leaves both values at rest.
        if (m_view != vNone || !m_last.isEmpty())
            Clear();
        return;
    }
    const QByteArrayView bytes = read(span.start, span.end - span.start);
    // The bytes alone are not enough: they stay behind when an XSL or INI view takes over, so
    // m_view must also say that the CSS view is shown.
    if (m_view == vCss && bytes == QByteArrayView(m_cssRuleBytes))
        return; // the same rule as shown
    m_cssRuleBytes = bytes.toByteArray();
    const TCssRule rule = CssRuleOfSpan(m_cssRuleBytes, span.caretLine);
    // A rule without declarations, such as "p { }", empties the grid just as a place outside any
    // rule does.
    if (!rule.found || rule.body.trimmed().isEmpty()) {
        Clear();
        return;
    }
    buildCss(rule.selector, rule.body);
}

void TInspectorView::buildCss(const QString& selector, const QString& body) {
    TPropertyGrid& g = *m_grid;
    g.BeginUpdate();
    const bool fresh = m_view != vCss || selector != m_last;
    QHash<QString, QString> values;
    // If a property is given twice, the later pair replaces the earlier. The names are looked up
    // below in a table of lower-case keys, so they have to arrive in lower case.
    for (const auto& d : CssDeclarations(body))
        values.insert(d.first, d.second);
    TIniStream* props = cssProps();
    if (fresh && m_cssTable && m_cssTable == props && m_cssHelpTable == cssHelp() &&
        g.Model().rowCount() > 0) {
        // The rows of the table are there: a new selector only renames the first and last category.
        g.ShowContent();
        // The categories are the model's top rows in the order they were added: the selector, the
        // groups, then the closing line. With three groups there are five rows and the last is row
        // 4.
        const int last = int(g.Model().rowCount()) - 1;
        g.SetCategoryCaption(0, QStringLiteral("  ") + selector);
        g.SetCategoryCaption(last, QStringLiteral("/") + selector);
        g.SetCategoryExpanded(0, false);
        g.SetCategoryExpanded(last, false);
    } else if (fresh) {
        g.Clear();
        m_valueCategories.clear();
        m_cssSlots.clear();
        m_cssSlotsByName.clear();
        g.AddCategory(QStringLiteral("  ") + selector, false);
        QStringList groups;
        TIniStream* help = cssHelp();
        if (props)
            props->ReadSections(groups);
        for (int gi = 0; gi < groups.size(); ++gi) {
            QStringList keys;
            props->ReadSection(groups.at(gi), keys);
            const int cat = g.AddCategory(groups.at(gi), false);
            m_valueCategories << cat;
            for (const QString& key : keys) {
                const QString table = props->ReadString(groups.at(gi), key, QString());
                // A table entry that yields choices makes a drop-down row; one that yields none
                // makes a plain text row.
                const QStringList list = ValueList(table);
                const QString text = help ? help->ReadString(groups.at(gi), key, QString()) : QString();
                g.AddItem(cat, key, QString(), list.isEmpty() ? TPropertyGrid::itText : TPropertyGrid::itList,
                          key + QStringLiteral(":\n") + expandBreaks(text), list);
                // The size before the append is the index of the slot appended next, so this line
                // must stay ahead of it: the first key gets slot 0. The same name in two groups
                // collects two slots.
                m_cssSlotsByName[key.toLower()] << int(m_cssSlots.size());
                m_cssSlots.append({cat, key, gi});
            }
        }
        g.AddCategory(QStringLiteral("/") + selector, false);
        // The old numbers index the slot list just rebuilt, and would now point to other rows or
        // past its end.
        m_cssFilled.clear();
        m_cssTable = props;
        m_cssHelpTable = help;
    }
    // Only the items that held a value or get one now are touched.
    QList<int> filled;
    // A property missing from the table has no slot and is not shown; one listed in two groups
    // fills both rows. Empty values are left out, so their rows count as unfilled.
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        for (int slot : m_cssSlotsByName.value(it.key()))
            if (!it.value().isEmpty())
                filled << slot;
    // When the rows are reused for another selector, m_cssFilled still lists the rows of the rule
    // before, and this is where their values are wiped.
    for (int slot : std::as_const(m_cssFilled))
        if (!filled.contains(slot))
            g.SetValue(m_cssSlots.at(slot).category, m_cssSlots.at(slot).key, QString());
    QList<bool> groupHasValue(m_valueCategories.size(), false);
    for (int slot : std::as_const(filled)) {
        const TCssSlot& s = m_cssSlots.at(slot);
        g.SetValue(s.category, s.key, values.value(s.key.toLower()));
        groupHasValue[s.group] = true;
    }
    m_cssFilled = filled;
    // While the user works in the grid all groups stay open. Otherwise emptying the last value of
    // a group would fold it away under the cursor.
    const bool focus = g.hasFocus();
    for (int gi = 0; gi < m_valueCategories.size(); ++gi)
        g.SetCategoryExpanded(m_valueCategories.at(gi), groupHasValue.at(gi) || focus);
    m_view = vCss;
    m_last = selector;
    g.EndUpdate();
}

// ---- XSL ------------------------------------------------------------------------------------------------

void TInspectorView::XSLMemoStatusChange(TSynMemo* memo, TSynMemo::TSynStatusChanges changes) {
    DefaultMemoStatusChange(memo, changes);
    if (!tracking(memo))
        return;
    guarded("XSLMemoStatusChange()", [&] {
        // Only the caret's own line is searched. The memo's column counts from 1 and the search
        // from 0, so column 1 becomes offset 0.
        const QString line = memo->lineText(memo->caretLine());
        const QString tag = XslTagAt(line, memo->caretColumn() - 1);
        if (!XslIsContext(tag)) {
            Clear();
            return;
        }
        // m_last holds the whole tag text, so a changed attribute counts as a new context and
        // rebuilds the rows.
        if (m_view == vXsl && tag == m_last)
            return;
        buildXsl(tag);
    });
}

void TInspectorView::buildXsl(const QString& tag) {
    TPropertyGrid& g = *m_grid;
    g.BeginUpdate();
    g.Clear();
    m_cssTable = nullptr;
    m_view = vXsl;
    // Set even if the element has no section in the table: the grid then stays empty, and the same
    // tag is not looked up again at each caret move.
    m_last = tag;
    const QString element = XslElementName(tag);
    // A closing tag has no attributes to edit and shows just a caption with a slash.
    if (tag.contains(QLatin1String("/xsl")) || tag.startsWith(QLatin1String("</"))) {
        g.AddCategory(QStringLiteral("/") + element, false);
    } else if (TIniStream* props = xslProps(); props && props->SectionExists(element)) {
        TIniStream* helpTable = xslHelp();
        QHash<QString, QString> attrs;
        // The grid shows the plain characters, not the escaped form in the text. The rows below
        // follow the table's keys, so an attribute the table lacks is not shown.
        for (const auto& a : XslAttributes(tag))
            attrs.insert(a.first, XslUnescape(a.second));
        QStringList keys;
        props->ReadSection(element, keys);
        const int cat = g.AddCategory(element, false);
        for (const QString& key : keys) {
            // The part before the first bar is the type, so "integer|x" gives "integer".
            const QString type = props->ReadString(element, key, QString()).section(u'|', 0, 0).trimmed();
            QString help = helpTable ? helpTable->ReadString(element, key, QString()) : QString();
            if (help.isEmpty())
                help = key;
            const QString desc = u'"' + key + QStringLiteral("\" - ") + expandBreaks(help);
            const QString value = attrs.value(key);
            // The lower-case copy is for comparing with the known type names. Any other entry is
            // itself the list of choices, so ValueList gets it as written.
            const QString t = type.toLower();
            if (t == QLatin1String("boolean"))
                g.AddItem(cat, key,
                          value == QLatin1String("yes") ? QStringLiteral("yes") : QStringLiteral("no"),
                          TPropertyGrid::itBoolean, desc);
            else if (t == QLatin1String("integer"))
                g.AddItem(cat, key, value, TPropertyGrid::itInteger, desc);
            else if (t == QLatin1String("double") || t == QLatin1String("float"))
                g.AddItem(cat, key, value, TPropertyGrid::itFloat, desc);
            else if (t == QLatin1String("string") || t == QLatin1String("char"))
                g.AddItem(cat, key, value, TPropertyGrid::itText, desc);
            else
                g.AddItem(cat, key, value, TPropertyGrid::itList, desc, ValueList(type));
        }
        g.SetCategoryExpanded(cat, !keys.isEmpty());
    }
    g.EndUpdate();
}

// ---- INI ------------------------------------------------------------------------------------------------

void TInspectorView::INIMemoStatusChange(TSynMemo* memo, TSynMemo::TSynStatusChanges changes) {
    DefaultMemoStatusChange(memo, changes);
    if (!tracking(memo))
        return;
    guarded("INIMemoStatusChange()", [&] {
        QString section;
        const int header = IniSectionAt(memoLines(memo), memo->caretLine() - 1, &section);
        if (header < 0) {
            Clear();
            return;
        }
        // There is no early return for an unchanged section: its values may have changed, and
        // buildIni then updates the rows without clearing the grid.
        buildIni(memo, header, section);
    });
}

void TInspectorView::buildIni(TSynMemo* memo, int headerLine, const QString& section) {
    TPropertyGrid& g = *m_grid;
    g.BeginUpdate();
    const bool fresh = m_view != vIni || section != m_last;
    const QList<TIniEntry> entries = IniEntries(memoLines(memo), headerLine);
    if (fresh) {
        g.Clear();
        m_cssTable = nullptr;
        const int cat = g.AddCategory(section, true);
        for (const TIniEntry& e : entries)
            g.AddItem(cat, e.name, e.value, TPropertyGrid::itText,
                      u'[' + section + QStringLiteral("]\n -> ") + e.name);
        g.SetCategoryExpanded(cat, true);
        g.AddCategory(QStringLiteral("/") + section, false);
    } else {
        // SetValue returns false for a name that has no row yet, as after typing a new key. The
        // row is then added to category 0, which is the section because it was added first.
        for (const TIniEntry& e : entries)
            if (!g.SetValue(0, e.name, e.value))
                g.AddItem(0, e.name, e.value, TPropertyGrid::itText,
                          u'[' + section + QStringLiteral("]\n -> ") + e.name);
    }
    m_view = vIni;
    m_last = section;
    g.EndUpdate();
}

// ---- Write-back -------------------------------------------------------------------------------------------

void TInspectorView::applyEdit(TSynMemo* memo, const TLineEdit& edit) {
    if (edit.kind == TLineEdit::None || memo->isReadOnly())
        return;
    const int line = memo->caretLine();
    const int col = memo->caretColumn();
    const int l = edit.line + 1; // the memo counts from 1
    // The removal and the new text form one undo step, so a single undo takes back one edit in the
    // grid.
    memo->beginUndoAction();
    memo->beginUpdate();
    switch (edit.kind) {
    case TLineEdit::Replace:
        // The selection ends one column past the last character and leaves the line break alone:
        // "abc" is selected from column 1 to 4.
        memo->selectRange(l, 1, l, int(memo->lineText(l).size()) + 1);
        memo->replaceSelectedText(edit.text);
        break;
    case TLineEdit::Remove:
        if (l < memo->lineCount())
            memo->selectRange(l, 1, l + 1, 1);
        else if (l > 1)
            memo->selectRange(l - 1, int(memo->lineText(l - 1).size()) + 1, l,
                              int(memo->lineText(l).size()) + 1);
        else
            memo->selectRange(l, 1, l, int(memo->lineText(l).size()) + 1);
        memo->removeSelectedText();
        break;
    case TLineEdit::Insert:
        // The selection is empty, so nothing is replaced and the line that was here moves down by
        // one.
        memo->selectRange(l, 1, l, 1);
        memo->replaceSelectedText(edit.text + QStringLiteral("\n"));
        break;
    case TLineEdit::None:
        break;
    }
    // The caret stays on its line (which moves with an inserted or removed line above it).
    int newLine = line;
    if (edit.kind == TLineEdit::Insert && edit.line < line)
        ++newLine;
    else if (edit.kind == TLineEdit::Remove && edit.line + 1 < line)
        --newLine;
    // Removing the last line while the caret is on it leaves a number past the end: 3 becomes 2
    // when two lines remain. The column is then cut to the length of the new line.
    newLine = std::clamp(newLine, 1, std::max(1, memo->lineCount()));
    memo->setCaret(newLine, std::min(col, int(memo->lineText(newLine).size()) + 1));
    memo->endUpdate();
    memo->endUndoAction();
}

void TInspectorView::valueChanged(const QString&, const QString& name, const QString& value) {
    if (!MainForm || QCoreApplication::closingDown())
        return;
    TlvMemo* memo = MainForm->ActiveSynMemo();
    if (!memo)
        return;
    // The old state is kept and put back below, so an inspector that was inactive is not switched
    // on by an edit.
    const bool wasTracking = MainForm->InspectorActive;
    MainForm->InspectorActive = false;
    m_grid->SetReadOnly(true);
    guarded("InspectorDataValueChanged()", [&] {
        switch (m_view) {
        case vCss:
            // The caret line chooses the rule that is written to, not the selector remembered in
            // m_last.
            applyEdit(memo, CssWriteBack(memoLines(memo), memo->caretLine() - 1, name, value));
            break;
        case vXsl: {
            const int line = memo->caretLine();
            const TXslEdit x = XslWriteBack(memo->lineText(line), memo->caretColumn() - 1, name, value);
            if (!x.ok)
                break;
            TLineEdit e;
            e.kind = TLineEdit::Replace;
            e.line = line - 1;
            e.text = x.line;
            applyEdit(memo, e);
            // The caret goes into the tag, so the view keeps showing it.
            memo->setCaret(line, x.tagStart + 2);
            // With the new tag text remembered, the next caret move finds it already shown and
            // does not rebuild the rows. This is why the XSL view needs no queued refresh below.
            m_last = x.tag;
            break;
        }
        case vIni: {
            const TLines lines = memoLines(memo);
            const int header = IniSectionAt(lines, memo->caretLine() - 1, nullptr);
            applyEdit(memo, IniWriteBack(lines, header, name, value));
            break;
        }
        case vNone:
            break;
        }
    });
    // Reached after a failed write-back too, since guarded() lets no exception out; otherwise the
    // grid would stay locked and the inspector inactive.
    m_grid->SetReadOnly(false);
    MainForm->InspectorActive = wasTracking;
    // The values shown follow the text now written (the same context: no rebuild).
    if (m_view == vCss || m_view == vIni)
        QMetaObject::invokeMethod(
            this,
            [this, m = QPointer<TlvMemo>(memo)] {
                // This runs after the grid has finished its own signal, so its rows do not change
                // underneath it. The editor may have been closed or left in the meantime, hence
                // the tests.
                if (m && MainForm && m == MainForm->ActiveSynMemo() && m->OnStatusChange)
                    m->OnStatusChange(m, TSynMemo::scSelection);
            },
            Qt::QueuedConnection);
}

// ---- Wiring ---------------------------------------------------------------------------------------------

TInspectorView* InspectorView() {
    return g_view;
}

void ConnectInspectorActions(LorvinCommands::TCommandHost& host) {
    auto* form = qobject_cast<TMainForm*>(host.Window());
    if (!form)
        return;
    auto* view = new TInspectorView(form);
    view->Form = form;
    if (QDockWidget* dock = form->InspectorPanel()) {
        // Read before setWidget, because afterwards the dock returns the new grid.
        QWidget* old = dock->widget();
        dock->setWidget(view->Grid());
        if (old)
            old->deleteLater();
    }
    // The shell reaches the inspector through its service: the parser choice, F5 and emptying.
    class TInspectorService : public LorvinCommands::IInspector {
    public:
        explicit TInspectorService(TInspectorView* v) : m_view(v) {}
        void Refresh() override {
            if (m_view)
                m_view->Refresh();
        }
        bool SetParser(TlvMemo* memo, int parser) override {
            return m_view && m_view->SetParserInspector(memo, parser);
        }
        void Clear() override {
            if (m_view)
                m_view->Clear();
        }

    private:
        // The host keeps the service and may hold it longer than the view lives; the calls then do
        // nothing and SetParser returns false.
        QPointer<TInspectorView> m_view;
    };
    host.Services().Provide<LorvinCommands::IInspector>(std::make_shared<TInspectorService>(view));
    QPointer<TInspectorView> v(view);
    if (QAction* a = host.Action("mm_Options_UseInspector"))
        QObject::connect(a, &QAction::toggled, view, [v](bool on) {
            if (!v || !MainForm)
                return;
            // The panel has to be shown before Refresh(), because tracking() turns down a hidden
            // dock and the grid would stay as it was.
            if (QDockWidget* dock = MainForm->InspectorPanel())
                dock->setVisible(on);
            if (on)
                v->Refresh();
            else
                v->Clear();
        });
    // The panel's own close button takes the menu's check mark with it (a panel hidden only with
    // its window, or tabbed away, keeps it).
    if (QDockWidget* dock = form->InspectorPanel(); dock && host.Action("mm_Options_UseInspector"))
        QObject::connect(dock, &QDockWidget::visibilityChanged, view,
                         [dock, a = QPointer<QAction>(host.Action("mm_Options_UseInspector"))](bool visible) {
                             // Unchecking runs the toggled handler above, which hides the already
                             // hidden panel and clears the view. It ends there, since the action
                             // is then unchecked and fails this test.
                             if (!visible && a && dock->isHidden() && a->isChecked() &&
                                 !QCoreApplication::closingDown())
                                 a->setChecked(false);
                         });
}
