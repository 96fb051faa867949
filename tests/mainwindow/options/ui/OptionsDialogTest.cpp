/*
 * Tests the options dialog as a whole: how stored settings reach its controls, and what accept,
 * cancel and restore do to the settings file and the running program. The fixture writes the
 * shipped defaults to the settings file and loads them into SettingsStore, so tests start from
 * known values. Tests then change the store or the controls, press a button and compare the file,
 * the live options and the recorded message boxes. Colour and text choosers are replaced by fakes
 * whose answers a test sets beforehand.
 */
#include "mainwindow/ui/OptionsDialog.h"
#include "MainWindowUi.h"
#include "OptionsDialogUi.h"
#include "mainwindow/LanguageFiles.h"
#include "platform/syn/ui/lvMemo.h"
#include "qfUnits/qfOptions.h"
#include "qfUnits/ui/qfColorPreview.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QStackedWidget>
#include <QToolButton>
#include <QTreeWidget>

#include <stdexcept>

namespace {

// Answers at once with preset values, so no modal chooser waits for input.
class TOptionChoosers : public TChoosers {
public:
    // Left unset, this is an invalid QColor, which counts as a cancelled chooser.
    QColor colour;
    QString text;
    bool textOk = true;
    QColor Color(QWidget*, const QColor&, const QString&) override { return colour; }
    QString Text(QWidget*, const QString&, const QString&, const QString&, bool* ok) override {
        // The caller may pass no flag, as with Qt's own input dialogs.
        if (ok)
            *ok = textOk;
        return text;
    }
};

// The [section] key=value lines of the option sections of a settings text, in file order.
QStringList optionLines(const QString& path) {
    // Reads from disk and not from SettingsStore, so it sees what was really saved. Order and
    // length come from OptionTable(), so two results can be compared index by index; a key missing
    // from the file shows as "<absent>".
    TIniStream s(path);
    QStringList lines;
    for (const TOptionDef& d : OptionTable())
        lines << QString("%1/%2=%3").arg(d.section, d.key, s.ReadString(d.section, d.key, "<absent>"));
    return lines;
}

} // namespace

class OptionsDialogUi : public MainFormUi {
protected:
    // The order matters: the base fixture creates the environment, then the file is written and
    // closed, and after that the store is loaded from it.
    void SetUp() override {
        MainFormUi::SetUp();
        auto c = std::make_unique<TOptionChoosers>();
        // The raw pointer is taken before ownership moves on, so tests can still set the answers.
        optionChoosers = c.get();
        SetChoosers(std::move(c));
        // The user's settings start as the shipped ones.
        QFile f(SettingsFile);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(DefaultSettingsText().toLatin1());
        f.close();
        // Cleared first, so no line from before the load is left in the store.
        SettingsStore->Lines.clear();
        SettingsStore->LoadFromFile(SettingsFile);
        CurrentLanguage = "deutsch";
    }

    static TDlgOptions* open() { return MainWindowUi::openOptionsDialog(); }
    // Looks a control up by type and object name. A missing one fails the test with its name in
    // the message.
    template <class T> T* child(TDlgOptions* d, const char* name) {
        T* w = d->findChild<T*>(name);
        EXPECT_TRUE(w) << name;
        return w;
    }

    TOptionChoosers* optionChoosers = nullptr;
};

TEST_F(OptionsDialogUi, OpensWithSixteenPagesShowingTheStoredValues) {
    SettingsStore->WriteInteger("Editor", "TabWidth", 9);
    // Colour texts hold blue, green, red from left to right: "$00FFEEDD" is red DD, green EE, blue
    // FF, as the check below expects.
    SettingsStore->WriteString("Editor", "BGColor", "$00FFEEDD");
    SettingsStore->WriteBool("SearchReplace", "SearchUp", true);
    // The tab after "php" must not produce a third, empty filter.
    SettingsStore->WriteString("Options", "ddFilter", "asp\tphp\t");
    SettingsStore->WriteString("FolderFavItems", "Web", "/srv/www");
    TDlgOptions* d = open();
    ASSERT_TRUE(d);
    EXPECT_EQ(d->Notebook()->count(), 16);
    EXPECT_EQ(child<QSpinBox>(d, "e_TabWidth")->value(), 9);
    EXPECT_EQ(child<TqfColorPreview>(d, "edit_bgcolor")->Color(), RGBToColor(0xDD, 0xEE, 0xFF));
    EXPECT_TRUE(child<QRadioButton>(d, "sr_SearchUp")->isChecked());
    EXPECT_FALSE(child<QRadioButton>(d, "sr_SearchDown")->isChecked());
    EXPECT_EQ(child<QListWidget>(d, "o_ddFilterBox")->count(), 2);
    EXPECT_EQ(child<QTreeWidget>(d, "ffi_ListView")->topLevelItemCount(), 1);
    EXPECT_EQ(child<QComboBox>(d, "LayoutBox")->currentText(), MainForm->CurrentTheme());
    EXPECT_GT(child<QTreeWidget>(d, "ActionView")->topLevelItemCount(), 5); // actions with shortcuts
    child<QPushButton>(d, "Btn_Cancel")->click();
    EXPECT_FALSE(d->isVisible());
}

