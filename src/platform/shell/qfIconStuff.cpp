/*
 * Finds the MIME type, program and icon that an XDG desktop gives a file or extension, and makes
 * or undoes the association of an extension with the program's own desktop entry. A query runs
 * from extension to MIME type, to the id of an installed desktop entry, to its Exec line and at
 * last to a program path; an empty result at one step makes the following ones empty. Registering
 * changes the desktop entry and mimeapps.list below a TXdgTree, adds a MIME package for an unknown
 * extension, and notes the former default in a record file. Restoring depends on that record, so
 * it works only for extensions registered before.
 */
#include "platform/shell/qfIconStuff.h"

#include "qfUnits/ErrorLog.h"
#include "qfUnits/IniStreams.h"
#include "qfUnits/qfCodec.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QMimeDatabase>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStandardPaths>

// ---- Special folders --------------------------------------------------------------------------

QString GetSpecialFolderPath(TSpecialFolder folder) {
    // The switch has no default, so a value outside the enumeration ends up as the home folder.
    QStandardPaths::StandardLocation l = QStandardPaths::HomeLocation;
    switch (folder) {
    case TSpecialFolder::Home:
        l = QStandardPaths::HomeLocation;
        break;
    case TSpecialFolder::Desktop:
        l = QStandardPaths::DesktopLocation;
        break;
    case TSpecialFolder::Documents:
        l = QStandardPaths::DocumentsLocation;
        break;
    case TSpecialFolder::Downloads:
        l = QStandardPaths::DownloadLocation;
        break;
    case TSpecialFolder::Pictures:
        l = QStandardPaths::PicturesLocation;
        break;
    case TSpecialFolder::Music:
        l = QStandardPaths::MusicLocation;
        break;
    case TSpecialFolder::Videos:
        l = QStandardPaths::MoviesLocation;
        break;
    case TSpecialFolder::Templates:
        l = QStandardPaths::TemplatesLocation;
        break;
    case TSpecialFolder::AppData:
        l = QStandardPaths::GenericDataLocation;
        break;
    case TSpecialFolder::Config:
        l = QStandardPaths::GenericConfigLocation;
        break;
    case TSpecialFolder::Applications:
        l = QStandardPaths::ApplicationsLocation;
        break;
    case TSpecialFolder::Temp:
        l = QStandardPaths::TempLocation;
        break;
    }
    QString path = QStandardPaths::writableLocation(l);
    // Trailing slashes go, so that callers can append "/name"; the root "/" keeps its only one.
    while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    return path;
}

// ---- Types and programs -------------------------------------------------------------------------

QString BareExtension(const QString& extOrName) {
    // Only the part after the last dot counts: "a.tar.gz" gives "gz", "html" stays "html", and
    // "name." gives an empty string.
    const qsizetype dot = extOrName.lastIndexOf(QLatin1Char('.'));
    return (dot < 0 ? extOrName : extOrName.mid(dot + 1)).trimmed();
}

// The extension becomes part of a MIME type name, a glob pattern and a section name. The character
// set therefore has no separators such as "/", ";", "=", "*" or "]", and an empty extension does
// not match.
bool IsAssociableExtension(const QString& bareExt) {
    static const QRegularExpression ok(QStringLiteral("^[A-Za-z0-9_+~-]+$"));
    return ok.match(bareExt).hasMatch();
}

QString MimeTypeForExtension(const QString& extOrName) {
    const QString ext = BareExtension(extOrName);
    if (ext.isEmpty())
        return QString();
    static const QMimeDatabase db;
    // The made-up name "x.ext" with MatchExtension asks the database by name alone, so no file is
    // read. The database answers an unknown extension with its default type, which is turned into
    // an empty string below; RegisterFileAssociation takes that as the sign to define a type of
    // its own.
    const QMimeType t = db.mimeTypeForFile(QStringLiteral("x.") + ext, QMimeDatabase::MatchExtension);
    return t.isValid() && !t.isDefault() ? t.name() : QString();
}

QString GetShellTypeName(const QString& ext) {
    const QString mime = MimeTypeForExtension(ext);
    if (!mime.isEmpty()) {
        static const QMimeDatabase db;
        const QString comment = db.mimeTypeForName(mime).comment();
        if (!comment.isEmpty())
            return comment;
    }
    // With no known type or no description, the caller gets its own text back, dot included if it
    // had one.
    return ext;
}

