/*
 * Keeps the proposal's item and insert lists together with the editors it serves, which are held
 * by guarded pointers and so are never owned here.
 */
#include "platform/syn/SynCompletionProposal.h"

TSynCompletionProposal::TSynCompletionProposal(const QString& name, QObject* parent) : QObject(parent) {
    setObjectName(name);
}

void TSynCompletionProposal::AddEditor(QObject* editor) {
    if (editor && !HasEditor(editor))
        m_editors.append(editor);
}

void TSynCompletionProposal::RemoveEditor(QObject* editor) {
    // Also sweeps out entries of destroyed editors, which HasEditor and Editors merely skip.
    m_editors.removeIf([editor](const QPointer<QObject>& p) { return !p || p.data() == editor; });
}

bool TSynCompletionProposal::HasEditor(QObject* editor) const {
    for (const auto& p : m_editors)
        if (p && p.data() == editor)
            return true;
    return false;
}

QList<QObject*> TSynCompletionProposal::Editors() const {
    QList<QObject*> out;
    for (const auto& p : m_editors)
        if (p)
            out << p.data();
    return out;
}

void TSynCompletionProposal::SetLists(const QStringList& items, const QStringList& inserts) {
    // Both lists are replaced before the signal, so a listener never sees new items beside old
    // inserts.
    ItemList = items;
    InsertList = inserts;
    emit ListsChanged();
}
