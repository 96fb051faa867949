#include "qfUnits/ui/qfProgressBar.h"

#include "qfUnits/qfSomeFunctions.h"

#include <QEvent>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <cstdlib>
#include <limits>

namespace {

// num / den rounded to the nearest integer, a half to the even neighbour (the class library's Round),
// computed exactly so that 12.5 and 37.5 go to 12 and 38 without depending on float rounding.
qint64 roundHalfEven(qint64 num, qint64 den) {
    if (den < 0) {
        num = -num;
        den = -den;
    }
    qint64 q = num / den;
    qint64 r = num % den;
    if (r < 0) {
        r += den;
        --q;
    }
    if (2 * r > den || (2 * r == den && (q & 1)))
        ++q;
    return q;
}

// a * b / c rounded to nearest, halves away from zero (as MulDiv rounds).
int mulDiv(int a, int b, int c) {
    const qint64 num = static_cast<qint64>(a) * b;
    const qint64 den = c;
    const qint64 mag = (std::llabs(num) + std::llabs(den) / 2) / std::llabs(den);
    return static_cast<int>(((num < 0) != (den < 0)) ? -mag : mag);
}

bool isHorizontal(TProgressDirection d) {
    return d == TProgressDirection::pdLeftToRight || d == TProgressDirection::pdRightToLeft;
}

} // namespace

TqfProgressBar::TqfProgressBar(QWidget* parent) : QWidget(parent) {
    resize(200, 20);
    // Every pixel comes from the paint buffer, so Qt need not clear the background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    FSyncingPalette = true;
    QPalette pal = palette();
    pal.setColor(QPalette::WindowText, ColorToQColor(FBarTextColor));
    setPalette(pal);
    FSyncingPalette = false;
}

TqfProgressBar::~TqfProgressBar() = default;

void TqfProgressBar::SetBackgroundColor(TColor v) {
    FBackgroundColor = v;
    update();
}

void TqfProgressBar::SetBarBitmap(const QImage& v) {
    FBarBitmap = v.isNull() ? QImage() : v.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    update();
}

void TqfProgressBar::SetBarColor1(TColor v) {
    FBarColor1 = v;
    update();
}
void TqfProgressBar::SetBarColor2(TColor v) {
    FBarColor2 = v;
    update();
}
void TqfProgressBar::SetBarColor3(TColor v) {
    FBarColor3 = v;
    update();
}

void TqfProgressBar::SetBarTextColor(TColor v) {
    FBarTextColor = v;
    // The text colour and the control's foreground colour are one value.
    FSyncingPalette = true;
    QPalette pal = palette();
    pal.setColor(QPalette::WindowText, ColorToQColor(v));
    setPalette(pal);
    FSyncingPalette = false;
    update();
}

void TqfProgressBar::SetBarColorStyle(TBarColorStyle v) {
    FBarColorStyle = v;
    update();
}
void TqfProgressBar::SetBorderColor1(TColor v) {
    FBorderColor1 = v;
    update();
}
void TqfProgressBar::SetBorderColor2(TColor v) {
    FBorderColor2 = v;
    update();
}
void TqfProgressBar::SetDirection(TProgressDirection v) {
    FDirection = v;
    update();
}

void TqfProgressBar::SetMax(int v) {
    // Position is deliberately kept: a lowered Max shows a full bar until the caller moves on.
    FMax = v;
    update();
}

void TqfProgressBar::SetMin(int v) {
    if (v == FMin)
        return;
    FMin = v;
    Change();
    update();
}

void TqfProgressBar::SetPaintOverlay(bool v) {
    FPaintOverlay = v;
    update();
}
void TqfProgressBar::SetPercentage(bool v) {
    FPercentage = v;
    update();
}
void TqfProgressBar::SetPosTextPrefix(const QString& v) {
    FPosTextPrefix = v;
    update();
}
void TqfProgressBar::SetPosTextSuffix(const QString& v) {
    FPosTextSuffix = v;
    update();
}
void TqfProgressBar::SetShowBorder(bool v) {
    FShowBorder = v;
    update();
}
void TqfProgressBar::SetShowPosText(bool v) {
    FShowPosText = v;
    update();
}

QString TqfProgressBar::PercentText(int position) const {
    if (FMax == 0)
        return {};
    return FPosTextPrefix + QString::number(roundHalfEven(static_cast<qint64>(position) * 100, FMax)) +
           FPosTextSuffix;
}

void TqfProgressBar::SetPosition(int v) {
    const QString newText = FPercentage ? PercentText(v) : QString();
    if (v == FPosition || v > FMax || v < FMin)
        return;
    FPosition = v;
    // A paint forced from a handler below reuses the bar image: only the filled length changed.
    FRebuild = false;
    if (FPercentage) {
        if (newText != FLastText) {
            emit OnNewPercentage(this, FPosition);
            update();
        }
    } else {
        update();
    }
    Change();
    FRebuild = true;
}

