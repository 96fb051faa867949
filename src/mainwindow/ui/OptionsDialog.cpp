#include "mainwindow/ui/OptionsDialog.h"

#include "mainwindow/AppGlobals.h"
#include "mainwindow/ErrorLog.h"
#include "mainwindow/MainFormCommandTable.h"
#include "mainwindow/Messages.h"
#include "mainwindow/Themes.h"
#include "mainwindow/ui/DMLorvin.h"
#include "mainwindow/ui/MainForm.h"
#include "mainwindow/ui/MessageBoxUi.h"
#include "mainwindow/ui/Splash.h"
#include "platform/commands/ui/CommandHost.h"
#include "platform/syn/SynCompletionProposal.h"
#include "platform/syn/ui/lvMemo.h"
#include "qfUnits/IniStreams.h"
#include "qfUnits/uUtilsLV.h"
#include "qfUnits/ui/qfColorPreview.h"
#include "qfUnits/ui/qfDualListManager.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFormLayout>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QSplitter>
#include <QStackedWidget>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

const QString kSection = QStringLiteral("OptionsDlg");
const QString kTreeSection = QStringLiteral("OptionsDlgTree");

QPointer<TDlgOptions> g_dialog;
LorvinCommands::TCommandHost* g_host = nullptr;

// The tree: caption, parent node, page index (also the caption's key in the language file).
struct TNodeDef {
    const char* caption;
    int parent;
    int page;
};
constexpr TNodeDef kNodes[16] = {
    {"Generell", -1, 0},
    {"Drag and Drop", 0, 1},
    {"Sprache & Aussehen", 0, 2},
    {"Tastaturkürzel", 0, 3},
    {"Ordner Favoriten", 0, 11},
    {"Hintergrund", 0, 13},
    {"Editor", -1, 4},
    {"Gutter", 6, 5},
    {"Highlighter", 6, 6},
    {"Spellchecker", 6, 7},
    {"Suchen / Ersetzen", 6, 12},
    {"Wortvorschlag", 6, 15},
    {"Konsole", 6, 14},
    {"Tools", -1, 8},
    {"Signaturen", -1, 9},
    {"Verknüpfungen", -1, 10},
};
constexpr const char* kPages[16] = {
    "p_General",        "p_DragDrop",   "p_Layout",       "p_ShortCuts",
    "p_Editor",         "p_Gutter",     "p_Highlighter",  "p_Spellchecker",
    "p_Tools",          "p_Signature",  "p_Associations", "p_FolderFavItems",
    "p_FindReplaceDlg", "p_Background", "p_Console",      "p_CompletionProposal",
};

// Check boxes and spin edits by option.
struct TControl {
    TOptionId id;
    const char* name;
};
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
    {TOptionId::Options_ddResolveLinks, "o_ddResolveLinks"},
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
    {TOptionId::Gutter_Gradient, "g_Gradient"},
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
constexpr TControl kSpins[] = {
    {TOptionId::Options_AutoUpdateDays, "o_UpdateDays"},
    {TOptionId::Editor_FontSize, "e_FontSize"},
    {TOptionId::Editor_TabWidth, "e_TabWidth"},
    {TOptionId::Gutter_DigitCount, "g_DigitCount"},
    {TOptionId::Gutter_Width, "g_GutterWidth"},
    {TOptionId::SpellCheck_HashLength, "sc_HashLength"},
    {TOptionId::SearchReplace_LastItemMaxCount, "sr_LastItemMaxCount"},
    {TOptionId::CompletionProposal_Interval, "cp_Interval"},
};

// The colour panels by tag (1..11; 12 and 13 belong to the highlighter page).
struct TColourTag {
    int tag;
    const char* panel;
    TOptionId id;
};
constexpr TColourTag kColourTags[] = {
    {1, "edit_bgcolor", TOptionId::Editor_BGColor},
    {2, "edit_fontcolor", TOptionId::Editor_FontColor},
    {3, "edit_ActivelineColor", TOptionId::Editor_ActiveLineColor},
    {4, "edit_BracketsColor", TOptionId::Editor_BracketsColor},
    {5, "g_GutterClr", TOptionId::Gutter_Color},
    {6, "sc_Color", TOptionId::SpellCheck_PenColor},
    {7, "g_Grad_Start", TOptionId::Gutter_GradientStartColor},
    {8, "g_Grad_End", TOptionId::Gutter_GradientEndColor},
    {9, "bg_MainColor", TOptionId::Background_BgColor},
    {10, "cmd_bgColor", TOptionId::Console_BgColor},
    {11, "cmd_fontColor", TOptionId::Console_FontColor},
};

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
    {"DDResolveLinks", "o_ddResolveLinks", "Shortcuts (*.lnk) auflösen"},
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
    {"editGradient", "g_Gradient", "Farbübergang (Gradient)"},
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
    {"lbl_scHashLength", "lbl_scHashLength", "Puffergröße:"},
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

QString tr8(const char* s) {
    return QString::fromUtf8(s);
}

QString text(const char* key, const char* german) {
    return LangText(kSection, tr8(key), tr8(german));
}

// The built-in picture of a language without a flag: a grey field with a question mark.
QPixmap noFlag() {
    QPixmap pm(33, 21);
    pm.fill(QColor(0xC0, 0xC0, 0xC0));
    QPainter p(&pm);
    p.setPen(Qt::black);
    p.drawRect(0, 0, 32, 20);
    p.drawText(pm.rect(), Qt::AlignCenter, QStringLiteral("?"));
    return pm;
}

// The page icons: standard pictures of the style, one per page.
QIcon pageIcon(int page) {
    static const QStyle::StandardPixmap icons[16] = {
        QStyle::SP_ComputerIcon,           QStyle::SP_DialogOpenButton,  QStyle::SP_DesktopIcon,
        QStyle::SP_FileDialogDetailedView, QStyle::SP_FileIcon,          QStyle::SP_FileDialogListView,
        QStyle::SP_FileDialogContentsView, QStyle::SP_DialogApplyButton, QStyle::SP_DriveHDIcon,
        QStyle::SP_FileDialogInfoView,     QStyle::SP_FileLinkIcon,      QStyle::SP_DirIcon,
        QStyle::SP_FileDialogToParent,     QStyle::SP_DesktopIcon,       QStyle::SP_ComputerIcon,
        QStyle::SP_MessageBoxInformation,
    };
    return QApplication::style()->standardIcon(icons[page < 0 || page > 15 ? 0 : page]);
}

const QStringList kIncludeBuiltIn = {"Comment", "Documentation", "String", "Text"};
const QStringList kExcludeBuiltIn = {
    "Attribute", "Attribute Name", "Attribute Value", "Element Name", "Identifier", "Key",
    "Property",  "Reserved Word",  "Section",         "Value",        "Variable"};

