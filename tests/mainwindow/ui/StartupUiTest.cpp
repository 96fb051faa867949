// The splash window's stages, the language loader on the main window, the hand-over callback and the
// window side of the error log, in process on the offscreen platform.
#include "TestEnv.h"
#include "TestFiles.h"
#include "TestProgram.h"
#include "mainwindow/AppGlobals.h"
#include "mainwindow/ErrorLog.h"
#include "mainwindow/Messages.h"
#include "mainwindow/ui/DMLorvin.h"
#include "mainwindow/ui/MainForm.h"
#include "mainwindow/ui/MessageBoxUi.h"
#include "mainwindow/ui/Splash.h"
#include "qfUnits/IniStreams.h"
#include "qfUnits/qfCodec.h"
#include "qfUnits/ui/qfProgressBar.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QDockWidget>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>

#include <gtest/gtest.h>

#include <stdexcept>

namespace {
using namespace TestFiles::Text;

// Start-up code works on global state: the main window, the data module, the two stores, the
// command line and the queue of paths. SetUp gives every test a known start and TearDown removes
// what a test has made. Neither creates a main window; a test that needs one makes it itself or
// lets the splash window do so.
class StartupUi : public ::testing::Test {
protected:
    static void SetUpTestSuite() { InstallMainFormHooks(); }

    void SetUp() override {
        root = TestEnv::tempDir();
        TestProgram::useFolders(root);
        // The data module reads the shipped completion lists; a missing one is a logged error.
        const QDir shipped(TestEnv::sourceDir() + "/data/Data");
        for (const QString& f : shipped.entryList({"*List.dat"}, QDir::Files))
            QFile::copy(shipped.filePath(f), AppDir + "/Data/" + f);
        // The first element is the program itself, as in a real command line; tests append their
        // parameters after it.
        CommandLine = QStringList{QCoreApplication::applicationFilePath()};
        PendingPaths.clear();
        // The splash window does its start-up work only while this is set, and a full run clears
        // it.
        StartingUp = true;
        ForceDebug = false;
        // New, empty stores, so that no setting or text of an earlier test is seen.
        SettingsStore = std::make_unique<TIniStream>();
        LanguageStore = std::make_unique<TIniStream>();
        ResetErrorCount();
        TestProgram::recordMessageBoxes(boxes);
    }
    void TearDown() override {
        // Deleting a null pointer does nothing, so tests without a main window or data module need
        // no special case. Both go before the stores, which they may thus use to the end.
        delete MainForm.data();
        delete DMLorvin.data();
        SettingsStore.reset();
        LanguageStore.reset();
        PendingPaths.clear();
    }

    QString root;
    QStringList boxes;
};
} // namespace

// ---- Splash window ---------------------------------------------------------------------------------

TEST_F(StartupUi, SplashRunsTheStagesWithLanguageTextsAndGermanFallback) {
    // "0" is missing from the language file and "4" is empty: both fall back to the German texts.
    writeFile(
        LangPath + "testlang/testlang.ini",
        "[CreateParams]\r\n1=One\r\n2=Two\r\n3=Three\r\n4=\r\n5=Five\r\n6=Six\r\n7=Seven\r\n8=Eight\r\n");
    writeFile(SettingsFile, "[Options]\r\nLanguage=testlang\r\nMaxErrors=7\r\n");
    // Differs from the 7 in the settings file, so the check below proves that the constructor has
    // read the file.
    MaxErrors = 20;
    {
        // The inner block ends the splash window's life before the checks on what must remain: the
        // flag is cleared, while the main window and the data module live on.
        TSplashDlg splash;
        EXPECT_EQ(CurrentLanguage, "testlang");
        EXPECT_EQ(MaxErrors, 7);
        EXPECT_TRUE(splash.lblVersion()->text().startsWith("Version "));
        EXPECT_TRUE(SplashWindowExists);
        // Gathers twelve texts: the one before the run, one for each of the ten steps of the bar,
        // and the one left at the end. The German "Erstelle Seiten Setup Dialog" stands in for the
        // empty key 4.
        QStringList shown{splash.statLabel()->text()};
        // Each stage advances the bar before it shows its text: the label at a change is the previous one.
        QObject::connect(splash.QuenfordBar(), &TqfProgressBar::OnChange, &splash,
                         [&] { shown << splash.statLabel()->text(); });
        // Returns by itself once the stages are done; nothing here closes the window.
        splash.exec();
        shown << splash.statLabel()->text();
        EXPECT_EQ(shown, QStringList({"initialisiere Anwendung ...", "initialisiere Anwendung ...",
                                      "initialisiere Anwendung ...", "One", "Two", "Three",
                                      "Erstelle Seiten Setup Dialog", "Five", "Six", "Seven", "Eight",
                                      "Initialisiere Anwendung ..."}));
        EXPECT_EQ(splash.QuenfordBar()->Max(), 10);
        EXPECT_EQ(splash.QuenfordBar()->Position(), 10);
        EXPECT_FALSE(StartingUp);
    }
    EXPECT_FALSE(SplashWindowExists);
    EXPECT_TRUE(boxes.isEmpty()) << qPrintable(boxes.join('\n'));
    ASSERT_TRUE(MainForm);
    ASSERT_TRUE(DMLorvin);
    EXPECT_EQ(MainForm->windowTitle(), "Lorvin");
    EXPECT_EQ(MainForm->size(), QSize(802, 554));
    EXPECT_EQ(MainForm->minimumSize(), QSize(480, 350));
    EXPECT_TRUE(MainForm->MDIClient());
}

