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
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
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

    // An invalid regular expression is one error before any file is read, not a row per file.
    o = TFindOptions{};
    o.Root = dir;
    o.Text = "(";
    o.RegExpr = true;
    EXPECT_TRUE(FindOptionsError(o).startsWith("Regular Expression Error: "));
    TSearchFiles sf;
    QList<TFindRow> rows;
    sf.OnRow = [&](const TFindRow& r) { rows << r; };
    std::atomic_bool stop{false};
    sf.Run(o, stop);
    EXPECT_TRUE(rows.isEmpty());
    EXPECT_EQ(sf.Files(), 0);
    EXPECT_TRUE(sf.Error().startsWith("Regular Expression Error: ")) << sf.Error().toStdString();
}

namespace {

// What the search of a whole text in memory finds: hits and "line,column:text".
std::pair<qint64, QString> inMemory(QByteArray data, const TFindOptions& o) {
    const qsizetype nul = data.indexOf('\0');
    if (nul >= 0) {
        if (!o.CheckBinaries)
            data.truncate(nul);
        else
            data.replace('\0', '\x07');
    }
    TSearch s;
    s.SetSearchText(o.Text);
    s.SetCaseSensitive(o.CaseSensitive);
    s.SetWholeWords(o.WholeWords);
    s.SetRegExpr(o.RegExpr);
    s.SetText(DecodeFileText(data));
    if (!s.Execute())
        return {0, QString()};
    const TMatch m = s.GetMatch(0);
    return {s.MatchCount(), QString("%1,%2:%3").arg(m.Line).arg(m.Column).arg(m.Text)};
}

} // namespace

// Files are read in blocks: a match across a block's end, a CR LF split by one, a first hit far into
// the file, every kind of pattern and encoding give what the search of the whole text gives.
TEST(FindInFiles, BlockWiseReadingFindsWhatTheWholeTextHolds) {
    const QString dir = TestEnv::tempDir();
    const qsizetype block = qsizetype(1) << 20;
    QRandomGenerator rng(99);
    struct Pattern {
        const char* text;
        bool cs, words, regex;
    } const patterns[] = {
        {"needle", true, false, false},
        {"needle", false, false, false},
        {"needle", false, true, false},
        {"nee+dle", false, false, true},
        {"n\xC3\xA4"
         "del",
         false, false, false},
        {"aa", true, false, false},
    };
    struct File {
        const char* name;
        const char* prefix; // at the start of the file
        const char* filler; // repeated
        bool latin1;        // the non-ASCII pattern written in Windows-1252
    } const files[] = {
        {"crlf.txt", "", "lorem ipsum\r\n", false},
        {"cr.txt", "\xEF\xBB\xBF", "x\rdolor aaa\r", false},
        {"mixed.txt", "", "a NEEDLE,needle_ \xC3\xBC\n", false},
        {"cp1252.txt", "", "caf\xE9 sit\r\n", true},
        {"oneline.txt", "", "0123456789abcdef", false},
    };
    for (const File& f : files) {
        QByteArray data(f.prefix);
        const QByteArray filler(f.filler);
        while (data.size() < 3 * block + 100)
            data += filler;
        // The words at places around each block end and further in.
        const QByteArray nadel = f.latin1 ? QByteArray("N\xC4"
                                                       "del")
                                          : QByteArray("N\xC3\x84"
                                                       "del");
        for (qsizetype end : {block, 2 * block, 3 * block})
            for (qsizetype d : {-7, -6, -5, -3, -1, 0, 1, 2}) {
                const QByteArray w = rng.bounded(3) == 0 ? nadel : rng.bounded(2) ? "needle" : "nEedlE";
                data.replace(end + d, w.size(), w);
            }
        data.replace(block - 1, 2, "\r\n"); // a CR LF split by the block's end
        TestFiles::Bytes::writeFile(dir + "/" + f.name, data);
        for (const Pattern& p : patterns) {
            TFindOptions o;
            o.Text = QString::fromUtf8(p.text);
            o.CaseSensitive = p.cs;
            o.WholeWords = p.words;
            o.RegExpr = p.regex;
            TSearchFiles sf;
            TFindRow row;
            std::atomic_bool stop{false};
            const bool gives = sf.SearchFile(dir + "/" + f.name, o, stop, row);
            const auto want = inMemory(data, o);
            EXPECT_EQ(gives, want.first > 0) << f.name << " / " << p.text;
            EXPECT_EQ(row.Hits, want.first) << f.name << " / " << p.text;
            if (gives) {
                EXPECT_EQ(row.FirstHit.left(200).toStdString(), want.second.left(200).toStdString())
                    << f.name << " / " << p.text;
            }
        }
    }
}

