#include "DocumentUi.h"
#include "platform/syn/ui/lvMemo.h"
#include "tools/ui/uDlgHtmlTidy.h"
#include "tools/ui/uPropFrame.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProcess>
#include <QProcessEnvironment>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTreeWidget>

#include "WaitFor.h"
#include "qfUnits/qfCodec.h"

namespace {

using MainWindowUi::topLevel;

class HtmlTidyUi : public DocumentUi {
protected:
    TlvMemo* newEditor(const QString& text) {
        EXPECT_TRUE(MainForm->NewUntitledEditor());
        TlvMemo* memo = MainForm->ActiveSynMemo();
        memo->setText(text);
        memo->SendScintilla(QsciScintillaBase::SCI_EMPTYUNDOBUFFER);
        settle();
        return memo;
    }
    TDlgHtmlTidy* open() {
        MainForm->Host().Action("extra_HTML_Format")->trigger();
        settle();
        return topLevel<TDlgHtmlTidy>();
    }
    static QString messy() {
        return QString::fromUtf8(
            TestFiles::Bytes::readFile(TestEnv::sourceDir() + "/tests/data/tidy/messy.html"));
    }
};

} // namespace

// The report's place and level columns are as wide as their texts, also for places far down a page
// ("12003:107"; the column was as wide as "99:9").
TEST_F(HtmlTidyUi, ReportColumnsShowTheirTextsWhole) {
    QString page = "<!DOCTYPE html>\n<html><head><title>t</title></head><body>\n";
    for (int i = 0; i < 12000; ++i)
        page += "<div>Zeile</div>\n";
    page += QString(100, ' ') + "<p></p><ul><li>a<li>b</ul>\n</body></html>\n";
    newEditor(page);
    TDlgHtmlTidy* d = open();
    ASSERT_TRUE(d);
    if (!d->LibraryLoaded())
        GTEST_SKIP() << "libtidy not installed: " << d->LibraryError().toStdString();
    d->BtnAnalyse->click();
    settle();
    ASSERT_GT(d->ListView->topLevelItemCount(), 0);
    bool late = false;
    for (int i = 0; i < d->ListView->topLevelItemCount(); ++i)
        late = late || d->ListView->topLevelItem(i)->text(0).section(':', 0, 0).toInt() > 9999;
    ASSERT_TRUE(late) << "no message beyond line 9999";
    const QFontMetrics fm(d->ListView->font());
    for (int i = 0; i < d->ListView->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = d->ListView->topLevelItem(i);
        const QRect place = d->ListView->visualItemRect(item);
        const int iconAndMargins = d->ListView->iconSize().width() + 16;
        EXPECT_LE(fm.horizontalAdvance(item->text(0)) + iconAndMargins, d->ListView->columnWidth(0))
            << item->text(0).toStdString() << " at " << place.y();
        EXPECT_LE(fm.horizontalAdvance(item->text(1)) + 8, d->ListView->columnWidth(1))
            << item->text(1).toStdString();
    }
}

