/*
 * Creates the FTP panel and hooks it into the host: command handlers, the pop-up menu, the facts
 * that decide which commands are enabled, and a site editor service for other callers. The host's
 * callbacks reach the panel through a guarded pointer, so they do nothing, or report false, once
 * the window has deleted it.
 */
#include "tools/ftp/ui/MainFormFtp.h"

#include "platform/commands/ui/CommandHost.h"
#include "tools/ftp/ui/FtpDialog.h"
#include "tools/ftp/ui/FtpPanel.h"

#include <QPointer>
#include <QWidget>

namespace {

// The connection dialog for others (the project's FTP data): a dialog of its own for each use, so
// the panel's dialog keeps the last connection's fields.
class TFtpSiteEditor : public IFtpSiteEditor {
public:
    // Changes data only when the dialog is accepted; after a cancel it returns false and the
    // caller's values stay as they were.
    bool Edit(QWidget* parent, TFtpSiteData& data) override {
        TFtpDialog dialog(parent);
        dialog.SetData(data);
        if (dialog.exec() != QDialog::Accepted)
            return false;
        data = dialog.Data();
        return true;
    }
};

} // namespace

void ConnectFtpActions(LorvinCommands::TCommandHost& host) {
    QWidget* window = host.Window();
    // The panel needs the window as its parent, so without one nothing is registered.
    if (!window)
        return;
    QPointer<TFtpPanel> panel = new TFtpPanel(host, window->findChild<QWidget*>(QStringLiteral("page_ftp")));
    // Copies the guarded pointer into each callback and tests it at call time, not when
    // connecting.
    const auto on = [&host, panel](LorvinCommands::TCommandName name, void (TFtpPanel::*handler)()) {
        host.Connect(name, [panel, handler] {
            if (panel)
                (panel.data()->*handler)();
        });
    };
    on("ftp_connect", &TFtpPanel::ftp_connectExecute);
    on("ftp_disconnect", &TFtpPanel::ftp_disconnectExecute);
    on("ftp_refresh", &TFtpPanel::ftp_refreshExecute);
    on("ftp_openFile", &TFtpPanel::ftp_openFileExecute);
    on("ftp_downloadFolder", &TFtpPanel::ftp_downloadFolderExecute);
    on("ftp_SaveToFTP", &TFtpPanel::ftp_SaveToFTPExecute);
    on("ftp_delFile", &TFtpPanel::ftp_delFileExecute);
    on("ftp_clearLogs", &TFtpPanel::ftp_clearLogsExecute);
    on("ftp_abortFileTransfer", &TFtpPanel::ftp_abortFileTransferExecute);
    host.ConnectPopup("TBFtpPopup", [panel] {
        if (panel)
            panel->UpdateActions();
    });
    using LorvinCommands::TFact;
    // These are evaluated on request, so they reflect the panel's state at that moment.
    host.ProvideFact(TFact::FtpConnected, [panel] { return panel && panel->Client().IsConnected(); });
    host.ProvideFact(TFact::FtpDownloading, [panel] { return panel && panel->Downloading(); });
    host.ProvideFact(TFact::FtpFilesChosen, [panel] { return panel && !panel->SelectedFiles().isEmpty(); });
    host.ProvideFact(TFact::FtpFoldersChosen,
                     [panel] { return panel && !panel->SelectedFolders().isEmpty(); });
    host.ProvideFact(TFact::FtpLog, [panel] { return panel && panel->LogHoldsText(); });
    host.ProvideFact(TFact::FtpTransfer, [panel] { return panel && panel->Transferring(); });
    host.Services().Provide<IFtpSiteEditor>(std::make_shared<TFtpSiteEditor>());
    // The constructor already updated the actions, but before the facts existed; this second pass
    // lets the rules use them.
    panel->UpdateActions();
}
