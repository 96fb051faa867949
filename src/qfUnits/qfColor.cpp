/*
 * Converts colours held as one signed integer to and from RGB channels, QColor, identifier names
 * and number text. A non-negative value carries its channels directly, red in the lowest byte,
 * then green, then blue; a negative one carries a system colour index in its low byte, which
 * ColorToRGB resolves through the application palette or a fixed table. The channel getters and
 * ColorToQColor go through that resolution, while the text functions work on the unresolved value,
 * so a system colour stays symbolic when it is written out and read back. The parsing functions
 * return false on bad input and leave their output argument as it was.
 */
#include "qfUnits/qfColor.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QPalette>
#include <array>
#include <limits>
#include <optional>

namespace {

// One row of the table that both lookup directions scan from the top. The name is a plain Latin-1
// literal, converted to QString only when it is handed out.
struct ColorIdent {
    TColor value;
    const char* name;
};

// Order matters: ColorToIdent returns the first name of a value (0x808080 is "clGray").
constexpr ColorIdent kColorIdents[] = {
    {clBlack, "clBlack"},
    {clMaroon, "clMaroon"},
    {clGreen, "clGreen"},
    {clOlive, "clOlive"},
    {clNavy, "clNavy"},
    {clPurple, "clPurple"},
    {clTeal, "clTeal"},
    {clGray, "clGray"},
    {clSilver, "clSilver"},
    {clRed, "clRed"},
    {clLime, "clLime"},
    {clYellow, "clYellow"},
    {clBlue, "clBlue"},
    {clFuchsia, "clFuchsia"},
    {clAqua, "clAqua"},
    {clWhite, "clWhite"},
    {clMoneyGreen, "clMoneyGreen"},
    {clSkyBlue, "clSkyBlue"},
    {clCream, "clCream"},
    {clMedGray, "clMedGray"},
    {clActiveBorder, "clActiveBorder"},
    {clActiveCaption, "clActiveCaption"},
    {clAppWorkSpace, "clAppWorkSpace"},
    {clBackground, "clBackground"},
    {clBtnFace, "clBtnFace"},
    {clBtnHighlight, "clBtnHighlight"},
    {clBtnShadow, "clBtnShadow"},
    {clBtnText, "clBtnText"},
    {clCaptionText, "clCaptionText"},
    {clDefault, "clDefault"},
    {clGradientActiveCaption, "clGradientActiveCaption"},
    {clGradientInactiveCaption, "clGradientInactiveCaption"},
    {clGrayText, "clGrayText"},
    {clHighlight, "clHighlight"},
    {clHighlightText, "clHighlightText"},
    {clHotLight, "clHotLight"},
    {clInactiveBorder, "clInactiveBorder"},
    {clInactiveCaption, "clInactiveCaption"},
    {clInactiveCaptionText, "clInactiveCaptionText"},
    {clInfoBk, "clInfoBk"},
    {clInfoText, "clInfoText"},
    {clMenu, "clMenu"},
    {clMenuBar, "clMenuBar"},
    {clMenuHighlight, "clMenuHighlight"},
    {clMenuText, "clMenuText"},
    {clNone, "clNone"},
    {clScrollBar, "clScrollBar"},
    {cl3DDkShadow, "cl3DDkShadow"},
    {cl3DLight, "cl3DLight"},
    {clWindow, "clWindow"},
    {clWindowFrame, "clWindowFrame"},
    {clWindowText, "clWindowText"},
};

// The classic desktop scheme, used when no GUI application (and so no palette) exists and for the
// system colours that have no palette counterpart.
constexpr std::array<TColor, 31> kClassicSystemColors = {
    0xC8D0D4, // scroll bar
    0xA56E3A, // desktop background
    0x6A240A, // active caption
    0x808080, // inactive caption
    0xC8D0D4, // menu
    0xFFFFFF, // window
    0x000000, // window frame
    0x000000, // menu text
    0x000000, // window text
    0xFFFFFF, // caption text
    0xC8D0D4, // active border
    0xC8D0D4, // inactive border
    0x808080, // application work space
    0x6A240A, // highlight
    0xFFFFFF, // highlight text
    0xC8D0D4, // button face
    0x808080, // button shadow
    0x808080, // grey text
    0x000000, // button text
    0xC8D0D4, // inactive caption text
    0xFFFFFF, // button highlight
    0x404040, // 3D dark shadow
    0xC8D0D4, // 3D light
    0x000000, // info text
    0xE1FFFF, // info background
    0x000000, // (unused index)
    0x800000, // hot light
    0xF0CAA6, // gradient active caption
    0xC0C0C0, // gradient inactive caption
    0xC56A31, // menu highlight
    0xC8D0D4, // menu bar
};

// Names a palette entry without reading it, so the colour is fetched from the palette in force at
// the moment of the lookup.
struct PaletteRef {
    QPalette::ColorGroup group;
    QPalette::ColorRole role;
};

// Maps a system colour index, numbered as in kClassicSystemColors, to its closest palette entry.
// Indexes 1, 25, 27 and 28 and anything above 30 give no entry, which sends ColorToRGB on to the
// classic table.
std::optional<PaletteRef> paletteRefFor(int index) {
    using P = QPalette;
    switch (index) {
    case 0:
        return PaletteRef{P::Active, P::Button};
    case 2:
        return PaletteRef{P::Active, P::Highlight};
    case 3:
        return PaletteRef{P::Active, P::Mid};
    case 4:
        return PaletteRef{P::Active, P::Window};
    case 5:
        return PaletteRef{P::Active, P::Base};
    case 6:
        return PaletteRef{P::Active, P::Shadow};
    case 7:
        return PaletteRef{P::Active, P::WindowText};
    case 8:
        return PaletteRef{P::Active, P::Text};
    case 9:
        return PaletteRef{P::Active, P::HighlightedText};
    case 10:
        return PaletteRef{P::Active, P::Window};
    case 11:
        return PaletteRef{P::Active, P::Window};
    case 12:
        return PaletteRef{P::Active, P::Dark};
    case 13:
        return PaletteRef{P::Active, P::Highlight};
    case 14:
        return PaletteRef{P::Active, P::HighlightedText};
    case 15:
        return PaletteRef{P::Active, P::Button};
    case 16:
        return PaletteRef{P::Active, P::Dark};
    // The two greyed texts, 17 and 19, take the Disabled group; the other mapped indexes use
    // Active.
    case 17:
        return PaletteRef{P::Disabled, P::Text};
    case 18:
        return PaletteRef{P::Active, P::ButtonText};
    case 19:
        return PaletteRef{P::Disabled, P::WindowText};
    case 20:
        return PaletteRef{P::Active, P::Light};
    case 21:
        return PaletteRef{P::Active, P::Shadow};
    case 22:
        return PaletteRef{P::Active, P::Midlight};
    case 23:
        return PaletteRef{P::Active, P::ToolTipText};
    case 24:
        return PaletteRef{P::Active, P::ToolTipBase};
    case 26:
        return PaletteRef{P::Active, P::Link};
    case 29:
        return PaletteRef{P::Active, P::Highlight};
    case 30:
        return PaletteRef{P::Active, P::Window};
    default:
        return std::nullopt;
    }
}

// QRgb keeps red above green and blue, the reverse of the order here, so the channels are repacked
// one by one and alpha is dropped: 0xFF3A6EA5 becomes 0xA56E3A.
TColor fromRgb(QRgb rgb) {
    return RGBToColor(qRed(rgb), qGreen(rgb), qBlue(rgb));
}

// Parses an integer the way the class library's StrToInt does: optional blanks and sign, then
// decimal digits or "$"/"0x"/"x" and hexadecimal digits. Hexadecimal values take 32 bits (so
// "$FF00000F" is negative); decimal values must fit a signed 32-bit integer. `bits64` widens both.
std::optional<qint64> parseClassicInt(QString text, bool bits64) {
    text = text.trimmed();
    if (text.isEmpty())
        return std::nullopt;
    bool negative = false;
    int i = 0;
    if (text[0] == '-' || text[0] == '+') {
        negative = text[0] == '-';
        i = 1;
    }
    // The prefix is looked for after the sign, so "-$10" gives -16. A lone "0" fails the length
    // test for "0x" and stays decimal.
    int base = 10;
    if (i < text.size() && text[i] == '$') {
        base = 16;
        ++i;
    } else if (i + 1 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
        base = 16;
        i += 2;
    } else if (i < text.size() && (text[i] == 'x' || text[i] == 'X')) {
        base = 16;
        ++i;
    }
    // A sign or prefix with nothing behind it, such as "-" or "$", is no number.
    const QString digits = text.mid(i);
    if (digits.isEmpty())
        return std::nullopt;
    bool ok = false;
    const quint64 magnitude = digits.toULongLong(&ok, base);
    // The sign was consumed above, so a second one is refused here; toULongLong alone would accept
    // the plus in "-+5".
    if (!ok || digits.startsWith('+') || digits.startsWith('-'))
        return std::nullopt;
    if (base == 16) {
        if (!bits64) {
            if (magnitude > 0xFFFFFFFFull)
                return std::nullopt;
            // Going through the signed 32-bit type turns the top bit into the sign: "$FF00000F"
            // becomes -16777201, the form a system colour has.
            const auto v =
                static_cast<qint64>(static_cast<std::int32_t>(static_cast<std::uint32_t>(magnitude)));
            return negative ? -v : v;
        }
        // Here the sign comes from bit 63, so sixteen F digits give -1, while "$FF00000F" stays
        // positive at 4278190095.
        const auto v = static_cast<qint64>(magnitude);
        return negative ? -v : v;
    }
    // The negative range reaches one further than the positive: with 32 bits "-2147483648" passes
    // and "2147483648" is refused.
    const quint64 limit = bits64 ? (negative ? 0x8000000000000000ull : 0x7FFFFFFFFFFFFFFFull)
                                 : (negative ? 0x80000000ull : 0x7FFFFFFFull);
    if (magnitude > limit)
        return std::nullopt;
    // The smallest 64-bit value has no positive counterpart to negate, so it is returned directly.
    if (negative)
        return magnitude == 0x8000000000000000ull ? std::numeric_limits<qint64>::min()
                                                  : -static_cast<qint64>(magnitude);
    return static_cast<qint64>(magnitude);
}

} // namespace

