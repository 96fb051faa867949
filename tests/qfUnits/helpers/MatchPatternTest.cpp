#include "QtPrinters.h"
#include "qfUnits/qfMatchPattern.h"

#include <QElapsedTimer>

#include <QProcess>
#include <QRandomGenerator>
#include <algorithm>
#include <gtest/gtest.h>
#include <limits>

namespace {

// Asks bash itself: [[ name == pattern ]] with the pattern unquoted is glob matching of the whole
// name. LC_ALL=C makes ranges byte ranges; extglob is off so only *, ? and [...] are special.
std::vector<bool> bashMatches(const std::vector<std::pair<QString, QString>>& cases,
                              bool ignoreCase = false) {
    QStringList args = {
        "--norc", "--noprofile", "-c",
        QStringLiteral("shopt -u extglob; shopt -%1 nocasematch; ").arg(ignoreCase ? 's' : 'u') +
            "for ((i=1; i<=$#; i+=2)); do j=$((i+1)); n=${!i}; p=${!j}; "
            "if [[ $n == $p ]]; then echo 1; else echo 0; fi; done",
        "oracle"};
    for (const auto& c : cases)
        args << c.first << c.second;
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("LC_ALL", "C");
    p.setProcessEnvironment(env);
    p.start("bash", args);
    EXPECT_TRUE(p.waitForFinished(60000));
    const QList<QByteArray> lines = p.readAllStandardOutput().split('\n');
    std::vector<bool> out;
    for (const auto& l : lines)
        if (!l.isEmpty())
            out.push_back(l == "1");
    return out;
}

void expectAgreesWithBash(const std::vector<std::pair<QString, QString>>& cases) {
    const auto expected = bashMatches(cases);
    ASSERT_EQ(expected.size(), cases.size());
    for (size_t i = 0; i < cases.size(); ++i)
        EXPECT_EQ(MatchPattern(cases[i].first, cases[i].second), expected[i])
            << "name '" << cases[i].first.toStdString() << "' pattern '" << cases[i].second.toStdString()
            << "'";
}

// Deterministic random patterns of `atoms` and names of `letters`, so stars, sets and literals interact.
std::vector<std::pair<QString, QString>> randomCases(quint32 seed, int count, const QStringList& atoms,
                                                     const QString& letters) {
    QRandomGenerator rng(seed);
    std::vector<std::pair<QString, QString>> cases;
    for (int i = 0; i < count; ++i) {
        QString pattern, name;
        const int pl = rng.bounded(1, 8), nl = rng.bounded(0, 12);
        for (int k = 0; k < pl; ++k)
            pattern += atoms[rng.bounded(atoms.size())];
        for (int k = 0; k < nl; ++k)
            name += letters[rng.bounded(letters.size())];
        cases.emplace_back(name, pattern);
    }
    return cases;
}

} // namespace

TEST(MatchPattern, AgreesWithBashOnTable) {
    expectAgreesWithBash({
        {"readme.txt", "*.txt"},
        {"readme.txt", "*.TXT"},
        {"readme.txt", "*"},
        {"", "*"},
        {"", ""},
        {"a", ""},
        {"", "?"},
        {"abc", "a?c"},
        {"ac", "a?c"},
        {"abc", "a*c"},
        {"ac", "a*c"},
        {"abcbc", "a*bc"},
        {"abcb", "a*bc"},
        {"abc", "*b*"},
        {"abc", "**c"},
        {"abc", "a**"},
        {"abc", "[abc]bc"},
        {"dbc", "[abc]bc"},
        {"x", "[a-z]"},
        {"X", "[a-z]"},
        {"-", "[a-]"},
        {"m", "[^a-f]"},
        {"c", "[^a-f]"},
        {"5", "[0-9a-f]"},
        {"g", "[0-9a-f]"},
        {"ab", "[ab]"},
        {"", "[ab]"},
        {"file1.html", "file?.htm*"},
        {"file12.html", "file?.htm*"},
        {"index.php", "*.[ph][ht][pm]*"},
        {"a.b.c", "*.*.*"},
        {"a.b", "*.*.*"},
        {"aaa", "a*a*a"},
        {"aa", "a*a*a"},
        {"mississippi", "*sip*"},
        {"mississippi", "m*iss*ppi"},
        {"abc", "abc?"},
        {"abc", "ab"},
        {"Abc", "abc"},
        {"a]b", "a]b"},
        {"a-b", "a-b"},
        {"q", "[p-r]"},
        {"z", "[a-cx-z]"},
    });
}

TEST(MatchPattern, AgreesWithBashOnRandomCases) {
    // Our negation is "^" only (bash reads "!" the same).
    expectAgreesWithBash(
        randomCases(20261216, 3000, {"a", "b", "c", "*", "?", "[ab]", "[^a]", "[a-b]", "[^c]"}, "abc"));
}

