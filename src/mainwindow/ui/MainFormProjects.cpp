// Projects: the project window's commands on the main window — new, open and save a project, add and
// remove its files, the project information, the recent-project list and the DHTML hand-over.
#include "mainwindow/AppGlobals.h"
#include "mainwindow/ErrorLog.h"
#include "mainwindow/Messages.h"
#include "mainwindow/OpenDocuments.h"
#include "mainwindow/ui/DMLorvin.h"
#include "mainwindow/ui/MainFormDocuments.h"
#include "mainwindow/ui/MessageBoxUi.h"
#include "mainwindow/ui/ProjectInfo.h"
#include "mainwindow/ui/mdiProjectChild.h"
#include "platform/syn/DocumentList.h"
#include "platform/syn/ui/lvMemo.h"
#include "qfUnits/IniStreams.h"
#include "qfUnits/qfOptions.h"
#include "qfUnits/qfSomeFunctions.h"
#include "qfUnits/uUtilsLV.h"

#include <QAction>
#include <QCoreApplication>
#include <QCursor>
#include <QDeadlineTimer>
#include <QFileInfo>
#include <QMdiArea>
#include <QMenu>
#include <QTabBar>
#include <QTabWidget>

namespace {

// "Projekt" in the user's language: the first tab, new projects' names and the window captions.
QString projectWord() {
    return LangText(QStringLiteral("Misc"), QStringLiteral("Project"), QStringLiteral("Projekt"));
}

// A project is opened to work in: it comes to the front and becomes the current window, with the
// keys in its current page (else a focus left in another window would activate that one again).
void bringProjectForward(QMdiArea* mdi, TMDIProjectChild* window) {
    if (window->isMinimized())
        window->showNormal();
    mdi->setActiveSubWindow(window);
    window->raise();
    if (QWidget* page = window->MDIPageControl()->currentWidget()) {
        // A page can be the editor itself or a widget that contains it, so both are tried. A page
        // without an editor leaves the focus where it is.
        auto* memo = qobject_cast<TlvMemo*>(page);
        if (!memo)
            memo = page->findChild<TlvMemo*>();
        if (memo)
            memo->setFocus(Qt::OtherFocusReason);
    }
}

// The window and tab the tab pop-up menu was last opened on (the menu's tag).
QPointer<TMDIProjectChild> popupWindow;
// Counts together with popupWindow, as an index means nothing without its tab bar. The value -1
// stands for no tab: tabAt gives it for a click beside the tabs, and closing a page sets it again.
int popupTab = -1;

} // namespace

void TMainForm::ConnectProjectActions() {
    const TMainFormCommands& c = Commands();
    c.connect("file_newProject", this, &TMainForm::file_newProjectExecute);
    c.connect("file_openProject", this, &TMainForm::file_openProjectExecute);
    c.connect("file_newProjectFile", this, &TMainForm::file_newProjectFileExecute);
    c.connect("file_openFile2Project", this, &TMainForm::file_openFile2ProjectExecute);
    c.connect("file_saveproject", this, &TMainForm::file_saveprojectExecute);
    c.connect("mdi_ProjectInfo", this, &TMainForm::mdi_ProjectInfoExecute);
    c.connect("TSP_CloseTab", this, &TMainForm::TSP_CloseTabClick);
    c.connectPopup("TabSheetPopup", this, &TMainForm::TabSheetPopupPopup);
}

// Null when no window is active and also when the active one is no project window. The project
// commands use this as their test for whether there is anything to do.
TMDIProjectChild* TMainForm::ActiveProjectChild() const {
    return qobject_cast<TMDIProjectChild*>(ActiveDocumentWindow());
}

// ---- Windows and pages ------------------------------------------------------------------------------

namespace {

// Builds the window but does not add it to the main window. NewProjectChild and OpenProject first
// set the caption and fill the project model, then call addDocumentWindow, so the window is never
// listed with an empty model.
TMDIProjectChild* makeProjectWindow(TMainForm* form) {
    auto* window = new TMDIProjectChild;
    window->MDIPageControl()->setTabText(0, projectWord());
    if (QMenu* popup = form->Commands().menu("TabSheetPopup")) {
        QTabBar* bar = window->MDIPageControl()->tabBar();
        bar->setContextMenuPolicy(Qt::CustomContextMenu);
        QObject::connect(bar, &QWidget::customContextMenuRequested, popup,
                         [popup, bar, window](const QPoint& pos) {
                             // Stored before the menu opens, because TabSheetPopupPopup reads both
                             // to find out which tab is meant. The plain pointers in the capture
                             // hold, as the signal comes from the tab bar inside this very window.
                             popupWindow = window;
                             popupTab = bar->tabAt(pos);
                             popup->popup(bar->mapToGlobal(pos));
                         });
    }
    return window;
}

} // namespace

