#pragma once
#include "platform/syn/SynExport.h"

#include <QByteArray>
#include <QSize>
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
    QString text; // the whole text
    bool highlighted = false;
    // The highlighted source; called at most once and only for the kinds that need it.
    std::function<TSynExportSource()> source;
    QString fileName; // the document's file name (its name part heads a UUE file)
    // The bytes Save writes for the document (its encoding and line breaks), the payload of the
    // Base64, UUE and archive kinds. Null: the text as a new document is saved (UTF-8, LF).
    QByteArray fileBytes;
    // The PDF kind's page size in points (the page setup's paper); invalid: US Letter.
    QSize pdfPaper;
};

// Characters of `text` that the PDF's fonts (Windows-1252) cannot show: how many, and the 1-based
// line of the first (0 when there is none).
int PdfUnshowableCharacters(const QString& text, int* firstLine = nullptr);

// The payload of the Base64, UUE and archive kinds: `fileBytes`, or the text as UTF-8 with LF.
QByteArray ExportPayload(const TExportInput& input);

// The exporter of kinds 0..3 (RTF, HTML, plain HTML, TeX), null for the others.
std::unique_ptr<TSynCustomExporter> CreateExporter(int kind);

// The bytes a document's text is exported and archived as: its lines joined by CR LF, in
// Windows-1252 when every character fits, else UTF-8 with a byte-order mark.
QByteArray ExportTextBytes(const QString& text);
// The other way: a byte-order mark or valid UTF-8 with non-ASCII bytes reads as UTF-8, anything
// else as Windows-1252.
QString ImportTextFromBytes(const QByteArray& bytes);

// Kind 4's content: one line of standard Base64 and the platform's line break (LF); nothing at all
// for no payload. GNU base64 -d reads it back byte for byte.
QByteArray Base64ExportBytes(const QByteArray& payload);
// Decodes a Base64 file; characters outside the Base64 set (line breaks, blanks) are skipped.
QByteArray Base64DecodeLenient(const QByteArray& file);
// Kind 5's content: the uuencoded payload (mode 664, the name part of `fileName` in UTF-8), every
// line ending with LF as uudecode expects on this platform.
QByteArray UueExportBytes(const QByteArray& payload, const QString& fileName);

// Kinds 0..5 as the bytes of their file; false (and nothing) on failure.
bool ExportBytes(int kind, const TExportInput& input, const QString& title, QByteArray& out);

// Archive streams: `streamName` is the name of the one stream ([Options] StreamID).
// SaveArchive: the text into an encrypted and compressed archive at `fileName`; true when the file
// exists afterwards, false after any error (an older file then stays as it was).
bool SaveArchive(const QByteArray& payload, const QString& fileName, const QString& key,
                 const QString& streamName);
// LoadArchive: the stream's text; false when the file is missing, damaged, the key does not fit or
// the stream is not there.
// `error` (when given) receives what failed.
bool LoadArchive(QString& text, const QString& fileName, const QString& key, const QString& streamName,
                 QString* error = nullptr);
// The stream's bytes as they were stored.
bool LoadArchiveBytes(QByteArray& bytes, const QString& fileName, const QString& key,
                      const QString& streamName, QString* error = nullptr);

// The file driver: writes kind `kind` of the document to `fileName` through a save file, so a
// failure leaves no half-written file (and an older file of that name as it was). False on failure.
bool ExportDocumentToFile(int kind, const TExportInput& input, const QString& title, const QString& fileName,
                          const QString& archiveKey, const QString& streamName);

// The save dialog's filter part and default suffix of a kind.
QString ExportKindSuffix(int kind);
