/*
 * Runs the options dialog and carries accepted options into the running program. ControlValues and
 * SetControlValues move a whole TOptionValues between the controls and the dialog; ReadSettings
 * and WriteSettings connect that with an ini stream. Accepting hands the values to the shared
 * Options() state, whose change signal leads to one collected pass over background, completion and
 * spell checking, while the editors follow through TEditorConfigAdapter. ConnectOptionsActions
 * must run first: it registers the dialog's service and sets up the file-wide pointers and the
 * pending flag. The dialog object is kept between uses, so PrepareShow refreshes it before each
 * showing.
 */
#include "mainwindow/ui/OptionsDialog.h"
#include "mainwindow/ui/OptionsDialogParts.h"

#include "mainwindow/AppGlobals.h"
#include "mainwindow/ErrorLog.h"
#include "mainwindow/MainFormCommandTable.h"
#include "mainwindow/Messages.h"
#include "mainwindow/SettingsFiles.h"
#include "mainwindow/ui/DMLorvin.h"
#include "mainwindow/ui/MainForm.h"
#include "mainwindow/ui/MessageBoxUi.h"
#include "mainwindow/ui/OptionsDialogAssociations.h"
#include "mainwindow/ui/OptionsDialogHighlighter.h"
#include "mainwindow/ui/OptionsDialogLists.h"
#include "mainwindow/ui/Splash.h"
#include "platform/commands/ui/CommandHost.h"
#include "platform/syn/SynCompletionProposal.h"
#include "platform/syn/ui/SynEditorConfigAdapter.h"
#include "platform/syn/ui/lvMemo.h"
#include "qfUnits/IniStreams.h"
#include "qfUnits/uUtilsLV.h"
#include "qfUnits/ui/qfColorPreview.h"
#include "qfUnits/ui/qfDualListManager.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTimer>
#include <QTreeWidget>

using namespace OptionsDialogParts;

