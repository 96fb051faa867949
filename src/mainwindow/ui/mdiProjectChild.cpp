/*
 * Keeps the editors of a project on tabs behind a fixed preview tab at index 0. CreatePage ties a
 * sheet to its editor through one number, and lookups go from the sheet's tag to the editor's name
 * and on to m_editors. Tab changes and window activation both end in MDIPageControlChange, which
 * tells the main window which editor is current. Modified flags flow from the editors and the
 * project model into the captions through UpdateModifiedMarkers. Closing first asks about unsaved
 * work in FormCloseQuery and then releases the window's resources once in FormClose.
 */
#include "mainwindow/ui/mdiProjectChild.h"

#include "mainwindow/AppGlobals.h"
#include "mainwindow/ErrorLog.h"
#include "mainwindow/Messages.h"
#include "mainwindow/ui/DMLorvin.h"
#include "mainwindow/ui/MainForm.h"
#include "mainwindow/ui/MainFormDocuments.h"
#include "mainwindow/ui/WebEngineHost.h"
#include "platform/syn/ui/lvMemo.h"

#include <QAction>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QFileInfo>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// CreatePage writes this property and ProjectPageTag reads it, so both must use the same name.
const char* const kTagProperty = "Tag";
const QString kMarker = QStringLiteral(" *");

} // namespace

int ProjectPageTag(const QWidget* sheet) {
    if (!sheet)
        return -1;
    // A missing property converts to 0, which could pass for a real page number; `ok` tells the
    // two apart, so an untagged sheet such as the preview gives -1.
    bool ok = false;
    const int tag = sheet->property(kTagProperty).toInt(&ok);
    return ok ? tag : -1;
}

TMDIProjectChild::TMDIProjectChild(QWidget* parent) : TMDIEditorChild(parent) {
    setObjectName(QStringLiteral("MDIProjectChild"));
    resize(685, 480);
    m_pages = new QTabWidget;
    m_pages->setObjectName(QStringLiteral("MDIPageControl"));
    m_pages->setProperty("DocumentKind", DocumentKind());
    m_pages->setFocusPolicy(Qt::NoFocus);
    m_pages->setDocumentMode(true);

    // The preview page: an empty browser until a page is previewed in it.
    m_sheetPrev = new QWidget;
    m_sheetPrev->setObjectName(QStringLiteral("Sheet_Prev"));
    auto* layout = new QVBoxLayout(m_sheetPrev);
    layout->setContentsMargins(0, 0, 0, 0);
    m_browser = NewWebView(m_sheetPrev);
    m_browser->setObjectName(QStringLiteral("PreviewBrowser"));
    layout->addWidget(m_browser);
    m_pages->addTab(m_sheetPrev, QStringLiteral("Vorschau"));
    setWidget(m_pages);

    // Connected after the preview tab is added, because adding the first tab makes it current and
    // would call the handler while the window is still being built.
    connect(m_pages, &QTabWidget::currentChanged, this, [this] { MDIPageControlChange(); });
}

// The editors still exist here, since child widgets are deleted later by the base class
// destructors. FormClose can therefore still walk m_editors.
TMDIProjectChild::~TMDIProjectChild() {
    // A window destroyed without a close event (the main window going away) still gives its
    // untitled numbers back.
    if (!m_closed)
        FormClose();
}

TlvMemo* TMDIProjectChild::getEditorByTabSheet(QWidget* sheet) const {
    if (!sheet || sheet == m_sheetPrev)
        return nullptr;
    // A sheet tagged 3, for instance, leads to the editor named "SynMemo3". A sheet without a
    // usable tag gives null.
    const int tag = ProjectPageTag(sheet);
    return tag < 0 ? nullptr : getEditorByName(TProjectModel::EditorName(tag));
}

TlvMemo* TMDIProjectChild::getEditorByName(const QString& name) const {
    for (TlvMemo* memo : m_editors)
        if (memo->objectName().compare(name, Qt::CaseInsensitive) == 0)
            return memo;
    return nullptr;
}

TlvMemo* TMDIProjectChild::getEditor() const {
    return getEditorByTabSheet(m_pages->currentWidget());
}

QString TMDIProjectChild::getFileName() const {
    if (const TlvMemo* memo = getEditor())
        return memo->InfoSet().FileName();
    // Reached when the current tab has no editor. A project without a file of its own yet falls
    // back to ProjectFilename(); a tab other than the preview gives an empty name.
    if (m_pages->currentIndex() == 0)
        return m_project.FileName().isEmpty() ? m_project.ProjectFilename() : m_project.FileName();
    return {};
}

QList<TlvMemo*> TMDIProjectChild::Editors() const {
    return m_editors;
}

QList<TProjectPage> TMDIProjectChild::Pages() const {
    QList<TProjectPage> pages;
    // The page data come from the live editors and not from m_project, so they reflect the present
    // file names, highlighters and parsers.
    for (const TlvMemo* memo : m_editors) {
        const TlvInfoSet& info = memo->InfoSet();
        pages.append(
            {memo->objectName(), info.FileName(), info.Highlighter(), info.Parser(), info.UsesFTP()});
    }
    return pages;
}

