#include "platform/syn/ui/lvMemo.h"

#include "qfUnits/IniStreams.h"
#include "qfUnits/qfChildInfo.h"

#include <gtest/gtest.h>

TEST(TlvInfoSet, DefaultsEventAndAssign) {
    TlvMemo memo;
    TlvInfoSet& info = memo.InfoSet();
    EXPECT_EQ(info.FileName(), "");
    EXPECT_EQ(info.UntitledIdx(), -1);
    EXPECT_EQ(info.Highlighter(), 0);
    EXPECT_EQ(info.Parser(), 0);
    EXPECT_FALSE(info.Modified());
    EXPECT_FALSE(info.UsesFTP());

    QStringList fired;
    info.OnFileNameChange = [&](TlvInfoSet* sender, const QString& f) {
        EXPECT_EQ(sender, &info);
        fired << f;
    };
    info.SetFileName("/tmp/a.html");
    info.SetFileName("/tmp/a.html");
    info.SetFileName("/tmp/A.html"); // names differ in case on Linux
    EXPECT_EQ(fired, QStringList({"/tmp/a.html", "/tmp/A.html"}));

    TlvInfoSet source;
    source.SetFileName("/srv/x.php");
    source.SetHighlighter(11);
    source.SetParser(3);
    source.SetModified(true);
    source.SetUsesFTP(true);
    source.SetUntitledIdx(4);
    info.SetUntitledIdx(7);
    fired.clear();
    info.Assign(source);
    EXPECT_EQ(info.FileName(), "/srv/x.php");
    EXPECT_EQ(info.Highlighter(), 11);
    EXPECT_EQ(info.Parser(), 3);
    EXPECT_TRUE(info.Modified());
    EXPECT_TRUE(info.UsesFTP());
    EXPECT_EQ(info.UntitledIdx(), 7);
    EXPECT_TRUE(fired.isEmpty());
}

TEST(TlvInfoSet, SaveToIniWritesItsKeysAndRefusesLineBreaks) {
    TIniStream store;
    store.Lines << "[Files]"
                << "Memo1=/a.css";
    TlvInfoSet info;
    info.SetFileName("/a.css");
    info.SetHighlighter(3);
    info.SetParser(1);
    info.SetUsesFTP(true);
    EXPECT_TRUE(info.SaveToIni("Memo1", store));
    const QStringList expected = {"[Files]",     "Memo1=/a.css", "",         "[Memo1]",
                                  "File=/a.css", "HL=3",         "Parser=1", "UsesFTP=1"};
    QStringList lines;
    for (int i = 0; i < store.Lines.count(); ++i)
        lines << store.Lines[i];
    EXPECT_EQ(lines, expected);

    TlvInfoSet bad;
    bad.SetFileName("/a.css\n[Files]\nMemo9=/etc/passwd");
    TIniStream other;
    EXPECT_FALSE(bad.SaveToIni("Memo2", other));
    EXPECT_EQ(other.Lines.count(), 0);
}

TEST(SelectEditorLine, SelectsWholeLinesOnly) {
    TlvMemo memo;
    memo.setText("erste\r\nzweite\r\nletzte\r\n");
    ASSERT_EQ(memo.lineCount(), 3);
    memo.selectRange(1, 2, 1, 3);
    for (int bad : {0, -1, 4}) {
        EXPECT_FALSE(SelectEditorLine(&memo, bad)) << bad;
        EXPECT_EQ(memo.selText(), "r");
    }
    EXPECT_TRUE(SelectEditorLine(&memo, 3));
    EXPECT_EQ(memo.selText(), "letzte");
    EXPECT_EQ(memo.caretLine(), 3);
    EXPECT_EQ(memo.caretColumn(), 7);
    EXPECT_TRUE(SelectEditorLine(&memo, 1));
    EXPECT_EQ(memo.selText(), "erste");
    EXPECT_FALSE(SelectEditorLine(nullptr, 1));

    memo.setText("");
    EXPECT_FALSE(SelectEditorLine(&memo, 1));
}

TEST(TqfChildInfo, CommentsStayOnOneLineWhateverTheLineBreaks) {
    struct Case {
        const char* text;
        const char* stored;
        const char* readBack;
    };
    const Case cases[] = {
        {"eins\r\nzwei", "eins%nzwei", "eins\r\nzwei"},
        {"eins\nzwei", "eins%nzwei", "eins\r\nzwei"},
        {"eins\rzwei", "eins%nzwei", "eins\r\nzwei"},
        {"a\n\r\nb\r", "a%n%nb%n", "a\r\n\r\nb\r\n"},
        {"einzeilig = gut", "einzeilig = gut", "einzeilig = gut"},
    };
    for (const Case& c : cases) {
        TqfChildInfo info;
        info.SetComment("Description", QString::fromLatin1(c.text));
        EXPECT_EQ(info.InfoStream().ReadString("Comment", "Description", "?"), c.stored) << c.text;
        EXPECT_EQ(info.GetComment("Description"), QString::fromLatin1(c.readBack)) << c.text;
        EXPECT_EQ(info.InfoStream().Lines.count(), 2) << c.text; // header and one key line
        EXPECT_TRUE(info.Modified());
    }

    // "%N" reads back as a line break as well.
    TqfChildInfo info;
    info.InfoStream().WriteString("Comment", "Note", "x%Ny");
    EXPECT_EQ(info.GetComment("Note"), "x\r\ny");
}

TEST(TqfChildInfo, ModifiedOnlyOnRealChanges) {
    TqfChildInfo info;
    info.SetComment("Author", "Anna\r\nBerlin");
    info.SetModified(false);
    info.SetComment("Author", "Anna\r\nBerlin");
    EXPECT_FALSE(info.Modified());
    info.SetComment("Author", "Anna\nBerlin"); // the same text once stored
    EXPECT_FALSE(info.Modified());
    info.SetComment("Author", "Anna");
    EXPECT_TRUE(info.Modified());

    info.SetModified(false);
    EXPECT_TRUE(info.SetFileName("Memo1", "/home/u/a.html"));
    EXPECT_TRUE(info.Modified());
    info.SetModified(false);
    EXPECT_TRUE(info.SetFileName("Memo1", "/home/u/a.html"));
    EXPECT_FALSE(info.Modified());
    EXPECT_EQ(info.GetFileName("memo1"), "/home/u/a.html");

    // A path with a line break would add lines to the project file: refused, nothing changes.
    EXPECT_FALSE(info.SetFileName("Memo2", "/home/u/b.html\r\n[Files]"));
    EXPECT_FALSE(info.Modified());
    EXPECT_EQ(info.GetFileName("Memo2"), "");
}

TEST(TqfChildInfo, RemoveSection) {
    TqfChildInfo info;
    info.SetFileName("Memo1", "/a.html");
    TlvInfoSet set;
    set.SetFileName("/a.html");
    set.SaveToIni("Memo1", info.InfoStream());
    info.SetModified(false);

    EXPECT_TRUE(info.RemoveSection("Memo1"));
    EXPECT_TRUE(info.Modified());
    EXPECT_FALSE(info.InfoStream().SectionExists("Memo1"));
    EXPECT_FALSE(info.InfoStream().KeyExists("Files", "Memo1"));

    info.SetModified(false);
    EXPECT_FALSE(info.RemoveSection("Memo7"));
    EXPECT_TRUE(info.Modified());
}
