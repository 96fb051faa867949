// The project window in the real main window on the offscreen platform: a project built, saved,
// closed and opened again through the commands; removing files; closing during a load; project files
// through OpenAnyFile; files already open elsewhere.
#include "MainWindowUi.h"
#include "mainwindow/SettingsFiles.h"
#include "mainwindow/ui/ProjectInfo.h"
#include "mainwindow/ui/mdiEditorChild.h"
#include "mainwindow/ui/mdiProjectChild.h"
#include "platform/syn/ui/lvMemo.h"
#include "qfUnits/IniStreams.h"
#include "qfUnits/qfCodec.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

struct TChooser : TChoosers {
    QStringList open;
    QStringList save;
    QString lastFilter;
    QString OpenFileName(QWidget*, const QString&, const QString&, const QString& f, QString*) override {
        lastFilter = f;
        return open.isEmpty() ? QString() : open.takeFirst();
    }
    QString SaveFileName(QWidget*, const QString&, const QString&, const QString& f, QString*) override {
        lastFilter = f;
        return save.isEmpty() ? QString() : save.takeFirst();
    }
};

class ProjectWindow : public ::testing::Test {
protected:
    void SetUp() override {
        root = TestEnv::tempDir();
        MainWindowUi::startProgram(root);
        SetMessageBoxProvider([this](const QString& text, const QString&, unsigned flags) {
            boxes.append(text);
            return answers.isEmpty() ? DefaultMessageBoxAnswer(flags) : answers.takeFirst();
        });
        auto c = std::make_unique<TChooser>();
        chooser = c.get();
        SetChoosers(std::move(c));
        MainWindowUi::openMainWindow();
        settle();
    }
    void TearDown() override {
        answers.clear();
        MainWindowUi::closeMainWindow();
    }

