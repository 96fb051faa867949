/*
 * Activates a top-level window and samples the result at once, so where the window system handles
 * activation asynchronously it can return false shortly before the window becomes active.
 */
#include "qfUnits/ui/qfFormFunctionsUi.h"

#include <QGuiApplication>
#include <QWidget>
#include <QWindow>

bool ForceForegroundWindow(QWidget* window) {
    if (!window)
        return false;
    if (window->isMinimized()) {
        window->setWindowState((window->windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
        window->show();
    }
    if (window->isActiveWindow())
        return true;
    window->raise();
    window->activateWindow();
    if (QWindow* handle = window->windowHandle())
        handle->requestActivate();
    return window->isActiveWindow();
}
