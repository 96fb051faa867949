// The Edit, Format and Search commands, go to line, word count, templates and the spell check in the
// real main window.
#include "MainWindowUi.h"
#include "mainwindow/EditCommands.h"
#include "mainwindow/SpellChecker.h"
#include "mainwindow/ui/EditingDialogs.h"
#include "mainwindow/ui/FindReplaceDialog.h"
#include "mainwindow/ui/MainFormEditing.h"
#include "platform/syn/ui/SynSearchMemo.h"
#include "platform/syn/ui/SynUndoLog.h"
#include "platform/syn/ui/lvMemo.h"
#include "tools/ColorPickerService.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QEventLoop>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiSubWindow>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QStandardPaths>
#include <QTimer>
#include <QWidgetAction>
#include <QtWidgets/qtestsupport_widgets.h>

#include <functional>

// The key path of a real key press: the shortcut map sees the key first (what Qt's own test library
// calls; the function lives in QtGui), then the focused widget.
Q_GUI_EXPORT bool qt_sendShortcutOverrideEvent(QObject* o, ulong timestamp, int k, Qt::KeyboardModifiers mods,
                                               const QString& text = QString(), bool autorep = false,
                                               ushort count = 1);

namespace {

using B = QsciScintillaBase;

// A key as the keyboard gives it: shortcuts first, then the widget with the focus.
void pressKey(int key, Qt::KeyboardModifiers mods = {}, const QString& text = {}) {
    // Without a focused widget the key is dropped, so a test that has lost the focus notices it by
    // the missing text.
    QWidget* w = QApplication::focusWidget();
    if (!w)
        return;
    // True means that a shortcut has taken the key; the widget then gets neither press nor
    // release, as with a real keyboard.
    if (qt_sendShortcutOverrideEvent(w, 0, key, mods, text))
        return;
    QKeyEvent press(QEvent::KeyPress, key, mods, text);
    QApplication::sendEvent(w, &press);
    QKeyEvent release(QEvent::KeyRelease, key, mods, text);
    // The press may have moved the focus, as Tab does, so the release goes to the widget that has
    // the focus now.
    QApplication::sendEvent(QApplication::focusWidget(), &release);
    QApplication::processEvents();
}

// Key codes of letters follow from Qt::Key_A: for "e" it is Key_A + 4, which is Key_E. Other
// characters are sent with code 0 and carry their text alone.
void typeKeys(const QString& s) {
    for (QChar c : s)
        pressKey(c.isLetter() ? Qt::Key_A + (c.toUpper().unicode() - 'A') : 0, {}, QString(c));
}

class Editing : public MainFormUi {
protected:
    // Asked anew at each call, because opening a document changes which editor is active.
    TlvMemo* memo() const { return MainForm->ActiveSynMemo(); }

    // Settling before the return lets the work that follows a new document finish, so tests can
    // act on the editor at once.
    TlvMemo* newDocument(const QString& text, int highlighter = 0) {
        TlvMemo* m = MainForm->Host().NewDocument(text, QString(), highlighter);
        settle();
        return m;
    }

    // Runs a command as its menu entry does; the rule's enabling is the command table's business.
    static void run(const char* name) {
        // ASSERT_NE leaves this helper but not the test that called it, so after an unknown name
        // the test goes on and may report further failures.
        QAction* a = MainForm->Commands().action(name);
        ASSERT_NE(a, nullptr) << name;
        // The signal is emitted directly because QAction::trigger() does nothing on a disabled
        // action. A checkable action is not toggled this way; its handler gets the state it has
        // now.
        emit a->triggered(a->isChecked());
        settle();
    }

    // Selection in characters (start, end) of the memo.
    static std::pair<qsizetype, qsizetype> selection(TlvMemo* m) {
        // Scintilla counts bytes of UTF-8, the tests count characters. In "ä€ a" byte position 6
        // is character 3, since ä takes two bytes and € three. Decoding the bytes up to the
        // position gives the character count.
        const QByteArray b = m->utf8Text();
        const long s = m->SendScintilla(B::SCI_GETSELECTIONSTART);
        const long e = m->SendScintilla(B::SCI_GETSELECTIONEND);
        return {QString::fromUtf8(b.left(s)).size(), QString::fromUtf8(b.left(e)).size()};
    }
    // The opposite way to selection(): the text before a character position is encoded and its
    // byte length is the position. SCI_SETSEL takes the anchor first, so the caret ends up at
    // `to`, and equal values set a bare caret.
    static void selectChars(TlvMemo* m, qsizetype from, qsizetype to) {
        const QString t = m->text();
        const long s = static_cast<long>(t.left(from).toUtf8().size());
        const long e = static_cast<long>(t.left(to).toUtf8().size());
        m->SendScintilla(B::SCI_SETSEL, static_cast<unsigned long>(s), e);
    }
};

// Umlauts and ß take more than one byte, so a command that mixes up bytes and characters changes
// the wrong place. The last line has no break, which shows whether a command adds one.
const QString kParagraph =
    QString::fromUtf8("Grüße aus Köln, 3RD Straße\r\nzweite Zeile & \"mehr\" ¬\r\nb\r\nÄpfel");

} // namespace

// Runs each command on the same text and checks four things: the new text, the selection where it
// should stay, exactly one entry in the undo log, and a single undo that restores the text and
// leaves nothing more to undo.
TEST_F(Editing, EveryTextCommandIsOneUndoStep) {
    struct Row {
        const char* command;
        int selFrom, selTo; // -1: no selection, caret at selTo (or 0)
        // Most rows compute the expectation with the EditCommands function itself. They check that
        // the command hands over the right part of the text and puts the result back there; the
        // functions have their own tests.
        std::function<QString(const QString&)> expected;
        bool keepsSelection;
    };
    const QString t = kParagraph;
    // The first line is 26 characters long. Ranges such as line1 + 8 therefore run across the CR
    // LF into the second line.
    const int line1 = t.indexOf("\r\n");
    const std::vector<Row> rows = {
        {"cc_UpperCase", 0, line1,
         [&](const QString& s) { return EditCommands::UpperCase(s.left(line1)) + s.mid(line1); }, true},
        {"cc_LowerCase", 0, line1,
         [&](const QString& s) { return EditCommands::LowerCase(s.left(line1)) + s.mid(line1); }, true},
        {"cc_ToggleCase", 0, 5,
         [&](const QString& s) {
             return QString::fromUtf8("gRÜSSE").left(0) + EditCommands::ToggleCase(s.left(5)) + s.mid(5);
         },
         true},
        {"cc_CapitalizeCase", 0, line1,
         [&](const QString& s) { return QString::fromUtf8("Grüße Aus Köln, 3rd Straße") + s.mid(line1); },
         true},
        {"fmt_Reverse", 0, line1 + 8,
         [&](const QString& s) { return EditCommands::ReverseText(s.left(line1 + 8)) + s.mid(line1 + 8); },
         true},
        {"fmt_Sort", -1, 0,
         [](const QString& s) { return EditCommands::SortLines(s, EditCommands::UiLocale(CurrentLanguage)); },
         false},
        {"edit_CommentLine", -1, 3, [](const QString& s) { return "// " + s; }, false},
        {"extra_HTML_FormatChars", -1, 0, [](const QString& s) { return EditCommands::HexReferences(s); },
         false},
        {"extra_Format_Unicode_Ansi", -1, 0,
         [](const QString& s) { return EditCommands::AnsiToUtf8Bytes(s); }, false},
        {"ins_HardTab", -1, 3, [](const QString& s) { return s.left(3) + "\t" + s.mid(3); }, false},
        {"indent_enlarge", 2, line1 + 4,
         [&](const QString& s) { return "   " + s.left(line1 + 2) + "   " + s.mid(line1 + 2); }, false},
        {"ed_DeleteIt", 0, 6, [](const QString& s) { return s.mid(6); }, false},
        {"ed_CutIt", 0, 6, [](const QString& s) { return s.mid(6); }, false},
    };
    TlvMemo* m = newDocument(kParagraph);
    ASSERT_NE(m, nullptr);
    for (const Row& r : rows) {
        m->setText(kParagraph);
        // QScintilla records setText as an undoable change, so without this the steps of the row
        // before and the new text would count in the checks below.
        m->SendScintilla(B::SCI_EMPTYUNDOBUFFER);
        TSynUndoLog::Of(m)->UndoReasons(); // the log lets go of the steps the editor forgot
        if (r.selFrom >= 0)
            selectChars(m, r.selFrom, r.selTo);
        else
            selectChars(m, r.selTo, r.selTo);
        run(r.command);
        EXPECT_EQ(m->text(), r.expected(kParagraph)) << r.command;
        if (r.keepsSelection) {
            EXPECT_EQ(selection(m), std::make_pair(qsizetype(r.selFrom), qsizetype(r.selTo))) << r.command;
        }
        // A command that deletes and then inserts makes two Scintilla actions; unless they are
        // grouped, the log shows two reasons here.
        EXPECT_EQ(TSynUndoLog::Of(m)->UndoReasons().size(), 1) << r.command;
        m->undo();
        EXPECT_EQ(m->text(), kParagraph) << r.command << ": one undo restores the text";
        // Nothing may be left to undo. An extra empty step would pass the text comparison above
        // but show up here.
        EXPECT_FALSE(m->isUndoAvailable()) << r.command;
    }
}

