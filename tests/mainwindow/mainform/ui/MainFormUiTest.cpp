// The real main window on the offscreen platform: settings round trip, placement, documents to reopen,
// the close query, language application, themes, function keys and the shell actions.
#include "ServiceStubs.h"
#include "TestEnv.h"
#include "TestFiles.h"
#include "TestProgram.h"
#include "mainwindow/AppGlobals.h"
#include "mainwindow/DeletionJobs.h"
#include "mainwindow/ErrorLog.h"
#include "mainwindow/LanguageFiles.h"
#include "mainwindow/Messages.h"
#include "mainwindow/Themes.h"
#include "mainwindow/ui/MainForm.h"
#include "mainwindow/ui/OptionsDialog.h"
#include "mainwindow/ui/Splash.h"
#include "mainwindow/ui/StatusPanel.h"
#include "platform/commands/ShellServices.h"
#include "platform/syn/ui/lvMemo.h"
#include "qfUnits/IniStreams.h"
#include "qfUnits/qfCodec.h"
#include "qfUnits/qfSomeFunctions.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QDockWidget>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QProxyStyle>
#include <QPushButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>

#include <gtest/gtest.h>

using namespace MainFormCommands;

namespace {
using namespace TestFiles::Text;

// Fixture for tests on a real main window. Each test gets its own folder, empty in-memory stores
// and a list of recorded message boxes. The global MainForm holds at most one window at a time: a
// test that needs a second one deletes the first before calling create() again.
class MainFormUi : public ::testing::Test {
protected:
    void SetUp() override {
        root = TestEnv::tempDir();
        // The folders are set first, because the paths that follow are built from DataDir.
        TestProgram::useFolders(root);
        DeleteJobsFile = DataDir + "/DeleteJobs.dat";
        DefaultBgPicture = TestEnv::sourceDir() + "/data/Lorvin.png";
        PendingPaths.clear();
        DeletionJobs.clear();
        StartingUp = false; // the program has started; a splash window now only shows itself
        SettingsStore = std::make_unique<TIniStream>();
        LanguageStore = std::make_unique<TIniStream>();
        CurrentLanguage.clear();
        // Message texts are collected in boxes instead of waiting for a user, which would block
        // the run.
        TestProgram::recordMessageBoxes(boxes);
    }
    void TearDown() override {
        // The window goes first, while the settings and language stores still exist. Deleting a
        // null pointer is harmless, so a test may have destroyed the window itself.
        delete MainForm.data();
        WithdrawService<IPathProbes>();
        SettingsStore.reset();
        LanguageStore.reset();
        PendingPaths.clear();
        DeletionJobs.clear();
    }
    // Stores the window in the global MainForm, from where TearDown deletes it if the test has not
    // done so.
    TMainForm* create() {
        MainForm = new TMainForm();
        return MainForm;
    }
    // Closes and destroys the window the way the program ends.
    void closeWindow() {
        // An assertion inside this helper returns from the helper alone; the calling test goes on.
        ASSERT_TRUE(MainForm);
        EXPECT_TRUE(MainForm->close());
        delete MainForm.data();
    }
    // Adds a plain text widget that passes for a document through its two properties, DocumentKind
    // and DocumentFile. That is enough for the code that lists open documents, without building
    // real editors. The MDI area owns the sub-window and deletes it with the main window.
    QMdiSubWindow* addDocument(const char* kind, const QString& file) {
        auto* edit = new QPlainTextEdit;
        edit->setProperty("DocumentKind", kind);
        edit->setProperty("DocumentFile", file);
        QMdiSubWindow* sub = MainForm->MDIClient()->addSubWindow(edit);
        sub->setWindowTitle(file);
        sub->show();
        return sub;
    }

    QString root;
    QStringList boxes;
};
} // namespace

// ---- Creation --------------------------------------------------------------------------------------------

