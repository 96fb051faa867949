#pragma once
#include "platform/ftp/FtpClient.h"
#include "tools/ftp/FtpSite.h"

#include <QObject>
#include <QPointer>
#include <QStringList>

class QPlainTextEdit;
class QPoint;
class QTreeWidget;
class QTreeWidgetItem;
class TFtpDialog;
class TqfProgressBar;

namespace LorvinCommands {
class TCommandHost;
}

// The FTP page of the task panel: it owns the client and reacts to its signals; the main window's
// FTP commands run its handlers.
class TFtpPanel : public QObject {
    Q_OBJECT
public:
    TFtpPanel(LorvinCommands::TCommandHost& host, QWidget* page);
    ~TFtpPanel() override;

    FtpClient& Client() { return *m_client; }
    TFtpDialog& Dialog(); // made on first use and kept
    QTreeWidget* TreeView() const { return MFtpTreeView; }
    QTreeWidget* ListView() const { return MFtpListView; }
    QPlainTextEdit* Messenger() const { return MFtpMessenger; }
    TqfProgressBar* Bar() const { return QuenfordFTPBar; }
    bool Downloading() const { return m_downloading; }
    // The log holds something; a transfer (a listing's, an upload's or a download's) is running.
    bool LogHoldsText() const;
    bool Transferring() const;
    bool TransferStopped() const { return m_transferStopped; }

    // Handlers of the FTP commands.
    void ftp_connectExecute();
    void ftp_disconnectExecute();
    void ftp_refreshExecute();
    void ftp_openFileExecute();
    void ftp_downloadFolderExecute();
    void ftp_SaveToFTPExecute();
    void ftp_delFileExecute();
    void ftp_clearLogsExecute();
    void ftp_abortFileTransferExecute();
    // The state of the FTP commands (the pop-up menu and every change that matters).
    void UpdateActions();

    // The names of the selected files and folders of the list (".." is a folder).
    QStringList SelectedFiles() const;
    QStringList SelectedFolders() const;

private:
    void build(QWidget* page);
    void popup(QWidget* from, const QPoint& pos);
    void MFtpListViewClick();
    void treeClick(QTreeWidgetItem* item);
    void onListing(const QStringList& path, const QList<TFtpEntry>& entries);
    void onFileReceived(const QString& remote, const QString& local);
    void onFileStored();
    void onNeedOverwrite(const QString& name);
    void onUntrustedCertificate(const TFtpCertificate& cert);
    void onQuit();
    void showBar(bool on);
    QString uploadFolder() const;

    LorvinCommands::TCommandHost& m_host;
    FtpClient* m_client = nullptr;
    QPointer<TFtpDialog> m_dialog;
    QTreeWidget* MFtpTreeView = nullptr;
    QTreeWidget* MFtpListView = nullptr;
    QPlainTextEdit* MFtpMessenger = nullptr;
    TqfProgressBar* QuenfordFTPBar = nullptr;
    bool m_downloading = false;
    bool m_transferStopped = false;
    bool m_certificateRefused = false; // the user said no: the failed log-in needs no second message
    bool m_passive = false;            // kept from one connection to the next when no proxy is used
    QString m_host_name;
    qint64 m_scale = 1;     // bytes per bar step (the bar counts in int)
    QString m_folderTarget; // a folder download waits for its listing
};
