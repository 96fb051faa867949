#include "export/ExportDocument.h"

#include "export/HKStreamCol.h"
#include "export/myTypesUnit.h"
#include "export/pdfWriter.h"
#include "export/uUUEDeEnCode.h"
#include "qfUnits/qfCodec.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <exception>

std::unique_ptr<TSynCustomExporter> CreateExporter(int kind) {
    switch (kind) {
    case ekRTF: return std::make_unique<TSynExporterRTF>();
    case ekHTML: return std::make_unique<TSynExporterHTML>();
    case ekPlainHTML: return std::make_unique<TSynExporterPlainHTML>();
    case ekTeX: return std::make_unique<TSynExporterTeX>();
    default: return nullptr;
    }
}

QByteArray ExportTextBytes(const QString& text) {
    return qfCodec::encodeOwn(qfCodec::toCrLf(text));
}

QString ImportTextFromBytes(const QByteArray& bytes) {
    switch (qfCodec::detectEncoding(bytes)) {
    case qfCodec::TTextEncoding::Utf8Bom: return QString::fromUtf8(bytes.mid(3));
    case qfCodec::TTextEncoding::Utf8: return QString::fromUtf8(bytes);
    default: return qfCodec::decode(bytes);
    }
}

QByteArray Base64ExportBytes(const QString& text) {
    if (text.isEmpty())
        return {};
    return ExportTextBytes(text).toBase64() + "\r\n";
}

QByteArray Base64DecodeLenient(const QByteArray& file) {
    QByteArray clean;
    clean.reserve(file.size());
    for (char c : file) {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/' ||
            c == '=')
            clean += c;
    }
    return QByteArray::fromBase64(clean);
}

QByteArray UueExportBytes(const QString& text, const QString& fileName) {
    return UUEncode(ExportTextBytes(text), QFileInfo(fileName).fileName(), 664) + "\r\n";
}

bool ExportBytes(int kind, const TExportInput& input, const QString& title, QByteArray& out) {
    out.clear();
    try {
        if (auto exporter = CreateExporter(kind)) {
            exporter->Title = title;
            // Without a highlighter the plain text goes out in the editor's colours, never nothing.
            const TSynExportSource src = input.highlighted && input.source
                                             ? input.source()
                                             : TSynExportSource::fromPlainText(input.text);
            exporter->ExportAll(src);
            out = exporter->Bytes();
            return true;
        }
        if (kind == ekBase64) {
            out = Base64ExportBytes(input.text);
            return true;
        }
        if (kind == ekUUE) {
            out = UueExportBytes(input.text, input.fileName);
            return true;
        }
    } catch (const std::exception&) {
        out.clear();
    }
    return false;
}

bool SaveArchive(const QString& text, const QString& fileName, const QString& key, const QString& streamName) {
    THKStreams streams;
    try {
        QByteArray data = ExportTextBytes(text);
        QBuffer buf(&data);
        buf.open(QIODevice::ReadOnly);
        streams.setEncrypted(true);
        streams.setCompressed(true);
        streams.setKey(key);
        streams.AddStream(streamName, &buf);
        streams.SaveToFile(fileName);
        streams.ClearStreams();
        return QFileInfo::exists(fileName);
    } catch (const std::exception&) {
        streams.ClearStreams();
        return false;
    }
}

bool LoadArchive(QString& text, const QString& fileName, const QString& key, const QString& streamName) {
    text.clear();
    if (!QFileInfo::exists(fileName))
        return false;
    THKStreams streams;
    bool corrupt = false;
    streams.OnCorrupt = [&corrupt](THKStreams*, const QString&) { corrupt = true; };
    try {
        streams.setKey(key);
        streams.LoadFromFile(fileName);
        const int i = corrupt ? -1 : streams.IndexOf(streamName);
        if (i < 0)
            return false;
        text = ImportTextFromBytes(streams.StreamData(i));
        return true;
    } catch (const std::exception&) {
        text.clear();
        return false;
    }
}

namespace {

bool writeWhole(const QString& fileName, const QByteArray& bytes) {
    QSaveFile f(fileName);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    if (f.write(bytes) != bytes.size()) {
        f.cancelWriting();
        return false;
    }
    return f.commit();
}

} // namespace

bool ExportDocumentToFile(int kind, const TExportInput& input, const QString& title, const QString& fileName,
                          const QString& archiveKey, const QString& streamName) {
    if (fileName.isEmpty())
        return false;
    try {
        if (kind == ekArchive)
            return SaveArchive(input.text, fileName, archiveKey, streamName);
        if (kind == ekPDF) {
            QStringList lines;
            if (input.highlighted && input.source) {
                TSynExporterCleanHTML exporter;
                exporter.CreateHTMLFragment = true;
                exporter.Title = title;
                exporter.ExportAll(input.source());
                lines = exporter.Text().split(QStringLiteral("\r\n"));
            } else {
                // Plain documents go as they are; their inline commands are read by the PDF writer.
                lines = input.text.isEmpty() ? QStringList() : qfCodec::splitLines(input.text);
            }
            TextToPdf(lines, fileName, true, title);
            return true;
        }
        QByteArray bytes;
        if (!ExportBytes(kind, input, title, bytes))
            return false;
        return writeWhole(fileName, bytes);
    } catch (const std::exception&) {
        return false;
    }
}

QString ExportKindSuffix(int kind) {
    switch (kind) {
    case ekRTF: return QStringLiteral("rtf");
    case ekHTML:
    case ekPlainHTML: return QStringLiteral("html");
    case ekTeX: return QStringLiteral("tex");
    case ekBase64: return QStringLiteral("b64");
    case ekUUE: return QStringLiteral("uue");
    case ekArchive: return QStringLiteral("lva");
    case ekPDF: return QStringLiteral("pdf");
    default: return QStringLiteral("txt");
    }
}
