/*
 * Stores and edits the lists behind the options dialog and holds the copies the running program
 * uses. A list travels from file to TIniStream to TListItems on loading and back the same way on
 * saving. The signature helpers change a list passed in by the caller; the program sees the result
 * once it is given to TOptionLists, whose setters compare, store and then signal. Which signature
 * is the default is kept solely in the items' image index, so code that sets images must respect
 * that.
 */
#include "mainwindow/OptionLists.h"

#include "mainwindow/AppGlobals.h"
#include "mainwindow/Messages.h"
#include "qfUnits/IniStreams.h"
#include "qfUnits/qfCodec.h"

#include <QFileInfo>
#include <algorithm>
#include <stdexcept>

namespace {
const QString kCaption = QStringLiteral("Caption");
const QString kImage = QStringLiteral("Image");
// The least number of Sub keys written per item; longer items are written in full.
constexpr int kSubItems = 3;
// A signature file is read whole; anything larger is not a signature.
constexpr qint64 kMaxSignatureFile = 16 * 1024 * 1024;

QString itemSection(int i) {
    return QStringLiteral("Item%1").arg(i);
}
} // namespace

void ListItemsToIni(TIniStream& store, const TListItems& items) {
    // Old sections must go first: the reader continues as long as the next number exists, so
    // leftovers of a longer list would come back as items.
    store.Lines.clear();
    for (int i = 0; i < items.size(); ++i) {
        const TListItem& item = items.at(i);
        const QString sec = itemSection(i);
        store.WriteString(sec, kCaption, item.caption);
        // An item with one sub-item still gets Sub0 to Sub2, since sub() gives an empty string
        // past the end.
        for (int s = 0; s < std::max(kSubItems, int(item.subItems.size())); ++s)
            store.WriteString(sec, QStringLiteral("Sub%1").arg(s), item.sub(s));
        store.WriteInteger(sec, kImage, item.imageIndex);
    }
}

TListItems ListItemsFromIni(const TIniStream& store) {
    TListItems items;
    // Items are numbered without gaps; the first missing number ends the list.
    for (int i = 0;; ++i) {
        const QString sec = itemSection(i);
        if (!store.SectionExists(sec))
            break;
        TListItem item;
        item.caption = store.ReadString(sec, kCaption, QString());
        // Sub-items follow the same rule as items: the first missing key ends them, so a gap hides
        // whatever is numbered after it.
        for (int s = 0;; ++s) {
            const QString key = QStringLiteral("Sub%1").arg(s);
            if (!store.KeyExists(sec, key))
                break;
            item.subItems << store.ReadString(sec, key, QString());
        }
        item.imageIndex = store.ReadInteger(sec, kImage, -1);
        items << item;
    }
    return items;
}

bool SaveListItems(const QString& path, const TListItems& items, QString* error) {
    TIniStream store;
    ListItemsToIni(store, items);
    // A failed write arrives as an exception and is turned into the return value here; on success
    // the error text is left untouched.
    try {
        store.SaveToFile(path);
    } catch (const std::exception& e) {
        if (error)
            *error = QString::fromLocal8Bit(e.what());
        return false;
    }
    return true;
}

bool LoadListItems(const QString& path, TListItems& items) {
    // Clearing before the first check means each failing return leaves an empty list, not the
    // caller's old one. Load relies on this when it reuses one variable for both files.
    items.clear();
    if (!QFileInfo(path).isFile())
        return false;
    TIniStream store;
    if (!store.LoadFromFile(path))
        return false;
    items = ListItemsFromIni(store);
    return true;
}

int MoveListItem(TListItems& items, int index, bool up) {
    if (index < 0 || index >= items.size())
        return index;
    // In a list of three, moving index 2 down gives target 3, which is past the end, so 2 is
    // returned and nothing moves.
    const int target = up ? index - 1 : index + 1;
    if (target < 0 || target >= items.size())
        return index;
    items.move(index, target);
    return target;
}

// ---- Signatures ----------------------------------------------------------------------------------

