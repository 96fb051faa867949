/*
 * Expands percent placeholders in a template from a list of typed arguments. qfFormat scans the
 * template once from left to right, reads an optional index, "-", width and precision before the
 * type letter, and moves a shared argument position as placeholders and "*" fields use arguments
 * up. formatInt and formatFloat produce the text, and justify pads it last. Errors are not
 * reported: a placeholder that cannot be filled appears in the output as it was written. The
 * QVariant overload converts its list and calls the main one.
 */
#include "qfUnits/qfFormat.h"

#include <QLocale>

#include <cmath>

// A bool turns into the integer 0 or 1. Types without a case of their own, strings and invalid
// variants among them, go through toString(), so an invalid one becomes empty text.
TFormatArg TFormatArg::fromVariant(const QVariant& v) {
    switch (v.typeId()) {
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::Short:
    case QMetaType::SChar:
    case QMetaType::Char:
        return TFormatArg(v.toInt());
    case QMetaType::Long:
    case QMetaType::LongLong:
        return TFormatArg(static_cast<long long>(v.toLongLong()));
    case QMetaType::UInt:
    case QMetaType::UShort:
    case QMetaType::UChar:
        return TFormatArg(v.toUInt());
    case QMetaType::ULong:
    case QMetaType::ULongLong:
        return TFormatArg(static_cast<unsigned long long>(v.toULongLong()));
    case QMetaType::Double:
    case QMetaType::Float:
        return TFormatArg(v.toDouble());
    default:
        return TFormatArg(v.toString());
    }
}

namespace {

// -1 means "not given" for width and precision, which differs from an explicit 0: "%.0f" prints no
// decimals, "%f" prints two.
struct Placeholder {
    bool left = false;
    int width = -1;
    int precision = -1;
    QChar type;
};

// Reads a run of decimal digits; values beyond any sane width saturate so that "%99999999999d" cannot
// overflow and is rejected by the width check afterwards.
bool isDigitAt(const QString& s, qsizetype i) {
    return i < s.size() && s[i].unicode() >= '0' && s[i].unicode() <= '9';
}

// Leaves i behind the last digit. Without any digit the result is 0, so "%.f" has precision 0.
int readNumber(const QString& s, qsizetype& i) {
    long long n = 0;
    while (isDigitAt(s, i)) {
        // Capping at 2^30 in each round keeps the next n * 10 far inside a long long and the final
        // cast inside an int.
        n = std::min<long long>(n * 10 + (s[i].unicode() - '0'), 1LL << 30);
        ++i;
    }
    return static_cast<int>(n);
}

bool isIntKind(const TFormatArg& a) {
    return a.kind() == TFormatArg::Kind::Int || a.kind() == TFormatArg::Kind::UInt;
}

// The integer as unsigned, seen at the argument's own width (a negative 32-bit value as 32 bits).
uint64_t asUnsigned(const TFormatArg& a) {
    // -1 held in 32 bits becomes FFFFFFFF in hexadecimal, held in 64 bits sixteen F digits.
    if (a.kind() == TFormatArg::Kind::UInt)
        return a.toUInt();
    if (a.bits() == 32)
        return static_cast<uint32_t>(static_cast<int32_t>(a.toInt()));
    return static_cast<uint64_t>(a.toInt());
}

// 7 with precision 3 gives "007". Longer numbers are not cut, and a precision of -1 changes
// nothing.
QString zeroPad(QString digits, int precision) {
    if (precision > digits.size())
        digits.prepend(QString(precision - digits.size(), QLatin1Char('0')));
    return digits;
}

// The caller passes d, u or x in either case; whatever is not d or u is written as hexadecimal.
// The digits come out in upper case for "x" and "X" alike.
QString formatInt(const TFormatArg& a, QChar type, int precision) {
    const char t = static_cast<char>(type.toLower().unicode());
    if (t == 'd') {
        if (a.kind() == TFormatArg::Kind::UInt)
            return zeroPad(QString::number(a.toUInt()), precision);
        const int64_t v = a.toInt();
        // The magnitude of INT64_MIN does not fit an int64; take it as unsigned.
        const uint64_t mag = v < 0 ? uint64_t(0) - static_cast<uint64_t>(v) : static_cast<uint64_t>(v);
        // The sign is added after the padding and does not count towards the precision: -5 with
        // precision 3 gives "-005".
        QString s = zeroPad(QString::number(mag), precision);
        return v < 0 ? QLatin1Char('-') + s : s;
    }
    if (t == 'u')
        return zeroPad(QString::number(asUnsigned(a)), precision);
    return zeroPad(QString::number(asUnsigned(a), 16).toUpper(), precision); // 'x'
}

QString formatFloat(double v, QChar type, int precision) {
    const QLocale loc;
    const char t = static_cast<char>(type.toLower().unicode());
    // Infinities and NaN are written as fixed words, whatever the type letter and precision.
    if (!std::isfinite(v))
        return std::isnan(v) ? QStringLiteral("NAN")
                             : (v < 0 ? QStringLiteral("-INF") : QStringLiteral("INF"));
    QLocale l = loc;
    l.setNumberOptions(QLocale::OmitGroupSeparator);
    if (t == 'f')
        return l.toString(v, 'f', precision < 0 ? 2 : precision);
    // Precision counts all significant digits here, hence the digits - 1 decimals asked for below:
    // 1234.5 with "%.3e" goes from "1.23e+03" to "1.23E+003".
    if (t == 'e') {
        // d.ddd...E+ddd: the digits asked for, a three-digit exponent.
        const int digits = precision < 0 ? 15 : std::max(precision, 1);
        QString s = QString::number(v, 'e', digits - 1); // C form: 1.2345e+03
        const qsizetype e = s.indexOf(QLatin1Char('e'));
        QString mant = s.left(e);
        QString exp = s.mid(e + 1);
        const QChar sign = exp[0];
        QString expDigits = exp.mid(1);
        while (expDigits.size() < 3)
            expDigits.prepend(QLatin1Char('0'));
        // QString::number writes a "." in every locale, so the decimal separator of the default
        // locale is put in by hand.
        mant.replace(QLatin1Char('.'), l.decimalPoint());
        return mant + QLatin1Char('E') + sign + expDigits;
    }
    // 'g'
    QString s = l.toString(v, 'g', precision < 0 ? 15 : std::max(precision, 1));
    return s.replace(QLatin1Char('e'), QLatin1Char('E'));
}

// Width is a minimum: longer text is not cut, and the -1 of a missing width falls under the first
// test.
QString justify(const QString& text, const Placeholder& ph) {
    if (ph.width <= text.size())
        return text;
    const QString fill(ph.width - text.size(), QLatin1Char(' '));
    return ph.left ? text + fill : fill + text;
}

} // namespace

