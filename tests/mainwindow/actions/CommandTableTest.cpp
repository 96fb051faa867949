/*
 * Holds the command tables to the rules their users rely on, and the shipped language files to the
 * tables. The first group of tests walks actions() and the three item tables directly: unique
 * names, balanced containers, references that resolve, texts that can be encoded, shortcuts that
 * do not clash. The second group reads the language files as bytes, as lines and through the INI
 * store, and compares them with what languageSection() yields; it also runs the generator program
 * in a temporary folder. The last tests compare the menu bar with the Alt shortcuts and with the
 * menu paths in the README. Apart from the constant list of tables, the tests share no state, so
 * they can run in any order.
 */
#include "TestEnv.h"
#include "mainwindow/MainFormCommandTable.h"
#include "mainwindow/gen/CommandLanguageFile.h"
#include "qfUnits/IniStreams.h"
#include "qfUnits/qfCodec.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <gtest/gtest.h>

using namespace MainFormCommands;
using K = TItemKind;

namespace {

// Names are matched without regard to case, so the sets and hashes below that are keyed by table
// names hold this lowered form on both the insert and the lookup side.
QString lower(const char* s) {
    return QString::fromUtf8(s).toLower();
}

// True for the kinds that bring a name of their own. Action and Ref entries carry the name of
// something registered elsewhere, and counting them would report a clash at each reuse. The name
// can still be empty, which callers test separately.
bool isNamedItem(const TItemDef& item) {
    return item.kind != K::Action && item.kind != K::Ref && item.kind != K::End && item.kind != K::Separator;
}

// The order counts: the reference test walks the tables in this sequence and accepts a Ref only to
// something that stands earlier.
std::span<const TItemDef> tables[] = {menuBar(), toolBars(), popupMenus()};

// Every name the builder registers, in build order: actions, then the items of the three tables
// (with the menus of the drop-down buttons), then the highlighter and parser items.
QStringList registeredNames() {
    // Collects the names in a list rather than a set, so that duplicates survive for the
    // uniqueness test to find.
    QStringList names;
    for (const auto& a : actions())
        names << QString::fromLatin1(a.name);
    for (auto table : tables)
        for (const auto& item : table) {
            if (!isNamedItem(item) || !*item.name)
                continue;
            names << QString::fromLatin1(item.name);
            // A drop-down button without an action in ref gets a menu of its own, registered under
            // the button's name plus a suffix: a button "X" takes both "X" and "XPopup".
            if (item.kind == K::DropDown && !*item.ref)
                names << QString::fromLatin1(item.name) + QStringLiteral("Popup");
        }
    // The numbers start at 0, so 15 captions give TSB_Highlighter0 to TSB_Highlighter14. An item
    // in the tables must not use one of these names.
    for (size_t i = 0; i < highlighterCaptions().size(); ++i)
        names << QStringLiteral("TSB_Highlighter%1").arg(i);
    for (size_t i = 0; i < parserCaptions().size(); ++i)
        names << QStringLiteral("TSB_Parser%1").arg(i);
    return names;
}

} // namespace

TEST(CommandTable, NamesAreUniqueWithoutRegardToCase) {
    // Maps the lowered name to the spelling first met, so a failure can show both spellings of a
    // clash such as "Ed_Copy" and "ed_copy".
    QHash<QString, QString> seen;
    for (const QString& name : registeredNames()) {
        const QString key = name.toLower();
        EXPECT_FALSE(seen.contains(key))
            << qPrintable(name) << " clashes with " << qPrintable(seen.value(key));
        seen.insert(key, name);
    }
    // Radio groups are looked up in a namespace of their own, but must not shadow an item either.
    for (auto table : tables)
        for (const auto& item : table)
            if (item.kind == K::RadioItem) {
                // Fails only when the group's name is registered and also belongs to an item. A
                // group that shares its name with an action passes, because findItem() does not
                // find actions.
                EXPECT_FALSE(seen.contains(lower(item.ref)) && findItem(QLatin1StringView(item.ref)))
                    << item.ref;
            }
}

