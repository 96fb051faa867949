#include "qfUnits/ui/qfSomeFunctionsUi.h"
#include <QWidget>
bool SafeSetFocus(QWidget*) { return false; }
bool SaveComponentToFile(QObject*, const QString&) { return false; }
bool ReadComponentFromFile(QObject*, const QString&) { return false; }
bool LoadComponentFromFile(QWidget*, const QString&) { return false; }
