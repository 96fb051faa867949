#pragma once
#include "mainwindow/MainFormCommandTable.h"

// What the enabling rules of the main window's actions look at. The document windows fill it (the idle
// update and the set-active-editor operation) and hand it to TMainForm::ApplyEnableRules.
struct TEnableContext {
    bool hasEditor = false;      // a current editor exists
    bool editorReadOnly = false; // ... and it is read-only
    bool editorInWindow = false; // ... inside an open document window
    bool scriptWindow = false;   // the active document window is a script window
    bool projectWindow = false;  // the active document window is a project window
    bool pictureWindow = false;  // the active document window is a picture window
    bool children = false;       // at least one document window is open
    bool canUndo = false, canRedo = false;
    bool selection = false;                    // the focused editor has a selection
    bool canPaste = false;                     // the clipboard holds text and the current editor is writable
    bool clipboardContent = false;             // text, a picture or an existing file name on the clipboard
    bool signature = false;                    // a signature is chosen in the options
    bool ftpConnected = false;                 // a live FTP connection
    bool ftpDownloading = false;               // ... and a download of the FTP panel running
    bool ftpFiles = false, ftpFolders = false; // files / folders chosen in the FTP list
    bool ftpLog = false;                       // the FTP log holds something
    bool ftpTransfer = false;                  // an FTP transfer is running
    bool textNotBlank = false;                 // the current document's text is not blank
    bool hasHighlighter = false;               // the current editor has a highlighter
    bool assistantAvailable = false, assistantLoaded = false, assistantVisible = false;
    int fontSize = 0;                                 // the current editor's font size in points (0: none)
    bool helpFile = false;                            // the help file exists in the program folder
    bool colourAtCaret = false;                       // the word at the caret is a colour
    bool recentFiles = false, recentProjects = false; // the recent-file / recent-project lists hold entries
    bool previewAvailable = false;                    // the current document has a preview
    // The tab pop-up of a project window was opened on a tab of the active window (`projectTab`), and
    // that tab holds a project file, not the preview (`projectFileTab`).
    bool projectTab = false, projectFileTab = false;
};

// Whether an action of `rule` (and name `action`, which only matters for zooming: in up to 60 points,
// out down to 2) is available.
bool EnableRuleHolds(MainFormCommands::TEnableRule rule, const QString& action, const TEnableContext& c);
