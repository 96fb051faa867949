/*
 * Turns the program's path and its command line into the state that the rest of the start relies
 * on. InitProcessValues fills the process-wide names and folders, and the box texts, placeholder
 * expansion, settings stamp and update files read those globals, so it has to run before them. The
 * command-line functions share one test, IsStartSwitch, to tell switches from paths; StartBoxesFor
 * and SwitchEffectsFor then cut off the part after "=" and compare whole names. The event helpers
 * at the end work on their own and share none of these values.
 */
#include "mainwindow/StartUp.h"

#include "mainwindow/AppGlobals.h"
#include "mainwindow/ErrorLog.h"
#include "mainwindow/Messages.h"
#include "qfUnits/IniStreams.h"
#include "qfUnits/qfCodec.h"
#include "qfUnits/qfSecrets.h"
#include "qfUnits/qfSomeFunctions.h"
#include "qfUnits/qfVersionInfo.h"

#include <QCoreApplication>
#include <QDate>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLocale>
#include <QStandardPaths>
#include <QThread>
#include <QUrl>

namespace {
// Removes repeated slashes too, so "/home/u//" gives "/home/u". The size test keeps the root "/"
// from becoming an empty string.
QString withoutTrailingSlash(QString p) {
    while (p.size() > 1 && p.endsWith('/'))
        p.chop(1);
    return p;
}

// Replaces the first occurrence of `placeholder` (case ignored) only: a second one in the same line
// stays, which is how the list files have always been read.
void replaceFirst(QString& s, const QString& placeholder, const QString& value) {
    const qsizetype i = s.indexOf(placeholder, 0, Qt::CaseInsensitive);
    if (i >= 0)
        s.replace(i, placeholder.size(), value);
}
} // namespace

QString AppDataFolder() {
    return withoutTrailingSlash(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation));
}

QString ResolveDataDir(const QString& appDataFolder, const QString& appName, const QString& appDir) {
    const QString dir = appDataFolder + '/' + appName;
    if (QFileInfo(dir).isDir())
        return dir;
    // With an empty appDataFolder, dir would be a folder directly under the root, such as
    // "/Lorvin", so none is created then. The second isDir() confirms that the folder is really
    // there before its path is handed out.
    if (!appDataFolder.trimmed().isEmpty() && !dir.trimmed().isEmpty() && QDir().mkpath(dir) &&
        QFileInfo(dir).isDir())
        return dir;
    // This fallback is only named here, not created.
    return appDir + "/Data";
}

void InitProcessValues(const QString& programFile, const QString& appDataFolder) {
    AppName = QStringLiteral("Lorvin");
    // The version record of the program file wins; the built-in version fills in only when that
    // record is empty.
    AppVersion = FileVersionString(programFile);
    if (AppVersion.isEmpty())
        AppVersion = LorvinVersionString();
    AppCompany = QStringLiteral("Quenford");
    AppAuthor = QStringLiteral("The Lorvin team at Quenford");
    AppInternet = QStringLiteral("https://quenford.example/lorvin/");
    AppSupport = QStringLiteral("support@quenford.example");

    AppDir = withoutTrailingSlash(QFileInfo(programFile).absolutePath());
    DefaultBgPicture = AppDir + "/Lorvin.png";
    TagDir = AppDir + "/Data/Tags";
    LangDir = AppDir + "/Language";
    LangPath = LangDir + '/';

    // Needs AppName and AppDir from above, and the paths below are built on its result.
    DataDir = ResolveDataDir(appDataFolder, AppName, AppDir);
    TemplatesDir = DataDir + "/Templates";
    SettingsFile = DataDir + "/settings.ini";
    DeleteJobsFile = DataDir + "/DeleteJobs.dat";
    qfSecrets::SetKeyFile(DataDir.isEmpty() ? QString() : DataDir + "/secrets.key");
    SetShellDeleteProtectedDir(AppDir);
}

// The company comes from the global, so InitProcessValues must have run before any text that ends
// with this line is built.
QString MakerNotice(int year) {
    return QStringLiteral("Copyright © %1 %2").arg(year).arg(AppCompany);
}

QString VersionInfoCaption() {
    return AppName + " - Version Info";
}

QString VersionInfoText() {
    return "Version Info:\r\n\rAnwendung: " + AppName + " - Version: " + AppVersion + "\r\n\r" +
           MakerNotice(QDate::currentDate().year());
}

QString StartParamsCaption() {
    return AppName + " - Startparams";
}

QString StartParamsText() {
    return QStringLiteral("Startparams:\r\n\r") + " /? -> Show Param Info\r\n" + " /v -> Version Info\r\n" +
           " /o -> New Document\r\n" + " /p -> New Project\r\n" + " /help -> Show Param Info\r\n" + "\r\n" +
           MakerNotice(QDate::currentDate().year());
}

