#pragma once

namespace LorvinCommands {
class TCommandHost;
}

// The Tools menu: the user's own tools, the maker's installed programs with the Java compile-and-run
// entry, the desktop's text editor and calculator, each group folded in and out by its bold label;
// editing the own tools; the help and the product's web page of the Help menu.
void ConnectToolsMenuActions(LorvinCommands::TCommandHost& host);
