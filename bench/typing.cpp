// Typing into large documents through real key events, each key followed by the event loop (painting
// and idle work included), against a bare QsciScintilla that holds the same text, colours it with the
// same lexer where ours has a highlighter, and gets the same keys:
//
//   typing50MB:     a 50 MB HTML page with <style>, <script> and PHP blocks, opened as the user opens it
//                   (TMainForm::OpenAnyFile: highlighter, CSS colouring, parser); the peer colours it
//                   with QsciLexerHTML. A jump to the middle of the document and 10 keys typed right
//                   after it, then the same at its end.
//   typingLongLine: the same kind of page as one line of 5 MB, opened without a highlighter as the
//                   program offers for such lines (the peer has none either); 3 keys in the middle,
//                   3 at the end.
//
// Timed is the CPU time of the process from the jump until the program is idle again after the keys:
// whatever an editor leaves for later (colouring the text the jump skipped, for instance) is counted,
// and so is what it does at once. Opening is not timed: both sides colour the whole page then (the
// peer at once, as real editors with this lexer do; Lorvin while idle, once the page is shown). Idle: a
// quarter of a second with at most 3 ms of CPU (longer than the editor's pause after a key). Both editors are
// shown in windows of the same size. The two sides take turns (3 runs each, the first side alternating; the
// bare peer pays seconds a key on the long line); each side's figure is the median run, printed as seconds
// per key.
//
// "bench_typing --write <case> <path>" only writes the case's file (bench/peer-typing.sh types into it).
#include "BenchCommon.h"
#include "BenchMainWindow.h"
#include "platform/syn/SynText.h"
#include "platform/syn/ui/lvMemo.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QKeyEvent>
#include <QMdiSubWindow>
#include <QTimer>

#include <Qsci/qscilexerhtml.h>
#include <Qsci/qsciscintilla.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <deque>
#include <memory>
#include <vector>

#include <malloc.h>

namespace {

using bench::MainWindow;

// CPU time of the whole process, every thread, in seconds.
double cpuNow() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

// Runs the event loop until the program is idle; returns the CPU time at the start of the quiet
// spell, or -1 when it never came (10 minutes).
double settle() {
    constexpr double kQuiet = 0.25, kQuietCpu = 0.003;
    struct Sample {
        double wall, cpu;
    };
    std::deque<Sample> samples;
    QElapsedTimer wall;
    wall.start();
    for (;;) {
        QEventLoop loop;
        QTimer::singleShot(10, &loop, &QEventLoop::quit);
        loop.exec();
        samples.push_back({wall.nsecsElapsed() / 1e9, cpuNow()});
        while (samples.size() > 2 && samples.back().wall - samples[1].wall >= kQuiet) {
            if (samples.back().cpu - samples.front().cpu <= kQuietCpu)
                break;
            samples.pop_front();
        }
        if (samples.back().wall - samples.front().wall >= kQuiet &&
            samples.back().cpu - samples.front().cpu <= kQuietCpu)
            return samples.front().cpu;
        if (samples.back().wall > 600)
            return -1;
    }
}

// One key as the keyboard sends it: press and release, then whatever the event loop has to do.
void typeKey(QWidget* w, char c) {
    const QString text(QChar::fromLatin1(c));
    QKeyEvent press(QEvent::KeyPress, Qt::Key_A + (c - 'a'), Qt::NoModifier, text);
    QApplication::sendEvent(w, &press);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_A + (c - 'a'), Qt::NoModifier, text);
    QApplication::sendEvent(w, &release);
    QCoreApplication::processEvents();
}

// Jumps to the middle of the text and types `keys` letters there, then the same at its end; returns
// CPU seconds per key from each jump until idle after its keys, or -1 when the editor never went idle.
double typeRun(QsciScintilla* e, int keys) {
    const long len = e->SendScintilla(QsciScintillaBase::SCI_GETLENGTH);
    double cpu = 0;
    for (const long pos : {len / 2, len}) {
        const double start = cpuNow();
        e->SendScintilla(QsciScintillaBase::SCI_GOTOPOS, static_cast<unsigned long>(pos));
        QCoreApplication::processEvents();
        for (int i = 0; i < keys; ++i)
            typeKey(e, char('a' + i % 26));
        const double end = settle();
        if (end < 0)
            return -1;
        cpu += end - start;
    }
    return cpu / (2 * keys);
}

struct TCase {
    const char* name;
    const char* fileName;
    QByteArray ansi;
    int keys;
    bool coloured; // ours opens it with a highlighter, the peer gets the same lexer
};

