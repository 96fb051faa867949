// Window kind by extension, dialog filters from the file-type table, recent-file lists and the tiler.
#include "QtPrinters.h"
#include "mainwindow/AppGlobals.h"
#include "mainwindow/OpenDocuments.h"
#include "qfUnits/IniStreams.h"
#include "qfUnits/uUtilsLV.h"

#include <gtest/gtest.h>

namespace {

// The file-type table and LanguageStore are global, so a row replaced or a store installed by one
// test would change the filter texts and window kinds seen by the next. Both are put back before
// and after each test. The cascade test at the end uses neither and needs no fixture.
class DocumentLogic : public ::testing::Test {
protected:
    void SetUp() override {
        InitDefaultFileTypes();
        LanguageStore.reset();
    }
    void TearDown() override {
        InitDefaultFileTypes();
        LanguageStore.reset();
    }
};

TEST_F(DocumentLogic, WindowKindFollowsTheLowerCasedExtension) {
    struct Case {
        const char* path;
        TDocumentKind kind;
    } cases[] = {
        {"/p/photo.PNG", TDocumentKind::Picture}, // lower-cased before the mask test
        {"/p/bad.png", TDocumentKind::Picture},   // by name; the caller falls back to an editor
        {"/p/scan.TiFf", TDocumentKind::Picture},   {"/p/Makefile", TDocumentKind::Editor}, // no extension
        {"/p/dir.d/README", TDocumentKind::Editor}, // a dot in the folder is no extension
        {"/p/trailing.", TDocumentKind::Editor},    {"/p/site.lvp", TDocumentKind::Project},
        {"/p/site.LVP", TDocumentKind::Project},    {"/p/run.ifps", TDocumentKind::Script},
        {"/p/index.html", TDocumentKind::Editor},   {"/p/a.png.txt", TDocumentKind::Editor},
        {"/p/a.ng", TDocumentKind::Editor}, // ".ng;" is no mask's ending with its dot
    };
    for (const Case& c : cases)
        EXPECT_EQ(DocumentKindForPath(QString::fromLatin1(c.path)), c.kind) << c.path;

    // The picture masks come from the table: a row changed there changes the decision.
    ASSERT_TRUE(SetFileType("GFXs", "Graphic", "*.xyz;"));
    // SetFileType replaces the whole mask list of the row. "*.png;" stood only in that row, so
    // once it holds "*.xyz;" the name a.png matches no picture mask and falls to the editor.
    EXPECT_EQ(DocumentKindForPath("/p/a.xyz"), TDocumentKind::Picture);
    EXPECT_EQ(DocumentKindForPath("/p/a.png"), TDocumentKind::Editor);
}

// The text brings its own leading "|" because it is appended straight after a mask list. Those
// lists end in ";", which gives "*.lvp;|Alle Dateien (*.*)|*.*".
const QString allFiles = "|Alle Dateien (*.*)|*.*";

TEST_F(DocumentLogic, FilterKindsGiveTheExactTextsAndTheirQtForm) {
    EXPECT_EQ(BuildFileFilterText(0), "Lorvin Projekt (*.lvp)|*.lvp;" + allFiles);
    EXPECT_EQ(BuildFileFilterText(4), "Pascal Script (*.pas;*.ifps)|*.pas;*.ifps;" + allFiles);

    const QString imgs = "*.bmp;*.jpg;*.jpeg;*.jpe;*.jif;*.jfif;*.gif;*.ico;*.emf;*.wmf;";
    const QString pics = "*.icb;*.pcx;*.tga;*.tif;*.tiff;*.win;*.vst;*.vda;";
    const QString gfxs = "*.rle;*.dib;*.pbm;*.pgm;*.png;*.ppm;";
    // Only the copy shown in brackets loses its last ";". The mask half keeps it, so "*.css;"
    // becomes "CSS Datei (*.css)|*.css;".
    auto row = [](const QString& desc, const QString& masks) {
        QString trimmed = masks;
        trimmed.chop(1);
        return desc + " (" + trimmed + ")|" + masks;
    };
    // The combined entry comes first and shows no masks in its description. Its lists can be
    // joined without a separator because each one ends in ";".
    EXPECT_EQ(BuildFileFilterText(3), "Alle Bildformate|" + imgs + pics + gfxs + "|" + row("Image", imgs) +
                                          "|" + row("Picture", pics) + "|" + row("Graphic", gfxs) + allFiles);

    // The order counts, since the expected texts are built by walking this list. A mask may stand
    // in several rows: "*.php;" is in both PHP rows and is expected twice in the combined list, so
    // duplicates are not removed.
    const QList<QPair<QString, QString>> docs = {
        {"Assembler Datei", "*.asm;*.abs;"},
        {"C++ Datei", "*.c;*.cpp;*.h;*.hpp;"},
        {"CSS Datei", "*.css;"},
        {"HTML Datei", "*.htm;*.html;*.?htm;*.htm?;*.*htm*;"},
        {"Ini Datei", "*.ini;*.inf;"},
        {"Java Datei", "*.java;"},
        {"Javascript Datei", "*.js;"},
        {"Pascal Datei", "*.pas;*.dfm;*.dpr;*.dpk;*.bpg;"},
        {"Perl Datei", "*.pl;*.pm;*.cgi;"},
        {"PHP Datei", "*.php;*.php3;*.php4;*.phtml;*.inc;"},
        {"PHP / HTML Datei", "*.php;*.phtml;*.htm;*.html;"},
        {"Python Datei", "*.py;"},
        {"SQL Datei", "*.sql;"},
        {"XML/XSL Datei", "*.xml;*.xsl;*.xslt;*.xsd;*.dtd;*.manifest;"},
        {"Andere Dateien", "*.txt;*.dat;*.log;*.dic;"},
    };
    QString supported, rows;
    for (const auto& [desc, masks] : docs) {
        supported += masks;
        rows += row(desc, masks) + "|";
    }
    const QString project = row("Lorvin Projekt", "*.lvp;");
    // The loop leaves a "|" after the last row. It has to go, because allFiles and the project
    // part each supply their own separator.
    rows.chop(1);
    EXPECT_EQ(BuildFileFilterText(2), "Alle unterstützten Dateien|" + supported + "|" + rows + allFiles);
    // Kind 1 is kind 2 with the project added in two places: its mask at the end of the combined
    // list, and its own row after the document rows.
    EXPECT_EQ(BuildFileFilterText(1),
              "Alle unterstützten Dateien|" + supported + "*.lvp;|" + rows + "|" + project + allFiles);
    EXPECT_EQ(BuildFileFilterText(9), BuildFileFilterText(1)); // any other kind is built as kind 1

    // Qt's dialogs take "Description (masks)" entries; "*.*" becomes "*" so names without a dot match.
    EXPECT_EQ(FileFilterToQt(BuildFileFilterText(0)), "Lorvin Projekt (*.lvp);;Alle Dateien (*)");
    EXPECT_EQ(FileFilterToQt(BuildFileFilterText(4)), "Pascal Script (*.pas *.ifps);;Alle Dateien (*)");
    const QString qt1 = FileFilterToQt(BuildFileFilterText(1));
    EXPECT_TRUE(qt1.startsWith("Alle unterstützten Dateien (*.asm *.abs *.c ")) << qPrintable(qt1);
    EXPECT_TRUE(qt1.contains(";;C++ Datei (*.c *.cpp *.h *.hpp);;")) << qPrintable(qt1);
    EXPECT_TRUE(qt1.endsWith(";;Lorvin Projekt (*.lvp);;Alle Dateien (*)")) << qPrintable(qt1);
    // These are 1 + 15 + 1 + 1 = 18 entries, and 18 entries have 17 separators between them.
    EXPECT_EQ(qt1.count(";;"), 17); // all supported, 15 document keys, project, all files
}

TEST_F(DocumentLogic, FilterTextsComeFromTheLanguageFile) {
    // Only two keys are written. The project description has no entry in the store and keeps its
    // built-in text, so a partly translated language file still gives complete filters.
    LanguageStore = std::make_unique<TIniStream>();
    LanguageStore->WriteString("Misc", "filter_all", "All files");
    LanguageStore->WriteString("Misc", "filter_all_supported", "All supported files");
    EXPECT_EQ(BuildFileFilterText(0), "Lorvin Projekt (*.lvp)|*.lvp;|All files (*.*)|*.*");
    EXPECT_TRUE(BuildFileFilterText(1).startsWith("All supported files|*.asm;"));
}

TEST_F(DocumentLogic, RecentFilesKeepNineNewestFirst) {
    // Each path is added at the front and the list is cut at the end. After eleven additions 1 and
    // 2 have dropped out, and 11 down to 3 remain, which is nine.
    QStringList list;
    for (int i = 1; i <= 11; ++i)
        MRUAdd(list, QString("/f/%1.txt").arg(i));
    ASSERT_EQ(list.size(), MRUCapacity);
    EXPECT_EQ(list.first(), "/f/11.txt");
    EXPECT_EQ(list.last(), "/f/3.txt");

    MRUAdd(list, "/f/5.txt"); // moved to the top, not repeated
    EXPECT_EQ(list.first(), "/f/5.txt");
    EXPECT_EQ(list.count("/f/5.txt"), 1);
    EXPECT_EQ(list.size(), MRUCapacity);
    MRUAdd(list, "/f/5.TXT"); // another file on Linux
    EXPECT_EQ(list.mid(0, 2), QStringList({"/f/5.TXT", "/f/5.txt"}));
    // An empty path is ignored, so the entry added before it stays on top.
    MRUAdd(list, "");
    EXPECT_EQ(list.first(), "/f/5.TXT");

    // Entries are trimmed before they are compared: "  /a  " becomes "/a" and the later "/a"
    // counts as its duplicate. Blank entries go, the first occurrence keeps its place, and /x0 to
    // /x6 fill the list up to nine.
    QStringList loaded{"  /a  ", "", "   ", "/b", "/a"};
    for (int i = 0; i < 12; ++i)
        loaded << QString("/x%1").arg(i);
    MRUNormalise(loaded);
    EXPECT_EQ(loaded.size(), MRUCapacity);
    EXPECT_EQ(loaded.mid(0, 3), QStringList({"/a", "/b", "/x0"}));
}

TEST_F(DocumentLogic, TilesShareTheAreaExactly) {
    // 601 does not divide by 3: the strips are 200, 200 and 201 high, so the odd pixel goes to the
    // last one and no gap stays at the bottom.
    const QRect area(0, 0, 800, 601);
    const QList<QRect> h = TileRects(area, 3, TTileMode::Horizontal);
    EXPECT_EQ(h, QList<QRect>({QRect(0, 0, 800, 200), QRect(0, 200, 800, 200), QRect(0, 400, 800, 201)}));
    // The tiles start at the area's own corner, not at zero. A width of 100 gives 33, 33 and 34,
    // with left edges at 10, 43 and 76.
    const QList<QRect> v = TileRects(QRect(10, 20, 100, 50), 3, TTileMode::Vertical);
    EXPECT_EQ(v, QList<QRect>({QRect(10, 20, 33, 50), QRect(43, 20, 33, 50), QRect(76, 20, 34, 50)}));
    EXPECT_EQ(TileRects(area, 1, TTileMode::Vertical), QList<QRect>({area}));
    EXPECT_TRUE(TileRects(area, 0, TTileMode::Vertical).isEmpty());
    // An empty area gives no rectangles at all, whatever the count.
    EXPECT_TRUE(TileRects(QRect(), 2, TTileMode::Horizontal).isEmpty());
}

} // namespace

