/*
 * Checks the search engine behind Find and Replace, along with its escape sequences and search
 * history. A search is prepared from a pattern and options, then either asked for single matches
 * in a range or run over all matches, with each replacement built from the match's groups. The
 * regular expression results are compared with what perl makes of the same text, pattern and
 * replacement. Positions are QString indexes, so they count UTF-16 units and not bytes.
 */
#include "platform/syn/SynSearch.h"

#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

using namespace SynSearch;

namespace {

// Every match replaced, as Replace All does it on a text.
QString replaceAll(const QString& text, const QString& find, const QString& replace, TSynSearchOptions o,
                   int* count) {
    TSynSearchEngine e;
    *count = 0;
    // A pattern that can't be prepared leaves the text as it is, with a count of 0.
    if (!e.Prepare(find, o))
        return text;
    QString out;
    qsizetype last = 0;
    // The range 0 to -1 means the whole text, and returning true asks for the next match. last
    // holds the end of the previous match: replacing \d$ by # in "k1\r\nk2" copies "k", adds "#",
    // copies "\r\nk", adds "#", and nothing is left for the tail.
    e.ForEachMatch(text, 0, -1, [&](const TSynMatch& m, const QRegularExpressionMatch& re) {
        out += QStringView(text).mid(last, m.start - last);
        out += e.Replacement(re, replace);
        last = m.start + m.length;
        ++*count;
        return true;
    });
    return out + text.mid(last);
}

// ok becomes true only if perl is found, finishes in time and exits with 0; otherwise the result
// must not be compared. perl works line by line and fills $0 to $3 of the replacement from a list
// holding the whole match and three groups, with an unset group giving an empty string.
QByteArray perlReplace(const QByteArray& text, const QString& find, const QString& replace, bool ignoreCase,
                       bool* ok) {
    *ok = false;
    if (QStandardPaths::findExecutable(QStringLiteral("perl")).isEmpty())
        return {};
    QProcess p;
    // The pattern and replacement reach perl through the environment, never through its code.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("PAT"), find);
    env.insert(QStringLiteral("REP"), replace);
    p.setProcessEnvironment(env);
    // These letters are appended behind the closing "/e" of the substitution, so they act as its
    // modifiers.
    const QString flags = ignoreCase ? QStringLiteral("gi") : QStringLiteral("g");
    p.start(QStringLiteral("perl"),
            {QStringLiteral("-CSD"), QStringLiteral("-Mutf8"), QStringLiteral("-pe"),
             QStringLiteral("BEGIN{$p=$ENV{PAT}; utf8::decode($p); $r=$ENV{REP}; utf8::decode($r)} "
                            "s/$p/my @g=($&,$1,$2,$3); (my $x=$r)=~s{\\$(\\d)}{$g[$1]\\/\\/''}ge; $x/e") +
                 flags});
    p.write(text);
    // perl reads until its input ends; without closing the channel it would wait on and the call
    // would run into the timeout.
    p.closeWriteChannel();
    if (!p.waitForFinished(60000))
        return {};
    *ok = p.exitCode() == 0;
    return p.readAllStandardOutput();
}

} // namespace

TEST(SynSearch, EscapeSequencesInTableOrder) {
    EXPECT_EQ(ExpandEscapeSequences("a\\tb"), QString("a\tb"));
    // The letter of an escape sequence may be in either case.
    EXPECT_EQ(ExpandEscapeSequences("a\\Tb"), QString("a\tb"));
    EXPECT_EQ(ExpandEscapeSequences("\\f"), QString(QChar(12)));
    // "\\n": the \n inside is found first, so a backslash and a line feed remain.
    EXPECT_EQ(ExpandEscapeSequences("\\\\n"), QString("\\\n"));
    // The text is put together from parts because a C string literal would end at the NUL.
    EXPECT_EQ(ExpandEscapeSequences("x\\0y"), QString("x") + QChar(0) + QString("y"));
    EXPECT_EQ(ExpandEscapeSequences("\\r\\n\\b\\v"), QString("\r\n") + QChar(8) + QChar(11));
}

TEST(SynSearch, HistoryRules) {
    QStringList list;
    AddToMruList("Wort", list, 15);
    AddToMruList("anderes", list, 15);
    AddToMruList("WORT", list, 15);
    // An entry that differs only in case replaces the old one and moves to the front in its new
    // spelling.
    EXPECT_EQ(list, (QStringList{"WORT", "anderes"}));
    AddToMruList("   ", list, 15);
    EXPECT_EQ(list.size(), 2);
    QStringList two;
    for (const char* s : {"a", "b", "c"})
        AddToMruList(s, two, 2);
    // With room for two, adding c to b, a pushes out the oldest entry, a.
    EXPECT_EQ(two, (QStringList{"c", "b"}));
}

