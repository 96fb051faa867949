/*
 * Shows the current editor's file in a browser view and keeps the preview submenu in step with
 * that file's type. A change of the current document rebuilds the submenu with at most one entry,
 * whose handler picks the view: a project's preview tab, a browser window already tied to the
 * path, or a new one. The xml kind loads the file by its URL, while PHP output and style sheet
 * samples are handed over as bytes through LoadHtmlIntoBrowser. PHP runs finish later: runInto
 * notes runner and browser in m_runs, shows an interim page and replaces it when the runner
 * reports back.
 */
#include "mainwindow/ui/MainFormPreview.h"

#include "mainwindow/AppGlobals.h"
#include "mainwindow/DeletionJobs.h"
#include "mainwindow/ErrorLog.h"
#include "mainwindow/Messages.h"
#include "mainwindow/PreviewCss.h"
#include "mainwindow/ui/MainForm.h"
#include "mainwindow/ui/WebEngineHost.h"
#include "mainwindow/ui/mdiBrowserChild.h"
#include "mainwindow/ui/mdiEditorChild.h"
#include "mainwindow/ui/mdiProjectChild.h"
#include "platform/syn/DocumentList.h"
#include "platform/syn/ui/lvMemo.h"
#include "qfUnits/IniStreams.h"
#include "qfUnits/qfCodec.h"
#include "qfUnits/qfFormat.h"
#include "qfUnits/qfSomeFunctions.h"
#include "qfUnits/uUtilsLV.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QMdiArea>
#include <QMenu>
#include <QSaveFile>
#include <QTabWidget>
#include <QUrl>
#include <QWidget>

namespace {

// WebEngine's setContent takes at most 2 MB; larger pages are loaded from a file.
constexpr qsizetype kSetContentLimit = 2 * 1024 * 1024 - 4096;

QString previewText() {
    return LangText(QStringLiteral("Misc"), QStringLiteral("PreviewInBrowser"),
                    QStringLiteral("Im Browser anzeigen"));
}

// Makes the project's preview tab the current page (its editor stops being the current one) and
// hands back its browser, ready for a preview.
QWidget* showPreviewTab(TMDIProjectChild* project) {
    project->MDIPageControl()->setCurrentWidget(project->Sheet_Prev());
    // Called directly because the tab widget sends no change signal when the preview tab is
    // already the current one.
    project->MDIPageControlChange();
    TBrowserPreview::PrepareBrowser(project->PreviewBrowser());
    return project->PreviewBrowser();
}

// The kind of a text document window; None for any other window.
TDocumentKind kindOf(const QMdiSubWindow* w) {
    // The cast also succeeds for classes derived from the editor window, which is how callers can
    // get Project or Script back from here.
    if (auto* e = qobject_cast<const TMDIEditorChild*>(w))
        return e->Kind();
    return TDocumentKind::None;
}

} // namespace

TBrowserPreview::TBrowserPreview(TMainForm* form) : QObject(form), m_form(form) {}

TBrowserPreview::~TBrowserPreview() = default;

void TBrowserPreview::PrepareBrowser(QWidget* browser) {
    WebViewUsePreviewProfile(browser);
}

TPhpRunSettings TBrowserPreview::RunSettings() const {
    TPhpRunSettings s;
    s.helper = AppDir + QStringLiteral("/lorvin-phprun");
    s.ini = AppDir + QStringLiteral("/Data/phprun.ini");
    const int seconds = SettingsStore ? SettingsStore->ReadInteger(QStringLiteral("Preview"),
                                                                   QStringLiteral("PhpTimeout"), 30)
                                      : 30;
    // Bounded before the conversion to milliseconds: a stored 0 gives 1000, a stored 5000 gives
    // 3600000, so the product fits an int.
    s.timeoutMs = qBound(1, seconds, 3600) * 1000;
    return s;
}

