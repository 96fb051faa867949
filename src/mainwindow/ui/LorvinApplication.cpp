#include "mainwindow/ui/LorvinApplication.h"

#include "mainwindow/ErrorLog.h"
#include "mainwindow/ui/MainForm.h"

#include <cstdlib>
#include <exception>

TLorvinApplication::TLorvinApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool TLorvinApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& e) {
        TMainForm::AppException(receiver, &e);
    } catch (...) {
        TMainForm::AppException(receiver, nullptr);
    }
    return false;
}

namespace {
void onTerminate() {
    static bool inside = false;
    if (!inside) {
        inside = true;
        try {
            ReportCurrentException(QStringLiteral("[ Unhandled Exception ]"), nullptr, false);
        } catch (...) {
            // Reporting failed on the way to the program's end: there is nowhere left to report to,
            // and the abort that follows must not be replaced by a second throw.
        }
    }
    std::abort();
}
} // namespace

void InstallTerminateHandler() {
    std::set_terminate(onTerminate);
}