TEST_F(HtmlTidyUi, TidyIsOneUndoStepAndAnalyseListsTheMessages) {
    TlvMemo* memo = newEditor(messy());
    TDlgHtmlTidy* d = open();
    ASSERT_TRUE(d);
    if (!d->LibraryLoaded())
        GTEST_SKIP() << "libtidy not installed: " << d->LibraryError().toStdString();
    EXPECT_TRUE(d->isVisible());
    EXPECT_FALSE(d->isModal());
    EXPECT_EQ(d->ConfigBox->currentIndex(), 2) << "the optimised configuration at first";
    ASSERT_TRUE(d->BtnTidy->isEnabled());

    d->ConfigBox->setCurrentIndex(1);
    d->BtnAnalyse->click();
    EXPECT_EQ(d->PageControl->currentWidget(), d->ListView);
    // The warnings of the tidy command (tidy -q -e), plus the library's information rows.
    int warnings = 0;
    for (int i = 0; i < d->ListView->topLevelItemCount(); ++i)
        warnings += d->ListView->topLevelItem(i)->text(1) == "Warning";
    EXPECT_EQ(warnings, 7);
    EXPECT_EQ(d->ListView->topLevelItem(0)->text(0), "1:1");
    EXPECT_EQ(d->ListView->topLevelItem(0)->text(1), "Warning");
    EXPECT_EQ(d->ListView->topLevelItem(0)->text(2), "Missing <!DOCTYPE> declaration");
    EXPECT_TRUE(d->InfoMemo->toPlainText().contains("Warnings: 7"));
    EXPECT_EQ(undoSteps(memo), 0) << "Analyse leaves the text alone";

    // A double click puts the caret on the message's place.
    d->ListView->setCurrentItem(d->ListView->topLevelItem(1));
    emit d->ListView->itemDoubleClicked(d->ListView->topLevelItem(1), 0);
    EXPECT_EQ(memo->caretLine(), 4);
    EXPECT_EQ(memo->caretColumn(), 18);

    d->BtnTidy->click();
    QProcess tidy;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("HTML_TIDY", "/dev/null");
    tidy.setProcessEnvironment(env);
    tidy.start("tidy", {"-q", TestEnv::sourceDir() + "/tests/data/tidy/messy.html"});
    if (tidy.waitForFinished(60000) && tidy.exitStatus() == QProcess::NormalExit) {
        EXPECT_EQ(memo->text(), QString::fromUtf8(tidy.readAllStandardOutput()).replace("\n", "\r\n"));
    }
    const QString tidied = memo->text();
    EXPECT_EQ(undoSteps(memo), 1);
    EXPECT_EQ(memo->text(), messy().replace("\n", "\r\n"));
    memo->redo();
    memo->SendScintilla(QsciScintillaBase::SCI_EMPTYUNDOBUFFER);
    d->BtnTidy->click(); // already tidy: no change, no undo step
    EXPECT_EQ(memo->text(), tidied);
    EXPECT_EQ(undoSteps(memo), 0);

    // A document the library produces nothing for stays as it is.
    memo->setText("<p><foo>x</foo>");
    memo->SendScintilla(QsciScintillaBase::SCI_EMPTYUNDOBUFFER);
    d->BtnTidy->click();
    EXPECT_EQ(memo->text(), "<p><foo>x</foo>");
    EXPECT_EQ(undoSteps(memo), 0);
    EXPECT_TRUE(d->InfoMemo->toPlainText().contains("keine Ausgabe")) << d->InfoMemo->toPlainText();
    EXPECT_TRUE(d->InfoMemo->toPlainText().contains("General Errors: 1"));

    // No editor: both buttons off; the next editor turns them on.
    d->SetEditor(nullptr);
    EXPECT_FALSE(d->BtnTidy->isEnabled());
    newEditor("<p>");
    settle();
    EXPECT_TRUE(d->BtnTidy->isEnabled());
}

TEST_F(HtmlTidyUi, ConfigurationFilesAndTheCustomChoice) {
    newEditor("<p>x");
    TDlgHtmlTidy* d = open();
    ASSERT_TRUE(d);
    // A row changed by the user switches to the custom choice; one set by a load does not.
    TPropFrame* wrap = d->Row("wrap");
    ASSERT_TRUE(wrap);
    wrap->prop_Int->setValue(100);
    EXPECT_EQ(d->ConfigBox->currentIndex(), 0);

    const QString saved = root + "/mine.cfg";
    choosers->saveAnswers << saved;
    d->BtnCfgSave->click();
    ASSERT_TRUE(QFile::exists(saved));
    EXPECT_EQ(d->ConfigBox->currentIndex(), 3);
    EXPECT_EQ(d->ConfigBox->itemText(3), "mine");
    EXPECT_TRUE(QString::fromLatin1(bytesOf(saved)).contains("// PrettyPrint\r\nwrap: 100\r\n"));

    // A run with the custom choice writes the temporary file but keeps the user's configuration.
    wrap->prop_Int->setValue(50);
    EXPECT_EQ(d->ConfigBox->currentIndex(), 0);
    d->BtnAnalyse->click();
    if (d->LibraryLoaded()) {
        EXPECT_TRUE(QString::fromLatin1(bytesOf(d->TempConfigPath())).contains("wrap: 50"));
    }
    d->ConfigBox->setCurrentIndex(3);
    emit d->ConfigBox->activated(3);
    EXPECT_EQ(wrap->prop_Int->value(), 100);
    EXPECT_EQ(d->ConfigBox->currentIndex(), 3);
    emit d->ConfigBox->activated(1);
    EXPECT_EQ(wrap->GetValueText(), wrap->GetDefaultText()) << "the defaults again";

    // A failed save is reported.
    choosers->saveAnswers << root + "/mine.cfg/inside.cfg";
    d->BtnCfgSave->click();
    ASSERT_FALSE(boxes.isEmpty());
    EXPECT_TRUE(boxes.last().text.startsWith("Die Konfiguration konnte nicht gespeichert werden"))
        << boxes.last().text;

    // Closing with the custom choice asks; No shows the defaults.
    boxes.clear();
    wrap->prop_Int->setValue(70);
    answers << IDNO;
    d->close();
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes[0].text.startsWith("Die Einstellungen wurden geändert."));
    EXPECT_EQ(d->ConfigBox->currentIndex(), 1);

    // Loading a user file sets the rows.
    d->LoadUserConfig(saved);
    EXPECT_EQ(wrap->prop_Int->value(), 100);
    EXPECT_EQ(d->ConfigBox->currentIndex(), 3);
}

