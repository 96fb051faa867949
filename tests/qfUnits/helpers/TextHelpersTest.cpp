/*
 * These cases fix the exact output of the text helpers: number and size formatting, counting,
 * replacing and cutting of text, HTML colours, character classes of the Windows-1252 code page,
 * and a stopwatch. Most are tables of input and expected result, with the edge cases (empty text,
 * missing delimiters, overflow) next to the ordinary ones. Number texts depend on the process-wide
 * default locale, which a small scope object switches to German for the one test that needs it.
 */
#include "QtPrinters.h"
#include "qfUnits/qfSomeFunctions.h"

#include <QLocale>
#include <gtest/gtest.h>

namespace {
// Number texts use the locale's separators; the program's users mostly run German.
struct GermanLocale {
    GermanLocale() { QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany)); }
    // The C locale is set on leaving, whatever the default was before.
    ~GermanLocale() { QLocale::setDefault(QLocale::c()); }
};
} // namespace

TEST(TextHelpers, SizeAndNumberTexts) {
    GermanLocale de;
    // A unit changes only above 1024, not at it: 1024 stays in bytes, while 1025 / 1024 = 1.00098
    // shows as "1,00 KB". The same holds at each further step, so 1048576 is still "1024,00 KB".
    const struct {
        std::uint64_t size;
        const char* text;
    } sizes[] = {{0, "0 Byte"},
                 {1024, "1024 Byte"},
                 {1025, "1,00 KB"},
                 {1536, "1,50 KB"},
                 {1048576, "1024,00 KB"},
                 {1048577, "1,00 MB"},
                 {1073741824, "1024,00 MB"},
                 {5ull << 30, "5,00 GB"},
                 {1ull << 40, "1024,00 GB"}};
    for (const auto& s : sizes)
        EXPECT_EQ(FormatByteSize(s.size), QString(s.text)) << s.size;

    EXPECT_EQ(FormatThousands(0), "0");
    EXPECT_EQ(FormatThousands(999), "999");
    EXPECT_EQ(FormatThousands(1234567), "1.234.567");
    EXPECT_EQ(FormatThousands(18446744073709551615ull), "18.446.744.073.709.551.615");

    // 0.125 is exact in binary and thus a true tie; rounding half to even would give "0,12".
    // Likewise 2.5 below would become "2".
    EXPECT_EQ(FormatFloat("0.00", 0.125L), "0,13"); // halves away from zero
    EXPECT_EQ(FormatFloat("0.00", -0.125L), "-0,13");
    EXPECT_EQ(FormatFloat("0", 2.5L), "3");
    EXPECT_EQ(FormatFloat("0.000", 1.0005L), "1,001");
    // 3725.5 is 3600 + 2 * 60 + 5.5. Hours and minutes that are zero are left out, but the seconds
    // are shown even at zero.
    EXPECT_EQ(FormatDuration("0.000", 3725.5L), "1 Std. 2 Min. 5,500 Sek.");
    EXPECT_EQ(FormatDuration("0.000", 59.6L), "59,600 Sek.");
    EXPECT_EQ(FormatDuration("0.000", 7200L), "2 Std. 0,000 Sek.");
}

TEST(TextHelpers, DigitsAndNumberChars) {
    // All digits are joined and everything else is dropped, so the decimal comma does not end the
    // number and a minus sign is lost.
    EXPECT_EQ(DigitsToInt64("1.234,5 kB"), 12345);
    EXPECT_EQ(DigitsToInt64("abc"), 0);
    EXPECT_EQ(DigitsToInt64(""), 0);
    EXPECT_EQ(DigitsToInt64("-9223372036854775807"), 9223372036854775807LL);
    // One more than the largest signed 64-bit value. Overflow yields 0, the same answer as for
    // text without digits.
    EXPECT_EQ(DigitsToInt64("9223372036854775808"), 0); // does not fit
    EXPECT_EQ(DigitsToInt64("99999999999999999999999"), 0);
    EXPECT_EQ(FilterNumberChars("Preis: -1.234,50 EUR"), "-1.234,50");
    EXPECT_EQ(Spaces(3), "   ");
    EXPECT_EQ(Spaces(-1), "");
    EXPECT_EQ(RepeatChar('=', 4), "====");
}

