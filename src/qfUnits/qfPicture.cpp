/*
 * Computes where a picture's copies and its caption go in a control, as plain geometry without
 * drawing anything. LayoutPicture first takes the area inside the frame, then compares the
 * horizontal and vertical scale to find which side limits a proportional fit, and fills the target
 * list for the chosen type. The tiling types also use the visible rectangle to leave out copies;
 * the other types ignore it.
 */
#include "qfUnits/qfPicture.h"

#include <cmath>

namespace {

int roundEven(double v) {
    return int(std::nearbyint(v));
}

// Copies whose rectangles lie wholly outside the visible area are not drawn.
void addTarget(TPictureLayout& l, const QRect& r, const QRect& visible) {
    if (visible.isNull() || r.intersects(visible))
        l.Targets.append(r);
}

// A rectangle from its edges (right and bottom exclusive).
QRect edges(int left, int top, int right, int bottom) {
    // QRect takes its second corner as inclusive, so without the - 1 each rectangle would be one
    // pixel too wide and too high.
    return QRect(QPoint(left, top), QPoint(right - 1, bottom - 1));
}

} // namespace

QRect PictureInnerRect(QSize control, bool frame, int frameWidth) {
    QRect r(QPoint(0, 0), control);
    if (frame && frameWidth > 0) {
        // A frame of width 1 takes nothing off; width 3 insets each side by 2, so a 100 x 50
        // control leaves 96 x 46.
        const int d = frameWidth - 1;
        r = edges(d, d, control.width() - d, control.height() - d);
    }
    return r;
}

// At this limit the inset still leaves an area in a non-empty control: width 100 allows 50, which
// insets by 49 and keeps 2 pixels.
int LimitFrameWidth(int frameWidth, QSize control) {
    return std::min({frameWidth, control.width() / 2, control.height() / 2});
}

TPictureLayout LayoutPicture(TPictureTyp type, QSize picture, QSize control, bool frame, int frameWidth,
                             QRect visible) {
    TPictureLayout l;
    const QRect inner = PictureInnerRect(control, frame, frameWidth);
    int left = inner.left(), top = inner.top(), right = inner.left() + inner.width(),
        bottom = inner.top() + inner.height();
    l.CaptionRect = inner;
    const int gw = picture.width(), gh = picture.height();
    // Also protects the divisions below from a zero picture size; the caption area is already set.
    if (gw <= 0 || gh <= 0 || right <= left || bottom <= top)
        return l;
    const double rx = double(right - left) / gw;
    const double ry = double(bottom - top) / gh;
    switch (type) {
    case TPictureTyp::ptNormal:
        l.Targets.append(QRect(left, top, gw, gh));
        break;
    case TPictureTyp::ptCenter:
        // Centred in the whole control, not the inner area; a larger picture gets a negative
        // offset and overhangs on both sides.
        l.Targets.append(QRect((control.width() - gw) / 2, (control.height() - gh) / 2, gw, gh));
        break;
    case TPictureTyp::ptOptimal:
        if (rx >= ry)
            right = roundEven(gw * ry);
        else
            bottom = roundEven(gh * rx);
        l.Targets.append(edges(left, top, right, bottom));
        l.CaptionRect = edges(left, top, right, bottom);
        break;
    case TPictureTyp::ptCenterOptimal:
        if (rx >= ry) {
            const int s = roundEven(gw * ry);
            const int half = (right - s) / 2;
            l.Targets.append(edges(left + half, top, s + half, bottom));
        } else {
            const int s = roundEven(gh * rx);
            const int half = (bottom - s) / 2;
            l.Targets.append(edges(left, top + half, right, s + half));
        }
        break;
    case TPictureTyp::ptPattern: {
        int c0 = 0, c1 = (right - left) / gw, r0 = 0, r1 = (bottom - top) / gh;
        if (!visible.isNull()) {
            // Only the grid cells that meet the visible area are visited: with gw 30 and left 0,
            // visible pixels 65 to 95 give columns 2 to 3.
            c0 = std::max(c0, (visible.left() - left) / gw);
            c1 = std::min(c1, (visible.right() - left) / gw);
            r0 = std::max(r0, (visible.top() - top) / gh);
            r1 = std::min(r1, (visible.bottom() - top) / gh);
        }
        for (int c = c0; c <= c1; ++c)
            for (int r = r0; r <= r1; ++r)
                l.Targets.append(QRect(left + c * gw, top + r * gh, gw, gh));
        break;
    }
    case TPictureTyp::ptPatternOptimal:
        if (rx >= ry) {
            const int w = roundEven(gw * ry);
            const int n = int(std::trunc(rx / ry));
            // The space left by whole copies is split between both ends: unframed, 100 x 50 in 350
            // x 50 gives three copies from x = 25.
            const int free = (right - left) - roundEven(n * ry * gw);
            for (int i = 1; i <= n; ++i)
                addTarget(l, edges(i * w + free / 2 - w, top, i * w + free / 2, bottom), visible);
        } else {
            const int h = roundEven(gh * rx);
            const int n = int(std::trunc(ry / rx));
            const int free = (bottom - top) - roundEven(n * rx * gh);
            for (int i = 1; i <= n; ++i)
                addTarget(l, edges(left, i * h + free / 2 - h, right, i * h + free / 2), visible);
        }
        break;
    case TPictureTyp::ptPatternStretch:
        if (rx >= ry) {
            const int w = roundEven(gw * ry);
            const int n = int(std::trunc(rx / ry));
            // Runs to n inclusive, so a last copy may pass the edge and fill the remainder; a
            // width rounded to 0 gives no copies.
            for (int i = 0; w > 0 && i <= n; ++i)
                addTarget(l, edges(i * w, top, (i + 1) * w, bottom), visible);
        } else {
            const int h = roundEven(gh * rx);
            const int n = int(std::trunc(ry / rx));
            for (int i = 0; h > 0 && i <= n; ++i)
                addTarget(l, edges(left, i * h, right, (i + 1) * h), visible);
        }
        break;
    case TPictureTyp::ptStretch:
        l.Targets.append(inner);
        break;
    }
    return l;
}
