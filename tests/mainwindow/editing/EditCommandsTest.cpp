/*
 * Runs the text functions of EditCommands on plain strings, without a window or an editor. Tables
 * of input and expected output pin down case, comment, indent, undo-list and counting rules. Where
 * another program knows the answer, the text goes through run() to python3, iconv or wc and the
 * two results are compared. cp1252() and fromCp1252() turn strings into code-page bytes and back,
 * so that tests can speak of bytes while the functions take QString. Except for the environment
 * and default locale that the sort and time test sets and puts back, the tests share no state.
 */
#include "mainwindow/EditCommands.h"
#include "qfUnits/qfCodec.h"

#include "TestEnv.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QStringDecoder>
#include <QStringEncoder>

#include <gtest/gtest.h>

using namespace EditCommands;

namespace {

// Runs a program with `input` on stdin; its stdout, or a null array when it is not installed.
QByteArray run(const QString& program, const QStringList& args, const QByteArray& input, bool* ok) {
    *ok = false;
    // A missing program leaves *ok false, which lets the caller skip its test instead of failing
    // it.
    if (QStandardPaths::findExecutable(program).isEmpty())
        return {};
    QProcess p;
    p.start(program, args);
    if (!p.waitForStarted(20000))
        return {};
    p.write(input);
    // The end of input has to be signalled: python's sys.stdin.read() and wc go on reading until
    // the channel closes, and waitForFinished would then run into its 60 seconds.
    p.closeWriteChannel();
    if (!p.waitForFinished(60000))
        return {};
    *ok = p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    // The output is handed back even after a non-zero exit code, so a caller has to look at *ok
    // before it compares anything.
    return p.readAllStandardOutput();
}

// The encoding is asked for by name because QStringConverter's own list of encodings has Latin-1
// but not windows-1252, and the two differ for characters such as € and –.
QByteArray cp1252(const QString& s) {
    QStringEncoder e("windows-1252");
    return e.encode(s);
}
QString fromCp1252(const QByteArray& b) {
    QStringDecoder d("windows-1252");
    return d.decode(b);
}

} // namespace

// The case functions map one character to one character. "straße äöü x1" has 13 characters and so
// has its upper case; QString::toUpper would write SS for ß and give 14, which would shift a
// selection kept by character positions.
TEST(EditCommands, CaseTable) {
    struct Row {
        QString (*f)(const QString&);
        const char* in;
        const char* out;
    } rows[] = {
        {UpperCase, "straße äöü x1", "STRAßE ÄÖÜ X1"}, // ß keeps its length, so it stays
        {LowerCase, "ÄÖÜ ABC", "äöü abc"},
        {ToggleCase, "aBc Ä", "AbC ä"},
        {CapitalizeWords, "hELLO wORLD", "Hello World"},
        {CapitalizeWords, "3RD", "3rd"},
        {CapitalizeWords, "a,b", "A,B"},
        {CapitalizeWords, "«über» iST", "«Über» Ist"},
        {CapitalizeWords, "x", "X"},
        {CapitalizeWords, "", ""},
        {ReverseText, "ab\r\ncd", "dc\r\nba"},
        {ReverseText, "äx€", "€xä"},
    };
    for (const Row& r : rows) {
        const QString in = QString::fromUtf8(r.in);
        // The rows hold UTF-8 literals, decoded before the call, so umlauts count as one character
        // in the size check below.
        const QString out = r.f(in);
        EXPECT_EQ(out, QString::fromUtf8(r.out)) << r.in;
        if (r.f != ReverseText) {
            EXPECT_EQ(out.size(), in.size()) << r.in;
        }
    }
}

// Sorting and the time follow the program's language, not the process locale (the suite may run
// under LANG=C): "Äpfel" sorts beside "Apfel", and the time has no zone name.
TEST(EditCommands, SortAndTimeFollowTheProgramLanguage) {
    // LANG and the default locale are process-wide, so the old LANG is kept and both are set back
    // at the end of the test.
    const QByteArray lang = qgetenv("LANG");
    qputenv("LANG", "C");
    QLocale::setDefault(QLocale::c());
    // By code point Ä (U+00C4) comes after z, so this order can only come from the collation of
    // the locale passed in. The result also shows that "\n" becomes CR LF and that the last line
    // gets a break too.
    EXPECT_EQ(SortLines("zebra\nÄpfel\nApfel\nbirne", UiLocale("deutsch")),
              "Apfel\r\nÄpfel\r\nbirne\r\nzebra\r\n");
    EXPECT_EQ(SortLines("zebra\nÄpfel\nApfel", UiLocale("english")), "Apfel\r\nÄpfel\r\nzebra\r\n");
    const QTime t(14, 5, 9);
    EXPECT_EQ(TimeText(t, UiLocale("deutsch")), "14:05:09");
    // The English text is compared only up to the seconds; what follows is left open apart from
    // the three zone names that must not occur.
    const QString en = TimeText(t, UiLocale("english"));
    EXPECT_TRUE(en.startsWith("2:05:09")) << en.toStdString();
    EXPECT_FALSE(en.contains("UTC") || en.contains("GMT") || en.contains("CET")) << en.toStdString();
    QLocale::setDefault(QLocale::system());
    qputenv("LANG", lang);
}

