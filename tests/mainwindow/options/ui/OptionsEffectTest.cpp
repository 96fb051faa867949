// What an accepted options dialog does to the running program: every control acts without a
// restart, each open editor gets the new configuration once, and every way of cancelling leaves the
// look the program had.
#include "MainWindowUi.h"
#include "OptionsDialogUi.h"
#include "mainwindow/ui/DMLorvin.h"
#include "mainwindow/ui/FindReplaceDialog.h"
#include "mainwindow/ui/MainFormEditing.h"
#include "mainwindow/ui/OptionsDialog.h"
#include "platform/syn/SynCompletionProposal.h"
#include "platform/syn/ui/SynEditorConfigAdapter.h"
#include "platform/syn/ui/SynHighlighters.h"
#include "platform/syn/ui/lvMemo.h"
#include "qfUnits/qfOptions.h"
#include "qfUnits/ui/qfColorPreview.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QMdiArea>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>

#include <functional>

namespace {

using B = QsciScintillaBase;

// Every test here starts from the default settings, loaded into both the store and the options
// model, so a click on a check box starts from a known state. The helpers act through the dialog's
// own controls, found by object name, and read the result back from the live editor.
class OptionsEffectUi : public MainFormUi {
protected:
    void SetUp() override {
        MainFormUi::SetUp();
        // The defaults go through a real file, so the store is filled by its own loader. The file
        // has to be closed before the load, or buffered text could be missing from it.
        QFile f(SettingsFile);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(DefaultSettingsText().toLatin1());
        f.close();
        // Emptying the lines first keeps values of the previous contents out, however LoadFromFile
        // treats entries it does not find in the file.
        SettingsStore->Lines.clear();
        SettingsStore->LoadFromFile(SettingsFile);
        // Comes after the load because the options model takes its values from the store;
        // refreshing earlier would leave the old ones in it.
        Options().Refresh();
        settle();
    }

    // Gives the active memo of a new untitled editor, or null when no editor was made or none is
    // active, so callers assert the result. The default text ends with a line break and therefore
    // counts as three lines, the last one empty.
    TlvMemo* newEditor(const QByteArray& text = "eins\nzwei\n") {
        if (!MainForm->NewUntitledEditor())
            return nullptr;
        TlvMemo* memo = MainForm->ActiveSynMemo();
        if (memo)
            memo->setText(QString::fromUtf8(text));
        return memo;
    }
    // A missing child, or one of another widget type, is recorded as a failure with its name, and
    // null is returned. EXPECT is needed here because gtest's ASSERT macros only work in functions
    // returning void.
    template <class T> static T* child(QWidget* d, const char* name) {
        T* w = d->findChild<T*>(QString::fromLatin1(name));
        EXPECT_TRUE(w) << name;
        return w;
    }
    // Clicks the real button instead of calling the dialog's slot, so the whole path a user takes
    // is run. Settling afterwards lets queued work finish before a test looks at the editors.
    static void accept(TDlgOptions* d) {
        child<QPushButton>(d, "Btn_Accept")->click();
        settle();
    }
    // Reads the text shown in the margin beside a line, counted from 0. The first call passes no
    // buffer and only asks for the length.
    static QString marginText(TSynMemo* memo, int line) {
        char buffer[64] = {};
        // 64 characters or more give an empty string; up to 63 fit and leave a zero of the cleared
        // buffer at the end, so the text is terminated even if Scintilla writes no terminator. The
        // cast of the null pointer picks one of SendScintilla's several pointer overloads.
        if (memo->SendScintilla(B::SCI_MARGINGETTEXT, static_cast<unsigned long>(line),
                                static_cast<void*>(nullptr)) >= long(sizeof buffer))
            return {};
        memo->SendScintilla(B::SCI_MARGINGETTEXT, static_cast<unsigned long>(line), buffer);
        return QString::fromLatin1(buffer);
    }
    // Scintilla's form of a colour: red in the low byte.
    static long scintillaColour(const QColor& c) { return c.red() | (c.green() << 8) | (c.blue() << 16); }
    // Margin 0 holds the line numbers, while the rows below measure the gutter as margin 1. The
    // suffix in 0ul keeps the overload unambiguous.
    static long lineNumberWidth(TSynMemo* memo) { return memo->SendScintilla(B::SCI_GETMARGINWIDTHN, 0ul); }
};

} // namespace

