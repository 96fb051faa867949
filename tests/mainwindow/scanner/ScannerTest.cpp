#include "mainwindow/PhpVarTokenizer.h"
#include "mainwindow/SynScannerThread.h"
#include "mainwindow/UntitledNumbers.h"

#include "TestEnv.h"
#include "WaitFor.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QThread>
#include <QVariant>

#include <gtest/gtest.h>

#include <memory>

void PrintTo(const TScanResult& r, std::ostream* os) {
    *os << r.text.toStdString() << "x" << r.count;
}

namespace {

// PHP's own lexer as the oracle: the T_VARIABLE tokens of a file, one a line. Short open tags on, as
// the editor's PHP highlighter reads "<?" as the start of code.
QList<QByteArray> phpVariables(const QByteArray& source, bool* ok) {
    *ok = false;
    const QString php = QStandardPaths::findExecutable(QStringLiteral("php"));
    if (php.isEmpty())
        return {};
    const QString file = TestEnv::tempDir() + "/snippet.php";
    QFile f(file);
    if (!f.open(QIODevice::WriteOnly))
        return {};
    f.write(source);
    f.close();
    QProcess p;
    p.start(php, {"-d", "short_open_tag=1", "-r",
                  "foreach (token_get_all(file_get_contents($argv[1])) as $t)"
                  " if (is_array($t) && $t[0] == T_VARIABLE) echo $t[1], \"\\n\";",
                  file});
    if (!p.waitForFinished(20000) || p.exitCode() != 0)
        return {};
    *ok = true;
    QList<QByteArray> out = p.readAllStandardOutput().split('\n');
    if (!out.isEmpty() && out.last().isEmpty())
        out.removeLast();
    return out;
}

struct Snippet {
    const char* what;
    const char* code;
};

const Snippet kSnippets[] = {
    {"inline html only", "<p>$notvar costs $5</p>"},
    {"plain code", "<?php $a = 1; $ab = $a + $abc; ?>"},
    {"short and echo tags", "<? $x1 ?> text $no <?= $y2 ?>"},
    {"line comments", "<?php // $c1\n# $c2\n$real; /* $c3 \n $c4 */ $after;"},
    {"line comment ends at close tag", "<?php // $c1 ?> $html <?php $in;"},
    {"attribute is no comment", "<?php #[Attr($x)] function f($param) {}"},
    {"single quoted", "<?php $s = 'it\\'s $no {$no}'; $yes;"},
    {"double quoted", "<?php $s = \"a $v1 b {$v2} c ${v3} d \\$no e $v4[0] f $v5->p g $v6[$v7]\";"},
    {"nested strings in braces", "<?php echo \"x {$arr[\"k$inner\"]} y {$o->m(\"$deep\")} z\";"},
    {"backticks", "<?php $out = `ls $dir`;"},
    {"heredoc", "<?php $h = <<<EOT\nline $hv1 and {$hv2}\n  EOT;\n$after;"},
    {"quoted heredoc", "<?php $h = <<<\"EOT\"\n$hq\nEOT;\n"},
    {"nowdoc", "<?php $n = <<<'EOT'\n$not1 {$not2}\nEOT;\n$tail;"},
    {"heredoc label inside text", "<?php $h = <<<END\nENDING $v\nEND;\n$z;"},
    {"this and variable variables", "<?php $this->x = $$name; ${'dyn'}; $\xc3\xa4rger;"},
    {"too short and digits", "<?php $a; $_; $a1; $1no;"},
    {"close tag in string", "<?php $s = '?>'; $still; ?> $html"},
    {"open at end", "<?php $s = \"unclosed $u1"},
    {"unclosed comment", "<?php /* $x"},
    {"cast and nullsafe", "<?php (int)$i; $o?->p; \"$o?->q\";"},
    {"close tag inside interpolation", "<?php \"{$a ?> $b"},
    {"uppercase open tag", "<?PHP $upper;"},
    {"unclosed brace in heredocs", "<?php $a = <<<A\n{$x\nA;\n$b = <<<A\n{$y\nA;\n$c = <<<A\n{$z\nA;\n$end;"},
    {"heredoc in braces in heredoc", "<?php $a = <<<A\n{$f(<<<B\n$in\nB)}\nA;\n$out;"},
};

// Heredocs whose "{$" is never closed, `count` of them: each used to double the work.
QByteArray unclosedHeredocs(int count) {
    QByteArray code = "<?php\n";
    for (int i = 0; i < count; ++i)
        code += "$h" + QByteArray::number(i) + " = <<<EOT\n{$v" + QByteArray::number(i) + "\nEOT;\n";
    return code;
}

} // namespace

TEST(PhpVarTokenizer, MatchesPhpsOwnLexer) {
    for (const Snippet& s : kSnippets) {
        const QByteArray code(s.code);
        bool ok = false;
        const QList<QByteArray> expected = phpVariables(code, &ok);
        if (!ok)
            GTEST_SKIP() << "php (php8.2-cli) is not available";
        EXPECT_EQ(PhpVarTokenizer::variables(code), expected) << s.what << ": " << s.code;
    }
}