TEST(EditCommands, SortLinesIgnoresCaseAndTrims) {
    EXPECT_EQ(SortLines("b\nA\r\nc"), "A\r\nb\r\nc\r\n");
    // Plain character order would put "C" before "b" and "d2"; ignoring case gives b, C, d2.
    EXPECT_EQ(SortLines("d2\nC\nb"), "b\r\nC\r\nd2\r\n");
    // Sorting keeps the blank and tab behind "Alpha". TrimRight takes white space from the end of
    // the whole text, here the last CR LF, and leaves the inner line as it is.
    EXPECT_EQ(TrimRight(SortLines("zeta\r\nAlpha \t\r\n")), "Alpha \t\r\nzeta");
    // An empty line in the middle counts as a line, but the break at the end of the text does not
    // open another one.
    EXPECT_EQ(SplitLines("a\r\n\r\nb\r\n"), (QStringList{"a", "", "b"}));
}

// The marker depends on the highlighter number and on whether the text was selected: 8 gives "(* x
// *)" for a selection and "// x" without one. Line markers go before each line, as 1 and 9 show,
// while block markers enclose the whole text once, as 14 does. Line breaks keep their style, and
// the unlisted number 99 falls back to "// ".
TEST(EditCommands, CommentTable) {
    struct Row {
        int hl;
        bool selection;
        const char* in;
        const char* out;
    } rows[] = {
        {0, false, "x", "// x"},
        {1, true, "a\r\nb\r\nc", "; a\r\n; b\r\n; c"},
        {1, false, "a", "; a"},
        {2, true, "x", "/* x */"},
        {2, false, "x", "// x"},
        {3, false, "x", "/* x */"},
        {4, false, "x", "<!-- x -->"},
        {14, true, "a\r\nb", "<!-- a\r\nb -->"},
        {5, true, "k=v\r\nl=w", "; k=v\r\n; l=w"},
        {8, true, "x", "(* x *)"},
        {8, false, "x", "// x"},
        {9, true, "a\nb", "# a\n# b"},
        {13, true, "x", "/* x */"},
        {13, false, "x", "# x"},
        {99, false, "x", "// x"},
    };
    for (const Row& r : rows)
        EXPECT_EQ(CommentText(r.hl, r.in, r.selection), QString::fromUtf8(r.out)) << r.hl << " " << r.in;
}

TEST(EditCommands, UncommentTable) {
    struct Row {
        int hl;
        const char* in;
        const char* out; // null: unchanged
    } rows[] = {
        {4, "<!-- x //-->", "x"}, {4, "<!-- x -->", "x"},
        {4, "<!--x-->", "x"},     {0, "  // x", nullptr},
        {0, "// x", "x"},         {1, "; a\r\n; b\r\n; c", "a\r\n; b\r\n; c"}, // only the first line's marker
        {3, "/* x */", "x"},      {3, "/* x", nullptr},
        {8, "{ x }", "x"},        {8, "(*x*)", "x"},
        {13, "# x", "x"},         {2, "// x", "x"},
        {9, "#x", "x"},
    };
    for (const Row& r : rows) {
        // An empty optional means that there was nothing to remove. That differs from an empty
        // string, and the caller can leave the editor untouched.
        const std::optional<QString> got = UncommentText(r.hl, QString::fromUtf8(r.in));
        if (!r.out)
            EXPECT_FALSE(got.has_value()) << r.in;
        else
            EXPECT_EQ(got.value_or(QStringLiteral("<none>")), QString::fromUtf8(r.out)) << r.in;
    }
    // Comment then uncomment gives the text back, for every highlighter.
    for (int hl = 0; hl <= 14; ++hl)
        for (bool sel : {false, true}) {
            const QString text = QStringLiteral("line");
            EXPECT_EQ(UncommentText(hl, CommentText(hl, text, sel)).value_or(QString()), text) << hl << sel;
        }
}