namespace {

// Null until the dialog is first asked for, and null again once it is destroyed with its parent
// window.
QPointer<TDlgOptions> g_dialog;
// The host of the main window the options apply to; valid while that window lives.
LorvinCommands::TCommandHost* g_host = nullptr;
// Tells whether g_host may still be used: the host is a plain pointer, and this one becomes null
// when the window goes.
QPointer<QWidget> g_hostWindow;

// Check boxes and spin edits by option. Some options of the file have no control: the program keeps
// their stored values but nothing here could act on them on this system:
// - [Options] ddResolveLinks: there are no *.lnk shortcut files; dropped symbolic links are followed
//   by the file system anyway.
// - [Gutter] Gradient, GradientStartColor, GradientEndColor: the editor component paints its margins
//   in one colour.
// - [SpellCheck] HashLength: the spelling dictionaries keep no word buffer of a chosen size.
struct TControl {
    TOptionId id;
    const char* name;
};
// Pairs options with check boxes by object name. ControlValues and SetControlValues use the
// looked-up box without testing for null, so a row added here needs a check box of that name from
// buildUi.
constexpr TControl kChecks[] = {
    {TOptionId::Options_BlankChildAtStart, "o_BlankChildAtStart"},
    {TOptionId::Options_AutoParserHighlighter, "o_AutoParserHighlighter"},
    {TOptionId::Options_CheckOpenFiles, "o_CheckOpenFiles"},
    {TOptionId::Options_DeleteErrorsLog, "o_DeleteErrorsLog"},
    {TOptionId::Options_OpenLastUsedFiles, "o_OpenLastUsedFiles"},
    {TOptionId::Options_OpenLastActiveDir, "o_OpenLastActiveDir"},
    {TOptionId::Options_AutoUpdate, "o_AutoUpdate"},
    {TOptionId::Options_ThemePreview, "o_ThemePreview"},
    {TOptionId::Options_ddFiles, "o_ddFiles"},
    {TOptionId::Options_ddFileFilter, "o_ddFileFilter"},
    {TOptionId::Options_ddFolders, "o_ddFolders"},
    {TOptionId::Options_ddFoldersRec, "o_ddFoldersRecursive"},
    {TOptionId::Editor_WordWrap, "e_WordWrap"},
    {TOptionId::Editor_TabsToSpaces, "e_TabsToSpaces"},
    {TOptionId::Editor_SmartTabs, "e_SmartTabs"},
    {TOptionId::Editor_ShowSpecialChars, "e_ShowSpecialChars"},
    {TOptionId::Editor_ScrollPastEOL, "e_ScrollPastEOL"},
    {TOptionId::Editor_TrimTrailingSpaces, "e_TrimTrailingSpaces"},
    {TOptionId::Editor_HighlightBrackets, "e_HighlightBrackets"},
    {TOptionId::Editor_HighlightActiveLine, "e_HighlightActiveLine"},
    {TOptionId::Editor_ShowReplaceInfo, "e_ShowReplaceInfo"},
    {TOptionId::Gutter_Autosize, "g_Autosize"},
    {TOptionId::Gutter_LeadingZeros, "g_LeadingZeros"},
    {TOptionId::Gutter_ShowLineNumbers, "g_ShowLineNums"},
    {TOptionId::Gutter_Visible, "g_ShowGutter"},
    {TOptionId::Gutter_ZeroStart, "g_ZeroStart"},
    {TOptionId::SpellCheck_AutoCheck, "sc_AutoCheck"},
    {TOptionId::SpellCheck_StartFromCursor, "sc_StartFromCursor"},
    {TOptionId::SpellCheck_IgnSingleChars, "sc_IgnSingleChars"},
    {TOptionId::SpellCheck_IgnWordNums, "sc_IgnWordNums"},
    {TOptionId::SpellCheck_SelectWord, "sc_SelectWord"},
    {TOptionId::SpellCheck_MaintainCase, "sc_MaintainCase"},
    {TOptionId::SearchReplace_UseWordAtCaret, "sr_UseWordAtCaret"},
    {TOptionId::SearchReplace_MatchCase, "sr_MatchCase"},
    {TOptionId::SearchReplace_WholeWord, "sr_WholeWord"},
    {TOptionId::SearchReplace_OnlySelText, "sr_OnlySelText"},
    {TOptionId::SearchReplace_FromCursor, "sr_FromCursor"},
    {TOptionId::SearchReplace_RegExpr, "sr_RegExpr"},
    {TOptionId::Background_UseBgPicture, "bg_UseBgPicture"},
    {TOptionId::Console_ReadOnly, "cmd_ReadOnly"},
    {TOptionId::CompletionProposal_ScanPHP, "cp_ScanPHP"},
};
// The same rule as for the check boxes: each name must belong to an existing spin box. A spin box
// limits a value to its own range, so a stored number outside it is read back changed.
constexpr TControl kSpins[] = {
    {TOptionId::Options_AutoUpdateDays, "o_UpdateDays"},
    {TOptionId::Editor_FontSize, "e_FontSize"},
    {TOptionId::Editor_TabWidth, "e_TabWidth"},
    {TOptionId::Gutter_DigitCount, "g_DigitCount"},
    {TOptionId::Gutter_Width, "g_GutterWidth"},
    {TOptionId::SearchReplace_LastItemMaxCount, "sr_LastItemMaxCount"},
    {TOptionId::CompletionProposal_Interval, "cp_Interval"},
};

// The colour panels by tag (1..11; 12 and 13 belong to the highlighter page).
struct TColourTag {
    int tag;
    const char* panel;
    TOptionId id;
};
// The tags are not contiguous, 7 and 8 have no row. ControlValues expects a panel for each row,
// while colourTag answers null for a tag that is missing.
constexpr TColourTag kColourTags[] = {
    {1, "edit_bgcolor", TOptionId::Editor_BGColor},
    {2, "edit_fontcolor", TOptionId::Editor_FontColor},
    {3, "edit_ActivelineColor", TOptionId::Editor_ActiveLineColor},
    {4, "edit_BracketsColor", TOptionId::Editor_BracketsColor},
    {5, "g_GutterClr", TOptionId::Gutter_Color},
    {6, "sc_Color", TOptionId::SpellCheck_PenColor},
    {9, "bg_MainColor", TOptionId::Background_BgColor},
    {10, "cmd_bgColor", TOptionId::Console_BgColor},
    {11, "cmd_fontColor", TOptionId::Console_FontColor},
};

// Texts of the list, colour and association pages' accept steps.
QString pagesText(const char* key, const char* german) {
    return LangText(QStringLiteral("TDlgOptionsPages"), tr8(key), tr8(german));
}

const TColourTag* colourTag(int tag) {
    for (const TColourTag& t : kColourTags)
        if (t.tag == tag)
            return &t;
    return nullptr;
}

// Texts of the dialog: key of [OptionsDlg], object, built-in German text.
struct TText {
    const char* key;
    const char* object;
    const char* german;
};
// ApplyLanguage walks this table and sets the text of the object named in each row; the German
// text serves when the language file lacks the key. The LaterPage row is the exception, as its
// object name is a prefix shared by several labels.
constexpr TText kTexts[] = {
    {"head", "lbl_head", "Einstellungen anpassen ..."},
    {"description", "lbl_description", "Hier können Sie Einstellungen am Programm vornehmen."},
    {"BlankChildAtStart", "o_BlankChildAtStart", "Neues Fenster beim Start öffnen."},
    {"AutoParserHighlighter", "o_AutoParserHighlighter",
     "Bekannten Dateiformaten automatisch Parser und Highlighter zuordnen."},
    {"CheckOpenFiles", "o_CheckOpenFiles", "Beim Öffnen überprüfen, ob Dateien bereits geöffnet sind."},
    {"DeleteErrorsLog", "o_DeleteErrorsLog", "Datei \"Errors.log\" beim Start löschen."},
    {"OpenLastUsedFiles", "o_OpenLastUsedFiles",
     "Zuletzt geöffnete Dateien beim Starten automatisch wieder öffnen."},
    {"OpenLastActiveDir", "o_OpenLastActiveDir",
     "Zuletzt aktives Verzeichnis in der Ordneransicht beim Starten wiederherstellen."},
    {"AutoUpdate", "o_AutoUpdate", "Automatisch nach Updates suchen."},
    {"AutoUpdateI", "lbl_Update_Interval", "Zeitintervall:"},
    {"AutoUpdateD", "lbl_Update_Days", "Tage."},
    {"layout", "lbl_Layout", "Aussehen des Programms:"},
    {"LastTheme", "lbl_LastTheme", "letztes Theme:"},
    {"ThemePreview", "o_ThemePreview", "Echtzeit Vorschau"},
    {"language", "lbl_Language", "Verwendete Sprache:"},
    {"DDFiles", "o_ddFiles", "Drag and Drop aktivieren"},
    {"DDFileFilter", "o_ddFileFilter", "Nur folgende Dateiendungen erlauben:"},
    {"DDFolders", "o_ddFolders", "Ordnerinhalte hinzufügen"},
    {"DDFoldersRec", "o_ddFoldersRecursive", "Ordnerinhalte rekursiv hinzufügen"},
    {"DDFilterHelp", "lbl_FilterHelp", "Jede Dateieindung einzeln. Ohne Wildcards / Punkte."},
    {"DDAddFilter", "dd_AddFilter", "Hinzufügen"},
    {"DDRemFilter", "dd_RemFilter", "Entfernen"},
    {"editBG", "lbl_editBG", "Hintergrundfarbe:"},
    {"editFontColor", "lbl_editFontColor", "Schriftfarbe:"},
    {"editFontName", "lbl_editFontName", "Schriftart:"},
    {"editFontSize", "lbl_editFontSize", "Schriftgröße:"},
    {"editFontPt", "lbl_editFontPt", "pt."},
    {"editWordWrap", "e_WordWrap", "Zeilenumbruch aktiviert"},
    {"editTabsToSpaces", "e_TabsToSpaces", "Tabs in Leerzeichen umwandeln"},
    {"editSmartTabs", "e_SmartTabs", "intelligente Tabs verwenden"},
    {"editSpecialChars", "e_ShowSpecialChars", "Sonderzeichen anzeigen"},
    {"editScrollPastEOL", "e_ScrollPastEOL", "Scrollen über das Zeilenende hinaus"},
    {"TrimTrailingSpaces", "e_TrimTrailingSpaces", "Leerzeichen am Zeilenende entfernen"},
    {"HighlightBrackets", "e_HighlightBrackets", "Klammerpaare farblich hervorheben"},
    {"HighlightActiveLine", "e_HighlightActiveLine", "Aktuelle Zeile farblich hervorheben"},
    {"ShowReplaceinfo", "e_ShowReplaceInfo", "Infos nach dem Ersetzen von Text anzeigen"},
    {"editTabWidth", "lbl_edTabWidth", "Anzahl:"},
    {"editGutter", "g_ShowGutter", "Gutter anzeigen"},
    {"editGutterLineNums", "g_ShowLineNums", "Zeilennummern anzeigen"},
    {"editGutterZeroStart", "g_ZeroStart", "Mit Null anfangen (0, 1, 2, ...)"},
    {"editGutterAutoSize", "g_Autosize", "Länge automatisch anpassen"},
    {"editGutterLeadingZeros", "g_LeadingZeros", "Führende Nullen anzeigen"},
    {"lbl_GutterWidth", "lbl_GutterWidth", "Breite:"},
    {"lbl_GutterPixel", "lbl_GutterPixel", "Pixel."},
    {"lbl_GutterClr", "lbl_GutterClr", "Farbe:"},
    {"lbl_GutterDigits", "lbl_GutterDigits", "Stellen:"},
    {"Btn_StandardOpts", "Btn_Restore", "Standard herstellen"},
    {"Btn_Accept", "Btn_Accept", "Übernehmen"},
    {"Btn_Cancel", "Btn_Cancel", "Abbrechen"},
    {"lbl_scDic", "lbl_scDic", "Wörterbuch wählen:"},
    {"SelectDic", "ma_SelectDic", "Durchsuchen ..."},
    {"lbl_scPenColor", "lbl_scPenColor", "Farbe:"},
    {"lbl_scStyle", "lbl_scStyle", "Style:"},
    {"lbl_scExclude", "lbl_scExclude", "Nicht anwenden auf:"},
    {"lbl_scInclude", "lbl_scInclude", "Anwenden auf:"},
    {"scAutoCheck", "sc_AutoCheck", "automatisch prüfen (langsam)"},
    {"scStartFromCursor", "sc_StartFromCursor", "Beim Cursor anfangen"},
    {"scIgnSingleChars", "sc_IgnSingleChars", "Einzelne Zeichen ignorieren"},
    {"scIgnWordNums", "sc_IgnWordNums", "Wörter mit Zahlen ignorieren"},
    {"scSelectWord", "sc_SelectWord", "Wörter makieren"},
    {"scMaintainCase", "sc_MaintainCase", "Groß- / Kleinschreibung beachten"},
    {"lbl_ShortCuts", "lbl_ShortCuts", "Übersicht über die Tastaturkürzel:"},
    {"ffName", "lbl_ffi_Name", "Name"},
    {"ffPath", "lbl_ffi_Path", "Pfad"},
    {"srExplain", "sr_lbl_Explain", "Standards für den Suchen- und Ersetzen Dialog festlegen."},
    {"srMaxItems", "lbl_srMaxItems", "Anzahl der letzten Sucheinträge:"},
    {"srUseWordAtCaret", "sr_UseWordAtCaret", "Wort am Cursor zum Suchen verwenden"},
    {"srMatchCase", "sr_MatchCase", "Groß- / Kleinschreibung beachten"},
    {"srWholeWord", "sr_WholeWord", "Nur ganzes Wort suchen"},
    {"srOnlySelText", "sr_OnlySelText", "Nur im markierten Text suchen"},
    {"srFromCursor", "sr_FromCursor", "ab Cursorposition suchen"},
    {"srRegExpr", "sr_RegExpr", "Reguläre Ausdrücke verwenden"},
    {"srUpDownBox", "sr_UpDownBox", "Suchrichtung"},
    {"srSearchUp", "sr_SearchUp", "nach oben"},
    {"srSearchDown", "sr_SearchDown", "nach unten"},
    {"bgColor", "lbl_bgColor", "Hintergrundfarbe:"},
    {"bgPreview", "lbl_bgPreview", "Bildvorschau:"},
    {"bgUseBgPicture", "bg_UseBgPicture", "Hintergrundbild verwenden"},
    {"SelectBgPicture", "ma_SelectBgPicture", "Durchsuchen ..."},
    {"cmd_Info", "lbl_cmd_Info",
     "Für eine Konsole werden die Standardeinstellungen für einen Editor verwendet, kombiniert mit den "
     "hier vorgenommenen Einstellungen."},
    {"cmd_BgColor", "lbl_cmd_BgColor", "Hintergrundfarbe:"},
    {"cmd_FontColor", "lbl_cmd_FontColor", "Schriftfarbe:"},
    {"cmd_FontName", "lbl_cmd_FontName", "Schriftart:"},
    {"cmd_ReadOnly", "cmd_ReadOnly", "Konsole ist schreibgeschützt."},
    {"cp_Interval", "lbl_cp_Interval", "Popup Intervall:"},
    {"cp_Interval_Info", "lbl_cp_Interval_Info", "Angabe in Millisekunden ( 1 Sekunde = 1000 ms )"},
    {"cp_ScanPHP", "cp_ScanPHP", "In PHP Dokumenten nach Variablen suchen"},
    {"LaterPage", "lbl_LaterPage", "Diese Einstellungen folgen mit einer späteren Version."},
};

// ---- What the accepted options do to the running program --------------------------------------------

void applyCompletion(const TOptionValues& o) {
    // The data module may not exist yet or any more; the settings are then left for a later pass.
    if (!DMLorvin)
        return;
    DMLorvin->ScanPHP = o.get(Opt::CompletionProposal_ScanPHP);
    // Reaches the proposals that exist at this moment, at any depth below the module.
    for (TSynCompletionProposal* p : DMLorvin->findChildren<TSynCompletionProposal*>())
        p->TimerInterval = o.get(Opt::CompletionProposal_Interval);
}

void applySpellCheck(const TOptionValues& o) {
    if (!DMLorvin)
        return;
    TSpellChecker& sc = DMLorvin->SpellChecker();
    const QString dic = o.get(Opt::SpellCheck_Dic);
    // No dictionary chosen, or a file that has disappeared, closes the open one, so checking does
    // not go on with a dictionary the options no longer name.
    if (dic.isEmpty() || !QFileInfo(dic).isFile()) {
        sc.CloseDictionary();
    } else if (!sc.IsOpen() ||
               QFileInfo(sc.DictionaryName()).canonicalFilePath() != QFileInfo(dic).canonicalFilePath()) {
        // The affix file is expected beside the dictionary under the same name. For "de_DE.dic"
        // the suffix has 3 letters, so 9 - 3 - 1 = 5 characters remain, "de_DE", and ".aff" is
        // added. Comparing canonical paths above avoids loading the same dictionary again when it
        // is reached through a link.
        const QString base = dic.left(dic.size() - QFileInfo(dic).suffix().size() - 1);
        sc.OpenDictionary(base + QStringLiteral(".aff"), dic);
    }
    sc.CheckAttributes = o.get(Opt::SpellCheck_Include);
    // Suggestions are on in every case; the options below only add flags to that. The whole set is
    // built first and assigned once.
    unsigned flags = TSpellChecker::soSuggestWords;
    if (o.get(Opt::SpellCheck_IgnSingleChars))
        flags |= TSpellChecker::soIgnoreSingleChars;
    if (o.get(Opt::SpellCheck_IgnWordNums))
        flags |= TSpellChecker::soIgnoreWordsWithNumbers;
    if (o.get(Opt::SpellCheck_MaintainCase))
        flags |= TSpellChecker::soKeepCase;
    if (o.get(Opt::SpellCheck_SelectWord))
        flags |= TSpellChecker::soSelectWord;
    sc.Options = flags;
    // Automatic checking can be ticked only while a dictionary is open, so this must follow the
    // opening above. An option that is on with no usable dictionary leaves the action unticked.
    if (MainForm)
        if (QAction* a = MainForm->Commands().action("edit_SpellCheckAuto"); a && a->isCheckable())
            a->setChecked(o.get(Opt::SpellCheck_AutoCheck) && sc.IsOpen());
}

// The main window's background, completion and spell checking follow the accepted options (the
// editors follow them through the editor-config adapter).
void applyAcceptedOptions() {
    // One snapshot serves all three parts, so they work from the same set of options.
    const TOptionValues o = Options().Values();
    if (MainForm)
        MainForm->SetMdiBackground(ColorToQColor(o.get(Opt::Background_BgColor)),
                                   o.get(Opt::Background_UseBgPicture), o.get(Opt::Background_FileName));
    applyCompletion(o);
    applySpellCheck(o);
}

// Watched by a QPointer because the adapter is created with the main window and a flush may be
// asked for when it no longer exists.
QPointer<TEditorConfigAdapter> g_editorConfig;
// A pass of applyAcceptedOptions waits (several changes in a row make one).
bool g_applyPending = false;

// Runs what waits now: the editors' pass and the rest of the program's.
void flushAcceptedOptions() {
    // The adapter keeps its own waiting work, so it is flushed even when no pass is pending here.
    if (g_editorConfig)
        g_editorConfig->Flush();
    if (!g_applyPending)
        return;
    // Cleared before the pass, so an option changed while it runs can schedule another one. A
    // timer still waiting from before finds the flag down and does nothing more here.
    g_applyPending = false;
    applyAcceptedOptions();
}

} // namespace

