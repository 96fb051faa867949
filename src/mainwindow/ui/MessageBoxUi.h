#pragma once
#include "qfUnits/ui/qfChoosers.h"

class QWidget;

// The real message box behind ShowMessageBox: a QMessageBox with the buttons, icon, default button
// and stay-on-top flag of the classic flags. The test seam of the environment (LORVIN_TEST_ANSWERS)
// wins when it is set.
void InstallWidgetMessageBoxes();
// The window a box is shown over: the active modal window, else the active window, else the main window.
QWidget* MessageBoxParent();
