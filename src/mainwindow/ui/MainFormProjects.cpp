// Projects: the project window's commands on the main window.
#include "mainwindow/ui/MainForm.h"

void TMainForm::ConnectProjectActions() {}