// One accepted change of several editor options reaches each open editor exactly once.
TEST_F(OptionsEffectUi, OneAcceptGivesEachOpenEditorTheConfigurationOnce) {
    TlvMemo* a = newEditor();
    TlvMemo* b = newEditor();
    ASSERT_TRUE(a && b);
    ASSERT_TRUE(EditorConfigAdapter());
    // Connecting only after both editors exist keeps any configuration they received on opening
    // out of the list.
    QList<TSynMemo*> applied;
    QObject::connect(EditorConfigAdapter(), &TEditorConfigAdapter::applied, MainForm,
                     [&applied](TSynMemo* memo) { applied << memo; });
    TDlgOptions* d = MainWindowUi::openOptionsDialog();
    ASSERT_TRUE(d);
    // Four options from different controls change together: if each option were applied
    // separately, the list would hold an editor several times.
    child<QSpinBox>(d, "e_TabWidth")->setValue(3);
    child<QSpinBox>(d, "e_FontSize")->setValue(14);
    child<QCheckBox>(d, "e_WordWrap")->click();
    child<TqfColorPreview>(d, "g_GutterClr")->SetColor(clRed);
    accept(d);
    EXPECT_EQ(applied.count(a), 1);
    EXPECT_EQ(applied.count(b), 1);
    // The two counts above would still pass if a further memo had been configured; the total of 2
    // rules that out.
    EXPECT_EQ(applied.size(), 2);
    // One option is checked on each editor, which shows that the second one received real values
    // and not just the signal.
    EXPECT_EQ(a->tabWidth(), 3);
    EXPECT_EQ(b->wrapMode(), QsciScintilla::WrapWord);

    // Accepting again without a change gives the editors nothing.
    applied.clear();
    d = MainWindowUi::openOptionsDialog();
    accept(d);
    EXPECT_EQ(applied.size(), 0);
}

