// The task panel's logic: tag expansion and caret, tag files, folder favourites, explorer filter.
#include "mainwindow/TaskPanelData.h"
#include "mainwindow/Messages.h"
#include "qfUnits/IniStreams.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Taken from the code under test, so the rows stay valid if the marker text changes.
const QString M = TagCaretMarker();

TEST(TaskPanelTags, ExpansionAndCaretTable) {
    // The caret counts characters of the expanded text, with the marker removed. "a%Nb%T" gives a,
    // CR, LF, b and tab, so the caret is 5; with a plain LF as line break, "a%nb" ends at 3
    // instead of 4.
    struct Case {
        QString value;
        QString lineBreak;
        QString text;
        qsizetype caret;
    } cases[] = {
        {"<b>" + M + "</b>", "\r\n", "<b></b>", 3},
        {"<br>", "\r\n", "<br>", 4}, // no marker: after the text
        {"a%nb", "\r\n", "a\r\nb", 4},
        {"a%Nb%T" + M, "\r\n", "a\r\nb\t", 5},              // capital N and T too
        {"a%nb" + M, "\n", "a\nb", 3},                      // the document's own line break
        {"x%equal%", "\r\n", "x%equal%", 8},                // other % sequences stay
        {"<p>" + M + "ä€</p>" + M, "\r\n", "<p>ä€</p>", 3}, // first marker wins, every one removed
        {"ü" + M + "ö", "\r\n", "üö", 1},                   // characters, not bytes
        {M, "\r\n", "", 0},
        {"", "\r\n", "", 0},
    };
    for (const auto& c : cases) {
        const TTagInsertion t = PrepareTagInsertion(c.value, c.lineBreak);
        EXPECT_EQ(t.text, c.text) << c.value.toStdString();
        EXPECT_EQ(t.caret, c.caret) << c.value.toStdString();
    }
    // In "%%n" the first "%" starts no marker and stays, while the "%n" after it is expanded.
    EXPECT_EQ(ExpandTagText("%n%t%%n"), "\r\n\t%\r\n");
}

TEST(TaskPanelTags, FileParsingAndOrder) {
    // CR LF, a lone LF and a lone CR all end a line. The text has five lines, but the blank one
    // makes no entry, so four remain.
    const QList<TTagEntry> e = ParseTagFile("b=<b>\r\n\r\nno equals\nx=a=b\r\nb=second\r");
    ASSERT_EQ(e.size(), 4);
    // A line without "=" is kept as a value with an empty name.
    EXPECT_EQ(e[1].name, "");
    EXPECT_EQ(e[1].value, "no equals");
    EXPECT_EQ(e[2].value, "a=b");
    EXPECT_EQ(TagValue(e, "b"), "<b>"); // the first of equal names

    QTemporaryDir dir;
    auto touch = [&](const char* n) {
        QFile f(dir.path() + "/" + n);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    };
    for (const char* n : {"php.tags", "Zed.TAG", "css.tags", "notes.txt", "x.tagss"})
        touch(n);
    // -2 is neither an index nor the "none" answer -1, so an unwritten result would show.
    int first = -2;
    // Both .tag and .tags count, in any case, but not .tagss. Sorting ignores case; by character
    // code "Zed.TAG" would come first.
    EXPECT_EQ(ListTagFiles(dir.path(), &first), QStringList({"css.tags", "php.tags", "Zed.TAG"}));
    EXPECT_EQ(first, 0); // no HTML file: the first
    touch("html.TAGS");
    EXPECT_EQ(ListTagFiles(dir.path(), &first),
              QStringList({"css.tags", "html.TAGS", "php.tags", "Zed.TAG"}));
    EXPECT_EQ(first, 1); // HTML first, found without regard to case
    EXPECT_TRUE(ListTagFiles(dir.path() + "/missing", &first).isEmpty());
    EXPECT_EQ(first, -1);
}