    static void settle() {
        MainWindowUi::settle();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    QString file(const QString& name, const QByteArray& bytes) {
        return MainWindowUi::file(root, name, bytes);
    }
    static QByteArray read(const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    static void run(const char* action) {
        QAction* a = MainForm->Commands().action(action);
        ASSERT_TRUE(a) << action;
        a->setEnabled(true); // the idle update may not have run yet
        a->trigger();
    }
    static QList<TMDIProjectChild*> projects() {
        QList<TMDIProjectChild*> list;
        for (QMdiSubWindow* w : MainForm->DocumentWindows())
            if (auto* p = qobject_cast<TMDIProjectChild*>(w))
                list << p;
        return list;
    }
    static QStringList pageFiles(TMDIProjectChild* w) {
        QStringList files;
        for (TlvMemo* m : w->Editors())
            files << m->InfoSet().FileName();
        return files;
    }

    QString root;
    QStringList boxes;
    QList<int> answers;
    TChooser* chooser = nullptr;
};

// The whole way of a project: new, three files (one untitled and saved later under a name), project
// info with an FTP password, saved, closed, opened again from the recent-project list.
TEST_F(ProjectWindow, ProjectSurvivesSaveCloseAndReopenFromRecentList) {
    const QString a = file("a.html", "<p>A</p>\r\n");
    const QString b = file("b.css", "b { color: red }\r\n");

    run("file_newProject");
    ASSERT_EQ(projects().size(), 1);
    QPointer<TMDIProjectChild> w = projects().first();
    EXPECT_EQ(w->BaseCaption(), "Projekt: Projekt1");
    EXPECT_EQ(w->MDIPageControl()->tabText(0), "Projekt");
    ASSERT_EQ(w->Editors().size(), 1);
    TlvMemo* untitled = w->Editors()[0];
    EXPECT_GE(untitled->InfoSet().UntitledIdx(), 0);
    EXPECT_EQ(MainForm->ActiveSynMemo(), untitled); // the new page is the current editor
    EXPECT_TRUE(w->windowTitle().endsWith(" *"));   // a new project is unsaved

    chooser->open = {a, b};
    run("file_openFile2Project");
    run("file_openFile2Project");
    ASSERT_EQ(w->Editors().size(), 3);
    EXPECT_EQ(w->MDIPageControl()->count(), 4);
    EXPECT_EQ(w->MDIPageControl()->tabText(2), "a.html");
    EXPECT_EQ(w->Editors()[1]->text(), "<p>A</p>\r\n");
    EXPECT_EQ(MainForm->ActiveSynMemo(), w->Editors()[2]);

    // Highlighter and parser of each page, as the highlighter choice would leave them.
    const int hl[] = {2, 5, 7};
    const int parser[] = {1, 3, 6};
    for (int i = 0; i < 3; ++i) {
        MainForm->SetHighlighter(w->Editors()[i], hl[i]);
        MainForm->SetParser(w->Editors()[i], parser[i]);
    }

    // The untitled page is saved under a name through the save command.
    const QString c = root + "/c.php";
    w->MDIPageControl()->setCurrentIndex(1);
    ASSERT_EQ(MainForm->ActiveSynMemo(), untitled);
    untitled->setText("<?php echo 1; ?>");
    EXPECT_EQ(w->MDIPageControl()->tabText(1), untitled->InfoSet().FileName() + " *");
    chooser->save = {c};
    run("file_save");
    EXPECT_EQ(read(c), "<?php echo 1; ?>");
    EXPECT_FALSE(untitled->isModified());
    EXPECT_EQ(w->Project().PagePath(untitled->objectName()), c);
    EXPECT_EQ(w->MDIPageControl()->tabText(1), "c.php");

    // Project info: name, comment and an FTP password through the dialog.
    struct TFtpEditor : IProjectFtpEditor {
        bool Edit(QWidget*, TProjectFtpData& d) override {
            d.Server = "ftp.example.test";
            d.Username = "web";
            d.Password = "geheim-42";
            d.Port = 2121;
            return true;
        }
    };
    MainForm->Services().Provide<IProjectFtpEditor>(std::make_shared<TFtpEditor>());
    QTimer::singleShot(0, [] {
        auto* dlg = qobject_cast<TProjectInfo*>(QApplication::activeModalWidget());
        ASSERT_TRUE(dlg);
        dlg->project_name->setText("Webseite");
        dlg->project_comment->setPlainText("eins\ntwo\ndrei");
        const QPointF at(2, 2);
        QMouseEvent release(QEvent::MouseButtonRelease, at, dlg->lbl_setFTP->mapToGlobal(at), Qt::LeftButton,
                            Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(dlg->lbl_setFTP, &release);
        dlg->Btn_OK->click();
    });
    run("mdi_ProjectInfo");
    EXPECT_EQ(w->Project().Name(), "Webseite");

    const QString lvp = root + "/site.lvp";
    chooser->save = {root + "/site"}; // the extension is added
    run("file_saveproject");
    ASSERT_TRUE(QFileInfo(lvp).isFile());
    EXPECT_EQ(w->BaseCaption(), "Projekt: site.lvp");
    EXPECT_FALSE(w->windowTitle().endsWith(" *"));
    EXPECT_EQ(MainForm->MRUProjectsList.value(0), lvp);
    const QByteArray stored = read(lvp);
    EXPECT_FALSE(stored.contains("geheim-42"));
    EXPECT_TRUE(stored.contains("Comment=eins%ntwo%ndrei"));

    boxes.clear();
    w->close();
    settle();
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join("|").toStdString(); // nothing unsaved
    ASSERT_TRUE(projects().isEmpty());

    QList<QAction*> recent = MainForm->Commands().groupItems("MRUProjectsList");
    QAction* item = nullptr;
    for (QAction* r : recent)
        if (r->toolTip() == lvp)
            item = r;
    ASSERT_TRUE(item);
    item->trigger();
    settle();
    ASSERT_EQ(projects().size(), 1);
    w = projects().first();
    EXPECT_EQ(pageFiles(w), QStringList({c, a, b}));
    EXPECT_EQ(w->Editors()[0]->text(), "<?php echo 1; ?>");
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(w->Editors()[i]->InfoSet().Highlighter(), hl[i]) << i;
        EXPECT_EQ(w->Editors()[i]->InfoSet().Parser(), parser[i]) << i;
    }
    EXPECT_EQ(w->Project().Name(), "Webseite");
    EXPECT_EQ(w->Project().Comment(), "eins\r\ntwo\r\ndrei");
    const TProjectFtpData ftp = w->Project().ReadFtp();
    EXPECT_EQ(ftp.Password, "geheim-42");
    EXPECT_EQ(ftp.Port, 2121);
    EXPECT_FALSE(w->Project().Modified());
    EXPECT_EQ(w->BaseCaption(), "Projekt: site.lvp");

    // The list of last open documents names the project file, so the next start opens the project.
    TIniStream last;
    MainForm->SaveLastFiles(last, "LastUsedFiles");
    EXPECT_EQ(ReadLastFiles(last, "LastUsedFiles"), QStringList{lvp});
}

// A hand-edited project: unknown sections and keys stay; a missing file shows a note and keeps its
// entry; the page numbers are drawn anew and the old page sections go.
TEST_F(ProjectWindow, OpenedThroughOpenAnyFileKeepsWhatItDoesNotKnow) {
    const QString a = file("a.html", "A");
    const QString lvp = file("hand.lvp", ("[Files]\r\nSynMemo17=" + a + "\r\nSynMemo18=" + root +
                                          "/gone.html\r\nSynMemo19=\r\n"
                                          "[SynMemo17]\r\nFile=" +
                                          a +
                                          "\r\nHL=4\r\nParser=2\r\nUsesFTP=0\r\n"
                                          "[Comment]\r\nName=Hand\r\nMyKey=kept\r\n"
                                          "[Deploy]\r\nTarget=/srv/www\r\n")
                                             .toUtf8());
    ASSERT_TRUE(MainForm->OpenAnyFile(lvp));
    ASSERT_EQ(projects().size(), 1);
    TMDIProjectChild* w = projects().first();
    ASSERT_EQ(w->Editors().size(), 3);
    EXPECT_EQ(w->Editors()[0]->InfoSet().Highlighter(), 4);
    EXPECT_EQ(w->Editors()[0]->InfoSet().Parser(), 2);
    // A missing file's page is empty and marked, its text no error message that Save would write.
    EXPECT_EQ(w->Editors()[1]->text(), "");
    EXPECT_TRUE(w->Editors()[1]->InfoSet().Missing());
    EXPECT_GE(w->Editors()[2]->InfoSet().UntitledIdx(), 0); // an empty path: a new untitled document
    EXPECT_EQ(MainForm->MRUProjectsList.value(0), lvp);

    ASSERT_TRUE(MainForm->SaveProject(w, lvp));
    TIniStream saved;
    saved.LoadFromFile(lvp);
    EXPECT_EQ(saved.ReadString("Deploy", "Target", ""), "/srv/www");
    EXPECT_EQ(saved.ReadString("Comment", "MyKey", ""), "kept");
    EXPECT_FALSE(saved.SectionExists("SynMemo17"));
    QStringList files;
    saved.ReadSectionValuesEx("Files", files);
    ASSERT_EQ(files.size(), 3);
    EXPECT_TRUE(files[0].endsWith("=" + a));
    EXPECT_TRUE(files[1].endsWith("=" + root + "/gone.html"));
    EXPECT_TRUE(files[2].endsWith("="));

    // Not a project file: a message and no window.
    boxes.clear();
    const QString bad = file("bad.lvp", "[Comment]\r\nName=x\r\n");
    EXPECT_FALSE(MainForm->OpenAnyFile(bad));
    EXPECT_EQ(projects().size(), 1);
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes[0].startsWith("Die Datei enthält keine Projektinformationen."));

    // The same project again, answered No: the open window comes forward instead of a second one.
    answers = {IDNO};
    EXPECT_FALSE(MainForm->OpenAnyFile(lvp));
    EXPECT_EQ(projects().size(), 1);
}

// Removing files from the tab menu down to the last one closes the window; the preview tab stays.
TEST_F(ProjectWindow, RemovingTheLastFileClosesTheWindow) {
    run("file_newProject");
    run("file_newProjectFile");
    QPointer<TMDIProjectChild> w = projects().value(0);
    ASSERT_TRUE(w);
    ASSERT_EQ(w->Editors().size(), 2);
    QAction* remove = MainForm->Commands().action("TSP_CloseTab");

    MainForm->TabSheetPopupFor(w, 0);
    EXPECT_FALSE(remove->isEnabled());
    remove->trigger();
    EXPECT_EQ(w->MDIPageControl()->count(), 3);

    // A modified page asks first; Cancel keeps it.
    TlvMemo* second = w->Editors()[1];
    const QString key = second->objectName();
    second->setText("changed");
    MainForm->TabSheetPopupFor(w, 2);
    EXPECT_TRUE(remove->isEnabled());
    answers = {IDCANCEL};
    remove->trigger();
    EXPECT_EQ(w->Editors().size(), 2);
    answers = {IDNO};
    remove->trigger();
    EXPECT_EQ(w->Editors().size(), 1);
    EXPECT_TRUE(w->Project().PagePath(key).isEmpty());
    bool listed = false;
    for (const TProjectEntry& e : w->Project().Entries())
        listed = listed || e.Key == key;
    EXPECT_FALSE(listed);
    EXPECT_EQ(MainForm->ActiveSynMemo(), w->Editors()[0]);

    // The last file: the window closes (the project question answered No).
    MainForm->TabSheetPopupFor(w, 1);
    answers = {IDNO};
    remove->trigger();
    settle();
    EXPECT_FALSE(w);
    EXPECT_EQ(MainForm->ActiveSynMemo(), nullptr);
}

// A load lets events through between pages; a close asked for meanwhile is refused.
TEST_F(ProjectWindow, ClosingIsRefusedWhileTheProjectLoads) {
    QByteArray text = "[Files]\r\n";
    for (int i = 1; i <= 4; ++i)
        text +=
            "SynMemo" + QByteArray::number(i) + "=" + file(QString("f%1.txt").arg(i), "x").toUtf8() + "\r\n";
    const QString lvp = file("load.lvp", text);
    bool closeRefused = false;
    int pagesAtClose = -1;
    QTimer::singleShot(0, [&] {
        TMDIProjectChild* w = MainForm->ActiveProjectChild();
        ASSERT_TRUE(w);
        pagesAtClose = int(w->Editors().size());
        closeRefused = !w->close();
    });
    TMDIProjectChild* w = MainForm->OpenProject(lvp);
    ASSERT_TRUE(w);
    EXPECT_TRUE(closeRefused);
    EXPECT_LT(pagesAtClose, 4);
    EXPECT_EQ(w->Editors().size(), 4);
    EXPECT_FALSE(w->Project().IsLoading());
    EXPECT_TRUE(w->close()); // afterwards it closes as usual
}

// A listed file that is open in another window: answered No, the project opens without that page,
// keeps its entry and writes it back; the open file's window comes forward when added again.
TEST_F(ProjectWindow, FileOpenElsewhereKeepsItsEntry) {
    const QString a = file("a.html", "A");
    const QString b = file("b.html", "B");
    const QString lvp = file("p.lvp", ("[Files]\r\nSynMemo1=" + a + "\r\nSynMemo2=" + b +
                                       "\r\n[SynMemo1]\r\nFile=" + a + "\r\nHL=3\r\n")
                                          .toUtf8());
    ASSERT_TRUE(MainForm->NewEditorChild(a));
    answers = {IDNO};
    TMDIProjectChild* w = MainForm->OpenProject(lvp);
    ASSERT_TRUE(w);
    EXPECT_EQ(pageFiles(w), QStringList({b}));
    ASSERT_TRUE(MainForm->SaveProject(w, lvp));
    TIniStream saved;
    saved.LoadFromFile(lvp);
    EXPECT_EQ(saved.ReadString("Files", "SynMemo1", ""), a);
    EXPECT_EQ(saved.ReadString("SynMemo1", "HL", ""), "3");

    // The project's own page is found as an open file: No shows that page.
    w->MDIPageControl()->setCurrentIndex(0);
    answers = {IDNO};
    EXPECT_EQ(MainForm->NewEditorChild(b), nullptr);
    EXPECT_EQ(MainForm->ActiveDocumentWindow(), w);
    EXPECT_EQ(w->MDIPageControl()->currentIndex(), 1);
    EXPECT_EQ(MainForm->ActiveSynMemo(), w->Editors()[0]);
}

// A new or opened project comes to the front and becomes the current window, whatever the options
// for new documents say and whatever its loading brought forward.
TEST_F(ProjectWindow, NewAndOpenedProjectsComeToTheFront) {
    const QString a = file("a.html", "A");
    const QString lvp = file("p.lvp", ("[Files]\r\nSynMemo1=" + a + "\r\n").toUtf8());
    for (const auto& [sendBack, restoreLast] : {std::pair{true, false}, std::pair{false, true}}) {
        MainForm->SendBackNewChild = sendBack;
        MainForm->RestoreLastMDIChild = restoreLast;
        ASSERT_TRUE(MainForm->NewEditorChild(a));
        run("file_newProject");
        settle();
        TMDIProjectChild* made = projects().value(projects().size() - 1);
        ASSERT_TRUE(made);
        EXPECT_EQ(MainForm->ActiveDocumentWindow(), made);
        EXPECT_EQ(MainForm->MDIClient()->subWindowList(QMdiArea::StackingOrder).last(), made);

        // Its page is open in the editor window too: "No" brings that window forward meanwhile.
        answers = {IDNO};
        TMDIProjectChild* opened = MainForm->OpenProject(lvp);
        settle();
        ASSERT_TRUE(opened);
        EXPECT_EQ(MainForm->ActiveDocumentWindow(), opened);
        EXPECT_EQ(MainForm->MDIClient()->subWindowList(QMdiArea::StackingOrder).last(), opened);
        answers = {IDNO, IDNO, IDNO, IDNO, IDNO, IDNO};
        run("mdi_closeall");
        settle();
    }
}

// A document window never starts larger than the area that holds it.
TEST_F(ProjectWindow, NewWindowsFitTheDocumentArea) {
    MainForm->resize(420, 330);
    settle();
    const QRect area(QPoint(), MainForm->MDIClient()->viewport()->size());
    ASSERT_TRUE(MainForm->NewUntitledEditor());
    run("file_newProject");
    settle();
    for (QMdiSubWindow* w : MainForm->DocumentWindows())
        EXPECT_TRUE(area.contains(w->geometry())) << qPrintable(w->windowTitle());
}

// The start-up's DHTML switch calls the main window by name and offers a plain editor.
TEST_F(ProjectWindow, DhtmlHandOverOffersAnEditor) {
    const QString a = file("d.html", "D");
    answers = {IDYES};
    ASSERT_TRUE(QMetaObject::invokeMethod(MainForm.data(), "DhtmlEditFile", Q_ARG(QString, a)));
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes[0].contains("DHTML"));
    ASSERT_EQ(MainForm->DocumentWindows().size(), 1);
    EXPECT_EQ(qobject_cast<TMDIEditorChild*>(MainForm->DocumentWindows()[0])->getFileName(), a);
}

} // namespace

