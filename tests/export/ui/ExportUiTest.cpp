// The export and import commands in the real main window: files and clipboard, archives, imports.
#include "MainWindowUi.h"
#include "WaitFor.h"
#include "export/ui/MainFormExport.h"
#include "export/ui/MainFormPrint.h"
#include "platform/syn/ui/SynHighlighters.h"
#include "platform/syn/ui/SynMemo.h"
#include "platform/syn/ui/lvMemo.h"

#include <QAction>
#include <QClipboard>
#include <QDir>
#include <QFileDialog>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QMimeData>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>
#include <QTimer>

#include <memory>
#include <utility>

namespace {

// Keys delivered the way the application delivers them.
void keyClick(QWidget* w, int key, Qt::KeyboardModifiers mods = Qt::NoModifier, const QString& text = {}) {
    QKeyEvent press(QEvent::KeyPress, key, mods, text);
    QApplication::sendEvent(w, &press);
    QKeyEvent release(QEvent::KeyRelease, key, mods, text);
    QApplication::sendEvent(w, &release);
}

void keyClicks(QWidget* w, const QString& text) {
    for (QChar c : text)
        keyClick(w, QChar(c).toUpper().unicode(), Qt::NoModifier, QString(c));
}

template <class T> T* visibleTopLevel() {
    T* found = nullptr;
    waitFor(
        [&] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* d = qobject_cast<T*>(w); d && d->isVisible())
                    found = d;
            return found != nullptr;
        },
        10000);
    return found;
}

// A printer is listed, and the print dialog prints into `pdf`.
class TPrintIntoPdf : public TSystemPrinting {
public:
    explicit TPrintIntoPdf(QString pdf) : m_pdf(std::move(pdf)) {}
    bool PrinterListed() override { return true; }
    bool PrintDialog(QPrinter& p, QWidget*) override {
        p.setOutputFormat(QPrinter::PdfFormat);
        p.setOutputFileName(m_pdf);
        return true;
    }

private:
    QString m_pdf;
};

class ExportUi : public MainFormUi {
protected:
    QAction* action(const char* name) const { return MainForm->Commands().action(name); }
    void trigger(const char* name) {
        action(name)->trigger();
        settle();
    }
    TlvMemo* memo() const { return MainForm->ActiveSynMemo(); }
};

} // namespace

TEST_F(ExportUi, NoDocumentMeansNoExport) {
    for (const char* a : {"export_rtf", "export_html_clpbrd", "export_pdf", "export_LVA", "export_base64"})
        EXPECT_FALSE(action(a)->isEnabled()) << a;
    EXPECT_TRUE(action("import_LVA")->isEnabled());
}

TEST_F(ExportUi, HighlightedPageAsRtfHtmlAndClipboard) {
    const QString p = file("seite.php", "<?php\r\n// Kommentar\r\necho \"Gr\xFC\xDF"
                                        "e\";\r\n?>\r\n");
    ASSERT_TRUE(MainForm->OpenAnyFile(p));
    settle();
    settle();
    ASSERT_TRUE(action("export_rtf")->isEnabled());
    // A name without suffix gets the kind's own.
    choosers->saveAnswers = {root + "/seite"};
    trigger("export_rtf");
    ASSERT_TRUE(boxes.isEmpty());
    ASSERT_EQ(choosers->Count("save"), 1);
    EXPECT_TRUE(choosers->asked.last().filter.startsWith("Richtext Datei (*.rtf);;"))
        << qPrintable(choosers->asked.last().filter);
    const QByteArray rtf = bytesOf(root + "/seite.rtf");
    ASSERT_TRUE(rtf.startsWith("{\\rtf1\\ansi\\ansicpg1252"));
    // More than the default colour: the highlighter's colours made it into the table.
    const qsizetype table = rtf.indexOf("{\\colortbl;");
    ASSERT_GE(table, 0);
    EXPECT_GE(rtf.mid(table, rtf.indexOf('}', table) - table).count("\\red"), 3) << rtf.constData();
    EXPECT_TRUE(rtf.contains("Gr\\'fc\\'dfe"));

    choosers->saveAnswers = {root + "/seite.html"};
    trigger("export_html");
    const QByteArray html = bytesOf(root + "/seite.html");
    EXPECT_TRUE(html.startsWith("<!DOCTYPE html>"));
    EXPECT_GE(html.count("<span class="), 3);

    trigger("export_html_clpbrd");
    const QMimeData* m = QGuiApplication::clipboard()->mimeData();
    ASSERT_TRUE(m);
    EXPECT_TRUE(m->hasHtml());
    EXPECT_TRUE(m->html().contains("<pre class=\"lorvin\">"));
    EXPECT_TRUE(m->text().startsWith("<?php"));
    trigger("export_rtf_clpbrd");
    m = QGuiApplication::clipboard()->mimeData();
    EXPECT_TRUE(m->data("text/rtf").startsWith("{\\rtf1"));
    EXPECT_TRUE(boxes.isEmpty());
}