QString ExpandEnvStrings(const QString& text) {
    static const QRegularExpression ref(QStringLiteral("%([A-Za-z_][A-Za-z0-9_]*)%"));
    const QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    QString out;
    qsizetype from = 0;
    // Copies the text between the references and replaces each reference once; a value that itself
    // contains "%NAME%" is not expanded again.
    for (auto it = ref.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        out += text.mid(from, m.capturedStart() - from);
        // A variable that is not set keeps its text, so "%NOPE%/x" stays as it is, while one that
        // is set but empty disappears.
        out += env.contains(m.captured(1)) ? env.value(m.captured(1)) : m.captured(0);
        from = m.capturedEnd();
    }
    out += text.mid(from);
    return out.trimmed();
}

// A key file's string escapes (\\, \s, \n, \t, \r), undone before the Exec quoting is read.
QString DesktopEntryUnescape(const QString& value) {
    QString out;
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value.at(i);
        // A backslash at the very end has nothing to escape and is kept.
        if (c != QLatin1Char('\\') || i + 1 >= value.size()) {
            out += c;
            continue;
        }
        // The increment consumes the escaped character too, so the second backslash of a pair does
        // not begin another escape.
        switch (value.at(++i).unicode()) {
        case 's':
            out += QLatin1Char(' ');
            break;
        case 'n':
            out += QLatin1Char('\n');
            break;
        case 't':
            out += QLatin1Char('\t');
            break;
        case 'r':
            out += QLatin1Char('\r');
            break;
        case '\\':
            out += QLatin1Char('\\');
            break;
        default: // not a string escape: both characters stay for the quoting rules
            out += QLatin1Char('\\');
            out += value.at(i);
        }
    }
    return out;
}

namespace {

// Splits an Exec line the way the desktop entry specification quotes it.
QStringList splitExec(const QString& escaped) {
    // The key file's escapes come off first, since the quoting below was written underneath them.
    // QuoteExecArgument applies the two layers in the opposite order.
    const QString line = DesktopEntryUnescape(escaped);
    QStringList args;
    QString cur;
    // "any" notes that quotes were opened for the current argument, so that "" counts as an empty
    // argument instead of vanishing.
    bool quoted = false, any = false;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line.at(i);
        if (quoted) {
            // Inside quotes a backslash makes the next character literal, even a quote; outside
            // quotes it is an ordinary character.
            if (c == QLatin1Char('\\') && i + 1 < line.size()) {
                cur += line.at(++i);
            } else if (c == QLatin1Char('"')) {
                quoted = false;
            } else {
                cur += c;
            }
        } else if (c == QLatin1Char('"')) {
            // Quotes do not end an argument: a"b c"d is read as the single argument "ab cd".
            quoted = true;
            any = true;
        } else if (c.isSpace()) {
            if (any || !cur.isEmpty())
                args << cur;
            cur.clear();
            any = false;
        } else {
            cur += c;
        }
    }
    // The last argument has no space after it to close it, so it is added here; text after an
    // unclosed quote is kept this way as well.
    if (any || !cur.isEmpty())
        args << cur;
    return args;
}

// The user's folder comes first and the system's follow in the order of the variable.
// DefaultDesktopEntry stops at the first hit, so this order is the precedence. The fallback
// "/etc/xdg" applies only when the variable is not set at all.
QStringList configDirs() {
    QStringList dirs;
    const QString home = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    dirs << home;
    const QString sys = qEnvironmentVariable("XDG_CONFIG_DIRS", QStringLiteral("/etc/xdg"));
    dirs << sys.split(QLatin1Char(':'), Qt::SkipEmptyParts);
    return dirs;
}

// Same order as configDirs: an entry in the user's data folder hides one of the same name in the
// system's.
QStringList dataDirs() {
    QStringList dirs;
    dirs << QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    const QString sys = qEnvironmentVariable("XDG_DATA_DIRS", QStringLiteral("/usr/local/share:/usr/share"));
    dirs << sys.split(QLatin1Char(':'), Qt::SkipEmptyParts);
    return dirs;
}

// The lines of a text file (UTF-8), none when it is missing.
QStringList readLines(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    // Reads at most 4 MiB, so a longer file yields only its beginning. Lines may still end in
    // "\r"; the key file functions trim them.
    QString text = QString::fromUtf8(f.read(4 * 1024 * 1024));
    return text.split(QLatin1Char('\n'));
}

