/*
 * Runs a Pascal script from an editor window and shows its messages and current line. Run, the
 * step commands and RunScriptFile() compile on the calling thread, then Execute() starts the
 * engine's own thread. From there control comes back in queued calls: Writeln lines through a
 * shared buffer, row changes through ShowLine(), the end through OnFinished(), while marshal()
 * makes the script's thread wait for a user interface call. Stopping is a request, so a window
 * closed during a run hides and closes again when the end is reported. The engine has to be gone
 * before the widgets are.
 */
#include "tools/ui/mdiscripting.h"

#include "platform/pascalscript/PascalScript.h"
#include "platform/pascalscript/ui/psForms.h"
#include "platform/syn/ui/lvMemo.h"
#include "qfUnits/AppGlobals.h"
#include "qfUnits/ErrorLog.h"
#include "qfUnits/Messages.h"
#include "qfUnits/qfCodec.h"
#include "qfUnits/qfFormat.h"
#include "tools/ScriptApi.h"
#include "tools/ui/mdiconsole.h"

#include <QAction>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QListWidget>
#include <QPointer>
#include <QSplitter>
#include <QToolButton>
#include <QVBoxLayout>

#include <condition_variable>
#include <exception>
#include <mutex>

namespace {

// One marker number serves the definition, the colour, adding and deleting, so clearing it leaves
// other markers in the editor alone. Scintilla uses 25 to 31 for folding, so it has to stay below
// 25.
constexpr int kLineMarker = 20;

// The German text goes through fromUtf8 because it holds umlauts ("Zurücksetzen"); keys are plain
// ASCII, for which Latin-1 is enough.
QString T(const char* key, const char* german) {
    return LangText(QStringLiteral("TMDIScriptingChild"), QLatin1String(key), QString::fromUtf8(german));
}

// A call the script makes into the user interface, handed to the UI thread. The script's thread
// waits for it, but gives up on a call that has not started yet once the script is told to stop, so
// Reset and closing never wait for a dialog that nobody will show.
} // namespace

// Shared by the script's thread, which appends, and the UI thread, which empties it; m guards both
// fields. flushPosted is true from the moment a flush is queued until a flush takes the lines, so
// at most one new event is posted per batch.
struct TMDIScriptingChild::TPendingLines {
    std::mutex m;
    QStringList lines;
    bool flushPosted = false;
};

namespace {

// State of one handed-over call, held by both the waiting thread and the queued lambda through a
// shared_ptr, because either may finish with it last. m guards all flags. started and cancelled
// exclude each other: whichever side takes the lock first decides whether fn runs.
struct TUiCall {
    std::mutex m;
    std::condition_variable cv;
    const std::function<void()>* fn = nullptr;
    std::exception_ptr failure; // thrown again on the calling thread
    bool started = false, done = false, cancelled = false;
};

// Must run on a thread other than the UI thread: the call is queued, so waiting for it on the UI
// thread would keep it from ever starting. On a stop request before the start it returns without
// having run fn, and the caller gets no sign of that.
void marshal(QObject* context, ps::Engine& engine, const std::function<void()>& fn) {
    auto call = std::make_shared<TUiCall>();
    // Only the address is kept, which is enough: marshal() does not return while a started call is
    // running, and a cancelled call never touches fn.
    call->fn = &fn;
    QMetaObject::invokeMethod(
        context,
        [call] {
            {
                std::lock_guard lk(call->m);
                // The caller has already returned and its function object may be gone, so the
                // pointer must not be used any more.
                if (call->cancelled)
                    return;
                call->started = true;
            }
            // fn runs without the lock, so the waiting thread can wake and test its flags even
            // while a dialog stays open for minutes. An exception is caught here, since it must
            // not travel through Qt's event loop, and is carried over to the caller.
            std::exception_ptr failure;
            try {
                (*call->fn)();
            } catch (...) {
                failure = std::current_exception();
            }
            std::lock_guard lk(call->m);
            call->failure = failure;
            call->done = true;
            call->cv.notify_all();
        },
        Qt::QueuedConnection);
    std::unique_lock lk(call->m);
    while (!call->done) {
        // Tested under the lock, so the call cannot start between the test and setting cancelled.
        // Once started it is waited for to the end, stop request or not.
        if (!call->started && engine.stopRequested()) {
            call->cancelled = true;
            return;
        }
        // A stop request does not signal cv, so the wait ends after 10 ms at the latest to look at
        // stopRequested() again. The end of the call does signal it and is noticed at once.
        call->cv.wait_for(lk, std::chrono::milliseconds(10));
    }
    if (call->failure)
        std::rethrow_exception(call->failure);
}

} // namespace

