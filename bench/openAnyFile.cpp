// Opening a document the way the user does: TMainForm::OpenAnyFile on a Windows-1252 HTML file (path
// check, window kind, open-file search, a new editor window in the MDI area, the file read, decoded
// and handed to the editor, the recent-file list) against a bare QsciScintilla that is made and given
// the already converted UTF-8 text with SCI_SETTEXT (its destruction is not timed). Sizes 1, 10 and
// 50 MB; median of 3 runs each after one untimed round.
#include "mainwindow/AppGlobals.h"
#include "mainwindow/Messages.h"
#include "mainwindow/ui/DMLorvin.h"
#include "mainwindow/ui/MainForm.h"
#include "platform/syn/SynText.h"
#include "qfUnits/IniStreams.h"
#include "qfUnits/ui/lvMemo.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTemporaryDir>

#include <Qsci/qsciscintilla.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <vector>

#include <malloc.h>

namespace {

// Deterministic HTML with German text, Windows-1252 characters (0x80 euro, 0xE4, 0xFC, 0xDF) and
// mostly CR LF line ends, with some LF-only lines as files edited elsewhere have them.
QByteArray makeHtml(qsizetype size) {
    std::mt19937 rng(4711);
    static const char* const words[] = {"Lorem",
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

void closeAll() {
    for (QMdiSubWindow* w : MainForm->DocumentWindows())
        delete w;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
    malloc_trim(0);
}

} // namespace

int main(int argc, char** argv) {
    if (!getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    QTemporaryDir dir;
    AppDir = QDir::cleanPath(QCoreApplication::applicationDirPath() + "/../Lorvin");
    DataDir = dir.path() + "/data";
    QDir().mkpath(DataDir);
    SettingsStore = std::make_unique<TIniStream>();
    LanguageStore = std::make_unique<TIniStream>();
    SetMessageBoxProvider(
        [](const QString&, const QString&, unsigned flags) { return DefaultMessageBoxAnswer(flags); });
    DMLorvin = new TDMLorvin;
    MainForm = new TMainForm;
    MainForm->resize(1000, 700);
    MainForm->show();
    QCoreApplication::processEvents();

    const int runs = 3;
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

        std::vector<double> ours, peer;
        for (int r = -1; r < runs; ++r) {
            {
                QElapsedTimer t;
                t.start();
                const bool ok = MainForm->OpenAnyFile(path);
                const double s = t.nsecsElapsed() / 1e9;
                if (r >= 0)
                    ours.push_back(s);
                if (!ok || !MainForm->ActiveSynMemo() ||
                    MainForm->ActiveSynMemo()->utf8Text().size() != utf8.size())
                    std::fprintf(stderr, "openAnyFile: the document did not open as expected\n");
                closeAll();
            }
            {
                // Both sides make their editor: opening a document means a new editor holding its text.
                QElapsedTimer t;
                t.start();
                auto bare = std::make_unique<QsciScintilla>();
                bare->setUtf8(true);
                bare->setEolMode(QsciScintilla::EolWindows);
                bare->SendScintilla(QsciScintillaBase::SCI_SETTEXT, 0ul, utf8.constData());
                if (r >= 0)
                    peer.push_back(t.nsecsElapsed() / 1e9);
            }
            malloc_trim(0);
        }
        const double o = median(ours), p = median(peer);
        if (mb == 1) {
            perMbFirst = o;
            peerPerMbFirst = p;
        }
        std::printf(
            "bench openAnyFile-%dMB: ours=%.4f peer=%.4f ratio=%.2f (bare QsciScintilla, SCI_SETTEXT of the "
            "converted UTF-8 text, editor made) time per MB vs 1 MB: ours %.2fx, peer %.2fx\n",
            mb, o, p, o / p, (o / mb) / perMbFirst, (p / mb) / peerPerMbFirst);
        std::fflush(stdout);
    }
    delete MainForm.data();
    delete DMLorvin.data();
    return 0;
}
