#include "tools/ui/uTBButtonForm.h"

#include <QGuiApplication>
#include <QScreen>

TTTBButtonForm::TTTBButtonForm(QWidget* placeOver) : QDialog(nullptr, Qt::Window) {
    setAttribute(Qt::WA_QuitOnClose, false);
    if (placeOver)
        CenterOn(placeOver);
}

void TTTBButtonForm::CenterOn(QWidget* owner) {
    adjustSize();
    QRect area;
    if (owner)
        area = owner->frameGeometry();
    else if (QScreen* s = QGuiApplication::primaryScreen())
        area = s->availableGeometry();
    if (area.isValid())
        move(area.center() - rect().center());
}
