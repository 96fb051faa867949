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
#include "platform/syn/SynHighlighterTable.h"
#include "platform/syn/ui/SynHighlighters.h"
#include "qfUnits/qfFormat.h"
#include "qfUnits/qfSomeFunctions.h"
#include "qfUnits/uUtilsLV.h"
#include "platform/syn/ui/lvMemo.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QIcon>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMimeDatabase>
#include <QStyle>

namespace {

QString documentKind(const QMdiSubWindow* w) {
    if (!w)
        return {};
    if (const auto* e = qobject_cast<const TMDIEditorChild*>(w))
        return e->DocumentKind();
    if (qobject_cast<const TMDIPictureChild*>(w))
        return QStringLiteral("picture");
    if (qobject_cast<const TMDIBrowserChild*>(w))
        return QStringLiteral("browser");
    const QWidget* c = w->widget();
    return c ? c->property("DocumentKind").toString() : QString();
}

// The document window a memo lives in (also for a memo on a project page).
QMdiSubWindow* windowOf(QWidget* memo) {
    for (QWidget* w = memo; w; w = w->parentWidget())
        if (auto* sub = qobject_cast<QMdiSubWindow*>(w))
            return sub;
    return nullptr;
}

QIcon themeIcon(std::initializer_list<const char*> names, QStyle::StandardPixmap fallback) {
    for (const char* n : names) {
        const QIcon icon = QIcon::fromTheme(QString::fromLatin1(n));
        if (!icon.isNull())
            return icon;
    }
    return QApplication::style()->standardIcon(fallback);
}

void enableAction(const TMainForm* f, const char* name, bool on) {
    if (QAction* a = f->Commands().action(name))
        a->setEnabled(on);
}

} // namespace

// Plain text of the document as Save writes it; a test replaces it to make a write fail.
std::function<bool(TlvMemo*, const QString&, QString*)> TMainForm::DocumentWriter =
    [](TlvMemo* memo, const QString& path, QString* error) { return memo->saveToFile(path, error); };

// ---- Writing ------------------------------------------------------------------------------------------

bool TMainForm::IsUntitled(const TlvMemo* memo) {
    // Decided by the number, never by the disk: a file "Unbenannt1" in the current folder is not
    // this document.
    return memo &&
           (memo->InfoSet().UntitledIdx() >= 0 || !QFileInfo(memo->InfoSet().FileName()).isAbsolute());
}

