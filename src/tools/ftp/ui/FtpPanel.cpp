/*
 * Puts a remote file browser into the task panel and binds it to an FTP client. Commands start
 * work on the client and return; the results come back as client signals, which refill the list
 * and tree, move the progress bar and recompute which actions show. A listing is also what
 * continues a folder download, through the target path kept between the two steps. The flags for a
 * running download, a stopped transfer and a refused certificate link a command to the signals
 * that follow it, so they are set before the client is called.
 */
#include "tools/ftp/ui/FtpPanel.h"

#include "platform/commands/ui/CommandHost.h"
#include "platform/syn/ui/lvMemo.h"
#include "qfUnits/AppGlobals.h"
#include "qfUnits/ErrorLog.h"
#include "qfUnits/Messages.h"
#include "qfUnits/qfFormat.h"
#include "qfUnits/qfOptions.h"
#include "qfUnits/qfSomeFunctions.h"
#include "qfUnits/ui/qfChoosers.h"
#include "qfUnits/ui/qfLanguageClients.h"
#include "qfUnits/ui/qfProgressBar.h"
#include "tools/ftp/ui/FtpDialog.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QLocale>
#include <QMenu>
#include <QPlainTextEdit>
#include <QSaveFile>
#include <QSplitter>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <climits>
#include <utility>

namespace {

const QString kMessages = QStringLiteral("Messages");
// Holds a QStringList with one entry per level below the root, so the root item carries an empty
// list.
constexpr int kPathRole = Qt::UserRole;      // tree: the folder's path
constexpr int kIsDirRole = Qt::UserRole + 1; // list: a folder (or "..")
constexpr int kNameRole = Qt::UserRole + 2;  // list and tree: the name itself (the text shows it visibly)

// Returns the raw name that the server understands, not the displayed one. Rows without kNameRole,
// such as "..", fall back to their text. Names sent to the client or compared with listing data
// should come from here, because FtpListing::Visible may have changed the text.
QString nameOf(const QTreeWidgetItem* item) {
    const QVariant v = item->data(0, kNameRole);
    return v.isValid() ? v.toString() : item->text(0);
}

QString panelText(const char* key, const char* german) {
    return LangText(QStringLiteral("FtpPanel"), QString::fromLatin1(key), QString::fromUtf8(german));
}

// A negative size gives an empty cell instead of a number. Other values get the locale's digit
// grouping, so 1234567 reads 1.234.567 under a German locale.
QString sizeText(qint64 size) {
    return size < 0 ? QString() : QLocale().toString(size);
}

} // namespace