// Relative page paths mean the project file's folder, whatever the current folder is; a page whose
// file is missing is empty, marked, and never written to that path by Save.
TEST_F(ProjectWindow, RelativePagesAndMissingFiles) {
    QDir().mkpath(root + "/site/sub");
    QDir().mkpath(root + "/elsewhere");
    file("site/lf.txt", "line\n");
    file("site/sub/inner.txt", "inner\n");
    file("elsewhere/lf.txt", "wrong one\n");
    const QString lvp =
        file("site/p.lvp", "[Files]\r\nSynMemo1=lf.txt\r\nSynMemo2=sub/inner.txt\r\nSynMemo3=gone.txt\r\n");
    const QString cwd = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(root + "/elsewhere"));
    TMDIProjectChild* w = MainForm->OpenProject(lvp);
    QDir::setCurrent(cwd);
    ASSERT_TRUE(w);
    EXPECT_EQ(pageFiles(w),
              QStringList({root + "/site/lf.txt", root + "/site/sub/inner.txt", root + "/site/gone.txt"}));
    ASSERT_EQ(w->Editors().size(), 3);
    EXPECT_EQ(w->Editors()[0]->text(), "line\r\n");
    EXPECT_EQ(w->Editors()[1]->text(), "inner\r\n");
    TlvMemo* gone = w->Editors()[2];
    EXPECT_EQ(gone->text(), "");
    EXPECT_TRUE(gone->InfoSet().Missing());
    EXPECT_TRUE(w->MDIPageControl()->tabText(w->TabOf(gone)).contains("fehlt"));
    // Save offers another name (cancelled here); nothing appears at the path.
    w->MDIPageControl()->setCurrentIndex(w->TabOf(gone));
    gone->setText("typed");
    run("file_save");
    EXPECT_FALSE(QFileInfo::exists(root + "/site/gone.txt"));
    EXPECT_TRUE(gone->isModified());
}
