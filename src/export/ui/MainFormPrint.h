#pragma once
#include "platform/syn/SynEditPrint.h"

class QDialog;
class QPrinter;
class QWidget;
namespace LorvinCommands {
class TCommandHost;
}

// The main window's print object: margins, options, header and footer, kept until the program ends.
TSynEditPrint& SynEditPrint();

// What the print commands ask of the system, as a service (host.Services().Get<IPrintSystem>()):
// ConnectPrintActions provides TSystemPrinting, the system's own; a test provides its own in its place.
class IPrintSystem {
public:
    virtual ~IPrintSystem() = default;
    // Whether the system lists a printer.
    virtual bool PrinterListed() = 0;
    // The system print dialog: true when confirmed; the printer then holds the user's choice, a PDF
    // file included.
    virtual bool PrintDialog(QPrinter& printer, QWidget* parent) = 0;
    // The system's paper dialog: true when confirmed; the printer then holds the chosen paper.
    virtual bool PrinterSetupDialog(QPrinter& printer, QWidget* parent) = 0;
    // Runs a modal dialog of the print commands (preview, page setup) until it closes.
    virtual void RunModal(QDialog* dialog) = 0;
};

// The system's printers and dialogs.
class TSystemPrinting : public IPrintSystem {
public:
    bool PrinterListed() override;
    bool PrintDialog(QPrinter& printer, QWidget* parent) override;
    bool PrinterSetupDialog(QPrinter& printer, QWidget* parent) override;
    void RunModal(QDialog* dialog) override;
};

// True when a printer exists; otherwise the message that one must be installed, and false.
bool isPrinterAvailable(LorvinCommands::TCommandHost& host);

// The four print commands (print_PageSetup, print_PagePreview, print_PrinterSetup, print_DoPrint) and
// the print system service.
void ConnectPrintActions(LorvinCommands::TCommandHost& host);