int TqfProgressBar::Add(int increment, bool wrap) {
    qint64 target = static_cast<qint64>(FPosition) + increment;
    if (wrap && target > FMax)
        target = FMin;
    // A target beyond the int range is out of Min..Max anyway; SetPosition ignores it.
    if (target >= std::numeric_limits<int>::min() && target <= std::numeric_limits<int>::max())
        SetPosition(static_cast<int>(target));
    return FPosition;
}

void TqfProgressBar::Change() {
    emit OnChange(this, FPosition);
}

TColor TqfProgressBar::BlendColor(TColor from, TColor to, int index, int count) {
    if (index < 1 || index > count)
        throw ERangeError(QStringLiteral("ColorIndex can't be less than 1 or greater than ") +
                          QString::number(count));
    const TColor a = ColorToRGB(from);
    const TColor b = ColorToRGB(to);
    if (count == 1)
        return RGBToColor(a & 0xFF, (a >> 8) & 0xFF, (a >> 16) & 0xFF);
    auto channel = [&](int shift) {
        const int f = (a >> shift) & 0xFF;
        const int t = (b >> shift) & 0xFF;
        return f + mulDiv(index - 1, t - f, count - 1);
    };
    return RGBToColor(channel(0), channel(8), channel(16));
}

// ---- Painting -------------------------------------------------------------------------------------

QImage TqfProgressBar::RenderBuffer() {
    const QSize sz = size();
    if (sz.isEmpty())
        return {};
    if (FPaintBuffer.size() != sz)
        FPaintBuffer = QImage(sz, QImage::Format_RGB32);
    PaintBar(FRebuild);
    if (FShowBorder)
        PaintBorder();
    if (FShowPosText)
        PaintPosText();
    return FPaintBuffer;
}

void TqfProgressBar::paintEvent(QPaintEvent*) {
    const QImage& buf = RenderBuffer();
    if (buf.isNull())
        return;
    QPainter p(this);
    p.drawImage(0, 0, buf);
}

void TqfProgressBar::TileBitmap() {
    const int bw = FBarBitmap.width(), bh = FBarBitmap.height();
    if (bw <= 0 || bh <= 0)
        return;
    QPainter p(&FBarImage);
    const int w = FBarImage.width(), h = FBarImage.height();
    for (int i = 0; i <= h / bh; ++i)
        for (int j = 0; j <= w / bw; ++j)
            p.drawImage(j * bw, i * bh, FBarBitmap);
}

void TqfProgressBar::BuildGradient() {
    const bool horiz = isHorizontal(FDirection);
    const int n = horiz ? FBarImage.width() : FBarImage.height();
    const bool forward =
        FDirection == TProgressDirection::pdLeftToRight || FDirection == TProgressDirection::pdTopToBottom;

    struct Run {
        TColor from, to;
        int lines;
    };
    Run runs[2];
    int runCount = 0;
    if (FBarColorStyle == TBarColorStyle::cs2Colors) {
        runs[runCount++] = forward ? Run{FBarColor1, FBarColor2, n} : Run{FBarColor2, FBarColor1, n};
    } else {
        const int first = n / 2, second = n - n / 2;
        runs[runCount++] = forward ? Run{FBarColor1, FBarColor2, first} : Run{FBarColor3, FBarColor2, first};
        runs[runCount++] =
            forward ? Run{FBarColor2, FBarColor3, second} : Run{FBarColor2, FBarColor1, second};
    }

    QPainter p(&FBarImage);
    int line = 0;
    for (int r = 0; r < runCount; ++r) {
        for (int k = 1; k <= runs[r].lines; ++k, ++line) {
            const QColor c = ColorToQColor(BlendColor(runs[r].from, runs[r].to, k, runs[r].lines));
            if (horiz)
                p.fillRect(line, 0, 1, FBarImage.height(), c);
            else
                p.fillRect(0, line, FBarImage.width(), 1, c);
        }
    }
}

