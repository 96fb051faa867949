// The editing commands on large texts, each against a command-line peer on the same text:
// - replaceAll: Replace All with a regular expression (100,000 matches in 10 MB) in an editor, the
//   undo step included, against perl -pe 's/PAT/REP/g';
// - spellCheck: the unknown words of 1 MB of German text against hunspell -d de_DE -l;
// - wordCount: the word count of 50 MB against wc -w.
// Median of 3 runs of each side; fixtures generated with a fixed seed.
#include "BenchCommon.h"
#include "mainwindow/EditCommands.h"
#include "mainwindow/SpellChecker.h"
#include "mainwindow/ui/EditingDialogs.h"
#include "platform/syn/ui/SynSearchMemo.h"
#include "platform/syn/ui/lvMemo.h"

#include <QApplication>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QStringDecoder>
#include <QTemporaryDir>

#include <cstdlib>
#include <random>

namespace {

bool writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// Runs a peer command with stdin from `input` and stdout thrown away; false when it fails.
bool runPeer(const QString& program, const QStringList& args, const QString& input) {
    QProcess p;
    p.setStandardInputFile(input);
    p.setStandardOutputFile(QProcess::nullDevice());
    p.start(program, args);
    return p.waitForFinished(600000) && p.exitCode() == 0;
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
                !w.contains('\t'))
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

} // namespace

int main(int argc, char** argv) {
    bench::useOffscreen();
    QApplication app(argc, argv);
    QTemporaryDir dir;
    volatile qint64 sink = 0;

    // ---- Replace All ----
    {
        const QByteArray text = makeReplaceText(10 * 1024 * 1024, 100000);
        const QString path = dir.path() + QStringLiteral("/replace.txt");
        writeFile(path, text);
        TlvMemo memo;
        memo.loadEditorUtf8(text);
        // Each run replaces in the original text (undone again outside the measured time); the
        // measured time includes recording the undo step.
        std::vector<double> times;
        for (int run = 0; run < 3; ++run) {
            memo.SendScintilla(QsciScintillaBase::SCI_GOTOPOS, 0ul);
            TSynSearchRequest r;
            r.replaceAll = true;
            r.options.regex = true;
            r.options.matchCase = true;
            QElapsedTimer t;
            t.start();
            sink = SynSearchReplace(&memo, QStringLiteral("foo=(\\w+)"), QStringLiteral("$1=bar"), r);
            times.push_back(t.nsecsElapsed() / 1e9);
            memo.undo();
        }
        const double ours = bench::median(times);
        const bool havePerl = !QStandardPaths::findExecutable(QStringLiteral("perl")).isEmpty();
        const double peer = havePerl ? bench::medianOf(3,
                                                       [&] {
                                                           runPeer(QStringLiteral("perl"),
                                                                   {QStringLiteral("-pe"),
                                                                    QStringLiteral("s/foo=(\\w+)/$1=bar/g")},
                                                                   path);
                                                       })
                                     : 0;
        bench::report("replaceAll", ours, peer,
                      "perl -pe 's/foo=(\\w+)/$1=bar/g', 100000 matches in 10 MB; the undo step recorded");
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
            const double ours = bench::medianOf(3, [&] { sink = UnknownWords(&memo, checker).size(); });
            const double peer = bench::medianOf(3, [&] {
                runPeer(QStringLiteral("hunspell"),
                        {QStringLiteral("-d"), QStringLiteral("de_DE"), QStringLiteral("-l"),
                         QStringLiteral("-i"), QStringLiteral("utf-8")},
                        path);
            });
            bench::report("spellCheck", ours, peer, "hunspell -d de_DE -l, 1 MB of German text");
        }
    }

    // ---- Word count ----
    {
        const QByteArray ansi = bench::makeHtml(50 * 1024 * 1024);
        const QString path = dir.path() + QStringLiteral("/words.html");
        writeFile(path, ansi);
        const double ours = bench::medianOf(3, [&] {
            QFile f(path);
            if (!f.open(QIODevice::ReadOnly))
                return;
            QStringDecoder cp1252("windows-1252");
            const QString text = cp1252.decode(f.readAll());
            EditCommands::TWordStats s;
            qsizetype start = 0;
            for (qsizetype i = 0; i <= text.size(); ++i) {
                if (i == text.size() || text.at(i) == u'\n' || text.at(i) == u'\r') {
                    EditCommands::CountLineStats(QStringView(text).mid(start, i - start), s);
                    if (i + 1 < text.size() && text.at(i) == u'\r' && text.at(i + 1) == u'\n')
                        ++i;
                    start = i + 1;
                }
            }
            sink = s.words;
        });
        const double peer =
            bench::medianOf(3, [&] { runPeer(QStringLiteral("wc"), {QStringLiteral("-w")}, path); });
        bench::report("wordCount", ours, peer, "wc -w, 50 MB");
    }
    (void)sink;
    return 0;
}