// Both ways tell the browser the charset that PreviewCharset finds in the bytes: a small page
// carries it in the MIME type, a large one in a meta tag written ahead of the script's output.
void TBrowserPreview::LoadHtmlIntoBrowser(const QByteArray& html, QWidget* browser,
                                          const QString& baseFolder) {
    if (!browser)
        return;
    PrepareBrowser(browser);
    const QByteArray charset = PreviewCharset(html);
    // The closing slash makes the last folder part of the base. With /a/b/ the link x.png resolves
    // to /a/b/x.png, without the slash it would become /a/x.png.
    const QUrl base = QUrl::fromLocalFile(QDir(baseFolder).absolutePath() + QLatin1Char('/'));
    // Counted in bytes, not characters; a page of exactly 2093056 bytes still takes this way.
    if (html.size() <= kSetContentLimit) {
        // An empty output shows an empty page, never the previous one.
        WebViewSetContent(browser, html, QStringLiteral("text/html;charset=") + QString::fromLatin1(charset),
                          base);
        return;
    }
    // A large page: a file of its own in the private temporary folder, with the script's folder as
    // the base of its relative links.
    QSaveFile f(GetTempDir() + QStringLiteral("/preview-%1.html").arg(QCoreApplication::applicationPid()));
    if (!f.open(QIODevice::WriteOnly))
        return;
    f.write(QByteArrayLiteral("<meta charset=\"") + charset + QByteArrayLiteral("\"><base href=\"") +
            base.toEncoded() + QByteArrayLiteral("\">"));
    f.write(html);
    // QSaveFile puts the file under its final name at commit, so the view is pointed at a complete
    // page or not at all. The name holds just the process id, so the next large page of this
    // program replaces this one.
    if (f.commit()) {
        AddDeletionJob(f.fileName());
        WebViewSetPreviewFolder(QUrl::fromLocalFile(f.fileName()), QDir(baseFolder).absolutePath());
        WebViewLoad(browser, QUrl::fromLocalFile(f.fileName()));
    }
}

// Tries the plain text of the path first, then the canonical form, which resolves links and dots.
// The canonical form is empty for a file that does not exist; the test for that keeps two
// different missing files from counting as the same one.
TMDIBrowserChild* TBrowserPreview::BrowserFor(const QString& path) const {
    if (!m_form)
        return nullptr;
    const QString canonical = QFileInfo(path).canonicalFilePath();
    for (TDocument* doc : m_form->Documents().Documents()) {
        auto* b =
            doc->Kind() == TDocumentKind::Browser ? qobject_cast<TMDIBrowserChild*>(doc->View()) : nullptr;
        if (b && !b->PreviewFile.isEmpty() &&
            (b->PreviewFile == path ||
             (!canonical.isEmpty() && QFileInfo(b->PreviewFile).canonicalFilePath() == canonical)))
            return b;
    }
    return nullptr;
}