// The work grows with the text, not with the number of heredocs: counted in the scanner's questions
// whether to go on (one every few thousand steps and one per variable), with a cap that ends a run
// away scan instead of hanging the suite. Each variable is reported once, in text order.
TEST(PhpVarTokenizer, WorkIsLinearAndEachVariableOnce) {
    const auto questions = [](const QByteArray& code, QList<QByteArray>* vars) {
        qint64 asked = 0;
        const bool done = PhpVarTokenizer::scan(
            code.constData(), code.size(), [&](qsizetype pos, qsizetype len) { *vars << code.mid(pos, len); },
            [&](qsizetype) { return ++asked < 1000000; });
        EXPECT_TRUE(done) << "the scan ran away";
        return asked;
    };
    QList<QByteArray> small, large;
    const qint64 n = questions(unclosedHeredocs(200), &small);
    const qint64 n2 = questions(unclosedHeredocs(400), &large);
    EXPECT_LT(n2, 3 * n) << n << " for 200 heredocs, " << n2 << " for 400";
    ASSERT_EQ(large.size(), 800);
    for (int i = 0; i < 400; ++i) {
        EXPECT_EQ(large[2 * i], "$h" + QByteArray::number(i));
        EXPECT_EQ(large[2 * i + 1], "$v" + QByteArray::number(i));
    }
    // A scan told to stop ends at the next question, wherever it is.
    int asked = 0;
    EXPECT_FALSE(PhpVarTokenizer::scan(unclosedHeredocs(40).constData(), unclosedHeredocs(40).size(), {},
                                       [&](qsizetype) { return ++asked < 3; }));
    EXPECT_EQ(asked, 3);
}

TEST(PhpVarTokenizer, DamagedInputEndsQuietly) {
    // Every prefix of every snippet (truncated files) and random bytes: no crash, no overrun.
    for (const Snippet& s : kSnippets) {
        const QByteArray code(s.code);
        for (qsizetype n = 0; n <= code.size(); ++n) {
            const QByteArray cut = code.left(n);
            PhpVarTokenizer::variables(cut);
        }
    }
    QRandomGenerator rng(4711);
    const char alphabet[] = "<?php$\"'`{}[]/*#\n\\EOT;ab<<<>";
    for (int round = 0; round < 200; ++round) {
        QByteArray junk;
        const int len = int(rng.bounded(400));
        for (int i = 0; i < len; ++i)
            junk.append(alphabet[rng.bounded(int(sizeof(alphabet) - 1))]);
        PhpVarTokenizer::variables("<?php " + junk);
    }
    // Absurd nesting is read as text, not recursed into.
    QByteArray deep = "<?php ";
    for (int i = 0; i < 100000; ++i)
        deep += "\"{$a[";
    EXPECT_FALSE(PhpVarTokenizer::variables(deep).isEmpty());
}

TEST(SynScanner, CollectsDistinctVariablesCaseSensitively) {
    const TScanResults r = TSynScannerThread::ScanText("<?php $a; $ab; $ab; $Name; $name; $this; $zz; ?>", 2);
    const TScanResults expected = {{"$ab", 2}, {"$Name", 1}, {"$name", 1}, {"$this", 1}, {"$zz", 1}};
    EXPECT_EQ(r, expected);
    EXPECT_TRUE(TSynScannerThread::ScanText("", 2).isEmpty());
}

// Thousands of distinct names, each met a different number of times and some too short to offer:
// every count matches the tokenizer's list of variables.
TEST(SynScanner, CountsEveryNameOfALargeVocabulary) {
    QByteArray text = "<?php\n";
    for (int round = 0; round < 4; ++round)
        for (int i = 0; i < 5000; ++i)
            if (i % 4 >= round)
                text +=
                    "$v" + QByteArray::number(i) + " = $x + $" + QByteArray(1, char('a' + i % 26)) + ";\n";
    QMap<QString, int> expected;
    for (const QByteArray& v : PhpVarTokenizer::variables(text))
        if (v.size() > 2)
            ++expected[QString::fromUtf8(v)];
    QMap<QString, int> got;
    for (const TScanResult& r : TSynScannerThread::ScanText(text, 2))
        got.insert(r.text, r.count);
    EXPECT_EQ(got.size(), 5000);
    EXPECT_EQ(got, expected);
    EXPECT_EQ(got.value("$v3"), 4);
    EXPECT_EQ(got.value("$v4"), 1);
}

