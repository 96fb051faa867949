// The single-instance guard between real processes: lorvin-instance-probe runs the guard as the
// program does, and instance_peer.py plays a foreign process on the socket (written without our
// code, so it checks the wire format independently).
#include "platform/instance/InstanceManager.h"

#include "TestEnv.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QThread>
#include <gtest/gtest.h>

#include <memory>
#include <sys/stat.h>
#include <unistd.h>

// Readable values in failure messages.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}
inline void PrintTo(const QStringList& l, std::ostream* os) {
    *os << '{';
    for (const QString& s : l)
        *os << ' ' << '"' << s.toStdString() << '"';
    *os << " }";
}
QT_END_NAMESPACE

namespace {

QString probePath() {
    return QStringLiteral(LORVIN_BINARY_DIR "/tests/lorvin-instance-probe");
}
QString peerScript() {
    return TestEnv::sourceDir() + "/tests/platform/instance/instance_peer.py";
}

QString hexText(const QString& text) {
    return '[' + QString::fromLatin1(text.toUtf8().toHex()) + ']';
}

// One process with line-wise access to its output.
class TProc {
public:
    TProc(const QString& runtimeDir, const QString& program, const QStringList& args,
          const QString& workDir = QString()) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("XDG_RUNTIME_DIR", runtimeDir);
        m_p.setProcessEnvironment(env);
        m_p.setProcessChannelMode(QProcess::SeparateChannels);
        if (!workDir.isEmpty())
            m_p.setWorkingDirectory(workDir);
        m_p.start(program, args);
        m_started = m_p.waitForStarted(5000);
    }
    ~TProc() {
        if (m_p.state() != QProcess::NotRunning) {
            m_p.kill();
            m_p.waitForFinished(5000);
        }
    }

    bool started() const { return m_started; }

    // Waits for a line that begins with `prefix`; returns it (empty on time-out or end).
    QString waitLine(const QString& prefix, int ms = 10000) {
        QElapsedTimer t;
        t.start();
        for (;;) {
            while (m_next < m_lines.size()) {
                const QString& l = m_lines[m_next++];
                if (l.startsWith(prefix))
                    return l;
            }
            if (t.elapsed() > ms)
                return QString();
            if (m_p.state() == QProcess::NotRunning) {
                if (!pull())
                    return QString();
                continue;
            }
            m_p.waitForReadyRead(50);
            pull();
        }
    }

    // Every line so far, after giving the process a moment to write more.
    QStringList lines(int settleMs = 0) {
        if (settleMs > 0)
            m_p.waitForReadyRead(settleMs);
        pull();
        return m_lines;
    }
    QStringList linesWith(const QString& prefix, int settleMs = 0) {
        QStringList out;
        for (const QString& l : lines(settleMs))
            if (l.startsWith(prefix))
                out << l;
        return out;
    }

    // Every line beginning with `prefix`, once there are `count` of them or `ms` have passed.
    QStringList waitLinesWith(const QString& prefix, int count, int ms = 10000) {
        QElapsedTimer t;
        t.start();
        QStringList out = linesWith(prefix);
        while (out.size() < count && t.elapsed() < ms && m_p.state() != QProcess::NotRunning) {
            m_p.waitForReadyRead(50);
            out = linesWith(prefix);
        }
        return out;
    }

    int finish(int ms = 10000) {
        if (!m_p.waitForFinished(ms)) {
            m_p.kill();
            m_p.waitForFinished(5000);
            pull();
            return -1;
        }
        pull();
        return m_p.exitStatus() == QProcess::NormalExit ? m_p.exitCode() : -2;
    }
    void write(const QByteArray& b) {
        m_p.write(b);
        m_p.waitForBytesWritten(1000);
    }
    int quit() {
        write("quit\n");
        return finish();
    }
    void crash() {
        m_p.kill(); // SIGKILL: no clean-up, the lock and the socket file stay behind
        m_p.waitForFinished(5000);
    }
    bool running() const { return m_p.state() != QProcess::NotRunning; }
    QByteArray errors() { return m_p.readAllStandardError(); }

private:
    bool pull() {
        m_buf += m_p.readAllStandardOutput();
        bool any = false;
        for (qsizetype nl; (nl = m_buf.indexOf('\n')) >= 0;) {
            m_lines << QString::fromUtf8(m_buf.left(nl));
            m_buf.remove(0, nl + 1);
            any = true;
        }
        return any;
    }