TMDIProjectChild* TMainForm::NewProjectChild(const QString& name) {
    TMDIProjectChild* window = makeProjectWindow(this);
    // Raised after the name was made: with the counter at 3, file_newProjectExecute passes a name
    // ending in 3 and the next new project gets 4.
    ++ProjectCounter;
    window->SetBaseCaption(projectWord() + QStringLiteral(": ") + name);
    window->Project().InitNew(name);
    addDocumentWindow(window);
    SetChildIcon(window, QString());
    // A new project starts with one untitled page; the empty path skips the search for an open
    // copy and the loading. This has to follow addDocumentWindow, since AddProjectPage reports
    // documents just for windows that are already listed.
    AddProjectPage(window, QString(), -1);
    // Whatever the options for new documents say.
    bringProjectForward(m_mdi, window);
    return window;
}

// Returns the editor of the new page, or null if none was added: no window, a second opening
// declined, a path the model refuses, or a file that cannot be read. The entry in the project
// model and the tab belong together through the key made from the page number, so a way out after
// AddPage has to take back both.
TlvMemo* TMainForm::AddProjectPage(TMDIProjectChild* window, const QString& path, int number) {
    Q_UNUSED(number); // both kinds of page draw a fresh number
    if (!window)
        return nullptr;
    // The question comes up when the option is on and the copy found has a window. With any answer
    // but yes nothing has been created yet, so there is nothing to undo.
    if (!path.isEmpty() && Options().Get(Opt::Options_CheckOpenFiles)) {
        const TFoundFile found = FindOpenFile(path);
        if (found.found && found.window) {
            if (ConfirmOpenAgain(m_mdi, path, found) != IDYES)
                return nullptr;
        }
    }

    TProjectModel& project = window->Project();
    // The model draws the number but the window knows which ones its pages use. The callback joins
    // the two, so that a new page does not get the key of an existing one.
    const int n = project.DrawPageNumber([window](int k) { return window->NumberInUse(k); });
    const QString key = TProjectModel::EditorName(n);
    if (!project.AddPage(key, path))
        return nullptr; // a path with a line break cannot be stored
    TlvMemo* memo = window->CreatePage(n);
    if (DocumentWindows().contains(window))
        ReportDocuments(window);
    if (QMenu* popup = Commands().menu("Syn_Pop")) {
        memo->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(memo, &QWidget::customContextMenuRequested, popup,
                [popup, memo](const QPoint& pos) { popup->popup(memo->mapToGlobal(pos)); });
    }
    // The guard as context object ends the connection when it is destroyed, so a late status
    // change from an editor does not reach docs() after that.
    connect(memo, &TSynMemo::statusChange, &docs().guard, [this] { docs().idle.start(); });
    ApplyEditorSettings(memo);
    memo->clear();

    // Without the data module the name and the tab caption are set by hand: an empty path gives
    // "Unbenannt", and /a/b/x.htm gives a tab called x.htm.
    if (DMLorvin) {
        DMLorvin->NameMemo(memo, path, true);
    } else {
        memo->InfoSet().SetFileName(path.isEmpty() ? QStringLiteral("Unbenannt") : path);
        const int i = window->TabOf(memo);
        window->MDIPageControl()->setTabText(i, QFileInfo(memo->InfoSet().FileName()).fileName());
    }
    // A page saved under another name opens with that file next time.
    QPointer<TMDIProjectChild> owner = window;
    // (The save names the document before it gives its untitled number back; an untitled name is
    // never a full path.)
    memo->InfoSet().OnFileNameChange = [owner, key](TlvInfoSet*, const QString& file) {
        // The handler is installed after the page got its first name above, so it sees just the
        // later changes. The window is held by a guarded pointer because the handler is stored in
        // the editor and may be called when the window is gone.
        if (!owner || !QFileInfo(file).isAbsolute())
            return;
        owner->Project().RenamePage(key, file);
        owner->UpdateModifiedMarkers();
    };
    SetActiveSynMemo(memo, true);

    // Three cases: an existing file is loaded, a path of two or more characters without a file
    // becomes a missing page, and anything shorter, above all the empty path of a new page, stays
    // a plain empty page.
    if (!path.isEmpty() && QFileInfo(path).isFile()) {
        QString error;
        if (!memo->loadFromFile(path, &error)) {
            // A page showing nothing under the file's name would empty the file at the next save.
            project.RemovePage(key);
            window->DestroyPage(window->TabOf(memo));
            window->UpdateModifiedMarkers();
            ShowMessageBox(DocumentMessage(QStringLiteral("file_not_read"),
                                           QStringLiteral("Die Datei \"%s\" konnte nicht gelesen werden."),
                                           path, true) +
                               QStringLiteral("\r\n") + error,
                           AppName, mb::OK | mb::ICONERROR);
            return nullptr;
        }
        // Runs before the method returns, so the highlighter and parser stored in a project, which
        // OpenProject sets afterwards, win over this automatic choice.
        if (Options().Get(Opt::Options_AutoParserHighlighter))
            AutoHighlighterParser(memo, path);
    } else if (path.size() >= 2) {
        // The page of a file that is not there stays empty and is marked missing; its text is never
        // written to the path unasked (Save offers Save As, and a file that appears there meanwhile is
        // asked about as a change on disk).
        qfCodec::TFileStamp missing;
        missing.valid = true;
        memo->InfoSet().SetDiskStamp(missing);
        memo->InfoSet().SetMissing(true);
    }
    // Comes after loading and naming, so that none of these steps leaves the fresh page marked as
    // changed by the user.
    memo->setModified(false);

    const int tab = window->TabOf(memo);
    // The tab widget reports a change just when the index really changes. If the new page is
    // already the current one, the handler has to be called directly or the window would not take
    // notice of the page.
    if (window->MDIPageControl()->currentIndex() == tab)
        window->MDIPageControlChange();
    else
        window->MDIPageControl()->setCurrentIndex(tab);
    window->UpdateModifiedMarkers();
    docs().idle.start();
    return memo;
}

