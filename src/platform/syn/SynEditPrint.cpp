/*
 * Does the arithmetic and text work of the print settings: margins are converted to and from
 * millimetres, header and footer lines are renumbered, and macros are replaced by page values.
 * Margins are stored in millimetres, so a change of unit alters what Get returns but not the
 * margin itself.
 */
#include "platform/syn/SynEditPrint.h"

#include <QLocale>

#include <algorithm>
#include <map>

double& TSynEditPrintMargins::ValueMM(int i) {
    switch (i) {
    case 0:
        return Left;
    case 1:
        return Right;
    case 2:
        return Top;
    case 3:
        return Bottom;
    case 4:
        return Gutter;
    case 5:
        return Header;
    case 6:
        return Footer;
    case 7:
        return LeftHFTextIndent;
    case 8:
        return RightHFTextIndent;
    // Index 9, and also any index out of range.
    default:
        return HFInternalMargin;
    }
}

// The inverse of ToMM: 25.4 mm give 2.54 cm, 1 inch or 1000 thousandths.
double TSynEditPrintMargins::FromMM(double mm, TUnitSystem u) {
    switch (u) {
    case usCM:
        return mm / 10.0;
    case usInches:
        return mm / 25.4;
    case usThousandthsOfInches:
        return mm / 25.4 * 1000.0;
    default:
        return mm;
    }
}

double TSynEditPrintMargins::ToMM(double v, TUnitSystem u) {
    switch (u) {
    case usCM:
        return v * 10.0;
    case usInches:
        return v * 25.4;
    case usThousandthsOfInches:
        return v * 25.4 / 1000.0;
    default:
        return v;
    }
}

QPageSize TSynEditPrint::DefaultPrintPageSize() {
    return QPageSize(QLocale().measurementSystem() == QLocale::ImperialUSSystem ? QPageSize::Letter
                                                                                : QPageSize::A4);
}

TSynHeaderFooter::TSynHeaderFooter() {
    DefaultFont = QFont(QStringLiteral("Arial"));
    DefaultFont.setPixelSize(13);
}

void TSynHeaderFooter::Add(const QString& text, const QFont& font, TSynAlignment alignment, int lineNumber) {
    Items.append({text, font, alignment, lineNumber});
}

void TSynHeaderFooter::FixLines() {
    // The map runs through its keys in ascending order, so line numbers 2, 5, 5, 9 become 1, 2, 2,
    // 3.
    std::map<int, int> renumber;
    for (const auto& i : Items)
        renumber[i.LineNumber] = 0;
    int n = 0;
    for (auto& [k, v] : renumber)
        v = ++n;
    for (auto& i : Items)
        i.LineNumber = renumber[i.LineNumber];
}

// The highest line number, 0 without items; it equals the number of lines in use once FixLines has
// closed the gaps.
int TSynHeaderFooter::LineCount() const {
    int n = 0;
    for (const auto& i : Items)
        n = std::max(n, i.LineNumber);
    return n;
}

QString ExpandHeaderMacros(const QString& text, int page, int pageCount, const QString& title,
                           const QDateTime& now) {
    QString s = text;
    const QLocale loc;
    // The replacements work on the same string one after another. The title comes last, so a macro
    // name inside it is printed as it stands.
    s.replace(QStringLiteral("$PAGENUM$"), QString::number(page), Qt::CaseInsensitive);
    s.replace(QStringLiteral("$PAGECOUNT$"), QString::number(pageCount), Qt::CaseInsensitive);
    s.replace(QStringLiteral("$TIME$"), loc.toString(now.time(), QLocale::ShortFormat), Qt::CaseInsensitive);
    s.replace(QStringLiteral("$DATE$"), loc.toString(now.date(), QLocale::ShortFormat), Qt::CaseInsensitive);
    s.replace(QStringLiteral("$TITLE$"), title, Qt::CaseInsensitive);
    return s;
}