// A key file that is read to be changed and written back (mimeapps.list): the whole of it or nothing.
// A missing file is empty; one that cannot be read whole, or is no UTF-8 text, is refused with the
// reason (and logged), since writing it back would lose what was not read.
bool readLinesForRewrite(const QString& path, QStringList& lines, QString* error) {
    lines.clear();
    const QFileInfo info(path);
    // A symbolic link whose target is gone also reports that it does not exist. It is not taken
    // for a missing file but goes on to the read below.
    if (!info.exists() && !info.isSymLink())
        return true;
    constexpr qint64 kLimit = 64 * 1024 * 1024;
    QByteArray bytes;
    QString why;
    if (!qfCodec::readFileBytes(path, kLimit, bytes, &why))
        why = QStringLiteral("cannot be read: ") + why;
    else if (bytes.size() > kLimit)
        why = QStringLiteral("larger than %1 bytes").arg(kLimit);
    else if (!qfCodec::isValidUtf8(bytes.constData(), bytes.size()))
        why = QStringLiteral("not UTF-8 text");
    // A reason set by one of the checks means refusal; "lines" is then still empty from the
    // clearing above.
    if (!why.isEmpty()) {
        why = QStringLiteral("\"%1\" %2; it is left as it is").arg(path, why);
        LogError(QStringLiteral("[Associations:] ") + why, true, false);
        if (error)
            *error = why;
        return false;
    }
    // Text that ends in a newline gives an empty last element, which writeLines joins back into
    // that same newline.
    lines = QString::fromUtf8(bytes).split(QLatin1Char('\n'));
    return true;
}

bool writeLines(const QString& path, const QStringList& lines, QString* error) {
    // The folder may not exist yet in a new profile. The result is not tested here; success is
    // judged by the write below.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QString text = lines.join(QLatin1Char('\n'));
    // Ends the text with a newline without doubling one: {"a", "b"} and {"a", "b", ""} both become
    // "a\nb\n".
    if (!text.endsWith(QLatin1Char('\n')))
        text += QLatin1Char('\n');
    return qfCodec::writeFileBytes(path, text.toUtf8(), error);
}

// The value of `key` in `section` of a desktop-style key file; empty when absent.
QString keyFileValue(const QStringList& lines, const QString& section, const QString& key) {
    bool in = false;
    for (const QString& raw : lines) {
        const QString line = raw.trimmed();
        // Each header switches the state anew, so keys of other sections are passed over even when
        // they have the same name.
        if (line.startsWith(QLatin1Char('['))) {
            in = line == QLatin1Char('[') + section + QLatin1Char(']');
            continue;
        }
        // The "=" is part of the comparison, so looking for "Name" does not stop at "NameExtra="
        // or "Name[de]=". The first match wins.
        if (in && line.startsWith(key + QLatin1Char('=')))
            return line.mid(key.size() + 1).trimmed();
    }
    return QString();
}

// Sets (or with an empty value removes) `key` in `section`, keeping every other line as it was.
QStringList setKeyFileValue(QStringList lines, const QString& section, const QString& key,
                            const QString& value) {
    // Blank lines at the end are dropped so that an appended section is set off by exactly one;
    // writeLines supplies the final newline.
    while (!lines.isEmpty() && lines.last().trimmed().isEmpty())
        lines.removeLast();
    // The section's keys lie between sectionAt and end, which is the index of the next header or
    // the number of lines when no header follows.
    int sectionAt = -1, end = static_cast<int>(lines.size());
    for (int i = 0; i < lines.size(); ++i) {
        const QString line = lines.at(i).trimmed();
        if (line.startsWith(QLatin1Char('['))) {
            if (sectionAt >= 0) {
                end = i;
                break;
            }
            if (line == QLatin1Char('[') + section + QLatin1Char(']'))
                sectionAt = i;
        }
    }
    // Removing a key from a section that does not exist needs no change; setting one creates the
    // section at the end of the file.
    if (sectionAt < 0) {
        if (value.isEmpty())
            return lines;
        if (!lines.isEmpty())
            lines << QString();
        lines << QLatin1Char('[') + section + QLatin1Char(']') << key + QLatin1Char('=') + value;
        return lines;
    }
    for (int i = sectionAt + 1; i < end; ++i) {
        // Only the first line with the key is changed or removed, the same one that keyFileValue
        // reads.
        if (lines.at(i).trimmed().startsWith(key + QLatin1Char('='))) {
            if (value.isEmpty())
                lines.removeAt(i);
            else
                lines[i] = key + QLatin1Char('=') + value;
            return lines;
        }
    }
    if (!value.isEmpty()) {
        // Steps back over the blank lines before the next header, so the new key joins its
        // section. With the header at 0, a key at 1, a blank line at 2 and the next header at 3,
        // the key goes in at 2.
        int at = end;
        while (at > sectionAt + 1 && lines.at(at - 1).trimmed().isEmpty())
            --at;
        lines.insert(at, key + QLatin1Char('=') + value);
    }
    return lines;
}