TEST_F(MainFormUi, CreationBuildsTheWholeSurface) {
    TMainForm* f = create();
    EXPECT_EQ(f->windowTitle(), "Lorvin");
    EXPECT_EQ(f->size(), QSize(802, 554));
    EXPECT_EQ(f->minimumSize(), QSize(480, 350));
    EXPECT_TRUE(f->InspectorActive);
    EXPECT_TRUE(f->FirstShowPending);
    EXPECT_EQ(f->StreamID, "LorvinStream_ID");
    EXPECT_EQ(f->CurrentTheme(), "Dream");
    // Goes through the action table itself, so an action added there without being created is
    // reported by name.
    for (const TActionDef& def : actions())
        EXPECT_TRUE(f->FindAction(QString::fromLatin1(def.name))) << def.name;
    for (const char* bar : {"TBFile", "TBEdit", "TBEditor", "TBExtras"})
        EXPECT_TRUE(f->Commands().toolBar(bar)) << bar;
    ASSERT_TRUE(f->TaskPanel() && f->InspectorPanel());
    EXPECT_EQ(f->TaskPanel()->objectName(), "Path_Panel");
    EXPECT_EQ(f->InspectorPanel()->objectName(), "Inspector_Panel");
    EXPECT_EQ(f->FolderPages()->count(), 3); // files, FTP, tags
    EXPECT_EQ(f->FolderPages()->currentIndex(), 0);
    // Asserts rather than expects, because panels 1 and 4 are dereferenced right after.
    for (int i = 0; i < 6; ++i)
        ASSERT_TRUE(f->StatusPanel(i)) << i;
    EXPECT_EQ(f->StatusPanel(1)->text(), "NUM");
    EXPECT_TRUE(f->StatusPanel(4)->text().isEmpty());
    // Panels and themes have their switches in the View menu.
    const QList<QAction*> bars = f->Commands().groupItems("lsBars");
    EXPECT_TRUE(bars.contains(f->TaskPanel()->toggleViewAction()));
    // One switch for each theme name.
    EXPECT_EQ(f->Commands().groupItems("lsThemes").size(), ThemeNames().size());
    // Without a current editor the editor commands are off; the shell's are on.
    EXPECT_FALSE(f->FindAction("file_save")->isEnabled());
    EXPECT_FALSE(f->FindAction("mdi_Cascade")->isEnabled());
    EXPECT_TRUE(f->FindAction("file_closeapp")->isEnabled());
    // This action is hidden, not merely greyed out.
    EXPECT_FALSE(f->FindAction("edit_ColorDialog")->isVisible());
    // A context built by hand switches the commands on without opening an editor, which tests the
    // rules apart from the code that collects the state.
    TEnableContext c;
    c.hasEditor = c.editorInWindow = c.children = true;
    f->ApplyEnableRules(c);
    EXPECT_TRUE(f->FindAction("file_save")->isEnabled());
    EXPECT_TRUE(f->FindAction("mdi_Cascade")->isEnabled());
}

// ---- Settings --------------------------------------------------------------------------------------------

