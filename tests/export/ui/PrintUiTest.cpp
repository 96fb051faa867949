// Printing in the real main window: the print object, printing into a PDF file, the preview and the
// page-setup dialog.
#include "MainWindowUi.h"
#include "export/ui/MainFormPrint.h"
#include "export/ui/PageSetup.h"
#include "export/ui/PrintPreview.h"
#include "platform/syn/ui/SynEditPrintEngine.h"
#include "platform/syn/ui/SynEditorConfigAdapter.h"
#include "platform/syn/ui/SynMemo.h"
#include "platform/syn/ui/SynPrintText.h"
#include "platform/syn/ui/lvMemo.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QMouseEvent>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QToolBar>
#include <QToolButton>

#include <functional>
#include <memory>

namespace {

QString run(const QString& program, const QStringList& args) {
    QProcess p;
    p.start(program, args);
    p.waitForFinished(60000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

// The system's printers and dialogs as the test answers them: whether a printer is listed, the print
// dialog printing into `pdf`, the paper dialog choosing `setupPaper` in landscape, and the modal
// dialogs handed to `runModal` (or run as the program does).
class PrintUi;
class TTestPrinting : public TSystemPrinting {
public:
    explicit TTestPrinting(PrintUi& test) : m_test(test) {}
    bool PrinterListed() override;
    bool PrintDialog(QPrinter& p, QWidget*) override;
    bool PrinterSetupDialog(QPrinter& p, QWidget*) override;
    void RunModal(QDialog* dialog) override;

private:
    PrintUi& m_test;
};

class PrintUi : public MainFormUi {
protected:
    void SetUp() override {
        MainFormUi::SetUp();
        saved = SynEditPrint();
        // The print commands find the system's printing among the services; the test answers in its place.
        ASSERT_TRUE(dynamic_cast<TSystemPrinting*>(MainForm->Host().Services().Get<IPrintSystem>()));
        MainForm->Host().Services().Provide<IPrintSystem>(std::make_shared<TTestPrinting>(*this));
        pdf = root + "/druck.pdf";
    }
    void TearDown() override {
        SynEditPrint() = saved;
        MainFormUi::TearDown();
    }
    QAction* action(const char* name) const { return MainForm->Commands().action(name); }
    TlvMemo* memo() const { return MainForm->ActiveSynMemo(); }

    // A document of three pages, footer "Seite n / m", the title in the header.
    void openThreePages() {
        QByteArray text;
        for (int i = 1; i <= 1000; ++i)
            text += "Zeile " + QByteArray::number(i) + "\r\n";
        ASSERT_TRUE(MainForm->OpenAnyFile(file("lang.txt", text)));
        settle();
        TSynEditPrint& p = SynEditPrint();
        p.Header.Add("$TITLE$", p.Header.DefaultFont, taLeftJustify, 1);
        p.Footer.Add("Seite $PAGENUM$ / $PAGECOUNT$", p.Footer.DefaultFont, taCenter, 1);
        TSynPrinter like;
        const int pages = SynCountPages(memo(), p, like);
        ASSERT_GT(pages, 3);
        const int lines = 1000 * 5 / (2 * pages); // two and a half pages
        QByteArray shorter;
        for (int i = 1; i <= lines; ++i)
            shorter += "Zeile " + QByteArray::number(i) + "\r\n";
        memo()->setText(QString::fromLatin1(shorter));
        ASSERT_EQ(SynCountPages(memo(), p, like), 3);
    }

    TSynEditPrint saved;
    bool printerListed = true;
    int printDialogs = 0, setupDialogs = 0;
    bool offeredPdf = false;
    QString offeredName;
    QPageSize::PageSizeId offeredPaper = QPageSize::Custom;
    QPageSize::PageSizeId setupPaper = QPageSize::A5;
    QString pdf;
    std::function<void(QWidget*)> runModal;
    friend class TTestPrinting;
};

bool TTestPrinting::PrinterListed() {
    return m_test.printerListed;
}

bool TTestPrinting::PrintDialog(QPrinter& p, QWidget*) {
    ++m_test.printDialogs;
    m_test.offeredPdf = p.outputFormat() == QPrinter::PdfFormat;
    m_test.offeredName = p.outputFileName();
    m_test.offeredPaper = p.pageLayout().pageSize().id();
    p.setOutputFormat(QPrinter::PdfFormat);
    p.setOutputFileName(m_test.pdf);
    return true;
}

bool TTestPrinting::PrinterSetupDialog(QPrinter& p, QWidget*) {
    ++m_test.setupDialogs;
    p.setPageSize(QPageSize(m_test.setupPaper));
    p.setPageOrientation(QPageLayout::Landscape);
    return true;
}

void TTestPrinting::RunModal(QDialog* dialog) {
    if (m_test.runModal)
        m_test.runModal(dialog);
    else
        TSystemPrinting::RunModal(dialog);
}

} // namespace

TEST(PrintObject, StartValuesUnitsAndMacros) {
    const TSynEditPrint p;
    EXPECT_EQ(p.Copies, 1);
    EXPECT_EQ(p.Margins.Left, 25);
    EXPECT_EQ(p.Margins.Footer, 22.5);
    EXPECT_EQ(p.Header.FrameTypes, ftBox | ftShaded);
    EXPECT_EQ(p.Header.DefaultFont.pixelSize(), 13);
    EXPECT_DOUBLE_EQ(TSynEditPrintMargins::FromMM(25, usCM), 2.5);
    EXPECT_DOUBLE_EQ(TSynEditPrintMargins::FromMM(25.4, usThousandthsOfInches), 1000);
    EXPECT_DOUBLE_EQ(TSynEditPrintMargins::ToMM(1, usInches), 25.4);
    const QDateTime now(QDate(2026, 12, 16), QTime(17, 5));
    EXPECT_EQ(ExpandHeaderMacros("$title$: $PAGENUM$/$PAGECOUNT$", 2, 7, "a.php", now), "a.php: 2/7");
    // A title holding a macro is not expanded again.
    EXPECT_EQ(ExpandHeaderMacros("$TITLE$", 1, 1, "$PAGENUM$", now), "$PAGENUM$");
    EXPECT_FALSE(ExpandHeaderMacros("$DATE$ $TIME$", 1, 1, "", now).contains('$'));
}

TEST_F(PrintUi, PrintingIntoAPdfGivesThreePagesWithHeaderAndFooter) {
    openThreePages();
    // The editor as the program sets it up prints plain text from its own layout, with and without
    // wrapping and line numbers.
    const TSynPrinter like;
    for (bool on : {false, true})
        EXPECT_TRUE(TSynPrintText::Make(memo(), &like, on, on, true)) << on;
    // No printer queue: no message, the print dialog opens with printing into a PDF file next to
    // the document chosen, on the page setup's paper (A4 in a German locale).
    printerListed = false;
    action("print_DoPrint")->trigger();
    settle();
    EXPECT_TRUE(boxes.isEmpty()) << qPrintable(boxes.value(0).text);
    EXPECT_EQ(printDialogs, 1);
    EXPECT_TRUE(offeredPdf);
    EXPECT_EQ(offeredName, root + "/lang.pdf");
    EXPECT_EQ(offeredPaper, SynEditPrint().PageSize.id());
    EXPECT_TRUE(run("pdfinfo", {pdf}).contains(QRegularExpression("Pages:\\s+3\\n")))
        << qPrintable(run("pdfinfo", {pdf}));
    const QString text = run("pdftotext", {"-enc", "UTF-8", pdf, "-"});
    for (const char* s : {"Seite 1 / 3", "Seite 2 / 3", "Seite 3 / 3", "lang.txt", "Zeile 1\n"})
        EXPECT_TRUE(text.contains(s)) << s;
    // Printer setup without a printer: the paper can still be chosen, and what is chosen is kept
    // and printed on.
    boxes.clear();
    action("print_PrinterSetup")->trigger();
    EXPECT_TRUE(boxes.isEmpty());
    EXPECT_EQ(setupDialogs, 1);
    EXPECT_EQ(SynEditPrint().PageSize.id(), QPageSize::A5);
    EXPECT_EQ(SynEditPrint().Orientation, QPageLayout::Landscape);
    action("print_DoPrint")->trigger();
    settle();
    EXPECT_EQ(offeredPaper, QPageSize::A5);
    EXPECT_TRUE(run("pdfinfo", {pdf}).contains(QRegularExpression("Page size:\\s+595(\\.\\d+)? x 4(19|20)")))
        << qPrintable(run("pdfinfo", {pdf}));
    // Margins that leave no room for a line: the command says so and prints nothing, rather than
    // ending as if it had printed.
    QFile::remove(pdf);
    SynEditPrint().Margins.Top = 100;
    SynEditPrint().Margins.Bottom = 100;
    boxes.clear();
    action("print_DoPrint")->trigger();
    settle();
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes[0].text.contains("kein Platz für eine Zeile")) << qPrintable(boxes[0].text);
    EXPECT_FALSE(QFile::exists(pdf));
}

// The counting pass (for $PAGECOUNT$) gives the pages the printing makes: documents just under, at
// and over a full page, with and without a last line break, line numbers on and off, wrapping off and
// on (with lines wrapped over several printed lines).
TEST(PrintEngine, CountedPagesAreThePrintedPages) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The editor's fixed-pitch font: lines of up to about 80 characters fit the page's width.
    auto memo = std::make_unique<TSynMemo>();
    memo->setFont(SynEditorFont(QStringLiteral("Courier New"), 10));
    TSynEditPrint print;
    print.Footer.Add("Seite $PAGENUM$ / $PAGECOUNT$", print.Footer.DefaultFont, taCenter, 1);
    auto document = [](int lines, bool lastBreak, int repeat, const QString& start = QString()) {
        QString text;
        for (int i = 1; i <= lines; ++i)
            text += start + QStringLiteral("Zeile %1 ").arg(i) + QStringLiteral("Text ").repeated(repeat) +
                    (i < lines || lastBreak ? QStringLiteral("\r\n") : QString());
        return text;
    };
    auto printed = [&] {
        TSynPrinter printer;
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(dir.filePath("count.pdf"));
        return SynPrintDocument(memo.get(), print, printer);
    };
    const TSynPrinter like;
    // The lines of a full page, from the pages printed: the most lines that still make one page.
    print.Wrap = false;
    int low = 1, high = 400;
    while (low < high) {
        const int mid = (low + high + 1) / 2;
        memo->setText(document(mid, false, 1));
        if (printed() == 1)
            low = mid;
        else
            high = mid - 1;
    }
    const int perPage = low;
    ASSERT_GT(perPage, 10);
    ASSERT_LT(perPage, 400);
    struct Case {
        int lines;
        bool lastBreak, lineNumbers, wrap;
        int repeat;
        QString start = QString();
    };
    const int n = perPage;
    const Case cases[] = {
        {1, false, false, false, 1},
        {1, true, false, false, 1},
        {n - 1, true, false, false, 1},
        {n, false, false, false, 1},
        {n, true, false, false, 1},
        {n + 1, false, false, false, 1},
        {2 * n, true, false, false, 1},
        {3 * n + 1, false, false, false, 1},
        {n, false, true, false, 1},
        {n + 1, true, true, false, 1},
        {2 * n, false, false, false, 60},
        {n, false, false, true, 1},
        {n / 2, false, false, true, 60},
        {n + 1, true, true, true, 60},
        // Wrapping on, lines from well inside the page's width to just over it; tabs and a control
        // character.
        {n + 1, false, false, true, 10},
        {n + 1, false, false, true, 13},
        {n + 1, false, false, true, 16},
        {n + 1, false, true, true, 13},
        {n + 1, false, false, true, 19},
        {n + 1, false, false, true, 22},
        {n + 1, false, false, true, 12, QStringLiteral("\t\t")},
        {n + 1, false, false, true, 1, QStringLiteral("\x01")},
    };
    for (const Case& c : cases) {
        print.LineNumbers = c.lineNumbers;
        print.Wrap = c.wrap;
        memo->setText(document(c.lines, c.lastBreak, c.repeat, c.start));
        const int pages = printed();
        EXPECT_GT(pages, 0);
        EXPECT_EQ(SynCountPages(memo.get(), print, like), pages)
            << c.lines << " lines, break " << c.lastBreak << ", numbers " << c.lineNumbers << ", wrap "
            << c.wrap << ", repeat " << c.repeat << ", start " << qPrintable(c.start);
    }
    // Wrapped lines take more pages than the same lines unwrapped: the count follows the wrapping.
    print.LineNumbers = false;
    memo->setText(document(n / 2, false, 60));
    print.Wrap = false;
    const int unwrapped = SynCountPages(memo.get(), print, like);
    print.Wrap = true;
    EXPECT_GT(SynCountPages(memo.get(), print, like), unwrapped);
}

