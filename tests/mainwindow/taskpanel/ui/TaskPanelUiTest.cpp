// The task panel in the real main window on the offscreen platform: explorer tree and filtered file
// list, opening from the list, folder favourites across a restart, the tag library.
#include "MainWindowUi.h"
#include "mainwindow/ui/ExplorerFolderModel.h"
#include "mainwindow/ui/TaskPanelExplorer.h"
#include "platform/syn/ui/lvMemo.h"
#include "qfUnits/qfCodec.h"
#include "qfUnits/qfMatchPattern.h"

#include <QAction>
#include <QApplication>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QFile>
#include <QMdiSubWindow>
#include <QMimeData>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <gtest/gtest.h>

namespace {

// Runs the whole program window in a temporary folder. SetUp starts the program, routes message
// boxes into boxes and answers, creates a small site and opens the window; TearDown closes it
// again.
class TaskPanelUi : public ::testing::Test {
protected:
    void SetUp() override {
        root = TestEnv::tempDir();
        MainWindowUi::startProgram(root);
        TagDir = AppDir + "/Data/Tags";
        MainWindowUi::answerBoxes(boxes, answers);
        site = root + "/site";
        // The folder is named like a style sheet, so a file list filtered by *.css would show it
        // if folders were not kept out.
        QDir().mkpath(site + "/sub.css");
        for (const char* f : {"a.html", "b.css", "C.CSS", "notes.txt"})
            MainWindowUi::file(site, f, "<p>x</p>\r\n");
        open();
    }
    void TearDown() override { MainWindowUi::closeMainWindow(); }
    // Kept apart from SetUp because the restart test closes the window and opens a second one;
    // explorer has to be fetched again for that window.
    void open() {
        MainWindowUi::openMainWindow();
        MainWindowUi::settle();
        explorer = TaskPanelExplorer(MainForm);
        ASSERT_TRUE(explorer);
    }
    // Returns the names in the order shown, so comparing it checks sorting and filtering together.
    QStringList listed() const {
        QStringList out;
        for (int i = 0; i < explorer->List()->count(); ++i)
            out << explorer->List()->item(i)->text();
        return out;
    }

    QString root, site;
    // Both lists are handed to the message-box handler in SetUp. A test fills answers before the
    // action that asks, and reads boxes afterwards.
    QList<TBox> boxes;
    QList<int> answers;
    TTaskPanelExplorer* explorer = nullptr;
};

TEST_F(TaskPanelUi, ExplorerStartsAtHomeListsFilteredFilesAndOpensThem) {
    // Nothing has been browsed yet in the new settings, so the home folder is the starting point.
    EXPECT_EQ(explorer->CurrentFolder(), QDir::homePath());
    EXPECT_TRUE(explorer->Tree()->isEnabled());
    // One call to BrowseTo must update the remembered folder, the location box and the file list,
    // as the next lines check.
    ASSERT_TRUE(explorer->BrowseTo(site));
    EXPECT_EQ(MainForm->LastActiveDir, site);
    EXPECT_EQ(explorer->Location()->currentText(), site);
    EXPECT_EQ(listed(), QStringList({"a.html", "b.css", "C.CSS", "notes.txt"})); // no folders

    // A filter entry for style sheets: only files matching its masks, case ignored.
    QComboBox* box = MainForm->findChild<QComboBox*>("FileFilterBox");
    ASSERT_TRUE(box && box->count() > 1);
    // The entries of this filter text and those of the box run in parallel, so index i means the
    // same entry in both.
    const QString filter = MainForm->BuildFileFilter(1);
    int css = -1;
    // Looks for the first entry whose masks take b.css but not a.html. This skips an "all files"
    // entry, which matches both, and does not depend on where the style sheet entry stands.
    for (int i = 0; i < box->count() && css < 0; ++i) {
        const QString masks = ExplorerFilterMasks(filter, i);
        if (MatchFileMaskList("b.css", masks) && !MatchFileMaskList("a.html", masks))
            css = i;
    }
    ASSERT_GE(css, 0);
    box->setCurrentIndex(css);
    EXPECT_EQ(listed(), QStringList({"b.css", "C.CSS"}));

    // The style sheet filter hides a.html, so the first entry has to be chosen again before its
    // row can be found.
    box->setCurrentIndex(0);
    QListWidgetItem* html = explorer->List()->findItems("a.html", Qt::MatchExactly).value(0);
    ASSERT_TRUE(html);
    // The signal is sent directly, because whether a single or a double click activates a row
    // depends on the platform style.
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
    // Sets the folder that the favourite commands act on. The suggested name is the last part of
    // the path, here "site".
    explorer->FolderFavPopPopup(site);
    EXPECT_EQ(MainForm->Commands().action("TBX_FolderFav_Sel")->text(), "site");
    MainForm->Commands().action("ma_FolderFavAddTo")->trigger();
    // A successful add stays silent; a box would mean it was refused.
    EXPECT_TRUE(boxes.isEmpty());
    ASSERT_EQ(MainForm->Commands().groupItems("lsFolderFavs").size(), 1);
    // A second favourite of the same name is refused.
    MainForm->Commands().action("ma_FolderFavAddTo")->trigger();
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes[0].text.contains("gleichnamiger"));
    EXPECT_EQ(MainForm->Commands().groupItems("lsFolderFavs").size(), 1);

