#pragma once
// Waiting for something the event loop brings about: a queued signal, a process's output, a timer.
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>

// Runs the event loop until `done` holds or `ms` have passed (a generous limit: only a fault
// reaches it); whether `done` holds.
template <class F> bool waitFor(F done, int ms = 60000) {
    QDeadlineTimer deadline(ms);
    while (!done() && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(2);
    }
    return done();
}