void TBrowserPreview::BuildPreviewMenu(const QString& extension, bool project) {
    Q_UNUSED(project); // the project variant for style sheets is never asked for
    if (!m_form)
        return;
    QMenu* menu = m_form->Commands().menu("TBLinkedSubMenu");
    if (!menu)
        return;
    const QString ext = extension.toLower();
    // The entries are children of the main window, so clear() takes them out of the menu without
    // deleting them and each rebuild would leave one behind. deleteLater keeps an action alive
    // until control is back in the event loop, even if the rebuild runs during its own signal.
    for (QAction* a : menu->actions())
        if (a->objectName().startsWith(QLatin1String("TSB_Linked")))
            a->deleteLater();
    menu->clear();
    // The extension is the current document's (empty for none); whether an editor is current at the
    // moment is the rule's part, so the entry is there once the editor becomes current.
    const QString kind = ext.isEmpty() || QCoreApplication::closingDown()
                             ? QString()
                             : PreviewKindForExtension(ext, GetFileTypeRawMasks(QStringLiteral("XML")),
                                                       GetFileTypeRawMasks(QStringLiteral("HTML")),
                                                       GetFileTypeRawMasks(QStringLiteral("PHP")),
                                                       GetFileTypeRawMasks(QStringLiteral("CSS")));
    // The submenu's enabling follows the fact; the rules are evaluated once the change is done.
    const bool available = !kind.isEmpty();
    // Available() feeds the command rules, so the new value is stored before the update is
    // requested. Going from one previewable type to another requests nothing, as the submenu stays
    // on.
    const bool changed = available != m_available;
    m_available = available;
    if (changed)
        m_form->RequestActionUpdate();
    if (!available)
        return;
    // The extension ".xml" becomes "xml" and the object name "TSB_Linkedxml". The next rebuild
    // finds the entry by that prefix.
    QString bare = ext;
    bare.remove(QLatin1Char('.'));
    auto* item = new QAction(previewText(), m_form);
    item->setObjectName(QStringLiteral("TSB_Linked") + bare);
    // Any kind other than xml and php ends at the style sheet handler, so a further kind needs a
    // branch of its own here.
    if (kind == QLatin1String("xml"))
        connect(item, &QAction::triggered, this, &TBrowserPreview::TSB_PreviewXMLClick);
    else if (kind == QLatin1String("php"))
        connect(item, &QAction::triggered, this, &TBrowserPreview::TSB_PreviewPHPClick);
    else
        connect(item, &QAction::triggered, this, &TBrowserPreview::TSB_PreviewCSSClick);
    menu->addAction(item);
}

// Callers have to check m_form first. PreviewFile is the mark by which BrowserFor finds this
// window again, so a window without it would not be reused for the same path.
TMDIBrowserChild* TBrowserPreview::newBrowserWindow(const QString& path) {
    TMDIBrowserChild* child = m_form->NewBrowserChild(QFileInfo(path).fileName());
    child->PreviewFile = path;
    PrepareBrowser(child->WebBrowser());
    return child;
}

void TBrowserPreview::TSB_PreviewXMLClick() {
    if (!m_form)
        return;
    TlvMemo* memo = m_form->ActiveSynMemo();
    QMdiSubWindow* active = m_form->ActiveDocumentWindow();
    if (!memo || !active)
        return;
    const QString path = memo->InfoSet().FileName();
    const TDocumentKind kind = kindOf(active);
    if (kind == TDocumentKind::Project) {
        // The static cast rests on the kind just tested.
        WebViewLoad(showPreviewTab(static_cast<TMDIProjectChild*>(active)), QUrl::fromLocalFile(path));
    } else if (kind == TDocumentKind::Script) {
        ShowMessageBox(LangText(QStringLiteral("Messages"), QStringLiteral("func_not_avail"),
                                QStringLiteral("Funktion nicht verfügbar.")),
                       AppName, mb::OK | mb::ICONINFORMATION);
    } else if (kind == TDocumentKind::Editor) {
        // A window that already previews this file is loaded again and brought forward, so
        // repeated previews do not pile up windows.
        if (TMDIBrowserChild* b = BrowserFor(path)) {
            PrepareBrowser(b->WebBrowser());
            WebViewLoad(b->WebBrowser(), QUrl::fromLocalFile(path));
            m_form->MDIClient()->setActiveSubWindow(b);
        } else {
            WebViewLoad(newBrowserWindow(path)->WebBrowser(), QUrl::fromLocalFile(path));
        }
    }
}

// Ended runs can stay in m_runs until the next call of runInto, so an entry alone proves nothing
// and the runner itself is asked.
bool TBrowserPreview::IsRunning(const QWidget* browser) const {
    for (const TRun& run : m_runs)
        if (run.browser == browser && run.runner && run.runner->IsRunning())
            return true;
    return false;
}

