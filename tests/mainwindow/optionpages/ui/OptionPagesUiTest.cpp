/*
 * Drives the option pages for signatures, user tools, favourite folders, highlighter colours and
 * file associations, then checks what reaches the running program and the user's files. A test
 * opens the dialog, works on a page through its methods or its named child widgets, and ends with
 * accept, cancel or reject. The effects are then read from the commands, the open editors, the
 * data folder or the settings file. Message boxes are collected in boxes by the base fixture, so
 * tests clear that list before counting. The option lists and the file-type table are shared by
 * the whole program and have to be reset between uses.
 */
#include "MainWindowUi.h"
#include "OptionsDialogUi.h"
#include "mainwindow/OptionLists.h"
#include "mainwindow/ui/OptionsDialog.h"
#include "mainwindow/ui/OptionsDialogAssociations.h"
#include "mainwindow/ui/OptionsDialogHighlighter.h"
#include "mainwindow/ui/OptionsDialogLists.h"
#include "platform/commands/ui/CommandHost.h"
#include "platform/shell/qfIconStuff.h"
#include "platform/syn/ui/SynHighlighters.h"
#include "platform/syn/ui/lvMemo.h"
#include "qfUnits/uUtilsLV.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>
#include <Qsci/qscilexer.h>

namespace {

// The colour and boldness the editor shows at the first occurrence of `needle`.
struct TShown {
    QColor colour;
    bool bold = false;
};
// Scintilla counts positions in bytes, so the needle is searched in the UTF-8 form of the text and
// not in the QString. The style number at that byte is then turned into colour and boldness by the
// memo's own lexer. The needle must occur in the memo.
TShown shownAt(TlvMemo* memo, const QString& needle) {
    const QByteArray text = memo->text().toUtf8();
    const long pos = text.indexOf(needle.toUtf8());
    // Styles are read right after this call, so the text has to be coloured first; otherwise the
    // style could still be the one from before a change.
    SynColourise(memo);
    const int style =
        int(memo->SendScintilla(QsciScintillaBase::SCI_GETSTYLEAT, static_cast<unsigned long>(pos)));
    TSynHighlighterBinding* b = SynHighlighterBindingOf(memo);
    // Without a lexer the result is an invalid colour and not bold, which fails a comparison with
    // a real colour instead of crashing.
    if (!b || !b->lexer())
        return {};
    return {b->lexer()->color(style), b->lexer()->font(style).bold()};
}

} // namespace

class OptionPagesUi : public MainFormUi {
protected:
    void SetUp() override {
        // The base fixture comes first. The lists are singletons that outlive a test, so they are
        // emptied here; the signature test counts on exactly one entry after its first NewClick.
        MainFormUi::SetUp();
        TOptionLists::instance().setSignatures({});
        TOptionLists::instance().setTools({});
    }
    static TDlgOptions* open() { return MainWindowUi::openOptionsDialog(); }
    // The main window ends and starts again on the same user folder.
    void restart() {
        // Pointers to the old window's actions and memos must not be used after this, so callers
        // fetch them again.
        MainWindowUi::closeMainWindow();
        const QString data = DataDir;
        MainWindowUi::startProgram(root);
        MainWindowUi::answerBoxes(boxes, answers);
        // Emptied before the window opens, so a signature found afterwards can only have been read
        // from the user folder.
        TOptionLists::instance().setSignatures({});
        MainWindowUi::openMainWindow();
        settle();
    }
    LorvinCommands::TCommandHost& host() { return MainForm->Host(); }
};