TEST_F(HtmlTidyUi, WithoutTheLibraryAnalyseAndTidyAreOffWithTheReason) {
    SettingsStore->WriteString("HTMLTidy", "Library", root + "/missing/libtidy.so");
    newEditor("<p>x");
    TDlgHtmlTidy* d = open();
    ASSERT_TRUE(d);
    EXPECT_FALSE(d->LibraryLoaded());
    EXPECT_FALSE(d->BtnAnalyse->isEnabled());
    EXPECT_FALSE(d->BtnTidy->isEnabled());
    EXPECT_TRUE(d->LibraryInfo->isVisible());
    EXPECT_TRUE(d->LibraryInfo->text().contains("missing/libtidy.so"));
    // The options and files still work.
    choosers->saveAnswers << root + "/x.cfg";
    d->BtnCfgSave->click();
    EXPECT_TRUE(QFile::exists(root + "/x.cfg"));
}

// The page's own encoding: what Windows-1252 cannot hold comes back as a numeric reference, never as
// a character the next save could not write; UTF-8 pages get the character.
TEST_F(HtmlTidyUi, TidyKeepsTheDocumentsEncoding) {
    const struct {
        qfCodec::TTextEncoding encoding;
        const char* in;
        const char* expected;    // in the output
        const char* notExpected; // never in the output
    } cases[] = {
        {qfCodec::TTextEncoding::Windows1252, "<p>a &rarr; b \xE2\x82\xAC \xC3\xA4</p>", "&#8594;",
         "\xE2\x86\x92"},
        {qfCodec::TTextEncoding::Windows1252, "<p>\xE2\x98\x83 snow</p>", "&#9731;", "\xE2\x98\x83"},
        {qfCodec::TTextEncoding::Utf8, "<p>a &rarr; b</p>", "\xE2\x86\x92", "&#8594;"},
    };
    for (const auto& c : cases) {
        TlvMemo* memo = newEditor(QString::fromUtf8(c.in));
        memo->InfoSet().SetEncoding(c.encoding);
        TDlgHtmlTidy* d = open();
        ASSERT_TRUE(d);
        if (!d->LibraryLoaded())
            GTEST_SKIP() << "libtidy not installed";
        d->ConfigBox->setCurrentIndex(1);
        d->BtnTidy->click();
        const QString out = memo->text();
        EXPECT_TRUE(out.contains(QString::fromUtf8(c.expected))) << c.in << " -> " << out.toStdString();
        EXPECT_FALSE(out.contains(QString::fromUtf8(c.notExpected))) << c.in << " -> " << out.toStdString();
        if (c.encoding == qfCodec::TTextEncoding::Windows1252) {
            EXPECT_TRUE(qfCodec::canEncode(out)) << out.toStdString();
        }
    }
}

