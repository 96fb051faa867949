// Highlighting and variable scanning on a generated 10 MB HTML+PHP page.
//
//   highlight-php-page: give an editor the PHP highlighter (HTML lexer with our attribute schemes and
//                       the CSS overlay for <style>) and style the whole text, against QScintilla's
//                       own HTML lexer alone styling the same text; the style of every position must
//                       agree.
//   css-overlay-edit:   four keystrokes inside <style> blocks of that page (overlay follows each edit),
//                       against the same keystrokes in an editor with the HTML lexer alone; text and
//                       styles must agree.
//   php-variable-scan:  the scanner's pass over the page (all variables, counted and sorted), against
//                       php-cli's preg_match_all over the same file (process start included), ten
//                       passes a run each side; the distinct variables and their counts must agree.
//
// Median of 5 runs per side, taken in turns, the editor runs each on a fresh editor.
#include "BenchCommon.h"
#include "mainwindow/SynScannerThread.h"
#include "platform/syn/SynAttributes.h"
#include "platform/syn/ui/SynHighlighters.h"
#include "platform/syn/ui/SynMemo.h"

#include <Qsci/qscilexerhtml.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

namespace {

QByteArray generatePage(qsizetype target) {
    QRandomGenerator rng(4711);
    QByteArray out =
        "<!DOCTYPE html>\r\n<html>\r\n<head>\r\n<title>Generated</title>\r\n</head>\r\n<body>\r\n";
    int n = 0;
    while (out.size() < target) {
        const QByteArray i = QByteArray::number(n++);
        const QByteArray r = QByteArray::number(rng.bounded(1000));
        out += "<style type=\"text/css\">\r\n  .box" + i + " { color: #" +
               QByteArray::number(rng.bounded(0xFFFFFF), 16) + "; margin: " + r +
               "px 2em; font-family: Arial, sans-serif; }\r\n  /* section " + i + " */\r\n  div.c" + i +
               " > p:hover { background: url('img" + r +
               ".png') no-repeat !important; }\r\n"
               "</style>\r\n";
        out += "<div class=\"box" + i + "\" id=\"d" + i + "\">Text &amp; more text " + r +
               " <b>bold</b></div>\r\n";
        out += "<?php\r\n  $item" + r + " = $_GET['k" + i + "'] ?? 'none';\r\n  // comment " + i +
               "\r\n  echo \"<p>Value: {$item" + r + "} and $count</p>\";\r\n  for ($j = 0; $j < " + r +
               "; $j++) { $sum += $j * 2; }\r\n?>\r\n";
        out += "<script type=\"text/javascript\">\r\n  var v" + i + " = document.getElementById('d" + i +
               "'); // js\r\n  if (v" + i + ") { v" + i + ".style.color = \"red\"; }\r\n</script>\r\n";
    }
    out += "</body>\r\n</html>\r\n";
    return out;
}

// The whole text's style bytes, one per position (the styled text holds a character and style pair
// per position).
QByteArray styleBytes(TSynMemo* memo) {
    const long len = memo->SendScintilla(QsciScintillaBase::SCI_GETLENGTH);
    QByteArray styled(qsizetype(len) * 2 + 2, '\0');
    struct {
        struct {
            long cpMin, cpMax;
        } chrg;
        char* lpstrText;
    } range{{0, len}, styled.data()};
    memo->SendScintilla(QsciScintillaBase::SCI_GETSTYLEDTEXT, 0ul, static_cast<void*>(&range));
    QByteArray out(len, '\0');
    for (qsizetype i = 0; i < qsizetype(len); ++i)
        out[i] = styled[2 * i + 1];
    return out;
}

// What both sides of a styling run must agree on: the text and the lexer's styles of every position,
// the whole text styled.
struct Styled {
    QByteArray text, styles;
    long endStyled = -1;
    bool operator==(const Styled& o) const = default;
};
Styled styledOf(TSynMemo* memo) {
    return {memo->utf8Text(), styleBytes(memo),
            long(memo->SendScintilla(QsciScintillaBase::SCI_GETENDSTYLED))};
}

// Where two styled results part, for the mismatch line.
QByteArray firstDifference(const Styled& a, const Styled& b) {
    if (a.text != b.text)
        return "texts differ";
    if (a.endStyled != b.endStyled)
        return "styled to " + QByteArray::number(a.endStyled) + " against " + QByteArray::number(b.endStyled);
    qsizetype i = 0;
    while (i < a.styles.size() && i < b.styles.size() && a.styles[i] == b.styles[i])
        ++i;
    const auto at = [i](const QByteArray& s) { return i < s.size() ? int(s.at(i)) : -1; };
    return "styles differ from byte " + QByteArray::number(i) + " (" + QByteArray::number(at(a.styles)) +
           " against " + QByteArray::number(at(b.styles)) + ")";
}

} // namespace

