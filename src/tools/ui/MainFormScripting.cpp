/*
 * Opens script and console windows and runs scripts for the main window's commands and for two
 * services. ConnectScriptingActions registers one shared object for both services; it and the menu
 * commands end in NewScriptChild, NewConsoleChild or a run of a script window. Both creators first
 * hand the new window to placeNewWindow, then apply editor settings if a scripting host is
 * registered, and set the focus last. The host is held by reference throughout, so it must outlive
 * the commands and services.
 */
#include "tools/ui/MainFormScripting.h"

#include "platform/commands/ShellServices.h"
#include "platform/commands/ui/CommandHost.h"
#include "platform/pascalscript/PascalScript.h"
#include "platform/syn/DocumentList.h"
#include "platform/syn/ui/lvMemo.h"
#include "qfUnits/AppGlobals.h"
#include "qfUnits/ErrorLog.h"
#include "qfUnits/Messages.h"
#include "qfUnits/qfFormat.h"
#include "qfUnits/qfOptions.h"
#include "qfUnits/uUtilsLV.h"
#include "tools/ScriptingService.h"
#include "tools/ui/ToolChoosers.h"
#include "tools/ui/mdiconsole.h"
#include "tools/ui/mdiscripting.h"

#include <QComboBox>
#include <QFileInfo>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>

using LorvinCommands::TCommandHost;

namespace {

// Gives two spellings of one file the same text by resolving links and dots. canonicalFilePath is
// empty for a file that does not exist, so such a path falls back to its absolute form and can
// still be compared.
QString canonical(const QString& path) {
    const QString c = QFileInfo(path).canonicalFilePath();
    return c.isEmpty() ? QFileInfo(path).absoluteFilePath() : c;
}

void bringForward(QMdiSubWindow* w) {
    if (w->isMinimized())
        w->showNormal();
    if (QMdiArea* area = w->mdiArea())
        area->setActiveSubWindow(w);
    w->raise();
}

// Window order of a new window, as for every new document window: with "Alte Fenster
// wiederherstellen" the window that was active comes back; with "Neue Fenster nach hinten" the new
// one goes behind the others.
void placeNewWindow(TCommandHost& host, QMdiSubWindow* window) {
    // The active window is read before the new one is added, because adding can change which
    // window is active.
    QMdiArea* area = host.Window() ? host.Window()->findChild<QMdiArea*>() : nullptr;
    QMdiSubWindow* previous = area ? area->activeSubWindow() : nullptr;
    host.AddDocumentWindow(window);
    if (!area || area->subWindowList().size() < 2)
        return;
    QAction* restore = host.Action("mm_Options_RestoreOldChilds");
    QAction* back = host.Action("mm_Options_SendBackNewChilds");
    // Restoring wins when both options are checked; sending back applies only when restoring is
    // off or no window was active before.
    if (restore && restore->isChecked() && previous)
        bringForward(previous);
    else if (back && back->isChecked())
        window->lower();
}

class TScriptWindows final : public IScriptWindows, public LorvinCommands::IScriptRunner {
public:
    explicit TScriptWindows(TCommandHost& host) : m_host(host) {}
    bool OpenScript(const QString& path) override { return NewScriptChild(m_host, path) != nullptr; }
    bool RunActiveScriptWindow() override { return RunActiveScript(); }
    bool RunActiveScript() override {
        QMdiArea* area = m_host.Window() ? m_host.Window()->findChild<QMdiArea*>() : nullptr;
        auto* w = area ? qobject_cast<TMDIScriptingChild*>(area->activeSubWindow()) : nullptr;
        if (!w)
            return false;
        w->ifps_RunExecute();
        return true;
    }
    // Runs a script in a hidden window that is never added to the document area. The window frees
    // itself on Finished; if the start fails it is deleted here, and `error` is left to the
    // child's RunScriptFile to fill. A runtime error does not come back through the result but
    // goes to the error log.
    bool RunScriptFile(const QString& path, QString* error) override {
        auto* w = new TMDIScriptingChild(m_host.Window());
        w->setWindowFlag(Qt::Tool);
        w->hide();
        // The window is freed with deleteLater because this handler runs inside its own signal,
        // where a direct delete would pull the object away from under the emitter.
        QObject::connect(w, &TMDIScriptingChild::Finished, w, [w, path](bool ok) {
            if (!ok && w->Engine().hasRuntimeError())
                LogError(QStringLiteral("RunScriptFile: ") + path + QStringLiteral(": ") +
                             w->Engine().lastErrorText(),
                         true, false);
            w->deleteLater();
        });
        if (!w->RunScriptFile(path, error)) {
            delete w;
            return false;
        }
        return true;
    }

private:
    TCommandHost& m_host;
};

} // namespace

