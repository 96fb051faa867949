/*
 * Holds one colour, paints it through an off-screen pixmap, and signals when it changes or when
 * the swatch is double-clicked.
 */
#include "qfUnits/ui/qfColorPreview.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>

TqfColorPreview::TqfColorPreview(QWidget* parent) : QWidget(parent) {
    // Qt no longer erases the background before painting, so paintEvent has to cover every pixel
    // itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    resize(48, 48);
}

void TqfColorPreview::SetColor(TColor color) {
    if (color == m_color)
        return;
    m_color = color;
    update();
    emit ColorChange();
}

void TqfColorPreview::paintEvent(QPaintEvent*) {
    QPixmap buffer(size());
    {
        QPainter p(&buffer);
        // A one-pixel outline reaches one pixel past the rectangle's size: a 48-pixel widget needs
        // 47 here.
        const QRect r(0, 0, width() - 1, height() - 1);
        p.setPen(palette().color(QPalette::WindowText));
        if (m_color == clNone) {
            p.setBrush(Qt::white);
            // White goes first because a pattern brush leaves the gaps between its lines
            // unpainted.
            p.drawRect(r);
            p.setBrush(QBrush(Qt::black, Qt::DiagCrossPattern));
        } else {
            p.setBrush(ColorToQColor(m_color));
        }
        p.drawRect(r);
    }
    QPainter(this).drawPixmap(0, 0, buffer);
}

void TqfColorPreview::mouseDoubleClickEvent(QMouseEvent* e) {
    QWidget::mouseDoubleClickEvent(e);
    emit DblClick();
}
