#pragma once
#include <QList>
#include <QRect>
#include <QSize>

// How a picture control lays its picture out.
enum class TPictureTyp {
    ptNormal,
    ptCenter,
    ptOptimal,
    ptCenterOptimal,
    ptPattern,
    ptPatternOptimal,
    ptPatternStretch,
    ptStretch
};

struct TPictureLayout {
    QList<QRect> Targets; // where copies of the picture are drawn (stretched into each)
    QRect CaptionRect;    // where the caption is centred vertically
};

// The area inside the frame: the client rectangle inset by frameWidth - 1 with a frame.
QRect PictureInnerRect(QSize control, bool frame, int frameWidth);
// The copies of a gw x gh picture in a control. `visible` limits tiled copies to those that meet
// it (an empty rectangle means the whole control), so a tiny picture tiled over a large window
// gives only the copies that show.
TPictureLayout LayoutPicture(TPictureTyp type, QSize picture, QSize control, bool frame, int frameWidth,
                             QRect visible = QRect());
// The frame width a control stores: limited to half its width and half its height.
int LimitFrameWidth(int frameWidth, QSize control);
