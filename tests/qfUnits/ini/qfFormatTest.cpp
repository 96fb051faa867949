/*
 * Checks qfFormat, which fills printf-like placeholders from typed arguments, by comparing its
 * result with the exact expected text. The first table holds templates that fit their arguments;
 * the second holds broken or mismatched ones, where the placeholder has to stay in the text as
 * written. The last test covers the ways arguments can be passed: directly, as a QVariantList or
 * not at all.
 */
#include "qfUnits/qfFormat.h"
#include "QtPrinters.h"

#include <QLocale>
#include <gtest/gtest.h>

#include <climits>

namespace {

// A template, its arguments and the text they give (UTF-8).
struct Case {
    // Plain UTF-8 bytes; the tests turn them into QString before comparing.
    const char* templ;
    TFormatArgs args;
    const char* expected;
};

} // namespace

TEST(qfFormat, FillsPlaceholdersLikeFormat) {
    // Precision applies before width: -7 with "%5.3d" becomes "-007" and is then padded to "
    // -007". The argument's type sets the size for %u and %x, so -1 gives 8 hex digits as int and
    // 16 as qint64. An explicit index also moves the position: after "%0:s" a plain "%s" takes
    // argument 1. A '*' takes the width from the arguments, ahead of the value.
    const Case cases[] = {
        {"Datei %s nicht gefunden", {QString("a.txt")}, "Datei a.txt nicht gefunden"},
        {"%d von %d", {3, 10}, "3 von 10"},
        {"%5d|%-5d|%.3d|%5.3d", {42, 42, 7, -7}, "   42|42   |007| -007"},
        {"%u", {-1}, "4294967295"},
        {"%u", {qint64(-1)}, "18446744073709551615"},
        {"%x %X", {255, 255}, "FF FF"},
        {"%.8x", {0xBEEF}, "0000BEEF"},
        {"%.8x", {-1}, "FFFFFFFF"},
        {"%x", {qint64(-1)}, "FFFFFFFFFFFFFFFF"},
        {"%d", {LLONG_MIN}, "-9223372036854775808"},
        {"%d", {ULLONG_MAX}, "18446744073709551615"},
        {"[%6s][%-6s][%.2s][%-6.2s]",
         {QString("abc"), QString("abc"), QString("abc"), QString("abc")},
         "[   abc][abc   ][ab][ab    ]"},
        {"%%d ist %d%%", {5}, "%d ist 5%"},
        {"%1:s %0:s %s", {QString("a"), QString("b")}, "b a b"},
        {"%*d|%-*d", {4, 1, 3, 2}, "   1|2  "},
        {"%S %D", {QString("x"), 1}, "x 1"},
        {"%s %s", {7, qint64(-8)}, "7 -8"},
        {"%.2f|%8.3f|%f", {3.14159, 2.5, 1}, "3.14|   2.500|1.00"},
        {"%e", {1234.5}, "1.23450000000000E+003"},
        {"%g", {0.5}, "0.5"},
    };
    // Fixes '.' as the decimal separator for the float rows, whatever the machine's settings.
    QLocale::setDefault(QLocale::c());
    for (const Case& c : cases)
        EXPECT_EQ(qfFormat(c.templ, c.args), QString::fromUtf8(c.expected)) << c.templ;
}

// Templates come from language files; whatever they hold, the result is defined and never crashes.
TEST(qfFormat, HostileTemplatesStayVisible) {
    // A known type letter with an unsuitable argument still uses that argument up: "%d und %s"
    // with "Text" and "B" gives "%d und B". An unknown letter uses none, so in "a%nb%s" the first
    // argument goes to %s.
    const Case cases[] = {
        {"%s%s%s", {QString("A")}, "A%s%s"},
        {"%s", {}, "%s"},
        {"%n", {QString("A")}, "%n"},
        {"a%nb%s", {QString("A")}, "a%nbA"},
        {"100%", {}, "100%"},
        {"%", {1}, "%"},
        {"%-", {1}, "%-"},
        {"%5", {1}, "%5"},
        {"%.", {1}, "%."},
        {"% d", {1}, "% d"},
        {"%p %m", {1, 2}, "%p %m"},
        {"%99999999d", {1}, "%99999999d"},
        {"%99999999999999999999d|%s", {1, QString("next")}, "%99999999999999999999d|next"},
        {"%.99999s", {QString("x")}, "%.99999s"},
        {"%*d", {100000, 5}, "%*d"},
        {"%*d", {QString("w"), 5}, "%*d"},
        {"%-5s|", {QString("ab")}, "ab   |"},
        {"%d und %s", {QString("Text"), QString("B")}, "%d und B"},
        {"%x", {1.5}, "%x"},
        {"%f", {QString("1.5")}, "%f"},
        {"%5:s", {QString("a")}, "%5:s"},
        {"%99999999999:s", {QString("a")}, "%99999999999:s"},
        {"%s", {QString("%s%d%n%%")}, "%s%d%n%%"}, // inserted text is never a template again
        {"%s-%s", {QString("%s"), QString("x")}, "%s-x"},
        {"\xc3\xa4%\xc3\xa4", {1}, "\xc3\xa4%\xc3\xa4"},
        {"%\xd9\xa3:s", {QString("a")}, "%\xd9\xa3:s"}, // a non-ASCII digit is no index
    };
    for (const Case& c : cases)
        EXPECT_EQ(qfFormat(QString::fromUtf8(c.templ), c.args), QString::fromUtf8(c.expected)) << c.templ;

    // The widest honoured width still works; one more is left as written.
    EXPECT_EQ(qfFormat(QString("%%1d").arg(qfFormatMaxWidth), 1).size(), qfFormatMaxWidth);
    // QString::arg replaces just the "%1" in "%%1d" and leaves the first '%', so the template
    // becomes '%', the width and 'd'.
    EXPECT_EQ(qfFormat(QString("%%1d").arg(qfFormatMaxWidth + 1), 1),
              QString("%%1d").arg(qfFormatMaxWidth + 1));
}

TEST(qfFormat, ArgumentForms) {
    EXPECT_EQ(qfFormat("%s=%d (%u) %s", "key", 5, 7u, QChar('c')), "key=5 (7) c");
    // A QVariantList stands for the whole argument list and is not taken as one argument; each
    // entry is formatted by the type it holds.
    EXPECT_EQ(qfFormat("%d|%s|%x", QVariantList{QVariant(12), QVariant("t"), QVariant(qulonglong(255))}),
              "12|t|FF");
    EXPECT_EQ(qfFormat("nur Text"), "nur Text");
    // A bool counts as an integer for %d.
    EXPECT_EQ(qfFormat("%d", true), "1");
}
