#pragma once
#include "mainwindow/MainFormEnabling.h"
#include "mainwindow/ToolBarLayout.h"
#include "mainwindow/ui/MainFormActions.h"
#include "platform/commands/ui/CommandHost.h"
#include "qfUnits/qfCodec.h"
#include "qfUnits/ui/qfLanguageClients.h"

#include <QColor>
#include <QDockWidget>
#include <QHash>
#include <QMainWindow>
#include <QMenuBar>
#include <QPixmap>
#include <QPointer>
#include <QSplitter>
#include <QString>
#include <QStringList>
#include <QTabWidget>

#include <array>
#include <exception>
#include <functional>
#include <memory>

class QAction;
class QLabel;
class QMdiArea;
class QPushButton;
class QToolBar;
class TIniStream;
class TStatusPanel;
// Saving, highlighter and editor settings.
class QMdiSubWindow;
class TlvMemo;
class TSynMemo;
class TSynAttributeScheme;
class TMDIPictureChild;

// The main window: the MDI parent of every document window and the owner of the actions, menus,
// toolbars, panels and the status bar. Its code lives with the part of the program it belongs to
// (MainForm.cpp: life cycle, panels and the shell actions; MainFormSettings.cpp: settings.ini and the
// files beside it; MainFormThemes.cpp: themes and toolbar positions; MainFormLanguage.cpp: language
// texts; MainFormErrors.cpp: exceptions, hints and closing).
class TMainForm : public QMainWindow {
    Q_OBJECT

public:
    explicit TMainForm(QWidget* parent = nullptr);
    ~TMainForm() override;

    QMdiArea* MDIClient() const { return m_mdi; }

    // ---- Life cycle (MainForm.cpp) ----
    // The menus, toolbars, pop-up menus and actions, looked up by name.
    const TMainFormCommands& Commands() const { return m_commands; }
    TMainFormCommands& Commands() { return m_commands; }

    // True from creation until the close query accepted closing; the memo status handlers refresh
    // the inspector only while it is true.
    bool InspectorActive = true;
    // True from creation until the first show has run.
    bool FirstShowPending = true;
    // Option flags ([Options], [Assistent]); UsesAgent and AgentSpeaksHints are process-wide values.
    bool UseInspector = true;
    bool SendBackNewChild = false;
    bool RestoreLastMDIChild = false;
    bool UseCompProposal = true;
    // The archive container's stream id.
    QString StreamID;
    // The explorer's folder at the first show ([Shell] LastDir), and its focused folder now.
    QString StartDir;
    QString LastActiveDir;
    // The open and save dialogs' initial folders ([Additional] LastOpenDir, LastSaveDir).
    QString LastOpenDir;
    QString LastSaveDir;
    // Whether the Tools menu's user, maker and system groups are expanded ([Additional] TM...Expand).
    std::array<bool, 3> ToolsGroupExpanded{true, true, true};
    // FTP state (the FTP panel keeps them) and the project counter.
    bool FtpDownloading = false;
    bool FtpTransferStopped = false;
    int ProjectCounter = 1;

    // The lists kept beside the settings: recent files and projects (their menus are built from
    // them) and the find dialog's search and replace histories.
    QStringList MRUFileList;
    QStringList MRUProjectsList;
    QStringList SearchHistory;
    QStringList ReplaceHistory;

    // Runs once when the window is first shown: the explorer, the blank document or the last files,
    // the queued paths, the cascade and the update reminder.
    void FormShow();
    // The close query: asks the documents, then frees the stores, runs the deletion jobs, saves lists
    // and settings. Returns whether the window may close.
    bool FormCloseQuery();
    // Closes every other owner-less window of the program.
    void FormClose();
    // F5 to F9 (the document windows' keys arrive here as well: the handler watches the whole window).
    // Returns whether the key was one of them.
    bool FormKeyUp(int key, Qt::KeyboardModifiers modifiers);

