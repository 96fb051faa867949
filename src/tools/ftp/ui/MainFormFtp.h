#pragma once

namespace LorvinCommands {
class TCommandHost;
}

// The FTP page of the task panel (site tree, file list, log, progress bar), its commands and the
// connection dialog (also offered to others as IFtpSiteEditor).
void ConnectFtpActions(LorvinCommands::TCommandHost& host);
