// Measures the wildcard matcher against glibc's fnmatch(3) and FastReplace against QString::replace,
// on generated inputs (fixed seed), the sides in turns and their answers compared. Median of 5
// interleaved runs of each side; every timed run repeats the job so that each side takes over 0.1 s.
#include "BenchCommon.h"
#include "qfUnits/qfSomeFunctions.h"

#include <QRandomGenerator>
#include <fnmatch.h>
#include <vector>

using bench::medianOf;
using bench::report;

// The inputs are built once, before any timing, and both sides read the same ones. A disagreement
// is reported in place of the timings and still ends with exit code 0.
int main() {
    QRandomGenerator rng(4711);
    const char* exts[] = {"html", "htm", "php", "css", "js", "txt", "xml", "png"};
    std::vector<QString> names;
    std::vector<QByteArray> names8;
    for (int i = 0; i < 200000; ++i) {
        QString n;
        // The upper bound is exclusive, so stems have 3 to 23 letters.
        const int len = rng.bounded(3, 24);
        for (int k = 0; k < len; ++k)
            n += QChar('a' + rng.bounded(26));
        n += '.';
        n += exts[rng.bounded(8)];
        names.push_back(n);
        names8.push_back(n.toLatin1());
    }
    const QStringList patterns = {"*.htm*", "[a-f]*.php", "*a*b*c*.css", "?????.*"};
    volatile int sink = 0;
    // Both sides answer which names match which pattern; the answers are compared name by name.
    std::vector<char> oursHits(patterns.size() * names.size()), peerHits(oursHits.size());
    const int matchRepeats = 6;
    const bench::TimedPair match = bench::interleaved(
        5,
        [&] {
            for (int r = 0; r < matchRepeats; ++r) {
                // Starting again at 0 makes each repeat overwrite the same slots. Both sides must
                // keep patterns outside and names inside, so that slot p * 200000 + n means the
                // same pair in both vectors.
                size_t k = 0;
                for (const auto& p : patterns)
                    for (const auto& n : names)
                        oursHits[k++] = MatchPattern(n, p);
            }
        },
        [&] {
            for (int r = 0; r < matchRepeats; ++r) {
                size_t k = 0;
                for (const auto& p : patterns) {
                    // Converted once per pattern inside the timed part; the names were converted
                    // beforehand, so fnmatch is not charged for them.
                    const QByteArray p8 = p.toLatin1();
                    for (const auto& n : names8)
                        peerHits[k++] = fnmatch(p8.constData(), n.constData(), 0) == 0;
                }
            }
        });
    if (oursHits != peerHits)
        bench::reportMismatch("match_pattern", "MatchPattern and fnmatch disagree on a name");
    else
        report("match_pattern", match.ours, match.peer,
               "glibc fnmatch(3), 6 times 200000 names x 4 patterns, answers compared");

    QString text;
    // Every seventh piece is a tag, 57,143 in all, and each replacement lengthens the text by two
    // characters.
    for (int i = 0; i < 400000; ++i)
        text += (i % 7 == 0) ? QStringLiteral("<br>\r\n") : QStringLiteral("word ");
    struct Job {
        const char* name;
        const char* find;
        bool ignoreCase;
        const char* what;
    };
    // The text has only lower-case tags, so "<BR>" finds something only if case is really ignored.
    const Job jobs[] = {
        {"fast_replace", "<br>", false, "QString::replace, 40 times 2.2M characters, results compared"},
        {"fast_replace_nocase", "<BR>", true,
         "QString::replace case-insensitive, 40 times 2.2M characters, results compared"},
    };
    const int replaceRepeats = 40;
    for (const Job& j : jobs) {
        QString ours, peer;
        const bench::TimedPair t = bench::interleaved(
            5,
            [&] {
                for (int r = 0; r < replaceRepeats; ++r)
                    ours = FastReplace(text, j.find, "<br />", true, j.ignoreCase);
            },
            [&] {
                // QString::replace changes the string it is called on, so each repeat works on a
                // new copy and text stays whole for the next repeat and job.
                for (int r = 0; r < replaceRepeats; ++r)
                    peer = QString(text).replace(j.find, "<br />",
                                                 j.ignoreCase ? Qt::CaseInsensitive : Qt::CaseSensitive);
            });
        // Two sides that both replaced nothing would agree, hence the second test against the
        // input.
        if (ours != peer || ours == text)
            bench::reportMismatch(j.name, "FastReplace and QString::replace give different texts");
        else
            report(j.name, t.ours, t.peer, j.what);
        sink = ours.size();
    }
    (void)sink;
    return 0;
}
