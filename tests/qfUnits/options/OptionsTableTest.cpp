/*
 * Pins down how option values travel between the settings text and memory. DefaultSettingsText and
 * a default TOptionValues must give the same bytes, and reading those bytes must give the defaults
 * again. On that base, tables of small texts check the read rules and the colour forms in both
 * directions, and a store with foreign lines checks that writing leaves them alone. The last test
 * drives the instance returned by Options() through a store provider, where a change of the store
 * or an accepted set of values must reach its listeners.
 */
#include "TestFiles.h"
#include "qfUnits/IniStreams.h"
#include "qfUnits/qfCodec.h"
#include "qfUnits/qfOptions.h"

#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace {

// A store holding `text` (lines separated by "\n").
TIniStream storeOf(const QString& text) {
    TIniStream s;
    s.Lines.setText(text);
    return s;
}

using TestFiles::Bytes::readFile;

} // namespace

// Writing the defaults into an empty store gives the shipped file, byte for byte; the build's program
// folder holds exactly that file, and so does the repository's copy.
TEST(OptionsTable, ShippedSettingsAreTheTableDefaults) {
    // The expected pieces span section borders and include the CR LF line ends, so the order of
    // keys and the blank line between sections are fixed as well as the values.
    const QString text = DefaultSettingsText();
    EXPECT_TRUE(text.startsWith("[Options]\r\nBlankChildAtStart=1\r\n"));
    EXPECT_TRUE(text.contains("\r\n\r\n[Editor]\r\nBGColor=clWindow\r\nFontColor=clWindowText\r\n"));
    EXPECT_TRUE(text.contains("ddFilter=css\thtm\thtml\tini\tphp\ttxt\txml\t\r\n"));
    EXPECT_TRUE(text.contains("[Gutter]\r\nAutosize=0\r\nColor=-2147483633\r\n"));
    EXPECT_TRUE(text.contains("PenColor=16711680\r\n"));
    EXPECT_TRUE(text.contains("Include=Comment\t\tDocumentation\t\tString\t\tText\t\t\r\n"));
    EXPECT_TRUE(text.contains("[Background]\r\nBgColor=-2147483632\r\nUseBgPicture=1\r\nFileName=\r\n"));
    EXPECT_TRUE(text.endsWith("[CompletionProposal]\r\nInterval=200\r\nScanPHP=1\r\n"));
    EXPECT_FALSE(text.contains("FolderFavItems")); // no favourites, no section

    // Default values written into an empty store take the ordinary write path, so this ties that
    // path to DefaultSettingsText.
    TIniStream written;
    TOptionValues().write(written);
    EXPECT_EQ(written.Lines.text(), text);

    const QString shipped = QStringLiteral(LORVIN_APPDIR) + "/Data/settings.ini";
    if (QFileInfo::exists(shipped)) { // the sanitizer build assembles no program folder
        EXPECT_EQ(readFile(shipped), text.toLatin1());
    }
    // The repository keeps the generated file for the shipped-file checks; it may never drift.
    EXPECT_EQ(readFile(QStringLiteral(LORVIN_SOURCE_DIR) + "/data/Data/settings.ini"), text.toLatin1());
}

TEST(OptionsTable, EveryKeyOnceAndDefaultsReadBack) {
    const TIniStream shipped = storeOf(DefaultSettingsText());
    TOptionValues read;
    // Start away from the defaults: reading the shipped file must bring every value back.
    read.set(Opt::Editor_TabWidth, 20);
    // The three changed values cover a number, a colour and a list, which are stored in different
    // text forms.
    read.set(Opt::Gutter_Color, clRed);
    read.set(Opt::SpellCheck_Include, QStringList{"x"});
    read.read(shipped, true);
    EXPECT_EQ(read, TOptionValues());
    // Ids run from 0 to kOptionCount - 1, so a plain index reaches every table row.
    for (int i = 0; i < kOptionCount; ++i) {
        const TOptionDef& d = OptionDef(TOptionId(i));
        // The section is looked up in lower case and the key in upper case, so the search must
        // ignore case. If two rows shared a section and key, both lookups would give the same id
        // and one row would fail here.
        EXPECT_EQ(FindOption(QString(d.section).toLower(), QString(d.key).toUpper()), TOptionId(i)) << d.key;
        EXPECT_TRUE(shipped.KeyExists(d.section, d.key)) << d.key;
    }
    // Count serves as the "not found" answer, so a caller has to test for it before using the id
    // as an index.
    EXPECT_EQ(FindOption("Editor", "NoSuchKey"), TOptionId::Count);
}

