/*
 * Drives the tools menu of a real main window against a desktop made up for the test. The fixture
 * writes small recording programs, desktop entries and a Java kit below a temporary root, points
 * the environment at them, and only then starts the program and opens its window. A test triggers
 * a menu action, then reads back the arguments the started program left in its folder, or looks at
 * the message boxes gathered in a list. Closing the window comes before the environment is put
 * back, and the tools list, which outlives a window, is emptied between tests.
 */
#include "ArgumentRecorder.h"
#include "MainWindowUi.h"
#include "WaitFor.h"
#include "mainwindow/OptionLists.h"
#include "mainwindow/ui/OptionsDialog.h"
#include "mainwindow/ui/OptionsDialogLists.h"
#include "platform/commands/ShellServices.h"
#include "platform/syn/ui/lvMemo.h"
#include "qfUnits/qfSomeFunctions.h"
#include "tools/ui/mdiscripting.h"

#include <QAction>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QThread>

#include <optional>

using MainWindowUi::settle;

namespace {

// A fatal assertion needs a function returning void and leaves only that function. After a failure
// here the test counts as failed, but SetUp goes on with its next line.
void makeExecutable(const QString& path, const QByteArray& text) {
    ASSERT_TRUE(ArgumentRecorder::MakeExecutable(path, text));
}

void recorder(const QString& path, const QString& folder) {
    ASSERT_TRUE(ArgumentRecorder::Write(path, folder));
}

// A result without a value is unequal to every list. A comparison with QStringList() therefore
// demands a start without arguments, and is not met by a program that left no record.
std::optional<QStringList> recorded(const QString& folder) {
    return ArgumentRecorder::Read(folder);
}

// Sets an environment variable for as long as the object lives. The old state is read in the
// initialiser list, before the body overwrites it, and the destructor puts it back.
class TEnvVar {
public:
    TEnvVar(const char* name, const QByteArray& value)
        : m_name(name), m_old(qgetenv(name)), m_was(qEnvironmentVariableIsSet(name)) {
        qputenv(name, value);
    }
    ~TEnvVar() {
        if (m_was)
            qputenv(m_name, m_old);
        else
            qunsetenv(m_name);
    }

private:
    // Only the pointer is kept, so the name has to outlive the object; the string literals used
    // here do.
    const char* m_name;
    QByteArray m_old;
    // Tells an unset variable from one set to an empty text, which qgetenv alone does not: the
    // first must be removed again, the second written back.
    bool m_was;
};

// The main window on a desktop of the test's own: desktop entries (a program of the maker, a text
// editor, a calculator), a Java kit, and a terminal on PATH that record how they were started.
class ToolsMenuUi : public ::testing::Test {
protected:
    void SetUp() override {
        root = TestEnv::tempDir();
        bin = root + "/bin";
        recorder(bin + "/x-terminal-emulator", root + "/terminal");
        // The space in the program's name is wanted: a start that splits the path at spaces would
        // not find it.
        recorder(bin + "/record args", root + "/tool");
        recorder(bin + "/maker-tool", root + "/maker");
        recorder(bin + "/editor", root + "/editor");
        QDir().mkpath(root + "/terminal");
        QDir().mkpath(root + "/tool");
        QDir().mkpath(root + "/maker");
        QDir().mkpath(root + "/editor");
        kit = root + "/jdk";
        makeExecutable(kit + "/bin/javac", "#!/bin/sh\n");
        makeExecutable(kit + "/bin/java", "#!/bin/sh\n");
        // The version written here turns up in the menu caption "JavaCompiler V. 17.0.9".
        QFile release(kit + "/release");
        ASSERT_TRUE(release.open(QIODevice::WriteOnly));
        release.write("JAVA_VERSION=\"17.0.9\"\n");
        release.close();
        // The publisher key puts this entry into the maker's group, where its caption loses the
        // "(uninstall)" part. Started without files, %F yields no argument at all.
        entry("quenford-helper.desktop", "Name=Quenford Helper (uninstall)\nExec=\"" + bin +
                                             "/maker-tool\" %F\n"
                                             "X-Quenford-Publisher=Quenford\n");
        // The counterexample: another publisher, so it must not appear in the maker's group.
        entry("foreign.desktop", "Name=Foreign\nExec=/usr/bin/foreign\nX-Quenford-Publisher=Other\n");
        // The text/plain type makes this the program behind the editor item of the menu. No entry
        // for a calculator is written, and one test relies on that.
        entry("editor.desktop", "Name=Editor\nExec=\"" + bin + "/editor\" %F\nMimeType=text/plain;\n");

        // The test's folder goes in front, so its x-terminal-emulator wins over an installed one,
        // while the usual system programs are still found.
        m_env.emplace_back(std::make_unique<TEnvVar>("PATH", (bin + ":" + qgetenv("PATH")).toUtf8()));
        // Replaced and not extended, so that entries in the system's data folders do not mix with
        // those written above.
        m_env.emplace_back(std::make_unique<TEnvVar>("XDG_DATA_DIRS", (root + "/share").toUtf8()));
        m_env.emplace_back(std::make_unique<TEnvVar>("JAVA_HOME", kit.toUtf8()));

        MainWindowUi::startProgram(root);
        MainWindowUi::answerBoxes(boxes, answers);
        choosers = MainWindowUi::state()->choosers;
        MainWindowUi::openMainWindow();
        settle();
    }
    void TearDown() override {
        MainWindowUi::closeMainWindow();
        // The option lists are a single instance shared by the tests; tools left in it would
        // appear in the next test's menu.
        TOptionLists::instance().setTools({});
        // Each holder has a variable of its own, so the order in which they are destroyed makes no
        // difference.
        m_env.clear();
    }
    // The body follows the group header directly, so it has to consist of whole key lines. The
    // folder share/applications is where the XDG rules look below a data directory.
    void entry(const QString& name, const QString& body) {
        const QString path = root + "/share/applications/" + name;
        QDir().mkpath(QFileInfo(path).path());
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("[Desktop Entry]\nType=Application\n" + body.toUtf8());
    }
    static QAction* action(const char* name) { return MainForm->Commands().action(QLatin1String(name)); }
    // Setting new tools makes the items again, so ask for the group anew after setTools instead of
    // keeping an older list.
    static QList<QAction*> group(const char* name) {
        return MainForm->Commands().groupItems(QLatin1String(name));
    }
    static TListItem tool(const QString& caption, const QString& program, const QString& params) {
        TListItem t;
        t.caption = caption;
        t.subItems = {program, params};
        return t;
    }
    // Uses a non-fatal check because a fatal one cannot stand in a function that returns a value;
    // callers assert on the returned editor instead.
    TlvMemo* open(const QString& path) {
        EXPECT_TRUE(MainForm->Host().OpenFile(path));
        settle();
        return MainForm->Host().CurrentEditor();
    }
    void clearBoxes() { boxes.clear(); }

