// Opening a document the way the user does: TMainForm::OpenAnyFile on a Windows-1252 page with
// <style>, <script> and PHP blocks (path check, window kind, open-file search, a new editor window in
// the MDI area, highlighter and parser by the file name, the file read, decoded and handed to the
// editor, the recent-file list) until the window has painted the file once, against a bare
// QsciScintilla that reads the same file, decodes it with Qt, takes the text with SCI_SETTEXT and
// paints once in a window of the same size (its destruction is not timed). Sizes 1, 10 and 50 MB;
// the sides take turns, median of 5 runs each after one untimed round.
#include "BenchCommon.h"
#include "BenchMainWindow.h"
#include "platform/syn/SynText.h"
#include "platform/syn/ui/lvMemo.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QStringDecoder>

#include <Qsci/qsciscintilla.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include <malloc.h>

namespace {

using bench::MainWindow;

} // namespace

int main(int argc, char** argv) {
    // "--write-page <MB> <path>": only writes the page of that size (bench/peer-editors.sh opens it).
    if (argc == 4 && std::strcmp(argv[1], "--write-page") == 0)
        return bench::writeBytes(QString::fromLocal8Bit(argv[3]),
                                 bench::makeMixedPage(qsizetype(std::atoi(argv[2])) * 1024 * 1024))
                   ? 0
                   : 1;
    if (!getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    MainWindow window;

    const int runs = 5;
    bench::PerMbReport perMb;
    for (int mb : {1, 10, 50}) {
        const QString path = window.path() + QStringLiteral("/page%1.php").arg(mb);
        const QByteArray ansi = bench::makeMixedPage(qsizetype(mb) * 1024 * 1024);
        if (!bench::writeBytes(path, ansi))
            return 1;
        const qsizetype utf8Size = SynText::ansiToEditorUtf8(ansi).size();

        std::vector<double> ours, peer;
        // The text each side holds after its untimed first round; the two must be the same bytes.
        QByteArray oursText, peerText;
        bool failed = false;
        auto runOurs = [&](bool timed) {
            QElapsedTimer t;
            t.start();
            const bool ok = MainForm->OpenAnyFile(path);
            TlvMemo* memo = MainForm->ActiveSynMemo();
            if (memo)
                memo->viewport()->repaint();
            const double s = t.nsecsElapsed() / 1e9;
            if (timed)
                ours.push_back(s);
            if (!ok || !memo || memo->utf8Text().size() != utf8Size)
                failed = true;
            else if (!timed)
                oursText = memo->utf8Text();
            MainWindow::closeAll();
        };
        auto runPeer = [&](bool timed) {
            QElapsedTimer t;
            t.start();
            QByteArray utf8;
            {
                QFile f(path);
                if (f.open(QIODevice::ReadOnly)) {
                    QStringDecoder cp1252("windows-1252");
                    utf8 = QString(cp1252.decode(f.readAll())).toUtf8();
                }
            }
            auto bare = std::make_unique<QsciScintilla>();
            bare->setUtf8(true);
            bare->setEolMode(QsciScintilla::EolWindows);
            bare->resize(1000, 700);
            bare->SendScintilla(QsciScintillaBase::SCI_SETTEXT, 0ul, utf8.constData());
            bare->show();
            bare->viewport()->repaint();
            if (timed)
                peer.push_back(t.nsecsElapsed() / 1e9);
            const long length = bare->SendScintilla(QsciScintillaBase::SCI_GETLENGTH);
            if (length < ansi.size())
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
        for (int r = 0; r < runs; ++r) {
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
            bench::reportMismatch(name.constData(), "a side did not hold the whole file after opening it");
        else if (QByteArray(oursText).replace("\r\n", "\n") != peerText.replace("\r\n", "\n"))
            bench::reportMismatch(name.constData(), "the two editors hold different texts");
        else
            perMb.print("openAnyFile", mb, bench::median(ours), bench::median(peer),
                        "bare QsciScintilla reading and decoding the same file, SCI_SETTEXT, first paint; "
                        "both editors' texts compared, line ends aside: ours makes every one CR LF");
    }
    return 0;
}
