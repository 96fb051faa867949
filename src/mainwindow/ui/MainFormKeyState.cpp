#include "mainwindow/ui/MainFormKeyState.h"
#include "mainwindow/Messages.h"
#include "mainwindow/ui/MainForm.h"
#include "mainwindow/ui/StatusPanel.h"
#include "platform/keystate/KeyState.h"

#include <QPointer>

namespace {

// A panel is enabled while its key is on; its hint tells the state. An unknown state (no X display)
// leaves the panel disabled without a hint.
void showLock(TStatusPanel* panel, std::optional<bool> on, const char* key, const QString& name) {
    if (!panel)
        return;
    panel->setEnabled(on.value_or(false));
    const QString section = QStringLiteral("TKeyState");
    panel->setToolTip(!on   ? QString()
                      : *on ? LangText(section, QString::fromLatin1(key) + QStringLiteral("On"),
                                       name + QStringLiteral(" Lock ON"))
                            : LangText(section, QString::fromLatin1(key) + QStringLiteral("Off"),
                                       name + QStringLiteral(" Lock OFF")));
    panel->update();
}

} // namespace

TKeyState* MainFormKeyState(const TMainForm* form) {
    return form ? form->findChild<TKeyState*>(QStringLiteral("KeyState"), Qt::FindDirectChildrenOnly)
                : nullptr;
}

void ConnectKeyStateActions(TMainForm* form, LorvinCommands::TCommandHost&) {
    // The states are only read: switching a lock key would change it for the whole desktop session.
    auto* keys = new TKeyState(form);
    keys->setObjectName(QStringLiteral("KeyState"));
    const QPointer<TMainForm> f(form);
    keys->OnNumLock = [f, keys] {
        if (f)
            showLock(f->StatusPanel(1), keys->NumLock(), "Num", QStringLiteral("NUM"));
    };
    keys->OnCapsLock = [f, keys] {
        if (f)
            showLock(f->StatusPanel(2), keys->CapsLock(), "Caps", QStringLiteral("CAPS"));
    };
    keys->OnCapsLock();
    keys->OnNumLock();
}
