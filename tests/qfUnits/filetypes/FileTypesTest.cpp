/*
 * Checks the shared table of file types and the functions that look up, change, save and load its
 * rows, each written as key=description|masks. The table is one list for the whole process, so the
 * fixture empties and refills it before every test. Lookups ignore the case of the key and feed
 * the filter strings, which are then turned into Qt's form. Loading merges a file into the rows
 * already there instead of replacing them.
 */
#include "qfUnits/uUtilsLV.h"

#include "TestEnv.h"
#include "qfUnits/qfCodec.h"

#include <QFile>
#include <gtest/gtest.h>

namespace {

// Every test starts from the built-in table alone.
class FileTypesTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Needed because InitDefaultFileTypes leaves rows of other keys alone, so a row added by
        // one test would reach the next.
        FileTypes().clear();
        InitDefaultFileTypes();
    }
    // Each call replaces the previous file. The QFile closes on return, so the bytes are written
    // before the caller loads them.
    static QString writeFile(const QByteArray& bytes) {
        const QString path = TestEnv::tempDir() + "/FileFormats.dat";
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    }
};

} // namespace

TEST_F(FileTypesTest, BuiltInRowsInOrder) {
    const QStringList& rows = FileTypes();
    ASSERT_EQ(rows.size(), 33);
    EXPECT_EQ(rows.first(), "ASM=Assembler Datei|*.asm;*.abs;");
    EXPECT_EQ(rows[19], "ALL=Alle Dateien|*.*;");
    EXPECT_EQ(rows.last(), "TGA=Truevision Targa|*.tga;");
    // The raw masks keep their closing semicolon; GetFileTypeMasks, on the next line, drops it. An
    // unknown key gives an empty string from either lookup.
    EXPECT_EQ(GetFileTypeRawMasks("PICs"), "*.icb;*.pcx;*.tga;*.tif;*.tiff;*.win;*.vst;*.vda;");
    EXPECT_EQ(GetFileTypeMasks("tif"), "*.tif;*.tiff");
    EXPECT_EQ(GetFileTypeDescription("php2"), "PHP / HTML Datei");
    EXPECT_EQ(GetFileTypeDescription("nothing"), "");
    EXPECT_EQ(GetFileTypeRawMasks("nothing"), "");
}