// ---- Construction -----------------------------------------------------------------------------------

TDlgOptions::TDlgOptions(QWidget* parent) : QDialog(parent), m_defaults(std::make_unique<TIniStream>()) {
    // The steps below depend on their order: the controls must exist before values are set, and
    // they must hold a full set of values before ReadSettings, which starts from what they show.
    setObjectName(QStringLiteral("DlgOptions"));
    setModal(true);
    // The switches are held as callables that can be exchanged. The accept and cancel code tests
    // them for being empty before calling them.
    SwitchTheme = [](const QString& name) { return MainForm && MainForm->SetTheme(name); };
    SwitchLanguage = [](const QString& name) { return TMainForm::ChangeLanguageFile(name); };
    buildUi();

    // The defaults: the table's values with the favourites as they are now.
    TOptionValues defaults;
    // Without a settings store the defaults keep the favourites a fresh TOptionValues has.
    if (SettingsStore) {
        TOptionValues current;
        current.read(*SettingsStore, true);
        defaults.favourites = current.favourites;
    }
    // The defaults are written to an ini stream in memory, so that Btn_RestoreClick can load them
    // through the same ReadSettings as the real settings.
    defaults.write(*m_defaults);

    // Gives every mapped control its default first. ReadSettings then lays the stored settings
    // over it, or leaves the defaults alone when there is no store.
    SetControlValues(TOptionValues());
    ReadSettings(SettingsStore.get(), true);
    ApplyLanguage();
    if (m_tree->topLevelItemCount() > 0) {
        m_tree->topLevelItem(0)->setExpanded(true);
        if (m_tree->topLevelItemCount() > 1)
            m_tree->topLevelItem(1)->setExpanded(true);
        m_tree->setCurrentItem(m_tree->topLevelItem(0));
        // setCurrentItem emits nothing when the item is already current, so the page, title and
        // icon are brought up directly.
        OptTVChange(m_tree->topLevelItem(0));
    }
    // The texts are applied again by this callback, which also updates the flag shown for the
    // language, so a dialog that is kept alive does not stay in the old language.
    RegisterLanguageClient(this, [this] {
        ApplyLanguage();
        ShowLanguageFlag(CurrentLanguage);
    });
}