// ß stays a single character in upper case, so the selection of four characters still covers the
// text afterwards.
TEST_F(Editing, CaseOfSharpSKeepsSelectionAndNothingSelectedChangesNothing) {
    TlvMemo* m = newDocument(QString::fromUtf8("aß b"));
    selectChars(m, 0, 4);
    run("cc_UpperCase");
    EXPECT_EQ(m->text(), QString::fromUtf8("Aß B"));
    EXPECT_EQ(selection(m), std::make_pair(qsizetype(0), qsizetype(4)));
    // With a bare caret the case and reverse commands do nothing. They don't fall back to the word
    // or the whole text, unlike fmt_Sort, which sorts the whole text when nothing is selected.
    selectChars(m, 2, 2);
    for (const char* c :
         {"cc_UpperCase", "cc_LowerCase", "cc_ToggleCase", "cc_CapitalizeCase", "fmt_Reverse"})
        run(c);
    EXPECT_EQ(m->text(), QString::fromUtf8("Aß B"));
}

TEST_F(Editing, SortSelectionTakesWholeLinesWithoutTrailingBreak) {
    TlvMemo* m = newDocument("x\r\nd2\r\nb\r\nC\r\ne");
    selectChars(m, 4, 11); // from the middle of line 2 into line 4
    run("fmt_Sort");
    EXPECT_EQ(m->text(), "x\r\nb\r\nC\r\nd2\r\ne");
}

TEST_F(Editing, SpecialCharactersOnlyInTextCommentsAndStrings) {
    TlvMemo* m = newDocument(QString::fromUtf8("<p title=\"ä\">Größe ¬ &</p><!-- ü -->"), 4);
    // The ä in the attribute and the bare & stay, while letters in the text and in the comment
    // become entities. Which is which depends on the highlighter's styles, so the document needs
    // the HTML highlighter, number 4.
    run("extra_HTML_FormatSpecial");
    EXPECT_EQ(m->text(), QString::fromUtf8("<p title=\"ä\">Gr&ouml;&szlig;e &not; &</p><!-- &uuml; -->"));
    m->undo();
    EXPECT_EQ(m->text(), QString::fromUtf8("<p title=\"ä\">Größe ¬ &</p><!-- ü -->"));
}