// The window owns the panel and the panel owns the client, so both end with the window. build()
// has to run first, because the lambdas connected below use the widgets without checking them for
// null.
TFtpPanel::TFtpPanel(LorvinCommands::TCommandHost& host, QWidget* page)
    : QObject(host.Window()), m_host(host), m_client(new FtpClient(this)) {
    build(page);

    FtpClient* c = m_client;
    connect(c, &FtpClient::LogLine, this,
            [this](const QString& line) { MFtpMessenger->appendPlainText(line); });
    connect(c, &FtpClient::LoggedIn, this, [this](bool encrypted) {
        // Tests m_dialog directly instead of calling Dialog(), so a log-in does not create a
        // dialog merely to show the link state.
        if (m_dialog)
            m_dialog->SetLink(encrypted ? TFtpDialog::TLink::Encrypted : TFtpDialog::TLink::Plain);
        if (QTreeWidgetItem* root = MFtpTreeView->topLevelItem(0))
            root->setText(0, m_host_name);
        m_host.UpdateCommands();
        UpdateActions();
    });
    connect(c, &FtpClient::Listing, this, &TFtpPanel::onListing);
    // The list is disabled while the client works, so a click cannot ask for another folder in the
    // middle of an operation; Ready enables it again.
    connect(c, &FtpClient::Busy, this, [this] {
        MFtpListView->setEnabled(false);
        UpdateActions();
    });
    connect(c, &FtpClient::Ready, this, [this] {
        showBar(false);
        m_downloading = false;
        MFtpListView->setEnabled(true);
        UpdateActions();
    });
    connect(c, &FtpClient::Error, this, [this](const QString&) {
        showBar(false);
        m_downloading = false;
        UpdateActions();
    });
    // The bar counts in int, so large totals are divided by a power of 1024 until they fit. 5 GiB
    // is 5368709120, above INT_MAX, so the scale becomes 1024 and the maximum 5242880. Restarting
    // at 1 keeps the scale of a previous large file from coarsening a small one.
    connect(c, &FtpClient::TransferSize, this, [this](qint64 total) {
        m_scale = 1;
        while (total / m_scale > INT_MAX)
            m_scale *= 1024;
        QuenfordFTPBar->SetMax(int(total / m_scale));
    });
    connect(c, &FtpClient::TransferProgress, this, [this](qint64 done) {
        showBar(true);
        // Uses the divisor chosen in TransferSize, so position and maximum share one unit. With a
        // scale of 1024, 1 GiB done gives position 1048576.
        QuenfordFTPBar->SetPosition(int(done / m_scale));
    });
    // Remembered until the next download starts; onFileReceived reads it so that a stopped file is
    // not opened in the editor.
    connect(c, &FtpClient::TransferStopped, this, [this] { m_transferStopped = true; });
    connect(c, &FtpClient::FileReceived, this, &TFtpPanel::onFileReceived);
    connect(c, &FtpClient::FileStored, this, &TFtpPanel::onFileStored);
    // Something on the server changed, for instance through a delete, so the current folder is
    // listed again.
    connect(c, &FtpClient::Changed, this, [this] {
        if (m_client->IsConnected())
            m_client->Refresh(false);
    });
    connect(c, &FtpClient::NeedOverwrite, this, &TFtpPanel::onNeedOverwrite);
    connect(c, &FtpClient::UntrustedCertificate, this, &TFtpPanel::onUntrustedCertificate);
    connect(c, &FtpClient::Quit, this, &TFtpPanel::onQuit);
    // A log-in that ended without a connection leaves nothing that looks connected, and says why.
    connect(c, &FtpClient::ConnectFailed, this, [this](const QString& message) {
        MFtpTreeView->clear();
        MFtpListView->clear();
        UpdateActions();
        // Reads and resets the flag in one step. After the user has refused the certificate the
        // reason is already known, so the message box is left out once, and a later failure is
        // reported again.
        if (std::exchange(m_certificateRefused, false))
            return;
        ShowMessageBox(message, AppName, mb::OK | mb::ICONWARNING);
    });
    UpdateActions();
}

TFtpPanel::~TFtpPanel() = default;

