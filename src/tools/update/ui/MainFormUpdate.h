#pragma once
#include "platform/commands/ui/CommandHost.h"

// The update search (Options > Check for Updates), the start-up reminder and the update service.
void ConnectUpdateActions(LorvinCommands::TCommandHost& host);
