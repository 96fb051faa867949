#pragma once
#include <QApplication>

class QStyle;

// The application object. An exception that escapes an event handler would otherwise end the
// process; here it is reported through the main window's exception handler and the program goes on.
class TLorvinApplication : public QApplication {
    Q_OBJECT

public:
    TLorvinApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};

// Last resort for an exception that escapes everything else (a thread, a destructor): the report is
// logged, then the process ends as the run time would end it.
void InstallTerminateHandler();

// The program's widget style: Fusion, which keeps the standard icons it has made. Every document
// window asks the style for its system menu's icons, and Fusion would read and decode them from its
// image files each time.
QStyle* NewLorvinStyle();
bool IsLorvinStyle(const QStyle* style);
