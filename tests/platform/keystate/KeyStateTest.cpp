// The lock keys on a real X server of the test's own (Xvfb), checked against `xset q`; toggled
// from outside with xdotool as a user's key press would.
#include "platform/keystate/KeyState.h"
#include "WaitFor.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QThread>

#include <gtest/gtest.h>

#include <memory>

namespace {

class KeyStateX : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* tool : {"Xvfb", "xset", "xdotool"})
            if (QStandardPaths::findExecutable(tool).isEmpty())
                GTEST_SKIP() << tool << " is not installed";
        // -displayfd: the server picks a free display and tells its number.
        server.start("Xvfb", {"-displayfd", "1", "-nolisten", "tcp", "-screen", "0", "320x240x24"});
        ASSERT_TRUE(server.waitForStarted(10000));
        QDeadlineTimer deadline(30000);
        QByteArray out;
        while (!out.contains('\n') && !deadline.hasExpired() && server.state() == QProcess::Running) {
            server.waitForReadyRead(200);
            out += server.readAllStandardOutput();
        }
        bool ok = false;
        const int n = out.trimmed().toInt(&ok);
        if (!ok)
            GTEST_SKIP() << "Xvfb did not start";
        display = QStringLiteral(":%1").arg(n);
    }
    void TearDown() override {
        if (server.state() != QProcess::NotRunning) {
            server.terminate();
            if (!server.waitForFinished(10000))
                server.kill();
            server.waitForFinished(5000);
        }
    }
    QString run(const QString& program, const QStringList& args) {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("DISPLAY", display);
        p.setProcessEnvironment(env);
        p.start(program, args);
        EXPECT_TRUE(p.waitForFinished(30000)) << program.toStdString();
        return QString::fromLocal8Bit(p.readAllStandardOutput());
    }
    // What the X server itself says: "Caps Lock:   on" in `xset q`.
    bool xsetSays(const char* key) {
        const QRegularExpression re(QStringLiteral("%1:\\s+(on|off)").arg(QLatin1String(key)));
        const auto m = re.match(run("xset", {"q"}));
        EXPECT_TRUE(m.hasMatch()) << key;
        return m.captured(1) == "on";
    }

    QProcess server;
    QString display;
};

TEST_F(KeyStateX, ReadsTheServersStatesAndFollowsKeyPresses) {
    const bool numBefore = xsetSays("Num Lock");
    // On a heavily loaded machine the keyboard-extension connection to the fresh server now and then
    // fails at the first try; what is tested here is reading and following the states, so the reader
    // gets a few tries to connect.
    std::unique_ptr<TKeyState> opened;
    for (int i = 0; i < 5 && !(opened && opened->Available()); ++i) {
        if (i > 0)
            QThread::msleep(200);
        opened = std::make_unique<TKeyState>(display, nullptr);
    }
    TKeyState& keys = *opened;
    ASSERT_TRUE(keys.Available());
    EXPECT_EQ(keys.CapsLock(), xsetSays("Caps Lock"));
    EXPECT_EQ(keys.NumLock(), numBefore);
    EXPECT_EQ(keys.ScrollLock(), xsetSays("Scroll Lock"));
    EXPECT_EQ(xsetSays("Num Lock"), numBefore); // reading switched nothing on

    int caps = 0, num = 0;
    keys.OnCapsLock = [&] { ++caps; };
    keys.OnNumLock = [&] { ++num; };
    run("xdotool", {"key", "Caps_Lock"});
    ASSERT_TRUE(waitFor([&] { return caps > 0; }));
    EXPECT_EQ(num, 0);
    EXPECT_TRUE(xsetSays("Caps Lock"));
    EXPECT_EQ(keys.CapsLock(), true);

    run("xdotool", {"key", "Caps_Lock"});
    ASSERT_TRUE(waitFor([&] { return caps > 1; }));
    EXPECT_EQ(keys.CapsLock(), false);

    // Switching: the same state changes nothing, another one reaches the server. (Xvfb's keymap
    // does not light Num Lock from its key, so Caps Lock stands for both.)
    EXPECT_TRUE(keys.SetNumLock(numBefore));
    EXPECT_EQ(xsetSays("Num Lock"), numBefore);
    EXPECT_TRUE(keys.SetCapsLock(false));
    EXPECT_FALSE(xsetSays("Caps Lock"));
    EXPECT_TRUE(keys.SetCapsLock(true));
    ASSERT_TRUE(waitFor([&] { return caps > 2; }));
    EXPECT_TRUE(xsetSays("Caps Lock"));
    EXPECT_EQ(num, 0);
}

TEST(KeyState, UnknownWithoutX) {
    // The tests run on the offscreen platform: nothing to read, nothing to switch.
    TKeyState keys;
    EXPECT_FALSE(keys.Available());
    EXPECT_FALSE(keys.CapsLock().has_value());
    EXPECT_FALSE(keys.NumLock().has_value());
    EXPECT_FALSE(keys.SetCapsLock(true));
    TKeyState bad(":987654", nullptr);
    EXPECT_FALSE(bad.Available());

    // Insert follows its setter; every event fires on activation.
    QStringList fired;
    keys.OnNumLock = [&] { fired << "num"; };
    keys.OnScrollLock = [&] { fired << "scroll"; };
    keys.OnCapsLock = [&] { fired << "caps"; };
    keys.OnInsert = [&] { fired << "insert"; };
    keys.SetInsert(true); // no change
    keys.SetInsert(false);
    EXPECT_FALSE(keys.Insert());
    keys.AppActivate();
    EXPECT_EQ(fired, QStringList({"insert", "num", "scroll", "caps", "insert"}));
}

} // namespace
