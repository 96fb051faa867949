/*
 * Supplies the helpers around the update client: proxy values, a settings writer, day arithmetic
 * for the reminder, and the shell script that swaps in a release. Proxy values go from an ini
 * store through ReadProxySettings into TProxySettings, and from there through ToNetworkProxy to
 * Qt's network classes. For installing, WriteScript puts ScriptText on disk, and the list from
 * ScriptArguments fills the script's $1 to $5 in that order. Apart from the program's globals, the
 * state kept between calls is the replaceable clock behind UpdateToday.
 */
#include "tools/update/uUpdateSupport.h"

#include "qfUnits/AppGlobals.h"
#include "qfUnits/ErrorLog.h"
#include "qfUnits/IniStreams.h"
#include "qfUnits/Messages.h"
#include "qfUnits/qfSecrets.h"
#include "qfUnits/qfSomeFunctions.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStandardPaths>
#include <QUrl>

// ---- Proxy settings ------------------------------------------------------------------------------

QString TProxySettings::Host() const {
    return Server.section(QLatin1Char(':'), 0, 0).trimmed();
}

int TProxySettings::Port() const {
    // Splits at the first colon, as Host does: "proxy:3128" gives 3128, while "proxy", "proxy:0"
    // and "proxy:80:90" give 8080.
    const int colon = Server.indexOf(QLatin1Char(':'));
    if (colon < 0)
        return 8080;
    bool ok = false;
    const int port = Server.mid(colon + 1).trimmed().toInt(&ok);
    // The upper bound also keeps the quint16 cast in ToNetworkProxy from wrapping; 70000 would
    // become 4464 there.
    return ok && port > 0 && port <= 65535 ? port : 8080;
}

TProxySettings ReadProxySettings(const TIniStream& store, const QString& section) {
    TProxySettings p;
    // Just the value 1 switches the proxy on; any other number counts as off, like a missing key.
    p.Enable = store.ReadInteger(section, QStringLiteral("ProxyEnable"), 0) == 1;
    p.Server = store.ReadString(section, QStringLiteral("ProxyServer"), QString());
    p.User = store.ReadString(section, QStringLiteral("ProxyUser"), QString());
    p.Password =
        qfSecrets::UnprotectedOrEmpty(store.ReadString(section, QStringLiteral("ProxyPW"), QString()));
    p.Ssl = store.ReadInteger(section, QStringLiteral("ProxySSL"), 0) == 1;
    return p;
}

bool WriteProxySettings(TIniStream& store, const TProxySettings& p, const QString& section) {
    store.WriteString(section, QStringLiteral("ProxyServer"), p.Server);
    store.WriteInteger(section, QStringLiteral("ProxyEnable"), p.Enable ? 1 : 0);
    store.WriteString(section, QStringLiteral("ProxyUser"), p.User);
    QString sealed;
    // When sealing fails, the other four keys are still written and a ProxyPW entry already in the
    // store stays as it was.
    const bool ok = qfSecrets::Protect(p.Password, sealed);
    if (ok)
        store.WriteString(section, QStringLiteral("ProxyPW"), sealed);
    store.WriteInteger(section, QStringLiteral("ProxySSL"), p.Ssl ? 1 : 0);
    return ok;
}

QNetworkProxy ToNetworkProxy(const TProxySettings& p) {
    // A Server such as ":8080" has no host and counts as no proxy. NoProxy asks for a direct
    // connection, whereas a default-constructed QNetworkProxy would follow the application-wide
    // proxy.
    if (!p.Enable || p.Host().isEmpty())
        return QNetworkProxy(QNetworkProxy::NoProxy);
    return QNetworkProxy(QNetworkProxy::HttpProxy, p.Host(), quint16(p.Port()), p.User, p.Password);
}

QString ProxyText(const TProxySettings& p) {
    if (p.Enable)
        return p.Server;
    return LangText(QStringLiteral("UpdateDlg"), QStringLiteral("noproxy"),
                    QStringLiteral("[ Es wird kein Proxyserver verwendet. ]"));
}

