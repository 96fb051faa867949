#pragma once
#include "platform/syn/SynEditPrint.h"

#include <functional>

class QPrinter;
class QWidget;
namespace LorvinCommands {
class TCommandHost;
}

// The main window's print object: margins, options, header and footer, kept until the program ends.
TSynEditPrint& SynEditPrint();

// Seams of the print commands (tests replace them): whether the system lists a printer, and the
// system print dialog (true when confirmed; the printer then holds the user's choice, a PDF file
// included).
struct TPrintSeams {
    std::function<bool()> PrinterListed;
    std::function<bool(QPrinter& printer, QWidget* parent)> PrintDialog;
    std::function<bool(QPrinter& printer, QWidget* parent)> PrinterSetupDialog;
    // Runs a modal dialog (preview, page setup); tests look at it instead.
    std::function<void(QWidget* dialog)> RunModal;
};
TPrintSeams& PrintSeams();

// True when a printer exists; otherwise the message that one must be installed, and false.
bool isPrinterAvailable();

// The four print commands (print_PageSetup, print_PagePreview, print_PrinterSetup, print_DoPrint).
void ConnectPrintActions(LorvinCommands::TCommandHost& host);