// Creates the views without a parent and then gives them one: the splitter of the page if it is
// found, otherwise the main window. Connections come last and do not depend on which of the two
// happened.
void TFtpPanel::build(QWidget* page) {
    MFtpTreeView = new QTreeWidget;
    MFtpTreeView->setObjectName(QStringLiteral("MFtpTreeView"));
    MFtpTreeView->setHeaderHidden(true);
    MFtpTreeView->setRootIsDecorated(false);
    MFtpTreeView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    MFtpTreeView->setMinimumHeight(40);

    MFtpListView = new QTreeWidget;
    MFtpListView->setObjectName(QStringLiteral("MFtpListView"));
    MFtpListView->setRootIsDecorated(false);
    MFtpListView->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // Run once now and kept as the language callback, so the column titles are built in one place.
    const auto headers = [this] {
        MFtpListView->setHeaderLabels({panelText("colName", "Name"), panelText("colSize", "Größe"),
                                       panelText("colModified", "Geändert")});
    };
    headers();
    RegisterLanguageClient(MFtpListView, headers);       // they follow a language switch
    MFtpListView->header()->setSectionsClickable(false); // the list stays sorted by name
    MFtpListView->setMinimumHeight(40);

    MFtpMessenger = new QPlainTextEdit;
    MFtpMessenger->setObjectName(QStringLiteral("MFtpMessenger"));
    MFtpMessenger->setReadOnly(true);
    // Past 5000 lines the oldest ones are dropped, which bounds the memory used by a long
    // session's log.
    MFtpMessenger->setMaximumBlockCount(5000);
    MFtpMessenger->setLineWrapMode(QPlainTextEdit::NoWrap);
    MFtpMessenger->setMinimumHeight(40);

    QuenfordFTPBar = new TqfProgressBar;
    QuenfordFTPBar->setObjectName(QStringLiteral("QuenfordFTPBar"));
    QuenfordFTPBar->SetPercentage(true);
    QuenfordFTPBar->SetPosTextSuffix(QStringLiteral(" %"));
    QuenfordFTPBar->setFixedHeight(18);
    QuenfordFTPBar->hide();

    // The main window made the page with stand-ins of the same names.
    auto* splitter = page ? page->findChild<QSplitter*>(QStringLiteral("Sheet_FTP")) : nullptr;
    if (splitter) {
        const QList<QWidget*> views{MFtpTreeView, MFtpListView, MFtpMessenger};
        for (QWidget* view : views) {
            for (int i = 0; i < splitter->count(); ++i) {
                // Widgets are matched by object name, so the names set above must equal those in
                // the page. Replacing keeps the position and the number of splitter children, so
                // the index stays valid.
                if (splitter->widget(i)->objectName() == view->objectName()) {
                    // replaceWidget hands the old widget back to the caller, who has to delete it.
                    QWidget* old = splitter->replaceWidget(i, view);
                    if (old)
                        old->deleteLater();
                    break;
                }
            }
        }
        // The progress bar goes below the splitter and the tool bar above it. With another kind of
        // layout the progress bar merely gets a parent, and no tool bar is made.
        if (auto* layout = qobject_cast<QVBoxLayout*>(splitter->parentWidget()->layout())) {
            layout->addWidget(QuenfordFTPBar);
            // The page's own bar: connecting and aborting are reachable without the pop-up menu.
            auto* bar = new QToolBar(splitter->parentWidget());
            bar->setObjectName(QStringLiteral("TBFtpPage"));
            bar->setIconSize(QSize(16, 16));
            bar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
            for (QAction* a : {m_host.Action("ftp_connect"), m_host.Action("ftp_disconnect"),
                               m_host.Action("ftp_refresh"), m_host.Action("ftp_abortFileTransfer")})
                if (a)
                    bar->addAction(a);
            layout->insertWidget(0, bar);
        } else {
            QuenfordFTPBar->setParent(splitter->parentWidget());
        }
    } else {
        // No page to live on (a window without the task panel): the views still exist for the client.
        for (QWidget* w : {static_cast<QWidget*>(MFtpTreeView), static_cast<QWidget*>(MFtpListView),
                           static_cast<QWidget*>(MFtpMessenger), static_cast<QWidget*>(QuenfordFTPBar)})
            w->setParent(m_host.Window());
        MFtpTreeView->hide();
        MFtpListView->hide();
        MFtpMessenger->hide();
    }

    for (QWidget* w : {static_cast<QWidget*>(MFtpTreeView), static_cast<QWidget*>(MFtpListView),
                       static_cast<QWidget*>(MFtpMessenger)}) {
        w->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(w, &QWidget::customContextMenuRequested, this,
                [this, w](const QPoint& pos) { popup(w, pos); });
    }
    connect(MFtpListView, &QTreeWidget::itemClicked, this, [this] { MFtpListViewClick(); });
    // The selection decides whether the open action shows, and the command facts read it too, so
    // each change recomputes the state.
    connect(MFtpListView, &QTreeWidget::itemSelectionChanged, this, [this] { UpdateActions(); });
    connect(MFtpTreeView, &QTreeWidget::itemClicked, this,
            [this](QTreeWidgetItem* item) { treeClick(item); });
    // Covers both new log lines and clearing, so a command that depends on the log having text
    // follows it.
    connect(MFtpMessenger, &QPlainTextEdit::textChanged, this, [this] { UpdateActions(); });
}

