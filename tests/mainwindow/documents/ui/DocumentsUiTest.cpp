// The document windows in the real main window on the offscreen platform: opening by kind, the
// open-again question, the current editor with its actions and status bar, the window commands,
// reload, new from clipboard and the recent-file list.
#include "MainWindowUi.h"
#include "mainwindow/OpenDocuments.h"
#include "mainwindow/ui/StatusPanel.h"
#include "mainwindow/ui/mdiBrowserChild.h"
#include "mainwindow/ui/mdiEditorChild.h"
#include "mainwindow/ui/mdiPictureChild.h"
#include "platform/syn/ui/lvMemo.h"
#include "qfUnits/IniStreams.h"
#include "qfUnits/qfCodec.h"
#include "qfUnits/uUtilsLV.h"

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMimeData>

#include <gtest/gtest.h>

namespace {

// Each test runs the real main window over its own folder. Files are written below root, opened
// through MainForm, and the result is read from the windows, the actions, the status panels and
// the recorded message boxes.
class DocumentsUi : public ::testing::Test {
protected:
    // The program state and the box handler must stand before the main window opens. The clipboard
    // is shared by the whole process, so a text left by an earlier test would enable the paste
    // command in this one.
    void SetUp() override {
        root = TestEnv::tempDir();
        MainWindowUi::startProgram(root);
        MainWindowUi::answerBoxes(boxes, answers);
        QGuiApplication::clipboard()->clear();
        MainWindowUi::openMainWindow();
        settle();
    }
    // The answers are emptied first, so that one left over from the test does not decide a
    // question raised while the main window closes.
    void TearDown() override {
        answers.clear();
        MainWindowUi::closeMainWindow();
    }

    static void settle() { MainWindowUi::settle(); }
    QString file(const QString& name, const QByteArray& bytes) {
        return MainWindowUi::file(root, name, bytes);
    }
    // The content is written as PNG whatever the name says, so a test can choose the extension
    // freely. The size of 7 by 5 is what the picture window is checked against later. EXPECT is
    // used because ASSERT needs a function that returns nothing.
    QString picture(const QString& name) {
        QImage img(7, 5, QImage::Format_RGB32);
        img.fill(Qt::red);
        const QString p = root + "/" + name;
        EXPECT_TRUE(img.save(p, "PNG"));
        return p;
    }
    static QList<QMdiSubWindow*> windows() { return MainForm->DocumentWindows(); }
    // EXPECT does not end the function, so the pointer is tested again: an unknown action name
    // fails the test and reads as disabled instead of crashing.
    static bool enabled(const char* name) {
        QAction* a = MainForm->Commands().action(name);
        EXPECT_TRUE(a) << name;
        return a && a->isEnabled();
    }
    static QString panel(int i) { return MainForm->StatusPanel(i)->text(); }

