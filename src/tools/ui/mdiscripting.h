#pragma once
#include <QColor>
#include <QMdiSubWindow>
#include <QPointer>
#include <QString>

#include <atomic>
#include <memory>

class QAction;
class QListWidget;
class QSplitter;
class QWidget;
class TlvMemo;
namespace ps {
class Engine;
struct SourcePos;
} // namespace ps

// The script window: an editor with a Pascal script, the message list below it and a control bar to
// run, step through and reset the script. The script runs on the engine's worker thread; whatever it
// does to the user interface is handed over to the UI thread.
class TMDIScriptingChild : public QMdiSubWindow {
    Q_OBJECT
public:
    explicit TMDIScriptingChild(QWidget* parent = nullptr);
    ~TMDIScriptingChild() override;

    // The editor's first text in a new window.
    static QString ExampleProgram();

    TlvMemo* getEditor() const { return m_memo; }
    QListWidget* Messages() const { return m_msgOut; }
    ps::Engine& Engine() const { return *m_engine; }
    QString FileName() const { return m_path; }
    // Stores the path; the engine's main file name becomes its file name ("Unnamed" without one).
    void SetFileName(const QString& path);
    // Loads a file into the editor (unmodified); false when it cannot be read.
    bool LoadFile(const QString& path);

    // The control bar's commands.
    void ifps_RunExecute();
    void ifps_StepOverExecute();
    void ifps_StepIntoExecute();
    void ifps_ResetExecute();
    // Compiles the editor's text (or `source` when given); true on success.
    bool Compile(const QString* source = nullptr);
    // Starts the compiled script on the engine's thread.
    void Execute();
    // Loads a file into the engine (not the editor), compiles and runs it; false when it could not be
    // read or compiled. The run's end is reported by Finished().
    bool RunScriptFile(const QString& path, QString* error = nullptr);
    // True while a script runs or is paused.
    bool IsRunning() const;
    // The row the debugger shows (0 for none).
    int CurrentLine() const { return m_currentLine; }
    QAction* RunAction() const { return m_run; }
    // The debugger's mark of the current line: the line's background tinted blue.
    static QColor CurrentLineColour(const QColor& paper);
    QColor CurrentLineBackground() const { return m_lineColour; }

signals:
    // A run ended: its result.
    void Finished(bool ok);
    // The script paused at this row.
    void Paused(int row);

protected:
    void closeEvent(QCloseEvent* e) override;

private:
    void AddMessage(const QString& text);
    // Moves the lines the script wrote meanwhile into the message list, in one step.
    void FlushScriptLines();
    void ShowLine(int row);
    void OnFinished(bool ok);
    bool NeedFile(const QString& name, QString& content) const;
    bool CloseQuery();
    void ReleaseUntitled();

    TlvMemo* m_memo = nullptr;
    QListWidget* m_msgOut = nullptr;
    QSplitter* m_splitter = nullptr;
    QWidget* m_controls = nullptr;
    QAction *m_run = nullptr, *m_reset = nullptr, *m_stepOver = nullptr, *m_stepInto = nullptr;
    std::unique_ptr<ps::Engine> m_engine;
    std::shared_ptr<std::atomic<bool>> m_alive;
    // Lines written by the script's thread, waiting for the UI thread.
    struct TPendingLines;
    std::shared_ptr<TPendingLines> m_pendingLines;
    QString m_path;
    int m_currentLine = 0;
    QColor m_lineColour;
    bool m_running = false; // between Execute and the end's report
    bool m_closeWhenDone = false;
};
