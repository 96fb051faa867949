#pragma once
// The status bar's lock-key panels, following the keyboard's Num Lock and Caps Lock.
class TMainForm;
class TKeyState;
namespace LorvinCommands {
class TCommandHost;
}

void ConnectKeyStateActions(TMainForm* form, LorvinCommands::TCommandHost& host);
// The main window's key state, while it exists.
TKeyState* MainFormKeyState(const TMainForm* form);