// Script, style sheet and PHP code inside an HTML document stay as they are: only the HTML layer's
// text and comments get entities, and the PHP engine still accepts the file.
TEST_F(Editing, SpecialCharactersLeaveEmbeddedCodeAlone) {
    // Each kind of embedded code holds an umlaut in a string: style sheet, script and PHP, and the
    // PHP part has one in a comment too. In the page text quotes become &quot;, which would break
    // the code if it happened inside the script or PHP.
    const QString before = QString::fromUtf8("<html><head><style>p:before { content: \"ü\"; }</style>\r\n"
                                             "<script>var s = \"Größe\"; var t = 'ä\"';</script></head>\r\n"
                                             "<body title=\"ö\">Größe \"x\" <!-- ü -->\r\n"
                                             "<?php echo \"Größe\"; $s = 'ä\"'; /* ü */ ?>\r\n"
                                             "<p>Ende ä</p></body></html>\r\n");
    const QString after =
        QString::fromUtf8("<html><head><style>p:before { content: \"ü\"; }</style>\r\n"
                          "<script>var s = \"Größe\"; var t = 'ä\"';</script></head>\r\n"
                          "<body title=\"ö\">Gr&ouml;&szlig;e &quot;x&quot; <!-- &uuml; -->\r\n"
                          "<?php echo \"Größe\"; $s = 'ä\"'; /* ü */ ?>\r\n"
                          "<p>Ende &auml;</p></body></html>\r\n");
    TlvMemo* m = newDocument(before, 10);
    ASSERT_TRUE(m);
    run("extra_HTML_FormatSpecial");
    EXPECT_EQ(m->text(), after);
    const QString php = QStandardPaths::findExecutable("php");
    // The text has already been compared here, so without php only the syntax check of the result
    // is left out.
    if (php.isEmpty())
        GTEST_SKIP() << "no php here";
    const QString path = file("page.php", m->text().toUtf8());
    QProcess p;
    p.start(php, {"-l", path});
    // False also when php could not be started, so an exit code is read only from a process that
    // has ended.
    ASSERT_TRUE(p.waitForFinished(60000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardOutput().toStdString();
}

TEST_F(Editing, CommentAndUncommentByHighlighter) {
    TlvMemo* m = newDocument("x", 4);
    run("edit_CommentLine");
    EXPECT_EQ(m->text(), "<!-- x -->");
    m->setText("<!-- x //-->");
    run("edit_UnCommentLine");
    EXPECT_EQ(m->text(), "x");
    // Highlighter 0 uses "//", but the marker is not at the start of the line. UncommentText then
    // returns nothing, and the command has to leave the text as it is.
    m->setText("  // x");
    MainForm->SetHighlighter(m, 0);
    run("edit_UnCommentLine");
    EXPECT_EQ(m->text(), "  // x");
}

// Forty steps go beyond either limit, so the size has to stop at 60 and at 2. Because run() works
// even on a disabled action, this shows that the command itself keeps the limits and not just its
// enabling rule.
TEST_F(Editing, ZoomStaysWithinLimits) {
    TlvMemo* m = newDocument("x");
    for (int i = 0; i < 40; ++i)
        run("zm_ZoomIn");
    EXPECT_EQ(m->font().pointSize(), 60);
    for (int i = 0; i < 40; ++i)
        run("zm_ZoomOut");
    EXPECT_EQ(m->font().pointSize(), 2);
    settle();
    EXPECT_FALSE(MainForm->Commands().action("zm_ZoomOut")->isEnabled());
    // Reset goes back to 10 points from wherever the size stands, here from the lower limit.
    run("zm_ZoomReset");
    EXPECT_EQ(m->font().pointSize(), 10);
}

TEST_F(Editing, UndoDropDownUndoesWhatTheEntriesStandFor) {
    TlvMemo* m = newDocument("");
    TSynUndoLog::Of(m);
    m->SendScintilla(B::SCI_EMPTYUNDOBUFFER);
    // Two separate insertions, a line break, a deletion.
    m->SendScintilla(B::SCI_ADDTEXT, 1ul, "a");
    // Moving the caret in between keeps Scintilla from joining the two insertions into one step.
    // "b" goes in front, so the text is "ba".
    m->SendScintilla(B::SCI_GOTOPOS, 0ul);
    m->SendScintilla(B::SCI_ADDTEXT, 1ul, "b");
    m->SendScintilla(B::SCI_GOTOPOS, 2ul);
    m->SendScintilla(B::SCI_NEWLINE);
    // The text is now "ba" and a line break; the first character, "b", is deleted.
    selectChars(m, 0, 1);
    run("ed_DeleteIt");
    // Newest first: the deletion (4), the line break (5) and the two insertions (0, 0).
    EXPECT_EQ(TSynUndoLog::Of(m)->UndoReasons(), (QList<int>{4, 5, 0, 0}));
    QMenu* menu = MainForm->Commands().menu("UndoPop");
    ASSERT_NE(menu, nullptr);
    // Stands for opening the menu, which a test can't do with a real pop-up without blocking on
    // it.
    emit menu->aboutToShow();
    auto* list = menu->findChild<QListWidget*>("UndoList");
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->count(), 3); // the two insertions are one entry
    EXPECT_EQ(list->item(2)->text(), QString::fromUtf8("Einfügen"));
    // The second row stands for the deletion and the line break, so its label counts two actions.
    list->setCurrentRow(1);
    EXPECT_EQ(menu->findChild<QLabel*>("UndoLabel")->text(), QString::fromUtf8("Rückgängig 2 Aktionen"));
    list->setCurrentRow(2);
    // The third entry covers two insertions, so four steps are undone in all (1 + 1 + 2) and the
    // document is empty again.
    emit list->itemClicked(list->item(2));
    EXPECT_EQ(m->text(), QString());
    EXPECT_EQ(TSynUndoLog::Of(m)->RedoReasons().size(), 4);
    run("ed_RedoAll");
    EXPECT_EQ(m->text(), "a\r\n"); // "b" was deleted last
}

TEST_F(Editing, FindReplaceLandsOnTheRightCharacters) {
    TSynFindReplaceDlg* dlg = MainFindReplaceDlg(MainForm);
    ASSERT_NE(dlg, nullptr);
    // Positions in characters, for reading the rows: "a\tb" at 3, "abc" at 7, "ABC" at 11, "xabc"
    // at 15, the CR LF at 19, "Zeile2" at 21, the second line's "abc" at 28, "a1" at 32, "b22" at
    // 35, and 40 is the end.
    const QString doc = QString::fromUtf8("ä€ a\tb abc ABC xabc\r\nZeile2 abc a1 b22\r\n");
    struct Row {
        SDlgOptions options;
        int selFrom, selTo; // caret or selection before
        const char* find;
        const char* replace; // null: find only
        int counter;
        const char* text;   // after (null: unchanged)
        // A find leaves the match selected. A replacement leaves a bare caret, behind the new text
        // when searching down (7 to 10 becomes 8) and before it when searching up (28). After
        // Replace All it stands behind the last replacement.
        int expFrom, expTo; // selection after, in characters
    } rows[] = {
        {soDown | soEscSeq | soFromCursor, 0, 0, "a\\tb", nullptr, 1, nullptr, 3, 6},
        {soDown | soFromCursor, 0, 0, "abc", nullptr, 1, nullptr, 7, 10},
        {soDown | soFromCursor | soMatchCase, 0, 0, "ABC", nullptr, 1, nullptr, 11, 14},
        {soDown | soFromCursor | soWholeWord, 12, 12, "abc", nullptr, 1, nullptr, 28, 31},
        {soFromCursor, 40, 40, "abc", nullptr, 1, nullptr, 28, 31}, // upward from the end of line 2
        {soDown, 30, 30, "abc", nullptr, 1, nullptr, 7, 10}, // new text, not from the caret: from the top
        {0, 5, 5, "abc", nullptr, 1, nullptr, 28, 31},       // ... and going up: from the end
        {soDown | soFromCursor | soRegExpr, 0, 0, "([a-z])(\\d+)", "$2$1", 1,
         "ä€ a\tb abc ABC xabc\r\nZeil2e abc a1 b22\r\n", 27, 27},
        {soDown | soRegExpr | soReplaceAll, 0, 0, "([a-z])(\\d+)", "$2$1", 3,
         "ä€ a\tb abc ABC xabc\r\nZeil2e abc 1a 22b\r\n", 38, 38},
        {soDown | soEscSeq | soReplaceAll, 0, 0, "\\r\\n", "|", 2, "ä€ a\tb abc ABC xabc|Zeile2 abc a1 b22|",
         38, 38},
        {soDown | soOnlySelText | soReplaceAll, 11, 27, "abc", "X", 2,
         "ä€ a\tb abc X xX\r\nZeile2 abc a1 b22\r\n", 15, 15},
        {soDown | soFromCursor, 7, 10, "abc", "X", 1, "ä€ a\tb X ABC xabc\r\nZeile2 abc a1 b22\r\n", 8,
         8}, // the found one
        {soFromCursor, 28, 31, "abc", "X", 1, "ä€ a\tb abc ABC xabc\r\nZeile2 X a1 b22\r\n", 28,
         28}, // ... going up
        {soDown | soFromCursor, 0, 0, "nirgends", nullptr, 0, nullptr, 0, 0},
    };
    TlvMemo* m = newDocument(doc);
    int i = 0;
    for (const Row& r : rows) {
        m->setText(doc);
        m->SendScintilla(B::SCI_EMPTYUNDOBUFFER);
        selectChars(m, r.selFrom, r.selTo);
        boxes.clear();
        // Each row a new search text, as if typed.
        dlg->MemoControl = m;
        dlg->Execute();
        // Emptying the box first makes the next line a change even if the row before had the same
        // text. A new search text is what lets a search without soFromCursor begin at the top or,
        // going up, at the end.
        dlg->DialogForm()->cbSearchText->setEditText(QString());
        dlg->DialogForm()->cbSearchText->setEditText(QString::fromUtf8(r.find));
        // Set again because the dialog was opened and filled in the meantime; the search has to
        // start from exactly the row's positions.
        selectChars(m, r.selFrom, r.selTo);
        // Rows with a replacement but without soReplaceAll get soReplace, so they change a single
        // match; rows without a replacement are pure searches.
        const SDlgOptions o =
            r.options | (r.replace && !(r.options & soReplaceAll) ? unsigned(soReplace) : 0u);
        dlg->DoSearch(o, m, QString::fromUtf8(r.find), r.replace ? QString::fromUtf8(r.replace) : QString());
        EXPECT_EQ(dlg->Counter, r.counter) << "row " << i;
        EXPECT_EQ(m->text(), r.text ? QString::fromUtf8(r.text) : doc) << "row " << i;
        EXPECT_EQ(selection(m), std::make_pair(qsizetype(r.expFrom), qsizetype(r.expTo))) << "row " << i;
        // A search without a result tells the user in exactly one message box and leaves caret and
        // text as they were.
        if (r.counter == 0) {
            EXPECT_EQ(boxes.size(), 1); // not found
        }
        if (r.text) {
            // Also after several replacements a single undo must bring the document back.
            m->undo();
            EXPECT_EQ(m->text(), doc) << "row " << i << ": one undo step";
        }
        ++i;
    }
}

// perl -pe over the text, with the pattern and replacement handed over in the environment (never as
// code); "$1".."$9" in the replacement as our replace box reads them. `line` > 0 limits it to that line.
static QByteArray perlPe(const QByteArray& text, const QString& find, const QString& replace, int line,
                         bool* ok) {
    *ok = false;
    if (QStandardPaths::findExecutable(QStringLiteral("perl")).isEmpty())
        return {};
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("PAT"), find);
    env.insert(QStringLiteral("REP"), replace);
    // 0 is false in Perl, so the script's condition then lets every line through; a number above 0
    // is compared with the current line number.
    env.insert(QStringLiteral("LINE"), QString::number(line));
    p.setProcessEnvironment(env);
    // -CSD makes Perl read and write UTF-8, but values from the environment still arrive as bytes,
    // hence the two decode calls. The replacement looks up $1 to $3 in a list that starts with the
    // whole match, and a group that took no part gives an empty text.
    p.start(
        QStringLiteral("perl"),
        {QStringLiteral("-CSD"), QStringLiteral("-Mutf8"), QStringLiteral("-pe"),
         QStringLiteral(
             "BEGIN{$p=$ENV{PAT}; utf8::decode($p); $r=$ENV{REP}; utf8::decode($r); $l=$ENV{LINE}} "
             "if (!$l || $. == $l) { s/$p/my @g=($&,$1,$2,$3); (my $x=$r)=~s{\\$(\\d)}{$g[$1]\\/\\/''}ge; "
             "$x/ge }")});
    p.write(text);
    // perl -p reads until its input ends, so the channel has to be closed before waiting.
    p.closeWriteChannel();
    if (!p.waitForFinished(60000))
        return {};
    *ok = p.exitCode() == 0;
    return p.readAllStandardOutput();
}

