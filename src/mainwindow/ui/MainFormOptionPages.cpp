/*
 * Connects the stored option lists to the running program. The lists are loaded first, then the
 * colour schemes go to the highlighters, and last the default signature is offered as a service
 * and as a fact for the command rules. Both ask the shared list object at the moment of use, so a
 * changed signature needs no new registration, just another evaluation of the rules.
 */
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
    // The fact has no change notice of its own, so this signal triggers the evaluation. With the
    // window as context object the connection ends when the window is destroyed.
    QObject::connect(&lists, &TOptionLists::signaturesChanged, window, [&host] { host.UpdateCommands(); });
}
