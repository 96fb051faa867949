// Opening large documents: a TlvMemo loading a Windows-1252 HTML file from disk (read, decode, line
// breaks to CR LF, hand to the editor) against a bare QsciScintilla that is given the already
// converted UTF-8 text with SCI_SETTEXT. Sizes 1, 10 and 50 MB; median of 25 (1 MB) or 6 runs of each
// side after one untimed round. The last column compares the time per MB with the 1 MB case, for both.
#include "BenchCommon.h"
#include "platform/syn/SynText.h"
#include "platform/syn/ui/lvMemo.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <Qsci/qsciscintilla.h>

#include <cstdio>
#include <cstdlib>
#include <malloc.h>
#include <vector>

int main(int argc, char** argv) {
    bench::useOffscreen();
    QApplication app(argc, argv);
    QTemporaryDir dir;
    bench::PerMbReport perMb;
    for (int mb : {1, 10, 50}) {
        const QString path = dir.path() + QStringLiteral("/page%1.html").arg(mb);
        const QByteArray ansi = bench::writeHtmlFile(path, mb);
        if (ansi.isEmpty())
            return 1;
        const QByteArray utf8 = SynText::ansiToEditorUtf8(ansi);

        // Each timed side starts with the allocator's free memory handed back to the system, so
        // neither profits from pages the other side has just touched and freed.
        auto runOurs = [&] {
            TlvMemo memo;
            malloc_trim(0);
            QElapsedTimer t;
            t.start();
            memo.loadFromFile(path);
            const double secs = t.nsecsElapsed() / 1e9;
            if (memo.utf8Text().size() != utf8.size())
                std::fprintf(stderr, "openLarge: loaded text differs in size\n");
            return secs;
        };
        auto runPeer = [&] {
            QsciScintilla bare;
            bare.setUtf8(true);
            bare.setEolMode(QsciScintilla::EolWindows);
            malloc_trim(0);
            QElapsedTimer t;
            t.start();
            bare.SendScintilla(QsciScintillaBase::SCI_SETTEXT, 0ul, utf8.constData());
            return t.nsecsElapsed() / 1e9;
        };
        // One untimed round first (the first editor of a process sets up fonts and caches); then the
        // two sides take turns going first, so neither always finds the memory the other just freed.
        runOurs();
        runPeer();
        // Small files take milliseconds: more runs keep the median steady.
        const bench::TimedPair t = bench::alternating(mb == 1 ? 25 : 6, runOurs, runPeer);
        perMb.print("openLarge", mb, t.ours, t.peer,
                    "bare QsciScintilla, SCI_SETTEXT of the converted UTF-8 text");
    }
    return 0;
}
