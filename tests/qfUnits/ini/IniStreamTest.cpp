/*
 * Drives TIniStream, an INI store whose text lives in a list of lines, through gtest cases that
 * compare exact bytes or exact values. The usual path is: fill a store with load() or a Write
 * call, apply one edit or read, then check the result through bytesOf(), a Read call or Lines
 * itself. Many tests walk a table of cases and build a fresh store for each row, so rows cannot
 * influence one another. The cache tests depend on order instead: a read has to come before the
 * change, so that there is something cached to go stale. File tests work in TestEnv::tempDir(),
 * and one test switches the process-wide default locale and puts it back.
 */
#include "QtPrinters.h"
#include "TestEnv.h"
#include "qfUnits/IniStreams.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QRandomGenerator>
#include <QTimeZone>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>

namespace {

// Saves into memory through a QBuffer that writes straight into `out`, so the result is the
// complete saved form, line ends and any byte-order mark included. The buffer has to be open
// before the save.
QByteArray bytesOf(const TIniStream& ini) {
    QByteArray out;
    QBuffer buf(&out);
    buf.open(QIODevice::WriteOnly);
    ini.SaveToStream(buf);
    return out;
}

// Returns void because ASSERT_TRUE can only be used in such a function. A failed assertion leaves
// just this helper; the calling test carries on with whatever the store then holds.
void load(TIniStream& ini, const QByteArray& bytes) {
    // QBuffer takes a pointer to a modifiable array, which the const parameter cannot give.
    QByteArray copy = bytes;
    QBuffer buf(&copy);
    buf.open(QIODevice::ReadOnly);
    ASSERT_TRUE(ini.LoadFromStream(buf));
}

// An unreadable file yields a marker text instead of an empty array, so a comparison cannot
// mistake a missing file for an empty one.
QByteArray readFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

// The QFile closes when it goes out of scope, which flushes the data, so the file is complete when
// the helper returns and can be loaded at once.
void writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

const QByteArray kDoc = ";top\r\n"
                        "[A]\r\n"
                        "x=1\r\n"
                        ";c=2\r\n"
                        "\r\n"
                        "y = 3\r\n"
                        "\r\n"
                        "\r\n"
                        "[B]\r\n"
                        "z=4\r\n";

} // namespace