    QString root, bin, kit;
    // Grows through a test, so the expected sizes count the boxes since its start: a size that
    // stays the same means no new box.
    QList<TBox> boxes;
    QList<int> answers;
    TFakeChoosers* choosers = nullptr;

private:
    // Held by pointer: a vector of plain objects would copy them as it grows, and destroying the
    // old copies would put the variables back too early.
    std::vector<std::unique_ptr<TEnvVar>> m_env;
};

} // namespace

TEST_F(ToolsMenuUi, UserToolGetsTheDocumentPathAsOneArgument) {
    // Quotes, a space and a dollar sign: the name would be split or changed if it passed through a
    // shell unquoted.
    const QString path = MainWindowUi::file(root, "it's \"a\" $x.txt", "one\ntwo\n");
    TOptionLists::instance().setTools({tool("wc", bin + "/record args", "-l %curfile%")});
    const QList<QAction*> tools = group("lsUserTools");
    ASSERT_EQ(tools.size(), 1);
    EXPECT_EQ(tools[0]->text(), "wc");
    EXPECT_TRUE(tools[0]->isEnabled());

    ASSERT_TRUE(open(path));
    tools[0]->trigger();
    EXPECT_EQ(recorded(root + "/tool"), QStringList({"-l", path}));

    // An untitled document has no path to give.
    action("file_new")->trigger();
    settle();
    ASSERT_TRUE(MainForm->Host().CurrentEditor());
    tools[0]->trigger();
    // The placeholder vanishes as a whole; an empty second argument would make this list longer.
    EXPECT_EQ(recorded(root + "/tool"), QStringList({"-l"}));
    EXPECT_TRUE(boxes.isEmpty());

    // A program that cannot be started says so.
    TOptionLists::instance().setTools({tool("gone", root + "/no such program", "%curfile%")});
    group("lsUserTools")[0]->trigger();
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes[0].text.contains("konnte nicht gestartet werden")) << boxes[0].text.toStdString();
}

