// HTML tidy of a generated 1 MB page: the library in process (as the tidy dialog runs it: parse, clean,
// diagnostics, save) against the `tidy` command on the same file with the same (default) options.
// Median of 5 runs of each after one untimed round.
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
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(text.toUtf8()) < 0)
        return 1;
    f.close();

    qsizetype outSize = 0;
    auto ours = [&] {
        tidy->Reset();
        outSize = tidy->Clean(text).Output.size();
    };
    auto peer = [&] {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("HTML_TIDY", "/dev/null");
        p.setProcessEnvironment(env);
        p.setStandardOutputFile(QProcess::nullDevice());
        p.setStandardErrorFile(QProcess::nullDevice());
        p.start("tidy", {"-q", path});
        p.waitForFinished(-1);
    };
    ours();
    peer();
    if (outSize == 0)
        std::fprintf(stderr, "tidy: no output\n");
    bench::compare("tidy", 5, ours, peer, "tidy -q on the same 1 MB page");
    return 0;
}