// Kept between connections so that the entered fields survive. The QPointer turns null if the
// window deletes the dialog, and the next call then makes a new one.
TFtpDialog& TFtpPanel::Dialog() {
    if (!m_dialog)
        m_dialog = new TFtpDialog(m_host.Window());
    return *m_dialog;
}

void TFtpPanel::popup(QWidget* from, const QPoint& pos) {
    if (QMenu* menu = m_host.Menu("TBFtpPopup")) {
        // Brings the actions up to date before the menu is shown, so its entries match the present
        // selection and connection.
        UpdateActions();
        menu->popup(from->mapToGlobal(pos));
    }
}

// Showing resets the position only when the bar was hidden, so repeated progress signals do not
// make it jump back to zero. Hiding may be repeated freely.
void TFtpPanel::showBar(bool on) {
    if (on && !QuenfordFTPBar->isVisible()) {
        QuenfordFTPBar->SetPosition(0);
        QuenfordFTPBar->show();
    } else if (!on) {
        QuenfordFTPBar->hide();
    }
}

QStringList TFtpPanel::SelectedFiles() const {
    QStringList out;
    for (QTreeWidgetItem* item : MFtpListView->selectedItems())
        if (!item->data(0, kIsDirRole).toBool())
            out << nameOf(item);
    return out;
}

QStringList TFtpPanel::SelectedFolders() const {
    QStringList out;
    for (QTreeWidgetItem* item : MFtpListView->selectedItems())
        if (item->data(0, kIsDirRole).toBool())
            out << nameOf(item);
    return out;
}

// Sets the visibility of the buttons directly and leaves enabling to UpdateCommands, which comes
// last. Connect and disconnect are shown in turn, so one of them is visible at a time. It can be
// called at any moment after build(), since it derives everything from the client, the selection
// and m_downloading.
void TFtpPanel::UpdateActions() {
    const bool connected = m_client->IsConnected();
    const bool files = !SelectedFiles().isEmpty();
    // Enabling comes from the command table's rules over the facts this panel provides
    // (ConnectFtpActions); which buttons the bar shows is the panel's own.
    const auto show = [this](LorvinCommands::TCommandName name, bool visible) {
        if (QAction* a = m_host.Action(name))
            a->setVisible(visible);
    };
    show("ftp_connect", !connected);
    show("ftp_disconnect", connected);
    show("ftp_refresh", connected);
    show("ftp_openFile", files && !m_downloading);
    show("ftp_downloadFolder", false);
    m_host.UpdateCommands();
}

bool TFtpPanel::LogHoldsText() const {
    return !MFtpMessenger->document()->isEmpty();
}

// Being busy is not enough: the client must also be transferring, connecting or working on a
// download started here. m_downloading covers the stretches of a download in which the client
// itself reports no transfer.
bool TFtpPanel::Transferring() const {
    return m_client->IsBusy() && (m_client->IsTransferring() || m_downloading || m_client->IsConnecting());
}

// ---- Commands ----------------------------------------------------------------------------------------

void TFtpPanel::ftp_connectExecute() {
    // A second connect while connected is ignored, before the dialog appears.
    if (m_client->IsConnected())
        return;
    TFtpDialog& dialog = Dialog();
    if (dialog.exec() != QDialog::Accepted)
        return;
    const TFtpSiteData site = dialog.Data();
    // m_passive goes in as the previous choice and is read back from the result, so whatever
    // MakeFtpSettings decides becomes the input of the next connection.
    const TFtpSettings settings = MakeFtpSettings(site, Options().Get(Opt::FTP_AnonymousPassword), m_passive);
    m_passive = settings.passive;
    m_host_name = settings.host;
    // Cleared for each attempt, so an earlier refusal cannot silence the message of this one.
    m_certificateRefused = false;
    MFtpTreeView->clear();
    // The host appears as the root before the log-in has finished; ConnectFailed clears it again.
    // onListing hangs the folders below this item.
    auto* root = new QTreeWidgetItem(MFtpTreeView, {settings.host});
    root->setData(0, kPathRole, QStringList());
    m_client->Connect(settings);
}