TEST_F(ExportUi, ArchiveRoundTripImportStaysUntitledAndWrongStreamFails) {
    const QString p = file("daten.txt", "Eins \x80\r\n\tZwei <b>&\r\n");
    ASSERT_TRUE(MainForm->OpenAnyFile(p));
    settle();
    const QString text = memo()->text();
    choosers->saveAnswers = {root + "/daten.txt.lva"};
    trigger("export_LVA");
    ASSERT_TRUE(boxes.isEmpty());

    choosers->openAnswers = {root + "/daten.txt.lva"};
    trigger("import_LVA");
    ASSERT_TRUE(boxes.isEmpty()) << qPrintable(boxes[0].text);
    EXPECT_EQ(memo()->text(), text);
    // The import is an untitled document named after the archive without its suffix: Save asks,
    // never overwrites.
    EXPECT_NE(memo()->InfoSet().FileName(), root + "/daten.txt.lva");
    EXPECT_EQ(memo()->InfoSet().SuggestedName(), "daten.txt");
    const QByteArray archive = bytesOf(root + "/daten.txt.lva");
    choosers->saveAnswers.clear();
    MainForm->Commands().action("file_save")->trigger();
    settle();
    EXPECT_EQ(bytesOf(root + "/daten.txt.lva"), archive);

    // Another stream name: the import fails with a message naming the archive and what failed, and
    // leaves an empty window.
    SettingsStore->WriteString("Options", "StreamID", "AndererStream_ID");
    choosers->openAnswers = {root + "/daten.txt.lva"};
    boxes.clear();
    trigger("import_LVA");
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes[0].text.startsWith("Fehler beim Importieren der ausgewählten Datei."))
        << qPrintable(boxes[0].text);
    EXPECT_TRUE(boxes[0].text.contains(root + "/daten.txt.lva")) << qPrintable(boxes[0].text);
    EXPECT_TRUE(boxes[0].text.contains("AndererStream_ID")) << qPrintable(boxes[0].text);
    EXPECT_TRUE(memo()->text().isEmpty());

    // A damaged copy (one byte changed) is refused with the decoder's reason, never read as other text.
    SettingsStore->WriteString("Options", "StreamID", "LorvinStream_ID");
    QByteArray bad = archive;
    bad[bad.size() / 2] = char(bad[bad.size() / 2] ^ 0x10);
    choosers->openAnswers = {file("kaputt.lva", bad)};
    boxes.clear();
    trigger("import_LVA");
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes[0].text.contains(root + "/kaputt.lva")) << qPrintable(boxes[0].text);
    EXPECT_TRUE(boxes[0].text.contains("corrupt") || boxes[0].text.contains("damaged") ||
                boxes[0].text.contains("key"))
        << qPrintable(boxes[0].text);
    EXPECT_TRUE(memo()->text().isEmpty());

    // An archive to the clipboard is refused with its message and reported as a failure.
    ASSERT_TRUE(MainForm->OpenAnyFile(p));
    settle();
    boxes.clear();
    EXPECT_FALSE(ExportToClipboard(ekArchive, memo(), AppName));
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0].text, "Ein Lorvin Archiv kann nicht in die Zwischenablage kopiert werden!");
}

