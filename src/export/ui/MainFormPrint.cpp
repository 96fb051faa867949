// The main window's print commands: page setup, preview, printer setup and printing.
#include "export/ui/MainFormPrint.h"

#include "export/ui/PageSetup.h"
#include "export/ui/PrintPreview.h"
#include "platform/commands/ui/CommandHost.h"
#include "platform/syn/ui/SynEditPrintEngine.h"
#include "platform/syn/ui/lvMemo.h"
#include "qfUnits/AppGlobals.h"
#include "qfUnits/ErrorLog.h"
#include "qfUnits/Messages.h"

#include <QDir>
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

bool printerListed() {
    try {
        return PrintSeams().PrinterListed ? PrintSeams().PrinterListed()
                                          : !QPrinterInfo::availablePrinterNames().isEmpty();
    } catch (const std::exception&) {
        return false;
    }
}

// The page setup's paper goes to the printer; without a printer queue the printer prints into a
// PDF file next to the document, so the print dialog opens with printing to a file chosen.
void preparePrinter(QPrinter& printer, TlvMemo* memo) {
    printer.setPageSize(SynEditPrint().PageSize);
    printer.setPageOrientation(SynEditPrint().Orientation);
    if (!printerListed()) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        QString name = memo ? memo->InfoSet().FileName() : QString();
        const QFileInfo info(name);
        name = info.isAbsolute() ? info.absolutePath() + u'/' + info.completeBaseName()
                                 : QDir::homePath() + u'/' +
                                       (info.completeBaseName().isEmpty() ? QStringLiteral("Lorvin")
                                                                          : info.completeBaseName());
        printer.setOutputFileName(name + QStringLiteral(".pdf"));
    }
}

// What the user chose in a print or printer-setup dialog is the paper from now on.
void takePaper(const QPrinter& printer) {
    SynEditPrint().PageSize = printer.pageLayout().pageSize();
    SynEditPrint().Orientation = printer.pageLayout().orientation();
}

void printDocument(LorvinCommands::TCommandHost& host, TlvMemo* memo) {
    try {
        TSynPrinter printer;
        preparePrinter(printer, memo);
        const bool confirmed = PrintSeams().PrintDialog
                                   ? PrintSeams().PrintDialog(printer, host.Window())
                                   : QPrintDialog(&printer, host.Window()).exec() == QDialog::Accepted;
        if (!confirmed)
            return;
        takePaper(printer);
        bindDocument(memo);
        SynPrintDocument(memo, SynEditPrint(), printer);
    } catch (const std::exception& e) {
        LogError(QStringLiteral("Error while trying to print.\r\nMessage: ") + QString::fromUtf8(e.what()),
                 true, true);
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
        ShowMessageBox(
            LangMessage(QStringLiteral("Messages"), QStringLiteral("no_printer"),
                        QStringLiteral("Bevor Sie Drucker betreffende Aufgaben, wie z.B. das Einrichten "
                                       "einer Seite oder das%nDrucken eines Dokumentes durchführen können, "
                                       "müssen Sie einen Drucker installieren,%noder stellen Sie sicher, "
                                       "dass der Dienst für Druckaufträge ausgeführt wird.")),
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
        QObject::connect(&dlg, &TPrintPreviewDlg::printRequested, &dlg,
                         [h, memo] { printDocument(*h, memo); });
        dlg.setWindowState(dlg.windowState() | Qt::WindowMaximized);
        runModal(&dlg);
    });
    h->Connect("print_PrinterSetup", [h] {
        // The paper can be chosen without a printer queue too: it is what print to PDF uses.
        try {
            TSynPrinter printer;
            preparePrinter(printer, h->CurrentEditor());
            const bool accepted = PrintSeams().PrinterSetupDialog
                                      ? PrintSeams().PrinterSetupDialog(printer, h->Window())
                                      : QPageSetupDialog(&printer, h->Window()).exec() == QDialog::Accepted;
            if (accepted)
                takePaper(printer);
        } catch (const std::exception& e) {
            LogError(QStringLiteral("Printer Setup Error.\r\nMessage: ") + QString::fromUtf8(e.what()), true,
                     true);
        }
    });
    h->Connect("print_DoPrint", [h] {
        TlvMemo* memo = h->CurrentEditor();
        if (!memo)
            return;
        // Without a printer queue the print dialog opens with printing into a PDF file chosen.
        printDocument(*h, memo);
    });
}