int TMDIProjectChild::TabOf(const TlvMemo* memo) const {
    // Membership is tested by pointer before the editor is touched, so a foreign pointer is not
    // dereferenced. The parent is the tab's sheet because CreatePage builds the editor on it.
    if (!memo || !m_editors.contains(memo))
        return -1;
    return m_pages->indexOf(memo->parentWidget());
}

// Looks at sheet names as well as editor names, since CreatePage gives both from the same number
// and lookups by name need them unique.
bool TMDIProjectChild::NumberInUse(int number) const {
    const QString sheet = TProjectModel::SheetName(number);
    const QString editor = TProjectModel::EditorName(number);
    for (int i = 0; i < m_pages->count(); ++i)
        if (m_pages->widget(i)->objectName().compare(sheet, Qt::CaseInsensitive) == 0)
            return true;
    return getEditorByName(editor) != nullptr;
}

// The number becomes the sheet's name, its tag and the editor's name, and getEditorByTabSheet
// depends on the three agreeing. It must not be negative, as a negative tag reads as no page, and
// callers should pick one for which NumberInUse is false.
TlvMemo* TMDIProjectChild::CreatePage(int number) {
    auto* sheet = new QWidget;
    sheet->setObjectName(TProjectModel::SheetName(number));
    sheet->setProperty(kTagProperty, number);
    auto* layout = new QVBoxLayout(sheet);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* memo = new TlvMemo(sheet);
    memo->setObjectName(TProjectModel::EditorName(number));
    memo->setProperty("DocumentKind", DocumentKind());
    memo->InfoSet().SetKind(Kind());
    memo->setFont(QFont(QStringLiteral("Courier New")));
    memo->setEdgeMode(QsciScintilla::EdgeNone);
    layout->addWidget(memo);
    m_editors.append(memo);
    {
        // Appending the first page makes it current; the caller decides when a page becomes active.
        const QSignalBlocker block(m_pages);
        // The tab starts without text; UpdateModifiedMarkers fills it from the editor's file name.
        m_pages->addTab(sheet, QString());
    }
    // The change arrives as a set of flags, and those without the modified flag are ignored, so
    // the captions are not rebuilt for them. Having the window as context ends the connection with
    // it.
    connect(memo, &TSynMemo::statusChange, this, [this](TSynMemo::TSynStatusChanges c) {
        if (c & TSynMemo::scModified)
            UpdateModifiedMarkers();
    });
    return memo;
}

void TMDIProjectChild::DestroyPage(int tabIndex) {
    // Index 0 is the preview, which must stay; an index out of range is ignored too.
    if (tabIndex <= 0 || tabIndex >= m_pages->count())
        return;
    QWidget* sheet = m_pages->widget(tabIndex);
    TlvMemo* memo = getEditorByTabSheet(sheet);
    // The editor leaves m_editors and the main window before it is deleted, so neither keeps a
    // pointer to a dead object.
    if (memo) {
        m_editors.removeAll(memo);
        if (DMLorvin)
            DMLorvin->ReleaseUntitledNumber(memo);
        if (MainForm && MainForm->ActiveSynMemo() == memo)
            MainForm->SetActiveSynMemo(nullptr, false);
    }
    // The previous page first, so the removed one is never shown as current while it goes.
    m_pages->setCurrentIndex(tabIndex - 1);
    m_pages->removeTab(tabIndex);
    // removeTab takes the sheet off the tabs without freeing it. Deleting the sheet also deletes
    // its child editor.
    delete sheet;
    m_pages->update();
}

void TMDIProjectChild::SetBaseCaption(const QString& caption) {
    // The caption is kept without its marker, so the title can be rebuilt from it whenever the
    // flag changes.
    m_baseCaption = caption;
    UpdateModifiedMarkers();
}

void TMDIProjectChild::NoteProjectFile() {
    m_pages->setProperty("DocumentFile", m_project.FileName());
    WindowDocument(this)->SetFileName(m_project.FileName());
}

// Builds each text afresh from the current flags, so repeated calls do not pile up markers. Texts
// are set just where they differ, which avoids needless repainting.
void TMDIProjectChild::UpdateModifiedMarkers() {
    // The project's own document (its file list) follows the project's modified flag.
    WindowDocument(this)->SetModified(m_project.Modified());
    const QString title = m_baseCaption + (m_project.Modified() ? kMarker : QString());
    if (windowTitle() != title)
        setWindowTitle(title);
    for (TlvMemo* memo : m_editors) {
        const int i = TabOf(memo);
        // CreatePage adds an editor to m_editors before its sheet becomes a tab, so an editor may
        // briefly have no index.
        if (i < 0)
            continue;
        const QString missing = memo->InfoSet().Missing() ? QStringLiteral(" (") +
                                                                LangMessage(QStringLiteral("DocumentSaving"),
                                                                            QStringLiteral("page_missing"),
                                                                            QStringLiteral("fehlt")) +
                                                                u')'
                                                          : QString();
        // The missing note comes before the marker: with the fallback text, a changed "index.html"
        // that is gone from the disk reads "index.html (fehlt) *".
        const QString text = QFileInfo(memo->InfoSet().FileName()).fileName() + missing +
                             (memo->isModified() ? kMarker : QString());
        if (m_pages->tabText(i) != text)
            m_pages->setTabText(i, text);
    }
}

