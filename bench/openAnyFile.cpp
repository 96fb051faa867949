// Opening a document the way the user does: TMainForm::OpenAnyFile on a Windows-1252 HTML file (path
// check, window kind, open-file search, a new editor window in the MDI area, the file read, decoded
// and handed to the editor, the recent-file list) against a bare QsciScintilla that is made and given
// the already converted UTF-8 text with SCI_SETTEXT (its destruction is not timed). Sizes 1, 10 and
// 50 MB; median of 3 runs each after one untimed round.
#include "BenchCommon.h"
#include "mainwindow/AppGlobals.h"
#include "mainwindow/Messages.h"
#include "mainwindow/ui/DMLorvin.h"
#include "mainwindow/ui/MainForm.h"
#include "platform/syn/SynText.h"
#include "qfUnits/IniStreams.h"
#include "platform/syn/ui/lvMemo.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTemporaryDir>

#include <Qsci/qsciscintilla.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include <malloc.h>

namespace {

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
    bench::PerMbReport perMb;
    for (int mb : {1, 10, 50}) {
        const QString path = dir.path() + QStringLiteral("/page%1.html").arg(mb);
        const QByteArray ansi = bench::writeHtmlFile(path, mb);
        if (ansi.isEmpty())
            return 1;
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
        perMb.print("openAnyFile", mb, bench::median(ours), bench::median(peer),
                    "bare QsciScintilla, SCI_SETTEXT of the converted UTF-8 text, editor made");
    }
    delete MainForm.data();
    delete DMLorvin.data();
    return 0;
}