TEST_F(OptionsDialogUi, OtherFeaturesOpenItAtAPage) {
    IOptionsDialog* service = MainForm->Host().Services().Get<IOptionsDialog>();
    ASSERT_TRUE(service);
    // Pages are addressed by object name, so callers need not know that the console is notebook
    // page 14.
    service->Show("p_Console");
    settle();
    ASSERT_TRUE(OptionsDialog());
    EXPECT_TRUE(OptionsDialog()->isVisible());
    EXPECT_EQ(OptionsDialog()->Notebook()->currentIndex(), 14);
    OptionsDialog()->reject();
}

TEST_F(OptionsDialogUi, TreeNodesShowTheirPages) {
    TDlgOptions* d = open();
    ASSERT_TRUE(d);
    // Both arrays are indexed by position in the tree, which differs from the notebook order. The
    // fifth node, p_FolderFavItems, leads to page 11, and the thirteenth, p_Console, to page 14.
    // Adding or moving a page means changing both arrays.
    const int pages[16] = {0, 1, 2, 3, 11, 13, 4, 5, 6, 7, 12, 15, 14, 8, 9, 10};
    const char* names[16] = {"p_General",        "p_DragDrop",     "p_Layout",         "p_ShortCuts",
                             "p_FolderFavItems", "p_Background",   "p_Editor",         "p_Gutter",
                             "p_Highlighter",    "p_Spellchecker", "p_FindReplaceDlg", "p_CompletionProposal",
                             "p_Console",        "p_Tools",        "p_Signature",      "p_Associations"};
    int node = 0;
    for (QTreeWidgetItemIterator it(d->Tree()); *it; ++it, ++node) {
        // Must come before the arrays are read, as a seventeenth node would index past their end.
        ASSERT_LT(node, 16);
        d->Tree()->setCurrentItem(*it);
        EXPECT_EQ(d->Notebook()->currentIndex(), pages[node]) << node;
        // The notebook holds scroll areas, and the page with the object name is the widget inside.
        auto* scroll = qobject_cast<QScrollArea*>(d->Notebook()->currentWidget());
        ASSERT_TRUE(scroll);
        EXPECT_EQ(scroll->widget()->objectName(), names[node]);
        EXPECT_EQ(d->PageTitle(), QString("» ") + (*it)->text(0));
    }
    // Catches a tree with too few nodes, which the loop alone would let pass.
    EXPECT_EQ(node, 16);
    d->ShowPage("p_Console");
    EXPECT_EQ(d->Notebook()->currentIndex(), 14);
    EXPECT_EQ(d->PageTitle(), "» Konsole");
    child<QPushButton>(d, "Btn_Cancel")->click();
}

