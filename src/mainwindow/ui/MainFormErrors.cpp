// The main window's side of error reporting: the application's exception handler, closing unchanged
// document windows when memory runs short, closing the program, and the hint handlers.
#include "mainwindow/ui/MainForm.h"

#include "mainwindow/AppGlobals.h"
#include "mainwindow/ErrorLog.h"
#include "mainwindow/Messages.h"
#include "mainwindow/ui/MainFormHost.h"
#include "mainwindow/ui/MessageBoxUi.h"
#include "mainwindow/ui/mdiEditorChild.h"
#include "platform/commands/ShellServices.h"
#include "platform/syn/DocumentList.h"
#include "platform/syn/lvDocument.h"
#include "qfUnits/Services.h"

#include <QApplication>
#include <QEvent>
#include <QMdiArea>
#include <QMdiSubWindow>

#include <cstdlib>

namespace {
// Tooltips stay away while the assistant speaks the hints.
class HintFilter : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (e->type() == QEvent::ToolTip && MainForm && !MainForm->AppOnShowHint())
            return true;
        return QObject::eventFilter(watched, e);
    }
};

// A document window that may be closed to free memory: picture and browser windows always, text
// windows (editor, script, console) when unmodified, project windows never. Document windows say
// what they are (DocumentKindOfWindow); the modified state is the window's own.
bool closableWhenShort(QMdiSubWindow* sub) {
    QWidget* w = sub->widget();
    const TDocumentKind kind = DocumentKindOfWindow(sub);
    if (kind == TDocumentKind::Project)
        return false;
    if (kind == TDocumentKind::Picture || kind == TDocumentKind::Browser)
        return true;
    return w && !sub->isWindowModified() && !w->isWindowModified();
}

class TErrorLogShell final : public IErrorLogShell {
public:
    bool CloseUnchangedEditors() override;
    void CloseApplication() override;
};

bool TErrorLogShell::CloseUnchangedEditors() {
    if (!MainForm)
        return false;
    QList<QPointer<QMdiSubWindow>> victims;
    for (QObject* window : MainForm->Documents().Windows()) {
        auto* sub = qobject_cast<QMdiSubWindow*>(window);
        if (sub && closableWhenShort(sub))
            victims << sub;
    }
    for (const auto& sub : victims) {
        if (sub)
            sub->close();
    }
    return !victims.isEmpty();
}

void TErrorLogShell::CloseApplication() {
    try {
        if (MainForm) {
            MainForm->close();
            return;
        }
        QCoreApplication::quit();
    } catch (...) {
        try {
            QCoreApplication::quit();
        } catch (...) {
            std::_Exit(1);
        }
    }
}
} // namespace

void TMainForm::AppException(QObject* sender, const std::exception* e) {
    const QString context = QStringLiteral("[ Unhandled Exception ]");
    if (e)
        ReportException(*e, context, sender, false);
    else
        ReportCurrentException(context, sender, false);
}

void TMainForm::AppOnHint(const QString& hint) {
    auto* assistant = Services().Get<LorvinCommands::IAssistant>();
    if (UsesAgent && assistant && assistant->Visible()) {
        QString text = hint;
        text.remove('&');
        if (!text.trimmed().isEmpty() && AgentSpeaksHints)
            assistant->Speak(text, int(text.size()) * 35 + 1000);
    }
}

bool TMainForm::AppOnShowHint() const {
    auto* assistant = m_host ? m_host->Services().Get<LorvinCommands::IAssistant>() : nullptr;
    return !(UsesAgent && AgentSpeaksHints && assistant && assistant->Visible());
}

void InstallMainFormHooks() {
    LorvinCommands::ProgramServices().Provide<IErrorLogShell>(std::make_shared<TErrorLogShell>());
    InstallWidgetMessageBoxes();
    if (qApp)
        qApp->installEventFilter(new HintFilter(qApp));
}
