#include "MainWindowUi.h"
#include "platform/syn/ui/lvMemo.h"
#include "tools/ui/uDlgFindFiles.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>

namespace {

using MainWindowUi::topLevel;

class FindFilesUi : public MainFormUi {
protected:
    TDlgFindFiles* open() {
        MainForm->Host().Action("ma_SearchInFiles")->trigger();
        auto* d = topLevel<TDlgFindFiles>();
        EXPECT_TRUE(d);
        return d;
    }
    // Waits for the search to end (hang guard far above a normal run).
    static bool waitDone(TDlgFindFiles* d) {
        QElapsedTimer t;
        t.start();
        while (d->Searching() && t.elapsed() < 60000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        QCoreApplication::processEvents();
        return !d->Searching();
    }
    // A tree of `n` files in sub-folders, every third holding "needle" twice on line 3.
    QString tree(int n) {
        const QString dir = root + "/tree";
        for (int i = 0; i < n; ++i) {
            const QString sub = dir + QString("/s%1").arg(i % 7);
            QDir().mkpath(sub);
            QByteArray text = "one\r\ntwo\r\n";
            if (i % 3 == 0)
                text += "  a needle, needle\r\n";
            text += "end\r\n";
            MainWindowUi::file(sub, QString("f%1.txt").arg(i), text);
        }
        return dir;
    }
};

} // namespace

TEST_F(FindFilesUi, ListsFilesWithHitsAndOpensAtTheFirstHit) {
    const QString dir = tree(30);
    TDlgFindFiles* d = open();
    ASSERT_TRUE(d);
    EXPECT_TRUE(d->isVisible());
    d->ed_Dir->setCurrentText(dir);
    d->ed_SearchText->setCurrentText("needle");
    d->ed_Filter->setCurrentText("*.txt; *.htm");
    d->cb_RecurseDirs->setChecked(true);
    d->BtnStart->click();
    ASSERT_TRUE(waitDone(d));
    EXPECT_EQ(d->ed_Filter->currentText(), "*.txt;*.htm");
    ASSERT_EQ(d->ListView->topLevelItemCount(), 10);
    QTreeWidgetItem* item = d->ListView->topLevelItem(0);
    EXPECT_EQ(item->text(1), "2");
    EXPECT_TRUE(d->BtnStart->isEnabled());
    EXPECT_FALSE(d->BtnStop->isEnabled());
    EXPECT_TRUE(d->InfoMemo->toPlainText().contains("20 Treffer in 10 Dateien."))
        << d->InfoMemo->toPlainText();
    EXPECT_TRUE(d->InfoMemo->toPlainText().startsWith("30 Dateien und 8 Ordner in "))
        << d->InfoMemo->toPlainText();

    d->ListView->setCurrentItem(item);
    emit d->ListView->itemDoubleClicked(item, 0);
    settle();
    TlvMemo* memo = MainForm->ActiveSynMemo();
    ASSERT_TRUE(memo);
    EXPECT_EQ(memo->InfoSet().FileName(), item->data(0, Qt::UserRole).toString());
    EXPECT_EQ(memo->caretLine(), 3);
    EXPECT_EQ(memo->selText(), "needle");

    // Without a search text every file is listed and the hits column is hidden.
    d->ed_SearchText->setCurrentText("");
    d->BtnStart->click();
    ASSERT_TRUE(waitDone(d));
    EXPECT_EQ(d->ListView->topLevelItemCount(), 30);
    EXPECT_EQ(d->ListView->columnWidth(1), 0);
}

TEST_F(FindFilesUi, StopAndCloseDuringAWalkAndAMissingFolder) {
    const QString dir = tree(600);
    TDlgFindFiles* d = open();
    d->ed_Dir->setCurrentText(dir);
    d->ed_SearchText->setCurrentText("needle");
    d->cb_RecurseDirs->setChecked(true);
    d->BtnStart->click();
    EXPECT_FALSE(d->BtnStart->isEnabled());
    d->BtnStop->click(); // returns once the worker has ended
    EXPECT_FALSE(d->Searching());
    EXPECT_TRUE(d->BtnStart->isEnabled());
    EXPECT_LE(d->ListView->topLevelItemCount(), 200);

    d->BtnStart->click();
    d->close(); // closing while the walk runs
    EXPECT_FALSE(d->Searching());
    d->BtnStart->click();
    delete d; // and the window going while it runs
    settle();

    d = open();
    d->ed_Dir->setCurrentText(root + "/nothing-here");
    d->BtnStart->click();
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0].text, "Verzeichnis nicht gefunden.");
    EXPECT_FALSE(d->Searching());
}