QString desktopEntryPath(const QString& desktopId) {
    // An id whose entry exists nowhere gives an empty path, which DefaultDesktopEntry uses to tell
    // installed programs from removed ones.
    for (const QString& d : dataDirs()) {
        const QString p = d + QStringLiteral("/applications/") + desktopId;
        if (QFileInfo(p).isFile())
            return p;
    }
    return QString();
}

} // namespace

// Reduces an Exec line to the path of its program. For "env LANG=C gimp %U" the arguments are env,
// LANG=C, gimp and %U; gimp is picked and then searched for in PATH.
QString CommandToExePath(const QString& command) {
    // "%%" is a literal "%" of the entry: kept apart from the variables and field codes meanwhile.
    const QChar percent(0xE000);
    QString line = command.trimmed();
    line.replace(QStringLiteral("%%"), QString(percent));
    // Variables are expanded before splitting, so a value with spaces outside quotes falls apart
    // into several arguments.
    QStringList args = splitExec(ExpandEnvStrings(line));
    for (QString& a : args)
        a.replace(percent, QLatin1Char('%'));
    // Field codes and arguments are not the program.
    if (args.isEmpty())
        return QString();
    QString program = args.first();
    if (program == QLatin1String("env")) {
        // "env VAR=x program ...": the program is the first word that is no assignment.
        for (int i = 1; i < args.size(); ++i)
            if (!args.at(i).contains(QLatin1Char('='))) {
                program = args.at(i);
                break;
            }
    }
    // A program given with a slash is returned as written, without a test that it exists; a bare
    // name that is not in PATH gives an empty string.
    if (program.contains(QLatin1Char('/')))
        return program;
    return QStandardPaths::findExecutable(program);
}

QString DefaultDesktopEntry(const QString& mimeType) {
    if (mimeType.isEmpty())
        return QString();
    QStringList lists;
    const QString desktops = qEnvironmentVariable("XDG_CURRENT_DESKTOP");
    for (const QString& dir : configDirs()) {
        // Lists for the running desktop go before the general one of the same folder.
        // "ubuntu:GNOME" yields ubuntu-mimeapps.list, gnome-mimeapps.list and then mimeapps.list.
        for (const QString& de : desktops.split(QLatin1Char(':'), Qt::SkipEmptyParts))
            lists << dir + QLatin1Char('/') + de.toLower() + QStringLiteral("-mimeapps.list");
        lists << dir + QStringLiteral("/mimeapps.list");
    }
    for (const QString& dir : dataDirs())
        lists << dir + QStringLiteral("/applications/mimeapps.list");
    // As the desktop's own query does: each list's defaults, then its added associations; then the
    // system defaults (defaults.list) and at last the desktop database (mimeinfo.cache).
    auto firstInstalled = [](const QString& value) {
        // Ids without an installed entry are passed over, so a removed program does not hide the
        // next one in "a.desktop;b.desktop;".
        for (const QString& id : value.split(QLatin1Char(';'), Qt::SkipEmptyParts))
            if (!desktopEntryPath(id.trimmed()).isEmpty())
                return id.trimmed();
        return QString();
    };
    for (const QString& list : lists) {
        const QStringList lines = readLines(list);
        // Both sections of one list are tried before the next list, so an association added by the
        // user beats a default set for the whole system.
        for (const QString& section :
             {QStringLiteral("Default Applications"), QStringLiteral("Added Associations")}) {
            const QString id = firstInstalled(keyFileValue(lines, section, mimeType));
            if (!id.isEmpty())
                return id;
        }
    }
    // The file is the outer loop: defaults.list is looked up in all data folders before the first
    // mimeinfo.cache is read.
    for (const QString& file :
         {QStringLiteral("/applications/defaults.list"), QStringLiteral("/applications/mimeinfo.cache")}) {
        for (const QString& dir : dataDirs()) {
            const QStringList lines = readLines(dir + file);
            const QString id = firstInstalled(keyFileValue(lines,
                                                           file.endsWith(QLatin1String(".cache"))
                                                               ? QStringLiteral("MIME Cache")
                                                               : QStringLiteral("Default Applications"),
                                                           mimeType));
            if (!id.isEmpty())
                return id;
        }
    }
    return QString();
}

QString MimeTypeForFile(const QString& path) {
    const QString byName = MimeTypeForExtension(QFileInfo(path).suffix());
    if (!QFileInfo(path).suffix().isEmpty() && !byName.isEmpty())
        return byName;
    // No extension, or one nobody knows: the shared MIME database's content rules.
    static const QMimeDatabase db;
    // Only validity is tested here, so unlike MimeTypeForExtension this can return the database's
    // default type for content it does not recognise.
    const QMimeType t = db.mimeTypeForFile(path, QMimeDatabase::MatchContent);
    return t.isValid() ? t.name() : QString();
}