TEST(EditCommands, EntityTableMatchesPythonNames) {
    const QList<TEntityRow>& table = EntityTable();
    ASSERT_EQ(table.size(), 96);
    // The codes go to python in one comma-separated line, so a single process checks the whole
    // table; the script strips the comma left at the end.
    QString codes;
    for (const TEntityRow& r : table) {
        EXPECT_NE(int(r.ch), 173);
        EXPECT_NE(int(r.ch), 182);
        codes += QString::number(r.ch) + QLatin1Char(',');
    }
    bool ok = false;
    // codepoint2name gives the bare name for a code, for instance "not" for 172. The ampersand and
    // the semicolon are added when the names are compared below.
    const QByteArray json =
        run(QStringLiteral("python3"),
            {QStringLiteral("-c"), QStringLiteral("import sys,json,html.entities as h\n"
                                                  "print(json.dumps({c:h.codepoint2name[int(c)] for c in "
                                                  "sys.stdin.read().strip(',').split(',')}))")},
            codes.toLatin1(), &ok);
    if (!ok)
        GTEST_SKIP() << "python3 not available";
    const QJsonObject names = QJsonDocument::fromJson(json).object();
    for (const TEntityRow& r : table)
        EXPECT_EQ(QString::fromLatin1(r.entity),
                  QLatin1Char('&') + names.value(QString::number(r.ch)).toString() + QLatin1Char(';'))
            << int(r.ch);
    EXPECT_EQ(EntityOf(QChar(172)), "&not;"); // the not sign, not the soft hyphen's name
    // A character without an entry in the table gives an empty string, so callers can tell that it
    // stays as it is.
    EXPECT_EQ(EntityOf(QChar('a')), QString());
}

TEST(EditCommands, HexReferencesRoundTripThroughHtmlUnescape) {
    EXPECT_EQ(HexReferences("AB"), "&#x41;&#x42;");
    // One x becomes "&#x78;", six characters, so 80 of them make 480. The break after the
    // eightieth reference then stands at index 480 and brings the size to 482.
    const QString eighty(80, QLatin1Char('x'));
    const QString refs = HexReferences(eighty);
    EXPECT_EQ(refs.size(), 482);
    EXPECT_TRUE(refs.endsWith("\r\n"));
    EXPECT_EQ(refs.indexOf("\r\n"), 480);

    // The text has a CR LF of its own and is longer than 80 characters. The script removes real
    // line breaks before it decodes, so the text's own break can only come back if it was written
    // as references.
    const QString text =
        QString::fromUtf8("Grüße € – Ω\r\n<a href=\"x\">&</a>") + QString(100, QLatin1Char('z'));
    bool ok = false;
    const QByteArray out = run(
        QStringLiteral("python3"),
        {QStringLiteral("-c"), QStringLiteral("import sys,html\n"
                                              "s=sys.stdin.read().replace('\\r\\n','')\n"
                                              "sys.stdout.buffer.write(html.unescape(s).encode('utf-8'))")},
        HexReferences(text).toLatin1(), &ok);
    if (!ok)
        GTEST_SKIP() << "python3 not available";
    EXPECT_EQ(QString::fromUtf8(out), text);
}

TEST(EditCommands, CodePageConversionAgreesWithIconv) {
    // Every character here exists in Windows-1252; one that did not could not make the way through
    // cp1252() and back.
    const QString text = QString::fromUtf8("Grüße, 10 € – «Zitat» ÿ");
    bool ok = false;
    const QByteArray utf8 =
        run(QStringLiteral("iconv"), {"-f", "WINDOWS-1252", "-t", "UTF-8"}, cp1252(text), &ok);
    if (!ok)
        GTEST_SKIP() << "iconv not available";
    // Ansi -> UTF-8 bytes: the converted bytes, shown as code-page characters.
    const QString mojibake = AnsiToUtf8Bytes(text);
    // ü is the byte FC in the code page and C3 BC in UTF-8, so AnsiToUtf8Bytes shows it as "Ã¼".
    // Turning that back into code-page bytes must give exactly what iconv wrote.
    EXPECT_EQ(cp1252(mojibake), utf8);
    // And back, as iconv reads them.
    const QByteArray back =
        run(QStringLiteral("iconv"), {"-f", "UTF-8", "-t", "WINDOWS-1252"}, cp1252(mojibake), &ok);
    // The first call has shown that iconv is there, so a failure now is an error and no reason to
    // skip.
    ASSERT_TRUE(ok);
    EXPECT_EQ(cp1252(Utf8BytesToAnsi(mojibake)), back);
    EXPECT_EQ(Utf8BytesToAnsi(mojibake), text);
}

