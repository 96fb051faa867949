// Saving and closing documents: Save, Save As, Save All, the modified marker in the captions, the
// close query, window icons, the File menu's enabling and the picture commands that go with them.
#include "mainwindow/AppGlobals.h"
#include "mainwindow/ErrorLog.h"
#include "mainwindow/Messages.h"
#include "mainwindow/OpenDocuments.h"
#include "mainwindow/ui/DMLorvin.h"
#include "mainwindow/ui/MainForm.h"
#include "mainwindow/ui/MessageBoxUi.h"
#include "mainwindow/ui/mdiBrowserChild.h"
#include "mainwindow/ui/mdiEditorChild.h"
#include "mainwindow/ui/mdiPictureChild.h"
#include "mainwindow/ui/mdiProjectChild.h"
#include "platform/syn/DocumentList.h"
#include "platform/syn/SynHighlighterTable.h"
#include "platform/syn/SynText.h"
#include "platform/syn/ui/SynHighlighters.h"
#include "platform/syn/ui/lvMemo.h"
#include "qfUnits/qfFileNames.h"
#include "qfUnits/qfFormat.h"
#include "qfUnits/qfSomeFunctions.h"
#include "qfUnits/uUtilsLV.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QIcon>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMimeDatabase>
#include <QPointer>
#include <QRegularExpression>
#include <QStyle>

namespace {

TDocumentKind documentKind(const QMdiSubWindow* w) {
    return DocumentKindOfWindow(w);
}

// The document window a memo lives in (also for a memo on a project page).
QMdiSubWindow* windowOf(QWidget* memo) {
    for (QWidget* w = memo; w; w = w->parentWidget())
        if (auto* sub = qobject_cast<QMdiSubWindow*>(w))
            return sub;
    return nullptr;
}

QIcon themeIcon(std::initializer_list<const char*> names, QStyle::StandardPixmap fallback) {
    // Every opened document asks for one of a handful of icons, which the icon theme would look up anew
    // each time; they are kept for as long as the style and the icon theme stay the same.
    static QHash<QString, QIcon> known;
    static QPointer<QStyle> knownStyle;
    static QString knownTheme;
    QStyle* style = QApplication::style();
    if (knownStyle != style || knownTheme != QIcon::themeName()) {
        known.clear();
        knownStyle = style;
        knownTheme = QIcon::themeName();
    }
    QString key = QString::number(int(fallback));
    for (const char* n : names)
        key += QLatin1Char('/') + QLatin1String(n);
    if (const auto it = known.constFind(key); it != known.cend())
        return *it;
    for (const char* n : names) {
        const QIcon icon = QIcon::fromTheme(QString::fromLatin1(n));
        if (!icon.isNull())
            return known[key] = icon;
    }
    return known[key] = style->standardIcon(fallback);
}

} // namespace

// Plain text of the document as Save writes it; a test replaces it to make a write fail.
std::function<bool(TlvMemo*, const QString&, qfCodec::TWriteReport&)> TMainForm::DocumentWriter =
    [](TlvMemo* memo, const QString& path, qfCodec::TWriteReport& report) {
        return memo->saveToFile(path, report);
    };

// ---- Writing ------------------------------------------------------------------------------------------

bool TMainForm::IsUntitled(const TlvMemo* memo) {
    // Decided by the number, never by the disk: a file "Unbenannt1" in the current folder is not
    // this document.
    return memo &&
           (memo->InfoSet().UntitledIdx() >= 0 || !QFileInfo(memo->InfoSet().FileName()).isAbsolute());
}