TEST(CommandTable, ContainersAreBalancedAndTopLevelKindsFit) {
    // Pairs each table with the one kind that may stand at its top level.
    const std::pair<std::span<const TItemDef>, K> tops[] = {
        {menuBar(), K::Menu}, {toolBars(), K::ToolBar}, {popupMenus(), K::Popup}};
    for (const auto& [table, topKind] : tops) {
        int depth = 0;
        for (size_t i = 0; i < table.size(); ++i) {
            const TItemDef& item = table[i];
            // The depth is still that of the surroundings here, as a container is counted after
            // this check. At depth 0 an entry must be of the table's own kind; further in, none of
            // the three top-level kinds may appear.
            if (depth == 0) {
                EXPECT_EQ(item.kind, topKind) << "entry " << i << " " << item.name;
            } else {
                EXPECT_TRUE(item.kind != K::Menu && item.kind != K::ToolBar && item.kind != K::Popup)
                    << "entry " << i << " " << item.name;
            }
            if (item.isContainer())
                ++depth;
            else if (item.kind == K::End)
                --depth;
            // Ends the test at once, since after a stray End the depth of the entries that follow
            // would mean nothing.
            ASSERT_GE(depth, 0) << "stray End at entry " << i;
            // These containers have already been counted, so one at top level has depth 1 and
            // fails, while one directly inside a menu has depth 2 and passes.
            if (item.kind == K::Submenu || item.kind == K::DropDown || item.kind == K::Group) {
                EXPECT_GT(depth, 1) << item.name << " must stand inside a menu or toolbar";
            }
        }
        // A depth left above 0 means that a container lacks its End.
        EXPECT_EQ(depth, 0);
    }
}

TEST(CommandTable, EveryReferenceResolvesToSomethingBuiltBefore) {
    // Grows in build order. All actions go in first, because they are registered before any item.
    QSet<QString> built;
    for (const auto& a : actions())
        built << lower(a.name);
    for (auto table : tables)
        for (const auto& item : table) {
            if (item.kind == K::Action) {
                EXPECT_NE(findAction(QLatin1StringView(item.name)), nullptr) << item.name;
            } else if (item.kind == K::Ref) {
                // A Ref has to name a menu or item that is already built. Naming an action fails
                // too, even though actions are in the set: those are placed with an Action entry.
                EXPECT_TRUE(built.contains(lower(item.name)) && !findAction(QLatin1StringView(item.name)))
                    << item.name << " is not a menu or item built earlier";
            } else if (item.kind == K::DropDown && *item.ref) {
                EXPECT_NE(findAction(QLatin1StringView(item.ref)), nullptr) << item.ref;
            }
            // Added after the checks, so a name becomes available to later entries only.
            if (isNamedItem(item) && *item.name)
                built << lower(item.name);
        }
    // The submenus that the main window fills at run time are where it looks for them.
    for (const char* name : {"TBHighlighterSubmenu", "TBParserSubmenu", "TBLinkedSubMenu"}) {
        const TItemDef* item = findItem(QLatin1StringView(name));
        ASSERT_NE(item, nullptr) << name;
        EXPECT_EQ(item->kind, K::Submenu);
    }
    for (const char* name : {"MRUFileList", "MRUProjectsList", "MDIWindowList", "lsUserTools",
                             "lsQuenfordTools", "lsWindowsTools", "lsFolderFavs", "UndoList", "RedoList"}) {
        const TItemDef* item = findItem(QLatin1StringView(name));
        ASSERT_NE(item, nullptr) << name;
        EXPECT_EQ(item->kind, K::Group);
    }
    for (const char* name : {"Box_Highlighter", "Box_Parser"})
        EXPECT_EQ(findItem(QLatin1StringView(name))->kind, K::ComboBox);
}

TEST(CommandTable, EveryTextIsPresentAndFitsTheCodePage) {
    for (const auto& a : actions()) {
        for (const char* t : {a.caption, a.hint, a.captionEn, a.hintEn}) {
            const QString s = QString::fromUtf8(t).trimmed();
            EXPECT_FALSE(s.isEmpty()) << a.name;
            // The language files hold 8-bit text, so a character outside the code page could not
            // be written to them.
            EXPECT_TRUE(qfCodec::canEncode(s)) << a.name << ": " << t;
            // An entry of a language file takes one line, and a line break inside a text would cut
            // it in two.
            EXPECT_FALSE(s.contains(QLatin1Char('\n')) || s.contains(QLatin1Char('\r'))) << a.name;
        }
        EXPECT_FALSE(QString::fromLatin1(a.category).isEmpty()) << a.name;
    }
    for (auto table : tables)
        for (const auto& item : table) {
            if (!item.hasLanguageCaption())
                continue;
            for (const char* t : {item.caption, item.captionEn}) {
                EXPECT_FALSE(QString::fromUtf8(t).trimmed().isEmpty()) << item.name;
                EXPECT_TRUE(qfCodec::canEncode(QString::fromUtf8(t))) << item.name;
            }
        }
    for (auto captions : {highlighterCaptions(), parserCaptions()})
        for (const char* c : captions)
            EXPECT_FALSE(QString::fromUtf8(c).isEmpty());
    // The counts are fixed on purpose: they also decide which numbered TSB_ names exist. Adding a
    // highlighter or parser caption means changing the number here.
    EXPECT_EQ(highlighterCaptions().size(), 15u);
    EXPECT_EQ(parserCaptions().size(), 8u);
}

