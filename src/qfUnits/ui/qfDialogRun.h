#pragma once
#include "qfUnits/Services.h"

// How a modal dialog of type D is run, as a service of LorvinCommands::ProgramServices() per dialog
// type. While nobody provides one the dialog is shown with exec(); a test provides a run that fills in
// and answers the dialog instead.
template <class D> class IDialogRun {
public:
    virtual ~IDialogRun() = default;
    // Runs the dialog; its result code.
    virtual int Exec(D& dialog) = 0;
};

// Runs a dialog the way the service for its type says (exec() without one).
template <class D> int ExecDialog(D& dialog) {
    if (IDialogRun<D>* run = LorvinCommands::ProgramServices().Get<IDialogRun<D>>())
        return run->Exec(dialog);
    return dialog.exec();
}