    // ---- Actions ----
    // Applies the enabling rules of every action to `context` (the idle update and the set-active-
    // editor operation call this). The FTP panel's actions keep their own state.
    void ApplyEnableRules(const TEnableContext& context);
    // The context as the windows stand now (current editor, active window, clipboard, the facts the
    // features provide), and the rules applied to it: the one way the actions and the items with a
    // rule (MainFormCommands::itemRules) are enabled.
    TEnableContext CurrentEnableContext() const;
    void UpdateCommandStates();
    // The context the rules were last applied to, and how often they were applied.
    const TEnableContext& EnableContext() const { return m_enableContext; }
    int RuleEvaluations() const { return m_ruleEvaluations; }
    // What the features see of the main window, and the services they provide each other.
    LorvinCommands::TCommandHost& Host();
    LorvinCommands::TServices& Services();
    // The idle update of the actions runs once the event queue has drained.
    void RequestActionUpdate();
    // Adds a document window made elsewhere to the document area and makes it the active one.
    void AddDocumentWindow(QMdiSubWindow* window) { addDocumentWindow(window); }
    // The open documents (the host's list), in window order.
    class TDocumentList& Documents() const;
    // Puts the documents of a window on the document list (again, after it added a page).
    void ReportDocuments(QMdiSubWindow* window);

    // Shell actions.
    void ma_ShowSplashExecute();
    void file_closeappExecute();
    void toggle_statbarClick();
    // Word completion on or off (the Options menu's switch); the parser box's text is red while off.
    void opts_UseCompProposalExecute();
    void SetUseCompProposal(bool on);
    void TestButtonClick();

    // ---- Panels ----
    QDockWidget* TaskPanel() const { return m_taskPanel; }      // "Path_Panel": files and FTP pages
    QDockWidget* InspectorPanel() const { return m_inspector; } // "Inspector_Panel"
    QTabWidget* FolderPages() const { return m_folderPages; }   // "PageControl_Folders"
    // Panel 0 to 5 of the status bar (caret, NUM, CAPS, insert mode, file name, empty).
    TStatusPanel* StatusPanel(int index) const;

    // ---- Background of the document area (MainForm.cpp) ----
    // The area's colour; with `usePicture`, the picture of `pictureFile` (or DefaultBgPicture when
    // that file is missing) tiled from the top left corner.
    void SetMdiBackground(const QColor& colour, bool usePicture, const QString& pictureFile);
    const QPixmap& BackgroundPicture() const { return m_bgPicture; }

    // ---- Settings (MainFormSettings.cpp) ----
    // Writes the main window's keys to settings.ini when its folder is writable, keeping every key
    // written meanwhile by others. Returns whether the folder was writable.
    bool SaveSettings(const QString& settingsPath);
    // Opens every existing file named in `section`, in the order of the lines.
    void ReopenLastFiles(const TIniStream& store, const QString& section);
    // Rebuilds `section` from the open documents, from the back of the window order to the front.
    void SaveLastFiles(TIniStream& store, const QString& section);
    // The file-type table (DataDir/FileFormats.dat), through the IFileFormats service when one is
    // provided (a test's stand-in), else straight from and to the file.
    void LoadFileFormats(const QString& path);
    void SaveFileFormats(const QString& path);
    // The recent-file lists and the find histories from and to their files in DataDir.
    void LoadHistoryFiles();
    void SaveHistoryFiles();

    // ---- Themes and toolbar positions (MainFormThemes.cpp) ----
    QString CurrentTheme() const { return m_theme; }
    // Switches to the theme (case ignored; unknown names change nothing). Returns whether it is known.
    bool SetTheme(const QString& name);
    // Gives every dock and toolbar of the program's windows the theme's dock colour.
    void TBXSwitcherThemeChange();
    // The toolbars' and panels' positions into and from the "ToolBar_" sections of a store.
    void SaveToolBarPositions(TIniStream& store) const;
    void LoadToolBarPositions(const TIniStream& store);
    QList<TBarPlacement> BarPlacements() const;

    // ---- Saving and closing, highlighter and parser choice, editor settings ----
    // (MainFormSave.cpp, MainFormHighlight.cpp)
    void ConnectSavingActions();
    void ConnectHighlightActions();

