#include "qfUnits/qfColor.h"
TColor ColorToRGB(TColor color) { return color; }
int GetRValue(TColor color) { return ColorToRGB(color) & 0xFF; }
int GetGValue(TColor color) { return (ColorToRGB(color) >> 8) & 0xFF; }
int GetBValue(TColor color) { return (ColorToRGB(color) >> 16) & 0xFF; }
QColor ColorToQColor(TColor) { return {}; }
TColor QColorToColor(const QColor&) { return clNone; }
bool ColorToIdent(TColor, QString&) { return false; }
bool IdentToColor(const QString&, TColor&) { return false; }
QStringList ColorIdentNames() { return {}; }
QString ColorToString(TColor) { return {}; }
bool StringToColor(const QString&, TColor&) { return false; }
TColor StringToColorDef(const QString&, TColor d) { return d; }
QString ColorToIntText(TColor c) { return QString::number(c); }
bool IntTextToColor(const QString&, TColor&) { return false; }
QString ColorToInt64Text(TColor c) { return QString::number(c); }
bool Int64TextToColor(const QString&, TColor&) { return false; }