QStringList listItems(const QListWidget* list) {
    QStringList items;
    for (int i = 0; i < list->count(); ++i)
        items << list->item(i)->text();
    return items;
}

void setListItems(QListWidget* list, const QStringList& items) {
    list->clear();
    list->addItems(items);
}

// ---- What the accepted options do to the running program --------------------------------------------

void applyCompletion(const TOptionValues& o) {
    if (!DMLorvin)
        return;
    DMLorvin->ScanPHP = o.get(Opt::CompletionProposal_ScanPHP);
    for (TSynCompletionProposal* p : DMLorvin->findChildren<TSynCompletionProposal*>())
        p->TimerInterval = o.get(Opt::CompletionProposal_Interval);
}

void applySpellCheck(const TOptionValues& o) {
    if (!DMLorvin)
        return;
    TSpellChecker& sc = DMLorvin->SpellChecker();
    const QString dic = o.get(Opt::SpellCheck_Dic);
    if (dic.isEmpty() || !QFileInfo(dic).isFile()) {
        sc.CloseDictionary();
    } else if (!sc.IsOpen() ||
               QFileInfo(sc.DictionaryName()).canonicalFilePath() != QFileInfo(dic).canonicalFilePath()) {
        const QString base = dic.left(dic.size() - QFileInfo(dic).suffix().size() - 1);
        sc.OpenDictionary(base + QStringLiteral(".aff"), dic);
    }
    sc.CheckAttributes = o.get(Opt::SpellCheck_Include);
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
    if (MainForm)
        if (QAction* a = MainForm->Commands().action("edit_SpellCheckAuto"); a && a->isCheckable())
            a->setChecked(o.get(Opt::SpellCheck_AutoCheck) && sc.IsOpen());
}

// Every open editor, the main window's background, completion and spell checking follow the
// accepted options.
void applyAcceptedOptions() {
    const TOptionValues o = Options().Values();
    if (MainForm) {
        if (g_host) {
            for (TlvMemo* memo : g_host->Editors())
                MainForm->ApplyEditorSettings(memo);
        }
        MainForm->SetMdiBackground(ColorToQColor(o.get(Opt::Background_BgColor)),
                                   o.get(Opt::Background_UseBgPicture), o.get(Opt::Background_FileName));
    }
    applyCompletion(o);
    applySpellCheck(o);
}

} // namespace

// ---- Construction -----------------------------------------------------------------------------------

TDlgOptions::TDlgOptions(QWidget* parent) : QDialog(parent), m_defaults(std::make_unique<TIniStream>()) {
    setObjectName(QStringLiteral("DlgOptions"));
    setModal(true);
    SwitchTheme = [](const QString& name) { return MainForm && MainForm->SetTheme(name); };
    SwitchLanguage = [](const QString& name) { return TMainForm::ChangeLanguageFile(name); };
    buildUi();

    // The defaults: the table's values with the favourites as they are now.
    TOptionValues defaults;
    if (SettingsStore) {
        TOptionValues current;
        current.read(*SettingsStore, true);
        defaults.favourites = current.favourites;
    }
    defaults.write(*m_defaults);

    SetControlValues(TOptionValues());
    ReadSettings(SettingsStore.get(), true);
    ApplyLanguage();
    if (m_tree->topLevelItemCount() > 0) {
        m_tree->topLevelItem(0)->setExpanded(true);
        if (m_tree->topLevelItemCount() > 1)
            m_tree->topLevelItem(1)->setExpanded(true);
        m_tree->setCurrentItem(m_tree->topLevelItem(0));
        OptTVChange(m_tree->topLevelItem(0));
    }
    RegisterLanguageClient(this, [this] {
        ApplyLanguage();
        ShowLanguageFlag(CurrentLanguage);
    });
}

TDlgOptions::~TDlgOptions() = default;

QCheckBox* TDlgOptions::check(const char* name, const char* caption) {
    auto* c = new QCheckBox(tr8(caption));
    c->setObjectName(tr8(name));
    m_checks.insert(tr8(name), c);
    return c;
}

QSpinBox* TDlgOptions::spin(const char* name, int min, int max, int step) {
    auto* s = new QSpinBox;
    s->setObjectName(tr8(name));
    s->setRange(min, max);
    s->setSingleStep(step);
    m_spins.insert(tr8(name), s);
    return s;
}

QLabel* TDlgOptions::label(const char* name, const char* caption) {
    auto* l = new QLabel(tr8(caption));
    l->setObjectName(tr8(name));
    return l;
}

QWidget* TDlgOptions::colourRow(int tag, const char* panel, const char* labelName, const char* caption) {
    auto* row = new QWidget;
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    if (labelName)
        h->addWidget(label(labelName, caption));
    auto* p = new TqfColorPreview;
    p->setObjectName(tr8(panel));
    p->setFixedSize(40, 20);
    p->setProperty("tag", tag);
    p->setToolTip(text("ColorHint", "Hier klicken, um eine Farbe auszuwählen."));
    connect(p, &TqfColorPreview::DblClick, this, [this, tag] { ClrBtnClick(tag); });
    m_panels.insert(tag, p);
    h->addWidget(p);
    auto* choose = new QToolButton;
    choose->setObjectName(QStringLiteral("ClrBtn%1").arg(tag));
    choose->setText(QStringLiteral("..."));
    connect(choose, &QToolButton::clicked, this, [this, tag] { ClrBtnClick(tag); });
    h->addWidget(choose);
    auto* def = new QPushButton(QStringLiteral("Default"));
    def->setObjectName(QStringLiteral("BtnClrDef%1").arg(tag));
    connect(def, &QPushButton::clicked, this, [this, tag] { BtnClrDefClick(tag); });
    h->addWidget(def);
    h->addStretch(1);
    return row;
}