    // Save, Save As and Save All on the current editor (Save All: every changed or untitled document,
    // the window at the back first, no window activated).
    void file_saveExecute();
    void file_saveasExecute();
    void file_saveallExecute();
    // Saves a memo under its file name; an untitled, missing, read-only or locked file goes through
    // Save As. True when the text was written (false: failed, refused or cancelled; the document then
    // keeps its name, text and modified flag).
    bool SaveMemo(TlvMemo* memo);
    bool SaveMemoAs(TlvMemo* memo);
    // Backup copies left by a save that did not finish (the program ended during a write in place):
    // each is offered back (Yes: put it back into its file; No: delete it; Cancel: ask again next time).
    void OfferLeftoverBackups();
    // Writes the memo to `path` (asking first when Windows-1252 cannot hold its text), then names it,
    // frees its untitled number, clears its modified flag and sets its window's icon. Errors are
    // logged and shown with `context` ("[Save:] Cannot save to ").
    bool WriteMemo(TlvMemo* memo, const QString& path, const QString& context);
    // The question WriteMemo asks before writing `memo` as `path` when its encoding cannot hold
    // its text (also asked before an upload); false: do not write.
    bool ConfirmEncoding(TlvMemo* memo, const QString& path);
    // Whether a memo is untitled: it holds an untitled number (or a name that is no path).
    static bool IsUntitled(const TlvMemo* memo);
    // The Save As filter (Qt form) and, in `selected`, the entry for a highlighter index (index + 1).
    QString SaveFilterFor(int highlighter, QString* selected) const;
    // The name a Save As dialog returned, with the suffix of the chosen filter entry when the name has
    // none and the entry names one file type (not "all supported", not "all files").
    static QString WithDefaultSuffix(const QString& path, const QString& filter, const QString& selected);
    // The document windows in stacking order, the one at the back first.
    QList<QMdiSubWindow*> DocumentWindowsBackToFront() const;
    // Writes a memo's text to a file; replaceable so tests can make a write fail.
    static std::function<bool(TlvMemo* memo, const QString& path, qfCodec::TWriteReport& report)>
        DocumentWriter;

    // Keeps the " *" of the memo's caption (window or project tab) in step with its modified flag.
    void CheckForChanges(TlvMemo* memo);
    // The window's icon by its kind, or for a text document by the file's type (freedesktop theme).
    void SetChildIcon(QMdiSubWindow* window, const QString& fileName);
    // Asks every text document window to save its changes; false when one answered Cancel.
    bool DocumentsCloseQuery();

    void TBXComboNewClick();
    void TBXComboOpenClick();
    void TBXComboSaveClick();
    void mm_FilePopup();
    void ma_ClearHistoryFilesExecute();
    void ma_ClearHistoryProjectsExecute();
    // Both window-order values from the check marks of their two menu items.
    void WindowOrderClick();
    void import_GFXExecute();
    // The picture window whose picture the pop-up menu was opened on, or null.
    class TMDIPictureChild* GfxPopupTarget() const;
    void SetGfxMode(int mode);
    void GfxPopupPopup();

    // The data module's highlighter component of an index (set to 0 outside 0..14); null for 0.
    class TSynAttributeScheme* HighlighterComponent(int& index) const;
    // Highlighter and parser of a memo (indexes outside the tables are 0); the toolbar boxes and the
    // submenus follow when the memo is the current editor.
    void SetHighlighter(TlvMemo* memo, int index);
    void SetParser(TlvMemo* memo, int index);
    // The choice by file name: the first file-type key (in a fixed order) one of whose masks is
    // exactly "*" + the lower-cased extension.
    struct THighlighterChoice {
        int highlighter = 0;
        int parser = 0;
    };
    static THighlighterChoice ChooseHighlighterParser(const QString& fileName);
    void AutoHighlighterParser(TlvMemo* memo, const QString& fileName);
    // Gives a new memo the editor configuration of the accepted options and the main window's own
    // wiring; false (the rest not applied) on an error.
    bool ApplyEditorSettings(TlvMemo* memo);
    // The bookmark pictures and the bracket matching that follows the caret.
    void WireEditorExtras(TlvMemo* memo);
    // The bracket the caret stands at (or behind) and its partner, as byte positions; -1 for none.
    struct TBracketMatch {
        long bracket = -1;
        long match = -1;
        // The colouring has not reached the bracket yet (a jump into a large document); the match
        // is looked for again once it has.
        bool waiting = false;
    };
    static TBracketMatch FindBracketMatch(class TSynMemo* memo);
    void UpdateBracketMatch(TSynMemo* memo);

