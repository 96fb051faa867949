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

// What the script and console windows take from the main window, set when the main window connects
// its features. Unset (tests without a main window): a number pool of this module's own, the plain
// input dialog, no saving and no current editor.
struct TScriptingEnv {
    // Untitled numbers, shared with the editors ("Unbenannt3", "Konsolenanwendung4").
    std::function<int()> Alloc;
    std::function<void(int)> Free;
    // An input box: parent, caption, prompt; `ok` tells whether it was accepted.
    std::function<QString(QWidget*, const QString&, const QString&, bool*)> InputText;
    // Makes the editor the current editor (forced) and saves it the way File > Save does; whether
    // it is saved afterwards.
    std::function<bool(TlvMemo*)> SaveDocument;
    // Highlighter and parser chosen as for a file of that name.
    std::function<void(TlvMemo*, const QString&)> ChooseHighlighter;
    // The user's editor settings.
    std::function<void(TlvMemo*)> ApplyEditorSettings;
};
TScriptingEnv& ScriptingEnv();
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
