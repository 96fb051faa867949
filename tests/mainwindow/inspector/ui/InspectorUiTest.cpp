/*
 * Moves the caret through open CSS, XSL and INI documents and checks what the property grid shows,
 * then edits through the grid and checks the text that arrives in the memo. The fixture reaches
 * the grid through the inspector view; a test looks a category up by caption and uses its index to
 * read or edit values. Caret moves and grid edits are followed by settle() before their effect is
 * checked. The last test works on a grid of its own, with no document behind it.
 */
#include "DocumentUi.h"
#include "mainwindow/ui/MainFormInspector.h"
#include "mainwindow/ui/PropertyGrid.h"
#include "platform/syn/ui/SynSearchMemo.h"

#include <QAction>
#include <QDockWidget>

namespace {

class InspectorUi : public DocumentUi {
protected:
    TPropertyGrid* grid() { return InspectorView() ? InspectorView()->Grid() : nullptr; }
    // Returns the first category with exactly this caption, leading blanks included, or -1. It
    // uses grid() without a null check, so the inspector view has to exist before the call.
    int category(const QString& caption) {
        for (int i = 0; i < grid()->CategoryCount(); ++i)
            if (grid()->CategoryCaption(i) == caption)
                return i;
        return -1;
    }
};

} // namespace

TEST_F(InspectorUi, CssRuleFollowsCaretAndWritesBackOneUndoStep) {
    TlvMemo* memo = open(
        "a.css", "h1 {\r\n  color: red;\r\n}\r\nh2 {\r\n  margin: 0;\r\n  margin-left: 3px;\r\n}\r\n", 1);
    ASSERT_TRUE(memo);
    ASSERT_TRUE(grid());
    EXPECT_EQ(MainForm->InspectorPanel()->widget(), grid());

    memo->setCaret(5, 3);
    settle();
    ASSERT_GE(category("  h2"), 0);
    const int box = category("Box");
    // Stops on -1, because box goes on to Value as an index.
    ASSERT_GE(box, 0);
    EXPECT_EQ(grid()->Value(box, "margin"), "0");
    EXPECT_EQ(grid()->Value(box, "margin-left"), "3px");

    memo->setCaret(2, 3);
    settle();
    ASSERT_GE(category("  h1"), 0);
    const int text = category("Text");
    EXPECT_EQ(grid()->Value(text, "color"), "red");

    grid()->EditValue(text, "color", "Blue");
    settle();
    EXPECT_EQ(memo->lineText(2), "  color: Blue;");
    // The edit may change the h1 rule alone; the h2 rule below keeps its text.
    EXPECT_EQ(memo->lineText(5), "  margin: 0;");
    // One undo must take the whole grid edit back, so the write-back may not be split into several
    // undo steps.
    memo->undo();
    EXPECT_EQ(memo->lineText(2), "  color: red;");

    // The closing line shows nothing.
    memo->setCaret(3, 1);
    settle();
    EXPECT_EQ(grid()->CategoryCount(), 0);
}

