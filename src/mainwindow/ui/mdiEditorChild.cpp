/*
 * Answers, for an MDI window, what kind of document it is and which TDocument objects it shows,
 * and implements the window that holds a single memo. Text windows contribute the info set of
 * their memo, while projects, pictures and browser pages get a TDocument created on demand as a
 * child of the window. In the single editor window, closing runs from closeEvent through
 * FormCloseQuery to FormClose, and the destructor calls FormClose itself when that path was not
 * taken. The global MainForm and DMLorvin are tested before use, because windows can outlive them
 * during shutdown.
 */
#include "mainwindow/ui/mdiEditorChild.h"

#include "mainwindow/AppGlobals.h"
#include "mainwindow/ErrorLog.h"
#include "mainwindow/Messages.h"
#include "mainwindow/ui/DMLorvin.h"
#include "mainwindow/ui/MainForm.h"
#include "mainwindow/ui/mdiBrowserChild.h"
#include "mainwindow/ui/mdiPictureChild.h"
#include "mainwindow/ui/mdiProjectChild.h"
#include "platform/syn/ui/lvMemo.h"

#include <QAction>
#include <QCloseEvent>
#include <QCoreApplication>

TMDIEditorChild::TMDIEditorChild(QWidget* parent) : QMdiSubWindow(parent) {
    setAttribute(Qt::WA_DeleteOnClose);
}

TMDIEditorChild::~TMDIEditorChild() = default;

QString TMDIEditorChild::getFileName() const {
    const TlvMemo* memo = getEditor();
    return memo ? memo->InfoSet().FileName() : QString();
}

TDocumentKind DocumentKindOfWindow(const QMdiSubWindow* window) {
    if (!window)
        return TDocumentKind::None;
    // The class checks come first, so an editor window answers through its virtual Kind() and the
    // content's property is read only for windows of none of these classes.
    if (const auto* e = qobject_cast<const TMDIEditorChild*>(window))
        return e->Kind();
    if (qobject_cast<const TMDIPictureChild*>(window))
        return TDocumentKind::Picture;
    if (qobject_cast<const TMDIBrowserChild*>(window))
        return TDocumentKind::Browser;
    // Windows made elsewhere say what they are through their content's property.
    const QWidget* c = window->widget();
    return c ? DocumentKindFromName(c->property("DocumentKind").toString()) : TDocumentKind::None;
}

TDocument* WindowDocument(QMdiSubWindow* window) {
    if (!window)
        return nullptr;
    // The object name is the look-up key: a second call finds the child made by the first instead
    // of adding another. The search is limited to direct children, so a document nested deeper in
    // the content is not picked up.
    auto* doc = window->findChild<TDocument*>(QStringLiteral("WindowDocument"), Qt::FindDirectChildrenOnly);
    if (!doc) {
        doc = new TDocument(window);
        doc->setObjectName(QStringLiteral("WindowDocument"));
        // Kind and view are set only on creation; file name and modified state are left to the
        // caller, which DocumentsOfWindow refreshes on each call.
        doc->SetKind(DocumentKindOfWindow(window));
        doc->SetView(window, window);
    }
    return doc;
}

QList<TDocument*> DocumentsOfWindow(QMdiSubWindow* window) {
    QList<TDocument*> docs;
    if (!window)
        return docs;
    auto text = [&docs, window](TlvMemo* memo) {
        if (!memo)
            return;
        // The view is set again on each call, so the info set names the window the memo was found
        // in.
        memo->InfoSet().SetView(memo, window);
        docs.append(&memo->InfoSet());
    };
    // Projects are tested before TMDIEditorChild, whose branch would add just the active memo. A
    // project with two editors yields three entries: both memos, then the project's own document.
    if (auto* project = qobject_cast<TMDIProjectChild*>(window)) {
        for (TlvMemo* memo : project->Editors())
            text(memo);
        // File name and modified state are copied from the project now; later changes to the
        // project show up here only after another call.
        TDocument* own = WindowDocument(window);
        own->SetFileName(project->Project().FileName());
        own->SetModified(project->Project().Modified());
        docs.append(own);
    } else if (auto* e = qobject_cast<TMDIEditorChild*>(window)) {
        text(e->getEditor());
    } else if (auto* p = qobject_cast<TMDIPictureChild*>(window)) {
        TDocument* own = WindowDocument(window);
        own->SetFileName(p->FileName());
        docs.append(own);
    } else if (QWidget* c = window->widget();
               c && qobject_cast<TlvMemo*>(c->property("DocumentEditor").value<QObject*>())) {
        // Script and console windows made by their features name their editor.
        auto* memo = qobject_cast<TlvMemo*>(c->property("DocumentEditor").value<QObject*>());
        memo->InfoSet().SetKind(DocumentKindOfWindow(window));
        text(memo);
    } else if (DocumentKindOfWindow(window) != TDocumentKind::None) {
        docs.append(WindowDocument(window));
    }
    return docs;
}

