// Runs the real program (build/Lorvin/lorvin) without a display: message boxes are answered by the
// test seam and echoed to stderr, and the main window closes itself shortly after it is shown.
#include "TestEnv.h"
#include "qfUnits/IniStreams.h"
#include "qfUnits/qfCodec.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {
struct Result {
    int exitCode = -1;
    QString err;
    bool mainWindow() const { return err.contains("LORVIN-MAINWINDOW Lorvin"); }
    QStringList boxes() const {
        QStringList b;
        for (const QString& line : err.split('\n'))
            if (line.startsWith("LORVIN-MSGBOX "))
                b << line.mid(14);
        return b;
    }
};

class ProgramBlock : public ::testing::Test {
protected:
    void SetUp() override {
        home = TestEnv::tempDir();
        QDir().mkpath(home + "/.config");
        // The program runs from a copy of its folder: what it writes there (the error log first of
        // all) never lands in build/Lorvin.
        copyProgramFolder();
        ASSERT_TRUE(QFileInfo(program).isExecutable());
    }

    // A private copy of the program folder, for tests that change the shipped files.
    QString copyProgramFolder() {
        const QString dst = TestEnv::programFolderCopy(true);
        program = dst + "/lorvin";
        return dst;
    }

    // The environment of a program started by hand: this test's home and a runtime folder of its own,
    // so that it neither meets nor hands its files to another instance.
    QProcessEnvironment privateInstanceEnv() {
        const QString runtime = TestEnv::tempDir();
        QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("HOME", home);
        env.insert("XDG_CONFIG_HOME", home + "/.config");
        env.insert("XDG_RUNTIME_DIR", runtime);
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("LORVIN_TESTING", "1");
        env.insert("LORVIN_TEST_ANSWERS", "default");
        return env;
    }

    Result run(const QStringList& args, const QString& cwd = {}, const QString& configHome = {},
               const QString& answers = QStringLiteral("default"),
               const QProcessEnvironment& extra = QProcessEnvironment()) {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(extra);
        env.insert("HOME", home);
        env.insert("XDG_CONFIG_HOME", configHome.isEmpty() ? home + "/.config" : configHome);
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("LORVIN_TESTING", "1");
        env.insert("LORVIN_TEST_ANSWERS", answers);
        env.insert("LORVIN_AUTOCLOSE", "100");
        p.setProcessEnvironment(env);
        p.setWorkingDirectory(cwd.isEmpty() ? home : cwd);
        p.start(program, args);
        Result r;
        if (!p.waitForFinished(60000)) {
            p.kill();
            p.waitForFinished();
            ADD_FAILURE() << "lorvin did not end";
        }
        r.exitCode = p.exitCode();
        r.err = QString::fromUtf8(p.readAllStandardError());
        return r;
    }

    QString settings() const { return home + "/.config/Lorvin/settings.ini"; }

    QString home, program;
};
} // namespace

TEST_F(ProgramBlock, FirstStartStampsAndCountsStarts) {
    Result r = run({});
    EXPECT_EQ(r.exitCode, 0) << qPrintable(r.err);
    EXPECT_TRUE(r.mainWindow()) << qPrintable(r.err);
    EXPECT_TRUE(r.boxes().isEmpty()) << qPrintable(r.err);

    QFile f(settings());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    EXPECT_TRUE(bytes.startsWith("[Application]\r\nName=Lorvin\r\nVersion="));
    EXPECT_FALSE(bytes.contains("\n\n")); // every line ends in CR LF
    TIniStream s(settings());
    const QString appDir = QFileInfo(program).path();
    const QList<std::pair<const char*, QString>> keys{
        {"Name", "Lorvin"},
        {"Company", "Quenford"},
        {"Directory", appDir},
        {"AppDataDir", home + "/.config/Lorvin"},
        {"AppTagDir", appDir + "/Data/Tags"},
        {"AppLngDir", appDir + "/Language"},
        {"IniExtension", ".ini"},
        {"GUID", "{B1D892DE-42D3-498A-B21A-1656ED430C03}"},
        {"TotalStarts", "2"},
    };
    for (const auto& [k, v] : keys)
        EXPECT_EQ(s.ReadString("Application", k, "<missing>"), v) << k;
    EXPECT_TRUE(QRegularExpression("^\\d+\\.\\d+\\.\\d+\\.\\d+$")
                    .match(s.ReadString("Application", "Version", ""))
                    .hasMatch());
    EXPECT_TRUE(s.ValueExists("Application", "Author"));
    EXPECT_TRUE(s.ValueExists("Application", "Internet"));

    r = run({});
    EXPECT_TRUE(r.mainWindow());
    EXPECT_EQ(TIniStream(settings()).ReadString("Application", "TotalStarts", ""), "3");
}