TEST_F(ToolsMenuUi, RunScriptToolRunsItsScriptInAHiddenWindow) {
    const QString made = root + "/made by script";
    const QString script = MainWindowUi::file(
        root, "make.pas", ("begin\r\n  ForceDirectories('" + made + "');\r\nend.\r\n").toUtf8());
    const QString broken = MainWindowUi::file(root, "broken.pas", "begin\r\n  X := ;\r\nend.\r\n");
    // The placeholder is spelt in two ways on purpose: its case must not matter.
    TOptionLists::instance().setTools(
        {tool("make", script, "%RunScript%"), tool("broken", broken, "%runscript%")});
    const QList<QAction*> tools = group("lsUserTools");
    ASSERT_EQ(tools.size(), 2);
    ASSERT_TRUE(tools[0]->isEnabled());
    tools[0]->trigger();
    // The script may still be running when trigger returns, so its result is waited for.
    EXPECT_TRUE(waitFor([&] { return QFileInfo(made).isDir(); }));
    for (QMdiSubWindow* w : MainForm->MDIClient()->subWindowList())
        EXPECT_FALSE(qobject_cast<TMDIScriptingChild*>(w) && w->isVisible()) << "no script window shows";
    EXPECT_TRUE(boxes.isEmpty());

    tools[1]->trigger();
    settle();
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes[0].text.contains("broken.pas")) << boxes[0].text.toStdString();
    // Where and why it does not compile.
    EXPECT_TRUE(boxes[0].text.contains("(2:")) << boxes[0].text.toStdString();
    EXPECT_TRUE(boxes[0].text.contains("Error")) << boxes[0].text.toStdString();
}

TEST_F(ToolsMenuUi, LabelsShowWithTheirGroupsAndFoldThem) {
    QMenu* menu = MainForm->Commands().menu(QLatin1String("mm_Tools"));
    ASSERT_TRUE(menu);
    // Stands in for opening the menu: the labels' visibility is looked at after this signal, and
    // it is sent again once the tools have changed.
    emit menu->aboutToShow();
    EXPECT_FALSE(action("tm_lbl_User")->isVisible()) << "no own tools";
    EXPECT_TRUE(action("tm_lbl_Quenford")->isVisible());
    EXPECT_TRUE(action("tm_lbl_Windows")->isVisible());

    TOptionLists::instance().setTools({tool("a", "/bin/true", ""), tool("b", "/bin/true", "")});
    emit menu->aboutToShow();
    EXPECT_TRUE(action("tm_lbl_User")->isVisible());

    struct Group {
        const char* label;
        const char* group;
        int index;
    } groups[] = {{"tm_lbl_User", "lsUserTools", 0},
                  {"tm_lbl_Quenford", "lsQuenfordTools", 1},
                  {"tm_lbl_Windows", "lsWindowsTools", 2}};
    for (const Group& g : groups) {
        SCOPED_TRACE(g.label);
        // An empty group would pass the loop below without checking anything.
        ASSERT_FALSE(group(g.group).isEmpty());
        // The groups start unfolded, so the first trigger folds and the second unfolds. Each group
        // is left unfolded for the steps that follow.
        for (bool expanded : {false, true}) {
            action(g.label)->trigger();
            EXPECT_EQ(MainForm->ToolsGroupExpanded[size_t(g.index)], expanded);
            for (QAction* a : group(g.group))
                EXPECT_EQ(a->isVisible(), expanded) << a->text().toStdString();
        }
    }

    // A folded group stays folded when its items are made again, and the fold is kept in the settings.
    action("tm_lbl_User")->trigger();
    TOptionLists::instance().setTools({tool("c", "/bin/true", "")});
    EXPECT_FALSE(group("lsUserTools")[0]->isVisible());
    const QString settings = root + "/fold.ini";
    // Saved while the first group is folded, which is then unfolded by hand. Only loading the file
    // can fold it again; the third group was saved unfolded and has to stay so.
    ASSERT_TRUE(MainForm->SaveSettings(settings));
    action("tm_lbl_User")->trigger();
    ASSERT_TRUE(MainForm->ToolsGroupExpanded[0]);
    ASSERT_TRUE(MainForm->LoadSettings(settings));
    EXPECT_FALSE(MainForm->ToolsGroupExpanded[0]);
    EXPECT_FALSE(group("lsUserTools")[0]->isVisible());
    EXPECT_TRUE(MainForm->ToolsGroupExpanded[2]);
    EXPECT_TRUE(group("lsWindowsTools")[0]->isVisible());
}