void TFtpPanel::ftp_disconnectExecute() {
    // The flag is dropped first, so signals raised by the abort no longer find a download in
    // progress. The running transfer is stopped before the connection is closed.
    m_downloading = false;
    m_client->Abort();
    m_client->Disconnect();
}

void TFtpPanel::ftp_refreshExecute() {
    if (m_client->IsConnected())
        m_client->Refresh(false);
}

// Downloads the first selected file to a path the user picks; further selected files are ignored.
// The call returns after starting the transfer, and onFileReceived opens the result.
void TFtpPanel::ftp_openFileExecute() {
    const QStringList files = SelectedFiles();
    if (files.isEmpty())
        return;
    const QString name = files.first();
    const QString path = TChoosers::instance().SaveFileName(
        m_host.Window(), panelText("saveCaption", "Datei speichern unter ..."),
        QDir::currentPath() + u'/' + name, panelText("saveFilter", "Alle Dateien (*)"));
    // An empty path means the user cancelled, and nothing has been changed yet.
    if (path.isEmpty())
        return;
    // Set before Download, so handlers running during the call already see this transfer's state:
    // a stop left from the last one would keep the file from opening, and m_downloading makes
    // onNeedOverwrite decline without asking.
    m_transferStopped = false;
    m_downloading = true;
    QuenfordFTPBar->SetPosition(0);
    QuenfordFTPBar->show();
    m_client->Download(name, path);
    UpdateActions();
}

// First half of a folder download: it makes the local folder and changes into the remote one. The
// second half is at the end of onListing. For a chosen directory /data and the folder "docs" the
// target is /data/docs.
void TFtpPanel::ftp_downloadFolderExecute() {
    const QStringList folders = SelectedFolders();
    // ".." counts as a folder in the selection, but its name would point the target at the parent
    // of the chosen directory.
    if (folders.isEmpty() || folders.first() == QLatin1String(".."))
        return;
    const QString chosen = TChoosers::instance().ExistingDirectory(
        m_host.Window(), panelText("folderCaption", "Speicherverzeichnis wählen ..."), QDir::currentPath());
    if (chosen.isEmpty())
        return;
    const QString target = QDir(chosen).filePath(folders.first());
    // mkpath also succeeds when the directory exists, so a repeated download into the same place
    // goes on.
    if (!QDir().mkpath(target)) {
        ShowMessageBox(
            LangMessage(kMessages, QStringLiteral("dir_not_created"),
                        QStringLiteral("Ein benötigtes Verzeichnis konnte nicht erstellt werden.")),
            AppName, mb::OK | mb::ICONWARNING);
        return;
    }
    // The files are taken from the folder's listing once the client has sent it.
    m_folderTarget = target;
    m_client->ChangeDir(folders.first());
}

// Shared by the upload, which writes its copy here, and onFileStored, which deletes the whole
// folder. Nothing that should last may be put in it.
QString TFtpPanel::uploadFolder() const {
    return GetTempDir() + QStringLiteral("/Lorvin");
}