void TqfProgressBar::PaintBar(bool rebuild) {
    const int w = width(), h = height();
    {
        QPainter p(&FPaintBuffer);
        // The bar image always spans the whole track; the position only decides how much of it
        // stays visible. It is rebuilt when asked, or when the control's size no longer fits it.
        const bool stale = FBarImage.size() != size();
        if (!FBarBitmap.isNull()) {
            if (rebuild || stale) {
                FBarImage = QImage(size(), QImage::Format_RGB32);
                FBarImage.fill(Qt::black);
                TileBitmap();
            }
            p.drawImage(0, 0, FBarImage);
        } else if (FBarColorStyle == TBarColorStyle::cs1Color) {
            p.fillRect(0, 0, w, h, ColorToQColor(FBarColor1));
        } else {
            if (rebuild || stale) {
                FBarImage = QImage(size(), QImage::Format_RGB32);
                BuildGradient();
            }
            p.drawImage(0, 0, FBarImage);
        }
    }

    int len = isHorizontal(FDirection) ? w : h;
    if (FShowBorder)
        len -= 2;
    if (len < 0)
        len = 0;
    const int b = FShowBorder ? 1 : 0;
    const int r = FShowBorder ? w - 1 : w;
    const int d = FShowBorder ? h - 1 : h;

    qint64 filled = 0;
    if (FMin < FPosition && FMax != FMin) {
        const qint64 span = std::llabs(static_cast<qint64>(FMax) - FMin);
        filled = roundHalfEven((static_cast<qint64>(FPosition) - FMin) * len, span);
        // A Max lowered below Position draws a full bar, not one beyond the track.
        filled = std::clamp<qint64>(filled, 0, len);
    }
    const int u = len - static_cast<int>(filled);

    QRect unfilled;
    switch (FDirection) {
    case TProgressDirection::pdLeftToRight:
        unfilled = QRect(QPoint(r - u, b), QPoint(r - 1, d - 1));
        FFilledRect = QRect(QPoint(0, 0), QPoint(r - u - 1, h - 1));
        break;
    case TProgressDirection::pdRightToLeft:
        unfilled = QRect(QPoint(b, b), QPoint(b + u - 1, d - 1));
        FFilledRect = QRect(QPoint(b + u, 0), QPoint(w - 1, h - 1));
        break;
    case TProgressDirection::pdBottomToTop:
        unfilled = QRect(QPoint(b, b), QPoint(r - 1, b + u - 1));
        FFilledRect = QRect(QPoint(0, b + u), QPoint(w - 1, h - 1));
        break;
    case TProgressDirection::pdTopToBottom:
        unfilled = QRect(QPoint(b, d - u), QPoint(r - 1, d - 1));
        FFilledRect = QRect(QPoint(0, 0), QPoint(w - 1, d - u - 1));
        break;
    }
    if (unfilled.isValid()) {
        QPainter p(&FPaintBuffer);
        p.fillRect(unfilled, ColorToQColor(FBackgroundColor));
    }
}

void TqfProgressBar::PaintBorder() {
    const int w = width(), h = height();
    QPainter p(&FPaintBuffer);
    const QColor c1 = ColorToQColor(FBorderColor1), c2 = ColorToQColor(FBorderColor2);
    p.fillRect(0, 0, w, 1, c1); // top
    p.fillRect(0, 0, 1, h, c1); // left
    if (w > 1 && h > 1) {
        p.fillRect(1, h - 1, w - 1, 1, c2); // bottom
        p.fillRect(w - 1, 1, 1, h - 1, c2); // right
    }
}

void TqfProgressBar::PaintPosText() {
    QString text;
    if (FPercentage) {
        // With Max 0 there is no percentage; the text of the last paint stays.
        text = FMax != 0 ? PercentText(FPosition) : FLastText;
    } else {
        text = FPosTextPrefix + QString::number(FPosition) + FPosTextSuffix;
    }
    FLastText = text;
    if (text.isEmpty())
        return;

    QPainter p(&FPaintBuffer);
    p.setFont(font());
    const QFontMetrics fm(font());
    const int x = width() / 2 - fm.horizontalAdvance(text) / 2;
    const int y = height() / 2 - fm.height() / 2;
    p.setPen(ColorToQColor(FBarTextColor));
    p.drawText(x, y + fm.ascent(), text);
    if (FPaintOverlay && FFilledRect.isValid()) {
        // The same text again, in the background colour and clipped to the bar, so it stays
        // readable where the bar lies under it. Drawn at the same spot so both halves line up.
        p.save();
        p.setPen(ColorToQColor(FBackgroundColor));
        p.setClipRect(FFilledRect);
        p.drawText(x, y + fm.ascent(), text);
        p.restore();
    }
}

// ---- Events ---------------------------------------------------------------------------------------

void TqfProgressBar::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange && !FSyncingPalette) {
        // A new foreground colour from outside becomes the text colour, as a font colour would.
        FBarTextColor = QColorToColor(palette().color(QPalette::WindowText));
        update();
    } else if (event->type() == QEvent::FontChange) {
        update();
    }
}

void TqfProgressBar::mouseReleaseEvent(QMouseEvent* event) {
    QWidget::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit OnClick(this);
}

void TqfProgressBar::mouseDoubleClickEvent(QMouseEvent* event) {
    QWidget::mouseDoubleClickEvent(event);
    if (event->button() == Qt::LeftButton)
        emit OnDblClick(this);
}
