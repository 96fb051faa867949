#pragma once
#include "platform/syn/lvDocument.h"

#include <QList>
#include <QMdiSubWindow>
#include <QPointer>
#include <QString>

class TlvMemo;

// Base of the text document windows (single editor, project, script and console windows). Each is an
// MDI child of the main window; its content widget carries the property "DocumentKind" (the kind's
// name: "editor", "project", "script", "console") so code that walks the MDI area can tell the kinds
// apart without knowing the classes.
class TMDIEditorChild : public QMdiSubWindow {
    Q_OBJECT
public:
    ~TMDIEditorChild() override;

    // The window's active memo, or null.
    virtual TlvMemo* getEditor() const = 0;
    // The active memo's file name from its info set; empty without a memo.
    virtual QString getFileName() const;
    // Editor, Project, Script or Console.
    virtual TDocumentKind Kind() const = 0;
    // The kind's name ("editor", "project", "script" or "console").
    QString DocumentKind() const { return DocumentKindName(Kind()); }

    // The window became the active document window.
    virtual void FormActivate() = 0;
    // Whether the window may close (the main window's close query asks every document window).
    virtual bool FormCloseQuery() { return true; }

protected:
    explicit TMDIEditorChild(QWidget* parent = nullptr);
};

// The kind of any document window (text, project, picture, browser); None for null or a window that
// is no document.
TDocumentKind DocumentKindOfWindow(const QMdiSubWindow* window);

// The document of a window that is no single text (a project's file list, a picture, a browser page),
// made on first use and living with the window; null for null.
TDocument* WindowDocument(QMdiSubWindow* window);
// The documents a window shows, in their order: a text window's editor, a project's pages and then
// its file list, a picture or browser window's own document.
QList<TDocument*> DocumentsOfWindow(QMdiSubWindow* window);

// The single editor window: one memo filling the window.
class TMDISingleChild : public TMDIEditorChild {
    Q_OBJECT
public:
    explicit TMDISingleChild(QWidget* parent = nullptr);
    ~TMDISingleChild() override;

    TlvMemo* lvMemo() const { return m_memo; }
    TlvMemo* getEditor() const override { return m_memo; }
    TDocumentKind Kind() const override { return TDocumentKind::Editor; }

    // The memo becomes the current editor (not forced) and its status handler hears of a caret move,
    // so the inspector shows the caret's context at once.
    void FormActivate() override;
    // Whether the window may close: asks to save a modified document (Yes saves it as Save does,
    // without making it the current editor; Cancel keeps the window).
    bool FormCloseQuery() override;
    // The window goes: the memo's untitled number is released and the current editor cleared.
    void FormClose();

protected:
    void closeEvent(QCloseEvent* e) override;

private:
    TlvMemo* m_memo = nullptr;
    bool m_closed = false;
};
