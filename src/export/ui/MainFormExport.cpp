// The main window's export and import commands and their two drivers.
#include "export/ui/MainFormExport.h"

#include "export/uUUEDeEnCode.h"
#include "export/ui/MainFormPrint.h"
#include "platform/commands/ui/CommandHost.h"
#include "platform/syn/ui/SynExportMemo.h"
#include "platform/syn/ui/lvMemo.h"
#include "qfUnits/AppGlobals.h"
#include "qfUnits/IniStreams.h"
#include "qfUnits/Messages.h"
#include "qfUnits/qfCodec.h"
#include "qfUnits/qfFormat.h"
#include "qfUnits/qfSecrets.h"
#include "qfUnits/uUtilsLV.h"
#include "qfUnits/ui/qfChoosers.h"

#include <QClipboard>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMdiSubWindow>
#include <QMimeData>
#include <QPageLayout>
#include <QPointer>

#include <exception>

namespace {

const QString kOptions = QStringLiteral("Options");

QString openName(QWidget* parent, const QString& filter) {
    return TChoosers::instance().OpenFileName(parent, QString(), QString(), filter);
}

QString allFilesFilter() {
    const QString all = GetFileTypeQtFilter(QStringLiteral("ALL"));
    return all.isEmpty() ? QStringLiteral("* (*)") : all;
}

// The kind's own filter first, then every file.
QString kindFilter(int kind) {
    QString own;
    switch (kind) {
    case ekRTF:
        own = GetFileTypeQtFilter(QStringLiteral("RTF"));
        break;
    case ekHTML:
        own = GetFileTypeQtFilter(QStringLiteral("HTML"));
        break;
    case ekTeX:
        own = QStringLiteral("TeX Files (*.tex)");
        break;
    case ekBase64:
        own = QStringLiteral("Base64 (*.b64)");
        break;
    case ekUUE:
        own = QStringLiteral("UUE (*.uue)");
        break;
    case ekArchive:
        own = QStringLiteral("Lorvin Archive (*.lva)");
        break;
    case ekPDF:
        own = QStringLiteral("PDF (*.pdf)");
        break;
    default:
        break;
    }
    if (own.isEmpty())
        own = QStringLiteral("%1 (*.%2)").arg(ExportKindSuffix(kind).toUpper(), ExportKindSuffix(kind));
    return own + QStringLiteral(";;") + allFilesFilter();
}

// The dialog adds the kind's suffix to a name typed without one, before it asks whether to replace
// an existing file: the question is about the file that is written.
// The name proposed is the document's: for the kinds that carry the document's bytes with its whole
// name ("seite.php.b64", so an import gives "seite.php" back), for the others in place of its suffix.
QString saveName(QWidget* parent, int kind, const QString& proposal) {
    return TChoosers::instance().SaveFileNameWithSuffix(parent, QString(), proposal, kindFilter(kind),
                                                        ExportKindSuffix(kind));
}

void message(const QString& key, const QString& builtIn) {
    ShowMessageBox(LangText(QStringLiteral("Messages"), key, builtIn), AppName, mb::OK);
}

void exportError() {
    message(QStringLiteral("export_error"),
            QStringLiteral("Fehler beim Exportieren der ausgewählten Datei."));
}

// The import failed: the message names the file and, where known, what failed.
void importError(const QString& fileName, const QString& reason) {
    QString text = LangText(QStringLiteral("Messages"), QStringLiteral("import_error"),
                            QStringLiteral("Fehler beim Importieren der ausgewählten Datei."));
    text += QStringLiteral("\n\n") + QDir::toNativeSeparators(fileName);
    if (!reason.isEmpty())
        text += QStringLiteral("\n") + reason;
    ShowMessageBox(text, AppName, mb::OK | mb::ICONWARNING);
}

// The name a UUE file's header carries: the document's file name, else the name an import
// suggested, else the untitled caption.
QString documentName(TlvMemo* editor) {
    const TlvInfoSet& info = editor->InfoSet();
    if (!info.FileName().isEmpty())
        return QFileInfo(info.FileName()).fileName();
    if (!info.SuggestedName().isEmpty())
        return QFileInfo(info.SuggestedName()).fileName();
    return QStringLiteral("Unbenannt") + QString::number(std::max(1, info.UntitledIdx()));
}

// The PDF's fonts show Windows-1252 only, and pdflatex typesets only the Latin letters: other
// characters are reported before anything is written, and the user decides whether the export goes
// on (they come out as "?").
bool mayGoOn(int kind, TlvMemo* editor) {
    if (kind != ekPDF && kind != ekTeX)
        return true;
    int firstLine = 0;
    const QString text = editor->text();
    const int count = kind == ekPDF ? PdfUnshowableCharacters(text, &firstLine)
                                    : SynTeXUntypesetCharacters(text, &firstLine);
    if (count == 0)
        return true;
    const QString message =
        kind == ekPDF
            ? qfFormat(LangMessage(QStringLiteral("Messages"), QStringLiteral("pdf_unshowable"),
                                   QStringLiteral("%d Zeichen des Dokuments (das erste in Zeile %d) kann die "
                                                  "PDF-Schrift nicht darstellen; sie erscheinen als "
                                                  "\"?\".%n%nTrotzdem exportieren?")),
                       count, firstLine)
            : qfFormat(LangMessage(QStringLiteral("Messages"), QStringLiteral("tex_unshowable"),
                                   QStringLiteral("%d Zeichen des Dokuments (das erste in Zeile %d) kann "
                                                  "pdflatex nicht setzen; sie erscheinen als \"?\".%n%n"
                                                  "Trotzdem exportieren?")),
                       count, firstLine);
    return ShowMessageBox(message, AppName, mb::YESNO | mb::ICONWARNING) == IDYES;
}

void runFileExport(LorvinCommands::TCommandHost& host, int kind) {
    TlvMemo* editor = host.CurrentEditor();
    if (!editor)
        return;
    if (!mayGoOn(kind, editor))
        return;
    const TlvInfoSet& info = editor->InfoSet();
    const QFileInfo document(info.FileName());
    const bool onDisk = info.UntitledIdx() < 0 && document.isAbsolute();
    const QString base = documentName(editor);
    const bool carriesBytes = kind == ekBase64 || kind == ekUUE || kind == ekArchive;
    QString proposal =
        (carriesBytes ? base : QFileInfo(base).completeBaseName()) + u'.' + ExportKindSuffix(kind);
    if (onDisk)
        proposal = document.absolutePath() + u'/' + proposal;
    const QString name = saveName(host.Window(), kind, proposal);
    if (name.isEmpty())
        return;
    if (!ExportDocument(kind, editor, kind == ekPDF ? documentName(editor) : AppName, name))
        exportError();
}

void runClipboardExport(LorvinCommands::TCommandHost& host, int kind) {
    TlvMemo* editor = host.CurrentEditor();
    if (!editor)
        return;
    if (!ExportToClipboard(kind, editor, AppName))
        exportError();
}

bool readFile(const QString& fileName, QByteArray& bytes, QString& error) {
    // Imports are bounded: a Base64 or UUE text of more than 256 MB is no document.
    const qint64 limit = qint64(256) << 20;
    return qfCodec::readFileBytes(fileName, limit, bytes, &error) && bytes.size() <= limit;
}

// The name an imported document goes by: the file's name without the export's own suffix
// ("seite.php.b64" -> "seite.php").
QString importedName(const QString& fileName, const QString& exportSuffix) {
    const QString name = QFileInfo(fileName).fileName();
    const QString tail = QLatin1Char('.') + exportSuffix;
    if (name.size() > tail.size() && name.endsWith(tail, Qt::CaseInsensitive))
        return name.chopped(tail.size());
    return name;
}

// The three imports: the file's payload is decoded, then a new untitled window shows it, named after
// the imported file; that name is what Save As proposes (so Save never overwrites the imported file
// with the decoded text). The payload loads like a file from disk: no undo step, unmodified, and in
// its own encoding and line breaks. The window opens also when reading failed.
void runImport(LorvinCommands::TCommandHost& host, const QString& filter, const QString& exportSuffix,
               const std::function<bool(const QString&, QByteArray&, QString&)>& read) {
    const QString fileName = openName(host.Window(), filter + QStringLiteral(";;") + allFilesFilter());
    if (fileName.isEmpty())
        return;
    QByteArray payload;
    QString reason;
    bool ok = false;
    try {
        ok = read(fileName, payload, reason);
    } catch (const std::exception& e) {
        reason = QString::fromUtf8(e.what());
        ok = false;
    }
    if (!ok)
        payload.clear();
    const QString name = importedName(fileName, exportSuffix);
    TlvMemo* memo = host.NewDocument(QString(), name, -1);
    if (memo && ok && !memo->loadFromBytes(payload, &reason))
        ok = false;
    if (memo) {
        // The window's caption is the imported name rather than the next untitled number.
        memo->setProperty("DocumentCaption", name);
        for (QWidget* w = memo->parentWidget(); w; w = w->parentWidget())
            if (auto* sub = qobject_cast<QMdiSubWindow*>(w)) {
                sub->setWindowTitle(name);
                if (sub->widget())
                    sub->widget()->setWindowTitle(name);
                break;
            }
    }
    if (!ok)
        importError(fileName, reason);
}

} // namespace

