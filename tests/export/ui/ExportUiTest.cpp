// The export and import commands in the real main window: files and clipboard, archives, imports.
#include "MainWindowUi.h"
#include "export/ui/MainFormExport.h"
#include "platform/syn/ui/lvMemo.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

namespace {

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
    const QString p = file("seite.php", "<?php\r\n// Kommentar\r\necho \"Gr\xFC\xDF" "e\";\r\n?>\r\n");
    ASSERT_TRUE(MainForm->OpenAnyFile(p));
    settle();
    settle();
    ASSERT_TRUE(action("export_rtf")->isEnabled());
    // A name without suffix gets the kind's own.
    choosers->saveAnswers = {root + "/seite"};
    trigger("export_rtf");
    ASSERT_TRUE(boxes.isEmpty());
    ASSERT_EQ(choosers->Count("save"), 1);
    EXPECT_TRUE(choosers->asked.last().filter.startsWith("Richtext Datei (*.rtf);;")) << qPrintable(choosers->asked.last().filter);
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
    choosers->saveAnswers = {root + "/daten.lva"};
    trigger("export_LVA");
    ASSERT_TRUE(boxes.isEmpty());

    choosers->openAnswers = {root + "/daten.lva"};
    trigger("import_LVA");
    ASSERT_TRUE(boxes.isEmpty()) << qPrintable(boxes[0].text);
    EXPECT_EQ(memo()->text(), text);
    // The import is an untitled document proposing the archive's name: Save asks, never overwrites.
    EXPECT_NE(memo()->InfoSet().FileName(), root + "/daten.lva");
    EXPECT_EQ(memo()->InfoSet().SuggestedName(), "daten.lva");
    const QByteArray archive = bytesOf(root + "/daten.lva");
    choosers->saveAnswers.clear();
    MainForm->Commands().action("file_save")->trigger();
    settle();
    EXPECT_EQ(bytesOf(root + "/daten.lva"), archive);

    // Another stream name: the import fails with its message and leaves an empty window.
    SettingsStore->WriteString("Options", "StreamID", "AndererStream_ID");
    choosers->openAnswers = {root + "/daten.lva"};
    boxes.clear();
    trigger("import_LVA");
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes[0].text.contains("Imortieren")) << qPrintable(boxes[0].text);
    EXPECT_TRUE(memo()->text().isEmpty());

    // An archive to the clipboard is refused with its message and reported as a failure.
    ASSERT_TRUE(MainForm->OpenAnyFile(p));
    settle();
    boxes.clear();
    EXPECT_FALSE(ExportToClipboard(ekArchive, memo(), AppName));
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0].text, "Ein Lorvin Archiv kann nicht in die Zwischenablage kopiert werden!");
}

TEST_F(ExportUi, Base64AndUueExportAndImport) {
    const QString p = file("notiz.txt", "\xE4 \x80 \x99\r\n<b>&\tx\r\n");
    ASSERT_TRUE(MainForm->OpenAnyFile(p));
    settle();
    const QString text = memo()->text();
    choosers->saveAnswers = {root + "/n.b64", root + "/n.uue"};
    trigger("export_base64");
    trigger("export_UUE");
    EXPECT_TRUE(bytesOf(root + "/n.uue").startsWith("begin 664 notiz.txt\r\n")) << bytesOf(root + "/n.uue").constData()
        << bytesOf(root + "/n.b64").constData();
    choosers->openAnswers = {root + "/n.b64", root + "/n.uue"};
    trigger("import_Base64");
    EXPECT_EQ(memo()->text(), text);
    EXPECT_EQ(memo()->InfoSet().SuggestedName(), "n.b64");
    trigger("import_UUE");
    EXPECT_EQ(memo()->text(), text);
    EXPECT_TRUE(boxes.isEmpty());
    // A damaged UUE file: the import error, an empty window.
    choosers->openAnswers = {file("kaputt.uue", "begin 664 x\r\n!!!!\r\n")};
    trigger("import_UUE");
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(memo()->text().isEmpty());
}
