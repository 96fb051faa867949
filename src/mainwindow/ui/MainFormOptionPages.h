#pragma once

namespace LorvinCommands {
class TCommandHost;
}

// The lists and colours the options dialog edits, as the running program uses them: the signature
// for "Signatur einfügen", the user tools of the Tools menu and the user's highlighter colours. Loads
// them at start and follows the dialog's accept.
void ConnectOptionPagesActions(LorvinCommands::TCommandHost& host);
