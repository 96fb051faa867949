#include "TestEnv.h"

#include <QGuiApplication>
#include <gtest/gtest.h>

// Logic tests: a GUI application object on the offscreen platform, so QImage, fonts and the
// clipboard-free parts of Qt Gui work without a display.
int main(int argc, char** argv) {
    TestEnv::setUp();
    ::testing::InitGoogleTest(&argc, argv);
    QGuiApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
