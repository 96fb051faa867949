#pragma once
// Windows that show language texts: each registers how it re-reads them, and texts are applied to
// controls by their object names. Any layer's windows use it; the language loader runs the list.
#include <QString>

#include <functional>

class QObject;

// Windows other than the main window that re-read their texts on a language change register here,
// in the order a language change calls them; a window leaves the list when it is destroyed.
void RegisterLanguageClient(QObject* window, std::function<void()> applyLanguage);

// Gives the object of `root` (or below it) named `name` (compared without case) the text: an action's
// text, a menu's or group box's title, a dock's or window's caption, a tab page's tab text, a label's
// or button's text. Returns whether an object of that name was found.
bool SetNamedText(QObject* root, const QString& name, const QString& text);
// The object of `root` (or below it) named `name`, compared without case; null when there is none.
QObject* FindNamedObject(QObject* root, const QString& name);
// SetNamedText for every key of `section` of LanguageStore. An object this section renamed before and
// whose key the current file lacks gets its built-in text back.
void ApplyNamedTexts(QObject* root, const QString& section);

// The text `owner` was built with for one of its texts (`slot` tells several texts of one object
// apart): the first call records `current` and returns it, later calls return what was recorded. A
// window calls it with the text it shows before the language file renames it, so a key a later
// language file lacks shows the built-in German text again, not the previous language's.
QString BuiltInText(QObject* owner, const char* slot, const QString& current);

// Lets every registered window re-read its texts (the language loader, after a new language file).
void ApplyLanguageToClients();