// Replace through the dialog's own boxes and buttons against perl -pe 's/PAT/REP/g' on the same text:
// anchors and other empty matches, a line break of either style as one "\n", the escape sequences,
// and "only in the selected text" pressed three times, which stays in the line chosen first.
TEST_F(Editing, ReplaceAgreesWithPerlThroughTheDialog) {
    const QByteArray lf = "foo bar\nfoo1 23 x\n\nbarfoo foo\nend";
    struct Row {
        const char* find;
        const char* replace;
        bool regex, escapes;
        int selectedLine;     // 0: Replace All on the whole text; n: line n with its break selected, Ersetzen
                              // three times
        const char* perlFind; // the pattern as perl gets it (null: the same)
        // Needed where escapes are on: the dialog gets a backslash and an n, Perl the real line
        // break. "0\r\n" becomes "0\n" for Perl because the result is compared with CR LF turned
        // into "\n".
        const char* perlReplace; // (null: the same)
    } rows[] = {
        {"^", "> ", true, false, 0, nullptr, nullptr},
        {"$", ";", true, false, 0, nullptr, nullptr},
        {"\\bfoo\\b", "bar", true, false, 0, nullptr, nullptr},
        {"\\d*", "#", true, false, 0, nullptr, nullptr},
        {"\\r?\\n", ",", true, false, 0, nullptr, nullptr},
        {"(?=o)", "_", true, false, 0, nullptr, nullptr},
        {"(\\w+) (\\d+)", "$2-$1", true, false, 0, nullptr, nullptr},
        {"\\n", "\\t|", true, true, 0, "\n", "\t|"},
        {"o\\n", "0\\r\\n", false, true, 0, "o\n", "0\n"},
        {"foo", "X", false, false, 4, nullptr, nullptr},
        {"$", "!", true, false, 2, nullptr, nullptr},
    };
    for (bool crlf : {false, true}) {
        QByteArray bytes = lf;
        if (crlf)
            bytes.replace("\n", "\r\n");
        for (const Row& r : rows) {
            SCOPED_TRACE(std::string(r.find) + (crlf ? " CR LF" : " LF") + " line " +
                         std::to_string(r.selectedLine));
            bool ok = false;
            const QString perlFind = QString::fromUtf8(r.perlFind ? r.perlFind : r.find);
            const QString perlRep = QString::fromUtf8(r.perlReplace ? r.perlReplace : r.replace);
            // Perl takes its pattern as a regular expression in every case, so a plain search text
            // is escaped first. The expected text comes from the LF version in both passes.
            const QByteArray expected = perlPe(lf, r.regex ? perlFind : QRegularExpression::escape(perlFind),
                                               perlRep, r.selectedLine, &ok);
            if (!ok)
                GTEST_SKIP() << "perl not available";
            ASSERT_TRUE(MainForm->OpenAnyFile(file(crlf ? "crlf.txt" : "lf.txt", bytes)));
            settle();
            TlvMemo* m = memo();
            ASSERT_TRUE(m);
            m->setText(QString::fromUtf8(lf));
            m->SendScintilla(B::SCI_EMPTYUNDOBUFFER);
            run("ed_Replace");
            TSynFindReplaceDlg* dlg = MainFindReplaceDlg(MainForm);
            TDlgForm* f = dlg->DialogForm();
            ASSERT_TRUE(f);
            f->cbRegExpr->setChecked(r.regex);
            f->cbEscSeq->setChecked(r.escapes);
            // Every option is set for each row, so that no row depends on what the one before left
            // in the dialog. With this one off, the search does not start from the caret.
            f->cbFromCursor->setChecked(false);
            f->cbOnlySelText->setChecked(r.selectedLine > 0);
            f->cbSearchText->setEditText(QString::fromUtf8(r.find));
            f->cbReplaceText->setEditText(QString::fromUtf8(r.replace));
            boxes.clear();
            if (r.selectedLine > 0) {
                // From the start of line n to the start of the next, so its line break is part of
                // the selection.
                m->SendScintilla(
                    B::SCI_SETSEL,
                    m->SendScintilla(B::SCI_POSITIONFROMLINE, static_cast<unsigned long>(r.selectedLine - 1)),
                    m->SendScintilla(B::SCI_POSITIONFROMLINE, static_cast<unsigned long>(r.selectedLine)));
                for (int press = 0; press < 3; ++press)
                    f->BtnReplaceOne->click();
            } else {
                f->BtnReplaceAll->click();
                // The report on the replacements may appear, but not the message that the text was
                // not found.
                EXPECT_TRUE(boxes.isEmpty() || !boxes[0].text.contains("nicht gefunden"));
            }
            settle();
            EXPECT_EQ(QString(m->text()).replace("\r\n", "\n"), QString::fromUtf8(expected));
            f->hide();
        }
    }
}

// Ctrl+H, the search text, Tab, the replacement, Alt+A (Alle ersetzen): typed as keys, in the German and
// the English UI; the dialog's Alt keys act in the dialog, not in the main window's menus.
TEST_F(Editing, ReplaceDialogByKeysUsesTheReplacement) {
    for (const char* language : {"deutsch", "english"}) {
        SCOPED_TRACE(language);
        // With an empty store the program shows its built-in German texts; English is loaded from
        // its language file.
        LanguageStore->Lines.clear();
        if (QString(language) == "english") {
            ASSERT_TRUE(LanguageStore->LoadFromFile(QString(LORVIN_SOURCE_DIR) +
                                                    "/data/Language/english/english.ini"));
        }
        MainForm->ApplyLanguage();
        TlvMemo* m = newDocument("eins zwei eins\r\ndrei eins");
        ASSERT_TRUE(m);
        MainForm->show();
        QApplication::setActiveWindow(MainForm);
        // Focus and shortcuts depend on an active window, which some platforms used for tests
        // don't give.
        if (!QTest::qWaitForWindowActive(MainForm))
            GTEST_SKIP() << "no active window on this platform";
        m->setFocus();
        settle();
        ASSERT_EQ(QApplication::focusWidget(), m);
        // run() ignores whether an action is enabled, so this has to be asked separately: a real
        // key press would do nothing on a disabled command.
        ASSERT_TRUE(MainForm->Commands().action("ed_Replace")->isEnabled());
        // Ctrl+H is the command's key; the key itself does not reach the shortcut map of this fixture's
        // main window (no Ctrl shortcut does), so the command runs as the key would run it.
        run("ed_Replace");
        TDlgForm* f = MainFindReplaceDlg(MainForm)->DialogForm();
        ASSERT_TRUE(f && f->isVisible());
        // Alt keys go to the window that is active, so the dialog has to become that before its
        // keys are typed.
        QApplication::setActiveWindow(f);
        (void)QTest::qWaitForWindowActive(f);
        settle();
        // The focus of an editable combo box may be on the box or on the line edit inside it, so
        // both are accepted.
        ASSERT_TRUE(f->cbSearchText->isAncestorOf(QApplication::focusWidget()) ||
                    QApplication::focusWidget() == f->cbSearchText);
        typeKeys("eins");
        pressKey(Qt::Key_Tab);
        settle();
        EXPECT_TRUE(f->cbReplaceText->isAncestorOf(QApplication::focusWidget()) ||
                    QApplication::focusWidget() == f->cbReplaceText);
        typeKeys("vier");
        boxes.clear();
        // Alt+A stands for a button here. If the key reached the main window's menus instead, the
        // text below would stay unchanged.
        pressKey(Qt::Key_A, Qt::AltModifier);
        settle();
        EXPECT_EQ(m->text(), "vier zwei vier\r\ndrei vier");
        // Shows that Tab really moved on and that the typed text went to the replacement and not
        // to the search box.
        EXPECT_EQ(f->cbReplaceText->currentText(), "vier");
        f->hide();
    }
}

