// The main window's logic without widgets: deletion jobs, window placement, toolbar positions, the
// lists beside the settings, themes and the enabling rules.
#include "ServiceStubs.h"
#include "TestEnv.h"
#include "TestFiles.h"
#include "mainwindow/AppGlobals.h"
#include "mainwindow/DeletionJobs.h"
#include "mainwindow/MainFormEnabling.h"
#include "mainwindow/SettingsFiles.h"
#include "mainwindow/Themes.h"
#include "mainwindow/ToolBarLayout.h"
#include "mainwindow/WindowPlacement.h"
#include "qfUnits/IniStreams.h"
#include "qfUnits/qfCodec.h"
#include "qfUnits/qfFileNames.h"
#include "qfUnits/qfSomeFunctions.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <gtest/gtest.h>

namespace {
using TestFiles::Text::readFile;

// Creates the parent folders as well and returns the path, so a call can initialise a constant. A
// failed write is reported but does not stop the test.
QString makeFile(const QString& path, const QString& text = QStringLiteral("x")) {
    QDir().mkpath(QFileInfo(path).path());
    EXPECT_TRUE(qfCodec::writeTextFile(path, text, true));
    return path;
}

// DeletionJobs is a program-wide list, so it is emptied before and after each test. The temp
// folder lies under GetTempDir(), where jobs may delete, and takes its name from root to keep it
// apart from other tests' folders.
class DeletionJobsTest : public ::testing::Test {
protected:
    void SetUp() override {
        root = TestEnv::tempDir();
        AppDir = root + "/app";
        DataDir = root + "/data";
        QDir().mkpath(DataDir);
        DeletionJobs.clear();
        temp = GetTempDir() + "/jobs-" + QFileInfo(root).fileName();
        QDir().mkpath(temp);
    }
    void TearDown() override {
        // A remover provided by a test would otherwise stay in force for the tests that follow.
        WithdrawService<IDeletionRemover>();
        DeletionJobs.clear();
        // The folder was made under GetTempDir() rather than under root, so it is removed here
        // explicitly.
        QDir(temp).removeRecursively();
    }
    QString root, temp;
};
} // namespace

// ---- Deletion jobs -------------------------------------------------------------------------------------

TEST_F(DeletionJobsTest, OnlyRegularFilesInTheTemporaryFoldersAreDeleted) {
    const QString inTemp = makeFile(temp + "/run.sh");
    const QString inAppTemp = makeFile(AppDir + "/temp/sub/page.html");
    const QString outside = makeFile(root + "/important.txt");
    const QString escape = temp + "/../" + QFileInfo(root).fileName() + "-x.txt"; // leads out of temp
    makeFile(GetTempDir() + "/../" + QFileInfo(root).fileName() + "-x.txt");
    const QString link = temp + "/link.txt";
    // The link itself lies in the temporary folder while its target does not, so a check of the
    // folder alone would let it through.
    ASSERT_TRUE(QFile::link(outside, link));
    const QString folder = temp + "/folder";
    makeFile(folder + "/inner.txt");
    const QString missing = temp + "/gone.tmp";

    // Adding accepts any of these paths, even a missing file; the rules about what may be deleted
    // apply when the jobs run.
    for (const QString& p : {inTemp, inAppTemp, outside, escape, link, folder, missing})
        EXPECT_TRUE(AddDeletionJob(p));
    AddDeletionJob(inTemp); // duplicates are ignored
    // Eight calls, seven entries: inTemp was added twice.
    EXPECT_EQ(DeletionJobs.size(), 7);

    // True means that the list is empty afterwards, not that each file was deleted: refused paths
    // and the missing file leave the list too.
    EXPECT_TRUE(RunDeletionJobs()); // every job left the list
    EXPECT_TRUE(DeletionJobs.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(inTemp));
    EXPECT_FALSE(QFileInfo::exists(inAppTemp));
    // Never touched: a file elsewhere, one reached through "..", a link (and its target), a folder.
    EXPECT_EQ(readFile(outside), "x");
    EXPECT_TRUE(QFileInfo::exists(GetTempDir() + "/../" + QFileInfo(root).fileName() + "-x.txt"));
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_TRUE(QFileInfo::exists(folder + "/inner.txt"));
    QFile::remove(GetTempDir() + "/../" + QFileInfo(root).fileName() + "-x.txt");

    EXPECT_FALSE(RunDeletionJobs()) << "no jobs: false";
}

