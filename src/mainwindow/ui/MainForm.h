#pragma once
#include <QMainWindow>
#include <QPointer>
#include <QString>

#include <exception>
#include <functional>
#include <memory>

class QAction;
class QMdiArea;
class QPushButton;
class TIniStream;

// The main window: the MDI parent of every document window and the owner of the actions, menus,
// toolbars, panels and the status bar. Its code lives with the part of the program it belongs to
// (MainFormLanguage.cpp: language texts, MainFormErrors.cpp: exceptions, hints and closing).
class TMainForm : public QMainWindow {
    Q_OBJECT

public:
    explicit TMainForm(QWidget* parent = nullptr);
    ~TMainForm() override;

    QMdiArea* MDIClient() const { return m_mdi; }

    // ---- Language (MainFormLanguage.cpp) ----
    // Loads the language `name` into LanguageStore and lets every existing window re-read its texts.
    // Works before the main window exists (the splash window calls it). Returns whether the file was
    // loaded.
    static bool ChangeLanguageFile(const QString& name);
    // Renames the main window's items from LanguageStore and loads the help tables of the language.
    void ApplyLanguage();
    // Click handler of the hidden button InternIniButton: writes the language template "!".
    void dxButton1Click();

    // The help tables of the current language, read by the inspector and HTML tidy.
    TIniStream* XslHelp() const { return m_xslHelp.get(); }
    TIniStream* CssHelp() const { return m_cssHelp.get(); }
    TIniStream* HtmlHelp() const { return m_htmlHelp.get(); }
    TIniStream* TidyHelp() const { return m_tidyHelp.get(); }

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
    // window: class TlvMemo (qfUnits/ui/lvMemo.h), the document windows (mainwindow/ui/mdi*Child.h),
    // class TMRUList (mainwindow/OpenDocuments.h), class TMainFormCommands (ui/MainFormActions.h).

    // Wires the document actions (open, reload, new, new from clipboard, recent files, window
    // actions), the window list, the status-bar panels and the idle update. Called once after the
    // commands are built.
    void ConnectDocumentActions(const class TMainFormCommands& commands);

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
    // The recent-file lists (documents, projects): loaded from and saved to MRUFileList.dat and
    // MRUProjectsList.dat in DataDir.
    class TMRUList& MRUFileList();
    class TMRUList& MRUProjectsList();
    void LoadRecentFileLists();
    bool SaveRecentFileLists();
    // The recent-file menus show the lists again.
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
    bool NewPictureChild(const QString& path);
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
    bool InspectorActive() const;

    // The idle update of the editing actions and the status bar; runs once when the event queue has
    // drained after something happened (input, a window switch, an editor change, the clipboard).
    void ActionListUpdate();
    void ActionNullUpdate() {}
    void UpdateWindowActions();
    // Status-bar panel i (0..5) as a label; the main window's status bar holds them.
    class QLabel* StatusPanel(int index) const;
    // Icon index of panel 4 (the document kind's picture), -1 for none.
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

private:
    void loadHelpTables();

    QMdiArea* m_mdi = nullptr;
    QPushButton* m_internIniButton = nullptr;
    std::unique_ptr<TIniStream> m_xslHelp, m_cssHelp, m_htmlHelp, m_tidyHelp;
};

// The one main window of the process; null before the splash window creates it and after it is gone.
extern QPointer<TMainForm> MainForm;

// Windows other than the main window that re-read their texts on a language change register here,
// in the order ChangeLanguageFile must call them; a window leaves the list when it is destroyed.
void RegisterLanguageClient(QObject* window, std::function<void()> applyLanguage);
// Set by the options dialog while it exists: shows the flag of CurrentLanguage.
extern std::function<void()> ShowCurrentLanguageFlag;

// Gives the object of `root` (or below it) named `name` (compared without case) the text: an action's
// text, a menu's or group box's title, a dock's or window's caption, a tab page's tab text, a label's
// or button's text. Returns whether an object of that name was found.
bool SetNamedText(QObject* root, const QString& name, const QString& text);
// SetNamedText for every key of `section` of LanguageStore.
void ApplyNamedTexts(QObject* root, const QString& section);

// What the assistant and the print preview offer the hint handling; set by them while they exist.
extern std::function<bool()> AssistantVisible;                          // in use and visible
extern std::function<void(const QString& text, int ms)> AssistantSpeak; // balloon for `ms`
extern std::function<void(const QString& hint)> PrintPreviewHint;       // when visible and active

// Installs the window side of the error log (closing unchanged editors, closing the program), the
// real message box and the hint handling. Called once by the program block.
void InstallMainFormHooks();