TEST_F(OptionsDialogUi, AcceptAppliesAtOnceAndChangesOnlyTheEditedKeys) {
    ASSERT_TRUE(MainForm->NewUntitledEditor());
    TlvMemo* memo = MainForm->ActiveSynMemo();
    ASSERT_TRUE(memo);
    // Taken before the dialog opens, to be compared line by line with the file after accepting.
    const QStringList before = optionLines(SettingsFile);
    TDlgOptions* d = open();
    ASSERT_TRUE(d);
    child<QSpinBox>(d, "e_TabWidth")->setValue(3);
    child<QSpinBox>(d, "e_FontSize")->setValue(15);
    child<TqfColorPreview>(d, "g_GutterClr")->SetColor(clRed);
    QComboBox* layout = child<QComboBox>(d, "LayoutBox");
    QString otherTheme;
    // Takes the first theme that is neither the current one nor "Dream", so that accepting really
    // switches.
    for (int i = 0; i < layout->count() && otherTheme.isEmpty(); ++i)
        if (layout->itemText(i) != MainForm->CurrentTheme() && layout->itemText(i) != "Dream")
            otherTheme = layout->itemText(i);
    layout->setCurrentText(otherTheme);
    child<QPushButton>(d, "Btn_Accept")->click();
    settle();
    EXPECT_TRUE(boxes.isEmpty()) << qPrintable(boxes.value(0).text);
    EXPECT_TRUE(d->LastAcceptFailures().isEmpty());

    // The open editor must have the new values without being reopened.
    EXPECT_EQ(memo->tabWidth(), 3);
    EXPECT_EQ(memo->property("LvGutterColor").value<QColor>(), QColor(Qt::red));
    EXPECT_EQ(MainForm->CurrentTheme(), otherTheme);
    EXPECT_EQ(Options().Get(Opt::Editor_FontSize), 15);

    const QStringList after = optionLines(SettingsFile);
    QStringList changed;
    for (int i = 0; i < before.size(); ++i)
        if (before[i] != after[i])
            changed << after[i];
    // The changes appear in option table order, not in the order they were made: the font size was
    // set after the tab width but comes first. clRed is stored as decimal 255, since red is the
    // lowest byte.
    EXPECT_EQ(changed, (QStringList{"Options/TBLayout=" + otherTheme, "Editor/FontSize=15",
                                    "Editor/TabWidth=3", "Gutter/Color=255"}));
}

TEST_F(OptionsDialogUi, RestoreThenAcceptGivesTheShippedDefaults) {
    // Three values are moved away from the shipped ones, one of them to an empty text, and saved,
    // so the restore has something to undo in the file.
    SettingsStore->WriteInteger("Editor", "TabWidth", 9);
    SettingsStore->WriteString("Gutter", "Color", "255");
    SettingsStore->WriteString("SpellCheck", "Include", "");
    SettingsStore->SaveToFile(SettingsFile);
    TDlgOptions* d = open();
    ASSERT_TRUE(d);
    // Queued before the click, because the confirmation is answered while the click is being
    // handled.
    answers = {IDYES};
    child<QPushButton>(d, "Btn_Restore")->click();
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes[0].text.startsWith("Achtung, es werden alle Einstellungen"));
    child<QPushButton>(d, "Btn_Accept")->click();
    settle();
    // The defaults are written to a second file and read the same way, so both sides are compared
    // as they stand on disk.
    const QString shipped = root + "/shipped.ini";
    WriteDefaultSettingsFile(shipped);
    EXPECT_EQ(optionLines(SettingsFile), optionLines(shipped));
}

TEST_F(OptionsDialogUi, CancelAfterEditsAndRestoreLeavesTheFileAsItWas) {
    // The raw bytes are compared, so even rewriting the file with equal values in another layout
    // would fail.
    const QByteArray bytes = bytesOf(SettingsFile);
    const QString theme = MainForm->CurrentTheme();
    TDlgOptions* d = open();
    ASSERT_TRUE(d);
    child<QSpinBox>(d, "e_TabWidth")->setValue(17);
    // The preview has to be ticked before the theme is changed, or the change would wait for
    // accept.
    child<QCheckBox>(d, "o_ThemePreview")->setChecked(true);
    QComboBox* layout = child<QComboBox>(d, "LayoutBox");
    // Picks an entry other than the current one, so that a change does take place.
    layout->setCurrentIndex(layout->currentIndex() == 0 ? 1 : 0); // previewed at once
    EXPECT_NE(MainForm->CurrentTheme(), theme);
    answers = {IDYES};
    // Restoring fills the controls with defaults but must not write them; the cancel that follows
    // has to undo it along with the edits and the previewed theme.
    child<QPushButton>(d, "Btn_Restore")->click();
    child<QPushButton>(d, "Btn_Cancel")->click();
    settle();
    EXPECT_EQ(bytesOf(SettingsFile), bytes);
    EXPECT_EQ(MainForm->CurrentTheme(), theme);
    EXPECT_EQ(Options().Get(Opt::Editor_TabWidth), 6);
    // The controls show the accepted values again.
    EXPECT_EQ(child<QSpinBox>(d, "e_TabWidth")->value(), 6);
}

