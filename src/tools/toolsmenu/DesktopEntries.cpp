/*
 * Finds the installed programs and answers questions about them. ReadDesktopEntries walks the
 * applications folders and has ReadDesktopEntry parse each file. The lookups by MIME type or
 * category then choose from that list, and DesktopEntryCommand turns the chosen entry into an
 * argument list. Folder order carries the precedence all the way through: the first file with an
 * id wins, and the first mimeapps.list naming an installed program wins. Nothing is cached, so a
 * caller with several questions should read once and pass the list on.
 */
#include "tools/toolsmenu/DesktopEntries.h"
#include "platform/shell/qfIconStuff.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <algorithm>

namespace {

// Relative items are dropped, and the fallback steps in only when nothing usable is left:
// "/opt/share::share" yields just "/opt/share", while "share" alone yields the fallback.
QStringList envFolders(const char* name, const QStringList& fallback) {
    const QString value = qEnvironmentVariable(name);
    QStringList folders;
    for (const QString& f : value.split(QLatin1Char(':'), Qt::SkipEmptyParts))
        if (QDir::isAbsolutePath(f))
            folders << QDir::cleanPath(f);
    return folders.isEmpty() ? fallback : folders;
}

// An unset variable counts as a relative path here, so one test covers unset, empty and relative
// values.
QString dataHome() {
    const QString v = qEnvironmentVariable("XDG_DATA_HOME");
    return QDir::isAbsolutePath(v) ? QDir::cleanPath(v) : QDir::homePath() + QStringLiteral("/.local/share");
}

QString configHome() {
    const QString v = qEnvironmentVariable("XDG_CONFIG_HOME");
    return QDir::isAbsolutePath(v) ? QDir::cleanPath(v) : QDir::homePath() + QStringLiteral("/.config");
}

// The customary closing ";" adds no item: "Game;Utility;" gives two.
QStringList listValue(const QString& v) {
    QStringList items;
    for (const QString& s : v.split(QLatin1Char(';'), Qt::SkipEmptyParts))
        if (!s.trimmed().isEmpty())
            items << s.trimmed();
    return items;
}

bool isTrue(const QString& v) {
    return v.trimmed().compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
}

// Removes the field codes of one argument; `onlyCode` tells whether nothing else was in it.
QString dropFieldCodes(const QString& arg, bool& onlyCode) {
    QString out;
    bool hadCode = false;
    for (qsizetype i = 0; i < arg.size(); ++i) {
        // A "%" that ends the argument has no code letter after it and is kept as an ordinary
        // character.
        if (arg.at(i) == QLatin1Char('%') && i + 1 < arg.size()) {
            const QChar n = arg.at(++i);
            if (n == QLatin1Char('%'))
                out += n;
            else
                hadCode = true;
            continue;
        }
        out += arg.at(i);
    }
    // "%U" alone sets onlyCode, so the caller drops the argument. "--file=%f" becomes "--file="
    // and stays, and an argument that was empty from the start stays too because it held no code.
    onlyCode = hadCode && out.isEmpty();
    return out;
}

} // namespace

// The order is the precedence that both the entry search and the mimeapps.list search rely on.
// removeDuplicates keeps the first occurrence, so a repeated folder holds its most important
// place.
QStringList ApplicationFolders() {
    QStringList folders{dataHome()};
    folders +=
        envFolders("XDG_DATA_DIRS", {QStringLiteral("/usr/local/share"), QStringLiteral("/usr/share")});
    for (QString& f : folders)
        f += QStringLiteral("/applications");
    folders.removeDuplicates();
    return folders;
}

