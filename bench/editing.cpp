// The editing commands on large texts, each against a command-line peer on the same text:
// - replaceAll: Replace All with a regular expression (100,000 matches in 10 MB) in an editor, the
//   undo step included, against perl -pe 's/PAT/REP/g';
// - spellCheck: the unknown words of 1 MB of German text against hunspell -d de_DE -l;
// - wordCount: the word count dialog's count of 50 MB in an editor against wc -w.
// Each side's result is compared with the other's (the replaced text byte for byte, the unknown
// words one by one, the word count); median of 5 runs of each side, taken in turns; fixtures
// generated with a fixed seed.
#include "BenchCommon.h"
#include "mainwindow/SpellChecker.h"
#include "mainwindow/ui/EditingDialogs.h"
#include "platform/syn/ui/SynSearchMemo.h"
#include "platform/syn/ui/lvMemo.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <random>

namespace {

bool writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// Lines of text with "foo=<word>" pairs: `matches` of them spread over about `size` bytes.
QByteArray makeReplaceText(qsizetype size, int matches) {
    std::mt19937 rng(4711);
    static const char* const words[] = {"Lorem", "ipsum", "dolor", "Seite", "Inhalt", "web", "text", "Zeile"};
    QByteArray out;
    out.reserve(size + 256);
    const qsizetype every = size / matches;
    int placed = 0;
    while (out.size() < size || placed < matches) {
        const qsizetype lineStart = out.size();
        while (out.size() - lineStart < 60) {
            out += words[rng() % 8];
            out += ' ';
        }
        if (placed < matches && out.size() >= placed * every) {
            out += "foo=";
            out += words[rng() % 8];
            out += ' ';
            ++placed;
        }
        out += "\r\n";
    }
    return out;
}

// German text: words of the dictionary, every 20th one misspelt, in sentences.
QByteArray makeGermanText(qsizetype size) {
    QFile dic(QStringLiteral("/usr/share/hunspell/de_DE.dic"));
    QList<QByteArray> words;
    if (dic.open(QIODevice::ReadOnly)) {
        dic.readLine();
        while (!dic.atEnd()) {
            QByteArray w = dic.readLine().trimmed();
            const qsizetype slash = w.indexOf('/');
            if (slash >= 0)
                w.truncate(slash);
            if (w.size() > 2 && !w.startsWith('#') && !w.contains('.') && !w.contains('-') &&
                !w.contains('\t') &&
                std::none_of(w.cbegin(), w.cend(), [](char c) { return c >= '0' && c <= '9'; }))
                words << w;
        }
    }
    if (words.isEmpty())
        return {};
    std::mt19937 rng(4711);
    QByteArray out;
    out.reserve(size + 256);
    int n = 0;
    while (out.size() < size) {
        QByteArray w = words[rng() % words.size()];
        if (++n % 20 == 0 && w.size() > 3)
            std::swap(w[1], w[2]); // a typing error
        out += w;
        out += (n % 12 == 0) ? QByteArray(". ") : QByteArray(" ");
        if (n % 24 == 0)
            out += "\n";
    }
    return out;
}

// Plain text for the word count: words of letters (umlauts and sharp s among them) and digits,
// separated by blanks, tabs and line breaks (CR LF mostly, some LF), with empty lines between
// paragraphs. On such text a word is the same thing to the editor's rule and to wc -w.
QByteArray makeWordText(qsizetype size) {
    std::mt19937 rng(4711);
    static const char* const words[] = {"Lorem",
                                        "ipsum",
                                        "Stra\xC3\x9F"
                                        "e",
                                        "M\xC3\xBC"
                                        "ller",
                                        "Pr\xC3\xA4"
                                        "sentation",
                                        "1999",
                                        "web",
                                        "Seite",
                                        "Inhalt",
                                        "x2",
                                        "Men\xC3\xBC",
                                        "42"};
    QByteArray out;
    out.reserve(size + 256);
    int line = 0;
    while (out.size() < size) {
        const int n = 4 + static_cast<int>(rng() % 12);
        for (int i = 0; i < n; ++i) {
            out += words[rng() % (sizeof words / sizeof *words)];
            const unsigned sep = rng() % 10;
            if (i + 1 < n)
                out += sep == 0 ? "\t" : sep == 1 ? "  " : " ";
        }
        ++line;
        out += (line % 17 == 0) ? "\n" : "\r\n";
        if (line % 9 == 0)
            out += "\r\n";
    }
    return out;
}

// The words of hunspell -l's output, one per line, sorted. The German dictionary counts the full stop
// as a word character, so an unknown word before a stop is reported with it, on both sides.
QStringList sortedLines(const QByteArray& utf8) {
    QStringList l = QString::fromUtf8(utf8).split(u'\n', Qt::SkipEmptyParts);
    for (QString& w : l)
        w = w.trimmed();
    l.removeAll(QString());
    l.sort();
    return l;
}

} // namespace