// An empty path gives an untitled window, an existing file is loaded, and a path without a file
// only names the window. Null means that the user cancelled, that the file could not be read, or
// that the window brought forward is not a script window.
TMDIScriptingChild* NewScriptChild(TCommandHost& host, const QString& path) {
    if (!path.isEmpty() && Options().Get(Opt::Options_CheckOpenFiles)) {
        const QString wanted = canonical(path);
        // Names that are not absolute are skipped: an untitled document's name would otherwise be
        // resolved against the current directory and might match by accident. If several windows
        // show the file, the last one in the list is taken.
        QMdiSubWindow* found = nullptr;
        // Any open text document of that file: an editor, a project page, a script window.
        for (TDocument* doc : host.Documents().Documents())
            if (qobject_cast<TlvMemo*>(doc->View()) && QFileInfo(doc->FileName()).isAbsolute() &&
                canonical(doc->FileName()) == wanted)
                found = qobject_cast<QMdiSubWindow*>(doc->Window());
        if (found) {
            const QString text = qfFormat(
                LangMessage(
                    QStringLiteral("Messages"), QStringLiteral("confirm_open"),
                    QStringLiteral("Die Datei \"%s\" ist bereits geöffnet.%nWollen Sie sie erneut öffnen?")),
                TFormatArgs{QFileInfo(path).fileName()});
            const int answer =
                ShowMessageBox(text, AppName, mb::YESNOCANCEL | mb::ICONQUESTION | mb::DEFBUTTON2);
            // Yes falls through and opens a second window on the same file; No brings the open one
            // forward; any other answer does nothing.
            if (answer != IDYES) {
                if (answer == IDNO) {
                    bringForward(found);
                    return qobject_cast<TMDIScriptingChild*>(found);
                }
                return nullptr;
            }
        }
    }
    auto* w = new TMDIScriptingChild();
    if (!path.isEmpty() && QFileInfo(path).isFile()) {
        // Loading comes before the window is placed, so a failed read can delete it without the
        // main window having seen it.
        if (!w->LoadFile(path)) {
            delete w;
            ShowMessageBox(
                qfFormat(LangMessage(QStringLiteral("TMDIScriptingChild"), QStringLiteral("not_read"),
                                     QStringLiteral("Die Datei \"%s\" konnte nicht gelesen werden.")),
                         TFormatArgs{path}),
                AppName, mb::OK | mb::ICONERROR);
            return nullptr;
        }
    } else if (!path.isEmpty()) {
        w->SetFileName(path);
    }
    placeNewWindow(host, w);
    if (IScriptingHost* scripting = ScriptingHost()) {
        scripting->ApplyEditorSettings(w->getEditor());
        // A fixed name is passed, so the highlighter choice does not depend on the script's real
        // extension or on an untitled name.
        scripting->ChooseHighlighter(w->getEditor(), QStringLiteral("script.pas"));
        // Reset after the settings and highlighter, so that a freshly opened script does not count
        // as changed.
        w->getEditor()->setModified(false);
    }
    w->getEditor()->setFocus();
    return w;
}

TMDIConsoleChild* NewConsoleChild(TCommandHost& host) {
    auto* w = new TMDIConsoleChild();
    placeNewWindow(host, w);
    // ApplyLook must follow ApplyEditorSettings: it sets the console's colours, font, hidden
    // margins and read-only state again over the general editor settings.
    if (IScriptingHost* scripting = ScriptingHost()) {
        scripting->ApplyEditorSettings(w->getEditor());
        w->ApplyLook();
    }
    w->EditInput()->setFocus();
    return w;
}

void ConnectScriptingActions(TCommandHost& host) {
    auto scripts = std::make_shared<TScriptWindows>(host);
    host.Services().Provide<IScriptWindows>(scripts);
    host.Services().Provide<LorvinCommands::IScriptRunner>(scripts); // F9 in a script window
    host.Connect("file_newScript", [&host] { NewScriptChild(host, QString()); });
    host.Connect("file_NewConsole", [&host] { NewConsoleChild(host); });
    host.Connect("file_openScript", [&host] {
        // the file chooser takes Qt's form ("Pascal Script (*.pas *.ifps);;...")
        const QString filter = FileFilterToQt(GetFileTypeFilter(QStringLiteral("IFPS"), true) +
                                              GetFileTypeFilter(QStringLiteral("ALL"), false));
        const QString path = ToolChoosers().OpenFileName(host.Window(),
                                                         LangText(QStringLiteral("TMDIScriptingChild"),
                                                                  QStringLiteral("OpenCaption"),
                                                                  QStringLiteral("Scriptdatei öffnen ...")),
                                                         QString(), filter);
        // An empty path means the chooser was cancelled; passed on, it would open an untitled
        // window instead.
        if (!path.isEmpty())
            NewScriptChild(host, path);
    });
}
