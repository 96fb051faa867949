#include "mainwindow/ui/MainFormOptionPages.h"

#include "mainwindow/HighlighterSchemes.h"
#include "mainwindow/OptionLists.h"
#include "mainwindow/ui/DMLorvin.h"
#include "mainwindow/ui/MainForm.h"
#include "mainwindow/ui/MainFormEditing.h"
#include "platform/commands/ui/CommandHost.h"
#include "platform/shell/qfIconStuff.h"
#include "platform/syn/ui/lvMemo.h"

#include <QAction>
#include <QFileInfo>
#include <QPointer>
#include <QProcess>

namespace {

class TSignatureSource : public ISignatureSource {
public:
    bool HasDefaultSignature() const override {
        return Signatures::HasDefaultSignature(TOptionLists::instance().signatures());
    }
    QString DefaultSignatureText() const override {
        QString text;
        Signatures::GetDefaultSignatureText(TOptionLists::instance().signatures(), text);
        return text;
    }
};

// Starts a user tool: the parameters split like a command line, "%curfile%" replaced in each
// argument by the current document's path; never through a shell.
void runTool(LorvinCommands::TCommandHost& host, const TListItem& tool) {
    QString current;
    if (TlvMemo* memo = host.CurrentEditor())
        current = memo->InfoSet().FileName();
    QStringList args = QProcess::splitCommand(tool.sub(1));
    for (QString& a : args)
        a.replace(QStringLiteral("%curfile%"), current, Qt::CaseInsensitive);
    QProcess::startDetached(tool.sub(0), args, current.isEmpty() ? QString() : QFileInfo(current).absolutePath());
}

void rebuildToolsMenu(LorvinCommands::TCommandHost& host) {
    auto* form = qobject_cast<TMainForm*>(host.Window());
    if (!form)
        return;
    form->Commands().clearGroup("lsUserTools");
    const TListItems& tools = TOptionLists::instance().tools();
    for (int i = 0; i < tools.size(); ++i) {
        const TListItem tool = tools.at(i);
        auto* a = new QAction(GetFileIcon(tool.sub(0)), tool.caption, form);
        a->setObjectName(QStringLiteral("lsUserTools_%1").arg(i));
        // Script tools run in a script window, which this menu cannot open.
        a->setEnabled(tool.sub(1).trimmed().compare(QStringLiteral("%runscript%"), Qt::CaseInsensitive) != 0 &&
                      !tool.sub(0).trimmed().isEmpty());
        QObject::connect(a, &QAction::triggered, form, [&host, tool] { runTool(host, tool); });
        form->Commands().addToGroup("lsUserTools", a);
    }
}

} // namespace

void ConnectOptionPagesActions(LorvinCommands::TCommandHost& host) {
    TOptionLists& lists = TOptionLists::instance();
    lists.Load();
    if (DMLorvin)
        LoadHighlighterSchemes(DMLorvin->Highlighters(), HighlighterSchemeFolder());

    host.Services().Provide<ISignatureSource>(std::make_shared<TSignatureSource>());
    host.ProvideFact(LorvinCommands::TFact::Signature,
                     [] { return Signatures::HasDefaultSignature(TOptionLists::instance().signatures()); });
    QWidget* window = host.Window();
    QObject::connect(&lists, &TOptionLists::signaturesChanged, window, [&host] { host.UpdateCommands(); });
    QObject::connect(&lists, &TOptionLists::toolsChanged, window, [&host] { rebuildToolsMenu(host); });
    rebuildToolsMenu(host);
}
