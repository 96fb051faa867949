/*
 * Exercises the data module that holds the highlighters, the completion proposals, the PHP
 * variable scanner, the numbers of untitled documents and the spell checker. The fixture points
 * the global AppDir and AppName at a test folder, and each test then builds its module with
 * make(), after any list files have been removed. Scan results travel from the scanner into the
 * PHP proposal, either handed in directly or produced from a live editor, where the test waits for
 * them. Dialogs are replaced by callbacks, so nothing waits for a user.
 */
#include "mainwindow/ui/DMLorvin.h"

#include "mainwindow/AppGlobals.h"
#include "mainwindow/ErrorLog.h"
#include "mainwindow/Messages.h"
#include "platform/syn/SynAttributes.h"
#include "platform/syn/SynCompletionProposal.h"
#include "platform/syn/ui/SynHighlighters.h"
#include "platform/syn/ui/lvMemo.h"
#include "qfUnits/qfCodec.h"

#include "TestEnv.h"
#include "WaitFor.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTabWidget>
#include <QThread>
#include <gtest/gtest.h>

#include <memory>

namespace {

// A program folder of our own with the shipped lists copied in, so a test can take one away and the
// error log lands in a folder of the test.
class DataModule : public ::testing::Test {
protected:
    // The globals are changed before a module exists, because it looks for its lists and writes
    // its error log below AppDir. The module is not built here, so that a test can still change
    // the folder.
    void SetUp() override {
        savedAppDir = AppDir;
        savedAppName = AppName;
        AppDir = TestEnv::tempDir();
        AppName = "Lorvin";
        QDir().mkpath(AppDir + "/Data");
        const QDir shipped(TestEnv::sourceDir() + "/data/Data");
        for (const QString& f : shipped.entryList({"*_ItemsList.dat", "*_InsertList.dat"}, QDir::Files))
            QFile::copy(shipped.filePath(f), AppDir + "/Data/" + f);
    }
    void TearDown() override {
        // The module goes first, while AppDir and AppName still hold the values it was built with.
        dm.reset();
        AppDir = savedAppDir;
        AppName = savedAppName;
    }
    // The fixture owns the module. A second call destroys the earlier one, so references from the
    // first call must not be used afterwards.
    TDMLorvin& make() {
        dm = std::make_unique<TDMLorvin>();
        return *dm;
    }
    QString savedAppDir, savedAppName;
    std::unique_ptr<TDMLorvin> dm;
};

} // namespace

TEST_F(DataModule, ComponentsByNameWithoutCase) {
    TDMLorvin& d = make();
    for (const char* n :
         {"synphpsyn", "SYNHTMLSYN", "SynPHPSyn_OLD", "SynComPropPas", "syncompropjs", "SynXMLSyn"})
        EXPECT_NE(d.FindComponent(n), nullptr) << n;
    EXPECT_EQ(d.FindComponent("SynNothingSyn"), nullptr);
    // The index is passed by reference and may be changed: 11 is valid, while 20 gives null and
    // sets the variable to 0.
    int i = 11;
    EXPECT_EQ(d.HighlighterComponent(i)->componentName(), "SynPHP2Syn");
    i = 20;
    EXPECT_EQ(d.HighlighterComponent(i), nullptr);
    EXPECT_EQ(i, 0);
    EXPECT_EQ(d.Highlighters().size(), 18);

    TlvMemo memo;
    memo.setText("<?php $x = 1; ?>");
    EXPECT_TRUE(d.ApplyHighlighter(&memo, 10));
    // Offset 6 is the '$', as "<?php " takes the offsets 0 to 5.
    EXPECT_EQ(SynAttributeAt(&memo, 6).name, "Variable");
}

