// The composition list: every feature of the program connects its commands here, once, in this
// order. A feature's Connect...Actions lives in the feature's own file (CONTRIBUTING.md).
#include "export/ui/MainFormExport.h"
#include "export/ui/MainFormPrint.h"
// order, and nowhere else (no Connect...Actions calls another). A feature's Connect...Actions lives in
// the feature's own file; CONTRIBUTING.md has the recipe.
#include "export/ui/uGfxExportDlg.h"
#include "mainwindow/ProjectFiles.h"
#include "mainwindow/SettingsFiles.h"
#include "mainwindow/ui/DMLorvin.h"
#include "mainwindow/ui/MainForm.h"
#include "mainwindow/ui/MainFormCompletion.h"
#include "mainwindow/ui/MainFormDropper.h"
#include "mainwindow/ui/MainFormEditing.h"
#include "mainwindow/ui/MainFormInspector.h"
#include "mainwindow/ui/MainFormKeyState.h"
#include "mainwindow/ui/MainFormOptionPages.h"
#include "mainwindow/ui/MainFormPreview.h"
#include "mainwindow/ui/MainFormToolsMenu.h"
#include "mainwindow/ui/OptionsDialog.h"
#include "mainwindow/ui/TaskPanelExplorer.h"
#include "platform/commands/ShellServices.h"
#include "platform/syn/ui/lvMemo.h"
#include "qfUnits/ui/qfChoosers.h"
#include "tools/assistant/ui/MainFormAssistant.h"
#include "tools/ftp/FtpSite.h"
#include "tools/ftp/ui/MainFormFtp.h"
#include "tools/ui/MainFormAuxDialogs.h"
#include "tools/ui/MainFormScripting.h"
#include "tools/ui/MainFormTools.h"
#include "tools/ui/mdiconsole.h"
#include "tools/update/ui/MainFormUpdate.h"

#include <QAction>
#include <QPointer>

namespace {

// What the script and console windows (below this layer) take from the main window: the editors'
// pool of untitled numbers, Save, the editor settings and the highlighter choice.
class TScriptingHost final : public IScriptingHost {
public:
    explicit TScriptingHost(TMainForm* form) : m_form(form) {}
    int AllocUntitled() override { return DMLorvin ? DMLorvin->AllocUntitledNumber() : 0; }
    void FreeUntitled(int n) override {
        if (DMLorvin)
            DMLorvin->FreeUntitledNumber(n);
    }
    QString InputText(QWidget* parent, const QString& caption, const QString& prompt, bool* ok) override {
        return TChoosers::instance().Text(parent, caption, prompt, QString(), ok);
    }
    bool SaveDocument(TlvMemo* memo) override {
        if (!m_form)
            return false;
        m_form->SetActiveSynMemo(memo, true);
        if (QAction* save = m_form->Host().Action("file_save"))
            save->trigger();
        return !memo->isModified();
    }
    void ChooseHighlighter(TlvMemo* memo, const QString& name) override {
        if (!m_form)
            return;
        const TMainForm::THighlighterChoice c = TMainForm::ChooseHighlighterParser(name);
        m_form->SetHighlighter(memo, c.highlighter);
        m_form->SetParser(memo, c.parser);
    }
    void ApplyEditorSettings(TlvMemo* memo) override {
        if (m_form)
            m_form->ApplyEditorSettings(memo);
    }

private:
    QPointer<TMainForm> m_form;
};

// The project's FTP data and the FTP feature's site data name the connection's fields alike.
template <class From, class To> void CopyConnection(const From& from, To& to) {
    to.Server = from.Server;
    to.Port = from.Port;
    to.Username = from.Username;
    to.Password = from.Password;
    to.Anonym = from.Anonym;
    to.UsesProxy = from.UsesProxy;
    to.ProxyServer = from.ProxyServer;
    to.ProxyPort = from.ProxyPort;
    to.ProxyUsername = from.ProxyUsername;
    to.ProxyPassword = from.ProxyPassword;
    to.PassiveMode = from.PassiveMode;
}

// The project's "FTP Daten setzen" edits its data in the FTP feature's connection dialog.
void ProvideProjectFtpEditor(LorvinCommands::TCommandHost& host) {
    class TEditor : public IProjectFtpEditor {
    public:
        explicit TEditor(LorvinCommands::TCommandHost& host) : m_host(host) {}
        bool Edit(QWidget* parent, TProjectFtpData& data) override {
            IFtpSiteEditor* editor = m_host.Services().Get<IFtpSiteEditor>();
            if (!editor)
                return false;
            TFtpSiteData site;
            CopyConnection(data, site);
            if (!editor->Edit(parent, site))
                return false;
            CopyConnection(site, data);
            return true;
        }

    private:
        LorvinCommands::TCommandHost& m_host;
    };
    if (host.Services().Has<IFtpSiteEditor>())
        host.Services().Provide<IProjectFtpEditor>(std::make_shared<TEditor>(host));
}

// The file-type table beside the settings, read and written as the settings load and save it.
class TFileFormatsFile : public LorvinCommands::IFileFormats {
public:
    void Load(const QString& path) override { LoadFileFormatsFile(path); }
    void Save(const QString& path) override { SaveFileFormatsFile(path); }
};

} // namespace

void TMainForm::ConnectFeatures() {
    Services().Provide<LorvinCommands::IFileFormats>(std::make_shared<TFileFormatsFile>());

    // The main window's own parts (their handlers are TMainForm members).
    ConnectShellActions();     // MainForm.cpp
    ConnectDocumentActions();  // MainFormDocuments.cpp, MainFormOpen.cpp
    ConnectSavingActions();    // MainFormSave.cpp
    ConnectHighlightActions(); // MainFormHighlight.cpp
    ConnectProjectActions();   // MainFormProjects.cpp

    // The features, through the host (platform/commands/ui/CommandHost.h).
    LorvinCommands::TCommandHost& host = Host();
    ConnectAuxDialogActions(host); // tools/ui/MainFormAuxDialogs.cpp: About, Properties
    ConnectEditingActions(host);   // mainwindow/ui/MainFormEditing.cpp
    ConnectPreviewActions(this, host);
    ConnectCodeToolActions(host);
    ConnectOptionPagesActions(host);
    ConnectOptionsActions(host);
    ConnectToolsMenuActions(host); // mainwindow/ui/MainFormToolsMenu.cpp: the Tools menu, help, web page
    ConnectExportActions(host);
    ConnectPrintActions(host);
    ConnectGraphicsExportActions(host);
    LorvinCommands::ProgramServices().Provide<IScriptingHost>(std::make_shared<TScriptingHost>(this));
    ConnectScriptingActions(host);       // tools/ui/MainFormScripting.cpp: script and console windows
    ConnectCompletionActions(host);      // mainwindow/ui/MainFormCompletion.cpp
    ConnectInspectorActions(host);       // mainwindow/ui/MainFormInspector.cpp
    ConnectTaskPanelActions(this, host); // mainwindow/ui/TaskPanelExplorer.cpp: explorer, favourites, tags
    ConnectDropperActions(this, host);   // mainwindow/ui/MainFormDropper.cpp: dropped files
    ConnectKeyStateActions(this, host);  // mainwindow/ui/MainFormKeyState.cpp: lock-key panels
    ConnectUpdateActions(host);          // tools/update/ui/MainFormUpdate.cpp: update search, proxy
    ConnectFtpActions(host);             // tools/ftp/ui/MainFormFtp.cpp: FTP page and connection dialog
    ProvideProjectFtpEditor(host);
    ConnectAssistantActions(host); // tools/assistant/ui/MainFormAssistant.cpp: the assistant
}