// Each edit must change exactly the lines it is about and nothing else of the text.
TEST(IniStream, EditsChangeOnlyTheirLines) {
    using Edit = std::function<void(TIniStream&)>;
    // One edit and the whole text before and after it; `what` is printed when the row fails.
    struct Case {
        const char* what;
        QByteArray before;
        Edit edit;
        QByteArray after;
    };
    // The expected texts fix the placement rules. Writing n into section "a" of kDoc finds [A]
    // without regard to case, takes "y = 3" at index 5 as the last non-blank line and inserts at
    // 6, so the two blank lines stay in front of [B]. A name runs up to the '=' with its blanks,
    // so the key "y " matches "y = 3" and the line becomes "y =7".
    const Case cases[] = {
        {"new section in empty store", "", [](TIniStream& i) { i.WriteString("S", "K", "V"); },
         "[S]\r\nK=V\r\n"},
        {"new section after a single line", "x", [](TIniStream& i) { i.WriteString("S", "K", "V"); },
         "x\r\n[S]\r\nK=V\r\n"},
        {"new section after two lines, last not empty", "a\r\nb\r\n",
         [](TIniStream& i) { i.WriteString("S", "K", "V"); }, "a\r\nb\r\n\r\n[S]\r\nK=V\r\n"},
        {"new section after an empty last line", "a\r\n\r\n",
         [](TIniStream& i) { i.WriteString("S", "K", "V"); }, "a\r\n\r\n[S]\r\nK=V\r\n"},
        {"new key goes under the last non-blank line", kDoc,
         [](TIniStream& i) { i.WriteString("a", "n", "5"); },
         ";top\r\n[A]\r\nx=1\r\n;c=2\r\n\r\ny = 3\r\nn=5\r\n\r\n\r\n[B]\r\nz=4\r\n"},
        {"existing key replaced in place, stored spelling kept", kDoc,
         [](TIniStream& i) { i.WriteString("A", "X", "one"); },
         ";top\r\n[A]\r\nx=one\r\n;c=2\r\n\r\ny = 3\r\n\r\n\r\n[B]\r\nz=4\r\n"},
        {"a comment is not a key, and no key can become one", kDoc,
         [](TIniStream& i) { i.WriteString("A", ";c", "9"); }, kDoc},
        {"blank before '=' belongs to the name", kDoc, [](TIniStream& i) { i.WriteString("A", "y ", "7"); },
         ";top\r\n[A]\r\nx=1\r\n;c=2\r\n\r\ny =7\r\n\r\n\r\n[B]\r\nz=4\r\n"},
        {"unchanged value leaves the text alone", kDoc, [](TIniStream& i) { i.WriteString("B", "z", "4"); },
         kDoc},
        {"a line with blanks around the brackets is no header", " [S]\r\nK=1\r\n",
         [](TIniStream& i) { i.WriteString("S", "K", "2"); }, " [S]\r\nK=1\r\n\r\n[S]\r\nK=2\r\n"},
        {"line break in a value stays on one line", "[S]\r\n",
         [](TIniStream& i) { i.WriteString("S", "K", "a\r\n[Evil]\nx=1\rb"); },
         "[S]\r\nK=a\t\t[Evil]\t\tx=1\t\tb\r\n"},
        {"line break in a key or section cannot add lines", "",
         [](TIniStream& i) { i.WriteString("S]\n[T", "K\nx", "v"); }, "[S]\t\t[T]\r\nK\t\tx=v\r\n"},
        {"WriteStrings of two lines", "[S]\r\n",
         [](TIniStream& i) {
             // Each item is followed by a pair of TABs, the last one too, so a and b become
             // "a\t\tb\t\t". A line break given to WriteString turns into one such pair instead,
             // with "\r\n" counting as a single break.
             i.WriteStrings("S", "L", QStringList{"a", "b"});
         },
         "[S]\r\nL=a\t\tb\t\t\r\n"},
        {"WriteStrings of no list does nothing", "[S]\r\n",
         [](TIniStream& i) { i.WriteStrings("S", "L", static_cast<const QStringList*>(nullptr)); },
         "[S]\r\n"},
        {"DeleteKey", kDoc, [](TIniStream& i) { i.DeleteKey("a", "X"); },
         ";top\r\n[A]\r\n;c=2\r\n\r\ny = 3\r\n\r\n\r\n[B]\r\nz=4\r\n"},
        {"DeleteKey of a missing key", kDoc, [](TIniStream& i) { i.DeleteKey("A", "q"); }, kDoc},
        {"EraseSection takes its trailing blank lines", kDoc, [](TIniStream& i) { i.EraseSection("A"); },
         ";top\r\n[B]\r\nz=4\r\n"},
        {"EraseSection of the last section", kDoc, [](TIniStream& i) { i.EraseSection("b"); },
         ";top\r\n[A]\r\nx=1\r\n;c=2\r\n\r\ny = 3\r\n\r\n\r\n"},
        {"EraseSectionContent keeps the header", kDoc, [](TIniStream& i) { i.EraseSectionContent("A"); },
         ";top\r\n[A]\r\n[B]\r\nz=4\r\n"},
        {"EraseSectionContent of an empty section spares the next", "[A]\r\n[B]\r\nz=4\r\n",
         [](TIniStream& i) { i.EraseSectionContent("A"); }, "[A]\r\n[B]\r\nz=4\r\n"},
        {"a key written after EraseSectionContent sits under the header", kDoc,
         [](TIniStream& i) {
             i.ReadString("A", "y", ""); // the section is cached with its old lines
             // Six lines go, which moves the end of [A] from index 8 to 2 and leaves four lines in
             // all. The next write must use the new end: with the old one it would aim past the
             // end of the text.
             i.EraseSectionContent("A");
             i.WriteString("A", "k", "v");
         },
         ";top\r\n[A]\r\nk=v\r\n[B]\r\nz=4\r\n"},
        {"Tidy, blank lines dropped", kDoc,
         [](TIniStream& i) { i.Tidy(false, false, true, false, false, false); },
         ";top\r\n\r\n[A]\r\nx=1\r\n;c=2\r\ny = 3\r\n\r\n[B]\r\nz=4\r\n"},
        {"Tidy, comments dropped (also a last one)", "[A]\r\nx=1\r\n;last\r\n[B]\r\n;only\r\n",
         [](TIniStream& i) { i.Tidy(false, false, false, true, false, true); }, "[A]\r\nx=1\r\n[B]\r\n"},
        {"Tidy keeps every repeated section", "[A]\r\na=1\r\n[B]\r\nb=1\r\n[a]\r\na=2\r\n",
         [](TIniStream& i) { i.Tidy(false, false, true, false, false, false); },
         "[A]\r\na=1\r\n\r\n[B]\r\nb=1\r\n\r\n[a]\r\na=2\r\n"},
        {"Tidy sorts sections and keys without case", "[b]\r\nZ=1\r\ny=2\r\n[A]\r\nk=1\r\n[c]\r\n",
         [](TIniStream& i) { i.Tidy(true, true, false, false, false, true); },
         "[A]\r\nk=1\r\n[b]\r\ny=2\r\nZ=1\r\n[c]\r\n"},
        {"Tidy trims, then drops what became a comment", "[A]\r\n  x=1 \t\r\n   ;c\r\n",
         [](TIniStream& i) { i.Tidy(false, false, false, true, true, false); }, "[A]\r\nx=1\r\n"},
    };
    for (const Case& c : cases) {
        TIniStream ini;
        load(ini, c.before);
        c.edit(ini);
        // Comparing the full bytes also catches changes outside the edited lines. Saving ends each
        // line with CRLF, which is why the one-line input "x" is expected back as "x\r\n".
        EXPECT_EQ(bytesOf(ini), c.after) << c.what;
    }
}

