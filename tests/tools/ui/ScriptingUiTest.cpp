/*
 * Drives script and console windows through the main window's own commands and checks what a user
 * would see: message lists, carets, message boxes, forms and child processes. Runs and shells
 * finish in their own time, so a test attaches a TEnds counter to the window, starts the run, and
 * then pumps events in waitUntil until the count, state or text it wants has appeared. The order
 * matters, since an end that came before the counter was attached would be missed. Both fixtures
 * open a window by triggering an action and taking the active MDI sub-window; the console fixture
 * builds on the script fixture and adds shell and process helpers.
 */
#include "MainWindowUi.h"
#include "mainwindow/AppGlobals.h"
#include "mainwindow/ui/mdiEditorChild.h"
#include "platform/commands/ShellServices.h"
#include "platform/commands/ui/CommandHost.h"
#include "platform/pascalscript/PascalScript.h"
#include "platform/syn/ui/lvMemo.h"
#include "tools/ui/MainFormScripting.h"
#include "tools/ui/mdiconsole.h"
#include "tools/ui/mdiscripting.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QThread>
#include <QTimer>
#include <QtTest/QTest>

#include <cmath>
#include <csignal>

namespace {

// Processes events until `done` holds; a hang guard far from the normal run.
template <typename F> bool waitUntil(F done, int guardMs = 60000) {
    QElapsedTimer t;
    t.start();
    // The condition is tested before the clock, so one that already holds returns true without
    // processing an event. On a timeout the result is false, and callers wrap the call in
    // ASSERT_TRUE so that the test stops there.
    while (!done()) {
        if (t.elapsed() > guardMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        // Windows closed from the test's own level are deleted only here.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // With no events pending, processEvents returns at once; the short sleep keeps the wait
        // from spinning a processor core and competing with the script or shell it waits for.
        QThread::msleep(1);
    }
    return true;
}

// Counts the ends of a window's runs.
struct TEnds {
    // Goes up by one per Finished signal and is not reset, so a test with several runs in one
    // window waits for 1, then 2, then 3.
    int n = 0;
    // Holds the result of the latest run only. It is false before the first end too, so wait on
    // count() before reading it.
    bool lastOk = false;
    explicit TEnds(TMDIScriptingChild* w) {
        // The window is the connection's context, so the connection goes when the window does. The
        // lambda keeps a pointer to this counter, so the counter has to stay in scope until the
        // last run it watches has ended.
        QObject::connect(w, &TMDIScriptingChild::Finished, w, [this](bool ok) {
            ++n;
            lastOk = ok;
        });
    }
    int count() const { return n; }
};

// Fixture for script windows on top of the main window fixture. Messages boxes shown by the
// program are collected in boxes, and answers holds the replies to give them; a reply has to be
// queued before the step that raises the question.
class ScriptingUi : public MainFormUi {
protected:
    QMdiArea* area() { return MainForm->findChild<QMdiArea*>(); }
    // An empty text leaves the window with the example program it starts with. The new window is
    // found as the active sub-window after settle(), so the result is null if a window of another
    // kind is in front.
    TMDIScriptingChild* newScript(const QString& text = QString()) {
        MainForm->Host().Action("file_newScript")->trigger();
        settle();
        auto* w = qobject_cast<TMDIScriptingChild*>(area()->activeSubWindow());
        EXPECT_TRUE(w);
        // EXPECT_TRUE reports a null window but does not stop the function, so the pointer is
        // tested again before use.
        if (w && !text.isEmpty()) {
            w->getEditor()->setText(text);
            // A modified script asks before it closes. Clearing the flag lets tests close the
            // window without queuing an answer.
            w->getEditor()->setModified(false);
        }
        return w;
    }
    // Takes a copy of the list's texts from top to bottom, so last() is the newest message. Call
    // it again after a further run, since the copy does not follow the list.
    static QStringList messages(TMDIScriptingChild* w) {
        QStringList l;
        for (int i = 0; i < w->Messages()->count(); ++i)
            l << w->Messages()->item(i)->text();
        return l;
    }
    static bool waitPaused(TMDIScriptingChild* w, int row) {
        return waitUntil(
            [&] { return w->Engine().state() == ps::Engine::State::Paused && w->CurrentLine() == row; });
    }
};

// The numbers at the right are the rows that CurrentLine() reports. Row 3 is the first statement,
// which is where the first step pauses; neither Writeln has run by then.
const char* kLoop = "var I: Integer;\r\n" // 1
                    "begin\r\n"           // 2
                    "  I := 1;\r\n"       // 3
                    "  Writeln('a');\r\n" // 4
                    "  Writeln('b');\r\n" // 5
                    "end.\r\n";

} // namespace

// The script's greeting goes to a message box and not to the list, which is why the list is
// compared as a whole and holds just the four status lines.
TEST_F(ScriptingUi, ExampleProgramRunsAndShowsItsMessage) {
    TMDIScriptingChild* w = newScript();
    ASSERT_TRUE(w);
    EXPECT_TRUE(w->getEditor()->text().startsWith("program myScript;       (*  Programm Anfang *)"));
    TEnds done(w);
    // F9 goes through the main window's hook.
    auto* runner = MainForm->Host().Services().Get<LorvinCommands::IScriptRunner>();
    ASSERT_TRUE(runner);
    EXPECT_TRUE(runner->RunActiveScriptWindow());
    ASSERT_TRUE(waitUntil([&] { return done.count() == 1; }));
    EXPECT_TRUE(done.lastOk);
    ASSERT_FALSE(boxes.isEmpty());
    EXPECT_EQ(boxes.last().text, "Hello World!\r\nAls dynamische 32 bit Version.");
    EXPECT_EQ(messages(w), (QStringList{"Compiling ...", "Succesfully compiled.", "Executing script ...",
                                        "Succesfully executed."}));
}

// B is 0 when row 5 divides by it. The message names the place by row, so it reads 5, while the
// caret is asked for by editor line and gives 4. The column is left open in the check.
TEST_F(ScriptingUi, WritelnGoesToTheListAndRuntimeErrorsNameTheirPlace) {
    TMDIScriptingChild* w = newScript("var A, B: Integer;\r\nbegin\r\n  Writeln('eins');\r\n  B := 0;\r\n"
                                      "  A := 5 div B;\r\nend.\r\n");
    TEnds done(w);
    w->RunAction()->trigger();
    ASSERT_TRUE(waitUntil([&] { return done.count() == 1; }));
    const QStringList m = messages(w);
    EXPECT_TRUE(m.contains("eins"));
    ASSERT_TRUE(m.last().startsWith("Runtime Error: ")) << m.last().toStdString();
    EXPECT_TRUE(m.last().contains(" at [5: ")) << m.last().toStdString();
    EXPECT_TRUE(m.last().contains("] bytecode pos:0:")) << m.last().toStdString();
    int line = 0, col = 0;
    w->getEditor()->getCursorPosition(&line, &col);
    EXPECT_EQ(line, 4);
}

TEST_F(ScriptingUi, SyntaxErrorIsListedWithTheCaretThereAndNothingRuns) {
    TMDIScriptingChild* w = newScript("begin\r\n  Writeln('x');\r\n  X := ;\r\nend.\r\n");
    w->RunAction()->trigger();
    settle();
    const QStringList m = messages(w);
    ASSERT_GE(m.size(), 2);
    EXPECT_EQ(m.first(), "Compiling ...");
    EXPECT_TRUE(m.at(1).startsWith("[Error] ")) << m.at(1).toStdString();
    EXPECT_FALSE(m.contains("Executing script ..."));
    EXPECT_FALSE(m.contains("x"));
    int line = 0, col = 0;
    w->getEditor()->getCursorPosition(&line, &col);
    EXPECT_EQ(line, 2);
    EXPECT_FALSE(w->IsRunning());
}

TEST_F(ScriptingUi, StepOverMovesTheMarkerAndRunOrResetEndThePause) {
    TMDIScriptingChild* w = newScript(kLoop);
    TEnds done(w);
    w->ifps_StepOverExecute();
    ASSERT_TRUE(waitPaused(w, 3));
    w->ifps_StepOverExecute();
    ASSERT_TRUE(waitPaused(w, 4));
    int line = 0, col = 0;
    w->getEditor()->getCursorPosition(&line, &col);
    EXPECT_EQ(line, 3);
    EXPECT_TRUE(w->getEditor()->markersAtLine(3) != 0);
    // Run while paused resumes to the end.
    w->ifps_RunExecute();
    ASSERT_TRUE(waitUntil([&] { return done.count() == 1; }));
    EXPECT_TRUE(messages(w).contains("Succesfully executed."));
    // Rows start at 1, so 0 stands for no current line. The marker has to go with it, or the
    // editor would still show a pause after the run has ended.
    EXPECT_EQ(w->CurrentLine(), 0);
    EXPECT_EQ(w->getEditor()->markersAtLine(3), 0u);

    // Reset while paused stops it.
    w->ifps_StepOverExecute();
    ASSERT_TRUE(waitPaused(w, 3));
    // The pause is at row 3, before the Writeln in row 4, so this second run adds no "a". The list
    // keeps the first run's lines, which is why exactly one is expected below.
    w->ifps_ResetExecute();
    ASSERT_TRUE(waitUntil([&] { return done.count() == 2; }));
    const QStringList m = messages(w);
    EXPECT_TRUE(m.contains("Manually Aborted ..."));
    EXPECT_EQ(m.count("a"), 1); // from the first run only
    EXPECT_FALSE(m.last().startsWith("Runtime Error"));
}

// The debugger's current line stays readable in light and dark schemes: its text keeps a contrast
// of at least 4.5:1 against the mark.
TEST_F(ScriptingUi, CurrentLineStaysReadableInLightAndDarkSchemes) {
    // Relative luminance as WCAG defines it. Each sRGB channel, from 0 to 1, is first made linear
    // and then weighted, with green counting most; black gives 0 and white gives 1.
    auto luminance = [](const QColor& c) {
        auto ch = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
        return 0.2126 * ch(c.redF()) + 0.7152 * ch(c.greenF()) + 0.0722 * ch(c.blueF());
    };
    // The lighter colour goes on top, so the order of the arguments does not matter. White against
    // black gives 1.05 / 0.05 = 21, and equal colours give 1; the 0.05 also keeps black from
    // causing a division by zero.
    auto contrast = [&](const QColor& a, const QColor& b) {
        const double la = luminance(a), lb = luminance(b);
        return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
    };
    const struct {
        QColor paper, text;
    } schemes[] = {{Qt::white, Qt::black},
                   {QColor(0x1e, 0x1e, 0x1e), QColor(0xdc, 0xdc, 0xdc)},
                   {QColor(0xff, 0xff, 0xe0), QColor(0x00, 0x00, 0x80)},
                   {Qt::black, QColor(0xc0, 0xc0, 0xc0)}};
    for (const auto& s : schemes) {
        TMDIScriptingChild* w = newScript(kLoop);
        TEnds done(w);
        // Scintilla takes colours with red in the lowest byte, the reverse of the usual hex
        // notation. The navy text (0x00, 0x00, 0x80) is therefore passed as 0x800000.
        auto bgr = [](const QColor& c) { return long(c.red() | (c.green() << 8) | (c.blue() << 16)); };
        // Styles 0 to 127 all get the same pair, so whichever style the highlighter gives the
        // paused line, its text has the colour s.text that the contrast is measured against.
        for (unsigned long style = 0; style < 128; ++style) {
            w->getEditor()->SendScintilla(QsciScintillaBase::SCI_STYLESETBACK, style, bgr(s.paper));
            w->getEditor()->SendScintilla(QsciScintillaBase::SCI_STYLESETFORE, style, bgr(s.text));
        }
        // The mark's colour is read while the script is paused, after the scheme's colours are in
        // place. The run is then reset and its end awaited before the window closes, so each
        // scheme starts with a new window.
        w->ifps_StepOverExecute();
        ASSERT_TRUE(waitPaused(w, 3));
        EXPECT_GE(contrast(w->CurrentLineBackground(), s.text), 4.5) << s.paper.name().toStdString();
        w->ifps_ResetExecute();
        ASSERT_TRUE(waitUntil([&] { return done.count() == 1; }));
        w->getEditor()->setModified(false);
        w->close();
        settle();
    }
}

TEST_F(ScriptingUi, ResetStopsAnEndlessLoopAndDelay) {
    // One script computes without a break, the other waits for 600000 ms. That is ten minutes
    // against the one minute waitUntil allows, so neither can pass by simply ending: Reset has to
    // interrupt both.
    for (const char* src : {"begin while true do ; end.", "begin Delay(600000); end."}) {
        TMDIScriptingChild* w = newScript(src);
        TEnds done(w);
        w->ifps_RunExecute();
        // Reset is to meet a script that is really executing, so the test waits for the Running
        // state and does not rely on the start call alone.
        ASSERT_TRUE(waitUntil([&] { return w->Engine().state() == ps::Engine::State::Running; }));
        // The program goes on handling events while the script runs.
        QElapsedTimer t;
        t.start();
        int ticks = 0;
        QTimer timer;
        QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
        timer.start(1);
        // The ticks come from a timer in the program's own event loop. Five of them while the
        // script is busy show that the script does not block that loop.
        ASSERT_TRUE(waitUntil([&] { return ticks >= 5; }));
        w->ifps_ResetExecute();
        ASSERT_TRUE(waitUntil([&] { return done.count() == 1; }));
        EXPECT_EQ(messages(w).last(), "Manually Aborted ...");
    }
}

TEST_F(ScriptingUi, ClosingWhilePausedFreesTheWindowAfterTheEngine) {
    TMDIScriptingChild* w = newScript(kLoop);
    // A QPointer becomes null when its object is destroyed, so it can be asked about the window
    // after the window has gone. The plain pointer w must not be used after that.
    QPointer<TMDIScriptingChild> alive(w);
    w->ifps_StepOverExecute();
    ASSERT_TRUE(waitPaused(w, 3));
    // The close only begins the end: the paused engine has to stop first and the window is deleted
    // later, so its disappearance is waited for.
    w->close();
    ASSERT_TRUE(waitUntil([&] { return alive.isNull(); }));
    // And a window destroyed outright while paused (the program ending) waits for its engine.
    TMDIScriptingChild* w2 = newScript(kLoop);
    w2->ifps_StepOverExecute();
    ASSERT_TRUE(waitPaused(w2, 3));
    // No event loop runs between the pause and this delete, so the destructor alone has to bring
    // the paused engine to an end. The settle() after it gives leftover events for the window a
    // chance to show up.
    delete w2;
    settle();
}

TEST_F(ScriptingUi, IncludesComeFromTheScriptsFolderOrTheProgramFolder) {
    const QString own = root + "/own";
    const QString prog = root + "/prog";
    QDir().mkpath(own);
    QDir().mkpath(prog);
    // The same include name exists in both folders with different output, so the line in the
    // message list tells which file was read.
    MainWindowUi::file(own, "inc.pas", "procedure Hello; begin Writeln('own'); end;");
    MainWindowUi::file(prog, "inc.pas", "procedure Hello; begin Writeln('program'); end;");
    const QString script = MainWindowUi::file(own, "main.ifps", "{$I inc.pas}\r\nbegin Hello; end.\r\n");
    // AppDir is a global of the program. It is pointed at the test's folder for both runs and put
    // back at the end, so that later tests find the real one.
    const QString savedAppDir = AppDir;
    AppDir = prog;
    for (const bool saved : {false, true}) {
        // A script opened from a file has a folder of its own, and the include there wins with
        // "own". An untitled script has none, so the include comes from the program folder and
        // writes "program".
        TMDIScriptingChild* w = saved ? NewScriptChild(MainForm->Host(), script)
                                      : newScript("{$I inc.pas}\r\nbegin Hello; end.\r\n");
        ASSERT_TRUE(w);
        TEnds done(w);
        w->ifps_RunExecute();
        ASSERT_TRUE(waitUntil([&] { return done.count() == 1; })) << messages(w).join('\n').toStdString();
        EXPECT_TRUE(messages(w).contains(saved ? "own" : "program")) << messages(w).join('\n').toStdString();
    }
    AppDir = savedAppDir;
}

// The open command's chooser gets a filter it understands, listing script files first.
TEST_F(ScriptingUi, OpenScriptOffersScriptFiles) {
    MainForm->Host().Action("file_openScript")->trigger();
    settle();
    auto* fake = MainWindowUi::state()->choosers;
    ASSERT_EQ(fake->Count("open"), 1);
    const QString filter = fake->asked.last().filter;
    EXPECT_TRUE(filter.startsWith("Pascal Script (*.pas *.ifps)")) << filter.toStdString();
    // A vertical bar separates the parts of a Delphi-style filter; Qt's file dialog expects the
    // pattern in brackets after the name, so a bar would end up in the visible text.
    EXPECT_FALSE(filter.contains('|')) << filter.toStdString();
    EXPECT_EQ(fake->asked.last().caption, QString::fromUtf8("Scriptdatei öffnen ..."));
}

TEST_F(ScriptingUi, ScriptFilesOpenInScriptWindowsAndNoBringsTheOpenOneForward) {
    const QString script = file("a.ifps", "begin Writeln('a'); end.\r\n");
    ASSERT_TRUE(MainForm->OpenAnyFile(script));
    settle();
    auto* first = qobject_cast<TMDIScriptingChild*>(area()->activeSubWindow());
    ASSERT_TRUE(first);
    EXPECT_EQ(first->getEditor()->text(), "begin Writeln('a'); end.\r\n");
    // A second script window moves the first one out of the foreground. Otherwise the check that
    // the first is active again would hold without anything having happened.
    newScript();
    const int windows = area()->subWindowList().size();
    // The file is already open, so opening it again raises a question. With No the number of
    // windows stays at the count taken just before, and the existing window becomes the active
    // one.
    answers << IDNO;
    MainForm->OpenAnyFile(script);
    settle();
    EXPECT_EQ(area()->subWindowList().size(), windows);
    EXPECT_EQ(area()->activeSubWindow(), first);
    EXPECT_TRUE(boxes.last().text.contains("a.ifps"));
}

TEST_F(ScriptingUi, ModifiedScriptAsksBeforeClosingAndCancelKeepsIt) {
    TMDIScriptingChild* w = newScript();
    QPointer<TMDIScriptingChild> alive(w);
    w->getEditor()->setText("begin end.");
    w->getEditor()->setModified(true);
    answers << IDCANCEL;
    w->close();
    settle();
    // settle() has already run, so a window that ignored the Cancel would have had its chance to
    // go. The same window is then closed with No, which drops the changes and really ends it.
    ASSERT_TRUE(alive);
    EXPECT_TRUE(boxes.last().text.contains("wurde geändert"));
    answers << IDNO;
    w->close();
    ASSERT_TRUE(waitUntil([&] { return alive.isNull(); }));
}

// ---- console ---------------------------------------------------------------------------------------

namespace {

// Adds console windows to the script fixture. Its helpers read the output with plain line feeds
// and ask the system whether a process has ended, which the window cannot tell once it has been
// destroyed.
class ConsoleUi : public ScriptingUi {
protected:
    TMDIConsoleChild* newConsole() {
        // The console picks its interpreter from SHELL, so this is set before the window is made.
        // The tests then meet the same plain shell whatever the user's login shell is.
        qputenv("SHELL", "/bin/sh");
        MainForm->Host().Action("file_NewConsole")->trigger();
        settle();
        auto* w = qobject_cast<TMDIConsoleChild*>(area()->activeSubWindow());
        EXPECT_TRUE(w);
        return w;
    }
    // Carriage returns are dropped so that the tests can look for "\n" alone, whichever line ends
    // the editor's text has.
    static QString output(TMDIConsoleChild* w) { return w->getEditor()->text().remove('\r'); }
    // Reads the process's entry under /proc, so it is tied to Linux. An entry that cannot be
    // opened counts as ended.
    static bool processGone(qint64 pid) {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly))
            return true;
        const QByteArray s = stat.readAll();
        // The command name stands in brackets and may itself hold spaces or brackets, so the
        // search runs from the end. In "42 (sleep) Z 1" the last bracket is at index 9 and the
        // state letter at 11.
        const int close = s.lastIndexOf(')');
        return close > 0 && s.size() > close + 2 && s.at(close + 2) == 'Z'; // a zombie has ended
    }
};

} // namespace