TEST_F(MainFormUi, SettingsRoundTripKeepsForeignKeysAndRestoresEverything) {
    // The input holds what a rewrite could lose: a leading comment, a key and a section the
    // program does not know, a comment within a section and a surplus of empty lines.
    writeFile(SettingsFile, "; written by hand\r\n[Options]\r\nLanguage=deutsch\r\nMyKey=mine\r\n\r\n"
                            "\r\n[Unknown]\r\n; a note\r\nx=1\r\n");
    TMainForm* f = create();
    EXPECT_TRUE(f->LoadSettings(SettingsFile));
    f->RestoreWindowPlacement(SettingsFile);
    // The file has no placement, so the window opens maximised. It has to be normal before the
    // geometry is set, or the values saved below would not be these.
    f->showNormal();
    f->setGeometry(70, 80, 900, 640);
    // Given in lower case; the saved value must be the listed spelling, "Aluminum".
    ASSERT_TRUE(f->SetTheme("aluminum"));
    f->FindAction("toggle_statbar")->trigger(); // hides the status bar
    EXPECT_TRUE(f->statusBar()->isHidden());
    QToolBar* editor = f->Commands().toolBar("TBEditor");
    f->removeToolBar(editor);
    f->addToolBar(Qt::BottomToolBarArea, editor);
    // removeToolBar hides the bar, and adding it again does not show it.
    editor->show();
    f->Commands().toolBar("TBExtras")->hide();
    f->InspectorPanel()->hide();
    f->FindAction("mm_Options_UseInspector")->setChecked(false);
    f->FindAction("opts_UseCompProposal")->setChecked(false);
    f->StreamID = "MyStream";
    f->LastActiveDir = "/srv/www";
    // Lets pending layout and visibility changes take effect before the window is closed and its
    // state saved.
    QApplication::processEvents();

    // Another part of the program writes its key while the window runs.
    TIniStream other(SettingsFile);
    // The running window knows nothing of this key. Saving must therefore merge its values into
    // the file as it is now, instead of writing back the state loaded at the start.
    other.WriteString("Proxy", "Server", "proxy.local");
    other.SaveToFile(SettingsFile);

    closeWindow();
    const QString text = readFile(SettingsFile);
    EXPECT_TRUE(text.startsWith("; written by hand\r\n")) << qPrintable(text);
    EXPECT_TRUE(text.contains("[Options]\r\nLanguage=deutsch\r\n"));
    EXPECT_TRUE(text.contains("MyKey=mine\r\n"));
    EXPECT_TRUE(text.contains("[Unknown]\r\n; a note\r\nx=1\r\n"));
    // The doubled empty lines of the input must shrink to one, while the comments stay in place.
    EXPECT_FALSE(text.contains("\r\n\r\n\r\n")) << "one empty line between sections";
    TIniStream saved(SettingsFile);
    EXPECT_EQ(saved.ReadString("Proxy", "Server", ""), "proxy.local");
    EXPECT_EQ(saved.ReadString("Options", "TBLayout", ""), "Aluminum");
    EXPECT_EQ(saved.ReadString("Options", "StreamID", ""), "MyStream");
    EXPECT_FALSE(saved.ReadBool("Options", "UseInspector", true));
    EXPECT_FALSE(saved.ReadBool("Options", "UseCompProposal", true));
    EXPECT_FALSE(saved.ReadBool("Additional", "StatusBar", true));
    EXPECT_EQ(saved.ReadString("Shell", "LastDir", ""), "/srv/www");
    EXPECT_EQ(saved.ReadInteger("WindowInfo", "Left", 0), 70);
    EXPECT_EQ(saved.ReadInteger("WindowInfo", "Top", 0), 80);
    EXPECT_EQ(saved.ReadInteger("WindowInfo", "Width", 0), 900);
    EXPECT_EQ(saved.ReadInteger("WindowInfo", "Height", 0), 640);
    // State 1 is the normal window.
    EXPECT_EQ(saved.ReadInteger("WindowInfo", "State", 0), 1);
    EXPECT_EQ(saved.ReadString("Application", "Name", ""), "Lorvin");
    // Area 1 is the bottom area, to which the bar was moved above.
    EXPECT_EQ(saved.ReadInteger("ToolBar_TBEditor", "Area", -1), 1);
    EXPECT_FALSE(saved.ReadBool("ToolBar_TBExtras", "Visible", true));
    // Docks are stored like toolbars, in a section named after their object name.
    EXPECT_FALSE(saved.ReadBool("ToolBar_Inspector_Panel", "Visible", true));

    // The next start restores all of it.
    TMainForm* g = create();
    // The palette belongs to the application and may still be Aluminum from the first window.
    // Switching to Dream first makes the checks below prove that loading set the theme.
    ASSERT_TRUE(g->SetTheme("Dream"));
    EXPECT_TRUE(g->LoadSettings(SettingsFile));
    g->RestoreWindowPlacement(SettingsFile);
    QApplication::processEvents();
    EXPECT_EQ(g->CurrentTheme(), "Aluminum");
    EXPECT_EQ(QApplication::palette().color(QPalette::Window),
              ThemePalette("Aluminum").color(QPalette::Window));
    EXPECT_TRUE(g->statusBar()->isHidden());
    EXPECT_FALSE(g->FindAction("toggle_statbar")->isChecked());
    EXPECT_EQ(g->toolBarArea(g->Commands().toolBar("TBEditor")), Qt::BottomToolBarArea);
    EXPECT_TRUE(g->Commands().toolBar("TBExtras")->isHidden());
    EXPECT_TRUE(g->InspectorPanel()->isHidden());
    EXPECT_FALSE(g->UseInspector);
    EXPECT_FALSE(g->FindAction("mm_Options_UseInspector")->isChecked());
    EXPECT_FALSE(g->UseCompProposal);
    EXPECT_EQ(g->StreamID, "MyStream");
    // The folder saved as LastDir comes back as StartDir, the place where the next session begins.
    EXPECT_EQ(g->StartDir, "/srv/www");
    EXPECT_EQ(g->geometry(), QRect(70, 80, 900, 640));
    EXPECT_FALSE(g->isMaximized());
}

TEST_F(MainFormUi, ToolbarLinesAndOrderSurviveARoundTrip) {
    TMainForm* f = create();
    f->show();
    // Extras first on the top line, then a line of its own for File and Edit.
    for (const char* n : {"TBFile", "TBEdit", "TBEditor", "TBExtras"})
        f->removeToolBar(f->Commands().toolBar(n));
    // Extras and Editor share the first line. The break starts the second line, which takes File
    // and Edit, so both the line and the order within it differ from the order in which the bars
    // are listed.
    f->addToolBar(Qt::TopToolBarArea, f->Commands().toolBar("TBExtras"));
    f->addToolBar(Qt::TopToolBarArea, f->Commands().toolBar("TBEditor"));
    f->addToolBarBreak(Qt::TopToolBarArea);
    f->addToolBar(Qt::TopToolBarArea, f->Commands().toolBar("TBFile"));
    f->addToolBar(Qt::TopToolBarArea, f->Commands().toolBar("TBEdit"));
    // Removing the bars hid them, so they are shown again before their positions are read.
    for (const char* n : {"TBFile", "TBEdit", "TBEditor", "TBExtras"})
        f->Commands().toolBar(n)->show();
    // Positions are valid only after the layout has run.
    QApplication::processEvents();
    TIniStream store;
    f->SaveToolBarPositions(store);
    // Taken as a copy of values, since the window is deleted before the comparison.
    const QList<TBarPlacement> before = f->BarPlacements();
    delete MainForm.data();

    TMainForm* g = create();
    // Loaded into a fresh window before it is shown, as at a normal start.
    g->LoadToolBarPositions(store);
    g->show();
    QApplication::processEvents();
    EXPECT_EQ(g->BarPlacements(), before);
    QToolBar* extras = g->Commands().toolBar("TBExtras");
    QToolBar* file = g->Commands().toolBar("TBFile");
    // Compares real positions besides the stored placements: a smaller y means the upper line, a
    // smaller x further left on the same line.
    EXPECT_LT(extras->y(), file->y());
    EXPECT_LT(extras->x(), g->Commands().toolBar("TBEditor")->x());
}

