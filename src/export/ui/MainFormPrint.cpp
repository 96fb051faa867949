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
#include <memory>

TSynEditPrint& SynEditPrint() {
    static TSynEditPrint p;
    return p;
}

bool TSystemPrinting::PrinterListed() {
    return !QPrinterInfo::availablePrinterNames().isEmpty();
}

bool TSystemPrinting::PrintDialog(QPrinter& printer, QWidget* parent) {
    return QPrintDialog(&printer, parent).exec() == QDialog::Accepted;
}

bool TSystemPrinting::PrinterSetupDialog(QPrinter& printer, QWidget* parent) {
    return QPageSetupDialog(&printer, parent).exec() == QDialog::Accepted;
}

void TSystemPrinting::RunModal(QDialog* dialog) {
    dialog->exec();
}

namespace {

IPrintSystem* printSystem(LorvinCommands::TCommandHost& host) {
    return host.Services().Get<IPrintSystem>();
}

// The print object takes the editor, its highlighting and the file name as title.
void bindDocument(TlvMemo* memo) {
    SynEditPrint().Title = QFileInfo(memo->InfoSet().FileName()).fileName();
}

bool printerListed(IPrintSystem& system) {
    try {
        return system.PrinterListed();
    } catch (const std::exception&) {
        return false;
    }
}

// The page setup's paper goes to the printer; without a printer queue the printer prints into a
// PDF file next to the document, so the print dialog opens with printing to a file chosen.
void preparePrinter(IPrintSystem& system, QPrinter& printer, TlvMemo* memo) {
    printer.setPageSize(SynEditPrint().PageSize);
    printer.setPageOrientation(SynEditPrint().Orientation);
    if (!printerListed(system)) {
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
    IPrintSystem* system = printSystem(host);
    if (!system)
        return;
    try {
        TSynPrinter printer;
        preparePrinter(*system, printer, memo);
        if (!system->PrintDialog(printer, host.Window()))
            return;
        takePaper(printer);
        bindDocument(memo);
        // Pages without room for a line would print nothing: say why instead of ending silently.
        if (memo && memo->length() > 0 && SynCountPages(memo, SynEditPrint(), printer) == 0) {
            ShowMessageBox(
                LangMessage(QStringLiteral("Messages"), QStringLiteral("print_no_room"),
                            QStringLiteral("Zwischen den Rändern, der Kopf- und der Fußzeile "
                                           "bleibt auf der Seite kein Platz für eine Zeile.%n"
                                           "Verkleinern Sie die Ränder in der Seiteneinrichtung.")),
                AppName, mb::OK | mb::ICONWARNING);
            return;
        }
        SynPrintDocument(memo, SynEditPrint(), printer);
    } catch (const std::exception& e) {
        LogError(QStringLiteral("Error while trying to print.\r\nMessage: ") + QString::fromUtf8(e.what()),
                 true, true);
    }
}

} // namespace

bool isPrinterAvailable(LorvinCommands::TCommandHost& host) {
    IPrintSystem* system = printSystem(host);
    bool listed = false;
    try {
        listed = system && system->PrinterListed();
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
    host.Services().Provide<IPrintSystem>(std::make_shared<TSystemPrinting>());
    TCommandHost* h = &host;
    h->Connect("print_PageSetup", [h] {
        IPrintSystem* system = printSystem(*h);
        if (!h->CurrentEditor() || !system)
            return;
        TPageSetupDlg dlg(h->Window());
        dlg.LoadFromPrint(SynEditPrint());
        system->RunModal(&dlg);
    });
    h->Connect("print_PagePreview", [h] {
        TlvMemo* memo = h->CurrentEditor();
        IPrintSystem* system = printSystem(*h);
        if (!memo || !system)
            return;
        bindDocument(memo);
        TPrintPreviewDlg dlg(memo, SynEditPrint(), h->Window());
        QObject::connect(&dlg, &TPrintPreviewDlg::printRequested, &dlg,
                         [h, memo] { printDocument(*h, memo); });
        dlg.setWindowState(dlg.windowState() | Qt::WindowMaximized);
        system->RunModal(&dlg);
    });
    h->Connect("print_PrinterSetup", [h] {
        IPrintSystem* system = printSystem(*h);
        if (!system)
            return;
        // The paper can be chosen without a printer queue too: it is what print to PDF uses.
        try {
            TSynPrinter printer;
            preparePrinter(*system, printer, h->CurrentEditor());
            if (system->PrinterSetupDialog(printer, h->Window()))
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
