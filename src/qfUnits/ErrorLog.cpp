/*
 * Turns errors and exceptions into log entries, message boxes and, once enough have piled up, a
 * question whether to end the program. The exception reporters collect what is known about the
 * exception and the control, build a text and hand it to LogError, which picks the file, appends
 * the entry and counts it. Work on windows goes through the IErrorLogShell service, looked up at
 * each call, so reporting also works without a main window. An exception during LogError's rescue
 * or writing ends in CloseApplication instead of reaching the caller.
 */
#include "qfUnits/ErrorLog.h"

#include "qfUnits/AppGlobals.h"
#include "qfUnits/Messages.h"
#include "qfUnits/Services.h"
#include "qfUnits/qfCodec.h"
#include "qfUnits/qfFormat.h"
#include "qfUnits/qfSomeFunctions.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLocale>
#include <QMetaObject>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <cxxabi.h>
#include <memory>
#include <new>
#include <typeinfo>

namespace {
// A rescue that closed windows and the entry written after it each add one, so such an error
// counts twice.
int g_errorCount = 0;
IErrorLogShell* shell() {
    return LorvinCommands::ProgramServices().Get<IErrorLogShell>();
}

TFolderProbe& folderProbe() {
    // Made at first use, so it is ready even for an error reported while other globals are still
    // being set up.
    static TFolderProbe p;
    return p;
}

bool folderWritable(const QString& folder) {
    // An empty AppDir, as before start-up has set it, would otherwise lead to "/Errors.log" in the
    // root folder.
    if (folder.trimmed().isEmpty())
        return false;
    // The copy keeps the function alive if the probe is replaced while it runs.
    const TFolderProbe p = folderProbe();
    return p ? p(folder) : IsFolderWritable(folder);
}

QString programFileName() {
    const QString path = QCoreApplication::instance() ? QCoreApplication::applicationFilePath() : QString();
    const QString name = QFileInfo(path).fileName();
    return name.isEmpty() ? QStringLiteral("lorvin") : name;
}

QString demangle(const char* name) {
    int status = 0;
    // The demangled text comes from malloc, hence std::free. "St9bad_alloc" becomes
    // "std::bad_alloc"; if demangling fails, the raw name is used.
    std::unique_ptr<char, void (*)(void*)> d(abi::__cxa_demangle(name, nullptr, nullptr, &status), std::free);
    return QString::fromUtf8(status == 0 && d ? d.get() : name);
}

// The first %s takes the folder of the log, the second the support address. LogError searches the
// finished text for "Errors.log" in its quotes, so a translation must keep it to have the real
// file name put in.
const QString kRestartRequest = QStringLiteral(
    "Fehler sind bereits aufgetreten.%nDiese Fehler waren nicht schwerwiegend und konnten vom Programm "
    "umgangen werden.%nUm einen Datenverlusst zu vermeiden wird empfohlen alle Dokumente zu speichern%nund "
    "das Programm neu zu starten.%n%nSollten Sie diese Meldung häufiger erhalten, senden Sie bitte eine "
    "detailierte%nFehlerbeschreibung zusammen mit der Datei \"Errors.log\" im Verzeichnis %n\"%s\"%nan "
    "%s.%n%nWollen Sie das Programm nun beenden ?");
} // namespace

QString BuildErrorLogEntry(const QString& message, bool withHeader, const QDateTime& when, int sysError) {
    if (!withHeader)
        return message;
    const QLocale loc = QLocale::system();
    const QString stamp =
        loc.toString(when.date(), QLocale::ShortFormat) + ' ' + when.time().toString("hh:mm:ss");
    // The replacement below looks for CR LF only, so line breaks are unified first. The message
    // "a", CR LF, "b" then gives two bullet lines.
    QString body = qfCodec::toCrLf(message);
    body.replace(QStringLiteral("\r\n"), QStringLiteral("\r\n   • "));
    return "An Error Occurred - " + stamp + " - " + AppName + " Version: " + AppVersion + "\r\n   • " + body +
           "\r\n   • WinSysError: " + QString::number(sysError) + " -> " +
           QString::fromLocal8Bit(std::strerror(sysError));
}

// Lists the paths without testing them. ErrorLogFile builds the same three itself, so a new name
// or order must go into both.
QStringList ErrorLogCandidates() {
    const QString other = programFileName() + " - Errors.log";
    return {AppDir + "/Errors.log", DataDir + '/' + other, GetTempDir() + '/' + other};
}

