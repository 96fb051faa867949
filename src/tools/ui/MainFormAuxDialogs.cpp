#include "tools/ui/MainFormAuxDialogs.h"

#include "platform/syn/ui/lvMemo.h"
#include "tools/ui/uDlgAbout.h"
#include "tools/ui/uDlgFileProperties.h"

#include <QApplication>
#include <QComboBox>
#include <QPointer>

#include <memory>

namespace {

// The about box is not shown over the splash window, and only once at a time.
bool aboutBlocked() {
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (!w->isVisible())
            continue;
        if (w->objectName() == QLatin1String("SplashDlg") || qobject_cast<TDlgAbout*>(w))
            return true;
    }
    return false;
}

} // namespace

void ConnectAuxDialogActions(LorvinCommands::TCommandHost& host) {
    LorvinCommands::TCommandHost* h = &host;

    host.Connect("ma_ShowAbout", [h] {
        if (aboutBlocked())
            return;
        // Modal for the user, without a nested event loop: it frees itself when closed.
        auto* dialog = new TDlgAbout(h->Window());
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        dialog->setWindowModality(Qt::ApplicationModal);
        dialog->show();
    });

    // One properties dialog, made on first use and kept while the main window lives.
    auto properties = std::make_shared<QPointer<TDlgFileProperties>>();
    host.Connect("file_ShowProperties", [h, properties] {
        TlvMemo* editor = h->CurrentEditor();
        if (!editor)
            return;
        if (!*properties) {
            *properties = new TDlgFileProperties(h->Window());
            // It is a window of its own; it goes with the main window.
            if (QWidget* main = h->Window())
                QObject::connect(main, &QObject::destroyed, properties->data(), &QObject::deleteLater);
        }
        QString highlighter;
        if (QWidget* main = h->Window())
            if (auto* box = main->findChild<QComboBox*>(QStringLiteral("Box_Highlighter")))
                highlighter = box->currentText();
        (*properties)->ShowFor(editor->InfoSet().FileName(), editor, highlighter);
    });
}
