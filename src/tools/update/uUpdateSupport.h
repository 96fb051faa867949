#pragma once
#include <QDate>
#include <QNetworkProxy>
#include <QString>
#include <QStringList>

#include <functional>

class TIniStream;

// ---- Proxy settings ------------------------------------------------------------------------------

// The HTTP proxy of the update client: [Proxy] of settings.ini, mirrored to the registry file.
struct TProxySettings {
    bool Enable = false;
    QString Server; // host ":" port
    QString User;
    QString Password; // in the clear here; stored sealed
    bool Ssl = false;

    // The part of Server before the first ":".
    QString Host() const;
    // The part after it as a number; 8080 when it is missing or not a number.
    int Port() const;
};

// Reads [Proxy] (a password stored in the clear is still read; one that cannot be opened is empty).
TProxySettings ReadProxySettings(const TIniStream& store, const QString& section = QStringLiteral("Proxy"));
// Writes the five keys; the password sealed (qfSecrets). False when it could not be sealed (nothing
// of the password is written then).
bool WriteProxySettings(TIniStream& store, const TProxySettings& proxy,
                        const QString& section = QStringLiteral("Proxy"));
// The proxy the client uses: none when off, else an HTTP proxy with the user's credentials.
QNetworkProxy ToNetworkProxy(const TProxySettings& proxy);
// "[ Es wird kein Proxyserver verwendet. ]" when off, else Server.
QString ProxyText(const TProxySettings& proxy);

// The registry-shaped mirror of the proxy values: DataDir/registry.ini, section
// "HKEY_CURRENT_USER\Software\Quenford\Lorvin".
QString ProxyMirrorFile();
QString ProxyMirrorSection();

// ---- Settings of the update check ----------------------------------------------------------------

// Writes keys of this feature: into the program's settings store and straight into settings.ini
// (read afresh, so whatever else the file holds stays as it is). Write errors are ignored: the
// store is saved again when the program ends.
void StoreSettings(const std::function<void(TIniStream&)>& write);

// [Options] UpdateServer (default our own https address) + "/downloads/lorvin/update.inf".
QString DefaultUpdateIniPath(const TIniStream* settings);

// ---- Days and the start-up reminder --------------------------------------------------------------

// Today's date; tests install their own clock. Returns the clock it replaces (empty: the system's).
using TUpdateClock = std::function<QDate()>;
TUpdateClock SetUpdateClock(TUpdateClock clock);
QDate UpdateToday();
// Whole days since 30 December 1899 (the day numbers stored in settings.ini).
qint64 DayNumber(const QDate& date);
// The reminder is due when automatic checks are on and more than `intervalDays` days have passed.
bool ReminderDue(bool autoUpdate, int intervalDays, qint64 lastRequestDay, qint64 today);

// ---- Putting a verified release in place ---------------------------------------------------------

namespace UpdateInstall {
// Where downloads go: the user's download folder, else DataDir/Updates (created).
QString DownloadFolder();
// A file name for the download taken from the address's last segment when it is a plain name
// (letters, digits, ".", "_", "-", not starting with "."), else "LorvinUpdate".
QString DownloadFileName(const QString& url);
// The shell script that replaces the program (see the script's head for its arguments).
QString ScriptText();
// Writes the script into the private temporary folder; its path, or empty on failure.
QString WriteScript();
// The script's arguments: the process to wait for, "folder" (an archive that replaces the program
// folder) or "file" (the program file itself), the verified download, what it replaces, and the
// program to start afterwards (may be empty).
QStringList ScriptArguments(qint64 pid, bool wholeFolder, const QString& download, const QString& target,
                            const QString& program);
// A per-user install: the program folder and the folder holding it can be written to.
bool CanReplace(const QString& appDir, bool wholeFolder);
} // namespace UpdateInstall