bool MatchSwitch(const QString& name, const QString& param) {
    // A whole word only: "-v", "--v" or "/v", never "--verbose" or "-help-me.html".
    QStringView p(param);
    // The double dash has to be tested first: with the single dash first, "--v" would leave "-v",
    // which equals no name.
    if (p.startsWith(u"--"))
        p = p.mid(2);
    else if (p.startsWith(u'-') || p.startsWith(u'/'))
        p = p.mid(1);
    else
        return false;
    return p.compare(name, Qt::CaseInsensitive) == 0;
}

namespace {
// The part of a switch that names it: "-dhtml=<file>" is tested as "-dhtml".
QString switchName(const QString& param) {
    // Without a "=" the whole parameter comes back, so "-v" stays "-v".
    return param.section(QLatin1Char('='), 0, 0);
}
} // namespace

bool IsStartSwitch(const QString& param) {
    if (param.isEmpty() || QFileInfo(param).isFile())
        return false;
    // Any other parameter with a dash counts as a switch, even an unknown one such as "-x"; it
    // then opens no box and has no effect, but is not taken for a path either.
    if (param.startsWith(QLatin1Char('-')))
        return true;
    const QString p = param.toLower();
    static const QStringList exact{QStringLiteral("/v"), QStringLiteral("/?"), QStringLiteral("/help"),
                                   QStringLiteral("/o"), QStringLiteral("/p"), QStringLiteral("/about")};
    // "/V" matches through the lower-cased copy, while "/var/www/new.html" equals no entry and
    // stays a path. Only the dhtml form is tested by its beginning, because a file name follows
    // it.
    return exact.contains(p) || p.startsWith(QLatin1String("/dhtml="));
}

QList<StartBox> StartBoxesFor(const QStringList& params) {
    QList<StartBox> boxes;
    // Parameter 0 is the program's own path, never a switch.
    for (qsizetype i = 1; i < params.size(); ++i) {
        const QString& p = params.at(i);
        if (!IsStartSwitch(p))
            continue;
        // The name is compared as a whole, so one parameter adds at most one box, but a switch
        // given twice adds its box twice.
        const QString name = switchName(p);
        if (MatchSwitch(QStringLiteral("v"), name))
            boxes << StartBox::Version;
        if (MatchSwitch(QStringLiteral("?"), name) || MatchSwitch(QStringLiteral("help"), name))
            boxes << StartBox::Help;
    }
    return boxes;
}

QStringList NormaliseCommandLine(const QStringList& args, const QString& startDir) {
    QStringList out = args;
    for (qsizetype i = 1; i < out.size(); ++i) {
        const QString& a = out.at(i);
        // "/v" and the other slash forms are absolute paths to Qt, so they leave the loop here
        // unchanged; below, only dash parameters can still be switches.
        if (a.isEmpty() || QDir::isAbsolutePath(a))
            continue;
        // A relative name that is no switch is a path, whether it exists yet or not.
        const QFileInfo fi(QDir(startDir), a);
        // An existing entry in startDir wins over the switch reading, so a file named "-x.php"
        // there becomes a path. cleanPath resolves the dots: "../a/b.php" started from "/home/u/w"
        // gives "/home/u/a/b.php".
        if (fi.exists() || !IsStartSwitch(a))
            out[i] = QDir::cleanPath(fi.absoluteFilePath());
    }
    return out;
}

TSwitchEffects SwitchEffectsFor(const QString& param) {
    TSwitchEffects fx;
    if (!IsStartSwitch(param))
        return fx;
    const QString name = switchName(param);
    fx.newDocument = MatchSwitch(QStringLiteral("o"), name);
    fx.newProject = MatchSwitch(QStringLiteral("p"), name);
    fx.showAbout = MatchSwitch(QStringLiteral("about"), name);
    // "-dhtml=<file>": the first field is one character followed by "dhtml". The path is taken from
    // the parameter as given, not lower-cased: Linux file names are case-sensitive.
    if (name.size() == 6 && name.mid(1).toLower() == QLatin1String("dhtml")) {
        // A missing or empty file name leaves dhtmlFile empty, which is how the caller sees that
        // there is nothing to open.
        const QString path = param.section(QLatin1Char('='), 1, 1).trimmed();
        if (!path.isEmpty() && QFileInfo(path).isFile())
            fx.dhtmlFile = path;
    }
    return fx;
}

QString ExpandRequiredFileLine(const QString& line) {
    QString s = line;
    // Each replacement works on the result of the one before, so text inserted for {self} is
    // searched for the later placeholders as well. With AppDir "/opt/lorvin", "{self}/Lorvin.png"
    // becomes "/opt/lorvin/Lorvin.png".
    replaceFirst(s, QStringLiteral("{self}"), AppDir);
    replaceFirst(s, QStringLiteral("{data}"), DataDir);
    replaceFirst(s, QStringLiteral("{windows}"), GetWindowsDir());
    replaceFirst(s, QStringLiteral("{system}"), GetSystemDir());
    return s.trimmed();
}

