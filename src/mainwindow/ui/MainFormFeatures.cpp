// The composition list: every feature of the program connects its commands here, once, in this
// order. A feature's Connect...Actions lives in the feature's own file (CONTRIBUTING.md).
#include "mainwindow/ui/MainForm.h"
#include "mainwindow/ui/MainFormPreview.h"
#include "tools/ui/MainFormAuxDialogs.h"

void TMainForm::ConnectFeatures() {
    LorvinCommands::TCommandHost& host = Host();
    ConnectAuxDialogActions(host);
    ConnectPreviewActions(this, host);
}