// ---- Single editor window -------------------------------------------------------------------------

TMDISingleChild::TMDISingleChild(QWidget* parent) : TMDIEditorChild(parent) {
    setObjectName(QStringLiteral("MDISingleChild"));
    resize(685, 480);
    m_memo = new TlvMemo;
    m_memo->setObjectName(QStringLiteral("lvMemo"));
    // The virtual Kind() already resolves to this class here, since the base constructor has
    // finished; a class derived further would still get Editor at this point.
    m_memo->setProperty("DocumentKind", DocumentKind());
    m_memo->InfoSet().SetKind(Kind());
    m_memo->setFont(QFont(QStringLiteral("Courier New")));
    // No right-edge line: the editor settings decide about it later.
    m_memo->setEdgeMode(QsciScintilla::EdgeNone);
    // The window becomes the memo's parent and deletes it along with itself.
    setWidget(m_memo);
    // The low-resources handler and the caption marker read the window's modified state.
    connect(m_memo, &TSynMemo::statusChange, this, [this](TSynMemo::TSynStatusChanges c) {
        if (c & TSynMemo::scModified) {
            setWindowModified(m_memo->isModified());
            if (MainForm)
                MainForm->CheckForChanges(m_memo);
        }
    });
}

TMDISingleChild::~TMDISingleChild() {
    // A window destroyed without a close event (the main window going away) still gives its number back.
    if (!m_closed)
        FormClose();
}

void TMDISingleChild::FormActivate() {
    if (QCoreApplication::closingDown() || !MainForm)
        return;
    try {
        MainForm->SetActiveSynMemo(m_memo, false);
        if (m_memo->OnStatusChange)
            m_memo->OnStatusChange(m_memo, TSynMemo::scSelection);
    } catch (...) {
        ReportCurrentException(QStringLiteral("Error in \"TMDISingleChild.FormActivate( )\"."), this, false);
    }
}

bool TMDISingleChild::FormCloseQuery() {
    try {
        if (!m_memo->isModified())
            return true;
        const QString text =
            LangMessage(QStringLiteral("Messages"), QStringLiteral("confirm_save"),
                        QStringLiteral("Die Datei \"%s\" wurde geändert. %nÄnderungen Speichern ?"))
                .replace(QLatin1String("%s"), getFileName());
        // Any answer other than Cancel or Yes closes the window and drops the changes.
        switch (ShowMessageBox(text, AppName, mb::YESNOCANCEL | mb::ICONQUESTION)) {
        case IDCANCEL:
            return false;
        case IDYES:
            if (MainForm)
                MainForm->SaveMemo(m_memo);
            // A save that failed or was cancelled leaves the text modified; closing now would lose it.
            return !m_memo->isModified();
        default:
            return true;
        }
    } catch (...) {
        return true;
    }
}

void TMDISingleChild::FormClose() {
    if (m_closed)
        return;
    // Set before the work, so the destructor that follows an ordinary close does not release the
    // number twice, even if a step below throws.
    m_closed = true;
    try {
        if (DMLorvin)
            DMLorvin->ReleaseUntitledNumber(m_memo);
        // Cleared only when this memo is the current one; closing a background window must leave
        // the editor in front active.
        if (MainForm && MainForm->ActiveSynMemo() == m_memo)
            MainForm->SetActiveSynMemo(nullptr, false);
    } catch (...) {
        ReportCurrentException(QStringLiteral("Error in \"TMDISingleChild.FormClose( )\"."), this, false);
    }
}

void TMDISingleChild::closeEvent(QCloseEvent* e) {
    // The query has to come before FormClose, which cannot be undone: after Cancel the window
    // stays open with its number and its place as current editor intact.
    if (!FormCloseQuery()) {
        e->ignore();
        return;
    }
    FormClose();
    QMdiSubWindow::closeEvent(e);
}