// ---- Opening and saving -----------------------------------------------------------------------------

TMDIProjectChild* TMainForm::OpenProject(const QString& fileName) {
    const QString path = GetLongFileName(fileName);
    if (Options().Get(Opt::Options_CheckOpenFiles)) {
        // Looks first for a project window that has this project file open, then for the file open
        // as text in an editor or a page. The index -1 says that the window as a whole is meant,
        // not one of its pages.
        TFoundFile found;
        for (TDocument* doc : Documents().Documents())
            if (auto* p = qobject_cast<TMDIProjectChild*>(doc->View());
                p && !p->Project().FileName().isEmpty() && IsSameFile(p->Project().FileName(), path)) {
                found = {true, p, -1};
                break;
            }
        if (!found.found)
            found = FindOpenFile(path);
        if (found.found && found.window) {
            if (ConfirmOpenAgain(m_mdi, path, found) != IDYES)
                return nullptr;
        }
    }

    // The file is read into the store before any window is made, so a file that is no project ends
    // here with a message and leaves no empty window behind.
    TIniStream store;
    if (!TProjectModel::ReadProjectFile(path, store)) {
        ShowMessageBox(DocumentMessage(QStringLiteral("invald_Project"),
                                       QStringLiteral("Die Datei enthält keine Projektinformationen. %nDie "
                                                      "Datei ist entweder ungültig oder beschädigt."),
                                       path, true),
                       AppName, mb::OK | mb::ICONINFORMATION);
        return nullptr;
    }

    // The inspector is not refreshed for every page that passes; it is switched on again in any case.
    struct TInspectorPause {
        TMainForm* form;
        explicit TInspectorPause(TMainForm* f) : form(f) { form->InspectorActive = false; }
        // Sets the flag to true and not back to its earlier value. A caller that wants the
        // inspector off for longer has to turn it off again after OpenProject.
        ~TInspectorPause() { form->InspectorActive = true; }
    } pause(this);

    QPointer<TMDIProjectChild> window = makeProjectWindow(this);
    window->SetBaseCaption(projectWord() + QStringLiteral(": ") + QFileInfo(path).fileName());
    TProjectModel& project = window->Project();
    const QList<TProjectEntry> entries = project.BeginLoad(store, path);
    window->NoteProjectFile();
    addDocumentWindow(window);
    SetChildIcon(window, QString());
    {
        TProjectLoadScope loading(project);
        for (const TProjectEntry& entry : entries) {
            // Each entry takes the same way as a page added by hand, so the question about an open
            // copy, the marking of missing files and the message about unreadable ones apply here
            // too. A null result means that the page was left out, which EntryDone is told below.
            TlvMemo* memo = AddProjectPage(window, ResolveProjectPagePath(entry.Path, path), 0);
            if (memo) {
                // Missing or unreadable values leave the automatic choice.
                if (const std::optional<int> hl = project.PageHighlighter(entry.Key))
                    SetHighlighter(memo, *hl);
                if (const std::optional<int> parser = project.PageParser(entry.Key))
                    SetParser(memo, *parser);
            }
            project.EntryDone(entry, memo != nullptr);
            // Keeps the program responsive while a long project loads. The window cannot close
            // meanwhile (its close query refuses during a load).
            QCoreApplication::processEvents(QEventLoop::AllEvents, 2);
            if (!window)
                return nullptr;
        }
    }
    // Entered after the loop, so a project whose window disappeared while loading does not get
    // into the recent list.
    MRUAdd(MRUProjectsList, path);
    UpdateRecentFileMenus();
    // Cleared after the pages are in, so that whatever adding them did to the mark does not count
    // as an unsaved change.
    project.SetModified(false);
    window->UpdateModifiedMarkers();
    // Loading its pages may have brought other windows forward (a page already open elsewhere).
    bringProjectForward(m_mdi, window);
    return window;
}