TEST_F(OptionPagesUi, SignatureAddedAsDefaultIsInsertedAndSurvivesARestart) {
    TDlgOptions* d = open();
    ASSERT_TRUE(d);
    TSignaturePage* page = d->SignaturePage();
    QAction* insert = MainForm->Commands().action("ins_Signature");
    ASSERT_TRUE(insert);

    page->NewClick();
    ASSERT_EQ(page->Items().size(), 1);
    // The first signature becomes the default by itself, without DefaultClick.
    EXPECT_EQ(page->Items()[0].imageIndex, Signatures::kImageDefault);
    auto* name = page->findChild<QLineEdit*>("sig_Name");
    EXPECT_EQ(name->text(), "new Signature");
    EXPECT_EQ(name->maxLength(), 20);
    name->setText("Privat");
    page->findChild<QPlainTextEdit*>("sig_TextField")->setPlainText("Viele Gruesse\nAnna");
    page->AcceptClick();
    // The second signature does not take over the default: its button for becoming the default is
    // still enabled until DefaultClick is called.
    page->NewClick();
    page->findChild<QLineEdit*>("sig_Name")->setText("Firma");
    page->findChild<QPlainTextEdit*>("sig_TextField")->setPlainText("Firma GmbH");
    page->AcceptClick();
    EXPECT_TRUE(page->findChild<QPushButton*>("sig_BtnStan")->isEnabled());
    page->DefaultClick();
    EXPECT_FALSE(page->findChild<QPushButton*>("sig_BtnStan")->isEnabled());
    // Going back to the first entry shows that editing the second left its text alone. It is then
    // made the default again, so the inserted text below must be Anna's and not the last one
    // edited.
    page->Select(0);
    EXPECT_EQ(page->findChild<QPlainTextEdit*>("sig_TextField")->toPlainText(), "Viele Gruesse\nAnna");
    page->DefaultClick();
    d->Btn_AcceptClick();
    settle();
    EXPECT_TRUE(QFile::exists(DataDir + "/Signatures.dat"));

    TlvMemo* memo = host().NewDocument("", "a.txt", 0);
    ASSERT_TRUE(memo);
    settle();
    EXPECT_TRUE(insert->isEnabled());
    insert->trigger();
    // The page holds a bare line feed; the editor receives it as carriage return and line feed.
    EXPECT_EQ(memo->text(), "Viele Gruesse\r\nAnna");

    restart();
    // The restart built a new main window with its own commands, so the action is looked up again.
    insert = MainForm->Commands().action("ins_Signature");
    memo = host().NewDocument("", "b.txt", 0);
    settle();
    EXPECT_TRUE(insert->isEnabled()) << "the default signature is read at start";
    insert->trigger();
    EXPECT_EQ(memo->text(), "Viele Gruesse\r\nAnna");

    // Without a default the command is off.
    TOptionLists::instance().setSignatures({});
    settle();
    EXPECT_FALSE(insert->isEnabled());
}

TEST_F(OptionPagesUi, UserToolsAreListedInTheToolsMenuAndMoveWithinTheList) {
    TDlgOptions* d = open();
    TToolsPage* page = d->ToolsPage();
    // The caption is taken from the file name: "/usr/bin/wc" is listed as "wc" and "/bin/ls" as
    // "ls".
    page->AddTool("/usr/bin/wc");
    // A changed parameter enables Update, and UpdateClick writes it into the selected tool and
    // disables the button again.
    page->findChild<QComboBox*>("tm_params")->setEditText("-l %curfile%");
    auto* update = page->findChild<QPushButton*>("tm_Update");
    EXPECT_TRUE(update->isEnabled());
    page->UpdateClick();
    EXPECT_FALSE(update->isEnabled());
    page->AddTool("/bin/ls");
    EXPECT_FALSE(page->findChild<QPushButton*>("tm_Down")->isEnabled()) << "the last tool";
    EXPECT_TRUE(page->findChild<QPushButton*>("tm_Up")->isEnabled());
    // True moves up and false moves down, and the selection follows the tool. The list goes from
    // wc, ls to ls, wc and back to wc, ls, which is the order expected in the menu and in the
    // file.
    page->MoveClick(true);
    EXPECT_EQ(page->Selected(), 0);
    EXPECT_FALSE(page->findChild<QPushButton*>("tm_Up")->isEnabled()) << "the first tool";
    EXPECT_EQ(page->Items()[0].caption, "ls");
    page->MoveClick(false);
    EXPECT_EQ(page->Items()[1].caption, "ls");
    // The parameters travel with their tool: sub(0) holds the path and sub(1) the parameters.
    EXPECT_EQ(page->Items()[0].sub(1), "-l %curfile%");
    d->Btn_AcceptClick();
    settle();

    const QList<QAction*> items = MainForm->Commands().groupItems("lsUserTools");
    QStringList captions;
    for (QAction* a : items)
        captions << a->text();
    EXPECT_EQ(captions, QStringList({"wc", "ls"}));
    TListItems stored;
    ASSERT_TRUE(LoadListItems(DataDir + "/ToolsMenu.dat", stored));
    ASSERT_EQ(stored.size(), 2);
    EXPECT_EQ(stored[0].caption, "wc");
    EXPECT_EQ(stored[0].sub(0), "/usr/bin/wc");
    EXPECT_EQ(stored[0].sub(1), "-l %curfile%");
    EXPECT_EQ(stored[1].sub(0), "/bin/ls");
}

