// Printing plain text from its own layout: the pages hold what Scintilla's printing puts on them
// (checked against Scintilla printing the same document), text it cannot place is left to Scintilla,
// and pages without room for a line print nothing instead of going on without end.
#include "ToolPipe.h"
#include "platform/syn/ui/SynEditPrintEngine.h"
#include "platform/syn/ui/SynEditorConfigAdapter.h"
#include "platform/syn/ui/SynHighlighters.h"
#include "platform/syn/ui/SynMemo.h"
#include "platform/syn/ui/SynPrintText.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <memory>

namespace {

using ToolPipe::run;

// The words of a PDF file page by page, each with its box, from pdftotext.
struct TWord {
    int page;
    QString text;
    double left, top, right, bottom;
};

QList<TWord> pdfWords(const QString& pdf) {
    const QString html = QString::fromUtf8(run("pdftotext", {"-bbox", pdf, "-"}));
    QList<TWord> words;
    const QStringList pages = html.split("<page ");
    const QRegularExpression word(
        "<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\" xMax=\"([0-9.]+)\" yMax=\"([0-9.]+)\">([^<]*)</word>");
    for (qsizetype i = 1; i < pages.size(); ++i)
        for (auto m = word.globalMatch(pages[i]); m.hasNext();) {
            const auto w = m.next();
            words << TWord{int(i),
                           w.captured(5),
                           w.captured(1).toDouble(),
                           w.captured(2).toDouble(),
                           w.captured(3).toDouble(),
                           w.captured(4).toDouble()};
        }
    return words;
}

// A document of PHP in HTML with tabs, umlauts, long lines and empty lines.
QString mixedDocument(int lines) {
    static const char* const words[] = {"Zeile",
                                        "<?php",
                                        "echo",
                                        "$wert",
                                        "*",
                                        "2;",
                                        "?>",
                                        "Text",
                                        "mit",
                                        "\u00e4\u00f6\u00fc",
                                        "<div class=\"x\">",
                                        "</div>",
                                        "function",
                                        "foo(bar)",
                                        "{",
                                        "}",
                                        "'string'",
                                        "\"dq\"",
                                        "\u20ac",
                                        "\u00c4\u00df"};
    QString text;
    unsigned seed = 7;
    for (int i = 0; i < lines; ++i) {
        seed = seed * 1103515245 + 12345;
        const int n = int((seed >> 16) % 32);
        text += (i % 3 == 0) ? QStringLiteral("\t") : QString(int((seed >> 8) % 6), QLatin1Char(' '));
        for (int k = 0; k < n; ++k) {
            seed = seed * 1103515245 + 12345;
            text +=
                QString::fromUtf8(words[(seed >> 16) % (sizeof words / sizeof *words)]) + QLatin1Char(' ');
        }
        text += QStringLiteral("\r\n");
    }
    return text;
}

class PrintLayout : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        CreateDefaultSchemes(&schemes);
        memo = std::make_unique<TSynMemo>();
        memo->setFont(SynEditorFont(QStringLiteral("Courier New"), 10));
        print.PageSize = QPageSize(QPageSize::A4);
        print.Footer.Add("Seite $PAGENUM$ / $PAGECOUNT$", print.Footer.DefaultFont, taCenter, 1);
    }
    int printTo(const QString& name) {
        TSynPrinter printer;
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(dir.filePath(name));
        return SynPrintDocument(memo.get(), print, printer);
    }
    // Whether the document prints from its own layout (on a printer like the one printTo makes).
    bool laidOut() {
        TSynPrinter printer;
        printer.setOutputFormat(QPrinter::PdfFormat);
        return TSynPrintText::Make(memo.get(), &printer, print.LineNumbers, print.Wrap, print.Colors) !=
               nullptr;
    }
    // An indicator that draws nothing over the first character: the document is Scintilla's to print.
    void leaveToScintilla() {
        memo->SendScintilla(QsciScintillaBase::SCI_INDICSETSTYLE, 20, QsciScintillaBase::INDIC_HIDDEN);
        memo->SendScintilla(QsciScintillaBase::SCI_SETINDICATORCURRENT, 20);
        memo->SendScintilla(QsciScintillaBase::SCI_INDICATORFILLRANGE, 0, 1);
    }

    QTemporaryDir dir;
    QObject schemes;
    std::unique_ptr<TSynMemo> memo;
    TSynEditPrint print;
};