TEST(IniStream, ReadingValues) {
    TIniStream ini;
    load(ini, "[Sec]\r\n"
              "name = value \r\n"
              "Eq=a=b\r\n"
              ";hidden=1\r\n"
              "noequals\r\n"
              "=empty name\r\n"
              "dup=first\r\n"
              "DUP=second\r\n"
              "blank=   \r\n"
              "[SEC2]\r\n"
              "k=2\r\n");
    struct Case {
        const char* section;
        const char* key;
        QString expected;
    };
    // Differs from every stored value, so a key that is absent can be told from one whose value is
    // empty or blank.
    const QString def = "<def>";
    // A line splits at its first '=' and nothing is trimmed: "Eq=a=b" gives "a=b", and "name =
    // value " answers to "name " with " value ", but not to "name". The first of two equal names
    // wins, so dup reads "first" although DUP follows.
    const Case cases[] = {
        {"Sec", "name", def},    {"Sec", "name ", " value "}, {"sec", "EQ", "a=b"},
        {"Sec", ";hidden", def}, {"Sec", "noequals", def},    {"Sec", "", "empty name"},
        {"Sec", "dup", "first"}, {"Sec", "k", def},           {"sec2", "K", "2"},
        {"Missing", "k", def},   {"Sec", "blank", "   "},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ini.ReadString(c.section, c.key, def), c.expected) << c.section << "/" << c.key;

    EXPECT_TRUE(ini.KeyExists("SEC", "dup"));
    EXPECT_FALSE(ini.KeyExists("Sec", "noequals"));
    // A value made of blanks still counts as existing; existence depends on the key line, not on
    // what follows the '='.
    EXPECT_TRUE(ini.ValueExists("Sec", "blank"));
    EXPECT_FALSE(ini.ValueExists("Sec", "nothing"));
    EXPECT_EQ(ini.SectionStart("sec2"), 9);
    EXPECT_EQ(ini.SectionStart("nope"), -1);
    // The end is the index just past the section's last line, so for Sec it equals the start of
    // the section after it. An unknown name gives -1 for both start and end.
    EXPECT_EQ(ini.SectionEnd("Sec"), 9);
    EXPECT_EQ(ini.SectionEnd("nope"), -1);
    EXPECT_EQ(ini.SectionCount(), 2);
    EXPECT_TRUE(ini.SectionExists("SeC"));
    // A header needs an opening bracket as first and a closing one as last character, with nothing
    // required between them. A single "[" is too short, and a blank after the bracket makes the
    // line ordinary text.
    EXPECT_TRUE(TIniStream::IsSectionLine("[]"));
    EXPECT_FALSE(TIniStream::IsSectionLine("["));
    EXPECT_FALSE(TIniStream::IsSectionLine("[a] "));
}

TEST(IniStream, Listings) {
    TIniStream ini;
    // S has nine lines below its header, the last of them blank. A line before the first header,
    // an empty section and a second section of the same name are there to show what the listings
    // leave out or keep.
    load(ini, "pre=1\r\n"
              "[S]\r\n"
              "a=1\r\n"
              ";note=x\r\n"
              "\r\n"
              "plain\r\n"
              "b= \r\n"
              "c=3\r\n"
              "a=again\r\n"
              "x\r\n"
              "\r\n"
              "[T]\r\n"
              "[s]\r\n"
              "z=9\r\n");
    // Starts with an entry that must vanish: the listing calls replace the contents of the list
    // they are given and do not append.
    QStringList l{"stale"};
    ini.ReadSections(l);
    // Section names keep their spelling and repeats, so S and s both appear, while lookups by name
    // reach just the first of them.
    EXPECT_EQ(l, QStringList({"S", "T", "s"}));
    ini.ReadSection("s", l);
    // Nine lines give seven names, so a position here cannot be used as a line number or matched
    // with ReadSectionValues. The repeated a stays in twice, and z from the second [s] is missing
    // because the lookup stopped at the first header.
    EXPECT_EQ(l, QStringList({"a", ";note", "", "b", "c", "a", ""}));
    ini.ReadSectionEx("S", l);
    // The same names without the comment; the empty entries remain.
    EXPECT_EQ(l, QStringList({"a", "", "b", "c", "a", ""}));
    ini.ReadSectionComments("S", l);
    EXPECT_EQ(l, QStringList({";note=x"}));
    ini.ReadSectionValues("S", l);
    // Lines come back whole and with their blanks. The blank line inside the section is kept, the
    // one before [T] is not.
    EXPECT_EQ(l, QStringList({"a=1", ";note=x", "", "plain", "b= ", "c=3", "a=again", "x"}));
    ini.ReadSectionValuesEx("S", l);
    // Against the plain variant, the comment and the inner blank line are gone, but a line without
    // '=' stays.
    EXPECT_EQ(l, QStringList({"a=1", "plain", "b= ", "c=3", "a=again", "x"}));
    // Lines of one character and comments are skipped, blank values omitted; a repeated name gives
    // what ReadString gives for it.
    ini.ReadSectionValuesOnly("S", l);
    // "b= " drops out because its value is just a blank. The second a gives "1" and not "again",
    // since its value is looked up by name and the first line of that name answers.
    EXPECT_EQ(l, QStringList({"1", "3", "1"}));
    ini.ReadSectionValues("T", l);
    // An empty section clears the list, and a missing one does the same below, so an empty result
    // does not tell the two apart.
    EXPECT_TRUE(l.isEmpty());
    ini.ReadSection("missing", l);
    EXPECT_TRUE(l.isEmpty());
}

