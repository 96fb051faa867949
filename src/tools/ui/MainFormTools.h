#pragma once

namespace LorvinCommands {
class TCommandHost;
}

// The code tools of the Extras menu and the find-in-files dialog: HTML tidy, CSS and XML
// reformatting, the colour picker (also offered to others as IColorPicker) and find in files.
void ConnectCodeToolActions(LorvinCommands::TCommandHost& host);
