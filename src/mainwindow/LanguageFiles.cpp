#include "mainwindow/LanguageFiles.h"

#include "mainwindow/AppGlobals.h"
#include "qfUnits/IniStreams.h"

#include <QDir>
#include <QFileInfo>

QString LanguageFilePath(const QString& name) {
    return LangPath + name + '/' + name + ".ini";
}

bool LoadLanguageFile(const QString& name) {
    QString n = name.trimmed();
    if (n.isEmpty())
        n = QStringLiteral("deutsch");
    CurrentLanguage = n;
    const QString file = LanguageFilePath(n);
    if (!LanguageStore || !QFileInfo(file).isFile())
        return false;
    LanguageStore->Lines.clear();
    if (!LanguageStore->LoadFromFile(file))
        return false;
    LanguageStore->WriteString(AppName, QStringLiteral("language"), n);
    return true;
}

TIniStream LanguageTemplateOf(const TIniStream& store) {
    TIniStream copy;
    copy.Lines = store.Lines;
    for (qsizetype i = 0; i < copy.Lines.size(); ++i) {
        const QString& line = copy.Lines.at(i);
        if (TIniStream::IsSectionLine(line) || line.startsWith(';'))
            continue;
        const qsizetype eq = line.indexOf('=');
        if (eq < 0)
            continue;
        copy.Lines.replace(i, line.left(eq + 1) + '!');
    }
    return copy;
}

bool WriteLanguageTemplate() {
    if (!LanguageStore)
        return false;
    const QString dir = LangPath + '!';
    if (!QDir().mkpath(dir))
        return false;
    try {
        LanguageTemplateOf(*LanguageStore).SaveToFile(dir + "/!.ini");
        return true;
    } catch (const std::exception&) {
        return false;
    }
}