TEST_F(StartupUi, SplashWarnsWhenTheLanguageIsMissingAndOpensParameters) {
    writeFile(SettingsFile, "[Options]\r\nLanguage=nowhere\r\n");
    writeFile(root + "/doc.txt", "Inhalt");
    // Two parameters: a file that exists and a switch that is not known.
    CommandLine << root + "/doc.txt"
                << "-zz";
    TSplashDlg splash;
    // The warning comes from the constructor, before any stage has run.
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(
        boxes[0],
        "Lorvin: The language file could not be found!\r\n\rEs konnte keine Sprachdatei gefunden werden!");
    splash.exec();
    // Ten stages as in a start without parameters, plus one step for each of the two parameters,
    // the unknown switch included.
    EXPECT_EQ(splash.QuenfordBar()->Max(), 12);
    EXPECT_EQ(splash.QuenfordBar()->Position(), 12);
    ASSERT_TRUE(MainForm);
    // Just the given file: the unknown switch opens nothing, and no blank document joins it.
    ASSERT_EQ(MainForm->MDIClient()->subWindowList().size(), 1);
    EXPECT_EQ(MainForm->MDIClient()->subWindowList()[0]->windowTitle(), "doc.txt");
    EXPECT_EQ(MainForm->MDIClient()->subWindowList()[0]->widget()->property("DocumentFile"),
              root + "/doc.txt");
}

TEST_F(StartupUi, SplashShownAgainDoesNoStartUpWork) {
    StartingUp = false;
    writeFile(SettingsFile, "[Options]\r\nLanguage=nowhere\r\n");
    TSplashDlg splash;
    EXPECT_TRUE(boxes.isEmpty()); // no language loaded, no warning
    EXPECT_FALSE(MainForm);
    // With a maximum of 2 the three steps go to 1, to 2 and back to 0.
    splash.QuenfordBar()->SetMax(2);
    for (int i = 0; i < 3; ++i)
        splash.RunBar();
    EXPECT_EQ(splash.QuenfordBar()->Position(), 0); // wrapped
}

// ---- Switches and the hand-over callback -----------------------------------------------------------

TEST_F(StartupUi, SwitchesRunTheMainWindowsActions) {
    TSplashDlg::HandleSwitches("-o"); // no main window: nothing, and no crash
    MainForm = new TMainForm();
    // The handlers below refer to these locals, but the actions live until TearDown deletes the
    // main window. No action may be triggered after the test body has ended.
    int newDoc = 0, newProject = 0, about = 0;
    // The main window's own actions, counted on top of whatever handlers they have.
    QObject::connect(MainForm->FindAction("FILE_NEW"), &QAction::triggered, [&] { ++newDoc; });
    QObject::connect(MainForm->FindAction("file_newproject"), &QAction::triggered, [&] { ++newProject; });
    QObject::connect(MainForm->FindAction("ma_ShowAbout"), &QAction::triggered, [&] { ++about; });
    // QAction::trigger does nothing on a disabled action, so the states are brought up to date
    // before the counting starts.
    MainForm->UpdateCommandStates();
    // A switch starts with "-" or "/" and is taken whole, in any case: "/ABOUT" works, while
    // "x/o", "-o-p" and "--open" run nothing.
    struct Case {
        const char* param;
        int doc, project, about;
    } cases[] = {{"-o", 1, 0, 0},     {"x/o", 0, 0, 0},    {"-o-p", 0, 0, 0},
                 {"--open", 0, 0, 0}, {"/ABOUT", 0, 0, 1}, {"", 0, 0, 0}};
    for (const Case& c : cases) {
        // Set back for each row, so that a row sees only its own triggers.
        newDoc = newProject = about = 0;
        TSplashDlg::HandleSwitches(c.param);
        EXPECT_EQ(newDoc, c.doc) << c.param;
        EXPECT_EQ(newProject, c.project) << c.param;
        EXPECT_EQ(about, c.about) << c.param;
    }
}

