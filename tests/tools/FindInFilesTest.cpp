#include "TestEnv.h"
#include "TestFiles.h"
#include "tools/uFindInFiles.h"
#include "tools/uSynRegSearch.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QRandomGenerator>

#include <algorithm>
#include <cstring>
#include <unistd.h>
#include <utime.h>

namespace {

struct PlainCase {
    const char* line;
    const char* pattern;
    bool caseSensitive, wholeWords;
    std::vector<int> columns;
};

std::vector<int> columnsOf(TSearch& s) {
    std::vector<int> out;
    for (int i = 0; i < s.MatchCount(); ++i)
        out.push_back(s.GetMatch(i).Column);
    return out;
}

// Runs a whole search and returns path -> hits.
QMap<QString, qint64> run(const TFindOptions& o, QList<TFindRow>* rows = nullptr) {
    TSearchFiles sf;
    QMap<QString, qint64> out;
    sf.OnRow = [&](const TFindRow& r) {
        out[r.Path] = r.Hits;
        if (rows)
            rows->append(r);
    };
    std::atomic_bool stop{false};
    sf.Run(o, stop);
    return out;
}

QString sh(const QString& cmd) {
    QProcess p;
    p.start("/bin/sh", {"-c", cmd});
    p.waitForFinished(120000);
    return QString::fromLocal8Bit(p.readAllStandardOutput());
}

} // namespace

TEST(TSearch, PlainWholeWordsCaseAndOverlap) {
    const PlainCase cases[] = {
        {"a foo", "foo", false, true, {3}},           {"foo.bar", "foo", false, true, {1}},
        {"a foob", "foo", false, true, {}},           {"food", "foo", false, true, {}},
        {"x_foo foo_ foo", "foo", false, true, {12}}, // "_" is a word character
        {"FOO Foo", "foo", false, false, {1, 5}},     {"FOO Foo foo", "foo", true, false, {9}},
        {"aaaaa", "aa", false, false, {1, 3}},   // occurrences do not overlap
        {"fooäfoo", "foo", false, true, {1, 5}}, // non-ASCII letters separate words
        {"ÄÖ äö", "äö", false, false, {4}},      // only ASCII letters fold
    };
    for (const PlainCase& c : cases) {
        TSearch s;
        s.SetText(QString::fromUtf8(c.line));
        s.SetSearchText(QString::fromUtf8(c.pattern));
        s.SetCaseSensitive(c.caseSensitive);
        s.SetWholeWords(c.wholeWords);
        EXPECT_EQ(s.Execute(), !c.columns.empty()) << c.line;
        EXPECT_EQ(columnsOf(s), c.columns) << c.line;
    }
}

TEST(TSearch, LinesRegularExpressionsAndErrors) {
    TUnixStringList l;
    const QString text = "a\r\nb\rc\nd\r\n";
    l.SetText(text);
    ASSERT_EQ(l.Count(), 4);
    EXPECT_EQ(l[2], "c");
    EXPECT_EQ(l.Text(), text);
    l.SetText(QString("ab\ncd") + QChar(0) + "ef\ngh");
    EXPECT_EQ(l.Count(), 2) << "the text ends at NUL";

    TSearch s;
    s.SetText("x\rone two\ntwo");
    s.SetSearchText("t[wo]+");
    s.SetRegExpr(true);
    ASSERT_TRUE(s.Execute());
    ASSERT_EQ(s.MatchCount(), 2);
    EXPECT_EQ(s.GetMatch(0).Line, 2) << "a lone CR ends a line";
    EXPECT_EQ(s.GetMatch(0).Column, 5);
    EXPECT_EQ(s.GetMatch(1).Line, 3);
    s.SetSearchText("x*"); // empty matches end too
    EXPECT_TRUE(s.Execute());
    s.SetSearchText("(");
    try {
        s.Execute();
        FAIL();
    } catch (const ESearchError& e) {
        EXPECT_TRUE(e.Message().startsWith("Regular Expression Error: "));
    }
}

