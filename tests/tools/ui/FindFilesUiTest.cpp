/*
 * Runs searches through the controls of the find dialog and checks the result list, the summary,
 * the stored histories and the memory used. A test builds files whose number of hits is known,
 * fills in the fields, clicks Start and processes events until Searching() turns false. The walk
 * runs in a worker, so a check made right after the click sees the list before results arrive. Two
 * tests read the memory figures from /proc/self/status, one of them in a second process with
 * limited address space.
 */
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
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <fcntl.h>
#include <unistd.h>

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
        // Events are processed rather than slept through, because the results reach the dialog by
        // way of the event loop. After 60 seconds the loop gives up and the function returns
        // false.
        while (d->Searching() && t.elapsed() < 60000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        // One more pass delivers what was still queued when Searching() turned false.
        QCoreApplication::processEvents();
        return !d->Searching();
    }
    // A tree of `n` files in sub-folders, every third holding "needle" twice on line 3.
    QString tree(int n) {
        const QString dir = root + "/tree";
        for (int i = 0; i < n; ++i) {
            // i % 7 spreads the files over s0 to s6, and i % 3 == 0 picks those with hits. For n =
            // 30 that makes 10 matching files with 20 hits; the 7 sub-folders and the tree folder
            // itself give the 8 folders of the summary.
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
    // Of the 600 files 200 match, so the stopped search may have listed any part of them, from
    // none to all.
    EXPECT_LE(d->ListView->topLevelItemCount(), 200);

    d->BtnStart->click();
    d->close(); // closing while the walk runs
    EXPECT_FALSE(d->Searching());
    d->BtnStart->click();
    // The destructor has to end the running walk itself. settle() then processes what is left in
    // the queue, so a result still addressed to the freed dialog would show up here.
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
    // WORD5 equals word5 apart from case, so it replaces that entry and moves to the front. The 12
    // words had left word11 down to word2, and the list stays at ten with word2 last. If case
    // counted, WORD5 would be an eleventh entry and push word2 out.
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
    // The bracket is left open, so the expression cannot be compiled. The 20 rows of the search
    // before must still be there, which shows that the expression is checked before the list is
    // emptied.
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
    // No events have been processed since the click, so no result can have arrived yet and the
    // count shows the emptied list.
    EXPECT_EQ(d->ListView->topLevelItemCount(), 0);
    EXPECT_TRUE(d->ListView->updatesEnabled()) << "the emptied list is shown while the walk runs";
    ASSERT_TRUE(waitDone(d));
    EXPECT_EQ(d->ListView->topLevelItemCount(), 60);

    // mem cannot be read from its beginning, while environ holds NAME=value pairs and so contains
    // the "=". Both become rows, one for its hits and one as unreadable, and the summary counts
    // one failure.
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

// An 8 GB sparse file among six small ones, with the program held to 2 GB of address space: the
// matching small files are listed, the large file is searched (as text it ends at its first NUL;
// read whole when NUL bytes count as the byte 7), and the resident memory stays small. The test runs
// itself again in a process with that limit.
TEST_F(FindFilesUi, EightGigabyteFileWithTwoGigabytesOfAddressSpace) {
    // The variable tells the second process to run the test body instead of starting yet another
    // process.
    if (qEnvironmentVariable("LORVIN_ADDRESS_LIMITED") != "1") {
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("LORVIN_ADDRESS_LIMITED", "1");
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::MergedChannels);
        // ulimit -v counts in KiB, so 2097152 is 2 GiB. The path given after the script becomes
        // $0, and exec replaces the shell by the test program, which keeps the limit. The filter
        // names just this test.
        child.start("/bin/sh",
                    {"-c",
                     "ulimit -v 2097152 && exec \"$0\" --gtest_filter=" +
                         QString::fromLatin1(
                             ::testing::UnitTest::GetInstance()->current_test_info()->test_suite_name()) +
                         "." + ::testing::UnitTest::GetInstance()->current_test_info()->name(),
                     QCoreApplication::applicationFilePath()});
        ASSERT_TRUE(child.waitForFinished(280000));
        const QByteArray out = child.readAll();
        EXPECT_EQ(child.exitCode(), 0) << out.toStdString();
        // A filter that matched nothing would also exit with 0, so the output has to say that one
        // test passed.
        EXPECT_TRUE(out.contains("[  PASSED  ] 1 test")) << out.toStdString();
        return;
    }
    const QString dir = root + "/sparse";
    QDir().mkpath(dir);
    {
        QFile big(dir + "/big.txt");
        ASSERT_TRUE(big.open(QIODevice::WriteOnly));
        // Growing the file without writing leaves a hole that takes up hardly any disk space. The
        // cast comes before the shift because 8 << 30 does not fit into an int.
        if (!big.resize(std::int64_t(8) << 30))
            GTEST_SKIP() << "no sparse files here";
    }
    for (int i = 0; i < 6; ++i)
        MainWindowUi::file(dir, QString("small%1.txt").arg(i), i < 4 ? "one\nthe needle\n" : "nothing\n");
    TDlgFindFiles* d = open();
    ASSERT_TRUE(d);
    d->ed_Dir->setCurrentText(dir);
    d->ed_SearchText->setCurrentText("needle");
    for (bool wholeFile : {false, true}) {
        d->cb_Opt_CheckBinaries->setChecked(wholeFile);
        d->BtnStart->click();
        QElapsedTimer t;
        t.start();
        // waitDone gives up after 60 seconds, which reading 8 GB can exceed, so this loop allows
        // 240 for each pass.
        while (d->Searching() && t.elapsed() < 240000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        ASSERT_FALSE(d->Searching());
        QStringList names;
        for (int i = 0; i < d->ListView->topLevelItemCount(); ++i)
            names << d->ListView->topLevelItem(i)->text(0);
        names.sort();
        EXPECT_EQ(names, QStringList({"small0.txt", "small1.txt", "small2.txt", "small3.txt"})) << wholeFile;
        EXPECT_TRUE(d->InfoMemo->toPlainText().startsWith("7 Dateien"))
            << d->InfoMemo->toPlainText().toStdString();
    }
    QFile status("/proc/self/status");
    ASSERT_TRUE(status.open(QIODevice::ReadOnly));
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:")) {
            // VmHWM is the peak of the resident memory in kB, so a short rise during either search
            // counts too; 300 * 1024 stands for 300 MB.
            EXPECT_LT(line.mid(6).trimmed().split(' ').value(0).toLongLong(), 300 * 1024) << line.constData();
        }
    }
    QFile::remove(dir + "/big.txt");
}