namespace {

QString saveText(const char* key, const QString& builtIn) {
    return LangMessage(QStringLiteral("DocumentSaving"), QString::fromLatin1(key), builtIn);
}

// A file that held NUL bytes or mixed line breaks: its first save may change bytes the user did not
// edit. Asked once; false when the user keeps the file as it is.
bool confirmRewrite(TlvMemo* memo, const QString& path) {
    TlvInfoSet& doc = memo->InfoSet();
    if (!doc.NeedsRewriteConfirmation())
        return true;
    const QString q =
        doc.LineBreaks() == qfCodec::TLineBreaks::Mixed
            ? saveText("confirm_rewrite_breaks",
                       QStringLiteral("Die Datei \"%s\" enthält unterschiedliche Zeilenumbrüche.%nBeim "
                                      "Speichern werden alle als CR LF geschrieben; dabei ändern sich auch "
                                      "Zeilen, die Sie nicht bearbeitet haben.%nTrotzdem speichern ?"))
            : saveText("confirm_rewrite_nul",
                       QStringLiteral("Die Datei \"%s\" enthält NUL-Zeichen und ist vermutlich keine "
                                      "Textdatei.%nBeim Speichern als Text können sich Bytes ändern, die "
                                      "Sie nicht bearbeitet haben.%nTrotzdem speichern ?"));
    if (ShowMessageBox(qfFormat(q, qfFileNames::displayName(QFileInfo(path).fileName())), AppName,
                       mb::YESNO | mb::ICONWARNING | mb::DEFBUTTON2) != IDYES)
        return false;
    doc.SetRewriteConfirmed(true);
    return true;
}

// The first save of a document whose text declares its character set (`<meta charset>`, `<?xml
// encoding?>`, `@charset`) writes it in that set, so that browsers and servers read what the user
// typed. First save: an untitled document, or a file of ASCII bytes only, whose bytes settled nothing.
// A set the program cannot write is asked about: UTF-8 or not at all. False: do not save.
bool applyDeclaredEncoding(TlvMemo* memo, const QString& path) {
    TlvInfoSet& doc = memo->InfoSet();
    if (!TMainForm::IsUntitled(memo) && !doc.AsciiOnly())
        return true;
    if (MemoTextIsAscii(memo))
        return true; // the same bytes in every set that could be declared
    const long len = memo->SendScintilla(QsciScintillaBase::SCI_GETLENGTH);
    const auto* text =
        static_cast<const char*>(memo->SendScintillaPtrResult(QsciScintillaBase::SCI_GETCHARACTERPOINTER));
    const QString charset =
        qfCodec::declaredCharset(SynText::fromEditorUtf8(text, std::min<long>(len, 3 * 8192)));
    if (charset.isEmpty())
        return true;
    qfCodec::TTextEncoding e;
    if (qfCodec::encodingForCharset(charset, e)) {
        doc.SetEncoding(e);
        return true;
    }
    const QString q = saveText(
        "confirm_declared_charset",
        QStringLiteral("Das Dokument \"%s\" gibt den Zeichensatz \"%s\" an, in dem nicht gespeichert "
                       "werden kann.%nSoll es als UTF-8 gespeichert werden? (Passen Sie dann die Angabe im "
                       "Text an.)"));
    if (ShowMessageBox(qfFormat(q, qfFileNames::displayName(QFileInfo(path).fileName()), charset), AppName,
                       mb::YESNO | mb::ICONWARNING | mb::DEFBUTTON2) != IDYES)
        return false;
    doc.SetEncoding(qfCodec::TTextEncoding::Utf8);
    return true;
}

// The file was changed on disk by another program since it was read or last saved: overwrite it
// (Yes), take its contents instead (No), or leave it (Cancel). TDiskAnswer::Write only for Yes.
enum class TDiskAnswer { Write, Reloaded, Cancel };
TDiskAnswer confirmChangedOnDisk(TlvMemo* memo, const QString& path) {
    TlvInfoSet& doc = memo->InfoSet();
    if (!doc.DiskStamp().valid || !IsSameFile(doc.FileName(), path) ||
        !qfCodec::changedSince(path, doc.DiskStamp()))
        return TDiskAnswer::Write;
    const QString q = saveText(
        "confirm_changed_on_disk",
        QStringLiteral("Die Datei \"%s\" wurde von einem anderen Programm geändert, seit sie geöffnet oder "
                       "zuletzt gespeichert wurde.%n%nJa: die Datei mit diesem Dokument überschreiben "
                       "(die Änderungen des anderen Programms gehen verloren)%nNein: die Datei neu laden "
                       "(Ihre Änderungen gehen verloren)%nAbbrechen: nicht speichern"));
    switch (ShowMessageBox(qfFormat(q, qfFileNames::displayName(QFileInfo(path).fileName())), AppName,
                           mb::YESNOCANCEL | mb::ICONWARNING | mb::DEFBUTTON3)) {
    case IDYES:
        return TDiskAnswer::Write;
    case IDNO: {
        QString error;
        if (memo->loadFromFile(path, &error)) {
            memo->setModified(false);
        } else {
            ShowMessageBox(
                qfFormat(LangMessage(QStringLiteral("Messages"), QStringLiteral("file_not_read"),
                                     QStringLiteral("Die Datei \"%s\" konnte nicht gelesen werden.")),
                         path) +
                    QStringLiteral("\r\n") + error,
                AppName, mb::OK | mb::ICONERROR);
        }
        return TDiskAnswer::Reloaded;
    }
    default:
        return TDiskAnswer::Cancel;
    }
}

} // namespace

