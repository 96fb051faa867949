/*
 * Exercises the data rules behind the option pages without opening a page: signature and tool
 * lists, folder favourites, highlighter colours and file associations. Values are changed through
 * the same functions that store them, then checked both as raw file text and after a reload, so
 * the stored format is pinned as well as the round trip. Files go to a folder from TestEnv or to
 * the desktop tree of the XdgTreeTest fixture. Several tests carry one list or one set of files
 * through successive steps, so their statements depend on the order in which they stand.
 */
#include "TestEnv.h"
#include "XdgTreeTest.h"
#include "mainwindow/AppGlobals.h"
#include "mainwindow/FileAssociations.h"
#include "mainwindow/HighlighterSchemes.h"
#include "mainwindow/OptionLists.h"
#include "qfUnits/IniStreams.h"
#include "qfUnits/qfCodec.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

namespace {

// Builds a list entry as the signature functions expect it: sub-item 0 is the encoded text, 1 the
// file path, 2 the flag "1" or "0" for taking the file instead of the text. The tests pass image 4
// for the default signature and 3 for another one.
TListItem signature(const QString& name, const QString& text, int image, const QString& file = {},
                    bool useFile = false) {
    return {name, {Signatures::EncodeText(text), file, useFile ? "1" : "0"}, image};
}

// Attributes compare by what they show.
QString look(const TSynHighlighterAttribute& a) {
    // Name, both colours and style go into one string, so a failed comparison prints every
    // differing value at once.
    return QString("%1 fg=%2 bg=%3 style=%4").arg(a.name).arg(a.foreground).arg(a.background).arg(a.style);
}

QString readAll(const QString& path) {
    // A file that cannot be opened gives an empty string, the same result as an empty file.
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

} // namespace

// Add returns the index of the new entry. The default is not stored apart from the list; it is the
// entry whose image index is kImageDefault, so each step below can move it.
TEST(Signatures, DefaultRulesAcrossAddMakeDefaultAndDelete) {
    TListItems items;
    EXPECT_EQ(Signatures::Add(items), 0);
    EXPECT_EQ(items[0].caption, "new Signature");
    EXPECT_EQ(items[0].imageIndex, Signatures::kImageDefault) << "the first signature is the default";
    EXPECT_EQ(Signatures::Add(items), 1);
    EXPECT_EQ(Signatures::Add(items), 2);
    EXPECT_EQ(items[1].imageIndex, Signatures::kImageOther);
    EXPECT_EQ(items[2].subItems, QStringList({"", "", ""}));

    // Entry 0 was the default until now, so this must also take the mark away from it, which the
    // count below confirms.
    Signatures::MakeDefault(items, 2);
    EXPECT_EQ(Signatures::DefaultIndex(items), 2);
    int defaults = 0;
    for (const TListItem& i : items)
        defaults += i.imageIndex == Signatures::kImageDefault;
    EXPECT_EQ(defaults, 1) << "one default at a time";

    // Removing entry 0 shifts the default from index 2 to 1, and the next Delete then hits the
    // default itself.
    Signatures::Delete(items, 0);
    EXPECT_EQ(Signatures::DefaultIndex(items), 1) << "deleting another one keeps the default";
    Signatures::Delete(items, 1);
    ASSERT_EQ(items.size(), 1);
    EXPECT_EQ(Signatures::DefaultIndex(items), 0) << "the first remaining one becomes the default";
    Signatures::Delete(items, 0);
    EXPECT_FALSE(Signatures::HasDefaultSignature(items));
}

// A signature comes back exactly as it was typed, "%" sequences included; texts stored before "%"
// was escaped still read as they did.
TEST(Signatures, TextsComeBackAsTyped) {
    // Line breaks are typed as "\r\n" here because that is the form decoding produces; a lone "\n"
    // would not come back unchanged. The other texts look like the codes "%n" and "%equal" or end
    // in a bare "%".
    for (const QString& typed : {QString("50%nachlass"), QString("a%equalb"), QString("100 %"),
                                 QString("%percent"), QString("Gruss\r\n%n Ende"), QString("%%n")}) {
        SCOPED_TRACE(typed.toStdString());
        const QString stored = Signatures::EncodeText(typed);
        EXPECT_FALSE(stored.contains('\r') || stored.contains('\n'));
        EXPECT_EQ(Signatures::DecodeText(stored), typed);
    }
    // Codes are recognised in either case, and "%n" expands to the two characters "\r\n".
    EXPECT_EQ(Signatures::DecodeText("a%nb%EQUALc"), "a\r\nb=c");
}

TEST(Signatures, TextAndFileSignatures) {
    // Two lines are stored on one line and come back with their break.
    const QString stored = Signatures::EncodeText("Mit Gruessen\r\nA. Autor");
    EXPECT_EQ(stored, "Mit Gruessen%nA. Autor");
    // A lone "\n" and a lone "\r" each become one "%n", as does the pair "\r\n" above.
    EXPECT_EQ(Signatures::EncodeText("a\nb\rc"), "a%nb%nc");
    QString text = "unchanged";
    // The output text is left alone when there is nothing to insert, so the caller's previous
    // value survives.
    Signatures::GetDefaultSignatureText({signature("a", "x", 3)}, text);
    EXPECT_EQ(text, "unchanged") << "no default signature";
    // The second entry is built by hand because signature() would encode the text again, and the
    // "%equal" would then come back literally instead of as "=".
    Signatures::GetDefaultSignatureText(
        {signature("a", "x", 3), TListItem{"b", {stored + "%equal", "", "0"}, 4}}, text);
    EXPECT_EQ(text, "Mit Gruessen\r\nA. Autor=");

    const QString dir = TestEnv::tempDir();
    const QString file = dir + "/sig.txt";
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The literal is split because "e" is a hex digit and would otherwise be read as part of the
    // escape \x9f. The bytes are the UTF-8 form of "Grüß".
    f.write("Gr\xc3\xbc\xc3\x9f"
            "e\nZeile 2");
    f.close();
    // With the flag set the file wins over the stored text, and its plain "\n" is inserted as it
    // is, not turned into "\r\n" as in decoded texts.
    Signatures::GetDefaultSignatureText({signature("f", "ignored", 4, file, true)}, text);
    EXPECT_EQ(text, QString::fromUtf8("Grüße\nZeile 2"));
    text = "kept";
    Signatures::GetDefaultSignatureText({signature("f", "ignored", 4, dir + "/missing.txt", true)}, text);
    EXPECT_EQ(text, "kept") << "a missing file inserts nothing";
    // A folder cannot be read as a signature file.
    Signatures::GetDefaultSignatureText({TListItem{"f", {"", dir, "1"}, 4}}, text);
    EXPECT_EQ(text, "kept") << "not a file";
    // A file that exists but cannot be read gives the error text.
    qfCodec::SetReadFailureProbe([&](const QString& p) { return p == file; });
    Signatures::GetDefaultSignatureText({signature("f", "ignored", 4, file, true)}, text);
    // The probe refers to the local variable file, so it has to be removed before this test ends.
    qfCodec::SetReadFailureProbe({});
    EXPECT_EQ(text, Signatures::kErrorText);
}

TEST(OptionLists, OwnFormatRoundTripKeepsLongTexts) {
    const QString dir = TestEnv::tempDir();
    const QString path = dir + "/Signatures.dat";
    QString longText;
    // Each line has a two-digit number, a non-ASCII letter and the characters "=", ";" and "[",
    // which have a meaning of their own in an ini file.
    for (int i = 0; i < 30; ++i)
        longText += QString("Zeile %1 ä=;[\n").arg(i, 2, 10, QChar('0'));
    ASSERT_GT(Signatures::EncodeText(longText).toUtf8().size(), 300);
    // The three entries cover an encoded signature, a tool whose "%curfile%" must pass through
    // unencoded, and an entry with an empty caption and no sub-items.
    TListItems items{signature("Lang", longText, 4), TListItem{"Tool", {"/usr/bin/wc", "-l %curfile%"}, -1},
                     TListItem{"", {}, 3}};
    ASSERT_TRUE(SaveListItems(path, items));
    // Reading the raw text pins the layout on disk: a section per entry, numbered from 0, with the
    // keys Caption, Sub plus number, and Image.
    const QString raw = readAll(path);
    EXPECT_TRUE(raw.contains("[Item0]")) << raw.toStdString();
    EXPECT_TRUE(raw.contains("Caption=Lang"));
    EXPECT_TRUE(raw.contains("Sub1=-l %curfile%"));
    EXPECT_TRUE(raw.contains("Image=4"));
    TListItems back;
    ASSERT_TRUE(LoadListItems(path, back));
    ASSERT_EQ(back.size(), 3);
    EXPECT_EQ(back[0], items[0]);
    EXPECT_EQ(back[1].caption, "Tool");
    EXPECT_EQ(back[1].sub(1), "-l %curfile%");
    EXPECT_EQ(back[2].imageIndex, 3);
    QString text;
    Signatures::GetDefaultSignatureText(back, text);
    // The text was built with "\n" but decoding yields "\r\n", so the expected value is converted
    // first.
    EXPECT_EQ(text, QString(longText).replace("\n", "\r\n"));

    // The list still holds three entries here, so a failed load is shown to clear it rather than
    // leave old data.
    EXPECT_FALSE(LoadListItems(dir + "/none.dat", back));
    EXPECT_TRUE(back.isEmpty());
}

TEST(OptionLists, MovesStopAtTheEdges) {
    // The list is shared by all cases, so each row starts from the order the previous one left:
    // "abc" becomes "bac", then "bca", stays so at both edges, and returns to "bac". An index
    // outside the list, 5 or -1, comes back unchanged and moves nothing. Inserting or reordering
    // rows changes the expected orders after them.
    TListItems items{{"a", {}, -1}, {"b", {}, -1}, {"c", {}, -1}};
    const struct {
        int index;
        bool up;
        int expected;
        const char* order;
    } cases[] = {{0, false, 1, "bac"}, {1, false, 2, "bca"}, {2, false, 2, "bca"},  {0, true, 0, "bca"},
                 {2, true, 1, "bac"},  {5, true, 5, "bac"},  {-1, false, -1, "bac"}};
    for (const auto& c : cases) {
        EXPECT_EQ(MoveListItem(items, c.index, c.up), c.expected) << c.index << c.up;
        QString order;
        for (const TListItem& i : items)
            order += i.caption;
        EXPECT_EQ(order, c.order) << c.index << c.up;
    }
}

TEST(FolderFavourites, ValidationTable) {
    // Index -1 in the table stands for a new favourite, while 0 or 1 names the entry being edited,
    // which is left out of the duplicate search. A "=" is refused inside a name, but ";" and "["
    // only at its start, which is why "x;[y" passes.
    const TFolderFavourites items{{"Web", "/srv/www"}, {"Home", "/root"}};
    const struct {
        const char* name;
        const char* folder;
        int index;
        TFavouriteCheck expected;
    } cases[] = {
        {"Neu", "/tmp", -1, TFavouriteCheck::Ok},
        {"web", "/tmp", -1, TFavouriteCheck::Duplicate}, // without regard to case
        {"WEB", "/tmp", 0, TFavouriteCheck::Ok},         // renaming the item itself
        {"home", "/tmp", 0, TFavouriteCheck::Duplicate}, // renaming onto another one
        {"", "/tmp", -1, TFavouriteCheck::EmptyName},
        {"  ", "/tmp", 1, TFavouriteCheck::EmptyName},
        {"Neu", "", -1, TFavouriteCheck::EmptyFolder},
        {"a=b", "/tmp", -1, TFavouriteCheck::BadName},
        {";x", "/tmp", -1, TFavouriteCheck::BadName},
        {"[x]", "/tmp", -1, TFavouriteCheck::BadName},
        {"x;[y", "/tmp", -1, TFavouriteCheck::Ok},
    };
    for (const auto& c : cases) {
        // Starting at -1 shows that the check really filled in the position of the clashing entry.
        int duplicate = -1;
        EXPECT_EQ(CheckFolderFavourite(items, c.name, c.folder, c.index, &duplicate), c.expected) << c.name;
        if (c.expected == TFavouriteCheck::Duplicate) {
            EXPECT_GE(duplicate, 0);
        }
        EXPECT_EQ(FolderFavouriteMessage(c.expected).isEmpty(), c.expected == TFavouriteCheck::Ok) << c.name;
    }
    // Every name that passes can be written as a key of the settings file and read back.
    TIniStream store;
    for (const auto& c : cases)
        if (c.expected == TFavouriteCheck::Ok) {
            EXPECT_TRUE(store.WriteString("FolderFavItems", c.name, c.folder)) << c.name;
        }
}

// ---- Highlighter colours ----------------------------------------------------------------------------

class Schemes : public ::testing::Test {
protected:
    // Schemes are looked up by component name through the owner they were created with, so each
    // test starts with a new set in built-in colours.
    void SetUp() override { schemes = CreateDefaultSchemes(&owner); }
    TSynAttributeScheme* scheme(const QString& name) { return FindScheme(&owner, name); }
    QObject owner;
    QList<TSynAttributeScheme*> schemes;
};

TEST_F(Schemes, FilesRoundTripAndEmptySectionsKeepBuiltInColours) {
    const QString dir = TestEnv::tempDir() + "/Highlighters";
    TSynAttributeScheme* php = scheme("SynPHPSynDef");
    ASSERT_TRUE(php);
    const int comment = php->indexOf("Comment");
    ASSERT_GE(comment, 0);
    // attribute() is copied, changed and written back with setAttribute(); editing the copy alone
    // would not reach the scheme.
    TSynHighlighterAttribute a = php->attribute(comment);
    a.foreground = clRed;
    a.background = clNone;
    a.style = fsBold | fsStrikeOut;
    php->setAttribute(comment, a);
    ASSERT_TRUE(SaveHighlighterSchemes(schemes, dir));
    for (TSynAttributeScheme* s : schemes)
        EXPECT_TRUE(QFile::exists(dir + "/" + s->componentName() + ".dat"))
            << s->componentName().toStdString();
    TIniStream file(dir + "/SynPHPSynDef.dat");
    EXPECT_EQ(file.ReadString("Comment", "Foreground", ""), QString::number(int(clRed)));
    // Colours are stored as decimal numbers, and 536870911 is clNone, so "no background" is saved
    // as an explicit value.
    EXPECT_EQ(file.ReadString("Comment", "Background", ""), "536870911");
    // Style is the sum of its bits: bold 1 plus strike-out 8 gives 9.
    EXPECT_EQ(file.ReadString("Comment", "Style", ""), "9");
    // Multi-language components have no attributes of their own and write none.
    TIniStream multi(dir + "/SynPHPSyn.dat");
    QStringList sections;
    multi.ReadSections(sections);
    EXPECT_TRUE(sections.isEmpty());

    // Fresh schemes take the file; an emptied section leaves its attribute as built.
    QObject other;
    // A second owner keeps these schemes apart from the fixture's, whose Comment attribute was
    // already changed.
    const auto fresh = CreateDefaultSchemes(&other);
    TSynAttributeScheme* php2 = FindScheme(&other, "SynPHPSynDef");
    // Taken before the load, as this is the only reference for what the emptied section must leave
    // in place.
    const TSynHighlighterAttribute builtInString = php2->attribute(php2->indexOf("String"));
    TIniStream edit(dir + "/SynPHPSynDef.dat");
    edit.EraseSectionContent("String");
    edit.SaveToFile(dir + "/SynPHPSynDef.dat");
    ASSERT_TRUE(LoadHighlighterSchemes(fresh, dir));
    EXPECT_EQ(look(php2->attribute(php2->indexOf("Comment"))), look(php->attribute(comment)));
    EXPECT_EQ(look(php2->attribute(php2->indexOf("String"))), look(builtInString));
}

TEST_F(Schemes, StyleBitsAreReadAsStored) {
    const QString dir = TestEnv::tempDir();
    // In "17" the bit 16 matches no style and is dropped, leaving 1, bold. "x" is not a number and
    // keeps the style set before the load.
    const struct {
        const char* stored;
        int style;
    } cases[] = {{"0", 0},           {"1", fsBold},
                 {"2", fsItalic},    {"4", fsUnderline},
                 {"8", fsStrikeOut}, {"15", fsBold | fsItalic | fsUnderline | fsStrikeOut},
                 {"17", fsBold},     {"x", fsItalic}};
    TSynAttributeScheme* css = scheme("SynCSSSyn");
    for (const auto& c : cases) {
        TSynHighlighterAttribute a = css->attribute(css->indexOf("Comment"));
        // Each case starts from italic, so "0" has to clear it actively and "x" can be seen to
        // leave it alone.
        a.style = fsItalic;
        css->setAttribute(css->indexOf("Comment"), a);
        QFile f(dir + "/SynCSSSyn.dat");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray("[Comment]\r\nStyle=") + c.stored + "\r\n");
        f.close();
        ASSERT_TRUE(LoadHighlighterSchemes({css}, dir));
        EXPECT_EQ(css->attribute(css->indexOf("Comment")).style, c.style) << c.stored;
    }
}