TEST_F(DeletionJobsTest, AFileThatCannotBeDeletedStaysAndIsSaved) {
    const QString stuck = makeFile(temp + "/stuck.tmp");
    const QString free = makeFile(temp + "/free.tmp");
    // Stands in for a file the system will not delete: stuck is refused, other paths are really
    // removed.
    ProvideDeletionRemover([&](const QString& p) { return p == stuck ? false : QFile::remove(p); });
    AddDeletionJob(stuck);
    AddDeletionJob(free);
    EXPECT_FALSE(RunDeletionJobs());
    // A failed deletion keeps its job, whereas a path that the rules refuse is dropped.
    EXPECT_EQ(DeletionJobs, QStringList{stuck});

    const QString file = DataDir + "/DeleteJobs.dat";
    SaveDeletionJobs(file);
    EXPECT_EQ(readFile(file), stuck + "\r\n");
    DeletionJobs.clear();
    LoadDeletionJobs(DataDir + "/none.dat"); // a missing file changes nothing
    EXPECT_TRUE(DeletionJobs.isEmpty());
    // Builds a list with an empty first line, a line of two blanks and the names in file order
    // free, stuck.
    makeFile(file, "\r\n" + free + "\r\n  \r\n" + stuck + "\r\n");
    LoadDeletionJobs(file);
    EXPECT_EQ(DeletionJobs, QStringList({free, stuck})); // blank lines skipped, sorted

    WithdrawService<IDeletionRemover>();
    // With the replacement gone, stuck is really deleted. The file free went in the first run, so
    // its job names a missing file and simply leaves the list, which makes the result true.
    EXPECT_TRUE(RunDeletionJobs());
    EXPECT_FALSE(QFileInfo::exists(stuck));
}

// ---- Window placement ----------------------------------------------------------------------------------

TEST(WindowPlacement, OffScreenValuesAndSizesAreCorrected) {
    const QSize minimum(480, 350);
    const QRect one(0, 0, 1920, 1080);
    const QRect two(-1280, 0, 3200, 1080); // a second screen left of the first
    // The table fixes a margin of 100 around the desktop. For 1920x1080 a left of -100 or 2020
    // stays, while -101 or 2021 becomes 10; a top of 1180 stays and 1181 becomes 10. Left and top
    // are corrected separately, so {100, -5000} gives {100, 10}. Sizes are raised to the minimum
    // and cut at 32767, and values near the integer limits must not overflow on the way.
    struct Case {
        TWindowPlacement stored;
        QRect desktop, expected;
    } cases[] = {
        {{100, 50, 800, 600}, one, {100, 50, 800, 600}},
        {{100, -5000, 800, 600}, one, {100, 10, 800, 600}},
        {{-101, 50, 800, 600}, one, {10, 50, 800, 600}},
        {{-100, -100, 800, 600}, one, {-100, -100, 800, 600}},
        {{2021, 1181, 800, 600}, one, {10, 10, 800, 600}},
        {{2020, 1180, 800, 600}, one, {2020, 1180, 800, 600}},
        {{-1000, 50, 800, 600}, two, {-1000, 50, 800, 600}}, // stays on the second screen
        {{-1000, 50, 800, 600}, one, {10, 50, 800, 600}},
        {{100, 50, 100, 20}, one, {100, 50, 480, 350}},
        {{2147483000, 50, 800, 600}, one, {10, 50, 800, 600}},
        {{-2147483647, -2147483647, 2147483647, 2147483647}, one, {10, 10, 32767, 32767}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.stored.left << "," << c.stored.top);
        // The desktop rectangle is passed in, so several screens can be tested without having
        // them: left -1000 is kept on a desktop starting at -1280 and corrected on one starting at
        // 0.
        const QRect r = CorrectWindowRect(c.stored, c.desktop, minimum);
        EXPECT_EQ(r, c.expected) << r.x() << "," << r.y() << " " << r.width() << "x" << r.height();
    }
}