int main(int argc, char** argv) {
    bench::useOffscreen();
    QApplication app(argc, argv);
    const QByteArray page = generatePage(10 * 1024 * 1024);
    QObject schemes;
    CreateDefaultSchemes(&schemes);
    std::unique_ptr<TSynMemo> memo;
    auto fresh = [&] {
        memo.reset();
        memo = std::make_unique<TSynMemo>();
        memo->loadEditorUtf8(page);
    };
    auto ourHighlighter = [&] {
        ApplySynHighlighter(memo.get(), 10, &schemes);
        SynColourise(memo.get());
    };
    auto htmlLexer = [&] {
        memo->setLexer(new QsciLexerHTML(memo.get()));
        memo->SendScintilla(QsciScintillaBase::SCI_COLOURISE, 0ul, -1L);
    };
    // One side's turn: a fresh editor (not timed), then `job` timed; the result of the last turn is
    // kept for the check.
    auto turn = [&](const std::function<void()>& prepare, const std::function<void()>& job, Styled* result) {
        fresh();
        prepare();
        QElapsedTimer t;
        t.start();
        job();
        const double secs = double(t.nsecsElapsed()) / 1e9;
        *result = styledOf(memo.get());
        return secs;
    };

    // Whole page styled. Both sides run Scintilla's HTML lexer over the same text (ours with its
    // attribute schemes and the <style> overlay on top, which draws with indicators), so the style of
    // every position must be the same.
    {
        Styled a, b;
        const bench::TimedPair t = bench::alternating(
            5, [&] { return turn([] {}, ourHighlighter, &a); }, [&] { return turn([] {}, htmlLexer, &b); });
        if (a.endStyled != page.size() || !(a == b))
            bench::reportMismatch("highlight-php-page", firstDifference(a, b).constData());
        else
            bench::report(
                "highlight-php-page", t.ours, t.peer,
                "QsciLexerHTML alone, colourise all, 10 MB; style of every position checked on both sides");
    }

    // Keystrokes inside <style> blocks in the second half of the page, each styled again to the end.
    {
        QList<long> at;
        for (qsizetype from = page.size() / 2; at.size() < 4;) {
            const qsizetype i = page.indexOf("margin:", from);
            at << long(i) + long(at.size()); // each earlier keystroke moved the text on by one
            from = i + page.size() / 10;
        }
        auto keystrokes = [&] {
            for (long pos : at) {
                memo->SendScintilla(QsciScintillaBase::SCI_INSERTTEXT, static_cast<unsigned long>(pos), "x");
                memo->SendScintilla(QsciScintillaBase::SCI_COLOURISE, 0ul, -1L);
            }
        };
        Styled a, b;
        const bench::TimedPair t = bench::alternating(
            5, [&] { return turn(ourHighlighter, keystrokes, &a); },
            [&] { return turn(htmlLexer, keystrokes, &b); });
        QByteArray expected = page;
        for (long pos : at)
            expected.insert(pos, 'x');
        if (a.text != expected || a.endStyled != expected.size() || !(a == b))
            bench::reportMismatch("css-overlay-edit", a.text != expected ? "text after the keystrokes"
                                                                         : firstDifference(a, b).constData());
        else
            bench::report("css-overlay-edit", t.ours, t.peer,
                          "same 4 keystrokes with QsciLexerHTML alone, each restyled to the end; text and "
                          "style of every position checked on both sides");
    }
    memo.reset();

    // Variable scan, ten passes over the page per timed run on each side: ours through the scanner's
    // own pass; the peer php-cli (process start included) matching variables with preg_match_all over
    // the same file. Both must find the same distinct variables with the same counts.
    constexpr int kPasses = 10;
    constexpr int kMinLength = 2;
    TScanResults results;
    auto scanOurs = [&] {
        for (int i = 0; i < kPasses; ++i)
            results = TSynScannerThread::ScanText(page, kMinLength);
    };
    const QString php = QStandardPaths::findExecutable("php");
    QTemporaryDir dir;
    const QString file = dir.filePath("page.php");
    if (php.isEmpty() || !dir.isValid() || !bench::writeBytes(file, page)) {
        bench::reportMismatch("php-variable-scan", "php-cli missing or the page not written");
        return 0;
    }
    QByteArray peerOut;
    bool peerOk = true;
    auto scanPeer = [&] {
        peerOk =
            bench::runTool(
                php,
                {"-d", "memory_limit=-1", "-d", "pcre.jit=1", "-r",
                 "$s = file_get_contents($argv[1]); $n = (int)$argv[2]; $m = (int)$argv[3];"
                 " for ($i = 0; $i < $n; $i++) {"
                 "  preg_match_all('/\\$[A-Za-z_\\x80-\\xff][A-Za-z0-9_\\x80-\\xff]*/', $s, $v);"
                 "  $c = array_count_values($v[0]); }"
                 " ksort($c, SORT_STRING);"
                 " foreach ($c as $k => $x) if (preg_match_all('/./su', $k) > $m) echo $k, ' ', $x, \"\\n\";",
                 file, QString::number(kPasses), QString::number(kMinLength)},
                {}, {}, &peerOut) &&
            peerOk;
    };
    const bench::TimedPair t = bench::interleaved(5, scanOurs, scanPeer);
    TScanResults sorted = results;
    std::sort(sorted.begin(), sorted.end(),
              [](const TScanResult& x, const TScanResult& y) { return x.text.toUtf8() < y.text.toUtf8(); });
    QByteArray oursOut;
    for (const TScanResult& r : sorted)
        oursOut += r.text.toUtf8() + ' ' + QByteArray::number(r.count) + '\n';
    if (!peerOk || oursOut != peerOut || sorted.isEmpty())
        bench::reportMismatch("php-variable-scan",
                              peerOk ? "the distinct variables or their counts differ" : "php-cli failed");
    else
        bench::report("php-variable-scan", t.ours, t.peer,
                      QStringLiteral("php -r preg_match_all over the same file, %1 passes a run each side; "
                                     "%2 distinct variables and their counts checked on both sides")
                          .arg(kPasses)
                          .arg(sorted.size())
                          .toUtf8()
                          .constData());
    std::printf("# page %lld bytes, %lld distinct variables\n", static_cast<long long>(page.size()),
                static_cast<long long>(results.size()));
    return 0;
}
