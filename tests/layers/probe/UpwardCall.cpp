// A library the layers test builds as a member of a layer (tests/layers/tests.cmake). It calls a
// function of the main window's logic (mainwindow/Themes.cpp) through a forward declaration, as a file
// of a lower layer could without including anything of the main window.
#include <QString>

QString ThemeName(const QString& name);

QString LayerProbeUpwardCall() {
    return ThemeName(QStringLiteral("Dream"));
}