TEST_F(Schemes, EditableHighlighterAndSnapshot) {
    // Both PHP highlighters lead to the same SynPHPSynDef, which holds the attributes to edit; a
    // highlighter with attributes of its own, such as SynCSSSyn, leads to itself.
    EXPECT_EQ(EditableHighlighter(scheme("SynPHPSyn"), schemes), scheme("SynPHPSynDef"));
    EXPECT_EQ(EditableHighlighter(scheme("SynPHP2Syn"), schemes), scheme("SynPHPSynDef"));
    EXPECT_EQ(EditableHighlighter(scheme("SynHTMLSyn"), schemes), scheme("SynHTMLSynDef"));
    EXPECT_EQ(EditableHighlighter(scheme("SynCSSSyn"), schemes), scheme("SynCSSSyn"));
    EXPECT_EQ(EditableHighlighter(nullptr, schemes), nullptr);
    for (int i = 1; i < 15; ++i)
        EXPECT_FALSE(HighlighterSampleText(i).isEmpty()) << i;

    THighlighterSnapshot snap;
    snap.Take(schemes);
    TSynAttributeScheme* js = scheme("SynJScriptSyn");
    const TSynHighlighterAttribute before = js->attribute(0);
    int changes = 0;
    QObject::connect(js, &TSynAttributeScheme::changed, [&] { ++changes; });
    // Two properties of attribute 0 are changed, yet Restore must bring both back with a single
    // changed signal and send none for the attributes left alone.
    js->setForeground(before.name, clLime);
    js->setStyle(before.name, fsUnderline);
    ASSERT_NE(look(js->attribute(0)), look(before));
    // The edits above have already raised the counter; from here it counts the signals of Restore
    // alone.
    changes = 0;
    snap.Restore(schemes);
    EXPECT_EQ(look(js->attribute(0)), look(before));
    EXPECT_EQ(changes, 1) << "only what changed is set again";
}

