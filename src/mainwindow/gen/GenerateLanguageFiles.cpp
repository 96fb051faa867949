// Writes the command sections (captions, hints, toolbar items) of the shipped language files from the
// command tables; every other section of a file stays as it is. Run by the build target
// "language_files" after a change of the tables (CONTRIBUTING.md); the command table tests fail while
// the shipped files lag behind.
#include "mainwindow/gen/CommandLanguageFile.h"

#include <QCoreApplication>
#include <QFile>

#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <source folder>\n", argv[0]);
        return 2;
    }
    const QString sourceDir = QString::fromLocal8Bit(argv[1]);
    using MainFormCommands::TLanguage;
    for (TLanguage language : {TLanguage::German, TLanguage::English}) {
        const QString file = CommandLanguageFile::path(sourceDir, language);
        QString existing;
        if (QFile::exists(file) && !qfCodec::readTextFile(file, existing)) {
            std::fprintf(stderr, "%s cannot be read\n", qPrintable(file));
            return 1;
        }
        const QString text = CommandLanguageFile::withCommandSections(existing, language);
        if (!qfCodec::canEncode(text)) {
            std::fprintf(stderr, "%s: a text has a character outside the file's code page\n",
                         qPrintable(file));
            return 1;
        }
        if (text == existing)
            continue;
        QString error;
        if (!qfCodec::writeTextFile(file, text, true, &error)) {
            std::fprintf(stderr, "%s: %s\n", qPrintable(file), qPrintable(error));
            return 1;
        }
        std::printf("%s written\n", qPrintable(file));
    }
    return 0;
}
