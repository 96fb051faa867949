// The task panel in the real main window on the offscreen platform: explorer tree and filtered file
// list, opening from the list, folder favourites across a restart, the tag library.
#include "MainWindowUi.h"
#include "mainwindow/ui/TaskPanelExplorer.h"
#include "platform/syn/ui/lvMemo.h"
#include "qfUnits/qfCodec.h"
#include "qfUnits/qfMatchPattern.h"

#include <QAction>
#include <QApplication>
#include <QDropEvent>
#include <QFile>
#include <QMdiSubWindow>
#include <QMimeData>
#include <QUrl>
#include <QTabWidget>

#include <gtest/gtest.h>

namespace {

class TaskPanelUi : public ::testing::Test {
protected:
    void SetUp() override {
        root = TestEnv::tempDir();
        MainWindowUi::startProgram(root);
        TagDir = AppDir + "/Data/Tags";
        MainWindowUi::answerBoxes(boxes, answers);
        site = root + "/site";
        QDir().mkpath(site + "/sub.css");
        for (const char* f : {"a.html", "b.css", "C.CSS", "notes.txt"})
            MainWindowUi::file(site, f, "<p>x</p>\r\n");
        open();
    }
    void TearDown() override { MainWindowUi::closeMainWindow(); }
    void open() {
        MainWindowUi::openMainWindow();
        MainWindowUi::settle();
        explorer = TaskPanelExplorer(MainForm);
        ASSERT_TRUE(explorer);
    }
    QStringList listed() const {
        QStringList out;
        for (int i = 0; i < explorer->List()->count(); ++i)
            out << explorer->List()->item(i)->text();
        return out;
    }

    QString root, site;
    QList<TBox> boxes;
    QList<int> answers;
    TTaskPanelExplorer* explorer = nullptr;
};

TEST_F(TaskPanelUi, ExplorerStartsAtHomeListsFilteredFilesAndOpensThem) {
    EXPECT_EQ(explorer->CurrentFolder(), QDir::homePath());
    EXPECT_TRUE(explorer->Tree()->isEnabled());
    ASSERT_TRUE(explorer->BrowseTo(site));
    EXPECT_EQ(MainForm->LastActiveDir, site);
    EXPECT_EQ(explorer->Location()->currentText(), site);
    EXPECT_EQ(listed(), QStringList({"a.html", "b.css", "C.CSS", "notes.txt"})); // no folders

    // A filter entry for style sheets: only files matching its masks, case ignored.
    QComboBox* box = MainForm->findChild<QComboBox*>("FileFilterBox");
    ASSERT_TRUE(box && box->count() > 1);
    const QString filter = MainForm->BuildFileFilter(1);
    int css = -1;
    for (int i = 0; i < box->count() && css < 0; ++i) {
        const QString masks = ExplorerFilterMasks(filter, i);
        if (MatchFileMaskList("b.css", masks) && !MatchFileMaskList("a.html", masks))
            css = i;
    }
    ASSERT_GE(css, 0);
    box->setCurrentIndex(css);
    EXPECT_EQ(listed(), QStringList({"b.css", "C.CSS"}));

    box->setCurrentIndex(0);
    QListWidgetItem* html = explorer->List()->findItems("a.html", Qt::MatchExactly).value(0);
    ASSERT_TRUE(html);
    emit explorer->List()->itemActivated(html);
    MainWindowUi::settle();
    TlvMemo* memo = MainForm->Host().CurrentEditor();
    ASSERT_TRUE(memo);
    EXPECT_EQ(memo->InfoSet().FileName(), site + "/a.html");

    // "» aktives Dokument" goes back to the document's folder.
    explorer->BrowseTo(root);
    MainForm->Commands().action("ma_FolderFavGotoDoc")->trigger();
    EXPECT_EQ(explorer->CurrentFolder(), site);
}

TEST_F(TaskPanelUi, FavouriteSurvivesARestartAndOpensItsFolder) {
    explorer->FolderFavPopPopup(site);
    EXPECT_EQ(MainForm->Commands().action("TBX_FolderFav_Sel")->text(), "site");
    MainForm->Commands().action("ma_FolderFavAddTo")->trigger();
    EXPECT_TRUE(boxes.isEmpty());
    ASSERT_EQ(MainForm->Commands().groupItems("lsFolderFavs").size(), 1);
    // A second favourite of the same name is refused.
    MainForm->Commands().action("ma_FolderFavAddTo")->trigger();
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes[0].text.contains("gleichnamiger"));
    EXPECT_EQ(MainForm->Commands().groupItems("lsFolderFavs").size(), 1);

    MainWindowUi::closeMainWindow();
    MainWindowUi::startProgram(root);
    MainWindowUi::answerBoxes(boxes, answers);
    ASSERT_TRUE(SettingsStore->LoadFromFile(SettingsFile));
    open();
    const QList<QAction*> items = MainForm->Commands().groupItems("lsFolderFavs");
    ASSERT_EQ(items.size(), 1);
    EXPECT_EQ(items[0]->text(), "site");
    EXPECT_EQ(items[0]->objectName(), "TSB_FolderFavItem0");
    explorer->BrowseTo(root);
    items[0]->trigger();
    EXPECT_EQ(explorer->CurrentFolder(), site);
}

