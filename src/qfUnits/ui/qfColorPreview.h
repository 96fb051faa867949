#pragma once
#include "qfUnits/qfColor.h"

#include <QWidget>

// A colour swatch painted in one step from a buffer. clNone (no colour) shows as a white box with a
// black diagonal cross hatch. Emits ColorChange once per change of the colour.
class TqfColorPreview : public QWidget {
    Q_OBJECT
public:
    explicit TqfColorPreview(QWidget* parent = nullptr);

    TColor Color() const { return m_color; }
    void SetColor(TColor color);

    QSize sizeHint() const override { return {48, 48}; }

signals:
    void ColorChange();
    void DblClick();

protected:
    void paintEvent(QPaintEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;

private:
    TColor m_color = clWindow;
};