int main(int argc, char** argv) {
    bench::useOffscreen();
    QApplication app(argc, argv);
    QTemporaryDir dir;
    constexpr int kRuns = 5;

    // ---- Replace All ----
    {
        const QByteArray text = makeReplaceText(10 * 1024 * 1024, 100000);
        const QString path = dir.path() + QStringLiteral("/replace.txt");
        const QString peerOut = dir.path() + QStringLiteral("/replace.out");
        writeFile(path, text);
        TlvMemo memo;
        memo.loadEditorUtf8(text);
        // Each run replaces in the original text (undone again outside the measured time); the
        // measured time includes recording the undo step. The text after the last run is kept for
        // the comparison with perl's output.
        int count = 0;
        QByteArray oursText;
        bool peerOk = true;
        const bench::TimedPair t = bench::alternating(
            kRuns,
            [&] {
                memo.SendScintilla(QsciScintillaBase::SCI_GOTOPOS, 0ul);
                TSynSearchRequest r;
                r.replaceAll = true;
                r.options.regex = true;
                r.options.matchCase = true;
                QElapsedTimer timer;
                timer.start();
                count = SynSearchReplace(&memo, QStringLiteral("foo=(\\w+)"), QStringLiteral("$1=bar"), r);
                const double s = timer.nsecsElapsed() / 1e9;
                oursText = memo.text().toUtf8();
                memo.undo();
                return s;
            },
            [&] {
                QElapsedTimer timer;
                timer.start();
                peerOk = bench::runTool(QStringLiteral("perl"),
                                        {QStringLiteral("-pe"), QStringLiteral("s/foo=(\\w+)/$1=bar/g")},
                                        path, peerOut) &&
                         peerOk;
                return timer.nsecsElapsed() / 1e9;
            });
        QFile f(peerOut);
        const QByteArray peerText = f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        if (!peerOk || count != 100000 || oursText != peerText || oursText == text)
            bench::reportMismatch("replaceAll",
                                  qPrintable(QStringLiteral("ours %1 replacements, %2 bytes; perl %3 bytes%4")
                                                 .arg(count)
                                                 .arg(oursText.size())
                                                 .arg(peerText.size())
                                                 .arg(peerOk ? QString() : QStringLiteral(", perl failed"))));
        else
            bench::report("replaceAll", t.ours, t.peer,
                          "perl -pe 's/foo=(\\w+)/$1=bar/g', 100000 matches in 10 MB; the undo step "
                          "recorded; the replaced text checked byte for byte against perl's output");
    }

    // ---- Spell check ----
    {
        const QByteArray text = makeGermanText(1024 * 1024);
        const QString path = dir.path() + QStringLiteral("/german.txt");
        writeFile(path, text);
        TSpellChecker checker;
        if (!text.isEmpty() && checker.OpenDictionary(QStringLiteral("/usr/share/hunspell/de_DE.aff"),
                                                      QStringLiteral("/usr/share/hunspell/de_DE.dic"))) {
            TlvMemo memo;
            memo.loadEditorUtf8(QByteArray(text).replace("\n", "\r\n"));
            QList<TSpellHit> hits;
            QByteArray peerOut;
            bool peerOk = true;
            const bench::TimedPair t = bench::interleaved(
                kRuns, [&] { hits = UnknownWords(&memo, checker); },
                [&] {
                    peerOk =
                        bench::runTool(QStringLiteral("hunspell"),
                                       {QStringLiteral("-d"), QStringLiteral("de_DE"), QStringLiteral("-l"),
                                        QStringLiteral("-i"), QStringLiteral("utf-8")},
                                       path, {}, &peerOut) &&
                        peerOk;
                });
            QStringList ours;
            for (const TSpellHit& h : hits)
                ours << h.word;
            ours.sort();
            const QStringList peer = sortedLines(peerOut);
            if (!peerOk || ours != peer || ours.isEmpty()) {
                qsizetype firstDiff = 0;
                while (firstDiff < ours.size() && firstDiff < peer.size() &&
                       ours[firstDiff] == peer[firstDiff])
                    ++firstDiff;
                bench::reportMismatch(
                    "spellCheck",
                    qPrintable(QStringLiteral("ours %1 unknown words, hunspell %2; first difference: %3 / %4")
                                   .arg(ours.size())
                                   .arg(peer.size())
                                   .arg(ours.value(firstDiff), peer.value(firstDiff))));
            } else {
                const QByteArray what = "hunspell -d de_DE -l, 1 MB of German text; the " +
                                        QByteArray::number(ours.size()) +
                                        " unknown words checked one by one on both sides";
                bench::report("spellCheck", t.ours, t.peer, what.constData());
            }
        }
    }

    // ---- Word count ----
    {
        const QByteArray utf8 = makeWordText(50 * 1024 * 1024);
        const QString path = dir.path() + QStringLiteral("/words.txt");
        writeFile(path, utf8);
        TlvMemo memo;
        memo.loadEditorUtf8(utf8);
        qint64 ours = -1;
        QByteArray peerOut;
        bool peerOk = true;
        // The dialog's own count, as Edit > Word count runs it (the dialog made outside the time).
        const bench::TimedPair t = bench::alternating(
            kRuns,
            [&] {
                TDlgWordCount dlg(&memo, nullptr);
                QElapsedTimer timer;
                timer.start();
                dlg.CountWords();
                const double s = timer.nsecsElapsed() / 1e9;
                ours = dlg.Stats().words;
                return s;
            },
            [&] {
                QElapsedTimer timer;
                timer.start();
                peerOk = bench::runTool(QStringLiteral("wc"), {QStringLiteral("-w")}, path, {}, &peerOut) &&
                         peerOk;
                return timer.nsecsElapsed() / 1e9;
            });
        const qint64 peer = peerOut.trimmed().toLongLong();
        if (!peerOk || ours != peer || ours <= 0)
            bench::reportMismatch("wordCount",
                                  qPrintable(QStringLiteral("ours %1 words, wc -w %2").arg(ours).arg(peer)));
        else {
            const QByteArray what =
                "wc -w, 50 MB; result " + QByteArray::number(ours) + " words checked on both sides";
            bench::report("wordCount", t.ours, t.peer, what.constData());
        }
    }
    return 0;
}
