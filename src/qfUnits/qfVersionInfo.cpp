#include "qfUnits/qfVersionInfo.h"
#include "LorvinVersion.h"
QString LorvinVersionString() { return QStringLiteral(LORVIN_VERSION_STRING); }
QString FileVersionString(const QString&) { return {}; }
QByteArray VersionRecordBytes(const QString&) { return {}; }