namespace Signatures {

QString EncodeText(const QString& text) {
    QString s = text;
    // A "%" of the text itself is escaped first, so "%n" or "%equal" typed by the user stay text.
    s.replace(QLatin1Char('%'), QStringLiteral("%percent"));
    // CR LF has to be replaced before the single characters, or one line break would become two
    // "%n". "50%", CR LF, "x" becomes "50%percent%nx".
    s.replace(QStringLiteral("\r\n"), QStringLiteral("%n"));
    s.replace(QLatin1Char('\r'), QStringLiteral("%n"));
    s.replace(QLatin1Char('\n'), QStringLiteral("%n"));
    return s;
}

// A typed "%n" is stored as "%percentn"; the first eight characters give "%", the scan continues
// at "n", and the text is "%n" again. A "%" that starts no known code is copied as it is. Line
// breaks come back as CR LF whichever form was encoded.
QString DecodeText(const QString& stored) {
    // One pass, so that what one escape gives is never read as the start of another.
    static const struct {
        QLatin1String code;
        QLatin1String text;
    } kEscapes[] = {{QLatin1String("%percent"), QLatin1String("%")},
                    {QLatin1String("%equal"), QLatin1String("=")},
                    {QLatin1String("%n"), QLatin1String("\r\n")}};
    QString out;
    out.reserve(stored.size());
    for (qsizetype i = 0; i < stored.size();) {
        bool done = false;
        if (stored.at(i) == QLatin1Char('%')) {
            for (const auto& e : kEscapes) {
                if (QStringView(stored).mid(i).startsWith(e.code, Qt::CaseInsensitive)) {
                    out += e.text;
                    i += e.code.size();
                    done = true;
                    break;
                }
            }
        }
        if (!done)
            out += stored.at(i++);
    }
    return out;
}

bool UsesFile(const TListItem& item) {
    bool ok = false;
    // Blank or non-numeric text fails the conversion and counts as not using the file.
    const int n = item.sub(2).trimmed().toInt(&ok);
    return ok && n != 0;
}

int DefaultIndex(const TListItems& items) {
    for (int i = 0; i < items.size(); ++i)
        if (items.at(i).imageIndex == kImageDefault)
            return i;
    return -1;
}

bool HasDefaultSignature(const TListItems& items) {
    return DefaultIndex(items) >= 0;
}

void GetDefaultSignatureText(const TListItems& items, QString& text) {
    const int i = DefaultIndex(items);
    if (i < 0)
        return;
    const TListItem& item = items.at(i);
    if (!UsesFile(item)) {
        text = DecodeText(item.sub(0));
        return;
    }
    const QString path = item.sub(1);
    // With no path or no such file the caller's text survives, unlike a file that exists but fails
    // to read, which gives the error text.
    if (path.isEmpty() || !QFileInfo(path).isFile())
        return;
    QByteArray bytes;
    // The size is tested after reading too, so an oversized result ends as the error text even if
    // the read reported success.
    if (!qfCodec::readFileBytes(path, kMaxSignatureFile, bytes) || bytes.size() > kMaxSignatureFile) {
        text = kErrorText;
        return;
    }
    // The file is a document of the user's: read it the way documents are read.
    switch (qfCodec::detectEncoding(bytes)) {
    case qfCodec::TTextEncoding::Utf8Bom:
        // Skips the three bytes of the UTF-8 byte order mark, which would otherwise appear as a
        // character at the start of the signature.
        text = QString::fromUtf8(bytes.mid(3));
        break;
    case qfCodec::TTextEncoding::Utf8:
        text = QString::fromUtf8(bytes);
        break;
    default:
        text = qfCodec::decode(bytes);
        break;
    }
}

int Add(TListItems& items) {
    TListItem item;
    item.caption = kNewName;
    item.subItems = {QString(), QString(), QString()};
    // Must be decided before the item is appended, while the list can still be empty.
    item.imageIndex = items.isEmpty() ? kImageDefault : kImageOther;
    items << item;
    return int(items.size()) - 1;
}

void MakeDefault(TListItems& items, int index) {
    if (index < 0 || index >= items.size())
        return;
    // All marks are reset first, so exactly one default remains even if several items carried the
    // mark. An image other than these two is overwritten as well.
    for (TListItem& item : items)
        item.imageIndex = kImageOther;
    items[index].imageIndex = kImageDefault;
}

void Delete(TListItems& items, int index) {
    if (index < 0 || index >= items.size())
        return;
    const bool wasDefault = items.at(index).imageIndex == kImageDefault;
    items.removeAt(index);
    // Deleting B from A, B (default), C makes A the default. The last test covers a list with two
    // marked items: the other one keeps the role and the first is not marked in addition.
    if (wasDefault && !items.isEmpty() && !HasDefaultSignature(items))
        items[0].imageIndex = kImageDefault;
}

} // namespace Signatures