TEST_F(DataModule, CompletionListsLoadAndMissingOnesAreLogged) {
    // Both files go before make(), and the error count is reset in between, so the count below
    // covers just this module's loading.
    QFile::remove(AppDir + "/Data/pas_InsertList.dat");
    QFile::remove(AppDir + "/Data/xsl_ItemsList.dat");
    ResetErrorCount();
    TDMLorvin& d = make();
    struct Row {
        const char* name;
        int width;
        const char* triggers;
    };
    for (const Row& r : {Row{"SynComPropCSS", 262, "."}, Row{"SynComPropPHP", 320, ".($"},
                         Row{"SynComPropHTML", 262, "<"}, Row{"SynComPropJS", 360, ".("}}) {
        const TSynCompletionProposal* p = d.Proposal(r.name);
        ASSERT_NE(p, nullptr) << r.name;
        EXPECT_GT(p->ItemList.size(), 50) << r.name;
        // An item and its insert text belong together by index, so complete lists must have the
        // same length.
        EXPECT_EQ(p->ItemList.size(), p->InsertList.size()) << r.name;
        EXPECT_EQ(p->Width, r.width);
        EXPECT_EQ(p->TriggerChars, r.triggers);
        // The value without any settings applied; it is not the 200 that an unreadable setting
        // falls back to.
        EXPECT_EQ(p->TimerInterval, 125);
    }
    // Windows-1252 caret markers arrive as "»«".
    const TSynCompletionProposal* html = d.Proposal("SynComPropHTML");
    EXPECT_TRUE(html->InsertList.contains(QString::fromUtf8("<a href=\"»«\">|</a>")));
    EXPECT_TRUE(d.Proposal("SynComPropJS")->InsertList.contains("if () {\\}"));
    // The missing list: an empty list, an entry in the error log, and the rest of the module works.
    const TSynCompletionProposal* pas = d.Proposal("SynComPropPas");
    EXPECT_GT(pas->ItemList.size(), 50);
    EXPECT_TRUE(pas->InsertList.isEmpty());
    EXPECT_TRUE(d.Proposal("SynComPropXSL")->ItemList.isEmpty());
    // The triggers do not depend on the list files, and of this proposal's two lists just the
    // missing one is empty.
    EXPECT_EQ(d.Proposal("SynComPropXSL")->TriggerChars, "<>");
    EXPECT_GT(d.Proposal("SynComPropXSL")->InsertList.size(), 50);
    // Both missing files in one log entry.
    EXPECT_EQ(ErrorCount(), 1);
    QString log;
    ASSERT_TRUE(qfCodec::readTextFile(AppDir + "/Errors.log", log));
    EXPECT_TRUE(log.contains("pas_InsertList.dat")) << log.toStdString();
    EXPECT_TRUE(log.contains("xsl_ItemsList.dat")) << log.toStdString();
    // Without an error pointer the failure goes to the error log, which raises the count to 2.
    EXPECT_TRUE(TDMLorvin::LoadCompletionList(AppDir + "/Data/none.dat").isEmpty());
    EXPECT_EQ(ErrorCount(), 2);
    EXPECT_EQ(d.BasePHPItems(), d.Proposal("SynComPropPHP")->ItemList);
}