    // From here on the program runs a second time on the same root, so the favourite can come from
    // nowhere but the settings file.
    MainWindowUi::closeMainWindow();
    MainWindowUi::startProgram(root);
    MainWindowUi::answerBoxes(boxes, answers);
    // The settings must be loaded before open(), because the window builds its favourites while it
    // is being set up.
    ASSERT_TRUE(SettingsStore->LoadFromFile(SettingsFile));
    open();
    const QList<QAction*> items = MainForm->Commands().groupItems("lsFolderFavs");
    ASSERT_EQ(items.size(), 1);
    EXPECT_EQ(items[0]->text(), "site");
    EXPECT_EQ(items[0]->objectName(), "TSB_FolderFavItem0");
    // Moves away first, so that the folder check below proves the favourite's action did the work.
    explorer->BrowseTo(root);
    items[0]->trigger();
    EXPECT_EQ(explorer->CurrentFolder(), site);
}

TEST_F(TaskPanelUi, TagLibraryShowsHtmlFirstAndInsertsWithTheCaretAtTheMarker) {
    ASSERT_GE(explorer->TagFileBox()->count(), 4);
    // HTML.tags is preselected although CSS.tags or similar names would sort before it;
    // ListTagFiles reports its index for this.
    EXPECT_EQ(explorer->TagFileBox()->currentText(), "HTML.tags");
    EXPECT_EQ(MainForm->FolderPages()->widget(MainForm->FolderPages()->count() - 1)->objectName(),
              "Sheet_Tags");

    ASSERT_TRUE(MainForm->Host().OpenFile(site + "/a.html"));
    TlvMemo* memo = MainForm->Host().CurrentEditor();
    ASSERT_TRUE(memo);
    memo->setText("ä\r\n");
    // The cursor is set by line and character, while SCI_GETCURRENTPOS further down counts UTF-8
    // bytes. "ä" is one character but two bytes, so the two differ from here on.
    memo->setCursorPosition(0, 1); // after the "ä"
    QListWidgetItem* bold = explorer->TagListBox()->findItems("b (fett)", Qt::MatchExactly).value(0);
    ASSERT_TRUE(bold);
    explorer->TagListBox()->setCurrentItem(bold);
    explorer->TagListBoxDblClick();
    EXPECT_EQ(memo->text(), "ä<b></b>\r\n");
    // Reads the bytes before the caret and decodes them: 2 for "ä" and 3 for "<b>". A caret placed
    // by character count would stop one byte short.
    EXPECT_EQ(QString::fromUtf8(
                  memo->bytes(0, memo->SendScintilla(QsciScintillaBase::SCI_GETCURRENTPOS)).constData()),
              "ä<b>");
    memo->undo();
    EXPECT_EQ(memo->text(), "ä\r\n"); // one undo step

    // A tag with line breaks takes the editor's (CR LF inside the editor).
    memo->setText("");
    explorer->TagFileBox()->setCurrentText("PHP.tags");
    explorer->ShowTagFile("PHP.tags");
    ASSERT_TRUE(explorer->InsertTag(memo, "if"));
    EXPECT_EQ(memo->text().toStdString(), "if () {\r\n}");
    // Position 4 lies between the parentheses, after "i", "f", the blank and "(".
    EXPECT_EQ(memo->SendScintilla(QsciScintillaBase::SCI_GETCURRENTPOS), 4);
}

