#pragma once
#include <QMdiSubWindow>
#include <QPointer>
#include <QProcess>
#include <QString>
#include <QStringDecoder>
#include <QStringList>

#include <functional>

class QComboBox;
class QLabel;
class QSocketNotifier;
class QTimer;
class TlvMemo;

// What the script and console windows take from the main window, a service of
// LorvinCommands::ProgramServices() that the main window provides when it connects its features.
// Without it (tests without a main window): a number pool of this module's own, the plain input
// dialog, no saving, no highlighter and no editor settings.
class IScriptingHost {
public:
    virtual ~IScriptingHost() = default;
    // Untitled numbers, shared with the editors ("Unbenannt3", "Konsolenanwendung4").
    virtual int AllocUntitled() = 0;
    virtual void FreeUntitled(int n) = 0;
    // An input box: parent, caption, prompt; `ok` tells whether it was accepted.
    virtual QString InputText(QWidget* parent, const QString& caption, const QString& prompt, bool* ok) = 0;
    // Makes the editor the current editor (forced) and saves it the way File > Save does; whether
    // it is saved afterwards.
    virtual bool SaveDocument(TlvMemo* memo) = 0;
    // Highlighter and parser chosen as for a file of that name.
    virtual void ChooseHighlighter(TlvMemo* memo, const QString& name) = 0;
    // The user's editor settings.
    virtual void ApplyEditorSettings(TlvMemo* memo) = 0;
};
// The provided service, or null.
IScriptingHost* ScriptingHost();
int AllocUntitled();
void FreeUntitled(int n);

// The console window: the user's command interpreter in a process of its own, its output in a
// read-only editor and an input line with a history below it.
class TMDIConsoleChild : public QMdiSubWindow {
    Q_OBJECT
public:
    // `shell` empty: the interpreter is chosen by ConsoleShell().
    explicit TMDIConsoleChild(QWidget* parent = nullptr, const QString& shell = QString());
    ~TMDIConsoleChild() override;

    // The interpreter: $SHELL when it names a runnable file, else /bin/bash, else /bin/sh.
    // `runnable` decides what counts as runnable (tests inject a system without some of them).
    static QString ConsoleShell(const QString& envShell, const std::function<bool(const QString&)>& runnable);
    static QString ConsoleShell();

    TlvMemo* getEditor() const { return m_output; }
    QComboBox* EditInput() const { return m_input; }
    QStringList History() const;
    // The interpreter's process id (also its process group's), 0 when it is not running.
    qint64 ShellPid() const { return m_pid; }
    // What Enter in the input box does with `text`.
    void SubmitInput(const QString& text);
    // The console look over whatever the editor settings set, then the [Console] settings over it.
    void ApplyLook();
    // The last output line shown so far (the prompt while the interpreter waits).
    QString LastOutputLine() const;

signals:
    // Output was added to the editor. Output is shown in batches, a few hundredths of a second
    // after it was read, so that a flood of output costs one editor update per batch, not one per
    // chunk the interpreter wrote.
    void OutputAdded();

protected:
    void closeEvent(QCloseEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ApplySettings();
    void StartShell(const QString& shell);
    void StopShell();
    void ReadOutput();
    void AddOutput(const QByteArray& bytes);
    void ShowOutput();
    void AddToHistory(const QString& text);

    TlvMemo* m_output = nullptr;
    QLabel* m_label = nullptr;
    QComboBox* m_input = nullptr;
    QProcess* m_process = nullptr;
    QStringDecoder m_decoder{QStringDecoder::Utf8};
    QByteArray m_unshown; // output read and not yet in the editor
    QTimer* m_showTimer = nullptr;
    QString m_tail;     // output after the last line break
    QString m_lastLine; // the last complete output line
    qint64 m_pid = 0;
    int m_ptyMaster = -1; // the interpreter's controlling terminal
    QSocketNotifier* m_ptyNotifier = nullptr;
    bool m_closing = false;
};
