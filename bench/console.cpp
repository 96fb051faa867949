// The console window against a terminal: `seq 1 1000000` typed into the console until its last line
// is shown, against the same command typed into the same interpreter in a tmux session (a terminal
// on a pseudo-terminal, its scroll-back large enough to keep the whole output, as the console keeps
// it), until tmux shows the last line. A second line sets the console against the limit of the
// transport alone: the same command run on a pseudo-terminal by script(1), its output going into a
// file and no screen at all. On a terminal seq writes every line as it goes; the console hands its
// interpreter pipes (the terminal is only its controlling one), so there seq writes in blocks, as
// into any pipe: a difference of the two programs that the lines include. Median of 5 runs of each
// side, taken in turns; after every run the whole output, 1 to 1000000 line by line, is checked on
// each side.
#include "BenchCommon.h"
#include "platform/syn/ui/lvMemo.h"
#include "tools/ui/mdiconsole.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace {

const QString kShell = QStringLiteral("/bin/sh");
const QString kCommand = QStringLiteral("seq 1 1000000");

// The numbers 1 to 1000000, one a line, as seq writes them (without the last line break).
const QString& expectedOutput() {
    static const QString text = [] {
        QString t;
        for (int i = 1; i <= 1000000; ++i) {
            if (i > 1)
                t += u'\n';
            t += QString::number(i);
        }
        return t;
    }();
    return text;
}

// Whether a side's shown text holds the whole output (line breaks as LF).
bool holdsOutput(QString shown) {
    shown.remove(u'\r');
    return shown.contains(expectedOutput());
}

bool lastLineShown(TlvMemo* memo) {
    const int n = memo->lines();
    for (int i = std::max(0, n - 3); i < n; ++i)
        if (memo->text(i).trimmed() == QLatin1String("1000000"))
            return true;
    return false;
}

// Our console: the window opened, the command typed, until the last line is shown. Seconds; `ok`
// tells whether the window then holds the whole output.
double ours(bool& ok) {
    QElapsedTimer t;
    t.start();
    auto* w = new TMDIConsoleChild(nullptr, kShell);
    w->show();
    w->SubmitInput(kCommand);
    if (!bench::waitFor([&] { return lastLineShown(w->getEditor()); }, 50))
        std::fprintf(stderr, "console: the last line never came\n");
    const double s = t.nsecsElapsed() / 1e9;
    ok = holdsOutput(w->getEditor()->text()) && ok;
    delete w;
    return s;
}

// A tool's standard output. A tool that leaves a server behind (tmux new-session) must not hand it
// our pipes, or the wait for the tool's end waits for the server: `detached` gives it none.
QByteArray run(const QString& program, const QStringList& args, bool detached = false) {
    QProcess p;
    if (detached) {
        p.setStandardInputFile(QProcess::nullDevice());
        p.setStandardOutputFile(QProcess::nullDevice());
        p.setStandardErrorFile(QProcess::nullDevice());
    }
    p.start(program, args);
    if (!p.waitForFinished(120000)) {
        std::fprintf(stderr, "console: %s %s did not end\n", qPrintable(program),
                     qPrintable(args.join(u' ')));
        p.kill();
        p.waitForFinished();
    }
    return detached ? QByteArray() : p.readAllStandardOutput();
}

// tmux: a session started with the interpreter, the command typed (with a signal behind it, so that
// nobody has to poll while seq runs), until the pane shows the last line.
struct Tmux {
    QString program, folder, config;
    QString socket;
    int runs = 0;
    QStringList base() const { return {QStringLiteral("-S"), socket, QStringLiteral("-f"), config}; }
    QByteArray call(const QStringList& args, bool detached = false) const {
        return run(program, base() + args, detached);
    }