TEST_F(ConsoleUi, CommandsRunAndOutputFollowsTheConnectingLine) {
    TMDIConsoleChild* w = newConsole();
    ASSERT_TRUE(w);
    // Sent before the interpreter said anything: nothing is lost.
    w->SubmitInput("echo hi");
    ASSERT_TRUE(waitUntil([&] { return output(w).contains("hi\n"); })) << output(w).toStdString();
    EXPECT_TRUE(output(w).startsWith("Verbindung wird hergestellt...\n"));
    // A change of folder lasts only within one process, so pwd can answer /tmp only if both lines
    // go to the same interpreter, in the order they were submitted.
    w->SubmitInput("cd /tmp");
    w->SubmitInput("pwd");
    ASSERT_TRUE(waitUntil([&] { return output(w).contains("/tmp\n"); })) << output(w).toStdString();
    // The shell's printf turns the octal escapes 303 and 244 into the bytes C3 A4, which are "ä"
    // in UTF-8. The console has to decode the two bytes as one character.
    w->SubmitInput("printf '\\303\\244\\n'");
    ASSERT_TRUE(waitUntil([&] { return output(w).contains(QString::fromUtf8("ä\n")); }))
        << output(w).toStdString();
    // The output is written into an editor, but it is not an edit by the user, so it must not
    // leave the text marked as modified.
    EXPECT_FALSE(w->getEditor()->isModified());
    EXPECT_TRUE(w->windowTitle().startsWith("Konsolenanwendung"));
}