    QString root;
    // Boxes are collected across the whole test until it clears the list, so the counts checked
    // below are running totals. The answers are set just before the step that raises the question.
    QList<TBox> boxes;
    QList<int> answers;
};

TEST_F(DocumentsUi, FilesOpenInTheWindowTheirExtensionAsksFor) {
    struct Case {
        QString path;
        const char* kind;
    };
    // The files are written while this list is built, so all of them exist before the loop opens
    // the first. The windows come in the same order, which is why windows()[1] below belongs to
    // bad.png.
    const QList<Case> cases = {
        {picture("shot.PNG"), "picture"},
        // Unreadable as a picture: the reader's reason is shown, and text only when asked for (Yes).
        {file("bad.png", "kein Bild\r\n"), "editor"},
        {file("Makefile", "all:\r\n"), "editor"},
        {file("site.lvp", "[Files]\r\n"), "project"},
        {file("run.ifps", "begin end.\r\n"), "script"},
    };
    // Each file opened in an editor gets highlighter and parser chosen from its name.
    QStringList chosenFor;
    for (const Case& c : cases) {
        const qsizetype before = windows().size();
        ASSERT_TRUE(MainForm->OpenAnyFile(c.path)) << qPrintable(c.path);
        ASSERT_EQ(windows().size(), before + 1);
        QMdiSubWindow* w = windows().last();
        EXPECT_EQ(w->widget()->property("DocumentKind").toString(), c.kind) << qPrintable(c.path);
        EXPECT_EQ(w->widget()->property("DocumentFile").toString(), c.path);
        // Windows of another class are skipped by the cast. In the end only bad.png and Makefile
        // may be listed, so a project or script window must not carry the choice made for a plain
        // editor.
        if (auto* e = qobject_cast<TMDISingleChild*>(w)) {
            const TMainForm::THighlighterChoice want = TMainForm::ChooseHighlighterParser(c.path);
            if (e->lvMemo()->InfoSet().Highlighter() == want.highlighter &&
                e->lvMemo()->InfoSet().Parser() == want.parser)
                chosenFor << c.path;
        }
        // The kind is wrapped in QLatin1String because == on two plain char pointers would compare
        // addresses, not text. Only project windows get a prefix before the file name.
        EXPECT_EQ(w->windowTitle(),
                  (c.kind == QLatin1String("project") ? "Projekt: " : "") + QFileInfo(c.path).fileName());
    }
    auto* pic = qobject_cast<TMDIPictureChild*>(windows().first());
    ASSERT_TRUE(pic);
    EXPECT_EQ(pic->Picture().size(), QSize(7, 5));
    EXPECT_TRUE(pic->LoadTimeText().endsWith(" ms"));
    auto* bad = qobject_cast<TMDISingleChild*>(windows()[1]);
    ASSERT_TRUE(bad);
    EXPECT_EQ(bad->lvMemo()->text(), "kein Bild\r\n");
    EXPECT_FALSE(bad->lvMemo()->isModified());
    // Five files were opened and only the unreadable picture may have raised a box.
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes[0].text.contains("bad.png")) << qPrintable(boxes[0].text);
    EXPECT_TRUE(boxes[0].text.contains("keine gültige Grafikdatei")) << qPrintable(boxes[0].text);
    // The mask keeps the button bits only, so the icon of the box is not tested here.
    EXPECT_EQ(boxes[0].flags & mb::ButtonMask, mb::YESNO);
    boxes.clear();
    EXPECT_EQ(chosenFor, QStringList({cases[1].path, cases[2].path}));

    // A missing file is reported and opens nothing.
    EXPECT_FALSE(MainForm->OpenAnyFile(root + "/gone.html"));
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0].text, "Konnte Datei \"" + root + "/gone.html\" nicht finden.");
    EXPECT_EQ(boxes[0].flags & mb::IconMask, mb::ICONINFORMATION);
    EXPECT_EQ(windows().size(), cases.size());
}

TEST_F(DocumentsUi, WindowsTwelveFiftyTwoTextWithANulOpensAsItIs) {
    // In Windows-1252 the byte 0x80 is the euro sign and 0xE4 is "ä". The first part is exactly 16
    // bytes long, and the NUL is added as a separate array, so no step relies on a zero-terminated
    // string.
    const QString p =
        file("umlaut.txt", QByteArray("Preis: \x80 5\r\nM\xE4rz", 16) + QByteArray(1, '\0') + "Ende\r\n");
    ASSERT_TRUE(MainForm->OpenAnyFile(p));
    TlvMemo* memo = MainForm->ActiveSynMemo();
    ASSERT_TRUE(memo);
    EXPECT_EQ(memo->text(), QString("Preis: € 5\r\nMärz") + QChar(0) + "Ende\r\n");
    // The NUL does not split the second line, and the final line break does not count as the start
    // of a third.
    EXPECT_EQ(memo->lineCount(), 2);
    // Saving must give back the same bytes as were read, with the NUL and both special characters
    // in place.
    EXPECT_EQ(memo->saveAnsi(),
              QByteArray("Preis: \x80 5\r\nM\xE4rz", 16) + QByteArray(1, '\0') + "Ende\r\n");
}

