/*
 * Turns a row of the user's tools into a start plan and carries it out. UserToolCurrentFile
 * supplies the path for the placeholder, PrepareUserTool decides the kind and arguments, and
 * StartUserTool launches the result. Script plans must be handled by the caller.
 */
#include "tools/toolsmenu/UserTools.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>

QString UserToolCurrentFile(const QString& documentPath) {
    const QFileInfo fi(documentPath);
    return !documentPath.isEmpty() && fi.isAbsolute() && fi.isFile() ? documentPath : QString();
}

TUserToolStart PrepareUserTool(const QStringList& subItems, const QString& currentFile) {
    TUserToolStart start;
    if (subItems.size() < 2)
        return start;
    start.program = subItems.at(0);
    const QString params = subItems.at(1);
    // A script plan carries only the program; arguments and folder stay empty.
    if (params.compare(QLatin1String("%runscript%"), Qt::CaseInsensitive) == 0) {
        start.kind = TUserToolStart::TKind::Script;
        return start;
    }
    // An argument that was nothing but the placeholder disappears when there is no file, so an untitled
    // document gives the tool no argument rather than an empty one.
    for (QString a : QProcess::splitCommand(params)) {
        a.replace(QLatin1String("%curfile%"), currentFile, Qt::CaseInsensitive);
        if (!a.isEmpty())
            start.arguments << a;
    }
    start.folder = currentFile.isEmpty() ? QDir::homePath() : QFileInfo(currentFile).absolutePath();
    const QFileInfo fi(start.program);
    // Only a name containing "/" can be a document. A bare name such as "gimp" stays a program to
    // be looked up on PATH, even if a file of that name lies in the current folder.
    const bool documentFile = start.program.contains(QLatin1Char('/')) && fi.isFile() && !fi.isExecutable();
    start.kind = documentFile ? TUserToolStart::TKind::Document : TUserToolStart::TKind::Program;
    return start;
}

// True means only that the process was launched; how it ends is not observed.
bool StartUserTool(const TUserToolStart& start) {
    switch (start.kind) {
    case TUserToolStart::TKind::Program:
        return !start.program.trimmed().isEmpty() &&
               QProcess::startDetached(start.program, start.arguments,
                                       start.folder.isEmpty() ? QDir::homePath() : start.folder);
    case TUserToolStart::TKind::Document:
        return QProcess::startDetached(QStringLiteral("xdg-open"),
                                       {QFileInfo(start.program).absoluteFilePath()});
    // Both kinds fall through to false, which here means "not started by this function".
    case TUserToolStart::TKind::Script:
    case TUserToolStart::TKind::Nothing:
        break;
    }
    return false;
}