// The console's output can only be read: the commands that would change a text are off there (a click
// did nothing), and on as soon as the output may be edited.
TEST_F(ConsoleUi, CommandsThatChangeTheTextAreOffInTheReadOnlyOutput) {
    TMDIConsoleChild* w = newConsole();
    ASSERT_TRUE(w);
    ASSERT_TRUE(w->getEditor()->isReadOnly());
    const char* const changing[] = {"edit_CommentLine", "edit_UnCommentLine", "ins_HardTab"};
    // The enabled states are worked out on request, so this call is needed again after the
    // read-only flag changes below. Counting words only reads the text and stays available
    // throughout.
    MainForm->UpdateCommandStates();
    for (const char* name : changing)
        EXPECT_FALSE(MainForm->Commands().action(name)->isEnabled()) << name;
    EXPECT_TRUE(MainForm->Host().Action("edit_countWords")->isEnabled());
    w->getEditor()->setReadOnly(false);
    MainForm->UpdateCommandStates();
    for (const char* name : changing)
        EXPECT_TRUE(MainForm->Commands().action(name)->isEnabled()) << name;
}

// The interpreter starts without complaints about its terminal, the first line follows the language,
// and after a flood of output the program goes idle.
TEST_F(ConsoleUi, StartsQuietlyAndIdlesAfterLongOutput) {
    TMDIConsoleChild* w = newConsole();
    ASSERT_TRUE(w);
    // Complaints about the terminal would come at the start, so the test first waits for the
    // answer to a command and only then looks for them in the output.
    w->SubmitInput("echo started");
    ASSERT_TRUE(waitUntil([&] { return output(w).contains("started\n"); })) << output(w).toStdString();
    for (const char* noise :
         {"cannot set terminal process group", "no job control", "job control turned off"})
        EXPECT_FALSE(output(w).contains(noise)) << output(w).toStdString();

    // The shell computes 6*7, so "done-42" appears in its answer but not in the command as typed.
    // An echo of the command line therefore cannot end the wait early.
    w->SubmitInput("seq 1 300000; echo done-$((6*7))");
    ASSERT_TRUE(waitUntil([&] { return output(w).contains("done-42\n"); }, 120000));
    EXPECT_TRUE(output(w).contains("\n299999\n300000\n"));
    settle();
    // Adds up the processor time of all threads of this program. The shell is a process of its own
    // and is not included, so only the program's own leftover work is measured.
    auto cpuSeconds = [] {
        timespec ts{};
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
        return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
    };
    // an idle event loop for a while: the processor time it takes is a small part of it
    QEventLoop idle;
    QElapsedTimer t;
    const double cpu0 = cpuSeconds();
    t.start();
    QTimer::singleShot(3000, &idle, &QEventLoop::quit);
    idle.exec();
    const double cpu = cpuSeconds() - cpu0;
    const double wall = double(t.elapsed()) / 1000.0;
    // With 3 seconds of idling, up to about 0.75 seconds of processor time are accepted. The limit
    // follows the measured time, so a loop that ends late is judged by the same share.
    EXPECT_LT(cpu, 0.25 * wall) << cpu << " s of processor time in " << wall << " s idle";
}