    QProcess m_p;
    bool m_started = false;
    QByteArray m_buf;
    QStringList m_lines;
    qsizetype m_next = 0;
};

class InstanceGuardTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A runtime folder per test, so that each test has its own "user session".
        m_runtime = TestEnv::tempDir();
        QFile::setPermissions(m_runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        const QString base = m_runtime + '/' + TInstanceGuard::InstanceName();
        m_socket = base + ".sock";
        m_lockFile = base + ".lock";
    }

    std::unique_ptr<TProc> probe(const QStringList& options, const QStringList& params = {},
                                 const QString& workDir = QString()) {
        QStringList args = options;
        args << "--" << params;
        auto p = std::make_unique<TProc>(m_runtime, probePath(), args, workDir);
        EXPECT_TRUE(p->started());
        return p;
    }
    std::unique_ptr<TProc> first(const QStringList& options = {}) {
        auto p = probe(options);
        EXPECT_EQ(p->waitLine("OUTCOME"), "OUTCOME FirstInstance");
        EXPECT_EQ(p->waitLine(options.contains("--lock-only") ? "LOCKED" : "READY"),
                  options.contains("--lock-only") ? "LOCKED" : "READY")
            << p->errors().constData();
        return p;
    }
    std::unique_ptr<TProc> peer(const QStringList& args) {
        auto p = std::make_unique<TProc>(m_runtime, "/usr/bin/python3", QStringList{peerScript()} + args);
        EXPECT_TRUE(p->started());
        return p;
    }
    // Starts a later instance and waits for its end; returns its exit code.
    int second(const QStringList& params, const QStringList& options = {"--wait=3000"}) {
        auto p = probe(options, params);
        const int rc = p->finish(20000);
        m_lastSecond = p->lines();
        return rc;
    }

    QString m_runtime, m_socket, m_lockFile;
    QStringList m_lastSecond;
};

constexpr int HandedOver = 10, TimedOut = 11, NotAccepted = 12;

TEST_F(InstanceGuardTest, SecondStartWithoutParametersSendsOneEmptyText) {
    auto f = first();
    // The socket is for our user alone.
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(m_socket).constData(), &st), 0);
    EXPECT_TRUE(S_ISSOCK(st.st_mode));
    EXPECT_EQ(st.st_mode & 077, 0u);

    EXPECT_EQ(second({}), HandedOver);
    EXPECT_EQ(m_lastSecond, QStringList{"OUTCOME HandedOver"});
    EXPECT_EQ(f->waitLine("TEXT"), "TEXT []");
    EXPECT_EQ(f->linesWith("TEXT", 200).size(), 1);

    // A clean end takes socket and lock away.
    EXPECT_EQ(f->quit(), 0);
    EXPECT_FALSE(QFileInfo::exists(m_socket));
    EXPECT_FALSE(QFileInfo::exists(m_lockFile));
}

TEST_F(InstanceGuardTest, ParametersArriveOneByOneInOrder) {
    auto f = first();
    const QStringList params{"/home/ülrike/Seite 1.html", "-o", "", "/tmp/b.css"};
    EXPECT_EQ(second(params), HandedOver);
    QStringList expected;
    for (const QString& p : params)
        expected << "TEXT " + hexText(p);
    f->waitLine("TEXT " + hexText("/tmp/b.css"));
    EXPECT_EQ(f->linesWith("TEXT", 200), expected);

    // A second hand-over to the same running instance works the same way.
    EXPECT_EQ(second({"x"}), HandedOver);
    EXPECT_EQ(f->waitLine("TEXT"), "TEXT " + hexText("x"));
    EXPECT_EQ(f->quit(), 0);
}