TEST(PrintObject, PaperFollowsTheLocale) {
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(TSynEditPrint().PageSize.id(), QPageSize::A4);
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    EXPECT_EQ(TSynEditPrint().PageSize.id(), QPageSize::Letter);
    QLocale::setDefault(before);
}

TEST_F(PrintUi, PreviewNavigatesAndClampsTheZoom) {
    openThreePages();
    bool shown = false;
    runModal = [&](QWidget* w) {
        auto* dlg = qobject_cast<TPrintPreviewDlg*>(w);
        ASSERT_TRUE(dlg);
        shown = true;
        EXPECT_EQ(dlg->PageCount(), 3);
        EXPECT_EQ(dlg->StatusText(), "Seite: 1 / 3");
        EXPECT_FALSE(dlg->FirstCmd->isEnabled());
        EXPECT_TRUE(dlg->NextCmd->isEnabled());
        dlg->LastPage();
        EXPECT_EQ(dlg->StatusText(), "Seite: 3 / 3");
        EXPECT_FALSE(dlg->LastCmd->isEnabled());
        dlg->PrevPage();
        EXPECT_EQ(dlg->CurrentPage(), 2);
        // Zoom: whole page, a left click gives 100 %; doubling stops at 400, halving at 25.
        EXPECT_TRUE(dlg->WholePage());
        dlg->PreviewClick(Qt::LeftButton);
        EXPECT_EQ(dlg->ScalePercent(), 100);
        dlg->FittoClick(400);
        dlg->PreviewClick(Qt::LeftButton);
        EXPECT_EQ(dlg->ScalePercent(), 400);
        dlg->FittoClick(25);
        dlg->PreviewClick(Qt::RightButton);
        EXPECT_EQ(dlg->ScalePercent(), 25);
        dlg->FittoClick(50);
        dlg->PreviewClick(Qt::MiddleButton);
        EXPECT_EQ(dlg->ScalePercent(), 25);
    };
    action("print_PagePreview")->trigger();
    EXPECT_TRUE(shown);
}