// Plain text, highlighted PHP with tabs, line numbers, wrapping off (lines running past the edge)
// and on (breaking at blanks, or at styles too where the editor wraps at words, with the editor's
// marks at the end of wrapped lines), colours off: the same pages with the same words at the same
// places as Scintilla's printing makes.
TEST_F(PrintLayout, PagesHoldWhatScintillasPrintingPutsOnThem) {
    QString plain;
    for (int i = 0; i < 300; ++i)
        plain += QStringLiteral("Zeile %1: <?php echo $wert * 2; ?> Text mit \u00e4\u00f6\u00fc\r\n").arg(i);
    struct Case {
        const char* name;
        QString text;
        int highlighter; // 0: none
        bool lineNumbers, wrap, colours, editorWraps;
    };
    const Case cases[] = {
        {"plain", plain, 0, false, true, true, false},
        {"plain numbered", plain, 0, true, false, true, false},
        {"php", mixedDocument(400), 10, false, false, true, false},
        {"php numbered", mixedDocument(400), 10, true, false, false, false},
        {"php wrapped", mixedDocument(150), 0, false, true, true, false},
        {"php wrapped at styles", mixedDocument(400), 10, true, true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        memo = std::make_unique<TSynMemo>();
        memo->setFont(SynEditorFont(QStringLiteral("Courier New"), 10));
        memo->setText(c.text);
        if (c.highlighter)
            ApplySynHighlighter(memo.get(), c.highlighter, &schemes);
        if (c.editorWraps) {
            memo->setWrapMode(QsciScintilla::WrapWord);
            memo->setWrapVisualFlags(QsciScintilla::WrapFlagByBorder, QsciScintilla::WrapFlagNone);
        }
        print.LineNumbers = c.lineNumbers;
        print.Wrap = c.wrap;
        print.Colors = c.colours;
        ASSERT_TRUE(laidOut());
        const int pages = printTo("ours.pdf");
        leaveToScintilla();
        ASSERT_FALSE(laidOut());
        ASSERT_EQ(printTo("scintilla.pdf"), pages);
        ASSERT_GT(pages, 1);
        const QList<TWord> ours = pdfWords(dir.filePath("ours.pdf"));
        const QList<TWord> theirs = pdfWords(dir.filePath("scintilla.pdf"));
        ASSERT_EQ(ours.size(), theirs.size());
        int misplaced = 0;
        for (qsizetype i = 0; i < ours.size(); ++i) {
            const TWord& a = ours[i];
            const TWord& b = theirs[i];
            if (a.page != b.page || a.text != b.text || std::abs(a.left - b.left) > 0.5 ||
                std::abs(a.top - b.top) > 0.5 || std::abs(a.right - b.right) > 0.5) {
                if (++misplaced <= 3)
                    ADD_FAILURE() << "page " << a.page << " " << qPrintable(a.text) << " at " << a.left << ","
                                  << a.top << "; Scintilla: page " << b.page << " " << qPrintable(b.text)
                                  << " at " << b.left << "," << b.top;
            }
        }
        EXPECT_EQ(misplaced, 0);
    }
}

// Control characters (printed as marks), text that needs shaping (right-to-left, combining marks),
// characters outside the first plane and indicators are Scintilla's to print; the document still
// prints whole.
TEST_F(PrintLayout, TextItCannotPlaceIsLeftToScintilla) {
    const struct {
        const char* name;
        QString text;
        bool laidOut;
    } cases[] = {
        {"plain", QStringLiteral("Zeile \u00e4\u00f6\u00fc \u20ac\r\n\tmit Tab\r\n"), true},
        {"control character", QStringLiteral("Zeile \x01 eins\r\n"), false},
        {"right to left", QStringLiteral("Zeile \u0645\u0631\u062d\u0628\u0627\r\n"), false},
        {"combining mark", QStringLiteral("Zeile e\u0301\r\n"), false},
        {"outside the first plane", QStringLiteral("Zeile \U0001F600\r\n"), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        memo->setText(c.text);
        EXPECT_EQ(laidOut(), c.laidOut);
        ASSERT_EQ(printTo("doc.pdf"), 1);
        EXPECT_TRUE(QString::fromUtf8(run("pdftotext", {dir.filePath("doc.pdf"), "-"})).contains("Zeile"));
    }
}

// Margins, header and footer that leave less room than a line: nothing is printed and no pages are
// counted, for text laid out here and for text Scintilla lays out.
TEST_F(PrintLayout, PagesWithoutRoomForALinePrintNothing) {
    print.Margins.Top = 145;
    print.Margins.Bottom = 150;
    const TSynPrinter like;
    for (const QString& text :
         {QStringLiteral("Zeile eins\r\nZeile zwei\r\n"), QStringLiteral("Zeile \x01\r\n")}) {
        memo->setText(text);
        EXPECT_EQ(SynCountPages(memo.get(), print, like), 0);
        EXPECT_EQ(printTo("none.pdf"), 0);
    }
}

// The footer's shading is on every page, not on the first alone, for text laid out here and for
// text Scintilla lays out.
TEST_F(PrintLayout, FooterIsShadedOnEveryPage) {
    QString text;
    for (int i = 0; i < 150; ++i)
        text += QStringLiteral("Zeile %1\r\n").arg(i);
    for (bool scintilla : {false, true}) {
        memo->setText(text);
        if (scintilla)
            leaveToScintilla();
        ASSERT_EQ(printTo("shaded.pdf"), 3);
        const QString png = dir.filePath("page");
        run("pdftoppm", {"-r", "36", "-png", dir.filePath("shaded.pdf"), png});
        for (int page = 1; page <= 3; ++page) {
            const QImage image(QStringLiteral("%1-%2.png").arg(png).arg(page));
            ASSERT_FALSE(image.isNull()) << page;
            // The footer's box ends 22.5 mm above the paper's bottom edge and is about 5 mm high; a point
            // near its left end, clear of the centred page number.
            const int y = image.height() - int((22.5 + 2.5) / 25.4 * 36);
            const int x = int(30.0 / 25.4 * 36);
            EXPECT_EQ(image.pixelColor(x, y).name(), print.Footer.ShadedColor.name())
                << "page " << page << ", Scintilla " << scintilla;
        }
    }
}

} // namespace