bool CheckRequiredFiles(const QString& listFile, QString& missing) {
    QString text;
    // A list that exists but cannot be read is reported like a missing one, by its own path.
    if (!QFileInfo(listFile).isFile() || !qfCodec::readTextFile(listFile, text)) {
        missing = listFile;
        return false;
    }
    for (const QString& raw : qfCodec::splitLines(text)) {
        const QString line = raw.trimmed();
        // The line is already trimmed, so an indented ";" also starts a comment.
        if (line.isEmpty() || line.startsWith(';'))
            continue;
        const QString path = ExpandRequiredFileLine(line);
        // A folder of that name does not count as the file. The check ends at the first miss, and
        // missing keeps its old value when nothing is missing.
        if (!QFileInfo(path).isFile()) {
            missing = path;
            return false;
        }
    }
    return true;
}

void StampApplicationSection(TIniStream& store) {
    const QString s = QStringLiteral("Application");
    store.WriteString(s, "Name", AppName);
    store.WriteString(s, "Version", AppVersion);
    store.WriteString(s, "Author", AppAuthor);
    store.WriteString(s, "Company", AppCompany);
    store.WriteString(s, "Internet", AppInternet);
    store.WriteString(s, "Directory", AppDir);
    store.WriteString(s, "AppDataDir", DataDir);
    store.WriteString(s, "AppTagDir", TagDir);
    store.WriteString(s, "AppLngDir", LangDir);
    // The suffix comes without its dot, so "settings.ini" is stored as ".ini".
    store.WriteString(s, "IniExtension", '.' + QFileInfo(SettingsFile).suffix());
    store.WriteString(s, "GUID", QStringLiteral("{B1D892DE-42D3-498A-B21A-1656ED430C03}"));
    store.WriteInt64(s, "TotalStarts", store.ReadInt64(s, "TotalStarts", 1) + 1);
}

// Both files come from the same lines: the second differs from the first only in its Update entry,
// which points to the local program file. An exception skips the steps that are left and is
// reported here, so it does not reach the caller.
void WriteForceDebugUpdateFiles(TIniStream& scratch) {
    try {
        scratch.Lines.clear();
        scratch.LoadFromFile(AppDir + "/update.inf");
        // The "1" is appended as text, not added: "2.4.0" becomes "2.4.01".
        scratch.WriteString(AppName, "Version", AppVersion + "1");
        scratch.WriteString(AppName, "Date",
                            QLocale::system().toString(QDate::currentDate(), QLocale::ShortFormat));
        scratch.WriteString(AppName, "Update", AppInternet + "download/lorvin-setup.tar.gz");
        scratch.SaveToFile(AppDir + "/update.inf");
        // The program's path can only be asked for while an application object exists; otherwise a
        // path in AppDir is used.
        const QString self =
            QCoreApplication::instance() ? QCoreApplication::applicationFilePath() : AppDir + "/lorvin";
        scratch.WriteString(AppName, "Update", QUrl::fromLocalFile(self).toString());
        scratch.SaveToFile(AppDir + "/updatelocal.inf");
    } catch (...) {
        ReportCurrentException(QStringLiteral("Error in \"WriteForceDebugUpdateFiles( )\"."), nullptr, false);
    }
}

TIEVersionInfo ParseBrowserVersion(const QString& version) {
    TIEVersionInfo v;
    const QStringList parts = version.trimmed().split('.');
    bool ok = false;
    v.Major = parts.value(0).toInt(&ok);
    // Only the major number is required. An empty text or "abc" gives Found = false with zeros,
    // while "5.x" gives 5, 0, 0, because unreadable or absent later parts become 0.
    if (!ok)
        return TIEVersionInfo{};
    v.Found = true;
    v.Minor = parts.value(1).toInt();
    v.Build = parts.value(2).toInt();
    return v;
}

QString BrowserMissingText() {
    // The old wording is kept: users and the support know this message.
    return ExpandMessageText(
        QStringLiteral("Es ist kein Internet Explorer installiert%noder die Versionsnummer ist "
                       "kleiner als 5.x !%n%nDas Programm kann nicht gestartet werden."));
}

void WaitPumping(int ms) {
    QElapsedTimer t;
    t.start();
    // With ms at 0 or below, no events are processed at all. A slow event handler can make the
    // wait longer than ms, since the time is only looked at between rounds.
    while (t.elapsed() < ms && !QCoreApplication::closingDown()) {
        // Any handler may run here, including one that changes or deletes the caller's objects, so
        // callers must not rely on state they read before the wait.
        QCoreApplication::processEvents();
        QThread::msleep(2);
    }
}

void PumpPaintMessages() {
    if (!QCoreApplication::instance())
        return;
    // The null receiver means every object with such an event pending; other posted events stay in
    // the queue for the normal event loop.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateLater);
}