// The palette is read on each call, so the result for a system colour can change when the
// application palette does.
TColor ColorToRGB(TColor color) {
    if (color >= 0)
        return color;
    const int index = static_cast<std::uint32_t>(color) & 0xFF;
    // The cast yields null both when no application object exists yet and when it is a console
    // one; either way the classic table answers.
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        if (auto ref = paletteRefFor(index))
            return fromRgb(QGuiApplication::palette().color(ref->group, ref->role).rgb());
    }
    // The masked index can reach 255 but the table ends at 30, so higher ones become black.
    if (index < static_cast<int>(kClassicSystemColors.size()))
        return kClassicSystemColors[index];
    return clBlack;
}

int GetRValue(TColor color) {
    return ColorToRGB(color) & 0xFF;
}
int GetGValue(TColor color) {
    return (ColorToRGB(color) >> 8) & 0xFF;
}
int GetBValue(TColor color) {
    return (ColorToRGB(color) >> 16) & 0xFF;
}

// clDefault and clNone are caught before ColorToRGB because they stand for no colour of their own:
// the first gives an invalid QColor, the second a fully transparent one.
QColor ColorToQColor(TColor color) {
    if (color == clDefault)
        return {};
    if (color == clNone)
        return QColor(0, 0, 0, 0);
    const TColor rgb = ColorToRGB(color);
    return QColor(rgb & 0xFF, (rgb >> 8) & 0xFF, (rgb >> 16) & 0xFF);
}