// The first line is the language file's.
TEST_F(ConsoleUi, ConnectingLineFollowsTheLanguage) {
    // The text is stored before the console is opened, because the connecting line is the first
    // thing in the new window's output.
    LanguageStore->WriteString("TMDIConsoleChild", "Connecting", "Connecting...");
    TMDIConsoleChild* w = newConsole();
    ASSERT_TRUE(w);
    EXPECT_TRUE(output(w).startsWith("Connecting...\n")) << output(w).toStdString();
}

TEST_F(ConsoleUi, ClsKeepsThePromptAndExitClosesWithoutSending) {
    // One spelling is in capitals and the other has blanks around it, so the comparison with
    // "exit" has to ignore both.
    for (const QString& exitText : {QString("EXIT"), QString(" exit ")}) {
        TMDIConsoleChild* w = newConsole();
        QPointer<TMDIConsoleChild> alive(w);
        w->SubmitInput("echo marker");
        // The marker's own line is not enough: the test needs the prompt that follows it. It
        // therefore waits until the last line is neither empty nor the one with the marker.
        ASSERT_TRUE(waitUntil([&] {
            return output(w).contains("marker\n") && !w->LastOutputLine().isEmpty() &&
                   !w->LastOutputLine().contains("marker");
        })) << output(w).toStdString();
        const QString prompt = w->LastOutputLine();
        w->SubmitInput("cls");
        // Checked straight after the call with no wait, so the clearing must be done by the time
        // SubmitInput returns. What remains is one line break and the prompt.
        EXPECT_EQ(output(w), "\n" + prompt);
        // The process number has to be fetched while the window still exists; after the exit there
        // is no window left to ask.
        const qint64 pid = w->ShellPid();
        ASSERT_GT(pid, 0);
        w->SubmitInput(exitText);
        ASSERT_TRUE(waitUntil([&] { return alive.isNull(); }));
        // There is no waiting here: by the time the window has been destroyed, its interpreter
        // must already have ended.
        EXPECT_TRUE(processGone(pid));
    }
}

// A command typed into the input line and sent with Enter: its long output arrives whole, in order,
// and the view follows it to the last line.
TEST_F(ConsoleUi, TypedCommandsOutputIsShownToItsEnd) {
    TMDIConsoleChild* w = newConsole();
    ASSERT_TRUE(w);
    QLineEdit* line = w->EditInput()->lineEdit();
    line->setFocus();
    QTest::keyClicks(line, "seq 1 50000; echo end-$((6*7))");
    QTest::keyClick(line, Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return output(w).contains("end-42\n"); }, 60000));
    // The expected text is one unbroken block from 1 to 50000, so a lost, doubled or swapped piece
    // of output anywhere makes the search fail.
    QString numbers;
    for (int i = 1; i <= 50000; ++i)
        numbers += QString::number(i) + u'\n';
    EXPECT_TRUE(output(w).contains(numbers));
    TlvMemo* view = w->getEditor();
    settle();
    // The last visible line has to reach the end of the text, with two lines of tolerance. For
    // 50005 lines and 30 on the screen, the first visible line must be at least 49973.
    EXPECT_GE(view->firstVisibleLine() + view->SendScintilla(QsciScintillaBase::SCI_LINESONSCREEN),
              view->lines() - 2);
}