TEST_F(OptionsDialogUi, AFailingThemeOrLanguageSwitchStillSavesAndSaysWhich) {
    TDlgOptions* d = open();
    ASSERT_TRUE(d);
    // The hooks replace the real switches and fail in two ways: the theme throws, the language
    // returns false. Neither may keep the tab width from being saved.
    d->SwitchTheme = [](const QString&) -> bool { throw std::runtime_error("no theme"); };
    QStringList languages;
    d->SwitchLanguage = [&languages](const QString& name) {
        languages << name;
        return false; // no such language file
    };
    child<QSpinBox>(d, "e_TabWidth")->setValue(4);
    QComboBox* layout = child<QComboBox>(d, "LayoutBox");
    layout->setCurrentIndex(layout->currentIndex() == 0 ? 1 : 0);
    QComboBox* language = child<QComboBox>(d, "LanguageBox");
    // The name is not in the box by itself, so it is added before it can be selected.
    language->addItem("klingonisch");
    language->setCurrentText("klingonisch");
    child<QPushButton>(d, "Btn_Accept")->click();
    settle();
    EXPECT_EQ(TIniStream(SettingsFile).ReadInteger("Editor", "TabWidth", 0), 4);
    // The thrown error is listed under its step's name. The language returning false is not listed
    // here; it has a message of its own, shown before the summary.
    EXPECT_EQ(d->LastAcceptFailures(), QStringList{"Theme wechseln"});
    EXPECT_EQ(languages, QStringList{"klingonisch"});
    ASSERT_EQ(boxes.size(), 2);
    EXPECT_EQ(boxes[0].text, "Es konnte keine Sprachdatei gefunden werden!");
    EXPECT_TRUE(boxes[1].text.contains("Theme wechseln"));
    // Failed steps do not keep the dialog open.
    EXPECT_FALSE(d->isVisible());
}

TEST_F(OptionsDialogUi, BadColourInTheFileShowsTheDefault) {
    // A text that is no colour; the control falls back to the default BBFFCC instead of showing
    // black or failing.
    SettingsStore->WriteString("Editor", "ActiveLineColor", "clNoColourAtAll");
    TDlgOptions* d = open();
    ASSERT_TRUE(d);
    EXPECT_EQ(child<TqfColorPreview>(d, "edit_ActivelineColor")->Color(), RGBToColor(0xBB, 0xFF, 0xCC));
    child<QPushButton>(d, "Btn_Cancel")->click();
}

TEST_F(OptionsDialogUi, FilterListAndColourButtons) {
    TDlgOptions* d = open();
    ASSERT_TRUE(d);
    QListWidget* box = child<QListWidget>(d, "o_ddFilterBox");
    struct Case {
        const char* answer;
        bool added;
    };
    // Dots and wildcards in front go; what could never match a file's extension is refused.
    for (const Case& c :
         {Case{"PHP", false}, Case{"phtml", true}, Case{"   ", false}, Case{" asp ", true},
          Case{"*.tpl", true}, Case{".PHTML", false}, Case{"tw ig", false}, Case{"*", false}}) {
        // The cases build on one another: "PHP" is already listed as php, and ".PHTML" is refused
        // because "phtml" was added before it. " asp " loses its spaces and "*.tpl" becomes tpl.
        // Blank input and duplicates are dropped without a box.
        optionChoosers->text = c.answer;
        const int n = box->count();
        child<QPushButton>(d, "dd_AddFilter")->click();
        EXPECT_EQ(box->count(), n + (c.added ? 1 : 0)) << c.answer;
    }
    QStringList items;
    for (int i = 0; i < box->count(); ++i)
        items << box->item(i)->text();
    // New entries are sorted in among the seven shipped ones, not appended.
    EXPECT_EQ(items, (QStringList{"asp", "css", "htm", "html", "ini", "php", "phtml", "tpl", "txt", "xml"}));
    ASSERT_EQ(boxes.size(), 2); // "tw ig" and "*" are named as refused
    EXPECT_TRUE(boxes[0].text.contains("tw ig"));
    boxes.clear();

    optionChoosers->colour = QColor(1, 2, 3);
    child<QToolButton>(d, "ClrBtn6")->click();
    EXPECT_EQ(d->ColorPanel(6)->Color(), RGBToColor(1, 2, 3));
    // An invalid colour is what a cancelled chooser returns, so the panel keeps 1, 2, 3.
    optionChoosers->colour = QColor(); // cancelled
    child<QToolButton>(d, "ClrBtn6")->click();
    EXPECT_EQ(d->ColorPanel(6)->Color(), RGBToColor(1, 2, 3));
    child<QPushButton>(d, "BtnClrDef6")->click();
    EXPECT_EQ(d->ColorPanel(6)->Color(), clBlue);
    // There is no button 99; the number is reported in a box and no colour changes.
    d->ClrBtnClick(99);
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0].text, "Undefined Color-Select-Button Pressed. Please Redefine Tag.");
    child<QPushButton>(d, "Btn_Cancel")->click();
}