TEST_F(TaskPanelUi, TagLibraryShowsHtmlFirstAndInsertsWithTheCaretAtTheMarker) {
    ASSERT_GE(explorer->TagFileBox()->count(), 4);
    EXPECT_EQ(explorer->TagFileBox()->currentText(), "HTML.tags");
    EXPECT_EQ(MainForm->FolderPages()->widget(MainForm->FolderPages()->count() - 1)->objectName(), "Sheet_Tags");

    ASSERT_TRUE(MainForm->Host().OpenFile(site + "/a.html"));
    TlvMemo* memo = MainForm->Host().CurrentEditor();
    ASSERT_TRUE(memo);
    memo->setText("ä\r\n");
    memo->setCursorPosition(0, 1); // after the "ä"
    QListWidgetItem* bold = explorer->TagListBox()->findItems("b (fett)", Qt::MatchExactly).value(0);
    ASSERT_TRUE(bold);
    explorer->TagListBox()->setCurrentItem(bold);
    explorer->TagListBoxDblClick();
    EXPECT_EQ(memo->text(), "ä<b></b>\r\n");
    EXPECT_EQ(QString::fromUtf8(memo->bytes(0, memo->SendScintilla(QsciScintillaBase::SCI_GETCURRENTPOS)).constData()),
              "ä<b>");
    memo->undo();
    EXPECT_EQ(memo->text(), "ä\r\n"); // one undo step

    // A tag with line breaks takes the editor's (CR LF inside the editor).
    memo->setText("");
    explorer->TagFileBox()->setCurrentText("PHP.tags");
    explorer->ShowTagFile("PHP.tags");
    ASSERT_TRUE(explorer->InsertTag(memo, "if"));
    EXPECT_EQ(memo->text().toStdString(), "if () {\r\n}");
    EXPECT_EQ(memo->SendScintilla(QsciScintillaBase::SCI_GETCURRENTPOS), 4);
}

// A file manager's drop: the paths as URLs (and as text, as many put them).
void dropOn(QWidget* target, const QStringList& paths) {
    QMimeData mime;
    QList<QUrl> urls;
    for (const QString& p : paths)
        urls << QUrl::fromLocalFile(p);
    mime.setUrls(urls);
    mime.setText(urls.value(0).toString());
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    QDropEvent ev(QPointF(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &ev);
    MainWindowUi::settle();
}

QStringList openFiles() {
    QStringList out;
    for (TlvMemo* m : MainForm->Host().Editors())
        out << QFileInfo(m->InfoSet().FileName()).fileName();
    out.sort();
    return out;
}

TEST_F(TaskPanelUi, DroppedFilesOpenAndFoldersFollowTheOptions) {
    MainWindowUi::file(site + "/sub.css", "inner.css", "x");
    QDir().mkpath(site + "/sub.css/deeper");
    MainWindowUi::file(site + "/sub.css/deeper", "deep.css", "x");
    const QStringList three = {site + "/a.html", site + "/b.css", site + "/notes.txt"};

    // Default: a folder's own files are added.
    dropOn(MainForm, three + QStringList{site + "/sub.css"});
    EXPECT_EQ(openFiles(), QStringList({"a.html", "b.css", "inner.css", "notes.txt"}));
    for (QMdiSubWindow* w : MainForm->DocumentWindows())
        w->close();
    MainWindowUi::settle();

    // Folders off: skipped.
    SettingsStore->WriteBool("Options", "ddFolders", false);
    dropOn(MainForm, three + QStringList{site + "/sub.css"});
    EXPECT_EQ(openFiles(), QStringList({"a.html", "b.css", "notes.txt"}));

    // Recursive, and dropped on an editor: the editor's text stays as it was.
    TlvMemo* memo = MainForm->Host().CurrentEditor();
    ASSERT_TRUE(memo);
    const QString before = memo->text();
    SettingsStore->WriteBool("Options", "ddFolders", true);
    SettingsStore->WriteBool("Options", "ddFoldersRec", true);
    dropOn(memo->viewport(), {site + "/sub.css"});
    EXPECT_EQ(memo->text(), before);
    EXPECT_EQ(openFiles(), QStringList({"a.html", "b.css", "deep.css", "inner.css", "notes.txt"}));

    // The extension filter: only listed extensions.
    SettingsStore->WriteBool("Options", "ddFileFilter", true);
    SettingsStore->WriteString("Options", "ddFilter", "php\t");
    dropOn(MainForm, {site + "/C.CSS"});
    EXPECT_FALSE(openFiles().contains("C.CSS"));
}

} // namespace

// A settings file that cannot be read whole keeps everything: the favourite is kept in memory only.
TEST_F(TaskPanelUi, AFavouriteIsNotWrittenIntoASettingsFileThatCannotBeRead) {
    {
        QFile f(SettingsFile);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write("[Mine]\r\nkeep=1\r\n");
    }
    explorer->FolderFavPopPopup(site);
    const QString settings = SettingsFile;
    const auto previous = qfCodec::SetReadFailureProbe([&](const QString& p) { return p == settings; });
    MainForm->Commands().action("ma_FolderFavAddTo")->trigger();
    qfCodec::SetReadFailureProbe(previous);
    EXPECT_EQ(MainForm->Commands().groupItems("lsFolderFavs").size(), 1);
    QFile f(SettingsFile);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), "[Mine]\r\nkeep=1\r\n");
}