// No letter stands for two controls of the dialog.
TEST_F(Editing, ReplaceDialogLettersAreUnique) {
    TlvMemo* m = newDocument("x");
    ASSERT_TRUE(m);
    run("ed_Replace");
    TDlgForm* f = MainFindReplaceDlg(MainForm)->DialogForm();
    ASSERT_TRUE(f);
    QStringList seen;
    // findChildren goes through nested panels as well, so controls that are hidden at the moment
    // count too.
    for (QWidget* w : f->findChildren<QWidget*>()) {
        QString text;
        if (auto* b = qobject_cast<QAbstractButton*>(w))
            text = b->text();
        else if (auto* l = qobject_cast<QLabel*>(w))
            text = l->text();
        const qsizetype amp = text.indexOf(QRegularExpression("&[^&]"));
        if (amp < 0)
            continue;
        // Alt+A and Alt+a are the same key, so the letters are compared in lower case.
        const QString letter = text.mid(amp + 1, 1).toLower();
        EXPECT_FALSE(seen.contains(letter)) << letter.toStdString() << " in " << text.toStdString();
        seen << letter;
    }
    // Guards against a loop that found no letters at all and so had nothing to complain about; "a"
    // is the letter that the key test above relies on.
    EXPECT_TRUE(seen.contains("a"));
    f->hide();
}

// A pattern the engine gives up on (its match limit on a long line) is an error, not "not found".
TEST_F(Editing, RegexThatTheEngineGivesUpOnIsReported) {
    TSynFindReplaceDlg* dlg = MainFindReplaceDlg(MainForm);
    // For "(a+)+$" the 5000 letters before the "b" can be divided up in an enormous number of
    // ways, and each attempt fails at the "b". The engine stops at its match limit before it has
    // an answer.
    TlvMemo* m = newDocument(QString(5000, u'a') + "b\r\nab");
    boxes.clear();
    dlg->DoSearch(soDown | soRegExpr | soReplaceAll, m, "(a+)+$", "x");
    EXPECT_EQ(dlg->Counter, 0);
    ASSERT_EQ(boxes.size(), 1);
    // The user must see the pattern and a different message, since "not found" would be a wrong
    // statement about the text. The text itself stays as it was.
    EXPECT_FALSE(boxes[0].text.contains("nicht gefunden")) << boxes[0].text.toStdString();
    EXPECT_TRUE(boxes[0].text.contains("(a+)+$"));
    EXPECT_TRUE(m->text().startsWith("aaaa"));
}

TEST_F(Editing, NulEscapeInsertsANul) {
    TSynFindReplaceDlg* dlg = MainFindReplaceDlg(MainForm);
    TlvMemo* m = newDocument("aXbXc");
    dlg->DoSearch(soDown | soEscSeq | soReplaceAll, m, "X", "\\0");
    // Built from QChar(0) because a literal would end at the NUL. The text has to pass from the
    // dialog to the editor with its length and not as a C string.
    EXPECT_EQ(m->text(), QString("a") + QChar(0) + "b" + QChar(0) + "c");
    EXPECT_EQ(dlg->Counter, 2);
}

TEST_F(Editing, BadRegexIsReportedNotCrashing) {
    TSynFindReplaceDlg* dlg = MainFindReplaceDlg(MainForm);
    TlvMemo* m = newDocument("abc");
    // The bracket is not closed, so the pattern does not compile. The message names it, and no
    // search is counted.
    dlg->DoSearch(soDown | soRegExpr, m, "a(b", QString());
    EXPECT_EQ(dlg->Counter, 0);
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes[0].text.contains("a(b"));
}

TEST_F(Editing, HistoriesAndReplaceReport) {
    TSynFindReplaceDlg* dlg = MainFindReplaceDlg(MainForm);
    TlvMemo* m = newDocument("wort Wort WORT");
    run("ed_Replace");
    TDlgForm* f = dlg->DialogForm();
    ASSERT_NE(f, nullptr);
    EXPECT_TRUE(f->isVisible());
    // The panel for replacing is visible because the dialog was opened by the replace command.
    EXPECT_TRUE(f->PanReplace->isVisible());
    f->cbSearchText->setEditText("wort");
    f->cbReplaceText->setEditText("x");
    f->cbFromCursor->setChecked(false);
    boxes.clear();
    f->BtnReplaceAll->click();
    // Case is ignored here, so all three spellings of the word are replaced, which is the number
    // in the report.
    EXPECT_EQ(m->text(), "x x x");
    ASSERT_EQ(boxes.size(), 1); // the replace report (ShowReplaceInfo is on by default)
    EXPECT_TRUE(boxes[0].text.contains("3 mal"));
    // The same word in another spelling replaces the earlier entry and moves to the top, so the
    // history keeps one entry for it and not two.
    f->cbSearchText->setEditText("WORT");
    f->BtnGo->click();
    EXPECT_EQ(MainForm->SearchHistory.value(0), "WORT");
    EXPECT_EQ(MainForm->SearchHistory
                  .filter(QRegularExpression("^wort$", QRegularExpression::CaseInsensitiveOption))
                  .size(),
              1);
    // Escape hides the window; histories stay.
    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(f, &esc);
    EXPECT_FALSE(f->isVisible());
    EXPECT_EQ(MainForm->SearchHistory.value(0), "WORT");
}

TEST_F(Editing, ReplaceAllOfManyMatchesIsOneUndoStep) {
    QString big;
    // Two matches on each of 20000 lines make the 40000 below. The umlaut and the euro sign
    // between them make byte and character positions drift apart from line to line.
    for (int i = 0; i < 20000; ++i)
        big += QStringLiteral("line %1 foo=bar; ä € foo=baz\r\n").arg(i);
    TSynFindReplaceDlg* dlg = MainFindReplaceDlg(MainForm);
    TlvMemo* m = newDocument(big);
    dlg->DoSearch(soDown | soRegExpr | soReplaceAll, m, "foo=(\\w+)", "$1=foo");
    EXPECT_EQ(dlg->Counter, 40000);
    // $1 has to be filled anew for each match: the first one on a line gives "bar=foo", the second
    // "baz=foo".
    EXPECT_TRUE(m->text().startsWith(QString::fromUtf8("line 0 bar=foo; ä € baz=foo\r\n")));
    m->undo();
    EXPECT_EQ(m->text(), big);
    // A pattern over line breaks goes through the text in one pass too (no check of the whole text
    // per match, which would take minutes here).
    dlg->DoSearch(soDown | soEscSeq | soReplaceAll, m, "\\r\\n", "|");
    EXPECT_EQ(dlg->Counter, 20000);
    EXPECT_FALSE(m->text().contains('\n'));
    m->undo();
    EXPECT_EQ(m->text(), big);
}

TEST_F(Editing, MarkedFoundLineGoesAtTheNextStatusChange) {
    TlvMemo* m = newDocument("a\r\nb\r\nc");
    int calls = 0;
    // Installed before the line is marked. Marking needs the same event to find out when the mark
    // has to go, so the checks below ask whether this handler still runs and is there again
    // afterwards.
    m->OnStatusChange = [&](TSynMemo*, TSynMemo::TSynStatusChanges) { ++calls; };
    SynMarkFoundLine(m, 2, 1);
    EXPECT_EQ(SynMarkedFoundLine(m), 2);
    EXPECT_EQ(m->caretLine(), 2);
    const int before = calls;
    m->setCaret(3, 1);
    // Lines count from 1, so 0 means that no line is marked.
    EXPECT_EQ(SynMarkedFoundLine(m), 0);
    EXPECT_GT(calls, before); // the handler from before ran
    const int after = calls;
    m->setCaret(1, 1);
    EXPECT_GT(calls, after); // ... and is back
}