// Each control, changed on its page and accepted, acts on the running program at once.
TEST_F(OptionsEffectUi, EveryControlTakesEffectOnOk) {
    // The text is three lines long, which the row for automatic margin sizing relies on, and has a
    // pair of brackets.
    TlvMemo* memo = newEditor("<?php\n$a = (1 + 2);\n");
    ASSERT_TRUE(memo);
    // These factories return a change to run later. They capture the control's name as a pointer,
    // which stays valid because the names are string literals.
    auto check = [](const char* name) {
        return [name](TDlgOptions* d) { child<QCheckBox>(d, name)->click(); };
    };
    auto spinTo = [](const char* name, int v) {
        return [name, v](TDlgOptions* d) { child<QSpinBox>(d, name)->setValue(v); };
    };
    auto colour = [](const char* name, TColor c) {
        return [name, c](TDlgOptions* d) { child<TqfColorPreview>(d, name)->SetColor(c); };
    };
    const TColor green = RGBToColor(0x10, 0x80, 0x20);
    // Measured before the first row runs. The digit count row must make the margin wider than this
    // and the autosize row narrower, so the value may not be taken again in between.
    const long numbersBefore = lineNumberWidth(memo);
    // One control with its change, run while the dialog is open, and its effect, tested after the
    // dialog was accepted. The effects capture locals of the test by reference and so may only run
    // inside it.
    struct Row {
        const char* control;
        std::function<void(TDlgOptions*)> change;
        std::function<bool()> effect;
    };
    // The order of the rows matters, since nothing is reset between them. With g_DigitCount at 9
    // and g_ZeroStart on, the second line has number 1, so g_LeadingZeros shows 000000001;
    // g_Autosize then brings it back to 1. The rows hiding numbers and gutter come after those
    // that read them. A click toggles its box, so each effect of a check row names the opposite of
    // the default.
    const Row rows[] = {
        // Editor
        {"e_WordWrap", check("e_WordWrap"), [&] { return memo->wrapMode() == QsciScintilla::WrapWord; }},
        {"e_TabsToSpaces", check("e_TabsToSpaces"), [&] { return memo->indentationsUseTabs(); }},
        {"e_SmartTabs", check("e_SmartTabs"), [&] { return !memo->tabIndents(); }},
        {"e_ShowSpecialChars", check("e_ShowSpecialChars"),
         [&] { return memo->whitespaceVisibility() == QsciScintilla::WsVisible && memo->eolVisibility(); }},
        {"e_ScrollPastEOL", check("e_ScrollPastEOL"),
         [&] { return memo->SendScintilla(B::SCI_GETVIRTUALSPACEOPTIONS) == 0; }},
        {"e_TrimTrailingSpaces", check("e_TrimTrailingSpaces"),
         [&] { return memo->property("LvTrimTrailingSpaces").toBool(); }},
        {"e_HighlightBrackets", check("e_HighlightBrackets"), [&] { return !SynBracketMarks(memo).on; }},
        {"edit_BracketsColor", colour("edit_BracketsColor", green),
         [&] { return SynBracketMarks(memo).colour == ColorToQColor(green); }},
        {"e_HighlightActiveLine", check("e_HighlightActiveLine"),
         [&] { return memo->SendScintilla(B::SCI_GETCARETLINEVISIBLE) == 0; }},
        {"edit_ActivelineColor", colour("edit_ActivelineColor", green),
         [&] {
             // Green is 0x10, 0x80, 0x20 in red, green, blue, so Scintilla must report 0x208010.
             return memo->SendScintilla(B::SCI_GETCARETLINEBACK) == scintillaColour(ColorToQColor(green));
         }},
        {"e_TabWidth", spinTo("e_TabWidth", 11), [&] { return memo->tabWidth() == 11; }},
        {"e_FontSize", spinTo("e_FontSize", 17),
         [&] {
             // The cast turns the enumerator into the unsigned long that the wanted overload
             // takes.
             return memo->SendScintilla(B::SCI_STYLEGETSIZE, static_cast<unsigned long>(B::STYLE_DEFAULT)) ==
                    17;
         }},
        {"edit_bgcolor", colour("edit_bgcolor", RGBToColor(0xFE, 0xFD, 0xF0)),
         [&] { return SynEditorPaper(memo) == QColor(0xFE, 0xFD, 0xF0); }},
        {"edit_fontcolor", colour("edit_fontcolor", RGBToColor(0x20, 0x20, 0x60)),
         [&] { return SynEditorTextColour(memo) == QColor(0x20, 0x20, 0x60); }},
        {"e_ShowReplaceInfo", check("e_ShowReplaceInfo"),
         [] { return !Options().Get(Opt::Editor_ShowReplaceInfo); }},
        // Gutter
        {"g_GutterWidth", spinTo("g_GutterWidth", 60), [&] { return memo->marginWidth(1) == 60; }},
        {"g_GutterClr", colour("g_GutterClr", green),
         [&] { return memo->property("LvGutterColor").value<QColor>() == ColorToQColor(green); }},
        {"g_DigitCount", spinTo("g_DigitCount", 9), [&] { return lineNumberWidth(memo) > numbersBefore; }},
        {"g_ZeroStart", check("g_ZeroStart"),
         [&] { return marginText(memo, 0) == "0" && marginText(memo, 1) == "1"; }},
        {"g_LeadingZeros", check("g_LeadingZeros"), [&] { return marginText(memo, 1) == "000000001"; }},
        // Sized to the document's numbers only: three lines take one digit.
        {"g_Autosize", check("g_Autosize"),
         [&] { return lineNumberWidth(memo) < numbersBefore && marginText(memo, 1) == "1"; }},
        {"g_ShowLineNums", check("g_ShowLineNums"), [&] { return lineNumberWidth(memo) == 0; }},
        {"g_ShowGutter", check("g_ShowGutter"),
         [&] { return memo->marginWidth(1) == 0 && lineNumberWidth(memo) == 0; }},
        // Background of the window area
        {"bg_MainColor",
         [&](TDlgOptions* d) {
             // The picture is switched off first, so that the plain colour is what the area shows.
             // setChecked gives the same result whatever the box held before, which a click would
             // not.
             child<QCheckBox>(d, "bg_UseBgPicture")->setChecked(false);
             child<TqfColorPreview>(d, "bg_MainColor")->SetColor(green);
         },
         [&] { return MainForm->MDIClient()->background().color() == ColorToQColor(green); }},
        // Completion
        {"cp_Interval", spinTo("cp_Interval", 750),
         [] { return DMLorvin->Proposal("SynComPropHTML")->TimerInterval == 750; }},
        {"cp_ScanPHP", check("cp_ScanPHP"), [] { return !DMLorvin->ScanPHP; }},
        // Find dialog defaults: the next show of the dialog has them.
        {"sr_MatchCase", check("sr_MatchCase"),
         [] {
             // The action opens the find dialog anew, as the defaults are taken over when it is
             // shown. Settling gives it time to appear.
             MainForm->Commands().action("ed_Search")->trigger();
             settle();
             TSynFindReplaceDlg* f = MainFindReplaceDlg(MainForm);
             // Read before the dialog is closed below; a dialog that never came up counts as off
             // and fails the row instead of crashing.
             const bool on = f && f->DialogForm() && f->DialogForm()->cbMatchCase->isChecked();
             if (f && f->DialogForm())
                 f->DialogForm()->reject();
             return on;
         }},
        {"sr_SearchUp", [](TDlgOptions* d) { child<QRadioButton>(d, "sr_SearchUp")->click(); },
         [] {
             MainForm->Commands().action("ed_Search")->trigger();
             settle();
             TSynFindReplaceDlg* f = MainFindReplaceDlg(MainForm);
             // Searching up has no flag of its own: it is the absence of soDown. A missing dialog
             // gives false as well, so it cannot pass for a search upwards.
             const bool up = f && !(f->Options & soDown);
             if (f && f->DialogForm())
                 f->DialogForm()->reject();
             return up;
         }},
        // Read where they act (opening, dropping, start, spell checking): the model has them at once.
        {"o_CheckOpenFiles", check("o_CheckOpenFiles"),
         [] { return !Options().Get(Opt::Options_CheckOpenFiles); }},
        {"o_ddFiles", check("o_ddFiles"), [] { return !Options().Get(Opt::Options_ddFiles); }},
        {"sc_StartFromCursor", check("sc_StartFromCursor"),
         [] { return Options().Get(Opt::SpellCheck_StartFromCursor); }},
    };
    // Each row opens the dialog again and accepts it, so a control is judged alone, although on
    // top of the settings the earlier rows left.
    for (const Row& row : rows) {
        // Adds the control's name also to failures raised inside the helpers, which do not know
        // the row.
        SCOPED_TRACE(row.control);
        TDlgOptions* d = MainWindowUi::openOptionsDialog();
        ASSERT_TRUE(d);
        row.change(d);
        accept(d);
        // The dialog object is still used after accepting, so closing may hide it but not delete
        // it at once.
        EXPECT_FALSE(d->isVisible());
        EXPECT_TRUE(row.effect()) << row.control;
    }
}

