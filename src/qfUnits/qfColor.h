#pragma once
#include <QColor>
#include <QString>
#include <QStringList>
#include <cstdint>

// Colour values as the program stores them: a 32-bit integer laid out 0x00BBGGRR (red in the low
// byte), a system colour as 0xFF000000 | index (negative as a signed value), plus the two special
// values clNone and clDefault. settings.ini, highlighter files and the option pages keep colours in
// exactly this form, so every part of the program passes TColor around and converts to QColor only
// where it paints.
using TColor = std::int32_t;

// Bit that marks a system colour; the low byte is the index into the system colour table.
constexpr std::uint32_t clSystemColor = 0xFF000000u;

constexpr TColor TColorFromUInt(std::uint32_t v) {
    return static_cast<TColor>(v);
}
constexpr TColor RGBToColor(int r, int g, int b) {
    return static_cast<TColor>((static_cast<std::uint32_t>(b & 0xFF) << 16) |
                               (static_cast<std::uint32_t>(g & 0xFF) << 8) |
                               static_cast<std::uint32_t>(r & 0xFF));
}

// Fixed colours.
constexpr TColor clBlack = 0x000000;
constexpr TColor clMaroon = 0x000080;
constexpr TColor clGreen = 0x008000;
constexpr TColor clOlive = 0x008080;
constexpr TColor clNavy = 0x800000;
constexpr TColor clPurple = 0x800080;
constexpr TColor clTeal = 0x808000;
constexpr TColor clGray = 0x808080;
constexpr TColor clSilver = 0xC0C0C0;
constexpr TColor clRed = 0x0000FF;
constexpr TColor clLime = 0x00FF00;
constexpr TColor clYellow = 0x00FFFF;
constexpr TColor clBlue = 0xFF0000;
constexpr TColor clFuchsia = 0xFF00FF;
constexpr TColor clAqua = 0xFFFF00;
constexpr TColor clLtGray = 0xC0C0C0;
constexpr TColor clDkGray = 0x808080;
constexpr TColor clWhite = 0xFFFFFF;
constexpr TColor clMoneyGreen = 0xC0DCC0;
constexpr TColor clSkyBlue = 0xF0CAA6;
constexpr TColor clCream = 0xF0FBFF;
constexpr TColor clMedGray = 0xA4A0A0;

// Special values.
constexpr TColor clNone = 0x1FFFFFFF;
constexpr TColor clDefault = 0x20000000;

// System colours (index in the low byte).
constexpr TColor clScrollBar = TColorFromUInt(clSystemColor | 0);
constexpr TColor clBackground = TColorFromUInt(clSystemColor | 1);
constexpr TColor clActiveCaption = TColorFromUInt(clSystemColor | 2);
constexpr TColor clInactiveCaption = TColorFromUInt(clSystemColor | 3);
constexpr TColor clMenu = TColorFromUInt(clSystemColor | 4);
constexpr TColor clWindow = TColorFromUInt(clSystemColor | 5);
constexpr TColor clWindowFrame = TColorFromUInt(clSystemColor | 6);
constexpr TColor clMenuText = TColorFromUInt(clSystemColor | 7);
constexpr TColor clWindowText = TColorFromUInt(clSystemColor | 8);
constexpr TColor clCaptionText = TColorFromUInt(clSystemColor | 9);
constexpr TColor clActiveBorder = TColorFromUInt(clSystemColor | 10);
constexpr TColor clInactiveBorder = TColorFromUInt(clSystemColor | 11);
constexpr TColor clAppWorkSpace = TColorFromUInt(clSystemColor | 12);
constexpr TColor clHighlight = TColorFromUInt(clSystemColor | 13);
constexpr TColor clHighlightText = TColorFromUInt(clSystemColor | 14);
constexpr TColor clBtnFace = TColorFromUInt(clSystemColor | 15);
constexpr TColor clBtnShadow = TColorFromUInt(clSystemColor | 16);
constexpr TColor clGrayText = TColorFromUInt(clSystemColor | 17);
constexpr TColor clBtnText = TColorFromUInt(clSystemColor | 18);
constexpr TColor clInactiveCaptionText = TColorFromUInt(clSystemColor | 19);
constexpr TColor clBtnHighlight = TColorFromUInt(clSystemColor | 20);
constexpr TColor cl3DDkShadow = TColorFromUInt(clSystemColor | 21);
constexpr TColor cl3DLight = TColorFromUInt(clSystemColor | 22);
constexpr TColor clInfoText = TColorFromUInt(clSystemColor | 23);
constexpr TColor clInfoBk = TColorFromUInt(clSystemColor | 24);
constexpr TColor clHotLight = TColorFromUInt(clSystemColor | 26);
constexpr TColor clGradientActiveCaption = TColorFromUInt(clSystemColor | 27);
constexpr TColor clGradientInactiveCaption = TColorFromUInt(clSystemColor | 28);
constexpr TColor clMenuHighlight = TColorFromUInt(clSystemColor | 29);
constexpr TColor clMenuBar = TColorFromUInt(clSystemColor | 30);

// True for a system colour (negative value).
constexpr bool IsSystemColor(TColor c) {
    return c < 0;
}

// Resolves a system colour to its RGB value (0x00BBGGRR) from the application's palette (a fixed
// classic table when no GUI application runs); other values come back unchanged, clNone and
// clDefault included.
TColor ColorToRGB(TColor color);

// Channels of a colour after ColorToRGB.
int GetRValue(TColor color);
int GetGValue(TColor color);
int GetBValue(TColor color);

// QColor of a colour (system colours resolved). clNone gives a fully transparent QColor; clDefault
// gives an invalid QColor, so the caller picks its own default.
QColor ColorToQColor(TColor color);
// TColor of a QColor (alpha dropped); an invalid QColor gives clNone.
TColor QColorToColor(const QColor& color);

// Colour names: "clRed", "clBtnFace", ... The identifier lookup ignores case, as the class library's.
bool ColorToIdent(TColor color, QString& ident);
bool IdentToColor(const QString& ident, TColor& color);
QStringList ColorIdentNames(); // every name, in the class library's table order

// The colour-text form: the name when one exists, else "$" + eight upper-case hexadecimal digits
// (negative values in two's complement, "$FF00000F").
QString ColorToString(TColor color);
// Reads a name, "$" + hex digits, "0x" + hex digits or a signed decimal integer. Returns false (and
// leaves `color` alone) for anything else or a value outside 32 bits.
bool StringToColor(const QString& text, TColor& color);
// Same, with a default for unreadable text.
TColor StringToColorDef(const QString& text, TColor defaultColor);

// The signed decimal forms (settings keys stored as integers): "-16777201" for clBtnFace.
QString ColorToIntText(TColor color);
bool IntTextToColor(const QString& text, TColor& color);
// The 64-bit form of [Gutter] Color: the same signed value widened; on reading, a value outside
// 32 bits keeps its low 32 bits (what a cast of the stored 64-bit number gives).
QString ColorToInt64Text(TColor color);
bool Int64TextToColor(const QString& text, TColor& color);