TEST(EditCommands, InvalidUtf8KeepsItsBytes) {
    // A lone lead byte, a stray continuation byte and an overlong form stay as they were; the valid
    // sequence between them is converted.
    const QByteArray bytes = QByteArray("a\xC3") + " " + QByteArray("\xA4 \xC3\xA4 \xC0\xAF z");
    const QString in = fromCp1252(bytes);
    // The input holds one character for each byte. C3 before a blank, the single A4 and C0 AF come
    // back unchanged, while the pair C3 A4 shrinks to one ä.
    EXPECT_EQ(Utf8BytesToAnsi(in),
              fromCp1252("a\xC3 \xA4 ") + QString::fromUtf8("ä") + fromCp1252(" \xC0\xAF z"));
    // A character the code page lacks is left alone.
    EXPECT_EQ(Utf8BytesToAnsi(QString::fromUtf8("Ω ÃŸ")), QString::fromUtf8("Ω ß"));
}

TEST(EditCommands, BlockIndentTable) {
    EXPECT_EQ(IndentLines("a\r\nb", 3, false), "   a\r\n   b");
    // With tabs the line gets a single tab, whatever the width says.
    EXPECT_EQ(IndentLines("a", 2, true), "\ta");
    // Up to three blanks go from each line: five leave two, a single one goes altogether, and a
    // line without indent stays as it is.
    EXPECT_EQ(UnindentLines("     a\r\n b\r\nc", 3, 8), "  a\r\nb\r\nc");
    // A leading tab is taken off whole; no blanks are put back for the part of its width beyond 2.
    EXPECT_EQ(UnindentLines("\tx", 2, 4), "x");
}

TEST(EditCommands, UndoDropDownMergesRepeatsAndCountsSteps) {
    // Most recent first: two inserts, a deletion, an insert.
    const QList<TUndoListEntry> list = BuildUndoList({0, 0, 4, 0});
    ASSERT_EQ(list.size(), 3);
    EXPECT_EQ(list[0].label, QString::fromUtf8("Einfügen"));
    EXPECT_EQ(list[0].steps, 2);
    EXPECT_EQ(list[1].label, QString::fromUtf8("Löschen"));
    // Choosing an entry undoes everything newer as well, so the steps add up from the top: 2 for
    // the first, 2 + 1 = 3 for the second, 2 + 1 + 1 = 4 for the third.
    EXPECT_EQ(UndoStepsFor(list, 0), 2);
    EXPECT_EQ(UndoStepsFor(list, 1), 3); // the entries up to it, not index + 1
    EXPECT_EQ(UndoStepsFor(list, 2), 4);
    // "crGroupBreak" is left out; its step goes with the entry before it.
    const QList<TUndoListEntry> grouped = BuildUndoList({5, 21, 0});
    ASSERT_EQ(grouped.size(), 2);
    // The first entry covers 5 and 21, two steps, and the second adds one. Without the hidden step
    // the editor would undo one step too few.
    EXPECT_EQ(UndoStepsFor(grouped, 1), 3);
    EXPECT_EQ(UndoCountLabel(false, 1), QString::fromUtf8("Rückgängig 1 Aktion"));
    EXPECT_EQ(UndoCountLabel(true, 3), QString::fromUtf8("Wiederherstellen 3 Aktionen"));
}

// Words are runs of letters and digits: "ab12 cd-ef  9" has ab12, cd, ef and 9. Its 13 characters
// include the three blanks and the hyphen. In "Größe 3,5 m²" the comma splits a word, and ² is not
// counted as a digit.
TEST(EditCommands, CountLineStatsTable) {
    struct Row {
        const char* line;
        qint64 words, chars, spaces, digits;
    } rows[] = {
        {"ab12 cd-ef  9", 4, 13, 3, 3}, {"", 0, 0, 0, 0},  {"   ", 0, 3, 3, 0},
        {"Größe 3,5 m²", 4, 12, 2, 2},  {"x", 1, 1, 0, 0},
    };
    for (const Row& r : rows) {
        TWordStats s;
        CountLineStats(QString::fromUtf8(r.line), s);
        EXPECT_EQ(s.words, r.words) << r.line;
        EXPECT_EQ(s.chars, r.chars) << r.line;
        EXPECT_EQ(s.spaces, r.spaces) << r.line;
        EXPECT_EQ(s.digits, r.digits) << r.line;
    }
}