TEST_F(StartupUi, HandedOverPathsWaitUntilTheMainWindowShows) {
    writeFile(root + "/b.html", "b");
    writeFile(root + "/a.html", "a");
    // The paths arrive as b, a, b and are kept as a, b: the queue is sorted and holds each path
    // once.
    TSplashDlg::OnOtherInstance(root + "/b.html");
    TSplashDlg::OnOtherInstance(root + "/a.html");
    TSplashDlg::OnOtherInstance(root + "/b.html");
    TSplashDlg::OnOtherInstance(QCoreApplication::applicationFilePath()); // the program itself
    TSplashDlg::OnOtherInstance("");                                      // only brings to front
    TSplashDlg::OnOtherInstance("-o");
    EXPECT_EQ(PendingPaths, QStringList({root + "/a.html", root + "/b.html"}));

    // A created but hidden main window still queues.
    MainForm = new TMainForm();
    writeFile(root + "/c.html", "c");
    TSplashDlg::OnOtherInstance(root + "/c.html");
    // The two queued before plus c.html; that a main window exists is not enough while it is
    // hidden.
    EXPECT_EQ(PendingPaths.size(), 3);

    // The first show opens the queue in its order and empties it; later paths open at once.
    MainForm->RestoreWindowPlacement(SettingsFile);
    EXPECT_TRUE(PendingPaths.isEmpty());
    // The first show also opens the blank document.
    QStringList files;
    // Creation order shows the order of opening; the stacking order would change with each
    // activation.
    for (QMdiSubWindow* s : MainForm->MDIClient()->subWindowList(QMdiArea::CreationOrder))
        files << s->widget()->property("DocumentFile").toString();
    EXPECT_EQ(files, QStringList({"", root + "/a.html", root + "/b.html", root + "/c.html"}));
    // With this check off, a file that is already open gets a second window: four windows so far,
    // and a.html again makes five.
    SettingsStore->WriteBool("Options", "CheckOpenFiles", false);
    TSplashDlg::OnOtherInstance(root + "/a.html");
    EXPECT_EQ(MainForm->MDIClient()->subWindowList().size(), 5);
    EXPECT_TRUE(PendingPaths.isEmpty());
}

// ---- Language ----------------------------------------------------------------------------------------

TEST_F(StartupUi, ChangeLanguageRenamesItemsByName) {
    MainForm = new TMainForm();
    QAction* action = MainForm->FindAction("file_new");
    auto* dock = MainForm->findChild<QDockWidget*>("Inspector_Panel");
    auto* tabs = MainForm->findChild<QTabWidget*>("PageControl_Folders");
    auto* filter = MainForm->findChild<QLabel*>("lbl_usefilter");
    auto* item = new QLabel("x", MainForm);
    item->setObjectName("tbLabel");
    ASSERT_TRUE(action && dock && tabs && filter);

    // The keys differ in case from the object names, such as tblabel for tbLabel, because the
    // lookup must ignore case. The keys for the filter label and the FTP page are left out on
    // purpose.
    writeFile(LangPath + "xx/xx.ini",
              "[ActionsCaptions]\r\nFILE_NEW=&Neu\r\n[ActionsHint]\r\nfile_new=Neues Dokument\r\n"
              "[TBItemsCaptions]\r\ntblabel=Zeile\r\n"
              "[PanelsAndLabels]\r\ninspector_panel=Inspektor\r\npage_files=Dateien\r\n");
    writeFile(LangPath + "xx/xsl_help.dat", "[xsl]\r\na=1\r\n");
    // The language brings only the XSL table. The old contents set here and in the next line show
    // what becomes of a table without a file: the tidy one is emptied, the CSS one kept.
    MainForm->TidyHelp()->Lines.setText("[old]\r\nb=2\r\n");
    MainForm->CssHelp()->Lines.setText("[kept]\r\nc=3\r\n");

    ASSERT_TRUE(TMainForm::ChangeLanguageFile("xx"));
    EXPECT_EQ(action->text(), "&Neu");
    EXPECT_EQ(action->toolTip(), "Neues Dokument");
    // Captions of this section get a space on either side: "Zeile" becomes " Zeile ".
    EXPECT_EQ(item->text(), " Zeile ");
    EXPECT_EQ(dock->windowTitle(), "Inspektor");
    EXPECT_EQ(tabs->tabText(0), "Dateien");
    // Keys the file lacks show the built-in German texts, never an empty label.
    EXPECT_EQ(filter->text(), "Filter:");
    EXPECT_EQ(tabs->tabText(tabs->indexOf(MainForm->findChild<QWidget*>("page_ftp"))), "FTP");
    EXPECT_EQ(MainForm->XslHelp()->ReadString("xsl", "a", ""), "1");
    EXPECT_EQ(MainForm->CssHelp()->ReadString("kept", "c", ""), "3"); // a missing table keeps the old one
    EXPECT_TRUE(MainForm->TidyHelp()->Lines.isEmpty());               // except the tidy table

    // A missing language file changes nothing.
    EXPECT_FALSE(TMainForm::ChangeLanguageFile("none"));
    EXPECT_EQ(action->text(), "&Neu");
}

