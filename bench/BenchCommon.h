#pragma once
// What the benchmarks share: the generated HTML page, the median of timed runs and the output line,
// waiting on the event loop and running the peer tools.
#include <QByteArray>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <random>
#include <vector>

namespace bench {

// Deterministic HTML with German text, Windows-1252 characters (0x80 euro, 0xE4, 0xFC, 0xDF) and
// mostly CR LF line ends, with some LF-only lines as files edited elsewhere have them.
inline QByteArray makeHtml(qsizetype size) {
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

// The page of makeHtml with what a web page mixes into it: every 40th row a <style> element, a
// <script> element and a PHP block, so highlighting and its sub-languages have work everywhere.
inline QByteArray makeMixedPage(qsizetype size) {
    std::mt19937 rng(815);
    const QByteArray rows = makeHtml(size);
    QByteArray out;
    out.reserve(size + size / 4);
    qsizetype from = 0;
    int n = 0;
    while (from < rows.size() && out.size() < size) {
        qsizetype to = rows.indexOf('\n', from);
        to = to < 0 ? rows.size() : to + 1;
        out.append(rows.constData() + from, to - from);
        from = to;
        if (++n % 40 != 0 || out.size() < 64)
            continue;
        const QByteArray i = QByteArray::number(n);
        const QByteArray r = QByteArray::number(int(rng() % 1000));
        out += "<style type=\"text/css\">\r\n  .box" + i + " { color: #" +
               QByteArray::number(int(rng() % 0xFFFFFF), 16) + "; margin: " + r +
               "px 2em; font-family: Arial, sans-serif; }\r\n  /* Abschnitt " + i + " */\r\n  div.c" + i +
               " > p:hover { background: url('img" + r + ".png') no-repeat !important; }\r\n</style>\r\n";
        out += "<script type=\"text/javascript\">\r\n  var v" + i + " = document.getElementById('r" + i +
               "'); // js\r\n  if (v" + i + ") { v" + i + ".style.color = \"red\"; }\r\n</script>\r\n";
        out += "<?php\r\n  $item" + r + " = $_GET['k" + i + "'] ?? 'none';\r\n  echo \"<p>Wert: {$item" + r +
               "}</p>\";\r\n?>\r\n";
    }
    const QByteArray tail = "</body>\r\n</html>\r\n";
    if (!out.endsWith(tail))
        out += tail;
    return out;
}

// A minified script of `size` bytes on one line, without a line break at its end: functions,
// objects, strings, numbers and regular expressions as a bundler leaves them.
inline QByteArray makeMinifiedScript(qsizetype size) {
    std::mt19937 rng(2024);
    QByteArray out;
    out.reserve(size + 256);
    out += "!function(e,t){\"use strict\";";
    int n = 0;
    while (out.size() < size) {
        const QByteArray i = QByteArray::number(n++);
        const QByteArray r = QByteArray::number(int(rng() % 10000));
        switch (rng() % 4) {
        case 0:
            out += "function f" + i + "(a,b){var c=a.length>" + r + "?a.slice(0," + r +
                   "):a;return b?c.map(function(d){return d*" + r + "}):c}";
            break;
        case 1:
            out += "var o" + i + "={id:" + r + ",name:\"Eintrag " + i + "\",tags:[\"a\",\"b\"],ok:!0};";
            break;
        case 2:
            out += "if(t.getElementById(\"r" + i + "\")){t.getElementById(\"r" + i + "\").style.color=\"#" +
                   QByteArray::number(int(rng() % 0xFFFFFF), 16) + "\"}else{e.console&&e.console.log(" + r +
                   ")}";
            break;
        default:
            out += "e.h" + i + "=/^[a-z]{" + QByteArray::number(int(rng() % 9) + 1) +
                   "}\\d+$/i.test(String(" + r + "))?" + r + ":null;";
        }
    }
    out += "}(window,document);";
    return out;
}

// Writes `bytes` to `path`; false where it could not be written.
inline bool writeBytes(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// Writes the generated page of `mb` MB to `path`; returns its bytes, or nothing where it could not be
// written.
inline QByteArray writeHtmlFile(const QString& path, int mb) {
    const QByteArray ansi = makeHtml(qsizetype(mb) * 1024 * 1024);
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(ansi) != ansi.size())
        return {};
    return ansi;
}

inline double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Median of `runs` timed calls of `job`, in seconds.
inline double medianOf(int runs, const std::function<void()>& job) {
    std::vector<double> t;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        job();
        t.push_back(timer.nsecsElapsed() / 1e9);
    }
    return median(t);
}

// Medians of `runs` timed calls of each side, taken in turns (ours, peer, ours, ...) so that load
// from elsewhere on the machine falls on both sides alike. In seconds.
struct TimedPair {
    double ours = 0, peer = 0;
};
inline TimedPair interleaved(int runs, const std::function<void()>& ours, const std::function<void()>& peer) {
    std::vector<double> a, b;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        ours();
        a.push_back(timer.nsecsElapsed() / 1e9);
        timer.restart();
        peer();
        b.push_back(timer.nsecsElapsed() / 1e9);
    }
    return {median(a), median(b)};
}