// Options the program keeps but cannot act on here have no control; accepting keeps their values.
TEST_F(OptionsEffectUi, OptionsWithoutEffectHaveNoControlAndKeepTheirValues) {
    // Written straight to the store, because the dialog offers no control through which these
    // values could be set.
    SettingsStore->WriteBool("Gutter", "Gradient", true);
    SettingsStore->WriteBool("Options", "ddResolveLinks", true);
    SettingsStore->WriteInteger("SpellCheck", "HashLength", 9);
    TDlgOptions* d = MainWindowUi::openOptionsDialog();
    ASSERT_TRUE(d);
    // Looking for the base class QWidget finds a control of any kind, so a spin box or a check box
    // under one of these names would both be noticed.
    for (const char* name : {"g_Gradient", "g_Grad_Start", "g_Grad_End", "o_ddResolveLinks", "sc_HashLength"})
        EXPECT_FALSE(d->findChild<QWidget*>(name)) << name;
    // A real change is needed: accepting an untouched dialog gives the editors nothing, and the
    // values might then survive merely because nothing was applied.
    child<QSpinBox>(d, "e_TabWidth")->setValue(5);
    accept(d);
    EXPECT_TRUE(Options().Get(Opt::Gutter_Gradient));
    EXPECT_TRUE(Options().Get(Opt::Options_ddResolveLinks));
    EXPECT_EQ(Options().Get(Opt::SpellCheck_HashLength), 9);
    // The spin edits keep to the options table's ranges.
    d = MainWindowUi::openOptionsDialog();
    // Compared with the table instead of fixed numbers, so changing a range there needs no change
    // here.
    EXPECT_EQ(child<QSpinBox>(d, "g_GutterWidth")->maximum(), OptionDef(TOptionId::Gutter_Width).max);
    EXPECT_EQ(child<QSpinBox>(d, "cp_Interval")->minimum(),
              OptionDef(TOptionId::CompletionProposal_Interval).min);
    d->reject();
}

