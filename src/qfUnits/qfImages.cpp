/*
 * Works out how large a picture is shown in a box and where it goes. OptImgTargetRect takes its
 * size from CalcScaledSize and adds the position, so both agree on the scaling; no state is kept
 * between calls.
 */
#include "qfUnits/qfImages.h"

#include <cmath>

namespace {

// Round to nearest, a half to the even neighbour.
int roundEven(double v) {
    return int(std::nearbyint(v));
}

} // namespace

QSize CalcScaledSize(int ph, int pw, QSize box, TqfScaleMode mode, uint32_t zoom) {
    const int bw = box.width(), bh = box.height();
    if (pw == 0 || ph == 0 || bw == 0 || bh == 0)
        return {0, 0};
    // Resolved to one of two plain modes here, so the switch never sees smOptimal.
    if (mode == TqfScaleMode::smOptimal)
        mode = (ph > bh || pw > bw) ? TqfScaleMode::smResize : TqfScaleMode::smNormal;
    int w = 0, h = 0;
    switch (mode) {
    case TqfScaleMode::smNormal:
        w = pw;
        h = ph;
        break;
    case TqfScaleMode::smResize: {
        const float rx = float(bw) / float(pw);
        const float ry = float(bh) / float(ph);
        // The smaller ratio wins, and its side is set to the box exactly instead of being rounded:
        // 200 x 100 in a 100 x 100 box gives rx 0.5, ry 1, hence 100 x 50.
        if (rx >= ry) {
            w = roundEven(double(pw) * double(ry));
            h = bh;
        } else {
            w = bw;
            h = roundEven(double(ph) * double(rx));
        }
        break;
    }
    case TqfScaleMode::smScale: {
        const double z = double(zoom) / 100.0;
        w = roundEven(pw * z);
        h = roundEven(ph * z);
        break;
    }
    default:
        w = bw;
        h = bh;
        break;
    }
    // Rounding can leave 0 for a very thin picture: 1000 x 1 in 100 x 100 gives a height of 0.1,
    // so 0.
    return {w > 0 ? w : 0, h > 0 ? h : 0};
}

QRect OptImgTargetRect(QSize picture, QSize box, TqfScaleMode mode, uint32_t zoom, bool centered) {
    const QSize s = CalcScaledSize(picture.height(), picture.width(), box, mode, zoom);
    if (!centered)
        return {0, 0, s.width(), s.height()};
    // div truncates toward zero, as C++ integer division does.
    return {(box.width() - s.width()) / 2, (box.height() - s.height()) / 2, s.width(), s.height()};
}