TEST_F(InstanceGuardTest, RelativeFileParametersBecomeAbsolute) {
    auto f = first();
    const QString work = TestEnv::tempDir();
    QFile doc(work + "/doc.html");
    ASSERT_TRUE(doc.open(QIODevice::WriteOnly));
    doc.close();
    auto s = probe({"--wait=3000"}, {"doc.html", "missing.html", "-p"}, work);
    EXPECT_EQ(s->finish(), HandedOver);
    f->waitLine("TEXT " + hexText("-p"));
    EXPECT_EQ(f->linesWith("TEXT", 100),
              (QStringList{"TEXT " + hexText(work + "/doc.html"), "TEXT " + hexText("missing.html"),
                           "TEXT " + hexText("-p")}));
    EXPECT_EQ(f->quit(), 0);
}

// A handler that runs an event loop (a message box) must not let the next text overtake it, and the
// sender must not wait for the handling.
TEST_F(InstanceGuardTest, HandlerWithEventLoopKeepsOrderAndDoesNotDelayTheSender) {
    // Each handler takes a second; a sender that waited for the handling could only end after the
    // last of them has ended. So when the sender is done, the last handler must still be to come.
    auto f = first({"--nested-ms=1000"});
    EXPECT_EQ(second({"a", "b", "c"}), HandedOver);
    EXPECT_FALSE(f->lines().contains("END [63]")) << qPrintable(f->lines().join(" | "));
    f->waitLine("END " + hexText("c"), 60000);
    EXPECT_EQ(f->lines(), (QStringList{"OUTCOME FirstInstance", "READY", "BEGIN [61]", "END [61]",
                                       "BEGIN [62]", "END [62]", "BEGIN [63]", "END [63]"}));
    EXPECT_EQ(f->quit(), 0);
}

TEST_F(InstanceGuardTest, SeveralLaterStartsAtOnceAllArrive) {
    auto f = first();
    std::vector<std::unique_ptr<TProc>> later;
    for (int i = 0; i < 6; ++i)
        later.push_back(probe({"--wait=5000"}, {QString("file%1").arg(i)}));
    for (auto& p : later)
        EXPECT_EQ(p->finish(20000), HandedOver);
    QStringList got = f->waitLinesWith("TEXT", 6);
    got.sort();
    QStringList expected;
    for (int i = 0; i < 6; ++i)
        expected << "TEXT " + hexText(QString("file%1").arg(i));
    EXPECT_EQ(got, expected);
    EXPECT_EQ(f->quit(), 0);
}

TEST_F(InstanceGuardTest, TwoStartsAtTheSameTimeMakeOneFirstInstance) {
    auto a = probe({"--wait=5000"}, {"from-a"});
    auto b = probe({"--wait=5000"}, {"from-b"});
    const QString oa = a->waitLine("OUTCOME"), ob = b->waitLine("OUTCOME");
    ASSERT_TRUE((oa == "OUTCOME FirstInstance") != (ob == "OUTCOME FirstInstance"))
        << qPrintable(oa + " / " + ob);
    TProc& firstOne = oa == "OUTCOME FirstInstance" ? *a : *b;
    TProc& later = oa == "OUTCOME FirstInstance" ? *b : *a;
    EXPECT_EQ(later.finish(), HandedOver);
    EXPECT_EQ(firstOne.waitLine("TEXT"), "TEXT " + hexText(&firstOne == a.get() ? "from-b" : "from-a"));
    EXPECT_EQ(firstOne.quit(), 0);
}

// The first instance holds the lock but never listens: the later start gives up after the wait and
// ends without handing anything over.
TEST_F(InstanceGuardTest, HeldLockWithoutListenerTimesOutAndEnds) {
    auto f = first({"--lock-only"});
    QElapsedTimer t;
    t.start();
    EXPECT_EQ(second({"a"}, {"--wait=400"}), TimedOut);
    EXPECT_GE(t.elapsed(), 400);
    EXPECT_LT(t.elapsed(), 120000); // hang guard
    EXPECT_EQ(m_lastSecond, QStringList{"OUTCOME TimedOut"});
    EXPECT_EQ(f->quit(), 0);
}