// The folders are tested afresh at each call, so the log can move to the next place when a folder
// stops being writable.
QString ErrorLogFile() {
    const QString other = programFileName() + " - Errors.log";
    if (folderWritable(AppDir))
        return AppDir + "/Errors.log";
    if (folderWritable(DataDir))
        return DataDir + '/' + other;
    // The private temporary folder is made only when it is needed.
    const QString temp = GetTempDir();
    if (folderWritable(temp))
        return temp + '/' + other;
    return {};
}

int ErrorCount() {
    return g_errorCount;
}
void ResetErrorCount() {
    g_errorCount = 0;
}

// An empty probe brings back IsFolderWritable; passing the returned one in again restores the
// earlier state.
TFolderProbe SetErrorLogFolderProbe(TFolderProbe probe) {
    TFolderProbe old = std::move(folderProbe());
    folderProbe() = std::move(probe);
    return old;
}

void CloseApplication() {
    try {
        if (IErrorLogShell* s = shell()) {
            s->CloseApplication();
            return;
        }
        // This only asks the event loop to end, so the function returns and the caller's code runs
        // on.
        QCoreApplication::exit(1);
    } catch (...) {
        try {
            QCoreApplication::exit(1);
        } catch (...) {
            std::_Exit(1);
        }
    }
}

bool CloseUnchangedEditors() {
    // Without a shell the answer is false, which LogError takes as a rescue that freed nothing.
    IErrorLogShell* s = shell();
    if (!s)
        return false;
    try {
        return s->CloseUnchangedEditors();
    } catch (...) {
        ReportCurrentException(QStringLiteral("CloseUnchangedEditors()"), nullptr, false);
        return false;
    }
}

// The order is rescue, choice of file, box, append, count and restart question. Even with `show`
// false a box can appear: from the rescue, for want of a writable folder, or as the question.
void LogError(const QString& message, bool withHeader, bool show, bool lowResources) {
    // Taken first: everything below may change errno.
    const int sysError = errno;

    // Only a real shortage of memory closes windows. errno is left over from whatever call failed
    // last, so an old ENOMEM must not trigger the rescue on an unrelated error.
    if (lowResources) {
        try {
            const QString caption = AppName + " Warning.";
            // If nothing could be closed, the warning is all that happens: no entry is written and
            // nothing is counted. If even the box fails, the program is closed.
            if (!CloseUnchangedEditors()) {
                if (ShowMessageBox(
                        LangMessage(QStringLiteral("Messages"), QStringLiteral("low_resources"),
                                    QStringLiteral("Es wird empfohlen das Programm zu beenden,%nda nur "
                                                   "noch wenige Systemressourcen zur Verfügung stehen.")),
                        caption, mb::OK | mb::ICONWARNING) == IDFAILED)
                    CloseApplication();
                return;
            }
            ShowMessageBox(
                LangMessage(QStringLiteral("Messages"), QStringLiteral("low_resources_closed"),
                            QStringLiteral("Ungeänderte Dokumente wurden geschlossen.%nEs wird "
                                           "empfohlen das Programm zu beenden,%nda nur noch wenige "
                                           "Systemressourcen zur Verfügung stehen.")),
                caption, mb::OK | mb::ICONWARNING);
            ++g_errorCount;
        } catch (...) {
            CloseApplication();
            return;
        }
    }

    // Overrides a caller's false, so the splash entry and out-of-memory reports are shown too.
    if (ForceDebug)
        show = true;

    try {
        const QString file = ErrorLogFile();
        // With nowhere to write, the bare message is shown whatever `show` says, and the error is
        // not counted.
        if (file.isEmpty()) {
            ShowMessageBox(message, AppName, mb::OK | mb::ICONERROR);
            return;
        }
        const QString entry = BuildErrorLogEntry(message, withHeader, QDateTime::currentDateTime(), sysError);
        if (show) {
            // The box shows the entry without the system error line, which means little to a user.
            QString shown = entry;
            // The last match is the line added by BuildErrorLogEntry, so the same words inside the
            // message do no harm. Without a header the search could give -1, and truncate would
            // then empty the text.
            if (withHeader)
                shown.truncate(shown.lastIndexOf(QStringLiteral("\r\n   • WinSysError: ")));
            ShowMessageBox(shown, AppName, mb::OK | mb::ICONERROR);
        }
        AppendLineToFile(file, entry + "\r\n");

        ++g_errorCount;
        // From the limit on, each further entry asks again: with 20, at 20, 21, 22 and so on.
        if (g_errorCount >= MaxErrors) {
            // The question names the log actually written: the program folder's "Errors.log", or the
            // file of that name in the data or temporary folder.
            const QFileInfo used(file);
            QString question = qfFormat(
                LangMessage(QStringLiteral("Messages"), QStringLiteral("RestartRequest"), kRestartRequest),
                used.absolutePath(), AppSupport);
            const QString quotedName = QStringLiteral("\"Errors.log\"");
            const qsizetype at = question.indexOf(quotedName);
            if (at >= 0 && used.fileName() != QLatin1String("Errors.log"))
                question.replace(at, quotedName.size(), '"' + used.fileName() + '"');
            // The count opens the sentence, as in "20 Fehler sind bereits aufgetreten."
            question = QString::number(g_errorCount) + ' ' + question;
            const int answer =
                ShowMessageBox(question, AppName, mb::YESNO | mb::DEFBUTTON2 | mb::ICONINFORMATION);
            // Only a clear No keeps the program running, and from the 101st error on not even
            // that. Any other answer closes it.
            if (answer == IDNO) {
                if (g_errorCount > 100) {
                    ShowMessageBox(
                        QStringLiteral("Authorization override !\r\nApplication will be closed now !"),
                        AppName, mb::OK | mb::ICONWARNING);
                    CloseApplication();
                }
            } else {
                CloseApplication();
            }
        }
    } catch (...) {
        CloseApplication();
    }
}

