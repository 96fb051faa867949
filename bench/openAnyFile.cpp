// Opening a document the way the user does: TMainForm::OpenAnyFile on a Windows-1252 page with
// <style>, <script> and PHP blocks (path check, window kind, open-file search, a new editor window in
// the MDI area, highlighter and parser by the file name, the file read, decoded and handed to the
// editor, the recent-file list) until the window has painted the file once, against a bare
// QsciScintilla loaded the fastest way it can be: the file read in one piece, converted to UTF-8 by
// iconv(3) in one call, the editor's buffer allocated once, undo collection and change notifications
// off while the bytes go in with SCI_APPENDTEXT, then shown and painted once at the size of our editor
// (its destruction is not timed). As our editor opens inside a main window that is on screen already,
// the bare one is made inside a window of its own that is on screen before the clock starts: a new
// top-level window is drawn only once the window system has shown it, so a paint asked for at once
// would do nothing. Both sides must have painted their editor within the timed part. Sizes 1, 10 and
// 50 MB; the sides take turns, median of 21 (1 MB) or 5 runs each after one untimed round. Arguments
// (sizes in MB) narrow a run.
#include "BenchCommon.h"
#include "BenchMainWindow.h"
#include "platform/syn/SynText.h"
#include "platform/syn/ui/lvMemo.h"

#include <QApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QStringDecoder>
#include <QWindow>

#include <Qsci/qsciscintilla.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include <iconv.h>
#include <malloc.h>

namespace {

using bench::MainWindow;

// Counts the paint events a widget receives.
class PaintCounter : public QObject {
public:
    int count = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (e->type() == QEvent::Paint)
            ++count;
        return QObject::eventFilter(watched, e);
    }
};

// Windows-1252 -> UTF-8 through iconv in one call, as a C program that opens a file converts it.
// Empty where iconv fails (the comparison of the texts then reports it).
QByteArray iconvToUtf8(const QByteArray& ansi) {
    iconv_t cd = iconv_open("UTF-8", "CP1252");
    if (cd == iconv_t(-1))
        return {};
    QByteArray out(ansi.size() * 3 + 4, Qt::Uninitialized);
    char* in = const_cast<char*>(ansi.constData());
    size_t inLeft = size_t(ansi.size());
    char* to = out.data();
    size_t outLeft = size_t(out.size());
    const size_t r = iconv(cd, &in, &inLeft, &to, &outLeft);
    iconv_close(cd);
    if (r == size_t(-1) || inLeft != 0)
        return {};
    out.truncate(out.size() - qsizetype(outLeft));
    return out;
}

} // namespace