// Uploads the current editor's content through a temporary copy, so the document itself is not
// saved to its own path. The copy has to outlive this call, because the client reads it
// afterwards; onFileStored removes it.
void TFtpPanel::ftp_SaveToFTPExecute() {
    const QString folder = uploadFolder();
    if (!QDir().mkpath(folder)) {
        ShowMessageBox(
            LangMessage(kMessages, QStringLiteral("dir_not_created"),
                        QStringLiteral("Ein benötigtes Verzeichnis konnte nicht erstellt werden.")),
            AppName, mb::OK | mb::ICONWARNING);
        return;
    }
    TlvMemo* memo = m_host.CurrentEditor();
    // A busy client is refused here, before a copy is written that a running upload might still be
    // reading.
    if (!memo || m_client->IsBusy())
        return;
    const QString name = QFileInfo(memo->InfoSet().FileName()).fileName();
    // A document without a file name has no name to give the remote file.
    if (name.isEmpty())
        return;
    // The same question as Save: characters the document's encoding lacks are never dropped silently.
    if (!m_host.ConfirmEncoding(memo, name))
        return;
    // The suffix belongs to the local copy alone: page.html is written as page.html.tmp and stored
    // on the server as page.html.
    const QString copy = folder + u'/' + name + QStringLiteral(".tmp");
    QSaveFile out(copy);
    const QByteArray bytes = memo->documentBytes();
    // The conditions run in order and stop at the first failure. A short write counts as failure,
    // and QSaveFile puts the file in place only at commit(), so no half-written copy is uploaded.
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.commit()) {
        ShowMessageBox(
            LangMessage(kMessages, QStringLiteral("dir_not_created"),
                        QStringLiteral("Ein benötigtes Verzeichnis konnte nicht erstellt werden.")),
            AppName, mb::OK | mb::ICONWARNING);
        return;
    }
    QuenfordFTPBar->SetPosition(0);
    QuenfordFTPBar->show();
    m_client->Upload(copy, name);
}

// Deletes the first selected file after a question whose preselected button is the second one, so
// pressing Enter by habit does not delete. The list is renewed by the client's Changed signal.
void TFtpPanel::ftp_delFileExecute() {
    const QStringList files = SelectedFiles();
    if (files.isEmpty())
        return;
    const QString text =
        qfFormat(LangMessage(kMessages, QStringLiteral("confirm_delete"),
                             QStringLiteral("Wollen Sie die Datei \"%s\" wirklich löschen ?")),
                 files.first());
    if (ShowMessageBox(text, AppName, mb::YESNO | mb::DEFBUTTON2 | mb::ICONQUESTION) == IDYES)
        m_client->Delete(files.first());
}

void TFtpPanel::ftp_clearLogsExecute() {
    MFtpMessenger->clear();
}

void TFtpPanel::ftp_abortFileTransferExecute() {
    m_client->Abort();
}

// ---- Client events -------------------------------------------------------------------------------------

void TFtpPanel::MFtpListViewClick() {
    const QStringList folders = SelectedFolders();
    if (folders.isEmpty() || !m_client->IsConnected())
        return;
    QTreeWidgetItem* first = MFtpListView->topLevelItem(0);
    // The step up is taken when ".." is the first row, where onListing puts it, and also the first
    // selected folder. Otherwise the raw folder name is sent.
    if (first && first->text(0) == QLatin1String("..") && folders.first() == QLatin1String(".."))
        m_client->ChangeDirUp();
    else
        m_client->ChangeDir(folders.first());
}

// Jumps straight to the stored path, however far it lies from the current folder.
void TFtpPanel::treeClick(QTreeWidgetItem* item) {
    if (item && m_client->IsConnected())
        m_client->ChangeDirTo(item->data(0, kPathRole).toStringList());
}

