/*
 * Wraps a view from NewWebView, real or placeholder, in an MDI window that deletes itself on
 * closing. Activation clears the main form's current editor, so none stays current while a page is
 * in front.
 */
#include "mainwindow/ui/mdiBrowserChild.h"

#include "mainwindow/ui/MainForm.h"
#include "mainwindow/ui/WebEngineHost.h"
#include "platform/syn/lvDocument.h"

TMDIBrowserChild::TMDIBrowserChild(QWidget* parent) : QMdiSubWindow(parent) {
    setObjectName(QStringLiteral("MDIBrowserChild"));
    setAttribute(Qt::WA_DeleteOnClose);
    resize(347, 291);
    m_browser = NewWebView();
    m_browser->setObjectName(QStringLiteral("WebBrowser"));
    m_browser->setProperty("DocumentKind", DocumentKindName(TDocumentKind::Browser));
    setWidget(m_browser);
}

TMDIBrowserChild::~TMDIBrowserChild() = default;

void TMDIBrowserChild::FormActivate() {
    if (MainForm)
        MainForm->SetActiveSynMemo(nullptr, false);
}
