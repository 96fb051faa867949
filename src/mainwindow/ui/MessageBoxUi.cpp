/*
 * Shows ShowMessageBox's classic flags as a modal QMessageBox and turns the pressed button back
 * into the matching ID number. InstallWidgetMessageBoxes registers that function as the provider
 * unless answers from the environment were installed first. The parent is chosen afresh for each
 * box, so a box raised from a dialog appears above that dialog.
 */
#include "mainwindow/ui/MessageBoxUi.h"

#include "mainwindow/Messages.h"
#include "mainwindow/ui/MainForm.h"

#include <QApplication>
#include <QMessageBox>

namespace {
int widgetMessageBox(const QString& text, const QString& caption, unsigned flags) {
    // Widgets need a QApplication. With a plain QCoreApplication, or none, the caller gets
    // IDFAILED instead of a crash.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return IDFAILED;
    QMessageBox box(MessageBoxParent());
    box.setWindowTitle(caption);
    box.setText(NormaliseLineBreaks(text));
    // Plain text keeps file names or messages containing angle brackets from being read as markup.
    box.setTextFormat(Qt::PlainText);
    switch (flags & mb::IconMask) {
    case mb::ICONERROR:
        box.setIcon(QMessageBox::Critical);
        break;
    case mb::ICONQUESTION:
        box.setIcon(QMessageBox::Question);
        break;
    case mb::ICONWARNING:
        box.setIcon(QMessageBox::Warning);
        break;
    case mb::ICONINFORMATION:
        box.setIcon(QMessageBox::Information);
        break;
    default:
        break;
    }
    struct B {
        QMessageBox::StandardButton button;
        int id;
    };
    // Pairs each Qt button with the number the caller expects. The list's order also counts: the
    // default button is chosen by position in it.
    QList<B> buttons;
    switch (flags & mb::ButtonMask) {
    case mb::OKCANCEL:
        buttons = {{QMessageBox::Ok, IDOK}, {QMessageBox::Cancel, IDCANCEL}};
        break;
    case mb::ABORTRETRYIGNORE:
        buttons = {
            {QMessageBox::Abort, IDABORT}, {QMessageBox::Retry, IDRETRY}, {QMessageBox::Ignore, IDIGNORE}};
        break;
    case mb::YESNOCANCEL:
        buttons = {{QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}, {QMessageBox::Cancel, IDCANCEL}};
        break;
    case mb::YESNO:
        buttons = {{QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}};
        break;
    case mb::RETRYCANCEL:
        buttons = {{QMessageBox::Retry, IDRETRY}, {QMessageBox::Cancel, IDCANCEL}};
        break;
    default:
        buttons = {{QMessageBox::Ok, IDOK}};
        break;
    }
    QMessageBox::StandardButtons all;
    for (const B& b : buttons)
        all |= b.button;
    box.setStandardButtons(all);
    // The default-button bits are shifted down to a position: 0x100 gives 1, which is No in a
    // Yes/No box. A position past the end of the list falls back to the first button.
    const int def = int((flags & mb::DefButtonMask) >> 8);
    box.setDefaultButton(buttons.value(def, buttons.first()).button);
    // Both flags make the box block the whole application, but only TOPMOST keeps it above other
    // windows.
    if (flags & (mb::TOPMOST | mb::TASKMODAL)) {
        box.setWindowFlag(Qt::WindowStaysOnTopHint, (flags & mb::TOPMOST) != 0);
        box.setWindowModality(Qt::ApplicationModal);
    }
    const int r = box.exec();
    for (const B& b : buttons) {
        if (b.button == r)
            return b.id;
    }
    // Closed by the window's close button or Escape: the answer of the cancel-like button.
    const int n = int(flags & mb::ButtonMask);
    if (n == int(mb::OK))
        return IDOK;
    if (n == int(mb::YESNO))
        return IDNO;
    return IDCANCEL;
}
} // namespace

QWidget* MessageBoxParent() {
    if (QWidget* w = QApplication::activeModalWidget())
        return w;
    if (QWidget* w = QApplication::activeWindow())
        return w;
    // A hidden main window is no use as a parent, so before it is shown a box appears without one.
    return MainForm && MainForm->isVisible() ? MainForm.data() : nullptr;
}

void InstallWidgetMessageBoxes() {
    if (!InstallTestAnswersFromEnvironment())
        SetMessageBoxProvider(widgetMessageBox);
}