// A line of more than 100,000 characters is announced once, with the offer to open the file without
// highlighter. The editor is not drawn while the question waits: drawing lays out the whole line
// (seconds for a minified script of a few MB) in colours the answer may drop. It draws again after.
TEST_F(DocumentsUi, AVeryLongLineIsAskedAboutBeforeTheEditorIsDrawn) {
    // Eight characters repeated 20,000 times make one line of 160,000, well above the limit of
    // 100,000.
    const QString path = file("bundle.min.js", QByteArray("var x=1;").repeated(20000));
    for (int answer : {IDYES, IDNO}) {
        QStringList asked;
        QList<bool> drawnWhileAsked;
        // The fixture's handler only records, but this test must look at the editor while the
        // question is waiting, so it installs its own. The old one is put back before the first
        // ASSERT: a failing ASSERT leaves the function, and the handler would then refer to local
        // variables that are gone.
        const TMessageBoxProvider previous =
            SetMessageBoxProvider([&](const QString& text, const QString&, unsigned) {
                asked << text;
                TlvMemo* memo = MainForm->ActiveSynMemo();
                // An editor counts as drawn only if it exists, is visible and accepts updates. One
                // that is not yet there or has updates switched off passes.
                drawnWhileAsked << (memo && memo->isVisible() && memo->updatesEnabled());
                return answer;
            });
        const bool opened = MainForm->OpenAnyFile(path);
        SetMessageBoxProvider(previous);
        ASSERT_TRUE(opened);
        ASSERT_EQ(asked.size(), 1) << answer;
        EXPECT_TRUE(asked[0].contains("bundle.min.js"));
        EXPECT_EQ(drawnWhileAsked, QList<bool>{false}) << answer;
        TlvMemo* memo = MainForm->ActiveSynMemo();
        ASSERT_TRUE(memo);
        EXPECT_TRUE(memo->updatesEnabled()) << answer;
        // Yes drops the highlighter and No keeps it. Word wrap is off after either answer.
        EXPECT_EQ(memo->highlighter() == nullptr, answer == IDYES);
        EXPECT_EQ(memo->wrapMode(), QsciScintilla::WrapNone);
        EXPECT_EQ(memo->lineCount(), 1);
        // Without this the second pass would find the file still open and the open-again question
        // would add another entry to the list, which must hold exactly one.
        for (QMdiSubWindow* w : windows())
            w->close();
        settle();
    }
}

TEST_F(DocumentsUi, OpeningAnOpenFileAgainAsks) {
    const QString p = file("a.html", "<p>a</p>");
    ASSERT_TRUE(MainForm->OpenAnyFile(p));
    QMdiSubWindow* first = windows().first();
    // A second window takes the first out of the foreground. Otherwise "stays where it is" after
    // Cancel and "comes forward" after No would look the same.
    ASSERT_TRUE(MainForm->NewUntitledEditor());
    ASSERT_EQ(MainForm->ActiveDocumentWindow(), windows().last());

    // Cancel: nothing opens, nothing moves.
    answers = {IDCANCEL};
    EXPECT_FALSE(MainForm->OpenAnyFile(p));
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0].text, "Die Datei \"a.html\" ist bereits geöffnet.\r\nWollen Sie sie erneut öffnen?");
    // The second of the buttons Yes, No and Cancel is No, so pressing Enter never opens a
    // duplicate.
    EXPECT_EQ(boxes[0].flags, mb::YESNOCANCEL | mb::ICONQUESTION | mb::DEFBUTTON2);
    EXPECT_EQ(windows().size(), 2);
    EXPECT_NE(MainForm->ActiveDocumentWindow(), first);

    // No (the default): the window that shows it comes forward.
    answers = {IDNO};
    // No still returns true, since the file is on screen afterwards, although no window was added.
    // Only Cancel returns false.
    EXPECT_TRUE(MainForm->OpenAnyFile(p));
    EXPECT_EQ(windows().size(), 2);
    EXPECT_EQ(MainForm->ActiveDocumentWindow(), first);

    // The same file under another spelling of its path is still the same file.
    answers = {IDYES};
    // The test creates no folder named "sub", so the match depends on the path being reduced to
    // its plain form before it is compared with the open files.
    EXPECT_TRUE(MainForm->OpenAnyFile(root + "/./sub/../a.html"));
    EXPECT_EQ(boxes.size(), 3);
    EXPECT_EQ(windows().size(), 3);

    // With the check off nothing is asked.
    SettingsStore->WriteBool("Options", "CheckOpenFiles", false);
    EXPECT_TRUE(MainForm->OpenAnyFile(p));
    EXPECT_EQ(boxes.size(), 3);
    EXPECT_EQ(windows().size(), 4);
}

