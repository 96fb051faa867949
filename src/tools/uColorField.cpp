/*
 * Converts between the text of a colour field and a colour. ReadColorField tries six hexadecimal
 * digits first and names second; ColorFieldText writes the form that ReadColorField accepts again.
 */
#include "tools/uColorField.h"

#include "qfUnits/qfColor.h"

namespace {

bool readHex(QStringView digits, QColor& colour) {
    bool ok = false;
    const uint v = digits.toUInt(&ok, 16);
    if (!ok || digits.size() != 6)
        return false;
    // toUInt also accepts a "0x" prefix, so "0x12ab" would pass as six digits without this check.
    for (QChar c : digits)
        if (!((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F')))
            return false;
    // "1A2B3C" gives red 26, green 43, blue 60.
    colour = QColor(int((v >> 16) & 0xFF), int((v >> 8) & 0xFF), int(v & 0xFF));
    return true;
}

bool readName(const QString& text, QColor& colour) {
    const QString name = text.trimmed();
    if (name.isEmpty() || name.startsWith(u'#'))
        return false;
    TColor c = 0;
    // An unknown name beginning with "cl" is not rejected yet; it goes on to Qt's names.
    if (name.startsWith(QLatin1String("cl"), Qt::CaseInsensitive) && IdentToColor(name, c)) {
        colour = ColorToQColor(c);
        return colour.isValid();
    }
    for (QChar ch : name)
        if (!((ch >= u'a' && ch <= u'z') || (ch >= u'A' && ch <= u'Z')))
            return false;
    if (!QColor::isValidColorName(name))
        return false;
    colour = QColor::fromString(name);
    return colour.isValid();
}

} // namespace

bool ReadColorField(const QString& text, QColor& colour) {
    if (text.size() == 7 && !text.startsWith(u'#'))
        return false;
    if ((text.size() == 6 && !text.startsWith(u'#')) || (text.size() == 7 && text.startsWith(u'#'))) {
        const QStringView digits = QStringView(text).right(6);
        if (readHex(digits, colour))
            return true;
        // Six characters can also be a name: "orange" fails as hexadecimal and is looked up here.
        return text.size() == 6 && readName(text, colour);
    }
    return readName(text, colour);
}

// Two padded digits per part keep the length at seven: 10, 27, 255 gives "#0A1BFF". Transparency
// is not written.
QString ColorFieldText(const QColor& colour) {
    return QStringLiteral("#%1%2%3")
        .arg(colour.red(), 2, 16, QLatin1Char('0'))
        .arg(colour.green(), 2, 16, QLatin1Char('0'))
        .arg(colour.blue(), 2, 16, QLatin1Char('0'))
        .toUpper();
}