// Rebuilds the list for one folder, merges its subfolders into the tree and, if a folder download
// is waiting, starts it with the files just listed. The tree only grows during a session, so
// folders seen earlier stay reachable.
void TFtpPanel::onListing(const QStringList& path, const QList<TFtpEntry>& entries) {
    MFtpListView->clear();
    QList<QTreeWidgetItem*> items;
    // An empty path is the root, which has no parent and so gets no ".." row.
    if (!path.isEmpty()) {
        auto* up = new QTreeWidgetItem({QStringLiteral("..")});
        up->setData(0, kIsDirRole, true);
        up->setIcon(0, MFtpListView->style()->standardIcon(QStyle::SP_FileDialogToParent));
        items << up;
    }
    const QIcon dirIcon = MFtpListView->style()->standardIcon(QStyle::SP_DirIcon);
    const QIcon fileIcon = MFtpListView->style()->standardIcon(QStyle::SP_FileIcon);
    QStringList folders;
    for (const TFtpEntry& e : entries) {
        auto* item = new QTreeWidgetItem(
            {FtpListing::Visible(e.name), e.isDir ? QString() : sizeText(e.size),
             e.modified.isValid() ? QLocale().toString(e.modified.toLocalTime(), QLocale::ShortFormat)
                                  : QString()});
        item->setData(0, kIsDirRole, e.isDir);
        // The raw name is kept beside the visible text, because downloads, deletes and folder
        // changes need exactly what the server sent.
        item->setData(0, kNameRole, e.name);
        item->setIcon(0, e.isDir ? dirIcon : fileIcon);
        item->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
        items << item;
        if (e.isDir)
            folders << e.name;
    }
    MFtpListView->addTopLevelItems(items);
    MFtpListView->resizeColumnToContents(0);

    // The site tree: the folders of every listing seen, below their parent.
    QTreeWidgetItem* node = MFtpTreeView->topLevelItem(0);
    // The root can be missing because failed log-ins and onQuit clear the tree.
    if (!node) {
        node = new QTreeWidgetItem(MFtpTreeView, {m_host_name});
        node->setData(0, kPathRole, QStringList());
    }
    QStringList walked;
    // Walks from the root to the listed folder and creates the levels that are missing. For the
    // path pub, docs it finds or makes "pub" with the path {pub}, then "docs" below it with {pub,
    // docs}.
    for (const QString& step : path) {
        walked << step;
        QTreeWidgetItem* next = nullptr;
        for (int i = 0; i < node->childCount() && !next; ++i)
            if (nameOf(node->child(i)) == step)
                next = node->child(i);
        if (!next) {
            next = new QTreeWidgetItem(node, {FtpListing::Visible(step)});
            next->setData(0, kNameRole, step);
            next->setData(0, kPathRole, walked);
        }
        node = next;
    }
    // Children already in the tree are skipped, so a refresh does not add them twice and their own
    // subtrees stay.
    QSet<QString> known;
    for (int i = 0; i < node->childCount(); ++i)
        known.insert(nameOf(node->child(i)));
    for (const QString& f : folders) {
        if (known.contains(f))
            continue;
        auto* child = new QTreeWidgetItem(node, {FtpListing::Visible(f)});
        child->setData(0, kNameRole, f);
        child->setData(0, kPathRole, path + QStringList{f});
        child->setIcon(0, dirIcon);
    }
    node->sortChildren(0, Qt::AscendingOrder);
    node->setExpanded(true);
    // Selecting by code does not emit itemClicked, so this does not lead to another ChangeDirTo.
    MFtpTreeView->setCurrentItem(node);

    if (!m_folderTarget.isEmpty()) {
        const QString target = m_folderTarget;
        // Taken and cleared before the download starts, so a later listing does not start it
        // again.
        m_folderTarget.clear();
        QList<QPair<QString, QString>> files;
        // Subfolders are left out: the download covers one level. A folder without files starts no
        // transfer.
        for (const TFtpEntry& e : entries)
            if (!e.isDir)
                files.append({e.name, QDir(target).filePath(e.name)});
        if (!files.isEmpty()) {
            m_transferStopped = false;
            m_downloading = true;
            QuenfordFTPBar->SetPosition(0);
            QuenfordFTPBar->show();
            m_client->DownloadList(files);
        }
    }
    UpdateActions();
}

// Opens each received file in the editor unless the transfer was stopped. A failure to open is
// both logged and shown, and the downloaded file stays on disk.
void TFtpPanel::onFileReceived(const QString&, const QString& local) {
    if (m_transferStopped)
        return;
    if (!m_host.OpenFile(local)) {
        LogError(QStringLiteral("Error opening downloaded FTP File.\r\nFileName: \"") + local + u'"', true,
                 false);
        ShowMessageBox(LangMessage(kMessages, QStringLiteral("file_open_error"),
                                   QStringLiteral("Fehler beim öffnen der heruntergeladenen Datei.")),
                       AppName, mb::OK | mb::ICONERROR);
    }
}

