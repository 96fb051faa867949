/*
 * These cases pin down how TColor values turn into names, hex and decimal text and QColor objects,
 * and back again. Most of them send a value out and read it in again, then compare values rather
 * than texts, because several names may share a value and one value has several spellings. System
 * colours are the special case: they are symbolic values with the top bit set, and only the
 * conversions to QColor and RGB look them up in the application's palette.
 */
#include "QtPrinters.h"
#include "qfUnits/qfColor.h"

#include <QGuiApplication>
#include <QPalette>
#include <gtest/gtest.h>

TEST(Color, NamesRoundTrip) {
    for (const QString& name : ColorIdentNames()) {
        TColor c = 0;
        // The lower-case name must be found too, so the lookup ignores case.
        ASSERT_TRUE(IdentToColor(name.toLower(), c)) << name.toStdString();
        TColor back = 0;
        ASSERT_TRUE(StringToColor(ColorToString(c), back));
        EXPECT_EQ(back, c) << name.toStdString();
    }
    EXPECT_EQ(ColorToString(clBtnFace), "clBtnFace");
    EXPECT_EQ(ColorToString(clGray), "clGray"); // the first name of a value wins
    EXPECT_EQ(ColorToString(clRed), "clRed");
    EXPECT_EQ(ColorToString(0x00123456), "$00123456");
    EXPECT_EQ(ColorToString(static_cast<TColor>(0xFF0000FFu)), "$FF0000FF"); // no such system colour
    EXPECT_EQ(ColorToString(clNone), "clNone");
}

TEST(Color, StoredFormsRoundTrip) {
    const struct {
        const char* text;
        bool ok;
        TColor value;
    } texts[] = {{"clRed", true, clRed},
                 {"CLBTNFACE", true, clBtnFace},
                 {"$00123456", true, 0x123456},
                 {"$FF00000F", true, clBtnFace},
                 {"0x10", true, 0x10},
                 {"-16777201", true, clBtnFace},
                 {"255", true, 255},
                 {" 12 ", true, 12},
                 {"clNoSuch", false, 0},
                 {"", false, 0},
                 {"$", false, 0},
                 {"$100000000", false, 0},
                 {"2147483648", false, 0},
                 {"12abc", false, 0},
                 {"-2147483648", true, INT32_MIN}};
    for (const auto& t : texts) {
        // The odd start value shows that a failed parse leaves the output untouched.
        TColor c = 4711;
        EXPECT_EQ(StringToColor(t.text, c), t.ok) << t.text;
        EXPECT_EQ(c, t.ok ? t.value : 4711) << t.text;
    }
    EXPECT_EQ(StringToColorDef("nonsense", clLime), clLime);

    for (TColor c :
         {clBlack, clWhite, clBtnFace, clNone, clDefault, static_cast<TColor>(0x80000001u), INT32_MAX}) {
        TColor back = 1;
        ASSERT_TRUE(IntTextToColor(ColorToIntText(c), back));
        EXPECT_EQ(back, c);
        // Reset, so the second parse cannot pass on the result of the first.
        back = 1;
        ASSERT_TRUE(Int64TextToColor(ColorToInt64Text(c), back));
        EXPECT_EQ(back, c);
    }
    EXPECT_EQ(ColorToIntText(clBtnFace), "-16777201");
    EXPECT_EQ(ColorToInt64Text(clBtnFace), "-16777201");
    TColor c = 0;
    ASSERT_TRUE(Int64TextToColor("4278190095", c)); // the unsigned reading of clBtnFace
    EXPECT_EQ(c, clBtnFace);
    // 4278190095 is 0xFF00000F, above INT32_MAX. Only the 64-bit form wraps it to -16777201; the
    // 32-bit form refuses it.
    EXPECT_FALSE(IntTextToColor("4278190095", c));
    EXPECT_FALSE(Int64TextToColor("99999999999999999999", c));
}

TEST(Color, QColorConversions) {
    // Red sits in the lowest byte: 0x00332211 is red 0x11, green 0x22, blue 0x33.
    EXPECT_EQ(ColorToQColor(0x00332211), QColor(0x11, 0x22, 0x33));
    EXPECT_EQ(QColorToColor(QColor(0x11, 0x22, 0x33, 0x40)), 0x00332211);
    EXPECT_EQ(QColorToColor(QColor()), clNone);
    EXPECT_FALSE(ColorToQColor(clDefault).isValid());
    EXPECT_EQ(ColorToQColor(clNone).alpha(), 0);
    // System colours follow the application's palette.
    EXPECT_EQ(ColorToQColor(clBtnFace),
              QGuiApplication::palette().color(QPalette::Active, QPalette::Button).toRgb());
    EXPECT_EQ(ColorToQColor(clHighlight),
              QGuiApplication::palette().color(QPalette::Active, QPalette::Highlight).toRgb());
    // A system colour is negative as a signed number; once resolved to plain RGB its top byte is
    // clear.
    EXPECT_GE(ColorToRGB(clBtnFace), 0);
    EXPECT_EQ(ColorToRGB(clRed), clRed);
    EXPECT_EQ(GetRValue(clRed), 255);
    EXPECT_EQ(GetBValue(clBlue), 255);
}
