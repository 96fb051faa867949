// Writes the shipped settings.ini from the options table, so the defaults live in one place.
#include "qfUnits/IniStreams.h"
#include "qfUnits/qfOptions.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <settings.ini>\n", argv[0]);
        return 2;
    }
    try {
        WriteDefaultSettingsFile(QString::fromLocal8Bit(argv[1]));
    } catch (const EIniError& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