void TDlgOptions::buildUi() {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    // Header.
    auto* header = new QFrame;
    header->setObjectName(QStringLiteral("HeaderPanel"));
    header->setAutoFillBackground(true);
    QPalette hp = header->palette();
    hp.setColor(QPalette::Window, Qt::white);
    hp.setColor(QPalette::WindowText, Qt::black);
    header->setPalette(hp);
    auto* hl = new QHBoxLayout(header);
    auto* htexts = new QVBoxLayout;
    QLabel* head = label("lbl_head", "Einstellungen anpassen ...");
    QFont bold = head->font();
    bold.setBold(true);
    head->setFont(bold);
    htexts->addWidget(head);
    QLabel* description = label("lbl_description", "Hier können Sie Einstellungen am Programm vornehmen.");
    description->setWordWrap(true);
    htexts->addWidget(description);
    hl->addLayout(htexts, 1);
    auto* picture = new QLabel;
    picture->setObjectName(QStringLiteral("HeaderPicture"));
    picture->setPixmap(QApplication::style()->standardIcon(QStyle::SP_ComputerIcon).pixmap(48, 48));
    hl->addWidget(picture);
    outer->addWidget(header);

    auto* line1 = new QFrame;
    line1->setFrameShape(QFrame::HLine);
    outer->addWidget(line1);

    // Body: tree and pages.
    auto* body = new QHBoxLayout;
    body->setContentsMargins(6, 6, 6, 6);
    m_tree = new QTreeWidget;
    m_tree->setObjectName(QStringLiteral("OptTV"));
    m_tree->setHeaderHidden(true);
    m_tree->setIndentation(18);
    m_tree->setMinimumWidth(170);
    m_tree->setMaximumWidth(220);
    QList<QTreeWidgetItem*> nodes;
    for (int i = 0; i < 16; ++i) {
        const TNodeDef& n = kNodes[i];
        QTreeWidgetItem* item =
            n.parent < 0 ? new QTreeWidgetItem(m_tree) : new QTreeWidgetItem(nodes[n.parent]);
        item->setText(0, tr8(n.caption));
        item->setData(0, Qt::UserRole, n.page);
        item->setIcon(0, pageIcon(n.page));
        nodes << item;
    }
    connect(m_tree, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem* item) { OptTVChange(item); });
    body->addWidget(m_tree);

    auto* right = new QVBoxLayout;
    auto* pageHead = new QFrame;
    pageHead->setObjectName(QStringLiteral("PageHeader"));
    auto* ph = new QHBoxLayout(pageHead);
    ph->setContentsMargins(4, 2, 4, 2);
    m_pageIcon = new QLabel;
    m_pageIcon->setObjectName(QStringLiteral("ImgOptIcon"));
    ph->addWidget(m_pageIcon);
    m_pageTitle = new QLabel;
    m_pageTitle->setObjectName(QStringLiteral("lbl_OptName"));
    m_pageTitle->setTextFormat(Qt::PlainText);
    QFont tf = m_pageTitle->font();
    tf.setPixelSize(19);
    m_pageTitle->setFont(tf);
    ph->addWidget(m_pageTitle, 1);
    right->addWidget(pageHead);

    m_notebook = new QStackedWidget;
    m_notebook->setObjectName(QStringLiteral("Notebook"));
    QWidget* pages[16] = {buildGeneral(),
                          buildDragDrop(),
                          buildLayout(),
                          buildShortCuts(),
                          buildEditor(),
                          buildGutter(),
                          buildLater("p_Highlighter"),
                          buildSpellchecker(),
                          buildLater("p_Tools"),
                          buildLater("p_Signature"),
                          buildLater("p_Associations"),
                          buildFolderFavItems(),
                          buildFindReplace(),
                          buildBackground(),
                          buildConsole(),
                          buildCompletion()};
    for (int i = 0; i < 16; ++i) {
        pages[i]->setObjectName(tr8(kPages[i]));
        // Every page scrolls, so a long translation never squeezes its controls.
        auto* scroll = new QScrollArea;
        scroll->setObjectName(tr8(kPages[i]) + QStringLiteral("_Scroll"));
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setWidget(pages[i]);
        m_notebook->addWidget(scroll);
    }
    right->addWidget(m_notebook, 1);
    body->addLayout(right, 1);
    outer->addLayout(body, 1);

    auto* line2 = new QFrame;
    line2->setFrameShape(QFrame::HLine);
    outer->addWidget(line2);

    // Buttons.
    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(6, 6, 6, 6);
    auto* restore = new QPushButton(tr8("Standard herstellen"));
    restore->setObjectName(QStringLiteral("Btn_Restore"));
    restore->setAutoDefault(false);
    connect(restore, &QPushButton::clicked, this, &TDlgOptions::Btn_RestoreClick);
    buttons->addWidget(restore);
    auto* restoreLast = new QPushButton(tr8("Letzte herstellen"));
    restoreLast->setObjectName(QStringLiteral("Btn_Restore_Last"));
    restoreLast->setAutoDefault(false);
    restoreLast->hide();
    connect(restoreLast, &QPushButton::clicked, this, &TDlgOptions::Btn_Restore_LastClick);
    buttons->addWidget(restoreLast);
    buttons->addStretch(1);
    auto* accept = new QPushButton(tr8("Übernehmen"));
    accept->setObjectName(QStringLiteral("Btn_Accept"));
    accept->setDefault(true);
    connect(accept, &QPushButton::clicked, this, &TDlgOptions::Btn_AcceptClick);
    buttons->addWidget(accept);
    auto* cancel = new QPushButton(tr8("Abbrechen"));
    cancel->setObjectName(QStringLiteral("Btn_Cancel"));
    cancel->setAutoDefault(false);
    connect(cancel, &QPushButton::clicked, this, &TDlgOptions::Btn_CancelClick);
    buttons->addWidget(cancel);
    outer->addLayout(buttons);

    resize(760, 560);
}

QWidget* TDlgOptions::buildGeneral() {
    auto* page = new QWidget;
    auto* v = new QVBoxLayout(page);
    for (const char* n :
         {"o_BlankChildAtStart", "o_AutoParserHighlighter", "o_CheckOpenFiles", "o_OpenLastUsedFiles",
          "o_OpenLastActiveDir", "o_DeleteErrorsLog", "o_AutoUpdate"}) {
        QCheckBox* c = check(n, "");
        v->addWidget(c);
    }
    auto* h = new QHBoxLayout;
    h->setContentsMargins(20, 0, 0, 0);
    h->addWidget(label("lbl_Update_Interval", "Zeitintervall:"));
    h->addWidget(spin("o_UpdateDays", 1, 99));
    h->addWidget(label("lbl_Update_Days", "Tage."));
    h->addStretch(1);
    v->addLayout(h);
    v->addStretch(1);
    connect(m_checks.value("o_AutoUpdate"), &QCheckBox::toggled, this, [this] { updateAutoUpdate(); });
    return page;
}