TEST_F(FileTypesTest, FiltersInBothForms) {
    struct Case {
        const char* key;
        const char* filterWithBar;
        const char* qt;
    };
    // The filter repeats the masks in parentheses after the description. Qt's form has them once,
    // separated by blanks, with "*.*" written as "*".
    const Case cases[] = {
        {"HTML", "HTML Datei (*.htm;*.html;*.?htm;*.htm?;*.*htm*)|*.htm;*.html;*.?htm;*.htm?;*.*htm*;|",
         "HTML Datei (*.htm *.html *.?htm *.htm? *.*htm*)"},
        {"CSS", "CSS Datei (*.css)|*.css;|", "CSS Datei (*.css)"},
        {"ALL", "Alle Dateien (*.*)|*.*;|", "Alle Dateien (*)"},
        {"GFXs",
         "Graphic (*.rle;*.dib;*.pbm;*.pgm;*.png;*.ppm)|"
         "*.rle;*.dib;*.pbm;*.pgm;*.png;*.ppm;|",
         "Graphic (*.rle *.dib *.pbm *.pgm *.png *.ppm)"},
        {"missing", "", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(GetFileTypeFilter(c.key, true), QString::fromUtf8(c.filterWithBar)) << c.key;
        // The form without the bar is the same text less its last character. A missing key gives
        // an empty filter, from which nothing can be cut.
        QString noBar = QString::fromUtf8(c.filterWithBar);
        noBar.chop(noBar.isEmpty() ? 0 : 1);
        EXPECT_EQ(GetFileTypeFilter(c.key, false), noBar) << c.key;
        EXPECT_EQ(GetFileTypeQtFilter(c.key), QString::fromUtf8(c.qt)) << c.key;
    }
    // A filter joined by a caller converts as a whole.
    const QString joined = GetFileTypeFilter("CSS", true) + GetFileTypeFilter("ALL", false);
    EXPECT_EQ(FileFilterToQt(joined), "CSS Datei (*.css);;Alle Dateien (*)");
    // Parentheses that hold no masks stay in the description.
    ASSERT_TRUE(SetFileType("SRC", "Quelltext (C++)", "*.cxx"));
    // The row and its finished filter have to give the same result, with "(C++)" kept both ways.
    EXPECT_EQ(GetFileTypeQtFilter("SRC"), "Quelltext (C++) (*.cxx)");
    EXPECT_EQ(FileFilterToQt(GetFileTypeFilter("SRC", false)), "Quelltext (C++) (*.cxx)");
}

TEST_F(FileTypesTest, SetFileTypeAppendsTheClosingSemicolonAndRefusesBrokenRows) {
    EXPECT_TRUE(SetFileType("css", "Stylesheet", "*.css;*.less"));
    EXPECT_EQ(FileTypes()[1], "CSS=Stylesheet|*.css;*.less;"); // the row keeps its key and place
    EXPECT_TRUE(SetFileType("New", "Neu", ""));
    EXPECT_EQ(FileTypes().last(), "New=Neu|");
    // Without masks there is nothing to filter by, so even the description is left out.
    EXPECT_EQ(GetFileTypeFilter("New", true), "");

    const int before = FileTypes().size();
    // "=" ends the key, "|" the description and a line break the row, so none of them may occur
    // inside a part. An empty key is refused as well.
    EXPECT_FALSE(SetFileType("A=B", "x", "*.x"));
    EXPECT_FALSE(SetFileType("Bar", "a|b", "*.x"));
    EXPECT_FALSE(SetFileType("Line", "a\nb", "*.x"));
    EXPECT_FALSE(SetFileType("", "x", "*.x"));
    EXPECT_EQ(FileTypes().size(), before);

    // Resets the built-in rows in their old places.
    InitDefaultFileTypes();
    EXPECT_EQ(FileTypes()[1], "CSS=CSS Datei|*.css;");
    EXPECT_EQ(FileTypes().last(), "New=Neu|"); // rows of other keys stay
}

TEST_F(FileTypesTest, LoadMergesEveryLineOfTheFile) {
    EXPECT_FALSE(LoadFileTypes(TestEnv::tempDir() + "/none.dat"));

    // The file changes a built-in row (key in other case), ignores a line starting with "=", a line
    // without "=" and an empty value, takes the first of two lines of one key, and adds rows far
    // behind the number of built-in rows.
    QByteArray file = "css=Stylesheet|*.css;*.scss;\r\n=broken|*.x;\r\nno equals\r\nTXT=\r\n"
                      "Perl=Erste|*.pl;\r\nPERL=Zweite|*.pm;\r\n";
    for (int i = 0; i < 40; ++i)
        file += "Filler" + QByteArray::number(i) + "=Filler|*.f" + QByteArray::number(i) + ";\r\n";
    // \xE4 is "ä" as a single Latin-1 byte, expected below as the UTF-8 pair \xC3\xA4. This line
    // ends in a bare "\n", the others in "\r\n".
    file += "Extra=Mein Typ \xE4|*.my;\n";
    ASSERT_TRUE(LoadFileTypes(writeFile(file)));

    EXPECT_EQ(FileTypes()[1], "CSS=Stylesheet|*.css;*.scss;");
    EXPECT_EQ(GetFileTypeRawMasks("TXT"), "*.txt;");
    EXPECT_EQ(GetFileTypeDescription("Perl"), "Erste");
    // 33 built-in rows, 40 fillers and "Extra". The css and Perl lines change rows that exist and
    // add none.
    EXPECT_EQ(FileTypes().size(), 33 + 40 + 1);
    EXPECT_EQ(FileTypes().last(), QString::fromUtf8("Extra=Mein Typ \xC3\xA4|*.my;"));
    EXPECT_EQ(GetFileTypeMasks("filler39"), "*.f39");

    // What SaveFileTypes writes loads back to the same table.
    const QStringList saved = FileTypes();
    const QString path = TestEnv::tempDir() + "/FileFormats.dat";
    ASSERT_TRUE(SaveFileTypes(path));
    FileTypes().clear();
    InitDefaultFileTypes();
    ASSERT_TRUE(LoadFileTypes(path));
    EXPECT_EQ(FileTypes(), saved);

    InitDefaultFileTypes();
    EXPECT_EQ(FileTypes()[1], "CSS=CSS Datei|*.css;");
}