// A line finished by a break that comes on its own, after a pause, is still the last line read (the
// prompt before it is part of the line).
TEST_F(ConsoleUi, LastLineEndedByALateBreak) {
    TMDIConsoleChild* w = newConsole();
    ASSERT_TRUE(w);
    // The break comes half a second after the text and so arrives as a piece of its own. The final
    // sleep holds back the next prompt, which would otherwise become the last line before the
    // check.
    w->SubmitInput("printf 'late'; sleep 0.5; printf '\\n'; sleep 3");
    ASSERT_TRUE(waitUntil([&] { return output(w).contains("late\n"); })) << output(w).toStdString();
    EXPECT_TRUE(w->LastOutputLine().endsWith("late")) << w->LastOutputLine().toStdString();
}

TEST_F(ConsoleUi, ClosingEndsTheInterpreterAndEverythingItStarted) {
    TMDIConsoleChild* w = newConsole();
    QPointer<TMDIConsoleChild> alive(w);
    // The shell replaces $! with the process number of the sleep it put in the background. The
    // pattern below asks for digits, so an echo of the command line itself cannot match.
    w->SubmitInput("sleep 1000 & echo bg=$!");
    QRegularExpression re("bg=(\\d+)");
    ASSERT_TRUE(waitUntil([&] { return re.match(output(w)).hasMatch(); })) << output(w).toStdString();
    const qint64 sleeper = re.match(output(w)).captured(1).toLongLong();
    const qint64 shell = w->ShellPid();
    // Proves that the sleeper is running before the close; without this, finding it gone
    // afterwards would say nothing.
    EXPECT_FALSE(processGone(sleeper));
    w->close();
    ASSERT_TRUE(waitUntil([&] { return alive.isNull(); }));
    // The sleep would last 1000 seconds, well beyond the guard of 60, so both processes can only
    // be gone in time because closing the window ended them.
    EXPECT_TRUE(waitUntil([&] { return processGone(sleeper) && processGone(shell); }));
}

TEST_F(ConsoleUi, HistoryKeepsFifteenDistinctEntriesNewestFirst) {
    TMDIConsoleChild* w = newConsole();
    for (int i = 1; i <= 20; ++i)
        w->SubmitInput(QString("echo %1").arg(i));
    // Differs from "echo 12" only in case, so it replaces that entry and moves to the front. The
    // fifteen are then ECHO 12, 20 down to 13, and 11 down to 6. Had it been added as a new entry,
    // 6 would have dropped out and the last would be "echo 7".
    w->SubmitInput("ECHO 12");
    const QStringList h = w->History();
    ASSERT_EQ(h.size(), 15);
    EXPECT_EQ(h.first(), "ECHO 12");
    EXPECT_EQ(h.at(1), "echo 20");
    EXPECT_EQ(h.filter("12", Qt::CaseInsensitive).size(), 1);
    EXPECT_EQ(h.last(), "echo 6");
}

TEST_F(ConsoleUi, ShellChoiceFallsBackAndNumbersAreSharedWithEditors) {
    auto only = [](QStringList present) {
        return [present](const QString& p) { return present.contains(p); };
    };
    EXPECT_EQ(TMDIConsoleChild::ConsoleShell("/usr/bin/fish", only({"/usr/bin/fish", "/bin/bash"})),
              "/usr/bin/fish");
    // The wanted shell is missing while both fallbacks exist, so this also fixes their order: bash
    // comes before sh.
    EXPECT_EQ(TMDIConsoleChild::ConsoleShell("/usr/bin/fish", only({"/bin/bash", "/bin/sh"})), "/bin/bash");
    EXPECT_EQ(TMDIConsoleChild::ConsoleShell("", only({"/bin/sh"})), "/bin/sh");
    // The name is reported as present but has no path, and still the fallback is taken: a bare
    // name is not accepted as a shell.
    EXPECT_EQ(TMDIConsoleChild::ConsoleShell("fish", only({"fish", "/bin/sh"})), "/bin/sh");

    TMDISingleChild* editor = MainForm->NewUntitledEditor();
    ASSERT_TRUE(editor);
    const int editorNo = editor->getEditor()->InfoSet().UntitledIdx();
    TMDIConsoleChild* w = newConsole();
    const int consoleNo = w->getEditor()->InfoSet().UntitledIdx();
    EXPECT_NE(editorNo, consoleNo);
    EXPECT_EQ(w->windowTitle(), QString("Konsolenanwendung%1").arg(consoleNo));
    // The number is taken from a pool that editors and consoles share. It stays in use while the
    // window exists and is given back when the window is destroyed, which the last check confirms.
    EXPECT_TRUE(DMLorvin->UntitledNumbers().InUse(consoleNo));
    QPointer<TMDIConsoleChild> alive(w);
    w->close();
    ASSERT_TRUE(waitUntil([&] { return alive.isNull(); }));
    EXPECT_FALSE(DMLorvin->UntitledNumbers().InUse(consoleNo));
}

namespace {

// A form with an edit, a button that copies the edit's text into a label, a menu whose item ends
// the dialog with mrAbort, and an OK button.
const char* kFormScript =
    "var F: TForm; E: TEdit; B: TButton; L: TLabel; M: TMainMenu; Item, Sub: TMenuItem; Changes: Integer;\r\n"
    "procedure CopyClick(Sender: TObject);\r\n"
    "begin\r\n"
    "  L.Caption := E.Text;\r\n"
    "  if Sender = B then Writeln('sender is the button');\r\n"
    "end;\r\n"
    "procedure EditChange(Sender: TObject); begin Changes := Changes + 1; end;\r\n"
    "procedure QuitClick(Sender: TObject); begin F.ModalResult := mrAbort; end;\r\n"
    "begin\r\n"
    "  F := TForm.Create(nil);\r\n"
    "  F.Caption := 'Bridge';\r\n"
    "  F.SetBounds(10, 10, 300, 220);\r\n"
    "  M := TMainMenu.Create(F);\r\n"
    "  Item := TMenuItem.Create(F); Item.Caption := 'Datei'; M.Items.Add(Item);\r\n"
    "  Sub := TMenuItem.Create(F); Sub.Caption := 'Beenden'; Sub.Name := 'Quit'; Sub.OnClick := "
    "@QuitClick;\r\n"
    "  Item.Add(Sub);\r\n"
    "  E := TEdit.Create(F);\r\n"
    "  with E do begin Parent := F; Name := 'Edit1'; Left := 8; Top := 8; OnChange := @EditChange; end;\r\n"
    "  B := TButton.Create(F);\r\n"
    "  with B do begin Parent := F; Name := 'Copy'; Caption := 'Kopieren'; Top := 40; OnClick := @CopyClick; "
    "end;\r\n"
    "  L := TLabel.Create(F); L.Parent := F; L.Name := 'Label1'; L.Top := 80; L.Caption := '-';\r\n"
    "  with TButton.Create(F) do begin Parent := F; Name := 'Ok'; Caption := 'OK'; Top := 120; ModalResult "
    ":= mrOk; end;\r\n"
    "  Writeln('result ' + IntToStr(F.ShowModal));\r\n"
    "  Writeln(L.Caption + ' ' + IntToStr(Changes));\r\n"
    "end.\r\n";

// Finds a script's form by its exact caption among the visible top-level windows. It answers null
// until the form is shown, so tests call it inside waitUntil, and each script uses a caption of
// its own.
QWidget* scriptForm(const QString& caption) {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->windowTitle() == caption)
            return w;
    return nullptr;
}

} // namespace

