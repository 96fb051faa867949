#pragma once
#include "platform/commands/CommandNames.h"
#include "qfUnits/Services.h"

#include <QList>
#include <QString>

#include <functional>

class QAction;
class QMdiSubWindow;
class QMenu;
class QWidget;
class TDocumentList;
class TlvMemo;

namespace LorvinCommands {

// Facts of a feature that enabling rules of the command table look at. The feature that knows the
// fact provides it; until one does, the fact is false.
enum class TFact : unsigned char {
    FtpConnected,       // a live FTP connection
    FtpDownloading,     // the FTP panel is downloading
    FtpFilesChosen,     // files are chosen in the FTP list
    FtpFoldersChosen,   // folders are chosen in the FTP list
    FtpLog,             // the FTP log holds something
    FtpTransfer,        // an FTP transfer is running
    Signature,          // a signature is chosen in the options
    AssistantAvailable, // an assistant can be used on this system
    AssistantLoaded,    // an assistant character is loaded
    AssistantVisible,   // ... and shown
    HelpFile,           // the help exists in the program folder
    ColourAtCaret,      // the word at the current editor's caret is a colour
    PreviewAvailable,   // the current document has a preview (its submenu has an entry)
    Count
};

// What a feature sees of the main window. Each feature has one function
//
//     void Connect<Feature>Actions(LorvinCommands::TCommandHost& host);
//
// in its own file, listed once in the main window's composition list; there it connects its
// handlers, provides its facts and services and keeps what it needs of the host. Enabling comes
// from the command table's rules alone: a feature never enables or disables a table action itself.
class TCommandHost {
public:
    virtual ~TCommandHost() = default;

    // ---- Wiring ----
    // Runs `handler` when the action or item is triggered; the action counts as handled from now on
    // (an action nobody connected stays disabled).
    virtual void Connect(TCommandName name, std::function<void()> handler) = 0;
    // Runs `handler` when the named menu is about to show.
    virtual void ConnectPopup(TCommandName menu, std::function<void()> handler) = 0;
    virtual QAction* Action(TCommandName name) const = 0;
    virtual QMenu* Menu(TCommandName name) const = 0;

    // ---- Enabling ----
    virtual void ProvideFact(TFact fact, std::function<bool()> provider) = 0;
    // Evaluates the rules again, once, after a fact changed (the feature calls it where the fact
    // changes; nothing polls).
    virtual void UpdateCommands() = 0;

    // ---- Documents ----
    // The open documents in window order (back to front), the current one and their changes
    // (platform/syn/DocumentList.h). Features that act on open documents read and watch this list;
    // they never walk the document windows.
    virtual TDocumentList& Documents() = 0;
    // The main window, parent of the features' dialogs.
    virtual QWidget* Window() const = 0;
    // The editor the commands act on, or null.
    virtual TlvMemo* CurrentEditor() const = 0;
    // Every text editor of the open document windows (project pages included), back to front.
    virtual QList<TlvMemo*> Editors() const = 0;
    // Opens a file the way File > Open does; false when nothing was opened.
    virtual bool OpenFile(const QString& path) = 0;
    // Opens a text file (or brings its window forward) and puts the caret at the 1-based line and
    // column; the editor, or null.
    virtual TlvMemo* OpenFileAt(const QString& path, int line, int column) = 0;
    // A new untitled editor window holding `text` (unmodified) with the highlighter of that index
    // (-1: chosen from `suggestedName`); `suggestedName` is what Save As proposes.
    virtual TlvMemo* NewDocument(const QString& text, const QString& suggestedName, int highlighter) = 0;
    // Adds a document window a feature made (script, console, browser window) to the document area.
    virtual void AddDocumentWindow(QMdiSubWindow* window) = 0;
    // Runs `handler` whenever the current editor changes, or its file name does (Save As), with the
    // editor now current (null for none).
    virtual void WatchCurrentDocument(std::function<void(TlvMemo*)> handler) = 0;
    // The question Save asks when the document's encoding cannot hold its text (`name` is the file
    // name shown); false: do not write it anywhere. May switch the document to UTF-8, as Save does.
    virtual bool ConfirmEncoding(TlvMemo* memo, const QString& name) = 0;

    // ---- Services ----
    virtual TServices& Services() = 0;
};

} // namespace LorvinCommands