QString TMDIScriptingChild::ExampleProgram() {
    return QStringLiteral("program myScript;       (*  Programm Anfang *)\r\n"
                          "var\r\n"
                          " S: String;             { Variablen deklarieren }\r\n"
                          " B: Byte;\r\n"
                          "begin\r\n"
                          " B := 32;               // Variablen Werte zuweisen\r\n"
                          " S := 'Hello World!';\r\n"
                          " S := S + #13#10 + 'Als dynamische ' + IntToStr( B ) + ' bit Version.';\r\n"
                          " ShowMessage( S );\r\n"
                          "end.\r\n");
}

TMDIScriptingChild::TMDIScriptingChild(QWidget* parent)
    : QMdiSubWindow(parent), m_engine(std::make_unique<ps::Engine>()),
      m_alive(std::make_shared<std::atomic<bool>>(true)), m_pendingLines(std::make_shared<TPendingLines>()) {
    setAttribute(Qt::WA_DeleteOnClose);
    auto* content = new QWidget(this);
    content->setObjectName(QStringLiteral("TMDIScriptingChild"));
    content->setProperty("DocumentKind", DocumentKindName(TDocumentKind::Script));
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    m_controls = new QWidget(content);
    m_controls->setObjectName(QStringLiteral("PanControls"));
    auto* bar = new QHBoxLayout(m_controls);
    bar->setContentsMargins(2, 2, 2, 2);
    // Builds an action and its button. The button's object name is the action's plus "Button", as
    // in "ifps_RunButton"; the lookup that hides the step-into button depends on this scheme.
    auto addAction = [&](const char* name, const QString& caption, void (TMDIScriptingChild::*slot)()) {
        auto* a = new QAction(caption, this);
        a->setObjectName(QLatin1String(name));
        connect(a, &QAction::triggered, this, slot);
        auto* b = new QToolButton(m_controls);
        b->setDefaultAction(a);
        b->setToolButtonStyle(Qt::ToolButtonTextOnly);
        b->setObjectName(QLatin1String(name) + QStringLiteral("Button"));
        bar->addWidget(b);
        return a;
    };
    m_run = addAction("ifps_Run", T("ifps_Run", "Run"), &TMDIScriptingChild::ifps_RunExecute);
    // F9 reaches Run through the main window's key handling (IScriptWindows::RunActiveScript).
    m_reset =
        addAction("ifps_Reset", T("ifps_Reset", "Zurücksetzen"), &TMDIScriptingChild::ifps_ResetExecute);
    m_stepOver = addAction("ifps_StepOver", T("ifps_StepOver", "nächster Schritt"),
                           &TMDIScriptingChild::ifps_StepOverExecute);
    m_stepInto = addAction("ifps_StepInto", T("ifps_StepInto", "Weiter..."),
                           &TMDIScriptingChild::ifps_StepIntoExecute);
    // The button was put into the layout by hand, so it is hidden itself as well as its action.
    m_stepInto->setVisible(false);
    if (auto* b = m_controls->findChild<QToolButton*>(QStringLiteral("ifps_StepIntoButton")))
        b->hide();
    bar->addStretch(1);
    // The buttons keep the theme's colours: a grey of their own made them look disabled.

    m_splitter = new QSplitter(Qt::Vertical, content);
    m_memo = new TlvMemo(m_splitter);
    m_memo->setObjectName(QStringLiteral("ppMemo"));
    QFont font(QStringLiteral("Courier New"));
    font.setStyleHint(QFont::Monospace);
    m_memo->setFont(font);
    m_memo->markerDefine(QsciScintilla::Background, kLineMarker);
    m_memo->setMarkerBackgroundColor(QColor(0x00, 0x00, 0x80), kLineMarker);
    m_memo->setMarkerForegroundColor(Qt::white, kLineMarker);
    m_msgOut = new QListWidget(m_splitter);
    m_msgOut->setObjectName(QStringLiteral("MsgOut"));
    m_msgOut->setMinimumHeight(50);
    // one line per item: the list need not measure every item when lines are added
    m_msgOut->setUniformItemSizes(true);
    m_splitter->addWidget(m_memo);
    m_splitter->addWidget(m_msgOut);
    m_splitter->setStretchFactor(0, 4);
    m_splitter->setStretchFactor(1, 1);
    m_splitter->setChildrenCollapsible(false);
    layout->addWidget(m_controls);
    layout->addWidget(m_splitter, 1);
    content->setProperty("DocumentEditor", QVariant::fromValue<QObject*>(m_memo));
    // The main window's settings name each document window by its file; Save As renames it.
    m_memo->InfoSet().OnFileNameChange = [this, content](TlvInfoSet*, const QString& file) {
        // An absolute path tells a real file from an untitled name such as "Unbenannt3". An
        // untitled name clears DocumentFile and leaves the title and the number alone; a real file
        // sets the title and gives the number back.
        const bool isFile = QFileInfo(file).isAbsolute();
        content->setProperty("DocumentFile", isFile ? file : QString());
        if (isFile) {
            setWindowTitle(QFileInfo(file).fileName());
            ReleaseUntitled();
        }
    };
    setWidget(content);

    m_memo->setText(ExampleProgram());
    m_memo->setModified(false);
    const int number = AllocUntitled();
    // The info set holds the number from here on; ReleaseUntitled() reads it there, so there is no
    // second copy in the window that could disagree.
    m_memo->InfoSet().SetUntitledIdx(number);
    const QString name =
        LangText(QStringLiteral("Misc"), QStringLiteral("Untitled"), QStringLiteral("Unbenannt")) +
        QString::number(number);
    m_memo->InfoSet().SetFileName(name);
    setWindowTitle(name);
    setWindowIcon(QIcon::fromTheme(QStringLiteral("text-x-script")));
    resize(640, 480);
    SetFileName(QString());

    // The engine's events. Those from its thread reach the window only while it is alive.
    ps::Engine& e = *m_engine;
    // Registers the script functions and the forms unit on the engine being compiled. The
    // callbacks stored here are used later, during the run, so they capture what they need by
    // value and not the local host.
    e.onCompile = [this](ps::Engine& en) {
        TScriptApiHost host;
        QPointer<TMDIScriptingChild> self(this);
        // Writeln does not wait for the user interface: its lines are collected and moved into the
        // list in batches, so a script writing many lines is not slowed down by the list.
        host.Writeln = [pending = m_pendingLines, target = this](const QString& s) {
            // The decision to post is taken under the lock, the posting itself happens outside it.
            // If a script writes 1000 lines before the UI thread gets to the event, the first one
            // posts and the other 999 are only appended.
            bool post = false;
            {
                std::lock_guard lk(pending->m);
                pending->lines << s;
                post = !pending->flushPosted;
                pending->flushPosted = true;
            }
            if (post)
                QMetaObject::invokeMethod(
                    target, [target] { target->FlushScriptLines(); }, Qt::QueuedConnection);
        };
        host.MsgBox = [self](const QString& text, const QString& caption, unsigned flags) {
            Q_UNUSED(self);
            return ShowMessageBox(text, caption, flags);
        };
        host.Readln = [self](const QString& caption, const QString& prompt) {
            bool ok = false;
            QString text;
            if (IScriptingHost* scripting = ScriptingHost())
                text = scripting->InputText(self, caption, prompt, &ok);
            else
                text = QInputDialog::getText(self, caption, prompt, QLineEdit::Normal, QString(), &ok);
            // A cancelled input gives the script an empty string, the same as an accepted empty
            // input.
            return ok ? text : QString();
        };
        // The flag is captured by shared ownership and not through the window, so Closing can be
        // asked without touching the window object.
        std::shared_ptr<std::atomic<bool>> alive = m_alive;
        host.Closing = [alive] { return !alive->load() || QCoreApplication::closingDown(); };
        RegisterScriptApi(en, host);
        ps::RegisterFormsUnit(en, window());
    };
    e.onNeedFile = [this](const QString&, const QString& name, QString& content) {
        return NeedFile(name, content);
    };
    // The engine calls this for work that has to happen on the UI thread; the window is the
    // context object whose thread runs it.
    e.uiMarshaller = [this](const std::function<void()>& fn) { marshal(this, *m_engine, fn); };
    e.onLineInfo = [this](const ps::SourcePos& pos) {
        QPointer<TMDIScriptingChild> self(this);
        // pos is a reference owned by the engine, and the lambda runs later, so the row is copied
        // now.
        const int row = pos.row;
        QMetaObject::invokeMethod(
            this,
            [self, row] {
                if (self)
                    self->ShowLine(row);
            },
            Qt::QueuedConnection);
    };
    // Queued, so the end is handled after the row reports and line flushes that the script's
    // thread posted before it.
    e.onFinished = [this](bool ok) {
        QPointer<TMDIScriptingChild> self(this);
        QMetaObject::invokeMethod(
            this,
            [self, ok] {
                if (self)
                    self->OnFinished(ok);
            },
            Qt::QueuedConnection);
    };
}

