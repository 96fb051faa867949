/*
 * Checks that ForceForegroundWindow returns false for a null window and brings a minimised or
 * inactive widget to the front. Both window cases first activate a second widget and wait for it
 * with waitActive, so the target starts out inactive. Then they call the function and poll again
 * until the target is active.
 */
#include "qfUnits/ui/qfFormFunctionsUi.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QThread>
#include <QWidget>
#include <gtest/gtest.h>

namespace {
// Activation is delivered through the event queue; give it a moment.
bool waitActive(QWidget* w, int ms = 30000) {
    QElapsedTimer t;
    t.start();
    while (!w->isActiveWindow() && t.elapsed() < ms) {
        QApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
    return w->isActiveWindow();
}
} // namespace

TEST(ForceForegroundWindow, NullWindow) {
    EXPECT_FALSE(ForceForegroundWindow(nullptr));
}

TEST(ForceForegroundWindow, RestoresAMinimisedWindowAndActivatesIt) {
    QWidget other;
    other.resize(200, 100);
    other.show();
    other.activateWindow();
    ASSERT_TRUE(waitActive(&other));

    QWidget w;
    w.resize(300, 200);
    w.showMinimized();
    QApplication::processEvents();
    ASSERT_TRUE(w.isMinimized());

    // The result is ignored here because activation may arrive only with later events; the poll
    // below decides.
    ForceForegroundWindow(&w);
    EXPECT_FALSE(w.isMinimized());
    EXPECT_TRUE(w.isVisible());
    EXPECT_TRUE(waitActive(&w));
    EXPECT_FALSE(other.isActiveWindow());
    // Already in front: true at once.
    EXPECT_TRUE(ForceForegroundWindow(&w));
}

TEST(ForceForegroundWindow, BringsABackWindowToTheFront) {
    QWidget a, b;
    a.resize(200, 100);
    b.resize(200, 100);
    a.show();
    b.show();
    b.activateWindow();
    ASSERT_TRUE(waitActive(&b));

    ForceForegroundWindow(&a);
    EXPECT_TRUE(waitActive(&a));
    EXPECT_FALSE(b.isActiveWindow());
}