// A file that cannot be read is a row with the reason, counted apart, and the walk goes on; a file
// whose name is not UTF-8 is searched under its own bytes.
TEST(FindInFiles, UnreadableFilesAndNamesThatAreNotUtf8) {
    TFindOptions o;
    o.Root = "/proc/self";
    o.Masks = "mem;environ";
    o.Text = "=";
    TSearchFiles sf;
    QList<TFindRow> rows;
    sf.OnRow = [&](const TFindRow& r) { rows << r; };
    std::atomic_bool stop{false};
    sf.Run(o, stop);
    ASSERT_EQ(rows.size(), 2);
    std::sort(rows.begin(), rows.end(), [](const TFindRow& a, const TFindRow& b) { return a.Path < b.Path; });
    EXPECT_GT(rows[0].Hits, 0) << "environ is searched";
    EXPECT_TRUE(rows[1].Path.endsWith("/mem"));
    EXPECT_TRUE(rows[1].Unsearched);
    EXPECT_TRUE(rows[1].Message.startsWith("EXCEPTION: ")) << rows[1].Message.toStdString();
    EXPECT_GT(rows[1].Message.size(), 12);
    EXPECT_EQ(sf.Unsearched(), 1);

    const QString dir = TestEnv::tempDir();
    const QByteArray name = QFile::encodeName(dir) + "/caf\xE9.txt";
    {
        QFile f;
        const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::write(fd, "a needle\n", 9), 9);
        ::close(fd);
    }
    o.Root = dir;
    o.Masks = "*.*";
    o.Text = "needle";
    rows.clear();
    sf.Run(o, stop);
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].NativePath, name);
    EXPECT_EQ(rows[0].Hits, 1);
    EXPECT_TRUE(rows[0].Message.isEmpty()) << rows[0].Message.toStdString();
    ::unlink(name.constData()); // the temporary folder's clean-up cannot see such a name
}

