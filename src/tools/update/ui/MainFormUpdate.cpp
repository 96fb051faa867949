/*
 * Ties the update dialogs to the main program: one shared object is registered under two service
 * interfaces and also answers the opts_SearchUpdate command. The dialog is built on first use and
 * reused until it is deleted. The reminder hands TAutoUpdateDlg a callback that leads through
 * SearchNow, which shows the dialog and then starts the check.
 */
#include "tools/update/ui/MainFormUpdate.h"

#include "platform/commands/ShellServices.h"
#include "tools/update/UpdateService.h"
#include "tools/update/ui/uAutoUpdateDlg.h"
#include "tools/update/ui/uUpdateDlg.h"

#include <QPointer>
#include <QWidget>

#include <memory>

namespace {

class TUpdateFeature : public IUpdateService, public LorvinCommands::IUpdateReminder {
public:
    explicit TUpdateFeature(LorvinCommands::TCommandHost& host) : m_host(host) {}
    ~TUpdateFeature() override {
        // The QPointer turns null if the dialog was already deleted along with the main window, so
        // it is not deleted twice.
        if (m_dialog)
            delete m_dialog.data();
    }

    TUpdateDlg* Dialog() {
        if (!m_dialog) {
            // A window of its own (not a child of the main window), kept for the program's run.
            m_dialog = new TUpdateDlg(nullptr);
            LorvinCommands::TCommandHost* host = &m_host;
            m_dialog->CloseProgram = [host] {
                QWidget* main = host->Window();
                // Having no main window counts as closed; otherwise close() returns false when the
                // window refuses to close.
                return !main || main->close();
            };
            // Without a parent the dialog would outlive the main window, so its deletion is tied
            // to that window's end here.
            if (QWidget* main = m_host.Window())
                QObject::connect(main, &QObject::destroyed, m_dialog.data(), &QObject::deleteLater);
        }
        return m_dialog;
    }

    void ShowUpdateDialog() override {
        QWidget* main = m_host.Window();
        if (main && !main->isVisible())
            return;
        TUpdateDlg* dialog = Dialog();
        dialog->show();
        dialog->raise();
        dialog->activateWindow();
    }

    void SearchNow() override {
        ShowUpdateDialog();
        // ShowUpdateDialog shows nothing while the main window is hidden, and the dialog may not
        // even exist then, so both are tested before the check starts.
        if (m_dialog && m_dialog->isVisible())
            m_dialog->btn_GetInfosClick();
    }

    void Remind() override {
        auto* self = this;
        TAutoUpdateDlg::CheckAutoUpdate(m_host.Window(), [self] { self->SearchNow(); });
    }

private:
    LorvinCommands::TCommandHost& m_host;
    QPointer<TUpdateDlg> m_dialog;
};

} // namespace

void ConnectUpdateActions(LorvinCommands::TCommandHost& host) {
    auto feature = std::make_shared<TUpdateFeature>(host);
    host.Services().Provide<IUpdateService>(feature);
    host.Services().Provide<LorvinCommands::IUpdateReminder>(feature);
    // The command holds a weak pointer so that it does not keep the feature alive; once the
    // services release it, the command does nothing.
    std::weak_ptr<TUpdateFeature> weak = feature;
    host.Connect("opts_SearchUpdate", [weak] {
        if (auto live = weak.lock())
            live->ShowUpdateDialog();
    });
}