void TFtpPanel::onFileStored() {
    if (!m_client->IsConnected())
        return;
    m_client->Refresh(false);
    // The stored file no longer needs its local copy, so the temporary folder goes as a whole.
    QDir(uploadFolder()).removeRecursively();
}

// Each path gives the client one answer, so it is not left waiting for a decision.
void TFtpPanel::onNeedOverwrite(const QString& name) {
    // While a download runs nothing is asked, and nothing is overwritten.
    if (m_downloading) {
        m_client->AnswerOverwrite(false);
        return;
    }
    const QString templ = LangMessage(
        kMessages, QStringLiteral("confirm_overwrite"),
        QStringLiteral("Die Datei \"%s\" existiert bereits. %nWollen Sie die Datei überschreiben ?"));
    const int answer = ShowMessageBox(qfFormat(templ, name), AppName, mb::YESNO | mb::ICONQUESTION);
    m_client->AnswerOverwrite(answer == IDYES);
}

// Asks whether a certificate the system does not vouch for should be accepted. If a fingerprint
// was trusted before, the text warns of the change and shows both for comparison. "No" is the
// preselected button.
void TFtpPanel::onUntrustedCertificate(const TFtpCertificate& cert) {
    const QString when = QStringLiteral("%1 – %2").arg(
        QLocale().toString(cert.validFrom.toLocalTime(), QLocale::ShortFormat),
        QLocale().toString(cert.validUntil.toLocalTime(), QLocale::ShortFormat));
    QString text;
    if (cert.trusted.isEmpty()) {
        // The values follow the order of the placeholders in the text, so a translated text has to
        // name them in the same order.
        text = qfFormat(
            LangMessage(QStringLiteral("FtpPanel"), QStringLiteral("certUnknown"),
                        QStringLiteral("Der Server %s weist sich mit einem Zertifikat aus, für das das "
                                       "System nicht bürgt (%s).%n%nAusgestellt für: %s%nAusgestellt von: "
                                       "%s%nGültig: %s%nSHA-256-Fingerabdruck:%n%s%n%nWollen Sie diesem "
                                       "Zertifikat für diesen Server vertrauen? Mit \"Nein\" wird nicht "
                                       "verbunden.")),
            cert.site, cert.problem, cert.subject, cert.issuer, when, cert.sha256);
    } else {
        text = qfFormat(
            LangMessage(QStringLiteral("FtpPanel"), QStringLiteral("certChanged"),
                        QStringLiteral("Achtung: Der Server %s weist sich mit einem anderen Zertifikat aus "
                                       "als dem, dem Sie vertraut haben (%s).%n%nAusgestellt für: "
                                       "%s%nAusgestellt von: %s%nGültig: %s%nSHA-256-Fingerabdruck:%n%s%n"
                                       "Bisher vertraut:%n%s%n%nWollen Sie dem neuen Zertifikat für diesen "
                                       "Server vertrauen? Mit \"Nein\" wird nicht verbunden.")),
            cert.site, cert.problem, cert.subject, cert.issuer, when, cert.sha256, cert.trusted);
    }
    const bool trust = ShowMessageBox(text, AppName, mb::YESNO | mb::DEFBUTTON2 | mb::ICONWARNING) == IDYES;
    // Both outcomes are recorded before the client is answered: a refusal can lead to
    // ConnectFailed, which reads m_certificateRefused to leave out a second message.
    if (trust)
        Dialog().TrustCertificate(cert.site, cert.sha256);
    else
        m_certificateRefused = true;
    m_client->AnswerCertificate(trust);
}

void TFtpPanel::onQuit() {
    MFtpTreeView->clear();
    MFtpListView->clear();
    m_downloading = false;
    // A folder download still waiting for its listing is dropped; otherwise the first listing of
    // the next connection would start it.
    m_folderTarget.clear();
    showBar(false);
    m_host.UpdateCommands();
    UpdateActions();
}
