#pragma once
#include <QString>
#include <cstdint>

// A stopwatch on the monotonic clock.
class TPerformanceTimer {
public:
    TPerformanceTimer() = default;
    ~TPerformanceTimer() { FRunning = false; }

    void Start();
    // Elapsed seconds since Start; -1 when not running. Stops the watch.
    long double Stop();
    // Stop, then the seconds as text: FormatDuration(format, seconds) with asDuration, otherwise
    // the seconds with the number format `format` ("0.000").
    QString StopAsText(const QString& format, bool asDuration);
    bool Running() const { return FRunning; }

private:
    bool FRunning = false;
    std::int64_t FStartCount = 0;
    std::int64_t FStopCount = 0;
    std::int64_t FFrequency = 1;
};

// The program's one stopwatch.
TPerformanceTimer& PerformanceTimer();

// "1 Std. 2 Min. 5,500 Sek.": whole hours and minutes when not zero, then the remaining seconds with
// the number format `format`.
QString FormatDuration(const QString& format, long double seconds);

// The class library's number format for the forms the program uses: "0", "0.0", "0.00", "0.000",
// "#,##0" (thousands separator) and so on. Decimal and thousands separators are the locale's
// (QLocale()). Rounds half away from zero, as the class library's FormatFloat.
QString FormatFloat(const QString& format, long double value);