TEST(EditCommands, CountUtf8LineStatsAgreesWithDecodedCount) {
    // Valid UTF-8 of one to four bytes a character: the same counts as the decoded line.
    const char* const valid[] = {
        "ab12 cd-ef  9",
        "",
        "   ",
        "Gr\xC3\xB6\xC3\x9F"
        "e 3,5 m\xC2\xB2",
        "x",
        "\t\xC2\xA0"
        "a\xE2\x80\x83"
        "b",
        "\xD9\xA3\xD9\xA4 \xE0\xA5\xA8",
        "a\xF0\x9F\x98\x80"
        "b \xF0\x9D\x90\x80"
        "c",
        "\xE2\x82\xAC"
        "19,99",
    };
    // The counts from the raw bytes are held against those of the decoded line, so letters, blanks
    // and digits outside ASCII and characters of four bytes have to be classed alike in both
    // functions.
    for (const char* line : valid) {
        TWordStats decoded, direct;
        decoded.words = direct.words = 5; // counts add to what is there
        CountLineStats(QString::fromUtf8(line), decoded);
        ASSERT_TRUE(CountUtf8LineStats(QByteArrayView(line), direct)) << line;
        EXPECT_EQ(direct.words, decoded.words) << line;
        EXPECT_EQ(direct.chars, decoded.chars) << line;
        EXPECT_EQ(direct.spaces, decoded.spaces) << line;
        EXPECT_EQ(direct.digits, decoded.digits) << line;
    }
    // No valid UTF-8 (a lone byte of Windows-1252, a cut sequence, overlong forms, a surrogate,
    // beyond U+10FFFF): refused, the counts untouched.
    const char* const invalid[] = {"M\xFCller",
                                   "ab\xC3",
                                   "\xC0\xAF",
                                   "\xE0\x80\xAF",
                                   "\xED\xA0\x80",
                                   "\xF4\x90\x80\x80",
                                   "\x80"
                                   "abc"};
    for (const char* line : invalid) {
        TWordStats s;
        // "ab" stands before the cut sequence in the second row, so counts gathered up to the bad
        // byte must not reach the caller's object.
        EXPECT_FALSE(CountUtf8LineStats(QByteArrayView(line), s)) << line;
        EXPECT_EQ(s.words + s.chars + s.spaces + s.digits, 0) << line;
    }
}

TEST(EditCommands, WordCountAgreesWithWcOnPlainText) {
    // Words of letters and digits separated by blanks, tabs and line breaks: both rules agree.
    QRandomGenerator rng(42);
    // The fixed seed gives the same 5000 words in each run. Words have one to nine characters, and
    // about one separator in ten is a double blank, which must not count as an empty word.
    QString text;
    for (int i = 0; i < 5000; ++i) {
        const int len = 1 + rng.bounded(9);
        for (int k = 0; k < len; ++k)
            text += QChar(rng.bounded(3) == 0 ? '0' + rng.bounded(10) : 'a' + rng.bounded(26));
        const int sep = rng.bounded(10);
        text += sep == 0   ? QStringLiteral("\n")
                : sep == 1 ? QStringLiteral("\t")
                : sep == 2 ? QStringLiteral("  ")
                           : QStringLiteral(" ");
    }
    // CountLineStats adds to what it is given, so one object collects the sum over the lines.
    TWordStats s;
    for (const QString& line : SplitLines(text))
        CountLineStats(line, s);
    bool ok = false;
    const QByteArray wc = run(QStringLiteral("wc"), {"-w"}, text.toUtf8(), &ok);
    ASSERT_TRUE(ok);
    EXPECT_EQ(s.words, wc.trimmed().toLongLong());
    // Where they differ: our rule starts a word after any character that is no letter or digit, so
    // "cd-ef" is two words; wc counts runs between white space, one.
    TWordStats hyphen;
    CountLineStats(QStringLiteral("cd-ef"), hyphen);
    const QByteArray wcHyphen = run(QStringLiteral("wc"), {"-w"}, "cd-ef", &ok);
    EXPECT_EQ(hyphen.words, 2);
    EXPECT_EQ(wcHyphen.trimmed().toLongLong(), 1);
}

TEST(EditCommands, HashColourWord) {
    EXPECT_TRUE(IsHashColourWord("#FFCC00"));
    EXPECT_TRUE(IsHashColourWord("#ffcc0a"));
    EXPECT_FALSE(IsHashColourWord("#FFCC0"));
    EXPECT_FALSE(IsHashColourWord("#GGCC00"));
    // Seven characters, as many as in "#FFCC00", so it is the missing # and not the length that
    // decides.
    EXPECT_FALSE(IsHashColourWord("FFCC000"));
}
