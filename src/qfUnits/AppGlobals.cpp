#include "qfUnits/AppGlobals.h"

#include "qfUnits/IniStreams.h"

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

QStringList PendingPaths;
QStringList DeletionJobs;

bool StartingUp = true;
bool ForceDebug = false;
int MaxErrors = 20;
bool UsesAgent = false;
bool AgentSpeaksHints = false;
bool SplashWindowExists = false;

bool AddSortedUnique(QStringList& list, const QString& path) {
    auto it = std::lower_bound(list.begin(), list.end(), path);
    if (it != list.end() && *it == path)
        return false;
    list.insert(it, path);
    return true;
}