int main(int argc, char** argv) {
    // "--write-page <MB> <path>": only writes the page of that size (bench/peer-editors.sh opens it);
    // "--write-line <MB> <path>" a minified script of that size, all on one line.
    if (argc == 4 && std::strcmp(argv[1], "--write-page") == 0)
        return bench::writeBytes(QString::fromLocal8Bit(argv[3]),
                                 bench::makeMixedPage(qsizetype(std::atoi(argv[2])) * 1024 * 1024))
                   ? 0
                   : 1;
    if (argc == 4 && std::strcmp(argv[1], "--write-line") == 0)
        return bench::writeBytes(QString::fromLocal8Bit(argv[3]),
                                 bench::makeMinifiedScript(qsizetype(std::atoi(argv[2])) * 1024 * 1024))
                   ? 0
                   : 1;
    if (!getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    MainWindow window;
    // The window the bare editor is made in, on screen before any run (as our main window is).
    QWidget peerFrame;
    peerFrame.resize(1000, 700);
    peerFrame.show();
    for (int i = 0; i < 500 && !(peerFrame.windowHandle() && peerFrame.windowHandle()->isExposed()); ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    QCoreApplication::processEvents();

    // Small files take milliseconds: more runs keep the median steady.
    const auto runsFor = [](int mb) { return mb == 1 ? 21 : 5; };
    bench::PerMbReport perMb;
    // Sizes in MB as arguments narrow a run (the first must be 1 for the per-MB column).
    std::vector<int> sizes;
    for (int i = 1; i < argc; ++i)
        if (std::atoi(argv[i]) > 0)
            sizes.push_back(std::atoi(argv[i]));
    if (sizes.empty())
        sizes = {1, 10, 50};
    for (int mb : sizes) {
        const QString path = window.path() + QStringLiteral("/page%1.php").arg(mb);
        const QByteArray ansi = bench::makeMixedPage(qsizetype(mb) * 1024 * 1024);
        if (!bench::writeBytes(path, ansi))
            return 1;
        {
            // A file is opened some time after it was written: one changed within the last two
            // seconds is also hashed on opening, so that a change within the same second shows
            // when it is saved. The page's time stamp is set back to keep that case out.
            QFile f(path);
            const QDateTime before = QDateTime::currentDateTime().addSecs(-60);
            if (!f.open(QIODevice::ReadWrite) || !f.setFileTime(before, QFileDevice::FileModificationTime))
                return 1;
        }
        const qsizetype utf8Size = SynText::ansiToEditorUtf8(ansi).size();

        std::vector<double> ours, peer;
        // The text each side holds after its untimed first round; the two must be the same bytes.
        QByteArray oursText, peerText;
        bool failed = false;
        // The peer's window gets the size our editor had on its first round.
        QSize editorSize(685, 480);
        auto runOurs = [&](bool timed) {
            QElapsedTimer t;
            t.start();
            const bool ok = MainForm->OpenAnyFile(path);
            TlvMemo* memo = MainForm->ActiveSynMemo();
            PaintCounter painted;
            if (memo) {
                memo->viewport()->installEventFilter(&painted);
                memo->viewport()->repaint();
            }
            const double s = t.nsecsElapsed() / 1e9;
            if (timed)
                ours.push_back(s);
            if (memo)
                memo->viewport()->removeEventFilter(&painted);
            if (!ok || !memo || painted.count == 0 || memo->utf8Text().size() != utf8Size) {
                failed = true;
            } else if (!timed) {
                oursText = memo->utf8Text();
                editorSize = memo->size();
            }
            MainWindow::closeAll();
        };
        auto runPeer = [&](bool timed) {
            QElapsedTimer t;
            t.start();
            QByteArray utf8;
            {
                QFile f(path);
                if (f.open(QIODevice::ReadOnly))
                    utf8 = iconvToUtf8(f.readAll());
            }
            auto bare = std::make_unique<QsciScintilla>(&peerFrame);
            bare->setUtf8(true);
            bare->resize(editorSize);
            bare->SendScintilla(QsciScintillaBase::SCI_SETUNDOCOLLECTION, 0ul);
            const long mask = bare->SendScintilla(QsciScintillaBase::SCI_GETMODEVENTMASK);
            bare->SendScintilla(QsciScintillaBase::SCI_SETMODEVENTMASK, 0ul);
            bare->SendScintilla(QsciScintillaBase::SCI_ALLOCATE, static_cast<unsigned long>(utf8.size() + 1));
            bare->SendScintilla(QsciScintillaBase::SCI_APPENDTEXT, static_cast<uintptr_t>(utf8.size()),
                                utf8.constData());
            bare->SendScintilla(QsciScintillaBase::SCI_SETMODEVENTMASK, static_cast<unsigned long>(mask));
            bare->SendScintilla(QsciScintillaBase::SCI_SETUNDOCOLLECTION, 1ul);
            bare->SendScintilla(QsciScintillaBase::SCI_SETSAVEPOINT);
            PaintCounter painted;
            bare->viewport()->installEventFilter(&painted);
            bare->show();
            bare->viewport()->repaint();
            if (timed)
                peer.push_back(t.nsecsElapsed() / 1e9);
            bare->viewport()->removeEventFilter(&painted);
            const long length = bare->SendScintilla(QsciScintillaBase::SCI_GETLENGTH);
            if (length < ansi.size() || painted.count == 0)
                failed = true;
            else if (!timed)
                peerText = QByteArray(reinterpret_cast<const char*>(
                                          bare->SendScintilla(QsciScintillaBase::SCI_GETCHARACTERPOINTER)),
                                      length);
            bare.reset();
            malloc_trim(0);
        };
        runOurs(false);
        runPeer(false);
        for (int r = 0; r < runsFor(mb); ++r) {
            if (r % 2 == 0) {
                runOurs(true);
                runPeer(true);
            } else {
                runPeer(true);
                runOurs(true);
            }
        }
        const QByteArray name = "openAnyFile-" + QByteArray::number(mb) + "MB";
        if (failed)
            bench::reportMismatch(name.constData(),
                                  "a side did not hold the whole file after opening it or did not paint it");
        else if (QByteArray(oursText).replace("\r\n", "\n") != peerText.replace("\r\n", "\n"))
            bench::reportMismatch(name.constData(), "the two editors hold different texts");
        else
            perMb.print("openAnyFile", mb, bench::median(ours), bench::median(peer),
                        "bare QsciScintilla: file read whole, iconv to UTF-8, undo and notifications off, "
                        "SCI_APPENDTEXT into a buffer allocated once, first paint at our editor's size in a "
                        "window on screen; both editors' texts compared, line ends aside: ours makes every "
                        "one CR LF; both painted");
    }
    return 0;
}