TEST_F(StartupUi, LanguageClientsAreCalledInOrderWhileTheyExist) {
    writeFile(LangPath + "yy/yy.ini", "[Misc]\r\nfilter_all=All\r\n");
    // Declared before the client objects and so destroyed after them: the callbacks refer to this
    // list, and a client's callback is no longer called once its object is gone.
    QStringList calls;
    auto first = std::make_unique<QObject>();
    auto gone = std::make_unique<QObject>();
    auto failing = std::make_unique<QObject>();
    failing->setObjectName("failing");
    RegisterLanguageClient(first.get(), [&] { calls << "first"; });
    RegisterLanguageClient(gone.get(), [&] { calls << "gone"; });
    RegisterLanguageClient(failing.get(), [&] {
        calls << "failing";
        throw std::runtime_error("broken dialog");
    });
    // Gone before the language changes, so its callback must be passed over.
    gone.reset();
    // No main window exists here; loading a language and calling the clients work without one.
    EXPECT_TRUE(TMainForm::ChangeLanguageFile("yy")); // an exception is reported, the file counts as loaded
    EXPECT_EQ(calls, QStringList({"first", "failing"}));
    EXPECT_TRUE(readFile(AppDir + "/Errors.log").contains("   • Error in \"ChangeLanguageFile()\".\r\n"));
}

TEST_F(StartupUi, TemplateButtonWritesTheBangLanguage) {
    // The template is made from the texts loaded at the moment: each key is kept and its value
    // becomes "!". The loaded texts themselves must stay as they are.
    LanguageStore->Lines.setText("[Messages]\r\nRestartRequest=Text\r\n");
    MainForm = new TMainForm();
    auto* button = MainForm->findChild<QPushButton*>("InternIniButton");
    ASSERT_TRUE(button);
    EXPECT_FALSE(button->isVisible());
    // QPushButton::click also works on a button that is not visible.
    button->click();
    EXPECT_EQ(readFile(LangPath + "!/!.ini"), "[Messages]\r\nRestartRequest=!\r\n");
    EXPECT_EQ(LanguageStore->ReadString("Messages", "RestartRequest", ""), "Text");
}

// ---- Error reporting, window side ------------------------------------------------------------------

TEST_F(StartupUi, UnhandledExceptionNamesTheSender) {
    QPushButton button;
    button.setObjectName("btnSave");
    const std::runtime_error e("Platte voll");
    // Handed over directly instead of being thrown, so the sender named in the log is known
    // exactly.
    TMainForm::AppException(&button, &e);
    const QString log = readFile(AppDir + "/Errors.log");
    // The comparison stops before the instance, whose value differs from run to run.
    EXPECT_TRUE(log.contains("   • [ Unhandled Exception ]\r\n   • Name: std::runtime_error - Instance: "));
    EXPECT_TRUE(log.contains(
        "   • Message: \"Platte voll\"\r\n   • Involved Class: QPushButton - [ Specific Name: btnSave ]"));
    EXPECT_TRUE(boxes.isEmpty()); // not shown
}