// The payload of Base64, UUE and archives is the file Save writes (UTF-8 and LF here); GNU base64 and
// uudecode give it back byte for byte. An import loads like a file: no undo step, named after the
// imported file, saved back to the very bytes.
TEST_F(ExportUi, Base64AndUueExportAndImport) {
    const QByteArray saved = "<?php\necho \"Gr\xC3\xBC\xC3\x9F"
                             "e \xE2\x82\xAC\";\n\t// \xE4\xB8\xAD\n";
    const QString p = file("seite.php", saved);
    ASSERT_TRUE(MainForm->OpenAnyFile(p));
    settle();
    const QString text = memo()->text();
    choosers->saveAnswers = {root + "/n.php.b64", root + "/n.uue", root + "/n.lva"};
    trigger("export_base64");
    trigger("export_UUE");
    trigger("export_LVA");
    ASSERT_TRUE(boxes.isEmpty()) << qPrintable(boxes[0].text);
    // Proposed: the document's whole name with the kind's suffix, next to the document.
    ASSERT_EQ(saveCalls.size(), 3);
    EXPECT_EQ(saveCalls[0].proposal, root + "/seite.php.b64");
    EXPECT_EQ(saveCalls[1].proposal, root + "/seite.php.uue");
    EXPECT_EQ(saveCalls[2].proposal, root + "/seite.php.lva");
    EXPECT_TRUE(bytesOf(root + "/n.uue").startsWith("begin 664 seite.php\n"))
        << bytesOf(root + "/n.uue").constData();
    int code = -1;
    QProcess b64;
    b64.start("base64", {"-d", root + "/n.php.b64"});
    ASSERT_TRUE(b64.waitForFinished(60000));
    EXPECT_EQ(b64.exitCode(), 0);
    EXPECT_EQ(b64.readAllStandardOutput(), saved);
    QProcess uu;
    uu.start("uudecode", {"-o", "/dev/stdout", root + "/n.uue"});
    ASSERT_TRUE(uu.waitForFinished(60000));
    code = uu.exitCode();
    EXPECT_EQ(code, 0);
    EXPECT_EQ(uu.readAllStandardOutput(), saved);

    struct Case {
        const char* command;
        const char* file;
        const char* name; // the window's and Save As' name
    } cases[] = {
        {"import_Base64", "n.php.b64", "n.php"}, {"import_UUE", "n.uue", "n"}, {"import_LVA", "n.lva", "n"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        choosers->openAnswers = {root + "/" + c.file};
        trigger(c.command);
        ASSERT_TRUE(boxes.isEmpty()) << qPrintable(boxes[0].text);
        EXPECT_EQ(memo()->text(), text);
        EXPECT_EQ(memo()->InfoSet().SuggestedName(), c.name);
        EXPECT_EQ(MainForm->findChild<QMdiArea*>()->currentSubWindow()->windowTitle(), c.name);
        // Undo right away changes nothing: the imported text is no undo step.
        EXPECT_FALSE(memo()->isUndoAvailable());
        memo()->setFocus();
        keyClick(memo(), Qt::Key_Z, Qt::ControlModifier);
        settle();
        EXPECT_EQ(memo()->text(), text);
        EXPECT_FALSE(memo()->isModified());
        // Save As proposes the import's name and writes exactly the bytes the file had.
        saveCalls.clear();
        const QString target = root + "/back-" + QString::fromLatin1(c.command) + ".php";
        choosers->saveAnswers = {target};
        MainForm->Commands().action("file_saveas")->trigger();
        settle();
        ASSERT_EQ(saveCalls.size(), 1);
        EXPECT_TRUE(saveCalls[0].proposal.endsWith("/" + QString::fromLatin1(c.name)))
            << qPrintable(saveCalls[0].proposal);
        EXPECT_EQ(bytesOf(target), saved);
    }
    EXPECT_TRUE(boxes.isEmpty());
    // A damaged UUE file: the import error with the file and the failing line, an empty window.
    choosers->openAnswers = {file("kaputt.uue", "begin 664 x\r\n!!!!\r\n")};
    trigger("import_UUE");
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes[0].text.contains(root + "/kaputt.uue")) << qPrintable(boxes[0].text);
    EXPECT_TRUE(boxes[0].text.contains("Line 1")) << qPrintable(boxes[0].text);
    EXPECT_TRUE(memo()->text().isEmpty());
}

