#pragma once
#include <QList>
#include <QString>
#include <QStringList>

class TIniStream;

// The start-up logic of the program block that needs no window: process-wide values, folders,
// command-line switches, the required-files check and the start stamp in settings.ini.

// The user's application-data folder ($XDG_CONFIG_HOME, default ~/.config) without a trailing "/";
// empty when it is unknown.
QString AppDataFolder();

// appDataFolder/appName, created with its parents when missing; appDir/Data when the data folder is
// unknown or cannot be created.
QString ResolveDataDir(const QString& appDataFolder, const QString& appName, const QString& appDir);

// Sets AppDir (folder of `programFile`), the folders and files formed from it, and DataDir with the
// paths formed from it. AppName, AppCompany, AppAuthor, AppInternet and AppSupport get their fixed
// texts; AppVersion the version record of the program file (the build's version when unreadable).
void InitProcessValues(const QString& programFile, const QString& appDataFolder);

// The maker's notice line ("Copyright © <year> Quenford ...").
QString MakerNotice(int year);
// Texts of the version box and of the start-parameter box.
QString VersionInfoCaption();
QString VersionInfoText();
QString StartParamsCaption();
QString StartParamsText();

// True when the parameter is the switch as a whole word: "-" / "--" / "/" and the name (case ignored).
bool MatchSwitch(const QString& name, const QString& param);

// True when a command-line parameter is a switch: it begins with "-", or it is exactly one of the
// "/" forms "/v", "/?", "/help", "/o", "/p", "/about" or "/dhtml=<file>" (case ignored). Anything
// else is a path, existing or not: every absolute Linux path begins with "/", so "/var/www/new.html"
// must never read as "/v". An existing file is never a switch.
bool IsStartSwitch(const QString& param);

// The boxes the first pass over the parameters shows, in order: per switch "v" then "?"/"help".
// Parameter 0 (the program itself) and parameters that are no switch are never tested.
enum class StartBox { Version, Help };
QList<StartBox> StartBoxesFor(const QStringList& params);

// Relative parameters that are not switches become absolute against `startDir` (the folder the
// program was started in), whether they exist or not, so that a missing file is reported by its full
// path after the program has changed its current folder. Switches stay as given. Parameter 0 is kept.
QStringList NormaliseCommandLine(const QStringList& args, const QString& startDir);

// Effects of a switch, in the order they fire; a parameter that is no switch has none. The letters
// are looked for only in the part before the first "=", so the file of "-dhtml=/srv/v/o.htm" starts
// nothing else.
struct TSwitchEffects {
    bool newDocument = false; // "o"
    bool newProject = false;  // "p"
    bool showAbout = false;   // "about"
    QString dhtmlFile;        // the file of "-dhtml=<file>" when it exists
};
TSwitchEffects SwitchEffectsFor(const QString& param);

// Replaces the first "{self}", "{data}", "{windows}" and "{system}" of a line (case ignored), in that
// order, and trims the result. {self} is the program folder and {data} the per-user data folder
// (no trailing "/"); {windows} and {system} stand for the places that hold what a Windows folder and
// its system folder hold on Windows: /usr/share/ (shared program data) and /usr/lib/ (the system's
// libraries), both with a trailing "/".
QString ExpandRequiredFileLine(const QString& line);

// True when every file listed in `listFile` exists. Empty lines and lines beginning with ";" are
// skipped. On false, `missing` is the first missing path (the list file itself when it is missing).
bool CheckRequiredFiles(const QString& listFile, QString& missing);

// Writes the [Application] section of the start: names, folders, the GUID and TotalStarts counted
// up (read with default 1, so the first start stores 2).
void StampApplicationSection(TIniStream& store);

// Writes the two update information files that the hidden ForceDebug option asks for into AppDir.
// Failures are ignored: they only serve testing the update check.
void WriteForceDebugUpdateFiles(TIniStream& scratch);

// The embedded browser's version.
struct TIEVersionInfo {
    bool Found = false;
    int Major = 0, Minor = 0, Build = 0;
};
TIEVersionInfo ParseBrowserVersion(const QString& version);
// Message shown when there is no usable embedded browser.
QString BrowserMissingText();

// Processes the application's events and sleeps 2 ms in a loop until `ms` milliseconds have passed
// or the application is quitting.
void WaitPumping(int ms);
// Delivers pending repaint requests, and only those, so a window shows its new state during a long
// piece of work without running any other event handler.
void PumpPaintMessages();