TDlgOptions::~TDlgOptions() = default;

// ---- Tree and pages ---------------------------------------------------------------------------------

void TDlgOptions::OptTVChange(QTreeWidgetItem* node) {
    if (!node)
        return;
    // Tree nodes carry their page's index as user data. Their order in the tree can therefore
    // differ from the order of the pages.
    const int page = node->data(0, Qt::UserRole).toInt();
    SetNotebookPage(m_notebook, page);
    m_pageTitle->setText(QStringLiteral("» ") + node->text(0));
    m_pageIcon->setPixmap(pageIcon(page).pixmap(16, 16));
}

bool TDlgOptions::SetNotebookPage(QStackedWidget* notebook, int index) {
    if (!notebook)
        return false;
    notebook->setCurrentIndex(index);
    // A stacked widget ignores an index it has no page for. Comparing afterwards shows whether the
    // page was really reached: with 16 pages, index 20 leaves the old page and returns false.
    return notebook->currentIndex() == index;
}

void TDlgOptions::ShowPage(const QString& pageName) {
    // The loop bound has to match the length of kPages. A name that matches none of them, whatever
    // its upper or lower case, leaves the current page standing.
    for (int i = 0; i < 16; ++i) {
        if (pageName.compare(tr8(kPages[i]), Qt::CaseInsensitive) != 0)
            continue;
        // The page is brought up before the tree is searched, so it is shown even when no node
        // points to it. The node, if found, then supplies title and icon.
        SetNotebookPage(m_notebook, i);
        for (QTreeWidgetItemIterator it(m_tree); *it; ++it) {
            if ((*it)->data(0, Qt::UserRole).toInt() == i) {
                m_tree->setCurrentItem(*it);
                OptTVChange(*it);
                break;
            }
        }
        return;
    }
}