// Whatever way Lines changes, the next read sees the new text.
TEST(IniStream, SectionCacheNeverStale) {
    using Change = std::function<void(TIniStream&)>;
    struct Case {
        const char* what;
        Change change;
        QString expected;
    };
    // Each change starts from [X], [S], k=old at indexes 0 to 2. Inserting "k=top" at 0 moves the
    // section down but puts the new key outside it, so "old" is still right; inserting "k=first"
    // at 2 puts it ahead of the old key, and the first of two equal names wins.
    const Case cases[] = {
        {"replace a line", [](TIniStream& i) { i.Lines.replace(2, "k=new"); }, "new"},
        {"insert above the header", [](TIniStream& i) { i.Lines.insert(0, "k=top"); }, "old"},
        {"insert inside the section", [](TIniStream& i) { i.Lines.insert(2, "k=first"); }, "first"},
        {"remove the key", [](TIniStream& i) { i.Lines.removeAt(2); }, "<def>"},
        {"clear", [](TIniStream& i) { i.Lines.clear(); }, "<def>"},
        {"setText", [](TIniStream& i) { i.Lines.setText("[s]\nk=text"); }, "text"},
        {"assign a list",
         [](TIniStream& i) {
             i.Lines = QStringList{"[S]", "k=list"};
         },
         "list"},
        {"assign another store's lines",
         [](TIniStream& i) {
             // In the other store [S] sits at index 0, while the store under test has it cached at
             // 1. Positions kept across the assignment would point at the wrong line.
             TIniStream other;
             other.WriteString("S", "k", "other");
             i.Lines = other.Lines;
         },
         "other"},
        {"load from stream", [](TIniStream& i) { load(i, "[S]\r\nk=stream\r\n"); }, "stream"},
        {"section moved by an edit elsewhere",
         [](TIniStream& i) {
             // After the first two steps the text has three lines again and index 1 still reads
             // [S], just as when the section was cached. Comparing the line count or the
             // remembered header line would therefore notice nothing, although the first [S] is
             // now at 0.
             i.Lines.removeAt(0);
             i.Lines.insert(0, "[S]");
             i.Lines.insert(1, "k=moved");
         },
         "moved"},
    };
    for (const Case& c : cases) {
        TIniStream ini;
        load(ini, "[X]\r\n[S]\r\nk=old\r\n");
        // This read fills the cache with the old text. Without it the change would meet an empty
        // cache and the row would prove nothing.
        ASSERT_EQ(ini.ReadString("S", "k", "<def>"), "old");
        c.change(ini);
        EXPECT_EQ(ini.ReadString("S", "k", "<def>"), c.expected) << c.what;
        // A write after the change lands where the current text says.
        ini.WriteString("S", "k", "w");
        EXPECT_EQ(ini.ReadString("S", "k", "<def>"), "w") << c.what;
        QStringList values;
        ini.ReadSectionValues("S", values);
        // Listing the section shows that the write landed inside S and exactly once, which reading
        // the key alone would not.
        EXPECT_EQ(values.count(QStringLiteral("k=w")), 1) << c.what;
    }
}

// Reading many sections between edits goes through a header index; it must follow every change and
// always give the first header of a name.
TEST(IniStream, HeaderLookupFollowsChanges) {
    TIniStream ini;
    load(ini, "[A]\r\na=1\r\n[B]\r\nb=1\r\n[b]\r\nb=2\r\n");
    // Asks for several names with no edit in between, one of them missing and one a repeat in
    // other case, so that lookups go through the index before the text changes.
    for (const char* s : {"A", "B", "x", "b"})
        ini.ReadString(s, "b", "");
    EXPECT_EQ(ini.ReadString("b", "b", ""), "1");
    ini.Lines.replace(0, "[b]");
    EXPECT_EQ(ini.ReadString("A", "a", "<def>"), "<def>");
    EXPECT_EQ(ini.ReadString("B", "a", "<def>"), "1");
    EXPECT_EQ(ini.SectionStart("B"), 0);
    ini.WriteString("New", "n", "1");
    // The text had six lines and the last was not empty, so a blank line goes in at 6 and the
    // header lands at 7.
    EXPECT_EQ(ini.SectionStart("new"), 7);
    EXPECT_EQ(ini.SectionStart("B"), 0);
    ini.EraseSection("b");
    // Only the first section of that name was erased, two lines in all. The former [B] moves from
    // 2 to 0 and becomes the first match, and New moves from 7 to 5.
    EXPECT_EQ(ini.SectionStart("B"), 0);
    EXPECT_EQ(ini.ReadString("B", "b", ""), "1");
    EXPECT_EQ(ini.SectionStart("NEW"), 5);
}

// A copied store has a text of its own; editing the copy directly must not meet the copied cache.
TEST(IniStream, CopiedStoreKeepsItsOwnCache) {
    TIniStream a;
    load(a, "[S]\r\nk=1\r\n");
    ASSERT_EQ(a.ReadString("S", "k", ""), "1");
    // Copied after a read, so the copy starts out with whatever the original has cached.
    TIniStream b = a;
    b.Lines.insert(0, "[T]");
    // In the copy the header now sits at 1 and the key at 2, in the original still at 0 and 1.
    // Each store has to answer from its own positions.
    b.Lines.replace(2, "k=2");
    EXPECT_EQ(b.ReadString("S", "k", ""), "2");
    EXPECT_EQ(a.ReadString("S", "k", ""), "1");
    // Assigns over a store that has already been read, so the positions cached for its former text
    // must not survive.
    a = b;
    EXPECT_EQ(a.ReadString("S", "k", ""), "2");
}

TEST(IniStream, MultiLineValues) {
    TIniStream ini;
    // Covers an empty line, leading blanks, a single TAB and a non-ASCII character. The single TAB
    // survives because only a pair of them separates lines.
    const QStringList lines{"erste", "", "  dritte\tmit Tab", "€"};
    ini.WriteStrings("M", "L", lines);
    QStringList back{"untouched"};
    ASSERT_TRUE(ini.ReadStrings("M", "L", back));
    EXPECT_EQ(back, lines);

    // An empty list is an empty value that still exists.
    ini.WriteStrings("M", "E", QStringList());
    back = QStringList{"x"};
    ASSERT_TRUE(ini.ReadStrings("M", "E", back));
    EXPECT_TRUE(back.isEmpty());

    // Pairs of TABs are taken from the left; the odd one stays.
    ini.WriteString("M", "T", "a\t\t\tb");
    ASSERT_TRUE(ini.ReadStrings("M", "T", back));
    // Of the three TABs the first two form the separator and the third starts the next line.
    EXPECT_EQ(back, QStringList({"a", "\tb"}));

    // A value written with WriteString and a line break reads back as the same lines.
    ini.WriteString("M", "B", "x\ny\r\nz");
    ASSERT_TRUE(ini.ReadStrings("M", "B", back));
    EXPECT_EQ(back, QStringList({"x", "y", "z"}));

    back = QStringList{"keep"};
    EXPECT_FALSE(ini.ReadStrings("M", "missing", back));
    // A missing key leaves the list as it was, unlike the listing calls, which clear theirs.
    // Callers can put a default in the list first and may ignore the result.
    EXPECT_EQ(back, QStringList{"keep"});
    EXPECT_FALSE(ini.ReadStrings("M", "L", static_cast<QStringList*>(nullptr)));
    // The header and the keys L, E, T and B: each multi-line value takes one physical line, and
    // the failed reads added none.
    EXPECT_EQ(ini.Lines.count(), 5);
}

