#pragma once
#include "platform/syn/SynExport.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

// The export kinds of the export and import commands (the drivers' first argument).
enum TExportKind : int {
    ekRTF = 0,
    ekHTML = 1,
    ekPlainHTML = 2,
    ekTeX = 3,
    ekBase64 = 4,
    ekUUE = 5,
    ekArchive = 6,
    ekPDF = 7,
};

// What an export needs of a document, taken from the editor by the caller.
struct TExportInput {
    QString text;          // the whole text
    bool highlighted = false;
    // The highlighted source; called at most once and only for the kinds that need it.
    std::function<TSynExportSource()> source;
    QString fileName;      // the document's file name (its name part heads a UUE file)
};

// The exporter of kinds 0..3 (RTF, HTML, plain HTML, TeX), null for the others.
std::unique_ptr<TSynCustomExporter> CreateExporter(int kind);

// The bytes a document's text is exported and archived as: its lines joined by CR LF, in
// Windows-1252 when every character fits, else UTF-8 with a byte-order mark.
QByteArray ExportTextBytes(const QString& text);
// The other way: a byte-order mark or valid UTF-8 with non-ASCII bytes reads as UTF-8, anything
// else as Windows-1252.
QString ImportTextFromBytes(const QByteArray& bytes);

// Kind 4's content: one line of standard Base64 and CR LF; nothing at all for an empty text.
QByteArray Base64ExportBytes(const QString& text);
// Decodes a Base64 file; characters outside the Base64 set (line breaks, blanks) are skipped.
QByteArray Base64DecodeLenient(const QByteArray& file);
// Kind 5's content: the uuencoded text (mode 664, the name part of `fileName`) ending with CR LF.
QByteArray UueExportBytes(const QString& text, const QString& fileName);

// Kinds 0..5 as the bytes of their file; false (and nothing) on failure.
bool ExportBytes(int kind, const TExportInput& input, const QString& title, QByteArray& out);

// Archive streams: `streamName` is the name of the one stream ([Options] StreamID).
// SaveArchive: the text into an encrypted and compressed archive at `fileName`; true when the file
// exists afterwards, false after any error (an older file then stays as it was).
bool SaveArchive(const QString& text, const QString& fileName, const QString& key, const QString& streamName);
// LoadArchive: the stream's text; false when the file is missing, damaged, the key does not fit or
// the stream is not there.
bool LoadArchive(QString& text, const QString& fileName, const QString& key, const QString& streamName);

// The file driver: writes kind `kind` of the document to `fileName` through a save file, so a
// failure leaves no half-written file (and an older file of that name as it was). False on failure.
bool ExportDocumentToFile(int kind, const TExportInput& input, const QString& title, const QString& fileName,
                          const QString& archiveKey, const QString& streamName);

// The save dialog's filter part and default suffix of a kind.
QString ExportKindSuffix(int kind);