QString TDlgOptions::PageTitle() const {
    return m_pageTitle->text();
}

// ---- Colours ----------------------------------------------------------------------------------------

TqfColorPreview* TDlgOptions::ColorPanel(int tag) const {
    // Null for a tag without a panel; both button handlers report that case in a message box.
    return m_panels.value(tag, nullptr);
}

TColor TDlgOptions::DefaultColourOfTag(int tag) {
    // These two tags belong to the highlighter page and have no single option behind them, so
    // there is no default to look up.
    if (tag == 12 || tag == 13)
        return clNone;
    const TColourTag* t = colourTag(tag);
    // The default is read from a freshly made TOptionValues, not from the settings. Tag 5 gives
    // the default gutter colour; tag 7, which has no row, gives clNone.
    return t ? TColor(TOptionValues().value(t->id).toInt()) : clNone;
}

void TDlgOptions::ClrBtnClick(int tag) {
    TqfColorPreview* panel = ColorPanel(tag);
    if (!panel) {
        ShowMessageBox(QStringLiteral("Undefined Color-Select-Button Pressed. Please Redefine Tag."), AppName,
                       mb::OK);
        return;
    }
    try {
        const QColor chosen = TChoosers::instance().Color(this, ColorToQColor(panel->Color()), QString());
        // Cancelling the colour chooser yields an invalid colour, and the panel then keeps the one
        // it had.
        if (chosen.isValid())
            panel->SetColor(QColorToColor(chosen));
    } catch (...) {
        ReportCurrentException(QStringLiteral("Error in \"TDlgOptions.ClrBtnClick( )\"."), this, false);
    }
}

void TDlgOptions::BtnClrDefClick(int tag) {
    TqfColorPreview* panel = ColorPanel(tag);
    if (!panel) {
        ShowMessageBox(QStringLiteral("Undefined Color-Select-Button Pressed. Please Redefine Tag."), AppName,
                       mb::OK);
        return;
    }
    // Changes the panel alone. The option follows when the dialog is accepted, and cancelling
    // brings the stored colour back.
    panel->SetColor(DefaultColourOfTag(tag));
}

// ---- Values -----------------------------------------------------------------------------------------

TOptionValues TDlgOptions::ControlValues() const {
    // Options without a control keep the value the controls were last set from.
    TOptionValues v = m_shown;
    for (const TControl& c : kChecks)
        v.setValue(c.id, m_checks.value(tr8(c.name))->isChecked());
    for (const TControl& c : kSpins)
        v.setValue(c.id, m_spins.value(tr8(c.name))->value());
    for (const TColourTag& t : kColourTags)
        v.setValue(t.id, int(m_panels.value(t.tag)->Color()));
    v.set(Opt::Editor_FontName, m_fontBox->currentText());
    v.set(Opt::Console_FontName, m_consoleFont->currentText());
    v.set(Opt::SpellCheck_Style, m_scStyle->currentIndex());
    v.set(Opt::SpellCheck_Dic, m_scDic->text());
    v.set(Opt::SpellCheck_Include, listItems(m_scInclude));
    v.set(Opt::SpellCheck_Exclude, listItems(m_scExclude));
    v.set(Opt::Options_ddFilter, listItems(m_filterBox));
    v.set(Opt::SearchReplace_SearchUp, m_searchUp->isChecked());
    v.set(Opt::SearchReplace_SearchDown, m_searchDown->isChecked());
    v.set(Opt::Background_FileName, m_bgFile->text());
    // An empty box means there was nothing to choose from or nothing selected. The language from
    // the last SetControlValues is then kept instead of being overwritten with an empty name; the
    // theme is treated alike.
    const QString language = m_languageBox->currentText();
    if (!language.isEmpty())
        v.set(Opt::Options_Language, language);
    const QString theme = m_layoutBox->currentText();
    if (!theme.isEmpty())
        v.set(Opt::Options_TBLayout, theme);
    for (int i = 0; i < m_favourites->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* item = m_favourites->topLevelItem(i);
        v.favourites.append({item->text(0), item->text(1)});
    }
    return v;
}