QWidget* TDlgOptions::buildDragDrop() {
    auto* page = new QWidget;
    auto* v = new QVBoxLayout(page);
    v->addWidget(check("o_ddFiles", ""));
    v->addWidget(check("o_ddResolveLinks", ""));
    v->addWidget(check("o_ddFileFilter", ""));
    auto* h = new QHBoxLayout;
    m_filterBox = new QListWidget;
    m_filterBox->setObjectName(QStringLiteral("o_ddFilterBox"));
    m_filterBox->setSortingEnabled(true);
    h->addWidget(m_filterBox, 1);
    auto* bv = new QVBoxLayout;
    auto* add = new QPushButton(tr8("Hinzufügen"));
    add->setObjectName(QStringLiteral("dd_AddFilter"));
    add->setIcon(QApplication::style()->standardIcon(QStyle::SP_FileDialogNewFolder));
    connect(add, &QPushButton::clicked, this, [this] {
        bool ok = false;
        const QString answer = TChoosers::instance().Text(
            this, text("AddFilterCaption", "Dateiendung hinzufügen."),
            text("AddFilterPrompt", "Bitte geben Sie eine Dateieindung an."), QString(), &ok);
        if (ok)
            AddFilter(answer);
    });
    bv->addWidget(add);
    m_remFilter = new QPushButton(tr8("Entfernen"));
    m_remFilter->setObjectName(QStringLiteral("dd_RemFilter"));
    m_remFilter->setIcon(QApplication::style()->standardIcon(QStyle::SP_TrashIcon));
    m_remFilter->setEnabled(false);
    connect(m_remFilter, &QPushButton::clicked, this, [this] {
        delete m_filterBox->currentItem();
        m_remFilter->setEnabled(m_filterBox->currentItem() && m_filterBox->currentItem()->isSelected());
    });
    connect(m_filterBox, &QListWidget::itemSelectionChanged, this,
            [this] { m_remFilter->setEnabled(!m_filterBox->selectedItems().isEmpty()); });
    bv->addWidget(m_remFilter);
    bv->addStretch(1);
    h->addLayout(bv);
    v->addLayout(h, 1);
    QLabel* help = label("lbl_FilterHelp", "");
    help->setWordWrap(true);
    v->addWidget(help);
    v->addWidget(check("o_ddFolders", ""));
    auto* rec = new QHBoxLayout;
    rec->setContentsMargins(20, 0, 0, 0);
    rec->addWidget(check("o_ddFoldersRecursive", ""));
    v->addLayout(rec);
    connect(m_checks.value("o_ddFiles"), &QCheckBox::toggled, this, [this] { updateDragDrop(); });
    connect(m_checks.value("o_ddFolders"), &QCheckBox::toggled, this, [this] { updateDragDrop(); });
    return page;
}

QWidget* TDlgOptions::buildLayout() {
    auto* page = new QWidget;
    auto* v = new QVBoxLayout(page);
    v->addWidget(label("lbl_Language", "Verwendete Sprache:"));
    auto* lh = new QHBoxLayout;
    m_flag = new QLabel;
    m_flag->setObjectName(QStringLiteral("Img_Language"));
    m_flag->setFixedSize(33, 21);
    m_flag->setPixmap(noFlag());
    lh->addWidget(m_flag);
    m_languageBox = new QComboBox;
    m_languageBox->setObjectName(QStringLiteral("LanguageBox"));
    connect(m_languageBox, &QComboBox::currentTextChanged, this,
            [this](const QString& t) { ShowLanguageFlag(t); });
    lh->addWidget(m_languageBox, 1);
    v->addLayout(lh);
    v->addSpacing(12);
    v->addWidget(label("lbl_Layout", "Aussehen des Programms:"));
    m_layoutBox = new QComboBox;
    m_layoutBox->setObjectName(QStringLiteral("LayoutBox"));
    connect(m_layoutBox, &QComboBox::currentTextChanged, this, [this] {
        if (m_checks.value("o_ThemePreview")->isChecked() && SwitchTheme)
            SwitchTheme(m_layoutBox->currentText());
    });
    v->addWidget(m_layoutBox);
    v->addWidget(check("o_ThemePreview", ""));
    connect(m_checks.value("o_ThemePreview"), &QCheckBox::clicked, this, [this] { applyThemePreview(); });
    auto* last = new QHBoxLayout;
    last->addWidget(label("lbl_LastTheme", "letztes Theme:"));
    m_lastTheme = label("lbl_LastThemeName", "");
    QFont bold = m_lastTheme->font();
    bold.setBold(true);
    m_lastTheme->setFont(bold);
    last->addWidget(m_lastTheme, 1);
    v->addLayout(last);
    v->addStretch(1);
    return page;
}

QWidget* TDlgOptions::buildShortCuts() {
    auto* page = new QWidget;
    auto* v = new QVBoxLayout(page);
    v->addWidget(label("lbl_ShortCuts", "Übersicht über die Tastaturkürzel:"));
    m_actionView = new QTreeWidget;
    m_actionView->setObjectName(QStringLiteral("ActionView"));
    m_actionView->setColumnCount(3);
    m_actionView->setRootIsDecorated(false);
    m_actionView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_actionView->header()->resizeSection(0, 22);
    m_actionView->header()->resizeSection(1, 110);
    v->addWidget(m_actionView, 1);
    return page;
}

QWidget* TDlgOptions::buildEditor() {
    auto* page = new QWidget;
    auto* v = new QVBoxLayout(page);
    auto* form = new QFormLayout;
    form->addRow(colourRow(1, "edit_bgcolor", "lbl_editBG", "Hintergrundfarbe:"));
    form->addRow(colourRow(2, "edit_fontcolor", "lbl_editFontColor", "Schriftfarbe:"));
    auto* size = new QHBoxLayout;
    size->addWidget(spin("e_FontSize", 6, 48));
    size->addWidget(label("lbl_editFontPt", "pt."));
    size->addStretch(1);
    form->addRow(label("lbl_editFontSize", "Schriftgröße:"), size);
    m_fontBox = new QComboBox;
    m_fontBox->setObjectName(QStringLiteral("FontComboBox"));
    fillFontBox(m_fontBox);
    form->addRow(label("lbl_editFontName", "Schriftart:"), m_fontBox);
    v->addLayout(form);
    auto* active = new QHBoxLayout;
    active->addWidget(check("e_HighlightActiveLine", ""));
    active->addWidget(colourRow(3, "edit_ActivelineColor", nullptr, ""));
    v->addLayout(active);
    auto* brackets = new QHBoxLayout;
    brackets->addWidget(check("e_HighlightBrackets", ""));
    brackets->addWidget(colourRow(4, "edit_BracketsColor", nullptr, ""));
    v->addLayout(brackets);
    v->addWidget(check("e_WordWrap", ""));
    v->addWidget(check("e_SmartTabs", ""));
    v->addWidget(check("e_TabsToSpaces", ""));
    auto* tabs = new QHBoxLayout;
    tabs->addWidget(label("lbl_edTabWidth", "Anzahl:"));
    tabs->addWidget(spin("e_TabWidth", 2, 20));
    tabs->addStretch(1);
    v->addLayout(tabs);
    for (const char* n :
         {"e_ShowSpecialChars", "e_ScrollPastEOL", "e_TrimTrailingSpaces", "e_ShowReplaceInfo"})
        v->addWidget(check(n, ""));
    v->addStretch(1);
    return page;
}