TEST_F(DataModule, ScanResultsMergeIntoThePhpListOnlyWhenChanged) {
    TDMLorvin& d = make();
    TSynCompletionProposal* php = d.Proposal("SynComPropPHP");
    // Copies taken before the first merge, to show later that the shipped entries follow the
    // variables unchanged.
    const QStringList baseItems = php->ItemList, baseInserts = php->InsertList;
    int changes = 0;
    QObject::connect(php, &TSynCompletionProposal::ListsChanged, [&] { ++changes; });

    d.ScannerFinished({}); // an empty document: the base lists alone, untouched
    EXPECT_EQ(changes, 0);
    d.ScannerFinished({{"$ab", 2}, {"$this", 1}});
    EXPECT_EQ(changes, 1);
    // Variables go in front in the order given. The item list carries them with style and colour
    // commands, the insert list as bare names, and both grow by the same number of entries.
    EXPECT_EQ(php->ItemList.mid(0, 2),
              QStringList({"\\style{+B}\\color{clGreen}$ab", "\\style{+B}\\color{clGreen}$this"}));
    EXPECT_EQ(php->ItemList.mid(2), baseItems);
    EXPECT_EQ(php->InsertList, QStringList({"$ab", "$this"}) + baseInserts);
    d.ScannerFinished({{"$ab", 5}, {"$this", 1}}); // same variables, other counts: nothing to do
    EXPECT_EQ(changes, 1);

    // The real thread on a real editor: the document's variables arrive in the list.
    TlvMemo memo;
    memo.setText("<html><?php $first = 1; echo \"$second\"; $a; ?></html>");
    d.ScanEditor(&memo);
    // The scan runs in its own thread, so the result is waited for. "$second" is found although it
    // stands inside a string, while "$a" is not reported.
    ASSERT_TRUE(waitFor([&] { return d.LastScanResult() == QStringList({"$first", "$second"}); }));
    EXPECT_EQ(php->InsertList.mid(0, 2), QStringList({"$first", "$second"}));
    // Closing the list asks for a new pass; with scanning off it does not.
    memo.setText("<?php $third; ?>");
    // Calls the close handler by hand, in place of a pop-up that really closes.
    php->OnClose(php);
    ASSERT_TRUE(waitFor([&] { return d.LastScanResult() == QStringList({"$third"}); }));
    d.ScanPHP = false;
    memo.setText("<?php $fourth; ?>");
    php->OnClose(php);
    // Gives a scan started by mistake time to finish, and processEvents lets its result arrive
    // before the check.
    QThread::msleep(100);
    QApplication::processEvents();
    EXPECT_EQ(d.LastScanResult(), QStringList({"$third"}));
}

TEST_F(DataModule, EditsDuringThePiecewiseCopyAreInTheScannedText) {
    TDMLorvin& d = make();
    // A text of many pieces, so the copy is still under way when the edits come.
    QByteArray page;
    // 12,000 lines of 21 bytes and 48,000 of 22 make about 1.3 MB, or some 20 pieces of 64 KB. The
    // names repeat after 50, which keeps the result short.
    for (int i = 0; i < 60000; ++i)
        page += "<?php $var" + QByteArray::number(i % 50) + " = 1; ?>\r\n";
    page += "<?php $gone; ?>\r\n";
    TlvMemo memo;
    memo.loadEditorUtf8(page);
    // Set before the scan starts, since the number of pieces decides whether the copy is still
    // going on below.
    d.Scanner()->SetPieceSize(64 * 1024);
    d.ScanEditor(&memo);
    // If the copy were already complete, the edits below would not test anything, so the test
    // stops here.
    ASSERT_TRUE(d.Scanner()->Copying());
    // Typed into the part already copied, into the part still to come, and a variable deleted.
    memo.insertAt("<?php $early; ?>", 0, 0);
    // The text ends with a line break, so the last line is empty and lineCount() - 2 is the line
    // with "$gone".
    memo.insertAt("<?php $late; ?>", memo.lineCount() - 2, 0);
    // Looked up after both insertions, which move it. The search runs in UTF-8 bytes because
    // SCI_DELETERANGE takes a byte position and length; "$gone" is 5 bytes.
    const long gone = long(memo.utf8Text().indexOf("$gone"));
    ASSERT_GT(gone, 0);
    memo.SendScintilla(QsciScintillaBase::SCI_DELETERANGE, static_cast<unsigned long>(gone), 5l);
    QStringList expected;
    // The expected list comes from scanning the final text in one go. The check below it makes
    // sure that this list really reflects the three edits.
    for (const TScanResult& r : TSynScannerThread::ScanText(memo.utf8Text(), 2))
        expected << r.text;
    ASSERT_TRUE(expected.contains("$early") && expected.contains("$late") && !expected.contains("$gone"));
    ASSERT_TRUE(waitFor([&] { return d.LastScanResult() == expected; }, 20000))
        << d.LastScanResult().join(' ').toStdString();
    EXPECT_FALSE(d.Scanner()->Copying());
}

