#pragma once
#include <QDialog>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>

class QLabel;
class QTimer;
class TqfProgressBar;
struct TIEVersionInfo;

// The splash window. At the start it runs the staged start-up (settings, language file, the forms,
// the main window's settings, the assistant, the command-line parameters) behind its progress bar and
// closes itself; shown again from the menu it only shows a running bar until clicked.
class TSplashDlg : public QDialog {
    Q_OBJECT

public:
    explicit TSplashDlg(QWidget* parent = nullptr);
    ~TSplashDlg() override;

    // Version text of a file's version record ("a.b.c.d"); needs no splash window.
    static QString FileVersionString(const QString& path);
    // True when every file of the list exists; `missing` names the first one that does not.
    static bool CheckRequiredFiles(const QString& listFile, QString& missing);
    // "-" + name or "/" + name anywhere in the parameter, both lower-cased.
    static bool MatchSwitch(const QString& name, const QString& param);
    // Acts on the switches o, p, about and -dhtml=<file> of a parameter that is a switch (IsStartSwitch).
    // Nothing happens while the main window does not exist.
    static void HandleSwitches(const QString& param);
    // The hand-over callback of the single-instance guard: one received parameter per call (empty when
    // the second instance had none). Works without a splash window.
    static void OnOtherInstance(const QString& instanceData);
    // Hands each switch to HandleSwitches and opens every other parameter as a path.
    static void RunOnceOtherInstance(const QStringList& paths);

    // Form-creation stages: data module, main window, page setup and options dialog.
    void CreateAllForms();
    // Opens or handles parameters 1..n, advancing the bar after each.
    void ProcessCommandLine();
    // Shows the assistant when it is in use, with the main window disabled meanwhile.
    void StartAssistant();
    // Advances the bar by 1, wrapping to its minimum (the running bar when shown from the menu).
    void RunBar();
    // Closes the window with the cancel result (the menu's splash closes on a click).
    void CloseByClick();

    TqfProgressBar* QuenfordBar() const { return m_bar; }
    QLabel* statLabel() const { return m_statLabel; }
    QLabel* lblVersion() const { return m_lblVersion; }
    QTimer* CloseTimer() const { return m_closeTimer; }

    // The page set-up and options dialogs are made by their stage, the assistant started by its stage,
    // when the features that own them provide them as services of the main window
    // (platform/commands/ShellServices.h).

protected:
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    void FormCreate();
    void FormActivate();
    void QuenfordBarChange();
    void CloseTimerTimer();
    void stage(const char* key, const QString& builtIn, const std::function<void()>& work);
    void bringToFront();

    QLabel* m_splashImg = nullptr;
    TqfProgressBar* m_bar = nullptr;
    QLabel* m_statLabel = nullptr;
    QLabel* m_lblVersion = nullptr;
    QLabel* m_lblNotice = nullptr;
    QTimer* m_closeTimer = nullptr;
    bool m_activated = false;
};

// The splash window while it exists.
extern QPointer<TSplashDlg> SplashDlg;

// The command line as the program block prepared it (parameter 0 is the program; relative paths of
// existing files made absolute against the folder the program was started in).
extern QStringList CommandLine;

// The embedded browser's version (Qt WebEngine).
TIEVersionInfo GetBrowserVersion();

// Brings a window to the front (restoring it when minimised) and activates it.
void BringWindowToFront(QWidget* w);