// Without a configured wait the later start waits the full five seconds, longer than a start told
// to wait 400 ms.
TEST_F(InstanceGuardTest, TheRealWaitIsFiveSeconds) {
    auto f = first({"--lock-only"});
    QElapsedTimer t;
    t.start();
    EXPECT_EQ(second({"a"}, {"--wait=400"}), TimedOut);
    const qint64 shortWait = t.elapsed();
    t.restart();
    EXPECT_EQ(second({}, {}), TimedOut);
    const qint64 realWait = t.elapsed();
    EXPECT_GE(realWait, 5000);
    EXPECT_LT(shortWait, realWait);
    EXPECT_LT(realWait, 120000); // hang guard
    EXPECT_EQ(f->quit(), 0);
}

// While the later start waits, the first one ends: the later one becomes the first instance.
TEST_F(InstanceGuardTest, LockFreedDuringTheWaitMakesTheWaiterFirst) {
    auto f = first({"--lock-only"});
    auto s = probe({"--wait=8000"}, {"a"});
    QThread::msleep(300);
    EXPECT_EQ(f->quit(), 0);
    EXPECT_EQ(s->waitLine("OUTCOME"), "OUTCOME FirstInstance");
    EXPECT_EQ(s->waitLine("READY"), "READY");
    EXPECT_EQ(s->quit(), 0);
}

// The running side answers: only the answer to the last frame decides. Python stands in for the
// running instance, so the frames our sender writes are checked by an independent reader.
TEST_F(InstanceGuardTest, OnlyTheLastAnswerDecides) {
    struct Case {
        QStringList params;
        QStringList answers;
        int exitCode;
    };
    const Case cases[] = {
        {{}, {"1"}, HandedOver},
        {{}, {"0"}, NotAccepted},
        {{"a", "b", "c"}, {"1", "1", "0"}, NotAccepted},
        {{"a", "b", "c"}, {"0", "0", "7"}, HandedOver},
        {{"a", "b"}, {"1", "-1"}, NotAccepted},
        {{"a", "b", "c"}, {"1", "close"}, NotAccepted}, // the running side hangs up midway
    };
    auto holder = first({"--lock-only"});
    for (const Case& c : cases) {
        auto server = peer(QStringList{"serve", m_socket} + c.answers);
        ASSERT_EQ(server->waitLine("LISTENING"), "LISTENING");
        EXPECT_EQ(second(c.params), c.exitCode)
            << qPrintable(c.params.join(',') + " / " + c.answers.join(','));
        // Not accepted: the program goes on, but without a socket of its own.
        if (c.exitCode == NotAccepted) {
            EXPECT_TRUE(m_lastSecond.contains("NOSERVER"));
        }
        EXPECT_EQ(server->finish(), 0);
        QStringList expected{"LISTENING"};
        if (c.params.isEmpty())
            expected << "FRAME 0 0 []";
        for (qsizetype i = 0; i < c.params.size() && c.answers.value(i) != "close"; ++i) {
            const QString& p = c.params[i];
            expected << QString("FRAME 8042003 %1 %2").arg(p.toUtf8().size()).arg(hexText(p));
        }
        expected << (c.answers.contains("close") ? "CLOSED" : "DONE");
        EXPECT_EQ(server->lines(), expected);
    }
    EXPECT_EQ(holder->quit(), 0);
}

TEST_F(InstanceGuardTest, StaleSocketFileIsReplaced) {
    auto stale = peer({"stale", m_socket});
    EXPECT_EQ(stale->finish(), 0);
    ASSERT_TRUE(QFileInfo::exists(m_socket));
    auto f = first();
    EXPECT_EQ(second({"after"}), HandedOver);
    EXPECT_EQ(f->waitLine("TEXT"), "TEXT " + hexText("after"));
    EXPECT_EQ(f->quit(), 0);
}

