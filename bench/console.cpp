// The console window against the plainest way to show a program's output: `seq 1 1000000` typed into
// the console until its last line is shown, against the same command sent to the same interpreter
// through a bare QProcess whose output goes into a QPlainTextEdit. Median of 5 runs each, taken in
// turns; after every run the whole output, 1 to 1000000 line by line, is checked on each side.
#include "BenchCommon.h"
#include "platform/syn/ui/lvMemo.h"
#include "tools/ui/mdiconsole.h"

#include <QApplication>
#include <QPlainTextEdit>
#include <QProcess>
#include <QTextBlock>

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

bool oursOk = true, peerOk = true;

bool lastLineShown(TlvMemo* memo) {
    const int n = memo->lines();
    for (int i = std::max(0, n - 3); i < n; ++i)
        if (memo->text(i).trimmed() == QLatin1String("1000000"))
            return true;
    return false;
}

void ours() {
    auto* w = new TMDIConsoleChild(nullptr, kShell);
    w->show();
    w->SubmitInput(kCommand);
    if (!bench::waitFor([&] { return lastLineShown(w->getEditor()); }, 50))
        std::fprintf(stderr, "console: the last line never came\n");
    oursOk = holdsOutput(w->getEditor()->text()) && oursOk;
    delete w;
}

void peer() {
    QPlainTextEdit edit;
    edit.setReadOnly(true);
    edit.show();
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    QObject::connect(&p, &QProcess::readyReadStandardOutput, [&] {
        QTextCursor c(edit.document());
        c.movePosition(QTextCursor::End);
        c.insertText(QString::fromUtf8(p.readAllStandardOutput()));
    });
    p.start(kShell, {QStringLiteral("-i")});
    p.waitForStarted();
    p.write(kCommand.toUtf8() + '\n');
    const bool ok = bench::waitFor(
        [&] {
            for (QTextBlock b = edit.document()->lastBlock();
                 b.isValid() && b.blockNumber() + 3 > edit.document()->blockCount(); b = b.previous())
                if (b.text().trimmed() == QLatin1String("1000000"))
                    return true;
            return false;
        },
        50);
    if (!ok)
        std::fprintf(stderr, "peer: the last line never came\n");
    peerOk = holdsOutput(edit.toPlainText()) && peerOk;
    p.kill();
    p.waitForFinished();
}

} // namespace

int main(int argc, char** argv) {
    bench::useOffscreen();
    QApplication app(argc, argv);
    expectedOutput();
    const bench::TimedPair t = bench::interleaved(5, ours, peer);
    if (!oursOk || !peerOk)
        bench::reportMismatch("console", oursOk   ? "the peer's text lacks lines of seq's output"
                                         : peerOk ? "our console lacks lines of seq's output"
                                                  : "both sides lack lines of seq's output");
    else
        bench::report("console", t.ours, t.peer,
                      "seq 1 1000000 through a bare QProcess into a QPlainTextEdit; the 1000000 lines "
                      "checked on both sides");
    return 0;
}
