#pragma once
#include <QAnyStringView>
#include <QKeySequence>
#include <QList>
#include <QPair>
#include <QString>

#include <span>

// The main window's command surface as data: every action with its built-in texts, shortcut, icon,
// check state and enabling rule, the main menu, the toolbars and the pop-up menus. The widgets are
// built from these tables (ui/MainFormActions.h); the language files carry the same names as keys in
// [ActionsCaptions], [ActionsHint] and [TBItemsCaptions], so every text can be replaced by name.
//
// Texts are UTF-8 in the source; the built-in texts are German, the English ones are what ships in
// english.ini (kept here so both language files are written from one place).
namespace MainFormCommands {

// When an action is available. The main window's idle update and its set-active-editor operation
// evaluate these; the tag strings (enableRuleTag) are what the widgets carry as property "enableRule".
enum class TEnableRule : unsigned char {
    Always,                // no rule of its own; the handler does nothing when it has nothing to act on
    Editor,                // a current editor exists
    WritableEditor,        // a current editor that is not read-only
    EditorWindow,          // a current editor inside an open document window
    EditorWindowNoScript,  // as EditorWindow, but not in a script window (reload)
    ProjectWindow,         // the active document window is a project window
    Children,              // at least one document window is open
    CanUndo,               // the current editor can undo
    CanRedo,               // the current editor can redo
    Selection,             // the focused editor has a selection
    WritableSelection,     // as Selection, and the editor is not read-only
    CanPaste,              // the focused editor can paste
    ClipboardContent,      // the clipboard holds text, a picture or an existing file name
    Signature,             // writable editor and a signature chosen in the options
    FtpConnected,          // an editor window and a live FTP connection
    FtpDisconnected,       // no live FTP connection (connect)
    FtpLive,               // a live FTP connection (disconnect)
    FtpIdle,               // a live FTP connection and no download running (refresh)
    FtpFiles,              // files chosen in the FTP list and no download running
    FtpFolders,            // folders chosen in the FTP list and no download running
    FtpLog,                // the FTP log holds something
    FtpTransfer,           // an FTP transfer is running
    ExportText,            // the current document's text is not blank
    ExportHighlighted,     // as ExportText, and the editor has a highlighter
    ExportPicture,         // the active document window is a picture window
    AssistantAvailable,    // the assistant can be used on this system
    AssistantLoaded,       // an assistant character is loaded
    AssistantVisible,      // the loaded character is shown
    AssistantHidden,       // the loaded character is hidden
    Zoom,                  // follows the editor's font size (2 to 60 points)
    HelpFile,              // the help file exists in the program folder
    ColourAtCaret,         // shown by the editor pop-up when the word at the caret is a colour
    EditorOrProjectWindow, // a current editor in a window, or a project window (the Save button)
    RecentFiles,           // the recent-file list holds entries
    RecentProjects,        // the recent-project list holds entries
    Preview,               // the current document has a preview
    ProjectTab,            // the tab pop-up is open on a tab of the active project window
    ProjectFileTab,        // ... on a tab that holds a project file
    Never,                 // switched off in this version
};
const char* enableRuleTag(TEnableRule rule);

// A stock picture used when the icon theme has no icon of the wanted name.
enum class TStdIcon : unsigned char {
    None,
    FileNew,
    FileOpen,
    Save,
    Reload,
    Close,
    Delete,
    Help,
    Info,
    Computer,
    Print,
    Up,
    Down,
    Back,
    Forward,
    Folder,
    Connect,
    Disconnect,
    Apply,
};

enum TFlags : unsigned char {
    NoFlags = 0,
    Checkable = 1,      // actions: has a check mark
    Checked = 2,        // starts checked (implies Checkable for actions)
    Hidden = 4,         // starts invisible
    Disabled = 8,       // starts disabled
    Bold = 16,          // items: bold caption (group labels of the Tools menu)
    OptionalGroup = 32, // radio items: the checked item may be unchecked again (none checked allowed)
};

struct TActionDef {
    const char* name;     // objectName and language key
    const char* category; // action category ("File", "Edit", ...)
    TEnableRule rule;
    unsigned char flags;   // TFlags
    const char* shortcut;  // portable key sequence text ("Ctrl+Shift+Z"), "" for none
    const char* icon;      // freedesktop icon name, "" for none
    TStdIcon fallback;     // stock picture when the theme lacks `icon`
    const char* caption;   // German (built-in)
    const char* hint;      // German (built-in)
    const char* captionEn; // English
    const char* hintEn;    // English