QString ArchiveStreamName() {
    const QString def = AppName + QStringLiteral("Stream_ID");
    return SettingsStore ? SettingsStore->ReadString(kOptions, QStringLiteral("StreamID"), def) : def;
}

QString ArchiveKey() {
    if (!SettingsStore)
        return AppName;
    const QString stored = SettingsStore->ReadString(kOptions, QStringLiteral("ArchiveKey"), QString());
    if (stored.isEmpty())
        return AppName;
    const QString key = qfSecrets::UnprotectedOrEmpty(stored);
    return key.isEmpty() ? AppName : key;
}

bool SetArchiveKey(const QString& key) {
    if (!SettingsStore)
        return false;
    if (key.isEmpty() || key == AppName)
        return SettingsStore->WriteString(kOptions, QStringLiteral("ArchiveKey"), QString());
    QString stored;
    if (!qfSecrets::Protect(key, stored))
        return false;
    return SettingsStore->WriteString(kOptions, QStringLiteral("ArchiveKey"), stored);
}

TExportInput ExportInputOf(TlvMemo* editor) {
    TExportInput in;
    if (!editor)
        return in;
    in.text = editor->text();
    in.highlighted = SynHasHighlighter(editor);
    QPointer<TlvMemo> e(editor);
    in.source = [e]() { return e ? SynExportSource(e) : TSynExportSource(); };
    in.fileName = documentName(editor);
    // The bytes Save writes. Should the document's code page lack some of its characters (Save would
    // ask first), they go as UTF-8 rather than as '?'.
    bool lossless = true;
    in.fileBytes = editor->documentBytes(&lossless);
    if (!lossless) {
        QByteArray utf8 = editor->utf8Text();
        if (editor->InfoSet().WritesLf())
            utf8.replace("\r\n", "\n");
        in.fileBytes = std::move(utf8);
    }
    // The PDF is printed on the page setup's paper.
    in.pdfPaper =
        QPageLayout(SynEditPrint().PageSize, SynEditPrint().Orientation, QMarginsF()).fullRectPoints().size();
    return in;
}

