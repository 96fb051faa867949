// Measures the wildcard matcher against glibc's fnmatch(3) and FastReplace against QString::replace,
// on generated inputs (fixed seed).
#include "BenchCommon.h"
#include "qfUnits/qfSomeFunctions.h"

#include <QRandomGenerator>
#include <fnmatch.h>
#include <vector>

using bench::medianOf;
using bench::report;

int main() {
    QRandomGenerator rng(4711);
    const char* exts[] = {"html", "htm", "php", "css", "js", "txt", "xml", "png"};
    std::vector<QString> names;
    std::vector<QByteArray> names8;
    for (int i = 0; i < 200000; ++i) {
        QString n;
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
    const double ours = medianOf(5, [&] {
        int hits = 0;
        for (const auto& p : patterns)
            for (const auto& n : names)
                hits += MatchPattern(n, p);
        sink = hits;
    });
    const double peer = medianOf(5, [&] {
        int hits = 0;
        for (const auto& p : patterns) {
            const QByteArray p8 = p.toLatin1();
            for (const auto& n : names8)
                hits += fnmatch(p8.constData(), n.constData(), 0) == 0;
        }
        sink = hits;
    });
    report("match_pattern", ours, peer, "glibc fnmatch(3), 200000 names x 4 patterns");

    QString text;
    for (int i = 0; i < 400000; ++i)
        text += (i % 7 == 0) ? QStringLiteral("<br>\r\n") : QStringLiteral("word ");
    const double oursR = medianOf(5, [&] { sink = FastReplace(text, "<br>", "<br />", true, false).size(); });
    const double peerR = medianOf(5, [&] { sink = QString(text).replace("<br>", "<br />").size(); });
    report("fast_replace", oursR, peerR, "QString::replace, 2.2M characters");
    const double oursI = medianOf(5, [&] { sink = FastReplace(text, "<BR>", "<br />", true, true).size(); });
    const double peerI =
        medianOf(5, [&] { sink = QString(text).replace("<BR>", "<br />", Qt::CaseInsensitive).size(); });
    report("fast_replace_nocase", oursI, peerI, "QString::replace case-insensitive, 2.2M characters");
    (void)sink;
    return 0;
}