// The go-to dialog typed as keys: "70" in a document of 61 lines is 70 (the last line then), and the
// column starts at 1 at every show.
TEST_F(Editing, GotoLineTypedAsKeys) {
    QString text;
    for (int i = 1; i <= 61; ++i)
        text += QStringLiteral("line %1\r\n").arg(i);
    text.chop(2);
    TlvMemo* m = newDocument(text);
    ASSERT_EQ(m->lineCount(), 61);
    struct Row {
        const char* line;
        const char* column; // null: left as shown
        int expLine, expColumn;
    } rows[] = {{"70", "4", 61, 4}, {"12", nullptr, 12, 1}, {"7", "3", 7, 3}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.line);
        int shownColumn = -1;
        // The handler runs in place of exec(), and what it returns is taken as the dialog's
        // result.
        AnswerDialogs<TGotoDlg>([&](TGotoDlg* d) {
            // Read before anything is typed. The first row leaves 4 in this box, so the second row
            // shows whether the dialog starts at 1 again.
            shownColumn = d->CharNumber->value();
            // Cleared so that an accepted result can only come from the Enter key sent below.
            d->setResult(0);
            d->show(); // as exec() shows it: Enter reaches the visible default button
            const auto typeInto = [](QSpinBox* box, const char* keys) {
                box->setFocus();
                // With the old number selected, the first digit replaces it; otherwise "12" would
                // be added to what is there.
                box->selectAll();
                for (const char* k = keys; *k; ++k) {
                    QKeyEvent press(QEvent::KeyPress, Qt::Key_0 + (*k - '0'), Qt::NoModifier,
                                    QString(QChar(*k)));
                    QApplication::sendEvent(box, &press);
                    QKeyEvent release(QEvent::KeyRelease, Qt::Key_0 + (*k - '0'), Qt::NoModifier,
                                      QString(QChar(*k)));
                    QApplication::sendEvent(box, &release);
                }
            };
            typeInto(d->LineNumber, r.line);
            if (r.column)
                typeInto(d->CharNumber, r.column);
            QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
            QApplication::sendEvent(d->LineNumber, &enter);
            return d->result();
        });
        // Back to the start, so that a row whose dialog does nothing is not taken for a success
        // because of the row before.
        m->setCaret(1, 1);
        run("edit_ExecGoto");
        AnswerDialogs<TGotoDlg>(nullptr);
        EXPECT_EQ(shownColumn, 1);
        EXPECT_EQ(m->caretLine(), r.expLine);
        EXPECT_EQ(m->caretColumn(), r.expColumn);
    }
}

// Both a line number that is too large and a count that the user cuts short have to end in a
// sensible state: the caret on the last line, and labels that show what was counted so far.
TEST_F(Editing, GotoLineClampsAndWordCountStops) {
    TlvMemo* m = newDocument("ab\r\ncd\r\nef");
    AnswerDialogs<TGotoDlg>([](TGotoDlg* d) {
        d->LineNumber->setValue(999);
        d->CharNumber->setValue(2);
        return int(QDialog::Accepted);
    });
    run("edit_ExecGoto");
    AnswerDialogs<TGotoDlg>(nullptr);
    EXPECT_EQ(m->caretLine(), 3);
    EXPECT_EQ(m->caretColumn(), 2);

    QString fifty, fiftyOne;
    for (int i = 0; i < 50; ++i)
        fifty += QStringLiteral("ab12 cd-ef  9\r\n");
    // Adds an empty line and then a word, so the second text has 4 × 50 + 1 = 201 words. An empty
    // line followed by text makes one paragraph, while the break at the end of the first text
    // makes none.
    fiftyOne = fifty + QStringLiteral("\r\nx");
    for (const QString& text : {fifty, fiftyOne}) {
        TlvMemo* doc = newDocument(text);
        TDlgWordCount dlg(doc, MainForm);
        dlg.show();
        // The count works through the event loop after the dialog is shown; settling lets it reach
        // the last line before the numbers are read.
        settle();
        EXPECT_EQ(dlg.ProgressShown(), doc->lineCount() > 50);
        EXPECT_EQ(dlg.LinesDone(), doc->lineCount());
        EXPECT_EQ(dlg.Stats().words, 200 + (text == fiftyOne ? 1 : 0));
        EXPECT_EQ(dlg.Paragraphs(), text == fiftyOne ? 1 : 0);
        EXPECT_EQ(dlg.cnt_words->text(), QString::number(dlg.Stats().words));
    }
    // OK in the middle of a count stops it; the labels keep the counts so far.
    TlvMemo* doc = newDocument(fifty + fifty);
    TDlgWordCount dlg(doc, MainForm);
    // Called after a counted line, so the click falls at a known place in the middle: ten lines
    // are done and about ninety still to come.
    dlg.OnLineCounted = [](TDlgWordCount* d) {
        if (d->LinesDone() == 10)
            d->Btn_OK->click();
    };
    dlg.show();
    settle();
    EXPECT_EQ(dlg.LinesDone(), 10);
    EXPECT_EQ(dlg.cnt_lines->text(), "10");
}

TEST_F(Editing, TemplateOpensAsTemplateNWithItsHighlighter) {
    // Points the program to a folder of the test, so that the user's own templates play no part.
    QDir().mkpath(TemplatesDir = root + "/templates");
    const QString path = file("templates/page.html", "<html>\r\n</html>\r\n");
    TlvMemo* m = NewFromTemplateFile(MainForm->Host(), path);
    ASSERT_NE(m, nullptr);
    EXPECT_TRUE(m->InfoSet().FileName().startsWith("Template")) << m->InfoSet().FileName().toStdString();
    // The document is named like an untitled one, with its running number, and not after the
    // template, so saving does not aim at the template file.
    EXPECT_EQ(m->InfoSet().FileName(), "Template" + QString::number(m->InfoSet().UntitledIdx()));
    EXPECT_EQ(m->InfoSet().Highlighter(), 4);
    EXPECT_FALSE(m->isModified());
    EXPECT_EQ(m->text(), "<html>\r\n</html>\r\n");
    // A file that is gone gives no document at all, not an empty one.
    EXPECT_EQ(NewFromTemplateFile(MainForm->Host(), root + "/gone.html"), nullptr);
    // The chooser lists the folder's files and hands back the chosen one.
    AnswerDialogs<TDlgTemplates>([](TDlgTemplates* d) {
        d->FilelistView->setCurrentRow(0);
        d->ChosenPath = d->FilelistView->currentItem()->data(Qt::UserRole).toString();
        return int(QDialog::Accepted);
    });
    // The number of open editors tells whether the chosen template was really opened;
    // NewFromTemplateFile above has already checked what is in it.
    const int before = MainForm->Host().Editors().size();
    run("file_OpenTemplate");
    AnswerDialogs<TDlgTemplates>(nullptr);
    EXPECT_EQ(MainForm->Host().Editors().size(), before + 1);
}