// A file manager's drop: the paths as URLs (and as text, as many put them).
void dropOn(QWidget* target, const QStringList& paths) {
    // The events hold just a pointer to this data. sendEvent returns after the event has been
    // handled, so a local object lives long enough.
    QMimeData mime;
    QList<QUrl> urls;
    for (const QString& p : paths)
        urls << QUrl::fromLocalFile(p);
    mime.setUrls(urls);
    // With text present as well, an editor could insert the path like any dropped text; the test
    // below checks that it opens the files instead.
    mime.setText(urls.value(0).toString());
    // The enter event goes first because a drop target decides there whether it will accept what
    // follows.
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    QDropEvent ev(QPointF(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &ev);
    MainWindowUi::settle();
}

// Gives names without folders, sorted, so that a comparison does not depend on the order in which
// the files were opened.
QStringList openFiles() {
    QStringList out;
    for (TlvMemo* m : MainForm->Host().Editors())
        out << QFileInfo(m->InfoSet().FileName()).fileName();
    out.sort();
    return out;
}

TEST_F(TaskPanelUi, DroppedFilesOpenAndFoldersFollowTheOptions) {
    // One file lies directly in the folder and one a level deeper, which separates "folder's own
    // files" from the recursive setting.
    MainWindowUi::file(site + "/sub.css", "inner.css", "x");
    QDir().mkpath(site + "/sub.css/deeper");
    MainWindowUi::file(site + "/sub.css/deeper", "deep.css", "x");
    const QStringList three = {site + "/a.html", site + "/b.css", site + "/notes.txt"};

    // Default: a folder's own files are added.
    dropOn(MainForm, three + QStringList{site + "/sub.css"});
    EXPECT_EQ(openFiles(), QStringList({"a.html", "b.css", "inner.css", "notes.txt"}));
    // Documents left open would be counted by the next openFiles(), so they are closed and the
    // event loop is run before going on.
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
    // The drop goes to the viewport, the child widget that receives the mouse and drop events of a
    // scrolling editor.
    dropOn(memo->viewport(), {site + "/sub.css"});
    EXPECT_EQ(memo->text(), before);
    // The three files of the previous step are still open; the recursive drop adds inner.css and
    // deep.css to them.
    EXPECT_EQ(openFiles(), QStringList({"a.html", "b.css", "deep.css", "inner.css", "notes.txt"}));

    // The extension filter: only listed extensions.
    SettingsStore->WriteBool("Options", "ddFileFilter", true);
    // The stored list separates extensions by tabs. It holds php alone, so even a file dropped
    // directly, not through a folder, is left out.
    SettingsStore->WriteString("Options", "ddFilter", "php\t");
    dropOn(MainForm, {site + "/C.CSS"});
    EXPECT_FALSE(openFiles().contains("C.CSS"));
}

// Waits (at most ten seconds) until `done` holds, the event loop running.
bool waitFor(const std::function<bool()>& done) {
    // The condition is tested once more after the loop, so one that comes true in the last pass
    // still counts; after a timeout the result is false. Events have to be processed here, as
    // folder contents and file changes arrive through the event loop.
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < 10000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QTest::qWait(10);
    }
    return done();
}