TEST(FindInFiles, LimitsMasksAndNulModes) {
    EXPECT_EQ(SizeLimitBytes(4, 2), 4194304);
    EXPECT_EQ(SizeLimitBytes(4096, 2), std::int64_t(4294967296));
    EXPECT_EQ(SizeLimitBytes(1048576, 2), std::int64_t(1099511627776));
    EXPECT_EQ(SizeLimitBytes(3, 1), 3072);
    EXPECT_EQ(NormaliseMasks("*.txt;  *.md"), "*.txt;*.md");
    EXPECT_EQ(NormaliseMasks(""), "*.*");

    const QString dir = TestEnv::tempDir();
    TestFiles::Bytes::writeFile(dir + "/bin.dat", QByteArray("abc\0def", 7));
    TestFiles::Bytes::writeFile(dir + "/a.TXT", "def");
    TestFiles::Bytes::writeFile(dir + "/b.md", "def");
    TestFiles::Bytes::writeFile(dir + "/noext", "def");
    TFindOptions o;
    o.Root = dir;
    o.Text = "def";
    struct Mode {
        bool check, skip;
        bool binaryListed;
    } const modes[] = {{false, false, false}, {true, false, true}, {true, true, false}};
    for (const Mode& m : modes) {
        o.CheckBinaries = m.check;
        o.SkipBinaries = m.skip;
        EXPECT_EQ(run(o).contains(dir + "/bin.dat"), m.binaryListed) << m.check << m.skip;
    }
    o.Text = "abc";
    o.SkipBinaries = true;
    EXPECT_FALSE(run(o).contains(dir + "/bin.dat")) << "skip drops the file whatever it holds";

    o = TFindOptions{};
    o.Root = dir;
    o.Text = "def";
    EXPECT_EQ(run(o).size(), 3) << "*.* matches a name without a dot too";
    o.Masks = "*.txt; *.md";
    EXPECT_EQ(run(o).keys(), QStringList({dir + "/a.TXT", dir + "/b.md"}));
    o.MasksCaseSensitive = true;
    EXPECT_EQ(run(o).keys(), QStringList({dir + "/b.md"}));

    // Regular-expression errors are a row per file; the walk goes on.
    o = TFindOptions{};
    o.Root = dir;
    o.Text = "(";
    o.RegExpr = true;
    QList<TFindRow> rows;
    run(o, &rows);
    EXPECT_EQ(rows.size(), 4);
    for (const TFindRow& r : rows)
        EXPECT_TRUE(r.Message.startsWith("EXCEPTION: Regular Expression Error: ")) << r.Message;
}

TEST(FindInFiles, SizesBeyond4GiBDatesAndFirstHit) {
    const QString dir = TestEnv::tempDir();
    QFile big(dir + "/big.bin");
    ASSERT_TRUE(big.open(QIODevice::WriteOnly));
    if (!big.resize(std::int64_t(5) << 30))
        GTEST_SKIP() << "no sparse files here";
    big.close();
    TestFiles::Bytes::writeFile(dir + "/small.txt", "x\r\n  hello world\r\nhello");
    TFindOptions o;
    o.Root = dir;
    o.UseMinSize = true;
    o.MinSize = SizeLimitBytes(4096, 2);
    EXPECT_EQ(run(o).keys(), QStringList({dir + "/big.bin"}));
    o.UseMinSize = false;
    o.UseMaxSize = true;
    o.MaxSize = SizeLimitBytes(4096, 2);
    EXPECT_EQ(run(o).keys(), QStringList({dir + "/small.txt"}));
    QFile::remove(dir + "/big.bin");

    // Dates: changed after / before.
    struct utimbuf old {};
    old.actime = old.modtime = QDateTime(QDate(2001, 1, 1), QTime(12, 0)).toSecsSinceEpoch();
    ASSERT_EQ(::utime(QFile::encodeName(dir + "/small.txt").constData(), &old), 0);
    o = TFindOptions{};
    o.Root = dir;
    o.UseDates = true;
    o.After = QDateTime(QDate(2000, 1, 1), QTime());
    o.Before = QDateTime(QDate(2002, 1, 1), QTime());
    EXPECT_EQ(run(o).keys(), QStringList({dir + "/small.txt"}));

    o = TFindOptions{};
    o.Root = dir;
    o.Masks = "*.txt";
    o.Text = "HELLO";
    QList<TFindRow> rows;
    run(o, &rows);
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].Hits, 2);
    EXPECT_EQ(rows[0].FirstHit, "2,3:  hello world");
}

