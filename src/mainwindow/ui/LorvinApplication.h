#pragma once
#include <QApplication>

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
