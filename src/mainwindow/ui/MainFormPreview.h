#pragma once
#include "platform/php/PhpRunner.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <vector>

class QMdiSubWindow;
class QWidget;
class TMainForm;
class TMDIBrowserChild;
class TlvMemo;
namespace LorvinCommands {
class TCommandHost;
}

// The browser preview: the Preview submenu for the current editor's file type, and its previews of
// XML/HTML files (opened by the browser), PHP scripts (run by the PHP runner, their output shown)
// and style sheets (a generated sample page). Every preview shows the file as stored on disk.
class TBrowserPreview : public QObject {
    Q_OBJECT
public:
    explicit TBrowserPreview(TMainForm* form);
    ~TBrowserPreview() override;

    // Rebuilds the Preview submenu for a file extension (empty: emptied, and its rule turns it off).
    void BuildPreviewMenu(const QString& extension, bool project);
    // Whether the submenu holds an entry for the current document.
    bool Available() const { return m_available; }

    void TSB_PreviewXMLClick();
    void TSB_PreviewPHPClick();
    void TSB_PreviewCSSClick();

    // Runs a PHP script with request variables (name/value pairs, passed intact) and shows its
    // output in the window: a project window's preview tab, or a new browser window for a single
    // editor's file. The output arrives when the script has ended; the program stays responsive.
    void PreviewPHPFile(const QString& path, QMdiSubWindow* window, const TPhpVariables& variables);
    void PreviewCSSFile(const QString& path, QMdiSubWindow* window);

    // Whether a PHP run is going on in this browser.
    bool IsRunning(const QWidget* browser) const;

    // The browser window that previews `path` (same file), or null.
    TMDIBrowserChild* BrowserFor(const QString& path) const;
    // The settings of the PHP runner (program folder, settings file, time limit).
    TPhpRunSettings RunSettings() const;

    // Shows `html` (bytes as the script wrote them) in a browser view (mainwindow/ui/WebEngineHost.h);
    // relative links resolve against `baseFolder`. Large pages go through a file in the private
    // temporary folder.
    static void LoadHtmlIntoBrowser(const QByteArray& html, QWidget* browser, const QString& baseFolder);
    // Gives a browser view a page of the off-the-record profile every preview browser shares.
    static void PrepareBrowser(QWidget* browser);

private:
    void runInto(const QString& path, QWidget* browser, const TPhpVariables& variables);
    TMDIBrowserChild* newBrowserWindow(const QString& path);

    QPointer<TMainForm> m_form;
    bool m_available = false;
    // One run per browser: a preview in one window never ends the run of another.
    struct TRun {
        QPointer<QWidget> browser;
        QPointer<TPhpRunner> runner;
    };
    std::vector<TRun> m_runs;
};

// Wires the preview into the main window (the submenu follows the current document).
void ConnectPreviewActions(TMainForm* form, LorvinCommands::TCommandHost& host);
