#pragma once
// Files and folders dropped on the main window or its editors open as documents.
class TMainForm;
class TqfDropper;
namespace LorvinCommands {
class TCommandHost;
}

void ConnectDropperActions(TMainForm* form, LorvinCommands::TCommandHost& host);
// The main window's drop target, while it exists.
TqfDropper* MainFormDropper(const TMainForm* form);
