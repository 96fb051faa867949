#pragma once
#include "platform/commands/ui/CommandHost.h"

// The file-properties dialog and the about box on the main window's commands.
void ConnectAuxDialogActions(LorvinCommands::TCommandHost& host);
