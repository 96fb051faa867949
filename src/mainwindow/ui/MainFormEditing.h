#pragma once
#include <QString>

namespace LorvinCommands {
class TCommandHost;
}
class QWidget;
class TSynFindReplaceDlg;
class TSynMemo;

// The editing commands of the Edit, Format and Search menus, go to line, word count, templates and
// the spell check, on the current editor.
void ConnectEditingActions(LorvinCommands::TCommandHost& host);

// The find-and-replace component of the main window (null before ConnectEditingActions).
TSynFindReplaceDlg* MainFindReplaceDlg(QWidget* mainWindow);

// The insert-signature command asks this service for the signature chosen in the options.
class ISignatureSource {
public:
    virtual ~ISignatureSource() = default;
    virtual bool HasDefaultSignature() const = 0;
    virtual QString DefaultSignatureText() const = 0;
};

// The word at the caret, made of letters, digits, the apostrophe, grave and acute accent and "#" (a
// colour "#RRGGBB" is one word); its 1-based columns in `from`/`to` (to exclusive).
QString WordAtCaret(TSynMemo* memo, int* from = nullptr, int* to = nullptr);