TEST(TaskPanelFavourites, ValidationTable) {
    const QList<TFolderFav> items = {{"Home", "/home/x"}, {"Web", "/srv/www"}};
    // Duplicates are judged by name, not by folder. ";" and "[" are refused at the start of a
    // name, where they would change how the line reads back, but allowed inside it; "=" would end
    // the name early.
    struct Case {
        const char* name;
        const char* folder;
        TFolderFavCheck expected;
    } cases[] = {
        {"Projekte", "/p", TFolderFavCheck::Ok},
        {"home", "/other", TFolderFavCheck::Duplicate}, // case ignored
        {"New", "", TFolderFavCheck::EmptyPath},
        {"a=b", "/p", TFolderFavCheck::BadName},
        {";note", "/p", TFolderFavCheck::BadName},     // would read back as a comment
        {"[Options]", "/p", TFolderFavCheck::BadName}, // would read back as a section
        {"  ", "/p", TFolderFavCheck::BadName},
        {"mid;dle[", "/p", TFolderFavCheck::Ok},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CheckFolderFavItem(items, c.name, c.folder), c.expected) << c.name;

    QStringList texts;
    // AddFolderFavItem gives the reason for a refusal in a message box, so the texts are caught
    // here. The lambda refers to the local list texts.
    const auto previous = SetMessageBoxProvider([&](const QString& t, const QString&, unsigned) {
        texts << t;
        return int(IDOK);
    });
    QList<TFolderFav> list = items;
    EXPECT_FALSE(AddFolderFavItem(list, "WEB", "/x"));
    EXPECT_FALSE(AddFolderFavItem(list, "a=b", "/x"));
    EXPECT_TRUE(AddFolderFavItem(list, "Neu", "/x"));
    // Put back before the ASSERT below, which may leave the test early; the provider must not
    // outlive texts.
    SetMessageBoxProvider(previous);
    EXPECT_EQ(list.size(), 3);
    ASSERT_EQ(texts.size(), 2);
    EXPECT_TRUE(texts[0].contains("gleichnamiger"));
    EXPECT_TRUE(texts[1].contains("unzulässige"));
}

TEST(TaskPanelFavourites, SectionKeepsOrderAndPlaceThroughAFile) {
    QTemporaryDir dir;
    const QString path = dir.path() + "/settings.ini";
    TIniStream store;
    store.WriteString("Options", "A", "1");
    // "Old" is not in the list written next, so it must vanish, while the section keeps its place
    // between the other two.
    store.WriteString("FolderFavItems", "Old", "/old");
    store.WriteString("Shell", "LastDir", "/tmp");
    WriteFolderFavItems(store, {{"Zeta", "/z"}, {"Äpfel", "/ä ö"}, {"Alpha", "/a"}});
    store.SaveToFile(path);

    // A second store reads the file, so the order is proved on disk and not just in memory.
    TIniStream again;
    ASSERT_TRUE(again.LoadFromFile(path));
    const QList<TFolderFav> read = ReadFolderFavItems(again);
    EXPECT_EQ(read, (QList<TFolderFav>{{"Zeta", "/z"}, {"Äpfel", "/ä ö"}, {"Alpha", "/a"}}));
    QStringList sections;
    again.ReadSections(sections);
    EXPECT_EQ(sections, QStringList({"Options", "FolderFavItems", "Shell"}));
}

TEST(TaskPanelExplorer, FilterMasksOfAnEntry) {
    // The filter is a row of caption and mask pairs. Entry 1 has its masks in field 2 * 1 + 1 = 3,
    // counted from 0, which is "*.htm;*.html". An index before the first or past the last pair
    // gives "*.*".
    const QString filter = "Alle|*.*|HTML (*.htm;*.html)|*.htm;*.html|CSS|*.css";
    EXPECT_EQ(ExplorerFilterMasks(filter, 0), "*.*");
    EXPECT_EQ(ExplorerFilterMasks(filter, 1), "*.htm;*.html");
    EXPECT_EQ(ExplorerFilterMasks(filter, 2), "*.css");
    EXPECT_EQ(ExplorerFilterMasks(filter, 3), "*.*");
    EXPECT_EQ(ExplorerFilterMasks(filter, -1), "*.*");
}

} // namespace