TMDIScriptingChild::~TMDIScriptingChild() {
    // Set before the stop, so a script that asks Closing during the shutdown already gets true.
    m_alive->store(false);
    // The engine's thread must be gone before the window's parts are: stop it and wait. Its calls into
    // the user interface that have not started give up once the stop is requested.
    m_engine->stop();
    m_engine->waitFinished(-1);
    m_engine.reset();
    // Needs the editor, which still exists here: child widgets are deleted by the base class
    // destructor, after this body.
    ReleaseUntitled();
}

void TMDIScriptingChild::ReleaseUntitled() {
    // The number is the info set's: whoever names the document (Save As) may have given it back.
    const int n = m_memo->InfoSet().UntitledIdx();
    if (n > 0) {
        // Cleared before the number is freed, so a second call, such as the destructor's after
        // Save As, finds nothing to free and cannot release a number that another window has
        // received meanwhile.
        m_memo->InfoSet().SetUntitledIdx(-1);
        FreeUntitled(n);
    }
}

void TMDIScriptingChild::SetFileName(const QString& path) {
    m_path = path;
    const QString name = QFileInfo(path).fileName();
    m_engine->setMainFileName(name.isEmpty() ? QStringLiteral("Unnamed") : name);
}

// When reading fails, the path, title and untitled number stay as they were, because they change
// only after the load succeeded.
bool TMDIScriptingChild::LoadFile(const QString& path) {
    if (!m_memo->loadFromFile(path))
        return false;
    ReleaseUntitled();
    m_memo->InfoSet().SetFileName(path);
    m_memo->setModified(false);
    SetFileName(path);
    setWindowTitle(QFileInfo(path).fileName());
    return true;
}