TEST_F(DataModule, UntitledNamesShareOnePool) {
    TDMLorvin& d = make();
    QWidget window1, window3;
    auto* m1 = new TlvMemo(&window1);
    auto* m3 = new TlvMemo(&window3);
    TlvMemo console;
    d.NameMemo(m1, "", true);
    QString consoleName;
    // The console brings its own base word but draws from the same numbers, so it becomes 2 and
    // the next document 3.
    d.NameUntitledMemo(&console, "Konsolenanwendung", consoleName);
    d.NameMemo(m3, "", true);
    EXPECT_EQ(m1->InfoSet().FileName(), "Unbenannt1");
    EXPECT_EQ(window1.windowTitle(), "Unbenannt1");
    EXPECT_EQ(consoleName, "Konsolenanwendung2");
    EXPECT_EQ(console.InfoSet().UntitledIdx(), 2);
    EXPECT_EQ(m3->InfoSet().FileName(), "Unbenannt3");
    EXPECT_EQ(window3.windowTitle(), "Unbenannt3");

    // Saving under a name releases the number; the next untitled document takes it.
    d.ReleaseUntitledNumber(&console);
    EXPECT_EQ(console.InfoSet().UntitledIdx(), -1);
    d.ReleaseUntitledNumber(&console); // twice: -1 is ignored
    d.ReleaseUntitledNumber(nullptr);
    d.NameMemo(nullptr, "", true);
    TlvMemo next;
    d.NameMemo(&next, "", false);
    // The freed 2 is taken again although 3 is still in use, so the pool hands out the lowest free
    // number instead of counting on.
    EXPECT_EQ(next.InfoSet().FileName(), "Unbenannt2");

    // A named file shows its name without the folder; on a tab page the tab gets it.
    QTabWidget project;
    auto* page = new QWidget;
    auto* onTab = new TlvMemo(page);
    // The page must be in the tab widget before naming, because the tab is found through the
    // editor's parents. The window around the tabs keeps its title.
    project.addTab(page, "old");
    project.setWindowTitle("Projekt");
    d.NameMemo(onTab, "/home/user/site/index.php", true);
    EXPECT_EQ(onTab->InfoSet().FileName(), "/home/user/site/index.php");
    EXPECT_EQ(project.tabText(0), "index.php");
    EXPECT_EQ(project.windowTitle(), "Projekt");
    EXPECT_EQ(onTab->InfoSet().UntitledIdx(), -1);

    // In the main window's MDI area the document form is named, not the main window.
    QWidget mainWindow;
    mainWindow.setWindowTitle("Lorvin");
    auto* area = new QMdiArea(&mainWindow);
    auto* form = new QWidget;
    auto* inForm = new TlvMemo(form);
    QMdiSubWindow* sub = area->addSubWindow(form);
    d.NameMemo(inForm, "/srv/www/style.css", true);
    EXPECT_EQ(form->windowTitle(), "style.css");
    // The sub-window takes its title from the form inside it.
    EXPECT_EQ(sub->windowTitle(), "style.css");
    EXPECT_EQ(mainWindow.windowTitle(), "Lorvin");
}

