// Opening documents. For now a plain text window per file; the document windows replace it.
#include "mainwindow/ui/MainForm.h"

#include "qfUnits/qfCodec.h"

#include <QFileInfo>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPlainTextEdit>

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