QWidget* TDlgOptions::buildGutter() {
    auto* page = new QWidget;
    auto* v = new QVBoxLayout(page);
    v->addWidget(check("g_ShowGutter", ""));
    auto* width = new QHBoxLayout;
    width->addWidget(label("lbl_GutterWidth", "Breite:"));
    width->addWidget(spin("g_GutterWidth", 2, 128));
    width->addWidget(label("lbl_GutterPixel", "Pixel."));
    width->addStretch(1);
    v->addLayout(width);
    v->addWidget(colourRow(5, "g_GutterClr", "lbl_GutterClr", "Farbe:"));
    v->addWidget(check("g_Gradient", ""));
    auto* grad = new QHBoxLayout;
    grad->addWidget(colourRow(7, "g_Grad_Start", nullptr, ""));
    grad->addWidget(label("lbl_GradArrow", ">>"));
    grad->addWidget(colourRow(8, "g_Grad_End", nullptr, ""));
    grad->addStretch(1);
    v->addLayout(grad);
    auto* numbers = new QGroupBox;
    numbers->setObjectName(QStringLiteral("g_LineNumsBox"));
    auto* nv = new QVBoxLayout(numbers);
    nv->addWidget(check("g_ShowLineNums", ""));
    nv->addWidget(check("g_ZeroStart", ""));
    nv->addWidget(check("g_Autosize", ""));
    auto* digits = new QHBoxLayout;
    digits->addWidget(label("lbl_GutterDigits", "Stellen:"));
    digits->addWidget(spin("g_DigitCount", 2, 128));
    digits->addStretch(1);
    nv->addLayout(digits);
    nv->addWidget(check("g_LeadingZeros", ""));
    v->addWidget(numbers);
    v->addStretch(1);
    return page;
}

QWidget* TDlgOptions::buildLater(const char* name) {
    auto* page = new QWidget;
    auto* v = new QVBoxLayout(page);
    QLabel* l = label("lbl_LaterPage", "");
    l->setObjectName(QStringLiteral("lbl_LaterPage_") + tr8(name));
    l->setWordWrap(true);
    v->addWidget(l);
    v->addStretch(1);
    return page;
}

QWidget* TDlgOptions::buildSpellchecker() {
    auto* page = new QWidget;
    auto* v = new QVBoxLayout(page);
    v->addWidget(label("lbl_scDic", "Wörterbuch wählen:"));
    auto* dic = new QHBoxLayout;
    m_scDic = new QLineEdit;
    m_scDic->setObjectName(QStringLiteral("sc_Dic"));
    dic->addWidget(m_scDic, 1);
    auto* browse = new QPushButton(tr8("Durchsuchen ..."));
    browse->setObjectName(QStringLiteral("ma_SelectDic"));
    connect(browse, &QPushButton::clicked, this, [this] {
        const QString current = m_scDic->text();
        const QString start = QFileInfo(current).isFile() ? QFileInfo(current).absolutePath()
                                                          : AppDir + QStringLiteral("/Data/Dic");
        const QString filter = FileFilterToQt(GetFileTypeFilter(QStringLiteral("DIC"), true) +
                                              GetFileTypeFilter(QStringLiteral("TXT"), true) +
                                              GetFileTypeFilter(QStringLiteral("ALL"), false));
        const QString file =
            TChoosers::instance().OpenFileName(this, text("SelectDic", "Durchsuchen ..."), start, filter);
        if (!file.isEmpty())
            m_scDic->setText(file);
    });
    dic->addWidget(browse);
    v->addLayout(dic);
    for (const char* n : {"sc_AutoCheck", "sc_StartFromCursor", "sc_IgnSingleChars", "sc_IgnWordNums",
                          "sc_SelectWord", "sc_MaintainCase"})
        v->addWidget(check(n, ""));
    auto* form = new QFormLayout;
    form->addRow(label("lbl_scHashLength", "Puffergröße:"), spin("sc_HashLength", 2, 16));
    form->addRow(label("lbl_scPenColor", "Farbe:"), colourRow(6, "sc_Color", nullptr, ""));
    m_scStyle = new QComboBox;
    m_scStyle->setObjectName(QStringLiteral("sc_StyleBox"));
    m_scStyle->addItems({QStringLiteral("Corel Word Perfect"), QStringLiteral("Microsoft Word")});
    form->addRow(label("lbl_scStyle", "Style:"), m_scStyle);
    v->addLayout(form);

    auto* lists = new QHBoxLayout;
    auto* left = new QVBoxLayout;
    left->addWidget(label("lbl_scExclude", "Nicht anwenden auf:"));
    m_scExclude = new QListWidget;
    m_scExclude->setObjectName(QStringLiteral("ListScExclude"));
    m_scExclude->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_scExclude->setMinimumHeight(140);
    left->addWidget(m_scExclude);
    lists->addLayout(left, 1);
    auto* mid = new QVBoxLayout;
    mid->addStretch(1);
    struct Btn {
        const char* name;
        const char* caption;
        bool all;
        int direction;
    };
    for (const Btn& b : {Btn{"BtnScMove1", ">", false, 1}, Btn{"BtnScMove2", "»", true, 1},
                         Btn{"BtnScReset", "R", false, -1}, Btn{"BtnScMove3", "«", true, 0},
                         Btn{"BtnScMove4", "<", false, 0}}) {
        auto* pb = new QToolButton;
        pb->setText(tr8(b.caption));
        pb->setObjectName(tr8(b.name));
        pb->setMinimumWidth(32);
        const bool all = b.all;
        const int direction = b.direction;
        connect(pb, &QToolButton::clicked, this, [this, all, direction] {
            if (direction < 0) {
                setListItems(m_scInclude, kIncludeBuiltIn);
                setListItems(m_scExclude, kExcludeBuiltIn);
            } else {
                m_dual->Move(all, direction);
            }
        });
        mid->addWidget(pb);
    }
    mid->addStretch(1);
    lists->addLayout(mid);
    auto* rightList = new QVBoxLayout;
    rightList->addWidget(label("lbl_scInclude", "Anwenden auf:"));
    m_scInclude = new QListWidget;
    m_scInclude->setObjectName(QStringLiteral("ListScInclude"));
    m_scInclude->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_scInclude->setMinimumHeight(140);
    rightList->addWidget(m_scInclude);
    lists->addLayout(rightList, 1);
    v->addLayout(lists, 1);
    m_dual = std::make_unique<TqfDualListManager>();
    m_dual->setObjectName(QStringLiteral("qfDualListMgr"));
    m_dual->SetListSource(m_scExclude);
    m_dual->SetListDestination(m_scInclude);
    return page;
}