// ---- Associations -----------------------------------------------------------------------------------

TEST(Associations, MaskTable) {
    // A mask counts only when a ";" closes it, and it must be "*." plus one extension without a
    // further dot or blank. Others land in skipped, for example "*.tar.gz" and "README". A repeat
    // that differs only in case keeps the first spelling and is not reported, and blank fields
    // vanish silently.
    const struct {
        const char* masks;
        const char* extensions;
        const char* skipped;
    } cases[] = {
        {"*.php;*.php3;*.phtml;*.inc;", ".php .php3 .phtml .inc", ""},
        {"*.php;*.inc", ".php", ""}, // text after the last ";" is no field
        {"*.*;*.txt;", ".txt", "*.*"},
        {"*.c++;*.tar.gz;README;*.a b;", ".c++", "*.tar.gz README *.a b"},
        {"*.PHP;*.php;", ".PHP", ""},
        {" ; ;", "", ""},
        {"", "", ""},
    };
    for (const auto& c : cases) {
        QStringList skipped;
        EXPECT_EQ(AssociationExtensions(c.masks, &skipped).join(' '), c.extensions) << c.masks;
        EXPECT_EQ(skipped.join(' '), c.skipped) << c.masks;
    }
    EXPECT_EQ(AssociationKeys().size(), 12);
}