bool TMainForm::ConfirmEncoding(TlvMemo* memo, const QString& path) {
    return ConfirmLosslessEncoding(memo, qfFileNames::displayName(QFileInfo(path).fileName()));
}

bool TMainForm::WriteMemo(TlvMemo* memo, const QString& path, const QString& context) {
    if (!memo)
        return false;
    try {
        if (confirmChangedOnDisk(memo, path) != TDiskAnswer::Write)
            return false;
        if (!confirmRewrite(memo, path))
            return false;
        const qfCodec::TTextEncoding encodingBefore = memo->InfoSet().Encoding();
        if (!applyDeclaredEncoding(memo, path) ||
            !ConfirmLosslessEncoding(memo, qfFileNames::displayName(QFileInfo(path).fileName()))) {
            memo->InfoSet().SetEncoding(encodingBefore);
            return false;
        }
        qfCodec::TWriteReport report;
        if (!DocumentWriter || !DocumentWriter(memo, path, report)) {
            // A failed save leaves the document as it was, its encoding included.
            memo->InfoSet().SetEncoding(encodingBefore);
            if (report.noBackup) {
                // The file could only be written into itself, and without a copy to fall back on a
                // write that breaks off would tear it: it stays as it is, and another place is offered.
                LogError(context + path + QStringLiteral("\r\nMessage: ") + report.error, true, false);
                const QString q = saveText(
                    "no_backup_save_as",
                    QStringLiteral(
                        "Die Datei \"%s\" kann nur an Ort und Stelle überschrieben werden, aber es "
                        "konnte keine Sicherungskopie angelegt werden (%s).%nDie Datei bleibt, wie sie "
                        "ist.%n%nSoll das Dokument unter einem anderen Namen gespeichert werden?"));
                if (ShowMessageBox(
                        qfFormat(q, qfFileNames::displayName(QFileInfo(path).fileName()), report.error),
                        AppName, mb::YESNO | mb::ICONWARNING) == IDYES)
                    return SaveMemoAs(memo);
                return false;
            }
            LogError(context + path + QStringLiteral("\r\nMessage: ") + report.error, true, true);
            return false;
        }
        memo->InfoSet().FileWritten();
        memo->InfoSet().SetDiskStamp(report.stamp);
        memo->InfoSet().SetAsciiOnly(MemoTextIsAscii(memo));
        memo->InfoSet().SetMissing(false);
        if (DMLorvin) {
            DMLorvin->NameMemo(memo, path, true);
            DMLorvin->ReleaseUntitledNumber(memo);
        } else {
            memo->InfoSet().SetFileName(path);
            memo->InfoSet().SetUntitledIdx(-1);
        }
        memo->InfoSet().SetSuggestedName(QString());
        memo->setModified(false);
        CheckForChanges(memo);
        SetChildIcon(windowOf(memo), path);
        return true;
    } catch (const std::exception& e) {
        LogError(context + path + QStringLiteral("\r\nMessage: ") + QString::fromLocal8Bit(e.what()), true,
                 true);
    } catch (...) {
        LogError(context + path + QStringLiteral("\r\nMessage: ") + CurrentExceptionInfo().message, true,
                 true);
    }
    return false;
}