TEST_F(PrintUi, PageSetupConvertsUnitsRefusesBadNumbersAndCancelDiscards) {
    ASSERT_TRUE(MainForm->OpenAnyFile(file("a.txt", "x")));
    settle();
    int runs = 0;
    runModal = [&](QWidget* w) {
        auto* dlg = qobject_cast<TPageSetupDlg*>(w);
        ASSERT_TRUE(dlg);
        ++runs;
        if (runs == 1) {
            EXPECT_EQ(dlg->Edits[0]->text(), "25");
            dlg->CBUnits->setCurrentIndex(usCM);
            EXPECT_EQ(dlg->Edits[0]->text(), "2.5");
            EXPECT_EQ(dlg->Edits[6]->text(), "2.25");
            // A bad number: the message with its two line breaks, the dialog stays, nothing written.
            dlg->Edits[0]->setText("3");
            dlg->Edits[2]->setText("abc");
            dlg->OKBtnClick();
            ASSERT_EQ(boxes.size(), 1);
            EXPECT_EQ(boxes[0].text, "Ungültige Angabe!");
            EXPECT_NE(dlg->result(), QDialog::Accepted);
            EXPECT_EQ(SynEditPrint().Margins.Left, 25);
            // Header line with macros, made bold: one bold left item on line 1.
            dlg->REHeaderLeft->setFocus();
            dlg->REHeaderLeft->setPlainText("Seite $PAGENUM$ von $PAGECOUNT$");
            dlg->REHeaderLeft->moveCursor(QTextCursor::End);
            dlg->BoldCmd->trigger();
            TSynEditPrint copy = SynEditPrint();
            dlg->Edits[2]->setText("2");
            ASSERT_TRUE(dlg->StoreToPrint(copy));
            EXPECT_DOUBLE_EQ(copy.Margins.Left, 30);
            EXPECT_DOUBLE_EQ(copy.Margins.Top, 20);
            ASSERT_EQ(copy.Header.Items.size(), 1);
            EXPECT_EQ(copy.Header.Items[0].Text, "Seite $PAGENUM$ von $PAGECOUNT$");
            EXPECT_TRUE(copy.Header.Items[0].Font.bold());
            EXPECT_EQ(copy.Header.Items[0].LineNumber, 1);
            dlg->reject(); // Cancel
        } else {
            // Reopened after Cancel: the print object's values, not the cancelled edits.
            EXPECT_EQ(dlg->CBUnits->currentIndex(), usMM);
            EXPECT_EQ(dlg->Edits[0]->text(), "25");
            EXPECT_TRUE(dlg->REHeaderLeft->toPlainText().isEmpty());
        }
    };
    action("print_PageSetup")->trigger();
    action("print_PageSetup")->trigger();
    EXPECT_EQ(runs, 2);
    EXPECT_TRUE(SynEditPrint().Header.Items.isEmpty());
}

