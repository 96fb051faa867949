/*
 * GoogleTest cases for starting a user's own tools, finding programs through desktop entries, and
 * compiling and running Java sources. Each test builds its world in a folder from
 * TestEnv::tempDir(): stub shell scripts, .desktop files or fake kits. It then calls the functions
 * under test and compares returned values or the files that started programs leave behind. Desktop
 * entry tests must keep a TXdgFolders object alive while they call the lookup functions, because
 * it redirects environment variables of the whole process. The last Java test needs a real kit and
 * is skipped without one.
 */
#include "ArgumentRecorder.h"
#include "TestEnv.h"
#include "TestFiles.h"
#include "qfUnits/qfSomeFunctions.h"
#include "tools/toolsmenu/DesktopEntries.h"
#include "tools/toolsmenu/JavaTool.h"
#include "tools/toolsmenu/MakerTools.h"
#include "tools/toolsmenu/UserTools.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>

#include <optional>

#include <gtest/gtest.h>

namespace {

// Missing parent folders are created, so callers can write straight into a deep path. A failed
// assertion here leaves just this helper; the calling test carries on.
void writeBytes(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    f.write(bytes);
}

void makeExecutable(const QString& path, const QByteArray& text) {
    ASSERT_TRUE(ArgumentRecorder::MakeExecutable(path, text));
}

// The stub's name contains a space, so each start through it also checks that the program path is
// not split. EXPECT is used because ASSERT cannot return from a function that has a result.
QString argumentRecorder(const QString& folder) {
    const QString stub = folder + "/record args";
    EXPECT_TRUE(ArgumentRecorder::Write(stub, folder));
    return stub;
}

std::optional<QStringList> recordedArguments(const QString& folder) {
    return ArgumentRecorder::Read(folder);
}

// Points the XDG data and config folders at a test's own and puts them back.
class TXdgFolders {
public:
    // The old values are captured in the initializer list, before the body overwrites the
    // variables. Reading them any later would save the test's own folders as the state to restore.
    explicit TXdgFolders(const QString& root)
        : m_dataDirs(qgetenv("XDG_DATA_DIRS")), m_hadDataDirs(qEnvironmentVariableIsSet("XDG_DATA_DIRS")),
          m_dataHome(qgetenv("XDG_DATA_HOME")), m_configHome(qgetenv("XDG_CONFIG_HOME")),
          m_configDirs(qgetenv("XDG_CONFIG_DIRS")),
          m_hadConfigDirs(qEnvironmentVariableIsSet("XDG_CONFIG_DIRS")) {
        home = root + "/home";
        system = root + "/usr/share";
        local = root + "/usr/local/share";
        config = root + "/config";
        qputenv("XDG_DATA_HOME", home.toUtf8());
        // The order matters: the local folder comes first, so its entry wins over one of the same
        // name in the system folder.
        qputenv("XDG_DATA_DIRS", (local + ":" + system).toUtf8());
        qputenv("XDG_CONFIG_HOME", config.toUtf8());
        // Nothing creates this folder. It keeps the machine's own configuration from deciding a
        // default program.
        qputenv("XDG_CONFIG_DIRS", (root + "/etc-xdg").toUtf8());
    }
    ~TXdgFolders() {
        restore("XDG_DATA_DIRS", m_dataDirs, m_hadDataDirs);
        qputenv("XDG_DATA_HOME", m_dataHome);
        qputenv("XDG_CONFIG_HOME", m_configHome);
        restore("XDG_CONFIG_DIRS", m_configDirs, m_hadConfigDirs);
    }
    // The group header and type are prepended, so the body holds just the remaining keys. The name
    // may include a subfolder, as in "vendor/sub.desktop".
    void entry(const QString& base, const QString& name, const QByteArray& body) {
        writeBytes(base + "/applications/" + name, "[Desktop Entry]\nType=Application\n" + body);
    }
    QString home, system, local, config;

private:
    // qgetenv gives an empty array both for an unset variable and for an empty one, so the flag
    // has to tell the two apart.
    static void restore(const char* name, const QByteArray& value, bool wasSet) {
        if (wasSet)
            qputenv(name, value);
        else
            qunsetenv(name);
    }
    QByteArray m_dataDirs;
    bool m_hadDataDirs;
    QByteArray m_dataHome, m_configHome, m_configDirs;
    bool m_hadConfigDirs;
};

} // namespace

