#pragma once
#include <QString>
#include <QStringList>

// The user's own tools of the Tools menu (the rows the options dialog keeps: caption, then the program
// and its parameters as sub-items 0 and 1).

struct TUserToolStart {
    enum class TKind {
        Nothing,  // a row without program and parameters
        Script,   // the program is a script file, run in a hidden script window
        Program,  // `program` started with `arguments`
        Document, // `program` is a file that is not executable: the desktop opens it
    };
    TKind kind = TKind::Nothing;
    QString program;
    QStringList arguments;
    // Where a Program starts: the current document's folder, else the user's home folder.
    QString folder;
};

// The path a tool receives for the current document: the path when it names an existing file, else
// empty (an untitled or deleted document).
QString UserToolCurrentFile(const QString& documentPath);

// What running the row means. The parameters are split like a command line first ("..." keeps blanks
// together) and "%curfile%" (any capitals) is then replaced inside each argument, so a path holding
// blanks, quotes, "$" or backticks stays exactly one argument and is never read by a shell. Parameters
// that are "%runscript%" (any capitals) make the program a script. Without a file, an argument that
// was only the placeholder is left out.
TUserToolStart PrepareUserTool(const QStringList& subItems, const QString& currentFile);

// Starts a Program or Document (detached, no shell); false when it could not be started. Script and
// Nothing are the caller's.
bool StartUserTool(const TUserToolStart& start);