namespace {

struct Receiver : QObject {
    QList<TScanResults> finished;
    int lastProgress = -1;
};

std::unique_ptr<TSynScannerThread> makeScanner(Receiver& rec) {
    auto s = std::make_unique<TSynScannerThread>();
    s->SetFilter({"Variable"});
    s->SetMinLength(2);
    s->SetThrottle(false);
    s->SetPauses(0, 0);
    QObject::connect(s.get(), &TSynScannerThread::Finished, &rec,
                     [&rec](const TScanResults& r) { rec.finished << r; });
    QObject::connect(s.get(), &TSynScannerThread::ProgressChanged, &rec,
                     [&rec](int p) { rec.lastProgress = p; });
    return s;
}

QByteArray bigPhp(int repeats) {
    QByteArray b;
    b.reserve(repeats * 40);
    for (int i = 0; i < repeats; ++i)
        b += "<?php $var" + QByteArray::number(i % 500) + " = \"$x $yy\"; ?>\n";
    return b;
}

} // namespace

TEST(SynScanner, PassOnEditorTextReportsBackQueued) {
    Receiver rec;
    auto scanner = makeScanner(rec);
    auto editor = std::make_unique<QObject>();
    editor->setProperty("text", QByteArray("<?php $one; $two; $one; ?>"));
    scanner->SetTextFetcher([](QObject* e) { return e->property("text").toByteArray(); });
    scanner->SetEditor(editor.get());
    scanner->Rescan();
    ASSERT_TRUE(waitFor([&] { return !rec.finished.isEmpty(); }));
    EXPECT_EQ(rec.finished.first(), (TScanResults{{"$one", 2}, {"$two", 1}}));
    EXPECT_EQ(rec.lastProgress, 100);
}

TEST(SynScanner, EditorClosedDuringPassIsSafe) {
    Receiver rec;
    auto scanner = makeScanner(rec);
    auto editor = std::make_unique<QObject>();
    editor->setProperty("text", bigPhp(400000)); // ~15 MB: the pass is still running when the editor goes
    scanner->SetTextFetcher([](QObject* e) { return e->property("text").toByteArray(); });
    scanner->SetEditor(editor.get());
    scanner->Rescan();
    editor.reset(); // the document window closes mid-pass
    EXPECT_EQ(scanner->Editor(), nullptr);
    scanner->Rescan(); // a request for a closed document scans nothing
    ASSERT_TRUE(waitFor([&] { return !rec.finished.isEmpty(); }));
    // The running pass was replaced by the newer (empty) request.
    EXPECT_TRUE(rec.finished.last().isEmpty());
}

TEST(SynScanner, StopJoinsMidPass) {
    // How long a whole pass over the text takes on this machine now, the yardstick for the stop.
    qint64 wholePass = 0;
    {
        Receiver rec;
        auto scanner = makeScanner(rec);
        QElapsedTimer t;
        t.start();
        scanner->RescanText(bigPhp(800000));
        ASSERT_TRUE(waitFor([&] { return !rec.finished.isEmpty(); }, 120000));
        wholePass = t.nsecsElapsed();
        scanner->Stop();
    }
    Receiver rec;
    auto scanner = makeScanner(rec);
    scanner->RescanText(bigPhp(800000));
    QThread::msleep(20);
    QElapsedTimer t;
    t.start();
    scanner->Stop();
    EXPECT_TRUE(scanner->isFinished());
    // Stopping leaves the pass where it is instead of running it to its end.
    EXPECT_LT(t.nsecsElapsed(), wholePass);
    scanner->RescanText("<?php $late; ?>"); // ignored once stopping
    QCoreApplication::processEvents();
    EXPECT_TRUE(rec.finished.isEmpty());
}

TEST(SynScanner, NewRequestDuringPassRestartsOnNewerText) {
    Receiver rec;
    auto scanner = makeScanner(rec);
    scanner->RescanText(bigPhp(300000));
    scanner->RescanText("<?php $fresh; ?>");
    ASSERT_TRUE(waitFor([&] { return !rec.finished.isEmpty(); }));
    ASSERT_TRUE(waitFor([&] { return rec.finished.last() == TScanResults{{"$fresh", 1}}; }, 5000));
}

TEST(UntitledNumbers, LowestFreeNumberAndGrowth) {
    TUntitledNumbers u;
    EXPECT_EQ(u.Alloc(), 1);
    EXPECT_EQ(u.Alloc(), 2);
    EXPECT_EQ(u.Alloc(), 3);
    u.Free(2);
    EXPECT_EQ(u.Alloc(), 2);
    for (int n : {-1, 0, 33, 1000})
        u.Free(n); // outside 1..capacity: nothing
    EXPECT_TRUE(u.InUse(1) && u.InUse(2) && u.InUse(3));
    EXPECT_EQ(u.Capacity(), 32);
    for (int n = 4; n <= 32; ++n)
        EXPECT_EQ(u.Alloc(), n);
    EXPECT_EQ(u.Alloc(), 33);
    EXPECT_EQ(u.Capacity(), 64);
    u.Free(7);
    EXPECT_EQ(u.Alloc(), 7);
}
