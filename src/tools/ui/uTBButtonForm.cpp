#include "tools/ui/uTBButtonForm.h"

#include <QGuiApplication>
#include <QScreen>

TTTBButtonForm::TTTBButtonForm(QWidget* placeOver) : QDialog(nullptr, Qt::Window) {
    setAttribute(Qt::WA_QuitOnClose, false);
    if (placeOver)
        CenterOn(placeOver);
}

void TTTBButtonForm::CenterOn(QWidget* owner) {
    // A form with a designed size keeps it; the others take the size their contents want.
    if (!testAttribute(Qt::WA_Resized))
        adjustSize();
    QRect area;
    if (owner)
        area = owner->frameGeometry();
    else if (QScreen* s = QGuiApplication::primaryScreen())
        area = s->availableGeometry();
    if (area.isValid())
        move(area.center() - rect().center());
}