QString ProxyMirrorFile() {
    return DataDir + QStringLiteral("/registry.ini");
}

QString ProxyMirrorSection() {
    return QStringLiteral("HKEY_CURRENT_USER\\Software\\Quenford\\Lorvin");
}

// ---- Settings of the update check ----------------------------------------------------------------

void StoreSettings(const std::function<void(TIniStream&)>& write) {
    // `write` can run twice, first on the live store and then on the fresh copy of the file, so it
    // must set the same keys and values on each run.
    if (SettingsStore)
        write(*SettingsStore);
    if (SettingsFile.isEmpty())
        return;
    try {
        TIniStream file;
        QString why;
        if (!LoadIniForRewrite(file, SettingsFile, &why)) {
            // Written back, the file would hold only what was written here.
            LogError(QStringLiteral("[Update:] The settings file cannot be read whole (") + why +
                         QStringLiteral("); it is left as it is.\r\nFile: ") + SettingsFile,
                     true, false);
            return;
        }
        write(file);
        file.SaveToFile(SettingsFile);
    } catch (const EIniError&) {
    }
}

QString DefaultUpdateIniPath(const TIniStream* settings) {
    QString server = QStringLiteral("https://updates.quenford.example");
    if (settings)
        server =
            settings->ReadString(QStringLiteral("Options"), QStringLiteral("UpdateServer"), server).trimmed();
    // Strips every trailing slash, so a server entered as "host//" gives "host/downloads/..."
    // without doubled slashes.
    while (server.endsWith(QLatin1Char('/')))
        server.chop(1);
    return server + QStringLiteral("/downloads/lorvin/update.inf");
}

// ---- Days ----------------------------------------------------------------------------------------

namespace {
// The static inside the function is built on first use, so the clock does not depend on the order
// in which globals are initialised. An empty function stands for the system date.
TUpdateClock& clockSlot() {
    static TUpdateClock clock;
    return clock;
}
} // namespace

TUpdateClock SetUpdateClock(TUpdateClock clock) {
    // The old clock is moved out before the slot is overwritten; passing the returned value to
    // SetUpdateClock again restores it.
    TUpdateClock old = std::move(clockSlot());
    clockSlot() = std::move(clock);
    return old;
}

QDate UpdateToday() {
    return clockSlot() ? clockSlot()() : QDate::currentDate();
}

qint64 DayNumber(const QDate& date) {
    // 1 January 1900 gives 2, and dates before the base day give negative numbers. An invalid date
    // gives 0, because daysTo returns 0 for it.
    return QDate(1899, 12, 30).daysTo(date);
}

bool ReminderDue(bool autoUpdate, int intervalDays, qint64 lastRequestDay, qint64 today) {
    // The comparison is strict: with an interval of 7 and a last request on day 100, day 107 is
    // not yet due and day 108 is.
    return autoUpdate && qint64(intervalDays) < today - lastRequestDay;
}

// ---- Installing ----------------------------------------------------------------------------------

QString UpdateInstall::DownloadFolder() {
    QString dir = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    // mkpath also succeeds for a folder that already exists, so the fallback is used when Qt names
    // no download folder or that folder cannot be created.
    if (dir.isEmpty() || !QDir().mkpath(dir))
        dir = DataDir + QStringLiteral("/Updates");
    QDir().mkpath(dir);
    return dir;
}

QString UpdateInstall::DownloadFileName(const QString& url) {
    const QString name = QUrl(url).fileName();
    // The first character may be neither a dot nor a dash. "setup-1.2.tar.gz" passes; ".profile",
    // "my file.zip" and the empty name of an address ending in a slash do not.
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9_][A-Za-z0-9._-]{0,100}$"));
    if (plain.match(name).hasMatch())
        return name;
    return QStringLiteral("LorvinUpdate");
}