namespace {

// A file the walk finds but cannot open: its path is longer than the system takes, while its folder's
// path is not. Made (and removed) relative to the folder, as nothing else can reach it.
QByteArray deepFolder(const QString& dir) {
    QByteArray deep = QFile::encodeName(dir);
    while (deep.size() < 3900)
        deep += '/' + QByteArray(200, 'd');
    return deep;
}
const QByteArray DeepName = QByteArray(250, 'f') + ".txt";

bool makeFileBeyondPathMax(const QString& dir, const QByteArray& text) {
    if (!QDir().mkpath(QFile::decodeName(deepFolder(dir))))
        return false;
    const int d = ::open(deepFolder(dir).constData(), O_RDONLY | O_DIRECTORY);
    if (d < 0)
        return false;
    const int fd = ::openat(d, DeepName.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ::close(d);
    if (fd < 0)
        return false;
    const bool ok = ::write(fd, text.constData(), size_t(text.size())) == text.size();
    ::close(fd);
    return ok;
}

void removeFileBeyondPathMax(const QString& dir) {
    const int d = ::open(deepFolder(dir).constData(), O_RDONLY | O_DIRECTORY);
    if (d >= 0) {
        ::unlinkat(d, DeepName.constData(), 0);
        ::close(d);
    }
}

struct TRunResult {
    QStringList rows; // every field of each row, in the order the rows came
    std::int64_t files = 0, folders = 0, hits = 0, unsearched = 0;
    bool operator==(const TRunResult&) const = default;
};

TRunResult runWith(const TFindOptions& o, int threads) {
    TSearchFiles sf;
    sf.Threads = threads;
    TRunResult out;
    sf.OnRow = [&](const TFindRow& r) {
        out.rows
            << QString("%1|%2|%3|%4|%5").arg(r.Path).arg(r.Hits).arg(r.FirstHit, r.Message).arg(r.Unsearched);
    };
    std::atomic_bool stop{false};
    sf.Run(o, stop);
    out.files = sf.Files();
    out.folders = sf.Folders();
    out.hits = sf.Hits();
    out.unsearched = sf.Unsearched();
    return out;
}

} // namespace

// Files are searched by several threads at once, yet the rows come in the order of the walk: the
// same rows, in the same order, with the same counts as when one thread searches file after file,
// the rows of files that cannot be read included. Large files early in each folder finish long after
// the small ones behind them.
TEST(FindInFiles, ParallelSearchGivesTheRowsOfASerialWalkInItsOrder) {
    const QString dir = TestEnv::tempDir() + "/ordered";
    QRandomGenerator rng(17);
    QByteArray large;
    while (large.size() < 3 * 1024 * 1024)
        large += "lorem ipsum dolor sit amet\r\n";
    for (int d = 0; d < 5; ++d) {
        const QString sub = dir + QString("/s%1").arg(d);
        QDir().mkpath(sub + "/inner");
        for (int f = 0; f < 40; ++f) {
            QByteArray text;
            if (f % 13 == 0) {
                text = large;
                text.insert(text.size() - 40, "a needle near the end\n");
            } else {
                const int lines = int(rng.bounded(60));
                for (int l = 0; l < lines; ++l)
                    text += rng.bounded(7) == 0 ? "the Needle and a needle\r\n" : "nothing here\r\n";
            }
            TestFiles::Bytes::writeFile(sub + QString("/f%1.txt").arg(f), text);
            TestFiles::Bytes::writeFile(sub + QString("/inner/g%1.txt").arg(f), f % 2 ? "needle" : "");
        }
        ASSERT_TRUE(makeFileBeyondPathMax(sub, "needle\n"));
    }
    TFindOptions o;
    o.Root = dir;
    o.Recurse = true;
    for (const char* text : {"needle", "n[e]+dle"}) {
        o.Text = text;
        o.RegExpr = text[1] == '[';
        const TRunResult serial = runWith(o, 1);
        ASSERT_EQ(serial.unsearched, 5) << "the five files beyond the path limit are rows";
        EXPECT_EQ(serial.rows.filter("|EXCEPTION: ").size(), 5);
        EXPECT_EQ(serial.files, 5 * 81);
        for (int threads : {2, 6, 0}) {
            const TRunResult parallel = runWith(o, threads);
            EXPECT_EQ(parallel.rows, serial.rows) << text << " with " << threads << " threads";
            EXPECT_TRUE(parallel == serial) << text << " with " << threads << " threads";
        }
    }
    for (int d = 0; d < 5; ++d)
        removeFileBeyondPathMax(dir + QString("/s%1").arg(d));
}

// Memory stays small however large the file: 1 GiB read through (NUL bytes searched as the byte 7)
// for a word at its very end.
TEST(FindInFiles, LargeFilesInBoundedMemory) {
    const QString dir = TestEnv::tempDir();
    const std::int64_t size = std::int64_t(1) << 30;
    {
        QFile big(dir + "/big.bin");
        ASSERT_TRUE(big.open(QIODevice::WriteOnly));
        if (!big.resize(size))
            GTEST_SKIP() << "no sparse files here";
        ASSERT_TRUE(big.seek(size - 11));
        big.write("\nx needle\n");
    }
    struct rusage before {};
    ::getrusage(RUSAGE_SELF, &before);
    TFindOptions o;
    o.Root = dir;
    o.Text = "needle";
    o.CheckBinaries = true;
    QList<TFindRow> rows;
    run(o, &rows);
    struct rusage after {};
    ::getrusage(RUSAGE_SELF, &after);
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].Hits, 1);
    EXPECT_EQ(rows[0].FirstHit, "2,3:x needle");
    EXPECT_LT(after.ru_maxrss - before.ru_maxrss, 64 * 1024) << "kilobytes more at the peak";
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
                          {"needle", "needl", false}, {"a[b", "A[B", true},       {"a[b", "a{b", false},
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
