/*
 * Drives completion through a real editor by sending key events to it and then looking at the
 * pop-up, its model and the resulting text. A document is opened first, the caret and focus are
 * set, and keys follow one at a time; the list opens by Ctrl+Space or by itself after a trigger
 * character. PHP variables come from a background scan, so those tests poll the shared proposal's
 * insert list before they rely on a name. Settings written to the store take effect through
 * ApplyCompletionSettings.
 */
#include "DocumentUi.h"
#include "mainwindow/ui/MainFormCompletion.h"
#include "platform/syn/SynCompletionProposal.h"

#include <QAction>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QListView>
#include <QTimer>

namespace {

class CompletionUi : public DocumentUi {
protected:
    // Sends press and release straight to the widget and then settles, so the caller sees the
    // state after the key has been handled.
    static void key(QWidget* w, int k, Qt::KeyboardModifiers m = {}, const QString& text = {}) {
        QKeyEvent press(QEvent::KeyPress, k, m, text);
        QCoreApplication::sendEvent(w, &press);
        QKeyEvent release(QEvent::KeyRelease, k, m, text);
        QCoreApplication::sendEvent(w, &release);
        settle();
    }
    // Characters go as separate key events with key code 0 and just a text, so an open list can
    // react to each one.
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
    // ASSERT, since the pop-up and its model are used right below. The same guard stands before
    // other uses of the list.
    ASSERT_TRUE(ctl()->IsOpen());
    auto& model = ctl()->Popup()->Model();
    ASSERT_GT(model.rowCount(), 0);
    for (int r = 0; r < model.rowCount(); ++r)
        EXPECT_TRUE(model.InsertText(r).startsWith("<ta", Qt::CaseInsensitive))
            << model.InsertText(r).toStdString();
    // Typing on narrows the list.
    type(memo, "b");
    ASSERT_TRUE(ctl()->IsOpen());
    EXPECT_EQ(model.InsertText(0), "<table>|</table>");
    key(memo, Qt::Key_Return);
    EXPECT_FALSE(ctl()->IsOpen());
    // The token "<tab" starts at column 0, so the inner line gets two blanks and the closing tag
    // none.
    EXPECT_EQ(memo->text(), "<table>\r\n  \r\n</table>");
    // The editor counts lines and columns from 1: the 0-based caret 1, 2 of the completion logic
    // is 2, 3 here.
    EXPECT_EQ(memo->caretLine(), 2);
    EXPECT_EQ(memo->caretColumn(), 3);
    // One undo brings back the typed "<tab", so replacing the token and adding the lines must form
    // a single undo step.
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
    // Read before the next key, because that key closes the list.
    const QString chosen = ctl()->Popup()->Model().InsertText(0);
    key(memo, Qt::Key_Space, {}, " ");
    EXPECT_FALSE(ctl()->IsOpen());
    // The entry may hold caret markers and '|' that never reach the text, so they are removed from
    // a copy. Three characters are enough to tell that the entry went in.
    EXPECT_TRUE(memo->text().startsWith(
        QString(chosen).remove(u'|').remove(QString::fromUtf8("\xC2\xBB\xC2\xAB")).left(3)))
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
    // The text and caret are unchanged, so the list opening now depends on the option alone.
    a->setChecked(true);
    key(memo, Qt::Key_Space, Qt::ControlModifier);
    EXPECT_TRUE(ctl()->IsOpen());
}

TEST_F(CompletionUi, TriggerCharacterOpensAfterInterval) {
    SettingsStore->WriteString("CompletionProposal", "Interval", "bogus");
    ApplyCompletionSettings();
    TSynCompletionProposal* p = DMLorvin->Proposal("SynComPropHTML");
    ASSERT_TRUE(p);
    // The unreadable setting falls back to the default instead of disabling the timer.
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
    // Waits up to 200 rounds of at least 10 ms, far more than the 50 ms interval, and stops as
    // soon as the list is open.
    for (int i = 0; i < 200 && !ctl()->IsOpen(); ++i) {
        QThread::msleep(10);
        settle();
    }
    // Asked before the final check, so a platform that gives the editor no focus skips the test
    // instead of failing it.
    if (!memo->hasFocus())
        GTEST_SKIP() << "no focus on this platform";
    EXPECT_TRUE(ctl()->IsOpen());
}

TEST_F(CompletionUi, PhpOffersScannedVariables) {
    TlvMemo* memo = open("a.php", "<?php\r\n$customerName = 1;\r\n\r\n", 3);
    ASSERT_TRUE(memo);
    TSynCompletionProposal* p = DMLorvin->Proposal("SynComPropPHP");
    // The scan runs beside the event loop and its result arrives later, so the loop sleeps and
    // settles by turns for up to 500 rounds.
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
    // The '$' belongs to the token and is replaced with it; otherwise the line would read
    // "$$customerName".
    EXPECT_EQ(memo->lineText(3), "$customerName");
}

TEST_F(CompletionUi, OpeningAPhpFileScansItsVariablesOnce) {
    // Parser by the file name; the loaded text goes to the scanner once the window is shown (the
    // next pass of the event loop), without a second pass waiting.
    ASSERT_TRUE(MainForm->OpenAnyFile(file("open.php", "<?php\r\n$openedVar = 1;\r\n$second = 2;\r\n")));
    TlvMemo* memo = MainForm->ActiveSynMemo();
    ASSERT_TRUE(memo);
    // The parser follows from the file name here, whereas the other tests hand it to open().
    ASSERT_EQ(memo->InfoSet().Parser(), 3);
    // Delivers the queued request for the first scan, so the timer check below sees the state
    // after loading.
    QCoreApplication::sendPostedEvents();
    // The timer is found by its object name and must stay a child of the editor under that name.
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
    // Checked before any events are processed, so the timer cannot have run out yet.
    EXPECT_TRUE(pause->isActive());
    for (int i = 0; i < 500 && !p->InsertList.contains("$typedLater"); ++i) {
        QThread::msleep(10);
        settle();
    }
    EXPECT_TRUE(p->InsertList.contains("$typedLater"));
}

// Ordinary typing with the pop-up interval in effect: the list opens by itself after a pause behind a
// trigger character, and the typed text stays exactly what was typed. Keys go one by one through the
// editor; "~" stands for a pause (until the list is open, if it opens), "^" for Down and Up in the list.
TEST_F(CompletionUi, TypingWithAutomaticListKeepsWhatWasTyped) {
    SettingsStore->WriteString("CompletionProposal", "Interval", "200");
    ApplyCompletionSettings();
    struct Row {
        const char* file;
        int parser;
        const char* before; // lines above the one typed
        const char* keys;
        const char* typed; // the typed line afterwards
    };
    // The last two rows differ by "^" alone. Typing "c" behind an open list is no choice, so the
    // blank leaves "$c" as typed. After Down and Up the first entry counts as chosen, and the
    // blank completes it to "$customerId".
    const Row rows[] = {
        {"a.html", 5, "", "<~div class=\"box\">Text<~/div>", "<div class=\"box\">Text</div>"},
        {"b.php", 3, "<?php\r\n$customerId = 1;\r\n$a = 2;\r\n", "$~c = $~a . \"x\";", "$c = $a . \"x\";"},
        {"c.php", 3, "<?php\r\n$customerId = 1;\r\n", "$~c .", "$c ."},
        // A choice made in the list is what an end character completes with.
        {"d.php", 3, "<?php\r\n$customerId = 1;\r\n", "$~c^ .", "$customerId ."},
    };
    TSynCompletionProposal* php = DMLorvin->Proposal("SynComPropPHP");
    for (const Row& row : rows) {
        SCOPED_TRACE(row.keys);
        TlvMemo* memo = open(row.file, row.before, row.parser);
        ASSERT_TRUE(memo);
        if (row.parser == 3)
            for (int i = 0; i < 500 && !php->InsertList.contains("$customerId"); ++i) {
                QThread::msleep(10);
                settle();
            }
        // The preceding text is empty or ends with a line break, so the caret lands on an empty
        // last line, and that line is compared at the end.
        memo->SendScintilla(QsciScintillaBase::SCI_DOCUMENTEND);
        const int line = memo->caretLine();
        memo->activateWindow();
        memo->setFocus();
        settle();
        if (!memo->hasFocus())
            GTEST_SKIP() << "no focus on this platform";
        int opened = 0;
        for (const char* k = row.keys; *k; ++k) {
            if (*k == '~') {
                // The pause: long enough for the list to open where the token has entries.
                QElapsedTimer t;
                t.start();
                while (!ctl()->IsOpen() && t.elapsed() < 1500) {
                    QThread::msleep(10);
                    settle();
                }
                // A pause without a list is allowed here; the count below makes sure that at least
                // one pause in the row opened it.
                if (!ctl()->IsOpen())
                    continue;
                ++opened;
                // Tells a list opened by the timer from one asked for with Ctrl+Space.
                EXPECT_TRUE(ctl()->OpenedAutomatically());
                // A list that shows every entry has no scroll bar.
                auto* list = ctl()->Popup()->List();
                if (ctl()->Popup()->Model().rowCount() <= 12) {
                    EXPECT_EQ(list->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
                }
            } else if (*k == '^' && ctl()->IsOpen()) {
                key(memo, Qt::Key_Down);
                key(memo, Qt::Key_Up); // back to the first entry, a choice all the same
            } else {
                const QChar c = QLatin1Char(*k);
                // A blank carries its real key code, as the space bar would; the other characters
                // arrive by their text.
                key(memo, c == u' ' ? Qt::Key_Space : 0, {}, QString(c));
            }
        }
        // Keeps a list that is still open from reaching into the next row.
        ctl()->Close();
        EXPECT_GT(opened, 0) << "the list opened by itself while typing";
        EXPECT_EQ(memo->lineText(line), QString::fromUtf8(row.typed));
    }
}

TEST_F(CompletionUi, PhpListDoesNotOfferTheTypedToken) {
    TlvMemo* memo = open("e.php", "<?php\r\n$cx = 1;\r\n$cxy = 2;\r\n", 3);
    ASSERT_TRUE(memo);
    TSynCompletionProposal* p = DMLorvin->Proposal("SynComPropPHP");
    for (int i = 0; i < 500 && !p->InsertList.contains("$cxy"); ++i) {
        QThread::msleep(10);
        settle();
    }
    memo->setCaret(4, 1);
    memo->setFocus();
    type(memo, "$cx");
    key(memo, Qt::Key_Space, Qt::ControlModifier);
    ASSERT_TRUE(ctl()->IsOpen());
    auto& model = ctl()->Popup()->Model();
    // "$cx" and "$cxy" both match the prefix, but the entry equal to the typed token is dropped,
    // which leaves one row.
    ASSERT_EQ(model.rowCount(), 1);
    EXPECT_EQ(model.InsertText(0), "$cxy");
    EXPECT_EQ(ctl()->Popup()->List()->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
}

TEST(CompletionLists, MissingListFileGivesEmptyList) {
    QString error;
    // With an error pointer the reason for the failure comes back to the caller along with the
    // empty list.
    EXPECT_TRUE(TDMLorvin::LoadCompletionList("/nonexistent/x_ItemsList.dat", &error).isEmpty());
    EXPECT_FALSE(error.isEmpty());
}
