// The composition list: every feature of the program connects its commands here, once, in this
// order. A feature's Connect...Actions lives in the feature's own file (CONTRIBUTING.md).
#include "export/ui/MainFormExport.h"
#include "export/ui/MainFormPrint.h"
#include "mainwindow/ui/MainForm.h"
#include "mainwindow/ui/MainFormEditing.h"
#include "mainwindow/ui/MainFormPreview.h"
#include "mainwindow/ui/MessageBoxUi.h"
#include "mainwindow/ui/OptionsDialog.h"
#include "tools/ui/MainFormAuxDialogs.h"
#include "tools/ui/MainFormTools.h"
#include "tools/ui/ToolChoosers.h"

void TMainForm::ConnectFeatures() {
    LorvinCommands::TCommandHost& host = Host();
    ConnectAuxDialogActions(host);
    ConnectEditingActions(host);
    ConnectPreviewActions(this, host);
    // The code tools sit below the main window's layer; their choosers go through the program's seam.
    ToolChoosers() = TToolChoosers{
        [](QWidget* p, const QString& c, const QString& d, const QString& f) {
            return TChoosers::instance().OpenFileName(p, c, d, f);
        },
        [](QWidget* p, const QString& c, const QString& d, const QString& f) {
            return TChoosers::instance().SaveFileName(p, c, d, f);
        },
        [](QWidget* p, const QString& c, const QString& d) {
            return TChoosers::instance().ExistingDirectory(p, c, d);
        },
    };
    ToolLanguageRegistrar() = &RegisterLanguageClient;
    ConnectCodeToolActions(host);
    ConnectOptionsActions(host);
    ExportChoosers() = TExportChoosers{
        [](QWidget* p, const QString& c, const QString& d, const QString& f) {
            return TChoosers::instance().OpenFileName(p, c, d, f);
        },
        [](QWidget* p, const QString& c, const QString& d, const QString& f) {
            return TChoosers::instance().SaveFileName(p, c, d, f);
        },
    };
    ConnectExportActions(host);
    ConnectPrintActions(host);
}
