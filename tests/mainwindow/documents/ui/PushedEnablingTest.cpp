// The actions' states are pushed by the changes that decide them: input that changes nothing leaves
// the rules alone, a change is evaluated once, and the clipboard enables Paste wherever the keyboard
// focus is.
#include "MainWindowUi.h"
#include "mainwindow/ui/MainFormActions.h"
#include "mainwindow/ui/StatusPanel.h"
#include "mainwindow/ui/mdiProjectChild.h"
#include "platform/syn/DocumentList.h"
#include "platform/syn/ui/lvMemo.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMouseEvent>
#include <QStatusBar>

#include <gtest/gtest.h>

namespace {

void key(QWidget* w, int k, const QString& text = {}) {
    QKeyEvent press(QEvent::KeyPress, k, Qt::NoModifier, text);
    QApplication::sendEvent(w, &press);
    QKeyEvent release(QEvent::KeyRelease, k, Qt::NoModifier, text);
    QApplication::sendEvent(w, &release);
}

void click(QWidget* w) {
    const QPointF p(3, 3);
    QMouseEvent press(QEvent::MouseButtonPress, p, w->mapToGlobal(p), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(w, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, p, w->mapToGlobal(p), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(w, &release);
}

class PushedEnabling : public MainFormUi {};

} // namespace

TEST_F(PushedEnabling, InputThatChangesNothingEvaluatesNoRuleAndAChangeOnce) {
    ASSERT_TRUE(MainForm->OpenAnyFile(file("a.txt", "eins\nzwei\n")));
    TlvMemo* memo = MainForm->ActiveSynMemo();
    ASSERT_TRUE(memo);
    settle();

    const struct {
        const char* what;
        std::function<void()> input;
        int evaluations;
    } rows[] = {
        {"keys and clicks on the status bar",
         [] {
             for (int i = 0; i < 10; ++i) {
                 key(MainForm->statusBar(), Qt::Key_Shift);
                 click(MainForm->statusBar());
             }
         },
         0},
        {"one character typed", [memo] { key(memo, Qt::Key_X, "x"); }, 1},
        {"three characters typed in one go",
         [memo] {
             for (const char* c : {"a", "b", "c"})
                 key(memo, Qt::Key_A, c);
         },
         1},
        {"caret moved", [memo] { key(memo, Qt::Key_Down); }, 1},
        {"insert key (overwrite mode)", [memo] { key(memo, Qt::Key_Insert); }, 1},
    };
    for (const auto& r : rows) {
        const int before = MainForm->RuleEvaluations();
        r.input();
        settle();
        EXPECT_EQ(MainForm->RuleEvaluations() - before, r.evaluations) << r.what;
    }
    EXPECT_EQ(MainForm->StatusPanel(3)->text(), "Überschreiben");
}

TEST_F(PushedEnabling, PasteFollowsTheClipboardWhereverTheFocusIs) {
    QAction* paste = MainForm->Commands().action("ed_Paste");
    MarkCommandHandled(paste);
    QGuiApplication::clipboard()->clear();
    ASSERT_TRUE(MainForm->OpenAnyFile(file("a.txt", "eins\n")));
    TlvMemo* memo = MainForm->ActiveSynMemo();
    ASSERT_TRUE(memo);
    // The focus is elsewhere: the status bar takes it.
    MainForm->statusBar()->setFocusPolicy(Qt::StrongFocus);
    MainForm->statusBar()->setFocus();
    settle();
    EXPECT_FALSE(paste->isEnabled());
    QGuiApplication::clipboard()->setText("neu");
    settle();
    EXPECT_FALSE(memo->hasFocus());
    EXPECT_TRUE(paste->isEnabled());
    QGuiApplication::clipboard()->clear();
    settle();
    EXPECT_FALSE(paste->isEnabled());
    // A read-only editor takes nothing.
    QGuiApplication::clipboard()->setText("neu");
    memo->setReadOnly(true);
    MainForm->SetActiveSynMemo(memo, true);
    settle();
    EXPECT_FALSE(paste->isEnabled());
    memo->setReadOnly(false);
}

// The submenus that depend on a list or on the current document follow their rules as soon as that
// changes, without the menu being opened: the recent-file lists, the preview of the current document
// and the project tab pop-up.
TEST_F(PushedEnabling, SubmenusFollowTheirListsAndTheCurrentDocument) {
    const auto on = [](const char* menu) {
        return MainForm->Commands().menu(menu)->menuAction()->isEnabled();
    };
    const auto trigger = [](const char* action) {
        QAction* a = MainForm->Commands().action(action);
        ASSERT_TRUE(a) << action;
        a->trigger();
    };
    // A first start: both lists are empty.
    EXPECT_FALSE(on("mm_File_RecentFiles"));
    EXPECT_FALSE(on("mm_File_RecentProjects"));
    EXPECT_FALSE(on("TBLinkedSubMenu"));

    ASSERT_TRUE(MainForm->OpenAnyFile(file("p.html", "<p>x</p>")));
    settle();
    EXPECT_TRUE(on("mm_File_RecentFiles"));
    EXPECT_FALSE(on("mm_File_RecentProjects"));
    EXPECT_TRUE(on("TBLinkedSubMenu"));
    ASSERT_TRUE(MainForm->OpenAnyFile(file("t.txt", "text")));
    settle();
    EXPECT_FALSE(on("TBLinkedSubMenu")) << "no preview for a text file";

    // Clearing a list turns its submenu off at once, and evaluates the rules once.
    int before = MainForm->RuleEvaluations();
    trigger("ma_ClearHistoryFiles");
    EXPECT_FALSE(on("mm_File_RecentFiles"));
    EXPECT_EQ(MainForm->RuleEvaluations() - before, 1);
    // Clearing an empty list changes nothing.
    before = MainForm->RuleEvaluations();
    trigger("ma_ClearHistoryProjects");
    EXPECT_EQ(MainForm->RuleEvaluations() - before, 0);

    // The tab pop-up of a project window: the page submenu on a tab of the active window, "remove
    // file" only on a file's tab (tab 0 is the preview); each opening is one evaluation.
    trigger("file_newProject");
    settle();
    TMDIProjectChild* project = qobject_cast<TMDIProjectChild*>(MainForm->ActiveDocumentWindow());
    ASSERT_TRUE(project);
    trigger("file_newProjectFile");
    settle();
    QAction* remove = MainForm->Commands().action("TSP_CloseTab");
    const struct {
        TMDIProjectChild* window;
        int tab;
        bool page, removable;
    } rows[] = {{project, 0, true, false},
                {project, 1, true, true},
                {project, -1, false, false},
                {nullptr, 1, false, false}};
    for (const auto& r : rows) {
        before = MainForm->RuleEvaluations();
        MainForm->TabSheetPopupFor(r.window, r.tab);
        EXPECT_EQ(on("TBS_ProjectPage"), r.page) << r.tab;
        EXPECT_EQ(remove->isEnabled(), r.removable) << r.tab;
        EXPECT_EQ(MainForm->RuleEvaluations() - before, 1) << r.tab;
    }
}

// Whoever watches the current document hears of it from the document list when it changes (and when
// Save As renames it), not from the next idle update.
TEST_F(PushedEnabling, CurrentDocumentWatchersFollowTheDocumentList) {
    ASSERT_TRUE(MainForm->OpenAnyFile(file("a.txt", "a")));
    TlvMemo* a = MainForm->ActiveSynMemo();
    ASSERT_TRUE(MainForm->OpenAnyFile(file("b.txt", "b")));
    TlvMemo* b = MainForm->ActiveSynMemo();
    ASSERT_TRUE(a && b && a != b);
    settle();
    // The watcher outlives the test's locals (the host keeps it until the window goes).
    auto heard = std::make_shared<QStringList>();
    MainForm->Host().WatchCurrentDocument([heard](TlvMemo* memo) {
        heard->append(memo ? QFileInfo(memo->InfoSet().FileName()).fileName() : QStringLiteral("-"));
    });
    TDocumentList& list = MainForm->Host().Documents();
    list.SetCurrent(&a->InfoSet());
    EXPECT_EQ(*heard, QStringList{"a.txt"});
    a->InfoSet().SetFileName(root + "/a.html");
    EXPECT_EQ(*heard, QStringList({"a.txt", "a.html"}));
    b->InfoSet().SetFileName(root + "/b.html"); // not the current one
    list.SetCurrent(&a->InfoSet());             // already current
    EXPECT_EQ(heard->size(), 2);
    list.SetCurrent(nullptr);
    EXPECT_EQ(*heard, QStringList({"a.txt", "a.html", "-"}));
}