TEST_F(ProgramBlock, HelpAndVersionSwitchesStopTheStart) {
    struct Case {
        QStringList args;
        QStringList captions;
    } cases[] = {
        {{"-v"}, {"[Lorvin - Version Info] "}},
        {{"/?"}, {"[Lorvin - Startparams] "}},
        {{"-help"}, {"[Lorvin - Startparams] "}},
        {{"-v", "/?"}, {"[Lorvin - Version Info] ", "[Lorvin - Startparams] "}},
        {{"-o", "--v"}, {"[Lorvin - Version Info] "}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(qPrintable(c.args.join(' ')));
        const Result r = run(c.args);
        EXPECT_FALSE(r.mainWindow()) << qPrintable(r.err);
        const QStringList boxes = r.boxes();
        ASSERT_EQ(boxes.size(), c.captions.size()) << qPrintable(r.err);
        for (int i = 0; i < boxes.size(); ++i)
            EXPECT_TRUE(boxes[i].startsWith(c.captions[i])) << qPrintable(boxes[i]);
        // A stopped start does not count.
        EXPECT_FALSE(QFileInfo::exists(settings()));
    }
    const Result r = run({"-v"});
    EXPECT_TRUE(r.boxes().value(0).contains("Anwendung: Lorvin - Version: ")) << qPrintable(r.err);
    EXPECT_TRUE(run({"-?"}).boxes().value(0).contains(" /o -> New Document\\n /p -> New Project"));
}

TEST_F(ProgramBlock, ExistingFilesAreNeverSwitches) {
    // A relative path below a folder named "v", resolved against the folder the program started in.
    QDir().mkpath(home + "/site/v");
    ASSERT_TRUE(qfCodec::writeTextFile(home + "/site/v/page.html", "<html></html>", true));
    const Result r = run({"v/page.html"}, home + "/site");
    EXPECT_TRUE(r.boxes().isEmpty()) << qPrintable(r.err);
    EXPECT_TRUE(r.mainWindow()) << qPrintable(r.err);
    EXPECT_TRUE(r.err.contains("LORVIN-DOCUMENT " + home + "/site/v/page.html")) << qPrintable(r.err);
}

// Linux paths begin with "/", so only a parameter beginning with "-" or one of the exact "/" forms is
// a switch; any other parameter is a path, opened or reported as not found. The blank document at the
// start is switched off, so every window comes from the command line.
TEST_F(ProgramBlock, ParametersAreSwitchesOnlyInTheirOwnForms) {
    QDir().mkpath(home + "/.config/Lorvin");
    ASSERT_TRUE(qfCodec::writeTextFile(settings(), "[Options]\r\nBlankChildAtStart=0\r\n", true));
    const QString folder = home + "/srv/v/help"; // an existing folder holding "/v" and "/help"
    QDir().mkpath(folder);
    const QString page = home + "/srv/o/p/page.html"; // an existing file below "/o" and "/p"
    QDir().mkpath(QFileInfo(page).path());
    ASSERT_TRUE(qfCodec::writeTextFile(page, "<p>x</p>", true));
    const QString notFound = "[Lorvin] Konnte Datei \"%1\" nicht finden.";
    struct Case {
        QStringList args;
        QStringList boxes;     // every box shown, in order
        QStringList documents; // the document windows at the end (files, or captions of new ones)
        bool started = true;
    } cases[] = {
        {{"/var/www/new.html"}, {notFound.arg("/var/www/new.html")}, {}},
        {{folder}, {notFound.arg(folder)}, {}},
        {{"/tmp/lorvin-none/p/new.htm"}, {notFound.arg("/tmp/lorvin-none/p/new.htm")}, {}},
        {{"/tmp/lorvin-none/o/new.htm"}, {notFound.arg("/tmp/lorvin-none/o/new.htm")}, {}},
        {{"srv/v/none.htm"}, {notFound.arg(home + "/srv/v/none.htm")}, {}}, // relative: from the start folder
        {{page}, {}, {page}},
        {{"/o"}, {}, {"Unbenannt1"}},
        {{"-O"}, {}, {"Unbenannt1"}},
        {{"/p"}, {"[Lorvin] Das Projekt \"Projekt1\" wurde geändert."}, {"Projekt: Projekt1 *"}},
        {{"/o/p"}, {notFound.arg("/o/p")}, {}},
        {{"/v"}, {"[Lorvin - Version Info] "}, {}, false},
        {{"/help"}, {"[Lorvin - Startparams] "}, {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(qPrintable(c.args.join(' ')));
        // "No" to the save question of the new project at the end.
        const Result r = run(c.args, {}, {}, QStringLiteral("no"));
        EXPECT_EQ(r.mainWindow(), c.started) << qPrintable(r.err);
        const QStringList boxes = r.boxes();
        ASSERT_EQ(boxes.size(), c.boxes.size()) << qPrintable(r.err);
        for (int i = 0; i < boxes.size(); ++i)
            EXPECT_TRUE(boxes[i].startsWith(c.boxes[i])) << qPrintable(boxes[i]);
        QStringList documents;
        for (const QString& line : r.err.split('\n'))
            if (line.startsWith("LORVIN-DOCUMENT "))
                documents << line.mid(16);
        EXPECT_EQ(documents, c.documents) << qPrintable(r.err);
    }
}

// Where no local socket fits (a very long temporary folder) the program starts without the
// hand-over, as it does when no lock can be made.
TEST_F(ProgramBlock, TooLongSocketPathStartsWithoutTheHandOver) {
    const QString tmp = TestEnv::tempDir() + '/' + QString(110, QLatin1Char('t'));
    ASSERT_TRUE(QDir().mkpath(tmp));
    QFile::setPermissions(tmp, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QProcessEnvironment env;
    env.insert("TMPDIR", tmp);
    env.insert("XDG_RUNTIME_DIR", tmp); // too long as well
    const Result r = run({}, {}, {}, QStringLiteral("default"), env);
    EXPECT_EQ(r.exitCode, 0) << qPrintable(r.err);
    EXPECT_TRUE(r.mainWindow()) << qPrintable(r.err);
    EXPECT_TRUE(r.boxes().isEmpty()) << qPrintable(r.err);
}

TEST_F(ProgramBlock, MissingRequiredFilesEndTheStart) {
    const QString dir = copyProgramFolder();
    struct Case {
        const char* name;
        QString list;    // empty: no list file at all
        QString missing; // the path the entry names
    } cases[] = {
        {"list file missing", {}, dir + "/Data/RequiredFiles.dat"},
        {"listed file missing", "; needed\r\n{self}/Lorvin.png\r\n{SELF}/Data/gone.so\r\n",
         dir + "/Data/gone.so"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(dir + "/Data/RequiredFiles.dat");
        QFile::remove(dir + "/Errors.log");
        if (!c.list.isEmpty()) {
            ASSERT_TRUE(qfCodec::writeTextFile(dir + "/Data/RequiredFiles.dat", c.list, true));
        }
        const Result r = run({});
        EXPECT_NE(r.exitCode, 0);
        EXPECT_FALSE(r.mainWindow());
        QString log;
        ASSERT_TRUE(qfCodec::readTextFile(dir + "/Errors.log", log));
        const QRegularExpression layout(
            "^An Error Occurred - .+ \\d\\d:\\d\\d:\\d\\d - Lorvin Version: \\d+\\.\\d+\\.\\d+\\.\\d+\r\n"
            "   • Das Programm wurde nicht gestartet\\. Grund:\r\n"
            "   • Es konnten nicht alle zum Start benötigten Dateien gefunden werden\\.\r\n"
            "   • Vermisste Datei: " +
            QRegularExpression::escape(c.missing) +
            "\r\n"
            "   • WinSysError: \\d+ -> [^\r\n]*\r\n"
            "\r\n$");
        EXPECT_TRUE(layout.match(log).hasMatch()) << qPrintable(log);
        ASSERT_EQ(r.boxes().size(), 1) << qPrintable(r.err);
        EXPECT_EQ(r.boxes()[0],
                  "[Lorvin] Das Programm kann nicht gestartet werden.\\nGrund: Es wurden nicht alle "
                  "erforderlichen Dateien gefunden.\\nBitte sehen Sie die Datei \"Errors.log\" für "
                  "weitere Informationen ein.");
    }
}

TEST_F(ProgramBlock, MissingLanguageWarnsAndGoesOn) {
    const QString dir = copyProgramFolder();
    QDir(dir + "/Language/deutsch").removeRecursively();
    const Result r = run({});
    EXPECT_TRUE(r.mainWindow()) << qPrintable(r.err);
    ASSERT_EQ(r.boxes().size(), 1) << qPrintable(r.err);
    EXPECT_EQ(
        r.boxes()[0],
        "[Lorvin] The language file could not be found!\\n\\nEs konnte keine Sprachdatei gefunden werden!");
}

TEST_F(ProgramBlock, UnusableConfigFolderFallsBackToTheProgramData) {
    const QString dir = copyProgramFolder();
    ASSERT_TRUE(qfCodec::writeTextFile(home + "/plainfile", "x", true));
    const Result r = run({}, {}, home + "/plainfile/config");
    EXPECT_TRUE(r.mainWindow()) << qPrintable(r.err);
    TIniStream s(dir + "/Data/settings.ini");
    EXPECT_EQ(s.ReadString("Application", "AppDataDir", ""), dir + "/Data");
    EXPECT_EQ(s.ReadString("Application", "TotalStarts", ""), "2");
    EXPECT_EQ(s.ReadString("Options", "Language", ""), "deutsch"); // the shipped defaults stay
}

TEST_F(ProgramBlock, ForceDebugWritesTheUpdateFilesAndDeleteErrorsLogClearsTheLog) {
    const QString dir = copyProgramFolder();
    QDir().mkpath(home + "/.config/Lorvin");
    ASSERT_TRUE(
        qfCodec::writeTextFile(settings(), "[Options]\r\nForceDebug=1\r\nDeleteErrorsLog=1\r\n", true));
    ASSERT_TRUE(qfCodec::writeTextFile(dir + "/Errors.log", "old entry\r\n", true));
    const Result r = run({});
    EXPECT_TRUE(r.mainWindow()) << qPrintable(r.err);
    EXPECT_FALSE(QFileInfo::exists(dir + "/Errors.log"));
    TIniStream update(dir + "/update.inf"), local(dir + "/updatelocal.inf");
    const QString version = TIniStream(settings()).ReadString("Application", "Version", "");
    EXPECT_EQ(update.ReadString("Lorvin", "Version", ""), version + "1");
    EXPECT_TRUE(update.ValueExists("Lorvin", "Date"));
    EXPECT_TRUE(update.ReadString("Lorvin", "Update", "").startsWith("https://"));
    EXPECT_EQ(local.ReadString("Lorvin", "Update", ""), "file://" + dir + "/lorvin");
}

// A second start with files hands them to the running program, which opens them; the second process
// ends at once without a window of its own.
TEST_F(ProgramBlock, SecondStartHandsItsFilesToTheRunningInstance) {
    const QString dir = TestEnv::tempDir();
    ASSERT_TRUE(qfCodec::writeTextFile(dir + "/a.html", "<p>a</p>", true));
    ASSERT_TRUE(qfCodec::writeTextFile(dir + "/b.css", "b {}", true));
    const QProcessEnvironment env = privateInstanceEnv();

    QProcess first;
    QProcessEnvironment firstEnv = env;
    firstEnv.insert("LORVIN_AUTOCLOSE", "3000");
    first.setProcessEnvironment(firstEnv);
    first.setWorkingDirectory(home);
    first.start(program, {});
    QString firstErr;
    for (int i = 0; i < 300 && !firstErr.contains("LORVIN-MAINWINDOW"); ++i) {
        first.waitForReadyRead(100);
        firstErr += QString::fromUtf8(first.readAllStandardError());
    }
    ASSERT_TRUE(firstErr.contains("LORVIN-MAINWINDOW")) << qPrintable(firstErr);

    QProcess second;
    second.setProcessEnvironment(env);
    second.setWorkingDirectory(dir);
    second.start(program, {"a.html", "b.css"});
    ASSERT_TRUE(second.waitForFinished(15000));
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_FALSE(QString::fromUtf8(second.readAllStandardError()).contains("LORVIN-MAINWINDOW"));

    ASSERT_TRUE(first.waitForFinished(30000));
    firstErr += QString::fromUtf8(first.readAllStandardError());
    EXPECT_TRUE(firstErr.contains("LORVIN-DOCUMENT " + dir + "/a.html")) << qPrintable(firstErr);
    EXPECT_TRUE(firstErr.contains("LORVIN-DOCUMENT " + dir + "/b.css")) << qPrintable(firstErr);
}

TEST_F(ProgramBlock, TheStartLeavesTheEmbeddedBrowserAndLibcurlUnloaded) {
    // Shown with a page open, the program holds neither Qt WebEngine nor Qt Quick: its browser module
    // is loaded with the first browser view, and that module ships in the program folder. Nor does it
    // hold libcurl and its TLS library, which the FTP client loads with its first request.
    ASSERT_TRUE(QFileInfo::exists(QFileInfo(program).path() + "/libLorvinWebEngine.so"));
    const QString dir = TestEnv::tempDir();
    ASSERT_TRUE(qfCodec::writeTextFile(dir + "/a.html", "<p>a</p>", true));
    QProcessEnvironment env = privateInstanceEnv();
    env.insert("LORVIN_AUTOCLOSE", "3000");
    QProcess p;
    p.setProcessEnvironment(env);
    p.setWorkingDirectory(dir);
    p.start(program, {"a.html"});
    QString err;
    for (int i = 0; i < 300 && !err.contains("LORVIN-MAINWINDOW"); ++i) {
        p.waitForReadyRead(100);
        err += QString::fromUtf8(p.readAllStandardError());
    }
    ASSERT_TRUE(err.contains("LORVIN-MAINWINDOW")) << qPrintable(err);
    QFile maps(QStringLiteral("/proc/%1/maps").arg(p.processId()));
    ASSERT_TRUE(maps.open(QIODevice::ReadOnly));
    const QByteArray mapped = maps.readAll();
    for (const char* lib : {"libQt6WebEngineCore", "libQt6Quick", "libLorvinWebEngine", "libcurl", "libssl"})
        EXPECT_FALSE(mapped.contains(lib)) << lib;
    ASSERT_TRUE(p.waitForFinished(30000));
    err += QString::fromUtf8(p.readAllStandardError());
    EXPECT_TRUE(err.contains("LORVIN-DOCUMENT " + dir + "/a.html")) << qPrintable(err);
}
