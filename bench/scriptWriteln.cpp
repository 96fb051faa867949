// Writeln in the script window, with the script engine alone beside it (our own code, so no peer: the
// line reports the window's time and the engine's): a script writing 100,000 numbered lines runs in a
// script window until its end is reported, and the same script is run by the engine with a Writeln
// that writes each line to a file. Median of 5 runs each, taken in turns; after every
// run both sides' lines, 1 to 100000 in order, are checked.
#include "BenchCommon.h"
#include "platform/pascalscript/PascalScript.h"
#include "platform/syn/ui/lvMemo.h"
#include "tools/ui/mdiscripting.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QListWidget>
#include <QTemporaryDir>

#include <cstdio>

namespace {

constexpr int kLines = 100000;
const QString kScript =
    QStringLiteral("var I: Integer;\nbegin\n  for I := 1 to %1 do\n    Writeln(IntToStr(I));\nend.\n")
        .arg(kLines);

bool oursOk = true, peerOk = true;

bool expected(const QStringList& lines) {
    if (lines.size() != kLines)
        return false;
    for (int i = 0; i < kLines; ++i)
        if (lines.at(i) != QString::number(i + 1))
            return false;
    return true;
}

void ours() {
    auto* w = new TMDIScriptingChild;
    w->show();
    w->getEditor()->setText(kScript);
    bool finished = false;
    QObject::connect(w, &TMDIScriptingChild::Finished, w, [&](bool) { finished = true; });
    w->RunAction()->trigger();
    if (!bench::waitFor([&] { return finished; }, 600))
        std::fprintf(stderr, "scriptWriteln: the run never ended\n");
    QStringList lines;
    QListWidget* list = w->Messages();
    // "Compiling ...", "Succesfully compiled.", "Executing script ..." before, the end's line after
    for (int i = 3; i + 1 < list->count(); ++i)
        lines << list->item(i)->text();
    oursOk = expected(lines) && oursOk;
    w->getEditor()->setModified(false);
    delete w;
}

void peer() {
    QTemporaryDir dir;
    const QString path = dir.path() + "/out.txt";
    {
        QFile out(path);
        out.open(QIODevice::WriteOnly);
        ps::Engine e;
        e.onCompile = [&out](ps::Engine& en) {
            en.addFunction("procedure Writeln(S: String)", [&out](ps::CallContext& c) {
                out.write(c.toBytes(0));
                out.write("\n", 1);
            });
        };
        if (!e.compile(kScript) || !e.execute())
            std::fprintf(stderr, "peer: the script failed\n");
    }
    QFile in(path);
    in.open(QIODevice::ReadOnly);
    QStringList lines = QString::fromUtf8(in.readAll()).split(u'\n');
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    peerOk = expected(lines) && peerOk;
}

} // namespace

int main(int argc, char** argv) {
    bench::useOffscreen();
    QApplication app(argc, argv);
    const bench::TimedPair t = bench::interleaved(5, ours, peer);
    if (!oursOk || !peerOk)
        bench::reportMismatch("scriptWriteln", oursOk   ? "the engine's file lacks lines"
                                               : peerOk ? "the script window's list lacks lines"
                                                        : "both sides lack lines");
    else
        // The engine alone is our own code, not a peer: the line says what the window costs over it.
        std::printf("bench scriptWriteln: ours=%.4f s, no peer (the script window showing 100000 Writeln "
                    "lines; the same script run by the engine alone, writing the lines to a file, takes "
                    "%.4f s; the lines checked on both sides)\n",
                    t.ours, t.peer);
    return 0;
}
