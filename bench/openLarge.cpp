// Opening large documents: a TlvMemo loading a Windows-1252 HTML file from disk (read, decode, line
// breaks to CR LF, hand to the editor) against a bare QsciScintilla that is given the already
// converted UTF-8 text with SCI_SETTEXT. Sizes 1, 10 and 50 MB; median of 25 (1 MB) or 6 runs of each
// side after one untimed round, each run loading as many editors as keep it at 0.1 s or more. Both
// editors' text must be what iconv makes of the file. The last column compares the time per MB with the
// 1 MB case, for both.
#include "BenchCommon.h"
#include "platform/syn/SynText.h"
#include "platform/syn/ui/lvMemo.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <Qsci/qsciscintilla.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <malloc.h>
#include <memory>
#include <vector>

namespace {

// The editor's text of the file as an independent tool makes it: iconv's Windows-1252 to UTF-8, every
// line break then written as CR LF. Empty where iconv is missing or fails.
QByteArray expectedText(const QString& path) {
    QByteArray utf8;
    if (!bench::runTool(QStringLiteral("iconv"), {"-f", "CP1252", "-t", "UTF-8", path}, {}, {}, &utf8))
        return {};
    utf8.replace("\r\n", "\n");
    utf8.replace('\r', '\n');
    utf8.replace("\n", "\r\n");
    return utf8;
}

QByteArray textOf(QsciScintillaBase& editor) {
    const long len = editor.SendScintilla(QsciScintillaBase::SCI_GETLENGTH);
    const auto* p =
        reinterpret_cast<const char*>(editor.SendScintilla(QsciScintillaBase::SCI_GETCHARACTERPOINTER));
    return p ? QByteArray(p, len) : QByteArray();
}

} // namespace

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
        const QByteArray expected = expectedText(path);
        bool oursSame = true, peerSame = true;

        // Each timed side loads `loads` editors made before the clock starts, beginning with the
        // allocator's free memory handed back to the system, so neither profits from pages the other
        // side has just touched and freed. Each side's text is checked after its run.
        int loads = 1;
        auto runOurs = [&] {
            std::vector<std::unique_ptr<TlvMemo>> memos;
            for (int i = 0; i < loads; ++i)
                memos.push_back(std::make_unique<TlvMemo>());
            malloc_trim(0);
            QElapsedTimer t;
            t.start();
            for (auto& memo : memos)
                memo->loadFromFile(path);
            const double secs = t.nsecsElapsed() / 1e9;
            for (auto& memo : memos)
                oursSame = oursSame && memo->utf8Text() == expected;
            return secs;
        };
        auto runPeer = [&] {
            std::vector<std::unique_ptr<QsciScintilla>> bares;
            for (int i = 0; i < loads; ++i) {
                bares.push_back(std::make_unique<QsciScintilla>());
                bares.back()->setUtf8(true);
                bares.back()->setEolMode(QsciScintilla::EolWindows);
            }
            malloc_trim(0);
            QElapsedTimer t;
            t.start();
            for (auto& bare : bares)
                bare->SendScintilla(QsciScintillaBase::SCI_SETTEXT, 0ul, utf8.constData());
            const double secs = t.nsecsElapsed() / 1e9;
            for (auto& bare : bares)
                peerSame = peerSame && textOf(*bare) == expected;
            return secs;
        };
        // Untimed rounds first (the first editor of a process sets up fonts and caches), which also
        // tell how many loads keep the faster side's timed run at 0.1 s or more; then the two sides
        // take turns going first, so neither always finds the memory the other just freed.
        runOurs();
        runPeer();
        const double fastest = std::min(std::min(runOurs(), runPeer()), std::min(runOurs(), runPeer()));
        loads = std::max(1, int(std::ceil(0.25 / std::max(fastest, 1e-6))));
        // Small files take milliseconds: more runs keep the median steady.
        const bench::TimedPair t = bench::alternating(mb == 1 ? 25 : 6, runOurs, runPeer);
        if (expected.isEmpty() || !oursSame || !peerSame) {
            const QByteArray name = "openLarge-" + QByteArray::number(mb) + "MB";
            bench::reportMismatch(name.constData(), expected.isEmpty() ? "iconv gave no text"
                                                    : !oursSame
                                                        ? "our editor's text differs from iconv's"
                                                        : "the bare editor's text differs from iconv's");
            continue;
        }
        perMb.print(
            "openLarge", mb, t.ours / loads, t.peer / loads,
            QStringLiteral("bare QsciScintilla, SCI_SETTEXT of the converted UTF-8 text; time per load, "
                           "%1 loads a timed run; both editors' text checked against iconv's conversion")
                .arg(loads)
                .toUtf8()
                .constData());
    }
    return 0;
}
