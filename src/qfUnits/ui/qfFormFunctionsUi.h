#pragma once

class QWidget;

// Brings `window` (a top-level widget) to the front and gives it the input focus: a minimised window
// is shown in its normal state first, then it is raised and activated. Returns whether it is the
// active window now. Window managers may refuse the focus to a program that has not had input for a
// while; raising still shows the window then. False for a null window.
bool ForceForegroundWindow(QWidget* window);
