#include "DocumentUi.h"
#include "mainwindow/ui/MainFormCompletion.h"
#include "platform/syn/SynCompletionProposal.h"

#include <QAction>
#include <QKeyEvent>
#include <QListView>
#include <QTimer>

namespace {

class CompletionUi : public DocumentUi {
protected:
    static void key(QWidget* w, int k, Qt::KeyboardModifiers m = {}, const QString& text = {}) {
        QKeyEvent press(QEvent::KeyPress, k, m, text);
        QCoreApplication::sendEvent(w, &press);
        QKeyEvent release(QEvent::KeyRelease, k, m, text);
        QCoreApplication::sendEvent(w, &release);
        settle();
    }
    static void type(QWidget* w, const QString& s) {
        for (QChar c : s)
            key(w, 0, {}, QString(c));
    }
    TCompletionController* ctl() { return CompletionController(); }
};

} // namespace

TEST_F(CompletionUi, HtmlTableWithCtrlSpaceEnterAndOneUndo) {
    TlvMemo* memo = open("a.html", "", 5);
    ASSERT_TRUE(memo);
    ASSERT_TRUE(ctl());
    memo->setFocus();
    type(memo, "<ta");
    EXPECT_EQ(memo->lineText(1), "<ta");
    key(memo, Qt::Key_Space, Qt::ControlModifier);
    ASSERT_TRUE(ctl()->IsOpen());
    auto& model = ctl()->Popup()->Model();
    ASSERT_GT(model.rowCount(), 0);
    for (int r = 0; r < model.rowCount(); ++r)
        EXPECT_TRUE(model.InsertText(r).startsWith("<ta", Qt::CaseInsensitive)) << model.InsertText(r).toStdString();
    // Typing on narrows the list.
    type(memo, "b");
    ASSERT_TRUE(ctl()->IsOpen());
    EXPECT_EQ(model.InsertText(0), "<table>|</table>");
    key(memo, Qt::Key_Return);
    EXPECT_FALSE(ctl()->IsOpen());
    EXPECT_EQ(memo->text(), "<table>\r\n  \r\n</table>");
    EXPECT_EQ(memo->caretLine(), 2);
    EXPECT_EQ(memo->caretColumn(), 3);
    memo->undo();
    EXPECT_EQ(memo->text(), "<tab");
}

TEST_F(CompletionUi, EscapeClosesAndEndCharacterCompletes) {
    TlvMemo* memo = open("a.pas", "", 6);
    ASSERT_TRUE(memo);
    memo->setFocus();
    type(memo, "Ab");
    key(memo, Qt::Key_Space, Qt::ControlModifier);
    ASSERT_TRUE(ctl()->IsOpen());
    key(memo, Qt::Key_Escape);
    EXPECT_FALSE(ctl()->IsOpen());
    EXPECT_EQ(memo->text(), "Ab");
    key(memo, Qt::Key_Space, Qt::ControlModifier);
    ASSERT_TRUE(ctl()->IsOpen());
    const QString chosen = ctl()->Popup()->Model().InsertText(0);
    key(memo, Qt::Key_Space, {}, " ");
    EXPECT_FALSE(ctl()->IsOpen());
    EXPECT_TRUE(memo->text().startsWith(QString(chosen).remove(u'|').remove(QString::fromUtf8("\xC2\xBB\xC2\xAB")).left(3)))
        << memo->text().toStdString();
}

TEST_F(CompletionUi, UseCompletionOffBlocksShortcutAndTriggers) {
    TlvMemo* memo = open("a.html", "", 5);
    ASSERT_TRUE(memo);
    QAction* a = MainForm->Commands().action("opts_UseCompProposal");
    ASSERT_TRUE(a);
    a->setChecked(false);
    memo->setFocus();
    type(memo, "<");
    key(memo, Qt::Key_Space, Qt::ControlModifier);
    EXPECT_FALSE(ctl()->IsOpen());
    EXPECT_EQ(memo->text(), "<") << "the shortcut types nothing either";
    a->setChecked(true);
    key(memo, Qt::Key_Space, Qt::ControlModifier);
    EXPECT_TRUE(ctl()->IsOpen());
}

