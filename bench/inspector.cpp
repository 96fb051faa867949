// The property inspector and the completion pop-up.
//
//   inspectorCaret:   caret moves line by line through a generated 1 MB style sheet in an editor; at
//                     each stop the inspector's CSS view does what the status handler does: the rule
//                     around the caret is found in the editor's buffer, and a rule not shown yet is
//                     parsed and shown in the grid (the shipped property table). No program does this
//                     job, so the line gives the time per caret move alone; the selector shown at every
//                     stop is checked against the enclosing rule found by a plain scan of the text.
//   completionFilter: the pop-up's prefix filter over the largest list (PHP) for a series of typed
//                     prefixes, against QCompleter on the same list (no window), case ignored, with the
//                     same prefixes; both start each pass afresh, so neither reuses the last pass.
//
// Each timed run repeats its pass as often as keeps it at 0.1 s or more, and the time per pass is
// reported; median of 5 runs (per side, taken in turns). Each line checks its answers.
#include "BenchCommon.h"
#include "mainwindow/InspectorLogic.h"
#include "mainwindow/ui/MainFormCompletion.h"
#include "mainwindow/ui/MainFormInspector.h"
#include "mainwindow/ui/PropertyGrid.h"
#include "platform/syn/ui/SynMemo.h"
#include "qfUnits/IniStreams.h"

#include <QApplication>
#include <QCompleter>
#include <QFile>
#include <QRandomGenerator>
#include <QStringListModel>
#include <QTextStream>

#include <algorithm>
#include <cmath>
#include <functional>