TEST_F(OptionPagesUi, FavouriteChecksRunOnEveryPath) {
    TDlgOptions* d = open();
    TFolderFavPage* page = d->FolderFavPage();
    QTreeWidget* list = page->List();
    // Starts from an empty list, so that rows 0 and 1 are the two favourites added here.
    list->clear();
    EXPECT_TRUE(page->AddFolderFavItem("Web", "/srv/www", true));
    boxes.clear();
    // Names are compared without regard to case, so "WEB" collides with "Web" although the folders
    // differ.
    EXPECT_FALSE(page->AddFolderFavItem("WEB", "/tmp", true));
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes[0].text.contains("gleichnamiger"));
    // The name becomes the key in the FolderFavItems section, and an equals sign would end the key
    // early.
    EXPECT_FALSE(page->AddFolderFavItem("a=b", "/tmp", true));
    EXPECT_TRUE(page->AddFolderFavItem("Tmp", "/tmp", true));
    ASSERT_EQ(list->topLevelItemCount(), 2);

    // Replacing with a name another favourite has is refused.
    list->setCurrentItem(list->topLevelItem(1));
    // Row 1 is selected, and "web" matches row 0 apart from case, so the replacement must leave
    // "Tmp" in place.
    page->findChild<QLineEdit*>("ffi_Name")->setText("web");
    page->ReplaceClick();
    EXPECT_EQ(list->topLevelItem(1)->text(0), "Tmp");
    // Editing in place: a bad name goes back to the old one.
    boxes.clear();
    // Setting the item's text is enough to run the check, as in-place editing does. A leading
    // semicolon marks a comment in an ini file, so such a name could not be read back as a key.
    list->topLevelItem(1)->setText(0, ";kommentar");
    EXPECT_EQ(list->topLevelItem(1)->text(0), "Tmp");
    EXPECT_EQ(boxes.size(), 1);
    list->topLevelItem(1)->setText(0, "Temp");
    EXPECT_EQ(list->topLevelItem(1)->text(0), "Temp");

    d->Btn_AcceptClick();
    TIniStream settings(SettingsFile);
    // The renamed favourite keeps its folder and is stored under the new name.
    EXPECT_EQ(settings.ReadString("FolderFavItems", "Temp", ""), "/tmp");
    EXPECT_EQ(settings.ReadString("FolderFavItems", "Web", ""), "/srv/www");
}