TEST_F(ScriptingUi, FormBuiltByAScriptRunsItsEventHandlers) {
    // how the dialog ends -> what ShowModal answers
    struct Case {
        const char* how;
        const char* result;
    };
    // The three ways out give three different answers: the OK button carries mrOk (1), the menu's
    // handler sets mrAbort (3), and closing the form counts as a cancel (2).
    const Case cases[] = {{"ok", "result 1"}, {"menu", "result 3"}, {"close", "result 2"}};
    for (const Case& c : cases) {
        TMDIScriptingChild* w = newScript(kFormScript);
        TEnds done(w);
        w->RunAction()->trigger();
        QWidget* form = nullptr;
        ASSERT_TRUE(waitUntil([&] { return (form = scriptForm("Bridge")) != nullptr; })) << c.how;
        QPointer<QWidget> formAlive(form);
        // The Name a script gives a control is used as the widget's object name, so the controls
        // can be found by it.
        auto* edit = form->findChild<QLineEdit*>("Edit1");
        auto* copy = form->findChild<QPushButton*>("Copy");
        auto* label = form->findChild<QLabel*>("Label1");
        ASSERT_TRUE(edit && copy && label);
        EXPECT_TRUE(edit->isVisible());
        EXPECT_EQ(copy->text(), "Kopieren");
        // Setting the text once fires OnChange once, so Changes is 1 at the end and the script's
        // last line reads "hello 1".
        edit->setText("hello");
        copy->click();
        // The handler is script code, so its effect on the label is waited for and not expected
        // right after click(). Ending the dialog before that would leave the label's text
        // uncertain.
        ASSERT_TRUE(waitUntil([&] { return label->text() == "hello"; })) << c.how;
        if (QString(c.how) == "ok") {
            form->findChild<QPushButton*>("Ok")->click();
        } else if (QString(c.how) == "menu") {
            // A menu item of the script is a QAction and not a widget. Triggering it runs the
            // OnClick handler without opening the menu.
            auto* quit = form->findChild<QAction*>("Quit");
            ASSERT_TRUE(quit);
            quit->trigger();
        } else {
            form->close();
        }
        ASSERT_TRUE(waitUntil([&] { return done.count() == 1; })) << c.how;
        EXPECT_TRUE(done.lastOk) << c.how;
        const QStringList m = messages(w);
        EXPECT_TRUE(m.contains("sender is the button")) << c.how;
        EXPECT_TRUE(m.contains(c.result)) << m.join('|').toStdString();
        EXPECT_TRUE(m.contains("hello 1")) << m.join('|').toStdString();
        // the script's form goes with the script
        EXPECT_TRUE(waitUntil([&] { return formAlive.isNull(); })) << c.how;
        w->getEditor()->setModified(false);
        w->close();
        settle();
    }
}

TEST_F(ScriptingUi, ResetWhileAFormIsShownModallyEndsTheScriptAndTheForm) {
    TMDIScriptingChild* w = newScript("var F: TForm; begin F := TForm.Create(nil); F.Caption := 'Modal';\r\n"
                                      "F.ShowModal; Writeln('not reached'); end.\r\n");
    TEnds done(w);
    w->RunAction()->trigger();
    QWidget* form = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (form = scriptForm("Modal")) != nullptr; }));
    QPointer<QWidget> formAlive(form);
    // The script is inside ShowModal at this moment. The reset has to end that wait as well,
    // without letting the script go on to the Writeln behind it.
    w->ifps_ResetExecute();
    ASSERT_TRUE(waitUntil([&] { return done.count() == 1; }));
    EXPECT_EQ(messages(w).last(), "Manually Aborted ...");
    EXPECT_FALSE(messages(w).contains("not reached"));
    EXPECT_TRUE(waitUntil([&] { return formAlive.isNull(); }));
}

namespace {

// Whether a real click on the main window (through the window system, where a modal window blocks
// it) reaches one of its widgets.
bool mainWindowTakesAClick() {
    struct Presses : QObject {
        int n = 0;
        bool eventFilter(QObject* o, QEvent* e) override {
            // Events for objects that are not widgets, such as the native window itself, pass
            // through here too, so the type is tested before the cast. Returning false lets each
            // event go on to its receiver.
            if (e->type() == QEvent::MouseButtonPress && o->isWidgetType() &&
                static_cast<QWidget*>(o)->window() == MainForm.data())
                ++n;
            return false;
        }
    } presses;
    qApp->installEventFilter(&presses);
    QMdiArea* area = MainForm->findChild<QMdiArea*>();
    // A point just inside the lower right corner of the MDI area, converted to the main window's
    // coordinates because the click goes to that window.
    const QPoint at = area->mapTo(MainForm.data(), QPoint(area->width() - 5, area->height() - 5));
    // The click is sent to the window handle and not to a widget, so it takes the route on which
    // Qt holds back input for windows blocked by a modal one.
    QTest::mouseClick(MainForm->windowHandle(), Qt::LeftButton, Qt::NoModifier, at);
    QCoreApplication::processEvents();
    qApp->removeEventFilter(&presses);
    // A press that a widget ignores is passed on to its parent, and the filter sees it again. One
    // click can so count several times, and only zero or more than zero has a meaning.
    return presses.n > 0;
}

} // namespace

