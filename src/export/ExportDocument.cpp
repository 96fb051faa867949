/*
 * Turns a document's text or saved bytes into the content of the chosen export kind, writes it to
 * disk, and reads archives back. ExportDocumentToFile is where the kinds part: an archive goes to
 * SaveArchive and a PDF to TextToPdf, which both take the file name, while the rest are built in
 * memory by ExportBytes and then stored by writeWhole. Base64, UUE and archive start from
 * ExportPayload, the highlighted formats from a TSynExportSource. Loading runs the other way, with
 * LoadArchive decoding what LoadArchiveBytes found. No state is kept between calls, and a
 * std::exception in the export and archive drivers ends as a false result.
 */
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

// ExportBytes relies on the null result to go on to Base64 and UUE, so a kind added here is taken
// by the exporter path first.
std::unique_ptr<TSynCustomExporter> CreateExporter(int kind) {
    switch (kind) {
    case ekRTF:
        return std::make_unique<TSynExporterRTF>();
    case ekHTML:
        return std::make_unique<TSynExporterHTML>();
    case ekPlainHTML:
        return std::make_unique<TSynExporterPlainHTML>();
    case ekTeX:
        return std::make_unique<TSynExporterTeX>();
    default:
        return nullptr;
    }
}

QByteArray ExportTextBytes(const QString& text) {
    return qfCodec::encodeOwn(qfCodec::toCrLf(text));
}

QString ImportTextFromBytes(const QByteArray& bytes) {
    switch (qfCodec::detectEncoding(bytes)) {
    case qfCodec::TTextEncoding::Utf8Bom:
        // Drops the three bytes of the UTF-8 mark (EF BB BF), which would otherwise stay in the
        // text as U+FEFF.
        return QString::fromUtf8(bytes.mid(3));
    case qfCodec::TTextEncoding::Utf8:
        return QString::fromUtf8(bytes);
    default:
        return qfCodec::decode(bytes);
    }
}

QByteArray ExportPayload(const TExportInput& input) {
    // The test is for null, not for empty: a saved document of zero bytes is a valid payload and
    // must not be rebuilt from the text.
    if (!input.fileBytes.isNull())
        return input.fileBytes;
    QString text = input.text;
    // CR LF has to go before the lone CR. In the other order "a\r\nb" would become "a\n\nb", with
    // one line break too many.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(u'\r', u'\n');
    return text.toUtf8();
}

int PdfUnshowableCharacters(const QString& text, int* firstLine) {
    int count = 0, line = 1, first = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        char32_t c = text[i].unicode();
        // A surrogate pair is joined and its second half skipped, so a character such as U+1F600
        // (D83D DE00) counts once, not twice.
        if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            c = QChar::surrogateToUcs4(text[i].unicode(), text[i + 1].unicode());
            ++i;
        }
        if (c == u'\n') {
            ++line;
            continue;
        }
        if (c == u'\r') {
            // A lone CR ends a line; the CR of a CR LF leaves the counting to the LF that follows.
            if (i + 1 >= text.size() || text[i + 1] != u'\n')
                ++line;
            continue;
        }
        if (qfCodec::windows1252Byte(c) < 0) {
            if (count++ == 0)
                first = line;
        }
    }
    if (firstLine)
        *firstLine = first;
    return count;
}

QByteArray Base64ExportBytes(const QByteArray& payload) {
    // Without this test an empty payload would yield a lone LF.
    if (payload.isEmpty())
        return {};
    return payload.toBase64() + '\n';
}

QByteArray Base64DecodeLenient(const QByteArray& file) {
    QByteArray clean;
    clean.reserve(file.size());
    for (char c : file) {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' ||
            c == '/' || c == '=')
            clean += c;
    }
    return QByteArray::fromBase64(clean);
}

QByteArray UueExportBytes(const QByteArray& payload, const QString& fileName) {
    return UUEncode(payload, QFileInfo(fileName).fileName(), 664, true) + '\n';
}

// Kinds 0 to 3 go through an exporter, Base64 and UUE are encoded from the payload. Archive, PDF
// and unknown kinds match no branch and return false with `out` empty.
bool ExportBytes(int kind, const TExportInput& input, const QString& title, QByteArray& out) {
    out.clear();
    try {
        if (auto exporter = CreateExporter(kind)) {
            exporter->Title = title;
            // Without a highlighter the plain text goes out in the editor's colours, never nothing.
            TSynExportSource src = input.highlighted && input.source
                                       ? input.source()
                                       : TSynExportSource::fromPlainText(input.text);
            // TeX's verbatim text never breaks a line: long lines are broken here, marked as the PDF
            // export marks them.
            if (kind == ekTeX)
                src = SynWrapExportSource(src, SynTeXColumns, QString(QChar(0xBB)), 4);
            exporter->ExportAll(src);
            out = exporter->Bytes();
            return true;
        }
        if (kind == ekBase64) {
            out = Base64ExportBytes(ExportPayload(input));
            return true;
        }
        if (kind == ekUUE) {
            out = UueExportBytes(ExportPayload(input), input.fileName);
            return true;
        }
    } catch (const std::exception&) {
        // An exception may come after `out` was filled in part, so it is emptied again.
        out.clear();
    }
    return false;
}