TEST_F(DataModule, SpellCheckerOnTheSystemDictionaries) {
    TDMLorvin& d = make();
    TSpellChecker& sc = d.SpellChecker();
    EXPECT_TRUE(sc.Check("anything")); // no dictionary: nothing is flagged
    EXPECT_FALSE(sc.OpenLanguage({AppDir}, "xx_XX"));
    // Without the English dictionary the rest of the test is skipped, including the checks further
    // down.
    if (!sc.OpenLanguage({"/usr/share/hunspell"}, "en_US"))
        GTEST_SKIP() << "hunspell-en-us is not installed";
    EXPECT_EQ(sc.DictionaryName(), "en_US");
    EXPECT_TRUE(sc.Check("hello"));
    EXPECT_FALSE(sc.Check("helo"));
    EXPECT_TRUE(sc.Suggest("helo").contains("hello"));
    sc.AddWord("Lorvin");
    EXPECT_TRUE(sc.Check("Lorvin"));
    if (sc.OpenLanguage({"/usr/share/hunspell"}, "de_DE")) {
        EXPECT_TRUE(sc.Check(QString::fromUtf8("Straße")));
        EXPECT_TRUE(sc.Check(QString::fromUtf8("Rechtschreibprüfung")));
        // A word the English dictionary knew is now wrong, so opening a language replaces the
        // previous dictionary.
        EXPECT_FALSE(sc.Check("hello"));
        EXPECT_FALSE(sc.Check(QString::fromUtf8("Пример"))); // not even in the dictionary's code page
        // A word read with its full stop is replaced by suggestions that keep it.
        for (const QString& word :
             {QStringLiteral("Fehlren."), QStringLiteral("Aamzon."), QStringLiteral("Hasu")}) {
            const QStringList s = sc.Suggest(word);
            EXPECT_FALSE(s.isEmpty()) << word.toStdString();
            // Compared in both directions: "Fehlren." must keep its full stop, and "Hasu" must not
            // gain one.
            for (const QString& suggestion : s)
                EXPECT_EQ(suggestion.endsWith('.'), word.endsWith('.'))
                    << word.toStdString() << " -> " << suggestion.toStdString();
        }
    }
    // A single letter and a word with a digit are not checked at all.
    EXPECT_FALSE(sc.ShouldCheck("a"));
    EXPECT_FALSE(sc.ShouldCheck("abc1"));
    EXPECT_TRUE(sc.ShouldCheck("abc"));
    EXPECT_TRUE(TSpellChecker::IsWordChar('\'') && TSpellChecker::IsWordChar(QChar(0xB4)) &&
                !TSpellChecker::IsWordChar('-'));
    EXPECT_EQ(sc.CheckAttributes, QStringList({"Comment", "Text", "String", "Documentation"}));
}

TEST_F(DataModule, SpellPromptAnswersMapToActions) {
    TDMLorvin& d = make();
    int answer = 0;
    // Stands in for the dialog. It fills in a correction whatever the answer is, so the loop can
    // show when that text is passed on.
    d.SpellPrompt = [&](const QString&, const QStringList&, QString& corrected) {
        corrected = "right";
        return answer;
    };
    // 42 is no known answer and counts as skipping the word, like saIgnore.
    const std::pair<int, int> table[] = {
        {TDMLorvin::saChange, TSpellChecker::saCorrect},    {TDMLorvin::saIgnore, TSpellChecker::saSkip},
        {TDMLorvin::saIgnoreAll, TSpellChecker::saSkipAll}, {TDMLorvin::saAdd, TSpellChecker::saAdd},
        {TDMLorvin::saAbort, TSpellChecker::saAbort},       {42, TSpellChecker::saSkip}};
    for (const auto& [a, action] : table) {
        answer = a;
        QString corrected;
        EXPECT_EQ(d.SpellChecker().OnCheckWord("wrnog", {"wrong"}, corrected), action) << a;
        // The correction reaches the caller for saChange alone; for the other answers it stays
        // empty.
        EXPECT_EQ(corrected, a == TDMLorvin::saChange ? "right" : "");
    }
    QString text, caption;
    unsigned flags = 0;
    // The provider refers to local variables, so the old one is put back right after OnDone().
    auto old = SetMessageBoxProvider([&](const QString& t, const QString& c, unsigned f) {
        text = t;
        caption = c;
        flags = f;
        return int(IDOK);
    });
    d.SpellChecker().OnDone();
    SetMessageBoxProvider(old);
    EXPECT_EQ(text, QString::fromUtf8("Die Rechtschreibprüfung ist abgeschlossen."));
    EXPECT_EQ(caption, "Lorvin - Spell Check");
    // The flags also carry the buttons, so the mask picks out the icon before comparing.
    EXPECT_EQ(flags & mb::IconMask, mb::ICONINFORMATION);
}