// A name typed without a suffix gets the kind's suffix in the dialog itself, so the question to
// replace a file is asked about the file that is written. Driven through the real save dialog.
TEST_F(ExportUi, SaveDialogAsksAboutTheFinalName) {
    const QString existing = file("seite.rtf", "alt");
    QString typedName;
    int questions = 0;
    // The real dialog: the name is typed, Enter pressed; the overwrite question is answered No,
    // then the dialog is cancelled.
    QTimer::singleShot(0, [&] {
        QFileDialog* dlg = visibleTopLevel<QFileDialog>();
        ASSERT_TRUE(dlg);
        auto* edit = dlg->findChild<QLineEdit*>("fileNameEdit");
        ASSERT_TRUE(edit);
        edit->clear();
        keyClicks(edit, "seite");
        QTimer::singleShot(0, [&, dlg] {
            if (auto* box = visibleTopLevel<QMessageBox>()) {
                ++questions;
                typedName = box->text();
                box->reject(); // No: keep the file
            }
            QTimer::singleShot(0, dlg, &QDialog::reject);
        });
        keyClick(edit, Qt::Key_Return);
    });
    TChoosers real;
    const QString name =
        real.SaveFileNameWithSuffix(nullptr, QString(), root, "Richtext Datei (*.rtf)", "rtf");
    EXPECT_EQ(questions, 1);
    EXPECT_TRUE(typedName.contains("seite.rtf")) << qPrintable(typedName);
    EXPECT_TRUE(name.isEmpty());
    EXPECT_EQ(bytesOf(existing), "alt");
}

namespace {

QByteArray runTool(const QString& program, const QStringList& args) {
    QProcess p;
    p.start(program, args);
    p.waitForFinished(120000);
    return p.readAllStandardOutput();
}

// Lines with their blanks removed: what must survive on paper.
QSet<QString> inkLines(const QString& text) {
    QSet<QString> out;
    for (QString l : text.split(u'\n')) {
        l.remove(QRegularExpression("\\s"));
        if (!l.isEmpty())
            out.insert(l);
    }
    return out;
}

// pdftotext's lines with the continuation lines (they start with the mark) joined to the line they
// continue; blank lines (page ends) do not count.
QString joinContinuations(const QString& text) {
    QStringList out;
    for (const QString& l : text.split(u'\n')) {
        if (l.trimmed().isEmpty())
            continue;
        if (l.startsWith(QChar(0xBB)) && !out.isEmpty())
            out.last() += l.mid(1);
        else
            out << l;
    }
    return out.join(u'\n');
}

} // namespace