bool TMDIScriptingChild::IsRunning() const {
    // Both parts are needed: the engine may already be idle while its end report still waits in
    // the event queue, and m_running covers that gap.
    return m_running || m_engine->state() != ps::Engine::State::NotRunning;
}

// Call it on the UI thread only; it changes the list directly.
void TMDIScriptingChild::AddMessage(const QString& text) {
    FlushScriptLines(); // what the script wrote before comes first
    m_msgOut->addItem(text);
    m_msgOut->scrollToBottom();
}

void TMDIScriptingChild::FlushScriptLines() {
    // The lines are swapped out under the lock and added after it is released, so the script's
    // thread never waits for the list widget. Clearing flushPosted in the same locked step makes
    // the next Writeln post a new flush.
    QStringList lines;
    {
        std::lock_guard lk(m_pendingLines->m);
        lines.swap(m_pendingLines->lines);
        m_pendingLines->flushPosted = false;
    }
    // Happens when AddMessage() has already taken the lines for which this event was posted.
    if (lines.isEmpty())
        return;
    m_msgOut->addItems(lines);
    m_msgOut->scrollToBottom();
}

bool TMDIScriptingChild::NeedFile(const QString& name, QString& content) const {
    // Include files come from the script's folder, or from the program's folder for a script
    // without a file. The name is taken as written, relative to that folder.
    const QString folder = m_path.isEmpty() ? AppDir : QFileInfo(m_path).absolutePath();
    QFile f(QDir(folder).filePath(name));
    if (!f.open(QIODevice::ReadOnly))
        return false;
    constexpr qint64 kMaxInclude = 16 * 1024 * 1024;
    // Checked before reading, so an oversized file is never loaded into memory; exactly 16 MiB
    // still passes. On each failure content is left untouched.
    if (f.size() > kMaxInclude)
        return false;
    content = qfCodec::decode(f.readAll());
    return true;
}

