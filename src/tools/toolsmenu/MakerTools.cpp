/*
 * Picks the maker's own programs out of a list of desktop entries and prepares a caption, path and
 * command for each. Entries are filtered first, then the program is resolved, because both the
 * comparison with this program and the substitute caption depend on it.
 */
#include "tools/toolsmenu/MakerTools.h"

#include <QFileInfo>
#include <QStandardPaths>

QList<TMakerTool> MakerToolsOf(const QList<TDesktopEntry>& entries, const QString& ownProgram) {
    QList<TMakerTool> tools;
    const QString ownName = QFileInfo(ownProgram).fileName();
    for (const TDesktopEntry& e : entries) {
        if (tools.size() >= kMaxMakerTools)
            break;
        if (e.hidden ||
            e.values.value(kMakerPublisherKey).trimmed().compare(kMakerPublisher, Qt::CaseInsensitive) != 0)
            continue;
        // For a terminal program the first two items are the terminal and "-e", so the real
        // program stands at index 2.
        const QStringList command = DesktopEntryCommand(e);
        if (command.isEmpty())
            continue;
        // The program the entry runs (the terminal's command for a terminal program).
        QString program = e.terminal && command.size() > 2 ? command.at(2) : command.at(0);
        // A bare name that is not found on PATH stays as it is, and the tool is still listed.
        if (!program.contains(QLatin1Char('/'))) {
            const QString found = QStandardPaths::findExecutable(program);
            if (!found.isEmpty())
                program = found;
        }
        if (!ownName.isEmpty() && QFileInfo(program).fileName() == ownName)
            continue;
        TMakerTool t;
        t.caption = e.name;
        t.caption.replace(QLatin1String("(uninstall)"), QString(), Qt::CaseInsensitive);
        // "Editor (Uninstall)" becomes "Editor", while a name of nothing but "(uninstall)" falls
        // back to the program's file name.
        if (t.caption.trimmed().isEmpty())
            t.caption = QFileInfo(program).completeBaseName();
        t.caption = t.caption.trimmed();
        t.program = program;
        t.command = command;
        t.icon = e.icon;
        tools << t;
    }
    return tools;
}