void TDlgOptions::SetControlValues(const TOptionValues& v) {
    // Kept as the base for the next ControlValues call, which fills only the options that have a
    // control. Without it, options lacking a control would fall back to something else on
    // accepting.
    m_shown = v;
    for (const TControl& c : kChecks)
        m_checks.value(tr8(c.name))->setChecked(v.value(c.id).toBool());
    for (const TControl& c : kSpins)
        m_spins.value(tr8(c.name))->setValue(v.value(c.id).toInt());
    for (const TColourTag& t : kColourTags)
        m_panels.value(t.tag)->SetColor(TColor(v.value(t.id).toInt()));
    selectFont(m_fontBox, v.get(Opt::Editor_FontName));
    selectFont(m_consoleFont, v.get(Opt::Console_FontName));
    m_scStyle->setCurrentIndex(v.get(Opt::SpellCheck_Style));
    m_scDic->setText(v.get(Opt::SpellCheck_Dic));
    setListItems(m_scInclude, v.get(Opt::SpellCheck_Include));
    setListItems(m_scExclude, v.get(Opt::SpellCheck_Exclude));
    setListItems(m_filterBox, v.get(Opt::Options_ddFilter));
    m_searchUp->setChecked(v.get(Opt::SearchReplace_SearchUp));
    // Derived from the upward setting, not from the stored SearchDown, so one of the two
    // directions is chosen even when the file holds both or neither.
    m_searchDown->setChecked(!v.get(Opt::SearchReplace_SearchUp));
    m_bgFile->setText(v.get(Opt::Background_FileName));
    m_favourites->clear();
    for (const auto& [name, folder] : v.favourites) {
        auto* item = new QTreeWidgetItem({name, folder});
        // Tree items are not editable by default; the flag lets name and folder be changed in
        // place.
        item->setFlags(item->flags() | Qt::ItemIsEditable);
        m_favourites->addTopLevelItem(item);
    }
    // These follow the filling of the controls, so that what they update is based on the new
    // values rather than the previous ones.
    updateAutoUpdate();
    updateDragDrop();
    m_remFilter->setEnabled(false);
}

// Lays a stream's values over what the controls show now and puts the result back into them. A
// null store changes nothing.
void TDlgOptions::ReadSettings(const TIniStream* store, bool withFavourites) {
    if (!store)
        return;
    TOptionValues v = ControlValues();
    v.read(*store, withFavourites);
    // A missing key stands for the picture supplied by default. A key that exists with an empty
    // value is not replaced here, so having no picture remains a possible choice.
    if (!store->KeyExists(QStringLiteral("Background"), QStringLiteral("FileName")))
        v.set(Opt::Background_FileName, DefaultBgPicture);
    // Language and look are not read: the boxes show what the main window uses.
    SetControlValues(v);
}

void TDlgOptions::WriteSettings(TIniStream* store) const {
    // Writes what the controls show, accepted or not; the caller decides which stream receives it.
    if (!store)
        return;
    ControlValues().write(*store);
}

// Brings the kept dialog up to date before it is shown. The language and theme boxes are filled
// first because ReadSettings collects their current texts along with the other controls.
void TDlgOptions::PrepareShow() {
    fillLanguageAndThemes();
    ReadSettings(SettingsStore.get(), true);
    FillShortcutList();
    // The list pages are loaded from the program's live lists, so edits left behind by a cancelled
    // dialog disappear here.
    m_signaturePage->SetItems(TOptionLists::instance().signatures());
    m_toolsPage->SetItems(TOptionLists::instance().tools());
    m_highlighterPage->PrepareShow();
    const TXdgTree tree = associationTree();
    m_associationPage->LoadAssociationFrames(&tree);
}

TXdgTree TDlgOptions::associationTree() const {
    // An AssociationTree callable, when set, supplies the tree in place of the user's real desktop
    // folders. Otherwise each call makes a new tree from the environment.
    return AssociationTree ? AssociationTree()
                           : TXdgTree::FromEnvironment(DataDir + QStringLiteral("/Associations.ini"));
}

// ---- Accept, cancel, defaults -----------------------------------------------------------------------

