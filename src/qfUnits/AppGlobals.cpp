/*
 * Gives the shared values their storage and start values, and registers a callback that hands
 * Options() whatever SettingsStore holds when it is called, null included.
 */
#include "qfUnits/AppGlobals.h"

#include "qfUnits/IniStreams.h"
#include "qfUnits/qfOptions.h"

#include <algorithm>

QString AppName = QStringLiteral("Lorvin");
QString AppVersion;
QString AppCompany = QStringLiteral("Quenford");
QString AppAuthor;
QString AppInternet;
QString AppSupport;
QString AppDir;
QString DataDir;
QString TagDir;
QString LangDir;
QString LangPath;
QString TemplatesDir;
QString SettingsFile;
QString DeleteJobsFile;
QString DefaultBgPicture;
QString CurrentLanguage;

std::unique_ptr<TIniStream> SettingsStore;
std::unique_ptr<TIniStream> LanguageStore;

// The typed options follow the settings store, whichever store it is at the moment.
[[maybe_unused]] static const bool kOptionsFollowSettings =
    (Options().SetStoreProvider([] { return SettingsStore.get(); }), true);

QStringList PendingPaths;
QStringList DeletionJobs;

bool StartingUp = true;
bool ForceDebug = false;
int MaxErrors = 20;
bool UsesAgent = false;
bool AgentSpeaksHints = false;
bool SplashWindowExists = false;

bool AddSortedUnique(QStringList& list, const QString& path) {
    // The search relies on ascending order and finds the first entry not less than path: with "a"
    // and "c" in the list, "b" stops at "c" and goes in before it.
    auto it = std::lower_bound(list.begin(), list.end(), path);
    if (it != list.end() && *it == path)
        return false;
    list.insert(it, path);
    return true;
}