    void Box_HighlighterSelect(int index);
    void Box_ParserSelect(int index);
    void TSB_HighlighterClick(QAction* item);
    void TSB_ParserClick(QAction* item);
    void ColorItemSynMemoClick();
    void ColorPaletteSynMemoChange(const QColor& colour);
    void ColorItemMoreClick();
    void SynMemoFontClick();
    // Extra line spacing in pixels for 100, 150 or 200 per cent of a font size.
    static int LineSpacingFor(int percent, int pointSize);
    void SetLineHeight(int percent);
    static int LineHeightPercent(TlvMemo* memo);
    void mm_LineHeightPopup();
    void lsEditorPopup();

    // ---- Language (MainFormLanguage.cpp) ----
    // Loads the language `name` into LanguageStore and lets every existing window re-read its texts.
    // Works before the main window exists (the splash window calls it). Returns whether the file was
    // loaded.
    static bool ChangeLanguageFile(const QString& name);
    // Renames the main window's items from LanguageStore and loads the help tables of the language.
    void ApplyLanguage();
    // Click handler of the hidden button InternIniButton: writes the language template "!".
    void dxButton1Click();

    // The help tables of the current language, read by the inspector and HTML tidy, and the property
    // tables of the program folder. All seven exist from creation until the close query frees them;
    // after that they are null.
    TIniStream* XslHelp() const { return m_xslHelp.get(); }
    TIniStream* CssHelp() const { return m_cssHelp.get(); }
    TIniStream* HtmlHelp() const { return m_htmlHelp.get(); }
    TIniStream* TidyHelp() const { return m_tidyHelp.get(); }
    TIniStream* XslProperties() const { return m_xslProps.get(); }
    TIniStream* CssProperties() const { return m_cssProps.get(); }
    TIniStream* HtmlProperties() const { return m_htmlProps.get(); }

    // ---- Projects (MainFormProjects.cpp) ----
    // Wires the project commands and the tab pop-up menu. Called once after the commands are built.
    void ConnectProjectActions();
    // A new, empty project window named `name` (caption "Projekt: " + name) with one untitled page.
    class TMDIProjectChild* NewProjectChild(const QString& name);
    // Adds a page for `path` (empty: a new untitled document) to a project window and returns its
    // editor, or null when the user chose not to open an already open file again. `number` is -1 for
    // a page added by the user and 0 for a page of a project being opened; both draw a new number.
    class TlvMemo* AddProjectPage(TMDIProjectChild* window, const QString& path, int number);
    // Opens a project file in a new project window; null when nothing was opened (no project file,
    // cancelled, or the open window was brought forward instead).
    TMDIProjectChild* OpenProject(const QString& path);
    // Writes a project window's data to `path` (the documents themselves are not saved). False, with a
    // message shown, when the file could not be written.
    bool SaveProject(TMDIProjectChild* window, const QString& path);
    // Asks for the project file name (proposing the current one) and saves the project there; the
    // file goes to the recent-project list. False when cancelled or not written.
    bool SaveProjectAs(TMDIProjectChild* window);
    // Opens an existing file in a new single editor window; nothing for a missing one.
    void OpenFileInEditor(const QString& path);
    // The start-up switch for the retired DHTML editing: offers to open the file in an editor instead.
    Q_INVOKABLE void DhtmlEditFile(const QString& path);
    // The active document window when it is a project window, else null.
    TMDIProjectChild* ActiveProjectChild() const;

