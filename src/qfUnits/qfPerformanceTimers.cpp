/*
 * Measures time spans and writes numbers as text. Start and Stop take two readings of a steady
 * clock and Stop returns their difference in seconds; StopAsText passes that to FormatDuration or
 * FormatFloat. FormatDuration splits off hours and minutes and leaves the remaining seconds to
 * FormatFloat, which reads the format, rounds, and builds the text from a string of decimal
 * digits.
 */
#include "qfUnits/qfPerformanceTimers.h"

#include <QLocale>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {
// The steady clock has no fixed starting point, so only differences between two readings mean
// anything.
std::int64_t nowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}
} // namespace

void TPerformanceTimer::Start() {
    // The monotonic clock always answers on Linux, so there is no fallback counter to choose.
    FFrequency = 1000000000;
    // Starting again while running simply replaces the start mark. FFrequency must match the unit
    // of nowNs, as Stop divides by it.
    FStartCount = nowNs();
    FRunning = true;
}

long double TPerformanceTimer::Stop() {
    if (!FRunning)
        return -1;
    FRunning = false;
    FStopCount = nowNs();
    return static_cast<long double>(FStopCount - FStartCount) / static_cast<long double>(FFrequency);
}

QString TPerformanceTimer::StopAsText(const QString& format, bool asDuration) {
    // If the watch wasn't running, the -1 from Stop is formatted like any other value.
    const long double s = Stop();
    return asDuration ? FormatDuration(format, s) : FormatFloat(format, s);
}

// The object is created on the first call and shared by all callers, so one caller's Start
// replaces another's.
TPerformanceTimer& PerformanceTimer() {
    static TPerformanceTimer timer;
    return timer;
}

QString FormatDuration(const QString& format, long double seconds) {
    const auto whole = static_cast<std::int64_t>(std::trunc(seconds));
    // 3725.5 seconds give 1 hour, 2 minutes and a rest of 5.5. The rest is taken from the original
    // value, so the fraction is kept for FormatFloat.
    const std::int64_t h = whole / 3600;
    const std::int64_t m = (whole - h * 3600) / 60;
    const long double rest = seconds - static_cast<long double>(h * 3600 + m * 60);
    QString text;
    if (h > 0)
        text += QString::number(h) + QStringLiteral(" Std. ");
    if (m > 0)
        text += QString::number(m) + QStringLiteral(" Min. ");
    return text + FormatFloat(format, rest) + QStringLiteral(" Sek.");
}

QString FormatFloat(const QString& format, long double value) {
    // Only the numeric part of the format matters to the program: digits placeholders ("0", "#"),
    // an optional "," (thousands separator) and "." followed by the decimal places.
    const qsizetype dot = format.indexOf('.');
    // "#,##0.00" gives two decimals, at least one digit before the point, and grouping. Other
    // characters are ignored.
    const QString intPart = dot >= 0 ? format.left(dot) : format;
    const QString fracPart = dot >= 0 ? format.mid(dot + 1) : QString();
    int decimals = 0;
    for (const QChar c : fracPart)
        if (c == '0' || c == '#')
            ++decimals;
    int minInt = 0;
    for (const QChar c : intPart)
        if (c == '0')
            ++minInt;
    const bool thousands = intPart.contains(',');

    // Infinity and NaN have no digits to lay out, so they leave before the scaling.
    if (!std::isfinite(value))
        return std::isnan(value) ? QStringLiteral("NAN")
                                 : (value < 0 ? QStringLiteral("-INF") : QStringLiteral("INF"));

    // Scale, cut to 18 significant digits (the precision the value really carries) and round half
    // away from zero, so 0.125 with two decimals gives 0.13.
    long double scaled = value * std::pow(10.0L, decimals);
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.17Le", scaled);
    scaled = std::strtold(buf, nullptr);
    const long double rounded = std::round(scaled);
    // A small negative such as -0.4 with no decimals rounds to minus zero, which isn't below 0, so
    // it gets no sign.
    const bool negative = rounded < 0;
    long double mag = std::fabs(rounded);

    std::snprintf(buf, sizeof buf, "%.0Lf", mag);
    QString digits = QString::fromLatin1(buf);
    // The digits carry no point yet, so there must be one more than the decimals. 0.05 with two
    // decimals is "5", padded to "005" and cut into "0" and "05".
    while (digits.size() < decimals + 1)
        digits.prepend('0');
    QString ip = digits.left(digits.size() - decimals);
    const QString fp = digits.right(decimals);
    // "#" before the point: no leading zero for a value below 1.
    if (minInt == 0 && ip == QLatin1String("0"))
        ip.clear();
    while (ip.size() < minInt)
        ip.prepend('0');

    const QLocale loc;
    // Grouping comes after the zero padding, so padded zeros are grouped too. Separators are
    // counted from the right: in 1234567 they go before positions 1 and 4.
    if (thousands && ip.size() > 3) {
        const QString sep = loc.groupSeparator();
        QString grouped;
        const qsizetype n = ip.size();
        for (qsizetype i = 0; i < n; ++i) {
            if (i > 0 && (n - i) % 3 == 0)
                grouped += sep;
            grouped += ip[i];
        }
        ip = grouped;
    }
    QString out = ip;
    if (decimals > 0)
        out += loc.decimalPoint() + fp;
    const bool allZero = !std::any_of(digits.begin(), digits.end(), [](QChar c) { return c != '0'; });
    if (negative && !allZero)
        out.prepend(loc.negativeSign());
    return out;
}
