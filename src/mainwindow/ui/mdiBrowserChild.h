#pragma once
#include <QMdiSubWindow>
#include <QString>

class QWidget;

// A document window with an embedded web browser (the browser preview shows pages in it).
class TMDIBrowserChild : public QMdiSubWindow {
    Q_OBJECT
public:
    explicit TMDIBrowserChild(QWidget* parent = nullptr);
    ~TMDIBrowserChild() override;

    // The browser view (mainwindow/ui/WebEngineHost.h).
    QWidget* WebBrowser() const { return m_browser; }
    // The file the preview shows (set by the browser preview); the status bar names it.
    QString PreviewFile;

    void FormActivate();

private:
    QWidget* m_browser = nullptr;
};