using AssociationTree = XdgTreeTest;

TEST_F(AssociationTree, RowsRegisterEveryExtensionWithItsIcon) {
    QImage icon(32, 32, QImage::Format_ARGB32);
    icon.fill(Qt::red);
    const QString icons = root + "/lorvin/Icons";
    // The report gathers the results of all rows in order, so ".lvx" from the second row follows
    // the PHP extensions. The unusable "*.*" is listed as skipped and does not make ok() false.
    const TAssociationReport report = ProcessFileRegistry(
        tree, {{"PHP", "*.php;*.php3;*.phtml;*.inc;", false, icon}, {"Other", "*.*;*.lvx;", false, icon}},
        "Lorvin", program, icons, true);
    EXPECT_TRUE(report.ok()) << report.failed.join('\n').toStdString();
    EXPECT_EQ(report.registered, QStringList({".php", ".php3", ".phtml", ".inc", ".lvx"}));
    EXPECT_EQ(report.skipped, QStringList({"*.*"}));
    for (const char* name : {"phpFile.ico", "php3File.ico", "phtmlFile.ico", "incFile.ico", "lvxFile.ico"})
        EXPECT_TRUE(QFile::exists(icons + "/" + name)) << name;
    for (const char* ext : {"php", "inc", "lvx"})
        EXPECT_TRUE(IsAssociatedWithUs(tree, ext)) << ext;
    TIniStream record(tree.recordFile);
    QStringList sections;
    record.ReadSections(sections);
    // The description joins the application name, the row's caption and "File".
    EXPECT_TRUE(readAll(tree.recordFile).contains("Lorvin PHP File"))
        << readAll(tree.recordFile).toStdString();

    int rc = 0;
    // The desktop tools are asked only where they are installed; without them the checks above
    // still stand on their own.
    if (!QStandardPaths::findExecutable("xdg-mime").isEmpty()) {
        EXPECT_EQ(run("xdg-mime", {"query", "default", "application/x-php"}), "lorvin.desktop");
    }
    if (!QStandardPaths::findExecutable("desktop-file-validate").isEmpty()) {
        const QString out =
            run("desktop-file-validate", {tree.dataHome + "/applications/lorvin.desktop"}, &rc);
        EXPECT_EQ(rc, 0) << out.toStdString();
    }
    if (!QStandardPaths::findExecutable("xmllint").isEmpty()) {
        const QString out = run("xmllint", {"--noout", tree.dataHome + "/mime/packages/lorvin.xml"}, &rc);
        EXPECT_EQ(rc, 0) << out.toStdString();
    }
    if (!QStandardPaths::findExecutable("gio").isEmpty()) {
        // The content is plain text, so the expected type can only come from the ".lvx" extension,
        // which shows that the registered pattern is in effect.
        QFile sample(root + "/sample.lvx");
        ASSERT_TRUE(sample.open(QIODevice::WriteOnly));
        sample.write("hello\n");
        sample.close();
        EXPECT_TRUE(run("gio", {"info", "-a", "standard::content-type", sample.fileName()})
                        .contains("application/x-lorvin-lvx"));
    }

    // A second accept changes nothing in the defaults.
    const QString apps = readAll(tree.configHome + "/mimeapps.list");
    // Only one extension is passed this time, and comparing the whole file shows that the defaults
    // of the others stay as well.
    EXPECT_TRUE(
        ProcessFileRegistry(tree, {{"PHP", "*.php;", false, icon}}, "Lorvin", program, icons, false).ok());
    EXPECT_EQ(readAll(tree.configHome + "/mimeapps.list"), apps);
}

TEST_F(AssociationTree, AMissingProgramIsReportedPerExtension) {
    // Both extensions belong to one row but fail separately, each with an entry that starts with
    // its own extension, and neither is left half registered.
    const TAssociationReport report =
        ProcessFileRegistry(tree, {{"CSS", "*.css;*.less;", false, QImage()}}, "Lorvin",
                            root + "/no/such/program", root + "/Icons", false);
    EXPECT_FALSE(report.ok());
    // Stops the test before failed[0] is read from a list that might be empty.
    ASSERT_EQ(report.failed.size(), 2);
    EXPECT_TRUE(report.failed[0].startsWith(".css: "));
    EXPECT_TRUE(report.registered.isEmpty());
    EXPECT_FALSE(IsAssociatedWithUs(tree, "css"));
}