QWidget* TDlgOptions::buildFolderFavItems() {
    auto* page = new QWidget;
    auto* v = new QVBoxLayout(page);
    auto* labels = new QHBoxLayout;
    labels->addWidget(label("lbl_ffi_Name", "Name"));
    labels->addWidget(label("lbl_ffi_Path", "Pfad"));
    // The labels only carry the column captions.
    for (int i = 0; i < labels->count(); ++i)
        labels->itemAt(i)->widget()->hide();
    v->addLayout(labels);
    m_favourites = new QTreeWidget;
    m_favourites->setObjectName(QStringLiteral("ffi_ListView"));
    m_favourites->setColumnCount(2);
    m_favourites->setRootIsDecorated(false);
    m_favourites->setHeaderLabels({QStringLiteral("Name"), QStringLiteral("Pfad")});
    m_favourites->header()->resizeSection(0, 120);
    v->addWidget(m_favourites, 1);
    return page;
}

QWidget* TDlgOptions::buildFindReplace() {
    auto* page = new QWidget;
    auto* v = new QVBoxLayout(page);
    QLabel* explain = label("sr_lbl_Explain", "");
    explain->setWordWrap(true);
    v->addWidget(explain);
    for (const char* n : {"sr_UseWordAtCaret", "sr_MatchCase", "sr_WholeWord", "sr_OnlySelText",
                          "sr_FromCursor", "sr_RegExpr"})
        v->addWidget(check(n, ""));
    auto* count = new QHBoxLayout;
    count->addWidget(label("lbl_srMaxItems", ""));
    count->addWidget(spin("sr_LastItemMaxCount", 2, 32));
    count->addStretch(1);
    v->addLayout(count);
    auto* box = new QGroupBox;
    box->setObjectName(QStringLiteral("sr_UpDownBox"));
    auto* bh = new QHBoxLayout(box);
    m_searchUp = new QRadioButton(tr8("nach oben"));
    m_searchUp->setObjectName(QStringLiteral("sr_SearchUp"));
    m_searchDown = new QRadioButton(tr8("nach unten"));
    m_searchDown->setObjectName(QStringLiteral("sr_SearchDown"));
    bh->addWidget(m_searchUp);
    bh->addWidget(m_searchDown);
    bh->addStretch(1);
    v->addWidget(box);
    v->addStretch(1);
    return page;
}

QWidget* TDlgOptions::buildBackground() {
    auto* page = new QWidget;
    auto* v = new QVBoxLayout(page);
    v->addWidget(colourRow(9, "bg_MainColor", "lbl_bgColor", "Hintergrundfarbe:"));
    v->addWidget(check("bg_UseBgPicture", ""));
    auto* file = new QHBoxLayout;
    m_bgFile = new QLineEdit;
    m_bgFile->setObjectName(QStringLiteral("bg_FileName"));
    file->addWidget(m_bgFile, 1);
    auto* browse = new QPushButton(tr8("Durchsuchen ..."));
    browse->setObjectName(QStringLiteral("ma_SelectBgPicture"));
    connect(browse, &QPushButton::clicked, this, [this] {
        const QString filter = MainForm ? FileFilterToQt(MainForm->BuildFileFilter(3))
                                        : QStringLiteral("*.png *.jpg *.jpeg *.bmp *.gif;;*");
        const QString chosen =
            TChoosers::instance().OpenFileName(this, text("SelectBgPicture", "Durchsuchen ..."),
                                               QFileInfo(m_bgFile->text()).absolutePath(), filter);
        if (chosen.isEmpty())
            return;
        m_bgFile->setText(chosen);
        if (m_bgPreview->pixmap().isNull())
            ShowMessageBox(QLatin1Char('"') + chosen + QStringLiteral("\".\r\n") +
                               LangMessage(QStringLiteral("Messages"), QStringLiteral("invalid_GFX"),
                                           tr8("Die Datei ist keine gültige Graphic Datei %n oder das "
                                               "Dateiformat wird nicht unterstützt.")),
                           AppName, mb::OK | mb::ICONERROR);
    });
    file->addWidget(browse);
    v->addLayout(file);
    v->addWidget(label("lbl_bgPreview", "Bildvorschau:"));
    m_bgPreview = new QLabel;
    m_bgPreview->setObjectName(QStringLiteral("bg_PreviewPic"));
    m_bgPreview->setFrameShape(QFrame::Box);
    m_bgPreview->setMinimumSize(337, 209);
    m_bgPreview->setAlignment(Qt::AlignCenter);
    v->addWidget(m_bgPreview, 1);
    connect(m_bgFile, &QLineEdit::textChanged, this, [this] { loadPreview(); });
    return page;
}

QWidget* TDlgOptions::buildConsole() {
    auto* page = new QWidget;
    auto* v = new QVBoxLayout(page);
    v->addWidget(colourRow(10, "cmd_bgColor", "lbl_cmd_BgColor", "Hintergrundfarbe:"));
    v->addWidget(colourRow(11, "cmd_fontColor", "lbl_cmd_FontColor", "Schriftfarbe:"));
    auto* font = new QHBoxLayout;
    font->addWidget(label("lbl_cmd_FontName", "Schriftart:"));
    m_consoleFont = new QComboBox;
    m_consoleFont->setObjectName(QStringLiteral("cmd_FontName"));
    fillFontBox(m_consoleFont);
    font->addWidget(m_consoleFont, 1);
    v->addLayout(font);
    v->addWidget(check("cmd_ReadOnly", ""));
    QLabel* info = label("lbl_cmd_Info", "");
    info->setWordWrap(true);
    v->addWidget(info);
    v->addStretch(1);
    return page;
}

QWidget* TDlgOptions::buildCompletion() {
    auto* page = new QWidget;
    auto* v = new QVBoxLayout(page);
    auto* h = new QHBoxLayout;
    h->addWidget(label("lbl_cp_Interval", "Popup Intervall:"));
    h->addWidget(spin("cp_Interval", 50, 5000, 50));
    h->addStretch(1);
    v->addLayout(h);
    QLabel* info = label("lbl_cp_Interval_Info", "");
    info->setWordWrap(true);
    v->addWidget(info);
    v->addWidget(check("cp_ScanPHP", ""));
    v->addStretch(1);
    return page;
}

// ---- Small handlers ---------------------------------------------------------------------------------

void TDlgOptions::updateAutoUpdate() {
    const bool on = m_checks.value("o_AutoUpdate")->isChecked();
    for (const char* n : {"lbl_Update_Interval", "o_UpdateDays", "lbl_Update_Days"})
        if (QWidget* w = findChild<QWidget*>(tr8(n)))
            w->setEnabled(on);
}