TEST_F(StartupUi, LowMemoryClosesOnlyUnchangedDocuments) {
    EXPECT_FALSE(CloseUnchangedEditors()); // no main window
    MainForm = new TMainForm();
    // Puts a document window into the main window. The kind is a property of the inner widget,
    // while the modified flag belongs to the sub-window. The object name joins both, so the list
    // of survivors can be read directly.
    auto add = [](const char* kind, bool modified) {
        auto* edit = new QPlainTextEdit;
        edit->setProperty("DocumentKind", kind);
        QMdiSubWindow* sub = MainForm->MDIClient()->addSubWindow(edit);
        sub->setObjectName(QString(kind) + (modified ? "-modified" : "-clean"));
        // Qt needs the "[*]" placeholder in the title for setWindowModified.
        sub->setWindowTitle("x[*]");
        sub->setWindowModified(modified);
        sub->setAttribute(Qt::WA_DeleteOnClose);
        return sub;
    };
    add("editor", true);
    add("editor", false);
    add("project", false);
    // The modified flag does not hold a picture: this window is closed, whereas the changed editor
    // stays. A project stays even when unchanged.
    add("picture", true);
    add("browser", false);
    EXPECT_TRUE(CloseUnchangedEditors());
    // Closed windows are deleted through posted events, and no event loop runs here. Without this
    // call they could still be in the list below.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QStringList left;
    for (QMdiSubWindow* s : MainForm->MDIClient()->subWindowList(QMdiArea::CreationOrder))
        left << s->objectName();
    EXPECT_EQ(left, QStringList({"editor-modified", "project-clean"}));
    // Nothing is left that may be closed, and the result says so.
    EXPECT_FALSE(CloseUnchangedEditors());
}

TEST_F(StartupUi, ChoosersAreReplaceable) {
    struct Fixed : TChoosers {
        QString ExistingDirectory(QWidget*, const QString&, const QString&) override { return "/chosen"; }
    };
    // SetChoosers hands back the object it replaces. It has to be kept and put back, or later
    // tests would get the fixed answer.
    auto previous = SetChoosers(std::make_unique<Fixed>());
    EXPECT_EQ(TChoosers::instance().ExistingDirectory(nullptr, "", ""), "/chosen");
    SetChoosers(std::move(previous));
    EXPECT_EQ(dynamic_cast<Fixed*>(&TChoosers::instance()), nullptr);
}

TEST_F(StartupUi, RealMessageBoxMapsFlagsAndAnswers) {
    // Taken out for this test and written back at its end. A null array means the variable was not
    // set, and then it stays unset.
    const QByteArray savedAnswers = qgetenv("LORVIN_TEST_ANSWERS");
    qunsetenv("LORVIN_TEST_ANSWERS");
    // Takes the place of the recording set up by SetUp, so that real boxes open; the next SetUp
    // puts the recording back.
    InstallWidgetMessageBoxes();
    // The default button decides the answer: DEFBUTTON2 of yes and no gives IDNO, DEFBUTTON3 of
    // yes, no and cancel gives IDCANCEL. Without such a flag it is the first button.
    struct Case {
        unsigned flags;
        QMessageBox::Icon icon;
        int answer; // of the default button
    } cases[] = {
        {mb::OK | mb::ICONERROR, QMessageBox::Critical, IDOK},
        {mb::OKCANCEL | mb::ICONWARNING, QMessageBox::Warning, IDOK},
        {mb::YESNO | mb::DEFBUTTON2 | mb::ICONINFORMATION, QMessageBox::Information, IDNO},
        {mb::YESNOCANCEL | mb::DEFBUTTON3 | mb::ICONQUESTION, QMessageBox::Question, IDCANCEL},
        {mb::ABORTRETRYIGNORE | mb::DEFBUTTON2, QMessageBox::NoIcon, IDRETRY},
        {mb::RETRYCANCEL | mb::TOPMOST | mb::TASKMODAL, QMessageBox::NoIcon, IDRETRY},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        QString seenText, seenCaption;
        QMessageBox::Icon seenIcon = QMessageBox::NoIcon;
        // ShowMessageBox blocks until the box is answered, so the timer is set first and fires
        // inside the box's own event loop. The references it holds stay valid, as the locals
        // outlive that call.
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_TRUE(box);
            seenText = box->text();
            seenCaption = box->windowTitle();
            seenIcon = box->icon();
            // Ends the modal loop; without the click the call below would not return.
            box->defaultButton()->click();
        });
        EXPECT_EQ(ShowMessageBox("Zeile 1\r\n\rZeile 3", "Lorvin", c.flags), c.answer);
        // "\r\n" counts as one line break and the single "\r" after it as another, which gives the
        // empty line between the two texts.
        EXPECT_EQ(seenText, "Zeile 1\n\nZeile 3");
        EXPECT_EQ(seenCaption, "Lorvin");
        EXPECT_EQ(seenIcon, c.icon);
    }
    if (!savedAnswers.isNull())
        qputenv("LORVIN_TEST_ANSWERS", savedAnswers);
}
