/*
 * Runs the widget-free completion logic on plain strings and string lists. The main table gives
 * Apply text lines with a caret and a chosen entry, then compares the resulting lines and caret.
 * The other tests cover the steps around that edit: finding where the typed token starts,
 * filtering entries by that token, reading the pop-up interval, and splitting the markup of a list
 * item into styled runs.
 */
#include "mainwindow/CompletionLogic.h"

#include <gtest/gtest.h>

using namespace Completion;

namespace {

const QString M = CaretMarker();

// One row of the table. Text is held as separate lines without line ends, and a message from a
// failed check carries `what`, which is how a failing row is found.
struct TCase {
    const char* what;
    QStringList before;
    int line, column;
    QString insert;
    TKind kind;
    QString endChars;
    QStringList after;
    int afterLine, afterColumn;
};

} // namespace

// Text before, caret, chosen entry -> text after, caret (0-based line and column).
TEST(CompletionApply, Table) {
    // The sets differ by '>', which ends a token in the HTML rows but not in the XSL, script and
    // plain ones.
    const QString html = QStringLiteral("()[]. >");
    const QString other = QStringLiteral("()[]. ");
    // In Markup, '|' puts the closing part on its own line at the token's column, with an inner
    // line two blanks deeper. For "x <ta y" with the caret at 5 the token starts at 2, so the
    // inner line gets 4 blanks, the caret stands at 4, and the kept " y" follows it. In Script a
    // backslash breaks the line. With neither '|' nor a caret marker the caret ends behind the
    // inserted text: "$customerName" put at column 5 gives 18.
    const TCase cases[] = {
        {"caret marker between the quotes",
         {"<a"},
         0,
         2,
         "<a href=\"" + M + "\"></a>",
         TKind::Markup,
         html,
         {"<a href=\"\"></a>"},
         0,
         9},
        {"same in XSL",
         {"  <xsl:v"},
         0,
         8,
         "<xsl:value-of select=\"" + M + "\"/>",
         TKind::Markup,
         other,
         {"  <xsl:value-of select=\"\"/>"},
         0,
         24},
        {"closing part at column 1",
         {"<b"},
         0,
         2,
         "<b>|</b>",
         TKind::Markup,
         html,
         {"<b>", "  ", "</b>"},
         1,
         2},
        {"closing part indented, aligned with the tag",
         {"    <b"},
         0,
         6,
         "<b>|</b>",
         TKind::Markup,
         html,
         {"    <b>", "      ", "    </b>"},
         1,
         6},
        {"table from <ta, text after the caret kept",
         {"x <ta y"},
         0,
         5,
         "<table>|</table>",
         TKind::Markup,
         html,
         {"x <table>", "     y", "  </table>"},
         1,
         4},
        {"Pascal line break", {"be"}, 0, 2, "begin\\end;", TKind::Script, other, {"begin", "end;"}, 1, 4},
        {"Pascal caret marker", {"  Ab"}, 0, 4, "Abs(" + M + ")", TKind::Script, other, {"  Abs()"}, 0, 6},
        {"plain entry: unchanged, caret after it",
         {"$ab"},
         0,
         3,
         "$abc",
         TKind::Plain,
         other,
         {"$abc"},
         0,
         4},
        {"PHP variable replaces the whole $ token",
         {"echo $cu;"},
         0,
         8,
         "$customerName",
         TKind::Plain,
         other,
         {"echo $customerName;"},
         0,
         18},
        {"markup without markers is unchanged", {"<h"}, 0, 2, "<hr>", TKind::Markup, html, {"<hr>"}, 0, 4},
        {"token stops at an end character", {"a.fo"}, 0, 4, "font", TKind::Plain, other, {"a.font"}, 0, 6},
        {"other lines untouched",
         {"one", "<b", "three"},
         1,
         2,
         "<b>|</b>",
         TKind::Markup,
         html,
         {"one", "<b>", "  ", "</b>", "three"},
         2,
         2},
        {"a second marker never reaches the text",
         {""},
         0,
         0,
         "f(" + M + ", " + M + ")",
         TKind::Script,
         other,
         {"f(, )"},
         0,
         2},
    };
    for (const TCase& c : cases) {
        TEdit before{c.before, c.line, c.column};
        const TEdit r = Apply(before, c.insert, c.kind, c.endChars);
        EXPECT_EQ(r.lines, c.after) << c.what;
        EXPECT_EQ(r.line, c.afterLine) << c.what;
        EXPECT_EQ(r.column, c.afterColumn) << c.what;
        // Checked for each row, so a marker left behind is caught wherever it lands.
        EXPECT_FALSE(r.lines.join(u'\n').contains(M)) << c.what;
    }
}

