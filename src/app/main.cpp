// The program block: sets the process-wide values, checks the embedded browser, stamps the start,
// answers the help and version switches, checks the required files, runs the splash window's staged
// start-up and then the main window's event loop.
#include "mainwindow/AppGlobals.h"
#include "mainwindow/ErrorLog.h"
#include "mainwindow/Messages.h"
#include "mainwindow/StartUp.h"
#include "mainwindow/ui/DMLorvin.h"
#include "mainwindow/ui/LorvinApplication.h"
#include "mainwindow/ui/MainForm.h"
#include "mainwindow/ui/Splash.h"
#include "platform/instance/InstanceManager.h"
#include "qfUnits/IniStreams.h"
#include "qfUnits/qfFileNames.h"
#include "qfUnits/qfFormat.h"

#include <QDir>
#include <QFileInfo>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTimer>

#include <cstdio>
#include <memory>
#include <unistd.h>

namespace {
const unsigned kStartBoxFlags = mb::OK | mb::ICONINFORMATION | mb::TASKMODAL | mb::TOPMOST;

// The file the user is pointed to: "Errors.log" when the log is in the program folder, else the full
// path of the file the cascade chose.
QString logFileForUser() {
    const QString f = ErrorLogFile();
    return f.isEmpty() || f == AppDir + "/Errors.log" ? QStringLiteral("Errors.log") : f;
}

void reportStartFailure(const QString& reason, const QString& boxReason) {
    try {
        LogError("Das Programm wurde nicht gestartet. Grund:\r\n" + reason, true, false);
        ShowMessageBox(
            qfFormat(ExpandMessageText("Das Programm kann nicht gestartet werden.\r\nGrund: " + boxReason +
                                       "\r\nBitte sehen Sie die Datei \"%s\" für weitere "
                                       "Informationen ein."),
                     logFileForUser()),
            AppName, mb::OK | mb::ICONERROR | mb::TASKMODAL | mb::TOPMOST);
    } catch (...) {
        // The log or the box failed as well: the terminal is the one place left to say why.
        qCritical("Lorvin was not started: %s", qPrintable(reason));
    }
}

// Test seam, honoured only with LORVIN_TESTING=1: LORVIN_AUTOCLOSE=<ms> closes the main window that
// long after it is shown, and its showing is noted on stderr, so tests can run the real program.
void armAutoClose() {
    if (qEnvironmentVariable("LORVIN_TESTING") != QLatin1String("1") ||
        !qEnvironmentVariableIsSet("LORVIN_AUTOCLOSE"))
        return;
    std::fprintf(stderr, "LORVIN-MAINWINDOW %s\n", qPrintable(MainForm->windowTitle()));
    std::fflush(stderr);
    QTimer::singleShot(qEnvironmentVariableIntValue("LORVIN_AUTOCLOSE"), MainForm.data(), [] {
        if (!MainForm)
            return;
        for (const QMdiSubWindow* sub : MainForm->MDIClient()->subWindowList()) {
            // A document window names its file in "DocumentFile"; others go by their caption.
            const QWidget* w = sub->widget();
            const QString file = w ? w->property("DocumentFile").toString() : QString();
            std::fprintf(stderr, "LORVIN-DOCUMENT %s\n",
                         qPrintable(file.isEmpty() ? sub->windowTitle() : file));
        }
        std::fflush(stderr);
        MainForm->close();
    });
}

void cleanUp() {
    delete MainForm.data();
    delete DMLorvin.data();
    SettingsStore.reset();
    LanguageStore.reset();
    PendingPaths.clear();
    DeletionJobs.clear();
}
} // namespace

