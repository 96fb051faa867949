#pragma once
// What the document code of the main window keeps besides the window itself. Shared by
// MainFormDocuments.cpp and MainFormOpen.cpp; nothing outside the main window includes it.
#include "mainwindow/OpenDocuments.h"
#include "mainwindow/ui/MainForm.h"
#include "mainwindow/ui/MainFormActions.h"

#include <QMenuBar>

#include <QHash>
#include <QLabel>
#include <QPointer>
#include <QTimer>

#include <array>
#include <memory>

class TlvMemo;

struct TMainForm::TDocumentState {
    QPointer<TlvMemo> current;
    bool hasEditor = false;
    bool hasChildren = false;
    bool editorWithChildren = false;
    bool inspectorActive = true;

    TMainFormCommands commands;
    bool wired = false;
    QHash<QString, QPointer<QAction>> actionCache;

    TMRUList mruFiles;
    TMRUList mruProjects;

    // The idle update: a zero-interval single-shot timer started by the events that can change what
    // the actions show, so the update runs once after the queue has drained, never in a loop.
    QTimer idle;
    int updateDepth = 0;
    std::unique_ptr<QObject> idleFilter;

    // Whether new-from-clipboard has something to take; recomputed when the clipboard changes.
    bool clipboardUsable = false;

    std::array<QPointer<QLabel>, 6> panels;
    QPointer<QLabel> panelIcon;
    int panelIconIndex = -1;
};

// The action or named item `name` of the main window's command surface, or null.
QAction* DocumentAction(const TMainForm* form, const QString& name);

// Document kind of an MDI child: "editor", "project", "script", "console", "picture", "browser", or
// empty for a window that says nothing.
QString DocumentKindOf(const QMdiSubWindow* window);

// The text of `key` in [Messages] with `%s` filled by `arg` (expanded when `expand` is set).
QString DocumentMessage(const QString& key, const QString& builtIn, const QString& arg, bool expand);