// A generated tree against the system's grep and find: same files, same counts; a link loop is not
// followed.
// Without case, the word is found at every place of a file (start, end, either side of a 16-byte
// block) in any mix of capitals; a byte that differs from a non-letter only in bit 0x20 ("{" for "[")
// is no match.
TEST(FindInFiles, CaseFoldedWordAtEveryPlace) {
    struct Case {
        const char* pattern;
        const char* written;
        bool found;
    };
    const Case cases[] = {{"needle", "needle", true}, {"needle", "NEEDLE", true}, {"needle", "nEeDlE", true},
                          {"needle", "needl", false}, {"a[b", "A[B", true},      {"a[b", "a{b", false},
                          {"x", "X", true},           {"@", "`", false}};
    TFindOptions o;
    o.CaseSensitive = false;
    int n = 0;
    for (const Case& c : cases) {
        const QString dir = TestEnv::tempDir() + QString("/places%1").arg(n++);
        QDir().mkpath(dir);
        o.Root = dir;
        QMap<QString, qint64> expected;
        for (int at = 0; at <= 40; ++at)
            for (int size : {int(std::strlen(c.written)) + at, 48}) {
                QByteArray text(std::max<qsizetype>(size, at + qsizetype(std::strlen(c.written))), '.');
                text.replace(at, qsizetype(std::strlen(c.written)), c.written);
                const QString path = dir + QString("/%1-%2.txt").arg(at).arg(size);
                TestFiles::Bytes::writeFile(path, text);
                if (c.found)
                    expected[path] = 1;
            }
        o.Text = c.pattern;
        EXPECT_EQ(run(o), expected) << c.pattern << " / " << c.written;
    }
}

TEST(FindInFiles, SameFilesAndHitsAsGrepOnAGeneratedTree) {
    const QString dir = TestEnv::tempDir() + "/tree";
    QRandomGenerator rng(4711);
    const QStringList words{"alpha", "beta", "gamma", "Alpha", "alphabet", "_alpha", "alpha_", "ALPHA", "x"};
    for (int d = 0; d < 6; ++d) {
        const QString sub = dir + QString("/d%1/e%2").arg(d).arg(d % 2);
        QDir().mkpath(sub);
        for (int f = 0; f < 12; ++f) {
            QByteArray text;
            const int lines = int(rng.bounded(40));
            for (int l = 0; l < lines; ++l) {
                for (int w = 0; w < 8; ++w) {
                    text += words[int(rng.bounded(words.size()))].toLatin1();
                    static const char* seps[] = {" ", ".", ",", "-", "  "};
                    text += seps[rng.bounded(5)];
                }
                static const char* breaks[] = {"\n", "\r\n", "\r"};
                text += breaks[rng.bounded(3)];
            }
            TestFiles::Bytes::writeFile(sub + QString("/f%1.%2").arg(f).arg(f % 3 ? "txt" : "htm"), text);
        }
    }
    ASSERT_EQ(::symlink("..", QFile::encodeName(dir + "/d0/loop").constData()), 0);
    ASSERT_EQ(::mkfifo(QFile::encodeName(dir + "/d1/fifo.txt").constData(), 0600), 0);

    TFindOptions o;
    o.Root = dir;
    o.Recurse = true;
    o.Masks = "*.txt";
    o.Text = "alpha";
    o.WholeWords = true;
    // grep counts lines; occurrences are counted from -o. A lone CR is no line break for grep, but
    // it does not change which words stand alone.
    for (bool cs : {false, true}) {
        o.CaseSensitive = cs;
        QMap<QString, qint64> expected;
        const QString out = sh(
            QString(
                "cd '%1' && LC_ALL=C grep -rowF %2 --include='*.txt' alpha . | cut -d: -f1 | sort | uniq -c")
                .arg(dir, cs ? "" : "-i"));
        for (const QString& line : out.split('\n', Qt::SkipEmptyParts)) {
            const QStringList parts = line.trimmed().split(' ');
            expected[dir + parts[1].mid(1)] = parts[0].toLongLong();
        }
        ASSERT_FALSE(expected.isEmpty());
        EXPECT_EQ(run(o), expected) << "case sensitive " << cs;
    }

    // Without a search text: every file the walk finds, as find lists them (no FIFO, no loop).
    o.Text.clear();
    o.Masks = "*.*";
    TSearchFiles sf;
    QStringList listed;
    sf.OnRow = [&](const TFindRow& r) { listed << r.Path; };
    std::atomic_bool stop{false};
    sf.Run(o, stop);
    QStringList found = sh(QString("find '%1' -type f").arg(dir)).split('\n', Qt::SkipEmptyParts);
    listed.sort();
    found.sort();
    EXPECT_EQ(listed, found);
    EXPECT_EQ(sf.Files(), found.size());
    EXPECT_EQ(sf.Folders(), 1 + 6 * 2);

    // A raised stop flag ends the walk before the first file.
    stop = true;
    listed.clear();
    sf.Run(o, stop);
    EXPECT_TRUE(listed.isEmpty());
}
