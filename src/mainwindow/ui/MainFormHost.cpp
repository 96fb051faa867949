#include "mainwindow/ui/MainFormHost.h"

#include "mainwindow/ui/MainForm.h"
#include "mainwindow/ui/mdiEditorChild.h"
#include "mainwindow/ui/mdiProjectChild.h"
#include "platform/syn/ui/lvMemo.h"

#include <QAction>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QTabWidget>
#include <QTimer>

TMainFormHost::TMainFormHost(TMainForm* form) : m_form(form) {
    QObject::connect(&m_documents, &TDocumentList::currentChanged, &m_documents,
                     [this](TDocument* document) { followCurrent(document); });
}

TMainFormHost::~TMainFormHost() = default;

void TMainFormHost::Connect(LorvinCommands::TCommandName name, std::function<void()> handler) {
    QAction* a = Action(name);
    if (!a) {
        // The name is in the table but its object was not built: a fault of the command surface.
        qFatal("command %s has no action to connect to", name.c_str());
    }
    QObject::connect(a, &QAction::triggered, m_form.data(), [handler = std::move(handler)] { handler(); });
    MarkCommandHandled(a);
    if (m_form)
        m_form->RequestActionUpdate();
}

void TMainFormHost::ConnectPopup(LorvinCommands::TCommandName menu, std::function<void()> handler) {
    QMenu* m = Menu(menu);
    if (!m)
        qFatal("menu %s does not exist", menu.c_str());
    QObject::connect(m, &QMenu::aboutToShow, m_form.data(), [handler = std::move(handler)] { handler(); });
}

QAction* TMainFormHost::Action(LorvinCommands::TCommandName name) const {
    return m_form ? m_form->Commands().action(QLatin1String(name.view().data(), name.view().size()))
                  : nullptr;
}

QMenu* TMainFormHost::Menu(LorvinCommands::TCommandName name) const {
    return m_form ? m_form->Commands().menu(QLatin1String(name.view().data(), name.view().size())) : nullptr;
}

void TMainFormHost::ProvideFact(LorvinCommands::TFact fact, std::function<bool()> provider) {
    const auto i = static_cast<size_t>(fact);
    if (i < m_facts.size())
        m_facts[i] = std::move(provider);
    if (m_form)
        m_form->RequestActionUpdate();
}

bool TMainFormHost::Fact(LorvinCommands::TFact fact) const {
    const auto i = static_cast<size_t>(fact);
    return i < m_facts.size() && m_facts[i] && m_facts[i]();
}

void TMainFormHost::UpdateCommands() {
    // A fact changed: the rules are evaluated at once, so the change shows before the next input.
    if (m_form)
        m_form->UpdateCommandStates();
}

TDocumentList& TMainFormHost::Documents() {
    // The area changes its stacking order by itself (activation, a window sent back), so the list
    // takes it over whenever it is asked; a window put into the area directly is reported here, and
    // the documents of a closed window (destroyed only later) leave at once.
    if (m_form && m_form->MDIClient()) {
        QList<QObject*> windows;
        for (QMdiSubWindow* w : m_form->MDIClient()->subWindowList(QMdiArea::StackingOrder)) {
            windows.append(w);
            if (m_documents.DocumentsOf(w).isEmpty())
                for (TDocument* doc : DocumentsOfWindow(w))
                    m_documents.Add(doc);
        }
        for (TDocument* doc : m_documents.Documents())
            if (!windows.contains(doc->Window()))
                m_documents.Remove(doc);
        m_documents.ArrangeByWindows(windows);
    }
    return m_documents;
}

QWidget* TMainFormHost::Window() const {
    return m_form;
}

bool TMainFormHost::ConfirmEncoding(TlvMemo* memo, const QString& name) {
    return m_form && memo && m_form->ConfirmEncoding(memo, name);
}

TlvMemo* TMainFormHost::CurrentEditor() const {
    return m_form ? m_form->ActiveSynMemo() : nullptr;
}

