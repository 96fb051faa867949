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
    // Opens a file in a document window.
    bool OpenAnyFile(const QString& path);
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