// Cascaded windows share one size, stay inside the area, and step down and right; with more windows
// than fit, the offsets start over at the top left instead of leaving the area.
TEST(CascadeRects, WindowsStayInsideTheAreaAndStep) {
    struct Case {
        QRect area;
        int count, step;
    };
    const Case cases[] = {{{0, 0, 600, 400}, 1, 24},
                          {{0, 0, 600, 400}, 3, 24},
                          {{10, 20, 600, 400}, 12, 24},
                          {{0, 0, 90, 60}, 5, 24}};
    for (const Case& c : cases) {
        const QList<QRect> r = CascadeRects(c.area, c.count, c.step);
        // This has to stop the test on a wrong count, because first() on an empty list is not
        // allowed.
        ASSERT_EQ(r.size(), c.count);
        EXPECT_EQ(r.first().topLeft(), c.area.topLeft());
        for (int i = 0; i < r.size(); ++i) {
            EXPECT_TRUE(c.area.contains(r[i])) << i;
            EXPECT_EQ(r[i].size(), r.first().size());
            // The minimum width limits how far the windows can step. In the area 90 wide each is
            // at least 60 wide, which leaves 30 for offsets and so one step of 24; five windows
            // must reuse offsets. In the area 600 wide at most 200 is left, while twelve windows
            // without a restart would need 11 * 24 = 264.
            EXPECT_GE(r[i].width(), c.area.width() * 2 / 3);
        }
        if (c.count == 1) {
            EXPECT_EQ(r.first(), c.area);
        }
        if (c.count == 3) {
            EXPECT_EQ(r[2].topLeft() - r[1].topLeft(), QPoint(c.step, c.step));
        }
    }
    EXPECT_TRUE(CascadeRects(QRect(0, 0, 600, 400), 0, 24).isEmpty());
}
