/*
 * Keeps the open documents as guarded pointers beside a raw pointer to the current one, and
 * signals additions, removals and changes of the current one. Documents come in through Add, which
 * SetCurrent also uses, and go out through Remove or, on destruction, through forget. Both ways
 * out update the list and the current pointer before they emit currentChanged and then removed.
 * ArrangeByWindows only reorders and emits nothing.
 */
#include "platform/syn/DocumentList.h"

#include <algorithm>

TDocumentList::TDocumentList(QObject* parent) : QObject(parent) {}

TDocumentList::~TDocumentList() = default;

void TDocumentList::Add(TDocument* document) {
    if (!document || Contains(document))
        return;
    m_documents.append(document);
    connect(document, &QObject::destroyed, this, &TDocumentList::forget);
    emit added(document);
}

void TDocumentList::Remove(TDocument* document) {
    if (!document)
        return;
    const auto it = std::find(m_documents.begin(), m_documents.end(), document);
    if (it == m_documents.end())
        return;
    m_documents.erase(it);
    // Undoes the connection made in Add; otherwise a document added again would be connected twice
    // and forget would run twice on its destruction.
    disconnect(document, &QObject::destroyed, this, &TDocumentList::forget);
    if (m_current == document) {
        m_current = nullptr;
        emit currentChanged(nullptr);
    }
    emit removed(document);
}

void TDocumentList::forget(QObject* gone) {
    // Called from the document's QObject destructor: only its address is left to compare.
    const qsizetype before = m_documents.size();
    // QObject clears its guarded pointers before it emits destroyed, so the dying document shows
    // up here as a null entry.
    m_documents.removeIf([](const QPointer<TDocument>& d) { return d.isNull(); });
    if (static_cast<QObject*>(m_current) == gone) {
        m_current = nullptr;
        emit currentChanged(nullptr);
    }
    // The TDocument part is already destroyed, so no downcast may look at it: the address alone is
    // handed on, for listeners to compare with what they hold (TDocument derives from QObject alone).
    if (before != m_documents.size())
        emit removed(reinterpret_cast<TDocument*>(gone));
}

bool TDocumentList::Contains(const TDocument* document) const {
    return document && std::any_of(m_documents.begin(), m_documents.end(),
                                   [document](const QPointer<TDocument>& d) { return d == document; });
}

void TDocumentList::SetCurrent(TDocument* document) {
    // A new document is announced by added before currentChanged names it, so listeners already
    // find it in the list.
    if (document)
        Add(document);
    if (m_current == document)
        return;
    m_current = document;
    emit currentChanged(document);
}

QList<TDocument*> TDocumentList::Documents() const {
    QList<TDocument*> result;
    result.reserve(m_documents.size());
    for (const QPointer<TDocument>& d : m_documents)
        if (d)
            result.append(d.data());
    return result;
}

QList<TDocument*> TDocumentList::DocumentsOf(const QObject* window) const {
    QList<TDocument*> result;
    if (!window)
        return result;
    for (const QPointer<TDocument>& d : m_documents)
        if (d && d->Window() == window)
            result.append(d.data());
    return result;
}

QList<QObject*> TDocumentList::Windows() const {
    QList<QObject*> result;
    for (const QPointer<TDocument>& d : m_documents)
        if (d && d->Window() && !result.contains(d->Window()))
            result.append(d->Window());
    return result;
}

TDocument* TDocumentList::DocumentOf(const QObject* view) const {
    if (!view)
        return nullptr;
    for (const QPointer<TDocument>& d : m_documents)
        if (d && d->View() == view)
            return d.data();
    return nullptr;
}

void TDocumentList::ArrangeByWindows(const QList<QObject*>& windowsBackToFront) {
    // A document whose window is not named ranks -1 and sorts before index 0. With windows A, B
    // and documents of B, C, A the ranks are 1, -1, 0, which gives C, A, B.
    auto rank = [&windowsBackToFront](const QPointer<TDocument>& d) {
        const qsizetype i = d ? windowsBackToFront.indexOf(d->Window()) : -1;
        return i < 0 ? qsizetype(-1) : i;
    };
    std::stable_sort(
        m_documents.begin(), m_documents.end(),
        [&rank](const QPointer<TDocument>& a, const QPointer<TDocument>& b) { return rank(a) < rank(b); });
}
