// A stand-in for the program's start, used by the tests: it runs the single-instance guard exactly as
// the program block does, in its own process, and reports on stdout what happened.
//
//   lorvin-instance-probe [--wait=MS] [--frame-timeout=MS] [--lock-only] [--nested-ms=MS] -- params...
//
// Lines written: "OUTCOME <name>", then for a first instance "READY" (listening), "LOCKED" (with
// --lock-only: holds the lock, never listens) or "NOSERVER"; for every handed-over text
// "TEXT [<hex of its UTF-8>]" (with --nested-ms: "BEGIN [...]" and "END [...]" around an event loop of
// that length, as a handler showing a message box would run). A first instance runs until stdin
// says "quit" or closes. Exit codes: 0 first instance ended, 10 handed over, 11 timed out,
// 12 not accepted (after "NOSERVER"), 13 no lock (after "NOSERVER"), 4 listening failed.
#include "platform/instance/InstanceManager.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QSocketNotifier>
#include <QTimer>

#include <cstdio>
#include <unistd.h>

namespace {

void say(const QByteArray& line) {
    std::fwrite(line.constData(), 1, size_t(line.size()), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

QByteArray bracketHex(const QString& text) {
    return '[' + text.toUtf8().toHex() + ']';
}

const char* outcomeName(TInstanceGuard::TOutcome o) {
    switch (o) {
    case TInstanceGuard::TOutcome::NotTried:
        return "NotTried";
    case TInstanceGuard::TOutcome::FirstInstance:
        return "FirstInstance";
    case TInstanceGuard::TOutcome::HandedOver:
        return "HandedOver";
    case TInstanceGuard::TOutcome::TimedOut:
        return "TimedOut";
    case TInstanceGuard::TOutcome::NotAccepted:
        return "NotAccepted";
    case TInstanceGuard::TOutcome::NoLock:
        return "NoLock";
    case TInstanceGuard::TOutcome::NoSocket:
        return "NoSocket";
    }
    return "?";
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    int waitMs = -1, frameTimeoutMs = -1, nestedMs = 0;
    bool lockOnly = false;
    QStringList params;
    const QStringList args = app.arguments();
    bool rest = false;
    for (int i = 1; i < args.size(); ++i) {
        const QString& a = args[i];
        if (rest)
            params << a;
        else if (a == "--")
            rest = true;
        else if (a.startsWith("--wait="))
            waitMs = a.mid(7).toInt();
        else if (a.startsWith("--frame-timeout="))
            frameTimeoutMs = a.mid(16).toInt();
        else if (a.startsWith("--nested-ms="))
            nestedMs = a.mid(12).toInt();
        else if (a == "--lock-only")
            lockOnly = true;
        else {
            std::fprintf(stderr, "unknown option %s\n", qPrintable(a));
            return 2;
        }
    }

    TInstanceGuard guard;
    if (waitMs >= 0)
        guard.SetWaitMs(waitMs);
    if (frameTimeoutMs >= 0)
        guard.SetFrameTimeoutMs(frameTimeoutMs);

    const bool end = guard.HandOverToRunningInstance(params);
    say(QByteArray("OUTCOME ") + outcomeName(guard.Outcome()));
    if (end)
        return guard.Outcome() == TInstanceGuard::TOutcome::HandedOver ? 10 : 11;

    if (lockOnly) {
        say("LOCKED");
    } else if (guard.StartServer([nestedMs](const QString& text) {
                   if (nestedMs <= 0) {
                       say("TEXT " + bracketHex(text));
                       return;
                   }
                   say("BEGIN " + bracketHex(text));
                   QEventLoop loop;
                   QTimer::singleShot(nestedMs, &loop, &QEventLoop::quit);
                   loop.exec();
                   say("END " + bracketHex(text));
               })) {
        say("READY");
    } else {
        // Not the first instance and not handed over: the program would start without a socket.
        say("NOSERVER");
        switch (guard.Outcome()) {
        case TInstanceGuard::TOutcome::NotAccepted:
            return 12;
        case TInstanceGuard::TOutcome::NoLock:
            return 13;
        default:
            return 4;
        }
    }

    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QByteArray line;
    QObject::connect(&input, &QSocketNotifier::activated, &app, [&] {
        char buf[256];
        const ssize_t n = ::read(STDIN_FILENO, buf, sizeof(buf));
        if (n <= 0) {
            input.setEnabled(false);
            app.quit();
            return;
        }
        line.append(buf, n);
        if (line.contains("quit\n"))
            app.quit();
    });
    return app.exec();
}
