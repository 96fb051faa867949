/*
 * Drives the CSS and XML formatters, the colour picker and the language switch through their
 * commands and dialogs. The fixture opens editors with a given text and handles modal dialogs by
 * queueing a callback that the dialog's own event loop picks up. The formatter tests empty the
 * undo buffer after setting a text, so that undoSteps counts just what the command did. The
 * language tests point the globals LangDir and LangPath at another folder, switch languages while
 * windows are open and read their texts again.
 */
#include "DocumentUi.h"
#include "mainwindow/MainFormCommandTable.h"
#include "platform/syn/ui/lvMemo.h"
#include "tools/ColorPickerService.h"
#include "tools/ftp/ui/FtpDialog.h"
#include "tools/uColorField.h"
#include "tools/ui/uDlgColorPicker.h"
#include "tools/ui/uDlgCssTidy.h"
#include "tools/ui/uDlgFindFiles.h"
#include "tools/ui/uDlgXmlTidy.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>

#include <functional>

namespace {

class CodeToolsUi : public DocumentUi {
protected:
    TlvMemo* newEditor(const QString& text) {
        TMDISingleChild* child = MainForm->NewUntitledEditor();
        EXPECT_TRUE(child);
        TlvMemo* memo = MainForm->ActiveSynMemo();
        memo->setText(text);
        settle();
        return memo;
    }
    QAction* action(LorvinCommands::TCommandName name) { return MainForm->Host().Action(name); }
    // Triggers a command that opens a modal dialog and runs `inside` once the dialog shows.
    template <typename Dlg, typename F> void runModal(LorvinCommands::TCommandName name, F inside) {
        bool ran = false;
        // Queued before the trigger, because trigger() returns only when the modal dialog has
        // closed; the dialog's nested event loop runs the callback meanwhile. This also keeps the
        // references to ran and inside valid. ASSERT_TRUE leaves just the callback, so a missing
        // dialog shows up as ran staying false.
        QTimer::singleShot(0, [&] {
            auto* d = qobject_cast<Dlg*>(QApplication::activeModalWidget());
            ASSERT_TRUE(d);
            ran = true;
            inside(d);
            // A dialog that inside left open is rejected here; otherwise trigger() would not
            // return and the test would hang.
            if (d->isVisible())
                d->reject();
        });
        action(name)->trigger();
        EXPECT_TRUE(ran);
    }
};

} // namespace

TEST_F(CodeToolsUi, CssTidyFormatsTheWholeTextOrTheSelectionInOneUndoStep) {
    TlvMemo* memo = newEditor("h1{color:red}\r\np{a:b}");
    EXPECT_TRUE(action("extra_CSS_Format")->isEnabled());
    memo->SendScintilla(QsciScintillaBase::SCI_EMPTYUNDOBUFFER);
    runModal<TDlgCssTidy>("extra_CSS_Format", [](TDlgCssTidy* d) {
        EXPECT_TRUE(d->Btn_OK->isEnabled());
        d->Btn_OK->click();
    });
    EXPECT_EQ(memo->text(), "h1 {\r\n\tcolor:red;\r\n}\r\n\r\np {\r\n\ta:b;\r\n}");
    // undoSteps takes the steps back while it counts them, as the next check shows: the text is
    // the old one again. The formatted text therefore has to be compared first.
    EXPECT_EQ(undoSteps(memo), 1);
    EXPECT_EQ(memo->text(), "h1{color:red}\r\np{a:b}");

    // Only the selection (line 2), two blanks as indent; the selection is set again.
    memo->SendScintilla(QsciScintillaBase::SCI_EMPTYUNDOBUFFER);
    memo->selectRange(2, 1, 2, 7);
    runModal<TDlgCssTidy>("extra_CSS_Format", [](TDlgCssTidy* d) {
        d->css_Indent_Chars->setText("  ");
        d->Btn_OK->click();
    });
    EXPECT_EQ(memo->text(), "h1{color:red}\r\np {\r\n  a:b;\r\n}");
    EXPECT_TRUE(memo->hasSelection());
    EXPECT_EQ(undoSteps(memo), 1);

    // A blank text is left alone: no undo step.
    memo->setText("  \r\n ");
    memo->SendScintilla(QsciScintillaBase::SCI_EMPTYUNDOBUFFER);
    runModal<TDlgCssTidy>("extra_CSS_Format", [](TDlgCssTidy* d) { d->Btn_OK->click(); });
    EXPECT_EQ(undoSteps(memo), 0);
}