TEST(CommandTable, ShortcutsParseDoNotCollideAndLeaveTheFunctionKeysFree) {
    QHash<QKeySequence, QString> seen;
    for (const auto& a : actions()) {
        if (!*a.shortcut)
            continue;
        const QKeySequence key = a.keySequence();
        // One key combination per action. A sequence such as "F5, F6" has count 2 and fails.
        ASSERT_EQ(key.count(), 1) << a.name << ": " << a.shortcut;
        // The table must use the spelling that Qt itself writes: "Shift+Ctrl+Z" would parse, but
        // comes back as "Ctrl+Shift+Z" and fails.
        EXPECT_EQ(key.toString(QKeySequence::PortableText), QString::fromLatin1(a.shortcut)) << a.name;
        EXPECT_FALSE(isReservedKey(key)) << a.name << " takes a key of the main window's key handler";
        EXPECT_FALSE(seen.contains(key)) << a.name << " and " << qPrintable(seen.value(key));
        seen.insert(key, QString::fromLatin1(a.name));
    }
    // The keys users know from earlier versions.
    const std::pair<const char*, const char*> expected[] = {
        {"ed_Undo", "Ctrl+Z"},
        {"ed_Redo", "Ctrl+Shift+Z"},
        {"ed_SelectAll", "Ctrl+A"},
        {"ed_Copy", "Ctrl+C"},
        {"ed_CutIt", "Ctrl+X"},
        {"ed_DeleteIt", "Del"},
        {"ed_Paste", "Ctrl+V"},
        {"view_WordWrap", "Ctrl+L"},
        {"view_SpecialChars", "Ctrl+J"},
        {"ins_HardTab", "Ctrl+T"},
        {"ins_Signature", "Alt+S"},
        {"edit_CommentLine", "Ctrl+D"},
        {"edit_UnCommentLine", "Ctrl+Shift+D"},
        {"print_DoPrint", "Ctrl+P"},
        {"ma_Showhelp", "F1"},
        {"opts_SearchUpdate", "Alt+U"},
        // The desktop's standard keys for commands that had none.
        {"file_new", "Ctrl+N"},
        {"file_open", "Ctrl+O"},
        {"file_save", "Ctrl+S"},
        {"ed_Search", "Ctrl+F"},
        {"ed_Replace", "Ctrl+H"},
        {"mdi_close", "Ctrl+W"},
    };
    for (const auto& [name, key] : expected) {
        const TActionDef* a = findAction(QLatin1StringView(name));
        ASSERT_NE(a, nullptr) << name;
        EXPECT_EQ(a->keySequence(), QKeySequence::fromString(QLatin1StringView(key))) << name;
    }
    // Makes the list above complete: its 22 pairs were checked one by one, so an equal count
    // leaves no room for a shortcut that is not listed. A new shortcut needs a line there.
    EXPECT_EQ(seen.size(), std::size(expected));
    EXPECT_EQ(actionShortcuts().size(), seen.size());
}

TEST(CommandTable, ReservedKeysAreTheFunctionKeysOfTheKeyHandler) {
    // The cases mark the edges: F4 and F10 lie just outside the range, Shift and Alt keep a key
    // reserved while Ctrl frees it, and a sequence of two keys is not reserved even if its first
    // key is.
    const std::pair<const char*, bool> cases[] = {
        {"F5", true},   {"F9", true},       {"Shift+F7", true}, {"Alt+F8", true},  {"F4", false},
        {"F10", false}, {"Ctrl+F7", false}, {"F1", false},      {"Ctrl+T", false}, {"F5, F6", false},
    };
    for (const auto& [key, reserved] : cases)
        EXPECT_EQ(isReservedKey(QKeySequence::fromString(QLatin1StringView(key))), reserved) << key;
}