// A file whose name is not UTF-8 is found and opens at its hit.
TEST_F(FindFilesUi, NameThatIsNotUtf8IsFoundAndOpens) {
    const QString dir = root + "/latin1";
    QDir().mkpath(dir);
    const QByteArray name = QFile::encodeName(dir) + "/caf\xE9.txt";
    {
        // The lone byte E9 is not valid UTF-8, so the file is created by the system call from the
        // raw bytes of its name. The :: is needed because the fixture's own open() hides the
        // global one.
        const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::write(fd, "eins\nzwei needle\n", 17), 17);
        ::close(fd);
    }
    TDlgFindFiles* d = open();
    ASSERT_TRUE(d);
    d->ed_Dir->setCurrentText(dir);
    d->ed_SearchText->setCurrentText("needle");
    d->BtnStart->click();
    ASSERT_TRUE(waitDone(d));
    ASSERT_EQ(d->ListView->topLevelItemCount(), 1);
    QTreeWidgetItem* item = d->ListView->topLevelItem(0);
    EXPECT_EQ(item->text(1), "1");
    d->ListView->setCurrentItem(item);
    emit d->ListView->itemDoubleClicked(item, 0);
    settle();
    TlvMemo* memo = MainForm->ActiveSynMemo();
    ASSERT_TRUE(memo);
    EXPECT_EQ(memo->text().replace("\r\n", "\n").toStdString(), "eins\nzwei needle\n");
    // The byte that is not valid UTF-8 appears as "_" in the editor's file name, while the file
    // itself was opened under its real name.
    EXPECT_TRUE(memo->InfoSet().FileName().endsWith("caf_.txt")) << memo->InfoSet().FileName().toStdString();
    EXPECT_EQ(memo->caretLine(), 2);
    ::unlink(name.constData());
}

namespace {

// Resident memory in whole MB, from the kB value that follows the six characters of "VmRSS:". The
// result is -1 if it cannot be read.
long long residentMb() {
    QFile status("/proc/self/status");
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong() / 1024;
    return -1;
}

} // namespace

// Five searches that list 8,000 files each, every one with its hit on a long line as minified
// scripts have them, through the dialog's controls: the program is no more than 50 MB larger
// afterwards (the last list still shown) than before the first.
TEST_F(FindFilesUi, FiveLargeSearchesLeaveTheResidentMemoryAsItWas) {
    const QString dir = root + "/minified";
    QByteArray line = "var the = 1;";
    // Starting with 12 characters and adding 30 at a time, the line ends at 6012. 8,000 such lines
    // kept whole as QStrings would take about 92 MB, so a result list that held full lines would
    // go beyond the 50 MB allowed.
    while (line.size() < 6000)
        line += " function f(a){return a.the+1}";
    for (int i = 0; i < 8000; ++i) {
        const QString sub = dir + QString("/d%1").arg(i % 40);
        if (i < 40)
            QDir().mkpath(sub);
        TestFiles::Bytes::writeFile(sub + QString("/f%1.js").arg(i), line + "\n");
    }
    TDlgFindFiles* d = open();
    ASSERT_TRUE(d);
    d->ed_Dir->setCurrentText(dir);
    d->ed_SearchText->setCurrentText("the");
    d->cb_RecurseDirs->setChecked(true);
    d->cb_ExtOptions->setChecked(true);
    d->cb_Options->setChecked(true);
    d->cb_Opt_WholeWords->setChecked(true);
    d->cb_Opt_CheckBinaries->setChecked(true);
    settle();
    // Measured once the dialog is open and its options are set, so that building the window is not
    // charged to the searches.
    const long long before = residentMb();
    for (int run = 0; run < 5; ++run) {
        // Off for runs 0, 2 and 4 and on for runs 1 and 3, so both settings are part of the
        // measurement.
        d->cb_Opt_InstantShow->setChecked(run % 2 == 1);
        QTest::mouseClick(d->BtnStart, Qt::LeftButton);
        ASSERT_TRUE(waitDone(d));
        ASSERT_EQ(d->ListView->topLevelItemCount(), 8000);
    }
    settle();
    const long long after = residentMb();
    EXPECT_LE(after - before, 50) << before << " MB before, " << after << " MB after";
    // The row stores line and column of the hit and the beginning of its line. "the" starts at
    // column 5, behind "var "; the line goes on for thousands of characters, so only its start is
    // compared.
    EXPECT_TRUE(
        d->ListView->topLevelItem(0)->data(0, Qt::UserRole + 1).toString().startsWith("1,5:var the = 1;"));
}
