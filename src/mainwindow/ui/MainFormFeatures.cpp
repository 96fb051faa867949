// The composition list: every feature of the program connects its commands here, once, in this
// order. A feature's Connect...Actions lives in the feature's own file (CONTRIBUTING.md).
#include "mainwindow/ui/DMLorvin.h"
#include "mainwindow/ui/MainForm.h"
#include "mainwindow/ui/MainFormEditing.h"
#include "mainwindow/ui/MainFormPreview.h"
#include "mainwindow/ui/MessageBoxUi.h"
#include "platform/syn/ui/lvMemo.h"
#include "mainwindow/ui/OptionsDialog.h"
#include "tools/ui/MainFormAuxDialogs.h"
#include "tools/ui/MainFormScripting.h"
#include "tools/ui/MainFormTools.h"
#include "tools/ScriptingService.h"
#include "tools/ui/ToolChoosers.h"
#include "tools/ui/mdiconsole.h"

#include <QAction>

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
    // Script and console windows draw untitled numbers from the editors' pool and save through the
    // main window's Save.
    TScriptingEnv& env = ScriptingEnv();
    env.Alloc = [] { return DMLorvin ? DMLorvin->AllocUntitledNumber() : 0; };
    env.Free = [](int n) {
        if (DMLorvin)
            DMLorvin->FreeUntitledNumber(n);
    };
    env.InputText = [](QWidget* p, const QString& c, const QString& l, bool* ok) {
        return TChoosers::instance().Text(p, c, l, QString(), ok);
    };
    env.SaveDocument = [self = QPointer<TMainForm>(this)](TlvMemo* memo) {
        if (!self)
            return false;
        self->SetActiveSynMemo(memo, true);
        if (QAction* save = self->Host().Action("file_save"))
            save->trigger();
        return !memo->isModified();
    };
    env.ChooseHighlighter = [self = QPointer<TMainForm>(this)](TlvMemo* memo, const QString& name) {
        if (!self)
            return;
        const TMainForm::THighlighterChoice c = TMainForm::ChooseHighlighterParser(name);
        self->SetHighlighter(memo, c.highlighter);
        self->SetParser(memo, c.parser);
    };
    env.ApplyEditorSettings = [self = QPointer<TMainForm>(this)](TlvMemo* memo) {
        if (self)
            self->ApplyEditorSettings(memo);
    };
    ConnectScriptingActions(host);
    MainFormHooks().RunScriptWindow = [&host] {
        auto scripts = host.Services().Get<IScriptWindows>();
        return scripts && scripts->RunActiveScript();
    };
}