void TDlgOptions::updateDragDrop() {
    const bool files = m_checks.value("o_ddFiles")->isChecked();
    for (const char* n : {"o_ddFileFilter", "o_ddResolveLinks", "o_ddFolders"})
        m_checks.value(tr8(n))->setEnabled(files);
    QCheckBox* folders = m_checks.value("o_ddFolders");
    m_checks.value("o_ddFoldersRecursive")->setEnabled(folders->isChecked() && folders->isEnabled());
}

bool TDlgOptions::AddFilter(const QString& extension) {
    const QString e = extension.trimmed();
    if (e.isEmpty())
        return false;
    for (int i = 0; i < m_filterBox->count(); ++i)
        if (m_filterBox->item(i)->text().compare(e, Qt::CaseInsensitive) == 0)
            return false;
    m_filterBox->addItem(e);
    return true;
}

void TDlgOptions::fillFontBox(QComboBox* box) {
    QStringList fixed;
    for (const QString& family : QFontDatabase::families())
        if (QFontDatabase::isFixedPitch(family))
            fixed << family;
    fixed.sort(Qt::CaseInsensitive);
    for (const QString& family : fixed) {
        box->addItem(family);
        box->setItemData(box->count() - 1, QFont(family), Qt::FontRole);
    }
}

void TDlgOptions::selectFont(QComboBox* box, const QString& name) {
    // A name kept from an earlier read that is not installed goes before the next one comes in.
    for (int i = box->count() - 1; i >= 0; --i)
        if (box->itemData(i, Qt::UserRole).toBool())
            box->removeItem(i);
    int i = box->findText(name, Qt::MatchFixedString);
    if (i < 0 && box == m_fontBox) {
        for (const char* fallback : {"Courier New", "Courier"})
            if ((i = box->findText(tr8(fallback), Qt::MatchFixedString)) >= 0)
                break;
    }
    if (i < 0 && !name.isEmpty()) {
        // Not installed here: the stored name stays as it is, so accepting does not rewrite it.
        box->insertItem(0, name);
        box->setItemData(0, true, Qt::UserRole);
        i = 0;
    }
    box->setCurrentIndex(i);
}

void TDlgOptions::loadPreview() {
    QImageReader reader(m_bgFile->text());
    const QImage image = reader.read();
    if (image.isNull()) {
        m_bgPreview->setPixmap(QPixmap());
        return;
    }
    m_bgPreview->setPixmap(QPixmap::fromImage(image).scaled(m_bgPreview->minimumSize(), Qt::KeepAspectRatio,
                                                            Qt::SmoothTransformation));
}

void TDlgOptions::applyThemePreview() {
    if (!SwitchTheme)
        return;
    const QString last = m_lastTheme->text();
    if (m_checks.value("o_ThemePreview")->isChecked()) {
        if (m_layoutBox->currentText() != last)
            SwitchTheme(m_layoutBox->currentText());
    } else if (MainForm && MainForm->CurrentTheme() != last && !last.isEmpty()) {
        SwitchTheme(last);
    }
}

void TDlgOptions::fillLanguageAndThemes() {
    {
        const QSignalBlocker block(m_languageBox);
        m_languageBox->clear();
        QStringList languages = QDir(LangDir).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        languages.sort(Qt::CaseInsensitive);
        m_languageBox->addItems(languages);
        const QString current =
            CurrentLanguage.isEmpty() ? Options().Get(Opt::Options_Language) : CurrentLanguage;
        int i = m_languageBox->findText(current, Qt::MatchFixedString);
        if (i < 0) {
            m_languageBox->addItem(current);
            i = m_languageBox->count() - 1;
        }
        m_languageBox->setCurrentIndex(i);
    }
    ShowLanguageFlag(m_languageBox->currentText());
    {
        const QSignalBlocker block(m_layoutBox);
        m_layoutBox->clear();
        QStringList themes = ThemeNames();
        themes.sort(Qt::CaseInsensitive);
        m_layoutBox->addItems(themes);
        const QString current = MainForm ? MainForm->CurrentTheme() : Options().Get(Opt::Options_TBLayout);
        const int i = m_layoutBox->findText(current);
        if (i >= 0)
            m_layoutBox->setCurrentIndex(i);
        m_lastTheme->setText(current);
    }
}

void TDlgOptions::ShowLanguageFlag(const QString& name) {
    const QString file = LangPath + name + QStringLiteral("/flag.bmp");
    QPixmap pm;
    if (QFileInfo(file).isFile())
        pm.load(file);
    m_flag->setPixmap(pm.isNull() ? noFlag() : pm.scaled(33, 21));
}

void TDlgOptions::FillShortcutList() {
    m_actionView->clear();
    if (!MainForm)
        return;
    for (const MainFormCommands::TActionDef& def : MainFormCommands::actions()) {
        QAction* a = MainForm->Commands().action(def.name);
        if (!a || a->shortcut().isEmpty())
            continue;
        auto* row = new QTreeWidgetItem(m_actionView);
        row->setIcon(0, a->icon());
        row->setText(1, a->shortcut().toString(QKeySequence::NativeText));
        row->setText(2, a->text().remove(QLatin1Char('&')));
    }
}

// ---- Tree and pages ---------------------------------------------------------------------------------

void TDlgOptions::OptTVChange(QTreeWidgetItem* node) {
    if (!node)
        return;
    const int page = node->data(0, Qt::UserRole).toInt();
    SetNotebookPage(m_notebook, page);
    m_pageTitle->setText(QStringLiteral("» ") + node->text(0));
    m_pageIcon->setPixmap(pageIcon(page).pixmap(16, 16));
}

bool TDlgOptions::SetNotebookPage(QStackedWidget* notebook, int index) {
    if (!notebook)
        return false;
    notebook->setCurrentIndex(index);
    return notebook->currentIndex() == index;
}

void TDlgOptions::ShowPage(const QString& pageName) {
    for (int i = 0; i < 16; ++i) {
        if (pageName.compare(tr8(kPages[i]), Qt::CaseInsensitive) != 0)
            continue;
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
    return m_panels.value(tag, nullptr);
}

TColor TDlgOptions::DefaultColourOfTag(int tag) {
    if (tag == 12 || tag == 13)
        return clNone;
    const TColourTag* t = colourTag(tag);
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
        if (chosen.isValid())
            panel->SetColor(QColorToColor(chosen));
    } catch (...) {
    }
}

void TDlgOptions::BtnClrDefClick(int tag) {
    TqfColorPreview* panel = ColorPanel(tag);
    if (!panel) {
        ShowMessageBox(QStringLiteral("Undefined Color-Select-Button Pressed. Please Redefine Tag."), AppName,
                       mb::OK);
        return;
    }
    panel->SetColor(DefaultColourOfTag(tag));
}

// ---- Values -----------------------------------------------------------------------------------------