bool TMDIScriptingChild::Compile(const QString* source) {
    // A saved script compiles under its file's name, so messages and includes refer to it.
    const QString file = m_memo->InfoSet().FileName();
    // Picks up a path that Save As gave the editor without telling m_path. Untitled names are not
    // absolute and leave it unchanged.
    if (!source && QFileInfo(file).isAbsolute() && file != m_path)
        SetFileName(file);
    bool ok = false;
    try {
        ok = m_engine->compile(source ? *source : m_memo->text());
        for (const QString& m : m_engine->formattedMessages())
            AddMessage(m);
        if (ok) {
            AddMessage(QStringLiteral("Succesfully compiled."));
        } else if (!source) {
            for (const ps::CompilerMessage& m : m_engine->messages()) {
                if (m.kind != ps::CompilerMessage::Error)
                    continue;
                m_memo->setCursorPosition(std::max(0, m.pos.row - 1), std::max(0, m.pos.col - 1));
                m_memo->ensureLineVisible(std::max(0, m.pos.row - 1));
                m_memo->setFocus();
                break;
            }
        }
    } catch (...) {
        // Exceptions end here as a failed compile, so callers need to test only the result.
        AddMessage(QStringLiteral("[COMPILE] Fehler im Script."));
        ok = false;
    }
    return ok;
}

void TMDIScriptingChild::Execute() {
    AddMessage(QStringLiteral("Executing script ..."));
    // Stays true until OnFinished() runs. Without it a new run could start while the old end
    // report is still queued, and that report would then be taken for the new run's.
    m_running = true;
    m_engine->executeAsync();
}