// A real page: 3,000 highlighted PHP lines of 200 characters. Every non-blank character reaches the
// PDF (lines compared after joining the continuation lines), on A4 with the document's name as title.
TEST_F(ExportUi, LongHighlightedPhpPageLosesNothingInThePdf) {
    QByteArray php = "<?php\n";
    for (int i = 0; i < 3000; ++i) {
        QByteArray l = "$wert" + QByteArray::number(i) + " = \"" + QByteArray::number(i * 7919) + "\"; // ";
        while (l.size() < 200)
            l += "x" + QByteArray::number(l.size() % 10) + "<b>&amp;(";
        php += l.left(200) + "\n";
    }
    php += "?>\n";
    ASSERT_TRUE(MainForm->OpenAnyFile(file("seite.php", php)));
    settle();
    choosers->saveAnswers = {root + "/seite"};
    trigger("export_pdf");
    ASSERT_TRUE(boxes.isEmpty()) << qPrintable(boxes[0].text);
    const QString pdf = root + "/seite.pdf";
    ASSERT_FALSE(saveCalls.isEmpty());
    EXPECT_EQ(saveCalls.last().proposal, root + "/seite.pdf");
    const QString info = QString::fromUtf8(runTool("pdfinfo", {pdf}));
    EXPECT_TRUE(info.contains(QRegularExpression("Title:\\s+seite.php\\n"))) << qPrintable(info);
    EXPECT_TRUE(info.contains(QRegularExpression("Page size:\\s+595(\\.\\d+)? x 84[12]")))
        << qPrintable(info);
    const QSet<QString> onPaper = inkLines(
        joinContinuations(QString::fromUtf8(runTool("pdftotext", {"-enc", "UTF-8", "-nopgbrk", pdf, "-"}))));
    int missing = 0;
    for (const QString& l : inkLines(QString::fromUtf8(php)))
        if (!onPaper.contains(l) && missing++ < 3)
            ADD_FAILURE() << "missing: " << qPrintable(l);
    EXPECT_EQ(missing, 0);
}

// Characters the PDF's fonts cannot show are reported before anything is written; No writes nothing.
TEST_F(ExportUi, UnshowableCharactersAreAskedAboutFirst) {
    ASSERT_TRUE(MainForm->OpenAnyFile(
        file("zeichen.php", "eins\nzwei \xE4\xB8\xAD\xE6\x96\x87\ndrei \xE2\x86\x92\n")));
    settle();
    for (const char* command : {"export_pdf", "export_TeX"}) {
        SCOPED_TRACE(command);
        boxes.clear();
        answers = {IDNO};
        choosers->saveAnswers = {root + "/z"};
        trigger(command);
        ASSERT_EQ(boxes.size(), 1);
        EXPECT_TRUE(boxes[0].text.startsWith("3 Zeichen des Dokuments (das erste in Zeile 2)"))
            << qPrintable(boxes[0].text);
        EXPECT_EQ(choosers->Count("save"), 0);
        choosers->asked.clear();
    }
    EXPECT_TRUE(QDir(root).entryList({"z.*"}).isEmpty());
    // Yes: written, the characters as "?".
    boxes.clear();
    answers = {IDYES};
    choosers->saveAnswers = {root + "/z"};
    trigger("export_pdf");
    EXPECT_TRUE(QString::fromUtf8(runTool("pdftotext", {root + "/z.pdf", "-"})).contains("zwei ??"));
}

// A TeX export of text beyond Latin-1 compiles with pdflatex: long lines broken, the characters it
// cannot typeset written as "?" after the question.
TEST_F(ExportUi, TeXExportCompiles) {
    if (QStandardPaths::findExecutable("pdflatex").isEmpty())
        GTEST_SKIP() << "pdflatex missing (scripts/install-deps.sh)";
    QByteArray text =
        "<?php\n// Gr\xC3\xBC\xC3\x9F"
        "e \xE2\x82\xAC \xC5\x93 \xE2\x80\x9EZitat\xE2\x80\x9C \xE4\xB8\xAD \xF0\x9F\x98\x80 \\{}$%#&_^~\n";
    text += "$lang = '" + QByteArray(300, 'y') + "';\n\techo 1;\n";
    ASSERT_TRUE(MainForm->OpenAnyFile(file("seite.php", text)));
    settle();
    answers = {IDYES};
    choosers->saveAnswers = {root + "/seite.tex"};
    trigger("export_TeX");
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes[0].text.startsWith("2 Zeichen")) << qPrintable(boxes[0].text);
    QProcess tex;
    tex.setWorkingDirectory(root);
    tex.start("pdflatex", {"-interaction=nonstopmode", "-halt-on-error", "seite.tex"});
    ASSERT_TRUE(tex.waitForFinished(120000));
    const QString log = QString::fromUtf8(tex.readAllStandardOutput());
    EXPECT_EQ(tex.exitCode(), 0) << qPrintable(log.right(3000));
    EXPECT_FALSE(log.contains("Overfull \\hbox")) << qPrintable(log.right(3000));
    QString pdfText = QString::fromUtf8(runTool("pdftotext", {"-enc", "UTF-8", root + "/seite.pdf", "-"}));
    pdfText = joinContinuations(pdfText);
    EXPECT_TRUE(pdfText.contains(QString::fromUtf8("Grüße"))) << qPrintable(pdfText);
    EXPECT_TRUE(pdfText.contains(QString::fromUtf8("œ „Zitat“"))) << qPrintable(pdfText);
    EXPECT_TRUE(pdfText.contains(QString(300, 'y'))) << qPrintable(pdfText);
}