TEST(CompletionToken, StartsAfterBlankOrEndCharacter) {
    const QString end = QStringLiteral("()[]. >");
    // The search runs back from the caret to the nearest blank or end character. Here the blank at
    // 1 stops it, so the token starts at 2. A caret directly behind a blank gives an empty token,
    // as in "a " with 2.
    EXPECT_EQ(TokenStart(QStringLiteral("  <ta"), 5, end), 2);
    EXPECT_EQ(TokenStart(QStringLiteral("$ab"), 3, end), 0);
    EXPECT_EQ(TokenStart(QStringLiteral("f(x"), 3, end), 2);
    EXPECT_EQ(TokenStart(QStringLiteral("a "), 2, end), 2);
    EXPECT_EQ(TokenStart(QStringLiteral("abc"), 99, end), 0); // a caret past the end is clamped
}

TEST(CompletionFilter, PrefixOnInsertListWithoutCase) {
    const QStringList inserts{"<table>|</table>", "<TD>|</TD>", "<textarea>|</textarea>", "<a href=\"\">",
                              "x<ta"};
    // The result holds indexes into the insert list, not texts, in list order. "x<ta" contains the
    // prefix but does not start with it, so it appears just for the empty prefix.
    EXPECT_EQ(FilterByPrefix(inserts, "<ta"), (QList<int>{0}));
    EXPECT_EQ(FilterByPrefix(inserts, "<t"), (QList<int>{0, 1, 2}));
    EXPECT_EQ(FilterByPrefix(inserts, ""), (QList<int>{0, 1, 2, 3, 4}));
    EXPECT_TRUE(FilterByPrefix(inserts, "<zz").isEmpty());
}

TEST(CompletionSettings, IntervalFallsBackTo200) {
    // Empty, non-numeric, zero and negative settings give the default, while blanks around a valid
    // number are ignored.
    EXPECT_EQ(IntervalFromSetting(""), 200);
    EXPECT_EQ(IntervalFromSetting("abc"), 200);
    EXPECT_EQ(IntervalFromSetting("0"), 200);
    EXPECT_EQ(IntervalFromSetting("-5"), 200);
    EXPECT_EQ(IntervalFromSetting(" 350 "), 350);
}

TEST(CompletionMarkup, RunsColoursStylesColumns) {
    const auto runs =
        ParseItemMarkup(QStringLiteral("\\style{+B}\\color{clGreen}function\\column{}\\style{-B}strlen"));
    // ASSERT, because the lines below index both runs. \column{} ends a run and raises the column
    // of the next one, and bold lasts until \style{-B}.
    ASSERT_EQ(runs.size(), 2);
    EXPECT_EQ(runs[0].text, "function");
    EXPECT_TRUE(runs[0].bold);
    EXPECT_EQ(runs[0].color, "clGreen");
    EXPECT_EQ(runs[0].column, 0);
    EXPECT_EQ(runs[1].text, "strlen");
    EXPECT_FALSE(runs[1].bold);
    EXPECT_EQ(runs[1].column, 1);
    // In plain text the column break becomes one blank and style commands vanish, but an entity
    // such as &amp; stays as written.
    EXPECT_EQ(PlainItemText(QStringLiteral("\\color{clGray}entity\\column{}&amp;")), "entity &amp;");
    EXPECT_EQ(ColorToHtml("clGreen"), "#008000");
    EXPECT_EQ(ColorToHtml("$000000FF"), "#FF0000"); // blue-green-red order
    EXPECT_TRUE(ColorToHtml("clNoSuch").isEmpty());
    // A lone backslash or an unclosed command is text.
    EXPECT_EQ(PlainItemText(QStringLiteral("a\\b \\color{x")), "a\\b \\color{x");
}
