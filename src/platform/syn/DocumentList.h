#pragma once
#include "platform/syn/lvDocument.h"

#include <QList>
#include <QObject>
#include <QPointer>

// The open documents of the main window, in window order: back to front, the documents of one window
// in the order the window reported them (a project's pages, then the project's own file list). The
// host owns the list; the document windows report their documents to it, and features that act on
// open documents (Save All, the close query, the inspector, completion, the preview, the status bar,
// the spell checker) read it and listen to its signals instead of walking the windows.
//
// The list does not own its documents: each lives with the window or editor that shows it, and a
// document that is destroyed leaves the list by itself.
class TDocumentList : public QObject {
    Q_OBJECT
public:
    explicit TDocumentList(QObject* parent = nullptr);
    ~TDocumentList() override;

    // Adds a document at the front (a new window comes on top); a listed one stays where it is.
    void Add(TDocument* document);
    // Takes a document off the list; it stops being the current one.
    void Remove(TDocument* document);
    bool Contains(const TDocument* document) const;
    int Count() const { return int(m_documents.size()); }

    // The document the commands act on, or null.
    TDocument* Current() const { return m_current; }
    // Makes a document current (null: none); a document not on the list is added first.
    void SetCurrent(TDocument* document);

    // Every document, back to front.
    QList<TDocument*> Documents() const;
    // The documents of one window, in their order.
    QList<TDocument*> DocumentsOf(const QObject* window) const;
    // The windows of the documents, back to front, each once.
    QList<QObject*> Windows() const;
    // The document shown by a widget (an editor, a picture window), or null.
    TDocument* DocumentOf(const QObject* view) const;

    // Puts the documents into the order of their windows, given back to front; the documents of one
    // window keep their order among themselves, documents of windows not named go to the back.
    void ArrangeByWindows(const QList<QObject*>& windowsBackToFront);

signals:
    void added(TDocument* document);
    void removed(TDocument* document);
    // The current document changed (null: none).
    void currentChanged(TDocument* document);

private:
    void forget(QObject* gone);

    QList<QPointer<TDocument>> m_documents;
    // Cleared by Remove and by the document's destruction (a guarded pointer would already be null
    // when the destruction is reported).
    TDocument* m_current = nullptr;
};
