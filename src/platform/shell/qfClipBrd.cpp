/*
 * Keeps one process-wide table that ties clipboard format names to numbers and MIME types, and
 * reads the clipboard's data for a format as text. The table is built on first use with the fixed
 * formats and the program's named ones; later registrations append to it. Each lookup or
 * registration holds the table's mutex and hands back copies, so no pointer into the table
 * outlives the lock. Reading a format goes from its number to its MIME type, then to the
 * clipboard's bytes, and ends with the text before the first zero byte.
 */
#include "platform/shell/qfClipBrd.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QMutex>

#include <vector>

namespace qfClipBrd {
namespace {

struct TFormat {
    QString name;
    int id;
    QString mime;
};

struct TTable {
    QMutex lock;
    std::vector<TFormat> formats;
    // Number for the next format registered by name. The fixed numbers end at 142, so the two
    // ranges do not meet.
    int next = 0xC000;

    TTable() {
        const struct {
            const char* name;
            int id;
            const char* mime;
        } fixed[] = {{"Text", 1, "text/plain"},
                     {"Bitmap", 2, "image/png"},
                     {"MetafilePict", 3, ""},
                     {"Sylk", 4, ""},
                     {"Dif", 5, ""},
                     {"Tiff", 6, "image/tiff"},
                     {"OemText", 7, "text/plain"},
                     {"DIB", 8, "image/png"},
                     {"Palette", 9, ""},
                     {"PenData", 10, ""},
                     {"Riff", 11, ""},
                     {"Wave", 12, "audio/x-wav"},
                     {"UnicodeText", 13, "text/plain;charset=utf-8"},
                     {"EnhMetafile", 14, ""},
                     {"HDrop", 15, "text/uri-list"},
                     {"Locale", 16, ""},
                     {"Max", 17, ""},
                     {"OwnerDisplay", 128, ""},
                     {"DSPText", 129, ""},
                     {"DSPBitmap", 130, ""},
                     {"DSPMetafilePict", 131, ""},
                     {"DSPEnhMetafile", 142, ""}};
        for (const auto& f : fixed)
            formats.push_back({QString::fromLatin1(f.name), f.id, QString::fromLatin1(f.mime)});
        // The named formats of the program, in the order they are registered at start.
        const struct {
            const char* name;
            const char* mime;
        } named[] = {{"Screen Picture EMF", ""},     {"CSV", "text/csv"},
                     {"HTML Format", "text/html"},   {"UniformResourceLocator", "text/x-moz-url"},
                     {"Netscape Bookmark", ""},      {"FileName", "text/uri-list"},
                     {"PrinterFriendlyName", ""},    {"FileNameMap", ""},
                     {"Object Descriptor", ""},      {"Embedded Object", ""},
                     {"Link Source Descriptor", ""}, {"Link Source", ""},
                     {"Shell scrap object", ""},     {"Preferred DropEffect", ""},
                     {"Shell IDList Array", ""},     {"Shell Object Offsets", ""},
                     {"FileGroupDescriptor", ""},    {"FileContents", ""},
                     {"Picture", "image/png"},       {"Component", ""},
                     {"Component List", ""},         {"Object", ""},
                     {"Icon", "image/png"}};
        // Numbers follow the order of the rows: "Screen Picture EMF" gets 0xC000, "CSV" 0xC001 and
        // "Icon", the last of 23, 0xC016. A row put in between shifts the numbers after it.
        for (const auto& n : named)
            formats.push_back({QString::fromLatin1(n.name), next++, QString::fromLatin1(n.mime)});
    }

    // The result points into the vector, which may move its elements when a format is added, so it
    // is to be used only while the caller holds the lock.
    const TFormat* byName(const QString& name) const {
        for (const TFormat& f : formats)
            if (f.name.compare(name, Qt::CaseInsensitive) == 0)
                return &f;
        return nullptr;
    }
    const TFormat* byId(int id) const {
        for (const TFormat& f : formats)
            if (f.id == id)
                return &f;
        return nullptr;
    }
};

TTable& table() {
    static TTable t;
    return t;
}

// Gives 0 for a name that is not in the table; no format there has that number.
int idOf(const char* name) {
    TTable& t = table();
    QMutexLocker l(&t.lock);
    const TFormat* f = t.byName(QString::fromLatin1(name));
    return f ? f->id : 0;
}

} // namespace

int RegisterClipFormat(const QString& name) {
    TTable& t = table();
    QMutexLocker l(&t.lock);
    // Search and append run under one lock, so two threads asking for the same new name get one
    // number.
    if (const TFormat* f = t.byName(name))
        return f->id;
    // A format added here has no MIME type, so GetClipboardFormatText returns empty text for it.
    t.formats.push_back({name, t.next, QString()});
    return t.next++;
}

QString ClipFormatName(int format) {
    TTable& t = table();
    QMutexLocker l(&t.lock);
    const TFormat* f = t.byId(format);
    return f ? f->name : QString();
}

QString ClipFormatMimeType(int format) {
    TTable& t = table();
    QMutexLocker l(&t.lock);
    const TFormat* f = t.byId(format);
    return f ? f->mime : QString();
}

QStringList ClipFormatNames() {
    TTable& t = table();
    QMutexLocker l(&t.lock);
    QStringList names;
    for (const TFormat& f : t.formats)
        names << f.name;
    return names;
}

int ClipFormatFileName() {
    return idOf("FileName");
}
int ClipFormatPicture() {
    return idOf("Picture");
}
int ClipFormatIcon() {
    return idOf("Icon");
}
int ClipFormatHtml() {
    return idOf("HTML Format");
}

QString GetClipboardFormatText(int format) {
    const QString mime = ClipFormatMimeType(format);
    // Without a QGuiApplication there is no clipboard to ask.
    if (mime.isEmpty() || !qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return QString();
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    if (!data)
        return QString();
    // Text formats are asked for as the clipboard's text, the others by their own type.
    QByteArray bytes;
    // The prefix also matches "text/plain;charset=utf-8", so Text, OemText and UnicodeText take
    // the same path.
    if (mime.startsWith(QLatin1String("text/plain")))
        bytes = data->hasText() ? data->text().toLocal8Bit() : QByteArray();
    else if (data->hasFormat(mime))
        bytes = data->data(mime);
    // "ab\0cd" is cut to "ab"; bytes without a zero stay whole.
    const qsizetype nul = bytes.indexOf('\0');
    if (nul >= 0)
        bytes.truncate(nul);
    return QString::fromLocal8Bit(bytes);
}

} // namespace qfClipBrd