bool TMainForm::SaveMemo(TlvMemo* memo) {
    if (!memo)
        return false;
    const QString path = memo->InfoSet().FileName();
    if (IsUntitled(memo) || !qfFileNames::isFile(path) || memo->isReadOnly() || IsFileInUse(path))
        return SaveMemoAs(memo);
    return WriteMemo(memo, path, QStringLiteral("[Save:] Cannot save to "));
}

void TMainForm::OfferLeftoverBackups() {
    for (const qfCodec::TLeftoverBackup& b : qfCodec::leftoverBackups(MRUFileList)) {
        const QString q = saveText(
            "leftover_backup",
            QStringLiteral("Beim letzten Speichern von \"%s\" wurde das Programm beendet, bevor die Datei "
                           "vollständig geschrieben war. Eine Sicherungskopie des vorherigen Inhalts liegt "
                           "in \"%s\".%n%nJa: die Sicherungskopie zurückspielen%nNein: die Sicherungskopie "
                           "löschen (die Datei bleibt, wie sie ist)%nAbbrechen: beim nächsten Start wieder "
                           "fragen"));
        switch (ShowMessageBox(qfFormat(q, b.file, b.backup), AppName, mb::YESNOCANCEL | mb::ICONWARNING)) {
        case IDYES: {
            QString error;
            if (!qfCodec::restoreBackup(b, &error))
                LogError(QStringLiteral("[Restore:] Cannot restore ") + b.file + QStringLiteral(" from ") +
                             b.backup + QStringLiteral("\r\nMessage: ") + error,
                         true, true);
            break;
        }
        case IDNO:
            qfCodec::discardBackup(b);
            break;
        default:
            break;
        }
    }
}

QString TMainForm::SaveFilterFor(int highlighter, QString* selected) const {
    const QString filter = FileFilterToQt(BuildFileFilter(2));
    if (selected) {
        const QStringList entries = filter.split(QStringLiteral(";;"));
        // The dialog's entry number is the highlighter index + 1, counted from 1: entry 0 (all
        // supported files) for none, then the file types in highlighter order.
        const int i = SynTables::normaliseHighlighter(highlighter);
        *selected = i < entries.size() ? entries[i] : entries.value(0);
    }
    return filter;
}

QString TMainForm::WithDefaultSuffix(const QString& path, const QString& filter, const QString& selected) {
    if (QFileInfo(path).fileName().contains(u'.'))
        return path;
    // Only an entry that names one file type has a suffix to give: neither the first one (every
    // supported type) nor the last (all files).
    const QStringList entries = filter.split(QStringLiteral(";;"));
    const qsizetype i = entries.indexOf(selected);
    if (i <= 0 || i >= entries.size() - 1)
        return path;
    const qsizetype open = selected.lastIndexOf(u'(');
    const QString masks = selected.mid(open + 1).chopped(selected.endsWith(u')') ? 1 : 0);
    for (const QString& m : masks.split(u' ', Qt::SkipEmptyParts)) {
        static const QRegularExpression plain(QStringLiteral("^\\*\\.[^*?\\[\\]./]+$"));
        if (plain.match(m).hasMatch())
            return path + m.mid(1);
    }
    return path;
}