TEST_F(OptionPagesUi, HighlighterColoursReachOpenEditorsPersistAndCancelRestores) {
    const QString php = "<?php\n// Kommentar\n$a = 1;\n?>\n";
    // Two editors are opened with different numbers, 10 and 11, while the page below is shown for
    // 10. Both must still take the new colour.
    TlvMemo* memo = host().NewDocument(php, "a.php", 10);
    TlvMemo* memo2 = host().NewDocument(php, "b.php", 11);
    ASSERT_TRUE(memo && memo2);
    // Kept for the last check, which proves that red was not the comment colour to begin with.
    const TShown before = shownAt(memo, "// Kommentar");

    TDlgOptions* d = open();
    THighlighterPage* page = d->HighlighterPage();
    page->ShowHighlighter(10);
    ASSERT_TRUE(page->CurrentEditable());
    // The component name is also the name of the file the accepted colours are saved in.
    EXPECT_EQ(page->CurrentEditable()->componentName(), "SynPHPSynDef");
    ASSERT_TRUE(page->SelectElement("Comment"));
    page->SetForeground(clRed);
    page->SetStyleBit(fsBold, true);
    EXPECT_TRUE(page->findChild<QCheckBox*>("hl_style_bold")->isChecked());
    d->Btn_AcceptClick();
    settle();
    for (TlvMemo* m : {memo, memo2}) {
        const TShown now = shownAt(m, "// Kommentar");
        EXPECT_EQ(now.colour, QColor(Qt::red));
        EXPECT_TRUE(now.bold);
    }
    EXPECT_TRUE(QFile::exists(DataDir + "/Highlighters/SynPHPSynDef.dat"));

    // Cancel takes back what was changed since the dialog was shown.
    d = open();
    page = d->HighlighterPage();
    page->ShowHighlighter(10);
    page->SelectElement("Comment");
    page->SetForeground(clBlue);
    EXPECT_EQ(shownAt(memo, "// Kommentar").colour, QColor(Qt::blue)) << "changes show at once";
    d->Btn_CancelClick();
    EXPECT_EQ(shownAt(memo, "// Kommentar").colour, QColor(Qt::red));
    // Closing the dialog any other way is a cancel as well.
    d = open();
    page = d->HighlighterPage();
    page->ShowHighlighter(10);
    page->SelectElement("Comment");
    page->SetForeground(clGreen);
    // Closes the dialog without the Cancel button; the green must be taken back just as the blue
    // was.
    d->reject();
    EXPECT_EQ(shownAt(memo, "// Kommentar").colour, QColor(Qt::red));

    restart();
    // A new memo is needed because the earlier ones belonged to the window closed by the restart.
    memo = host().NewDocument(php, "c.php", 10);
    const TShown after = shownAt(memo, "// Kommentar");
    EXPECT_EQ(after.colour, QColor(Qt::red)) << "read back at start";
    EXPECT_TRUE(after.bold);
    EXPECT_NE(before.colour, after.colour);
}

TEST_F(OptionPagesUi, AssociationRowsFollowTheFileTypeTable) {
    TDlgOptions* d = open();
    TAssociationPage* page = d->AssociationPage();
    TAssFrame* row = page->Frame("PHP");
    ASSERT_TRUE(row);
    EXPECT_EQ(row->FormatList->text(), GetFileTypeRawMasks("PHP"));
    // The icon controls depend on each other: Box_KeepIcon needs a ticked row, and BTN_ChangeIcon
    // needs a ticked row with Box_KeepIcon unticked. The steps below walk through these states.
    EXPECT_FALSE(row->Box_KeepIcon->isEnabled());
    EXPECT_FALSE(row->BTN_ChangeIcon->isEnabled());
    EXPECT_TRUE(row->Box_Associate->text().contains("Lorvin"));
    row->Box_Associate->setChecked(true);
    EXPECT_TRUE(row->Box_KeepIcon->isEnabled());
    EXPECT_TRUE(row->BTN_ChangeIcon->isEnabled());
    row->Box_KeepIcon->setChecked(true);
    EXPECT_FALSE(row->BTN_ChangeIcon->isEnabled());
    // Unticked again before accepting, so that this test associates nothing.
    row->Box_Associate->setChecked(false);

    // An unchecked row still hands its masks to the file-type table.
    page->Frame("SQL")->FormatList->setText("  *.sql;*.ddl;  ");
    page->Frame("SQL")->DescriptionList->setText("SQL Skripte");
    d->Btn_AcceptClick();
    // Accepting trims the outer spaces but keeps the closing semicolon, both in the row and in the
    // table.
    EXPECT_EQ(page->Frame("SQL")->FormatList->text(), "*.sql;*.ddl;");
    EXPECT_EQ(GetFileTypeRawMasks("SQL"), "*.sql;*.ddl;");
    EXPECT_EQ(GetFileTypeDescription("SQL"), "SQL Skripte");
    // The file-type table is shared by the program, so the changed SQL entry is put back for later
    // tests.
    InitDefaultFileTypes();
}