TEST(SynSearch, FindTable) {
    // Expected positions count characters as QString stores them: in "äb € ab AB" the first "ab"
    // is at 5, although ä and € take several bytes in UTF-8. Rows with a nonzero start show where
    // a search resumes; in "x1 y22 z333" a search from 3 finds "y22".
    struct Row {
        const char* text;
        const char* find;
        bool matchCase, wholeWord, regex;
        qsizetype from;
        bool backwards;
        qsizetype start, length; // -1: none
    } rows[] = {
        {"äb € ab AB", "ab", false, false, false, 0, false, 5, 2},
        {"äb € ab AB", "AB", true, false, false, 0, false, 8, 2},
        {"abc ab", "ab", false, true, false, 0, false, 4, 2},
        {"Größe groß", "groß", false, true, false, 0, false, 6, 4},
        {"x1 y22 z333", "([a-z])(\\d+)", false, false, true, 3, false, 3, 3},
        {"ab ab ab", "ab", false, false, false, 5, true, 3, 2},   // the last one ending before 5
        {"ab ab ab", "ab", false, false, false, 8, true, 6, 2},   // from the end going up
        {"ab\r\nab", "^ab$", false, false, true, 1, false, 4, 2}, // anchors per line
        {"a.b\r\ncd", "a.*", false, false, true, 0, false, 0, 3}, // "." never takes the line break
        {"a\r\nb", "a\r\nb", false, false, false, 0, false, 0, 4},
        {"abc", "x", false, false, false, 0, false, -1, 0},
        {"xa\r\n  a b", "a\\s*", false, false, true, 0, false, 1, 1}, // "\s" stays inside the line
        {"xa\r\n  a b", "a\\s*", false, false, true, 2, false, 6, 2},
    };
    for (const Row& r : rows) {
        TSynSearchEngine e;
        ASSERT_TRUE(e.Prepare(QString::fromUtf8(r.find), {r.matchCase, r.wholeWord, r.regex})) << r.find;
        const QString text = QString::fromUtf8(r.text);
        TSynMatch m;
        // The limits span the whole text here, so only the starting point and the direction
        // restrict the search.
        const bool found = e.FindNext(text, r.from, r.backwards, 0, text.size(), m);
        if (r.start < 0) {
            EXPECT_FALSE(found) << r.find;
            continue;
        }
        ASSERT_TRUE(found) << r.text << " / " << r.find;
        EXPECT_EQ(m.start, r.start) << r.text << " / " << r.find;
        EXPECT_EQ(m.length, r.length) << r.text << " / " << r.find;
    }
}

TEST(SynSearch, BadPatternReportsItsError) {
    TSynSearchEngine e;
    QString error;
    // The same engine is prepared again below, so a failed pattern must not block the next one.
    EXPECT_FALSE(e.Prepare("a(b", {false, false, true}, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_TRUE(
        e.Prepare("a(b", {false, false, false}, &error)); // plain text: the parenthesis is a character
}

TEST(SynSearch, RegexReplaceAgreesWithPerl) {
    // Lines end in LF here, as perl -p reads them; the engine treats CR LF the same way.
    const QString text = QString::fromUtf8("äöü x1 y22 €z333\nname=Wert; key=value\nEnde ABC abc  \n");
    struct Row {
        const char* find;
        const char* replace;
        bool ignoreCase;
    } rows[] = {
        {"([a-z])(\\d+)", "$2$1", false}, {"(\\w+)=(\\w+)", "$2:$1", false}, {"abc", "[$0]", true},
        {"[ \\t]+$", "", false},          {"^(\\S+)", "<$1>", false},
    };
    for (const Row& r : rows) {
        int count = 0;
        // The options are match case, whole word and regular expression, in that order, hence the
        // negated flag; perl takes ignoreCase directly.
        const QString ours = replaceAll(text, QString::fromUtf8(r.find), QString::fromUtf8(r.replace),
                                        {!r.ignoreCase, false, true}, &count);
        bool ok = false;
        const QByteArray perl = perlReplace(text.toUtf8(), QString::fromUtf8(r.find),
                                            QString::fromUtf8(r.replace), r.ignoreCase, &ok);
        if (!ok)
            GTEST_SKIP() << "perl not available";
        EXPECT_EQ(ours, QString::fromUtf8(perl)) << r.find;
        // Without this, two unchanged texts would count as agreement even if the pattern matched
        // nothing.
        EXPECT_GT(count, 0) << r.find;
    }
}

TEST(SynSearch, MatchesNeverRunOverLineBreaks) {
    int count = 0;
    // "\s*" may take the blank after the first "a" but not the CR LF behind it; otherwise lines
    // would be joined and the empty line lost.
    EXPECT_EQ(replaceAll("a \r\na\r\n a\n\na", "a\\s*", "X", {true, false, true}, &count),
              "X\r\nX\r\n X\n\nX");
    EXPECT_EQ(count, 4);
    // "$" has to match before the CR of a CR LF, not only before the LF, and the line break itself
    // stays.
    EXPECT_EQ(replaceAll("k1\r\nk2", "\\d$", "#", {true, false, true}, &count), "k#\r\nk#");
    EXPECT_EQ(replaceAll("k1\r\nk2", "^k", "", {true, false, true}, &count), "1\r\n2");
}

TEST(SynSearch, ReplacementGroupsAndDollars) {
    TSynSearchEngine e;
    ASSERT_TRUE(e.Prepare("(?<k>a)(b)", {true, false, true}));
    const QRegularExpressionMatch m = QRegularExpression("(?<k>a)(b)").match("ab");
    // $2$1 gives "ba", $$ a single dollar sign and ${k} the named group "a"; $9 has no group and
    // stays as written.
    EXPECT_EQ(e.Replacement(m, "$2$1 $$ ${k} $9"), "ba $ a $9");
    TSynSearchEngine plain;
    ASSERT_TRUE(plain.Prepare("ab", {}));
    // The match passed in does have groups, so it is the plain-text preparation that keeps "$1"
    // from being filled in.
    EXPECT_EQ(plain.Replacement(m, "$1"), "$1"); // plain text replaces literally
}