TEST(CommandTable, LookupIgnoresCaseAndKnowsTheStandardEditActions) {
    for (const char* name : {"ed_SelectAll", "ed_Copy", "ed_CutIt", "ed_DeleteIt", "ed_Paste"})
        EXPECT_NE(findAction(QLatin1StringView(name)), nullptr) << name;
    const TActionDef* a = findAction(u"FILE_OPEN");
    ASSERT_NE(a, nullptr);
    EXPECT_STREQ(a->name, "file_open");
    // The whole name must match; a prefix finds nothing, and neither does an empty name.
    EXPECT_EQ(findAction(u"file_ope"), nullptr);
    EXPECT_EQ(findAction(u""), nullptr);
    const TItemDef* item = findItem(u"mm_tools");
    ASSERT_NE(item, nullptr);
    // The result carries the spelling of the table, not that of the request.
    EXPECT_STREQ(item->name, "mm_Tools");
    EXPECT_EQ(findItem(u"file_open"), nullptr) << "actions are not items";
}

TEST(CommandTable, EveryActionIsReachableExceptTheHiddenArchiveCopy) {
    // An action counts as placed when an Action entry names it or when it is the face of a
    // drop-down button. A Ref does not count.
    QSet<QString> placed;
    for (auto table : tables)
        for (const auto& item : table) {
            if (item.kind == K::Action)
                placed << lower(item.name);
            if (item.kind == K::DropDown && *item.ref)
                placed << lower(item.ref);
        }
    for (const auto& a : actions()) {
        // The one exception works both ways: placing this action in a table fails the test as
        // well.
        if (QLatin1StringView(a.name) == QLatin1StringView("export_LVA_clpbrd")) {
            EXPECT_FALSE(placed.contains(lower(a.name))) << "the archive copy stays out of every menu";
        } else {
            EXPECT_TRUE(placed.contains(lower(a.name))) << a.name << " is in no menu, toolbar or pop-up";
        }
    }
}

TEST(CommandTable, LanguageSectionsCoverTheTablesInOrder) {
    const auto captions = languageSection(TLanguageSection::ActionsCaptions, TLanguage::German);
    const auto hints = languageSection(TLanguageSection::ActionsHint, TLanguage::English);
    // Both action sections have one entry per action, in whichever language, and the first entry
    // is that of file_new.
    ASSERT_EQ(captions.size(), static_cast<qsizetype>(actions().size()));
    ASSERT_EQ(hints.size(), captions.size());
    EXPECT_EQ(captions.front().first, QStringLiteral("file_new"));
    EXPECT_EQ(captions.front().second, QStringLiteral("Neu"));
    EXPECT_EQ(hints.front().second, QStringLiteral("Create a new, empty document"));
    const auto items = languageSection(TLanguageSection::TBItemsCaptions, TLanguage::German);
    QSet<QString> keys;
    for (const auto& [k, v] : items)
        keys << k;
    for (const char* k : {"mm_File", "TBFile", "TBXComboNew", "TBXLabelParser", "TBXIndentEdit",
                          "TSP_CloseTab", "TBXGfxStretch", "mm_Options_UseInspector", "toggle_statbar"})
        EXPECT_TRUE(keys.contains(QLatin1StringView(k))) << k;
    // Names that must stay out of the item section: file_open is an action and has its text in the
    // action sections, while Box_Parser is a combo box and MRUFileList a group filled at run time.
    for (const char* k : {"file_open", "UndoPop", "Box_Parser", "MRUFileList", "Syn_Pop"})
        EXPECT_FALSE(keys.contains(QLatin1StringView(k))) << k;
}

