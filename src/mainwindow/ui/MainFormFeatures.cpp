// The composition list: every feature of the program connects its commands here, once, in this
// order. A feature's Connect...Actions lives in the feature's own file (CONTRIBUTING.md).
#include "mainwindow/ui/MainForm.h"

void TMainForm::ConnectFeatures() {
    [[maybe_unused]] LorvinCommands::TCommandHost& host = Host();
}