TEST_F(DocumentsUi, ActionStatesFollowTheCurrentDocument) {
    // One line holds the expected state of an action in four situations. The check below picks the
    // column through a pointer to member, so a new action needs only a new line in the table.
    struct Row {
        const char* action;
        bool none, readOnly, normal, picture;
    };
    const Row rows[] = {
        {"ins_time", false, false, true, false},          {"fmt_Sort", false, false, true, false},
        {"extra_HTML_Format", false, false, true, false}, {"ed_SelectAll", false, true, true, false},
        {"edit_goto", false, true, true, false},          {"view_WordWrap", false, true, true, false},
        {"file_save", false, true, true, false},          {"ed_Search", false, true, true, false},
        {"file_reload", false, true, true, false},        {"mdi_close", false, true, true, true},
        {"mdi_TileV", false, true, true, true},           {"mdi_closeall", false, true, true, true},
        {"file_saveproject", false, false, false, false}, {"file_open", true, true, true, true},
    };
    // What is checked here is the rules; the commands count as handled whether or not their
    // feature is part of this build.
    for (const Row& r : rows)
        MarkCommandHandled(MainForm->Commands().action(r.action));
    // Pending updates run first, because the states would otherwise be read before they follow the
    // change of document.
    auto check = [&](const char* state, bool Row::*column) {
        settle();
        for (const Row& r : rows)
            EXPECT_EQ(enabled(r.action), r.*column) << state << ": " << r.action;
    };
    check("no document", &Row::none);
    EXPECT_FALSE(MainForm->Commands().comboBox("Box_Highlighter")->isEnabled());
    EXPECT_EQ(panel(4), "");
    EXPECT_EQ(MainForm->StatusPanelIcon(), -1);

    ASSERT_TRUE(MainForm->OpenAnyFile(file("ro.txt", "nur lesen")));
    MainForm->ActiveSynMemo()->setReadOnly(true);
    // The editor is already the active one. It is set again so that the actions are worked out
    // with the read-only flag just changed.
    MainForm->SetActiveSynMemo(MainForm->ActiveSynMemo(), true);
    check("read-only", &Row::readOnly);

    ASSERT_TRUE(MainForm->OpenAnyFile(file("rw.txt", "schreiben")));
    check("normal", &Row::normal);
    EXPECT_TRUE(MainForm->Commands().comboBox("Box_Highlighter")->isEnabled());

    ASSERT_TRUE(MainForm->OpenAnyFile(picture("p.png")));
    check("picture", &Row::picture);
    // A picture window is a document without an editor: there is no active memo and the caret
    // panel is empty, while the path is still shown.
    EXPECT_FALSE(MainForm->ActiveSynMemo());
    EXPECT_EQ(MainForm->StatusPanelIcon(), 66);
    EXPECT_EQ(panel(4), root + "/p.png");
    EXPECT_EQ(panel(0), "");

    // Closing every window leaves no document: the window and save actions go off.
    MainForm->Commands().action("mdi_closeall")->trigger();
    // Closed windows are deleted through a posted DeferredDelete event. It is sent here by hand so
    // that they are really gone before the states and the window list are read.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    check("closed", &Row::none);
    EXPECT_TRUE(windows().isEmpty());
}

TEST_F(DocumentsUi, StatusBarFollowsAWindowSwitch) {
    // Once the command counts as handled, its state depends on the current editor's undo history
    // alone, which is what the two checks below compare.
    MarkCommandHandled(MainForm->Commands().action("ed_Undo"));
    ASSERT_TRUE(MainForm->OpenAnyFile(file("one.txt", "a\r\nb\r\nc23456789\r\n")));
    QMdiSubWindow* one = MainForm->ActiveDocumentWindow();
    TlvMemo* m1 = MainForm->ActiveSynMemo();
    m1->setCaret(3, 5);
    m1->insert("x"); // modified
    ASSERT_TRUE(MainForm->OpenAnyFile(file("two.txt", "zwei")));
    TlvMemo* m2 = MainForm->ActiveSynMemo();
    // The mode is switched in the second editor only. After the change back, the panel must read
    // "Einfügen" again, so the mode is taken from the current editor and not kept for the whole
    // program.
    m2->setOverwriteMode(true);
    settle();
    // Line and column count from 1 and are padded on the left, the line to six places and the
    // column to three, so the text keeps its width.
    EXPECT_EQ(panel(0), "     1:  1");
    EXPECT_EQ(panel(3), "Überschreiben");
    EXPECT_EQ(panel(4), root + "/two.txt");
    EXPECT_EQ(MainForm->StatusPanelIcon(), 88);
    EXPECT_FALSE(enabled("ed_Undo"));

    MainForm->MDIClient()->setActiveSubWindow(one);
    settle();
    EXPECT_EQ(MainForm->ActiveSynMemo(), m1);
    EXPECT_EQ(panel(0), "     3:  5");
    EXPECT_EQ(panel(3), "Einfügen");
    EXPECT_EQ(panel(4), root + "/one.txt");
    EXPECT_EQ(MainForm->StatusPanelIcon(), 29);
    EXPECT_TRUE(enabled("ed_Undo"));
}

