#pragma once
#include <QString>

// The script windows as a service of the main window (LorvinCommands::TServices): opening a script
// file from anywhere, F9 in a script window and the tools menu's hidden runner.
class IScriptWindows {
public:
    virtual ~IScriptWindows() = default;
    // Opens the file in a script window (or brings the window that shows it forward); false when
    // nothing was opened.
    virtual bool OpenScript(const QString& path) = 0;
    // F9: runs the script of the active script window; false when no script window is active.
    virtual bool RunActiveScript() = 0;
    // Runs a script file in a hidden script window that closes when the script has ended; false (and
    // an entry in the error log) when the file cannot be read or compiled; `error` then says why (for
    // a script that does not compile: each message with its line and cause).
    virtual bool RunScriptFile(const QString& path, QString* error = nullptr) = 0;
};