// ---- User tools -------------------------------------------------------------------------------------

TEST(UserTools, ArgumentsReachTheProgramExactlyAsMeant) {
    const QString root = TestEnv::tempDir();
    const QString stub = argumentRecorder(root);
    const QString quoted = root + "/it's \"a\" $x.txt";
    // If a shell ever expanded this name, the touch would leave a file called "pwned", which the
    // end of the test looks for.
    const QString backticks = root + "/b `touch pwned` $(id) c.txt";
    writeBytes(quoted, "one\n");
    writeBytes(backticks, "two\n");
    // A bare name without a folder stands for a document that was never saved. The placeholder
    // must then vanish as a whole argument instead of becoming an empty one.
    const QString untitled = "Unbenannt1";
    const QString gone = root + "/deleted.txt";

    // The expected list is what the stub must receive, one element per argument. For example,
    // "%CurFile%" --x="1 2" becomes two arguments: the full path, and --x=1 2 with its quotes gone
    // and its space kept.
    struct Case {
        const char* what;
        QString document;
        QString params;
        QStringList expected;
    } cases[] = {
        {"quotes and $ in the path", quoted, "-l %curfile%", {"-l", quoted}},
        {"backticks and $( ) in the path", backticks, "%curfile%", {backticks}},
        {"placeholder in quotes, other capitals", quoted, "\"%CurFile%\" --x=\"1 2\"", {quoted, "--x=1 2"}},
        {"placeholder inside an argument", quoted, "--in=%curfile%.bak", {"--in=" + quoted + ".bak"}},
        {"untitled document", untitled, "%curfile%", {}},
        {"untitled document keeps the other arguments", untitled, "-l %curfile% -", {"-l", "-"}},
        {"deleted file", gone, "-c %curfile%", {"-c"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const TUserToolStart start = PrepareUserTool({stub, c.params}, UserToolCurrentFile(c.document));
        // Assertions stop the whole test at the first bad case, so a later case cannot be judged
        // after a start that failed.
        ASSERT_EQ(start.kind, TUserToolStart::TKind::Program);
        ASSERT_TRUE(StartUserTool(start));
        const std::optional<QStringList> got = recordedArguments(root);
        ASSERT_TRUE(got.has_value());
        EXPECT_EQ(*got, c.expected);
    }
    // Both places are checked because a stray touch would act in the working directory of
    // whichever process expanded the name: the test's own, or the document's folder.
    EXPECT_FALSE(QFileInfo::exists(QDir::currentPath() + "/pwned"));
    EXPECT_FALSE(QFileInfo::exists(root + "/pwned"));
}

// A user tool starts in the current document's folder, or in the home folder without a saved document.
TEST(UserTools, StartInTheDocumentsFolderOrHome) {
    const QString root = TestEnv::tempDir();
    const QString stub = root + "/where";
    QByteArray quoted = root.toUtf8();
    // Inside single quotes a shell has no escape, so each ' closes the string, adds an escaped
    // quote and reopens it: it's becomes it'\''s.
    quoted.replace('\'', "'\\''");
    // The result is written under a temporary name and then renamed within the same folder. The
    // polling loop therefore cannot see "cwd" before its content is complete.
    makeExecutable(stub, "#!/bin/sh\npwd > '" + quoted + "/cwd.tmp'\nmv '" + quoted + "/cwd.tmp' '" + quoted +
                             "/cwd'\n");
    const QString doc = root + "/site folder/index.php";
    writeBytes(doc, "<?php\n");
    struct Case {
        const char* what;
        QString document;
        QString folder;
    } cases[] = {
        {"saved document", doc, QFileInfo(doc).absolutePath()},
        {"untitled document", "Unbenannt1", QDir::homePath()},
        {"no document", QString(), QDir::homePath()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const TUserToolStart start = PrepareUserTool({stub, "%curfile%"}, UserToolCurrentFile(c.document));
        ASSERT_TRUE(StartUserTool(start));
        // The tool runs on its own after the start call, so the test polls for its result every 10
        // ms and gives up after 20 seconds.
        QDeadlineTimer deadline(20000);
        while (!QFileInfo::exists(root + "/cwd") && !deadline.hasExpired())
            QThread::msleep(10);
        QFile f(root + "/cwd");
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        // pwd ends its output with a newline, and the temporary folder may be reached through
        // symbolic links. Trimming and resolving both sides leaves just the real folders to
        // compare.
        EXPECT_EQ(QFileInfo(QString::fromUtf8(f.readAll()).trimmed()).canonicalFilePath(),
                  QFileInfo(c.folder).canonicalFilePath());
        // Without this the next case would find the old result at once and compare the wrong
        // folder.
        f.remove();
    }
}

TEST(UserTools, ScriptsDocumentsAndIncompleteRows) {
    const QString root = TestEnv::tempDir();
    const QString page = root + "/page.html";
    writeBytes(page, "<p>x</p>");
    // A row is the program followed by its parameters. One field alone yields Nothing, even for an
    // existing program. The script marker counts in any capitals, but only when it is the entire
    // parameter text; "%runscript% x" is passed on as ordinary parameters.
    struct Case {
        const char* what;
        QStringList row;
        TUserToolStart::TKind kind;
    } cases[] = {
        {"run a script, other capitals", {"/s/tool.pas", "%RunScript%"}, TUserToolStart::TKind::Script},
        {"run a script", {"/s/tool.pas", "%runscript%"}, TUserToolStart::TKind::Script},
        {"a script marker among other text is a parameter",
         {"/bin/echo", "%runscript% x"},
         TUserToolStart::TKind::Program},
        {"a file that is not executable is opened", {page, "%curfile%"}, TUserToolStart::TKind::Document},
        {"a program on PATH", {"wc", "-l"}, TUserToolStart::TKind::Program},
        {"only a program", {"/bin/echo"}, TUserToolStart::TKind::Nothing},
        {"nothing", {}, TUserToolStart::TKind::Nothing},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const TUserToolStart start = PrepareUserTool(c.row, QString());
        EXPECT_EQ(start.kind, c.kind);
        if (c.kind == TUserToolStart::TKind::Script) {
            EXPECT_EQ(start.program, c.row.at(0));
        }
    }
    // The row has both fields, so it is not rejected as incomplete; the false result comes from a
    // program that does not exist.
    EXPECT_FALSE(StartUserTool(PrepareUserTool({root + "/missing program", ""}, QString())));
}

// ---- Desktop entries and the maker's programs -------------------------------------------------------

TEST(DesktopEntries, ExecLinesSplitAsTheFormatSays) {
    // Field codes such as %U or %i disappear and %% becomes one percent sign. Inside double quotes
    // a backslash protects the next character, so \"\$HOME\" arrives as "$HOME" with the dollar
    // sign literal. An unclosed quote gives an empty list, not a partial command.
    struct Case {
        QString exec;
        QStringList expected;
    } cases[] = {
        {"gedit %U", {"gedit"}},
        {"\"/opt/my app/run\" --new-window %f", {"/opt/my app/run", "--new-window"}},
        {"tool --percent=50%% %i %c %k", {"tool", "--percent=50%"}},
        {"sh -c \"echo \\\"\\$HOME\\\" \\`x\\`\"", {"sh", "-c", "echo \"$HOME\" `x`"}},
        {"  spaced   out  ", {"spaced", "out"}},
        {"\"unterminated", {}},
        {"", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DesktopExecArguments(c.exec), c.expected) << c.exec.toStdString();
}

TEST(MakerTools, OnlyTheMakersEntriesAppearOnceWithTheirCaptions) {
    TXdgFolders xdg(TestEnv::tempDir());
    // The caption is expected without the trailing "(Uninstall)", and the %F must not reach the
    // command.
    xdg.entry(xdg.system, "q-editor.desktop",
              "Name=Quenford Editor (Uninstall)\nExec=/opt/quenford/editor "
              "%F\nIcon=q-editor\nX-Quenford-Publisher=Quenford\n");
    // With an empty name the caption comes from the program's file name without its suffix: "bar
    // baz.sh" gives "bar baz". The publisher in capitals shows that its comparison ignores case.
    xdg.entry(xdg.system, "q-noname.desktop",
              "Name=\nExec=\"/opt/quenford/bar baz.sh\" --flag\nX-Quenford-Publisher=QUENFORD\n");
    xdg.entry(xdg.system, "other.desktop",
              "Name=Other\nExec=/usr/bin/other\nX-Quenford-Publisher=Someone Else\n");
    xdg.entry(xdg.system, "plain.desktop", "Name=Plain\nExec=/usr/bin/plain\n");
    // This has all the right keys but not the .desktop suffix, so it must not be read as an entry.
    writeBytes(xdg.system + "/applications/notes.txt",
               "[Desktop Entry]\nName=Notes\nExec=/opt/quenford/notes\nX-Quenford-Publisher=Quenford\n");
    xdg.entry(xdg.system, "hidden.desktop",
              "Name=Gone\nExec=/opt/quenford/gone\nHidden=true\nX-Quenford-Publisher=Quenford\n");
    // The program shares its file name with the path passed to MakerToolsOf below, though not its
    // folder, and is still left out of the list.
    xdg.entry(xdg.system, "self.desktop",
              "Name=Lorvin\nExec=/opt/lorvin/lorvin %F\nX-Quenford-Publisher=Quenford\n");
    xdg.entry(xdg.system, "nocommand.desktop", "Name=Nothing\nX-Quenford-Publisher=Quenford\n");
    // The user's own copy of an entry hides the system's, and an earlier data folder a later one.
    xdg.entry(xdg.system, "shadowed.desktop",
              "Name=Shadowed\nExec=/opt/quenford/s\nX-Quenford-Publisher=Quenford\n");
    // The user's copy has no publisher line, so the entry vanishes altogether. That holds only if
    // hiding by name happens before the publisher filter; filtering first would let the system's
    // copy through.
    xdg.entry(xdg.home, "shadowed.desktop", "Name=Shadowed\nExec=/opt/quenford/s\n");
    xdg.entry(xdg.system, "local.desktop",
              "Name=System Copy\nExec=/opt/quenford/l\nX-Quenford-Publisher=Quenford\n");
    // Both copies name the right publisher and the same program, so the caption alone tells which
    // one was taken.
    xdg.entry(xdg.local, "local.desktop",
              "Name=Local Copy\nExec=/opt/quenford/l\nX-Quenford-Publisher=Quenford\n");
    xdg.entry(xdg.system, "vendor/sub.desktop",
              "Name=In A Folder\nExec=/opt/quenford/sub\nX-Quenford-Publisher=Quenford\n");

    const QList<TMakerTool> tools = MakerToolsOf(ReadDesktopEntries(), "/usr/bin/lorvin");
    QStringList captions, programs;
    for (const TMakerTool& t : tools) {
        captions << t.caption;
        programs << t.program;
    }
    // The result follows the entries' file names (local, q-editor, q-noname, vendor/sub) and not
    // the captions, where "In A Folder" would come before "Local Copy".
    EXPECT_EQ(captions, QStringList({"Local Copy", "Quenford Editor", "bar baz", "In A Folder"}));
    EXPECT_EQ(programs, QStringList({"/opt/quenford/l", "/opt/quenford/editor", "/opt/quenford/bar baz.sh",
                                     "/opt/quenford/sub"}));
    // The size is asserted before the indexed accesses below, which would otherwise run past a
    // list that is too short.
    ASSERT_EQ(tools.size(), 4);
    EXPECT_EQ(tools[1].icon, "q-editor");
    EXPECT_EQ(tools[2].command, QStringList({"/opt/quenford/bar baz.sh", "--flag"}));
}

TEST(MakerTools, TheGroupHoldsAtMost255) {
    TXdgFolders xdg(TestEnv::tempDir());
    // The number is padded to three digits, so q000 to q299 sort by name as they do by number.
    // Unpadded, q10 would come before q2 and the last tool kept would not be number 254.
    for (int i = 0; i < 300; ++i)
        xdg.entry(
            xdg.system, QString("q%1.desktop").arg(i, 3, 10, QChar('0')),
            QString("Name=Tool %1\nExec=/opt/quenford/t%1\nX-Quenford-Publisher=Quenford\n").arg(i).toUtf8());
    const QList<TMakerTool> tools = MakerToolsOf(ReadDesktopEntries(), "/usr/bin/lorvin");
    ASSERT_EQ(tools.size(), kMaxMakerTools);
    EXPECT_EQ(tools.first().caption, "Tool 0");
    EXPECT_EQ(tools.last().caption, "Tool 254");
}

TEST(DesktopEntries, TextEditorAndCalculatorAreTheDesktopsDefaults) {
    TXdgFolders xdg(TestEnv::tempDir());
    // With no entries at all, a lookup reports failure through an entry whose id is empty.
    EXPECT_TRUE(DefaultEntryForMimeType("text/plain").id.isEmpty());
    EXPECT_TRUE(FirstEntryOfCategory("Calculator").id.isEmpty());

    xdg.entry(xdg.system, "a-viewer.desktop",
              "Name=Viewer\nExec=viewer %f\nMimeType=text/plain;text/html;\n");
    xdg.entry(xdg.system, "b-editor.desktop", "Name=Editor\nExec=editor %F\nMimeType=text/plain;\n");
    xdg.entry(xdg.system, "vi.desktop", "Name=Vi\nExec=vi %F\nTerminal=true\nMimeType=text/plain;\n");
    xdg.entry(xdg.system, "calc.desktop", "Name=Calc\nExec=calc\nCategories=Utility;Calculator;\n");
    // Without a default, the first entry that takes the type.
    EXPECT_EQ(DefaultEntryForMimeType("text/plain").id, "a-viewer.desktop");
    EXPECT_EQ(FirstEntryOfCategory("Calculator").id, "calc.desktop");

    // A default that is not installed is passed over.
    writeBytes(xdg.system + "/applications/mimeapps.list", "[Default Applications]\ntext/plain=vi.desktop\n");
    // The user's file outranks the one in the system's data folder. The viewer appears twice as a
    // decoy, once as a mere association and once as the default for another type. From the
    // text/plain list, missing.desktop is skipped and b-editor.desktop is taken.
    writeBytes(xdg.config + "/mimeapps.list",
               "[Added Associations]\ntext/plain=a-viewer.desktop;\n[Default Applications]\n"
               "text/html=a-viewer.desktop\ntext/plain=missing.desktop;b-editor.desktop;\n");
    const TDesktopEntry editor = DefaultEntryForMimeType("text/plain");
    EXPECT_EQ(editor.id, "b-editor.desktop");
    EXPECT_EQ(DesktopEntryCommand(editor), QStringList({"editor"}));

    // With the user's list gone, the data folder's list decides. The answer must change within the
    // same process, so an earlier result may not be reused.
    QFile::remove(xdg.config + "/mimeapps.list");
    const TDesktopEntry vi = DefaultEntryForMimeType("text/plain");
    EXPECT_EQ(vi.id, "vi.desktop");
    // Terminal=true puts the command behind a terminal emulator, and the %F code is dropped as
    // before.
    EXPECT_EQ(DesktopEntryCommand(vi), QStringList({"x-terminal-emulator", "-e", "vi"}))
        << "a terminal program";
}

// ---- Java ----------------------------------------------------------------------------------------

namespace {

// Builds a folder that passes for a kit: both programs in bin, neither doing anything. An empty
// release text means no release file is written, for which the tests expect the version "(N/A)".
QString fakeKit(const QString& folder, const QByteArray& release) {
    makeExecutable(folder + "/bin/javac", "#!/bin/sh\n");
    makeExecutable(folder + "/bin/java", "#!/bin/sh\n");
    if (!release.isEmpty())
        writeBytes(folder + "/release", release);
    return folder;
}

// Setting the times explicitly makes the comparisons exact; files written one after the other
// could end up with equal or unpredictable times.
void touchAt(const QString& path, const char* when) {
    ASSERT_EQ(QProcess::execute("touch", {"-d", when, path}), 0);
}

// The real kit of this machine, from the javac on PATH; empty when there is none.
QString realKit() {
    // The javac found is often a link. Resolving it first matters, since the kit is the parent of
    // the real bin folder, not of the folder holding the link.
    const QString javac = QStandardPaths::findExecutable("javac");
    if (javac.isEmpty())
        return {};
    QDir bin = QFileInfo(QFileInfo(javac).canonicalFilePath()).dir();
    bin.cdUp();
    return FindJavaKit(bin.absolutePath(), QString()).home;
}

} // namespace

TEST(JavaTool, KitFromJavaHomeThenTheDefaultFolder) {
    const QString root = TestEnv::tempDir();
    const QString home = fakeKit(root + "/jdk-home", "IMPLEMENTOR=\"x\"\nJAVA_VERSION=\"17.0.9\"\n");
    const QString fallback = fakeKit(root + "/default-java", "");
    const QString runtimeOnly = root + "/jre";
    makeExecutable(runtimeOnly + "/bin/java", "#!/bin/sh\n");

    // A search path whose javac is a link into a kit, as the system's alternatives make it, and one
    // whose javac has no java beside it.
    const QString pathKit = fakeKit(root + "/jvm/openjdk", "JAVA_VERSION=\"21\"\n");
    QDir().mkpath(root + "/usrbin");
    // No java lies beside this link, so the kit can be found only by following the link to its
    // target.
    ASSERT_TRUE(QFile::link(pathKit + "/bin/javac", root + "/usrbin/javac"));
    makeExecutable(root + "/lonely/bin/javac", "#!/bin/sh\n");
    // The first folder does not exist, which checks that the search moves on to the next one.
    const QString searchPath = root + "/empty:" + root + "/usrbin";

    // The order tried is JAVA_HOME, then the fallback folder, then the search path, and a
    // candidate without javac is passed over. A trailing slash on JAVA_HOME must not show up in
    // the result. When nothing fits, home and version are both empty, which differs from "(N/A)"
    // for a kit of unknown version.
    struct Case {
        const char* what;
        QString javaHome, fallback, path, home, version;
    } cases[] = {
        {"JAVA_HOME first", home + "/", fallback, searchPath, home, "17.0.9"},
        {"JAVA_HOME without a compiler", runtimeOnly, fallback, searchPath, fallback, "(N/A)"},
        {"JAVA_HOME unset", "", fallback, searchPath, fallback, "(N/A)"},
        {"neither", root + "/nothing", root + "/none", "", "", ""},
        {"javac on the search path", "", root + "/none", searchPath, pathKit, "21"},
        {"javac without a kit around it", "", root + "/none", root + "/lonely/bin", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const TJavaKit kit = FindJavaKit(c.javaHome, c.fallback, c.path);
        EXPECT_EQ(kit.home, c.home);
        EXPECT_EQ(kit.version, c.version);
        EXPECT_EQ(kit.valid(), !c.home.isEmpty());
    }
}

TEST(JavaTool, CompilingIsSkippedOnlyWhileTheClassFileIsNotOlder) {
    const QString root = TestEnv::tempDir();
    const QString source = root + "/Hello.java", cls = root + "/Hello.class";
    writeBytes(source, "class Hello {}\n");
    EXPECT_TRUE(PlanJavaRun(source).compile) << "no class file";

    writeBytes(cls, "x");
    // Only a source strictly newer than the class file calls for compiling. Equal times count as
    // up to date, and one second is enough to change the answer.
    struct Step {
        const char* source;
        const char* cls;
        bool compile;
    } steps[] = {
        {"2024-05-01 10:00:00", "2024-05-01 10:00:05", false}, // class newer
        {"2024-05-01 10:00:05", "2024-05-01 10:00:05", false}, // same time
        {"2024-05-01 10:00:06", "2024-05-01 10:00:05", true},  // source touched after compiling
        {"2020-01-01 00:00:00", "2019-12-31 23:59:59", true},
    };
    for (const Step& s : steps) {
        touchAt(source, s.source);
        touchAt(cls, s.cls);
        EXPECT_EQ(PlanJavaRun(source).compile, s.compile) << s.source << " / " << s.cls;
    }

    // The class name loses the first ".java" in any capitals, so "Mixed.JAVA.java" gives
    // "Mixed.java", while the class file replaces just the last suffix. Neither file exists, so
    // these fields come from the path alone.
    const TJavaRun run = PlanJavaRun(root + "/Mixed.JAVA.java");
    EXPECT_EQ(run.className, "Mixed.java") << "only the first \".java\" goes";
    EXPECT_EQ(run.classFile, root + "/Mixed.JAVA.class");
    EXPECT_EQ(run.folder, root);
}

TEST(JavaTool, ScriptIsValidShellWhateverThePathsHold) {
    const QString root = TestEnv::tempDir() + "/it's \"$HOME\" `x`";
    const QString source = root + "/Hello.java";
    writeBytes(source, "class Hello {}\n");
    // The kit is made up and need not exist, because the script is parsed here and not run.
    const TJavaKit kit{root + "/jdk $1", "17"};
    const bool haveShellcheck = !QStandardPaths::findExecutable("shellcheck").isEmpty();
    for (bool compile : {true, false}) {
        TJavaRun run = PlanJavaRun(source);
        // Overrides the planner's decision so that both forms of the script are checked whatever
        // the file times say.
        run.compile = compile;
        const QString text = JavaRunScript(run, kit, "Lorvin JavaCompiler PlugIn 1.4", "a 'b c' \"$d\" `e`");
        // The search is case-sensitive, so "JavaCompiler" in the title does not count as a match.
        EXPECT_EQ(text.contains("javac"), compile);
        EXPECT_EQ(text.contains(">> Kompilieren wird uebersprungen."), !compile);
        const QString script = WriteJavaRunScript(run, text);
        ASSERT_FALSE(script.isEmpty());
        EXPECT_EQ(QFileInfo(script).absolutePath(), GetTempDir()) << "never in the user's folder";
        // Neither the group nor others may read the script, which contains the user's paths and
        // parameters.
        EXPECT_EQ(QFileInfo(script).permissions() & (QFile::ReadOther | QFile::ReadGroup), 0);
        // With -n the shell checks the syntax without executing anything, so a badly quoted path
        // shows up as a non-zero exit code.
        EXPECT_EQ(QProcess::execute("sh", {"-n", script}), 0) << text.toStdString();
        if (haveShellcheck) {
            EXPECT_EQ(QProcess::execute("shellcheck", {"-s", "sh", "-S", "warning", script}), 0)
                << text.toStdString();
        }
        // The script removes itself when it runs, but it was not run here, so the test has to do
        // it.
        QFile::remove(script);
    }
    EXPECT_EQ(QDir(root).entryList(QDir::Files), QStringList({"Hello.java"}));
}

TEST(JavaTool, ScriptCompilesRunsAndRemovesItselfWithTheRealKit) {
    const QString home = realKit();
    if (home.isEmpty())
        GTEST_SKIP() << "no Java kit on this machine";
    const TJavaKit kit = FindJavaKit(home, QString());
    const QString root = TestEnv::tempDir() + "/it's $x";
    const QString source = root + "/Hello.java";
    writeBytes(source, "public class Hello { public static void main(String[] a) {"
                       " System.out.println(\"args=\" + a.length + \"|\" + String.join(\"|\", a)); } }\n");

    // Each call plans afresh, so the second run sees the class file that the first one left
    // behind.
    auto runOnce = [&](const QString& params) {
        const TJavaRun run = PlanJavaRun(source);
        const QString script = WriteJavaRunScript(run, JavaRunScript(run, kit, "T", params));
        QProcess sh;
        sh.setWorkingDirectory(run.folder);
        sh.start("sh", {script});
        // Closing the input gives the script's final prompt an end of file; otherwise it would
        // wait until the timeout below.
        sh.closeWriteChannel(); // Enter at the end
        EXPECT_TRUE(sh.waitForFinished(120000));
        EXPECT_FALSE(QFileInfo::exists(script)) << "the script removes itself";
        return QString::fromUtf8(sh.readAllStandardOutput());
    };
    // Three arguments are expected: the quoted pair stays together, and "$HOME" arrives as literal
    // text, although a shell would expand it inside double quotes.
    const QString first = runOnce("one \"two words\" \"$HOME\"");
    EXPECT_TRUE(first.contains(">> Datei wird kompiliert ...")) << first.toStdString();
    EXPECT_TRUE(first.contains("args=3|one|two words|$HOME")) << first.toStdString();
    EXPECT_TRUE(QFileInfo::exists(root + "/Hello.class"));
    // The class file was just compiled and is not older than the source, so this run skips
    // compiling. Empty parameters must give no arguments at all, hence "args=0|", and not a single
    // empty one.
    const QString second = runOnce("");
    EXPECT_TRUE(second.contains(">> Kompilieren wird uebersprungen.")) << second.toStdString();
    EXPECT_TRUE(second.contains("args=0|")) << second.toStdString();
}
