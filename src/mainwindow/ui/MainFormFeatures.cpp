// The composition list: every feature of the program connects its commands here, once, in this
// order, and nowhere else (no Connect...Actions calls another). A feature's Connect...Actions lives in
// the feature's own file; CONTRIBUTING.md has the recipe.
#include "export/ui/uGfxExportDlg.h"
#include "mainwindow/ui/MainForm.h"
#include "mainwindow/ui/MainFormEditing.h"
#include "mainwindow/ui/MainFormOptionPages.h"
#include "mainwindow/ui/MainFormPreview.h"
#include "mainwindow/ui/MainFormDropper.h"
#include "mainwindow/ui/MainFormKeyState.h"
#include "mainwindow/ui/OptionsDialog.h"
#include "mainwindow/ui/TaskPanelExplorer.h"
#include "tools/ui/MainFormAuxDialogs.h"
#include "tools/ui/MainFormTools.h"

void TMainForm::ConnectFeatures() {
    // The main window's own parts (their handlers are TMainForm members).
    ConnectShellActions();     // MainForm.cpp
    ConnectDocumentActions();  // MainFormDocuments.cpp, MainFormOpen.cpp
    ConnectSavingActions();    // MainFormSave.cpp
    ConnectHighlightActions(); // MainFormHighlight.cpp
    ConnectProjectActions();   // MainFormProjects.cpp

    // The features, through the host (platform/commands/ui/CommandHost.h).
    LorvinCommands::TCommandHost& host = Host();
    ConnectAuxDialogActions(host); // tools/ui/MainFormAuxDialogs.cpp: About, Properties
    ConnectEditingActions(host);   // mainwindow/ui/MainFormEditing.cpp
    ConnectPreviewActions(this, host);
    ConnectCodeToolActions(host);
    ConnectOptionPagesActions(host);
    ConnectOptionsActions(host);
    ConnectGraphicsExportActions(host);
    ConnectTaskPanelActions(this, host); // mainwindow/ui/TaskPanelExplorer.cpp: explorer, favourites, tags
    ConnectDropperActions(this, host);   // mainwindow/ui/MainFormDropper.cpp: dropped files
    ConnectKeyStateActions(this, host);  // mainwindow/ui/MainFormKeyState.cpp: lock-key panels
}
