// The main window's print commands: page setup, preview, printer setup and printing.
#include "export/ui/MainFormPrint.h"

#include "export/ui/PageSetup.h"
#include "export/ui/PrintPreview.h"
#include "qfUnits/AppGlobals.h"
#include "qfUnits/ErrorLog.h"
#include "qfUnits/Messages.h"
#include "platform/commands/ui/CommandHost.h"
#include "platform/syn/ui/SynEditPrintEngine.h"
#include "platform/syn/ui/lvMemo.h"

#include <QFileInfo>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrinterInfo>

#include <exception>

TSynEditPrint& SynEditPrint() {
    static TSynEditPrint p;
    return p;
}

TPrintSeams& PrintSeams() {
    static TPrintSeams s;
    return s;
}

namespace {

void runModal(QDialog* dlg) {
    if (PrintSeams().RunModal)
        PrintSeams().RunModal(dlg);
    else
        dlg->exec();
}

// The print object takes the editor, its highlighting and the file name as title.
void bindDocument(TlvMemo* memo) {
    SynEditPrint().Title = QFileInfo(memo->InfoSet().FileName()).fileName();
}

void printDocument(LorvinCommands::TCommandHost& host, TlvMemo* memo) {
    try {
        TSynPrinter printer;
        const bool confirmed = PrintSeams().PrintDialog ? PrintSeams().PrintDialog(printer, host.Window())
                                                         : QPrintDialog(&printer, host.Window()).exec() ==
                                                               QDialog::Accepted;
        if (!confirmed)
            return;
        bindDocument(memo);
        SynPrintDocument(memo, SynEditPrint(), printer);
    } catch (const std::exception& e) {
        LogError(QStringLiteral("Error while trying to print.\r\nMessage: ") + QString::fromUtf8(e.what()), true, true);
    }
}

} // namespace

bool isPrinterAvailable() {
    bool listed = false;
    try {
        listed = PrintSeams().PrinterListed ? PrintSeams().PrinterListed()
                                            : !QPrinterInfo::availablePrinterNames().isEmpty();
    } catch (const std::exception&) {
        LogError(QStringLiteral("Error in \"isPrinterAvailable()\"."), true, true);
        return false;
    }
    if (!listed)
        ShowMessageBox(QStringLiteral("Bevor Sie Drucker betreffende Aufgaben, wie z.B. das Einrichten einer Seite "
                                      "oder das\r\nDrucken eines Dokumentes durchführen können, müssen Sie einen "
                                      "Drucker installieren,\r\noder stellen Sie sicher, das der Dienst für "
                                      "Druckaufträge ausgeführt wird."),
                       AppName, mb::OK | mb::ICONINFORMATION);
    return listed;
}

void ConnectPrintActions(LorvinCommands::TCommandHost& host) {
    using namespace LorvinCommands;
    TCommandHost* h = &host;
    h->Connect("print_PageSetup", [h] {
        if (!h->CurrentEditor())
            return;
        TPageSetupDlg dlg(h->Window());
        dlg.LoadFromPrint(SynEditPrint());
        runModal(&dlg);
    });
    h->Connect("print_PagePreview", [h] {
        TlvMemo* memo = h->CurrentEditor();
        if (!memo)
            return;
        bindDocument(memo);
        TPrintPreviewDlg dlg(memo, SynEditPrint(), h->Window());
        QObject::connect(&dlg, &TPrintPreviewDlg::printRequested, &dlg, [h, memo] { printDocument(*h, memo); });
        dlg.setWindowState(dlg.windowState() | Qt::WindowMaximized);
        runModal(&dlg);
    });
    h->Connect("print_PrinterSetup", [h] {
        if (!isPrinterAvailable())
            return;
        try {
            TSynPrinter printer;
            if (PrintSeams().PrinterSetupDialog)
                PrintSeams().PrinterSetupDialog(printer, h->Window());
            else
                QPageSetupDialog(&printer, h->Window()).exec();
        } catch (const std::exception& e) {
            LogError(QStringLiteral("Printer Setup Error.\r\nMessage: ") + QString::fromUtf8(e.what()), true, true);
        }
    });
    h->Connect("print_DoPrint", [h] {
        TlvMemo* memo = h->CurrentEditor();
        if (!memo)
            return;
        // Without a printer the user is told so; printing into a PDF file stays possible.
        isPrinterAvailable();
        printDocument(*h, memo);
    });
}