bool TMainForm::WriteMemo(TlvMemo* memo, const QString& path, const QString& context) {
    if (!memo)
        return false;
    try {
        if (!memo->canSaveLossless()) {
            const QString q = qfFormat(
                LangMessage(QStringLiteral("Messages"), QStringLiteral("confirm_lossy_save"),
                            QStringLiteral("Das Dokument \"%s\" enthält Zeichen, die im Zeichensatz "
                                           "Windows-1252 nicht gespeichert werden können.%nSie werden "
                                           "beim Speichern durch \"?\" ersetzt. Trotzdem speichern ?")),
                QFileInfo(path).fileName());
            if (ShowMessageBox(q, AppName, mb::YESNO | mb::ICONWARNING | mb::DEFBUTTON2) != IDYES)
                return false;
        }
        QString error;
        if (!DocumentWriter || !DocumentWriter(memo, path, &error)) {
            LogError(context + path + QStringLiteral("\r\nMessage: ") + error, true, true);
            return false;
        }
        if (DMLorvin) {
            DMLorvin->NameMemo(memo, path, true);
            DMLorvin->ReleaseUntitledNumber(memo);
        } else {
            memo->InfoSet().SetFileName(path);
            memo->InfoSet().SetUntitledIdx(-1);
        }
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
    if (IsUntitled(memo) || !QFileInfo(path).isFile() || memo->isReadOnly() || IsFileInUse(path))
        return SaveMemoAs(memo);
    return WriteMemo(memo, path, QStringLiteral("[Save:] Cannot save to "));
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

bool TMainForm::SaveMemoAs(TlvMemo* memo) {
    if (!memo)
        return false;
    const QString current = memo->InfoSet().FileName();
    QString selected;
    const QString filter = SaveFilterFor(memo->InfoSet().Highlighter(), &selected);
    const QString proposal = QFileInfo(current).isAbsolute()
                                 ? current
                                 : (LastSaveDir.isEmpty() ? QDir::homePath() : LastSaveDir) + u'/' + current;
    QString path = TChoosers::instance().SaveFileName(this, QString(), proposal, filter, &selected);
    if (path.isEmpty())
        return false;
    // The dialog's default extension.
    if (!QFileInfo(path).fileName().contains(u'.'))
        path += QStringLiteral(".txt");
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

void TMainForm::file_saveallExecute() {
    QList<QPointer<QMdiSubWindow>> windows;
    for (QMdiSubWindow* w : DocumentWindows())
        windows << w;
    for (auto it = windows.rbegin(); it != windows.rend(); ++it) {
        QMdiSubWindow* w = *it;
        if (!w)
            continue;
        try {
            const QString kind = documentKind(w);
            if (kind == QLatin1String("project")) {
                MDIClient()->setActiveSubWindow(w);
                if (MainFormHooks().SaveProjectWindow)
                    MainFormHooks().SaveProjectWindow(w);
            } else if (auto* e = qobject_cast<TMDIEditorChild*>(w); e && kind != QLatin1String("console")) {
                MDIClient()->setActiveSubWindow(w);
                if (TlvMemo* memo = e->getEditor()) {
                    SetActiveSynMemo(memo, true);
                    file_saveExecute();
                }
            }
        } catch (...) {
            ReportCurrentException(QStringLiteral("Error in \"SaveAll\". Message as follows:"), w, false);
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
    const QString kind = documentKind(window);
    QIcon icon;
    if (kind == QLatin1String("project"))
        icon = themeIcon({"folder-documents", "folder"}, QStyle::SP_DirIcon);
    else if (kind == QLatin1String("picture"))
        icon = themeIcon({"image-x-generic"}, QStyle::SP_FileDialogContentsView);
    else if (kind == QLatin1String("script"))
        icon = themeIcon({"text-x-script", "application-x-executable"}, QStyle::SP_FileIcon);
    else if (kind == QLatin1String("browser"))
        icon = themeIcon({"text-html", "internet-web-browser"}, QStyle::SP_DriveNetIcon);
    else if (kind == QLatin1String("console"))
        icon = themeIcon({"utilities-terminal"}, QStyle::SP_ComputerIcon);
    else if (!fileName.isEmpty() && QFileInfo(fileName).isAbsolute() && QFileInfo(fileName).isFile()) {
        // What the desktop shows for the file's type.
        const QMimeType mime = QMimeDatabase().mimeTypeForFile(fileName);
        icon = QIcon::fromTheme(mime.iconName(), QIcon::fromTheme(mime.genericIconName()));
        if (icon.isNull())
            icon = themeIcon({"text-x-generic"}, QStyle::SP_FileIcon);
    } else
        icon = themeIcon({"text-x-generic", "document-new"}, QStyle::SP_FileIcon);
    window->setWindowIcon(icon);
    window->setProperty("LvIconKind", kind.isEmpty() ? QStringLiteral("document") : kind);
}

bool TMainForm::DocumentsCloseQuery() {
    // Front to back, as the user sees them; the first Cancel keeps every window open.
    QList<QPointer<QMdiSubWindow>> windows;
    for (QMdiSubWindow* w : MDIClient()->subWindowList(QMdiArea::StackingOrder))
        windows.prepend(w);
    for (const QPointer<QMdiSubWindow>& w : windows) {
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
    const bool project = documentKind(ActiveDocumentWindow()) == QLatin1String("project");
    if (project && !ActiveSynMemo()) {
        if (QAction* a = Commands().action("file_saveproject"))
            a->trigger();
    } else {
        file_saveExecute();
    }
}

void TMainForm::mm_FilePopup() {
    if (QMenu* m = Commands().menu("mm_File_RecentFiles"))
        m->menuAction()->setEnabled(!MRUFileList.isEmpty());
    if (QMenu* m = Commands().menu("mm_File_RecentProjects"))
        m->menuAction()->setEnabled(!MRUProjectsList.isEmpty());
    const bool children = !DocumentWindows().isEmpty();
    TlvMemo* memo = ActiveSynMemo();
    const bool hasText = children && memo && !memo->text().trimmed().isEmpty();
    const bool isPicture = children && qobject_cast<TMDIPictureChild*>(ActiveDocumentWindow());
    const bool highlighted = hasText && SynHighlighterBindingOf(memo);
    for (const char* n : {"export_rtf", "export_rtf_clpbrd", "export_html", "export_html_clpbrd",
                          "export_TeX", "export_TeX_clpbrd"})
        enableAction(this, n, highlighted);
    for (const char* n : {"export_base64", "export_base64_clpbrd", "export_UUE", "export_UUE_clpbrd",
                          "export_LVA", "export_LVA_clpbrd", "export_pdf"})
        enableAction(this, n, hasText);
    enableAction(this, "export_GFX", isPicture);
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
        if (NewPictureChild(path))
            continue;
        const QString text =
            u'"' + path + QStringLiteral("\".\r\n") +
            LangMessage(QStringLiteral("Messages"), QStringLiteral("invalid_GFX"),
                        QStringLiteral("Die Datei ist keine gültige Graphic Datei %n oder das "
                                       "Dateiformat wird nicht unterstützt.\r\nWollen Sie die "
                                       "Datei stattdessen als Textdatei öffnen ?"));
        if (ShowMessageBox(text, AppName, mb::YESNO | mb::ICONERROR) == IDYES)
            NewEditorChild(path);
    }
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
    MainFormHooks().DocumentsCloseQuery = [] { return !MainForm || MainForm->DocumentsCloseQuery(); };
    ConnectHighlightActions();
}
