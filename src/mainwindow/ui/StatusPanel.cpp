/*
 * Draws one status-bar cell by hand: QFrame paints the frame, then the icon and the shortened text
 * go on top. The setters store a value and ask for a repaint, so the size follows from the design
 * width, the sample text and the font, not from the text shown. The text is shortened at paint
 * time against the width that is really left.
 */
#include "mainwindow/ui/StatusPanel.h"

#include <QPainter>
#include <QStyle>

TStatusPanel::TStatusPanel(const QString& name, int width, const QString& sample, Qt::Alignment alignment,
                           bool framed, QWidget* parent)
    : QFrame(parent), m_width(width), m_sample(sample), m_alignment(alignment) {
    setObjectName(name);
    setFrameShape(framed ? QFrame::StyledPanel : QFrame::NoFrame);
    setFrameShadow(QFrame::Sunken);
    setSizePolicy(width > 0 ? QSizePolicy::Fixed : QSizePolicy::Ignored, QSizePolicy::Preferred);
}

void TStatusPanel::setText(const QString& text) {
    if (text == m_text)
        return;
    m_text = text;
    update();
}

void TStatusPanel::setIcon(const QIcon& icon) {
    m_icon = icon;
    update();
}

void TStatusPanel::setPathEllipsis(bool on) {
    m_pathEllipsis = on;
    update();
}

QSize TStatusPanel::sizeHint() const {
    const int h = fontMetrics().height() + 2 * frameWidth() + 4;
    if (m_width <= 0)
        return {100, h};
    // The design widths were made for a small font; the panel never cuts its widest text.
    const int fit = fontMetrics().horizontalAdvance(m_sample) + 2 * frameWidth() + 10;
    // With a frame of 1 pixel and a sample 80 pixels wide, fit is 80 + 2 + 10 = 92: a design width
    // of 60 grows to 92, one of 120 stays.
    return {qMax(m_width, fit), h};
}

QSize TStatusPanel::minimumSizeHint() const {
    return m_width > 0 ? sizeHint() : QSize(20, sizeHint().height());
}

void TStatusPanel::paintEvent(QPaintEvent* e) {
    QFrame::paintEvent(e);
    QPainter p(this);
    QRect r = contentsRect().adjusted(3, 0, -3, 0);
    if (!m_icon.isNull()) {
        // A row 22 pixels high gets a 16-pixel icon starting 3 below the top; a row of 12 shrinks
        // it to 12.
        const int side = qMin(16, r.height());
        const QRect iconRect(r.left(), r.top() + (r.height() - side) / 2, side, side);
        m_icon.paint(&p, iconRect, Qt::AlignCenter, isEnabled() ? QIcon::Normal : QIcon::Disabled);
        r.setLeft(iconRect.right() + 4);
    }
    if (m_text.isEmpty() || r.width() <= 0)
        return;
    const QString shown =
        fontMetrics().elidedText(m_text, m_pathEllipsis ? Qt::ElideMiddle : Qt::ElideRight, r.width());
    p.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText));
    p.drawText(r, int(m_alignment | Qt::AlignVCenter), shown);
}