// The caption changes after a successful save, so a failed one leaves the window showing its
// former name; the error is logged and shown. A warning does not make the save fail: it is
// displayed and the result is still true.
bool TMainForm::SaveProject(TMDIProjectChild* window, const QString& path) {
    if (!window)
        return false;
    QString error, warning;
    if (!window->Project().Save(path, window->Pages(), &error, &warning)) {
        const QString text = QStringLiteral("[Save Project:] Cannot save to ") + path +
                             QStringLiteral("\r\n") + QStringLiteral("Message: ") + error;
        LogError(text, false, false);
        ShowMessageBox(text, AppName, mb::OK | mb::ICONERROR);
        return false;
    }
    window->SetBaseCaption(projectWord() + QStringLiteral(": ") + QFileInfo(path).fileName());
    window->NoteProjectFile();
    if (!warning.isEmpty())
        ShowMessageBox(warning, AppName, mb::OK | mb::ICONWARNING);
    docs().idle.start();
    return true;
}

bool TMainForm::SaveProjectAs(TMDIProjectChild* window) {
    if (!window)
        return false;
    QString proposal = window->Project().FileName();
    // A project without a file yet gets a proposed name. If ProjectFilename() gives "Projekt2" and
    // LastSaveDir is /work, the dialog starts with /work/Projekt2.lvp; with no LastSaveDir the
    // name stays relative.
    if (proposal.isEmpty()) {
        proposal = window->Project().ProjectFilename();
        if (QFileInfo(proposal).suffix().isEmpty())
            proposal += QStringLiteral(".lvp");
        if (!QFileInfo(proposal).isAbsolute() && !LastSaveDir.isEmpty())
            proposal = LastSaveDir + u'/' + proposal;
    }
    QString path = TChoosers::instance().SaveFileName(this,
                                                      LangText(QStringLiteral("Misc"),
                                                               QStringLiteral("SaveProjectDialog"),
                                                               QStringLiteral("Projekt speichern")),
                                                      proposal, FileFilterToQt(BuildFileFilter(0)));
    if (path.isEmpty())
        return false;
    // The ending is added when the chosen name has none: "site" becomes "site.lvp". A name such as
    // "site.v2" already has a suffix in this sense and stays as it is.
    if (QFileInfo(path).suffix().isEmpty())
        path += QStringLiteral(".lvp");
    // The folder is remembered even if the save then fails, while the recent list takes the path
    // after a success.
    LastSaveDir = QFileInfo(path).absolutePath();
    if (!SaveProject(window, path))
        return false;
    MRUAdd(MRUProjectsList, path);
    UpdateRecentFileMenus();
    return true;
}

