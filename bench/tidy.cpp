// HTML tidy of a generated 1 MB page: the library in process (as the tidy dialog runs it: parse, clean,
// diagnostics, save) against the `tidy` command on the same file with the same (default) options.
// Median of 5 interleaved runs of each after one untimed round, each timed run tidying the page
// 3 times (so that each side takes over 0.1 s); the cleaned documents of both sides are compared
// byte for byte.
#include "BenchCommon.h"
#include "platform/tidy/TidyLib.h"

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringDecoder>
#include <QTemporaryDir>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QString error;
    auto tidy = TLibTidy::Load("libtidy.so.5deb1", &error);
    if (!tidy) {
        std::printf("bench tidy: skipped (%s)\n", qPrintable(error));
        return 0;
    }
    QTemporaryDir dir;
    const QString text = QStringDecoder("windows-1252").decode(bench::makeHtml(1024 * 1024));
    const QString path = dir.path() + "/page.html";
    if (!bench::writeBytes(path, text.toUtf8()))
        return 1;

    QByteArray oursOut, peerOut;
    bool peerOk = true;
    const int repeats = 3;
    auto ours = [&] {
        for (int r = 0; r < repeats; ++r) {
            tidy->Reset();
            oursOut = tidy->Clean(text).Output.toUtf8();
        }
    };
    auto tidyOnce = [&] {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("HTML_TIDY", "/dev/null");
        p.setProcessEnvironment(env);
        p.setStandardErrorFile(QProcess::nullDevice());
        p.start("tidy", {"-q", path});
        // Exit code 1 says tidy found warnings, 2 errors; it writes its output either way.
        peerOk &= p.waitForFinished(-1) && p.exitStatus() == QProcess::NormalExit && p.exitCode() <= 1;
        peerOut = p.readAllStandardOutput();
    };
    auto peer = [&] {
        for (int r = 0; r < repeats; ++r)
            tidyOnce();
    };
    ours();
    peer();
    const bench::TimedPair t = bench::interleaved(5, ours, peer);
    if (!peerOk || oursOut.isEmpty() || oursOut != peerOut) {
        const QByteArray detail = "cleaned documents differ: ours " + QByteArray::number(oursOut.size()) +
                                  " bytes, tidy " + QByteArray::number(peerOut.size()) + " bytes";
        bench::reportMismatch("tidy", detail.constData());
        return 0;
    }
    const QByteArray what = "tidy -q on the same 1 MB page, 3 times; the cleaned documents (" +
                            QByteArray::number(oursOut.size()) + " bytes) are equal byte for byte";
    bench::report("tidy", t.ours, t.peer, what.constData());
    return 0;
}
