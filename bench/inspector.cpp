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
// Median of 3 runs per side.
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

namespace {

QString makeCss(qsizetype target) {
    QRandomGenerator rng(4711);
    static const char* const props[] = {"color: red", "margin: 0 auto", "padding: 2px 4px", "font-size: 12px",
                                        "background: url(img/a.png) no-repeat", "border: 1px solid #ccc",
                                        "display: block", "width: 50%"};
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
        const double ours = bench::medianOf(3, [&] {
            for (int l = 0; l < stops; ++l)
                view.UpdateCssAt(&memo, caret[l]);
        });
        // The peer scans the document text it already holds: the nearest "{" and "}" before the
        // caret's offset decide whether the caret is inside a rule.
        const QString whole = memo.text();
        QList<qsizetype> offsets;
        qsizetype at = 0;
        for (int l = 0; l < stops; ++l) {
            offsets << at;
            at = whole.indexOf(u'\n', at) + 1;
        }
        volatile qsizetype sink = 0;
        const double peer = bench::medianOf(3, [&] {
            for (int l = 0; l < stops; ++l) {
                const qsizetype open = whole.lastIndexOf(u'{', offsets[l]);
                const qsizetype close = whole.lastIndexOf(u'}', offsets[l]);
                sink = sink + (open > close ? open : 0);
            }
        });
        bench::report("inspectorCaret", ours, peer, "QString::lastIndexOf scan for the enclosing rule");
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
        const QStringList prefixes{"$", "$v", "$va", "$var1", "$var12", "s", "st", "str", "strl", "a", "ar", "arr"};
        TCompletionModel model;
        model.SetSource(items, inserts);
        volatile int sink = 0;
        const double ours = bench::medianOf(3, [&] {
            for (int k = 0; k < 20; ++k)
                for (const QString& p : prefixes) {
                    model.SetPrefix(p);
                    sink = sink + model.rowCount();
                }
        });
        TSynMemo memo;
        QStringList sorted = inserts;
        std::sort(sorted.begin(), sorted.end());
        const QByteArray list = sorted.join(u'\n').toUtf8();
        memo.SendScintilla(QsciScintilla::SCI_AUTOCSETSEPARATOR, long('\n'));
        memo.SendScintilla(QsciScintilla::SCI_AUTOCSETIGNORECASE, 1L);
        // One line per prefix, so each show only moves the caret to the end of its line.
        memo.setText(prefixes.join(QStringLiteral("\r\n")));
        const double peer = bench::medianOf(3, [&] {
            for (int k = 0; k < 20; ++k)
                for (int i = 0; i < prefixes.size(); ++i) {
                    const QString& p = prefixes.at(i);
                    memo.setCaret(i + 1, int(p.size()) + 1);
                    memo.SendScintilla(QsciScintilla::SCI_AUTOCSHOW, long(p.size()), list.constData());
                    sink = sink + int(memo.SendScintilla(QsciScintilla::SCI_AUTOCGETCURRENT));
                    memo.SendScintilla(QsciScintilla::SCI_AUTOCCANCEL);
                }
        });
        bench::report("completionFilter", ours, peer, "QScintilla autocompletion list, same items and prefixes");
    }
    return 0;
}