TExceptionInfo ExceptionInfoOf(const std::exception& e, qsizetype instanceSize) {
    TExceptionInfo info;
    // typeid sees the real type behind the reference, so a std::runtime_error is named as such,
    // while the size is whatever the caller passed.
    info.className = demangle(typeid(e).name());
    info.instanceSize = instanceSize;
    info.message = QString::fromUtf8(e.what());
    // The cast also accepts types derived from std::bad_alloc.
    info.outOfResources = dynamic_cast<const std::bad_alloc*>(&e) != nullptr;
    return info;
}

TExceptionInfo CurrentExceptionInfo() {
    try {
        // Throwing the exception again lets the handlers sort it by type. std::bad_alloc has to
        // come before its base std::exception, or its own size would be lost.
        if (std::current_exception())
            std::rethrow_exception(std::current_exception());
    } catch (const std::bad_alloc& e) {
        return ExceptionInfoOf(e, sizeof(std::bad_alloc));
    } catch (const std::exception& e) {
        return ExceptionInfoOf(e);
    } catch (...) {
        // No std::exception: described below from its type alone.
    }
    TExceptionInfo info;
    info.className = QStringLiteral("Unknown");
    // The inner handler has ended here, so this is the caller's exception again: `throw 5` is
    // reported as "int". "Unknown" stays when no exception is being handled.
    const std::type_info* t = abi::__cxa_current_exception_type();
    if (t)
        info.className = demangle(t->name());
    return info;
}

// The parts are joined with CR LF, which BuildErrorLogEntry later turns into one bullet line each.
QString BuildExceptionReport(const TExceptionInfo& info, const QString& context, const QString& controlClass,
                             const QString& controlName) {
    const QString na = QStringLiteral("Not Available");
    QString r;
    if (!context.isEmpty())
        r = context + "\r\n";
    r += "Name: " + info.className + " - Instance: " + QString::number(info.instanceSize) +
         " - HC: " + QString::number(info.helpContext) + "\r\n";
    r += "Message: \"" + info.message + "\"\r\n";
    r += "Involved Class: " + (controlClass.isEmpty() ? na : controlClass) +
         " - [ Specific Name: " + (controlName.isEmpty() ? na : controlName) + " ]";
    return r;
}

void ReportException(const TExceptionInfo& info, const QString& context, const QObject* control, bool show) {
    // Focus exists only in a GUI application; in a console program, or before the application
    // object is made, the control stays null and is reported as "Not Available".
    if (!control && qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        control = QGuiApplication::focusObject();
    QString cls, name;
    if (control) {
        cls = QString::fromLatin1(control->metaObject()->className());
        // Only a control has a name worth reporting; of any other object the class is all we know.
        if (control->isWidgetType())
            name = control->objectName();
    }
    const QString report = BuildExceptionReport(info, context, cls, name);
    // This comes on top of the normal report, so one exception during the splash window normally
    // adds two entries to the count.
    if (SplashWindowExists)
        LogError("Error during SplashScreen\r\n" + report, true, false);
    // The caller's `show` is dropped here, since the rescue brings its own boxes.
    if (info.outOfResources)
        LogError(report, true, false, true);
    else
        LogError(report, true, show);
}

void ReportException(const std::exception& e, const QString& context, const QObject* control, bool show) {
    // The size reported is that of std::exception, whatever the real type is.
    ReportException(ExceptionInfoOf(e), context, control, show);
}

void ReportCurrentException(const QString& context, const QObject* control, bool show) {
    ReportException(CurrentExceptionInfo(), context, control, show);
}