// ---- Folder favourites ----------------------------------------------------------------------------

TFavouriteCheck CheckFolderFavourite(const TFolderFavourites& items, const QString& name,
                                     const QString& folder, int index, int* duplicate) {
    for (int i = 0; i < items.size(); ++i) {
        // Skipping the entry's own index lets it be saved under its unchanged name; -1 matches no
        // index, so a new entry is compared with all of them.
        if (i != index && items.at(i).first.compare(name, Qt::CaseInsensitive) == 0) {
            if (duplicate)
                *duplicate = i;
            return TFavouriteCheck::Duplicate;
        }
    }
    // Duplicates are looked for before this, so a name that is both empty and already listed
    // reports Duplicate. The folder is tested just for being blank, not for existing.
    if (name.trimmed().isEmpty())
        return TFavouriteCheck::EmptyName;
    if (folder.trimmed().isEmpty())
        return TFavouriteCheck::EmptyFolder;
    if (name.contains(QLatin1Char('=')) || name.startsWith(QLatin1Char(';')) ||
        name.startsWith(QLatin1Char('[')) || name.contains(QLatin1Char('\r')) ||
        name.contains(QLatin1Char('\n')))
        return TFavouriteCheck::BadName;
    return TFavouriteCheck::Ok;
}

QString FolderFavouriteMessage(TFavouriteCheck check) {
    const QString section = QStringLiteral("TDlgOptionsPages");
    switch (check) {
    case TFavouriteCheck::Ok:
        return QString();
    case TFavouriteCheck::Duplicate:
        return LangText(section, QStringLiteral("ffiDuplicate"),
                        QString::fromUtf8("Ein gleichnamiger Eintrag ist bereits vorhanden."));
    case TFavouriteCheck::EmptyName:
        return LangText(section, QStringLiteral("ffiEmptyName"),
                        QString::fromUtf8("Bitte geben Sie eine Bezeichnung ein."));
    case TFavouriteCheck::EmptyFolder:
        return LangText(section, QStringLiteral("ffiBadPath"),
                        QString::fromUtf8("Der angegebene Pfad scheint ungültig zu sein."));
    case TFavouriteCheck::BadName:
        // The forbidden characters are appended outside the language text, so a translation does
        // not have to contain them. They need to stay in step with the tests in
        // CheckFolderFavourite.
        return LangMessage(section, QStringLiteral("ffiBadName"),
                           QString::fromUtf8("Die Bezeichnung enthält unzulässige Zeichen.%nFolgende Zeichen "
                                             "sind nicht erlaubt: ")) +
               QStringLiteral("= ; [");
    }
    return QString();
}

// ---- The running program's lists ------------------------------------------------------------------

TOptionLists& TOptionLists::instance() {
    // Built on the first call and shared from then on.
    static TOptionLists lists;
    return lists;
}

void TOptionLists::setSignatures(const TListItems& items) {
    // An equal list emits nothing, so listeners run for real changes alone. The member is replaced
    // before the signal, so a slot that reads signatures() gets the new list.
    if (items == m_signatures)
        return;
    m_signatures = items;
    emit signaturesChanged();
}

void TOptionLists::setTools(const TListItems& items) {
    if (items == m_tools)
        return;
    m_tools = items;
    emit toolsChanged();
}

QString TOptionLists::SignaturesFile() {
    return DataDir + QStringLiteral("/Signatures.dat");
}

QString TOptionLists::ToolsFile() {
    return DataDir + QStringLiteral("/ToolsMenu.dat");
}

void TOptionLists::Load() {
    // The load results are ignored on purpose of the empty-list rule: a file that cannot be read
    // replaces the current list with an empty one.
    TListItems items;
    LoadListItems(SignaturesFile(), items);
    setSignatures(items);
    LoadListItems(ToolsFile(), items);
    setTools(items);
}

bool TOptionLists::Save(QString* error) const {
    // Without a data folder the paths would begin at the root of the file system, so nothing is
    // written.
    if (DataDir.isEmpty())
        return false;
    // Both results are taken before they are combined, so a failure with the signatures does not
    // keep the tools from being saved. If both fail, the error text is that of the tools.
    const bool a = SaveListItems(SignaturesFile(), m_signatures, error);
    const bool b = SaveListItems(ToolsFile(), m_tools, error);
    return a && b;
}
