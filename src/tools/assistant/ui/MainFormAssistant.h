#pragma once
// The main window's assistant: its one character object, the "Assistent" menu's commands, the
// chooser, and the service through which the shell makes it speak hints, restores it from the
// settings and releases it.
#include "platform/commands/ui/CommandHost.h"

#include <QPointer>

class TAssistant;

// The main window's assistant, or none.
extern QPointer<TAssistant> MainAssistant;

// Whether the assistant may be used (asked once per main window; see CanUseAgents in ActorFile.h).
bool AssistantUsable(LorvinCommands::TCommandHost& host);
// Makes MainAssistant with the program's values; true when it exists afterwards.
bool CreateAssistant(LorvinCommands::TCommandHost& host);
// Releases MainAssistant; false when a step of letting it go failed (it is gone all the same).
bool FreeAssistant(LorvinCommands::TCommandHost& host);
// Brings the assistant commands up to date (the character changed, showed or hid; a menu opens).
void LorvinAgentChange(LorvinCommands::TCommandHost& host);

// The handlers of the assistant commands.
void AgentShowExecute(LorvinCommands::TCommandHost& host);
void AgentHideExecute(LorvinCommands::TCommandHost& host);
void AgentAnimateExecute(LorvinCommands::TCommandHost& host);
void AgentCenterExecute(LorvinCommands::TCommandHost& host);
void AgentChangeExecute(LorvinCommands::TCommandHost& host);
void AgentReleaseExecute(LorvinCommands::TCommandHost& host);

void ConnectAssistantActions(LorvinCommands::TCommandHost& host);