void TMDIScriptingChild::OnFinished(bool ok) {
    // Cleared first, because listeners of Finished() may ask IsRunning(), and close() below would
    // otherwise only hide the window again.
    m_running = false;
    ShowLine(0);
    if (ok) {
        AddMessage(QStringLiteral("Succesfully executed."));
    } else if (m_engine->hasRuntimeError()) {
        const ps::RuntimeError& err = m_engine->lastError();
        // For an error in row 4, column 7, procNo 1 and codePos 12 the text ends in "at [4: 7]
        // bytecode pos:1:12". A run that fails without a runtime error adds no message here.
        AddMessage(QStringLiteral("Runtime Error: ") + m_engine->lastErrorText() + QStringLiteral(" at [") +
                   QString::number(err.pos.row) + QStringLiteral(": ") + QString::number(err.pos.col) +
                   QStringLiteral("] bytecode pos:") + QString::number(err.procNo) + QStringLiteral(":") +
                   QString::number(err.codePos));
        if (err.pos.row > 0)
            m_memo->setCursorPosition(err.pos.row - 1, std::max(0, err.pos.col - 1));
    }
    emit Finished(ok);
    if (m_closeWhenDone)
        close();
}

// Mixes 65 % paper with 35 % accent in each channel. White paper gives about (183, 215, 235): red
// is 255 * 0.65 + 48 * 0.35 = 182.6. Black paper gives about (17, 49, 69), so the mark stays light
// on light schemes and dark on dark ones.
QColor TMDIScriptingChild::CurrentLineColour(const QColor& paper) {
    const QColor accent(0x30, 0x8c, 0xc6);
    const double a = 0.35;
    return QColor::fromRgbF(float(paper.redF() * (1 - a) + accent.redF() * a),
                            float(paper.greenF() * (1 - a) + accent.greenF() * a),
                            float(paper.blueF() * (1 - a) + accent.blueF() * a));
}

// Rows count from 1; 0 or less just removes the mark, without scrolling or emitting Paused().
void TMDIScriptingChild::ShowLine(int row) {
    m_memo->markerDeleteAll(kLineMarker);
    m_currentLine = row;
    if (row <= 0)
        return;
    const int line = row - 1;
    const int top = m_memo->firstVisibleLine();
    const int visible = int(m_memo->SendScintilla(QsciScintillaBase::SCI_LINESONSCREEN));
    if (line < top + 2 || line > top + visible - 2)
        m_memo->setFirstVisibleLine(std::max(0, line - visible / 2));
    m_memo->setCursorPosition(line, 0);
    // The mark tints the line's own background, so the highlighter's text colours, chosen for that
    // background, stay readable in light and dark schemes alike.
    const long pos = long(
        m_memo->SendScintilla(QsciScintillaBase::SCI_POSITIONFROMLINE, static_cast<unsigned long>(line)));
    // The style of the line's first character stands for the whole line's background.
    const int style =
        int(m_memo->SendScintilla(QsciScintillaBase::SCI_GETSTYLEAT, static_cast<unsigned long>(pos)));
    const long bgr =
        long(m_memo->SendScintilla(QsciScintillaBase::SCI_STYLEGETBACK, static_cast<unsigned long>(style)));
    // Scintilla packs colours with red in the lowest byte: 0xFF8040 is red 0x40, green 0x80, blue
    // 0xFF.
    m_lineColour =
        CurrentLineColour(QColor(int(bgr & 0xff), int((bgr >> 8) & 0xff), int((bgr >> 16) & 0xff)));
    // The colour belongs to the marker number, not to one line, so it is set anew for each line
    // shown.
    m_memo->setMarkerBackgroundColor(m_lineColour, kLineMarker);
    m_memo->markerAdd(line, kLineMarker);
    emit Paused(row);
}

void TMDIScriptingChild::ifps_RunExecute() {
    try {
        m_msgOut->clear();
        AddMessage(QStringLiteral("Compiling ..."));
        const ps::Engine::State s = m_engine->state();
        if (s == ps::Engine::State::Paused) {
            // The mark goes before the script continues, as the row it shows is no longer where
            // the script stands.
            ShowLine(0);
            m_engine->resume();
        } else if (s == ps::Engine::State::NotRunning && !m_running) {
            if (Compile()) {
                // An earlier start by a step command leaves single stepping on, so a plain run has
                // to switch it off before Execute().
                m_engine->setSingleStep(false);
                Execute();
            }
        }
    } catch (...) {
        AddMessage(QStringLiteral("[RUN] Fehler im Script."));
        ShowMessageBox(QStringLiteral("[RUN] Fehler im Script."), AppName, mb::OK | mb::ICONINFORMATION);
    }
}