// A tidy message's column counts a tab as reaching the next tab stop; the caret lands on the
// character meant.
TEST(HtmlTidyColumns, TabsCountToTheNextTabStop) {
    const struct {
        const char* line;
        int column, tabSize, character;
    } cases[] = {
        {"<p>x", 4, 8, 4},  {"\t<b>", 9, 8, 2},   {"\t\t<b>", 17, 8, 3}, {"ab\t<i>", 9, 8, 4},
        {"\t<b>", 5, 4, 2}, {"  \t x", 10, 8, 5}, {"abc", 9, 8, 4},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TidyColumnToCharacter(QString::fromUtf8(c.line), c.column, c.tabSize), c.character)
            << c.line << " col " << c.column;
}

// Configuration errors of a loaded file are listed with their text; a large page is worked on in the
// background with a busy bar and Stop, the window answering meanwhile.
TEST_F(HtmlTidyUi, ConfigErrorsListedAndLargePagesInTheBackground) {
    TlvMemo* memo = newEditor("<p>x");
    TDlgHtmlTidy* d = open();
    ASSERT_TRUE(d);
    if (!d->LibraryLoaded())
        GTEST_SKIP() << "libtidy not installed";
    const QString cfg = root + "/bad.cfg";
    TestFiles::Bytes::writeFile(cfg, "no-such-option: yes\nindent: sideways\n");
    d->LoadUserConfig(cfg);
    d->BtnAnalyse->click();
    QStringList config;
    for (int i = 0; i < d->ListView->topLevelItemCount(); ++i)
        if (d->ListView->topLevelItem(i)->text(1) == "Configuration")
            config << d->ListView->topLevelItem(i)->text(2);
    EXPECT_TRUE(config.join("\n").contains("no-such-option")) << config.join("\n").toStdString();
    EXPECT_TRUE(config.join("\n").contains("indent")) << config.join("\n").toStdString();

    d->ConfigBox->setCurrentIndex(1);
    QString page = "<html><head><title>t</title></head><body>\n";
    while (page.size() < TDlgHtmlTidy::BackgroundSize + 1000)
        page += "<p>Zeile <b>fett<i>kursiv</b></i>\n";
    memo->setText(page + "</body></html>\n");
    d->BtnAnalyse->click();
    EXPECT_TRUE(d->Busy());
    EXPECT_FALSE(d->Progress->isHidden());
    EXPECT_TRUE(d->BtnStop->isEnabled());
    EXPECT_FALSE(d->BtnTidy->isEnabled());
    ASSERT_TRUE(waitFor([&] { return !d->Busy(); }, 120000));
    EXPECT_TRUE(d->Progress->isHidden());
    EXPECT_GT(d->ListView->topLevelItemCount(), 100);

    // Stop: the result of the run is dropped, the dialog works again at once.
    d->BtnTidy->click();
    ASSERT_TRUE(d->Busy());
    d->BtnStop->click();
    EXPECT_FALSE(d->Busy());
    EXPECT_TRUE(d->BtnTidy->isEnabled());
    const QString before = memo->text();
    settle();
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 3000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_EQ(memo->text(), before) << "a stopped run changes nothing";
}

// A double click on a message of a tab-indented line puts the caret on the character tidy means.
TEST_F(HtmlTidyUi, DoubleClickLandsOnTheColumnInTabIndentedLines) {
    TlvMemo* memo =
        newEditor("<!DOCTYPE html>\n<html><head><title>t</title></head><body>\n\t\t<p>x<foo>y</foo></p>\n"
                  "</body></html>\n");
    TDlgHtmlTidy* d = open();
    ASSERT_TRUE(d);
    if (!d->LibraryLoaded())
        GTEST_SKIP() << "libtidy not installed";
    d->ConfigBox->setCurrentIndex(1);
    d->BtnAnalyse->click();
    QTreeWidgetItem* foo = nullptr;
    for (int i = 0; i < d->ListView->topLevelItemCount() && !foo; ++i)
        if (d->ListView->topLevelItem(i)->text(2).contains("<foo> is not recognized"))
            foo = d->ListView->topLevelItem(i);
    ASSERT_TRUE(foo);
    EXPECT_EQ(foo->text(0), "3:21") << "tidy's own column";
    d->ListView->setCurrentItem(foo);
    emit d->ListView->itemDoubleClicked(foo, 0);
    EXPECT_EQ(memo->caretLine(), 3);
    EXPECT_EQ(memo->caretColumn(), 7) << "the \"<\" of <foo>";
}