bool TMainForm::SaveMemoAs(TlvMemo* memo) {
    if (!memo)
        return false;
    const QString current = memo->InfoSet().FileName();
    QString selected;
    const QString filter = SaveFilterFor(memo->InfoSet().Highlighter(), &selected);
    // An untitled document brought by an import is proposed under the name the import suggested.
    const QString suggested = QFileInfo(memo->InfoSet().SuggestedName()).fileName();
    const QString name = IsUntitled(memo) && !suggested.isEmpty() ? suggested : current;
    const QString proposal = QFileInfo(name).isAbsolute()
                                 ? name
                                 : (LastSaveDir.isEmpty() ? QDir::homePath() : LastSaveDir) + u'/' + name;
    QString path = TChoosers::instance().SaveFileName(this, QString(), proposal, filter, &selected);
    if (path.isEmpty())
        return false;
    path = WithDefaultSuffix(path, filter, selected);
    path = QFileInfo(path).absoluteFilePath();
    LastSaveDir = QFileInfo(path).absolutePath();
    if (IsFileInUse(path)) {
        ShowMessageBox(
            LangMessage(QStringLiteral("Messages"), QStringLiteral("file_in_use"),
                        QStringLiteral("Die Datei kann nicht gespeichert werden, da sie gerade von "
                                       "einem anderen Programm benutzt wird.")),
            AppName, mb::OK | mb::ICONINFORMATION);
        return false;
    }
    if (!WriteMemo(memo, path, QStringLiteral("[Save As:] Cannot save to ")))
        return false;
    MRUAdd(MRUFileList, path);
    UpdateRecentFileMenus();
    return true;
}

void TMainForm::file_saveExecute() {
    SaveMemo(ActiveSynMemo());
}

void TMainForm::file_saveasExecute() {
    SaveMemoAs(ActiveSynMemo());
}

QList<QMdiSubWindow*> TMainForm::DocumentWindowsBackToFront() const {
    return MDIClient() ? MDIClient()->subWindowList(QMdiArea::StackingOrder) : QList<QMdiSubWindow*>();
}

void TMainForm::file_saveallExecute() {
    // Every open document, back to front as the windows stood when the command started; no window is
    // activated: the documents are saved where they are. All documents come before any project's file
    // list, so a project page saved under a new name (an untitled one) is in the list that is written.
    // Only what the user changed is written: a document he did not touch keeps its file, and an
    // untitled one is offered the Save As dialog only when it holds something.
    QList<QPointer<TDocument>> documents;
    for (TDocument* doc : Documents().Documents())
        documents << doc;
    for (const bool lists : {false, true})
        for (const QPointer<TDocument>& doc : documents) {
            if (!doc || doc->Kind() == TDocumentKind::Console)
                continue;
            try {
                auto* memo = qobject_cast<TlvMemo*>(doc->View());
                auto* project = qobject_cast<TMDIProjectChild*>(doc->View());
                if (memo && !lists) {
                    if (memo->isModified() || (IsUntitled(memo) && MemoTextNotBlank(memo)))
                        SaveMemo(memo);
                } else if (project && lists) {
                    // A project never saved goes through its dialog; a saved one only when its list
                    // changed.
                    if (project->Project().Modified() || project->Project().FileName().isEmpty())
                        SaveProjectAs(project);
                }
            } catch (...) {
                ReportCurrentException(QStringLiteral("Error in \"SaveAll\". Message as follows:"),
                                       doc ? doc->Window() : nullptr, false);
            }
        }
}

// ---- Captions, icons, close query ----------------------------------------------------------------------

void TMainForm::CheckForChanges(TlvMemo* memo) {
    if (!memo || m_closing || QCoreApplication::closingDown() || !memo->parentWidget())
        return;
    try {
        UpdateMemoCaption(memo);
    } catch (...) {
        ReportCurrentException(QStringLiteral("Error in CheckForChanges()."), memo, false);
    }
}

