#pragma once

class TMainForm;
namespace LorvinCommands {
class TCommandHost;
}

// The Tools menu: the user's own tools, the maker's installed programs with the Java compile-and-run
// entry, the desktop's text editor and calculator, each group folded in and out by its bold label;
// editing the own tools; the help and the product's web page of the Help menu.
void ConnectToolsMenuActions(LorvinCommands::TCommandHost& host);

// Folds a group of the Tools menu (0 own tools, 1 the maker's, 2 the desktop's) in or out: its items,
// its label's arrow and TMainForm::ToolsGroupExpanded, which the settings keep.
void SetToolsGroupExpanded(TMainForm* form, int group, bool expanded);