    void file_newProjectExecute();
    void file_openProjectExecute();
    void file_newProjectFileExecute();
    void file_openFile2ProjectExecute();
    void file_saveprojectExecute();
    void mdi_ProjectInfoExecute();
    // The tab pop-up menu: remembers the tab under the mouse; its items follow their rules.
    void TabSheetPopupPopup();
    // The same for a known window and tab (-1: no tab there).
    void TabSheetPopupFor(TMDIProjectChild* window, int tabIndex);
    // Whether the tab pop-up was opened on a tab of the active window, and on one holding a file.
    void ProjectTabContext(TEnableContext& context) const;
    // "Datei entfernen": removes the remembered tab's file from its project.
    void TSP_CloseTabClick();

    // ---- Exceptions, hints, closing (MainFormErrors.cpp) ----
    // The application's handler for exceptions that escape an event handler. Static: it runs before
    // the main window exists and must not need it.
    static void AppException(QObject* sender, const std::exception* e);
    // The status text of the item under the mouse: spoken by the assistant, shown by the print preview.
    void AppOnHint(const QString& hint);
    // Whether a tooltip may show (not while the assistant speaks the hints).
    bool AppOnShowHint() const;

    // ---- Document operations the start-up needs (their full form comes with the documents) ----
    // Document windows and opening files (MainFormDocuments.cpp, MainFormOpen.cpp). Types are named
    // with their class key here because their headers need not be included by every user of the main
    // window: class TlvMemo (platform/syn/ui/lvMemo.h), the document windows (mainwindow/ui/mdi*Child.h).

    // Wires the document actions (open, reload, new, new from clipboard, recent files, window
    // actions), the window list and the idle update. Called once after the commands are built.
    void ConnectDocumentActions();

    // Opens a file in the window its extension asks for; reports a missing file. False when nothing
    // was opened.
    bool OpenAnyFile(const QString& path);
    // The document window that shows `path` (the same file: equal canonical paths), searched in
    // window creation order; pageIndex is the page of a project window, -1 otherwise.
    struct TFoundFile {
        bool found = false;
        class QMdiSubWindow* window = nullptr;
        int pageIndex = -1;
    };
    TFoundFile FindOpenFile(const QString& path) const;
    // A file-dialog filter in the "|" form (0 project, 1 open, 2 save as, 3 pictures, 4 scripts).
    QString BuildFileFilter(int kind) const;
    // Refills the explorer's filter box FileFilterBox with the descriptions of the open filter,
    // keeping the chosen index.
    void FillFilterBox();
    // The recent-file menus show the lists (MRUFileList, MRUProjectsList) again.
    void UpdateRecentFileMenus();
    void MRUFileListClick(const QString& path);
    void MRUProjectsListClick(const QString& path);

    void file_openExecute();
    void file_reloadExecute();
    void file_newExecute();
    void ed_PasteClpBrdExecute();
    void ma_OpenAllFilesExecute();
    void ma_OpenAllProjectsExecute();

    // Document windows. NewEditorChild returns the single editor window that shows the document, or
    // null (cancelled, or the file is shown by another kind of window).
    class TMDISingleChild* NewEditorChild(const QString& path);
    TMDISingleChild* NewUntitledEditor();
    // `error`, where given, receives the picture reader's reason when the picture cannot be read.
    bool NewPictureChild(const QString& path, QString* error = nullptr);
    // A picture that cannot be read: the reason is shown and the user asked whether to open the file
    // as text instead (true for yes).
    bool AskOpenPictureAsText(const QString& path, const QString& reason);
    class TMDIPictureChild* NewEmptyPictureChild();
    class TMDIBrowserChild* NewBrowserChild(const QString& name);
    // Every document window, in creation order, and the active one (null for none).
    QList<QMdiSubWindow*> DocumentWindows() const;
    QMdiSubWindow* ActiveDocumentWindow() const;

