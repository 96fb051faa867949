#pragma once
#include <QString>

namespace LorvinCommands {
class TCommandHost;
}
class TMDIScriptingChild;
class TMDIConsoleChild;

// The script and console windows: File > New script, Open script, New console, F9 in a script window,
// script files opened from anywhere (the IScriptWindows service) and the tools menu's script runner.
void ConnectScriptingActions(LorvinCommands::TCommandHost& host);

// The main window's operations behind those commands. NewScriptChild answers the window that shows
// the path (a new one, or the open one the user chose to bring forward), or null.
TMDIScriptingChild* NewScriptChild(LorvinCommands::TCommandHost& host, const QString& path);
TMDIConsoleChild* NewConsoleChild(LorvinCommands::TCommandHost& host);
