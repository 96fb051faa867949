#pragma once
#include <QRect>
#include <QSize>

#include <cstdint>

// How an optimal-image control scales its picture into its box.
enum class TqfScaleMode { smNormal, smOptimal, smResize, smScale, smStretch };

// The target size of a pw x ph picture in a bw x bh box: natural size, fitted (also enlarging),
// zoomed by zoom percent or stretched; smOptimal fits only a picture larger than the box. Any zero
// size gives (0, 0); a size that is not positive becomes 0.
QSize CalcScaledSize(int ph, int pw, QSize box, TqfScaleMode mode, uint32_t zoom);
// Where the scaled picture goes in a control of the box's size: centred (a larger picture is cut
// evenly on both sides) or at the top-left corner.
QRect OptImgTargetRect(QSize picture, QSize box, TqfScaleMode mode, uint32_t zoom, bool centered);