TEST(TextHelpers, CountingAndReplacing) {
    // "aa" starts at positions 0 and 1 of "aaa". This count includes overlapping hits; the fast
    // one continues behind each hit and finds one.
    EXPECT_EQ(CountSubStr("aa", "aaa"), 2);
    EXPECT_EQ(FastCountSubStr("aa", "aaa"), 1);
    EXPECT_EQ(CountSubStr("", "aaa"), 0);
    EXPECT_EQ(FastCountSubStr("", "aaa"), 0);
    EXPECT_EQ(FastCountSubStr("abcd", "abc"), 0);
    // The text ends in an incomplete "<br", which must neither count nor lead to reading past the
    // end.
    EXPECT_EQ(FastCountSubStr("<br>", "a<br>b<br><br"), 2);

    const struct {
        const char* text;
        const char* pat;
        const char* rep;
        bool all, ignoreCase;
        const char* out;
    } cases[] = {
        {"aaa", "aa", "X", true, false, "Xa"},
        {"a.b.c", ".", "<dot>", true, false, "a<dot>b<dot>c"},
        {"a.b.c", ".", "<dot>", false, false, "a<dot>b.c"},
        {"Hello HELLO hello", "hello", "bye", true, true, "bye bye bye"},
        {"Hello HELLO hello", "hello", "bye", true, false, "Hello HELLO bye"},
        {"", "x", "y", true, false, ""},
        {"abc", "", "y", true, false, "abc"},
        {"abab", "ab", "", true, false, ""},
        {"xyz", "yz!", "q", true, true, "xyz"},
    };
    // Replacing runs from left to right and goes on behind each hit, so "aaa" gives "Xa". An empty
    // pattern changes nothing, and "yz!" would run past the end of "xyz", so it does not match.
    for (const auto& c : cases)
        EXPECT_EQ(FastReplace(c.text, c.pat, c.rep, c.all, c.ignoreCase), QString(c.out))
            << c.text << "/" << c.pat;
    // Umlauts are not ASCII letters: they must match exactly even when case is ignored.
    EXPECT_EQ(FastReplace(QString::fromUtf8("Ärger ärger"), QString::fromUtf8("ärger"), "x", true, true),
              QString::fromUtf8("Ärger x"));

    EXPECT_TRUE(SameChars("abc", "ABX", 2, true));
    // The count exceeds both texts. Ignoring case, they are equal if they also end together; the
    // exact comparison below returns false for the same situation, even with identical texts.
    EXPECT_TRUE(SameChars("ab", "AB", 5, true));
    EXPECT_FALSE(SameChars("ab", "ABC", 5, true));
    EXPECT_FALSE(SameChars("ab", "ab", 5, false));
    EXPECT_TRUE(SameChars("abc", "abd", 2, false));
}

