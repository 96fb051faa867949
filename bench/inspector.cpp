// The property inspector and the completion pop-up.
//
//   inspectorCaret:   caret moves line by line through a generated 1 MB style sheet in an editor; at
//                     each stop the inspector's CSS view does what the status handler does: the rule
//                     around the caret is found in the editor's buffer, and a rule not shown yet is
//                     parsed and shown in the grid (the shipped property table); against finding the
//                     enclosing rule with a plain QString::lastIndexOf scan of the text.
//   completionFilter: the pop-up's prefix filter over the largest list (PHP) for a series of typed
//                     prefixes; against QScintilla's own autocompletion list shown with the same items
//                     and the same prefixes.
//
// Each side's timed run repeats its pass as often as keeps it at 0.1 s or more, and the time per pass
// is reported; median of 5 runs per side, taken in turns. Both sides' answers are compared.
#include "BenchCommon.h"
#include "mainwindow/InspectorLogic.h"
#include "mainwindow/ui/MainFormCompletion.h"
#include "mainwindow/ui/MainFormInspector.h"
#include "mainwindow/ui/PropertyGrid.h"
#include "platform/syn/ui/SynMemo.h"
#include "qfUnits/IniStreams.h"

#include <QApplication>
#include <QFile>
#include <QRandomGenerator>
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
        // The peer scans the document text it already holds: the nearest "{" and "}" before the end
        // of the caret's line decide whether the line is inside a rule (from its "{" line to the line
        // before its "}"), and the text between the "}" before that "{" and the "{" is its selector.
        const QString whole = memo.text();
        QList<qsizetype> offsets;
        qsizetype at = 0;
        for (int l = 0; l < stops; ++l) {
            at = whole.indexOf(u'\n', at);
            offsets << at;
            ++at;
        }
        // The selector shown (empty where none) at each stop, per side.
        QStringList oursShown(stops), peerShown(stops);
        auto oursPass = [&] {
            for (int l = 0; l < stops; ++l) {
                view.UpdateCssAt(&memo, caret[l]);
                oursShown[l] = view.LastContext();
            }
        };
        auto peerPass = [&] {
            for (int l = 0; l < stops; ++l) {
                const qsizetype open = whole.lastIndexOf(u'{', offsets[l]);
                const qsizetype close = whole.lastIndexOf(u'}', offsets[l]);
                if (open > close) {
                    const qsizetype before = whole.lastIndexOf(u'}', open);
                    peerShown[l] = whole.mid(before + 1, open - before - 1).trimmed();
                } else {
                    peerShown[l].clear();
                }
            }
        };
        // Each side repeats its pass until its timed run takes 0.1 s or more; the times are per pass.
        const int oursPasses = passesPerRun(oursPass), peerPasses = passesPerRun(peerPass);
        bench::TimedPair t =
            bench::interleaved(5, repeat(oursPasses, oursPass), repeat(peerPasses, peerPass));
        t.ours /= oursPasses;
        t.peer /= peerPasses;
        const qsizetype inside = stops - oursShown.count(QString());
        qsizetype differs = 0;
        while (differs < stops && oursShown.at(differs) == peerShown.at(differs))
            ++differs;
        if (differs < stops || inside == 0)
            bench::reportMismatch("inspectorCaret",
                                  differs < stops ? QStringLiteral("line %1: \"%2\" shown against \"%3\"")
                                                        .arg(differs + 1)
                                                        .arg(oursShown.at(differs), peerShown.at(differs))
                                                        .toUtf8()
                                                        .constData()
                                                  : "no stop inside a rule");
        else
            bench::report(
                "inspectorCaret", t.ours, t.peer,
                QStringLiteral("QString::lastIndexOf scan for the enclosing rule and its selector; "
                               "time per pass of %2 stops, %1/%4 passes a timed run; the selector at "
                               "every stop (%3 inside a rule) checked on both sides")
                    .arg(oursPasses)
                    .arg(stops)
                    .arg(inside)
                    .arg(peerPasses)
                    .toUtf8()
                    .constData());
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
        model.SetSource(items, inserts);
        // Per prefix: our row count and first row's insert text; the peer's current item.
        QList<int> oursRows(prefixes.size());
        QStringList oursFirst(prefixes.size()), peerCurrent(prefixes.size());
        auto oursPass = [&] {
            for (int i = 0; i < prefixes.size(); ++i) {
                model.SetPrefix(prefixes.at(i));
                oursRows[i] = model.rowCount();
                oursFirst[i] = model.InsertText(0);
            }
        };
        TSynMemo memo;
        QStringList sorted = inserts;
        std::sort(sorted.begin(), sorted.end());
        const QByteArray list = sorted.join(u'\n').toUtf8();
        memo.SendScintilla(QsciScintilla::SCI_AUTOCSETSEPARATOR, long('\n'));
        memo.SendScintilla(QsciScintilla::SCI_AUTOCSETIGNORECASE, 1L);
        // One line per prefix, so each show only moves the caret to the end of its line.
        memo.setText(prefixes.join(QStringLiteral("\r\n")));
        QByteArray current(4096, '\0');
        auto peerPass = [&] {
            for (int i = 0; i < prefixes.size(); ++i) {
                const QString& p = prefixes.at(i);
                memo.setCaret(i + 1, int(p.size()) + 1);
                memo.SendScintilla(QsciScintilla::SCI_AUTOCSHOW, long(p.size()), list.constData());
                const long n =
                    memo.SendScintilla(QsciScintilla::SCI_AUTOCGETCURRENTTEXT, 0ul, current.data());
                peerCurrent[i] = memo.SendScintilla(QsciScintilla::SCI_AUTOCGETCURRENT) >= 0
                                     ? QString::fromUtf8(current.constData(), n)
                                     : QString();
                memo.SendScintilla(QsciScintilla::SCI_AUTOCCANCEL);
            }
        };
        // Each side repeats its pass until its timed run takes 0.1 s or more; the times are per pass.
        const int oursPasses = passesPerRun(oursPass), peerPasses = passesPerRun(peerPass);
        bench::TimedPair t =
            bench::interleaved(5, repeat(oursPasses, oursPass), repeat(peerPasses, peerPass));
        t.ours /= oursPasses;
        t.peer /= peerPasses;
        // Both sides filter by the prefix ignoring case: where ours offers rows, the peer's current
        // item is one of them (it starts with the prefix and is one of our rows), and where ours
        // offers none, the peer has no current item.
        bool same = true;
        for (int i = 0; i < prefixes.size(); ++i) {
            model.SetPrefix(prefixes.at(i));
            bool among = false;
            for (int r = 0; r < model.rowCount() && !among; ++r)
                among = model.InsertText(r) == peerCurrent.at(i);
            same = same && (oursRows.at(i) > 0
                                ? among && peerCurrent.at(i).startsWith(prefixes.at(i), Qt::CaseInsensitive)
                                : peerCurrent.at(i).isEmpty());
        }
        if (!same)
            bench::reportMismatch("completionFilter", "a prefix's offered items differ");
        else
            bench::report(
                "completionFilter", t.ours, t.peer,
                QStringLiteral("QScintilla autocompletion list, same items and prefixes; time per "
                               "pass of %2 prefixes, %1/%3 passes a timed run; the items offered for "
                               "every prefix checked on both sides")
                    .arg(oursPasses)
                    .arg(prefixes.size())
                    .arg(peerPasses)
                    .toUtf8()
                    .constData());
    }
    return 0;
}