void TMainForm::SetChildIcon(QMdiSubWindow* window, const QString& fileName) {
    if (!window)
        return;
    const TDocumentKind kind = documentKind(window);
    QIcon icon;
    if (kind == TDocumentKind::Project)
        icon = themeIcon({"folder-documents", "folder"}, QStyle::SP_DirIcon);
    else if (kind == TDocumentKind::Picture)
        icon = themeIcon({"image-x-generic"}, QStyle::SP_FileDialogContentsView);
    else if (kind == TDocumentKind::Script)
        icon = themeIcon({"text-x-script", "application-x-executable"}, QStyle::SP_FileIcon);
    else if (kind == TDocumentKind::Browser)
        icon = themeIcon({"text-html", "internet-web-browser"}, QStyle::SP_DriveNetIcon);
    else if (kind == TDocumentKind::Console)
        icon = themeIcon({"utilities-terminal"}, QStyle::SP_ComputerIcon);
    else if (!fileName.isEmpty() && QFileInfo(fileName).isAbsolute() && qfFileNames::isFile(fileName)) {
        // What the desktop shows for the file's type.
        const QMimeType mime = QMimeDatabase().mimeTypeForFile(fileName);
        icon = QIcon::fromTheme(mime.iconName(), QIcon::fromTheme(mime.genericIconName()));
        if (icon.isNull())
            icon = themeIcon({"text-x-generic"}, QStyle::SP_FileIcon);
    } else
        icon = themeIcon({"text-x-generic", "document-new"}, QStyle::SP_FileIcon);
    window->setWindowIcon(icon);
    window->setProperty("LvIconKind",
                        kind == TDocumentKind::None ? QStringLiteral("document") : DocumentKindName(kind));
}

bool TMainForm::DocumentsCloseQuery() {
    // Front to back, as the user sees them; the first Cancel keeps every window open.
    QList<QPointer<QObject>> windows;
    for (QObject* w : Documents().Windows())
        windows.prepend(w);
    for (const QPointer<QObject>& w : windows) {
        if (auto* e = qobject_cast<TMDIEditorChild*>(w.data()))
            if (!e->FormCloseQuery())
                return false;
    }
    return true;
}

// ---- File menu ----------------------------------------------------------------------------------------

void TMainForm::TBXComboNewClick() {
    if (QAction* a = Commands().action("file_new"))
        a->trigger();
}

void TMainForm::TBXComboOpenClick() {
    if (QAction* a = Commands().action("file_open"))
        a->trigger();
}

void TMainForm::TBXComboSaveClick() {
    const bool project = documentKind(ActiveDocumentWindow()) == TDocumentKind::Project;
    if (project && !ActiveSynMemo()) {
        if (QAction* a = Commands().action("file_saveproject"))
            a->trigger();
    } else {
        file_saveExecute();
    }
}

void TMainForm::mm_FilePopup() {
    // The recent-file submenus and the export commands follow their rules like every other action.
    UpdateCommandStates();
}

void TMainForm::ma_ClearHistoryFilesExecute() {
    MRUFileList.clear();
    UpdateRecentFileMenus();
}

void TMainForm::ma_ClearHistoryProjectsExecute() {
    MRUProjectsList.clear();
    UpdateRecentFileMenus();
}

void TMainForm::WindowOrderClick() {
    QAction* back = Commands().action("mm_Options_SendBackNewChilds");
    QAction* restore = Commands().action("mm_Options_RestoreOldChilds");
    SendBackNewChild = back && back->isChecked();
    RestoreLastMDIChild = restore && restore->isChecked();
}

// ---- Pictures -------------------------------------------------------------------------------------------

void TMainForm::import_GFXExecute() {
    const QStringList files =
        TChoosers::instance().OpenFileNames(this, QString(), LastOpenDir, FileFilterToQt(BuildFileFilter(3)));
    for (const QString& path : files) {
        QString reason;
        if (NewPictureChild(path, &reason))
            continue;
        if (AskOpenPictureAsText(path, reason))
            NewEditorChild(path);
    }
}