// Steps a paused script, or compiles and starts an idle one in single-step mode. While the script
// is running without a pause, neither branch applies and the command does nothing.
void TMDIScriptingChild::ifps_StepOverExecute() {
    const ps::Engine::State s = m_engine->state();
    if (s == ps::Engine::State::Paused) {
        m_engine->stepOver();
    } else if (s == ps::Engine::State::NotRunning && !m_running) {
        if (Compile()) {
            m_engine->setSingleStep(true);
            Execute();
        }
    }
}

void TMDIScriptingChild::ifps_StepIntoExecute() {
    const ps::Engine::State s = m_engine->state();
    if (s == ps::Engine::State::Paused) {
        m_engine->stepInto();
    } else if (s == ps::Engine::State::NotRunning && !m_running) {
        if (Compile()) {
            m_engine->setSingleStep(true);
            Execute();
        }
    }
}

void TMDIScriptingChild::ifps_ResetExecute() {
    if (!IsRunning())
        return;
    // Only asks the engine to stop and returns at once. IsRunning() stays true until the end
    // report arrives, so the message below normally appears before the run's real end.
    m_engine->stop();
    AddMessage(QStringLiteral("Manually Aborted ..."));
}

bool TMDIScriptingChild::RunScriptFile(const QString& path, QString* error) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        LogError(QStringLiteral("RunScriptFile: cannot read ") + path, true, false);
        if (error)
            *error = f.errorString();
        return false;
    }
    // Passed to Compile() as a separate source, so the editor's text, its cursor and its modified
    // state are not touched.
    const QString source = qfCodec::decode(f.readAll());
    if (!Compile(&source)) {
        const QStringList messages = m_engine->formattedMessages();
        // The log gets the compiler messages on one line, the caller gets them one per line.
        LogError(QStringLiteral("RunScriptFile: ") + path + QStringLiteral(": ") +
                     messages.join(QStringLiteral("; ")),
                 true, false);
        if (error)
            *error = messages.join(QStringLiteral("\r\n"));
        return false;
    }
    m_engine->setSingleStep(false);
    Execute();
    // True means started, not succeeded; the script's own result comes later with Finished().
    return true;
}

// Tells whether the window may close. Cancel and a message box that failed to show both keep it
// open, so changes are not dropped without an answer. With a host, Yes allows closing only if the
// document was saved.
bool TMDIScriptingChild::CloseQuery() {
    if (!m_memo->isModified())
        return true;
    const QString text =
        qfFormat(LangMessage(QStringLiteral("Messages"), QStringLiteral("confirm_save"),
                             QStringLiteral("Die Datei \"%s\" wurde geändert. %nÄnderungen Speichern ?")),
                 TFormatArgs{m_memo->InfoSet().FileName()});
    const int answer = ShowMessageBox(text, AppName, mb::YESNOCANCEL | mb::ICONQUESTION);
    if (answer == IDCANCEL || answer == IDFAILED)
        return false;
    IScriptingHost* scripting = ScriptingHost();
    if (answer == IDYES && scripting)
        return scripting->SaveDocument(m_memo);
    return true;
}

void TMDIScriptingChild::closeEvent(QCloseEvent* e) {
    // The second close, made by OnFinished(), skips the question: it was answered before the
    // window was hidden.
    if (!m_closeWhenDone && !CloseQuery()) {
        e->ignore();
        return;
    }
    if (IsRunning()) {
        // The window goes once the engine has returned; until then it is only hidden.
        m_closeWhenDone = true;
        // Waiting here would block the UI thread, so the close is refused for now and OnFinished()
        // repeats it.
        m_engine->stop();
        e->ignore();
        hide();
        return;
    }
    QMdiSubWindow::closeEvent(e);
}
