// The browser preview: a PHP run through the runner program against the php command line on the
// same script (outputs compared), and a 10 MB HTML page shown by the preview's browser set-up against
// a bare QWebEngineView loading the same file, each until loadFinished. Median of 5 interleaved runs
// of each side after one untimed round.
#include "BenchCommon.h"
#include "mainwindow/ui/MainFormPreview.h"
#include "platform/php/PhpRunner.h"
#include "qfUnits/AppGlobals.h"

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <QWebEngineView>

#include <unistd.h>

namespace {

double loadTime(QWebEngineView& view, const QUrl& url) {
    QEventLoop loop;
    bool ok = false;
    auto c = QObject::connect(&view, &QWebEngineView::loadFinished, &loop, [&](bool success) {
        ok = success;
        loop.quit();
    });
    QTimer::singleShot(120000, &loop, &QEventLoop::quit);
    QElapsedTimer t;
    t.start();
    view.load(url);
    loop.exec();
    const double s = t.nsecsElapsed() / 1e9;
    QObject::disconnect(c);
    return ok ? s : -1;
}

} // namespace

int main(int argc, char** argv) {
    bench::useOffscreen();
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu");
    if (geteuid() == 0)
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    const QString appDir = QCoreApplication::applicationDirPath() + "/../Lorvin";
    AppDir = QDir::cleanPath(appDir); // where the preview finds its browser module

    // ---- phpPreview
    TPhpRunSettings s;
    s.helper = appDir + "/lorvin-phprun";
    s.ini = appDir + "/Data/phprun.ini";
    const QString script = dir.path() + "/page.php";
    {
        QFile f(script);
        if (!f.open(QIODevice::WriteOnly))
            return 1;
        f.write("<?php for ($i = 0; $i < 20000; ++$i) { echo \"<p>Zeile $i: \", str_repeat('Grüße ', 3), \"</p>\\n\"; }");
    }
    if (!QFileInfo(s.helper).isExecutable()) {
        std::printf("bench phpPreview: skipped (no runner at %s)\n", qPrintable(s.helper));
    } else {
        QByteArray oursOut, peerOut;
        auto ours = [&] { oursOut = TPhpRunner::RunBlocking(s, script, {}).output; };
        auto peer = [&] {
            QProcess p;
            p.setWorkingDirectory(dir.path());
            p.start("php8.2", {"-f", script});
            p.waitForFinished(60000);
            peerOut = p.readAllStandardOutput();
        };
        ours();
        peer();
        std::vector<double> a, b;
        for (int i = 0; i < 5; ++i) {
            a.push_back(bench::medianOf(1, ours));
            b.push_back(bench::medianOf(1, peer));
        }
        if (oursOut != peerOut)
            std::printf("bench phpPreview: outputs differ (%lld vs %lld bytes)\n", (long long)oursOut.size(),
                        (long long)peerOut.size());
        bench::report("phpPreview", bench::median(a), bench::median(b), "php8.2 -f, same script, output compared");
    }

    // ---- previewLarge
    const QString page = dir.path() + "/large.html";
    if (bench::writeHtmlFile(page, 10).isEmpty())
        return 1;
    QWebEngineView oursView, peerView;
    oursView.resize(800, 600);
    peerView.resize(800, 600);
    oursView.show();
    peerView.show();
    TBrowserPreview::PrepareBrowser(&oursView);
    const QUrl url = QUrl::fromLocalFile(page);
    loadTime(oursView, url);
    loadTime(peerView, url);
    std::vector<double> a, b;
    for (int i = 0; i < 5; ++i) {
        oursView.setUrl(QUrl("about:blank"));
        peerView.setUrl(QUrl("about:blank"));
        a.push_back(loadTime(oursView, url));
        b.push_back(loadTime(peerView, url));
    }
    bench::report("previewLarge", bench::median(a), bench::median(b), "bare QWebEngineView, same 10 MB file");
    return 0;
}
