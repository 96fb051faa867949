#include "qfUnits/qfMatchPattern.h"
bool MatchPattern(const QString&, const QString&) { return false; }
bool MatchPatternList(const QString&, const QString&) { return false; }
bool MatchFileMask(const QString&, const QString&) { return false; }
bool MatchFileMaskList(const QString&, const QString&) { return false; }