TOptionValues TDlgOptions::ControlValues() const {
    TOptionValues v;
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
    m_searchDown->setChecked(!v.get(Opt::SearchReplace_SearchUp));
    m_bgFile->setText(v.get(Opt::Background_FileName));
    m_favourites->clear();
    for (const auto& [name, folder] : v.favourites)
        new QTreeWidgetItem(m_favourites, {name, folder});
    updateAutoUpdate();
    updateDragDrop();
    m_remFilter->setEnabled(false);
}

void TDlgOptions::ReadSettings(const TIniStream* store, bool withFavourites) {
    if (!store)
        return;
    TOptionValues v = ControlValues();
    v.read(*store, withFavourites);
    if (!store->KeyExists(QStringLiteral("Background"), QStringLiteral("FileName")))
        v.set(Opt::Background_FileName, DefaultBgPicture);
    // Language and look are not read: the boxes show what the main window uses.
    SetControlValues(v);
}

void TDlgOptions::WriteSettings(TIniStream* store) const {
    if (!store)
        return;
    ControlValues().write(*store);
}

void TDlgOptions::PrepareShow() {
    fillLanguageAndThemes();
    ReadSettings(SettingsStore.get(), true);
    FillShortcutList();
}

// ---- Accept, cancel, defaults -----------------------------------------------------------------------

void TDlgOptions::Btn_AcceptClick() {
    m_failures.clear();
    // Each step on its own: a failing step is reported and never keeps the later ones from running.
    auto step = [this](const QString& name, const std::function<bool()>& run) {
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
    const TOptionValues values = ControlValues();
    step(text("StepWrite", "Einstellungen übernehmen"), [&] {
        Options().Accept(values);
        return true;
    });
    step(text("StepApply", "Einstellungen anwenden"), [&] {
        applyAcceptedOptions();
        return true;
    });
    step(text("StepTheme", "Theme wechseln"), [&] {
        const QString theme = m_layoutBox->currentText();
        if (!MainForm || theme.isEmpty() || MainForm->CurrentTheme() == theme)
            return true;
        return SwitchTheme && SwitchTheme(theme);
    });
    step(text("StepLanguage", "Sprache wechseln"), [&] {
        const QString language = m_languageBox->currentText();
        if (language.isEmpty() || language.compare(CurrentLanguage, Qt::CaseInsensitive) == 0)
            return true;
        if (SwitchLanguage && SwitchLanguage(language))
            return true;
        ShowMessageBox(tr8("Es konnte keine Sprachdatei gefunden werden!"), AppName,
                       mb::OK | mb::ICONWARNING);
        return true; // reported by its own box
    });
    step(text("StepSave", "settings.ini speichern"), [&] {
        if (!SettingsStore || SettingsFile.isEmpty())
            return true;
        SettingsStore->SaveToFile(SettingsFile);
        return true;
    });
    step(text("StepFileFormats", "Dateiformate speichern"), [&] {
        if (MainFormHooks().SaveFileFormats && !DataDir.isEmpty())
            MainFormHooks().SaveFileFormats(DataDir + QStringLiteral("/FileFormats.dat"));
        return true;
    });
    if (!m_failures.isEmpty()) {
        ShowMessageBox(text("AcceptFailed", "Folgende Schritte sind fehlgeschlagen:") +
                           QStringLiteral("\r\n") + m_failures.join(QStringLiteral("\r\n")),
                       AppName, mb::OK | mb::ICONWARNING);
    }
    accept();
}

void TDlgOptions::Btn_CancelClick() {
    // The theme the program had when the dialog was shown, whatever a preview switched to since.
    if (SwitchTheme && MainForm && !m_lastTheme->text().isEmpty() &&
        MainForm->CurrentTheme() != m_lastTheme->text())
        SwitchTheme(m_lastTheme->text());
    // Nothing is written; the controls go back to the accepted settings.
    ReadSettings(SettingsStore.get(), true);
    fillLanguageAndThemes();
    reject();
}

void TDlgOptions::Btn_RestoreClick() {
    const int answer =
        ShowMessageBox(LangMessage(QStringLiteral("Messages"), QStringLiteral("confirm_options_reset"),
                                   tr8("Achtung, es werden alle Einstellungen zurückgesetzt.%nWollen Sie "
                                       "fortfahren ?")),
                       AppName, mb::YESNO | mb::ICONQUESTION);
    if (answer != IDYES)
        return;
    ReadSettings(m_defaults.get());
    // Language and look go back to theirs too, so the option sections equal the shipped ones.
    const TOptionValues defaults;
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
    if (answer == IDYES)
        ReadSettings(SettingsStore.get());
}

// ---- Texts ------------------------------------------------------------------------------------------

void TDlgOptions::ApplyLanguage() {
    for (const TText& t : kTexts) {
        const QString value = text(t.key, t.german);
        if (qstrcmp(t.key, "LaterPage") == 0) {
            for (QLabel* l : findChildren<QLabel*>())
                if (l->objectName().startsWith(QStringLiteral("lbl_LaterPage_")))
                    l->setText(value);
            continue;
        }
        SetNamedText(this, tr8(t.object), value);
    }
    setWindowTitle(findChild<QLabel*>(QStringLiteral("lbl_head"))->text());
    const QString def = text("Btn_Default", "Default");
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
        const int page = (*it)->data(0, Qt::UserRole).toInt();
        QString caption;
        for (const TNodeDef& n : kNodes)
            if (n.page == page)
                caption = tr8(n.caption);
        (*it)->setText(0, LangText(kTreeSection, QString::number(page), caption));
    }
    if (m_tree->currentItem())
        OptTVChange(m_tree->currentItem());
    FillShortcutList();
}

// ---- The feature ------------------------------------------------------------------------------------

TDlgOptions* OptionsDialog() {
    return g_dialog;
}

void ConnectOptionsActions(LorvinCommands::TCommandHost& host) {
    g_host = &host;
    QWidget* window = host.Window();
    QObject::connect(window, &QObject::destroyed, [] { g_host = nullptr; });

    host.Connect("view_options", [&host] {
        if (SplashDlg || !host.Window() || !host.Window()->isVisible())
            return;
        if (!g_dialog)
            g_dialog = new TDlgOptions(host.Window());
        g_dialog->PrepareShow();
        g_dialog->open();
    });

    // Accepted options take effect at once, whoever changed them; several changes make one pass.
    auto pending = std::make_shared<bool>(false);
    QObject::connect(&Options(), &OptionsState::changed, window, [window, pending](TOptionId) {
        if (*pending)
            return;
        *pending = true;
        QTimer::singleShot(0, window, [pending] {
            *pending = false;
            applyAcceptedOptions();
        });
    });
    // The completion settings hold from the start.
    applyCompletion(Options().Values());
}
