#pragma once
#include "qfUnits/qfOptions.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

class TIniStream;

// The lists the options dialog edits and the rest of the program reads while it runs: the signatures
// that the insert-signature command uses and the user tools of the Tools menu. Both are kept as list
// items (caption, sub-items, image index), stored in an INI form of our own: one section "Item<n>" per
// item (n from 0) with Caption, Sub0, Sub1, Sub2 and Image. Nothing is cut to a length.

struct TListItem {
    QString caption;
    QStringList subItems;
    int imageIndex = -1;

    QString sub(int i) const { return i >= 0 && i < subItems.size() ? subItems.at(i) : QString(); }
    void setSub(int i, const QString& value) {
        while (subItems.size() <= i)
            subItems << QString();
        subItems[i] = value;
    }
    bool operator==(const TListItem&) const = default;
};
using TListItems = QList<TListItem>;

// Items → store and back. The store holds only the item sections afterwards.
void ListItemsToIni(TIniStream& store, const TListItems& items);
TListItems ListItemsFromIni(const TIniStream& store);
// Whole files; false (with `error`) when the file cannot be written or read. A missing file reads
// as an empty list and false.
bool SaveListItems(const QString& path, const TListItems& items, QString* error = nullptr);
bool LoadListItems(const QString& path, TListItems& items);

// Moves an item one place up or down; the item's new index (unchanged at the edges or out of range).
int MoveListItem(TListItems& items, int index, bool up);

// ---- Signatures ----------------------------------------------------------------------------------
// sub-item 0: the text with every line break stored as "%n" and every "%" as "%percent"; sub-item 1: a file
// holding the signature; sub-item 2: "1" when the file is used, "0" for the text. Image 4 marks the default,
// 3 the others.
namespace Signatures {
inline constexpr int kImageDefault = 4;
inline constexpr int kImageOther = 3;
inline constexpr int kNameMax = 20;
inline const QString kErrorText = QStringLiteral("@^ Error ^@");
inline const QString kNewName = QStringLiteral("new Signature");

// "%" → "%percent", then line breaks (CR LF, LF or CR) → "%n".
QString EncodeText(const QString& text);
// "%n" → CR LF, "%equal" → "=" (as message texts are expanded) and "%percent" → "%", in one pass.
QString DecodeText(const QString& stored);
// Whether the item takes its text from the file (sub-item 2 a non-zero number).
bool UsesFile(const TListItem& item);

// Index of the first item with the default image; -1 for none.
int DefaultIndex(const TListItems& items);
bool HasDefaultSignature(const TListItems& items);
// The default signature's text: the whole file (left as it was when the file is missing) or the
// decoded text; "@^ Error ^@" when the file cannot be read. Without a default `text` stays as it was.
void GetDefaultSignatureText(const TListItems& items, QString& text);

// Adds "new Signature" with three empty sub-items, the default when it is the only item; its index.
int Add(TListItems& items);
// Makes the item the only default.
void MakeDefault(TListItems& items, int index);
// Deletes the item; when it was the default and items remain, the first one becomes the default.
void Delete(TListItems& items, int index);
} // namespace Signatures

// ---- Folder favourites ----------------------------------------------------------------------------
enum class TFavouriteCheck { Ok, Duplicate, EmptyName, EmptyFolder, BadName };
// Checks a favourite before it enters the list at `index` (-1: a new one): a name that is empty, starts
// with ";" or "[", or holds "=" cannot be a key of the settings file; a name equal to another item's
// name without regard to case would overwrite it there. `duplicate` gets that item's index.
TFavouriteCheck CheckFolderFavourite(const TFolderFavourites& items, const QString& name,
                                     const QString& folder, int index = -1, int* duplicate = nullptr);
// The message shown for a failed check (empty for Ok).
QString FolderFavouriteMessage(TFavouriteCheck check);

// ---- The running program's lists ------------------------------------------------------------------
// Loaded from DataDir at start, replaced by the options dialog's accept.
class TOptionLists : public QObject {
    Q_OBJECT
public:
    static TOptionLists& instance();

    const TListItems& signatures() const { return m_signatures; }
    const TListItems& tools() const { return m_tools; }
    void setSignatures(const TListItems& items);
    void setTools(const TListItems& items);

    // DataDir/Signatures.dat and DataDir/ToolsMenu.dat.
    static QString SignaturesFile();
    static QString ToolsFile();
    // Reads both files (a missing one gives an empty list).
    void Load();
    // Writes both files; false when one of them could not be written.
    bool Save(QString* error = nullptr) const;

signals:
    void signaturesChanged();
    void toolsChanged();

private:
    TListItems m_signatures;
    TListItems m_tools;
};
