#pragma once
// Reading and writing the command sections of the shipped language files, for their generator
// (GenerateLanguageFiles.cpp) and the tests of the command tables and of the built widgets. The INI rules are
// the program's: a header is a line "[name]" with nothing around the brackets, a key line is split at its
// first "=", names compare without case.
#include "mainwindow/MainFormCommandTable.h"
#include "qfUnits/qfCodec.h"

#include <QFile>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

namespace CommandLanguageFile {

using TSection = QList<QPair<QString, QString>>;

inline QString path(const QString& sourceDir, MainFormCommands::TLanguage language) {
    const QString name = language == MainFormCommands::TLanguage::English ? QStringLiteral("english")
                                                                          : QStringLiteral("deutsch");
    return sourceDir + QStringLiteral("/data/Language/") + name + QLatin1Char('/') + name +
           QStringLiteral(".ini");
}

inline bool isHeader(const QString& line) {
    return line.size() > 1 && line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'));
}

// The key lines of the first section of that name (comments and blank lines skipped).
inline TSection section(const QStringList& lines, const QString& name) {
    TSection out;
    bool inside = false;
    for (const QString& line : lines) {
        if (isHeader(line)) {
            if (inside)
                break;
            inside = line.mid(1, line.size() - 2).compare(name, Qt::CaseInsensitive) == 0;
            continue;
        }
        if (!inside || line.startsWith(QLatin1Char(';')) || line.trimmed().isEmpty())
            continue;
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq >= 0)
            out.append({line.left(eq), line.mid(eq + 1)});
        else
            out.append({line, QString()});
    }
    return out;
}

inline QList<MainFormCommands::TLanguageSection> allSections() {
    using S = MainFormCommands::TLanguageSection;
    return {S::ActionsCaptions, S::ActionsHint, S::TBItemsCaptions};
}

// The file's text with the three command sections written afresh from the tables: each in the place
// it has (a section given twice keeps its first place), a missing one at the end. Every other section
// stays as it is, in its place, so a file that is up to date comes back unchanged.
inline QString withCommandSections(const QString& existing, MainFormCommands::TLanguage language) {
    const QList<MainFormCommands::TLanguageSection> sections = allSections();
    auto sectionLines = [language](MainFormCommands::TLanguageSection s) {
        QStringList lines{QLatin1Char('[') + MainFormCommands::sectionName(s) + QLatin1Char(']')};
        for (const auto& [key, value] : MainFormCommands::languageSection(s, language))
            lines << key + QLatin1Char('=') + value;
        return lines;
    };
    QStringList out;
    QList<MainFormCommands::TLanguageSection> written;
    bool skipping = false;
    for (const QString& line : qfCodec::splitLines(existing)) {
        if (isHeader(line)) {
            const QString n = line.mid(1, line.size() - 2);
            skipping = false;
            for (auto s : sections) {
                if (n.compare(MainFormCommands::sectionName(s), Qt::CaseInsensitive) != 0)
                    continue;
                skipping = true;
                if (!written.contains(s)) {
                    out << sectionLines(s) << QString();
                    written << s;
                }
            }
        }
        if (!skipping)
            out << line;
    }
    while (!out.isEmpty() && out.constLast().trimmed().isEmpty())
        out.removeLast();
    for (auto s : sections) {
        if (written.contains(s))
            continue;
        if (!out.isEmpty())
            out << QString();
        out << sectionLines(s);
    }
    return out.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
}

} // namespace CommandLanguageFile