// Under a dark theme the HTML export and the print put the highlighters' colours on white paper, each
// with a contrast of at least 3:1.
TEST_F(ExportUi, DarkThemeExportsAndPrintsOnWhitePaper) {
    MainForm->SetTheme("Relifer");
    settle();
    QByteArray php = "<?php\n// Kommentar\n$zahl = 42 + 0x1F;\necho \"Text $zahl\" . 'einfach';\n"
                     "function f($a) { return strlen($a); }\n?>\n<html><body class=\"x\">Hallo &amp; "
                     "<b>fett</b></body></html>\n";
    ASSERT_TRUE(MainForm->OpenAnyFile(file("dunkel.php", php)));
    settle();
    ASSERT_LT(SynEditorPaper(memo()).lightnessF(), 0.5) << "the theme is dark on screen";
    choosers->saveAnswers = {root + "/dunkel.html"};
    trigger("export_html");
    const QString html = QString::fromUtf8(bytesOf(root + "/dunkel.html"));
    const QRegularExpression colour("(?<!background-)color: (#[0-9A-Fa-f]{6})");
    const QRegularExpression paper("background-color: (#[0-9A-Fa-f]{6})");
    QSet<QString> backgrounds;
    for (auto m = paper.globalMatch(html); m.hasNext();)
        backgrounds.insert(m.next().captured(1).toUpper());
    ASSERT_FALSE(backgrounds.isEmpty()) << qPrintable(html.left(2000));
    EXPECT_TRUE(backgrounds.contains("#FFFFFF")) << qPrintable(html.left(2000));
    int colours = 0;
    for (auto m = colour.globalMatch(html); m.hasNext();) {
        const QString c = m.next().captured(1);
        ++colours;
        EXPECT_GE(SynContrastRatio(QColor(c), Qt::white), 3.0) << qPrintable(c);
    }
    EXPECT_GE(colours, 4);

    // Printed into a PDF: the solid colours of the glyphs, rendered, stand out from the white page.
    const QString pdf = root + "/dunkel.pdf";
    MainForm->Host().Services().Provide<IPrintSystem>(std::make_shared<TPrintIntoPdf>(pdf));
    trigger("print_DoPrint");
    const QImage page =
        QImage::fromData(runTool("pdftoppm", {"-r", "300", "-f", "1", "-l", "1", "-png", pdf}));
    ASSERT_FALSE(page.isNull());
    QHash<QRgb, int> counts;
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x)
            ++counts[page.pixel(x, y) | 0xFF000000u];
    EXPECT_EQ(QColor(page.pixel(page.width() / 2, page.height() - 5)), QColor(Qt::white));
    int solid = 0;
    for (auto it = counts.begin(); it != counts.end(); ++it) {
        const QColor c = QColor::fromRgb(it.key());
        // Glyph interiors: colours of many pixels that are not the page, the header's shading or grey.
        if (it.value() < 400 || c == QColor(Qt::white) || c.hslSaturationF() < 0.2)
            continue;
        ++solid;
        EXPECT_GE(SynContrastRatio(c, Qt::white), 3.0) << qPrintable(c.name()) << " x" << it.value();
    }
    EXPECT_GE(solid, 2);
}
