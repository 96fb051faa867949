// Opening documents: the one operation every way of opening a file ends in, the search for a file
// that is already open, the dialog filters, the open/reload/new commands, new from clipboard and the
// recent-file lists.
#include "mainwindow/AppGlobals.h"
#include "mainwindow/ErrorLog.h"
#include "mainwindow/Messages.h"
#include "mainwindow/ui/MainFormDocuments.h"
#include "mainwindow/ui/MessageBoxUi.h"
#include "mainwindow/ui/mdiEditorChild.h"
#include "mainwindow/ui/mdiPictureChild.h"
#include "mainwindow/ui/mdiProjectChild.h"
#include "platform/syn/DocumentList.h"
#include "platform/syn/ui/lvMemo.h"
#include "qfUnits/qfBusyCursor.h"
#include "qfUnits/qfCodec.h"
#include "qfUnits/qfFileNames.h"
#include "qfUnits/qfSomeFunctions.h"
#include "qfUnits/uUtilsLV.h"
#include "tools/ScriptingService.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QFileInfo>
#include <QImage>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMimeData>
#include <QSignalBlocker>
#include <QUrl>

namespace {

void showFileNotFound(const QString& path) {
    ShowMessageBox(DocumentMessage(QStringLiteral("file_not_found"),
                                   QStringLiteral("Konnte Datei \"%s\" nicht finden."), path, false),
                   AppName, mb::OK | mb::ICONINFORMATION);
}

} // namespace

bool TMainForm::OpenAnyFile(const QString& fileName) {
    const QString path = GetLongFileName(fileName);
    if (!qfFileNames::isFile(path)) {
        showFileNotFound(path);
        return false;
    }
    try {
        TBusyCursorGuard busy;
        const TDocumentKind kind = DocumentKindForPath(path);
        if (kind == TDocumentKind::Script)
            if (auto scripts = Host().Services().Get<IScriptWindows>())
                return scripts->OpenScript(path);
        if (kind == TDocumentKind::Project)
            return OpenProject(path) != nullptr;
        if (kind == TDocumentKind::Picture) {
            QString reason;
            if (NewPictureChild(path, &reason))
                return true;
            // A picture is not opened as text behind the user's back: the reader's reason is shown,
            // and the text view only on request.
            if (!AskOpenPictureAsText(path, reason))
                return false;
        }
        return NewEditorChild(path) != nullptr;
    } catch (...) {
        AddSortedUnique(PendingPaths, path);
        ReportCurrentException(QStringLiteral("Error in OpenAnyFile()\r\n   -> File: ") + path,
                               QApplication::focusWidget(), true);
        return false;
    }
}

TMainForm::TFoundFile TMainForm::FindOpenFile(const QString& path) const {
    TFoundFile result;
    if (!qfFileNames::isFile(path))
        return result;
    // Text documents of editor and script windows and every page of a project, not only the one on
    // top; an untitled document's name is no path and never names a file on disk.
    for (TDocument* doc : Documents().Documents()) {
        auto* memo = qobject_cast<TlvMemo*>(doc->View());
        if (!memo || doc->UntitledIdx() >= 0 || doc->FileName().isEmpty())
            continue;
        if (doc->Kind() != TDocumentKind::Editor && doc->Kind() != TDocumentKind::Script &&
            doc->Kind() != TDocumentKind::Project)
            continue;
        if (!IsSameFile(doc->FileName(), path))
            continue;
        result.found = true;
        result.window = qobject_cast<QMdiSubWindow*>(doc->Window());
        if (auto* project = qobject_cast<TMDIProjectChild*>(doc->Window()))
            result.pageIndex = project->TabOf(memo);
        return result;
    }
    return result;
}

QString TMainForm::BuildFileFilter(int kind) const {
    return BuildFileFilterText(kind);
}