TEST_F(DocumentsUi, WindowCommandsArrangeTheWindows) {
    for (const char* n : {"a.txt", "b.txt", "c.txt"})
        ASSERT_TRUE(MainForm->OpenAnyFile(file(n, n)));
    const QRect area = MainForm->MDIClient()->viewport()->rect();
    MainForm->Commands().action("mdi_TileH")->trigger();
    QList<QRect> got;
    // Qt lists the stacking order from the bottom up. Prepending turns it round, so the topmost
    // window is compared with the first strip.
    for (QMdiSubWindow* w : MainForm->MDIClient()->subWindowList(QMdiArea::StackingOrder))
        got.prepend(w->geometry());
    EXPECT_EQ(got, TileRects(area, 3, TTileMode::Horizontal));
    EXPECT_EQ(got[0].width(), area.width()); // strips one above the other

    MainForm->Commands().action("mdi_TileV")->trigger();
    for (QMdiSubWindow* w : windows()) {
        EXPECT_EQ(w->height(), area.height());
        // The extra 1 allows for a pixel left over when the width does not divide by three.
        EXPECT_LE(w->width(), area.width() / 3 + 1);
    }

    MainForm->Commands().action("mdi_minimizeall")->trigger();
    for (QMdiSubWindow* w : windows())
        EXPECT_TRUE(w->isMinimized());
    MainForm->Commands().action("mdi_normalizeall")->trigger();
    for (QMdiSubWindow* w : windows())
        EXPECT_FALSE(w->isMinimized() || w->isMaximized());
    MainForm->Commands().action("mdi_maximizeall")->trigger();
    EXPECT_TRUE(MainForm->ActiveDocumentWindow()->isMaximized());
    // Cascading starts here from a maximized window and has to restore it first, as a maximized
    // window would not keep the rectangle given to it.
    MainForm->Commands().action("mdi_Cascade")->trigger();
    EXPECT_FALSE(MainForm->ActiveDocumentWindow()->isMaximized());

    // The window list names every window and checks the active one.
    MainForm->UpdateWindowList();
    const QList<QAction*> list = MainForm->Commands().groupItems("MDIWindowList");
    ASSERT_EQ(list.size(), 3);
    // The "&" makes the digit the access key of the menu item. The entries follow the order of
    // opening, not the stacking, so entry 1 is b.txt even though another window is in front.
    EXPECT_EQ(list[0]->text(), "&1 a.txt");
    list[1]->trigger();
    EXPECT_EQ(MainForm->ActiveDocumentWindow()->windowTitle(), "b.txt");

    MainForm->Commands().action("mdi_close")->trigger();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(windows().size(), 2);
}

TEST_F(DocumentsUi, ClosingAModifiedEditorAsksAndKeepsItWhenTheSaveDidNotHappen) {
    ASSERT_TRUE(MainForm->NewUntitledEditor());
    // QPointer turns null when its object is deleted. That lets the checks below tell a window
    // that was kept from one that was destroyed, without touching freed memory.
    QPointer<QMdiSubWindow> w = MainForm->ActiveDocumentWindow();
    MainForm->ActiveSynMemo()->insert("ungespeichert");
    // Save, but the Save As dialog is cancelled: the text is still unsaved.
    struct TCancelSave : TChoosers {
        QString SaveFileName(QWidget*, const QString&, const QString&, const QString&, QString*) override {
            return {};
        }
    };
    SetChoosers(std::make_unique<TCancelSave>());
    answers = {IDYES};
    w->close();
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes[0].text.startsWith("Die Datei \"Unbenannt1\" wurde geändert."));
    EXPECT_TRUE(w && w->isVisible());
    answers = {IDCANCEL};
    w->close();
    EXPECT_TRUE(w && w->isVisible());
    // No gives up the text, and the window may go. The pointer becomes null only once the deferred
    // deletion has run.
    answers = {IDNO};
    w->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(w);
    EXPECT_FALSE(MainForm->ActiveSynMemo());
    // Its untitled number is free again.
    ASSERT_TRUE(MainForm->NewUntitledEditor());
    EXPECT_EQ(MainForm->ActiveSynMemo()->InfoSet().FileName(), "Unbenannt1");
}

