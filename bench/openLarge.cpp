// Opening large documents: a TlvMemo loading a Windows-1252 HTML file from disk (read, decode, line
// breaks to CR LF, hand to the editor) against a bare QsciScintilla that is given the already
// converted UTF-8 text with SCI_SETTEXT. Sizes 1, 10 and 50 MB; median of 25 (1 MB) or 6 runs of each
// side after one untimed round. The last column compares the time per MB with the 1 MB case, for both.
#include "platform/syn/SynText.h"
#include "qfUnits/ui/lvMemo.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <Qsci/qsciscintilla.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <malloc.h>
#include <random>
#include <vector>

namespace {

// Deterministic HTML with German text, a few Windows-1252 characters (0x80 euro, 0xE4, 0xFC) and
// mostly CR LF line ends, with some LF-only lines as files edited elsewhere have them.
QByteArray makeHtml(qsizetype size) {
    std::mt19937 rng(4711);
    static const char* words[] = {"Lorem",
                                  "ipsum",
                                  "Stra\xDF"
                                  "e",
                                  "M\xFCller",
                                  "Pr\xE4"
                                  "sentation",
                                  "\x80"
                                  "19,99",
                                  "web",
                                  "Seite",
                                  "Inhalt",
                                  "<b>fett</b>",
                                  "&amp;",
                                  "Men\xFC"};
    QByteArray out;
    out.reserve(size + 256);
    out += "<!DOCTYPE html>\r\n<html>\r\n<head><title>Test</title></head>\r\n<body>\r\n";
    int line = 0;
    while (out.size() < size) {
        out += "  <div class=\"row\" id=\"r";
        out += QByteArray::number(line);
        out += "\"><p>";
        const int n = 4 + static_cast<int>(rng() % 12);
        for (int i = 0; i < n; ++i) {
            out += words[rng() % (sizeof words / sizeof *words)];
            out += ' ';
        }
        out += "</p></div>";
        out += (++line % 17 == 0) ? "\n" : "\r\n";
    }
    out += "</body>\r\n</html>\r\n";
    return out;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main(int argc, char** argv) {
    if (!getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    QTemporaryDir dir;
    double perMbFirst = 0, peerPerMbFirst = 0;
    for (int mb : {1, 10, 50}) {
        const QString path = dir.path() + QStringLiteral("/page%1.html").arg(mb);
        const QByteArray ansi = makeHtml(qsizetype(mb) * 1024 * 1024);
        {
            QFile f(path);
            if (!f.open(QIODevice::WriteOnly) || f.write(ansi) != ansi.size())
                return 1;
        }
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
        std::vector<double> ours, peer;
        // One untimed round first (the first editor of a process sets up fonts and caches); then the
        // two sides take turns going first, so neither always finds the memory the other just freed.
        runOurs();
        runPeer();
        // Small files take milliseconds: more runs keep the median steady.
        const int runs = mb == 1 ? 25 : 6;
        for (int r = 0; r < runs; ++r) {
            if (r % 2 == 0) {
                ours.push_back(runOurs());
                peer.push_back(runPeer());
            } else {
                peer.push_back(runPeer());
                ours.push_back(runOurs());
            }
        }
        const double o = median(ours), p = median(peer);
        if (mb == 1) {
            perMbFirst = o;
            peerPerMbFirst = p;
        }
        std::printf(
            "bench openLarge-%dMB: ours=%.4f peer=%.4f ratio=%.2f (bare QsciScintilla, SCI_SETTEXT of the "
            "converted UTF-8 text) time per MB vs 1 MB: ours %.2fx, peer %.2fx\n",
            mb, o, p, o / p, (o / mb) / perMbFirst, (p / mb) / peerPerMbFirst);
        std::fflush(stdout);
    }
    return 0;
}