QString GetAssociatedProgramForMime(const QString& mimeType) {
    // No test is needed between the steps: an empty id gives an empty command.
    const QString command = DesktopEntryCommand(DefaultDesktopEntry(mimeType));
    return command.isEmpty() ? QString() : CommandToExePath(command);
}

QString GetMimeTypeComment(const QString& mimeType) {
    static const QMimeDatabase db;
    return mimeType.isEmpty() ? QString() : db.mimeTypeForName(mimeType).comment();
}

QString DesktopEntryCommand(const QString& desktopId) {
    // The id is appended to the applications folders as a file name; one with a slash would lead
    // to another folder and gives no command.
    if (desktopId.isEmpty() || desktopId.contains(QLatin1Char('/')))
        return QString();
    const QString path = desktopEntryPath(desktopId);
    // The Exec value is returned raw, with its escapes, quotes and field codes; CommandToExePath
    // takes them off.
    return path.isEmpty()
               ? QString()
               : keyFileValue(readLines(path), QStringLiteral("Desktop Entry"), QStringLiteral("Exec"));
}

QString GetAssociatedProgram(const QString& extOrName, bool rawCommand) {
    const QString ext = BareExtension(extOrName);
    if (ext.isEmpty())
        return QString();
    const QString command = DesktopEntryCommand(DefaultDesktopEntry(MimeTypeForExtension(ext)));
    if (command.isEmpty())
        return QString();
    // The raw form keeps arguments and field codes such as "%F", for callers that need the whole
    // command line.
    return rawCommand ? command : CommandToExePath(command);
}

// ---- Icons --------------------------------------------------------------------------------------

QIcon GetFileIcon(const QString& fileName) {
    static const QMimeDatabase db;
    // Goes by the name alone, so the file need not exist. The icon of the exact type is tried
    // first, then that of its general kind, then plain text; with none of them in the theme the
    // result is a null icon.
    const QMimeType t = db.mimeTypeForFile(fileName, QMimeDatabase::MatchExtension);
    QIcon icon = QIcon::fromTheme(t.iconName());
    if (icon.isNull())
        icon = QIcon::fromTheme(t.genericIconName());
    if (icon.isNull())
        icon = QIcon::fromTheme(QStringLiteral("text-x-generic"));
    return icon;
}

bool SaveFileIconToFile(const QString& fileName, const QString& iconFile) {
    const QIcon icon = GetFileIcon(fileName);
    if (icon.isNull())
        return false;
    const QPixmap pm = icon.pixmap(48, 48);
    if (pm.isNull())
        return false;
    QSaveFile f(iconFile);
    // QSaveFile replaces the target only on commit, so when encoding fails an existing icon file
    // stays as it was.
    return f.open(QIODevice::WriteOnly) && pm.save(&f, "PNG") && f.commit();
}

// ---- Associations -------------------------------------------------------------------------------

TXdgTree TXdgTree::FromEnvironment(const QString& recordFile) {
    TXdgTree t;
    // These are the folders that dataDirs and configDirs put first, so what is registered below
    // this tree is found before the system's settings.
    t.dataHome = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    t.configHome = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    t.recordFile = recordFile;
    return t;
}

QString QuoteExecArgument(const QString& arg) {
    // Arguments of these characters alone need no quotes. An empty argument does not match and
    // becomes "".
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9/._+-]+$"));
    if (plain.match(arg).hasMatch())
        return arg;
    QString q;
    for (QChar c : arg) {
        // First layer, the Exec quoting. "/a$b" becomes "/a\$b" here and "/a\\$b" after the
        // doubling below; splitExec undoes both layers. A backslash of the path itself ends up as
        // four.
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\'))
            q += QLatin1Char('\\');
        q += c;
    }
    // In the key file itself a backslash is escaped once more.
    q.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    // A "%" of the path is no field code.
    q.replace(QLatin1Char('%'), QStringLiteral("%%"));
    return QLatin1Char('"') + q + QLatin1Char('"');
}

