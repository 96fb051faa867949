#pragma once
#include <QMap>
#include <QString>
#include <QStringList>

// The desktop's list of installed programs: the desktop entries (*.desktop) of the applications
// folders below $XDG_DATA_HOME and $XDG_DATA_DIRS, and the default programs of mimeapps.list.

struct TDesktopEntry {
    QString id;   // the desktop-file id: the path below "applications/" with "/" turned into "-"
    QString file; // where it was read
    QString type;
    QString name;
    QString exec;
    QString icon;
    bool terminal = false;
    bool hidden = false; // Hidden=true: the entry counts as deleted
    QStringList categories;
    QStringList mimeTypes;
    QMap<QString, QString> values; // every key of the [Desktop Entry] group, unescaped
};

// The applications folders, most important first: $XDG_DATA_HOME (default ~/.local/share), then
// every folder of $XDG_DATA_DIRS (default /usr/local/share:/usr/share), each with "/applications".
QStringList ApplicationFolders();

// Reads the [Desktop Entry] group of one file; false when the file cannot be read or has no such
// group.
bool ReadDesktopEntry(const QString& path, TDesktopEntry& entry);

// Every entry of the applications folders, sorted by id; of two files with the same id the one in the
// more important folder wins. Files we may not read are listed in `unreadable`; files that are no
// desktop entries are passed over.
QList<TDesktopEntry> ReadDesktopEntries(QStringList* unreadable = nullptr);

// The command of an Exec value as a program and its arguments: quoting as the desktop-entry format
// has it, field codes (%f, %U, %i, ...) dropped, "%%" a single "%". Empty for an empty or broken value.
QStringList DesktopExecArguments(const QString& exec);

// The entry the user's mimeapps.list files name as default for `mimeType` (the first one that is
// installed), else the first installed entry that lists the type; null id when there is none.
TDesktopEntry DefaultEntryForMimeType(const QString& mimeType);
// The first installed entry of the category (e.g. "Calculator"); null id when there is none.
TDesktopEntry FirstEntryOfCategory(const QString& category);
// The same, chosen among entries read before by ReadDesktopEntries (several questions, one reading).
TDesktopEntry DefaultEntryForMimeType(const QString& mimeType, const QList<TDesktopEntry>& entries);
TDesktopEntry FirstEntryOfCategory(const QString& category, const QList<TDesktopEntry>& entries);

// The program and arguments that start an entry without files: its Exec command, run in the user's
// terminal (x-terminal-emulator -e ...) for a terminal program. Empty when the entry has no command.
QStringList DesktopEntryCommand(const TDesktopEntry& entry);