// However a form shown with ShowModal goes away, the main window takes input again.
TEST_F(ScriptingUi, MainWindowTakesInputAfterAModalFormCloses) {
    // After ShowModal returns, the script stays in an endless loop. The main window is thus tested
    // while the run is still going on, and the end of the run cannot be what frees it.
    const char* script = "var F: TForm; B, Q: TButton;\r\n"
                         "procedure QuitClick(Sender: TObject); begin F.ModalResult := mrAbort; end;\r\n"
                         "begin F := TForm.Create(nil); F.Caption := 'Deaf';\r\n"
                         "B := TButton.Create(F); B.Parent := F; B.Name := 'Ok'; B.ModalResult := mrOk;\r\n"
                         "Q := TButton.Create(F); Q.Parent := F; Q.Name := 'Quit'; Q.Top := 40;\r\n"
                         "Q.OnClick := @QuitClick;\r\n"
                         "Writeln('result ' + IntToStr(F.ShowModal));\r\n"
                         "while True do Sleep(10); end.\r\n";
    struct Case {
        const char* how;
        const char* result; // what ShowModal answers; null where the script ends instead
    };
    const Case cases[] = {{"button", "result 1"}, {"modalresult", "result 3"}, {"escape", "result 2"},
                          {"close", "result 2"},  {"reset", nullptr},          {"window", nullptr}};
    // the start's own dialogs (the update question of a fresh user folder) go first
    ASSERT_TRUE(waitUntil([] {
        if (QWidget* m = QApplication::activeModalWidget())
            m->close();
        return QApplication::activeModalWidget() == nullptr;
    }));
    // Shows that the click arrives when nothing blocks it. Without this, the refused click further
    // down could have another cause than the modal form.
    ASSERT_TRUE(mainWindowTakesAClick());
    for (const Case& c : cases) {
        const QString how = c.how;
        TMDIScriptingChild* w = newScript(script);
        QPointer<TMDIScriptingChild> windowAlive(w);
        TEnds done(w);
        w->RunAction()->trigger();
        QWidget* form = nullptr;
        ASSERT_TRUE(waitUntil([&] { return (form = scriptForm("Deaf")) != nullptr; })) << c.how;
        // Being visible is not yet being modal. The click test below would come too early if it
        // ran before the form had become the active modal window.
        ASSERT_TRUE(waitUntil([&] { return QApplication::activeModalWidget() == form; })) << c.how;
        EXPECT_FALSE(mainWindowTakesAClick()) << c.how;
        if (how == "button")
            form->findChild<QPushButton*>("Ok")->click();
        else if (how == "modalresult")
            form->findChild<QPushButton*>("Quit")->click();
        else if (how == "escape")
            QTest::keyClick(form, Qt::Key_Escape);
        else if (how == "close")
            form->close();
        else if (how == "reset")
            w->ifps_ResetExecute();
        else {
            // Clears the modified flag first, so that closing raises no question, which would be a
            // modal window of its own and spoil the checks that follow.
            w->getEditor()->setModified(false);
            w->close();
        }
        // Where ShowModal returns, the endless loop keeps the run from finishing, so the test
        // waits for the written answer. In the other two cases the run itself ends, or the window
        // goes, and there is no answer to wait for.
        if (c.result)
            ASSERT_TRUE(waitUntil([&] { return messages(w).contains(c.result); }))
                << c.how << ": " << messages(w).join('|').toStdString();
        else
            ASSERT_TRUE(waitUntil([&] { return done.count() == 1 || windowAlive.isNull(); })) << c.how;
        settle();
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << c.how;
        EXPECT_TRUE(mainWindowTakesAClick()) << c.how;
        // The endless loop has to be stopped before the window can be closed without fuss. After
        // the "reset" case the run is already over and the count is already 1, so the wait passes
        // at once.
        if (windowAlive) {
            w->ifps_ResetExecute();
            ASSERT_TRUE(waitUntil([&] { return done.count() == 1; })) << c.how;
            w->getEditor()->setModified(false);
            w->close();
        }
        ASSERT_TRUE(waitUntil([&] { return windowAlive.isNull(); })) << c.how;
        // Asked a second time, because the script window's own end must not leave the main window
        // blocked either.
        EXPECT_TRUE(mainWindowTakesAClick()) << c.how;
    }
}

TEST_F(ScriptingUi, ExternalFunctionOfLibcAndAnEventHandlerThatRaises) {
    // The external clause names the routine and the library, joined by "@". The script's string
    // has to arrive as a C string ending in a zero byte, or strlen would not answer 5.
    TMDIScriptingChild* w = newScript("function strlen(s: PChar): Integer; external 'strlen@libc.so.6';\r\n"
                                      "begin Writeln(IntToStr(strlen('hello'))); end.\r\n");
    TEnds done(w);
    w->RunAction()->trigger();
    ASSERT_TRUE(waitUntil([&] { return done.count() == 1; }));
    EXPECT_TRUE(messages(w).contains("5"));
    w->getEditor()->setModified(false);
    w->close();
    settle();

    // an exception an event handler does not handle comes out of ShowModal
    TMDIScriptingChild* w2 =
        newScript("var F: TForm; B: TButton;\r\n"
                  "procedure Boom(Sender: TObject); begin raise Exception.Create('handler failed'); end;\r\n"
                  "begin F := TForm.Create(nil); F.Caption := 'Raise';\r\n"
                  "B := TButton.Create(F); B.Parent := F; B.Name := 'Boom'; B.OnClick := @Boom;\r\n"
                  "try F.ShowModal; except on E: Exception do Writeln('caught ' + E.Message); end; end.\r\n");
    TEnds done2(w2);
    w2->RunAction()->trigger();
    QWidget* form = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (form = scriptForm("Raise")) != nullptr; }));
    // The handler runs while the script is inside ShowModal. Its exception has to travel out of
    // that call into the script's own try block, which writes the message with "caught" before it.
    form->findChild<QPushButton*>("Boom")->click();
    ASSERT_TRUE(waitUntil([&] { return done2.count() == 1; }));
    EXPECT_TRUE(messages(w2).contains("caught handler failed")) << messages(w2).join('|').toStdString();
}

// A wrong declaration of a library routine ends the run with an error in the list; the program and
// the window live on, and the next run works.
TEST_F(ScriptingUi, FaultInALibraryRoutineIsARuntimeErrorAndTheNextRunWorks) {
    // The parameter is declared as a number, so puts receives the address 1 and the access fails.
    // "vorher" is written before the call and "nachher" must not follow it.
    TMDIScriptingChild* w = newScript("function puts(p: Integer): Integer; external 'puts@libc.so.6';\r\n"
                                      "begin Writeln('vorher'); puts(1); Writeln('nachher'); end.\r\n");
    TEnds done(w);
    w->RunAction()->trigger();
    ASSERT_TRUE(waitUntil([&] { return done.count() == 1; }));
    EXPECT_FALSE(done.lastOk);
    QStringList m = messages(w);
    EXPECT_TRUE(m.contains("vorher"));
    EXPECT_FALSE(m.contains("nachher"));
    EXPECT_TRUE(m.last().startsWith("Runtime Error: Zugriffsverletzung in puts@libc.so.6"))
        << m.last().toStdString();
    EXPECT_TRUE(m.last().contains(" at [2: ")) << m.last().toStdString();
    // The same faulty script runs a second time, to show that the first fault left the handling of
    // faults intact. Only then does a correct script follow in the same window.
    w->RunAction()->trigger();
    ASSERT_TRUE(waitUntil([&] { return done.count() == 2; }));
    EXPECT_FALSE(done.lastOk);
    w->getEditor()->setText("begin Writeln('zweiter Lauf'); end.\r\n");
    w->RunAction()->trigger();
    ASSERT_TRUE(waitUntil([&] { return done.count() == 3; }));
    EXPECT_TRUE(done.lastOk);
    // The last entry is the message about the run's success, so the line the script wrote is the
    // one before it.
    EXPECT_EQ(messages(w).at(messages(w).size() - 2), "zweiter Lauf");
    w->getEditor()->setModified(false);
}

// The script's text, what it writes, reads and shows are UTF-8 all the way.
TEST_F(ScriptingUi, ScriptStringsKeepEveryCharacter) {
    // Queued before the run, because the script's Readln takes this text as the user's answer.
    MainWindowUi::state()->choosers->textAnswers = {QString::fromUtf8("Grüße ☃ 日本")};
    TMDIScriptingChild* w = newScript(
        QString::fromUtf8("var S: String;\r\nbegin\r\n  Writeln('Grüße ☃ 日本 ' + IntToStr(Length('ä')));\r\n"
                          "  S := Readln('Frage', 'Text?');\r\n  Writeln(S + ' ' + IntToStr(Length(S)));\r\n"
                          "  MsgBox(S, MB_OK);\r\nend.\r\n"));
    TEnds done(w);
    w->RunAction()->trigger();
    ASSERT_TRUE(waitUntil([&] { return done.count() == 1; }));
    const QStringList m = messages(w);
    EXPECT_TRUE(done.lastOk) << m.join('|').toStdString();
    EXPECT_TRUE(m.contains(QString::fromUtf8("Grüße ☃ 日本 2"))) << m.join('|').toStdString();
    // Length counts bytes of UTF-8: "Grüße" has 7, the snowman 3, the two Japanese characters 3
    // each, and two blanks make 18. The same rule gives 2 for "ä" above.
    EXPECT_TRUE(m.contains(QString::fromUtf8("Grüße ☃ 日本 18"))) << m.join('|').toStdString();
    ASSERT_FALSE(boxes.isEmpty());
    EXPECT_EQ(boxes.last().text, QString::fromUtf8("Grüße ☃ 日本"));
    w->getEditor()->setModified(false);
}

