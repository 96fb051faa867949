// Save All over every kind of window at once: it writes what the user changed, wherever it is (a page
// of a saved project included), and nothing else.
#include "MainWindowUi.h"
#include "mainwindow/ProjectFiles.h"
#include "mainwindow/ui/mdiEditorChild.h"
#include "mainwindow/ui/mdiProjectChild.h"
#include "platform/syn/DocumentList.h"
#include "platform/syn/ui/lvMemo.h"

#include <QAction>
#include <QApplication>
#include <QFileInfo>
#include <QKeyEvent>

#include <sys/stat.h>

namespace {

ino_t inodeOf(const QString& path) {
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_ino : ino_t(0);
}

class SaveAll : public MainFormUi {
protected:
    // A saved project holding the given files as pages.
    QString saveProject(const QString& name, const QStringList& pages) {
        const QString path = root + "/" + name;
        TProjectModel model;
        model.InitNew("Neu");
        QList<TProjectPage> list;
        int n = 3;
        for (const QString& page : pages) {
            TProjectPage pg;
            pg.Key = TProjectModel::EditorName(n++);
            pg.File = page;
            EXPECT_TRUE(model.AddPage(pg.Key, page));
            list << pg;
        }
        EXPECT_TRUE(model.Save(path, list));
        return path;
    }
    static TlvMemo* pageOf(TMDIProjectChild* project, const QString& file) {
        for (TlvMemo* memo : project->Editors())
            if (memo->InfoSet().FileName() == file)
                return memo;
        return nullptr;
    }
    static void type(TlvMemo* memo, const char* text) {
        memo->setCursorPosition(0, 0);
        for (QChar c : QString::fromUtf8(text)) {
            QKeyEvent press(QEvent::KeyPress, c.toUpper().unicode(), Qt::NoModifier, QString(c));
            QApplication::sendEvent(memo, &press);
            QKeyEvent release(QEvent::KeyRelease, c.toUpper().unicode(), Qt::NoModifier, QString(c));
            QApplication::sendEvent(memo, &release);
        }
    }
};

} // namespace

TEST_F(SaveAll, SavesEveryModifiedDocumentInEveryWindowAndNothingElse) {
    const QString editedPage = file("geaendert.html", "<p>alt</p>\n");
    const QString keptPage = file("unberuehrt.html", "<p>bleibt</p>\n");
    const QString savedProject = saveProject("site.lvp", {editedPage, keptPage});
    const QString listPage = file("liste.html", "<p>liste</p>\n");
    const QString changedList = saveProject("liste.lvp", {listPage});
    const QString plain = file("notiz.txt", "alt\n");

    TMDIProjectChild* project = MainForm->OpenProject(savedProject);
    ASSERT_TRUE(project);
    ASSERT_TRUE(pageOf(project, editedPage) && pageOf(project, keptPage));
    type(pageOf(project, editedPage), "neu");
    TMDIProjectChild* listProject = MainForm->OpenProject(changedList);
    ASSERT_TRUE(listProject);
    listProject->Project().SetModified(true);
    ASSERT_TRUE(MainForm->NewUntitledEditor());
    ASSERT_TRUE(MainForm->OpenAnyFile(plain));
    type(MainForm->ActiveSynMemo(), "neu");
    settle();

    struct Row {
        const char* window;
        QString path;
        QByteArray bytesBefore;
        ino_t inodeBefore;
        bool written;
        QByteArray bytesAfter; // where written
    };
    QList<Row> rows = {
        {"saved project, modified page", editedPage, {}, 0, true, "neu<p>alt</p>\n"},
        {"saved project, unmodified page", keptPage, {}, 0, false, {}},
        {"saved project, its unchanged file list", savedProject, {}, 0, false, {}},
        {"modified file list", changedList, {}, 0, true, {}},
        {"page of the modified file list", listPage, {}, 0, false, {}},
        {"modified plain document", plain, {}, 0, true, "neualt\n"},
    };
    for (Row& r : rows) {
        r.bytesBefore = bytesOf(r.path);
        r.inodeBefore = inodeOf(r.path);
    }
    // The changed project list is saved through its dialog, answered with its own file.
    choosers->saveAnswers = {changedList};
    MainForm->Commands().action("file_saveall")->trigger();
    settle();

    for (const Row& r : rows) {
        if (!r.written) {
            EXPECT_EQ(bytesOf(r.path), r.bytesBefore) << r.window;
            EXPECT_EQ(inodeOf(r.path), r.inodeBefore) << r.window << ": the file was written again";
        } else if (!r.bytesAfter.isEmpty()) {
            EXPECT_EQ(bytesOf(r.path), r.bytesAfter) << r.window;
        } else {
            EXPECT_NE(inodeOf(r.path), r.inodeBefore) << r.window << ": not written";
        }
    }
    // One dialog only: the changed project's. The untouched blank document is not offered.
    ASSERT_EQ(saveCalls.size(), 1);
    EXPECT_EQ(saveCalls[0].proposal, changedList);
    EXPECT_FALSE(pageOf(project, editedPage)->isModified());
    EXPECT_FALSE(listProject->Project().Modified());
    // Nothing stays marked: the documents the list knows are all saved, the blank one untouched.
    for (TDocument* doc : MainForm->Documents().Documents())
        EXPECT_FALSE(doc->Modified()) << qPrintable(doc->FileName());
}

// A new project's untitled page is saved before the project's file list is written, so the list holds
// the name the page was saved under and nothing is left marked; the list was written first, with the
// page still untitled in it.
TEST_F(SaveAll, ANewProjectsListNamesItsPageAsSavedOnTheWay) {
    TMDIProjectChild* project = MainForm->NewProjectChild("Webseite");
    ASSERT_TRUE(project);
    ASSERT_EQ(project->Editors().size(), 1);
    TlvMemo* page = project->Editors().first();
    type(page, "seite");
    settle();
    const QString pagePath = root + "/seite.html";
    const QString projectPath = root + "/webseite.lvp";
    choosers->saveAnswers = {pagePath, projectPath};
    MainForm->Commands().action("file_saveall")->trigger();
    settle();

    ASSERT_EQ(saveCalls.size(), 2);
    EXPECT_EQ(bytesOf(pagePath), "seite");
    const QString list = QString::fromUtf8(bytesOf(projectPath));
    EXPECT_TRUE(list.contains("=" + pagePath + "\n") || list.contains("=" + pagePath + "\r\n"))
        << list.toStdString();
    EXPECT_FALSE(project->Project().Modified());
    EXPECT_FALSE(page->isModified());
}