// Replaces whatever runs in this browser with a new run. Runs in other browsers are left alone,
// because the loop passes over entries with a different view.
void TBrowserPreview::runInto(const QString& path, QWidget* browser, const TPhpVariables& variables) {
    // Runs of windows that are gone, or that have ended, are dropped.
    std::erase_if(m_runs, [](const TRun& r) { return !r.browser || !r.runner; });
    // A new run in the same window replaces the one still going there, and the window says so.
    bool cancelled = false;
    for (TRun& run : m_runs) {
        if (run.browser != browser)
            continue;
        // The runner is not null here, since the sweep above has dropped the entries without one.
        if (run.runner->IsRunning())
            cancelled = true;
        // Cut off before the delete, so that nothing the old runner still sends can reach the
        // handler below and overwrite the new run's page.
        run.runner->disconnect(this);
        delete run.runner.data();
    }
    // The delete has set the guarded pointer in the entry to null, which is what this second sweep
    // looks for. Erasing inside the loop would invalidate its iteration.
    std::erase_if(m_runs, [](const TRun& r) { return !r.runner; });

    auto* runner = new TPhpRunner(RunSettings(), this);
    m_runs.push_back({browser, runner});
    TPhpRunner::TimeoutText = LangText(QStringLiteral("Messages"), QStringLiteral("php_timeout"),
                                       QStringLiteral("Das PHP-Skript wurde nach %1 Sekunden abgebrochen."));
    // The view can be closed while the script runs. The pointer is then null and the result is
    // dropped.
    QPointer<QWidget> target = browser;
    const QString folder = QFileInfo(path).absolutePath();
    connect(runner, &TPhpRunner::Finished, this, [target, folder](const TPhpResult& r) {
        if (!target)
            return;
        QByteArray page = r.output;
        // A failed run still shows what the script has written so far, with the message below it.
        // The message is escaped because it becomes part of the HTML.
        if (!r.ok) {
            const QString note =
                QStringLiteral("<hr><p style=\"color:#b00000\"><b>%1</b></p>").arg(r.message.toHtmlEscaped());
            // The note in the output's own encoding, so the page stays in one.
            page += PreviewCharset(page) == "UTF-8" ? note.toUtf8() : qfCodec::encode(note);
            // A run that hit the time limit or had its output cut off is reported in the page
            // alone; other failures also go to the log.
            if (!r.timedOut && !r.truncated)
                LogError(QStringLiteral("[Preview:] ") + r.message, false, false);
        }
        LoadHtmlIntoBrowser(page, target, folder);
    });
    // While the script runs, its window says so (and that an earlier run there was cancelled).
    QString running = QStringLiteral("<p style=\"color:#606060\">%1</p>")
                          .arg(qfFormat(LangText(QStringLiteral("Messages"), QStringLiteral("php_running"),
                                                 QStringLiteral("Das PHP-Skript \"%s\" läuft ...")),
                                        {TFormatArg(QFileInfo(path).fileName())})
                                   .toHtmlEscaped());
    if (cancelled)
        running.prepend(
            QStringLiteral("<p style=\"color:#b00000\">%1</p>")
                .arg(LangText(QStringLiteral("Messages"), QStringLiteral("php_cancelled"),
                              QStringLiteral("Der vorige Lauf in diesem Fenster wurde abgebrochen."))
                         .toHtmlEscaped()));
    // Shown before Start, so that the result replaces this page even if the runner reports at
    // once, and not the other way round.
    LoadHtmlIntoBrowser(QStringLiteral("<html><body>%1</body></html>").arg(running).toUtf8(), browser,
                        folder);
    runner->Start(path, variables);
}

// Any window that is not a project, a null one included, leads to a new browser window, even when
// another already previews the path. Looking for a window to reuse is left to the caller, as
// TSB_PreviewPHPClick does.
void TBrowserPreview::PreviewPHPFile(const QString& path, QMdiSubWindow* window,
                                     const TPhpVariables& variables) {
    if (!m_form)
        return;
    if (auto* project = qobject_cast<TMDIProjectChild*>(window)) {
        runInto(path, showPreviewTab(project), variables);
        return;
    }
    TMDIBrowserChild* b = newBrowserWindow(path);
    runInto(path, b->WebBrowser(), variables);
}

