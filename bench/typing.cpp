// Typing into large documents through real key events, each key followed by the event loop (painting
// and idle work included), against a bare QsciScintilla that holds the same text and gets the same keys:
//
//   typing50MB:     a 50 MB HTML page with <style>, <script> and PHP blocks, opened as the user opens it
//                   (TMainForm::OpenAnyFile: highlighter, CSS colouring, parser); 10 keys in the middle
//                   of the document and 10 at its end.
//   typingLongLine: the same kind of page as one line of 5 MB; 3 keys in the middle, 3 at the end.
//
// Only the keys are timed. Both editors are shown in windows of the same size. The two sides take turns (5
// runs each, the first side alternating); each side's figure is the median run, printed as seconds per key.
#include "BenchCommon.h"
#include "BenchMainWindow.h"
#include "platform/syn/SynText.h"
#include "platform/syn/ui/lvMemo.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QMdiSubWindow>

#include <Qsci/qsciscintilla.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include <malloc.h>

namespace {

using bench::MainWindow;

// One key as the keyboard sends it: press and release, then whatever the event loop has to do.
void typeKey(QWidget* w, char c) {
    const QString text(QChar::fromLatin1(c));
    QKeyEvent press(QEvent::KeyPress, Qt::Key_A + (c - 'a'), Qt::NoModifier, text);
    QApplication::sendEvent(w, &press);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_A + (c - 'a'), Qt::NoModifier, text);
    QApplication::sendEvent(w, &release);
    QCoreApplication::processEvents();
}

// Types `keys` letters at the middle of the text and as many at its end; returns seconds per key.
// Only the keys are timed, not the moves of the caret between the two places.
double typeRun(QsciScintilla* e, int keys) {
    const long len = e->SendScintilla(QsciScintillaBase::SCI_GETLENGTH);
    qint64 ns = 0;
    for (const long pos : {len / 2, len}) {
        e->SendScintilla(QsciScintillaBase::SCI_GOTOPOS, static_cast<unsigned long>(pos));
        QCoreApplication::processEvents();
        QElapsedTimer t;
        t.start();
        for (int i = 0; i < keys; ++i)
            typeKey(e, char('a' + i % 26));
        ns += t.nsecsElapsed();
    }
    return ns / 1e9 / (2 * keys);
}

struct TCase {
    const char* name;
    const char* fileName;
    QByteArray ansi;
    int keys;
};

} // namespace

int main(int argc, char** argv) {
    if (!getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    MainWindow window;

    QByteArray longLine = bench::makeMixedPage(5 * 1024 * 1024);
    longLine.replace("\r\n", " ").replace('\n', ' ');
    std::vector<TCase> cases = {{"typing50MB", "page50.php", bench::makeMixedPage(50 * 1024 * 1024), 10},
                                {"typingLongLine", "line5.html", longLine, 3}};
    const int runs = 5;
    for (const TCase& c : cases) {
        // Names on the command line choose cases.
        if (argc > 1 && !QCoreApplication::arguments().contains(QString::fromLatin1(c.name)))
            continue;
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
            QCoreApplication::processEvents();
            const long before = memo->SendScintilla(QsciScintillaBase::SCI_GETLENGTH);
            ours.push_back(typeRun(memo, c.keys));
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
            bare->resize(1000, 700);
            bare->SendScintilla(QsciScintillaBase::SCI_SETTEXT, 0ul, utf8.constData());
            bare->show();
            bare->setFocus();
            QCoreApplication::processEvents();
            peer.push_back(typeRun(bare.get(), c.keys));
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
                                              ? "a side lost a key or did not open the text"
                                              : "the two editors hold different texts after the same keys");
            continue;
        }
        const double o = bench::median(ours), p = bench::median(peer);
        std::printf("bench %s: ours=%.4f peer=%.4f ratio=%.2f (bare QsciScintilla with the same text and "
                    "keys, both texts compared after them; seconds per key, %d keys mid-document and %d at "
                    "the end) per key: ours %.1f ms, "
                    "peer %.1f ms\n",
                    c.name, o, p, p > 0 ? o / p : 0.0, c.keys, c.keys, o * 1000, p * 1000);
        std::fflush(stdout);
    }
    return 0;
}