// The shipped language files hold exactly the command keys, each with a text, in Windows-1252 with
// CR LF line ends; the German file also agrees with the built-in texts.
TEST(CommandLanguageFiles, HoldEveryKeyAndNoOther) {
    for (TLanguage language : {TLanguage::German, TLanguage::English}) {
        const QString file = CommandLanguageFile::path(TestEnv::sourceDir(), language);
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << qPrintable(file);
        const QByteArray bytes = f.readAll();
        SCOPED_TRACE(qPrintable(file));

        // CR LF only, and 8-bit Windows text rather than UTF-8.
        for (qsizetype i = 0; i < bytes.size(); ++i) {
            // This check and the next one together allow CR and LF only as a pair in that order;
            // "\n\r" already fails at its first byte.
            if (bytes[i] == '\n') {
                ASSERT_TRUE(i > 0 && bytes[i - 1] == '\r') << "bare LF at byte " << i;
            }
            if (bytes[i] == '\r') {
                ASSERT_TRUE(i + 1 < bytes.size() && bytes[i + 1] == '\n') << "bare CR at byte " << i;
            }
        }
        EXPECT_TRUE(bytes.endsWith("\r\n"));
        // These three bytes are the UTF-8 byte order mark.
        EXPECT_FALSE(bytes.startsWith("\xEF\xBB\xBF"));
        const QString text = qfCodec::decode(bytes);
        // The round trip must give back the same bytes, which shows that decoding lost nothing and
        // that the comparisons below speak for the file itself.
        EXPECT_EQ(qfCodec::encode(text), bytes);
        if (language == TLanguage::German) {
            // 0xDC is "Ü" in Windows-1252. The literal is split because a hex escape takes in all
            // hex digits that follow, and the "b" and "e" of the next word would become part of
            // the number.
            EXPECT_TRUE(bytes.contains("\xDC"
                                       "ber Lorvin"))
                << "umlauts must be single bytes";
            // The same letter as UTF-8 takes these two bytes.
            EXPECT_FALSE(bytes.contains("\xC3\x9C")) << "UTF-8 found";
        }

        const QStringList lines = qfCodec::splitLines(text);
        for (auto s : CommandLanguageFile::allSections()) {
            const QString name = sectionName(s);
            SCOPED_TRACE(qPrintable(name));
            const auto expected = languageSection(s, language);
            // Keys are lowered on both sides, so a file may spell a key in another case than the
            // table.
            QHash<QString, QString> want;
            for (const auto& [k, v] : expected)
                want.insert(k.toLower(), v);
            QSet<QString> got;
            for (const auto& [k, v] : CommandLanguageFile::section(lines, name)) {
                const QString key = k.toLower();
                EXPECT_TRUE(want.contains(key)) << "extra key " << qPrintable(k);
                EXPECT_FALSE(got.contains(key)) << "key twice: " << qPrintable(k);
                EXPECT_FALSE(v.trimmed().isEmpty()) << "no text for " << qPrintable(k);
                // Only the German text must equal the built-in one; the English file may word
                // things differently as long as a text is there. A key that is not wanted was
                // reported above and has nothing to compare with.
                if (language == TLanguage::German && want.contains(key)) {
                    EXPECT_EQ(v, want.value(key)) << qPrintable(k) << " differs from the built-in text";
                }
                got.insert(key);
            }
            for (const auto& [k, v] : expected)
                EXPECT_TRUE(got.contains(k.toLower())) << "missing key " << qPrintable(k);
            // The program's own INI store reads the same texts.
            const TIniStream store(file);
            for (const auto& [k, v] : expected) {
                // Asking in upper case shows that the store ignores the case of keys. The default
                // text tells an absent key from one with an empty text.
                const QString read = store.ReadString(name, k.toUpper(), QStringLiteral("<missing>"));
                if (language == TLanguage::German) {
                    EXPECT_EQ(read, v) << qPrintable(k);
                } else {
                    EXPECT_FALSE(read == QStringLiteral("<missing>") || read.trimmed().isEmpty())
                        << qPrintable(k);
                }
            }
        }
    }
}

TEST(CommandLanguageFiles, RewritingKeepsOtherSectionsAndReplacesOurs) {
    // One of the command sections, out of date, stands between two foreign sections, so both the
    // part before it and the part after it are put to the test.
    const QString existing = QStringLiteral("[Messages]\r\nfile_not_found=x\r\n\r\n[ActionsHint]\r\n"
                                            "stale=1\r\n[Misc]\r\nfilter_all=y\r\n");
    const QString out = CommandLanguageFile::withCommandSections(existing, TLanguage::English);
    const QStringList lines = qfCodec::splitLines(out);
    EXPECT_EQ(CommandLanguageFile::section(lines, QStringLiteral("Messages")).size(), 1);
    EXPECT_EQ(CommandLanguageFile::section(lines, QStringLiteral("Misc")).size(), 1);
    const auto hints = CommandLanguageFile::section(lines, QStringLiteral("ActionsHint"));
    // The section was filled anew: one entry per action instead of the single stale one.
    EXPECT_EQ(hints.size(), static_cast<qsizetype>(actions().size()));
    EXPECT_EQ(out.count(QStringLiteral("[ActionsHint]")), 1);
    EXPECT_FALSE(out.contains(QStringLiteral("stale=")));
    // A command section that the input lacked is added behind the sections already there. Were it
    // absent, indexOf() would give -1 and the comparison would fail.
    EXPECT_TRUE(out.indexOf(QStringLiteral("[Misc]")) < out.indexOf(QStringLiteral("[ActionsCaptions]")));
}

