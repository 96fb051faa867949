#pragma once
#include <functional>
// What the document code of the main window keeps besides the window itself. Shared by
// MainFormDocuments.cpp and MainFormOpen.cpp; nothing outside the main window includes it.
#include "mainwindow/OpenDocuments.h"
#include "mainwindow/ui/MainForm.h"
#include "mainwindow/ui/MainFormActions.h"

#include <QMdiArea>
#include <QMenuBar>

#include <QPointer>
#include <QTimer>

#include <memory>

class TlvMemo;

struct TMainForm::TDocumentState {
    // Context of every connection the document code makes: they end with this state, so nothing
    // reaches it while the main window is being destroyed.
    QObject guard;
    QPointer<QMdiArea> mdi;
    bool dying = false;

    QPointer<TlvMemo> current;
    bool hasEditor = false;
    bool hasChildren = false;
    bool editorWithChildren = false;
    bool wired = false;

    // The idle update: a zero-interval single-shot timer started by the events that can change what
    // the actions show, so the update runs once after the queue has drained, never in a loop.
    QTimer idle;
    int updateDepth = 0;
    // Watches the current editor's changes for the update (MainFormDocuments.cpp).
    std::unique_ptr<QObject> currentWatch;

    // Whether new-from-clipboard has something to take, and whether the clipboard holds text (Paste);
    // recomputed when the clipboard changes.
    bool clipboardUsable = false;
    bool clipboardText = false;

    int panelIconIndex = -1;
};

// The action or named item `name` of the main window's command surface, or null.
QAction* DocumentAction(const TMainForm* form, const QString& name);

// The text of `key` in [Messages] with `%s` filled by `arg`, a file name or path shown readably
// (qfFileNames::displayName; expanded when `expand` is set).
QString DocumentMessage(const QString& key, const QString& builtIn, const QString& arg, bool expand);

// The memory the system can still give the program, in bytes (MemAvailable); tests replace it.
extern std::function<qint64()> AvailableMemoryBytes;
// A file larger than a quarter of the available memory is opened only when the user says so. True:
// open it.
bool ConfirmLargeFile(const QString& path);

// The confirm_open question for a file that is already open in `found`: Yes opens it again, No brings
// its window forward (in a project window the page that shows it), Cancel stops. Returns the answer.
int ConfirmOpenAgain(QMdiArea* mdi, const QString& path, const TMainForm::TFoundFile& found);