TEST_F(ToolsMenuUi, MakersProgramsAndTheDesktopsEditorStart) {
    QStringList captions;
    for (QAction* a : group("lsQuenfordTools"))
        captions << a->text();
    // Only the maker's entry and the Java kit are listed; the foreign entry is left out.
    EXPECT_EQ(captions, QStringList({"Quenford Helper", "JavaCompiler V. 17.0.9"}));
    group("lsQuenfordTools")[0]->trigger();
    EXPECT_EQ(recorded(root + "/maker"), QStringList());

    // The desktop's group and items carry the desktop's names, not those of another system.
    emit MainForm->Commands().menu(QLatin1String("mm_Tools"))->aboutToShow();
    struct Named {
        const char* item;
        const char* text;
    } named[] = {{"tm_lbl_Windows", "Desktop-Programme"},
                 {"mm_Tools_Notepad", "Editor"},
                 {"mm_Tools_Calc", "Taschenrechner"}};
    for (const Named& n : named)
        EXPECT_EQ(action(n.item)->text(), n.text) << n.item;

    action("mm_Tools_Notepad")->trigger();
    EXPECT_EQ(recorded(root + "/editor"), QStringList());
    EXPECT_TRUE(boxes.isEmpty());

    // This desktop has no calculator.
    action("mm_Tools_Calc")->trigger();
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes[0].text.contains("Taschenrechner")) << boxes[0].text.toStdString();
}

TEST_F(ToolsMenuUi, JavaEntryRefusesWhatItCannotRunAndStartsTheScriptInTheTerminal) {
    QAction* java = MainForm->findChild<QAction*>("TBX_Add_JavaComp");
    ASSERT_TRUE(java);
    // The three states come in turn: no document, an untitled one, and a saved one. The first two
    // each add a box and start nothing further.
    java->trigger();
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0].text, "Lorvin JavaCompiler PlugIn 1.4\r\nEs muss erst eine Datei geöffnet sein.");

    action("file_new")->trigger();
    settle();
    java->trigger();
    ASSERT_EQ(boxes.size(), 2);
    EXPECT_EQ(boxes[1].text, "Lorvin JavaCompiler PlugIn 1.4\r\nDie Datei muss erst gespeichert werden.");

    const QString source = MainWindowUi::file(root, "Hello.java", "public class Hello {}\n");
    ASSERT_TRUE(open(source));
    // The reply to the question for parameters. The double quotes hold "b c" together, so the
    // script must carry two arguments, 'a' and 'b c'.
    choosers->textAnswers = {"a \"b c\""};
    // F9 on a Java document goes the same way as the menu entry.
    auto* service = MainForm->Host().Services().Get<LorvinCommands::IJavaTool>();
    ASSERT_TRUE(service);
    service->Launch();
    const std::optional<QStringList> args = recorded(root + "/terminal");
    ASSERT_TRUE(args.has_value());
    ASSERT_EQ(args->size(), 3);
    EXPECT_EQ(args->mid(0, 2), QStringList({"-e", "sh"}));
    const QString script = args->at(2);
    EXPECT_EQ(QFileInfo(script).absolutePath(), GetTempDir());
    // The script is only listed for later deletion; it still has to exist here, since it is read
    // next.
    EXPECT_TRUE(DeletionJobs.contains(script));
    QFile f(script);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(f.readAll());
    EXPECT_TRUE(text.contains("'" + kit + "/bin/javac' '" + source + "'")) << text.toStdString();
    EXPECT_TRUE(text.contains("'" + kit + "/bin/java' 'Hello' 'a' 'b c'")) << text.toStdString();
    // Still the two refusals from above: a successful start shows no box.
    EXPECT_EQ(boxes.size(), 2);
    EXPECT_EQ(QDir(root).entryList({"*.sh"}, QDir::Files), QStringList()) << "nothing beside the source";
}

TEST_F(ToolsMenuUi, HelpOpensInTheBrowserWindowAndEditToolsOpensTheToolsPage) {
    QAction* help = action("ma_Showhelp");
    settle();
    ASSERT_TRUE(QFileInfo::exists(AppDir + "/Help/lorvin.html"));
    EXPECT_TRUE(help->isEnabled());
    help->trigger();
    settle();
    QMdiSubWindow* active = MainForm->MDIClient()->activeSubWindow();
    ASSERT_TRUE(active);
    EXPECT_EQ(active->objectName(), "HelpBrowser");
    EXPECT_EQ(active->windowTitle(), "Lorvin - Hilfe");
    help->trigger();
    settle();
    EXPECT_EQ(MainForm->findChildren<QMdiSubWindow*>("HelpBrowser").size(), 1) << "one help window";

    ASSERT_TRUE(QFile::remove(AppDir + "/Help/lorvin.html"));
    // The command's state depends on the help file being there, and has to be worked out again
    // after the file is removed.
    MainForm->Host().UpdateCommands();
    settle();
    EXPECT_FALSE(help->isEnabled()) << "no help file, no command";

    action("tm_lbl_Edit")->trigger();
    settle();
    ASSERT_TRUE(OptionsDialog());
    EXPECT_TRUE(OptionsDialog()->isVisible());
    EXPECT_TRUE(OptionsDialog()->ToolsPage()->isVisible()) << OptionsDialog()->PageTitle().toStdString();
    // Closes the dialog, so that it is not still open when the main window goes.
    OptionsDialog()->reject();
}