// A key that would read back as something else (another key, a section header, a comment) is refused
// by every writer, and the text stays as it was.
TEST(IniStream, KeysThatCannotBeReadBackAreRefused) {
    TIniStream ini;
    load(ini, kDoc);
    const QByteArray before = bytesOf(ini);
    const QStringList list{"a", "b"};
    // "a=b" would split at its first '=' and come back as key a. A leading '[' is refused even
    // without a closing bracket, because the value could supply it: key "[x" with value "1]" would
    // make the line "[x=1]", which has the shape of a header.
    for (const QString& key :
         {QString("a=b"), QString("="), QString("[x"), QString("[B]"), QString(";c"), QString("x=1")}) {
        SCOPED_TRACE(qPrintable(key));
        // One section exists and one does not, so the loop also covers a refusal that comes too
        // late, after a header has already been added for the new section.
        for (const QString& section : {QString("A"), QString("New")}) {
            EXPECT_FALSE(ini.WriteString(section, key, "v"));
            EXPECT_FALSE(ini.WriteBool(section, key, true));
            EXPECT_FALSE(ini.WriteInteger(section, key, 1));
            EXPECT_FALSE(ini.WriteInt64(section, key, 1));
            EXPECT_FALSE(ini.WriteFloat(section, key, 1.5));
            EXPECT_FALSE(ini.WriteDate(section, key, QDateTime(QDate(2026, 1, 1), QTime(0, 0))));
            EXPECT_FALSE(ini.WriteStrings(section, key, list));
        }
    }
    EXPECT_EQ(bytesOf(ini), before);
    EXPECT_EQ(ini.ReadString("A", "x", ""), "1");
    EXPECT_FALSE(ini.SectionExists("New"));
    // Such characters elsewhere in a key, and any in a value, are fine.
    EXPECT_TRUE(ini.WriteString("A", "a[b;c]", "=;[x]"));
    // Position decides for '[' and ';', which are refused at the start of a key only. The value
    // may hold an '=' because reading splits at the first one.
    EXPECT_EQ(ini.ReadString("A", "a[b;c]", ""), "=;[x]");
    EXPECT_TRUE(ini.WriteStrings("A", "list", list));
    EXPECT_FALSE(ini.WriteStrings("A", "list", nullptr));
}

TEST(IniStream, IntegersAndBooleans) {
    // The expected results of reading one text in three ways; the defaults differ from the results
    // of valid texts wherever the two must be told apart.
    struct Case {
        const char* text;
        bool asBool;    // default false
        int asInt;      // default -7
        qint64 asInt64; // default -7
    };
    // A boolean follows the low byte of the 32-bit value: 256 is 0x100 with low byte 0, so it is
    // false, while -1 is true. Hex digits may fill all 32 bits, so $FFFFFFFF is -1 as int and
    // 4294967295 as qint64; decimal 2147483648 does not fit an int and gives the default. Blanks
    // are accepted in front of a number but not behind it.
    const Case cases[] = {
        {"0", false, 0, 0},
        {"1", true, 1, 1},
        {"2", true, 2, 2},
        {"-1", true, -1, -1},
        {"256", false, 256, 256},
        {" 12", true, 12, 12},
        {"12 ", false, -7, -7},
        {"+5", true, 5, 5},
        {"$FF", true, 255, 255},
        {"0x10", true, 16, 16},
        {"$FFFFFFFF", true, -1, 4294967295LL},
        {"2147483647", true, 2147483647, 2147483647},
        {"-2147483648", false, -2147483647 - 1, -2147483648LL},
        {"2147483648", false, -7, 2147483648LL},
        {"9223372036854775807", false, -7, 9223372036854775807LL},
        {"9223372036854775808", false, -7, -7},
        {"99999999999999999999999999", false, -7, -7},
        {"abc", false, -7, -7},
        {"", false, -7, -7},
        {"1.0", false, -7, -7},
        {"-", false, -7, -7},
        {"$", false, -7, -7},
    };
    for (const Case& c : cases) {
        TIniStream ini;
        ini.WriteString("N", "v", c.text);
        EXPECT_EQ(ini.ReadBool("N", "v", false), c.asBool) << c.text;
        EXPECT_EQ(ini.ReadInteger("N", "v", -7), c.asInt) << c.text;
        EXPECT_EQ(ini.ReadInt64("N", "v", -7), c.asInt64) << c.text;
    }
    TIniStream ini;
    EXPECT_TRUE(ini.ReadBool("N", "missing", true));
    ini.WriteBool("N", "b", true);
    // Written as a subtraction because C++ has no negative literals: 2147483648 alone does not fit
    // an int. The 64-bit minimum below needs the same form.
    ini.WriteInteger("N", "i", -2147483647 - 1);
    ini.WriteInt64("N", "j", -9223372036854775807LL - 1);
    EXPECT_EQ(ini.Lines.list(), QStringList({"[N]", "b=1", "i=-2147483648", "j=-9223372036854775808"}));
    EXPECT_EQ(ini.ReadInt64("N", "j", 0), -9223372036854775807LL - 1);
}