TEST_F(DocumentsUi, ReloadOfADeletedFileAsksBeforeEmptying) {
    const QString p = file("weg.txt", "Inhalt");
    ASSERT_TRUE(MainForm->OpenAnyFile(p));
    TlvMemo* memo = MainForm->ActiveSynMemo();
    QAction* reload = MainForm->Commands().action("file_reload");

    // A changed file on disk: reloading an unmodified editor takes it without asking.
    file("weg.txt", "Neu");
    reload->trigger();
    EXPECT_TRUE(boxes.isEmpty());
    EXPECT_EQ(memo->text(), "Neu");

    // Deleted: the text now exists only here, so emptying it is asked even when unmodified.
    ASSERT_TRUE(QFile::remove(p));
    answers = {IDNO};
    reload->trigger();
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0].text,
              "Die Datei \"weg.txt\" wurde nicht gespeichert.\r\nDer Inhalt des Dokumentes wird in "
              "diesem Fall gelöscht.\r\nWollen Sie die Änderungen verwerfen und fortfahren ?");
    EXPECT_EQ(memo->text(), "Neu");
    answers = {IDYES};
    reload->trigger();
    // After Yes the editor is empty and counts as unmodified, although no file stands behind it.
    EXPECT_EQ(memo->text(), "");
    EXPECT_FALSE(memo->isModified());
    memo->undo(); // emptied in one undo step
    EXPECT_EQ(memo->text(), "Neu");

    // A modified editor of an existing file asks before the file replaces the changes.
    file("weg.txt", "Datei");
    memo->insert("x");
    boxes.clear();
    answers = {IDNO};
    reload->trigger();
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(
        boxes[0].text,
        "Die Datei \"weg.txt\" wurde geändert.\r\nWollen Sie die Änderungen verwerfen und fortfahren ?");
    EXPECT_TRUE(memo->isModified());
    answers = {IDYES};
    reload->trigger();
    EXPECT_EQ(memo->text(), "Datei");
    EXPECT_FALSE(memo->isModified());
}

TEST_F(DocumentsUi, OpenDialogAndRecentFilesOpenEveryChosenFile) {
    // This stands in for the open dialog: it notes the filter and the folder it was given and
    // returns the prepared list as the user's choice.
    struct Chooser : TChoosers {
        QStringList files;
        QString filter, dir;
        QStringList OpenFileNames(QWidget*, const QString&, const QString& d, const QString& f,
                                  QString*) override {
            filter = f;
            dir = d;
            return files;
        }
    };
    auto chooser = std::make_unique<Chooser>();
    // Ownership moves to SetChoosers in the next step. The plain pointer keeps access to the files
    // and the recorded filter, and is valid only while this chooser stays installed.
    Chooser* c = chooser.get();
    SetChoosers(std::move(chooser));
    c->files = {file("x.css", "x {}"), picture("y.png"), file("z", "z")};
    MainForm->Commands().action("file_open")->trigger();
    EXPECT_EQ(c->filter, FileFilterToQt(MainForm->BuildFileFilter(1)));
    EXPECT_EQ(MainForm->LastOpenDir, root); // where the next open dialog starts
    ASSERT_EQ(windows().size(), 3);
    EXPECT_EQ(windows()[1]->widget()->property("DocumentKind"), "picture");
    // Editor files go to the top of the recent-file list; pictures do not.
    EXPECT_EQ(MainForm->MRUFileList, QStringList({root + "/z", root + "/x.css"}));
    QList<QAction*> items = MainForm->Commands().groupItems("MRUFileList");
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(items[0]->text(), "&1 " + root + "/z");

    // A recent entry opens again (asking, as it is open); a missing one is reported and dropped.
    MainForm->Commands().action("mdi_closeall")->trigger();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    items[1]->trigger();
    EXPECT_EQ(windows().size(), 1);
    EXPECT_EQ(MainForm->MRUFileList.first(), root + "/x.css");
    QFile::remove(root + "/z");
    MainForm->UpdateRecentFileMenus();
    // Opening x.css moved it to the top, so z is now the second entry. The items are fetched anew
    // because the earlier list shows the order before the update.
    MainForm->Commands().groupItems("MRUFileList")[1]->trigger();
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0].text, "Konnte Datei \"" + root + "/z\" nicht finden.");
    EXPECT_EQ(MainForm->MRUFileList, QStringList({root + "/x.css"}));
    EXPECT_EQ(MainForm->Commands().groupItems("MRUFileList").size(), 1);
}