// In folder mode the order of steps keeps a way back: the archive is unpacked beside the target,
// the old folder is renamed away, the new one is renamed in, and only then is the old one deleted.
// If the second rename fails, the old folder is moved back. File mode likewise completes a copy
// beside the target before mv replaces it, so a failed copy leaves the old program file alone. The
// download is deleted only after success.
QString UpdateInstall::ScriptText() {
    // Runs detached after the program has started to close. Paths come only as arguments and are
    // always quoted, so no name can change what a line does.
    return QStringLiteral(R"SH(#!/bin/sh
# Puts a verified Lorvin release in place once the running program has ended.
# $1 process to wait for, $2 "folder" (archive of a whole program folder) or "file" (the program
# file), $3 the verified download, $4 what it replaces, $5 the program to start afterwards (or "").
pid=$1
mode=$2
download=$3
target=$4
program=$5
script=$0

finish() {
    rm -f -- "$script"
    exit "$1"
}

# Wait for the program to end, at most about a minute.
tries=0
while kill -0 "$pid" 2>/dev/null; do
    tries=$((tries + 1))
    if [ "$tries" -gt 120 ]; then
        echo "Lorvin is still running; the update was not installed." >&2
        finish 1
    fi
    sleep 0.5
done

case "$mode" in
folder)
    fresh=$(mktemp -d "$target.new.XXXXXX") || finish 1
    if ! tar -xzf "$download" -C "$fresh" --no-same-owner || [ ! -f "$fresh/lorvin" ]; then
        echo "The update archive could not be unpacked." >&2
        rm -rf -- "$fresh"
        finish 1
    fi
    old="$target.old.$$"
    if ! mv -- "$target" "$old"; then
        rm -rf -- "$fresh"
        finish 1
    fi
    if ! mv -- "$fresh" "$target"; then
        mv -- "$old" "$target"
        rm -rf -- "$fresh"
        finish 1
    fi
    rm -rf -- "$old"
    ;;
file)
    fresh="$target.new.$$"
    if ! cp -- "$download" "$fresh" || ! chmod 755 "$fresh" || ! mv -f -- "$fresh" "$target"; then
        rm -f -- "$fresh"
        finish 1
    fi
    ;;
*)
    finish 2
    ;;
esac

rm -f -- "$download"
if [ -n "$program" ]; then
    "$program" >/dev/null 2>&1 &
fi
finish 0
)SH");
}

QString UpdateInstall::WriteScript() {
    const QString dir = GetTempDir();
    if (dir.isEmpty())
        return {};
    const QString path = dir + QStringLiteral("/lorvin-update-") +
                         QString::number(QDateTime::currentMSecsSinceEpoch()) + QStringLiteral(".sh");
    // QSaveFile writes to a temporary file and renames it in commit, so the script appears whole
    // or not at all. A failed write makes commit return false, which is why the result of write is
    // not tested.
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return {};
    f.write(ScriptText().toUtf8());
    if (!f.commit())
        return {};
    // Set after commit, when the file exists under its final name; the script needs the execute
    // bit to be started directly.
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return path;
}

QStringList UpdateInstall::ScriptArguments(qint64 pid, bool wholeFolder, const QString& download,
                                           const QString& target, const QString& program) {
    // The mode word must match a case label in the script, which otherwise ends with code 2. An
    // empty `program` still takes the fifth place and makes the script start nothing.
    return {QString::number(pid), wholeFolder ? QStringLiteral("folder") : QStringLiteral("file"), download,
            target, program};
}

// For "/opt/lorvin" as a whole folder, "/opt" must be writable too, because the script creates its
// ".new" and ".old" folders there. In file mode the temporary copy lies inside the program folder.
bool UpdateInstall::CanReplace(const QString& appDir, bool wholeFolder) {
    if (!IsFolderWritable(appDir))
        return false;
    // Replacing the folder itself needs the folder that holds it.
    return !wholeFolder || IsFolderWritable(QFileInfo(appDir).absolutePath());
}