TEST_F(MainFormUi, LoadFallsBackToTheProgramsSettings) {
    TMainForm* f = create();
    // False reports that neither the user's file nor the one beside the program was found; the
    // window keeps its defaults.
    EXPECT_FALSE(f->LoadSettings(SettingsFile)); // neither file: defaults
    EXPECT_EQ(f->CurrentTheme(), "Dream");
    EXPECT_FALSE(f->statusBar()->isHidden());
    // The user's file is still missing, so this one is read in its place.
    writeFile(AppDir + "/Data/settings.ini", "[Options]\r\nTBLayout=Roma\r\nStreamID=Shipped\r\n");
    EXPECT_TRUE(f->LoadSettings(SettingsFile));
    EXPECT_EQ(f->CurrentTheme(), "Roma");
    EXPECT_EQ(f->StreamID, "Shipped");
    EXPECT_FALSE(QFileInfo::exists(SettingsFile)) << "loading writes nothing";
}

TEST_F(MainFormUi, UnwritableFolderOrBusyFileSavesNoSettings) {
    // The file says Roma and the window will say Eos, so the theme on disk shows whether a save
    // took place.
    writeFile(SettingsFile, "[Options]\r\nTBLayout=Roma\r\n");
    TMainForm* f = create();
    f->SetTheme("Eos");
    int formatsSaved = 0;
    // Counts the saves of the file-type table and checks the path it is given. The counter is a
    // pointer because a local class cannot use the test's local variables.
    struct TFormats : LorvinCommands::IFileFormats {
        int* saved = nullptr;
        void Load(const QString&) override {}
        void Save(const QString& path) override {
            EXPECT_EQ(path, DataDir + "/FileFormats.dat");
            ++*saved;
        }
    };
    auto formats = std::make_shared<TFormats>();
    formats->saved = &formatsSaved;
    f->Services().Provide<LorvinCommands::IFileFormats>(formats);
    // Answers for DataDir alone; nullopt gives no answer for other folders and leaves them to the
    // ordinary check.
    ProvidePathProbe(TPathQuestion::FolderWritable, [&](const QString& dir) -> std::optional<bool> {
        return QDir(dir) == QDir(DataDir) ? std::optional<bool>(false) : std::nullopt;
    });
    EXPECT_FALSE(f->SaveSettings(SettingsFile));
    // An unwritable folder stops the save before anything is written, the file-type table
    // included.
    EXPECT_EQ(formatsSaved, 0);
    EXPECT_EQ(readFile(SettingsFile), "[Options]\r\nTBLayout=Roma\r\n");

    // The folder answer has to go before the next probe, or the save would still stop at the
    // folder check.
    WithdrawService<IPathProbes>();
    ProvidePathProbe(TPathQuestion::FileInUse,
                     [&](const QString& p) -> std::optional<bool> { return p == SettingsFile; });
    // A busy settings file is skipped but not treated as a failure: the result is true although
    // the file keeps its old text.
    EXPECT_TRUE(f->SaveSettings(SettingsFile));
    EXPECT_EQ(formatsSaved, 1) << "the file-type table is still saved";
    EXPECT_EQ(readFile(SettingsFile), "[Options]\r\nTBLayout=Roma\r\n");

    WithdrawService<IPathProbes>();
    // With no probe left the same call writes the file, which shows that the probes alone held it
    // back.
    EXPECT_TRUE(f->SaveSettings(SettingsFile));
    EXPECT_EQ(TIniStream(SettingsFile).ReadString("Options", "TBLayout", ""), "Eos");
}

// ---- Placement -------------------------------------------------------------------------------------------