// Medians of `runs` calls of each side that time themselves (each returns its seconds), the side
// that goes first changing each round so that neither always finds the memory the other has just
// freed. In seconds.
inline TimedPair alternating(int runs, const std::function<double()>& ours,
                             const std::function<double()>& peer) {
    std::vector<double> a, b;
    for (int r = 0; r < runs; ++r) {
        if (r % 2 == 0) {
            a.push_back(ours());
            b.push_back(peer());
        } else {
            b.push_back(peer());
            a.push_back(ours());
        }
    }
    return {median(a), median(b)};
}

// The line of a benchmark whose two sides gave different results: it counts as not measured.
inline void reportMismatch(const char* name, const char* detail) {
    std::printf("bench %s: RESULT MISMATCH (%s)\n", name, detail);
    std::fflush(stdout);
}

// The output line of a comparison: our time, the peer's time, their ratio and what the peer is.
inline void report(const char* name, double ours, double peer, const char* what) {
    std::printf("bench %s: ours=%.4f peer=%.4f ratio=%.2f (%s)\n", name, ours, peer,
                peer > 0 ? ours / peer : 0.0, what);
    std::fflush(stdout);
}

// Our side and the peer, `runs` timed calls each, one side after the other, and the output line of
// their medians; our median, in seconds.
inline double compare(const char* name, int runs, const std::function<void()>& ours,
                      const std::function<void()>& peer, const char* what) {
    const double o = medianOf(runs, ours);
    const double p = medianOf(runs, peer);
    report(name, o, p, what);
    return o;
}

// The output line of the document sizes in MB: the ratio and each side's time per MB against the
// first size reported (1 MB).
class PerMbReport {
public:
    void print(const char* name, int mb, double ours, double peer, const char* what) {
        if (mb == 1) {
            oursFirst = ours;
            peerFirst = peer;
        }
        std::printf("bench %s-%dMB: ours=%.4f peer=%.4f ratio=%.2f (%s) time per MB vs 1 MB: ours %.2fx, "
                    "peer %.2fx\n",
                    name, mb, ours, peer, ours / peer, what, (ours / mb) / oursFirst,
                    (peer / mb) / peerFirst);
        std::fflush(stdout);
    }

private:
    double oursFirst = 0, peerFirst = 0;
};

// The widgets of a benchmark on the offscreen platform, unless the caller chose one.
inline void useOffscreen() {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
}

// Runs the event loop in slices of `sliceMs` until `done` holds; false after ten minutes without.
inline bool waitFor(const std::function<bool()>& done, int sliceMs) {
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > 600000)
            return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, sliceMs);
    }
    return true;
}

// Runs a peer tool to its end, its input from the file `in` and its output into the file `out` where
// they are given (else into `stdOut`, where that is given); whether it ended normally with exit code 0.
inline bool runTool(const QString& program, const QStringList& args, const QString& in = {},
                    const QString& out = {}, QByteArray* stdOut = nullptr) {
    QProcess p;
    if (!in.isEmpty())
        p.setStandardInputFile(in);
    if (!out.isEmpty())
        p.setStandardOutputFile(out);
    p.start(program, args);
    const bool ok = p.waitForFinished(1800000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    if (stdOut)
        *stdOut = p.readAllStandardOutput();
    return ok;
}

} // namespace bench
