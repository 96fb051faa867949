// Saving and closing documents.
#include "mainwindow/ui/MainForm.h"

void TMainForm::ConnectSavingActions() {}