void TMainForm::FillFilterBox() {
    try {
        auto* box = findChild<QComboBox*>(QStringLiteral("FileFilterBox"));
        if (!box)
            return;
        const int previous = box->currentIndex();
        const QStringList fields = BuildFileFilter(1).split(u'|');
        QStringList descriptions;
        for (qsizetype i = 0; i < fields.size(); i += 2)
            descriptions << fields[i];
        {
            const QSignalBlocker block(box);
            box->clear();
            box->addItems(descriptions);
        }
        box->setCurrentIndex(previous >= 0 && previous < box->count() ? previous : 0);
        box->setToolTip(box->currentText());
    } catch (...) {
        ReportCurrentException(QStringLiteral("Error in \"FillFilterBox( )\"."), nullptr, false);
    }
}

// ---- Recent-file lists ------------------------------------------------------------------------------

void TMainForm::UpdateRecentFileMenus() {
    auto fill = [this](const char* group, QStringList& list, void (TMainForm::*click)(const QString&)) {
        MRUNormalise(list);
        Commands().clearGroup(group);
        int n = 0;
        for (const QString& p : list) {
            ++n;
            // Paths may hold "&"; doubled, they stay text instead of becoming a mnemonic.
            QString shown = qfFileNames::displayName(p);
            shown.replace(u'&', QStringLiteral("&&"));
            auto* item = new QAction(QStringLiteral("&%1 ").arg(n) + shown, this);
            item->setObjectName(QStringLiteral("MRU%1").arg(n));
            item->setToolTip(qfFileNames::displayName(p));
            connect(item, &QAction::triggered, this, [this, p, click] { (this->*click)(p); });
            Commands().addToGroup(group, item);
        }
    };
    fill("MRUFileList", MRUFileList, &TMainForm::MRUFileListClick);
    fill("MRUProjectsList", MRUProjectsList, &TMainForm::MRUProjectsListClick);
    // The submenus are on while their lists hold entries: the rules are evaluated when that changes.
    if (m_enableContext.recentFiles == MRUFileList.isEmpty() ||
        m_enableContext.recentProjects == MRUProjectsList.isEmpty())
        UpdateCommandStates();
}

void TMainForm::MRUFileListClick(const QString& path) {
    if (qfFileNames::isFile(path)) {
        OpenAnyFile(path);
        return;
    }
    showFileNotFound(path);
    MRUFileList.removeAll(path);
    UpdateRecentFileMenus();
}

void TMainForm::MRUProjectsListClick(const QString& path) {
    if (qfFileNames::isFile(path)) {
        OpenProject(path);
        return;
    }
    ShowMessageBox(DocumentMessage(QStringLiteral("project_not_found"),
                                   QStringLiteral("Konnte Projekt \"%s\" nicht finden."), path, false),
                   AppName, mb::OK | mb::ICONINFORMATION);
    MRUProjectsList.removeAll(path);
    UpdateRecentFileMenus();
}

namespace {

// Opens every listed file, oldest first, so the newest ends on top; missing ones leave the list.
void openAll(TMainForm* form, QStringList& list) {
    const QStringList copy = list;
    for (auto it = copy.rbegin(); it != copy.rend(); ++it) {
        if (qfFileNames::isFile(*it)) {
            form->OpenAnyFile(*it);
        } else {
            showFileNotFound(*it);
            list.removeAll(*it);
        }
    }
    form->UpdateRecentFileMenus();
}

} // namespace

void TMainForm::ma_OpenAllFilesExecute() {
    openAll(this, MRUFileList);
}

void TMainForm::ma_OpenAllProjectsExecute() {
    openAll(this, MRUProjectsList);
}

// ---- Commands -------------------------------------------------------------------------------------

void TMainForm::file_openExecute() {
    // The dialog starts in the folder it was last left in ([Additional] LastOpenDir).
    const QStringList files = TChoosers::instance().OpenFileNames(
        this, LangText(QStringLiteral("Misc"), QStringLiteral("OpenDialog"), QStringLiteral("Öffnen")),
        LastOpenDir, FileFilterToQt(BuildFileFilter(1)));
    if (!files.isEmpty())
        LastOpenDir = QFileInfo(files.last()).absolutePath();
    for (const QString& f : files)
        OpenAnyFile(f);
}

