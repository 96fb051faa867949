#include "TestFiles.h"
#include "tools/uColorField.h"

TEST(ColorField, ReadingRules) {
    struct Case {
        const char* text;
        bool read;
        QRgb rgb;
    } const cases[] = {
        {"1e90ff", true, 0x1E90FF},  // six digits without "#"
        {"#1E90FF", true, 0x1E90FF}, // seven with "#"
        {"#1e90f", false, 0},        // six with "#": neither hex nor a name
        {"1E90FF0", false, 0},       // seven without "#": nothing
        {"fuchsia", false, 0},       // ... also when it is a colour name
        {"red", true, 0xFF0000},     // other lengths: names
        {"silver", true, 0xC0C0C0},  // six letters that are no hex value: a name
        {"Navy", true, 0x000080},    // names without regard to case
        {"#GGGGGG", false, 0},       {"12345", false, 0},  {"", false, 0},
        {"clRed", true, 0xFF0000}, // the program's colour identifiers
        {"clBtnFace", true, 0},    // a system colour (its value depends on the palette)
        {"re d", false, 0},          {"+1e90f", false, 0}, // no sign in hex values
    };
    for (const Case& c : cases) {
        QColor colour(1, 2, 3);
        EXPECT_EQ(ReadColorField(c.text, colour), c.read) << c.text;
        if (c.read && c.rgb) {
            EXPECT_EQ(colour.rgb() & 0xFFFFFF, c.rgb) << c.text;
        } else if (!c.read) {
            EXPECT_EQ(colour, QColor(1, 2, 3)) << c.text << " leaves the colour alone";
        }
    }
    EXPECT_EQ(ColorFieldText(QColor(0x1E, 0x90, 0xFF)), "#1E90FF");
    EXPECT_EQ(ColorFieldText(QColor(0, 0, 0)), "#000000");
}