// Creates empty files named f00000, f00001 and so on, going round the suffixes in turn: 3000 files
// with three suffixes give 1000 of each. The suffix list must not be empty, as its size is the
// divisor.
void makeFiles(const QString& folder, int count, const QStringList& suffixes) {
    QDir().mkpath(folder);
    for (int i = 0; i < count; ++i) {
        QFile f(folder + QStringLiteral("/f%1.").arg(i, 5, 10, QLatin1Char('0')) +
                suffixes[i % suffixes.size()]);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
}

// The list's order: names without regard to case (umlauts, sharp s and letters outside the basic
// plane included), equal ones by case; a file written later takes its place in that order.
TEST_F(TaskPanelUi, ListSortsNamesWithoutRegardToCaseThenByCase) {
    const QString dir = root + "/order";
    QDir().mkpath(dir);
    // Pairs and groups that differ by case alone, among them the three sigma forms and letters
    // stored as surrogate pairs, plus "10" and "9", which are ordered as text, so "10.txt" comes
    // before "9.txt".
    const QStringList names = {"b.txt",          "\u00c4.txt",     "\u00e4.txt", "A.txt",
                               "a.txt",          "Z.txt",          "\u00df.txt", "SS.txt",
                               "\u03a3.txt",     "\u03c3.txt",     "\u03c2.txt", "\U0001d538.txt",
                               "\U00010400.txt", "\U00010428.txt", "_x.txt",     "10.txt",
                               "9.txt",          "\u017f.txt",     "s.txt"};
    for (const QString& n : names)
        MainWindowUi::file(dir, n, "x");
    // The second comparison decides between names that are equal without case, such as "A.txt" and
    // "a.txt" (65 before 97). Without it their order would be left open and the expected list
    // would not be definite.
    const auto before = [](const QString& a, const QString& b) {
        const int c = a.compare(b, Qt::CaseInsensitive);
        return c != 0 ? c < 0 : a < b;
    };
    QStringList expected = names;
    std::sort(expected.begin(), expected.end(), before);
    ASSERT_TRUE(explorer->BrowseTo(dir));
    EXPECT_EQ(listed(), expected);

    // The folder is already on show, so the new name has to be put into the sorted list, not
    // merely added at the end.
    MainWindowUi::file(dir, "\u00e4b.txt", "x");
    expected << "\u00e4b.txt";
    std::sort(expected.begin(), expected.end(), before);
    // The change is noticed through the event loop some time after the file is written, hence the
    // wait.
    EXPECT_TRUE(waitFor([&] { return listed() == expected; })) << listed().join(u' ').toStdString();
}

// One row per fault seen in the running program; each row failed before it was mended.
TEST_F(TaskPanelUi, MendedFaults) {
    // The program's association step leaves a user icon folder; icon look-ups then search it.
    QDir().mkpath(qEnvironmentVariable("XDG_DATA_HOME") + "/icons/hicolor/48x48/mimetypes");
    // The rows share one window, so a row that opens documents closes them at its end; otherwise
    // they would appear in a later row's openFiles().
    auto closeAll = [] {
        for (QMdiSubWindow* w : MainForm->DocumentWindows())
            w->close();
        MainWindowUi::settle();
    };
    // Each row is a function of its own, so a failed ASSERT ends that row and the following ones
    // still run.
    struct Row {
        const char* fault;
        std::function<void()> run;
    };
    const Row rows[] = {
        {"a big folder: the tree asks for folder icons only, the list one icon per file type",
         [&] {
             const QString big = root + "/big";
             makeFiles(big, 3000, {"asm", "pas", "dpk"});
             // The counter runs on for the whole process, so just the difference from this value
             // says anything about this folder.
             const int before = TExplorerIcons::Lookups();
             ASSERT_TRUE(explorer->BrowseTo(big));
             auto* model = qobject_cast<TExplorerFolderModel*>(explorer->Tree()->model());
             ASSERT_TRUE(model);
             EXPECT_EQ(model->rowCount(model->index(big)), 0); // files are no rows of the tree
             ASSERT_EQ(explorer->List()->count(), 3000);
             explorer->List()->grab(); // draws the rows in view
             EXPECT_GE(TExplorerIcons::Lookups() - before, 1);
             // 3000 files of three types may cost three look-ups at most, one for each type. The
             // lower bound above shows that drawing the rows did ask for icons.
             EXPECT_LE(TExplorerIcons::Lookups() - before, 3);
         }},
        {"10,000 files: the event loop keeps answering while the folder comes in",
         [&] {
             const QString big = root + "/big10k";
             makeFiles(big, 10000, {"html", "css", "php", "txt", "js"});
             auto* model = qobject_cast<TExplorerFolderModel*>(explorer->Tree()->model());
             ASSERT_TRUE(model);
             bool loaded = false;
             // The connection writes to the local variable loaded, so it is kept and cut again at
             // the end of the row, before that variable goes away.
             const QMetaObject::Connection c =
                 QObject::connect(model, &TExplorerFolderModel::directoryLoaded,
                                  [&](const QString& d) { loaded |= d == big; });
             QElapsedTimer clock;
             qint64 last = 0, longest = 0;
             QTimer tick;
             // A timer due every 5 ms can run only when the event loop is free, so the gap between
             // two ticks shows how long it was held up. Ticks at 100 and 340 ms would make longest
             // 240.
             QObject::connect(&tick, &QTimer::timeout, [&] {
                 longest = std::max(longest, clock.elapsed() - last);
                 last = clock.elapsed();
             });
             clock.start();
             tick.start(5);
             // Started from the event loop, so that the timer is already running and a blocking
             // call to BrowseTo would be measured too.
             QTimer::singleShot(0, [&] { explorer->BrowseTo(big); });
             // Tree and list are filled separately, so both have to be complete.
             EXPECT_TRUE(waitFor([&] { return loaded && explorer->List()->count() == 10000; }));
             explorer->List()->grab();
             // Files written one after another: the tree reads the folder again a few times at
             // most, the list gets the new rows, a new sub-folder shows in the tree.
             const int reads = model->Reads();
             for (int i = 0; i < 30; ++i) {
                 MainWindowUi::file(big, QStringLiteral("new%1.html").arg(i), "x");
                 // Spreads the writes over about 600 ms, so that they arrive as separate changes
                 // and not as one.
                 QTest::qWait(20);
             }
             QDir().mkpath(big + "/sub");
             // 10000 plus 30; the new folder must not appear in the file list but shows as the
             // tree's single row below.
             EXPECT_TRUE(waitFor([&] { return explorer->List()->count() == 10030; }));
             EXPECT_TRUE(waitFor([&] { return model->rowCount(model->index(big)) == 1; }));
             EXPECT_LE(model->Reads() - reads, 8);
             QObject::disconnect(c);
             // A generous guard against a freeze, not a speed measurement.
             EXPECT_LT(longest, 1500);
         }},
        {"a file written into the shown folder changes its row only",
         [&] {
             ASSERT_TRUE(explorer->BrowseTo(site));
             QListWidgetItem* kept = explorer->List()->findItems("b.css", Qt::MatchExactly).value(0);
             ASSERT_TRUE(kept);
             // Marks the row with a value the program does not set. If the list were filled anew,
             // the row would be another item and the mark would be gone.
             kept->setData(Qt::UserRole + 7, "still here");
             MainWindowUi::file(site, "d.css", "x");
             // One file is added and one removed, so both kinds of change have to leave the other
             // rows in place.
             QFile::remove(site + "/notes.txt");
             EXPECT_TRUE(waitFor([&] {
                 return listed() == QStringList({"a.html", "b.css", "C.CSS", "d.css"});
             })) << qPrintable(listed().join(','));
             // The row is looked up again instead of using kept, which would point to a deleted
             // item if the list had been rebuilt.
             QListWidgetItem* now = explorer->List()->findItems("b.css", Qt::MatchExactly).value(0);
             ASSERT_TRUE(now);
             EXPECT_EQ(now->data(Qt::UserRole + 7).toString(), "still here");
         }},
        {"a double-click in the tag library inserts the tag once",
         [&] {
             ASSERT_TRUE(MainForm->Host().OpenFile(site + "/a.html"));
             TlvMemo* memo = MainForm->Host().CurrentEditor();
             ASSERT_TRUE(memo);
             // The selected text is replaced by the tag. A second insertion would land at the
             // caret between the tags and give "<b><b></b></b>", which the check below would show.
             memo->setText("XY");
             memo->selectAll();
             QWidget* tagsPage = MainForm->FolderPages()->widget(MainForm->FolderPages()->count() - 1);
             // The page must be in front and laid out before the row's rectangle is asked for, or
             // the mouse position would mean nothing.
             MainForm->FolderPages()->setCurrentWidget(tagsPage);
             MainWindowUi::settle();
             QListWidget* tags = explorer->TagListBox();
             QListWidgetItem* bold = tags->findItems("b (fett)", Qt::MatchExactly).value(0);
             ASSERT_TRUE(bold);
             tags->scrollToItem(bold);
             // What the window system delivers for a double-click: press, release, double-click, release.
             const QPoint at = tags->visualItemRect(bold).center();
             QTest::mousePress(tags->viewport(), Qt::LeftButton, Qt::NoModifier, at);
             QTest::mouseRelease(tags->viewport(), Qt::LeftButton, Qt::NoModifier, at);
             QTest::mouseDClick(tags->viewport(), Qt::LeftButton, Qt::NoModifier, at);
             QTest::mouseRelease(tags->viewport(), Qt::LeftButton, Qt::NoModifier, at);
             MainWindowUi::settle();
             EXPECT_EQ(memo->text(), "<b></b>");
             // Return on the list inserts once as well.
             memo->selectAll();
             tags->setCurrentItem(bold);
             QTest::keyClick(tags, Qt::Key_Return);
             EXPECT_EQ(memo->text(), "<b></b>");
             closeAll();
         }},
        {"a folder of more than 20 files opens only when the user agrees, with the count",
         [&] {
             const QString many = root + "/many";
             makeFiles(many, 25, {"txt"});
             // The first drop is refused and the second accepted, so the same folder shows both
             // outcomes.
             answers = {IDNO};
             boxes.clear();
             dropOn(MainForm, {many});
             // The 25 files must lead to a single question, not one for each file.
             ASSERT_EQ(boxes.size(), 1);
             EXPECT_TRUE(boxes[0].text.contains("25")) << qPrintable(boxes[0].text);
             EXPECT_TRUE(openFiles().isEmpty());
             answers = {IDYES};
             dropOn(MainForm, {many});
             EXPECT_EQ(openFiles().size(), 25);
             closeAll();
         }},
        {"binary files of a dropped folder stay closed and are named; hidden folders are not entered",
         [&] {
             const QString mixed = root + "/mixed";
             QDir().mkpath(mixed + "/.git");
             QDir().mkpath(mixed + "/img");
             MainWindowUi::file(mixed, "page.html", "<p>x</p>");
             MainWindowUi::file(mixed, ".htaccess", "Options -Indexes");
             MainWindowUi::file(mixed + "/.git", "config", "[core]");
             // The length is given because the data holds zero bytes, at which a plain string
             // would end.
             MainWindowUi::file(mixed + "/img", "logo.png", QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16));
             // The image lies in a sub-folder and is reached only with this setting on. It would
             // also lead into .git if hidden folders were not left out; the hidden file .htaccess
             // does open.
             SettingsStore->WriteBool("Options", "ddFoldersRec", true);
             boxes.clear();
             answers.clear();
             dropOn(MainForm, {mixed});
             EXPECT_EQ(openFiles(), QStringList({".htaccess", "page.html"}));
             // Skipped files are reported together in one box, and the name must appear there.
             ASSERT_EQ(boxes.size(), 1);
             EXPECT_TRUE(boxes[0].text.contains("logo.png")) << qPrintable(boxes[0].text);
             // Set back because the rows share the settings store, and later drops must not become
             // recursive.
             SettingsStore->WriteBool("Options", "ddFoldersRec", false);
             closeAll();
         }},
        {"extensions kept with a dot or a wildcard match",
         [&] {
             MainWindowUi::file(site, "k.phtml", "x");
             MainWindowUi::file(site, "m.tpl", "x");
             SettingsStore->WriteBool("Options", "ddFileFilter", true);
             // The stored entries carry a leading dot or "*.", and both must match like the bare
             // extension. b.css is dropped along with them to show that the filter is still
             // active.
             SettingsStore->WriteString("Options", "ddFilter", ".phtml\t*.tpl\t");
             dropOn(MainForm, {site + "/k.phtml", site + "/m.tpl", site + "/b.css"});
             EXPECT_EQ(openFiles(), QStringList({"k.phtml", "m.tpl"}));
             SettingsStore->WriteBool("Options", "ddFileFilter", false);
             closeAll();
         }},
    };
    for (const Row& row : rows) {
        // Names the row in each failure message, since the row functions report nothing about
        // themselves.
        SCOPED_TRACE(row.fault);
        row.run();
    }
}

} // namespace