void TMainForm::file_newExecute() {
    NewEditorChild(QString());
}

void TMainForm::file_reloadExecute() {
    TlvMemo* memo = ActiveSynMemo();
    if (!memo)
        return;
    const QString path = memo->InfoSet().FileName();
    const QString name = QFileInfo(path).fileName();
    // An untitled document's name is no path, whatever the current folder holds.
    const bool exists =
        memo->InfoSet().UntitledIdx() < 0 && QFileInfo(path).isAbsolute() && qfFileNames::isFile(path);
    if (!exists) {
        // The file is gone: its text now lives only in the editor, so emptying it is asked for also
        // when it holds no unsaved changes.
        if (memo->isModified() || memo->SendScintilla(QsciScintillaBase::SCI_GETLENGTH) > 0) {
            const QString q = DocumentMessage(
                QStringLiteral("reload_unsaved"),
                QStringLiteral("Die Datei \"%s\" wurde nicht gespeichert.%nDer Inhalt des Dokumentes wird in "
                               "diesem Fall gelöscht.%nWollen Sie die Änderungen verwerfen und fortfahren ?"),
                name, true);
            if (ShowMessageBox(q, AppName, mb::YESNO | mb::ICONQUESTION) != IDYES)
                return;
        }
        // One undo step: what was there can still be brought back.
        memo->setText(QString());
        memo->setModified(false);
        return;
    }
    if (memo->isModified()) {
        const QString q = DocumentMessage(
            QStringLiteral("reload_modified"),
            QStringLiteral(
                "Die Datei \"%s\" wurde geändert.%nWollen Sie die Änderungen verwerfen und fortfahren ?"),
            name, true);
        if (ShowMessageBox(q, AppName, mb::YESNO | mb::ICONQUESTION) != IDYES)
            return;
    }
    QString error;
    if (!memo->loadFromFile(path, &error)) {
        // The text stays as it was, and so does its modified state: it is not the file's text.
        ShowMessageBox(DocumentMessage(QStringLiteral("file_not_read"),
                                       QStringLiteral("Die Datei \"%s\" konnte nicht gelesen werden."), path,
                                       true) +
                           QStringLiteral("\r\n") + error,
                       AppName, mb::OK | mb::ICONERROR);
        return;
    }
    memo->setModified(false);
}

void TMainForm::ed_PasteClpBrdExecute() {
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    if (!data)
        return;
    if (data->hasText()) {
        // The clipboard's text is the new document's content, not an undoable paste into it.
        if (TMDISingleChild* child = NewUntitledEditor()) {
            child->lvMemo()->loadText(data->text());
            CheckForChanges(child->lvMemo());
        }
        return;
    }
    if (data->hasImage()) {
        QPointer<TMDIPictureChild> child = NewEmptyPictureChild();
        try {
            child->setWindowTitle(QStringLiteral("GFX: Clipboard Content"));
            const QImage image = qvariant_cast<QImage>(data->imageData());
            if (image.isNull())
                throw std::runtime_error("clipboard picture unreadable");
            child->SetPicture(image);
        } catch (...) {
            if (child)
                child->close();
        }
        return;
    }
    QString name;
    if (data->hasFormat(QStringLiteral("FileName")))
        name = qfCodec::decode(data->data(QStringLiteral("FileName"))).section(QChar(0), 0, 0);
    if (name.isEmpty())
        for (const QUrl& u : data->urls())
            if (u.isLocalFile()) {
                name = u.toLocalFile();
                break;
            }
    if (!name.isEmpty() && qfFileNames::isFile(name))
        OpenAnyFile(GetLongFileName(name));
}