// Lines written by a script come in their order, before the end's message, and each costs the same
// however many came before (a list that re-measured itself per line took quadratic time).
TEST_F(ScriptingUi, WritelnLinesKeepTheirOrderAndCostLinearTime) {
    // Runs a script that writes n lines in a new window and returns the milliseconds from the
    // start to the end that was seen. Compiling is included, which weighs less the more lines
    // there are.
    auto runLines = [&](int n) {
        TMDIScriptingChild* w = newScript(QStringLiteral("var I: Integer;\r\nbegin for I := 1 to %1 do "
                                                         "Writeln(IntToStr(I)); end.\r\n")
                                              .arg(n));
        TEnds done(w);
        QElapsedTimer t;
        t.start();
        w->RunAction()->trigger();
        EXPECT_TRUE(waitUntil([&] { return done.count() == 1; }, 300000));
        const qint64 ms = t.elapsed();
        const QStringList m = messages(w);
        // Three status lines come before the output and one after it. For n = 2000 the list has
        // 2004 entries, with "1" at index 3 and "2000" at index 2002.
        EXPECT_EQ(m.size(), n + 4);
        EXPECT_EQ(m.at(3), "1");
        EXPECT_EQ(m.at(n + 2), QString::number(n));
        EXPECT_EQ(m.last(), "Succesfully executed.");
        w->getEditor()->setModified(false);
        w->close();
        settle();
        return ms;
    };
    runLines(2000); // warm-up
    // A floor of 20 ms keeps the limit below from getting too small on a fast machine: the longer
    // run is then still allowed 200 ms, so a brief delay does not fail the test.
    const qint64 small = std::max<qint64>(runLines(5000), 20);
    const qint64 large = runLines(20000);
    // linear: about 4 times; quadratic: 16 times
    EXPECT_LT(large, 10 * small) << small << " ms for 5000 lines, " << large << " ms for 20000";
}

TEST_F(ScriptingUi, EventsOfAFormShownWithoutShowModalRunInProcessMessages) {
    TMDIScriptingChild* w =
        newScript("var F: TForm; B: TButton; Done: Boolean;\r\n"
                  "procedure GoClick(Sender: TObject); begin Done := True; end;\r\n"
                  "begin F := TForm.Create(nil); F.Caption := 'Modeless';\r\n"
                  "B := TButton.Create(F); B.Parent := F; B.Name := 'Go'; B.OnClick := @GoClick; F.Show;\r\n"
                  "while not Done do begin Application.ProcessMessages; Sleep(5); end;\r\n"
                  "Writeln('clicked'); end.\r\n");
    TEnds done(w);
    w->RunAction()->trigger();
    QWidget* form = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (form = scriptForm("Modeless")) != nullptr; }));
    QPointer<QWidget> formAlive(form);
    // F.Show returns at once, so the script has to fetch its events itself. The click's handler
    // runs inside ProcessMessages, sets Done, and the loop then ends.
    form->findChild<QPushButton*>("Go")->click();
    ASSERT_TRUE(waitUntil([&] { return done.count() == 1; }));
    EXPECT_TRUE(messages(w).contains("clicked"));
    EXPECT_TRUE(waitUntil([&] { return formAlive.isNull(); }));
}

// Each control's plain properties read back what the script set, and a new control has its size.
TEST_F(ScriptingUi, ControlPropertiesReadBackWhatTheScriptSet) {
    // The script reads the properties back itself and writes them to the list, with its function B
    // turning a truth value into "1" or "0". The form is not shown, so the values must hold
    // without a visible window.
    TMDIScriptingChild* w = newScript(
        "var F: TForm; E: TEdit; M: TMemo; C: TCheckBox; R: TRadioButton; L: TListBox; I: TMenuItem;\r\n"
        "function B(V: Boolean): String; begin if V then Result := '1' else Result := '0'; end;\r\n"
        "begin\r\n"
        "  F := TForm.Create(nil); F.Caption := 'Controls';\r\n"
        "  E := TEdit.Create(F); E.Parent := F; E.Text := 'abc'; E.ReadOnly := True; E.Hint := 'tip';\r\n"
        "  E.Enabled := False;\r\n"
        "  M := TMemo.Create(F); M.Parent := F; M.ReadOnly := True; M.Lines.Add('x');\r\n"
        "  C := TCheckBox.Create(F); C.Parent := F; C.Checked := True; C.Caption := 'check';\r\n"
        "  R := TRadioButton.Create(F); R.Parent := F; R.Checked := True;\r\n"
        "  L := TListBox.Create(F); L.Parent := F; L.Items.Add('a'); L.Items.Add('b'); L.ItemIndex := 1;\r\n"
        "  I := TMenuItem.Create(F); I.Enabled := False;\r\n"
        "  Writeln(F.Caption + ' ' + E.Text + ' ' + B(E.ReadOnly) + ' ' + E.Hint + ' ' + B(E.Enabled));\r\n"
        "  Writeln(B(M.ReadOnly) + ' ' + M.Lines[0] + ' ' + B(C.Checked) + ' ' + C.Caption + ' ' +\r\n"
        "    B(R.Checked));\r\n"
        "  Writeln(IntToStr(L.ItemIndex) + ' ' + B(I.Enabled) + ' ' +\r\n"
        "    IntToStr(E.Width) + 'x' + IntToStr(E.Height) + ' ' +\r\n"
        "    IntToStr(M.Width) + 'x' + IntToStr(M.Height) + ' ' +\r\n"
        "    IntToStr(L.Width) + 'x' + IntToStr(L.Height));\r\n"
        "  F.Free;\r\n"
        "end.\r\n");
    TEnds done(w);
    w->RunAction()->trigger();
    ASSERT_TRUE(waitUntil([&] { return done.count() == 1; }));
    const QStringList m = messages(w);
    EXPECT_TRUE(done.lastOk) << m.join('|').toStdString();
    EXPECT_TRUE(m.contains("Controls abc 1 tip 0")) << m.join('|').toStdString();
    EXPECT_TRUE(m.contains("1 x 1 check 1")) << m.join('|').toStdString();
    // The first 1 is the list box's ItemIndex and the 0 the disabled menu item. The three sizes
    // belong to the edit, the memo and the list box; the script sets none, so these are the sizes
    // new controls have.
    EXPECT_TRUE(m.contains("1 0 121x24 185x89 121x97")) << m.join('|').toStdString();
    w->getEditor()->setModified(false);
    w->close();
    settle();
}