// `entry` keeps its old contents when the file cannot be opened or is too large. Once reading has
// begun it is reset, so a file without the group leaves it with only `file` and perhaps no values.
bool ReadDesktopEntry(const QString& path, TDesktopEntry& entry) {
    QFile f(path);
    // Desktop entries are small; anything huge is not one.
    if (!f.open(QIODevice::ReadOnly) || f.size() > 1024 * 1024)
        return false;
    const QString text = QString::fromUtf8(f.readAll());
    bool inGroup = false, found = false;
    entry = TDesktopEntry{};
    entry.file = path;
    for (QString line : text.split(QLatin1Char('\n'))) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        const QString t = line.trimmed();
        if (t.isEmpty() || t.startsWith(QLatin1Char('#')))
            continue;
        // Each header switches the group on or off, so keys of other groups, such as additional
        // actions with their own Name and Exec, cannot overwrite the main ones.
        if (t.startsWith(QLatin1Char('['))) {
            inGroup = t == QLatin1String("[Desktop Entry]");
            found = found || inGroup;
            continue;
        }
        if (!inGroup)
            continue;
        // The first "=" separates key and value, so later ones belong to the value. A line without
        // "=" or with nothing before it is ignored.
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq <= 0)
            continue;
        const QString key = line.left(eq).trimmed();
        // The first of two equal keys wins. A translated key such as "Name[de]" is stored under
        // that full name and leaves "Name" alone.
        if (!entry.values.contains(key))
            entry.values.insert(key, DesktopEntryUnescape(line.mid(eq + 1).trimmed()));
    }
    if (!found)
        return false;
    entry.type = entry.values.value(QStringLiteral("Type"));
    entry.name = entry.values.value(QStringLiteral("Name"));
    entry.exec = entry.values.value(QStringLiteral("Exec"));
    entry.icon = entry.values.value(QStringLiteral("Icon"));
    entry.terminal = isTrue(entry.values.value(QStringLiteral("Terminal")));
    entry.hidden = isTrue(entry.values.value(QStringLiteral("Hidden")));
    entry.categories = listValue(entry.values.value(QStringLiteral("Categories")));
    entry.mimeTypes = listValue(entry.values.value(QStringLiteral("MimeType")));
    return true;
}

// Hidden entries are returned as well; the lookups have to skip them. Keeping them lets a user's
// Hidden=true file mask the system's entry with the same id.
QList<TDesktopEntry> ReadDesktopEntries(QStringList* unreadable) {
    QList<TDesktopEntry> entries;
    QSet<QString> seen;
    for (const QString& folder : ApplicationFolders()) {
        QDirIterator it(folder, {QStringLiteral("*.desktop")}, QDir::Files, QDirIterator::Subdirectories);
        QStringList files;
        while (it.hasNext())
            files << it.next();
        // Directory order is arbitrary. Sorting settles which file wins when two in one folder
        // share an id: "a-b.desktop" and "a/b.desktop" both become "a-b.desktop", and the first of
        // them sorts ahead.
        files.sort();
        for (const QString& file : files) {
            QString id = QDir(folder).relativeFilePath(file);
            id.replace(QLatin1Char('/'), QLatin1Char('-'));
            if (seen.contains(id))
                continue;
            // The id is taken before the file is checked, so an unreadable or invalid file still
            // masks its namesakes in less important folders.
            seen.insert(id);
            // A file we may not read is worth a word; one that is no desktop entry is passed over.
            if (!QFileInfo(file).isReadable()) {
                if (unreadable)
                    *unreadable << file;
                continue;
            }
            TDesktopEntry e;
            if (!ReadDesktopEntry(file, e))
                continue;
            e.id = id;
            entries << e;
        }
    }
    // Ids are unique at this point, so the order is fully determined, and with it which entry the
    // "first installed" lookups return.
    std::sort(entries.begin(), entries.end(),
              [](const TDesktopEntry& a, const TDesktopEntry& b) { return a.id < b.id; });
    return entries;
}

// Splits in one pass over the characters, then strips field codes argument by argument: `view "my
// file" --x=%% %U` gives "view", "my file" and "--x=%".
QStringList DesktopExecArguments(const QString& exec) {
    QStringList args;
    QString cur;
    bool inQuotes = false, any = false;
    // `any` records that an argument has begun, which `cur` cannot tell for "". Runs of blanks
    // therefore add nothing, while an empty quoted argument is kept.
    auto finish = [&] {
        if (!any)
            return;
        bool onlyCode = false;
        const QString a = dropFieldCodes(cur, onlyCode);
        if (!onlyCode)
            args << a;
        cur.clear();
        any = false;
    };
    for (qsizetype i = 0; i < exec.size(); ++i) {
        const QChar c = exec.at(i);
        if (inQuotes) {
            // A backslash escapes the next character only inside quotes; outside it is copied like
            // any other character.
            if (c == QLatin1Char('\\') && i + 1 < exec.size()) {
                cur += exec.at(++i);
            } else if (c == QLatin1Char('"')) {
                inQuotes = false;
            } else {
                cur += c;
            }
        } else if (c == QLatin1Char('"')) {
            // Quotes may open in the middle of an argument: a"b c"d becomes the single argument
            // "ab cd".
            inQuotes = any = true;
        } else if (c == QLatin1Char(' ') || c == QLatin1Char('\t')) {
            finish();
        } else {
            cur += c;
            any = true;
        }
    }
    // An unclosed quote makes the whole value invalid, so no half-parsed command is returned.
    if (inQuotes)
        return {};
    finish();
    return args;
}