// Ticking a row associates its types; the page shows it ticked next time; unticking gives the types
// back to the program that had them before. Masks that cannot be associated are named.
TEST_F(OptionPagesUi, UntickingAnAssociationRestoresThePreviousDefault) {
    // All paths lie below the test's root, which keeps the desktop's real associations out of the
    // test.
    TXdgTree tree;
    tree.dataHome = root + "/xdg/data";
    tree.configHome = root + "/xdg/config";
    tree.recordFile = root + "/xdg/Associations.ini";
    QDir().mkpath(tree.dataHome + "/applications");
    QDir().mkpath(tree.configHome);
    const QString apps = tree.configHome + "/mimeapps.list";
    {
        // The inner block closes the file, so its contents are on disk before the dialog reads
        // them. They give CSS a previous owner to return to.
        QFile f(apps);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("[Default Applications]\ntext/css=other-editor.desktop\n");
    }
    // The hook is set on a first opening and used from the next one on, so the loop counts on the
    // dialog object being reused. Rejecting makes sure nothing is applied before the hook is in
    // place.
    TDlgOptions* d = open();
    d->AssociationTree = [tree] { return tree; };
    d->reject();
    settle();

    // The steps build on each other and must stay in this order: what one accepts is what the next
    // one finds. CSS shows unticked, ticked, ticked and unticked as the dialog opens.
    struct Step {
        const char* what;
        bool tickCss;
        const char* otherMasks; // the "Other" row ticked with these masks, or not ticked
        bool shownTicked;       // how the CSS row shows when the dialog opens
        bool associated;
        int boxes;
    } steps[] = {
        {"tick", true, nullptr, false, true, 0},
        {"kept", true, nullptr, true, true, 0},
        {"untick", false, nullptr, true, false, 0},
        {"a mask that cannot be associated", false, "*.*;*.lvx;", false, false, 1},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        boxes.clear();
        d = open();
        TAssFrame* css = d->AssociationPage()->Frame("CSS");
        TAssFrame* other = d->AssociationPage()->Frame("Other");
        ASSERT_TRUE(css && other);
        EXPECT_EQ(css->Box_Associate->isChecked(), s.shownTicked);
        css->Box_Associate->setChecked(s.tickCss);
        if (s.otherMasks) {
            other->FormatList->setText(s.otherMasks);
            other->Box_Associate->setChecked(true);
        }
        d->findChild<QPushButton*>("Btn_Accept")->click();
        settle();
        // The association and the old entry exclude each other: while css is ours the other-editor
        // line is gone, and after unticking it is back in mimeapps.list.
        EXPECT_EQ(IsAssociatedWithUs(tree, "css"), s.associated);
        QFile f(apps);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray list = f.readAll();
        EXPECT_EQ(list.contains("text/css=other-editor.desktop"), !s.associated) << list.toStdString();
        // Stops here on a wrong count, because boxes[0] is read next. In the last step "*.*"
        // cannot be associated and must be named in the single box.
        ASSERT_EQ(boxes.size(), s.boxes);
        if (s.boxes) {
            EXPECT_TRUE(boxes[0].text.contains("*.*")) << boxes[0].text.toStdString();
        }
    }
    // The last step changed the masks of the "Other" row, so the shared table gets its defaults
    // back.
    InitDefaultFileTypes();
}