bool ExportDocument(int kind, TlvMemo* editor, const QString& title, const QString& fileName) {
    if (!editor)
        return false;
    return ExportDocumentToFile(kind, ExportInputOf(editor), title, fileName, ArchiveKey(),
                                ArchiveStreamName());
}

bool ExportToClipboard(int kind, TlvMemo* editor, const QString& title) {
    if (!editor)
        return false;
    if (kind == ekArchive) {
        ShowMessageBox(QStringLiteral("Ein ") + AppName +
                           QStringLiteral(" Archiv kann nicht in die Zwischenablage kopiert werden!"),
                       AppName, mb::OK);
        return false;
    }
    if (kind < ekRTF || kind > ekUUE)
        return false;
    const TExportInput in = ExportInputOf(editor);
    QByteArray bytes;
    if (!ExportBytes(kind, in, title, bytes))
        return false;
    auto mime = std::make_unique<QMimeData>();
    switch (kind) {
    case ekRTF:
        mime->setData(QStringLiteral("text/rtf"), bytes);
        mime->setData(QStringLiteral("application/rtf"), bytes);
        break;
    case ekHTML:
    case ekPlainHTML:
        mime->setHtml(QString::fromUtf8(bytes));
        mime->setText(in.text);
        break;
    default:
        mime->setText(QString::fromUtf8(bytes));
        break; // TeX (UTF-8), Base64, UUE (ASCII)
    }
    QClipboard* cb = QGuiApplication::clipboard();
    if (!cb)
        return false;
    cb->setMimeData(mime.release());
    return true;
}

