#pragma once
// The options dialog of the running main window, opened as the user opens it.
#include "MainWindowUi.h"
#include "mainwindow/ui/OptionsDialog.h"

#include <QAction>

namespace MainWindowUi {

// Triggers "view_options" (which must be enabled); the dialog, which must show.
inline TDlgOptions* openOptionsDialog() {
    QAction* a = MainForm->Commands().action("view_options");
    EXPECT_TRUE(a && a->isEnabled());
    a->trigger();
    settle();
    TDlgOptions* d = OptionsDialog();
    EXPECT_TRUE(d && d->isVisible());
    return d;
}

} // namespace MainWindowUi