TEST_F(CompletionUi, TriggerCharacterOpensAfterInterval) {
    SettingsStore->WriteString("CompletionProposal", "Interval", "bogus");
    ApplyCompletionSettings();
    TSynCompletionProposal* p = DMLorvin->Proposal("SynComPropHTML");
    ASSERT_TRUE(p);
    EXPECT_EQ(p->TimerInterval, 200);
    // The shortest interval the options allow.
    SettingsStore->WriteString("CompletionProposal", "Interval", "50");
    ApplyCompletionSettings();
    EXPECT_EQ(p->TimerInterval, 50);
    TlvMemo* memo = open("a.html", "", 5);
    ASSERT_TRUE(memo);
    memo->activateWindow();
    memo->setFocus();
    type(memo, "<");
    for (int i = 0; i < 200 && !ctl()->IsOpen(); ++i) {
        QThread::msleep(10);
        settle();
    }
    if (!memo->hasFocus())
        GTEST_SKIP() << "no focus on this platform";
    EXPECT_TRUE(ctl()->IsOpen());
}

TEST_F(CompletionUi, PhpOffersScannedVariables) {
    TlvMemo* memo = open("a.php", "<?php\r\n$customerName = 1;\r\n\r\n", 3);
    ASSERT_TRUE(memo);
    TSynCompletionProposal* p = DMLorvin->Proposal("SynComPropPHP");
    for (int i = 0; i < 500 && !p->InsertList.contains("$customerName"); ++i) {
        QThread::msleep(10);
        settle();
    }
    ASSERT_TRUE(p->InsertList.contains("$customerName"));
    memo->setCaret(3, 1);
    memo->setFocus();
    type(memo, "$cu");
    key(memo, Qt::Key_Space, Qt::ControlModifier);
    ASSERT_TRUE(ctl()->IsOpen());
    EXPECT_EQ(ctl()->Popup()->Model().InsertText(0), "$customerName");
    key(memo, Qt::Key_Return);
    EXPECT_EQ(memo->lineText(3), "$customerName");
}

TEST_F(CompletionUi, OpeningAPhpFileScansItsVariablesOnce) {
    // Parser by the file name; the loaded text goes to the scanner without a second pass waiting.
    ASSERT_TRUE(MainForm->OpenAnyFile(file("open.php", "<?php\r\n$openedVar = 1;\r\n$second = 2;\r\n")));
    TlvMemo* memo = MainForm->ActiveSynMemo();
    ASSERT_TRUE(memo);
    ASSERT_EQ(memo->InfoSet().Parser(), 3);
    auto* pause = memo->findChild<QTimer*>("LvScanPause");
    ASSERT_TRUE(pause);
    EXPECT_FALSE(pause->isActive());
    TSynCompletionProposal* p = DMLorvin->Proposal("SynComPropPHP");
    for (int i = 0; i < 500 && !p->InsertList.contains("$openedVar"); ++i) {
        QThread::msleep(10);
        settle();
    }
    EXPECT_TRUE(p->InsertList.contains("$openedVar"));
    EXPECT_TRUE(p->InsertList.contains("$second"));
    // Typing still asks for a pass once it pauses.
    memo->setCaret(4, 1);
    memo->insert("$typedLater = 3;");
    EXPECT_TRUE(pause->isActive());
    for (int i = 0; i < 500 && !p->InsertList.contains("$typedLater"); ++i) {
        QThread::msleep(10);
        settle();
    }
    EXPECT_TRUE(p->InsertList.contains("$typedLater"));
}

TEST(CompletionLists, MissingListFileGivesEmptyList) {
    QString error;
    EXPECT_TRUE(TDMLorvin::LoadCompletionList("/nonexistent/x_ItemsList.dat", &error).isEmpty());
    EXPECT_FALSE(error.isEmpty());
}
