// The main window's export and import commands and their two drivers.
#include "export/ui/MainFormExport.h"

#include "export/uUUEDeEnCode.h"
#include "qfUnits/AppGlobals.h"
#include "qfUnits/Messages.h"
#include "platform/commands/ui/CommandHost.h"
#include "platform/syn/ui/SynExportMemo.h"
#include "platform/syn/ui/lvMemo.h"
#include "qfUnits/IniStreams.h"
#include "qfUnits/qfCodec.h"
#include "qfUnits/qfSecrets.h"
#include "qfUnits/uUtilsLV.h"
#include "qfUnits/ui/qfChoosers.h"

#include <QClipboard>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMimeData>
#include <QPointer>

#include <exception>

namespace {

const QString kOptions = QStringLiteral("Options");

QString saveName(QWidget* parent, const QString& filter) {
    return TChoosers::instance().SaveFileName(parent, QString(), QString(), filter);
}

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
    case ekRTF: own = GetFileTypeQtFilter(QStringLiteral("RTF")); break;
    case ekHTML: own = GetFileTypeQtFilter(QStringLiteral("HTML")); break;
    case ekTeX: own = QStringLiteral("TeX Files (*.tex)"); break;
    case ekBase64: own = QStringLiteral("Base64 (*.b64)"); break;
    case ekUUE: own = QStringLiteral("UUE (*.uue)"); break;
    case ekArchive: own = QStringLiteral("Lorvin Archive (*.lva)"); break;
    case ekPDF: own = QStringLiteral("PDF (*.pdf)"); break;
    default: break;
    }
    if (own.isEmpty())
        own = QStringLiteral("%1 (*.%2)").arg(ExportKindSuffix(kind).toUpper(), ExportKindSuffix(kind));
    return own + QStringLiteral(";;") + allFilesFilter();
}

// A name typed without a suffix gets the kind's own.
QString withDefaultSuffix(const QString& name, int kind) {
    if (name.isEmpty() || !QFileInfo(name).suffix().isEmpty())
        return name;
    return name + QLatin1Char('.') + ExportKindSuffix(kind);
}

void message(const QString& key, const QString& builtIn) {
    ShowMessageBox(LangText(QStringLiteral("Messages"), key, builtIn), AppName, mb::OK);
}

void exportError() {
    message(QStringLiteral("export_error"), QStringLiteral("Fehler beim Exportieren der ausgewählten Datei."));
}

void importError() {
    message(QStringLiteral("import_error"), QStringLiteral("Fehler beim Imortieren der ausgewählten Datei."));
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

void runFileExport(LorvinCommands::TCommandHost& host, int kind) {
    TlvMemo* editor = host.CurrentEditor();
    if (!editor)
        return;
    const QString name = withDefaultSuffix(saveName(host.Window(), kindFilter(kind)), kind);
    if (name.isEmpty())
        return;
    if (!ExportDocument(kind, editor, AppName, name))
        exportError();
}

void runClipboardExport(LorvinCommands::TCommandHost& host, int kind) {
    TlvMemo* editor = host.CurrentEditor();
    if (!editor)
        return;
    if (!ExportToClipboard(kind, editor, AppName))
        exportError();
}

bool readFile(const QString& fileName, QByteArray& bytes) {
    // Imports are bounded: a Base64 or UUE text of more than 256 MB is no document.
    const qint64 limit = qint64(256) << 20;
    return qfCodec::readFileBytes(fileName, limit, bytes) && bytes.size() <= limit;
}

// The three imports: the content is read, then a new untitled window shows it under the file's name
// as the name Save proposes (so Save never overwrites the imported file with the decoded text).
// The window opens also when reading failed.
void runImport(LorvinCommands::TCommandHost& host, const QString& filter,
               const std::function<bool(const QString&, QString&)>& read) {
    const QString name = openName(host.Window(), filter + QStringLiteral(";;") + allFilesFilter());
    if (name.isEmpty())
        return;
    QString text;
    bool ok = false;
    try {
        ok = read(name, text);
    } catch (const std::exception&) {
        ok = false;
    }
    if (!ok)
        text.clear();
    host.NewDocument(text, QFileInfo(name).fileName(), -1);
    if (!ok)
        importError();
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
    return in;
}

bool ExportDocument(int kind, TlvMemo* editor, const QString& title, const QString& fileName) {
    if (!editor)
        return false;
    return ExportDocumentToFile(kind, ExportInputOf(editor), title, fileName, ArchiveKey(), ArchiveStreamName());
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
    default: mime->setText(QString::fromUtf8(bytes)); break; // TeX (UTF-8), Base64, UUE (ASCII)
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
        runImport(*h, QStringLiteral("Lorvin Archive (*.lva)"), [](const QString& f, QString& text) {
            return LoadArchive(text, f, ArchiveKey(), ArchiveStreamName());
        });
    });
    h->Connect("import_UUE", [h] {
        runImport(*h, QStringLiteral("UUE (*.uue)"), [](const QString& f, QString& text) {
            QByteArray bytes;
            if (!readFile(f, bytes))
                return false;
            text = ImportTextFromBytes(UUDecode(bytes));
            return true;
        });
    });
    h->Connect("import_Base64", [h] {
        runImport(*h, QStringLiteral("Base64 (*.b64)"), [](const QString& f, QString& text) {
            QByteArray bytes;
            if (!readFile(f, bytes))
                return false;
            text = ImportTextFromBytes(Base64DecodeLenient(bytes));
            return true;
        });
    });
}