// Reads all applications folders on each call and does not report unreadable files.
TDesktopEntry DefaultEntryForMimeType(const QString& mimeType) {
    return DefaultEntryForMimeType(mimeType, ReadDesktopEntries());
}

TDesktopEntry DefaultEntryForMimeType(const QString& mimeType, const QList<TDesktopEntry>& entries) {
    // The pointer refers into `entries`, so it is valid only as long as that list is. Hidden
    // entries and those without a command count as not installed.
    auto installed = [&](const QString& id) -> const TDesktopEntry* {
        for (const TDesktopEntry& e : entries)
            if (e.id == id && !e.hidden && !e.exec.isEmpty())
                return &e;
        return nullptr;
    };
    // mimeapps.list: the user's configuration first, then the system's, then the data folders'.
    QStringList lists{configHome() + QStringLiteral("/mimeapps.list")};
    for (const QString& d : envFolders("XDG_CONFIG_DIRS", {QStringLiteral("/etc/xdg")}))
        lists << d + QStringLiteral("/mimeapps.list");
    for (const QString& d : ApplicationFolders())
        lists << d + QStringLiteral("/mimeapps.list");
    for (const QString& list : lists) {
        QFile f(list);
        if (!f.open(QIODevice::ReadOnly) || f.size() > 4 * 1024 * 1024)
            continue;
        bool inDefaults = false;
        for (const QString& raw : QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'))) {
            const QString line = raw.trimmed();
            if (line.startsWith(QLatin1Char('['))) {
                inDefaults = line == QLatin1String("[Default Applications]");
                continue;
            }
            const qsizetype eq = line.indexOf(QLatin1Char('='));
            // The type must match exactly, capitals included, and only within the default group;
            // associations in other groups are not consulted.
            if (!inDefaults || eq <= 0 || line.left(eq).trimmed() != mimeType)
                continue;
            // A line may name several programs in order of preference. When none is installed the
            // search moves on to later lines and then to less important lists.
            for (const QString& id : listValue(line.mid(eq + 1)))
                if (const TDesktopEntry* e = installed(id))
                    return *e;
        }
    }
    // No list named an installed program, so the first entry declaring the type is taken, which is
    // the lowest id when the list comes from ReadDesktopEntries.
    for (const TDesktopEntry& e : entries)
        if (!e.hidden && !e.exec.isEmpty() && e.mimeTypes.contains(mimeType))
            return e;
    return {};
}

TDesktopEntry FirstEntryOfCategory(const QString& category) {
    return FirstEntryOfCategory(category, ReadDesktopEntries());
}

// Category names are compared without regard to capitals, unlike MIME types. The order of
// `entries` decides between several matches.
TDesktopEntry FirstEntryOfCategory(const QString& category, const QList<TDesktopEntry>& entries) {
    for (const TDesktopEntry& e : entries)
        if (!e.hidden && !e.exec.isEmpty() && e.categories.contains(category, Qt::CaseInsensitive))
            return e;
    return {};
}

QStringList DesktopEntryCommand(const TDesktopEntry& entry) {
    const QStringList args = DesktopExecArguments(entry.exec);
    // Tested before the terminal prefix is added; otherwise an entry without a command would open
    // an empty terminal.
    if (args.isEmpty())
        return {};
    if (entry.terminal)
        return QStringList{QStringLiteral("x-terminal-emulator"), QStringLiteral("-e")} + args;
    return args;
}
