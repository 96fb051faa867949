// Settings store on a generated 20,000-line INI file, against QSettings (IniFormat) doing the same job
// on the same file in the same run.
//
//   load-edit-save: load the file, change 500 values and add 100 keys across the file, save it.
//   load-read-all:  load the file and read every key.
//
// Each side works on its own fresh copy of the file per run, so QSettings' process-wide file cache
// cannot answer from memory. Each timed run holds as many jobs as keep the faster side at 0.1 s or
// more; median of 5 runs per side, taken in turns. Both sides' results are checked against each
// other.
#include "BenchCommon.h"
#include "qfUnits/IniStreams.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QSettings>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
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

// A fresh copy of the file for one job.
QString freshCopy(const QString& dir, const QByteArray& fixture) {
    static int counter = 0;
    const QString path = dir + "/f" + QString::number(counter++) + ".ini";
    return bench::writeBytes(path, fixture) ? path : QString();
}

// Seconds of one call of `job` on a fresh copy; the copy is made before the clock starts.
double timeOne(const QString& dir, const QByteArray& fixture,
               const std::function<void(const QString&)>& job) {
    const QString path = freshCopy(dir, fixture);
    QElapsedTimer timer;
    timer.start();
    job(path);
    return timer.nsecsElapsed() / 1e9;
}

// How many jobs one timed run holds so that the faster side's run takes at least 0.1 s (aimed at
// 0.25 s: single runs on a busy machine vary).
int jobsPerRun(const QString& dir, const QByteArray& fixture, const std::function<void(const QString&)>& ours,
               const std::function<void(const QString&)>& peer) {
    std::vector<double> a, b;
    for (int i = 0; i < 3; ++i) {
        a.push_back(timeOne(dir, fixture, ours));
        b.push_back(timeOne(dir, fixture, peer));
    }
    const double fastest =
        std::min(*std::min_element(a.begin(), a.end()), *std::min_element(b.begin(), b.end()));
    return std::max(1, int(std::ceil(0.25 / std::max(fastest, 1e-6))));
}

// Medians of 5 timed runs of each side, taken in turns; each run does `jobs` jobs, each on its own
// fresh copy of the file (the copies are made before the clock starts).
bench::TimedPair timeRuns(const QString& dir, const QByteArray& fixture, int jobs,
                          const std::function<void(const QString&)>& ours,
                          const std::function<void(const QString&)>& peer) {
    auto side = [&](const std::function<void(const QString&)>& job) {
        QStringList paths;
        for (int i = 0; i < jobs; ++i)
            paths << freshCopy(dir, fixture);
        QElapsedTimer timer;
        timer.start();
        for (const QString& p : paths)
            job(p);
        return timer.nsecsElapsed() / 1e9;
    };
    return bench::alternating(
        5, [&] { return side(ours); }, [&] { return side(peer); });
}

// The file as Python's configparser reads it: one "[section] key=value" line per entry, sorted; an
// independent reading of both sides' files.
QByteArray parsedByPython(const QString& path) {
    QByteArray out;
    const bool ok = bench::runTool(QStringLiteral("python3"),
                                   {"-c",
                                    "import configparser, sys\n"
                                    "c = configparser.RawConfigParser(strict=False, interpolation=None)\n"
                                    "c.optionxform = str\n"
                                    "c.read(sys.argv[1], encoding='latin-1')\n"
                                    "for s in sorted(c.sections()):\n"
                                    "    for k in sorted(c[s]):\n"
                                    "        print('[%s] %s=%s' % (s, k, c[s][k]))\n",
                                    path},
                                   {}, {}, &out);
    return ok ? out : QByteArray();
}

void report(const char* name, const bench::TimedPair& t, int jobs, const char* what) {
    std::printf("bench %s: ours=%.6f peer=%.6f ratio=%.3f (%s; %d jobs a timed run)\n", name, t.ours, t.peer,
                t.ours / t.peer, what, jobs);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const QByteArray fixture = generate();
    const std::vector<Edit> changes = edits();

    // Each side's last saved file, for the check.
    QString oursSaved, peerSaved;
    auto editOurs = [&](const QString& path) {
        TIniStream ini(path);
        for (const Edit& e : changes)
            ini.WriteString(e.section, e.key, e.value);
        ini.SaveToFile(path);
        oursSaved = path;
    };
    auto editPeer = [&](const QString& path) {
        QSettings s(path, QSettings::IniFormat);
        for (const Edit& e : changes)
            s.setValue(e.section + "/" + e.key, e.value);
        s.sync();
        peerSaved = s.status() == QSettings::NoError ? path : QString();
    };
    const int editJobs = jobsPerRun(dir.path(), fixture, editOurs, editPeer);
    const bench::TimedPair edit = timeRuns(dir.path(), fixture, editJobs, editOurs, editPeer);
    // The two files differ in form (QSettings drops the comments and orders the keys), so both are
    // read by Python's configparser: the same entries, and the 100 added keys among them.
    const QByteArray oursParsed = parsedByPython(oursSaved);
    const QByteArray peerParsed = parsedByPython(peerSaved);
    const qsizetype entries = oursParsed.count('\n');
    if (peerSaved.isEmpty() || oursParsed.isEmpty() || oursParsed != peerParsed ||
        entries != kSections * kKeysPerSection + 100)
        bench::reportMismatch("iniStream-load-edit-save",
                              "the saved files differ as configparser reads them, or entries are missing");
    else
        report(
            "iniStream-load-edit-save", edit, editJobs,
            QStringLiteral("QSettings IniFormat: same file, same 600 edits, sync; %1 entries of both saved "
                           "files checked by Python configparser")
                .arg(entries)
                .toUtf8()
                .constData());

    // Each side's values of the last job, in the order read.
    QStringList oursValues, peerValues;
    auto readOurs = [&](const QString& path) {
        TIniStream ini(path);
        oursValues.clear();
        for (int s = 0; s < kSections; ++s) {
            const QString sec = "Section" + QString::number(s);
            for (int k = 0; k < kKeysPerSection; ++k)
                oursValues << ini.ReadString(sec, "Key" + QString::number(k), QString());
        }
    };
    auto readPeer = [&](const QString& path) {
        QSettings st(path, QSettings::IniFormat);
        peerValues.clear();
        for (int s = 0; s < kSections; ++s) {
            const QString sec = "Section" + QString::number(s) + "/";
            for (int k = 0; k < kKeysPerSection; ++k)
                peerValues << st.value(sec + "Key" + QString::number(k)).toString();
        }
    };
    const int readJobs = jobsPerRun(dir.path(), fixture, readOurs, readPeer);
    const bench::TimedPair read = timeRuns(dir.path(), fixture, readJobs, readOurs, readPeer);
    if (oursValues != peerValues || oursValues.size() != kSections * kKeysPerSection ||
        oursValues.contains(QString()))
        bench::reportMismatch("iniStream-load-read-all", "the values read differ");
    else
        report("iniStream-load-read-all", read, readJobs,
               QStringLiteral(
                   "QSettings IniFormat: same file, read every key; all %1 values checked on both sides")
                   .arg(oursValues.size())
                   .toUtf8()
                   .constData());
    return 0;
}