int main(int argc, char** argv) {
    // Relative paths on the command line mean the folder the program was started in.
    const QString startDir = qfFileNames::currentPath();
    // The embedded browser's sandbox refuses to run for the superuser and would end the program.
    // Other users keep the sandbox.
    if (::geteuid() == 0 && !qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX"))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    // No Qt::AA_ShareOpenGLContexts here: the embedded browser's OpenGL context is made when its
    // module is loaded (mainwindow/ui/WebEngineHost.h), not at every start.
    TLorvinApplication app(argc, argv);
    // The splash window closes before the main window shows; the run ends when the main window closes.
    app.setQuitOnLastWindowClosed(false);
    InstallTerminateHandler();
    InstallMainFormHooks();

    InitProcessValues(QCoreApplication::applicationFilePath(), AppDataFolder());
    // The parameters as bytes: a file name that is not UTF-8 keeps its bytes (qfFileNames), where
    // QCoreApplication::arguments() would replace them. Qt has taken its own options out of argv.
    QStringList args;
    for (int i = 0; i < argc; ++i)
        args << qfFileNames::fromNative(QByteArray(argv[i]));
    CommandLine = NormaliseCommandLine(args, startDir);
    app.setApplicationName(AppName);
    app.setOrganizationName(AppCompany);
    app.setApplicationVersion(AppVersion);
    app.setWindowIcon(QIcon(AppDir + "/Data/icon.png"));

    // One instance per user: a later start hands its parameters to the running one and ends. The
    // guard lives as long as the program runs; its socket needs the event loop.
    TInstanceGuard instanceGuard;
    if (instanceGuard.HandOverToRunningInstance(CommandLine.mid(1)))
        return 0;
    if (instanceGuard.Outcome() == TInstanceGuard::TOutcome::FirstInstance &&
        !instanceGuard.StartServer([](const QString& text) { TSplashDlg::OnOtherInstance(text); })) {
        ShowMessageBox(QStringLiteral("Fehler in InstanceManager()."), QStringLiteral("ERROR"),
                       mb::OK | mb::ICONERROR);
        return 1;
    }

    // The current folder stays the one the program was started in: relative names are resolved
    // against what they belong to (a project's folder, the program folder), never against it.
    PendingPaths.clear();
    DeletionJobs.clear();

    const TIEVersionInfo browser = GetBrowserVersion();
    if (!browser.Found || browser.Major < 5) {
        ShowMessageBox(BrowserMissingText(), AppName, mb::OK | mb::ICONINFORMATION);
        return 1;
    }

    SettingsStore = std::make_unique<TIniStream>();
    LanguageStore = std::make_unique<TIniStream>();
    // A settings file that exists but cannot be read is never written over: the stamp below would
    // replace it with a file holding only that section.
    const bool settingsReadable =
        LanguageStore->LoadFromFile(SettingsFile) || !QFileInfo::exists(SettingsFile);
    if (!settingsReadable)
        LogError(QStringLiteral("[Start:] The settings file exists but cannot be read; it is left as it "
                                "is.\r\nFile: ") +
                     SettingsFile,
                 true, false);
    StampApplicationSection(*LanguageStore);

    bool stop = false;
    for (StartBox box : StartBoxesFor(CommandLine)) {
        if (box == StartBox::Version)
            ShowMessageBox(VersionInfoText(), VersionInfoCaption(), kStartBoxFlags);
        else
            ShowMessageBox(StartParamsText(), StartParamsCaption(), kStartBoxFlags);
        stop = true;
    }
    if (!stop && settingsReadable) {
        try {
            LanguageStore->SaveToFile(SettingsFile);
        } catch (const std::exception&) {
            // An unwritable settings file costs the start count, not the start.
        }
        LanguageStore->Lines.clear();
    }

    int rc = 0;
    QString missing;
    if (!stop && CheckRequiredFiles(AppDir + "/Data/RequiredFiles.dat", missing)) {
        {
            TSplashDlg splash;
            splash.exec();
            splash.hide();
            if (MainForm) {
                MainForm->RestoreWindowPlacement(SettingsFile);
                BringWindowToFront(MainForm);
            }
        }
        if (!MainForm || !DMLorvin) {
            // Running on without a window would leave an invisible process behind.
            reportStartFailure(
                QStringLiteral("Das Hauptfenster oder das Datenmodul konnte nicht erstellt werden."),
                QStringLiteral("Das Hauptfenster konnte nicht erstellt werden."));
            rc = 1;
        } else {
            app.setQuitOnLastWindowClosed(true);
            armAutoClose();
            // Copies left by a save that did not finish are offered back once the window is up.
            QTimer::singleShot(0, MainForm.data(), [] {
                if (MainForm)
                    MainForm->OfferLeftoverBackups();
            });
            rc = app.exec();
        }
    } else if (!stop) {
        reportStartFailure(
            "Es konnten nicht alle zum Start benötigten Dateien gefunden werden.\r\nVermisste Datei: " +
                missing,
            QStringLiteral("Es wurden nicht alle erforderlichen Dateien gefunden."));
        rc = 1;
    }

    cleanUp();
    return rc;
}