// A path that is not an existing file is ignored without a message, so callers that need one have
// to check for themselves.
void TMainForm::OpenFileInEditor(const QString& path) {
    if (QFileInfo(path).isFile())
        NewEditorChild(path);
}

// Opens nothing by itself: the user is told that this kind of editing is off, and the file goes to
// a normal editor after a yes.
void TMainForm::DhtmlEditFile(const QString& path) {
    const QString text = LangMessage(
        QStringLiteral("Messages"), QStringLiteral("dhtml_disabled"),
        QStringLiteral(
            "Die Verwendung der DHTML Verarbeitung von Webseiten wurde deaktiviert.%nSoll die Datei "
            "stattdessen in einem normalen Editor geöffnet werden ?"));
    if (ShowMessageBox(text, AppName, mb::YESNO | mb::ICONINFORMATION) == IDYES)
        OpenFileInEditor(path);
}

// ---- Commands -------------------------------------------------------------------------------------

void TMainForm::file_newProjectExecute() {
    NewProjectChild(projectWord() + QString::number(ProjectCounter));
}

void TMainForm::file_openProjectExecute() {
    const QString path = TChoosers::instance().OpenFileName(this,
                                                            LangText(QStringLiteral("Misc"),
                                                                     QStringLiteral("OpenProjectDialog"),
                                                                     QStringLiteral("Projekt öffnen")),
                                                            LastOpenDir, FileFilterToQt(BuildFileFilter(0)));
    if (path.isEmpty())
        return;
    // Remembered before the file is opened, so the folder is kept even when the file turns out to
    // be no project. A cancelled dialog returns above and leaves the old folder.
    LastOpenDir = QFileInfo(path).absolutePath();
    OpenProject(path);
}

// The page gets an empty path, which makes it untitled; it enters the project's file list under an
// absolute path once it has been saved.
void TMainForm::file_newProjectFileExecute() {
    if (DocumentWindows().isEmpty())
        return;
    if (TMDIProjectChild* window = ActiveProjectChild())
        AddProjectPage(window, QString(), -1);
}

void TMainForm::file_openFile2ProjectExecute() {
    if (DocumentWindows().isEmpty())
        return;
    TMDIProjectChild* window = ActiveProjectChild();
    if (!window)
        return;
    const QString path = TChoosers::instance().OpenFileName(
        this, LangText(QStringLiteral("Misc"), QStringLiteral("OpenDialog"), QStringLiteral("Öffnen")),
        LastOpenDir, FileFilterToQt(BuildFileFilter(2)));
    if (path.isEmpty())
        return;
    LastOpenDir = QFileInfo(path).absolutePath();
    // The check for a copy that is already open happens inside AddProjectPage, so declining it
    // there adds no page.
    AddProjectPage(window, path, -1);
}

// Goes through SaveProjectAs, so the dialog appears even for a project that already has a file,
// whose name is then the proposal. Without document windows the current editor is cleared instead.
void TMainForm::file_saveprojectExecute() {
    if (DocumentWindows().isEmpty()) {
        SetActiveSynMemo(nullptr, true);
        return;
    }
    if (TMDIProjectChild* window = ActiveProjectChild())
        SaveProjectAs(window);
}

void TMainForm::mdi_ProjectInfoExecute() {
    TMDIProjectChild* window = ActiveProjectChild();
    if (!window) {
        ShowMessageBox(
            DocumentMessage(QStringLiteral("no_project_info"),
                            QStringLiteral("Das aktuelle Fenster kann keine Projektinformation anzeigen."),
                            QString(), true),
            AppName, mb::OK | mb::ICONINFORMATION);
        return;
    }
    // The window may be gone by the time the dialog returns, so its markers are refreshed through
    // this pointer and not through the plain one.
    QPointer<TMDIProjectChild> guard = window;
    TProjectInfo::TCollaborators with;
    with.openAsText = [this](const QString& path) { OpenFileInEditor(path); };
    // The function is set if the service is registered now, but the editor is fetched anew at each
    // call. Should it be missing by then, the call gives false.
    if (Services().Has<IProjectFtpEditor>())
        with.ftpEditor = [this](QWidget* parent, TProjectFtpData& data) {
            IProjectFtpEditor* editor = Services().Get<IProjectFtpEditor>();
            return editor && editor->Edit(parent, data);
        };
    TProjectInfo::Execute(window->Project(), this, std::move(with));
    if (guard)
        guard->UpdateModifiedMarkers();
}

