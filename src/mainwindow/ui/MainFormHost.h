#pragma once
#include "platform/commands/ui/CommandHost.h"
#include "platform/syn/DocumentList.h"

#include <QPointer>

#include <array>
#include <functional>
#include <vector>

class QAction;
class TMainForm;

// The main window as the features see it (platform/commands/ui/CommandHost.h): wiring by checked
// names, the facts of the enabling rules, the documents and the services.
class TMainFormHost final : public LorvinCommands::TCommandHost {
public:
    explicit TMainFormHost(TMainForm* form);
    ~TMainFormHost() override;

    void Connect(LorvinCommands::TCommandName name, std::function<void()> handler) override;
    void ConnectPopup(LorvinCommands::TCommandName menu, std::function<void()> handler) override;
    QAction* Action(LorvinCommands::TCommandName name) const override;
    QMenu* Menu(LorvinCommands::TCommandName name) const override;

    void ProvideFact(LorvinCommands::TFact fact, std::function<bool()> provider) override;
    void UpdateCommands() override;
    // The provided fact's value; false while nobody provides it.
    bool Fact(LorvinCommands::TFact fact) const;

    // In the document windows' stacking order at every call.
    TDocumentList& Documents() override;
    QWidget* Window() const override;
    TlvMemo* CurrentEditor() const override;
    QList<TlvMemo*> Editors() const override;
    bool OpenFile(const QString& path) override;
    TlvMemo* OpenFileAt(const QString& path, int line, int column) override;
    TlvMemo* NewDocument(const QString& text, const QString& suggestedName, int highlighter) override;
    void AddDocumentWindow(QMdiSubWindow* window) override;
    void WatchCurrentDocument(std::function<void(TlvMemo*)> handler) override;
    bool ConfirmEncoding(TlvMemo* memo, const QString& name) override;

    LorvinCommands::TServices& Services() override { return m_services; }

private:
    // The document list's current document changed, or its file name did: the watchers hear of it
    // when the editor or its name differs from what they heard last.
    void followCurrent(TDocument* document);
    void noteCurrentDocument(TlvMemo* memo);

    QPointer<TMainForm> m_form;
    TDocumentList m_documents;
    std::array<std::function<bool()>, static_cast<size_t>(LorvinCommands::TFact::Count)> m_facts;
    LorvinCommands::TServices m_services;
    std::vector<std::function<void(TlvMemo*)>> m_documentWatchers;
    QMetaObject::Connection m_currentName;
    QPointer<TlvMemo> m_lastDocument;
    QString m_lastDocumentName;
    bool m_documentNoted = false;
};
