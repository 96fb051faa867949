/*
 * Decides how a path is opened, builds the filter text of file dialogs, keeps recent-file lists in
 * shape and computes window rectangles. The functions share no state: each works from its
 * arguments, and the filter and kind functions also ask the file-type table for masks.
 * DocumentKindForPath builds on DocumentExtension, and its picture test uses the same three mask
 * groups as the picture filter, so a change to those groups has to be made in both places.
 */
#include "mainwindow/OpenDocuments.h"

#include "mainwindow/Messages.h"
#include "qfUnits/uUtilsLV.h"

#include <QFileInfo>

#include <algorithm>

// The directory part is cut off first, so a dot in a folder name never counts. Only the last dot
// matters: "a.tar.GZ" gives ".gz", and "notes." gives a lone ".".
QString DocumentExtension(const QString& path) {
    const QString name = QFileInfo(path).fileName();
    const qsizetype dot = name.lastIndexOf(u'.');
    if (dot < 0)
        return {};
    return name.mid(dot).trimmed().toLower();
}

TDocumentKind DocumentKindForPath(const QString& path) {
    const QString ext = DocumentExtension(path);
    // A name ending in a dot is treated like one without an extension, before the lone "." can
    // reach the mask search.
    if (ext.isEmpty() || ext == QLatin1String("."))
        return TDocumentKind::Editor;
    if (ext == QLatin1String(".lvp"))
        return TDocumentKind::Project;
    if (ext == QLatin1String(".ifps"))
        return TDocumentKind::Script;
    const QString pictures = GetFileTypeRawMasks(QStringLiteral("IMGs")) +
                             GetFileTypeRawMasks(QStringLiteral("PICs")) +
                             GetFileTypeRawMasks(QStringLiteral("GFXs"));
    // The masks are lower-cased because the extension already is. The leading dot and the added
    // ";" make the match cover a whole extension: ".jp" is not found in "*.jpg;".
    if (pictures.toLower().contains(ext + u';'))
        return TDocumentKind::Picture;
    return TDocumentKind::Editor;
}

namespace {

const char* const documentKeys[] = {"ASM",  "CPP", "CSS",  "HTML",   "Ini", "Java", "JScript", "PAS",
                                    "Perl", "PHP", "PHP2", "Python", "SQL", "XML",  "Other"};

// "|" + "Alle Dateien (*.*)" + "|" + "*.*": closes every filter.
QString allFilesRow() {
    const QString masks = GetFileTypeMasks(QStringLiteral("All"));
    return u'|' +
           LangText(QStringLiteral("Misc"), QStringLiteral("filter_all"), QStringLiteral("Alle Dateien")) +
           QStringLiteral(" (") + masks + QStringLiteral(")|") + masks;
}

// The rows of `keys`, each followed by "|" (so the all-files row, which starts with "|", follows
// after an empty field only when there are no rows; GetFileTypeFilter leaves out keys without masks).
QString keyRows(std::initializer_list<const char*> keys) {
    QString out;
    for (const char* k : keys)
        out += GetFileTypeFilter(QString::fromLatin1(k), true);
    return out;
}

} // namespace

