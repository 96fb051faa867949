#include "qfUnits/qfPerformanceTimers.h"
void TPerformanceTimer::Start() {}
long double TPerformanceTimer::Stop() { return -1; }
QString TPerformanceTimer::StopAsText(const QString&, bool) { return {}; }
TPerformanceTimer& PerformanceTimer() { static TPerformanceTimer t; return t; }
QString FormatDuration(const QString&, long double) { return {}; }
QString FormatFloat(const QString&, long double) { return {}; }