namespace {

QString makeCss(qsizetype target) {
    QRandomGenerator rng(4711);
    static const char* const props[] = {"color: red",
                                        "margin: 0 auto",
                                        "padding: 2px 4px",
                                        "font-size: 12px",
                                        "background: url(img/a.png) no-repeat",
                                        "border: 1px solid #ccc",
                                        "display: block",
                                        "width: 50%"};
    QString out;
    int n = 0;
    while (out.size() < target) {
        out += QStringLiteral(".rule%1, div#r%1 > p {\r\n").arg(n++);
        const int k = 2 + int(rng.bounded(6));
        for (int i = 0; i < k; ++i)
            out += QStringLiteral("  ") + QLatin1String(props[rng.bounded(8)]) + QStringLiteral(";\r\n");
        out += QStringLiteral("}\r\n\r\n");
    }
    return out;
}

QStringList readList(const QString& path) {
    QFile f(path);
    QStringList out;
    if (!f.open(QIODevice::ReadOnly))
        return out;
    for (const QByteArray& l : f.readAll().split('\n'))
        out << QString::fromLatin1(l).trimmed();
    return out;
}

// `pass` run `times` times, as one timed job.
std::function<void()> repeat(int times, const std::function<void()>& pass) {
    return [times, pass] {
        for (int i = 0; i < times; ++i)
            pass();
    };
}

// How many passes one timed run of `pass` holds so that it takes at least 0.1 s.
int passesPerRun(const std::function<void()>& pass) {
    // The quickest of three passes (the first one warms up), with room to spare.
    double once = 1e9;
    for (int i = 0; i < 3; ++i)
        once = std::min(once, bench::medianOf(1, pass));
    return std::max(1, int(std::ceil(0.25 / std::max(once, 1e-6))));
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    // ---- inspectorCaret ----
    {
        const QString css = makeCss(1024 * 1024);
        TSynMemo memo;
        memo.setText(css);
        const int lines = memo.lineCount();
        const int stops = std::min(lines, 20000);
        // The view the program uses, with the shipped property and help tables; each stop is the
        // work of the editor's status handler after the caret moved to the start of the next line.
        const QString data = QCoreApplication::applicationDirPath() + "/../Lorvin/";
        TIniStream props(data + "Data/css_properties.dat");
        TIniStream help(data + "Language/deutsch/css_help.dat");
        TInspectorView view;
        view.CssProperties = &props;
        view.CssHelp = &help;
        QList<qsizetype> caret;
        for (int l = 0; l < stops; ++l)
            caret << memo.SendScintilla(QsciScintillaBase::SCI_POSITIONFROMLINE,
                                        static_cast<unsigned long>(l));
        // The check scans the document text: the nearest "{" and "}" before the end of the caret's
        // line decide whether the line is inside a rule (from its "{" line to the line before its
        // "}"), and the text between the "}" before that "{" and the "{" is its selector.
        const QString whole = memo.text();
        QList<qsizetype> offsets;
        qsizetype at = 0;
        for (int l = 0; l < stops; ++l) {
            at = whole.indexOf(u'\n', at);
            offsets << at;
            ++at;
        }
        // The selector shown (empty where none) at each stop, ours and the scan's.
        QStringList oursShown(stops), checkShown(stops);
        auto oursPass = [&] {
            for (int l = 0; l < stops; ++l) {
                view.UpdateCssAt(&memo, caret[l]);
                oursShown[l] = view.LastContext();
            }
        };
        auto checkPass = [&] {
            for (int l = 0; l < stops; ++l) {
                const qsizetype open = whole.lastIndexOf(u'{', offsets[l]);
                const qsizetype close = whole.lastIndexOf(u'}', offsets[l]);
                if (open > close) {
                    const qsizetype before = whole.lastIndexOf(u'}', open);
                    checkShown[l] = whole.mid(before + 1, open - before - 1).trimmed();
                } else {
                    checkShown[l].clear();
                }
            }
        };
        // Our pass repeated until a timed run takes 0.1 s or more; the time is per caret move.
        const int oursPasses = passesPerRun(oursPass);
        const double perMove = bench::medianOf(5, repeat(oursPasses, oursPass)) / oursPasses / stops;
        checkPass();
        const qsizetype inside = stops - oursShown.count(QString());
        qsizetype differs = 0;
        while (differs < stops && oursShown.at(differs) == checkShown.at(differs))
            ++differs;
        if (differs < stops || inside == 0) {
            bench::reportMismatch("inspectorCaret",
                                  differs < stops ? QStringLiteral("line %1: \"%2\" shown against \"%3\"")
                                                        .arg(differs + 1)
                                                        .arg(oursShown.at(differs), checkShown.at(differs))
                                                        .toUtf8()
                                                        .constData()
                                                  : "no stop inside a rule");
        } else {
            std::printf(
                "bench inspectorCaret: ours=%.2f us per caret move, no peer (no program does this job; "
                "%d stops, %d passes a timed run; the selector at every stop, %lld inside a rule, "
                "checked against a plain scan of the text for the enclosing rule)\n",
                perMove * 1e6, stops, oursPasses, (long long)inside);
            std::fflush(stdout);
        }
    }

    // ---- completionFilter ----
    {
        const QString data = QCoreApplication::applicationDirPath() + "/../Lorvin/Data/";
        QStringList items = readList(data + "PHP_ItemsList.dat");
        QStringList inserts = readList(data + "PHP_InsertList.dat");
        // A document's own variables join the list, as the scanner adds them.
        for (int i = 0; i < 2000; ++i) {
            items.prepend(QStringLiteral("\\style{+B}\\color{clGreen}$var%1").arg(i));
            inserts.prepend(QStringLiteral("$var%1").arg(i));
        }
        const QStringList prefixes{"$",  "$v",  "$va",  "$var1", "$var12", "s",
                                   "st", "str", "strl", "a",     "ar",     "arr"};
        TCompletionModel model;
        // Per prefix: the insert texts offered, ours and the peer's.
        QList<QStringList> oursOffered(prefixes.size()), peerOffered(prefixes.size());
        QList<int> oursRows(prefixes.size()), peerRows(prefixes.size());
        QStringList oursFirst(prefixes.size()), peerFirst(prefixes.size());
        auto oursPass = [&] {
            model.SetSource(items, inserts);
            for (int i = 0; i < prefixes.size(); ++i) {
                model.SetPrefix(prefixes.at(i));
                oursRows[i] = model.rowCount();
                oursFirst[i] = model.InsertText(0);
            }
        };
        // The peer completes on the entries the pop-up can offer: those with an insert text.
        QStringListModel list(inserts.mid(0, std::min(inserts.size(), items.size())));
        auto peerPass = [&] {
            QCompleter completer;
            completer.setModel(&list);
            completer.setCaseSensitivity(Qt::CaseInsensitive);
            for (int i = 0; i < prefixes.size(); ++i) {
                completer.setCompletionPrefix(prefixes.at(i));
                peerRows[i] = completer.completionCount();
                peerFirst[i] = completer.setCurrentRow(0) ? completer.currentCompletion() : QString();
            }
        };
        // Each side repeats its pass until its timed run takes 0.1 s or more; the times are per pass.
        const int oursPasses = passesPerRun(oursPass), peerPasses = passesPerRun(peerPass);
        bench::TimedPair t =
            bench::interleaved(5, repeat(oursPasses, oursPass), repeat(peerPasses, peerPass));
        t.ours /= oursPasses;
        t.peer /= peerPasses;
        // Both sides offer the same entries in the same order for every prefix.
        bool same = oursRows == peerRows && oursFirst == peerFirst;
        {
            QCompleter completer;
            completer.setModel(&list);
            completer.setCaseSensitivity(Qt::CaseInsensitive);
            for (int i = 0; i < prefixes.size(); ++i) {
                model.SetPrefix(prefixes.at(i));
                for (int r = 0; r < model.rowCount(); ++r)
                    oursOffered[i] << model.InsertText(r);
                completer.setCompletionPrefix(prefixes.at(i));
                for (int r = 0; completer.setCurrentRow(r); ++r)
                    peerOffered[i] << completer.currentCompletion();
            }
        }
        same = same && oursOffered == peerOffered;
        qsizetype offered = 0;
        for (const QStringList& o : oursOffered)
            offered += o.size();
        if (!same)
            bench::reportMismatch("completionFilter", "a prefix's offered items differ");
        else
            bench::report(
                "completionFilter", t.ours, t.peer,
                QStringLiteral("QCompleter on a QStringListModel of the same %4 entries, no window, "
                               "case ignored, same prefixes; time per pass of %2 prefixes, %1/%3 "
                               "passes a timed run; the %5 entries offered over all prefixes, in "
                               "order, checked on both sides")
                    .arg(oursPasses)
                    .arg(prefixes.size())
                    .arg(peerPasses)
                    .arg(list.rowCount())
                    .arg(offered)
                    .toUtf8()
                    .constData());
    }
    return 0;
}