TEST(IniStream, FloatParsing) {
    struct Case {
        const char* text;
        bool ok;
        double value;
    };
    // Either '.' or ',' may be the decimal separator, but only one separator may occur, so "1,5"
    // is 1.5 and "1.000,5" is an error. Too small and too large are treated differently: 1e-400
    // becomes 0, 1e400 is refused.
    const Case cases[] = {
        {"1.5", true, 1.5},
        {"1,5", true, 1.5},
        {"-0,25", true, -0.25},
        {" 2.5 ", true, 2.5},
        {"15", true, 15},
        {".5", true, 0.5},
        {"5.", true, 5},
        {"1e3", true, 1000},
        {"1,5E-2", true, 0.015},
        {"+7", true, 7},
        {"1e-400", true, 0},
        {"nan", true, NAN},
        {"-INF", true, -INFINITY},
        // Separators are never dropped: these are not numbers.
        {"1.000,5", false, 0},
        {"1,000.5", false, 0},
        {"1.000.000", false, 0},
        {"1 000", false, 0},
        {"abc", false, 0},
        {"1e", false, 0},
        {"e5", false, 0},
        {".", false, 0},
        {"1e400", false, 0},
        {"0x10", false, 0},
        {"--1", false, 0},
        {"1.5x", false, 0},
    };
    for (const Case& c : cases) {
        TIniStream ini;
        ini.WriteString("F", "v", c.text);
        // Unreadable text raises an error in all three readers, even though a default was passed.
        // This differs from the integer readers, which return the default.
        if (!c.ok) {
            EXPECT_THROW(ini.ReadFloat("F", "v", 9), EIniConvertError) << c.text;
            EXPECT_THROW(ini.ReadFloatEx("F", "v", 9), EIniConvertError) << c.text;
            EXPECT_THROW(ini.ReadDate("F", "v", QDateTime()), EIniConvertError) << c.text;
            continue;
        }
        const double v = ini.ReadFloat("F", "v", 9);
        // NaN is unequal to itself, so it needs a check of its own.
        if (std::isnan(c.value)) {
            EXPECT_TRUE(std::isnan(v)) << c.text;
        } else {
            EXPECT_EQ(v, c.value) << c.text;
            EXPECT_EQ(ini.ReadFloatEx("F", "v", 9), c.value) << c.text;
        }
    }
    TIniStream ini;
    EXPECT_EQ(ini.ReadFloat("F", "missing", 2.5), 2.5);
    EXPECT_EQ(ini.ReadFloatEx("F", "missing", 2.5), 2.5);
    ini.WriteString("F", "empty", "");
    // Empty text counts as no value and gives the default, where other text that is not a number
    // throws.
    EXPECT_EQ(ini.ReadFloat("F", "empty", 2.5), 2.5);
}

// Floats are written in one form whatever the locale, and read back to the same double.
TEST(IniStream, FloatsRoundTrip) {
    // A default-constructed QLocale holds the current default. It has to be taken before the next
    // line replaces that.
    const QLocale saved;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    // Includes values that show lost digits or range at once: a third, the smallest subnormal
    // double and 1e300. The comparison below is exact, without tolerance.
    const double values[] = {0,    1.5,           -0.1,  1.0 / 3, 123456789.125,
                             1e-7, 6.02214076e23, 1e300, -5e-324, 45351.75};
    for (double v : values) {
        TIniStream ini;
        ini.WriteFloat("F", "v", v);
        const QString text = ini.ReadString("F", "v", "");
        EXPECT_FALSE(text.contains(',')) << text.toStdString();
        EXPECT_EQ(ini.ReadFloat("F", "v", 9), v) << text.toStdString();
    }
    TIniStream ini;
    ini.WriteFloat("F", "v", 1.5);
    ini.WriteFloat("F", "w", 1e8);
    // A large whole number is written out in digits, without exponent or decimal part.
    EXPECT_EQ(ini.Lines.list(), QStringList({"[F]", "v=1.5", "w=100000000"}));
    // The default locale belongs to the whole process, so later tests would inherit the German
    // one. The checks above use EXPECT, which does not leave the test on failure, so this line is
    // still reached.
    QLocale::setDefault(saved);
}

TEST(IniStream, Dates) {
    // Day numbers as the spreadsheet serials agree from March 1900 on.
    struct Case {
        QDateTime when;
        const char* text;
    };
    // Day 0 is 30 December 1899, and the fraction is the time of day: .75 of 24 hours is 18:00.
    // Before day 0 the fraction still counts forward from midnight, so 29 December at 06:00 is day
    // -1 with .25, written "-1.25" and not "-0.75".
    const Case cases[] = {
        {QDateTime(QDate(2024, 2, 29), QTime(18, 0)), "45351.75"},
        {QDateTime(QDate(1899, 12, 30), QTime(0, 0)), "0"},
        {QDateTime(QDate(1899, 12, 29), QTime(6, 0)), "-1.25"},
        {QDateTime(QDate(2000, 1, 1), QTime(12, 0)), "36526.5"},
    };
    for (const Case& c : cases) {
        TIniStream ini;
        ini.WriteDate("D", "d", c.when);
        EXPECT_EQ(ini.ReadString("D", "d", ""), c.text);
        EXPECT_EQ(ini.ReadDate("D", "d", QDateTime()), c.when) << c.text;
    }
    TIniStream ini;
    ini.WriteString("D", "comma", "36526,5");
    EXPECT_EQ(ini.ReadDate("D", "comma", QDateTime()), QDateTime(QDate(2000, 1, 1), QTime(12, 0)));
    ini.WriteString("D", "sec", "36526.9999999999");
    // The missing 1e-10 of a day is under nine microseconds, so the time rounds to midnight and
    // the date has to carry over to 2 January.
    EXPECT_EQ(ini.ReadDate("D", "sec", QDateTime()), QDateTime(QDate(2000, 1, 2), QTime(0, 0)));
    ini.WriteString("D", "far", "1e12");
    // The text is a valid number, but no date lies that many days away. It throws like unreadable
    // text instead of giving an invalid date.
    EXPECT_THROW(ini.ReadDate("D", "far", QDateTime()), EIniConvertError);
    const QDateTime def(QDate(2001, 2, 3), QTime(4, 5));
    EXPECT_EQ(ini.ReadDate("D", "missing", def), def);
}