// The read rules of the settings file, one case per row.
TEST(OptionsTable, ReadRules) {
    struct Case {
        const char* name;
        const char* text;
        std::function<void(const TOptionValues&)> check;
    };
    const Case cases[] = {
        {"AutoUpdate 0 without an interval counts as on", "[Options]\nAutoUpdate=0\n",
         [](const TOptionValues& v) { EXPECT_TRUE(v.get(Opt::Options_AutoUpdate)); }},
        {"AutoUpdate 0 with any interval is off", "[Options]\nAutoUpdate=0\nAutoUpdateDays=x\n",
         [](const TOptionValues& v) {
             EXPECT_FALSE(v.get(Opt::Options_AutoUpdate));
             EXPECT_EQ(v.get(Opt::Options_AutoUpdateDays), 30); // not a number: kept
         }},
        {"numbers stay in range", "[Editor]\nTabWidth=99\nFontSize=1\n[CompletionProposal]\nInterval=-5\n",
         [](const TOptionValues& v) {
             // Values out of range are moved to the nearest limit, not rejected: 99 becomes 20, 1
             // becomes 6 and -5 becomes 50.
             EXPECT_EQ(v.get(Opt::Editor_TabWidth), 20);
             EXPECT_EQ(v.get(Opt::Editor_FontSize), 6);
             EXPECT_EQ(v.get(Opt::CompletionProposal_Interval), 50);
         }},
        {"a missing font name keeps the current one", "[Editor]\nFontSize=12\n",
         [](const TOptionValues& v) { EXPECT_EQ(v.get(Opt::Editor_FontName), "Courier New"); }},
        {"present but empty include list empties it", "[SpellCheck]\nInclude=\n",
         [](const TOptionValues& v) {
             EXPECT_TRUE(v.get(Opt::SpellCheck_Include).isEmpty());
             // The text has no Exclude key, so that list keeps its 11 default entries; only a key
             // that is present can empty a list.
             EXPECT_EQ(v.get(Opt::SpellCheck_Exclude).size(), 11);
         }},
        {"two-TAB list form", "[SpellCheck]\nExclude=Key\t\tValue\t\t\n",
         [](const TOptionValues& v) {
             EXPECT_EQ(v.get(Opt::SpellCheck_Exclude), (QStringList{"Key", "Value"}));
         }},
        {"TAB-joined filter, trailing TAB optional", "[Options]\nddFilter=asp\tPHP\n",
         [](const TOptionValues& v) {
             EXPECT_EQ(v.get(Opt::Options_ddFilter), (QStringList{"asp", "PHP"}));
         }},
        {"a filter without TABs is one extension", "[Options]\nddFilter=phtml\n",
         [](const TOptionValues& v) { EXPECT_EQ(v.get(Opt::Options_ddFilter), QStringList{"phtml"}); }},
        {"a bad colour falls back to the default", "[Editor]\nBGColor=clNoSuchColour\n[Gutter]\nColor=red\n",
         [](const TOptionValues& v) {
             EXPECT_EQ(v.get(Opt::Editor_BGColor), clWindow);
             EXPECT_EQ(v.get(Opt::Gutter_Color), clBtnFace);
         }},
        {"SearchDown follows SearchUp and is never read", "[SearchReplace]\nSearchUp=1\nSearchDown=1\n",
         [](const TOptionValues& v) {
             EXPECT_TRUE(v.get(Opt::SearchReplace_SearchUp));
             // The file says SearchDown=1, yet the value is false, since it is derived as the
             // opposite of SearchUp.
             EXPECT_FALSE(v.get(Opt::SearchReplace_SearchDown));
         }},
        {"favourites in file order, blank names skipped",
         "[FolderFavItems]\nWeb=/srv/www\n  \nHome=/home/a\n",
         [](const TOptionValues& v) {
             // This has to be an ASSERT: the lines below index the list and must not run when it
             // is shorter. The line of two blanks adds no entry.
             ASSERT_EQ(v.favourites.size(), 2);
             EXPECT_EQ(v.favourites[0], qMakePair(QString("Web"), QString("/srv/www")));
             EXPECT_EQ(v.favourites[1].first, "Home");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each row starts from fresh defaults, so a check can also see what its text left
        // untouched and no row depends on another.
        TOptionValues v;
        v.read(storeOf(QString::fromUtf8(c.text)), true);
        c.check(v);
    }
}

// The three colour forms, fixed per key.
TEST(OptionsTable, ColourForms) {
    struct Case {
        TOptionId id;
        TColor colour;
        const char* stored;
    };
    // The key selects the form, not the colour: clBtnFace has a name, but Gutter_Color stores it
    // as a number. Numbers hold red in the lowest byte, then green, then blue, so RGB 1, 2, 3 is 3
    // * 65536 + 2 * 256 + 1 = 197121, and D0, D0, FF reads as $00FFD0D0.
    const Case cases[] = {
        {TOptionId::Editor_BGColor, clWindow, "clWindow"},
        {TOptionId::Editor_BracketsColor, RGBToColor(0xD0, 0xD0, 0xFF), "$00FFD0D0"},
        {TOptionId::Editor_ActiveLineColor, clRed, "clRed"},
        {TOptionId::SpellCheck_PenColor, clBlue, "16711680"},
        {TOptionId::Background_BgColor, clBtnShadow, "-2147483632"},
        {TOptionId::Console_FontColor, clSilver, "12632256"},
        {TOptionId::Gutter_Color, clBtnFace, "-2147483633"},
        {TOptionId::Gutter_Color, RGBToColor(1, 2, 3), "197121"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        EXPECT_EQ(TOptionValues::toText(c.id, int(c.colour)), c.stored);
        QVariant v;
        ASSERT_TRUE(TOptionValues::fromText(c.id, c.stored, v));
        EXPECT_EQ(TColor(v.toInt()), c.colour);
    }
    // Colour text also reads numbers; a 64-bit value outside 32 bits keeps its low half.
    QVariant v;
    // 255 fills only the lowest byte, which is red.
    ASSERT_TRUE(TOptionValues::fromText(TOptionId::Editor_BGColor, "255", v));
    EXPECT_EQ(TColor(v.toInt()), clRed);
    // 4294967295 is 0xFFFFFFFF; its low 32 bits taken as a signed number are -1.
    ASSERT_TRUE(TOptionValues::fromText(TOptionId::Gutter_Color, "4294967295", v));
    EXPECT_EQ(TColor(v.toInt()), TColor(-1));
    // The program's own system-colour form is read too.
    ASSERT_TRUE(TOptionValues::fromText(TOptionId::Background_BgColor, "-16777200", v));
    // -16777200 is 0xFF000010 and the usual -2147483632 is 0x80000010: both carry 16 in the low
    // byte, and both must end up as the same colour.
    EXPECT_EQ(TColor(v.toInt()), clBtnShadow);
}

// Writing rewrites the favourites in place and changes nothing else in the file.
TEST(OptionsTable, WriteKeepsForeignLinesAndRewritesFavourites) {
    TIniStream s = storeOf("; mine\n[Options]\nStreamID=x\n[FolderFavItems]\nOld=/old\n[Window]\nTop=5\n");
    TOptionValues v;
    // A favourite is stored as name=value, so a name containing "=" could not be read back; write
    // leaves that entry out.
    v.favourites = {{"Web", "/srv/www"}, {"bad=name", "/x"}};
    v.write(s);
    EXPECT_EQ(s.Lines.at(0), "; mine");
    EXPECT_EQ(s.ReadString("Options", "StreamID", ""), "x");
    EXPECT_EQ(s.ReadInteger("Window", "Top", 0), 5);
    // Old=/old must be gone too: the section is replaced by the current favourites, not merged
    // with them.
    QStringList favs;
    s.ReadSectionValues("FolderFavItems", favs);
    EXPECT_EQ(favs, QStringList{"Web=/srv/www"});
    // Writing the same values again changes no line.
    const QString once = s.Lines.text();
    v.write(s);
    EXPECT_EQ(s.Lines.text(), once);
}

// The program's instance follows its store and says which options changed.
TEST(OptionsState, FollowsTheStoreAndSignalsChanges) {
    TIniStream store;
    OptionsState& o = Options();
    // The provider holds a reference to the local store, while the OptionsState outlives this
    // test. It has to be replaced before the store is destroyed, which the reset further down
    // does.
    o.SetStoreProvider([&store] { return &store; });
    EXPECT_EQ(o.Get(Opt::Editor_TabWidth), 6);
    EXPECT_FALSE(o.IsStored(TOptionId::Editor_TabWidth));

    QList<TOptionId> seen;
    auto c = QObject::connect(&o, &OptionsState::changed, [&](TOptionId id) {
        seen.append(id);
        EXPECT_EQ(o.Get(Opt::Editor_TabWidth), 3); // listeners see the new value
    });
    // The value goes straight into the store, past the OptionsState. By the time Get returns, the
    // change must have been noticed and signalled, exactly once.
    store.WriteInteger("Editor", "TabWidth", 3);
    EXPECT_EQ(o.Get(Opt::Editor_TabWidth), 3);
    EXPECT_EQ(seen, QList<TOptionId>{TOptionId::Editor_TabWidth});
    EXPECT_TRUE(o.IsStored(TOptionId::Editor_TabWidth));

    seen.clear();
    // Starting from a copy of the current values keeps TabWidth at 3, so Gutter_Visible is the
    // only difference and the only id signalled.
    TOptionValues v = o.Values();
    v.set(Opt::Gutter_Visible, false);
    o.Accept(v);
    EXPECT_EQ(seen, QList<TOptionId>{TOptionId::Gutter_Visible});
    EXPECT_EQ(store.ReadString("Gutter", "Visible", ""), "0");
    // The listener refers to locals and insists on a TabWidth of 3. It must go before the store is
    // taken away, because TabWidth then returns to 6.
    QObject::disconnect(c);

    // Without a store the defaults apply, and accepted values are kept in memory.
    o.SetStoreProvider(nullptr);
    EXPECT_EQ(o.Get(Opt::Editor_TabWidth), 6);
    TOptionValues w;
    w.set(Opt::Editor_FontSize, 14);
    o.Accept(w);
    EXPECT_EQ(o.Get(Opt::Editor_FontSize), 14);
    o.SetStoreProvider(nullptr);
}