namespace {

// The left edge (points) of the first word on each page that starts with `prefix`, from pdftotext's
// word boxes.
QList<double> leftOfWords(const QString& pdf, const QString& prefix) {
    const QString html = run("pdftotext", {"-bbox", pdf, "-"});
    QList<double> lefts;
    const QStringList pages = html.split("<page ");
    for (qsizetype i = 1; i < pages.size(); ++i) {
        double best = -1;
        QRegularExpression word("<word xMin=\"([0-9.]+)\"[^>]*>([^<]*)</word>");
        for (auto m = word.globalMatch(pages[i]); m.hasNext();) {
            const auto w = m.next();
            if (w.captured(2).startsWith(prefix) && (best < 0 || w.captured(1).toDouble() < best))
                best = w.captured(1).toDouble();
        }
        lefts << best;
    }
    return lefts;
}

} // namespace

// Every page-setup control changes the print: mirrored margins swap left and right on even pages,
// line numbers in the margin leave the text where it is.
TEST_F(PrintUi, MirrorMarginsAndLineNumbersInTheMarginTakeEffect) {
    openThreePages();
    auto print = [&](const QString& name) {
        pdf = root + "/" + name;
        action("print_DoPrint")->trigger();
        settle();
        return leftOfWords(pdf, "Zeile");
    };
    TSynEditPrint& p = SynEditPrint();
    p.Margins.Left = 40;
    p.Margins.Right = 10;
    const QList<double> plain = print("plain.pdf");
    ASSERT_EQ(plain.size(), 3);
    EXPECT_NEAR(plain[0], plain[1], 1.0);
    p.Margins.MirrorMargins = true;
    const QList<double> mirrored = print("mirrored.pdf");
    ASSERT_EQ(mirrored.size(), 3);
    EXPECT_NEAR(mirrored[0], plain[0], 1.0);
    EXPECT_NEAR(mirrored[0] - mirrored[1], 30 / 25.4 * 72, 3.0); // 30 mm further left on page 2
    EXPECT_NEAR(mirrored[2], plain[2], 1.0);
    p.Margins.MirrorMargins = false;

    p.LineNumbers = true;
    const QList<double> numbered = print("numbered.pdf");
    p.LineNumbersInMargin = true;
    const QList<double> inMargin = print("inmargin.pdf");
    ASSERT_FALSE(numbered.isEmpty());
    ASSERT_FALSE(inMargin.isEmpty());
    EXPECT_GT(numbered[0], plain[0] + 10);   // numbers inside the text area push the text right
    EXPECT_NEAR(inMargin[0], plain[0], 1.5); // in the margin they do not
}

