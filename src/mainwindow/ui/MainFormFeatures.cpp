// The composition list: every feature of the program connects its commands here, once, in this
// order. A feature's Connect...Actions lives in the feature's own file (CONTRIBUTING.md).
#include "export/ui/MainFormExport.h"
#include "export/ui/MainFormPrint.h"
// order, and nowhere else (no Connect...Actions calls another). A feature's Connect...Actions lives in
// the feature's own file; CONTRIBUTING.md has the recipe.
#include "export/ui/uGfxExportDlg.h"
#include "mainwindow/ui/MainForm.h"
#include "mainwindow/ui/MainFormEditing.h"
#include "mainwindow/ui/MainFormPreview.h"
#include "mainwindow/ui/OptionsDialog.h"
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
    ConnectOptionsActions(host);
    ConnectExportActions(host);
    ConnectPrintActions(host);
    ConnectGraphicsExportActions(host);
}