bool TMainForm::AskOpenPictureAsText(const QString& path, const QString& reason) {
    QString text = u'"' + path + QStringLiteral("\".\r\n") +
                   LangMessage(QStringLiteral("Messages"), QStringLiteral("invalid_GFX"),
                               QStringLiteral("Die Datei ist keine gültige Grafikdatei %n oder das "
                                              "Dateiformat wird nicht unterstützt.\r\nWollen Sie die "
                                              "Datei stattdessen als Textdatei öffnen?"));
    if (!reason.isEmpty())
        text += QStringLiteral("\r\n\r\n") + reason;
    return ShowMessageBox(text, AppName, mb::YESNO | mb::ICONERROR) == IDYES;
}

TMDIPictureChild* TMainForm::GfxPopupTarget() const {
    QMenu* popup = Commands().menu("GfxPopup");
    if (!popup)
        return nullptr;
    auto* owner = qobject_cast<QWidget*>(popup->property("LvPopupOwner").value<QObject*>());
    for (QWidget* w = owner; w; w = w->parentWidget())
        if (auto* p = qobject_cast<TMDIPictureChild*>(w))
            return p;
    return nullptr;
}

void TMainForm::SetGfxMode(int mode) {
    if (TMDIPictureChild* p = GfxPopupTarget())
        p->SetDisplayMode(mode);
}

void TMainForm::GfxPopupPopup() {
    TMDIPictureChild* p = GfxPopupTarget();
    if (!p)
        return;
    static const struct {
        int mode;
        const char* item;
    } items[] = {
        {0, "TBXGfxNorm"}, {1, "TBXGfxCenter"}, {3, "TBXGfxOpt"}, {4, "TBXGfxPattern"}, {7, "TBXGfxStretch"}};
    bool known = false;
    for (const auto& i : items)
        known = known || i.mode == p->DisplayMode();
    if (!known)
        p->SetDisplayMode(1);
    for (const auto& i : items)
        if (i.mode == p->DisplayMode())
            if (QAction* a = Commands().action(i.item))
                a->setChecked(true);
}

// ---- Wiring -----------------------------------------------------------------------------------------------

void TMainForm::ConnectSavingActions() {
    const TMainFormCommands& c = Commands();
    c.connect("file_save", this, &TMainForm::file_saveExecute);
    c.connect("file_saveas", this, &TMainForm::file_saveasExecute);
    c.connect("file_saveall", this, &TMainForm::file_saveallExecute);
    c.connect("TBXComboNew", this, &TMainForm::TBXComboNewClick);
    c.connect("TBXComboOpen", this, &TMainForm::TBXComboOpenClick);
    c.connect("TBXComboSave", this, &TMainForm::TBXComboSaveClick);
    c.connectPopup("mm_File", this, &TMainForm::mm_FilePopup);
    c.connect("ma_ClearHistoryFiles", this, &TMainForm::ma_ClearHistoryFilesExecute);
    c.connect("ma_ClearHistoryProjects", this, &TMainForm::ma_ClearHistoryProjectsExecute);
    c.connect("mm_Options_SendBackNewChilds", this, &TMainForm::WindowOrderClick);
    c.connect("mm_Options_RestoreOldChilds", this, &TMainForm::WindowOrderClick);
    c.connect("import_GFX", this, &TMainForm::import_GFXExecute);
    c.connect("TBXGfxNorm", this, [this] { SetGfxMode(0); });
    c.connect("TBXGfxCenter", this, [this] { SetGfxMode(1); });
    c.connect("TBXGfxOpt", this, [this] { SetGfxMode(3); });
    c.connect("TBXGfxPattern", this, [this] { SetGfxMode(4); });
    c.connect("TBXGfxStretch", this, [this] { SetGfxMode(7); });
    c.connectPopup("GfxPopup", this, &TMainForm::GfxPopupPopup);
}
