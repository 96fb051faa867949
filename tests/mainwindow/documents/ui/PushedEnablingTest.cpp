// The actions' states are pushed by the changes that decide them: input that changes nothing leaves
// the rules alone, a change is evaluated once, and the clipboard enables Paste wherever the keyboard
// focus is.
#include "MainWindowUi.h"
#include "mainwindow/ui/MainFormActions.h"
#include "mainwindow/ui/StatusPanel.h"
#include "platform/syn/ui/lvMemo.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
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