// ---- Tab pop-up menu --------------------------------------------------------------------------------

void TMainForm::TabSheetPopupPopup() {
    int tab = -1;
    if (popupWindow) {
        QTabBar* bar = popupWindow->MDIPageControl()->tabBar();
        // The cursor position is global and tabAt expects coordinates of the bar. When the cursor
        // is not over a tab the result is -1 and the stored index is used.
        tab = bar->tabAt(bar->mapFromGlobal(QCursor::pos()));
        if (tab < 0)
            tab = popupTab; // opened from the keyboard: the tab it was asked for
    }
    TabSheetPopupFor(popupWindow, tab);
}

// The target is recorded first, because ProjectTabContext works from popupWindow and popupTab and
// not from the arguments. A null window forces the index to -1, so the tab commands find no tab.
void TMainForm::TabSheetPopupFor(TMDIProjectChild* window, int tabIndex) {
    popupWindow = window;
    popupTab = window ? tabIndex : -1;
    if (QMenu* popup = Commands().menu("TabSheetPopup"))
        popup->setProperty("Tag", popupTab);
    TEnableContext tab;
    // projectTab can be true just when popupWindow, set above from the argument, is not null. That
    // is why the window may be used below without a test of its own.
    ProjectTabContext(tab);
    if (tab.projectTab)
        Commands().setItemCaption("TSP_TabName", window->MDIPageControl()->tabText(tabIndex));
    UpdateCommandStates();
}

void TMainForm::ProjectTabContext(TEnableContext& context) const {
    // On the active project window, index 0 gives projectTab alone, index 2 gives both, and -1
    // gives neither. If another window is active by now, both are off, whatever the index.
    context.projectTab = popupWindow && popupTab >= 0 && popupWindow.data() == ActiveDocumentWindow();
    // Tab 0 is the preview, no file of the project.
    context.projectFileTab = context.projectTab && popupTab > 0;
}

void TMainForm::TSP_CloseTabClick() {
    try {
        // Working copies, since the message box and the save run event loops in which the shared
        // pair can be set to another tab.
        QPointer<TMDIProjectChild> window = popupWindow;
        const int tab = popupTab;
        // The preview tab is no project file and cannot be removed.
        if (!window || tab <= 0 || tab >= window->MDIPageControl()->count())
            return;
        TlvMemo* memo = window->getEditorByTabSheet(window->MDIPageControl()->widget(tab));
        if (!memo)
            return;
        if (memo->isModified()) {
            const QString text =
                DocumentMessage(QStringLiteral("confirm_save"),
                                QStringLiteral("Datei \"%s\" %nwurde geändert. Änderungen Speichern ?"),
                                memo->InfoSet().FileName(), true);
            switch (ShowMessageBox(text, AppName, mb::YESNOCANCEL | mb::ICONQUESTION)) {
            case IDYES: {
                QPointer<TlvMemo> alive = memo;
                // The page may not be the current one, because the menu can be opened on a tab in
                // the background. Its editor is made current so that the save command is meant for
                // this page.
                SetActiveSynMemo(memo, true);
                if (QAction* save = FindAction(QStringLiteral("file_save")))
                    save->trigger();
                // A save that failed or was cancelled keeps the page: removing it would lose the text.
                if (!alive || !window || alive->isModified())
                    return;
                break;
            }
            case IDNO:
                break;
            // Cancel and any answer other than yes or no keep the page and its text.
            default:
                return;
            }
        }
        // The editor's object name serves as the page's key in the model. It is read here, before
        // DestroyPage takes the editor away.
        window->Project().RemovePage(memo->objectName());
        // The index is looked up afresh, as tabs may have shifted while the question or the save
        // dialog was open.
        window->DestroyPage(window->TabOf(memo));
        // The old index could now point to the neighbouring tab, so it is dropped to keep a second
        // call from closing that one.
        popupTab = -1;
        window->UpdateModifiedMarkers();
        // The preview tab stays behind when the last file goes, so a count of 1 means that no page
        // is left and the window is closed.
        if (window->MDIPageControl()->count() <= 1)
            window->close();
        docs().idle.start();
    } catch (...) {
        ReportCurrentException(QStringLiteral("Error in \"TSP_CloseTabClick( )\"."), nullptr, false);
    }
}