TEST(TextHelpers, TokensAndDelimiters) {
    const struct {
        const char* text;
        unsigned index;
        const char* field;
    } tokens[] = {{"a;b;c", 1, "a"}, {"a;b;c", 3, "c"}, {"a;b;c", 4, ""}, {"a;;c", 2, ""}, {"a;;c", 3, "c"},
                  {"a;b;", 3, ""},   {"abc", 1, "abc"}, {"abc", 2, ""},   {"", 1, ""},     {"a;b", 0, ""}};
    // Fields count from 1. An index of 0 or past the last field gives an empty text, which cannot
    // be told from a field that is really empty.
    for (const auto& t : tokens)
        EXPECT_EQ(GetToken(t.text, ";", t.index), QString(t.field)) << t.text << " #" << t.index;

    const struct {
        const char* text;
        const char* s;
        const char* e;
        const char* between;
    } betweens[] = {{"x<b>bold</b>y", "<b>", "</b>", "bold"},
                    {"no start", "<b>", "</b>", "no start"},
                    {"a<b>rest", "<b>", "", "rest"},
                    {"a<b>rest", "<b>", "</b>", ""},
                    {"]x[in]y", "[", "]", "in"},
                    {"[]", "[", "]", ""}};
    // Without the start mark the whole text comes back, without the end mark nothing, and an empty
    // end mark means up to the end. The end is searched only behind the start, so the leading "]"
    // in "]x[in]y" is skipped.
    for (const auto& b : betweens)
        EXPECT_EQ(GetTextBetween(b.text, b.s, b.e), QString(b.between)) << b.text;

    // Only the first delimited part goes. If its end is missing, everything from the start mark on
    // is removed.
    EXPECT_EQ(RemoveDelimitedText("a/*c*/b/*d*/e", "/*", "*/"), "ab/*d*/e");
    EXPECT_EQ(RemoveDelimitedText("a/*c", "/*", "*/"), "a");
    EXPECT_EQ(RemoveDelimitedText("a//c", "//", ""), "a");
    EXPECT_EQ(RemoveDelimitedText("abc", "/*", "*/"), "abc");
    EXPECT_EQ(StripCommentsAndTags("color: red; /* note */\r\n\tfont: x; // tail"), "color: red; font: x; ");
    // Only the leading tag is removed; the closing one stays.
    EXPECT_EQ(StripCommentsAndTags("<p>text</p>"), "text</p>");
    EXPECT_EQ(RemoveSpacesAndBraces("a { b: c; }"), "ab:c;");
}

TEST(TextHelpers, HtmlColours) {
    EXPECT_EQ(ColorToHtml(clRed, true), "#FF0000");
    EXPECT_EQ(ColorToHtml(RGBToColor(0x12, 0xAB, 0x0F), false), "12AB0F");
    EXPECT_EQ(HtmlToColor("white", clBlack), clWhite);
    EXPECT_EQ(HtmlToColor("BtnFace", clBlack), clBtnFace);
    EXPECT_EQ(HtmlToColor("#12ab0f;", clBlack), RGBToColor(0x12, 0xAB, 0x0F));
    // Short forms are filled with zeros on the right, giving ABC000, not doubled digit by digit as
    // in CSS.
    EXPECT_EQ(HtmlToColor("#abc", clBlack), RGBToColor(0xAB, 0xC0, 0x00));
    EXPECT_EQ(HtmlToColor("#zz0000", clAqua), clAqua);
    // A general number parser would accept the plus sign; here each of the characters must be a
    // hex digit, or the default is returned.
    EXPECT_EQ(HtmlToColor("#+10000", clAqua), clAqua);
    // Colour names count only without the "#".
    EXPECT_EQ(HtmlToColor("#white", clAqua), clAqua);
    EXPECT_TRUE(IsHtmlColor("#a0B1c2"));
    EXPECT_TRUE(IsHtmlColor("a0B1c2"));
    EXPECT_FALSE(IsHtmlColor("#a0B1c"));
    EXPECT_FALSE(IsHtmlColor("##a0B1c2"));
    EXPECT_FALSE(IsHtmlColor("#a0B1cg"));
}