// The caret walks through rules with the same and with other selectors and past lines outside any
// rule: the grid shows exactly the values of the rule at the caret each time.
TEST_F(InspectorUi, CssValuesFollowTheRuleAtEveryStop) {
    TlvMemo* memo = open(
        "c.css",
        "h1 {\r\n  color: red;\r\n}\r\n\r\nh2 {\r\n  margin: 0;\r\n}\r\nh2 {\r\n  color: blue;\r\n}\r\n", 1);
    ASSERT_TRUE(memo);
    struct Stop {
        int line;
        QString selector; // empty: nothing shown
        QString color, margin;
    };
    const Stop stops[] = {
        {2, "h1", "red", ""},  {3, "", "", ""},      {6, "h2", "", "0"}, {9, "h2", "blue", ""},
        {1, "h1", "red", ""},  {4, "", "", ""},      {5, "h2", "", "0"}, {10, "", "", ""},
        {8, "h2", "blue", ""}, {2, "h1", "red", ""},
    };
    // -1 means not known yet. The first stop with a rule sets the count, and later rules must give
    // the same count whatever they declare.
    int categories = -1;
    for (const Stop& s : stops) {
        memo->setCaret(s.line, 1);
        settle();
        if (s.selector.isEmpty()) {
            EXPECT_EQ(grid()->CategoryCount(), 0) << s.line;
            continue;
        }
        if (categories < 0)
            categories = grid()->CategoryCount();
        EXPECT_EQ(grid()->CategoryCount(), categories) << s.line;
        EXPECT_EQ(grid()->CategoryCaption(0), "  " + s.selector) << s.line;
        // The block ends with a closing category: "/h1" at the last index answers "  h1" at index
        // 0.
        EXPECT_EQ(grid()->CategoryCaption(categories - 1), "/" + s.selector) << s.line;
        EXPECT_EQ(grid()->Value(category("Text"), "color"), s.color) << s.line;
        EXPECT_EQ(grid()->Value(category("Box"), "margin"), s.margin) << s.line;
    }
    // Typing in the rule shows the new value at once.
    memo->setCaret(2, 10);
    // Columns count from 1 and the end is exclusive: in "  color: red;" the r is at 10 and the
    // semicolon at 13, so exactly "red" is replaced.
    memo->selectRange(2, 10, 2, 13);
    memo->replaceSelectedText("green");
    settle();
    EXPECT_EQ(grid()->Value(category("Text"), "color"), "green");
}

// A found line marked in a style sheet goes at the next caret move, and the style sheet's own status
// handler is back: the inspector follows the caret as before.
TEST_F(InspectorUi, MarkedFoundLineHandsTheCaretBackToTheCssView) {
    TlvMemo* memo = open("d.css", "h1 {\r\n  color: red;\r\n}\r\nh2 {\r\n  margin: 0;\r\n}\r\n", 1);
    ASSERT_TRUE(memo);
    SynMarkFoundLine(memo, 5, 3);
    EXPECT_EQ(SynMarkedFoundLine(memo), 5);
    memo->setCaret(2, 3);
    settle();
    // Zero stands for no marked line; the caret move alone has removed the mark.
    EXPECT_EQ(SynMarkedFoundLine(memo), 0);
    EXPECT_EQ(grid()->CategoryCaption(0), "  h1");
    EXPECT_EQ(grid()->Value(category("Text"), "color"), "red");
    memo->setCaret(5, 3);
    settle();
    EXPECT_EQ(grid()->CategoryCaption(0), "  h2");
    EXPECT_EQ(grid()->Value(category("Box"), "margin"), "0");
}

TEST_F(InspectorUi, OpeningAStyleSheetShowsTheRuleAtTheCaret) {
    // No caret is set in this test, so the grid has to fill from the opening itself.
    ASSERT_TRUE(MainForm->OpenAnyFile(file("b.css", "body {\r\n  color: red;\r\n}\r\n")));
    settle();
    EXPECT_EQ(MainForm->ActiveSynMemo()->InfoSet().Parser(), 1);
    EXPECT_GE(category("  body"), 0);
}

TEST_F(InspectorUi, XslTagAttributesAndBoolean) {
    TlvMemo* memo = open(
        "a.xsl",
        "<xsl:template match=\"/\">\r\n  <xsl:value-of select=\"x\" disable-output-escaping=\"yes\"/>\r\n"
        "  <xsl:if test=\"a and b\">y</xsl:if>\r\n</xsl:template>\r\n",
        2);
    ASSERT_TRUE(memo);
    // Column 6 still lies in the "xsl:" prefix. Being inside the tag is enough, and the category
    // carries the name without the prefix.
    memo->setCaret(2, 6);
    settle();
    const int cat = category("value-of");
    ASSERT_GE(cat, 0);
    EXPECT_EQ(grid()->Value(cat, "select"), "x");
    EXPECT_EQ(grid()->Value(cat, "disable-output-escaping"), "yes");
    grid()->EditValue(cat, "disable-output-escaping", "no");
    settle();
    EXPECT_EQ(memo->lineText(2), "  <xsl:value-of select=\"x\" disable-output-escaping=\"no\"/>");

    memo->setCaret(3, 8);
    settle();
    const int ifCat = category("if");
    ASSERT_GE(ifCat, 0);
    EXPECT_EQ(grid()->Value(ifCat, "test"), "a and b");
    // An empty value removes the attribute together with the blank before it, instead of leaving
    // test="" behind.
    grid()->EditValue(ifCat, "test", "");
    settle();
    EXPECT_EQ(memo->lineText(3), "  <xsl:if>y</xsl:if>");
    memo->undo();
    EXPECT_EQ(memo->lineText(3), "  <xsl:if test=\"a and b\">y</xsl:if>");
}