TEST_F(DocumentsUi, NewFromClipboardTakesTextPicturesAndFileNames) {
    QClipboard* cb = QGuiApplication::clipboard();
    // The paste command follows the clipboard's content, so each change is followed by settle()
    // before the state is read.
    cb->clear();
    settle();
    QAction* paste = MainForm->Commands().action("ed_PasteClpBrd");
    EXPECT_FALSE(paste->isEnabled());

    cb->setText("aus der Zwischenablage");
    settle();
    EXPECT_TRUE(paste->isEnabled());
    paste->trigger();
    ASSERT_EQ(windows().size(), 1);
    EXPECT_EQ(MainForm->ActiveSynMemo()->text(), "aus der Zwischenablage");

    QImage img(4, 3, QImage::Format_RGB32);
    img.fill(Qt::blue);
    cb->setImage(img);
    settle();
    paste->trigger();
    ASSERT_EQ(windows().size(), 2);
    auto* pic = qobject_cast<TMDIPictureChild*>(windows().last());
    ASSERT_TRUE(pic);
    // A picture from the clipboard has no file, so the window gets a fixed title in place of a
    // name.
    EXPECT_EQ(pic->windowTitle(), "GFX: Clipboard Content");
    EXPECT_EQ(pic->Picture().size(), QSize(4, 3));

    // The clipboard takes over the QMimeData object, so the test must not delete it. The path
    // travels as encoded bytes, and the file it names is opened: the editor shows "Datei", not the
    // path.
    auto* data = new QMimeData;
    data->setData("FileName", qfCodec::encode(file("clip.txt", "Datei")));
    cb->setMimeData(data);
    settle();
    EXPECT_TRUE(paste->isEnabled());
    paste->trigger();
    ASSERT_EQ(windows().size(), 3);
    EXPECT_EQ(MainForm->ActiveSynMemo()->text(), "Datei");

    auto* gone = new QMimeData;
    // The name alone is not enough. The file must exist, otherwise the command stays off although
    // the clipboard is not empty.
    gone->setData("FileName", qfCodec::encode(root + "/nicht-da.txt"));
    cb->setMimeData(gone);
    settle();
    EXPECT_FALSE(paste->isEnabled());
}

TEST_F(DocumentsUi, WindowOrderOptions) {
    ASSERT_TRUE(MainForm->OpenAnyFile(file("first.txt", "1")));
    QMdiSubWindow* first = MainForm->ActiveDocumentWindow();
    // The new window is opened behind the others and the active one stays. First in the stacking
    // order means lowest, so second.txt has to stand there.
    MainForm->SendBackNewChild = true;
    ASSERT_TRUE(MainForm->OpenAnyFile(file("second.txt", "2")));
    EXPECT_EQ(MainForm->ActiveDocumentWindow(), first);
    EXPECT_EQ(MainForm->MDIClient()->subWindowList(QMdiArea::StackingOrder).first()->windowTitle(),
              "second.txt");

    MainForm->SendBackNewChild = false;
    // With this option the window that was active before the opening becomes active again, so
    // third.txt does not take the focus either.
    MainForm->RestoreLastMDIChild = true;
    ASSERT_TRUE(MainForm->OpenAnyFile(file("third.txt", "3")));
    EXPECT_EQ(MainForm->ActiveDocumentWindow(), first);
}

