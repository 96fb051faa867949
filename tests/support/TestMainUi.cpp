#include "TestEnv.h"

#include <QApplication>
#include <gtest/gtest.h>

// Window tests: a full widget application on the offscreen platform.
int main(int argc, char** argv) {
    TestEnv::setUp();
    ::testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
