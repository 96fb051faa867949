#pragma once
#include <QIcon>
#include <QString>
#include <QStringList>

// The desktop's file types, associations, icons and special folders, on the freedesktop.org
// specifications: shared MIME database, desktop entries and mimeapps.list. Everything this program
// writes goes below $XDG_DATA_HOME and $XDG_CONFIG_HOME of the user; external tools run with
// argument lists, never through a shell.

// ---- Special folders --------------------------------------------------------------------------

enum class TSpecialFolder {
    Home,
    Desktop,
    Documents,
    Downloads,
    Pictures,
    Music,
    Videos,
    Templates,
    AppData,
    Config,
    Applications,
    Temp
};
// The folder's path (without trailing "/"), empty when the desktop has none.
QString GetSpecialFolderPath(TSpecialFolder folder);

// ---- Types and programs -------------------------------------------------------------------------

// The extension of `extOrName` without dots: everything up to and including its last "." goes
// ("html", ".html" and "page.html" all give "html").
QString BareExtension(const QString& extOrName);
// Whether an extension may become an association: only letters, digits and "_+~-".
bool IsAssociableExtension(const QString& bareExt);
// The MIME type of files with this extension from the shared database; empty when it has none.
QString MimeTypeForExtension(const QString& extOrName);
// The type's description ("HTML-Dokument"); the extension itself (with its dot) when unknown.
QString GetShellTypeName(const QString& ext);

// Expands %NAME% references to environment variables; the text unchanged where a name is unknown.
QString ExpandEnvStrings(const QString& text);
// Undoes a desktop entry string value's escapes (\s \n \t \r \\); any other backslash pair stays as
// written.
QString DesktopEntryUnescape(const QString& value);
// A desktop entry's Exec line (or any command line) reduced to the program's path: quoting removed,
// arguments and field codes (%f, %U, ...) dropped, a bare name searched in PATH (empty when not found).
QString CommandToExePath(const QString& command);
// The desktop entry id (e.g. "org.gnome.gedit.desktop") that opens files of this MIME type by default,
// from the mimeapps.list files in their order of precedence; empty when none names one.
QString DefaultDesktopEntry(const QString& mimeType);
// The Exec line of a desktop entry found in the applications folders; empty when there is none.
QString DesktopEntryCommand(const QString& desktopId);
// The program the desktop opens files of this extension with: its path, or with `rawCommand` the
// entry's whole Exec line. Empty when the desktop names none.
QString GetAssociatedProgram(const QString& extOrName, bool rawCommand = false);
// The MIME type of a file: by its extension, or (without one, or an unknown one) by its content.
QString MimeTypeForFile(const QString& path);
// The program of the desktop's default application for a MIME type ("" when none).
QString GetAssociatedProgramForMime(const QString& mimeType);
// The type's description from the shared MIME database ("" when none).
QString GetMimeTypeComment(const QString& mimeType);

// ---- Icons --------------------------------------------------------------------------------------

// The icon the desktop shows for a file of this name (from the name alone, no disk access).
QIcon GetFileIcon(const QString& fileName);
// Writes that icon as a PNG file; false when there is none or it cannot be written.
bool SaveFileIconToFile(const QString& fileName, const QString& iconFile);

// ---- Associations -------------------------------------------------------------------------------

// Where the association layer reads and writes; by default from the XDG variables, so tests can
// point it at a temporary tree.
struct TXdgTree {
    QString dataHome;   // $XDG_DATA_HOME (~/.local/share)
    QString configHome; // $XDG_CONFIG_HOME (~/.config)
    QString recordFile; // the registry-shaped record of what we associated (DataDir/Associations.ini)
    static TXdgTree FromEnvironment(const QString& recordFile);
};

// Makes `exePath` the default program for files of `ext`: the type from the shared database (or our
// own "application/x-lorvin-<ext>" in our MIME package), the desktop entry "lorvin.desktop" listing
// the type, the default in mimeapps.list (every other line kept), the icon in the hicolor theme when
// `iconFile` is a picture, and the record with ProgId, Description and the previous default as BAK1
// (or `bak1` when given). With `notify` the desktop's caches are rebuilt. False, with nothing written,
// for an empty extension or ProgId, an extension outside IsAssociableExtension, a "|" in the
// description, or a program file that does not exist; `error` says why.
bool RegisterFileAssociation(const TXdgTree& tree, const QString& ext, const QString& progId,
                             const QString& description, const QString& exePath, int iconIndex,
                             const QString& iconFile, const QString& bak1, const QString& bak2, bool notify,
                             QString* error = nullptr);
// Gives the type its previous default back (BAK1 of the record; none: our default line is removed)
// and drops the type from our desktop entry. False when the extension was never associated.
bool RestoreFileAssociation(const TXdgTree& tree, const QString& ext, bool notify, QString* error = nullptr);
// Whether the extension is associated with our desktop entry now.
bool IsAssociatedWithUs(const TXdgTree& tree, const QString& ext);

// A value quoted for a desktop entry's Exec key: in double quotes when it holds anything but
// letters, digits and "/._-+", with "\", """, "`" and "$" escaped as the specification asks.
QString QuoteExecArgument(const QString& arg);
