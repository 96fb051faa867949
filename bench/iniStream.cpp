// Settings store on a generated 20,000-line INI file, against QSettings (IniFormat) doing the same job
// on the same file in the same run.
//
//   load-edit-save: load the file, change 500 values and add 100 keys across the file, save it.
//   load-read-all:  load the file and read every key.
//
// Each side works on its own fresh copy of the file per run, so QSettings' process-wide file cache
// cannot answer from memory. Median of 5 runs per side.
#include "BenchCommon.h"
#include "qfUnits/IniStreams.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QSettings>
#include <QTemporaryDir>

#include <cstdio>
#include <functional>
#include <vector>

namespace {

constexpr int kSections = 1000;
constexpr int kKeysPerSection = 17; // + header + comment + blank line = 20 lines per section

struct Edit {
    QString section, key, value;
};

QByteArray generate() {
    QRandomGenerator rng(4711);
    QByteArray out;
    for (int s = 0; s < kSections; ++s) {
        out += "[Section" + QByteArray::number(s) + "]\r\n";
        out += "; generated section " + QByteArray::number(s) + "\r\n";
        for (int k = 0; k < kKeysPerSection; ++k)
            out += "Key" + QByteArray::number(k) + "=" + QByteArray::number(rng.generate()) + " value text " +
                   QByteArray::number(k * s) + "\r\n";
        out += "\r\n";
    }
    return out;
}

std::vector<Edit> edits() {
    QRandomGenerator rng(815);
    std::vector<Edit> e;
    for (int i = 0; i < 500; ++i)
        e.push_back({"Section" + QString::number(rng.bounded(kSections)),
                     "Key" + QString::number(rng.bounded(kKeysPerSection)), "changed " + QString::number(i)});
    for (int i = 0; i < 100; ++i)
        e.push_back(
            {"Section" + QString::number(rng.bounded(kSections)), "NewKey" + QString::number(i), "added"});
    return e;
}

double timeRuns(const QString& dir, const QByteArray& fixture,
                const std::function<void(const QString&)>& job) {
    static int counter = 0;
    std::vector<double> t;
    for (int run = 0; run < 5; ++run) {
        const QString path = dir + "/f" + QString::number(counter++) + ".ini";
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(fixture);
        f.close();
        QElapsedTimer timer;
        timer.start();
        job(path);
        t.push_back(timer.nsecsElapsed() / 1e9);
    }
    return bench::median(t);
}

void report(const char* name, double ours, double peer, const char* what) {
    std::printf("bench %s: ours=%.6f peer=%.6f ratio=%.3f (%s)\n", name, ours, peer, ours / peer, what);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const QByteArray fixture = generate();
    const std::vector<Edit> changes = edits();
    long long sink = 0;

    const double oursEdit = timeRuns(dir.path(), fixture, [&](const QString& path) {
        TIniStream ini(path);
        for (const Edit& e : changes)
            ini.WriteString(e.section, e.key, e.value);
        ini.SaveToFile(path);
        sink += ini.Lines.count();
    });
    const double peerEdit = timeRuns(dir.path(), fixture, [&](const QString& path) {
        QSettings s(path, QSettings::IniFormat);
        for (const Edit& e : changes)
            s.setValue(e.section + "/" + e.key, e.value);
        s.sync();
        sink += s.status();
    });
    report("iniStream-load-edit-save", oursEdit, peerEdit,
           "QSettings IniFormat: same file, same 600 edits, sync");

    const double oursRead = timeRuns(dir.path(), fixture, [&](const QString& path) {
        TIniStream ini(path);
        for (int s = 0; s < kSections; ++s) {
            const QString sec = "Section" + QString::number(s);
            for (int k = 0; k < kKeysPerSection; ++k)
                sink += ini.ReadString(sec, "Key" + QString::number(k), QString()).size();
        }
    });
    const double peerRead = timeRuns(dir.path(), fixture, [&](const QString& path) {
        QSettings st(path, QSettings::IniFormat);
        for (int s = 0; s < kSections; ++s) {
            const QString sec = "Section" + QString::number(s) + "/";
            for (int k = 0; k < kKeysPerSection; ++k)
                sink += st.value(sec + "Key" + QString::number(k)).toString().size();
        }
    });
    report("iniStream-load-read-all", oursRead, peerRead, "QSettings IniFormat: same file, read every key");
    return sink == 42 ? 1 : 0;
}