void TBrowserPreview::TSB_PreviewPHPClick() {
    if (!m_form)
        return;
    TlvMemo* memo = m_form->ActiveSynMemo();
    QMdiSubWindow* active = m_form->ActiveDocumentWindow();
    if (!memo || !active)
        return;
    const QString path = memo->InfoSet().FileName();
    const TDocumentKind kind = kindOf(active);
    if (kind == TDocumentKind::Project) {
        PreviewPHPFile(path, active, {});
    } else if (kind == TDocumentKind::Editor) {
        // Reusing the window means that a script still running there is stopped by runInto and the
        // page says so.
        if (TMDIBrowserChild* b = BrowserFor(path)) {
            runInto(path, b->WebBrowser(), {});
            m_form->MDIClient()->setActiveSubWindow(b);
        } else {
            PreviewPHPFile(path, active, {});
        }
    }
}

// The sample page is built before any window is touched, so an exception while building it opens
// no empty browser. Unlike PreviewPHPFile, this method looks for an existing preview window
// itself.
void TBrowserPreview::PreviewCSSFile(const QString& path, QMdiSubWindow* window) {
    if (!m_form)
        return;
    try {
        const QString page =
            BuildCssSamplePage(path, AppName, AppCompany,
                               LangText(QStringLiteral("Messages"), QStringLiteral("file_not_found"),
                                        QStringLiteral("Konnte Datei \"%s\" nicht finden.")));
        QWidget* browser = nullptr;
        if (auto* project = qobject_cast<TMDIProjectChild*>(window)) {
            browser = showPreviewTab(project);
        } else {
            TMDIBrowserChild* b = BrowserFor(path);
            if (!b) {
                b = newBrowserWindow(path);
                WebViewSetUrl(b->WebBrowser(), QUrl(QStringLiteral("about:blank")));
            } else {
                m_form->MDIClient()->setActiveSubWindow(b);
            }
            browser = b->WebBrowser();
        }
        // The style sheet's own folder is the base, so relative references in the page are looked
        // up beside the sheet.
        LoadHtmlIntoBrowser(page.toUtf8(), browser, QFileInfo(path).absolutePath());
    } catch (const std::exception& e) {
        ReportException(e, QStringLiteral("Error in \"PreviewCSSFile( )\""), nullptr, true);
    }
}

// Script windows are passed over without a message here, while the XML preview tells the user that
// the function is not available.
void TBrowserPreview::TSB_PreviewCSSClick() {
    if (!m_form)
        return;
    TlvMemo* memo = m_form->ActiveSynMemo();
    QMdiSubWindow* active = m_form->ActiveDocumentWindow();
    if (!memo || !active)
        return;
    const TDocumentKind kind = kindOf(active);
    if (kind == TDocumentKind::Project || kind == TDocumentKind::Editor)
        PreviewCSSFile(memo->InfoSet().FileName(), active);
}

void ConnectPreviewActions(TMainForm* form, LorvinCommands::TCommandHost& host) {
    auto* preview = new TBrowserPreview(form);
    QPointer<TBrowserPreview> guard(preview);
    // Once the preview object is gone the fact reads false instead of calling into a deleted
    // object.
    host.ProvideFact(LorvinCommands::TFact::PreviewAvailable,
                     [guard] { return guard && guard->Available(); });
    // The submenu follows the current document: another editor, or the same one under a new name.
    host.WatchCurrentDocument([guard](TlvMemo* memo) {
        // suffix() drops the dot, so it is put back: "page.PHP" yields ".PHP", which
        // BuildPreviewMenu turns to lower case. Without a current editor the empty string empties
        // the submenu.
        if (guard)
            guard->BuildPreviewMenu(
                memo ? QFileInfo(memo->InfoSet().FileName()).suffix().prepend(QLatin1Char('.')) : QString(),
                false);
    });
    // The deleter does nothing on purpose: with an ordinary one, releasing the service and
    // destroying the main window would each delete the object.
    host.Services().Provide<TBrowserPreview>(std::shared_ptr<TBrowserPreview>(preview, [](TBrowserPreview*) {
        // Owned by the main window (its Qt parent).
    }));
}