QList<TlvMemo*> TMainFormHost::Editors() const {
    QList<TlvMemo*> result;
    if (!m_form)
        return result;
    // Back to front, the active window last: the text documents of editor and project windows.
    for (TDocument* doc : const_cast<TMainFormHost*>(this)->Documents().Documents()) {
        if (doc->Kind() != TDocumentKind::Editor && doc->Kind() != TDocumentKind::Project)
            continue;
        if (auto* memo = qobject_cast<TlvMemo*>(doc->View()))
            result.append(memo);
    }
    return result;
}

bool TMainFormHost::OpenFile(const QString& path) {
    return m_form && m_form->OpenAnyFile(path);
}

TlvMemo* TMainFormHost::OpenFileAt(const QString& path, int line, int column) {
    if (!m_form)
        return nullptr;
    TMainForm::TFoundFile found = m_form->FindOpenFile(path);
    if (!found.found) {
        if (!m_form->NewEditorChild(path))
            return nullptr;
        found = m_form->FindOpenFile(path);
    }
    if (!found.found || !found.window)
        return nullptr;
    m_form->MDIClient()->setActiveSubWindow(found.window);
    TlvMemo* memo = nullptr;
    if (auto* project = qobject_cast<TMDIProjectChild*>(found.window)) {
        if (found.pageIndex >= 0)
            project->MDIPageControl()->setCurrentIndex(found.pageIndex);
        memo = project->getEditor();
    } else if (auto* e = qobject_cast<TMDIEditorChild*>(found.window)) {
        memo = e->getEditor();
    }
    if (memo && line > 0) {
        memo->setCursorPosition(line - 1, column > 0 ? column - 1 : 0);
        memo->ensureLineVisible(line - 1);
        FocusEditor(memo);
    }
    return memo;
}

TlvMemo* TMainFormHost::NewDocument(const QString& text, const QString& suggestedName, int highlighter) {
    if (!m_form)
        return nullptr;
    TMDISingleChild* child = m_form->NewUntitledEditor();
    if (!child)
        return nullptr;
    TlvMemo* memo = child->lvMemo();
    // The new document starts with its text and an empty undo history.
    memo->loadText(text);
    memo->setModified(false);
    memo->InfoSet().SetModified(false);
    memo->InfoSet().SetSuggestedName(suggestedName);
    if (highlighter < 0) {
        const TMainForm::THighlighterChoice choice = TMainForm::ChooseHighlighterParser(suggestedName);
        m_form->SetHighlighter(memo, choice.highlighter);
        m_form->SetParser(memo, choice.parser);
    } else {
        m_form->SetHighlighter(memo, highlighter);
    }
    m_form->CheckForChanges(memo);
    return memo;
}

void TMainFormHost::AddDocumentWindow(QMdiSubWindow* window) {
    if (m_form)
        m_form->AddDocumentWindow(window);
}

void TMainFormHost::WatchCurrentDocument(std::function<void(TlvMemo*)> handler) {
    m_documentWatchers.push_back(std::move(handler));
}

namespace {
// The editor of a text document (its view), or null for any other document.
TlvMemo* editorOf(TDocument* document) {
    return document ? qobject_cast<TlvMemo*>(document->View()) : nullptr;
}
} // namespace

void TMainFormHost::followCurrent(TDocument* document) {
    QObject::disconnect(m_currentName);
    if (document) {
        // Save As gives the current document another name, and with it another preview.
        m_currentName = QObject::connect(document, &TDocument::fileNameChanged, &m_documents,
                                         [this, document] { noteCurrentDocument(editorOf(document)); });
    }
    noteCurrentDocument(editorOf(document));
}

void TMainFormHost::noteCurrentDocument(TlvMemo* memo) {
    if (!m_form)
        return;
    const QString name = memo ? memo->InfoSet().FileName() : QString();
    if (m_documentNoted && memo == m_lastDocument.data() && name == m_lastDocumentName)
        return;
    m_documentNoted = true;
    m_lastDocument = memo;
    m_lastDocumentName = name;
    for (const auto& watcher : m_documentWatchers)
        watcher(memo);
}