TEST_F(InstanceGuardTest, CrashedInstanceIsRecoveredFrom) {
    auto crashed = first();
    crashed->crash();
    ASSERT_TRUE(QFileInfo::exists(m_lockFile));
    ASSERT_TRUE(QFileInfo::exists(m_socket));
    auto f = first();
    EXPECT_EQ(second({"after crash"}), HandedOver);
    EXPECT_EQ(f->waitLine("TEXT"), "TEXT " + hexText("after crash"));
    EXPECT_EQ(f->quit(), 0);
}

// Whatever a foreign process writes to the socket: nothing reaches the handler, nothing crashes,
// and the running instance still takes the next real hand-over.
TEST_F(InstanceGuardTest, GarbageChangesNothing) {
    const int frameTimeout = 300;
    auto f = first({QString("--frame-timeout=%1").arg(frameTimeout)});
    struct Case {
        const char* name;
        const char* expect; // prefix of the peer's report
    };
    const Case cases[] = {
        {"wrong-tag", "ANSWER 0"}, {"zero-tag-with-text", "ANSWER 0"},
        {"oversized", "ANSWER 0"}, {"just-over-cap", "ANSWER 0"},
        {"short", "CLOSED"},       {"half-header", "CLOSED"},
        {"noise", "ANSWER 0"},     {"slow", "CLOSED after"},
        {"idle", "CLOSED after"},
    };
    for (const Case& c : cases) {
        auto p = peer({"send", m_socket, c.name, QString::number(frameTimeout)});
        EXPECT_EQ(p->finish(), 0) << c.name;
        const QStringList out = p->lines();
        ASSERT_EQ(out.size(), 1) << c.name;
        EXPECT_TRUE(out[0].startsWith(c.expect)) << c.name << ": " << qPrintable(out[0]);
        if (QByteArray(c.name) == "slow" || QByteArray(c.name) == "idle") {
            const int ms = out[0].section(' ', 2, 2).toInt();
            // Closed by the receiver ("CLOSED", not the peer's own "TIMEOUT" after ten times the
            // frame time-out, still short of the default time-out): the configured time-out holds.
            EXPECT_GE(ms, frameTimeout - 50) << c.name;
        }
        EXPECT_TRUE(f->running()) << c.name;
    }
    EXPECT_TRUE(f->linesWith("TEXT", 100).isEmpty());

    // A sender that hangs up before its answer: the text still counts, the answer goes nowhere.
    auto h = peer({"send", m_socket, "hang-up"});
    EXPECT_EQ(h->finish(), 0);
    EXPECT_EQ(f->waitLine("TEXT"), "TEXT " + hexText("gone"));
    EXPECT_TRUE(f->running());

    // A valid frame from the foreign writer after a refused one on another connection is taken;
    // on the same connection, a wrong frame ends it after the good one.
    auto v = peer({"send", m_socket, "valid-then-wrong"});
    EXPECT_EQ(v->finish(), 0);
    EXPECT_EQ(v->lines(), (QStringList{"ANSWER 1", "ANSWER 0"}));
    EXPECT_EQ(f->waitLine("TEXT"), "TEXT " + hexText("first"));

    // Frames written in one go without waiting for answers are all taken, in order.
    auto pl = peer({"send", m_socket, "pipelined"});
    EXPECT_EQ(pl->finish(), 0);
    EXPECT_EQ(pl->lines(), QStringList{"ANSWER 1 ANSWER 1 ANSWER 1 ANSWER 1"});
    f->waitLine("TEXT " + hexText("p4"));

    auto u = peer({"send", m_socket, "valid"});
    EXPECT_EQ(u->finish(), 0);
    EXPECT_EQ(u->lines(), QStringList{"ANSWER 1"});
    EXPECT_EQ(f->waitLine("TEXT"), "TEXT " + hexText(QString::fromUtf8("Grüße aus /tmp")));

    EXPECT_EQ(second({"still here"}), HandedOver);
    EXPECT_EQ(f->waitLine("TEXT"), "TEXT " + hexText("still here"));
    QStringList expected;
    for (const char* t : {"gone", "first", "p1", "p2", "", "p4", "Grüße aus /tmp", "still here"})
        expected << "TEXT " + hexText(QString::fromUtf8(t));
    EXPECT_EQ(f->linesWith("TEXT"), expected);
    EXPECT_EQ(f->quit(), 0);
}

