/*
 * Holds the main window's commands as constant tables and answers lookups on them. kActions gives
 * an action its category, enable rule, shortcut, icon and German and English texts; the menu,
 * toolbar and popup tables arrange those actions by name, as flat row lists in which a container
 * runs to its matching End row. Static assertions tie the names to CommandNames.h, so a mismatch
 * stops the build. The public functions hand out views of the tables, find rows by name, and
 * derive shortcut lists and language sections from them; the tables do not change at run time.
 */
#include "mainwindow/MainFormCommandTable.h"

#include "platform/commands/CommandNames.h"

#include <algorithm>
#include <array>

namespace MainFormCommands {
namespace {

using R = TEnableRule;
using I = TStdIcon;
using K = TItemKind;

// clang-format off
// Shortcuts are only those the editor's users have always had; F5 to F9 belong to the main window's
// key handler and are never action shortcuts.
constexpr TActionDef kActions[] = {
// name                     category    rule                     flags              shortcut        icon                        fallback
//   German caption, German hint, English caption, English hint
{"file_new",                "File",     R::Always,               NoFlags,           "Ctrl+N",       "document-new",             I::FileNew,
    "Neu", "Ein neues, leeres Dokument anlegen", "New", "Create a new, empty document"},
{"file_OpenTemplate",       "File",     R::Always,               NoFlags,           "",             "text-x-generic-template",  I::FileNew,
    "Neu von Template", "Ein neues Dokument aus einer Vorlage anlegen", "New from Template", "Create a new document from a template"},
{"file_newScript",          "File",     R::Always,               NoFlags,           "",             "text-x-script",            I::FileNew,
    "Neue Skriptdatei", "Ein neues Skriptfenster öffnen", "New Script File", "Open a new script window"},
{"file_NewConsole",         "File",     R::Always,               NoFlags,           "",             "utilities-terminal",       I::Computer,
    "Neue Konsole", "Ein neues Konsolenfenster öffnen", "New Console", "Open a new console window"},
{"file_HtmlEdit",           "File",     R::Never,                Hidden | Disabled, "",             "",                         I::None,
    "DHTML Editor", "Eine Datei im DHTML Editor bearbeiten", "DHTML Editor", "Edit a file in the DHTML editor"},
{"file_open",               "File",     R::Always,               NoFlags,           "Ctrl+O",       "document-open",            I::FileOpen,
    "Öffnen ...", "Eine oder mehrere Dateien öffnen", "Open ...", "Open one or more files"},
{"file_openScript",         "File",     R::Always,               NoFlags,           "",             "document-open",            I::FileOpen,
    "Scriptdatei öffnen ...", "Eine Skriptdatei in einem Skriptfenster öffnen", "Open Script File ...", "Open a script file in a script window"},
{"file_reload",             "File",     R::EditorWindowNoScript, NoFlags,           "",             "document-revert",          I::Reload,
    "Neu laden", "Das aktuelle Dokument erneut von der Festplatte laden", "Reload", "Load the current document again from disk"},
{"file_newProject",         "File",     R::Always,               NoFlags,           "",             "folder-new",               I::Folder,
    "Neues Projekt", "Ein neues Projekt anlegen", "New Project", "Create a new project"},
{"file_openProject",        "File",     R::Always,               NoFlags,           "",             "folder-open",              I::Folder,
    "Projekt öffnen ...", "Eine Projektdatei öffnen", "Open Project ...", "Open a project file"},
{"file_saveproject",        "File",     R::ProjectWindow,        NoFlags,           "",             "document-save",            I::Save,
    "Projekt speichern", "Das aktive Projekt unter einem Namen speichern", "Save Project", "Save the active project under a name"},
{"file_newProjectFile",     "File",     R::ProjectWindow,        NoFlags,           "",             "document-new",             I::FileNew,
    "Neue Datei hinzufügen", "Dem aktiven Projekt eine neue, leere Datei hinzufügen", "Add New File", "Add a new, empty file to the active project"},
{"file_openFile2Project",   "File",     R::ProjectWindow,        NoFlags,           "",             "list-add",                 I::FileOpen,
    "Bestehende Datei hinzufügen", "Dem aktiven Projekt eine vorhandene Datei hinzufügen", "Add Existing File", "Add an existing file to the active project"},
{"file_save",               "File",     R::EditorWindow,         NoFlags,           "Ctrl+S",       "document-save",            I::Save,
    "Speichern", "Das aktuelle Dokument speichern", "Save", "Save the current document"},
{"file_saveas",             "File",     R::EditorWindow,         NoFlags,           "",             "document-save-as",         I::Save,
    "Speichern unter ...", "Das aktuelle Dokument unter einem neuen Namen speichern", "Save As ...", "Save the current document under a new name"},
{"file_saveall",            "File",     R::EditorWindow,         NoFlags,           "",             "document-save",            I::Save,
    "Alle speichern", "Alle geöffneten Dokumente und Projekte speichern", "Save All", "Save all open documents and projects"},
{"file_ShowProperties",     "File",     R::EditorWindow,         NoFlags,           "",             "document-properties",      I::Info,
    "Eigenschaften ...", "Die Eigenschaften der aktuellen Datei anzeigen", "Properties ...", "Show the properties of the current file"},
{"file_closeapp",           "File",     R::Always,               NoFlags,           "",             "application-exit",         I::Close,
    "Beenden", "Das Programm beenden", "Exit", "Quit the program"},

// The five standard edit commands (select all, copy, cut, delete, paste) run their own handlers on
// the current editor like every other action.
{"ed_Undo",                 "Edit",     R::CanUndo,              NoFlags,           "Ctrl+Z",       "edit-undo",                I::Back,
    "Rückgängig", "Die letzte Änderung rückgängig machen", "Undo", "Undo the last change"},
{"ed_Redo",                 "Edit",     R::CanRedo,              NoFlags,           "Ctrl+Shift+Z", "edit-redo",                I::Forward,
    "Wiederholen", "Die zuletzt rückgängig gemachte Änderung wiederholen", "Redo", "Redo the last undone change"},
{"ed_UndoAll",              "Edit",     R::CanUndo,              NoFlags,           "",             "edit-undo",                I::Back,
    "Alles Rückgängig", "Alle Änderungen rückgängig machen", "Undo All", "Undo every change"},
{"ed_RedoAll",              "Edit",     R::CanRedo,              NoFlags,           "",             "edit-redo",                I::Forward,
    "Alles Wiederholen", "Alle rückgängig gemachten Änderungen wiederholen", "Redo All", "Redo every undone change"},
{"ed_SelectAll",            "Edit",     R::EditorWindow,         NoFlags,           "Ctrl+A",       "edit-select-all",          I::None,
    "Alles markieren", "Den gesamten Text markieren", "Select All", "Select the whole text"},
{"ed_Copy",                 "Edit",     R::Selection,            NoFlags,           "Ctrl+C",       "edit-copy",                I::None,
    "Kopieren", "Die Markierung in die Zwischenablage kopieren", "Copy", "Copy the selection to the clipboard"},
{"ed_CutIt",                "Edit",     R::WritableSelection,    NoFlags,           "Ctrl+X",       "edit-cut",                 I::None,
    "Ausschneiden", "Die Markierung ausschneiden und in die Zwischenablage legen", "Cut", "Cut the selection to the clipboard"},
{"ed_DeleteIt",             "Edit",     R::WritableSelection,    NoFlags,           "Del",          "edit-delete",              I::Delete,
    "Löschen", "Die Markierung löschen", "Delete", "Delete the selection"},
{"ed_Paste",                "Edit",     R::CanPaste,             NoFlags,           "Ctrl+V",       "edit-paste",               I::None,
    "Einfügen", "Den Inhalt der Zwischenablage einfügen", "Paste", "Paste the clipboard's content"},
{"ed_PasteClpBrd",          "Edit",     R::ClipboardContent,     NoFlags,           "",             "edit-paste",               I::FileNew,
    "Neu aus Zwischenablage", "Den Inhalt der Zwischenablage in einem neuen Fenster öffnen", "New from Clipboard", "Open the clipboard's content in a new window"},
{"ed_Search",               "Edit",     R::EditorWindow,         NoFlags,           "Ctrl+F",       "edit-find",                I::None,
    "Suchen", "Text im aktuellen Dokument suchen", "Find", "Find text in the current document"},
{"ed_RedoSearch",           "Edit",     R::EditorWindow,         NoFlags,           "",             "edit-find",                I::None,
    "Suche wiederholen", "Die letzte Suche wiederholen", "Find Again", "Repeat the last search"},
{"ed_Replace",              "Edit",     R::EditorWindow,         NoFlags,           "Ctrl+H",       "edit-find-replace",        I::None,
    "Ersetzen", "Text im aktuellen Dokument suchen und ersetzen", "Replace", "Find and replace text in the current document"},

{"edit_goto",               "Editor",   R::Editor,               NoFlags,           "",             "go-jump",                  I::Forward,
    "zur Zeile wechseln", "Zur Zeile im Zeilennummernfeld springen", "Jump to Line", "Jump to the line in the line-number field"},
{"edit_ExecGoto",           "Editor",   R::Editor,               NoFlags,           "",             "go-jump",                  I::Forward,
    "Gehe zu Zeile", "Eine Zeilennummer eingeben und dorthin springen", "Go to Line ...", "Enter a line number and jump there"},
{"edit_countWords",         "Editor",   R::Editor,               NoFlags,           "",             "",                         I::None,
    "Wörter zählen ...", "Wörter, Zeichen und Zeilen des Dokuments zählen", "Count Words ...", "Count the document's words, characters and lines"},
{"edit_CommentLine",        "Editor",   R::WritableEditor,       NoFlags,           "Ctrl+D",       "",                         I::None,
    "Zeile kommentieren", "Die Markierung oder die aktuelle Zeile auskommentieren", "Comment Line", "Comment out the selection or the current line"},
{"edit_UnCommentLine",      "Editor",   R::WritableEditor,       NoFlags,           "Ctrl+Shift+D", "",                         I::None,
    "Kommentar entfernen", "Die Kommentarzeichen der Markierung oder der aktuellen Zeile entfernen", "Remove Comment", "Remove the comment markers of the selection or the current line"},
{"edit_SpellCheck",         "Editor",   R::Editor,               NoFlags,           "",             "tools-check-spelling",     I::Apply,
    "Spell Check starten", "Die Rechtschreibung des aktuellen Dokuments prüfen", "Start Spell Check", "Check the spelling of the current document"},
{"edit_SpellCheckAuto",     "Editor",   R::Always,               Checkable,         "",             "",                         I::None,
    "immer aktiv", "Die Rechtschreibung schon während des Schreibens prüfen", "Always Active", "Check the spelling while typing"},
{"edit_ColorDialog",        "Editor",   R::ColourAtCaret,        Hidden,            "",             "color-select",             I::None,
    "HEX Farbe ändern", "Die Farbe unter dem Cursor in der Farbauswahl ändern", "Change HEX Colour", "Change the colour at the caret in the colour picker"},

{"view_gutter",             "View",     R::Editor,               Checkable,         "",             "",                         I::None,
    "Gutter anzeigen", "Den Rand mit Zeilennummern und Lesezeichen ein- oder ausblenden", "Show Gutter", "Show or hide the gutter with line numbers and bookmarks"},
{"view_linenums",           "View",     R::Editor,               Checkable,         "",             "",                         I::None,
    "Zeilennummern", "Zeilennummern im Rand anzeigen", "Line Numbers", "Show line numbers in the gutter"},
{"view_WordWrap",           "View",     R::Editor,               Checkable,         "Ctrl+L",       "format-justify-left",      I::None,
    "Zeilenumbruch", "Lange Zeilen am Fensterrand umbrechen", "Word Wrap", "Wrap long lines at the window's edge"},
{"view_SpecialChars",       "View",     R::Editor,               Checkable,         "Ctrl+J",       "",                         I::None,
    "Formatierungszeichen", "Leerzeichen, Tabulatoren und Zeilenenden anzeigen", "Formatting Marks", "Show spaces, tabs and line ends"},
{"view_options",            "Options",  R::Always,               NoFlags,           "",             "preferences-system",       I::Computer,
    "Einstellungen ...", "Die Einstellungen des Programms bearbeiten", "Settings ...", "Edit the program's settings"},

{"ins_File",                "Insert",   R::WritableEditor,       NoFlags,           "",             "insert-text",              I::FileOpen,
    "Datei einfügen", "Den Inhalt einer Datei an der Cursorposition einfügen", "Insert File", "Insert a file's content at the caret"},
{"ins_time",                "Insert",   R::WritableEditor,       NoFlags,           "",             "",                         I::None,
    "Uhrzeit", "Die aktuelle Uhrzeit einfügen", "Time", "Insert the current time"},
{"ins_date",                "Insert",   R::WritableEditor,       NoFlags,           "",             "",                         I::None,
    "Datum", "Das heutige Datum einfügen", "Date", "Insert today's date"},
{"ins_DateAndTime",         "Insert",   R::WritableEditor,       NoFlags,           "",             "",                         I::None,
    "Datum und Uhrzeit", "Das heutige Datum und die aktuelle Uhrzeit einfügen", "Date and Time", "Insert today's date and the current time"},
{"ins_HardTab",             "Insert",   R::WritableEditor,       NoFlags,           "Ctrl+T",       "",                         I::None,
    "Hartes Tab einfügen", "Ein Tabulatorzeichen einfügen", "Insert Hard Tab", "Insert a tab character"},
{"ins_Signature",           "Insert",   R::Signature,            NoFlags,           "Alt+S",        "",                         I::None,
    "Signatur einfügen", "Die in den Einstellungen gewählte Signatur einfügen", "Insert Signature", "Insert the signature chosen in the settings"},

{"cc_UpperCase",            "Case",     R::WritableSelection,    NoFlags,           "",             "",                         I::None,
    "Großgeschrieben", "Die Markierung in Großbuchstaben umwandeln", "Upper Case", "Convert the selection to upper case"},
{"cc_LowerCase",            "Case",     R::WritableSelection,    NoFlags,           "",             "",                         I::None,
    "Kleingeschrieben", "Die Markierung in Kleinbuchstaben umwandeln", "Lower Case", "Convert the selection to lower case"},
{"cc_ToggleCase",           "Case",     R::WritableSelection,    NoFlags,           "",             "",                         I::None,
    "Invertieren", "Groß- und Kleinschreibung der Markierung vertauschen", "Toggle Case", "Swap the case of the selected characters"},
{"cc_CapitalizeCase",       "Case",     R::WritableSelection,    NoFlags,           "",             "",                         I::None,
    "Kapitälchen", "Jedes Wort der Markierung mit einem Großbuchstaben beginnen", "Capitalize Words", "Begin every word of the selection with a capital letter"},

{"fmt_Reverse",             "Format",   R::WritableSelection,    NoFlags,           "",             "",                         I::None,
    "Text umkehren", "Die Zeichen der Markierung in umgekehrter Reihenfolge schreiben", "Reverse Text", "Write the selected characters in reverse order"},
{"fmt_Sort",                "Format",   R::WritableEditor,       NoFlags,           "",             "view-sort-ascending",      I::None,
    "Zeilen sortieren", "Die markierten Zeilen oder den ganzen Text alphabetisch sortieren", "Sort Lines", "Sort the selected lines, or the whole text, alphabetically"},

{"extra_HTML_Format",       "Extras",   R::WritableEditor,       NoFlags,           "",             "",                         I::None,
    "HTML analysieren und aufräumen", "Den HTML-Code mit HTML Tidy prüfen und aufräumen", "Analyse and Tidy HTML", "Check and tidy the HTML code with HTML Tidy"},
{"extra_CSS_Format",        "Extras",   R::WritableEditor,       NoFlags,           "",             "",                         I::None,
    "CSS aufräumen", "Den CSS-Code übersichtlich neu formatieren", "Tidy CSS", "Reformat the CSS code neatly"},
{"extra_XML_format",        "Extras",   R::WritableEditor,       NoFlags,           "",             "",                         I::None,
    "XML formatieren...", "Den XML-Code neu formatieren", "Format XML...", "Reformat the XML code"},
{"extra_HTML_FormatSpecial", "Extras",  R::WritableEditor,       NoFlags,           "",             "",                         I::None,
    "Sonderzeichen umformatieren", "Sonderzeichen im Text in HTML-Entities umwandeln", "Convert Special Characters", "Convert special characters in the text to HTML entities"},
{"extra_HTML_FormatChars",  "Extras",   R::WritableEditor,       NoFlags,           "",             "",                         I::None,
    "Alle Zeichen in HTML Code", "Jedes Zeichen der Markierung als hexadezimale HTML-Referenz schreiben", "All Characters to HTML Code", "Write every selected character as a hexadecimal HTML reference"},
{"extra_Format_Unicode_Ansi", "Extras", R::WritableEditor,       NoFlags,           "",             "",                         I::None,
    "Ansi Zeichen in Unicode", "Die Markierung oder den ganzen Text von ANSI nach UTF-8 umwandeln", "ANSI Characters to Unicode", "Convert the selection, or the whole text, from ANSI to UTF-8"},
{"extra_Format_Ansi_Unicode", "Extras", R::WritableEditor,       NoFlags,           "",             "",                         I::None,
    "Unicode Zeichen in Ansi", "Die Markierung oder den ganzen Text von UTF-8 nach ANSI umwandeln", "Unicode Characters to ANSI", "Convert the selection, or the whole text, from UTF-8 to ANSI"},
{"extra_ClrHex",            "Extras",   R::WritableEditor,       NoFlags,           "",             "color-select",             I::None,
    "Hex aus HTML Auswahl", "Eine Farbe in der HTML-Farbauswahl wählen und einfügen", "Hex from HTML Picker", "Choose a colour in the HTML colour picker and insert it"},
{"extra_ClrDef",            "Extras",   R::WritableEditor,       NoFlags,           "",             "",                         I::None,
    "Hex aus Standard Auswahl", "Eine Farbe im Farbdialog wählen und als Hexwert einfügen", "Hex from Standard Dialog", "Choose a colour in the colour dialog and insert it as a hex value"},

{"export_GFX",              "Export",   R::ExportPicture,        NoFlags,           "",             "image-x-generic",          I::None,
    "Graphik exportieren", "Das Bild des aktiven Bildfensters in einem anderen Format speichern", "Export Graphic", "Save the active picture window's image in another format"},
{"export_rtf",              "Export",   R::ExportHighlighted,    NoFlags,           "",             "",                         I::None,
    "Als RTF exportieren", "Das Dokument mit seinen Syntaxfarben als RTF-Datei speichern", "Export as RTF", "Save the document with its syntax colours as an RTF file"},
{"export_rtf_clpbrd",       "Export",   R::ExportHighlighted,    NoFlags,           "",             "",                         I::None,
    "Als RTF kopieren", "Das Dokument mit seinen Syntaxfarben als RTF in die Zwischenablage kopieren", "Copy as RTF", "Copy the document with its syntax colours to the clipboard as RTF"},
{"export_html",             "Export",   R::ExportHighlighted,    NoFlags,           "",             "",                         I::None,
    "Als HTML exportieren", "Das Dokument mit seinen Syntaxfarben als HTML-Datei speichern", "Export as HTML", "Save the document with its syntax colours as an HTML file"},
{"export_html_clpbrd",      "Export",   R::ExportHighlighted,    NoFlags,           "",             "",                         I::None,
    "Als HTML kopieren", "Das Dokument mit seinen Syntaxfarben als HTML in die Zwischenablage kopieren", "Copy as HTML", "Copy the document with its syntax colours to the clipboard as HTML"},
{"export_TeX",              "Export",   R::ExportHighlighted,    NoFlags,           "",             "",                         I::None,
    "Als TeX exportieren", "Das Dokument mit seinen Syntaxfarben als TeX-Datei speichern", "Export as TeX", "Save the document with its syntax colours as a TeX file"},
{"export_TeX_clpbrd",       "Export",   R::ExportHighlighted,    NoFlags,           "",             "",                         I::None,
    "Als TeX kopieren", "Das Dokument mit seinen Syntaxfarben als TeX in die Zwischenablage kopieren", "Copy as TeX", "Copy the document with its syntax colours to the clipboard as TeX"},
{"export_base64",           "Export",   R::ExportText,           NoFlags,           "",             "",                         I::None,
    "Als Base64 exportieren", "Das Dokument Base64-kodiert als Datei speichern", "Export as Base64", "Save the document Base64-encoded as a file"},
{"export_base64_clpbrd",    "Export",   R::ExportText,           NoFlags,           "",             "",                         I::None,
    "Als Base64 kopieren", "Das Dokument Base64-kodiert in die Zwischenablage kopieren", "Copy as Base64", "Copy the document Base64-encoded to the clipboard"},
{"export_UUE",              "Export",   R::ExportText,           NoFlags,           "",             "",                         I::None,
    "Als UUE exportieren", "Das Dokument UU-kodiert als Datei speichern", "Export as UUE", "Save the document uuencoded as a file"},
{"export_UUE_clpbrd",       "Export",   R::ExportText,           NoFlags,           "",             "",                         I::None,
    "Als UUE kopieren", "Das Dokument UU-kodiert in die Zwischenablage kopieren", "Copy as UUE", "Copy the document uuencoded to the clipboard"},
{"export_LVA",              "Export",   R::ExportText,           NoFlags,           "",             "package-x-generic",        I::None,
    "Als Lorvin Archiv exportieren", "Das Dokument gepackt und verschlüsselt als Lorvin Archiv speichern", "Export as Lorvin Archive", "Save the document packed and encrypted as a Lorvin archive"},
{"export_LVA_clpbrd",       "Export",   R::ExportText,           Hidden,            "",             "",                         I::None,
    "Als LVA Archiv kopieren", "Das Dokument als Lorvin Archiv in die Zwischenablage kopieren", "Copy as LVA Archive", "Copy the document to the clipboard as a Lorvin archive"},
{"export_pdf",              "Export",   R::ExportText,           NoFlags,           "",             "application-pdf",          I::None,
    "Als PDF exportieren", "Das Dokument als PDF-Datei speichern", "Export as PDF", "Save the document as a PDF file"},

{"import_GFX",              "Import",   R::Always,               NoFlags,           "",             "image-x-generic",          I::FileOpen,
    "Grafik importieren", "Bilddateien in Bildfenstern öffnen", "Import Graphic", "Open picture files in picture windows"},
{"import_UUE",              "Import",   R::Always,               NoFlags,           "",             "",                         I::None,
    "UUE importieren", "Eine UU-kodierte Datei dekodieren und in einem neuen Fenster öffnen", "Import UUE", "Decode a uuencoded file and open it in a new window"},
{"import_Base64",           "Import",   R::Always,               NoFlags,           "",             "",                         I::None,
    "Base64 importieren", "Eine Base64-kodierte Datei dekodieren und in einem neuen Fenster öffnen", "Import Base64", "Decode a Base64-encoded file and open it in a new window"},
{"import_LVA",              "Import",   R::Always,               NoFlags,           "",             "package-x-generic",        I::None,
    "Lorvin Archiv importieren", "Ein Lorvin Archiv entpacken und in einem neuen Fenster öffnen", "Import Lorvin Archive", "Unpack a Lorvin archive and open it in a new window"},

{"print_PageSetup",         "Print",    R::Editor,               NoFlags,           "",             "document-page-setup",      I::None,
    "Seite einrichten", "Ränder, Kopf- und Fußzeilen der Druckseiten einrichten", "Page Setup", "Set up margins, headers and footers of the printed pages"},
{"print_PrinterSetup",      "Print",    R::Editor,               NoFlags,           "",             "printer",                  I::Print,
    "Druckereinstellungen", "Den Drucker und seine Optionen wählen", "Printer Settings", "Choose the printer and its options"},
{"print_PagePreview",       "Print",    R::Editor,               NoFlags,           "",             "document-print-preview",   I::Print,
    "Drucker Vorschau", "Die Druckseiten des Dokuments in der Vorschau zeigen", "Print Preview", "Show the document's printed pages in a preview"},
{"print_DoPrint",           "Print",    R::Editor,               NoFlags,           "Ctrl+P",       "document-print",           I::Print,
    "Seite Drucken", "Das aktuelle Dokument drucken", "Print", "Print the current document"},

{"mdi_Cascade",             "Window",   R::Children,             NoFlags,           "",             "",                         I::None,
    "Überlappend anordnen", "Die Dokumentfenster überlappend anordnen", "Cascade", "Arrange the document windows overlapping"},
{"mdi_TileH",               "Window",   R::Children,             NoFlags,           "",             "",                         I::None,
    "Horizontal anordnen", "Die Dokumentfenster untereinander anordnen", "Tile Horizontally", "Arrange the document windows one below the other"},
{"mdi_TileV",               "Window",   R::Children,             NoFlags,           "",             "",                         I::None,
    "Vertikal anordnen", "Die Dokumentfenster nebeneinander anordnen", "Tile Vertically", "Arrange the document windows side by side"},
{"mdi_minimizeall",         "Window",   R::Children,             NoFlags,           "",             "",                         I::None,
    "Alle minimieren", "Alle Dokumentfenster minimieren", "Minimize All", "Minimize every document window"},
{"mdi_maximizeall",         "Window",   R::Children,             NoFlags,           "",             "",                         I::None,
    "Maximieren", "Das aktive Dokumentfenster maximieren", "Maximize", "Maximize the active document window"},
{"mdi_normalizeall",        "Window",   R::Children,             NoFlags,           "",             "",                         I::None,
    "Alle wiederherstellen", "Alle Dokumentfenster in normaler Größe überlappend anordnen", "Restore All", "Restore every document window to its normal size and cascade them"},
{"mdi_close",               "Window",   R::Children,             NoFlags,           "Ctrl+W",       "window-close",             I::Close,
    "Schließen", "Das aktive Dokumentfenster schließen", "Close", "Close the active document window"},
{"mdi_closeall",            "Window",   R::Children,             NoFlags,           "",             "",                         I::None,
    "Alle schließen", "Alle Dokumentfenster schließen", "Close All", "Close every document window"},
{"mdi_ProjectInfo",         "Window",   R::ProjectWindow,        NoFlags,           "",             "document-properties",      I::Info,
    "Projektinfo", "Die Informationen zum aktiven Projekt zeigen und bearbeiten", "Project Info", "Show and edit the active project's information"},

{"ftp_connect",             "FTP",      R::FtpDisconnected,              NoFlags,           "",             "network-connect",          I::Connect,
    "Verbindung herstellen", "Mit einem FTP-Server verbinden", "Connect", "Connect to an FTP server"},
{"ftp_disconnect",          "FTP",      R::FtpLive,              NoFlags,           "",             "network-disconnect",       I::Disconnect,
    "Verbindung trennen", "Die FTP-Verbindung trennen", "Disconnect", "Close the FTP connection"},
{"ftp_refresh",             "FTP",      R::FtpIdle,              NoFlags,           "",             "view-refresh",             I::Reload,
    "Aktualisieren", "Den Inhalt des FTP-Ordners neu laden", "Refresh", "Load the FTP folder's content again"},
{"ftp_openFile",            "FTP",      R::FtpFiles,              NoFlags,           "",             "go-down",                  I::Down,
    "Datei downloaden && bearbeiten", "Die gewählte Datei herunterladen und im Editor öffnen", "Download && Edit File", "Download the selected file and open it in the editor"},
{"ftp_SaveToFTP",           "FTP",      R::FtpConnected,         NoFlags,           "",             "go-up",                    I::Up,
    "Datei Uploaden", "Das aktuelle Dokument auf den FTP-Server hochladen", "Upload File", "Upload the current document to the FTP server"},
{"ftp_downloadFolder",      "FTP",      R::FtpFolders,              Hidden,            "",             "",                         I::None,
    "Ordner downloaden", "Alle Dateien des gewählten Ordners herunterladen", "Download Folder", "Download every file of the selected folder"},
{"ftp_delFile",             "FTP",      R::FtpFiles,              NoFlags,           "",             "edit-delete",              I::Delete,
    "Datei löschen", "Die gewählte Datei auf dem Server löschen", "Delete File", "Delete the selected file on the server"},
{"ftp_abortFileTransfer",   "FTP",      R::FtpTransfer,              NoFlags,           "",             "process-stop",             I::None,
    "Transfer abbrechen", "Die laufende Übertragung abbrechen", "Abort Transfer", "Abort the running transfer"},
{"ftp_clearLogs",           "FTP",      R::FtpLog,               NoFlags,           "",             "edit-clear",               I::None,
    "Nachrichten löschen", "Das FTP-Protokoll leeren", "Clear Messages", "Empty the FTP log"},

{"agent_Show",              "Assistant", R::AssistantHidden,     NoFlags,           "",             "",                         I::None,
    "Assistenten an&zeigen", "Den Assistenten auf dem Bildschirm zeigen", "&Show Assistant", "Show the assistant on the screen"},
{"agent_Hide",              "Assistant", R::AssistantVisible,    NoFlags,           "",             "",                         I::None,
    "Assistenten &ausblenden", "Den Assistenten ausblenden", "&Hide Assistant", "Hide the assistant"},
{"agent_Animate",           "Assistant", R::AssistantVisible,    NoFlags,           "",             "",                         I::None,
    "Assistenten a&nimieren", "Den Assistenten eine Animation spielen lassen", "&Animate Assistant", "Let the assistant play an animation"},
{"agent_center",            "Assistant", R::AssistantVisible,    NoFlags,           "",             "",                         I::None,
    "Assistenten zen&trieren", "Den Assistenten in die Mitte des Bildschirms setzen", "&Centre Assistant", "Move the assistant to the middle of the screen"},
{"agent_speakHints",        "Assistant", R::AssistantVisible,    Checkable,         "",             "",                         I::None,
    "Hinweise &vorlesen", "Der Assistent liest die Hinweise von Menüs und Schaltflächen vor", "&Read Hints Aloud", "The assistant reads out the hints of menus and buttons"},
{"agent_ShowBulb",          "Assistant", R::AssistantVisible,    Checkable,         "",             "",                         I::None,
    "Hinweis&hilfe anzeigen", "Die Hinweisglühbirne des Assistenten zeigen", "Show Hint &Bulb", "Show the assistant's hint bulb"},
{"agent_Change",            "Assistant", R::AssistantAvailable,  NoFlags,           "",             "",                         I::None,
    "Assistenten &wechseln", "Einen anderen Assistenten auswählen", "C&hange Assistant", "Choose another assistant"},
{"agent_Release",           "Assistant", R::AssistantLoaded,     NoFlags,           "",             "",                         I::None,
    "Assistenten &freigeben", "Den Assistenten entladen", "R&elease Assistant", "Unload the assistant"},

{"ma_SearchInFiles",        "Misc",     R::Always,               NoFlags,           "",             "system-search",            I::None,
    "In Dateien suchen ...", "Text in den Dateien eines Ordners suchen", "Find in Files ...", "Search the files of a folder for text"},
{"ma_ClearHistoryFiles",    "Misc",     R::Always,               NoFlags,           "",             "edit-clear",               I::None,
    "Verlauf leeren ...", "Die Liste der zuletzt geöffneten Dateien leeren", "Clear History ...", "Empty the list of recently opened files"},
{"ma_ClearHistoryProjects", "Misc",     R::Always,               NoFlags,           "",             "edit-clear",               I::None,
    "Verlauf leeren ...", "Die Liste der zuletzt geöffneten Projekte leeren", "Clear History ...", "Empty the list of recently opened projects"},
{"ma_OpenAllFiles",         "Misc",     R::Always,               NoFlags,           "",             "",                         I::None,
    "Alle Dateien öffnen", "Alle zuletzt geöffneten Dateien wieder öffnen", "Open All Files", "Open every recently opened file again"},
{"ma_OpenAllProjects",      "Misc",     R::Always,               NoFlags,           "",             "",                         I::None,
    "Alle Projekte öffnen", "Alle zuletzt geöffneten Projekte wieder öffnen", "Open All Projects", "Open every recently opened project again"},
{"ma_FolderFavAddTo",       "Misc",     R::Always,               NoFlags,           "",             "bookmark-new",             I::None,
    "zu Favoriten hinzufügen", "Diesen Ordner zu den Ordnerfavoriten hinzufügen", "Add to Favourites", "Add this folder to the folder favourites"},
{"ma_FolderFavRootCustom",  "Misc",     R::Always,               NoFlags,           "",             "",                         I::None,
    "Diesen Ordner als Root", "Diesen Ordner zur Wurzel der Ordneransicht machen", "This Folder as Root", "Make this folder the root of the folder tree"},
{"ma_FolderFavRootDesktop", "Misc",     R::Always,               Hidden,            "",             "user-desktop",             I::None,
    "Desktop als Root", "Den Desktop wieder zur Wurzel der Ordneransicht machen", "Desktop as Root", "Make the desktop the root of the folder tree again"},
{"ma_FolderFavGotoDoc",     "Misc",     R::Editor,               NoFlags,           "",             "",                         I::None,
    "» aktives Dokument", "In der Ordneransicht zum Ordner des aktiven Dokuments wechseln", "» Active Document", "Go to the active document's folder in the folder tree"},
{"ma_Showhelp",             "Misc",     R::HelpFile,             NoFlags,           "F1",           "help-contents",            I::Help,
    "Hilfe Datei", "Die Hilfe zum Programm öffnen", "Help File", "Open the program's help"},
{"ma_Hp",                   "Misc",     R::Always,               NoFlags,           "",             "internet-web-browser",     I::None,
    "Lorvin online ...", "Die Webseite von Lorvin im Browser öffnen", "Lorvin Online ...", "Open Lorvin's web page in the browser"},
{"ma_ShowSplash",           "Misc",     R::Always,               NoFlags,           "",             "",                         I::None,
    "Startbild anzeigen", "Das Startbild des Programms noch einmal zeigen", "Show Splash Screen", "Show the program's splash screen again"},
{"ma_ShowAbout",            "Misc",     R::Always,               NoFlags,           "",             "help-about",               I::Info,
    "Über Lorvin ...", "Version und Informationen zum Programm anzeigen", "About Lorvin ...", "Show the program's version and information"},

{"opts_UseCompProposal",    "Options",  R::Always,               Checked,           "",             "",                         I::None,
    "Wortvorschlag verwenden", "Beim Schreiben passende Wörter zur Vervollständigung vorschlagen", "Use Word Completion", "Propose matching words for completion while typing"},
{"opts_SearchUpdate",       "Options",  R::Always,               NoFlags,           "Alt+U",        "system-software-update",   I::None,
    "Update suchen ...", "Nachsehen, ob eine neuere Version verfügbar ist", "Check for Updates ...", "Look for a newer version"},

{"zm_ZoomIn",               "Zoom",     R::Zoom,                 NoFlags,           "",             "zoom-in",                  I::None,
    "Zoom In", "Die Schrift des Editors vergrößern", "Zoom In", "Enlarge the editor's font"},
// The caption of zooming out was its bare name before; it reads like its two siblings now.
{"zm_ZoomOut",              "Zoom",     R::Zoom,                 NoFlags,           "",             "zoom-out",                 I::None,
    "Zoom Out", "Die Schrift des Editors verkleinern", "Zoom Out", "Shrink the editor's font"},
{"zm_ZoomReset",            "Zoom",     R::Zoom,                 NoFlags,           "",             "zoom-original",            I::None,
    "Zoom Reset", "Die Schriftgröße aus den Einstellungen wiederherstellen", "Zoom Reset", "Restore the font size of the settings"},
};

// The menu bar. Names of menus and items are language keys of [TBItemsCaptions].
constexpr TItemDef kMenuBar[] = {
{K::Menu, "mm_File", "&Datei", "&File", "", "", 0},
    {K::Action, "file_new"}, {K::Action, "file_OpenTemplate"}, {K::Action, "file_newScript"},
    {K::Action, "file_NewConsole"}, {K::Action, "ed_PasteClpBrd"}, {K::Action, "file_HtmlEdit"},
    {K::Separator},
    {K::Action, "file_open"}, {K::Action, "file_openScript"}, {K::Action, "file_reload"},
    {K::Submenu, "mm_File_RecentFiles", "Zuletzt geöffnete Dateien", "Recent Files", "document-open-recent", "", 0},
        {K::Group, "MRUFileList"}, {K::End},
        {K::Separator}, {K::Action, "ma_OpenAllFiles"}, {K::Action, "ma_ClearHistoryFiles"},
    {K::End},
    {K::Submenu, "mm_File_RecentProjects", "Zuletzt geöffnete Projekte", "Recent Projects", "document-open-recent", "", 0},
        {K::Group, "MRUProjectsList"}, {K::End},
        {K::Separator}, {K::Action, "ma_OpenAllProjects"}, {K::Action, "ma_ClearHistoryProjects"},
    {K::End},
    {K::Separator},
    {K::Submenu, "mm_File_Project", "Projekt", "Project", "folder", "", 0},
        {K::Action, "file_newProject"}, {K::Action, "file_openProject"}, {K::Action, "file_saveproject"},
        {K::Separator},
        {K::Action, "file_newProjectFile"}, {K::Action, "file_openFile2Project"},
        {K::Separator},
        {K::Action, "mdi_ProjectInfo"},
    {K::End},
    {K::Separator},
    {K::Action, "file_save"}, {K::Action, "file_saveas"}, {K::Action, "file_saveall"}, {K::Action, "ftp_SaveToFTP"},
    {K::Separator},
    {K::Submenu, "mm_Import", "Importieren", "Import", "", "", 0},
        {K::Action, "import_GFX"}, {K::Action, "import_UUE"}, {K::Action, "import_Base64"}, {K::Action, "import_LVA"},
    {K::End},
    {K::Submenu, "mm_Export", "Exportieren", "Export", "", "", 0},
        {K::Action, "export_GFX"},
        {K::Separator},
        {K::Action, "export_rtf"}, {K::Action, "export_rtf_clpbrd"}, {K::Action, "export_html"},
        {K::Action, "export_html_clpbrd"}, {K::Action, "export_UUE"}, {K::Action, "export_UUE_clpbrd"},
        {K::Action, "export_TeX"}, {K::Action, "export_TeX_clpbrd"}, {K::Action, "export_base64"},
        {K::Action, "export_base64_clpbrd"}, {K::Action, "export_pdf"}, {K::Action, "export_LVA"},
    {K::End},
    {K::Separator},
    {K::Action, "print_PageSetup"}, {K::Action, "print_PrinterSetup"}, {K::Action, "print_PagePreview"},
    {K::Action, "print_DoPrint"},
    {K::Separator},
    {K::Action, "file_ShowProperties"},
    {K::Separator},
    {K::Action, "file_closeapp"},
{K::End},

{K::Menu, "mm_Edit", "&Bearbeiten", "&Edit", "", "", 0},
    {K::Action, "ed_Undo"}, {K::Action, "ed_Redo"}, {K::Action, "ed_UndoAll"}, {K::Action, "ed_RedoAll"},
    {K::Separator},
    {K::Action, "ed_CutIt"}, {K::Action, "ed_Copy"}, {K::Action, "ed_Paste"}, {K::Action, "ed_DeleteIt"},
    {K::Separator},
    {K::Action, "ed_SelectAll"},
    {K::Separator},
    {K::Action, "ed_Search"}, {K::Action, "ed_RedoSearch"}, {K::Action, "ed_Replace"}, {K::Action, "ma_SearchInFiles"},
    {K::Separator},
    {K::Submenu, "mm_Edit_Indent", "Texteinzug", "Indent", "format-indent-more", "", 0},
        {K::SpinEdit, "TBXIndentEdit", "Einzug:", "Indent:", "", "1,25,3", 0},
        {K::Item, "indent_enlarge", "vergrößern", "enlarge", "format-indent-more", "", 0},
        {K::Item, "indent_shorten", "verkleinern", "reduce", "format-indent-less", "", 0},
    {K::End},
    {K::Submenu, "lsInsert", "Objekt einfügen", "Insert Object", "insert-object", "", 0},
        {K::Action, "ins_File"},
        {K::Separator},
        {K::Action, "ins_date"}, {K::Action, "ins_time"}, {K::Action, "ins_DateAndTime"},
        {K::Separator},
        {K::Action, "ins_HardTab"}, {K::Action, "ins_Signature"},
    {K::End},
    {K::Submenu, "mm_Edit_Case", "Groß- / Kleinschreibung", "Upper / Lower Case", "", "", 0},
        {K::Action, "cc_UpperCase"}, {K::Action, "cc_LowerCase"}, {K::Action, "cc_ToggleCase"},
        {K::Action, "cc_CapitalizeCase"},
    {K::End},
    {K::Submenu, "mm_Edit_Text", "Text umformen", "Transform Text", "", "", 0},
        {K::Action, "fmt_Reverse"}, {K::Action, "fmt_Sort"},
    {K::End},
    {K::Separator},
    {K::Action, "edit_CommentLine"}, {K::Action, "edit_UnCommentLine"},
{K::End},

{K::Menu, "mm_View", "&Ansicht", "&View", "", "", 0},
    {K::Action, "view_gutter"}, {K::Action, "view_linenums"}, {K::Action, "view_WordWrap"},
    {K::Action, "view_SpecialChars"},
    {K::Separator},
    {K::Action, "zm_ZoomIn"}, {K::Action, "zm_ZoomOut"}, {K::Action, "zm_ZoomReset"},
    {K::Separator},
    // Rebuilt for the current document's file type; disabled until then.
    {K::Submenu, "TBLinkedSubMenu", "Vorschau", "Preview", "internet-web-browser", "", Disabled},
    {K::End},
    {K::Submenu, "mm_FolderFavs", "Ordnerfavoriten", "Folder Favourites", "folder", "", 0},
        {K::Group, "lsFolderFavs"}, {K::End},
        {K::Separator},
        {K::Action, "ma_FolderFavGotoDoc"},
    {K::End},
    {K::Separator},
    // The toolbars' show/hide switches are added by the builder; the main window adds its panels'.
    {K::Submenu, "mm_View_Bars", "Symbolleisten und Fenster", "Toolbars and Panels", "", "", 0},
        {K::Group, "lsBars"}, {K::End},
    {K::End},
    // One radio item per theme, added by the main window.
    {K::Submenu, "mm_View_Themes", "Design", "Theme", "preferences-desktop-theme", "", 0},
        {K::Group, "lsThemes"}, {K::End},
    {K::End},
    {K::CheckItem, "toggle_statbar", "Statusleiste", "Status Bar", "", "", Checked},
{K::End},

{K::Menu, "mm_Editor", "&Editor", "Edi&tor", "", "", 0},
    // Filled with one radio item per highlighter and parser ("TSB_Highlighter" + index, ...).
    {K::Submenu, "TBHighlighterSubmenu", "Highlighter", "Highlighter", "", "", 0},
    {K::End},
    {K::Submenu, "TBParserSubmenu", "Parser", "Parser", "", "", 0},
    {K::End},
    {K::Separator},
    {K::Submenu, "SynMemoClrSubItem", "Hintergrundfarbe", "Background Colour", "color-select", "", 0},
        {K::Item, "ColorItemSynMemo", "Standardfarbe", "Default Colour", "", "", 0},
        {K::Group, "ColorPaletteSynMemo"}, {K::End},
        {K::Item, "ColorItemMore", "mehr Farben ...", "more Colours ...", "", "", 0},
    {K::End},
    {K::Item, "SynMemoFont", "Schriftart", "Font", "preferences-desktop-font", "", 0},
    {K::Submenu, "mm_LineHeight", "Zeilenabstand", "Line Spacing", "", "", 0},
        {K::RadioItem, "LineHeight100", "100% (normal)", "100% (normal)", "", "LineHeight", Checked},
        {K::RadioItem, "LineHeight150", "150%", "150%", "", "LineHeight", 0},
        {K::RadioItem, "LineHeight200", "200%", "200%", "", "LineHeight", 0},
    {K::End},
    {K::Separator},
    {K::Submenu, "mm_GotoLine", "gehe zu Zeile ->", "go to line ->", "go-jump", "", 0},
        {K::SpinEdit, "TBXLineNumEdit", "Zeile:", "Line:", "", "1,2147483647,1", 0},
        {K::Action, "edit_goto"},
    {K::End},
    {K::Action, "edit_ExecGoto"}, {K::Action, "edit_countWords"},
    {K::Separator},
    {K::Action, "edit_SpellCheck"}, {K::Action, "edit_SpellCheckAuto"},
{K::End},

{K::Menu, "mm_Extras", "E&xtras", "E&xtras", "", "", 0},
    {K::Action, "extra_HTML_Format"}, {K::Action, "extra_CSS_Format"}, {K::Action, "extra_XML_format"},
    {K::Separator},
    {K::Action, "extra_HTML_FormatSpecial"}, {K::Action, "extra_HTML_FormatChars"},
    {K::Action, "extra_Format_Unicode_Ansi"}, {K::Action, "extra_Format_Ansi_Unicode"},
    {K::Separator},
    {K::Submenu, "mm_Extras_Colour", "HTML Farbe einfügen", "Insert HTML Colour", "color-select", "", 0},
        {K::Action, "extra_ClrHex"}, {K::Action, "extra_ClrDef"},
    {K::End},
{K::End},

{K::Menu, "mm_Tools", "&Tools", "T&ools", "", "", 0},
    // Each bold label folds its group in and out; a label is shown only while its group has items.
    {K::Item, "tm_lbl_User", "Eigene Tools", "Own Tools", "", "", Bold},
    {K::Group, "lsUserTools"}, {K::End},
    {K::Item, "tm_lbl_Quenford", "Quenford", "Quenford", "", "", Bold},
    {K::Group, "lsQuenfordTools"}, {K::End},
    {K::Item, "tm_lbl_Windows", "Desktop-Programme", "Desktop programs", "", "", Bold},
    {K::Group, "lsWindowsTools"},
        {K::Item, "mm_Tools_Notepad", "Texteditor", "Text editor", "accessories-text-editor", "", 0},
        {K::Item, "mm_Tools_Calc", "Taschenrechner", "Calculator", "accessories-calculator", "", 0},
    {K::End},
    {K::Separator},
    {K::Item, "tm_lbl_Edit", "Eigene Tools bearbeiten...", "Edit Own Tools...", "", "", 0},
{K::End},

{K::Menu, "mm_Agent", "Ass&istent", "Ass&istant", "", "", 0},
    {K::Action, "agent_Show"}, {K::Action, "agent_Hide"}, {K::Action, "agent_Animate"}, {K::Action, "agent_center"},
    {K::Separator},
    {K::Action, "agent_speakHints"}, {K::Action, "agent_ShowBulb"},
    {K::Separator},
    {K::Action, "agent_Change"}, {K::Action, "agent_Release"},
{K::End},

{K::Menu, "mm_Options", "&Optionen", "O&ptions", "", "", 0},
    {K::Action, "view_options"},
    {K::Separator},
    {K::CheckItem, "mm_Options_UseInspector", "Inspektor verwenden", "Use Inspector", "", "", Checked},
    {K::Action, "opts_UseCompProposal"},
    // The two window-order switches are hidden; at most one of them is on.
    {K::RadioItem, "mm_Options_SendBackNewChilds", "Neue Fenster nach hinten", "New Windows to the Back", "", "WindowOrder", Hidden | OptionalGroup},
    {K::RadioItem, "mm_Options_RestoreOldChilds", "Alte Fenster wiederherstellen", "Restore Previous Window", "", "WindowOrder", Hidden | OptionalGroup},
{K::End},

{K::Menu, "mm_Window", "&Fenster", "&Window", "", "", 0},
    {K::Action, "mdi_Cascade"}, {K::Action, "mdi_TileH"}, {K::Action, "mdi_TileV"},
    {K::Separator},
    {K::Action, "mdi_minimizeall"}, {K::Action, "mdi_maximizeall"}, {K::Action, "mdi_normalizeall"},
    {K::Separator},
    {K::Action, "mdi_close"}, {K::Action, "mdi_closeall"},
    {K::Separator},
    // One checkable item per open document window, kept by the main window.
    {K::Group, "MDIWindowList"}, {K::End},
{K::End},

{K::Menu, "mm_Help", "&Hilfe", "&Help", "", "", 0},
    {K::Action, "ma_Showhelp"}, {K::Action, "ma_Hp"}, {K::Action, "opts_SearchUpdate"},
    {K::Separator},
    {K::Action, "ma_ShowSplash"}, {K::Action, "ma_ShowAbout"},
{K::End},
};

// Toolbars use the same flat row form as the menu bar: a container row opens a level and the
// matching End closes it. In TBEdit, for example, UndoPop opens inside the toolbar and UndoList
// inside UndoPop, so two End rows follow the list's row before the next drop-down starts. Leaving
// one out would put the later rows one level too deep. A Ref row names an item defined elsewhere,
// such as mm_File_RecentFiles from the menu bar, and opens no level of its own, so it takes no
// End.
constexpr TItemDef kToolBars[] = {
{K::ToolBar, "TBFile", "Datei", "File", "", "", 0},
    {K::DropDown, "TBXComboNew", "Neu", "New", "document-new", "", 0},
        {K::Action, "file_new"}, {K::Action, "file_OpenTemplate"}, {K::Action, "file_newProject"},
        {K::Action, "file_newScript"}, {K::Action, "file_NewConsole"}, {K::Action, "ed_PasteClpBrd"},
    {K::End},
    {K::DropDown, "TBXComboOpen", "Öffnen", "Open", "document-open", "", 0},
        {K::Action, "file_open"}, {K::Action, "file_openProject"}, {K::Action, "file_openScript"},
        {K::Separator},
        {K::Ref, "mm_File_RecentFiles"}, {K::Ref, "mm_File_RecentProjects"},
    {K::End},
    {K::DropDown, "TBXComboSave", "Speichern", "Save", "document-save", "", 0},
        {K::Action, "file_save"}, {K::Action, "file_saveas"}, {K::Action, "file_saveproject"}, {K::Action, "file_saveall"},
    {K::End},
    {K::Separator},
    {K::Action, "print_DoPrint"}, {K::Action, "print_PagePreview"},
    {K::Separator},
    {K::Action, "file_ShowProperties"}, {K::Action, "mdi_close"},
{K::End},

{K::ToolBar, "TBEdit", "Bearbeiten", "Edit", "", "", 0},
    // The history lists of the two drop-downs are filled when they open.
    {K::DropDown, "UndoPop", "", "", "", "ed_Undo", 0},
        {K::Group, "UndoList"}, {K::End},
    {K::End},
    {K::DropDown, "RedoPop", "", "", "", "ed_Redo", 0},
        {K::Group, "RedoList"}, {K::End},
    {K::End},
    {K::Separator},
    {K::Action, "ed_CutIt"}, {K::Action, "ed_Copy"}, {K::Action, "ed_Paste"}, {K::Action, "ed_DeleteIt"},
    {K::Separator},
    {K::Action, "ed_Search"}, {K::Action, "ed_RedoSearch"}, {K::Action, "ed_Replace"},
    {K::Separator},
    {K::Action, "edit_CommentLine"}, {K::Action, "edit_UnCommentLine"},
{K::End},

{K::ToolBar, "TBEditor", "Editor", "Editor", "", "", 0},
    {K::Label, "TBXLabelHighlighter", "Highlighter:", "Highlighter:", "", "", 0},
    {K::ComboBox, "Box_Highlighter"},
    {K::Label, "TBXLabelParser", "Parser:", "Parser:", "", "", 0},
    {K::ComboBox, "Box_Parser"},
    {K::Separator},
    {K::Action, "view_gutter"}, {K::Action, "view_linenums"}, {K::Action, "view_WordWrap"},
    {K::Action, "view_SpecialChars"},
    {K::Separator},
    {K::Action, "zm_ZoomIn"}, {K::Action, "zm_ZoomOut"}, {K::Action, "zm_ZoomReset"},
{K::End},

{K::ToolBar, "TBExtras", "Extras", "Extras", "", "", 0},
    {K::Ref, "TBLinkedSubMenu"},
    {K::Separator},
    {K::Action, "extra_HTML_Format"}, {K::Action, "extra_CSS_Format"}, {K::Action, "extra_XML_format"},
    {K::Action, "extra_ClrHex"},
    {K::Separator},
    {K::Action, "ma_SearchInFiles"}, {K::Action, "view_options"},
{K::End},
};

// Context menus; the main window attaches them to the editors, the project tabs, the picture
// windows, the explorer tree, the FTP panel and the assistant character.
constexpr TItemDef kPopups[] = {
{K::Popup, "Syn_Pop"},
    {K::Action, "ed_Undo"}, {K::Action, "ed_Redo"},
    {K::Separator},
    {K::Action, "ed_CutIt"}, {K::Action, "ed_Copy"}, {K::Action, "ed_Paste"}, {K::Action, "ed_DeleteIt"},
    {K::Separator},
    {K::Action, "ed_SelectAll"},
    {K::Separator},
    {K::Action, "edit_ColorDialog"},
    {K::Ref, "lsInsert"}, {K::Ref, "mm_Edit_Case"},
    {K::Separator},
    {K::Action, "edit_CommentLine"}, {K::Action, "edit_UnCommentLine"},
    {K::Separator},
    {K::Ref, "SynMemoClrSubItem"}, {K::Ref, "SynMemoFont"}, {K::Ref, "mm_LineHeight"},
    {K::Separator},
    {K::Action, "edit_SpellCheck"}, {K::Action, "edit_SpellCheckAuto"},
{K::End},

{K::Popup, "TabSheetPopup"},
    {K::Submenu, "TBS_ProjectPage", "Projektseite", "Project Page", "", "", 0},
        // Shows the caption of the tab the menu was opened on.
        {K::Label, "TSP_TabName", "Datei", "File", "", "", Bold},
        {K::Separator},
        {K::Item, "TSP_CloseTab", "Datei entfernen", "Remove File", "list-remove", "", 0},
    {K::End},
    {K::Separator},
    {K::Action, "file_newProjectFile"}, {K::Action, "file_openFile2Project"}, {K::Action, "file_saveproject"},
    {K::Separator},
    {K::Action, "mdi_ProjectInfo"},
{K::End},

{K::Popup, "GfxPopup"},
    {K::RadioItem, "TBXGfxNorm", "Normal", "Normal", "", "GfxMode", 0},
    {K::RadioItem, "TBXGfxCenter", "Zentriert", "Centred", "", "GfxMode", Checked},
    {K::RadioItem, "TBXGfxOpt", "Optimal", "Best Fit", "", "GfxMode", 0},
    {K::RadioItem, "TBXGfxPattern", "Wiederholung", "Tiled", "", "GfxMode", 0},
    {K::RadioItem, "TBXGfxStretch", "Verzerrt", "Stretched", "", "GfxMode", 0},
    {K::Separator},
    {K::Action, "export_GFX"},
{K::End},

{K::Popup, "FolderFavPop"},
    // Shows the display name of the folder under the mouse.
    {K::Label, "TBX_FolderFav_Sel", "Ordner", "Folder", "folder", "", Bold},
    {K::Action, "ma_FolderFavAddTo"},
    {K::Separator},
    {K::Action, "ma_FolderFavRootCustom"}, {K::Action, "ma_FolderFavRootDesktop"},
    {K::Separator},
    {K::Ref, "mm_FolderFavs"},
{K::End},

{K::Popup, "TBFtpPopup"},
    {K::Action, "ftp_connect"}, {K::Action, "ftp_disconnect"}, {K::Action, "ftp_refresh"},
    {K::Separator},
    {K::Action, "ftp_openFile"}, {K::Action, "ftp_SaveToFTP"}, {K::Action, "ftp_downloadFolder"},
    {K::Action, "ftp_delFile"},
    {K::Separator},
    {K::Action, "ftp_abortFileTransfer"}, {K::Action, "ftp_clearLogs"},
{K::End},

{K::Popup, "AssistantPopup"},
    {K::Action, "agent_Animate"}, {K::Action, "agent_center"}, {K::Action, "agent_Hide"},
    {K::Separator},
    {K::Action, "agent_speakHints"}, {K::Action, "agent_ShowBulb"},
    {K::Separator},
    {K::Action, "agent_Change"}, {K::Action, "agent_Release"},
{K::End},
};

// The position in this list is part of the interface: the radio items of the highlighter submenu
// are named by index, so "CSS" is number 3 and "HTML" number 4. A new caption put in the middle
// shifts the index of those after it, while one added at the end leaves the existing numbers
// alone. Entry 0 is the dashed row that stands before the real highlighters.
constexpr const char* kHighlighters[] = {
    "--------------", "Assembler", "C / C++", "CSS", "HTML", "Ini File", "Java", "JavaScript",
    "Pascal", "Perl", "PHP", "PHP ohne HTML", "Python", "SQL", "XML / XSL",
};
// Parsers are numbered apart from the highlighters, again with a dashed row at 0. The same caption
// can have another index here: "CSS" is 1 in this list but 3 among the highlighters, and "HTML" is
// 5 here but 4 there. An index from one list must therefore not be used in the other.
constexpr const char* kParsers[] = {
    "--------------", "CSS", "XSL", "PHP", "INI", "HTML", "Pascal", "JScript",
};
// clang-format on

constexpr std::array<const char*, 39> kRuleTags = {
    "always",
    "needs-editor",
    "needs-writable-editor",
    "needs-editor-window",
    "needs-editor-window-no-script",
    "needs-project",
    "needs-children",
    "can-undo",
    "can-redo",
    "needs-selection",
    "needs-writable-selection",
    "can-paste",
    "clipboard-content",
    "needs-signature",
    "ftp-connected",
    "ftp-disconnected",
    "ftp-live",
    "ftp-idle",
    "ftp-files",
    "ftp-folders",
    "ftp-log",
    "ftp-transfer",
    "export-text",
    "export-highlighted",
    "export-picture",
    "assistant-available",
    "assistant-loaded",
    "assistant-visible",
    "assistant-hidden",
    "zoom",
    "help-file",
    "colour-at-caret",
    "editor-or-project-window",
    "recent-files",
    "recent-projects",
    "preview",
    "project-tab",
    "project-file-tab",
    "never",
};
// The tags stand in the order of TEnableRule, because enableRuleTag uses the rule's value as the
// index. Never has to stay the last enumerator for this size check to work: its value is 38, which
// gives the 39 entries of the array. A rule added before Never raises that value and stops the
// build until the array grows too. The check compares sizes, so the order of the tags has to be
// kept by hand.
static_assert(kRuleTags.size() == static_cast<size_t>(TEnableRule::Never) + 1);

// Name comparison for both lookups. Case is ignored, so "FILE_NEW" matches "file_new", which means
// that two names in the tables must differ in more than case or the second could not be reached.
// The table's bytes are read as Latin-1 without building a QString, which suits them because the
// names are plain ASCII.
bool sameName(QAnyStringView a, const char* b) {
    return QAnyStringView::compare(a, QLatin1StringView(b), Qt::CaseInsensitive) == 0;
}

// Searches one table from the top and returns the first row that defines an item of this name. The
// span lets the same function take the menu, toolbar and popup arrays although their lengths
// differ. Nesting plays no part: the rows are flat, so an item deep inside a submenu is found as
// directly as a top-level menu. The returned pointer refers to the constant table and must not be
// deleted.
const TItemDef* findIn(std::span<const TItemDef> items, QAnyStringView name) {
    for (const auto& item : items) {
        // Action and Ref rows carry the name of something defined elsewhere, so a hit on one would
        // return a row without captions, icon or flags. A search for "lsInsert", for example, must
        // end at the submenu in the menu bar and not at the Ref row in Syn_Pop. End and Separator
        // rows define no item at all.
        if (item.kind == K::Action || item.kind == K::Ref || item.kind == K::End || item.kind == K::Separator)
            continue;
        // The pointer is tested before the comparison, so a row without a name is passed over and
        // cannot match an empty search text.
        if (item.name && sameName(name, item.name))
            return &item;
    }
    // Also reached for the name of an action, since Action rows were skipped; such names belong to
    // findAction.
    return nullptr;
}

} // namespace

// Turns a rule into its text tag by using the enumerator's value as an index: Always is 0 and
// gives "always", Never is 38 and gives "never". The index is not range-checked, so `rule` must be
// a real enumerator and not a number cast from elsewhere. The returned text is a literal, so the
// caller does not free it.
const char* enableRuleTag(TEnableRule rule) {
    return kRuleTags[static_cast<size_t>(rule)];
}

// Parses the table's shortcut text into a key sequence. PortableText fixes the spelling to the
// English key names used in the table, such as "Ctrl+Shift+Z" or "Del", whatever language the
// desktop runs in; the native format could expect translated names and then fail to read them. An
// action without a shortcut has an empty text here and gives an empty sequence, so callers that
// need a key test for that first.
QKeySequence TActionDef::keySequence() const {
    return QKeySequence::fromString(QString::fromLatin1(shortcut), QKeySequence::PortableText);
}

// Tells whether a row opens a level that a later End row must close. Code that walks the flat
// tables needs this to keep its depth right: for "Menu, Action, Submenu, Action, End, End" the
// depth goes to 1, then to 2, and back to 0. A kind that is given children has to be listed here,
// or its End would close the level around it instead.
bool TItemDef::isContainer() const {
    switch (kind) {
    case K::Menu:
    case K::Submenu:
    case K::ToolBar:
    case K::Popup:
    case K::DropDown:
    // A group counts as a container even where the table leaves it empty, as with MRUFileList: its
    // row is still followed by an End of its own. In lsWindowsTools the same kind holds fixed
    // items, so both uses share one form.
    case K::Group:
        return true;
    // The rest are single rows. ComboBox and SpinEdit belong here as well: their contents are not
    // rows of the table, so no End follows them.
    default:
        return false;
    }
}

// Decides which rows get a key in the [TBItemsCaptions] section. languageSection asks this for
// each row of the three tables, so a kind missing from the switch would keep its built-in text and
// never appear among the keys. The test covers the German caption, the default text, which is why
// an item has to have that one filled in before it can be translated.
bool TItemDef::hasLanguageCaption() const {
    // A key needs both a name and a text, so a row lacking either is out whatever its kind. This
    // already removes separators, End rows, and the Undo and Redo drop-downs, whose captions are
    // empty. The pointers are tested before they are read, so a null text is accepted here and
    // counts as missing.
    if (!name || !*name || !caption || !*caption)
        return false;
    switch (kind) {
    case K::Menu:
    case K::Submenu:
    case K::ToolBar:
    case K::Item:
    case K::CheckItem:
    case K::RadioItem:
    case K::Label:
    case K::SpinEdit:
        return true;
    // TBXComboNew has a caption and no `ref`, so its own text is offered for translation. If a
    // drop-down names an action in `ref`, a caption written beside it is left out of the section,
    // because a second key for the same button could then disagree with the action's translation.
    case K::DropDown:
        return !ref || !*ref; // a drop-down with an action face takes that action's caption
    // Action and Ref rows end here because their texts are translated where they are defined:
    // actions in their own two sections, referenced items at the row that holds the caption.
    // Popup, Group and ComboBox rows get no key either, even if a caption were written for them.
    default:
        return false;
    }
}

namespace {
// The names features connect to are checked at compile time against platform/commands/CommandNames.h;
// these checks keep that list and the tables the same.
constexpr bool actionNamesAgree() {
    // The sizes are compared first because the loop below uses one index for both lists. With
    // equal lengths that index stays inside either array, and an action added to one side alone is
    // caught at once, even when it stands at the very end.
    if (std::size(kActions) != std::size(LorvinCommands::kActionNames))
        return false;
    // Compares position by position, so the order has to agree as well as the set of names: two
    // swapped rows fail although nothing is missing. The string_view makes this a comparison of
    // the characters, as two equal literals in different headers need not share an address. Case
    // counts here, unlike in findAction.
    for (size_t i = 0; i < std::size(kActions); ++i)
        if (std::string_view(kActions[i].name) != LorvinCommands::kActionNames[i])
            return false;
    return true;
}
// Evaluated by the compiler, so it costs nothing at run time. Adding, renaming or moving an action
// therefore takes two edits, one in kActions and one at the same position in kActionNames, before
// the program builds again.
static_assert(actionNamesAgree(), "CommandNames.h must list the table's actions in table order");

// Checks that the name of each item defined in one table is known to CommandNames.h. The array is
// taken by reference so that its length N stays part of the type and one template serves the three
// tables. The check goes from the table to the list: a table name that is missing in the list
// fails, while a name that stands in the list alone is not looked at here.
template <size_t N> constexpr bool itemsNamed(const TItemDef (&items)[N]) {
    for (const TItemDef& item : items) {
        // The view is built before the kind is examined, so even a separator or an End row needs a
        // non-null name. An empty string is fine; a null pointer would not be a valid constant
        // expression, and the assertion below would then not compile.
        const std::string_view name(item.name);
        // Rows that merely point to something or mark the structure are left out, the same four
        // kinds that findIn skips. Groups, labels, combo boxes and spin edits do count as named,
        // so lists filled later, such as MDIWindowList, are checked as well. The two lists of
        // kinds should change together.
        const bool named = item.kind != TItemKind::End && item.kind != TItemKind::Action &&
                           item.kind != TItemKind::Ref && item.kind != TItemKind::Separator && !name.empty();
        // One unknown name is enough to fail the table. The result does not say which row it was,
        // so after a failed build the rows changed last are the place to look.
        if (named && !LorvinCommands::IsItemName(name))
            return false;
    }
    return true;
}
// All three tables are checked in one assertion, and a new table of items has to be added to it to
// get the same check. Unlike the action names, item names may stand in any order as far as this
// check goes, since IsItemName is asked about one name at a time.
static_assert(itemsNamed(kMenuBar) && itemsNamed(kToolBars) && itemsNamed(kPopups),
              "CommandNames.h must list every named item of the tables");

} // namespace

// Hands out the action table as a view, without a copy. The array has static storage, so the span
// and pointers to its rows stay valid until the program ends, and the const element type keeps
// callers from changing a row. The rows come in table order, the order that kActionNames is
// checked against.
std::span<const TActionDef> actions() {
    return kActions;
}

namespace {
// Enable rules for items that are not actions; an action has its rule in its own row of kActions.
// TBXComboSave shows why some items need a rule of their own: it holds file_save, which needs an
// editor window, and file_saveproject, which needs a project window, so the button has to work
// when either is active. The labels in front of the two boxes share the rule of their box, so that
// both change state together. A submenu shown in several places by Ref, such as mm_LineHeight, is
// listed once under its name.
constexpr TItemRule kItemRules[] = {
    {"Box_Highlighter", R::EditorWindow},
    {"Box_Parser", R::EditorWindow},
    {"TBXLabelHighlighter", R::EditorWindow},
    {"TBXLabelParser", R::EditorWindow},
    {"TBHighlighterSubmenu", R::Editor},
    {"TBParserSubmenu", R::Editor},
    {"TBXComboSave", R::EditorOrProjectWindow},
    {"SynMemoClrSubItem", R::Editor},
    {"SynMemoFont", R::Editor},
    {"mm_LineHeight", R::Editor},
    {"mm_GotoLine", R::Editor},
    {"mm_File_RecentFiles", R::RecentFiles},
    {"mm_File_RecentProjects", R::RecentProjects},
    {"TBLinkedSubMenu", R::Preview},
    {"TBS_ProjectPage", R::ProjectTab},
    {"TSP_CloseTab", R::ProjectFileTab},
};
// Looks up each name of the rule table among the known item names. Rules are tied to items by text
// alone, so without this check a renamed item would keep compiling while its old rule matched
// nothing and the item stayed without one.
constexpr bool itemRulesNamed() {
    for (const TItemRule& r : kItemRules)
        if (!LorvinCommands::IsItemName(r.name))
            return false;
    return true;
}
// It asks the name list, not the tables themselves. Together with the itemsNamed assertion above,
// which compares the tables with that list, it means that renaming an item requires the table row,
// the list and the rule to change together.
static_assert(itemRulesNamed(), "every item with a rule is a named item of the tables");
} // namespace

// Gives the rules of the non-action items. An item that is not in this table has no rule at all,
// which differs from an action with R::Always, where the rule is stated. The entries are found by
// name and carry no pointer to their item; findItem leads from the name to the row.
std::span<const TItemRule> itemRules() {
    return kItemRules;
}
// The rows come flat, in the order they are shown, with levels marked by container and End rows. A
// reader has to go through them from the start, because a row does not say which menu it belongs
// to. A subspan keeps its meaning only if it begins and ends at the same depth.
std::span<const TItemDef> menuBar() {
    return kMenuBar;
}
// Ref rows in this table point to submenus of the menu bar, so code that turns rows into widgets
// needs the menu bar's items to exist, or has to look them up with findItem, before it can resolve
// them.
std::span<const TItemDef> toolBars() {
    return kToolBars;
}
// The top level here consists of Popup rows alone, each closed by its own End, so several
// independent menus follow one another in one span. Their names, such as "GfxPopup", tell them
// apart, as they have no captions.
std::span<const TItemDef> popupMenus() {
    return kPopups;
}

// Finds the row of an action by its name, ignoring case, or returns null when there is none;
// callers have to test for that. The search is linear over the whole table, so a result needed
// often is better kept than looked up again. Keeping it is possible because the row is constant
// and lives as long as the program.
const TActionDef* findAction(QAnyStringView name) {
    for (const auto& a : kActions)
        if (sameName(name, a.name))
            return &a;
    return nullptr;
}

// Finds the defining row of a menu, toolbar or popup item. Action names give null here even though
// they stand in the tables: "file_new" is found by findAction, while "TBXComboNew" is found by
// this function. Referenced items lead to their definition, so "TBLinkedSubMenu" gives the submenu
// row of the menu bar, with its captions and its Disabled flag, and not the Ref row in the
// TBExtras toolbar.
const TItemDef* findItem(QAnyStringView name) {
    // The tables are tried one after another and the first hit ends the search. An item name
    // therefore has to be unique across all three tables, not just within its own: a toolbar item
    // with the name of a menu item could not be reached.
    if (auto* item = findIn(kMenuBar, name))
        return item;
    if (auto* item = findIn(kToolBars, name))
        return item;
    // The last table decides alone, so a name unknown to it as well gives the null result of
    // findIn.
    return findIn(kPopups, name);
}

// The captions come in index order, with the dashed row first, so a loop that should offer real
// highlighters alone starts at 1. The texts are used as they stand in every language:
// languageSection does not return them, which is why "PHP ohne HTML" has no key there.
std::span<const char* const> highlighterCaptions() {
    return kHighlighters;
}
// The same form as the highlighter list but with its own numbering and length, so a loop over one
// list must not take its bound from the other.
std::span<const char* const> parserCaptions() {
    return kParsers;
}
// A separate text for the state without a highlighter, where the list itself has a row of dashes
// at index 0. It is German in both languages, as it belongs to none of the sections that
// languageSection builds; code that compares a shown text with this one has to use the same
// function.
QString noHighlighterCaption() {
    return QStringLiteral("kein Highlighter");
}
// The parser's counterpart of noHighlighterCaption. The two texts differ, so a comparison has to
// use the one that belongs to its list.
QString noParserCaption() {
    return QStringLiteral("kein Parser");
}

// Collects the shortcuts of the actions as full key sequences, in table order. Actions without one
// leave no gap or empty entry, so a position in this list does not correspond to a position in
// actions(). Hidden or disabled actions would be included too, as the flags and the enable rule
// are not consulted. Duplicates are kept, which lets a caller notice two actions that claim the
// same key.
QList<QKeySequence> actionShortcuts() {
    QList<QKeySequence> keys;
    // The first character tells whether there is a shortcut: an empty text begins with its
    // terminating zero. The pointer is read without a null test, so a row without a shortcut must
    // hold "" and not a null pointer. With the present table 22 rows pass.
    for (const auto& a : kActions)
        if (*a.shortcut)
            keys.append(a.keySequence());
    return keys;
}

// Lists the key combinations that the text editor has to leave to the program. It joins three
// sources: the shortcuts of the actions, except for those commands the editor carries out itself,
// the key of the completion pop-up, and the function keys F5 to F9. With the present table that
// makes 15 + 1 + 20 = 36 entries. The result holds single combinations and not sequences, so it
// can be compared directly with one key press.
QList<QKeyCombination> editorReservedKeys() {
    // The editor performs these itself, on its own keys.
    constexpr std::string_view editorOwn[] = {"ed_Undo",  "ed_Redo",     "ed_SelectAll", "ed_Copy",
                                              "ed_CutIt", "ed_DeleteIt", "ed_Paste"};
    // The names above are compared exactly, including case, and the assertions do not cover them.
    // When one of these actions is renamed, its entry has to follow by hand; otherwise its key
    // would land in the result and be taken away from the editor.
    QList<QKeyCombination> keys;
    for (const auto& a : kActions) {
        // Two kinds of rows are passed over: those without a shortcut and those the editor
        // handles. Of the 22 actions with a shortcut, seven are in the list, so 15 go on. The
        // empty text is tested first, which spares the name search for the many rows without a
        // key. std::find compares characters here, because the elements are string views.
        if (!*a.shortcut ||
            std::find(std::begin(editorOwn), std::end(editorOwn), a.name) != std::end(editorOwn))
            continue;
        const QKeySequence key = a.keySequence();
        // A QKeyCombination holds one key with its modifiers, so a shortcut made of several
        // strokes, such as "Ctrl+K, Ctrl+C", cannot be expressed and is left out; taking its first
        // stroke alone would reserve a key that does nothing by itself. The count also guards the
        // access to key[0]. The contains test keeps a combination from being entered twice when
        // two actions share it.
        if (key.count() == 1 && !keys.contains(key[0]))
            keys.append(key[0]);
    }
    // The completion pop-up's key (the editors' proposal components keep their default).
    keys.append(QKeyCombination(Qt::ControlModifier, Qt::Key_Space));
    // Qt numbers the function keys consecutively, so counting from F5 to F9 reaches the five keys
    // without naming them. Each is entered bare and with Shift, Alt or Ctrl alone, which gives 5 ×
    // 4 = 20 entries; mixtures such as Ctrl+Shift+F5 are not in the list. No test for duplicates
    // is needed as long as no action has one of these keys as its shortcut, which is the rule
    // stated at kActions.
    for (int f = Qt::Key_F5; f <= Qt::Key_F9; ++f)
        for (auto mods : {Qt::KeyboardModifiers(Qt::NoModifier), Qt::KeyboardModifiers(Qt::ShiftModifier),
                          Qt::KeyboardModifiers(Qt::AltModifier), Qt::KeyboardModifiers(Qt::ControlModifier)})
            keys.append(QKeyCombination(mods, Qt::Key(f)));
    // The list is built anew on each call and does not depend on which actions are enabled. A
    // caller that reacts to key presses does better to fetch it once and keep it.
    return keys;
}

// Tells whether a key sequence belongs to the main window's own key handler and so cannot be given
// to something else. This is narrower than editorReservedKeys in one way and wider in another:
// Ctrl+F6 is in that list but is not reserved here, while Shift+Alt+F7 is reserved here but not in
// that list. Neither function can therefore stand in for the other.
bool isReservedKey(const QKeySequence& key) {
    // An empty sequence has count 0 and is not reserved; this test also has to come before key[0]
    // is read. A sequence of several strokes is not reserved either, even if it begins with F5, as
    // the answer is given for single key presses.
    if (key.count() != 1)
        return false;
    const QKeyCombination combo = key[0];
    const int k = combo.key();
    const auto mods = combo.keyboardModifiers();
    // Removes the modifiers that make no difference and asks whether anything is left. Shift+F6
    // leaves nothing and is reserved; Ctrl+F6 leaves Ctrl and is not, and the same goes for the
    // Meta key. The keypad flag is ignored because it tells where a key sits and not what was held
    // down with it. Both bounds are included, so F5 and F9 count and F4 and F10 do not.
    return k >= Qt::Key_F5 && k <= Qt::Key_F9 &&
           (mods & ~(Qt::ShiftModifier | Qt::AltModifier | Qt::KeypadModifier)) == Qt::NoModifier;
}

// Gives the section's name as it stands in a language file. Keys are looked up under exactly this
// text, so changing one of the strings would cut existing language files off from their
// translations. The names equal the enumerators, but they are written out, so renaming an
// enumerator does not change the file format.
QString sectionName(TLanguageSection section) {
    switch (section) {
    case TLanguageSection::ActionsCaptions:
        return QStringLiteral("ActionsCaptions");
    case TLanguageSection::ActionsHint:
        return QStringLiteral("ActionsHint");
    // Leaves the switch for the return below, which also serves a value outside the enumeration,
    // so the function has a result on each path. Having no default label, the switch lets a
    // compiler that checks enumerations warn when a section is added without a name.
    case TLanguageSection::TBItemsCaptions:
        break;
    }
    return QStringLiteral("TBItemsCaptions");
}

// Builds the keys and texts of one language section from the tables, in table order. With
// ActionsHint and English, file_new gives the pair "file_new" and "Create a new, empty document";
// with ActionsCaptions and German it gives "file_new" and "Neu". The texts keep their "&" marks,
// so a translator sees which letter is the access key, and "&&" stands for a visible "&". The list
// comes from the built-in texts and takes nothing from a loaded language file.
QList<QPair<QString, QString>> languageSection(TLanguageSection section, TLanguage language) {
    // English is the one language tested for; any other value gives the German texts, which are
    // the defaults.
    const bool en = language == TLanguage::English;
    QList<QPair<QString, QString>> out;
    // Items take a path of their own because their captions come from three tables and need a
    // filter, while the two action sections read one table without any. It returns early, so the
    // code below can assume an action section.
    if (section == TLanguageSection::TBItemsCaptions) {
        // Goes through the menu bar, the toolbars and the popups in this order. hasLanguageCaption
        // drops the structural and referring rows, so a submenu shown in several places, such as
        // lsInsert, gives its key once, from the row that defines it. The filter tests the German
        // caption alone: an item with a German text but no English one would still get its key,
        // with an empty English value, so both should be filled in together.
        for (auto table : {menuBar(), toolBars(), popupMenus()})
            for (const auto& item : table)
                if (item.hasLanguageCaption())
                    out.append({QString::fromLatin1(item.name),
                                QString::fromUtf8(en ? item.captionEn : item.caption)});
        return out;
    }
    // Past the early return two sections remain, so one flag is enough to tell them apart: what is
    // not the hint section is the caption section. A further action section would need a test of
    // its own here, or it would be filled with captions.
    const bool hint = section == TLanguageSection::ActionsHint;
    // Every action gets an entry, without regard to its flags or rule: file_HtmlEdit is hidden and
    // disabled and still has its keys in both sections. Both action sections therefore have the
    // same length and order, and entry n of one belongs to the same action as entry n of the
    // other.
    for (const auto& a : kActions) {
        // Chooses one of four texts, first by section and then by language. For file_save, a hint
        // in German gives "Das aktuelle Dokument speichern", a hint in English "Save the current
        // document", a caption in German "Speichern" and a caption in English "Save".
        const char* text = hint ? (en ? a.hintEn : a.hint) : (en ? a.captionEn : a.caption);
        // Name and text are decoded differently on purpose: the names are plain ASCII, for which
        // Latin-1 is enough, while the texts hold umlauts and other characters beyond it. Reading
        // "Öffnen" as Latin-1 would turn the two UTF-8 bytes of its first letter into two wrong
        // characters.
        out.append({QString::fromLatin1(a.name), QString::fromUtf8(text)});
    }
    return out;
}

} // namespace MainFormCommands