namespace {

// Serves both as the entry's file name and as the id in mimeapps.list. Associations written under
// one id are not recognised as ours under another.
const char* const kDesktopId = "lorvin.desktop";

QString ourMimeType(const QString& ext) {
    // Lower case keeps one type per extension: "FOO" and "foo" both give
    // "application/x-lorvin-foo".
    return QStringLiteral("application/x-lorvin-") + ext.toLower();
}

// Our MIME package: one <mime-type> per extension the shared database does not know.
bool writeMimePackage(const TXdgTree& tree, const QString& ext, const QString& description, QString* error) {
    const QString path = tree.dataHome + QStringLiteral("/mime/packages/lorvin.xml");
    // Keep the types written before, one line each between our markers.
    QStringList entries;
    for (const QString& line : readLines(path)) {
        const QString t = line.trimmed();
        // Only whole elements on a line of their own are carried over, the form in which this
        // function writes them. The type is compared together with its quotes, so replacing the
        // one for "ab" does not drop the one for "abc".
        if (t.startsWith(QLatin1String("<mime-type ")) &&
            !t.contains(QStringLiteral("\"%1\"").arg(ourMimeType(ext))))
            entries << t;
    }
    // The description is free text and is escaped for XML. The three values are filled in by one
    // arg call, so a "%2" inside the description is not taken for a placeholder.
    entries << QStringLiteral(
                   "<mime-type type=\"%1\"><comment>%2</comment><glob pattern=\"*.%3\"/></mime-type>")
                   .arg(ourMimeType(ext), description.toHtmlEscaped(), ext.toHtmlEscaped());
    QStringList lines;
    lines << QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>")
          << QStringLiteral("<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">");
    for (const QString& e : entries)
        lines << QStringLiteral("  ") + e;
    lines << QStringLiteral("</mime-info>");
    return writeLines(path, lines, error);
}

// The entry itself stores which types have been registered so far; without an entry the list is
// empty.
QStringList desktopMimeTypes(const TXdgTree& tree) {
    const QString v =
        keyFileValue(readLines(tree.dataHome + QStringLiteral("/applications/") + QLatin1String(kDesktopId)),
                     QStringLiteral("Desktop Entry"), QStringLiteral("MimeType"));
    return v.split(QLatin1Char(';'), Qt::SkipEmptyParts);
}

// Writes the entry anew each time, so mimeTypes must be the complete list; callers start from
// desktopMimeTypes and add or remove one.
bool writeDesktopEntry(const TXdgTree& tree, const QString& exePath, const QStringList& mimeTypes,
                       QString* error) {
    // A picture beside the program is named by its full path, otherwise the icon is a name from
    // the theme.
    const QString icon = QFileInfo(QFileInfo(exePath).absolutePath() + QStringLiteral("/Lorvin.png")).isFile()
                             ? QFileInfo(exePath).absolutePath() + QStringLiteral("/Lorvin.png")
                             : QStringLiteral("text-editor");
    QStringList lines;
    lines << QStringLiteral("[Desktop Entry]") << QStringLiteral("Type=Application")
          << QStringLiteral("Name=Lorvin") << QStringLiteral("GenericName=Web Editor")
          << QStringLiteral("Comment=Edit web pages, scripts and style sheets")
          << QStringLiteral("Exec=%1 %F").arg(QuoteExecArgument(exePath)) << QStringLiteral("Icon=") + icon
          << QStringLiteral("Terminal=false") << QStringLiteral("Categories=Development;TextEditor;");
    if (!mimeTypes.isEmpty())
        lines << QStringLiteral("MimeType=") + mimeTypes.join(QLatin1Char(';')) + QLatin1Char(';');
    return writeLines(tree.dataHome + QStringLiteral("/applications/") + QLatin1String(kDesktopId), lines,
                      error);
}

QString mimeAppsPath(const TXdgTree& tree) {
    return tree.configHome + QStringLiteral("/mimeapps.list");
}

// A tool that is not installed is skipped and a failing one is not reported. The caller is blocked
// while the tool runs, for up to 30 seconds.
void runTool(const QString& tool, const QStringList& args) {
    const QString exe = QStandardPaths::findExecutable(tool);
    if (exe.isEmpty())
        return;
    QProcess p;
    p.start(exe, args);
    if (!p.waitForFinished(30000))
        p.kill();
}

// Both tools rebuild caches that the desktop reads instead of the files themselves: one for the
// MIME packages, one for the desktop entries.
void notifyDesktop(const TXdgTree& tree) {
    runTool(QStringLiteral("update-mime-database"), {tree.dataHome + QStringLiteral("/mime")});
    runTool(QStringLiteral("update-desktop-database"), {tree.dataHome + QStringLiteral("/applications")});
}

// Lets a caller report and leave in one statement; a null error pointer is allowed.
bool fail(QString* error, const QString& why) {
    if (error)
        *error = why;
    return false;
}

} // namespace

bool IsAssociatedWithUs(const TXdgTree& tree, const QString& ext) {
    TIniStream record;
    record.LoadFromFile(tree.recordFile);
    // The type comes from the record, not from the extension's present type, since the record
    // tells under which type the association was made.
    const QString mime = record.ReadString(QLatin1Char('.') + BareExtension(ext).toLower(),
                                           QStringLiteral("MimeType"), QString());
    // The record alone is not enough: if another program has become the default since, the answer
    // is false.
    return !mime.isEmpty() &&
           keyFileValue(readLines(mimeAppsPath(tree)), QStringLiteral("Default Applications"), mime) ==
               QLatin1String(kDesktopId);
}

bool RegisterFileAssociation(const TXdgTree& tree, const QString& extIn, const QString& progId,
                             const QString& description, const QString& exePath, int iconIndex,
                             const QString& iconFile, const QString& bak1, const QString& bak2, bool notify,
                             QString* error) {
    // ".HTML" and "html" both become "html", so they share one section, ".html", in the record.
    const QString ext = BareExtension(extIn).toLower();
    if (ext.isEmpty() || progId.trimmed().isEmpty())
        return fail(error, QStringLiteral("empty extension or program id"));
    if (!IsAssociableExtension(ext))
        return fail(error, QStringLiteral("extension \"%1\" cannot be associated").arg(ext));
    if (description.contains(QLatin1Char('|')) || progId.contains(QLatin1Char('|')))
        return fail(error, QStringLiteral("\"|\" in the description"));
    if (!QFileInfo(exePath).isFile())
        return fail(error, QStringLiteral("program \"%1\" does not exist").arg(exePath));

    // Both files this changes are read whole first; nothing is written when either cannot be.
    QStringList apps;
    if (!readLinesForRewrite(mimeAppsPath(tree), apps, error))
        return false;
    // What the user had before, so the association can be undone.
    TIniStream record;
    QString why;
    // The record also holds the sections of other extensions, which SaveToFile writes back, so a
    // record that cannot be read stops the registration.
    if (!LoadIniForRewrite(record, tree.recordFile, &why))
        return fail(error, QStringLiteral("the record \"%1\" cannot be read (%2)").arg(tree.recordFile, why));
    QString mime = MimeTypeForExtension(ext);
    if (mime.isEmpty()) {
        mime = ourMimeType(ext);
        if (!writeMimePackage(tree, ext, description, error))
            return false;
    }
    const QString section = QLatin1Char('.') + ext;
    // Has to be read before the default is replaced below.
    const QString previous = keyFileValue(apps, QStringLiteral("Default Applications"), mime);
    // The caller's backup goes first, then the one already recorded, then the present default. On
    // a second registration the present default is our own entry, so the recorded value keeps the
    // program from before the first.
    QString backup = bak1;
    if (backup.isEmpty())
        backup = record.ValueExists(section, QStringLiteral("BAK1"))
                     ? record.ReadString(section, QStringLiteral("BAK1"), QString())
                     : previous;
    // Our own id as backup would make a restore put us back. This happens when "htm" follows
    // "html", both "text/html". An empty backup makes RestoreFileAssociation remove the default.
    if (backup == QLatin1String(kDesktopId))
        backup.clear();

    QStringList types = desktopMimeTypes(tree);
    if (!types.contains(mime))
        types << mime;
    // Written before mimeapps.list, so that the list does not name an entry that could not be
    // created.
    if (!writeDesktopEntry(tree, exePath, types, error))
        return false;
    apps = setKeyFileValue(apps, QStringLiteral("Default Applications"), mime, QLatin1String(kDesktopId));
    QString added = keyFileValue(apps, QStringLiteral("Added Associations"), mime);
    // Our id goes in front and the others stay: "a.desktop;" becomes "lorvin.desktop;a.desktop;".
    // The test for an existing id keeps repeated registrations from adding it twice.
    if (!added.split(QLatin1Char(';')).contains(QLatin1String(kDesktopId)))
        apps = setKeyFileValue(apps, QStringLiteral("Added Associations"), mime,
                               QLatin1String(kDesktopId) + QLatin1Char(';') + added);
    if (!writeLines(mimeAppsPath(tree), apps, error))
        return false;

    // The type's icon in the user's hicolor theme, when the icon file is a picture.
    if (!iconFile.isEmpty() && QImageReader(iconFile).canRead()) {
        // Icon themes name a type's icon with a dash for the slash: "text/html" becomes
        // "text-html.png".
        const QString target = tree.dataHome + QStringLiteral("/icons/hicolor/48x48/mimetypes/") +
                               QString(mime).replace(QLatin1Char('/'), QLatin1Char('-')) +
                               QStringLiteral(".png");
        QDir().mkpath(QFileInfo(target).absolutePath());
        // The proportions are kept, so a 64x32 picture becomes 48x24.
        QImage img =
            QImageReader(iconFile).read().scaled(48, 48, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        QSaveFile f(target);
        // The icon is optional: when it cannot be saved, the registration goes on and still
        // succeeds.
        if (f.open(QIODevice::WriteOnly) && img.save(&f, "PNG"))
            f.commit();
    }

    record.WriteString(section, QStringLiteral("ProgId"), progId);
    record.WriteString(section, QStringLiteral("MimeType"), mime);
    record.WriteString(section, QStringLiteral("Description"), description);
    // Both values are filled in by one arg call, so the second placeholder leaves a literal "%1"
    // for the file name: "/opt/lorvin" "%1".
    record.WriteString(section, QStringLiteral("Command"),
                       QStringLiteral("\"%1\" \"%2\"").arg(exePath, QStringLiteral("%1")));
    // Path and index in one value, such as "/opt/lorvin,0"; the program stands in when the icon
    // file is not given or not there.
    record.WriteString(section, QStringLiteral("DefaultIcon"),
                       (iconFile.isEmpty() || !QFileInfo(iconFile).isFile() ? exePath : iconFile) +
                           QLatin1Char(',') + QString::number(iconIndex));
    // Stored even when empty, which stands for no former default.
    record.WriteString(section, QStringLiteral("BAK1"), backup);
    if (!bak2.isEmpty())
        record.WriteString(section, QStringLiteral("BAK2"), bak2);
    // Saving reports failure by an exception, which is turned into the false and error text that
    // callers expect.
    try {
        QDir().mkpath(QFileInfo(tree.recordFile).absolutePath());
        record.SaveToFile(tree.recordFile);
    } catch (...) {
        return fail(error, QStringLiteral("the record \"%1\" cannot be written").arg(tree.recordFile));
    }
    if (notify)
        notifyDesktop(tree);
    return true;
}

// Undoes RegisterFileAssociation in mimeapps.list, the desktop entry and the record. The MIME
// package and the saved icon are not touched.
bool RestoreFileAssociation(const TXdgTree& tree, const QString& extIn, bool notify, QString* error) {
    const QString ext = BareExtension(extIn).toLower();
    TIniStream record;
    QString why;
    if (!LoadIniForRewrite(record, tree.recordFile, &why))
        return fail(error, QStringLiteral("the record \"%1\" cannot be read (%2)").arg(tree.recordFile, why));
    const QString section = QLatin1Char('.') + ext;
    const QString mime = record.ReadString(section, QStringLiteral("MimeType"), QString());
    // Without a recorded type it is unknown which default to put back, so nothing is changed.
    if (mime.isEmpty())
        return fail(error, QStringLiteral("\"%1\" was not associated").arg(ext));
    const QString backup = record.ReadString(section, QStringLiteral("BAK1"), QString());
    QStringList apps;
    if (!readLinesForRewrite(mimeAppsPath(tree), apps, error))
        return false;
    // Only a default that is still ours is replaced; a program the user chose later stays. An
    // empty backup removes the key.
    if (keyFileValue(apps, QStringLiteral("Default Applications"), mime) == QLatin1String(kDesktopId))
        apps = setKeyFileValue(apps, QStringLiteral("Default Applications"), mime, backup);
    QStringList added = keyFileValue(apps, QStringLiteral("Added Associations"), mime)
                            .split(QLatin1Char(';'), Qt::SkipEmptyParts);
    added.removeAll(QLatin1String(kDesktopId));
    // The remaining ids keep their order and the closing ";". When ours was the only one, the
    // empty value removes the whole key.
    apps = setKeyFileValue(apps, QStringLiteral("Added Associations"), mime,
                           added.isEmpty() ? QString() : added.join(QLatin1Char(';')) + QLatin1Char(';'));
    if (!writeLines(mimeAppsPath(tree), apps, error))
        return false;
    QStringList types = desktopMimeTypes(tree);
    types.removeAll(mime);
    // The caller passes no program path, so it is recovered from the entry's own Exec line;
    // writeDesktopEntry quotes it again.
    const QString exe = CommandToExePath(
        keyFileValue(readLines(tree.dataHome + QStringLiteral("/applications/") + QLatin1String(kDesktopId)),
                     QStringLiteral("Desktop Entry"), QStringLiteral("Exec")));
    // Without a program path the entry is left alone, and the restore still goes on.
    if (!exe.isEmpty() && !writeDesktopEntry(tree, exe, types, error))
        return false;
    // The section goes last: when an earlier step fails, the record still holds the type and the
    // backup, and the restore can be repeated.
    record.EraseSection(section);
    try {
        record.SaveToFile(tree.recordFile);
    } catch (...) {
        return fail(error, QStringLiteral("the record \"%1\" cannot be written").arg(tree.recordFile));
    }
    if (notify)
        notifyDesktop(tree);
    return true;
}