void TMDIProjectChild::FormActivate() {
    if (QCoreApplication::closingDown() || !MainForm)
        return;
    try {
        MainForm->InspectorActive = true;
        // Settles the current editor first, because the step below asks the main window for it.
        MDIPageControlChange();
        if (TlvMemo* memo = MainForm->ActiveSynMemo(); memo && memo->OnStatusChange)
            memo->OnStatusChange(memo, TSynMemo::scSelection);
    } catch (...) {
        ReportCurrentException(QStringLiteral("Error in \"TMDIProjectChild.FormActivate( )\"."), this, false);
    }
}

void TMDIProjectChild::MDIPageControlChange() {
    // Once FormClose has run, tab changes during teardown must not make an editor current again
    // that is about to be deleted.
    if (QCoreApplication::closingDown() || !MainForm || m_closed)
        return;
    // Only the active document window decides the current editor; a project loading behind another
    // window must not take it.
    if (QMdiSubWindow* active = MainForm->ActiveDocumentWindow(); active && active != this)
        return;
    if (TlvMemo* memo = getEditor())
        MainForm->SetActiveSynMemo(memo, true);
    else
        MainForm->SetActiveSynMemo(nullptr, false);
}

// Whether a save worked is judged by the modified flag afterwards, which covers failure and
// cancelling alike.
bool TMDIProjectChild::FormCloseQuery() {
    // Pages are being added with events let through between them; the load must finish first.
    if (m_project.IsLoading())
        return false;
    bool canClose = true;
    try {
        // Walks a copy of the list, so that a change to m_editors during a message box or a save
        // does not disturb the loop.
        for (TlvMemo* memo : Editors()) {
            if (!memo->isModified())
                continue;
            const QString text =
                DocumentMessage(QStringLiteral("confirm_save"),
                                QStringLiteral("Datei \"%s\" wurde geändert. %nÄnderungen Speichern ?"),
                                memo->InfoSet().FileName(), true);
            switch (ShowMessageBox(text, AppName, mb::YESNOCANCEL | mb::ICONQUESTION)) {
            case IDCANCEL:
                canClose = false;
                break;
            case IDYES:
                if (MainForm)
                    MainForm->SaveMemo(memo);
                // A save that failed or was cancelled leaves the text modified; closing would lose it.
                if (memo->isModified())
                    canClose = false;
                break;
            // Any other answer, such as No, leaves the text unsaved and does not hold up closing.
            default:
                break;
            }
        }
        if (m_project.Modified()) {
            // The question names the project the same way getFileName does on the preview tab, so
            // an unsaved project has a name here too.
            const QString path =
                m_project.FileName().isEmpty() ? m_project.ProjectFilename() : m_project.FileName();
            const QString text = DocumentMessage(
                QStringLiteral("confirm_save_project"),
                QStringLiteral("Das Projekt \"%s\" wurde geändert. %nÄnderungen Speichern ?"), path, true);
            switch (ShowMessageBox(text, AppName, mb::YESNOCANCEL | mb::ICONQUESTION)) {
            case IDCANCEL:
                canClose = false;
                break;
            case IDYES:
                if (MainForm)
                    MainForm->SaveProjectAs(this);
                // A project still marked as modified was not saved, so the window stays open.
                if (m_project.Modified())
                    canClose = false;
                break;
            default:
                break;
            }
        }
    } catch (...) {
        ReportCurrentException(QStringLiteral("Error in \"TMDIProjectChild.FormCloseQuery( )\"."), this,
                               false);
    }
    return canClose;
}

void TMDIProjectChild::FormClose() {
    if (m_closed)
        return;
    // Set before the work begins: a second call, such as the destructor's after closeEvent,
    // returns at once, and MDIPageControlChange stops reacting.
    m_closed = true;
    try {
        for (TlvMemo* memo : m_editors) {
            if (DMLorvin)
                DMLorvin->ReleaseUntitledNumber(memo);
            // Without this the main window would go on pointing at an editor that is deleted with
            // the window. An editor of another window is left as current.
            if (MainForm && MainForm->ActiveSynMemo() == memo)
                MainForm->SetActiveSynMemo(nullptr, false);
        }
    } catch (...) {
        ReportCurrentException(QStringLiteral("Error in \"TMDIProjectChild.FormClose( )\"."), this, false);
    }
}

void TMDIProjectChild::closeEvent(QCloseEvent* e) {
    // FormClose has to wait for this answer, because m_closed is not reset: a window that stayed
    // open after it would no longer report its editors.
    if (!FormCloseQuery()) {
        e->ignore();
        return;
    }
    FormClose();
    QMdiSubWindow::closeEvent(e);
}