// A document that starts with a text (a template, the clipboard in a new window, an import) has
// nothing to undo: one Ctrl+Z does not empty it. The chooser offers the shipped templates beside the
// user's own.
TEST_F(Editing, NewDocumentsWithTextStartWithoutUndo) {
    QDir().mkpath(TemplatesDir = root + "/templates");
    file("templates/mine.html", "<p>mine</p>\r\n");
    QStringList listed;
    AnswerDialogs<TDlgTemplates>([&](TDlgTemplates* d) {
        for (int i = 0; i < d->FilelistView->count(); ++i)
            listed << d->FilelistView->item(i)->text();
        const QList<QListWidgetItem*> mine = d->FilelistView->findItems("mine.html", Qt::MatchExactly);
        // Refusing the dialog opens nothing, so the row then fails at the check for a new editor
        // and not on an empty list.
        if (mine.isEmpty())
            return int(QDialog::Rejected);
        d->ChosenPath = mine.first()->data(Qt::UserRole).toString();
        return int(QDialog::Accepted);
    });
    struct Row {
        const char* how;
        std::function<void()> make;
        QString text;
    } rows[] = {
        {"template", [] { run("file_OpenTemplate"); }, "<p>mine</p>\r\n"},
        {"clipboard",
         [] {
             // The clipboard text has a bare "\n"; the new document has CR LF, as the expected
             // text shows.
             QGuiApplication::clipboard()->setText("aus der\nZwischenablage");
             run("ed_PasteClpBrd");
         },
         "aus der\r\nZwischenablage"},
        {"import", [] { MainForm->Host().NewDocument("importiert", "x.txt", -1); }, "importiert"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.how);
        // Kept to prove that a new editor came up. Otherwise the checks could be passed by the
        // document of the row before.
        TlvMemo* before = memo();
        r.make();
        settle();
        TlvMemo* m = memo();
        ASSERT_TRUE(m && m != before);
        EXPECT_EQ(m->text(), r.text);
        EXPECT_FALSE(m->isUndoAvailable());
        // run() carries out the command although nothing can be undone, which is what a user's
        // Ctrl+Z must survive: the text stays and the document does not count as modified.
        run("ed_Undo");
        EXPECT_EQ(m->text(), r.text);
        EXPECT_FALSE(m->isModified());
    }
    AnswerDialogs<TDlgTemplates>(nullptr);
    EXPECT_TRUE(listed.contains("mine.html"));
    EXPECT_TRUE(listed.contains("HTML5 Seite.html")) << listed.join(", ").toStdString();
}

// Commands that act on an editor are off without one; Ctrl+W belongs to the Window menu alone.
TEST_F(Editing, EditorCommandsNeedAnEditorAndCtrlWIsUnambiguous) {
    newDocument("a");
    newDocument("b");
    const QKeySequence ctrlW(Qt::CTRL | Qt::Key_W);
    int owners = 0;
    // The search covers all actions below the main window, also those that no menu shows. Two
    // owners of one key would be ambiguous to Qt, and neither would then be triggered.
    for (QAction* a : MainForm->findChildren<QAction*>())
        if (a->shortcuts().contains(ctrlW))
            ++owners;
    EXPECT_EQ(owners, 1);
    EXPECT_TRUE(MainForm->Commands().action("mdi_close")->shortcuts().contains(ctrlW));
    // findChildren returns a finished list, so closing windows does not disturb the loop.
    for (QMdiSubWindow* w : MainForm->findChildren<QMdiSubWindow*>())
        w->close();
    settle();
    MainForm->UpdateCommandStates();
    settle();
    // The checks below mean something only without an editor, so a window that stayed open ends
    // the test here.
    ASSERT_EQ(MainForm->ActiveSynMemo(), nullptr);
    for (const char* name : {"edit_ExecGoto", "edit_SpellCheck", "extra_Format_Unicode_Ansi",
                             "extra_Format_Ansi_Unicode", "extra_XML_format"})
        EXPECT_FALSE(MainForm->Commands().action(name)->isEnabled()) << name;
}

// Columns count from 1: column 10 lies in "#FFCC00", 22 in "#FFCC0", which is a digit short, and
// 33 in "#GGCC00", which is not hexadecimal. The entry is judged when the pop-up is about to open,
// so the signal has to follow each move of the caret.
TEST_F(Editing, ColourUnderTheCaretShowsTheColourEntry) {
    TlvMemo* m = newDocument("color: #FFCC00; x: #FFCC0; y: #GGCC00;");
    QMenu* pop = MainForm->Commands().menu("Syn_Pop");
    QAction* entry = MainForm->Commands().action("edit_ColorDialog");
    ASSERT_TRUE(pop && entry);
    struct Row {
        int column;
        bool shown;
    } rows[] = {{10, true}, {22, false}, {33, false}};
    for (const Row& r : rows) {
        m->setCaret(1, r.column);
        emit pop->aboutToShow();
        settle();
        EXPECT_EQ(entry->isVisible(), r.shown) << r.column;
        EXPECT_EQ(entry->isEnabled(), r.shown) << r.column;
    }
    // The entry opens the program's colour picker with the colour...
    struct Picker : IColorPicker {
        QList<QColor> shown;
        void ShowFor(TlvMemo*, const QColor& colour) override { shown << colour; }
    };
    auto picker = std::make_shared<Picker>();
    MainForm->Host().Services().Provide<IColorPicker>(picker);
    // The loop ended with the caret in the third word, where the entry is off, so caret and pop-up
    // are set up again.
    m->setCaret(1, 10);
    emit pop->aboutToShow();
    run("edit_ColorDialog");
    EXPECT_EQ(picker->shown, (QList<QColor>{QColor(0xFF, 0xCC, 0x00)}));
    // ... and without one, the colour chooser, putting the new colour in place.
    MainForm->Host().Services().Withdraw<IColorPicker>();
    struct Colours : TScriptedChoosers {
        QColor Color(QWidget*, const QColor& initial, const QString&) override {
            EXPECT_EQ(initial, QColor(0xFF, 0xCC, 0x00));
            return QColor(0x12, 0x34, 0x56);
        }
    };
    SetChoosers(std::make_unique<Colours>());
    m->setCaret(1, 10);
    emit pop->aboutToShow();
    run("edit_ColorDialog");
    // Just the word under the caret is replaced, # included; the two other words look similar and
    // stay.
    EXPECT_EQ(m->text(), "color: #123456; x: #FFCC0; y: #GGCC00;");
}

