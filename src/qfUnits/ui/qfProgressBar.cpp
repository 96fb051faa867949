#include "qfUnits/ui/qfProgressBar.h"
#include "qfUnits/qfSomeFunctions.h"
TqfProgressBar::TqfProgressBar(QWidget* parent) : QWidget(parent) { resize(200, 20); }
TqfProgressBar::~TqfProgressBar() = default;
void TqfProgressBar::SetBackgroundColor(TColor v) { FBackgroundColor = v; update(); }
void TqfProgressBar::SetBarBitmap(const QImage& v) { FBarBitmap = v; update(); }
void TqfProgressBar::SetBarColor1(TColor v) { FBarColor1 = v; update(); }
void TqfProgressBar::SetBarColor2(TColor v) { FBarColor2 = v; update(); }
void TqfProgressBar::SetBarColor3(TColor v) { FBarColor3 = v; update(); }
void TqfProgressBar::SetBarTextColor(TColor v) { FBarTextColor = v; update(); }
void TqfProgressBar::SetBarColorStyle(TBarColorStyle v) { FBarColorStyle = v; update(); }
void TqfProgressBar::SetBorderColor1(TColor v) { FBorderColor1 = v; update(); }
void TqfProgressBar::SetBorderColor2(TColor v) { FBorderColor2 = v; update(); }
void TqfProgressBar::SetDirection(TProgressDirection v) { FDirection = v; update(); }
void TqfProgressBar::SetMax(int v) { FMax = v; update(); }
void TqfProgressBar::SetMin(int v) { FMin = v; update(); }
void TqfProgressBar::SetPaintOverlay(bool v) { FPaintOverlay = v; update(); }
void TqfProgressBar::SetPercentage(bool v) { FPercentage = v; update(); }
void TqfProgressBar::SetPosition(int v) { FPosition = v; update(); }
void TqfProgressBar::SetPosTextPrefix(const QString& v) { FPosTextPrefix = v; update(); }
void TqfProgressBar::SetPosTextSuffix(const QString& v) { FPosTextSuffix = v; update(); }
void TqfProgressBar::SetShowBorder(bool v) { FShowBorder = v; update(); }
void TqfProgressBar::SetShowPosText(bool v) { FShowPosText = v; update(); }
int TqfProgressBar::Add(int increment, bool) { SetPosition(FPosition + increment); return FPosition; }
TColor TqfProgressBar::BlendColor(TColor from, TColor, int, int) { return from; }
QImage TqfProgressBar::RenderBuffer() { return FPaintBuffer; }
void TqfProgressBar::Change() { emit OnChange(this, FPosition); }
void TqfProgressBar::paintEvent(QPaintEvent*) {}
void TqfProgressBar::changeEvent(QEvent* e) { QWidget::changeEvent(e); }
void TqfProgressBar::mouseReleaseEvent(QMouseEvent* e) { QWidget::mouseReleaseEvent(e); }
void TqfProgressBar::mouseDoubleClickEvent(QMouseEvent* e) { QWidget::mouseDoubleClickEvent(e); }
void TqfProgressBar::PaintBar(bool) {}
void TqfProgressBar::PaintBorder() {}
void TqfProgressBar::PaintPosText() {}
void TqfProgressBar::BuildGradient() {}
void TqfProgressBar::TileBitmap() {}
QString TqfProgressBar::PercentText(int) const { return {}; }
