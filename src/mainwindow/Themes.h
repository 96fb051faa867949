#pragma once
#include <QColor>
#include <QPalette>
#include <QStringList>

// The program's 19 visual themes. Each is the Fusion style with a palette of its own; the name is what
// settings.ini keeps under [Options] TBLayout.
QStringList ThemeNames();
inline const QString kDefaultTheme = QStringLiteral("Dream");

// The theme's own spelling of `name` (compared without case), or empty when there is no such theme.
QString ThemeName(const QString& name);
// The palette of a theme (the default theme's for an unknown name).
QPalette ThemePalette(const QString& name);
// The colour of the menu bar and the docks of a theme: the docks take it on a theme change.
QColor ThemeDockColour(const QString& name);