// The page-setup dialog: macro buttons write into the box clicked, units show their precision and
// switch back without loss, margins larger than the page are refused, fields are narrow, and the
// German dialog has German words.
TEST_F(PrintUi, PageSetupMacrosUnitsAndBounds) {
    ASSERT_TRUE(MainForm->OpenAnyFile(file("a.txt", "x")));
    settle();
    bool ran = false;
    runModal = [&](QWidget* w) {
        auto* dlg = qobject_cast<TPageSetupDlg*>(w);
        ASSERT_TRUE(dlg);
        ran = true;
        dlg->show();
        dlg->activateWindow();
        QApplication::setActiveWindow(dlg);
        settle();
        EXPECT_TRUE(dlg->isActiveWindow());
        EXPECT_EQ(dlg->CBUnits->itemText(2), "Zoll");
        EXPECT_EQ(dlg->CBUnits->itemText(3), "Tausendstel Zoll");
        EXPECT_EQ(dlg->CBHeaderShadow->text(), "Schatten");
        EXPECT_LT(dlg->Edits[0]->width(), 150);

        // Type into the left box, then click into the empty centre box: the macro goes there.
        dlg->PageControl->setCurrentIndex(1);
        settle();
        dlg->REHeaderLeft->setFocus();
        dlg->REHeaderLeft->insertPlainText("links");
        // A click into a box gives it the focus (and moves no cursor in an empty box); the toolbar's
        // buttons take no focus.
        dlg->REHeaderCenter->setFocus(Qt::MouseFocusReason);
        settle();
        auto* button =
            qobject_cast<QToolButton*>(dlg->findChild<QToolBar*>()->widgetForAction(dlg->PageNumCmd));
        ASSERT_TRUE(button);
        EXPECT_EQ(button->focusPolicy() & Qt::ClickFocus, 0);
        button->click();
        EXPECT_EQ(dlg->REHeaderCenter->toPlainText(), "$PAGENUM$");
        EXPECT_EQ(dlg->REHeaderLeft->toPlainText(), "links");

        // Units: inches to three places, thousandths whole; back to mm exactly.
        dlg->PageControl->setCurrentIndex(0);
        dlg->CBUnits->setCurrentIndex(usInches);
        EXPECT_EQ(dlg->Edits[0]->text(), "0.984");
        EXPECT_EQ(dlg->Edits[6]->text(), "0.886");
        dlg->CBUnits->setCurrentIndex(usThousandthsOfInches);
        EXPECT_EQ(dlg->Edits[0]->text(), "984");
        dlg->CBUnits->setCurrentIndex(usMM);
        EXPECT_EQ(dlg->Edits[0]->text(), "25");
        EXPECT_EQ(dlg->Edits[6]->text(), "22.5");

        // Left and right together wider than the A4 page: refused, nothing written.
        dlg->Edits[0]->setText("150");
        dlg->Edits[1]->setText("70");
        boxes.clear();
        dlg->OKBtnClick();
        ASSERT_EQ(boxes.size(), 1);
        EXPECT_TRUE(boxes[0].text.startsWith("Die Einzüge sind größer als die Seite (210 mm × 297 mm)"))
            << qPrintable(boxes[0].text);
        EXPECT_NE(dlg->result(), QDialog::Accepted);
        EXPECT_EQ(SynEditPrint().Margins.Left, 25);
        dlg->reject();
    };
    action("print_PageSetup")->trigger();
    EXPECT_TRUE(ran);
}