// Abbrechen, Escape and the window's close button all put a previewed theme back, also for the
// settings written at exit.
TEST_F(OptionsEffectUi, EveryCancelPutsAPreviewedThemeBack) {
    const QString theme = MainForm->CurrentTheme();
    struct Way {
        const char* what;
        std::function<void(TDlgOptions*)> cancel;
    } ways[] = {
        {"Abbrechen", [](TDlgOptions* d) { child<QPushButton>(d, "Btn_Cancel")->click(); }},
        {"Escape",
         [](TDlgOptions* d) {
             // sendEvent delivers the event before it returns and does not take ownership, so it
             // can live on the stack. A posted event would have to be allocated on the heap.
             QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
             QApplication::sendEvent(d, &press);
         }},
        {"close button", [](TDlgOptions* d) { d->close(); }},
    };
    // The ways run one after the other in the same window, so each starts from the theme the
    // previous cancel put back.
    for (const Way& way : ways) {
        SCOPED_TRACE(way.what);
        TDlgOptions* d = MainWindowUi::openOptionsDialog();
        ASSERT_TRUE(d);
        // Must be on before the layout changes, since it is what makes the choice act while the
        // dialog is still open.
        child<QCheckBox>(d, "o_ThemePreview")->setChecked(true);
        QComboBox* layout = child<QComboBox>(d, "LayoutBox");
        layout->setCurrentIndex(layout->findText("Relifer")); // a dark theme, previewed at once
        // Proves that the preview really changed the look; otherwise the comparison after the
        // cancel would hold without anything having been put back. It also stops the test if
        // findText did not find the name and returned -1.
        ASSERT_EQ(MainForm->CurrentTheme(), "Relifer");
        way.cancel(d);
        settle();
        EXPECT_FALSE(d->isVisible());
        EXPECT_EQ(MainForm->CurrentTheme(), theme);
        // Saves as the program does and reads the file through a fresh stream, so the theme is
        // checked on disk and not in the store's memory.
        ASSERT_TRUE(MainForm->SaveSettings(SettingsFile));
        EXPECT_EQ(TIniStream(SettingsFile).ReadString("Options", "TBLayout", ""), theme);
    }
}