TEST_F(CodeToolsUi, XmlTidyReformatsOrShowsWhereTheErrorIs) {
    TlvMemo* memo = newEditor("<a><b>x</b><c/></a>");
    memo->SendScintilla(QsciScintillaBase::SCI_EMPTYUNDOBUFFER);
    runModal<TDlgXmlTidy>("extra_XML_format", [](TDlgXmlTidy* d) { d->Btn_OK->click(); });
    EXPECT_EQ(memo->text(), "<a>\r\n  <b>x</b>\r\n  <c/>\r\n</a>");
    EXPECT_EQ(undoSteps(memo), 1);

    memo->setText("<a>\r\n<b></a>");
    memo->SendScintilla(QsciScintillaBase::SCI_EMPTYUNDOBUFFER);
    runModal<TDlgXmlTidy>("extra_XML_format", [](TDlgXmlTidy* d) {
        d->Btn_OK->click();
        EXPECT_TRUE(d->isVisible()) << "the dialog stays open with the error";
        EXPECT_TRUE(d->lbl_Error->text().startsWith("2:4:")) << d->lbl_Error->text().toStdString();
    });
    EXPECT_EQ(memo->text(), "<a>\r\n<b></a>");
    EXPECT_EQ(undoSteps(memo), 0);
}

TEST_F(CodeToolsUi, ColourPickerInsertsCopiesAndFollowsTheEditor) {
    TlvMemo* memo = newEditor("color: ;");
    // Column 8 is just before the semicolon of "color: ;", so the inserted value lands between the
    // blank and the semicolon.
    memo->setCaret(1, 8);
    IColorPicker* service = MainForm->Host().Services().Get<IColorPicker>();
    ASSERT_TRUE(service);
    service->ShowFor(memo, QColor(0x1E, 0x90, 0xFF));
    auto* d = MainForm->findChild<TDlgColorPicker*>();
    ASSERT_TRUE(d);
    EXPECT_TRUE(d->isVisible());
    EXPECT_TRUE(d->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_EQ(d->SelectedColorEd->text(), "#1E90FF");
    ASSERT_TRUE(d->BtnInsert->isEnabled());
    d->BtnInsert->click();
    EXPECT_EQ(memo->text(), "color: #1E90FF;");
    d->BtnCopy->click();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "#1E90FF");

    // The colour under the mouse; a click on the field chooses it.
    const QPointF corner(0, 0);
    // The events are built and sent by hand, so the position of the real pointer does not matter.
    // The top left corner is hue 0 at full saturation and half lightness. The move, with no button
    // down, is checked in the field for the colour under the mouse, the press in the chosen
    // colour.
    QMouseEvent move(QEvent::MouseMove, corner, d->ColorPicker->mapToGlobal(corner), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(d->ColorPicker, &move);
    EXPECT_EQ(d->UnderColorEd->text(), ColorFieldText(QColor::fromHsl(0, 255, 128)));
    QMouseEvent press(QEvent::MouseButtonPress, corner, d->ColorPicker->mapToGlobal(corner), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(d->ColorPicker, &press);
    EXPECT_EQ(d->ChosenColor().hue(), 0);

    // Typed values: hex without "#" is shown with it; a name sets the colour.
    d->SelectedColorEd->setText("");
    // The characters go in one at a time, as from a keyboard. The field passes through unfinished
    // values such as "0", or "re" further down, and must still end at the right colour.
    for (QChar c : QString("00ff7f"))
        d->SelectedColorEd->insert(c);
    EXPECT_EQ(d->SelectedColorEd->text(), "#00FF7F");
    d->SelectedColorEd->clear();
    for (QChar c : QString("red"))
        d->SelectedColorEd->insert(c);
    EXPECT_EQ(d->ChosenColor(), QColor(255, 0, 0));

    // No editor: "Einfügen" off; the next editor turns it on again.
    d->SetEditor(nullptr);
    EXPECT_FALSE(d->BtnInsert->isEnabled());
    newEditor("x");
    settle();
    QCoreApplication::processEvents();
    EXPECT_TRUE(d->BtnInsert->isEnabled());
    EXPECT_EQ(d->Editor(), MainForm->ActiveSynMemo());

    // The Extras command opens it with blue.
    action("extra_ClrHex")->trigger();
    // d is still the dialog from the start of the test, so the command sets the colour in the
    // existing window.
    EXPECT_EQ(d->SelectedColorEd->text(), "#0000FF");
}

TEST_F(CodeToolsUi, OpenToolWindowsFollowALanguageChange) {
    TlvMemo* memo = newEditor("x");
    MainForm->Host().Services().Get<IColorPicker>()->ShowFor(memo, Qt::red);
    auto* picker = MainForm->findChild<TDlgColorPicker*>();
    ASSERT_TRUE(picker);
    // Both are globals, so later tests would look in the wrong folder if the old values were not
    // put back at the end. LangPath is LangDir with a slash behind it, and the two have to change
    // together.
    const QString oldDir = LangDir, oldPath = LangPath;
    LangDir = TestEnv::sourceDir() + "/data/Language";
    LangPath = LangDir + "/";
    ASSERT_TRUE(TMainForm::ChangeLanguageFile("english"));
    EXPECT_EQ(picker->BtnCopy->text(), "Copy");
    EXPECT_EQ(picker->lbl_Selected->text(), "chosen colour:");
    ASSERT_TRUE(TMainForm::ChangeLanguageFile("deutsch"));
    EXPECT_EQ(picker->BtnCopy->text(), "Kopieren");
    LangDir = oldDir;
    LangPath = oldPath;
}

TEST_F(CodeToolsUi, KeysALanguageFileLacksShowTheBuiltInGermanTexts) {
    MainForm->Host().Services().Get<IColorPicker>()->ShowFor(newEditor("x"), Qt::red);
    auto* picker = MainForm->findChild<TDlgColorPicker*>();
    ASSERT_TRUE(picker);
    // These two windows must exist before the language changes, since the test is about texts
    // replaced in windows already built. They also have to be declared ahead of the table, whose
    // functions hold references to them.
    TFtpDialog ftp(MainForm);
    TDlgFindFiles find(MainForm->Host());
    const auto* fileNew = MainFormCommands::findAction("file_new");
    ASSERT_TRUE(fileNew);

    // What each stripped key names and how to read the text it gives; the German text is the one the
    // program is built with.
    const struct {
        const char* section;
        const char* key;
        // Reads the live text at each call, so one row serves for the English file and for the
        // stripped one.
        std::function<QString()> shown;
        QString german;
    } keys[] = {
        {"ActionsCaptions", "file_new", [&] { return MainForm->FindAction("file_new")->text(); },
         fileNew->captionText()},
        {"ActionsHint", "file_new", [&] { return MainForm->FindAction("file_new")->toolTip(); },
         fileNew->hintText()},
        {"TBItemsCaptions", "mm_View_Themes",
         [&] { return MainForm->Commands().menu("mm_View_Themes")->title(); }, "Design"},
        {"PanelsAndLabels", "Path_Panel", [&] { return MainForm->TaskPanel()->windowTitle(); },
         "Aufgabenbereich"},
        {"PanelsAndLabels", "Inspector_Panel", [&] { return MainForm->InspectorPanel()->windowTitle(); },
         "Inspektor"},
        {"PanelsAndLabels", "page_files", [&] { return MainForm->FolderPages()->tabText(0); }, "Dateien"},
        {"PanelsAndLabels", "page_ftp", [&] { return MainForm->FolderPages()->tabText(1); }, "FTP"},
        {"FTPDlg", "caption", [&] { return ftp.windowTitle(); }, "FTP Dialog"},
        {"FTPDlg", "btn_cancel", [&] { return ftp.Btn_Cancel->text(); }, "Abbrechen"},
        {"FTPDlg", "head", [&] { return ftp.lbl_Head->text(); }, "FTP Verbindung"},
        {"SearchInFilesDlg", "lbl_Dir", [&] { return find.findChild<QLabel*>("lbl_Dir")->text(); },
         "Suchen in:"},
        {"SearchInFilesDlg", "Col_Hits", [&] { return find.ListView->headerItem()->text(1); }, "Treffer"},
        {"ClrPickerDlg", "BtnCopy", [&] { return picker->BtnCopy->text(); }, "Kopieren"},
        {"ClrPickerDlg", "description", [&] { return picker->lbl_description->text(); },
         QString::fromUtf8(
             "Hier können Sie eine Farbe wählen und diese dann direkt als Hexadezimalwert übernehmen.")},
    };

    // The shipped English file, and a copy of it without those keys.
    const QString oldDir = LangDir, oldPath = LangPath;
    LangDir = root + "/lang";
    LangPath = LangDir + "/";
    QFile english(TestEnv::sourceDir() + "/data/Language/english/english.ini");
    ASSERT_TRUE(english.open(QIODevice::ReadOnly));
    const QByteArray full = english.readAll();
    QByteArray stripped;
    QByteArray section;
    // A key name is not enough to find a line: file_new occurs under ActionsCaptions and under
    // ActionsHint. So the section last seen is remembered, and a line is dropped when section and
    // key both match.
    for (const QByteArray& line : full.split('\n')) {
        const QByteArray t = line.trimmed();
        if (t.startsWith('[') && t.endsWith(']'))
            section = t.mid(1, t.size() - 2);
        bool drop = false;
        // Keys are compared without regard to case, section names exactly. The appended "="
        // protects longer names with the same beginning: "head" would not remove a line "header=".
        for (const auto& k : keys)
            drop =
                drop || (section == k.section && t.toLower().startsWith(QByteArray(k.key).toLower() + '='));
        if (!drop)
            stripped += line + '\n';
    }
    // Splitting "a\nb" gives two pieces and each gets a line break back, one more than the file
    // had, so the last one is cut off.
    stripped.chop(1);
    ASSERT_LT(stripped.size(), full.size());
    for (const auto& [name, bytes] :
         {std::pair{QString("english"), full}, std::pair{QString("stripped"), stripped}}) {
        // Each language is a folder with an ini file of the same name under LangPath, and
        // ChangeLanguageFile is given that name. out closes at the end of each pass, so its bytes
        // are written before the file is loaded.
        QDir().mkpath(LangPath + name);
        QFile out(LangPath + name + "/" + name + ".ini");
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(bytes);
    }

    // English goes first so that the windows show other words than at the start. Only then does
    // German after the stripped file prove that the built-in text was set, and not just left
    // standing.
    ASSERT_TRUE(TMainForm::ChangeLanguageFile("english"));
    for (const auto& k : keys) {
        if (k.german == "FTP" || k.german == "FTP Dialog") // the same words in both languages
            continue;
        EXPECT_NE(k.shown(), k.german) << k.section << "/" << k.key << " (English is loaded)";
    }
    // Not empty, not the English of the language before: the German text.
    ASSERT_TRUE(TMainForm::ChangeLanguageFile("stripped"));
    for (const auto& k : keys)
        EXPECT_EQ(k.shown(), k.german) << k.section << "/" << k.key;
    // Texts the stripped file has are still applied.
    EXPECT_EQ(picker->BtnInsert->text(), "Insert");
    EXPECT_EQ(MainForm->FindAction("file_open")->text(),
              QString::fromUtf8(MainFormCommands::findAction("file_open")->captionEn));
    LangDir = oldDir;
    LangPath = oldPath;
}