// The generator of the shipped files (target "language_files") rewrites the command sections of a
// stale file, keeps its other sections, and leaves a file that is up to date untouched.
TEST(CommandLanguageFiles, GeneratorRewritesOnlyTheCommandSections) {
    const QString root = TestEnv::tempDir();
    const QString english = CommandLanguageFile::path(root, TLanguage::English);
    const QString german = CommandLanguageFile::path(root, TLanguage::German);
    ASSERT_TRUE(QDir().mkpath(QFileInfo(english).path()));
    ASSERT_TRUE(QDir().mkpath(QFileInfo(german).path()));
    const QString stale = QStringLiteral("[Messages]\r\nfile_not_found=x\r\n[ActionsHint]\r\nstale=1\r\n");
    ASSERT_TRUE(qfCodec::writeTextFile(english, stale, true));
    // The German file is written just as the generator would write it, so the run has one stale
    // and one current file before it.
    ASSERT_TRUE(qfCodec::writeTextFile(
        german, CommandLanguageFile::withCommandSections({}, TLanguage::German), true));
    const QDateTime germanWritten = QFileInfo(german).lastModified();

    // Runs the generator on the temporary folder, waits up to 60 seconds for it, and returns its
    // standard output, which names the files it wrote.
    auto run = [&root] {
        QProcess gen;
        gen.start(QStringLiteral(LORVIN_LANGUAGE_GEN), {root});
        EXPECT_TRUE(gen.waitForFinished(60000));
        EXPECT_EQ(gen.exitCode(), 0) << gen.readAllStandardError().toStdString();
        return QString::fromLocal8Bit(gen.readAllStandardOutput());
    };
    const QString first = run();
    EXPECT_TRUE(first.contains(english)) << qPrintable(first);
    EXPECT_FALSE(first.contains(german)) << qPrintable(first);
    QString text;
    ASSERT_TRUE(qfCodec::readTextFile(english, text));
    EXPECT_EQ(text, CommandLanguageFile::withCommandSections(stale, TLanguage::English));
    // An unchanged time stamp shows that the file was not written again, not even with equal
    // content.
    EXPECT_EQ(QFileInfo(german).lastModified(), germanWritten);
    EXPECT_EQ(run(), QString()) << "a second run finds nothing to write";
}

// Alt + a letter opens a top-level menu; it must stay unambiguous and leave the Alt shortcuts of the
// actions (signature, update search) alone, in both shipped languages.
TEST(CommandTable, MenuAcceleratorsAreUniqueAndFreeOfAltShortcuts) {
    QSet<QChar> altKeys;
    for (const auto& a : actions()) {
        const QKeySequence key = a.keySequence();
        // The modifier must be Alt alone, so Ctrl+Alt combinations do not count. "Alt+S" puts S
        // into the set and "Alt+U" puts U. The count is tested first because most commands may
        // have no key to read.
        if (key.count() == 1 && key[0].keyboardModifiers() == Qt::AltModifier)
            altKeys << QChar(key[0].key()).toUpper();
    }
    // Without any Alt shortcut found, the comparison below would pass without testing anything.
    EXPECT_FALSE(altKeys.isEmpty());
    for (TLanguage language : {TLanguage::German, TLanguage::English}) {
        // Starts empty for each language, as the captions of the two languages are not shown
        // together.
        QSet<QChar> used;
        for (const auto& item : menuBar()) {
            if (item.kind != K::Menu)
                continue;
            const QString caption =
                QString::fromUtf8(language == TLanguage::German ? item.caption : item.captionEn);
            const qsizetype amp = caption.indexOf(QLatin1Char('&'));
            // The mark must be followed by a character, which the next step reads: "&Datei" yields
            // D, while a caption ending in "&" stops the test.
            ASSERT_TRUE(amp >= 0 && amp + 1 < caption.size()) << qPrintable(caption);
            const QChar letter = caption[amp + 1].toUpper();
            EXPECT_FALSE(used.contains(letter)) << qPrintable(caption);
            EXPECT_FALSE(altKeys.contains(letter)) << qPrintable(caption) << " takes an action's Alt key";
            used << letter;
        }
    }
}