TEST_F(MainFormUi, PlacementStatesOffScreenValuesAndMinimumSize) {
    // States 1 and 2 open normal, so a window closed minimised does not come back hidden; 3 and
    // the unknown 9 open maximised. In the third case top -5000 and left 99999 both become 10, and
    // 100x50 is raised to the minimum of 480x350.
    struct Case {
        const char* text;
        bool maximised;
        QRect normal;
    } cases[] = {
        {"State=1\r\nTop=20\r\nLeft=30\r\nWidth=700\r\nHeight=500", false, {30, 20, 700, 500}},
        {"State=2\r\nTop=20\r\nLeft=30\r\nWidth=700\r\nHeight=500", false, {30, 20, 700, 500}},
        {"State=1\r\nTop=-5000\r\nLeft=99999\r\nWidth=100\r\nHeight=50", false, {10, 10, 480, 350}},
        {"State=3\r\nTop=20\r\nLeft=30\r\nWidth=700\r\nHeight=500", true, {30, 20, 700, 500}},
        {"State=9\r\nTop=20\r\nLeft=30\r\nWidth=700\r\nHeight=500", true, {30, 20, 700, 500}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        writeFile(SettingsFile, QStringLiteral("[WindowInfo]\r\n") + c.text + "\r\n");
        // A new window for each case, so no state carries over from the case before.
        TMainForm* f = create();
        EXPECT_TRUE(f->RestoreWindowPlacement(SettingsFile));
        EXPECT_TRUE(f->isVisible());
        EXPECT_FALSE(f->isMinimized());
        EXPECT_EQ(f->isMaximized(), c.maximised);
        // normalGeometry also holds the restored size while the window is maximised, so the same
        // check serves both kinds of case.
        EXPECT_EQ(f->normalGeometry(), c.normal);
        delete MainForm.data();
    }
    // Without a file the call returns false but still shows the window.
    QFile::remove(SettingsFile);
    TMainForm* f = create();
    EXPECT_FALSE(f->RestoreWindowPlacement(SettingsFile));
    EXPECT_TRUE(f->isMaximized()) << "no file: maximised";
}

// ---- Documents to reopen, first show, close query --------------------------------------------------------

TEST_F(MainFormUi, LastFilesAreSavedBackToFrontAndReopenedInThatOrder) {
    TMainForm* f = create();
    f->show();
    const QString project = root + "/site.lvp", a = root + "/a.html", b = root + "/b.css",
                  pic = root + "/p.png";
    for (const QString& p : {project, a, b, pic})
        writeFile(p, "x");
    writeFile(project, "[Files]\r\n"); // a project file, or it would not open again
    // Six documents, of which three are saved: the picture's kind is not kept, the console has no
    // file, and deleted.html does not exist on disk.
    addDocument("editor", a);
    addDocument("picture", pic);
    addDocument("project", project);
    addDocument("console", "");
    addDocument("editor", root + "/deleted.html");
    QMdiSubWindow* front = addDocument("script", b);
    // The front window is written last, so that it is opened last and ends up in front again: a is
    // 0, project is 1, b is 2.
    f->MDIClient()->setActiveSubWindow(front);
    TIniStream store;
    f->SaveLastFiles(store, "LastUsedFiles");
    EXPECT_EQ(store.Lines.text(), "[LastUsedFiles]\r\n0=" + a + "\r\n1=" + project + "\r\n2=" + b + "\r\n");

    // The first show of the next start opens them (OpenLastUsedFiles), front window last.
    delete MainForm.data();
    // Hands the list to the next window through the global settings store, which is read at its
    // first show.
    SettingsStore->Lines = store.Lines;
    SettingsStore->WriteBool("Options", "OpenLastUsedFiles", true);
    SettingsStore->WriteBool("Options", "BlankChildAtStart", true);
    int blank = 0;
    TMainForm* g = create();
    // Connected before show(), because the blank document is created during the first show.
    QObject::connect(g->FindAction("file_new"), &QAction::triggered, [&] { ++blank; });
    // The picture is queued as a path to open, so it appears although it was not in the saved
    // list.
    PendingPaths << pic;
    g->show();
    EXPECT_FALSE(g->FirstShowPending);
    EXPECT_EQ(blank, 1);
    // The blank document first (untitled: no file), then the reopened and the queued files.
    QStringList files;
    for (QMdiSubWindow* s : g->MDIClient()->subWindowList(QMdiArea::CreationOrder))
        files << s->widget()->property("DocumentFile").toString();
    // Creation order proves the sequence: blank document, saved files in stored order, queued
    // path.
    EXPECT_EQ(files, QStringList({"", a, project, b, pic}));
    EXPECT_TRUE(PendingPaths.isEmpty());
    g->hide();
    // FirstShowPending is already false, so showing again adds nothing and five windows remain.
    g->show(); // only the first show does this
    EXPECT_EQ(g->MDIClient()->subWindowList().size(), 5);
}

TEST_F(MainFormUi, CloseQueryFreesStoresRunsJobsAndSavesLists) {
    TMainForm* f = create();
    f->MRUFileList = QStringList{"/x/a.html", "/x/b.html"};
    f->SearchHistory = QStringList{"needle"};
    const QString job = GetTempDir() + "/close-job-" + QFileInfo(root).fileName();
    writeFile(job, "x");
    AddDeletionJob(job);
    // The stores must exist now, or finding them null after the close would prove nothing.
    ASSERT_TRUE(f->XslHelp() && f->HtmlProperties());

    // A document that refuses to close keeps everything: its save question is cancelled.
    f->NewUntitledEditor();
    TlvMemo* unsaved = f->ActiveSynMemo();
    ASSERT_TRUE(unsaved);
    // Makes the document modified, so that closing has to ask about saving.
    unsaved->insert("ungespeichert");
    // The setter returns the provider that was in force, which is put back after the refused close
    // so that later messages are recorded again.
    auto recordAnswer =
        SetMessageBoxProvider([](const QString&, const QString&, unsigned) { return int(IDCANCEL); });
    EXPECT_FALSE(f->close());
    SetMessageBoxProvider(std::move(recordAnswer));
    // A cancelled close must not have done half the work: nothing is freed and the job's file is
    // still there.
    EXPECT_TRUE(f->InspectorActive);
    EXPECT_TRUE(f->XslHelp());
    EXPECT_TRUE(QFileInfo::exists(job));

    // The memo and its info set each keep a modified flag; both are cleared so that the next close
    // has nothing to ask.
    unsaved->setModified(false);
    unsaved->InfoSet().SetModified(false);
    // close() leaves the window object alive, so its members can still be inspected until the
    // delete below.
    EXPECT_TRUE(f->close());
    EXPECT_FALSE(f->InspectorActive);
    EXPECT_EQ(f->XslHelp(), nullptr);
    EXPECT_EQ(f->TidyHelp(), nullptr);
    EXPECT_EQ(f->CssProperties(), nullptr);
    EXPECT_FALSE(QFileInfo::exists(job));
    // The one job was done, so no job file is left for the next start.
    EXPECT_FALSE(QFileInfo::exists(DeleteJobsFile));
    EXPECT_EQ(readFile(DataDir + "/MRUFileList.dat"), "/x/a.html\r\n/x/b.html\r\n");
    EXPECT_EQ(readFile(DataDir + "/SRDlgSearch.dat"), "needle\r\n");
    EXPECT_TRUE(QFileInfo::exists(SettingsFile));

    // A language change after the close query must not touch the freed stores.
    writeFile(LangPath + "late/late.ini", "[ActionsCaptions]\r\nfile_new=Spät\r\n");
    writeFile(LangPath + "late/tidy_help.dat", "[x]\r\n");
    // Static, so it can be called without regard to whether the window is still open. The new
    // language brings a tidy_help.dat, yet the freed store must stay null.
    EXPECT_TRUE(TMainForm::ChangeLanguageFile("late"));
    EXPECT_EQ(f->TidyHelp(), nullptr);

    // The lists come back at the next creation; blank lines of the recent lists are dropped.
    writeFile(DataDir + "/MRUProjectsList.dat", "\r\n/p/one.lvp\r\n\r\n");
    // The old window goes first; the new one then reads the lists from the files in DataDir.
    delete MainForm.data();
    TMainForm* g = create();
    EXPECT_EQ(g->MRUFileList, QStringList({"/x/a.html", "/x/b.html"}));
    EXPECT_EQ(g->MRUProjectsList, QStringList({"/p/one.lvp"}));
    EXPECT_EQ(g->SearchHistory, QStringList({"needle"}));
}

TEST_F(MainFormUi, JobsThatRemainAreKeptForTheNextStart) {
    const QString stuck = GetTempDir() + "/stuck-" + QFileInfo(root).fileName();
    writeFile(stuck, "x");
    // Two saved jobs: one in the temporary folder, which may be deleted, and one outside it, which
    // may not.
    writeFile(DeleteJobsFile, stuck + "\r\n" + root + "/outside.txt\r\n");
    writeFile(root + "/outside.txt", "keep");
    // Refuses each deletion, so stuck remains. The outside file is dropped by the folder rule
    // instead, which is why one job is left and not two.
    ProvideDeletionRemover([](const QString&) { return false; });
    TMainForm* f = create(); // runs the jobs at creation
    EXPECT_EQ(DeletionJobs, QStringList{stuck});
    EXPECT_EQ(readFile(root + "/outside.txt"), "keep");
    closeWindow();
    // The remaining job is written back, and the refused path is gone from the file.
    EXPECT_EQ(readFile(DeleteJobsFile), stuck + "\r\n");
    WithdrawService<IDeletionRemover>();
    // Deletion works again, so creating the window clears the job and the file.
    create();
    EXPECT_TRUE(DeletionJobs.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(stuck));
    (void)f;
}

// ---- Language --------------------------------------------------------------------------------------------

TEST_F(MainFormUi, ShippedLanguagesRenameTheWholeWindow) {
    // Uses the language files from the source tree, so a caption missing there makes the test
    // fail.
    LangDir = TestEnv::sourceDir() + "/data/Language";
    LangPath = LangDir + '/';
    TMainForm* f = create();
    // English comes first and German second, so the window is renamed from one language to the
    // other and no text can pass by having been left over.
    for (TLanguage language : {TLanguage::English, TLanguage::German}) {
        const bool en = language == TLanguage::English;
        SCOPED_TRACE(en ? "english" : "deutsch");
        ASSERT_TRUE(TMainForm::ChangeLanguageFile(en ? "english" : "deutsch"));
        for (const TActionDef& def : actions()) {
            // Texts are compared with the action table, so table and language file have to agree
            // in both languages.
            QAction* a = f->FindAction(QString::fromLatin1(def.name));
            EXPECT_EQ(a->text(), QString::fromUtf8(en ? def.captionEn : def.caption)) << def.name;
            EXPECT_EQ(a->toolTip(), QString::fromUtf8(en ? def.hintEn : def.hint)) << def.name;
        }
        for (const auto& [key, value] : languageSection(TLanguageSection::TBItemsCaptions, language)) {
            // The section mixes menus and toolbars under one set of keys. A key is tried as a menu
            // first, then as a toolbar; keys that are neither are passed over.
            if (QMenu* m = f->Commands().menu(key)) {
                EXPECT_EQ(m->title(), value) << qPrintable(key);
            } else if (QToolBar* t = f->Commands().toolBar(key)) {
                EXPECT_EQ(t->windowTitle(), value) << qPrintable(key);
            }
        }
        EXPECT_EQ(f->TaskPanel()->windowTitle(), en ? "Task panel" : "Aufgabenbereich");
        EXPECT_EQ(f->InspectorPanel()->windowTitle(), en ? "Inspector" : "Inspektor");
        EXPECT_EQ(f->FolderPages()->tabText(0), en ? "Files" : "Dateien");
        // "FTP" and "Filter:" read the same in both languages.
        EXPECT_EQ(f->FolderPages()->tabText(1), "FTP");
        EXPECT_EQ(f->findChild<QLabel*>("lbl_usefilter")->text(), "Filter:");
        EXPECT_EQ(f->Commands().menu("mm_View_Themes")->title(), en ? "Theme" : "Design");
    }
}

// ---- Themes ----------------------------------------------------------------------------------------------

TEST_F(MainFormUi, ThemeSwitchRecoloursLiveAndFromTheMenu) {
    TMainForm* f = create();
    f->show();
    // An unknown theme is refused and the current one stays.
    EXPECT_FALSE(f->SetTheme("Plastic"));
    EXPECT_EQ(f->CurrentTheme(), "Dream");
    QAction* item = f->FindAction("TSB_Theme_Relifer");
    ASSERT_TRUE(item);
    item->trigger();
    EXPECT_EQ(f->CurrentTheme(), "Relifer");
    EXPECT_TRUE(item->isChecked());
    // Choosing one theme clears the check mark of the one before.
    EXPECT_FALSE(f->FindAction("TSB_Theme_Dream")->isChecked());
    const auto* style = qobject_cast<const QProxyStyle*>(QApplication::style());
    // The style is used through a proxy, so its base is checked rather than the application style
    // itself.
    ASSERT_TRUE(style);
    EXPECT_EQ(style->baseStyle()->name().toLower(), "fusion");
    EXPECT_EQ(QApplication::palette().color(QPalette::Base), ThemePalette("Relifer").color(QPalette::Base));
    // Toolbars and docks take a colour of their own, not the window colour of the application
    // palette.
    const QColor dock = ThemeDockColour("Relifer");
    EXPECT_EQ(f->Commands().toolBar("TBFile")->palette().color(QPalette::Window), dock);
    EXPECT_EQ(f->TaskPanel()->palette().color(QPalette::Window), dock);
    // Docks of other windows follow as well.
    QMainWindow other;
    // This bar belongs to a second main window, so the theme change has to reach beyond the main
    // form.
    auto* bar = other.addToolBar("x");
    other.show();
    f->SetTheme("MacOSx");
    EXPECT_EQ(bar->palette().color(QPalette::Window), ThemeDockColour("MacOSx"));
}

// ---- Function keys and shell actions ---------------------------------------------------------------------

TEST_F(MainFormUi, FunctionKeysStepAndWrapTheChoices) {
    // Otherwise the first show would open a blank editor, and F7 could not be tried without one.
    SettingsStore->WriteBool("Options", "BlankChildAtStart", false); // no editor at first
    TMainForm* f = create();
    f->show();
    QList<int> applied;
    int refreshed = 0, updates = 0;
    // Counts refreshes in place of the real inspector; SetParser just reports that nothing was
    // done.
    struct TInspector : LorvinCommands::IInspector {
        int* refreshed = nullptr;
        void Refresh() override { ++*refreshed; }
        bool SetParser(TlvMemo*, int) override { return false; }
    };
    auto inspector = std::make_shared<TInspector>();
    inspector->refreshed = &refreshed;
    f->Services().Provide<LorvinCommands::IInspector>(inspector);
    QObject::connect(f->FindAction("opts_SearchUpdate"), &QAction::triggered, [&] { ++updates; });
    // The test's own slot serves as the handler of this command, which F6 runs.
    MarkCommandHandled(f->FindAction("opts_SearchUpdate"));
    QComboBox* box = f->Commands().comboBox("Box_Highlighter");
    const int last = box->count() - 1;

    // Sends just the key release, since the function keys act on release, and sends it straight to
    // the MDI area so that the test does not depend on keyboard focus.
    auto release = [&](Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        QWidget* target = f->MDIClient();
        QKeyEvent e(QEvent::KeyRelease, key, mods);
        QApplication::sendEvent(target, &e);
    };
    release(Qt::Key_F7); // no editor: nothing
    EXPECT_EQ(box->currentIndex(), 0);
    // F7 gives the current editor the highlighter the box steps to.
    f->NewUntitledEditor();
    TlvMemo* memo = f->ActiveSynMemo();
    ASSERT_TRUE(memo);
    // One step back from 0 gives the last entry.
    release(Qt::Key_F7, Qt::ShiftModifier); // 0 wraps to the last
    applied << memo->InfoSet().Highlighter();
    // Puts the box on the last entry explicitly, so the next step tests the wrap forward by
    // itself.
    box->setCurrentIndex(last);
    release(Qt::Key_F7); // the last wraps to 0
    applied << memo->InfoSet().Highlighter();
    // Checks the highlighter the editor received, not just the position of the box.
    EXPECT_EQ(applied, QList<int>({last, 0}));
    EXPECT_EQ(box->currentIndex(), 0);
    release(Qt::Key_F5);
    release(Qt::Key_F6);
    EXPECT_EQ(refreshed, 1);
    EXPECT_EQ(updates, 1);

    // F9 runs the first preview entry while the preview menu is on.
    QMenu* preview = f->Commands().menu("TBLinkedSubMenu");
    int previews = 0;
    QAction* entry = preview->addAction("Firefox");
    QObject::connect(entry, &QAction::triggered, [&] { ++previews; });
    release(Qt::Key_F9);
    EXPECT_EQ(previews, 0) << "disabled preview menu";
    // Enabled by hand; F9 looks at the state of the menu, not at that of its entry, which was
    // enabled all along.
    preview->menuAction()->setEnabled(true);
    release(Qt::Key_F9);
    EXPECT_EQ(previews, 1);
}

TEST_F(MainFormUi, ShellActions) {
    TMainForm* f = create();
    f->show();
    f->FindAction("toggle_statbar")->trigger();
    EXPECT_TRUE(f->statusBar()->isHidden());
    f->FindAction("toggle_statbar")->trigger();
    EXPECT_FALSE(f->statusBar()->isHidden());

    // Settings and About come with their features (the options dialog, tools/ui/MainFormAuxDialogs.cpp).
    f->UpdateCommandStates();
    ASSERT_TRUE(f->FindAction("view_options")->isEnabled());
    // The dialog does not block: trigger() returns while it is still open, so it can be checked
    // and closed here.
    f->FindAction("view_options")->trigger();
    ASSERT_TRUE(OptionsDialog());
    EXPECT_TRUE(OptionsDialog()->isVisible());
    // Closes the dialog so that it does not stay open during the steps that follow.
    OptionsDialog()->reject();
    EXPECT_TRUE(f->FindAction("ma_ShowAbout")->isEnabled());
    EXPECT_EQ(f->FindAction("ma_ShowAbout")->toolTip(), f->FindAction("ma_ShowAbout")->statusTip());

    // The splash window from the menu runs its bar until it is clicked.
    int position = -1;
    // Triggering the splash action below does not return until the window is closed, so the checks
    // and the click are queued beforehand and run from the timer. An assertion that fails in here
    // leaves just the lambda.
    QTimer::singleShot(200, [&] {
        ASSERT_TRUE(SplashDlg);
        EXPECT_EQ(SplashDlg->statLabel()->text(), "Lorvin - Splash Screen (Click To Close)");
        // Stays -1 if the timer never got this far, so the check for 1 also proves that the splash
        // window was open.
        position = SplashDlg->QuenfordBar() ? 1 : 0;
        auto* cover = SplashDlg->findChild<QLabel*>("SplashClickCover");
        ASSERT_TRUE(cover);
        // The click goes to the label that covers the window, which is what receives a user's
        // click there.
        QMouseEvent click(QEvent::MouseButtonPress, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(cover, &click);
    });
    f->FindAction("ma_ShowSplash")->trigger();
    EXPECT_EQ(position, 1);
    // After the click both the pointer and the flag must be reset, or the program would still
    // count the window as open.
    EXPECT_FALSE(SplashDlg);
    EXPECT_FALSE(SplashWindowExists);

    f->findChild<QPushButton*>("TestButton")->click();
    // Compares the whole list, so it also proves that no earlier step of this test raised a
    // message.
    EXPECT_EQ(boxes, QStringList{"Lorvin: Nicht implementiert."});

    f->FindAction("file_closeapp")->trigger();
    EXPECT_FALSE(f->isVisible());
}