// Another user cannot reach the socket: its folder and the socket itself are ours alone.
TEST_F(InstanceGuardTest, AnotherUserCannotConnect) {
    if (::getuid() != 0 || !QFileInfo::exists("/usr/bin/setpriv"))
        GTEST_SKIP() << "needs root to act as another user";
    auto f = first();
    // Let the other user pass the test's own (private) home folders, so that only the runtime
    // folder and the socket stand in the way.
    for (QString d = QFileInfo(m_runtime).absolutePath(); d.size() > 1; d = QFileInfo(d).absolutePath())
        if (d.startsWith(TestEnv::home()))
            ::chmod(QFile::encodeName(d).constData(), 0711);
    auto probeAs = [&](const QString& path) {
        TProc p(m_runtime, "/usr/bin/setpriv",
                {"--reuid=65534", "--regid=65534", "--clear-groups", "/usr/bin/python3", peerScript(),
                 "connect", path});
        p.finish();
        return p.lines().value(0);
    };
    EXPECT_TRUE(probeAs(m_socket).startsWith("DENIED")); // the 0700 runtime folder
    // Even with the folder open, the socket itself refuses.
    ::chmod(QFile::encodeName(m_runtime).constData(), 0711);
    EXPECT_TRUE(probeAs(m_socket).startsWith("DENIED"));
    ::chmod(QFile::encodeName(m_runtime).constData(), 0700);
    EXPECT_EQ(f->quit(), 0);
}

// The folder choice: the runtime folder when it is private and ours, else our temporary folder.
TEST(InstanceGuardFolder, RuntimeFolderOnlyWhenPrivate) {
    const QByteArray saved = qgetenv("XDG_RUNTIME_DIR");
    const QString priv = TestEnv::tempDir();
    QFile::setPermissions(priv, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(priv));
    EXPECT_EQ(TInstanceGuard::DefaultFolder(), priv);

    const QString open = TestEnv::tempDir();
    ::chmod(QFile::encodeName(open).constData(), 0755);
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(open));
    const QString fallback = TInstanceGuard::DefaultFolder();
    EXPECT_NE(fallback, open);
    struct stat st {};
    ASSERT_EQ(::lstat(QFile::encodeName(fallback).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 077, 0u);
    EXPECT_EQ(st.st_uid, ::getuid());

    qputenv("XDG_RUNTIME_DIR", "relative/dir");
    EXPECT_EQ(TInstanceGuard::DefaultFolder(), fallback);
    qputenv("XDG_RUNTIME_DIR", saved);
}

// A socket path longer than a local socket address holds: every start is an ordinary one, without a
// lock that would make the next start wait for a socket that never comes.
TEST(InstanceGuardFolder, TooLongSocketPathStartsWithoutHandOver) {
    const QString folder = TestEnv::tempDir() + '/' + QString(120, QLatin1Char('d'));
    ASSERT_TRUE(QDir().mkpath(folder));
    TInstanceGuard first(folder);
    EXPECT_FALSE(first.SocketPathFits());
    EXPECT_FALSE(first.HandOverToRunningInstance({}));
    EXPECT_EQ(first.Outcome(), TInstanceGuard::TOutcome::NoSocket);
    EXPECT_FALSE(first.StartServer([](const QString&) {}));
    EXPECT_FALSE(QFileInfo::exists(first.LockPath()));

    TInstanceGuard second(folder);
    EXPECT_FALSE(second.HandOverToRunningInstance({"page.html"}));
    EXPECT_EQ(second.Outcome(), TInstanceGuard::TOutcome::NoSocket);

    // StartServer without a hand-over first refuses just the same.
    TInstanceGuard third(folder);
    EXPECT_FALSE(third.StartServer([](const QString&) {}));
    EXPECT_EQ(third.Outcome(), TInstanceGuard::TOutcome::NoSocket);

    TInstanceGuard fits(TestEnv::tempDir());
    EXPECT_TRUE(fits.SocketPathFits());
}

} // namespace