// A settings file that cannot be read whole keeps everything: the favourite is kept in memory only.
TEST_F(TaskPanelUi, AFavouriteIsNotWrittenIntoASettingsFileThatCannotBeRead) {
    {
        // The file object lives in this block, so the content is flushed and closed before the
        // program touches the file.
        QFile f(SettingsFile);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // The content is put there past the program, whose store knows nothing of [Mine]. Saving
        // from memory would therefore wipe it out.
        f.write("[Mine]\r\nkeep=1\r\n");
    }
    explorer->FolderFavPopPopup(site);
    const QString settings = SettingsFile;
    // Makes reading fail for this one path, as a disk error would; other files are read as usual.
    // The previous probe is kept.
    const auto previous = qfCodec::SetReadFailureProbe([&](const QString& p) { return p == settings; });
    MainForm->Commands().action("ma_FolderFavAddTo")->trigger();
    // Put back at once, since the probe refers to a local variable and later reads must work
    // again.
    qfCodec::SetReadFailureProbe(previous);
    // The favourite is usable in the running program although it could not be stored.
    EXPECT_EQ(MainForm->Commands().groupItems("lsFolderFavs").size(), 1);
    QFile f(SettingsFile);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // Compared as raw bytes, so that even a rewrite with equal entries but another layout would be
    // noticed.
    EXPECT_EQ(f.readAll(), "[Mine]\r\nkeep=1\r\n");
}
