#pragma once
#include <QString>

class TIniStream;

// Language files: one folder per language below LangDir, holding <name>/<name>.ini beside the help
// tables and the flag picture. "deutsch" is the built-in language; the program's German texts are the
// defaults for every key a language file lacks.

// LangPath + name + "/" + name + ".ini".
QString LanguageFilePath(const QString& name);

// Loads the language file of `name` into LanguageStore (an empty name means "deutsch") and records the
// name under [Lorvin] language (in memory only). CurrentLanguage becomes the name also when the file
// is missing. Returns whether the file was loaded; on false the store keeps its texts.
bool LoadLanguageFile(const QString& name);

// The locale whose Qt translations go with a language: [Misc] QtLocale of the loaded language file,
// else the known names ("deutsch" -> "de", "english" -> "en"), else empty.
QString LanguageQtLocale(const QString& name);

// Installs Qt's own translations (the buttons of message boxes, the file and colour dialogs, the
// editor's context menu) for `locale`, replacing those of an earlier call. English, an empty or an
// unknown locale leave Qt's built-in English. Returns whether a translation was installed. Needs the
// application object; LoadLanguageFile calls it.
bool InstallQtTranslations(const QString& locale);

// Returns a copy of `store` in which every key of every section has the value "!".
TIniStream LanguageTemplateOf(const TIniStream& store);
// Writes the template of LanguageStore as the language "!" (LangPath + "!/!.ini"). The live store is
// never changed. Returns whether the file was written.
bool WriteLanguageTemplate();
