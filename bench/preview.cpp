// The browser preview: a PHP run through the runner program against the php command line (its
// output buffered, as the runner's is) on the same script, and a 2 MB HTML page shown by the preview's
// browser set-up against a bare QWebEngineView loading the same file, each until loadFinished. Median of 5
// interleaved runs of each side after one untimed round. The PHP outputs are compared byte for byte; of the
// pages, both views must hold the file's rows and the same text (counted in the loaded document by a script).
// (The page was 10 MB; Chromium lays that out in 15 to 30 s, too long for ten rounds.)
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
#include <QWebEnginePage>
#include <QWebEngineProfile>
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

// What the view's document holds: its rows and the length of its text, as "rows chars".
QString pageSummary(QWebEngineView& view) {
    QString summary;
    bool done = false;
    view.page()->runJavaScript(
        QStringLiteral("document.querySelectorAll('div.row').length + ' ' + document.body.innerText.length"),
        [&](const QVariant& v) {
            summary = v.toString();
            done = true;
        });
    bench::waitFor([&] { return done; }, 50);
    return summary;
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
        f.write("<?php for ($i = 0; $i < 40000; ++$i) { echo \"<p>Zeile $i: \", str_repeat('Grüße ', 3), "
                "\"</p>\\n\"; }");
    }
    if (!QFileInfo(s.helper).isExecutable()) {
        std::printf("bench phpPreview: skipped (no runner at %s)\n", qPrintable(s.helper));
    } else {
        QByteArray oursOut, peerOut;
        bool oursOk = true, peerOk = true;
        auto ours = [&] {
            const TPhpResult r = TPhpRunner::RunBlocking(s, script, {});
            oursOk &= !r.timedOut && !r.truncated;
            oursOut = r.output;
        };
        auto peer = [&] {
            QProcess p;
            p.setWorkingDirectory(dir.path());
            // The runner sends the page in pieces rather than one write per echo; php does the
            // same with its output buffer on, as a web server's settings have it.
            p.start("php8.2", {"-d", "output_buffering=4096", "-f", script});
            peerOk &= p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
            peerOut = p.readAllStandardOutput();
        };
        ours();
        peer();
        const bench::TimedPair t = bench::interleaved(5, ours, peer);
        if (!oursOk || !peerOk || oursOut.isEmpty() || oursOut != peerOut) {
            const QByteArray detail = "outputs differ: ours " + QByteArray::number(oursOut.size()) +
                                      " bytes, php " + QByteArray::number(peerOut.size()) + " bytes";
            bench::reportMismatch("phpPreview", detail.constData());
        } else {
            const QByteArray what = "php8.2 -d output_buffering=4096 -f, same script; the outputs (" +
                                    QByteArray::number(oursOut.size()) + " bytes) are equal byte for byte";
            bench::report("phpPreview", t.ours, t.peer, what.constData());
        }
    }

    // ---- previewLarge
    const QString page = dir.path() + "/large.html";
    const QByteArray pageBytes = bench::writeHtmlFile(page, 2);
    if (pageBytes.isEmpty())
        return 1;
    const qsizetype rows = pageBytes.count("<div class=\"row\"");
    QWebEngineView oursView, peerView;
    oursView.resize(800, 600);
    peerView.resize(800, 600);
    oursView.show();
    peerView.show();
    TBrowserPreview::PrepareBrowser(&oursView);
    const QUrl url = QUrl::fromLocalFile(page);
    loadTime(oursView, url);
    loadTime(peerView, url);
    bool loaded = true;
    auto timed = [&](QWebEngineView& view) {
        view.setUrl(QUrl("about:blank"));
        const double s = loadTime(view, url);
        loaded &= s >= 0;
        return s;
    };
    const bench::TimedPair t = bench::alternating(
        5, [&] { return timed(oursView); }, [&] { return timed(peerView); });
    // Our view must show the page through the preview's own (off-the-record) profile.
    const bool prepared = oursView.page()->profile()->isOffTheRecord() &&
                          oursView.page()->profile() != peerView.page()->profile();
    const QString oursSummary = pageSummary(oursView), peerSummary = pageSummary(peerView);
    if (!loaded || !prepared || oursSummary != peerSummary ||
        oursSummary.section(u' ', 0, 0).toLongLong() != rows) {
        const QString detail =
            QStringLiteral("%1; rows and characters shown: ours %2, bare view %3, file %4 rows")
                .arg(!loaded     ? "a load failed"
                     : !prepared ? "our view lacks the preview profile"
                                 : "both loaded",
                     oursSummary, peerSummary)
                .arg(rows);
        bench::reportMismatch("previewLarge", qPrintable(detail));
        return 0;
    }
    const QString what =
        QStringLiteral("bare QWebEngineView, same 2 MB file; both documents hold its %1 rows and "
                       "%2 characters of text")
            .arg(rows)
            .arg(oursSummary.section(u' ', 1, 1));
    bench::report("previewLarge", t.ours, t.peer, qPrintable(what));
    return 0;
}
