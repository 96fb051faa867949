#pragma once
#include <QString>
#include <QStringList>

#include <memory>

class TIniStream;

// The process-wide values of Lorvin. They are set once by the program block (names, version, folders,
// file paths) before any window exists and are read by every part of the program. Folders never end
// in "/".
extern QString AppName;          // "Lorvin": captions of message boxes, section and key names
extern QString AppVersion;       // "a.b.c.d" from the program file's version record
extern QString AppCompany;       // "Quenford"
extern QString AppAuthor;        // shown by the about box
extern QString AppInternet;      // the maker's web address, shown by the about box
extern QString AppSupport;       // the support address named by the restart question of the error log
extern QString AppDir;           // folder of the program file
extern QString DataDir;          // per-user data folder ($XDG_CONFIG_HOME/Lorvin, else AppDir/Data)
extern QString TagDir;           // AppDir/Data/Tags
extern QString LangDir;          // AppDir/Language
extern QString LangPath;         // LangDir + "/"
extern QString TemplatesDir;     // DataDir/Templates
extern QString SettingsFile;     // DataDir/settings.ini
extern QString DeleteJobsFile;   // DataDir/DeleteJobs.dat
extern QString DefaultBgPicture; // AppDir/Lorvin.png
extern QString CurrentLanguage;  // name of the loaded language (set by the language loader)

// The two stores the program keeps for its whole run. Both exist from the program block's start to
// its clean-up; code that may run outside that window (tests, helpers) checks for null.
extern std::unique_ptr<TIniStream> SettingsStore; // settings.ini
extern std::unique_ptr<TIniStream> LanguageStore; // the current language file

// Paths handed over by a second instance before the main window could open them, and temporary
// files to delete at shut-down. Both are kept sorted without duplicates (see AddSortedUnique).
extern QStringList PendingPaths;
extern QStringList DeletionJobs;

// Start-up flags and hidden options.
extern bool StartingUp;       // true until the splash window has run its staged start-up once
extern bool ForceDebug;       // [Options] ForceDebug: every logged error is also shown
extern int MaxErrors;         // [Options] MaxErrors: errors before the restart question (default 20)
extern bool UsesAgent;        // the assistant is in use ([Assistent] UsesAgent)
extern bool AgentSpeaksHints; // the assistant speaks the hints

// True while a splash window exists (the error reporter then logs an extra entry for it).
extern bool SplashWindowExists;

// Adds `path` to a sorted list unless an equal entry is there (paths compare exactly: Linux names
// are case-sensitive). Returns whether it was added.
bool AddSortedUnique(QStringList& list, const QString& path);
