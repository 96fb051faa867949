#pragma once
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <exception>
#include <functional>

class QObject;

// The error log (Errors.log), the exception reporter and the error counter.
//
// LogError writes an entry
//   An Error Occurred - <date time> - Lorvin Version: <version>      (with header only)
//      • <message line>                                               (one per line of the message)
//      • WinSysError: <errno> -> <strerror>                          (with header only)
//   <empty line>
// into the first writable of: Errors.log in the program folder, "<program file> - Errors.log" in the
// per-user data folder, the same name in the private temporary folder. Every entry counts; at
// MaxErrors the user is asked whether to end the program.

// Writes an entry. `show` also shows it (forced by ForceDebug); `lowResources` first closes unchanged
// document windows to free memory (see IErrorLogShell).
void LogError(const QString& message, bool withHeader, bool show, bool lowResources = false);

// Builds the entry text as LogError writes it, without the trailing empty line.
QString BuildErrorLogEntry(const QString& message, bool withHeader, const QDateTime& when, int sysError);

// The log file LogError would write to now; empty when no candidate folder is writable.
QString ErrorLogFile();
// The candidate files in their order (program folder, data folder, private temporary folder).
QStringList ErrorLogCandidates();

// The number of entries written (and low-resource rescues) since the start.
int ErrorCount();
void ResetErrorCount(); // for tests

// The window side of the error log, a service of LorvinCommands::ProgramServices() that the main
// window provides when it is made. Without one nothing is closed and CloseApplication ends the event
// loop.
class IErrorLogShell {
public:
    virtual ~IErrorLogShell() = default;
    // Closes unchanged document windows; whether a window was closed.
    virtual bool CloseUnchangedEditors() = 0;
    virtual void CloseApplication() = 0;
};

// Closes the program: the main window is closed; when that fails the application quits; when that
// fails too, the process ends at once.
void CloseApplication();
// Closes unchanged document windows to free memory; false when nothing was closed.
bool CloseUnchangedEditors();

// Test seam: decides whether a folder counts as writable for the log cascade (default
// IsFolderWritable). Returns the previous probe.
using TFolderProbe = std::function<bool(const QString& folder)>;
TFolderProbe SetErrorLogFolderProbe(TFolderProbe probe);

// The parts of a report that describe an exception.
struct TExceptionInfo {
    QString className;          // the exception's type name
    qsizetype instanceSize = 0; // size of the caught type
    int helpContext = 0;
    QString message;
    bool outOfResources = false; // std::bad_alloc: memory is short
};
TExceptionInfo ExceptionInfoOf(const std::exception& e, qsizetype instanceSize = sizeof(std::exception));
// The exception being handled (inside a catch block); a non-standard one has the class "Unknown".
TExceptionInfo CurrentExceptionInfo();

// The report text: the context (when not empty), "Name: ... - Instance: ... - HC: ...",
// "Message: "...""  and "Involved Class: ... - [ Specific Name: ... ]".
QString BuildExceptionReport(const TExceptionInfo& info, const QString& context, const QString& controlClass,
                             const QString& controlName);

// Logs (and, as asked, shows) a report of an exception. Without `control` the focused object is named.
// While a splash window exists the report is also logged as an entry of its own beginning
// "Error during SplashScreen". Out of memory: logged with the low-resources rescue, never shown.
void ReportException(const TExceptionInfo& info, const QString& context, const QObject* control, bool show);
void ReportException(const std::exception& e, const QString& context, const QObject* control, bool show);
// Reports the exception being handled; call inside a catch block.
void ReportCurrentException(const QString& context, const QObject* control, bool show);
