/*
 * Reads and writes line-based list files, the stored section of open documents and the file-type
 * table. The path variants wrap the plain ones, quoting entries before writing and unquoting them
 * after reading, so a path with a line break still fills one line. The file-type pair shares a
 * process-wide list of paths whose load failed, so the load has to come before the save for that
 * protection to apply.
 */
#include "mainwindow/SettingsFiles.h"

#include "mainwindow/ErrorLog.h"
#include "qfUnits/IniStreams.h"
#include "qfUnits/qfCodec.h"
#include "qfUnits/qfFileNames.h"
#include "qfUnits/uUtilsLV.h"

#include <QFileInfo>

QStringList LoadListFile(const QString& path, bool dropBlank) {
    QString text;
    if (!QFileInfo(path).isFile() || !qfCodec::readTextFile(path, text))
        return {};
    QStringList out;
    for (const QString& line : qfCodec::splitLines(text)) {
        if (!dropBlank || !line.trimmed().isEmpty())
            out << line;
    }
    return out;
}

bool SaveListFile(const QString& path, const QStringList& entries) {
    QString text;
    for (const QString& e : entries)
        text += e + QStringLiteral("\r\n");
    return qfCodec::writeTextFile(path, text, true);
}

QStringList LoadPathListFile(const QString& path) {
    QStringList out = LoadListFile(path, true);
    for (QString& e : out)
        e = qfFileNames::unquoteListEntry(e);
    return out;
}

bool SavePathListFile(const QString& path, const QStringList& entries) {
    QStringList quoted;
    quoted.reserve(entries.size());
    for (const QString& e : entries)
        quoted << qfFileNames::quoteListEntry(e);
    return SaveListFile(path, quoted);
}

void WriteLastFiles(TIniStream& store, const QString& section, const QStringList& paths) {
    // Without this, a shorter list would leave old keys behind: after five paths and then two, "2"
    // to "4" would still be read back.
    if (store.SectionExists(section))
        store.EraseSection(section);
    int n = 0;
    for (const QString& p : paths) {
        if (p.isEmpty() || !qfFileNames::isFile(p))
            continue;
        // The number advances only for a path that is written, so with the second of three files
        // missing the keys are "0" and "1", without a gap.
        store.WriteString(section, QString::number(n++), qfFileNames::quoteListEntry(p));
    }
}

QStringList ReadLastFiles(const TIniStream& store, const QString& section) {
    QStringList values;
    store.ReadSectionValuesOnly(section, values);
    for (QString& v : values)
        v = qfFileNames::unquoteListEntry(v);
    return values;
}

namespace {

// Lives until the program ends; paths are compared as exact strings, so loading and saving must
// spell a path alike.
QStringList& unreadableFormatFiles() {
    static QStringList files;
    return files;
}

} // namespace

bool LoadFileFormatsFile(const QString& path) {
    // A missing file is not remembered as unreadable, so a later save can create it.
    if (!QFileInfo(path).isFile())
        return false;
    if (LoadFileTypes(path)) {
        // A successful reload lifts the block on saving.
        unreadableFormatFiles().removeAll(path);
        return true;
    }
    if (!unreadableFormatFiles().contains(path))
        unreadableFormatFiles() << path;
    LogError(QStringLiteral("[Load File Formats:] The file cannot be read; it is left as it is.\r\nFile: ") +
                 path,
             true, false);
    return false;
}

bool SaveFileFormatsFile(const QString& path) {
    if (unreadableFormatFiles().contains(path))
        return false;
    QString error;
    if (SaveFileTypes(path, &error))
        return true;
    LogError(QStringLiteral("[Save File Formats:] Cannot save to ") + path + QStringLiteral("\r\nMessage: ") +
                 error,
             true, false);
    return false;
}