TEST(CommandTable, EnableRuleTagsAreDistinct) {
    QSet<QString> tags;
    // Relies on Never being the last rule and on values that run from 0 without gaps. A rule added
    // behind it would escape this loop.
    for (int r = 0; r <= static_cast<int>(TEnableRule::Never); ++r)
        tags << QString::fromLatin1(enableRuleTag(static_cast<TEnableRule>(r)));
    // Equal tags would fall together in the set and make it smaller than the number of rules.
    EXPECT_EQ(tags.size(), static_cast<int>(TEnableRule::Never) + 1);
    EXPECT_STREQ(enableRuleTag(TEnableRule::Always), "always");
    EXPECT_STREQ(enableRuleTag(TEnableRule::Editor), "needs-editor");
    EXPECT_STREQ(enableRuleTag(TEnableRule::ProjectWindow), "needs-project");
    EXPECT_STREQ(enableRuleTag(TEnableRule::Selection), "needs-selection");
    EXPECT_STREQ(enableRuleTag(TEnableRule::Never), "never");
}

// Every menu path the README names ("Extras → Optionen") is one the menu bar has: the German
// captions without their accelerator marks and trailing dots, level by level.
TEST(CommandTable, TheReadmesMenuPathsExist) {
    // Trims before and after taking off the dots, so "&Name ..." ends as "Name" without a blank at
    // its end.
    const auto clean = [](QString c) {
        c.remove(u'&');
        c = c.trimmed();
        while (c.endsWith(u'.'))
            c.chop(1);
        return c.trimmed();
    };
    // The captions of the built containers, so references show under their own names.
    QHash<QString, QString> containerCaptions;
    for (const TItemDef& item : menuBar())
        if (item.isContainer())
            containerCaptions.insert(lower(item.name), clean(item.captionText()));
    QSet<QString> paths;
    // The captions of the containers open at this point, outermost first; joined with an entry's
    // own caption they give its path.
    QStringList stack;
    for (const TItemDef& item : menuBar()) {
        QString caption;
        if (item.kind == K::Action) {
            if (const TActionDef* a = findAction(item.name))
                caption = clean(a->captionText());
        } else if (item.kind == K::Ref) {
            // A Ref has no caption to use here, so it is looked up as an action first and then
            // among the containers collected above.
            if (const TActionDef* a = findAction(item.name))
                caption = clean(a->captionText());
            else
                caption = containerCaptions.value(lower(item.name));
        } else if (item.kind == K::End) {
            if (!stack.isEmpty())
                stack.removeLast();
            continue;
        } else {
            caption = clean(item.captionText());
        }
        if (!caption.isEmpty())
            paths.insert((stack + QStringList{caption}).join(QStringLiteral(" → ")));
        // An empty caption is pushed too, because the matching End removes one level whatever it
        // holds.
        if (item.isContainer())
            stack << caption;
    }
    QFile readme(TestEnv::sourceDir() + "/README.md");
    ASSERT_TRUE(readme.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(readme.readAll());
    // Matches a capitalised start and at least one arrow with a further level. Blanks belong to a
    // level, so words next to a path are taken in with it: in the README a path must be set off by
    // a character outside these sets, such as a quotation mark or a comma. The umlauts are listed
    // because \w covers only ASCII here.
    static const QRegularExpression path(
        QStringLiteral("(?:[A-ZÄÖÜ][\\wäöüß/-]*(?: [\\wäöüß/-]+)*)(?: → [\\wäöüß/ -]+[\\wäöüß])+"));
    int named = 0;
    for (auto it = path.globalMatch(text); it.hasNext();) {
        const QString p = it.next().captured(0);
        ++named;
        QStringList near; // the paths that end in the same caption, to say what it should be
        for (const QString& q : paths)
            if (q.section(QStringLiteral(" → "), -1) == p.section(QStringLiteral(" → "), -1))
                near << q;
        EXPECT_TRUE(paths.contains(p))
            << "README names the menu path \"" << p.toStdString() << "\", which the menu bar lacks; it has "
            << near.join(", ").toStdString();
    }
    // Keeps the test from passing when the pattern no longer finds the paths in the README.
    EXPECT_GE(named, 4);
}
