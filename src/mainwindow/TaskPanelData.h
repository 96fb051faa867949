#pragma once
// What the task panel's explorer, folder favourites and tag library decide without widgets.
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

class TIniStream;

// ---- Tag library ------------------------------------------------------------------------------------

// "%n" becomes a CR LF line break, then "%t" a tab; both without regard to case. Anything else
// ("%equal", a lone "%") stays as it is.
QString ExpandTagText(const QString& text);

// The caret marker "»«" of tag values.
inline const QString& TagCaretMarker() {
    static const QString m = QString(QChar(0xBB)) + QChar(0xAB);
    return m;
}

// A tag ready to insert: the expanded text with every caret marker removed, and where the caret
// goes, in characters from the start of the text (the text's length when there is no marker).
struct TTagInsertion {
    QString text;
    qsizetype caret = 0;
};
// `lineBreak` is the document's own line break; the CR LF of "%n" becomes it, so a tag never mixes
// line breaks into a document.
TTagInsertion PrepareTagInsertion(const QString& value, const QString& lineBreak = QStringLiteral("\r\n"));

// One tag file: name = value lines; empty lines skipped, a line without "=" has an empty name.
struct TTagEntry {
    QString name;
    QString value;
};
QList<TTagEntry> ParseTagFile(const QString& text);
// The value of the first entry whose name equals `name`.
QString TagValue(const QList<TTagEntry>& entries, const QString& name);

// The tag files of `folder` ("*.tag" and "*.tags", any case), by name; `defaultIndex` is the one to
// show first: "HTML.tags" (case ignored) when present, else the first; -1 when there is none.
QStringList ListTagFiles(const QString& folder, int* defaultIndex = nullptr);

// ---- Folder favourites ------------------------------------------------------------------------------

using TFolderFav = QPair<QString, QString>; // name, folder

// [FolderFavItems] in file order; blank names skipped.
QList<TFolderFav> ReadFolderFavItems(const TIniStream& store);
// Empties [FolderFavItems] (keeping its place in the file) and writes the list in order.
void WriteFolderFavItems(TIniStream& store, const QList<TFolderFav>& items);

enum class TFolderFavCheck { Ok, Duplicate, EmptyPath, BadName };
// The checks of adding a favourite: a name already present (case ignored), an empty folder, a name
// that could not be a settings key (empty, containing "=", or beginning with ";" or "[").
TFolderFavCheck CheckFolderFavItem(const QList<TFolderFav>& items, const QString& name,
                                   const QString& folder);
// The checks as the user sees them: a message box for a refusal; true when the favourite was added
// to `items`.
bool AddFolderFavItem(QList<TFolderFav>& items, const QString& name, const QString& folder);

// ---- Explorer ---------------------------------------------------------------------------------------

// The masks of entry `index` of a document filter ("description|masks|description|masks|...").
QString ExplorerFilterMasks(const QString& documentFilter, int index);