TEST_F(InspectorUi, IniSectionSkipsCommentsAndClosedPanelBuildsNothing) {
    TlvMemo* memo = open("a.ini", "[General]\r\n;comment\r\nname=x\r\n[Other]\r\nname=y\r\n", 4);
    ASSERT_TRUE(memo);
    // The caret stands on the comment line, which still belongs to [General] but adds no item of
    // its own.
    memo->setCaret(2, 2);
    settle();
    const int cat = category("General");
    ASSERT_GE(cat, 0);
    EXPECT_EQ(grid()->ItemCount(cat), 1);
    // Both sections have a key called name; the edit may reach just the one in the section shown.
    grid()->EditValue(cat, "name", "z");
    settle();
    EXPECT_EQ(memo->text(), "[General]\r\n;comment\r\nname=z\r\n[Other]\r\nname=y\r\n");

    MainForm->InspectorPanel()->hide();
    // The grid is emptied by hand, so a count of 0 after the caret move proves that the hidden
    // panel was not refilled.
    InspectorView()->Clear();
    memo->setCaret(5, 2);
    settle();
    EXPECT_EQ(grid()->CategoryCount(), 0);
}

TEST_F(InspectorUi, ClosingThePanelClearsTheMenuCheckMark) {
    QAction* use = MainForm->Commands().action("mm_Options_UseInspector");
    ASSERT_TRUE(use);
    QDockWidget* dock = MainForm->InspectorPanel();
    ASSERT_TRUE(dock);
    use->setChecked(true);
    settle();
    EXPECT_FALSE(dock->isHidden());
    dock->close();
    settle();
    EXPECT_FALSE(use->isChecked());
    EXPECT_FALSE(MainForm->UseInspector);
    use->setChecked(true);
    settle();
    EXPECT_FALSE(dock->isHidden());
}

TEST(PropertyGrid, LockReadOnlyAndFilters) {
    TPropertyGrid g;
    QStringList changes;
    QObject::connect(&g, &TPropertyGrid::ValueChanged,
                     [&](const QString&, const QString& n, const QString& v) { changes << n + "=" + v; });
    const int c = g.AddCategory("c", true);
    g.AddItem(c, "n", "1", TPropertyGrid::itInteger, "n help");
    g.AddItem(c, "f", "", TPropertyGrid::itFloat, "f help");
    g.AddItem(c, "b", "yes", TPropertyGrid::itBoolean, "b help");
    g.AddItem(c, "l", "a", TPropertyGrid::itList, "l help", {"a", "b"});
    EXPECT_TRUE(changes.isEmpty()) << "building reports nothing";
    // Trailing characters that do not fit the item type are cut off: "-42x" is stored and reported
    // as "-42", "1.5abc" as "1.5".
    g.EditValue(c, "n", "-42x");
    g.EditValue(c, "f", "1.5abc");
    g.EditValue(c, "b", "no");
    g.SetValue(c, "l", "b"); // a refresh, not an edit
    EXPECT_EQ(changes, (QStringList{"n=-42", "f=1.5", "b=no"}));
    g.SetReadOnly(true);
    g.EditValue(c, "n", "7");
    EXPECT_EQ(g.Value(c, "n"), "-42");
    g.SetReadOnly(false);
    g.BeginUpdate();
    // Between BeginUpdate and EndUpdate an edit sends no ValueChanged, and EndUpdate does not send
    // it later, so the count stays at 3.
    g.EditValue(c, "n", "8");
    g.EndUpdate();
    EXPECT_EQ(changes.size(), 3) << "no report under the lock";
    // Items are child rows of their category row; row 0 under c is "n", whose help text becomes
    // the hint.
    g.setCurrentIndex(g.Model().index(0, 0, g.Model().index(c, 0)));
    EXPECT_EQ(g.Hint(), "n help");
}
