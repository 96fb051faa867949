// Plain forms of main-window operations whose full versions come with the document windows and the
// settings handling. They keep the start-up road usable end to end: files named on the command line
// open in a simple text window, queued paths open at the first show, and the window shows itself.
#include "mainwindow/ui/MainForm.h"

#include "mainwindow/AppGlobals.h"
#include "qfUnits/qfCodec.h"

#include <QFileInfo>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QShowEvent>

bool TMainForm::OpenAnyFile(const QString& path) {
    QString text;
    if (!QFileInfo(path).isFile() || !qfCodec::readTextFile(path, text))
        return false;
    auto* edit = new QPlainTextEdit;
    edit->setProperty("DocumentKind", QStringLiteral("editor"));
    edit->setPlainText(text);
    edit->document()->setModified(false);
    QMdiSubWindow* sub = m_mdi->addSubWindow(edit);
    sub->setWindowTitle(path);
    sub->setAttribute(Qt::WA_DeleteOnClose);
    sub->show();
    return true;
}

bool TMainForm::LoadSettings(const QString& settingsPath) {
    return QFileInfo::exists(settingsPath) || QFileInfo::exists(AppDir + "/Data/settings.ini");
}

bool TMainForm::RestoreWindowPlacement(const QString& settingsPath) {
    show();
    // The first show opens what a second instance handed over during the start.
    const QStringList pending = PendingPaths;
    PendingPaths.clear();
    for (const QString& p : pending)
        OpenAnyFile(p);
    return QFileInfo::exists(settingsPath);
}