void ConnectExportActions(LorvinCommands::TCommandHost& host) {
    using namespace LorvinCommands;
    TCommandHost* h = &host;
    h->Connect("export_rtf", [h] { runFileExport(*h, ekRTF); });
    h->Connect("export_rtf_clpbrd", [h] { runClipboardExport(*h, ekRTF); });
    h->Connect("export_html", [h] { runFileExport(*h, ekHTML); });
    h->Connect("export_html_clpbrd", [h] { runClipboardExport(*h, ekHTML); });
    h->Connect("export_TeX", [h] { runFileExport(*h, ekTeX); });
    h->Connect("export_TeX_clpbrd", [h] { runClipboardExport(*h, ekTeX); });
    h->Connect("export_base64", [h] { runFileExport(*h, ekBase64); });
    h->Connect("export_base64_clpbrd", [h] { runClipboardExport(*h, ekBase64); });
    h->Connect("export_UUE", [h] { runFileExport(*h, ekUUE); });
    h->Connect("export_UUE_clpbrd", [h] { runClipboardExport(*h, ekUUE); });
    h->Connect("export_LVA", [h] { runFileExport(*h, ekArchive); });
    // export_LVA_clpbrd stays unconnected: the action is hidden (in no menu, no shortcut), and a hidden
    // action cannot be enabled. Its driver case (kind 6 refused with a message) is in ExportToClipboard.
    h->Connect("export_pdf", [h] { runFileExport(*h, ekPDF); });
    h->Connect("import_LVA", [h] {
        runImport(*h, QStringLiteral("Lorvin Archive (*.lva)"), ExportKindSuffix(ekArchive),
                  [](const QString& f, QByteArray& payload, QString& error) {
                      return LoadArchiveBytes(payload, f, ArchiveKey(), ArchiveStreamName(), &error);
                  });
    });
    h->Connect("import_UUE", [h] {
        runImport(*h, QStringLiteral("UUE (*.uue)"), ExportKindSuffix(ekUUE),
                  [](const QString& f, QByteArray& payload, QString& error) {
                      QByteArray bytes;
                      if (!readFile(f, bytes, error))
                          return false;
                      payload = UUDecode(bytes); // throws with the failing line
                      return true;
                  });
    });
    h->Connect("import_Base64", [h] {
        runImport(*h, QStringLiteral("Base64 (*.b64)"), ExportKindSuffix(ekBase64),
                  [](const QString& f, QByteArray& payload, QString& error) {
                      QByteArray bytes;
                      if (!readFile(f, bytes, error))
                          return false;
                      payload = Base64DecodeLenient(bytes);
                      return true;
                  });
    });
}