// Alpha is not looked at. An invalid colour becomes clNone, so clDefault does not survive a trip
// through QColor.
TColor QColorToColor(const QColor& color) {
    if (!color.isValid())
        return clNone;
    return RGBToColor(color.red(), color.green(), color.blue());
}

// Compares the exact value, without resolving system colours: a system colour that currently looks
// black is still found under its own name.
bool ColorToIdent(TColor color, QString& ident) {
    for (const auto& c : kColorIdents) {
        if (c.value == color) {
            ident = QString::fromLatin1(c.name);
            return true;
        }
    }
    return false;
}

// Ignores case and surrounding blanks, so " CLRED " finds clRed.
bool IdentToColor(const QString& ident, TColor& color) {
    const QString t = ident.trimmed();
    for (const auto& c : kColorIdents) {
        if (t.compare(QLatin1String(c.name), Qt::CaseInsensitive) == 0) {
            color = c.value;
            return true;
        }
    }
    return false;
}

// The names come in table order, which is not alphabetical, and include clNone and clDefault.
QStringList ColorIdentNames() {
    QStringList names;
    for (const auto& c : kColorIdents)
        names << QString::fromLatin1(c.name);
    return names;
}

QString ColorToString(TColor color) {
    QString ident;
    if (ColorToIdent(color, ident))
        return ident;
    // The unsigned cast prints a negative value as its 32-bit pattern. Eight padded digits, as in
    // "$00123456", are read back by StringToColor to the same value.
    return QStringLiteral("$%1").arg(static_cast<std::uint32_t>(color), 8, 16, QLatin1Char('0')).toUpper();
}

// Names are tried first, then numbers in any form parseClassicInt takes; "255" and "$FF" both mean
// full red.
bool StringToColor(const QString& text, TColor& color) {
    if (IdentToColor(text, color))
        return true;
    const auto v = parseClassicInt(text, false);
    if (!v)
        return false;
    color = static_cast<TColor>(*v);
    return true;
}

// Empty text is neither a name nor a number, so it gives the default as well.
TColor StringToColorDef(const QString& text, TColor defaultColor) {
    TColor c = defaultColor;
    return StringToColor(text, c) ? c : defaultColor;
}

// Writes signed decimal, so system colours appear as negative numbers. IntTextToColor reads them
// back but does not accept colour names.
QString ColorToIntText(TColor color) {
    return QString::number(color);
}

bool IntTextToColor(const QString& text, TColor& color) {
    const auto v = parseClassicInt(text, false);
    if (!v)
        return false;
    color = static_cast<TColor>(*v);
    return true;
}

// Widening keeps the sign, so the text equals that of ColorToIntText.
QString ColorToInt64Text(TColor color) {
    return QString::number(static_cast<qint64>(color));
}

bool Int64TextToColor(const QString& text, TColor& color) {
    const auto v = parseClassicInt(text, true);
    if (!v)
        return false;
    // Keeps the low 32 bits, so the signed and unsigned spellings of a system colour meet:
    // "-16777201" and "4278190095" both give the pattern 0xFF00000F. Higher bits are dropped
    // without an error.
    color = static_cast<TColor>(static_cast<std::uint32_t>(static_cast<quint64>(*v) & 0xFFFFFFFFull));
    return true;
}