    double once(bool& ok) {
        // A server of its own each run: a server still ending from the last run is never reached.
        socket = folder + QStringLiteral("/tmux%1.sock").arg(++runs);
        QElapsedTimer t;
        t.start();
        call({"new-session", "-d", "-x", "80", "-y", "24", "-s", "b", kShell, "-i"}, true);
        call({"send-keys", "-t", "b",
              kCommand + QStringLiteral("; ") + program + QStringLiteral(" -S ") + socket +
                  QStringLiteral(" wait-for -S seqDone"),
              "Enter"});
        call({"wait-for", "seqDone"});
        bool shown = false;
        for (int i = 0; i < 1200 && !shown; ++i) {
            const QByteArray screen = call({"capture-pane", "-p", "-t", "b"});
            shown = screen.contains("\n1000000\n");
            if (!shown && i == 1199)
                std::fprintf(stderr, "tmux: the pane shows: %s\n", screen.constData());
        }
        const double s = t.nsecsElapsed() / 1e9;
        const QByteArray history = call({"capture-pane", "-p", "-S", "-", "-t", "b"});
        if (!shown)
            std::fprintf(stderr, "tmux: the pane never showed the last line\n");
        else if (!holdsOutput(QString::fromUtf8(history)))
            std::fprintf(stderr,
                         "tmux: the scroll-back of %lld lines lacks lines of the output; it begins: %s\n",
                         (long long)history.count('\n'), history.left(300).constData());
        ok = shown && holdsOutput(QString::fromUtf8(history)) && ok;
        call({"kill-server"});
        return s;
    }
};

// script(1): the command on a pseudo-terminal, its output into a file.
double scriptOnce(const QString& script, const QString& out, bool& ok) {
    QElapsedTimer t;
    t.start();
    const bool ran = bench::runTool(
        script,
        {"-q", "-c", kShell + QStringLiteral(" -c '") + kCommand + u'\'', QStringLiteral("/dev/null")}, {},
        out);
    const double s = t.nsecsElapsed() / 1e9;
    QFile f(out);
    ok = ran && f.open(QIODevice::ReadOnly) && holdsOutput(QString::fromUtf8(f.readAll())) && ok;
    return s;
}

} // namespace

int main(int argc, char** argv) {
    bench::useOffscreen();
    QApplication app(argc, argv);
    expectedOutput();
    QTemporaryDir dir;
    const QString tmux = QStandardPaths::findExecutable(QStringLiteral("tmux"));
    const QString script = QStandardPaths::findExecutable(QStringLiteral("script"));
    if (tmux.isEmpty() || script.isEmpty() || !dir.isValid()) {
        std::printf("bench console: skipped (tmux or script is not installed)\n");
        return 0;
    }
    Tmux peer{tmux, dir.path(), dir.filePath(QStringLiteral("tmux.conf")), QString(), 0};
    bench::writeBytes(peer.config, "set -g history-limit 1100000\nset -g status off\n");
    const QString scriptOut = dir.filePath(QStringLiteral("script.out"));

    // Rounds of the three sides, the first side changing each round.
    bool oursOk = true, tmuxOk = true, scriptOk = true;
    std::vector<double> a, b, c;
    for (int r = 0; r < 5; ++r) {
        for (int k = 0; k < 3; ++k) {
            switch ((r + k) % 3) {
            case 0:
                a.push_back(ours(oursOk));
                break;
            case 1:
                b.push_back(peer.once(tmuxOk));
                break;
            default:
                c.push_back(scriptOnce(script, scriptOut, scriptOk));
                break;
            }
        }
    }
    const QByteArray version = run(tmux, {QStringLiteral("-V")}).trimmed();
    if (!oursOk || !tmuxOk)
        bench::reportMismatch("console", oursOk   ? "tmux's scroll-back lacks lines of seq's output"
                                         : tmuxOk ? "our console lacks lines of seq's output"
                                                  : "both sides lack lines of seq's output");
    else
        bench::report("console", bench::median(a), bench::median(b),
                      (version + ": new session with /bin/sh -i, seq 1 1000000 typed, until the pane shows "
                                 "the last line; scroll-back of 1100000 lines; the 1000000 lines checked on "
                                 "both sides")
                          .constData());
    if (!oursOk || !scriptOk)
        bench::reportMismatch("console-ptyLimit", oursOk ? "script's file lacks lines of seq's output"
                                                         : "our console lacks lines of seq's output");
    else
        bench::report("console-ptyLimit", bench::median(a), bench::median(c),
                      "script -q -c 'seq 1 1000000': the output through a pseudo-terminal into a file, no "
                      "screen, the limit of the transport; the 1000000 lines checked on both sides");
    return 0;
}