QString qfFormat(const QString& templ, const TFormatArgs& args) {
    QString out;
    out.reserve(templ.size() + 16 * args.size());
    qsizetype argIndex = 0;
    qsizetype i = 0;
    const qsizetype n = templ.size();

    // Takes the next argument as an integer for "*"; false when there is none or it is not an integer.
    auto starArg = [&](int& value) {
        // A failed "*" still moves the position on by one, so the placeholders after it keep their
        // own arguments.
        if (argIndex >= args.size() || !isIntKind(args[argIndex])) {
            ++argIndex;
            return false;
        }
        const TFormatArg& a = args[argIndex++];
        // Bounded to 2^30 before the cast, so a huge argument cannot wrap into a small width; the
        // limit check further down then rejects it.
        const long long v = a.kind() == TFormatArg::Kind::UInt
                                ? static_cast<long long>(std::min<uint64_t>(a.toUInt(), 1u << 30))
                                : std::clamp<long long>(a.toInt(), -(1LL << 30), 1LL << 30);
        value = static_cast<int>(v);
        return true;
    };

    while (i < n) {
        const QChar c = templ[i];
        if (c != QLatin1Char('%')) {
            // Copy the run up to the next placeholder at once.
            qsizetype j = templ.indexOf(QLatin1Char('%'), i);
            if (j < 0)
                j = n;
            out += QStringView(templ).mid(i, j - i);
            i = j;
            continue;
        }
        // Position of the percent sign, from which the placeholder is copied when it has to stay
        // as written.
        const qsizetype start = i;
        ++i;
        if (i < n && templ[i] == QLatin1Char('%')) {
            out += QLatin1Char('%');
            ++i;
            continue;
        }

        Placeholder ph;
        bool ok = true; // false: the placeholder is kept as written
        // Index: digits or "*" followed by ":".
        {
            // Digits or a "*" may be an index or a width, and only a ":" after them decides. k
            // looks ahead while i stays put, so in "%5d" the 5 is read again as the width, and a
            // "*" takes no argument until its role is known.
            qsizetype k = i;
            int index = -1;
            bool fromArg = false;
            if (k < n && templ[k] == QLatin1Char('*')) {
                fromArg = true;
                ++k;
            } else if (isDigitAt(templ, k)) {
                index = readNumber(templ, k);
            }
            if (k < n && templ[k] == QLatin1Char(':') && (fromArg || index >= 0)) {
                if (fromArg && !starArg(index))
                    ok = false;
                // Indexes count from 0, and later placeholders go on from there: "%1:s %s" uses
                // arguments 1 and 2. A "*" that failed leaves index at -1.
                if (index < 0)
                    ok = false;
                else
                    argIndex = index;
                i = k + 1;
            }
        }
        if (i < n && templ[i] == QLatin1Char('-')) {
            ph.left = true;
            ++i;
        }
        if (i < n && templ[i] == QLatin1Char('*')) {
            ++i;
            if (!starArg(ph.width))
                ok = false;
            // A negative width from an argument means left-justified: -8 acts like "-8" written in
            // the template.
            if (ph.width < 0) {
                ph.left = true;
                ph.width = -ph.width;
            }
        } else if (isDigitAt(templ, i)) {
            ph.width = readNumber(templ, i);
        }
        if (i < n && templ[i] == QLatin1Char('.')) {
            ++i;
            if (i < n && templ[i] == QLatin1Char('*')) {
                ++i;
                if (!starArg(ph.precision))
                    ok = false;
                // A negative precision from an argument counts as not given.
                if (ph.precision < 0)
                    ph.precision = -1;
            } else {
                ph.precision = readNumber(templ, i);
            }
        }
        const char t = i < n ? static_cast<char>(templ[i].toLower().unicode()) : 0;
        // The test below 128 is needed because the cast to char drops the high byte: U+0173 would
        // otherwise pass for "s". At the end of the template index 0 merely keeps the read in
        // range, and i >= n settles the case.
        const bool known = templ[i < n ? i : 0].unicode() < 128 &&
                           (t == 's' || t == 'd' || t == 'u' || t == 'x' || t == 'e' || t == 'f' || t == 'g');
        if (i >= n || !known) {
            // Not a placeholder ("100%", "%n", "% d"): keep the percent sign and read on as plain text.
            // Arguments a "*" took stay taken.
            out += QLatin1Char('%');
            i = start + 1;
            continue;
        }
        ph.type = templ[i];
        ++i;
        const QStringView raw = QStringView(templ).mid(start, i - start);

        // Checked before any text is built, so padding cannot grow beyond the limit.
        if (ph.width > qfFormatMaxWidth || ph.precision > qfFormatMaxWidth)
            ok = false;
        if (argIndex >= args.size()) {
            out += raw;
            continue;
        }
        // The argument is used up even if the placeholder is then kept as written, so one bad
        // placeholder does not shift the values of those after it.
        const TFormatArg& a = args[argIndex++];
        if (!ok) {
            out += raw;
            continue;
        }

        QString text;
        switch (t) {
        case 's':
            switch (a.kind()) {
            case TFormatArg::Kind::Text:
                text = a.toText();
                break;
            case TFormatArg::Kind::Int:
            case TFormatArg::Kind::UInt:
                text = formatInt(a, QLatin1Char('d'), -1);
                break;
            case TFormatArg::Kind::Float:
                // Finite values go to the default locale directly, without the group separator
                // being switched off as in formatFloat.
                text = std::isfinite(a.toFloat()) ? QLocale().toString(a.toFloat(), 'g', 15)
                                                  : formatFloat(a.toFloat(), QLatin1Char('g'), -1);
                break;
            }
            // For "s" the precision is a maximum length, for numbers too: "%.3s" turns 12345 into
            // "123".
            if (ph.precision >= 0 && ph.precision < text.size())
                text.truncate(ph.precision);
            break;
        case 'd':
        case 'u':
        case 'x':
            if (!isIntKind(a)) {
                out += raw;
                continue;
            }
            text = formatInt(a, ph.type, ph.precision);
            break;
        default: // e f g
            // Integers are accepted and widened to double, so those beyond 2^53 may lose their
            // last digits. Text is not parsed as a number.
            if (a.kind() == TFormatArg::Kind::Text) {
                out += raw;
                continue;
            }
            text = formatFloat(a.kind() == TFormatArg::Kind::Float ? a.toFloat()
                               : a.kind() == TFormatArg::Kind::Int ? static_cast<double>(a.toInt())
                                                                   : static_cast<double>(a.toUInt()),
                               ph.type, ph.precision);
            break;
        }
        // Padding comes last, so the width covers the sign, leading zeros and exponent.
        out += justify(text, ph);
    }
    return out;
}

QString qfFormat(const QString& templ, const QVariantList& args) {
    TFormatArgs list;
    list.reserve(args.size());
    for (const QVariant& v : args)
        list.append(TFormatArg::fromVariant(v));
    return qfFormat(templ, list);
}