TEST(IniStream, Windows1252FileComesBackByteIdentical) {
    const QString src = TestEnv::dataFile("ini/win1252.ini");
    const QByteArray original = readFile(src);
    // Also stops the test when the file could not be read, since the marker from readFile() is far
    // shorter than 100 bytes.
    ASSERT_GT(original.size(), 100);
    TIniStream ini(src);
    EXPECT_EQ(ini.ReadString("allgemein", "titel", ""), QString::fromUtf8("Grüße aus Köln € 5,00"));
    QStringList list;
    ASSERT_TRUE(ini.ReadStrings("Allgemein", "Liste", list));
    EXPECT_EQ(list, QStringList({"erste Zeile", QString::fromUtf8("zweite ä")}));
    // Windows-1252 uses one byte per character, so a byte lost or merged while decoding would
    // change this size.
    EXPECT_EQ(ini.ReadString("Bytes", "Alle", "").size(), 128);

    const QString out = TestEnv::tempDir() + "/out.ini";
    ini.SaveToFile(out);
    EXPECT_EQ(readFile(out), original);

    // One edit changes one line of the file.
    ini.WriteString("Fenster", "Oben", "30");
    ini.SaveToFile(out);
    QByteArray expected = original;
    // If the sample lacked this line, replace() would leave `expected` equal to the original and
    // the comparison below would fail, so the check cannot pass by accident.
    expected.replace("Oben=-20\r\n", "Oben=30\r\n");
    EXPECT_EQ(readFile(out), expected);
}

TEST(IniStream, FilesAndLineEnds) {
    const QString dir = TestEnv::tempDir();
    // Uses LF, a lone CR and CRLF in one file and no line end after the last line. Each of the
    // three ends a line, giving four lines, and saving writes CRLF after all of them.
    writeFile(dir + "/mixed.ini", "[A]\nx=1\ry=2\r\nlast");
    TIniStream ini;
    ASSERT_TRUE(ini.LoadFromFile(dir + "/mixed.ini"));
    EXPECT_EQ(ini.ReadString("A", "y", ""), "2");
    ini.SaveToFile(dir + "/mixed.ini");
    EXPECT_EQ(readFile(dir + "/mixed.ini"), QByteArray("[A]\r\nx=1\r\ny=2\r\nlast\r\n"));

    // A missing file: empty store from CreateFromFile, LoadFromFile keeps the lines.
    auto fresh = TIniStream::CreateFromFile(dir + "/none.ini");
    EXPECT_EQ(fresh->Lines.count(), 0);
    EXPECT_FALSE(ini.LoadFromFile(dir + "/none.ini"));
    EXPECT_EQ(ini.Lines.count(), 4);
    EXPECT_FALSE(ini.LoadFromFile(dir)); // a folder is not a file

    // A file that cannot be created raises, and the store and any old file stay as they were.
    EXPECT_THROW(ini.SaveToFile(dir + "/no/such/folder/x.ini"), EIniFCreateError);
    // A folder of that name already stands where the file should go, so the target cannot be
    // created even though its parent exists.
    QDir().mkpath(dir + "/taken.ini");
    EXPECT_THROW(ini.SaveToFile(dir + "/taken.ini"), EIniFCreateError);
    EXPECT_EQ(ini.Lines.count(), 4);

    // Text Windows-1252 cannot hold makes the file UTF-8 with a byte-order mark: nothing is lost, and
    // the file reads back as it was written.
    TIniStream wide;
    wide.WriteString("W", "v", QString::fromUtf8("日本"));
    // The three leading bytes are the byte-order mark, and each of the two characters takes three
    // bytes in UTF-8. Line ends stay CRLF.
    EXPECT_EQ(bytesOf(wide), QByteArray("\xEF\xBB\xBF[W]\r\nv=\xE6\x97\xA5\xE6\x9C\xAC\r\n"));
}