bool SaveArchive(const QByteArray& payload, const QString& fileName, const QString& key,
                 const QString& streamName) {
    THKStreams streams;
    try {
        // QBuffer needs a QByteArray it may modify, which the const payload is not. The copy
        // shares its data, and read-only use does not detach it.
        QByteArray data = payload;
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

bool LoadArchiveBytes(QByteArray& bytes, const QString& fileName, const QString& key,
                      const QString& streamName, QString* error) {
    bytes.clear();
    QString failure;
    // Keeps the reason and returns false, so each failing step can record and leave in one
    // statement.
    const auto fail = [&](const QString& what) {
        failure = what;
        return false;
    };
    // Run at once as a lambda so that every early return meets at the single exit below, where
    // `bytes` is cleared and `error` filled. On success `error` is not touched.
    const bool ok = [&] {
        if (!QFileInfo::exists(fileName))
            return fail(QStringLiteral("the file does not exist"));
        THKStreams streams;
        QString corrupt;
        // Damage is reported through this callback, so it is noted here and tested after the load.
        // The first reason is kept; later ones do not replace it.
        streams.OnCorrupt = [&corrupt](THKStreams*, const QString& reason) {
            if (corrupt.isEmpty())
                corrupt = reason;
        };
        try {
            streams.setKey(key);
            streams.LoadFromFile(fileName);
            if (!corrupt.isEmpty())
                return fail(corrupt);
            const int i = streams.IndexOf(streamName);
            if (i < 0)
                return fail(QStringLiteral("it holds no stream named \"%1\"").arg(streamName));
            bytes = streams.StreamData(i);
            return true;
        } catch (const std::exception& e) {
            return fail(QString::fromUtf8(e.what()));
        }
    }();
    if (!ok) {
        bytes.clear();
        if (error)
            *error = failure;
    }
    return ok;
}

bool LoadArchive(QString& text, const QString& fileName, const QString& key, const QString& streamName,
                 QString* error) {
    QByteArray bytes;
    text.clear();
    if (!LoadArchiveBytes(bytes, fileName, key, streamName, error))
        return false;
    text = ImportTextFromBytes(bytes);
    return true;
}

namespace {

// QSaveFile collects the bytes in a temporary file and puts it in place of the target only in
// commit(). A short write is cancelled, and commit() itself can still fail, so its result is the
// one returned.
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
            return SaveArchive(ExportPayload(input), fileName, archiveKey, streamName);
        if (kind == ekPDF) {
            QStringList lines;
            // Both are needed: calling an empty std::function would throw, and the export would
            // fail instead of falling back to the plain text.
            if (input.highlighted && input.source) {
                TSynExporterCleanHTML exporter;
                exporter.CreateHTMLFragment = true;
                exporter.Title = title;
                exporter.ExportAll(input.source());
                // TextToPdf takes a list of lines, so the exporter's text is cut at its CR LF
                // breaks.
                lines = exporter.Text().split(QStringLiteral("\r\n"));
            } else {
                // Plain documents go as they are; their inline commands are read by the PDF writer.
                lines = input.text.isEmpty() ? QStringList() : qfCodec::splitLines(input.text);
            }
            TextToPdf(lines, fileName, true, title, input.pdfPaper);
            return true;
        }
        QByteArray bytes;
        // A failed conversion returns before writeWhole is reached, so the target is not opened at
        // all.
        if (!ExportBytes(kind, input, title, bytes))
            return false;
        return writeWhole(fileName, bytes);
    } catch (const std::exception&) {
        return false;
    }
}

// The suffix comes without a dot. Both HTML kinds share "html", so the kind cannot be told back
// from it, and an unknown kind gets "txt".
QString ExportKindSuffix(int kind) {
    switch (kind) {
    case ekRTF:
        return QStringLiteral("rtf");
    case ekHTML:
    case ekPlainHTML:
        return QStringLiteral("html");
    case ekTeX:
        return QStringLiteral("tex");
    case ekBase64:
        return QStringLiteral("b64");
    case ekUUE:
        return QStringLiteral("uue");
    case ekArchive:
        return QStringLiteral("lva");
    case ekPDF:
        return QStringLiteral("pdf");
    default:
        return QStringLiteral("txt");
    }
}