TEST_F(FindFilesUi, HistoriesKeepTenNewestFirstInTheirFile) {
    TDlgFindFiles* d = open();
    d->ed_Dir->setCurrentText(root);
    for (int i = 0; i < 12; ++i) {
        d->ed_SearchText->setCurrentText(QString("word%1").arg(i));
        d->BtnStart->click();
        ASSERT_TRUE(waitDone(d));
    }
    d->ed_SearchText->setCurrentText("WORD5");
    d->BtnStart->click();
    ASSERT_TRUE(waitDone(d));
    ASSERT_EQ(d->ed_SearchText->count(), 10);
    EXPECT_EQ(d->ed_SearchText->itemText(0), "WORD5");
    EXPECT_EQ(d->ed_SearchText->itemText(1), "word11");
    EXPECT_EQ(d->ed_SearchText->itemText(9), "word2");
    EXPECT_EQ(d->ed_Dir->count(), 1);
    d->close();

    TIniStream ini(DataDir + "/FindInFiles.dat");
    EXPECT_EQ(ini.ReadString("SearchText", "0", ""), "WORD5");
    EXPECT_EQ(ini.ReadString("SearchText", "9", ""), "word2");
    EXPECT_EQ(ini.ReadString("Filters", "0", ""), "*.*");
    EXPECT_FALSE(ini.KeyExists("SearchText", "10"));

    // A new dialog reads them back; clearing one list leaves the others.
    delete d;
    d = open();
    EXPECT_EQ(d->ed_SearchText->count(), 10);
    d->Btn_Empty_Searchtext->click();
    EXPECT_EQ(d->ed_SearchText->count(), 0);
    EXPECT_EQ(d->ed_Dir->count(), 1);
}

// The dialog opens at its designed size; a bad regular expression is one message and no search; a
// new search empties the list at once; files that cannot be read are rows and are counted.
TEST_F(FindFilesUi, DesignedSizeOneRegexMessageClearedListAndUnreadableFiles) {
    const QString dir = tree(60);
    TDlgFindFiles* d = open();
    ASSERT_TRUE(d);
    EXPECT_EQ(d->size(), QSize(760, 480));

    d->ed_Dir->setCurrentText(dir);
    d->cb_RecurseDirs->setChecked(true);
    d->ed_SearchText->setCurrentText("needle");
    d->BtnStart->click();
    ASSERT_TRUE(waitDone(d));
    ASSERT_EQ(d->ListView->topLevelItemCount(), 20);

    d->cb_Opt_RegExpr->setChecked(true);
    d->ed_SearchText->setCurrentText("need(le");
    d->BtnStart->click();
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes[0].text.startsWith("Regular Expression Error: ")) << boxes[0].text.toStdString();
    EXPECT_FALSE(d->Searching());
    EXPECT_EQ(d->ListView->topLevelItemCount(), 20) << "nothing was searched";

    d->cb_Opt_RegExpr->setChecked(false);
    d->cb_Opt_InstantShow->setChecked(false);
    d->ed_SearchText->setCurrentText("one");
    d->BtnStart->click();
    EXPECT_EQ(d->ListView->topLevelItemCount(), 0);
    EXPECT_TRUE(d->ListView->updatesEnabled()) << "the emptied list is shown while the walk runs";
    ASSERT_TRUE(waitDone(d));
    EXPECT_EQ(d->ListView->topLevelItemCount(), 60);

    d->ed_Dir->setCurrentText("/proc/self");
    d->cb_RecurseDirs->setChecked(false);
    d->ed_Filter->setCurrentText("mem;environ");
    d->ed_SearchText->setCurrentText("=");
    d->BtnStart->click();
    ASSERT_TRUE(waitDone(d));
    ASSERT_EQ(d->ListView->topLevelItemCount(), 2);
    EXPECT_TRUE(d->InfoMemo->toPlainText().contains("1 Dateien konnten nicht durchsucht werden."))
        << d->InfoMemo->toPlainText().toStdString();
}