QByteArray caseText(const char* name) {
    if (std::strcmp(name, "typing50MB") == 0)
        return bench::makeMixedPage(50 * 1024 * 1024);
    if (std::strcmp(name, "typingLongLine") == 0) {
        QByteArray longLine = bench::makeMixedPage(5 * 1024 * 1024);
        return longLine.replace("\r\n", " ").replace('\n', ' ');
    }
    return {};
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::strcmp(argv[1], "--write") == 0) {
        const QByteArray text = caseText(argv[2]);
        return !text.isEmpty() && bench::writeBytes(QString::fromLocal8Bit(argv[3]), text) ? 0 : 1;
    }
    if (!getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    MainWindow window;

    std::vector<TCase> cases = {{"typing50MB", "page50.php", {}, 10, true},
                                {"typingLongLine", "line5.html", {}, 3, false}};
    const int runs = 3;
    for (TCase& c : cases) {
        // Names on the command line choose cases.
        if (argc > 1 && !QCoreApplication::arguments().contains(QString::fromLatin1(c.name)))
            continue;
        c.ansi = caseText(c.name);
        const QString path = window.path() + u'/' + QString::fromLatin1(c.fileName);
        if (!bench::writeBytes(path, c.ansi))
            return 1;
        const QByteArray utf8 = SynText::ansiToEditorUtf8(c.ansi);
        std::vector<double> ours, peer;
        // Both sides get the same keys at the same places: after each run their texts must be the
        // same bytes (the first run's are kept for that).
        QByteArray oursText, peerText;
        bool failed = false;
        auto runOurs = [&] {
            if (!MainForm->OpenAnyFile(path) || !MainForm->ActiveSynMemo()) {
                failed = true;
                return;
            }
            TlvMemo* memo = MainForm->ActiveSynMemo();
            if ((memo->highlighter() != nullptr) != c.coloured)
                failed = true;
            // Opening is done: what it started in the background is not typing.
            settle();
            const long before = memo->SendScintilla(QsciScintillaBase::SCI_GETLENGTH);
            const double s = typeRun(memo, c.keys);
            if (s < 0)
                failed = true;
            else
                ours.push_back(s);
            const QByteArray text = memo->utf8Text();
            if (text.size() != before + 2 * c.keys || (!oursText.isEmpty() && text != oursText))
                failed = true;
            else
                oursText = text;
            MainWindow::closeAll();
        };
        auto runPeer = [&] {
            auto bare = std::make_unique<QsciScintilla>();
            bare->setUtf8(true);
            bare->setEolMode(QsciScintilla::EolWindows);
            if (c.coloured)
                bare->setLexer(new QsciLexerHTML(bare.get()));
            bare->resize(1000, 700);
            bare->SendScintilla(QsciScintillaBase::SCI_SETTEXT, 0ul, utf8.constData());
            // Opened as an editor opens a page: the whole text coloured, as Lorvin colours it while
            // idle after opening. Opening is not timed on either side.
            if (c.coloured)
                bare->SendScintilla(QsciScintillaBase::SCI_COLOURISE, 0ul, -1L);
            bare->show();
            bare->setFocus();
            settle();
            const double s = typeRun(bare.get(), c.keys);
            if (s < 0)
                failed = true;
            else
                peer.push_back(s);
            const long length = bare->SendScintilla(QsciScintillaBase::SCI_GETLENGTH);
            const QByteArray text(reinterpret_cast<const char*>(
                                      bare->SendScintilla(QsciScintillaBase::SCI_GETCHARACTERPOINTER)),
                                  length);
            if (length != utf8.size() + 2 * c.keys || (!peerText.isEmpty() && text != peerText))
                failed = true;
            else
                peerText = text;
            bare.reset();
            malloc_trim(0);
        };
        for (int r = 0; r < runs; ++r) {
            if (r % 2 == 0) {
                runOurs();
                runPeer();
            } else {
                runPeer();
                runOurs();
            }
        }
        if (ours.empty() || peer.empty())
            continue;
        if (failed || oursText != peerText) {
            bench::reportMismatch(c.name, failed
                                              ? "a side lost a key, did not open the text as expected "
                                                "or never went idle"
                                              : "the two editors hold different texts after the same keys");
            continue;
        }
        const double o = bench::median(ours), p = bench::median(peer);
        std::printf("bench %s: ours=%.4f peer=%.4f ratio=%.2f (bare QsciScintilla with the same text%s and "
                    "keys, both texts compared after them; CPU seconds per key from a jump until idle after "
                    "%d keys typed right after it, deferred colouring included, in the middle and at the "
                    "end; the page coloured on opening on both sides) per key: ours %.1f ms, peer %.1f ms\n",
                    c.name, o, p, p > 0 ? o / p : 0.0, c.coloured ? ", QsciLexerHTML" : "", c.keys, o * 1000,
                    p * 1000);
        std::fflush(stdout);
    }
    return 0;
}
