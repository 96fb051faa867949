#pragma once
#include <string_view>

// The names of the main window's commands, known at compile time. Every action of the command table
// and every named menu, toolbar and item has its name here; the command table checks at compile time
// that its rows and this list agree, so a name that is not in the table cannot be written anywhere:
// TCommandName's constructor runs at compile time and rejects an unknown name.
//
//     host.Connect("file_open", [this] { ... });   // compiles
//     host.Connect("file_opne", [this] { ... });   // does not compile
namespace LorvinCommands {

// The actions, in table order.
inline constexpr std::string_view kActionNames[] = {
    "file_new",
    "file_OpenTemplate",
    "file_newScript",
    "file_NewConsole",
    "file_HtmlEdit",
    "file_open",
    "file_openScript",
    "file_reload",
    "file_newProject",
    "file_openProject",
    "file_saveproject",
    "file_newProjectFile",
    "file_openFile2Project",
    "file_save",
    "file_saveas",
    "file_saveall",
    "file_ShowProperties",
    "file_closeapp",
    "ed_Undo",
    "ed_Redo",
    "ed_UndoAll",
    "ed_RedoAll",
    "ed_SelectAll",
    "ed_Copy",
    "ed_CutIt",
    "ed_DeleteIt",
    "ed_Paste",
    "ed_PasteClpBrd",
    "ed_Search",
    "ed_RedoSearch",
    "ed_Replace",
    "edit_goto",
    "edit_ExecGoto",
    "edit_countWords",
    "edit_CommentLine",
    "edit_UnCommentLine",
    "edit_SpellCheck",
    "edit_SpellCheckAuto",
    "edit_ColorDialog",
    "view_gutter",
    "view_linenums",
    "view_WordWrap",
    "view_SpecialChars",
    "view_options",
    "ins_File",
    "ins_time",
    "ins_date",
    "ins_DateAndTime",
    "ins_HardTab",
    "ins_Signature",
    "cc_UpperCase",
    "cc_LowerCase",
    "cc_ToggleCase",
    "cc_CapitalizeCase",
    "fmt_Reverse",
    "fmt_Sort",
    "extra_HTML_Format",
    "extra_CSS_Format",
    "extra_XML_format",
    "extra_HTML_FormatSpecial",
    "extra_HTML_FormatChars",
    "extra_Format_Unicode_Ansi",
    "extra_Format_Ansi_Unicode",
    "extra_ClrHex",
    "extra_ClrDef",
    "export_GFX",
    "export_rtf",
    "export_rtf_clpbrd",
    "export_html",
    "export_html_clpbrd",
    "export_TeX",
    "export_TeX_clpbrd",
    "export_base64",
    "export_base64_clpbrd",
    "export_UUE",
    "export_UUE_clpbrd",
    "export_LVA",
    "export_LVA_clpbrd",
    "export_pdf",
    "import_GFX",
    "import_UUE",
    "import_Base64",
    "import_LVA",
    "print_PageSetup",
    "print_PrinterSetup",
    "print_PagePreview",
    "print_DoPrint",
    "mdi_Cascade",
    "mdi_TileH",
    "mdi_TileV",
    "mdi_minimizeall",
    "mdi_maximizeall",
    "mdi_normalizeall",
    "mdi_close",
    "mdi_closeall",
    "mdi_ProjectInfo",
    "ftp_connect",
    "ftp_disconnect",
    "ftp_refresh",
    "ftp_openFile",
    "ftp_SaveToFTP",
    "ftp_downloadFolder",
    "ftp_delFile",
    "ftp_abortFileTransfer",
    "ftp_clearLogs",
    "agent_Show",
    "agent_Hide",
    "agent_Animate",
    "agent_center",
    "agent_speakHints",
    "agent_ShowBulb",
    "agent_Change",
    "agent_Release",
    "ma_SearchInFiles",
    "ma_ClearHistoryFiles",
    "ma_ClearHistoryProjects",
    "ma_OpenAllFiles",
    "ma_OpenAllProjects",
    "ma_FolderFavAddTo",
    "ma_FolderFavRootCustom",
    "ma_FolderFavRootDesktop",
    "ma_FolderFavGotoDoc",
    "ma_Showhelp",
    "ma_Hp",
    "ma_ShowSplash",
    "ma_ShowAbout",
    "opts_UseCompProposal",
    "opts_SearchUpdate",
    "zm_ZoomIn",
    "zm_ZoomOut",
    "zm_ZoomReset",
};

// Menus, submenus, toolbars, context menus, drop-down buttons, groups and items with a handler of
// their own. A drop-down button with a face of its own also has a menu named after it plus "Popup".
inline constexpr std::string_view kItemNames[] = {
    "AssistantPopup",
    "Box_Highlighter",
    "Box_Parser",
    "ColorItemMore",
    "ColorItemSynMemo",
    "ColorPaletteSynMemo",
    "FolderFavPop",
    "GfxPopup",
    "LineHeight100",
    "LineHeight150",
    "LineHeight200",
    "MDIWindowList",
    "MRUFileList",
    "MRUProjectsList",
    "RedoList",
    "RedoPop",
    "SynMemoClrSubItem",
    "SynMemoFont",
    "Syn_Pop",
    "TBEdit",
    "TBEditor",
    "TBExtras",
    "TBFile",
    "TBFtpPopup",
    "TBHighlighterSubmenu",
    "TBLinkedSubMenu",
    "TBParserSubmenu",
    "TBS_ProjectPage",
    "TBXComboNew",
    "TBXComboOpen",
    "TBXComboSave",
    "TBXGfxCenter",
    "TBXGfxNorm",
    "TBXGfxOpt",
    "TBXGfxPattern",
    "TBXGfxStretch",
    "TBXIndentEdit",
    "TBXLabelHighlighter",
    "TBXLabelParser",
    "TBXLineNumEdit",
    "TBX_FolderFav_Sel",
    "TSP_CloseTab",
    "TSP_TabName",
    "TabSheetPopup",
    "UndoList",
    "UndoPop",
    "indent_enlarge",
    "indent_shorten",
    "lsBars",
    "lsFolderFavs",
    "lsInsert",
    "lsQuenfordTools",
    "lsThemes",
    "lsUserTools",
    "lsWindowsTools",
    "mm_Agent",
    "mm_Edit",
    "mm_Edit_Case",
    "mm_Edit_Indent",
    "mm_Edit_Text",
    "mm_Editor",
    "mm_Export",
    "mm_Extras",
    "mm_Extras_Colour",
    "mm_File",
    "mm_File_Project",
    "mm_File_RecentFiles",
    "mm_File_RecentProjects",
    "mm_FolderFavs",
    "mm_GotoLine",
    "mm_Help",
    "mm_Import",
    "mm_LineHeight",
    "mm_Options",
    "mm_Options_RestoreOldChilds",
    "mm_Options_SendBackNewChilds",
    "mm_Options_UseInspector",
    "mm_Tools",
    "mm_Tools_Calc",
    "mm_Tools_Notepad",
    "mm_View",
    "mm_View_Bars",
    "mm_View_Themes",
    "mm_Window",
    "tm_lbl_Edit",
    "tm_lbl_Quenford",
    "tm_lbl_User",
    "tm_lbl_Windows",
    "toggle_statbar",
};

constexpr bool IsActionName(std::string_view name) {
    for (std::string_view n : kActionNames)
        if (n == name)
            return true;
    return false;
}

constexpr bool IsItemName(std::string_view name) {
    for (std::string_view n : kItemNames)
        if (n == name)
            return true;
    constexpr std::string_view popup = "Popup";
    if (name.size() > popup.size() && name.substr(name.size() - popup.size()) == popup) {
        const std::string_view face = name.substr(0, name.size() - popup.size());
        for (std::string_view n : kItemNames)
            if (n == face)
                return true;
    }
    return false;
}

// An action's or item's name, checked when the program is compiled.
class TCommandName {
public:
    // Not an action or item of the table: the throw makes the constant expression fail to compile.
    consteval TCommandName(const char* name) : m_name(name) {
        if (!IsActionName(m_name) && !IsItemName(m_name))
            throw "unknown command name";
    }
    constexpr std::string_view view() const { return m_name; }
    constexpr const char* c_str() const { return m_name.data(); }

private:
    std::string_view m_name;
};

} // namespace LorvinCommands