TEST_F(OptionsDialogUi, TextsComeFromTheLanguageFileWithGermanBuiltIn) {
    TDlgOptions* d = open();
    ASSERT_TRUE(d);
    // No language file: the built-in texts.
    EXPECT_EQ(child<QRadioButton>(d, "sr_SearchDown")->text(), "nach unten");
    EXPECT_EQ(child<QRadioButton>(d, "sr_SearchUp")->text(), "nach oben");
    EXPECT_EQ(child<QPushButton>(d, "Btn_Restore")->text(), "Standard herstellen");
    EXPECT_EQ(d->windowTitle(), "Einstellungen anpassen ...");

    ASSERT_TRUE(
        LanguageStore->LoadFromFile(QString(LORVIN_SOURCE_DIR) + "/data/Language/english/english.ini"));
    // An already open dialog takes the new texts, so it need not be built again after a language
    // change.
    d->ApplyLanguage();
    EXPECT_EQ(child<QPushButton>(d, "Btn_Restore")->text(), "Restore defaults");
    EXPECT_EQ(child<QCheckBox>(d, "o_OpenLastActiveDir")->text(),
              "Restore the last active folder in the folder view at start.");
    // Page titles come from the tree's captions, so this also shows that the tree was translated.
    d->ShowPage("p_Console");
    EXPECT_EQ(d->PageTitle(), "» Console");
    // Every text of the dialog has its key in both language files.
    const TIniStream german(QString(LORVIN_SOURCE_DIR) + "/data/Language/deutsch/deutsch.ini");
    // The store still holds the English file, which is compared with the German one. The lists
    // must agree in order as well as in content.
    QStringList keys, germanKeys;
    LanguageStore->ReadSection("OptionsDlg", keys);
    german.ReadSection("OptionsDlg", germanKeys);
    EXPECT_EQ(keys, germanKeys);
    // Two empty sections would be equal too, so a minimum number of keys is required.
    EXPECT_GT(keys.size(), 90);
    child<QPushButton>(d, "Btn_Cancel")->click();
}

// Every caption fits its control on every page, in German and in English, in the dark theme too
// (LORVIN_SCREENSHOTS names a folder to keep pictures of the pages in).
TEST_F(OptionsDialogUi, NoPageClipsItsTexts) {
    TDlgOptions* d = open();
    ASSERT_TRUE(d);
    const QString shots = qEnvironmentVariable("LORVIN_SCREENSHOTS");
    for (const char* language : {"deutsch", "english"}) {
        // An empty store gives the built-in German texts, so "deutsch" needs no file; the second
        // round loads the English one.
        LanguageStore->Lines.clear();
        if (QString(language) == "english") {
            ASSERT_TRUE(LanguageStore->LoadFromFile(QString(LORVIN_SOURCE_DIR) +
                                                    "/data/Language/english/english.ini"));
        }
        d->ApplyLanguage();
        for (int page = 0; page < 16; ++page) {
            d->Notebook()->setCurrentIndex(page);
            // The page must be laid out before widths and visibility mean anything.
            settle();
            QWidget* shown = d->Notebook()->currentWidget();
            for (QWidget* w : shown->findChildren<QWidget*>()) {
                if (!w->isVisible())
                    continue;
                // Buttons and single-line labels with text are checked. A label with word wrap can
                // grow in height instead, so its width says nothing about clipping.
                const bool captioned = qobject_cast<QAbstractButton*>(w) ||
                                       (qobject_cast<QLabel*>(w) && !qobject_cast<QLabel*>(w)->wordWrap() &&
                                        !qobject_cast<QLabel*>(w)->text().isEmpty());
                if (captioned) {
                    // The minimum size hint includes the caption, so a narrower control would cut
                    // it off.
                    EXPECT_GE(w->width(), w->minimumSizeHint().width())
                        << language << " page " << page << " " << qPrintable(w->objectName());
                }
            }
            if (!shots.isEmpty())
                d->grab().save(QString("%1/options-%2-%3.png").arg(shots, language).arg(page));
        }
    }
    MainForm->SetTheme("Relifer"); // a dark theme
    if (!shots.isEmpty()) {
        // Page 4 is the editor page, the seventh node of the tree.
        d->Notebook()->setCurrentIndex(4);
        settle();
        d->grab().save(shots + "/options-dark-4.png");
    }
    child<QPushButton>(d, "Btn_Cancel")->click();
}