    QString captionText() const { return QString::fromUtf8(caption); }
    QString hintText() const { return QString::fromUtf8(hint); }
    QKeySequence keySequence() const;
    bool checkable() const { return flags & (Checkable | Checked); }
};

// Entries of the menu bar, toolbar and pop-up tables. Container entries (Menu, Submenu, ToolBar,
// Popup, DropDown, Group) hold every following entry up to their matching End.
enum class TItemKind : unsigned char {
    Menu,      // top-level menu of the menu bar
    Submenu,   // submenu inside a menu
    ToolBar,   // a toolbar (only at the top of the toolbar table)
    Popup,     // a context menu that is attached at run time (only at the top of the pop-up table)
    End,       // closes the innermost container
    Action,    // a catalogue action; `name` is the action's name
    Ref,       // an item or menu built earlier, by name (the same item shown in a second place)
    Item,      // a command item with a click handler of its own
    CheckItem, // an item with a check mark of its own (Checked: starts checked)
    RadioItem, // a checkable item, exclusive within the group named by `ref`
    Label,     // a caption that is no command (toolbar label; menu heading)
    Separator,
    Group,    // a run-time list (recent files, window list, tools, ...) filled between its bounds
    DropDown, // toolbar button with a drop-down menu (see below)
    ComboBox, // toolbar combo box (highlighter and parser choice)
    SpinEdit, // number field with a caption (indent width, line number); `ref` = "min,max,value"
};

// DropDown: when `ref` names a catalogue action, the button's face is that action and `name` names
// the drop-down menu (Undo and Redo histories); otherwise the face is an item of its own named `name`
// (the New, Open and Save buttons, whose clicks the main window handles) and its menu is named
// `name` + "Popup".
struct TItemDef {
    TItemKind kind;
    const char* name = "";
    const char* caption = "";   // German
    const char* captionEn = ""; // English
    const char* icon = "";      // freedesktop icon name for items and drop-down faces
    const char* ref = "";       // see TItemKind / DropDown
    unsigned char flags = 0;    // TFlags

    QString captionText() const { return QString::fromUtf8(caption); }
    bool isContainer() const;
    // Whether the item's caption is a [TBItemsCaptions] key (named, captioned and not an action).
    bool hasLanguageCaption() const;
};

std::span<const TActionDef> actions();

// Items that are no catalogue actions but are enabled by a rule all the same: the highlighter and
// parser boxes with their labels and submenus, and the Save button's face. The main window applies
// these with the actions' rules, from one context.
struct TItemRule {
    const char* name;
    TEnableRule rule;
};
std::span<const TItemRule> itemRules();
std::span<const TItemDef> menuBar();
std::span<const TItemDef> toolBars();
std::span<const TItemDef> popupMenus();

// Case-insensitive lookups, as the language files name things.
const TActionDef* findAction(QAnyStringView name);
const TItemDef* findItem(QAnyStringView name); // in all three item tables; not Action/Ref/End entries

// The highlighter and parser choices in index order (box texts); the menus show noHighlighterCaption /
// noParserCaption for index 0.
std::span<const char* const> highlighterCaptions();
std::span<const char* const> parserCaptions();
QString noHighlighterCaption();
QString noParserCaption();

// Every shortcut of the catalogue. An editor component that binds keys of its own (QScintilla binds
// Ctrl+D, Ctrl+L, Ctrl+T, ...) and claims them before the window's shortcuts must drop these bindings,
// or the main window's commands never see their keys while an editor has the focus.
QList<QKeySequence> actionShortcuts();

// The keys an editor must leave to the main window: every catalogue shortcut but those of the
// standard edit commands the editor performs itself (undo, redo, select all, copy, cut, delete,
// paste), the completion key, and F5 to F9 in every combination the key handler reads.
QList<QKeyCombination> editorReservedKeys();

// Function keys the main window's key handler owns (F5 to F9, with and without Shift/Alt); no action
// may take them as its shortcut.
bool isReservedKey(const QKeySequence& key);

enum class TLanguageSection { ActionsCaptions, ActionsHint, TBItemsCaptions };
enum class TLanguage { German, English };
QString sectionName(TLanguageSection section);
// Key/value pairs of one language section in table order.
QList<QPair<QString, QString>> languageSection(TLanguageSection section, TLanguage language);

} // namespace MainFormCommands