void TDlgOptions::Btn_AcceptClick() {
    // The dialog is reused, so failures of an earlier attempt are dropped first. What follows is a
    // fixed sequence: options, their effect, theme, language, settings file, lists, file formats,
    // associations and highlighter colours.
    m_failures.clear();
    // Each step on its own: a failing step is reported and never keeps the later ones from running.
    auto step = [this](const QString& name, const std::function<bool()>& run) {
        // A step fails by returning false or by throwing. In both cases its translated name is
        // noted for the closing message; a standard exception also leaves its text in the error
        // log.
        try {
            if (!run())
                m_failures << name;
        } catch (const std::exception& e) {
            m_failures << name;
            LogError(
                QStringLiteral("Optionen, Schritt \"%1\": %2").arg(name, QString::fromLocal8Bit(e.what())),
                false, false);
        } catch (...) {
            m_failures << name;
        }
    };
    // Collected once before the first step, so nothing a step sets off in the dialog can alter
    // what is accepted.
    const TOptionValues values = ControlValues();
    step(text("StepWrite", "Einstellungen übernehmen"), [&] {
        Options().Accept(values);
        return true;
    });
    // Accepting merely schedules the pass for the next turn of the event loop. It is run here
    // instead, so an error in it counts as this step's failure and the following steps find the
    // options in effect.
    step(text("StepApply", "Einstellungen anwenden"), [&] {
        flushAcceptedOptions();
        return true;
    });
    step(text("StepTheme", "Theme wechseln"), [&] {
        const QString theme = m_layoutBox->currentText();
        // With no main window, an empty box or the theme already in use there is nothing to
        // switch, and that counts as success.
        if (!MainForm || theme.isEmpty() || MainForm->CurrentTheme() == theme)
            return true;
        return SwitchTheme && SwitchTheme(theme);
    });
    step(text("StepLanguage", "Sprache wechseln"), [&] {
        const QString language = m_languageBox->currentText();
        // The name is compared without regard to case, so "deutsch" and "Deutsch" do not cause a
        // reload.
        if (language.isEmpty() || language.compare(CurrentLanguage, Qt::CaseInsensitive) == 0)
            return true;
        if (SwitchLanguage && SwitchLanguage(language))
            return true;
        ShowMessageBox(tr8("Es konnte keine Sprachdatei gefunden werden!"), AppName,
                       mb::OK | mb::ICONWARNING);
        // Returning true keeps the step out of the closing list; otherwise the user would be told
        // about the same language file twice.
        return true; // reported by its own box
    });
    step(text("StepSave", "settings.ini speichern"), [&] {
        // Without a store or a file name there is nowhere to save to, and the step passes as done.
        if (!SettingsStore || SettingsFile.isEmpty())
            return true;
        SettingsStore->SaveToFile(SettingsFile);
        return true;
    });
    step(pagesText("StepLists", "Signaturen und Tools speichern"), [&] {
        TOptionLists& lists = TOptionLists::instance();
        // Both lists are handed over before the one Save call, whose result decides the step.
        lists.setSignatures(m_signaturePage->Items());
        lists.setTools(m_toolsPage->Items());
        return lists.Save();
    });
    step(pagesText("StepAssociationRows", "Dateiformate übernehmen"), [&] {
        // Takes the rows from the association page first; the next two steps save the file formats
        // and register the associations.
        m_associationPage->StoreAll();
        return true;
    });
    step(text("StepFileFormats", "Dateiformate speichern"), [&] {
        if (!DataDir.isEmpty()) {
            // The main window saves the formats itself when it exists; without one the free
            // function writes the same file.
            if (MainForm)
                MainForm->SaveFileFormats(DataDir + QStringLiteral("/FileFormats.dat"));
            else
                SaveFileFormatsFile(DataDir + QStringLiteral("/FileFormats.dat"));
        }
        return true;
    });
    // Declared outside the step because the message boxes after all the steps still need them.
    QStringList associationFailures, skippedMasks;
    step(pagesText("StepAssociations", "Verknüpfungen registrieren"), [&] {
        const TAssociationReport report = m_associationPage->ProcessFileRegistry(
            associationTree(), QCoreApplication::applicationFilePath(), true);
        // Failed and skipped entries are kept apart. Failed ones are added to the list of
        // failures; skipped masks get an information box of their own and do not by themselves put
        // the step on that list.
        associationFailures = report.failed;
        skippedMasks = report.skipped;
        skippedMasks.removeDuplicates();
        return report.ok();
    });
    step(pagesText("StepHighlighter", "Highlighter-Farben speichern"),
         [&] { return m_highlighterPage->Accept(); });
    if (!skippedMasks.isEmpty())
        ShowMessageBox(pagesText("SkippedMasks", "Diese Dateimasken können nicht verknüpft werden und wurden "
                                                 "übergangen:") +
                           QStringLiteral("\r\n") + skippedMasks.join(QStringLiteral("\r\n")),
                       AppName, mb::OK | mb::ICONINFORMATION);
    if (!m_failures.isEmpty()) {
        // Appended after the names of the steps, so the single associations that failed end the
        // list. They are shown only when some step has failed.
        m_failures << associationFailures;
        ShowMessageBox(text("AcceptFailed", "Folgende Schritte sind fehlgeschlagen:") +
                           QStringLiteral("\r\n") + m_failures.join(QStringLiteral("\r\n")),
                       AppName, mb::OK | mb::ICONWARNING);
    }
    // The dialog closes even after failures, since the steps that succeeded have already taken
    // effect and cannot be undone by staying open.
    accept();
}

void TDlgOptions::Btn_CancelClick() {
    reject();
}

void TDlgOptions::reject() {
    // Abbrechen, Escape and the window's close button: the theme the program had when the dialog was
    // shown, whatever a preview switched to since.
    if (SwitchTheme && MainForm && !m_lastTheme->text().isEmpty() &&
        MainForm->CurrentTheme() != m_lastTheme->text())
        SwitchTheme(m_lastTheme->text());
    // Nothing is written; the controls go back to the accepted settings, the colours to theirs.
    m_highlighterPage->Cancel();
    // The dialog object lives on after closing, so its controls are set back now; otherwise they
    // would still hold the discarded changes.
    ReadSettings(SettingsStore.get(), true);
    fillLanguageAndThemes();
    // The base class does the actual closing and has to be named: a plain reject() would call this
    // function again without end.
    QDialog::reject();
}

void TDlgOptions::Btn_RestoreClick() {
    const int answer =
        ShowMessageBox(LangMessage(QStringLiteral("Messages"), QStringLiteral("confirm_options_reset"),
                                   tr8("Achtung, es werden alle Einstellungen zurückgesetzt.%nWollen Sie "
                                       "fortfahren ?")),
                       AppName, mb::YESNO | mb::ICONQUESTION);
    // Closing the question with Escape or the window's button is answered as No by the widget box,
    // so only an explicit Yes goes on.
    if (answer != IDYES)
        return;
    // This fills the controls alone. The settings and the running program keep their values until
    // the dialog is accepted.
    ReadSettings(m_defaults.get());
    // Language and look go back to theirs too, so the option sections equal the shipped ones.
    const TOptionValues defaults;
    // The language is matched without regard to case, the theme below exactly. A default that is
    // not in its box leaves the present choice, where index -1 would clear it.
    if (int i = m_languageBox->findText(defaults.get(Opt::Options_Language), Qt::MatchFixedString); i >= 0)
        m_languageBox->setCurrentIndex(i);
    if (int i = m_layoutBox->findText(defaults.get(Opt::Options_TBLayout)); i >= 0)
        m_layoutBox->setCurrentIndex(i);
}

void TDlgOptions::Btn_Restore_LastClick() {
    const int answer = ShowMessageBox(
        LangMessage(QStringLiteral("Messages"), QStringLiteral("confirm_options_reset_last"),
                    tr8("Achtung, es werden alle Einstellungen auf die zuletzt gültigen Einstellungen "
                        "zurückgesetzt.%nWollen Sie fortfahren ?")),
        AppName, mb::YESNO | mb::ICONQUESTION);
    // Goes back to the settings store, unlike Btn_RestoreClick, which loads the defaults.
    if (answer == IDYES)
        ReadSettings(SettingsStore.get());
}

// ---- Texts ------------------------------------------------------------------------------------------