TEST(WindowPlacement, ReadsStatesAndDefaults) {
    const QRect current(30, 40, 802, 554);
    // A missing key takes its value from current: with just State=7 and Top=1 the result is {30,
    // 1, 802, 554}. A missing State reads as 3. States 1 and 2 open normal; 0, 3 and 7 open
    // maximised, and the number read is kept as it is.
    struct Case {
        const char* text;
        QRect normal;
        int state;
        bool maximised;
    } cases[] = {
        {"", current, 3, true},
        {"[WindowInfo]\r\nTop=5\r\nLeft=6\r\nHeight=400\r\nWidth=500\r\nState=1\r\n",
         {6, 5, 500, 400},
         1,
         false},
        {"[WindowInfo]\r\nState=2\r\n", current, 2, false}, // minimised reopens normal
        {"[WindowInfo]\r\nState=7\r\nTop=1\r\n", {30, 1, 802, 554}, 7, true},
        {"[WindowInfo]\r\nState=0\r\n", current, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        TIniStream store;
        store.Lines.setText(QString::fromLatin1(c.text));
        const TWindowPlacement p = ReadWindowPlacement(store, current);
        // QRect takes left before top and width before height, while the stored section lists Top,
        // Left, Height, Width.
        EXPECT_EQ(QRect(p.left, p.top, p.width, p.height), c.normal);
        EXPECT_EQ(p.state, c.state);
        EXPECT_EQ(p.maximised(), c.maximised);
    }
    TIniStream store;
    // The initialiser runs left, top, width, height, state, so 6 must arrive as Left and 5 as Top.
    WriteWindowPlacement(store, {6, 5, 500, 400, 2});
    EXPECT_EQ(store.Lines.text(),
              "[WindowInfo]\r\nTop=5\r\nLeft=6\r\nHeight=400\r\nWidth=500\r\nState=2\r\n");
}

// ---- Toolbar positions ---------------------------------------------------------------------------------

TEST(ToolBarLayout, RoundTripAndDamagedValues) {
    TIniStream store;
    // The two placements differ in each field, and b has a negative coordinate, so a swapped or
    // lost value shows up.
    const TBarPlacement a{"TBFile", TBarPlacement::Left, false, 2, 1, false, 0, 0};
    const TBarPlacement b{"Path_Panel", TBarPlacement::Right, true, 0, 0, true, -300, 40};
    WriteBarPlacement(store, a);
    WriteBarPlacement(store, b);
    TBarPlacement r;
    // The section is found whatever the case of the name. The name is then set to a's spelling, so
    // that the comparison covers the other fields.
    ASSERT_TRUE(ReadBarPlacement(store, "tbfile", r));
    r.name = a.name;
    EXPECT_EQ(r, a);
    ASSERT_TRUE(ReadBarPlacement(store, "Path_Panel", r));
    EXPECT_EQ(r, b);
    EXPECT_TRUE(store.SectionExists("ToolBar_TBFile"));
    EXPECT_FALSE(ReadBarPlacement(store, "TBEdit", r));

    // An area outside the known ones falls back to Top, and a negative line and an order that is
    // no number become 0. The readable Visible=0 is still honoured, so one bad value does not
    // discard the section.
    store.Lines.setText("[ToolBar_X]\r\nArea=9\r\nLine=-4\r\nOrder=abc\r\nVisible=0\r\n");
    ASSERT_TRUE(ReadBarPlacement(store, "X", r));
    EXPECT_EQ(r.area, TBarPlacement::Top);
    EXPECT_EQ(r.line, 0);
    EXPECT_EQ(r.order, 0);
    EXPECT_FALSE(r.visible);

    // Sorting goes by area, then line, then order: d (0,0,0), a (0,0,1), b (0,1,0), c (1,0,0).
    QList<TBarPlacement> bars{
        {"c", 1, true, 0, 0}, {"b", 0, true, 1, 0}, {"a", 0, true, 0, 1}, {"d", 0, true, 0, 0}};
    SortBarPlacements(bars);
    QStringList names;
    for (const auto& p : bars)
        names << p.name;
    EXPECT_EQ(names, QStringList({"d", "a", "b", "c"}));
}

// ---- Lists beside the settings -------------------------------------------------------------------------

TEST(SettingsFiles, ListFilesAndLastFiles) {
    const QString dir = TestEnv::tempDir();
    // Mixes CRLF and a bare LF and holds an empty line and one of blanks. Dropping blank lines
    // leaves 3 entries, keeping them gives 5; the final line break adds none.
    makeFile(dir + "/list.dat", "a\r\n\r\n  \r\nb\nc\r\n");
    EXPECT_EQ(LoadListFile(dir + "/list.dat", true), QStringList({"a", "b", "c"}));
    EXPECT_EQ(LoadListFile(dir + "/list.dat", false).size(), 5);
    EXPECT_TRUE(LoadListFile(dir + "/none.dat", true).isEmpty());
    ASSERT_TRUE(SaveListFile(dir + "/out.dat", {"ä", "b"}));
    QFile f(dir + "/out.dat");
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The bytes are compared directly: ä must be the single byte E4, and the last entry ends with
    // a line break too.
    EXPECT_EQ(f.readAll(), QByteArray("\xE4\r\nb\r\n"));

    // These files have to exist, because WriteLastFiles leaves out names without a file.
    const QString p1 = makeFile(dir + "/project.lvp"), e1 = makeFile(dir + "/one.html"),
                  e2 = makeFile(dir + "/two.css");
    TIniStream store;
    store.Lines.setText("[LastUsedFiles]\r\n0=/old\r\n[Other]\r\nk=v\r\n");
    // Empty and missing names are skipped before numbering, so the keys stay dense: p1 is 0, e1 is
    // 1, e2 is 2. The old entry /old is replaced, and the other section is kept.
    WriteLastFiles(store, "LastUsedFiles", {p1, "", dir + "/missing.txt", e1, e2});
    EXPECT_EQ(ReadLastFiles(store, "LastUsedFiles"), QStringList({p1, e1, e2}));
    EXPECT_EQ(store.ReadString("LastUsedFiles", "2", ""), e2);
    EXPECT_EQ(store.ReadString("Other", "k", ""), "v");
    // An empty list removes the section altogether.
    WriteLastFiles(store, "LastUsedFiles", {});
    EXPECT_FALSE(store.SectionExists("LastUsedFiles"));
}

TEST(SettingsFiles, PathListsKeepOneNameALineAndReadOldLists) {
    const QString dir = TestEnv::tempDir();
    // The lone byte E9 is not valid UTF-8, so this file name cannot be held as plain text; it must
    // still come back unchanged from the list.
    const QString latin1 = qfFileNames::fromNative("/d/caf\xE9.html");
    // A line break and an undecodable byte force the quoted form; ä and plain ASCII names are
    // written without quotes.
    const QStringList names{"/d/two\nlines.html", latin1, "/d/\xC3\xA4.txt", "/d/plain.html"};
    ASSERT_TRUE(SavePathListFile(dir + "/MRU.dat", names));
    QFile f(dir + "/MRU.dat");
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray stored = f.readAll();
    // One line per name; the list stays in the program's 8-bit form since every escape is ASCII.
    EXPECT_EQ(
        stored,
        QByteArray("\"/d/two\\nlines.html\"\r\n\"/d/caf\\xE9.html\"\r\n/d/\xE4.txt\r\n/d/plain.html\r\n"));
    EXPECT_EQ(LoadPathListFile(dir + "/MRU.dat"), names);

    // A list written before names were quoted: one name a line, blank lines dropped, as it was.
    makeFile(dir + "/old.dat", "/a/b.html\r\n\r\nC:\\Web\\x.html\r\n/a/100% \\x41.html\r\n");
    // Escapes count just inside quotes. In an unquoted line the backslashes of a path and the text
    // \x41 are kept literally.
    EXPECT_EQ(LoadPathListFile(dir + "/old.dat"),
              QStringList({"/a/b.html", "C:\\Web\\x.html", "/a/100% \\x41.html"}));
}

// ---- Themes --------------------------------------------------------------------------------------------

TEST(Themes, NineteenNamedThemesEachWithItsOwnPalette) {
    const QStringList expected{
        "Default",      "OfficeXP", "Roma",  "OfficeC",  "OfficeK", "Office11Adaptive", "Nexos2",  "Tristan2",
        "Athen",        "Eos",      "Xito",  "Aluminum", "Dream",   "Relifer",          "Whidbey", "Zezio",
        "Spectrum11XP", "Miranda",  "MacOSx"};
    EXPECT_EQ(ThemeNames(), expected);
    EXPECT_EQ(kDefaultTheme, "Dream");
    // Collects the window colours; as a set drops duplicates, a size equal to the number of themes
    // proves that no two share one.
    QSet<QRgb> faces;
    for (const QString& n : expected) {
        // The look-up ignores case and returns the name in its listed spelling.
        EXPECT_EQ(ThemeName(n.toUpper()), n);
        const QPalette p = ThemePalette(n);
        faces.insert(p.color(QPalette::Window).rgb());
        // Text stays readable on its faces.
        EXPECT_GT(qAbs(p.color(QPalette::WindowText).lightness() - p.color(QPalette::Window).lightness()),
                  120)
            << qPrintable(n);
    }
    EXPECT_EQ(faces.size(), expected.size());
    // An unknown name gives an empty string, while the palette falls back to the default theme, so
    // a caller gets usable colours either way.
    EXPECT_EQ(ThemeName("Nonsense"), "");
    EXPECT_EQ(ThemePalette("Nonsense"), ThemePalette("Dream"));
}

// ---- Enabling rules ------------------------------------------------------------------------------------

TEST(EnableRules, FollowTheEditorState) {
    using R = MainFormCommands::TEnableRule;
    TEnableContext none;
    TEnableContext ro;
    ro.hasEditor = ro.editorInWindow = ro.editorReadOnly = ro.selection = true;
    // Copied from ro, so it keeps the selection and the editor window and differs in being
    // writable, a script window and at font size 60.
    TEnableContext script = ro;
    script.editorReadOnly = false;
    script.scriptWindow = true;
    // At this size zooming in is off and zooming out is still on.
    script.fontSize = 60;
    // The submenus: recent lists, a preview only with an editor, the project tab pop-up.
    TEnableContext lists;
    lists.recentFiles = true;
    lists.previewAvailable = true;
    lists.projectFileTab = true; // without the tab itself it means nothing
    // Also a copy of ro, which is why Preview holds here but not for lists, where the preview is
    // available without an editor.
    TEnableContext previewed = ro;
    previewed.previewAvailable = previewed.recentProjects = true;
    TEnableContext previewTab;
    previewTab.projectTab = true;
    TEnableContext fileTab = previewTab;
    fileTab.projectFileTab = true;
    struct Case {
        R rule;
        const char* action;
        // A reference, so the contexts above must outlive the table. The action name matters for
        // Zoom, where one rule answers differently for zooming in, zooming out and resetting.
        const TEnableContext& c;
        bool on;
    } cases[] = {
        {R::Always, "", none, true},
        {R::Never, "", script, false},
        {R::Editor, "", none, false},
        {R::Editor, "", ro, true},
        {R::WritableEditor, "", ro, false},
        {R::WritableEditor, "", script, true},
        {R::Selection, "", ro, true},
        {R::WritableSelection, "", ro, false},
        {R::WritableSelection, "", script, true},
        {R::EditorWindowNoScript, "", ro, true},
        {R::EditorWindowNoScript, "", script, false},
        {R::Zoom, "zm_ZoomIn", script, false},
        {R::Zoom, "zm_ZoomOut", script, true},
        {R::Zoom, "zm_ZoomReset", none, false},
        {R::CanUndo, "", none, false},
        {R::RecentFiles, "", none, false},
        {R::RecentFiles, "", lists, true},
        {R::RecentProjects, "", lists, false},
        {R::RecentProjects, "", previewed, true},
        {R::Preview, "", lists, false},
        {R::Preview, "", previewed, true},
        {R::Preview, "", ro, false},
        {R::ProjectTab, "", lists, false},
        {R::ProjectTab, "", previewTab, true},
        {R::ProjectFileTab, "", lists, false},
        {R::ProjectFileTab, "", previewTab, false},
        {R::ProjectFileTab, "", fileTab, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(EnableRuleHolds(c.rule, QString::fromLatin1(c.action), c.c), c.on)
            << MainFormCommands::enableRuleTag(c.rule) << " " << c.action;
}