TEST_F(Editing, SpellCheckMarksWhatHunspellReports) {
    const QString text =
        QString::fromUtf8("Dies ist ein Tesst mit einigen Fehlren. Die Strase ist lang,\r\n"
                          "und der Himmel ist blau. Schreibfeler kommen vor; Häuser auch Heuser.\r\n"
                          "Das geht evtl. morgen, vgl. oben bzw. unten, z.B. hier und usw. dort.\r\n"
                          "Abkürzungen wie Nr. und ca. sind Wörter, Fehlrr. und Tippfehlr nicht.\r\n");
    TSpellChecker checker;
    if (!checker.OpenDictionary("/usr/share/hunspell/de_DE.aff", "/usr/share/hunspell/de_DE.dic"))
        GTEST_SKIP() << "no German dictionary";
    if (QStandardPaths::findExecutable("hunspell").isEmpty())
        GTEST_SKIP() << "hunspell not installed";
    QProcess p;
    // -l lists the unknown words, one on a line, in the order of the text.
    p.start("hunspell", {"-d", "de_DE", "-l", "-i", "utf-8"});
    p.write(text.toUtf8());
    p.closeWriteChannel();
    ASSERT_TRUE(p.waitForFinished(60000));
    // hunspell's words as it reports them: the German dictionary counts the dot as a word character,
    // so abbreviations are words with their dots and a word at a sentence's end keeps its stop.
    const QStringList oracle = QString::fromUtf8(p.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    TlvMemo* m = newDocument(text);
    QStringList ours;
    for (const TSpellHit& h : UnknownWords(m, checker))
        ours << h.word;
    // Order and repeats count too, since the lists are compared as a whole.
    EXPECT_EQ(ours, oracle);
    // Two empty lists would also be equal, so a minimum makes sure that something was found.
    EXPECT_GE(ours.size(), 4);

    // The command: the first unknown word is changed, the next added to user.dic, then abort.
    QList<QString> asked;
    int step = 0;
    // The return values stand for the dialog's buttons: 1 changes the word to the text in the box,
    // 8 adds it to the user's dictionary, 3 ends the check.
    AnswerDialogs<TDlgSpellCheckProp>([&](TDlgSpellCheckProp* d) {
        asked << d->edUnknown->text();
        ++step;
        if (step == 1) {
            d->cbxSuggestions->setEditText("Test");
            return 1;
        }
        return step == 2 ? 8 : 3;
    });
    SettingsStore->WriteString("SpellCheck", "Dic", "/usr/share/hunspell/de_DE.dic");
    run("edit_SpellCheck");
    AnswerDialogs<TDlgSpellCheckProp>(nullptr);
    // The change and the added word each lead on to the next unknown word, and the abort at the
    // third stops any further question.
    ASSERT_EQ(asked.size(), 3);
    EXPECT_EQ(asked[0], oracle[0]);
    EXPECT_TRUE(m->text().startsWith("Dies ist ein Test mit"));
    QFile dic(DataDir + "/user.dic");
    ASSERT_TRUE(dic.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromLatin1(dic.readAll()).trimmed(), asked[1]);
}

TEST_F(Editing, AutomaticSpellCheckUnderlinesUnknownWords) {
    if (!QFileInfo::exists("/usr/share/hunspell/de_DE.dic"))
        GTEST_SKIP() << "no German dictionary";
    SettingsStore->WriteString("SpellCheck", "Dic", "/usr/share/hunspell/de_DE.dic");
    TlvMemo* m = newDocument(QString::fromUtf8("Das Hauss ist grün und die Strase lang."));
    m->setFocus();
    QAction* a = MainForm->Commands().action("edit_SpellCheckAuto");
    // setChecked emits toggled but not triggered, so the signal that the command listens to is
    // sent by hand, here and when it is switched off.
    a->setChecked(true);
    emit a->triggered(true);
    const auto marked = [&](const char* word) {
        // The indicator is looked up by byte position, so the word is searched in the UTF-8 text.
        // For "Strase", which comes after "grün", the character position would be one too small.
        const long pos = m->utf8Text().indexOf(word);
        return m->SendScintilla(B::SCI_INDICATORVALUEAT, 29, pos) != 0;
    };
    // The check runs some time after the change, so the loop waits up to 50 times 20 ms and ends
    // as soon as the first word is marked.
    for (int i = 0; i < 50 && !marked("Hauss"); ++i) {
        QEventLoop loop;
        QTimer::singleShot(20, &loop, &QEventLoop::quit);
        // A running event loop lets the editor's timers fire while the test waits; a plain sleep
        // would hold them up.
        loop.exec();
    }
    EXPECT_TRUE(marked("Hauss"));
    EXPECT_TRUE(marked("Strase"));
    EXPECT_FALSE(marked("grün"));
    EXPECT_TRUE(SettingsStore->ReadBool("SpellCheck", "AutoCheck", false));
    a->setChecked(false);
    emit a->triggered(false);
    // Switching the check off also removes the marks already made, and at once, since nothing is
    // waited for here.
    EXPECT_FALSE(marked("Hauss"));
}

TEST_F(Editing, TypedStepsGetTheirReasons) {
    TlvMemo* m = newDocument("");
    m->SendScintilla(B::SCI_EMPTYUNDOBUFFER);
    TSynUndoLog::Of(m)->UndoReasons();
    // Sends the keys straight to the editor, so the test depends neither on the focus nor on the
    // shortcut map.
    const auto key = [&](Qt::Key k, const QString& text, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        QKeyEvent press(QEvent::KeyPress, k, mods, text);
        QCoreApplication::sendEvent(m, &press);
        QKeyEvent release(QEvent::KeyRelease, k, mods, text);
        QCoreApplication::sendEvent(m, &release);
    };
    key(Qt::Key_A, "a");
    key(Qt::Key_B, "b");       // typing on is the same step
    key(Qt::Key_Return, "\r"); // the editor keeps a line break typed on in the same step
    QApplication::clipboard()->setText("xy");
    // The key comes without text, as the keyboard gives it with Ctrl held, and the editor's own
    // key binding pastes.
    key(Qt::Key_V, QString(), Qt::ControlModifier);
    EXPECT_EQ(m->text(), "ab\r\nxy");
    // Two steps for four key presses: "a", "b" and the line break form one insertion, the paste is
    // a step of its own and comes first as the newest.
    EXPECT_EQ(TSynUndoLog::Of(m)->UndoReasons(), (QList<int>{TSynUndoLog::urPaste, TSynUndoLog::urInsert}));
    m->undo();
    // Undo moves the step with its reason to the redo side, so the drop-down for redo can name it.
    EXPECT_EQ(TSynUndoLog::Of(m)->RedoReasons(), (QList<int>{TSynUndoLog::urPaste}));
    EXPECT_EQ(m->text(), "ab\r\n");
    // A line break on its own is a step of its own.
    m->SendScintilla(B::SCI_GOTOPOS, 0ul);
    // The caret was moved before, so this break does not join earlier typing and is logged as a
    // line break.
    key(Qt::Key_Return, "\r");
    EXPECT_EQ(TSynUndoLog::Of(m)->UndoReasons().value(0), TSynUndoLog::urLineBreak);
}

TEST_F(Editing, InsertFileTakesItsLinesWithLineBreaks) {
    // The same letter in two encodings: C3 A4 is ä in UTF-8, while the single E4 of the second
    // file is not valid UTF-8 and has to be read in the code page.
    const QString utf8 = file("u.txt", "\xC3\xA4 eins\nzwei");
    const QString ansi = file("a.txt", "\xE4\r\n");
    // Hands out the prepared paths one after the other; once they are used up it returns an empty
    // name, as a cancelled dialog does.
    struct Files : TScriptedChoosers {
        QStringList answers;
        QString OpenFileName(QWidget*, const QString&, const QString&, const QString&, QString*) override {
            return answers.isEmpty() ? QString() : answers.takeFirst();
        }
    };
    auto c = std::make_unique<Files>();
    c->answers = {utf8, ansi};
    SetChoosers(std::move(c));
    TlvMemo* m = newDocument("X");
    run("ins_File");
    // "zwei" has no line break in the file but gets one in the document, so the text behind the
    // caret starts on a line of its own.
    EXPECT_EQ(m->text(), QString::fromUtf8("ä eins\r\nzwei\r\nX"));
    run("ins_File");
    // The second file goes in behind the first one, so the caret has moved past the inserted
    // lines.
    EXPECT_EQ(m->text(), QString::fromUtf8("ä eins\r\nzwei\r\nä\r\nX"));
    m->undo();
    EXPECT_EQ(m->text(), QString::fromUtf8("ä eins\r\nzwei\r\nX"));
}

TEST_F(Editing, UnindentAndBackFromUtf8BytesAreOneStepEach) {
    TlvMemo* m = newDocument(QString::fromUtf8("     a\r\n\tb\r\nc GrÃ¼ÃŸe"));
    MainForm->findChild<QSpinBox*>("TBXIndentEdit")->setValue(4);
    // From inside the first line's indent to just behind the tab of the second. Both lines are
    // shortened whole: five blanks less four leave one, and the tab goes altogether. The third
    // line is not touched.
    selectChars(m, 2, 9);
    run("indent_shorten");
    EXPECT_EQ(m->text(), QString::fromUtf8(" a\r\nb\r\nc GrÃ¼ÃŸe"));
    m->undo();
    EXPECT_EQ(m->text(), QString::fromUtf8("     a\r\n\tb\r\nc GrÃ¼ÃŸe"));
    // From the blank in the third line to the end of the text; the text has 21 characters, and
    // left() in selectChars stops there. In the selection "Ã¼" (C3 BC) becomes ü and "ÃŸ" (C3 9F)
    // becomes ß.
    selectChars(m, 13, 22);
    run("extra_Format_Ansi_Unicode");
    EXPECT_EQ(m->text(), QString::fromUtf8("     a\r\n\tb\r\nc Grüße"));
    m->undo();
    EXPECT_EQ(m->text(), QString::fromUtf8("     a\r\n\tb\r\nc GrÃ¼ÃŸe"));
}