void TDlgOptions::ApplyLanguage() {
    for (const TText& t : kTexts) {
        const QString value = text(t.key, t.german);
        // The same notice stands on several pages, in labels named "lbl_LaterPage_" plus an
        // ending. They are found by that prefix, and the usual lookup by full name is skipped.
        if (qstrcmp(t.key, "LaterPage") == 0) {
            for (QLabel* l : findChildren<QLabel*>())
                if (l->objectName().startsWith(QStringLiteral("lbl_LaterPage_")))
                    l->setText(value);
            continue;
        }
        SetNamedText(this, tr8(t.object), value);
    }
    // Read from the label after the loop, so the window title is already in the new language.
    setWindowTitle(findChild<QLabel*>(QStringLiteral("lbl_head"))->text());
    const QString def = text("Btn_Default", "Default");
    // The buttons are named after their colour tag: tag 3 belongs to "BtnClrDef3".
    for (int tag = 1; tag <= 11; ++tag)
        SetNamedText(this, QStringLiteral("BtnClrDef%1").arg(tag), def);
    const QString hint = text("ColorHint", "Hier klicken, um eine Farbe auszuwählen.");
    for (TqfColorPreview* p : std::as_const(m_panels))
        p->setToolTip(hint);
    // The favourites' columns take the labels' texts.
    m_favourites->setHeaderLabels({findChild<QLabel*>(QStringLiteral("lbl_ffi_Name"))->text(),
                                   findChild<QLabel*>(QStringLiteral("lbl_ffi_Path"))->text()});
    m_actionView->setHeaderLabels(
        {QString(), text("ShortCutKey", "Kürzel"), text("ShortCutText", "Beschreibung")});
    // The tree: key = page index.
    for (QTreeWidgetItemIterator it(m_tree); *it; ++it) {
        // The page number is the key in the language file, so it must stay the same for
        // translations to fit. The caption from kNodes serves when the file has no text for that
        // page.
        const int page = (*it)->data(0, Qt::UserRole).toInt();
        QString caption;
        for (const TNodeDef& n : kNodes)
            if (n.page == page)
                caption = tr8(n.caption);
        (*it)->setText(0, LangText(kTreeSection, QString::number(page), caption));
    }
    // The page title is a copy of the node's text and does not change with it, so the current node
    // is applied once more.
    if (m_tree->currentItem())
        OptTVChange(m_tree->currentItem());
    // The shortcut list is filled again here, and the embedded pages after it apply their own
    // texts, so a single call renews the whole dialog.
    FillShortcutList();
    m_signaturePage->ApplyLanguage();
    m_toolsPage->ApplyLanguage();
    m_folderFavPage->ApplyLanguage();
    m_highlighterPage->ApplyLanguage();
    m_associationPage->ApplyLanguage();
}

namespace {
// The dialog lives from its first use to the end of the main window; each show refreshes it.
class TOptionsDialogService : public IOptionsDialog {
public:
    explicit TOptionsDialogService(QWidget* window) : m_window(window) {}
    void Show(const QString& pageName) override {
        // Nothing is opened while the splash window exists or before the main window is visible.
        if (SplashDlg || !m_window || !m_window->isVisible())
            return;
        // Created on first use, with the main window as its parent and so destroyed together with
        // it. Later calls find the same object and keep things such as its size.
        if (!g_dialog)
            g_dialog = new TDlgOptions(m_window);
        g_dialog->PrepareShow();
        // The page is chosen after the refresh. An empty name leaves the dialog on the page it
        // showed last.
        if (!pageName.isEmpty())
            g_dialog->ShowPage(pageName);
        // open() returns at once, so the caller cannot wait for a result here; accepting and
        // cancelling are handled inside the dialog.
        g_dialog->open();
    }

private:
    QPointer<QWidget> m_window;
};
} // namespace

// ---- The feature ------------------------------------------------------------------------------------

TDlgOptions* OptionsDialog() {
    return g_dialog;
}

TEditorConfigAdapter* EditorConfigAdapter() {
    return g_editorConfig;
}

void ConnectOptionsActions(LorvinCommands::TCommandHost& host) {
    // The host is kept as a plain pointer and the window beside it as its sign of life. Both are
    // set before the adapter is created, because its callback reads them.
    g_host = &host;
    g_hostWindow = host.Window();
    QWidget* window = host.Window();

    auto service = std::make_shared<TOptionsDialogService>(host.Window());
    host.Services().Provide<IOptionsDialog>(service);
    // The lambda holds a share of the service, so the service lives at least as long as this
    // connection.
    host.Connect("view_options", [service] { service->Show(QString()); });

    // Accepted options take effect at once, whoever changed them; several changes make one pass.
    g_editorConfig = new TEditorConfigAdapter(
        [] {
            // The list is put together at each call, so editors opened later are included. Once
            // the window is gone it stays empty and the host is not touched.
            QList<TSynMemo*> editors;
            if (g_host && g_hostWindow)
                for (TlvMemo* memo : g_host->Editors())
                    editors << memo;
            return editors;
        },
        window);
    // New colours have just been set in this editor, so its bracket highlighting is worked out
    // again.
    QObject::connect(g_editorConfig, &TEditorConfigAdapter::applied, window, [](TSynMemo* memo) {
        if (MainForm)
            MainForm->UpdateBracketMatch(memo);
    });
    // A pass scheduled for an earlier window is dropped by Qt together with that window, and the
    // flag would stay up. It is lowered here, or no later change would schedule a pass again.
    g_applyPending = false;
    QObject::connect(&Options(), &OptionsState::changed, window, [window](TOptionId) {
        // Accepting a dialog with five changed options signals five times: the first signal starts
        // the timer, the other four return here, and one pass applies them all.
        if (g_applyPending)
            return;
        g_applyPending = true;
        // A zero timer fires once control is back in the event loop, after all changes made in one
        // go. With the window as its context it is dropped when the window is destroyed first.
        QTimer::singleShot(0, window, [] { flushAcceptedOptions(); });
    });
    // The completion settings hold from the start.
    applyCompletion(Options().Values());
}
