/*
 * Switching the program's language makes the name current, reads its file into the shared
 * LanguageStore and then swaps Qt's own translators to the matching locale. The order matters,
 * since LanguageQtLocale looks in the freshly loaded store before it falls back to the names it
 * knows. Building a template works on a copy of the store, whose values become "!" before it is
 * saved as a language of its own.
 */
#include "mainwindow/LanguageFiles.h"

#include "mainwindow/AppGlobals.h"
#include "qfUnits/IniStreams.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QRegularExpression>
#include <QTranslator>

#include <memory>
#include <vector>

QString LanguageFilePath(const QString& name) {
    return LangPath + name + '/' + name + ".ini";
}

bool LoadLanguageFile(const QString& name) {
    QString n = name.trimmed();
    if (n.isEmpty())
        n = QStringLiteral("deutsch");
    CurrentLanguage = n;
    const QString file = LanguageFilePath(n);
    // Tested before the store is cleared, so a missing file leaves the texts in memory as they
    // were.
    if (!LanguageStore || !QFileInfo(file).isFile())
        return false;
    LanguageStore->Lines.clear();
    if (!LanguageStore->LoadFromFile(file))
        return false;
    LanguageStore->WriteString(AppName, QStringLiteral("language"), n);
    InstallQtTranslations(LanguageQtLocale(n));
    return true;
}

QString LanguageQtLocale(const QString& name) {
    // The store describes the current language, so its QtLocale entry counts only when `name` is
    // that language, in upper or lower case.
    if (LanguageStore && CurrentLanguage.compare(name, Qt::CaseInsensitive) == 0) {
        const QString own = LanguageStore->ReadString(QStringLiteral("Misc"), QStringLiteral("QtLocale"), {});
        if (!own.trimmed().isEmpty())
            return own.trimmed();
    }
    const QString n = name.trimmed().toLower();
    if (n == QLatin1String("deutsch") || n == QLatin1String("german"))
        return QStringLiteral("de");
    if (n == QLatin1String("english"))
        return QStringLiteral("en");
    return {};
}

bool InstallQtTranslations(const QString& locale) {
    static std::vector<std::unique_ptr<QTranslator>> installed;
    QCoreApplication* app = QCoreApplication::instance();
    if (!app)
        return false;
    // Earlier translators go first, even when the new locale installs none; a change to English
    // gets rid of them this way.
    for (const auto& t : installed)
        QCoreApplication::removeTranslator(t.get());
    installed.clear();
    // Only a plain language or language_COUNTRY code: the name becomes part of a file name.
    static const QRegularExpression plain(QStringLiteral("^[a-z]{2,3}(_[A-Za-z]{2})?$"));
    if (locale.isEmpty() || locale == QLatin1String("en") || !plain.match(locale).hasMatch())
        return false;
    const QString dir = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    // "qt" gathers the Qt modules' catalogues; the editor component has one of its own.
    for (const char* catalogue : {"qt", "qscintilla"}) {
        // A catalogue that fails to load or install is dropped with its pointer, and the other one
        // is still tried.
        auto t = std::make_unique<QTranslator>();
        if (t->load(QString::fromLatin1(catalogue) + '_' + locale, dir) &&
            QCoreApplication::installTranslator(t.get()))
            installed.push_back(std::move(t));
    }
    return !installed.empty();
}

// Cuts after the first "=", so "New=Neu" becomes "New=!"; section lines, ";" lines and lines
// without "=" stay as they are.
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