// The result has to alternate strictly between description and masks; one stray or missing bar
// would shift every pair after it.
QString BuildFileFilterText(int kind) {
    // Every row ends in "|" and the all-files row begins with one; the doubled bar between them is
    // removed so the text stays pairs of description and masks.
    auto finish = [](QString rows) {
        if (rows.endsWith(u'|'))
            rows.chop(1);
        return rows + allFilesRow();
    };
    switch (kind) {
    case 0:
        return finish(keyRows({"Project"}));
    case 3: {
        const QString masks = GetFileTypeRawMasks(QStringLiteral("IMGs")) +
                              GetFileTypeRawMasks(QStringLiteral("PICs")) +
                              GetFileTypeRawMasks(QStringLiteral("GFXs"));
        return finish(QStringLiteral("Alle Bildformate|") + masks + u'|' + keyRows({"IMGs", "PICs", "GFXs"}));
    }
    case 4:
        return finish(keyRows({"IFPS"}));
    default:
        break;
    }
    // Every kind that reaches this point except 2 includes projects, so unknown kinds behave like
    // 1.
    const bool withProject = kind != 2;
    QString supported;
    QString rows;
    // One pass collects the masks for the combined row and the separate rows, so both cover the
    // same keys in the same order.
    for (const char* k : documentKeys) {
        supported += GetFileTypeRawMasks(QString::fromLatin1(k));
        rows += GetFileTypeFilter(QString::fromLatin1(k), true);
    }
    if (withProject) {
        supported += GetFileTypeRawMasks(QStringLiteral("Project"));
        rows += GetFileTypeFilter(QStringLiteral("Project"), true);
    }
    const QString all = LangText(QStringLiteral("Misc"), QStringLiteral("filter_all_supported"),
                                 QStringLiteral("Alle unterstützten Dateien"));
    // The combined row goes first, ahead of the single types, and the all-files row comes last.
    return finish(all + u'|' + supported + u'|' + rows);
}

// ---- Recent-file lists ----------------------------------------------------------------------------

void MRUAdd(QStringList& list, const QString& path) {
    if (path.isEmpty())
        return;
    list.removeAll(path);
    list.prepend(path);
    // A loop rather than a single removal, so a list that arrives longer than the capacity is cut
    // back as well.
    while (list.size() > MRUCapacity)
        list.removeLast();
}

void MRUNormalise(QStringList& list) {
    QStringList out;
    for (const QString& line : list) {
        // Only blanks are trimmed: a line break or tab at either end is part of a file's name.
        qsizetype from = 0, to = line.size();
        while (from < to && line.at(from) == u' ')
            ++from;
        while (to > from && line.at(to - 1) == u' ')
            --to;
        const QString p = line.mid(from, to - from);
        // The blank test uses trimmed(), which is wider than the trimming above: an entry of tabs
        // alone is dropped, while a tab beside a real name stays. Of repeated entries the first
        // survives, which keeps the newest position.
        if (p.trimmed().isEmpty() || out.contains(p))
            continue;
        out << p;
        if (out.size() == MRUCapacity)
            break;
    }
    list = out;
}

// ---- Tiling -----------------------------------------------------------------------------------------

QList<QRect> TileRects(const QRect& area, int count, TTileMode mode) {
    QList<QRect> out;
    if (count <= 0 || area.isEmpty())
        return out;
    const bool horizontal = mode == TTileMode::Horizontal;
    const int total = horizontal ? area.height() : area.width();
    const int step = total / count;
    int pos = 0;
    for (int i = 0; i < count; ++i) {
        const int len = i == count - 1 ? total - pos : step;
        if (horizontal)
            out << QRect(area.left(), area.top() + pos, area.width(), len);
        else
            out << QRect(area.left() + pos, area.top(), len, area.height());
        pos += len;
    }
    return out;
}

QList<QRect> CascadeRects(const QRect& area, int count, int step) {
    QList<QRect> out;
    if (count <= 0 || area.isEmpty())
        return out;
    // A step of at least 1 keeps the division below from dividing by zero.
    step = std::max(step, 1);
    const int offset = (count - 1) * step;
    // For 900 x 600, 5 windows and step 30, the offsets take 120, giving 780 x 480. With 20
    // windows they would take 570, so the two-thirds floor applies and the size is 600 x 400.
    const int w = std::max(area.width() - offset, area.width() * 2 / 3);
    const int h = std::max(area.height() - offset, area.height() * 2 / 3);
    // Offsets wrap back to the top left when they would push a window out of the area.
    const int room = std::max(std::min(area.width() - w, area.height() - h), 0);
    // The tighter axis sets the room. In the 20-window case that is min(300, 200) = 200, so there
    // are 200 / 30 + 1 = 7 places; the last offset is 180 and the eighth window starts at 0 again.
    const int places = room / step + 1;
    for (int i = 0; i < count; ++i) {
        const int d = (i % places) * step;
        out << QRect(area.left() + d, area.top() + d, w, h);
    }
    return out;
}