TEST_F(DocumentsUi, AnimatedCursorGivesItsFirstFrame) {
    // An icon file inside a RIFF "ACON" container, with an odd-sized chunk before the frame list.
    QImage img(16, 16, QImage::Format_ARGB32);
    img.fill(Qt::green);
    QByteArray ico;
    {
        QBuffer b(&ico);
        b.open(QIODevice::WriteOnly);
        ASSERT_TRUE(img.save(&b, "ICO"));
    }
    // A RIFF chunk is a four-letter id, a 32-bit little-endian length and the body, padded to an
    // even size. The pad byte is not part of the length. The length is copied in the machine's own
    // byte order, which fits on little-endian systems.
    auto chunk = [](const QByteArray& id, const QByteArray& body) {
        QByteArray c = id;
        const quint32 n = quint32(body.size());
        c.append(reinterpret_cast<const char*>(&n), 4);
        c += body;
        if (body.size() & 1)
            c += '\0';
        return c;
    };
    const QByteArray list = chunk("LIST", "fram" + chunk("icon", ico));
    // The body of 35 bytes takes 8 + 35 + 1 = 44 in the file. A reader that forgets the pad byte
    // would look for the frame list one byte too early and miss it.
    const QByteArray body = "ACON" + chunk("anih", QByteArray(35, '\1')) + list;
    const QByteArray ani = chunk("RIFF", body);
    EXPECT_EQ(TMDIPictureChild::FirstAniFrame(ani), ico);
    // The lengths in the headers now reach past the end of the data. The result must be empty, not
    // a shortened icon.
    EXPECT_TRUE(TMDIPictureChild::FirstAniFrame(ani.left(ani.size() - 10)).isEmpty()); // cut short
    // The lengths are 0x7FFFFFFF, so adding one to a position in 32 bits would overflow. The
    // literal is split because the "A" would otherwise be read as a further hex digit of the last
    // escape.
    EXPECT_TRUE(TMDIPictureChild::FirstAniFrame("RIFF\xff\xff\xff\x7f"
                                                "ACONicon\xff\xff\xff\x7f")
                    .isEmpty());

    // Cursor files are no picture type of the table; the picture window still shows them.
    ASSERT_TRUE(MainForm->NewPictureChild(file("wait.ani", ani)));
    auto* pic = qobject_cast<TMDIPictureChild*>(MainForm->ActiveDocumentWindow());
    ASSERT_TRUE(pic);
    EXPECT_EQ(pic->Picture().size(), QSize(32, 32));
    EXPECT_EQ(pic->LoadTimeText(), "64 ms*");
    EXPECT_EQ(QColor(pic->Picture().pixel(3, 3)), QColor(Qt::green));
}

TEST_F(DocumentsUi, ExplorerFilterBoxListsTheOpenFilterDescriptions) {
    auto* box = MainForm->findChild<QComboBox*>("FileFilterBox");
    ASSERT_TRUE(box);
    // These are the entries of filter kind 1: all supported files, 15 document types, the project
    // and all files. HTML is the fourth document type and so has index 4, after the combined entry
    // at 0.
    ASSERT_EQ(box->count(), 18);
    EXPECT_EQ(box->itemText(0), "Alle unterstützten Dateien");
    EXPECT_EQ(box->itemText(4), "HTML Datei (*.htm;*.html;*.?htm;*.htm?;*.*htm*)");
    EXPECT_EQ(box->itemText(17), "Alle Dateien (*.*)");
    box->setCurrentIndex(4);
    // Refilling must take the texts from the language store again, yet keep the index and bring
    // the tool tip in line with it.
    LanguageStore->WriteString("Misc", "filter_all", "All files");
    MainForm->FillFilterBox(); // the chosen entry stays chosen
    EXPECT_EQ(box->currentIndex(), 4);
    EXPECT_EQ(box->toolTip(), box->itemText(4));
    EXPECT_EQ(box->itemText(17), "All files (*.*)");
}

TEST_F(DocumentsUi, BrowserWindowIsNoEditorAndNamesItsPreviewFile) {
    // An editor is opened first, so the empty active memo below shows that switching to the
    // browser window really gives the editor up.
    ASSERT_TRUE(MainForm->OpenAnyFile(file("page.html", "<p>x</p>")));
    TMDIBrowserChild* browser = MainForm->NewBrowserChild("page.html");
    ASSERT_TRUE(browser);
    EXPECT_EQ(browser->windowTitle(), "page.html - Vorschau");
    // The path panel shows this field and not the window title, so it is set before the status bar
    // is brought up to date.
    browser->PreviewFile = root + "/page.html";
    settle();
    EXPECT_FALSE(MainForm->ActiveSynMemo());
    EXPECT_EQ(MainForm->StatusPanelIcon(), 128);
    EXPECT_EQ(panel(4), root + "/page.html");
    EXPECT_FALSE(enabled("file_save"));
    EXPECT_TRUE(enabled("mdi_close"));
}

} // namespace