    // The current editor: the one memo the commands act on, or null. It changes only through
    // SetActiveSynMemo, which also sets the actions that depend on it.
    class TlvMemo* ActiveSynMemo() const;
    void SetActiveSynMemo(TlvMemo* memo, bool force);
    QString GetMemoFileName(const TlvMemo* memo) const;
    void ClearInspectorRoot();
    bool HasEditor() const;
    bool HasChildren() const;
    bool EditorWithChildren() const;

    // The idle update of the editing actions and the status bar; runs once when the event queue has
    // drained after something happened (input, a window switch, an editor change, the clipboard).
    void ActionListUpdate();
    void ActionNullUpdate() {}
    void UpdateWindowActions();
    // Icon index of status-bar panel 4 (the document kind's picture), -1 for none.
    int StatusPanelIcon() const;

    void mdi_TileHExecute();
    void mdi_TileVExecute();
    void mdi_CascadeExecute();
    void mdi_closeExecute();
    void mdi_closeallExecute();
    void mdi_minimizeallExecute();
    void mdi_maximizeallExecute();
    void mdi_normalizeallExecute();
    // Fills the window list of the Window menu.
    void UpdateWindowList();

    // The document code's own state (ui/MainFormDocuments.h), made on first use.
    struct TDocumentState;
    TDocumentState& docs() const;

private:
    struct TDocumentStateDeleter {
        void operator()(TDocumentState* p) const;
    };
    void documentWindowActivated(QMdiSubWindow* window);
    void addDocumentWindow(QMdiSubWindow* window);
    // The document list's current document follows the current editor, else the active window.
    void noteCurrentDocument();
    mutable std::unique_ptr<TDocumentState, TDocumentStateDeleter> m_docs;

public:
    // Loads the main window's settings (stage "Verarbeite Optionen").
    bool LoadSettings(const QString& settingsPath);
    // Places the window as stored in the settings file; shows it.
    bool RestoreWindowPlacement(const QString& settingsPath);

    // The action of the given name (object name compared without case), or null.
    QAction* FindAction(const QString& name) const;

protected:
    bool event(QEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    void FormCreate();
    void createPanels();
    void createStatusBar();
    void ConnectShellActions();
    // Every feature's Connect...Actions, in one list (MainFormFeatures.cpp).
    void ConnectFeatures();
    void buildThemeMenu();
    void loadHelpTables();
    void freeStores();
    void stepChoice(const char* box, bool backwards);
    QString documentPath(QWidget* document) const;

    QMdiArea* m_mdi = nullptr;
    QPushButton* m_internIniButton = nullptr;
    QPushButton* m_testButton = nullptr;
    TMainFormCommands m_commands;
    TEnableContext m_enableContext;
    int m_ruleEvaluations = 0;
    // "noch nicht verfügbar" of the tooltips in the language it was read for (store and name): read
    // once per language, not at every evaluation of the rules.
    QString m_notYetText;
    const void* m_notYetStore = nullptr;
    QString m_notYetLanguage;
    std::unique_ptr<class TMainFormHost> m_host;
    QPointer<QDockWidget> m_taskPanel;
    QPointer<QDockWidget> m_inspector;
    QPointer<QTabWidget> m_folderPages;
    QPointer<QSplitter> m_filePanels;
    QPointer<QSplitter> m_ftpPanels;
    std::array<TStatusPanel*, 6> m_statusPanels{};
    QPixmap m_bgPicture;
    QString m_theme;
    // Last known line and order of each bar, for bars that are hidden (they have no geometry).
    QHash<QString, QPair<int, int>> m_barSlots;
    bool m_closing = false;
    bool m_inCloseQuery = false;
    std::unique_ptr<TIniStream> m_xslHelp, m_cssHelp, m_htmlHelp, m_tidyHelp;
    std::unique_ptr<TIniStream> m_xslProps, m_cssProps, m_htmlProps;
};

// The one main window of the process; null before the splash window creates it and after it is gone.
extern QPointer<TMainForm> MainForm;

// Installs the window side of the error log (closing unchanged editors, closing the program), the
// real message box and the hint handling. Called once by the program block.
void InstallMainFormHooks();
