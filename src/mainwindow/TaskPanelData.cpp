/*
 * Turns tag files, folder favourites and document filters into lists and strings that a caller can
 * show or insert. ParseTagFile and TagValue hand tag values on unexpanded; PrepareTagInsertion
 * does the expanding, so "%n" and "%t" stay intact until then. Favourites live in the caller's
 * list: ReadFolderFavItems fills it, AddFolderFavItem checks and appends, and nothing reaches the
 * store until WriteFolderFavItems replaces the whole section.
 */
#include "mainwindow/TaskPanelData.h"
#include "mainwindow/AppGlobals.h"
#include "mainwindow/Messages.h"
#include "qfUnits/IniStreams.h"
#include "qfUnits/qfMatchPattern.h"

#include <QCollator>
#include <QDir>
#include <QRegularExpression>

namespace {
const QString kFavSection = QStringLiteral("FolderFavItems");
}

QString ExpandTagText(const QString& text) {
    QString s = text;
    // A percent sign has no escape: "%name" comes out as a line break followed by "ame".
    s.replace(QLatin1String("%n"), QLatin1String("\r\n"), Qt::CaseInsensitive);
    s.replace(QLatin1String("%t"), QLatin1String("\t"), Qt::CaseInsensitive);
    return s;
}

TTagInsertion PrepareTagInsertion(const QString& value, const QString& lineBreak) {
    TTagInsertion r;
    r.text = ExpandTagText(value);
    if (lineBreak != QLatin1String("\r\n"))
        r.text.replace(QLatin1String("\r\n"), lineBreak);
    // The caret is counted only once the line breaks are final, since replacing them shifts
    // everything behind. With "a%n»«b" and a bare LF as line break the caret is 2; counted on the
    // CR LF form it would be 3.
    const qsizetype at = r.text.indexOf(TagCaretMarker());
    r.text.remove(TagCaretMarker());
    r.caret = at < 0 ? r.text.size() : at;
    return r;
}

QList<TTagEntry> ParseTagFile(const QString& text) {
    QList<TTagEntry> out;
    for (const QString& line : text.split(QRegularExpression(QStringLiteral("\r\n|\n|\r")))) {
        if (line.isEmpty())
            continue;
        // Only the first "=" splits: "a=b=c" gives the name "a" and the value "b=c". Neither side
        // is trimmed.
        const qsizetype eq = line.indexOf(u'=');
        if (eq < 0)
            out.append({QString(), line});
        else
            out.append({line.left(eq), line.mid(eq + 1)});
    }
    return out;
}

QString TagValue(const QList<TTagEntry>& entries, const QString& name) {
    for (const TTagEntry& e : entries)
        if (e.name == name)
            return e.value;
    return {};
}

QStringList ListTagFiles(const QString& folder, int* defaultIndex) {
    QStringList files;
    const QDir dir(folder);
    for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden | QDir::System))
        if (MatchFileMask(name, QStringLiteral("*.tag")) || MatchFileMask(name, QStringLiteral("*.tag?")))
            files << name;
    // The file system lists in no particular order here; by name, so the box is the same every time.
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::sort(files.begin(), files.end(),
              [&](const QString& a, const QString& b) { return collator.compare(a, b) < 0; });
    // The index counts in the sorted list, so it is set after the sort: CSS.tag, HTML.tags,
    // PHP.tag gives 1.
    if (defaultIndex) {
        *defaultIndex = files.isEmpty() ? -1 : 0;
        for (int i = 0; i < files.size(); ++i)
            if (files[i].compare(QLatin1String("HTML.tags"), Qt::CaseInsensitive) == 0) {
                *defaultIndex = i;
                break;
            }
    }
    return files;
}

QList<TFolderFav> ReadFolderFavItems(const TIniStream& store) {
    QList<TFolderFav> out;
    QStringList names;
    store.ReadSection(kFavSection, names);
    for (const QString& n : names)
        if (!n.trimmed().isEmpty())
            out.append({n, store.ReadString(kFavSection, n, QString())});
    return out;
}

void WriteFolderFavItems(TIniStream& store, const QList<TFolderFav>& items) {
    // Without this, favourites dropped from the list or renamed would keep their old keys in the
    // section.
    store.EraseSectionContent(kFavSection);
    for (const TFolderFav& f : items)
        store.WriteString(kFavSection, f.first, f.second);
}

// The first failing check decides, so a taken name with an empty folder is reported as Duplicate.
TFolderFavCheck CheckFolderFavItem(const QList<TFolderFav>& items, const QString& name,
                                   const QString& folder) {
    for (const TFolderFav& f : items)
        if (f.first.compare(name, Qt::CaseInsensitive) == 0)
            return TFolderFavCheck::Duplicate;
    if (folder.isEmpty())
        return TFolderFavCheck::EmptyPath;
    // The name becomes the key of an INI line: "a=b" would be read back as "a", a leading ";"
    // makes a comment, and a blank name is skipped by ReadFolderFavItems.
    if (name.trimmed().isEmpty() || name.contains(u'=') || name.startsWith(u';') || name.startsWith(u'['))
        return TFolderFavCheck::BadName;
    return TFolderFavCheck::Ok;
}

bool AddFolderFavItem(QList<TFolderFav>& items, const QString& name, const QString& folder) {
    const QString s = QStringLiteral("TaskPanelExplorer");
    switch (CheckFolderFavItem(items, name, folder)) {
    case TFolderFavCheck::Duplicate:
        ShowMessageBox(LangText(s, QStringLiteral("FavDuplicate"),
                                QStringLiteral("Ein gleichnamiger Eintrag ist bereits vorhanden.")),
                       AppName, mb::OK | mb::ICONINFORMATION);
        return false;
    case TFolderFavCheck::EmptyPath:
        ShowMessageBox(LangText(s, QStringLiteral("FavBadPath"),
                                QStringLiteral("Der angegebene Pfad scheint ungültig zu sein.")),
                       AppName, mb::OK | mb::ICONINFORMATION);
        return false;
    case TFolderFavCheck::BadName:
        ShowMessageBox(LangMessage(s, QStringLiteral("FavBadName"),
                                   QStringLiteral("Die Bezeichnung enthält unzulässige Zeichen.%n"
                                                  "Folgende Zeichen sind nicht erlaubt:")) +
                           QStringLiteral(" = ; ["),
                       AppName, mb::OK | mb::ICONWARNING);
        return false;
    case TFolderFavCheck::Ok:
        break;
    }
    items.append({name, folder});
    return true;
}

QString ExplorerFilterMasks(const QString& documentFilter, int index) {
    const QStringList fields = documentFilter.split(u'|');
    // Masks sit in the odd fields: in "Text|*.txt|PHP|*.php" index 1 gives field 3, "*.php", while
    // index 2 gives 5, past the end, and falls back to "*.*".
    const qsizetype at = qsizetype(index) * 2 + 1;
    return index >= 0 && at < fields.size() ? fields[at] : QStringLiteral("*.*");
}