TEST(CharTables, ClassesAndCaseOfCodePage) {
    for (char c : {'-', '=', '&', 'a', '0'})
        EXPECT_FALSE(IsWordBreakChar(c)) << c;
    // 171 and 187 are the angle quotation marks of the code page.
    for (int b : std::initializer_list<int>{9,   10,  13,  ' ', '!', '"', '\'', '(', ')', ',', '.', '/',
                                            ':', ';', '<', '>', '?', '[', '\\', ']', '{', '}', 171, 187})
        EXPECT_TRUE(IsWordBreakChar(static_cast<char>(b))) << b;

    auto ch = [](int b) { return static_cast<char>(b); };
    // Case pairs are not all 0x20 apart: 0xFF pairs with 0x9F, and 0x9A with 0x8A. Sharp s (0xDF)
    // and the micro sign (0xB5) have no capital in the code page and stay as they are.
    const struct {
        int byte, upper, lower;
    } cases[] = {{'a', 'A', 'a'},    {'Z', 'Z', 'z'},    {0xE4, 0xC4, 0xE4}, {0xC4, 0xC4, 0xE4},
                 {0xFF, 0x9F, 0xFF}, {0x9A, 0x8A, 0x9A}, {0x9C, 0x8C, 0x9C}, {0xDF, 0xDF, 0xDF},
                 {0xB5, 0xB5, 0xB5}, {'1', '1', '1'},    {0x80, 0x80, 0x80}};
    for (const auto& c : cases) {
        // Where char is signed, 0xC4 is -60 and would not equal 196, hence the cast.
        EXPECT_EQ(static_cast<unsigned char>(ToUpperChar(ch(c.byte))), c.upper) << c.byte;
        EXPECT_EQ(static_cast<unsigned char>(ToLowerChar(ch(c.byte))), c.lower) << c.byte;
    }
    EXPECT_EQ(static_cast<unsigned char>(SwapCaseChar(ch(0xE4))), 0xC4);
    EXPECT_EQ(static_cast<unsigned char>(SwapCaseChar(ch(0xC4))), 0xE4);
    EXPECT_EQ(SwapCaseChar('1'), '1');

    EXPECT_TRUE(IsUpperChar(ch(0xC4)));
    // Sharp s counts as lower case although it has no upper form, so the class cannot be derived
    // from whether the case conversion changes the byte.
    EXPECT_TRUE(IsLowerChar(ch(0xDF)));
    EXPECT_TRUE(IsLetterChar(ch(0xDF)));
    EXPECT_TRUE(IsLetterChar(ch(0x8A)));
    EXPECT_FALSE(IsLetterChar(ch(0x80)));
    EXPECT_TRUE(IsDigitChar('7'));
    EXPECT_FALSE(IsDigitChar(ch(0xB2))); // superscript two is no digit
    EXPECT_TRUE(IsSpaceChar('\t'));
    // 0xA0 is the no-break space.
    EXPECT_TRUE(IsSpaceChar(ch(0xA0)));
    EXPECT_TRUE(IsLetterOrDigitChar('x'));
    EXPECT_FALSE(IsLetterOrDigitChar('_'));

    // The QChar forms agree with the byte forms and leave characters outside the code page alone.
    EXPECT_EQ(ToUpperChar(QChar(0x0161)), QChar(0x0160)); // š -> Š (bytes 0x9A -> 0x8A)
    EXPECT_EQ(ToUpperChar(QChar(0x03B1)), QChar(0x03B1)); // Greek alpha is not in the code page
    EXPECT_FALSE(IsLetterChar(QChar(0x03B1)));
    EXPECT_TRUE(IsWordBreakChar(QChar(0x00AB)));
    EXPECT_EQ(CodePageByteOf(QChar(0x20AC)), 0x80);
    // Byte 0x80 stands for the euro sign, so the control character U+0080 has no byte of its own,
    // which -1 reports.
    EXPECT_EQ(CodePageByteOf(QChar(0x0080)), -1);
}

TEST(PerformanceTimer, StopWithoutStartAndElapsed) {
    TPerformanceTimer t;
    // -1 means the timer was not running; a measured time is never negative.
    EXPECT_EQ(t.Stop(), -1);
    t.Start();
    EXPECT_TRUE(t.Running());
    const long double s = t.Stop();
    EXPECT_GE(s, 0);
    // The upper limit is generous, so a busy machine does not fail the test.
    EXPECT_LT(s, 5);
    EXPECT_FALSE(t.Running());
    EXPECT_EQ(t.Stop(), -1);
    // Both calls must reach the same shared timer, otherwise the stop would find nothing running.
    PerformanceTimer().Start();
    EXPECT_TRUE(PerformanceTimer().StopAsText("0.000", true).endsWith(" Sek."));
}