// File masks match without regard to case: bash with nocasematch as the oracle, on mixed-case names
// and patterns where a star is followed by letters, sets and single characters.
TEST(MatchPattern, FileMasksAgreeWithCaselessBash) {
    const auto cases =
        randomCases(20261217, 2000, {"a", "B", "b", "A", "*", "?", "[ab]", "[^A]", "[A-b]"}, "aAbB");
    const auto expected = bashMatches(cases, true);
    ASSERT_EQ(expected.size(), cases.size());
    for (size_t i = 0; i < cases.size(); ++i)
        EXPECT_EQ(MatchFileMask(cases[i].first, cases[i].second), expected[i])
            << "name '" << cases[i].first.toStdString() << "' mask '" << cases[i].second.toStdString() << "'";
}

TEST(MatchPattern, MalformedSetsNeverMatch) {
    const struct {
        const char* name;
        const char* pattern;
    } cases[] = {{"[", "["},    {"a[", "a["},   {"a", "[]a]"}, {"]", "[]]"}, {"[", "[[]"},
                 {"a", "[abc"}, {"ab", "*[ab"}, {"x", "*["},   {"a", "[^]"}, {"a", "[^"}};
    for (const auto& c : cases)
        EXPECT_FALSE(MatchPattern(c.name, c.pattern)) << c.name << " / " << c.pattern;
}

TEST(MatchPattern, ReverseRangeAndNonAsciiByCodePage) {
    EXPECT_FALSE(MatchPattern("m", "[z-a]"));
    // Ranges are byte ranges of Windows-1252: the euro sign is byte 0x80, inside [~-\x81].
    EXPECT_TRUE(MatchPattern(QString(QChar(0x20AC)), QString("[~-") + QChar(0x81) + "]"));
    EXPECT_TRUE(MatchPattern(QString::fromUtf8("Größe.txt"), QString::fromUtf8("Gr[ö]ße.*")));
}

TEST(MatchPattern, NoExponentialBacktracking) {
    const QString pattern = "*a*a*a*a*a*a*a*a*a*a*a*a*c";
    // Twice the name takes about twice the time (best of a few runs against the machine's load);
    // backtracking through the stars would take many times more.
    auto bestTime = [&](int n) {
        const QString name = QString(n, 'a') + 'b';
        qint64 best = std::numeric_limits<qint64>::max();
        for (int run = 0; run < 5; ++run) {
            QElapsedTimer t;
            t.start();
            EXPECT_FALSE(MatchPattern(name, pattern));
            EXPECT_TRUE(MatchPattern(name, "*a*a*a*a*a*a*a*a*a*a*a*a*b"));
            best = std::min(best, t.nsecsElapsed());
        }
        return best;
    };
    const qint64 once = bestTime(20000);
    const qint64 twice = bestTime(40000);
    EXPECT_LT(twice, 8 * once + 2000000) << once << " ns against " << twice << " ns";
}

TEST(MatchPattern, ListsAndFileMasks) {
    EXPECT_TRUE(MatchPatternList("page.html", "*.php; *.html"));
    EXPECT_FALSE(MatchPatternList("page.html", "*.php;;*.html")); // an empty field ends the walk
    EXPECT_FALSE(MatchPatternList("page.html", ""));
    EXPECT_FALSE(MatchPatternList("page.HTML", "*.html"));

    EXPECT_TRUE(MatchFileMask("README", "*.*"));
    EXPECT_TRUE(MatchFileMask("Page.HTML", "*.html"));
    EXPECT_TRUE(MatchFileMask("STYLE.css", "[r-t]*.CSS"));
    EXPECT_FALSE(MatchFileMask("page.htm", "*.html"));
    EXPECT_TRUE(MatchFileMaskList("x.PHP", "*.html; *.php"));
}

// The list taken apart once answers as the walk over the text does, for every name and list.
TEST(MatchPattern, FileMaskListAnswersAsTheTextWalk) {
    const QStringList lists = {
        "*.html; *.php", "*.*",     "*",      "*.txt;;*.html",  "",      " ; *.html", "*.HTML",
        "*.ÄRG",         "*.[hp]*", "page.*", "*.ht?l; *.css ", "*html", "*.",        "*.ſ"};
    const QStringList names = {"page.html",  "PAGE.HTML", ".html",  "page.htm",    "x.php",     "README",
                               "styles.css", "a.ärg",     "A.ÄRG",  "page.",       "html",      "a.s",
                               "a.S",        "a.ſ",       "page.h", "x.phtml.bak", "Ärger.HtMl"};
    for (const QString& list : lists) {
        const TFileMaskList masks(list);
        for (const QString& name : names)
            EXPECT_EQ(masks.Matches(name), MatchFileMaskList(name, list)) << name << " against " << list;
    }
}