// Damaged input gives sane results: no crash, no hang, no huge allocation.
TEST(IniStream, HostileInput) {
    // The fixed seed gives the same junk in each run, so a failing round can be repeated.
    QRandomGenerator rng(20261216);
    const QByteArray fixture = readFile(TestEnv::dataFile("ini/win1252.ini"));
    auto exercise = [](TIniStream& ini) {
        QStringList l;
        ini.ReadSections(l);
        // A list of its own, because the loop reuses `l` for output. The added names cover a
        // section that may be missing, an empty name and one that looks like a broken header.
        const QStringList names = l + QStringList{"Allgemein", "", "["};
        for (const QString& s : names) {
            ini.ReadSectionValuesOnly(s, l);
            ini.ReadSection(s, l);
            ini.ReadInteger(s, "Links", 0);
            ini.ReadBool(s, "", false);
            // Damaged numbers are allowed to throw here, but only this one exception type;
            // anything else ends the test. If ReadFloat throws, ReadDate is skipped for that
            // section.
            try {
                ini.ReadFloat(s, "Zoom", 0);
                ini.ReadDate(s, "Zoom", QDateTime());
            } catch (const EIniConvertError&) {
            }
            ini.ReadStrings(s, "Liste", l);
            // Writing inside the loop means the next section is read from text that has just
            // changed.
            ini.WriteString(s, "neu", "1");
        }
        ini.Tidy(true, true, true, true, true, false);
    };
    // Every truncation of a real file.
    for (qsizetype n = 0; n <= fixture.size(); n += 7) {
        TIniStream ini;
        load(ini, fixture.left(n));
        exercise(ini);
    }
    // Random bytes, biased towards the characters the syntax cares about.
    const char alphabet[] = "[]=;\r\n\t \x00\x80\xff"
                            "ab";
    for (int round = 0; round < 200; ++round) {
        // The length runs from 0 to 1999, so empty input can occur here as well.
        QByteArray junk(int(rng.bounded(2000)), '\0');
        // Subtracting one leaves out the terminator that ends the array, while the zero byte
        // inside the alphabet can still be picked. The literal is split before "ab" because the
        // hex escape would otherwise take those letters as further digits.
        for (char& ch : junk)
            ch = alphabet[rng.bounded(int(sizeof alphabet - 1))];
        TIniStream ini;
        load(ini, junk);
        exercise(ini);
    }
    // One huge line without any line break.
    TIniStream ini;
    load(ini, QByteArray(8 * 1024 * 1024, 'x') + "=" + QByteArray(1024 * 1024, '9'));
    EXPECT_EQ(ini.Lines.count(), 1);
    ini.WriteString("S", "k", "v");
    // The long line plus a header and a key: no blank line is put before a new section when the
    // text has a single line.
    EXPECT_EQ(ini.Lines.count(), 3);
    EXPECT_EQ(ini.Lines.at(0).size(), 9 * 1024 * 1024 + 1);
    ini.WriteString("S", "huge", QString(1024 * 1024, '7'));
    EXPECT_THROW(ini.ReadFloat("S", "huge", 0), EIniConvertError); // out of range, not a hang
    // The same text gives the default here, because integer readers do not throw.
    EXPECT_EQ(ini.ReadInteger("S", "huge", -1), -1);

    // A file far larger than any INI text is not read; the store keeps its lines.
    const QString big = TestEnv::tempDir() + "/big.ini";
    {
        // The inner block closes the file before the store tries to open it.
        QFile f(big);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_TRUE(f.resize(qint64(200) * 1024 * 1024)); // sparse
    }
    TIniStream kept;
    kept.WriteString("K", "k", "v");
    // 200 MiB is above the 64 MiB loading limit, so the call must return false before it touches
    // the lines.
    EXPECT_FALSE(kept.LoadFromFile(big));
    EXPECT_EQ(kept.ReadString("K", "k", ""), "v");
    QFile::remove(big);
}

namespace {

// Hands out `total` bytes of "k=v" lines, unbuffered, and records the largest read request.
class LinesDevice : public QIODevice {
public:
    // Opens itself, so it can be handed to LoadFromStream directly. Unbuffered mode passes the
    // caller's request sizes on to readData(); with QIODevice's own buffer in between,
    // largestRequest would record buffer sizes instead.
    LinesDevice(qint64 total, bool sequential) : m_total(total), m_sequential(sequential) {
        open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    }
    bool isSequential() const override { return m_sequential; }
    // A sequential source reports 0 here although it still has data, so a loader that trusted the
    // size would read nothing.
    qint64 size() const override { return m_sequential ? 0 : m_total; }
    qint64 largestRequest = 0;

protected:
    qint64 readData(char* data, qint64 maxSize) override {
        largestRequest = std::max(largestRequest, maxSize);
        const qint64 n = std::min(maxSize, m_total - m_given);
        static const char kLine[] = "k=v\r\n";
        // The pattern continues from the bytes already given, whatever the request sizes: after 7
        // bytes the next one is index 7 % 5 = 2, the 'v'.
        for (qint64 i = 0; i < n; ++i)
            data[i] = kLine[(m_given + i) % 5];
        m_given += n;
        // At the end a sequential device reports -1, a random-access one 0, so the loader has to
        // stop on both.
        return n == 0 && m_sequential ? -1 : n;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    qint64 m_total;
    qint64 m_given = 0;
    bool m_sequential;
};

} // namespace

// Loading asks the source for what it holds, not for the 64 MiB limit (which used to be allocated on
// every load), and still refuses a source beyond the limit.
TEST(IniStream, LoadingReadsWhatTheSourceHolds) {
    struct Case {
        qint64 bytes;
        bool sequential;
        bool loads;
    };
    // The 3 MiB row is larger than the biggest permitted request and so needs several reads. The
    // last row passes the limit by 5 bytes and must be refused while reading, since a sequential
    // source does not tell its size.
    const Case cases[] = {
        {0, false, true},
        {1000, false, true},
        {1000, true, true},
        {3 * 1024 * 1024, true, true},
        {qint64(64) * 1024 * 1024 + 5, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.bytes << (c.sequential ? " sequential" : ""));
        LinesDevice dev(c.bytes, c.sequential);
        TIniStream ini;
        // Old content shows both outcomes: a successful load has to replace it, a refused one has
        // to keep it.
        ini.WriteString("Old", "k", "v");
        EXPECT_EQ(ini.LoadFromStream(dev), c.loads);
        EXPECT_LE(dev.largestRequest, 1024 * 1024);
        if (c.loads)
            EXPECT_EQ(ini.Lines.count(), (c.bytes + 4) / 5); // the last line may be cut
        else
            EXPECT_EQ(ini.ReadString("Old", "k", ""), "v");
    }
    // A file is read by its size.
    const QString path = TestEnv::tempDir() + "/small.ini";
    writeFile(path, "[S]\r\nk=v\r\n");
    TIniStream ini;
    ASSERT_TRUE(ini.LoadFromFile(path));
    EXPECT_EQ(ini.ReadString("S", "k", ""), "v");
}
