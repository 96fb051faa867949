/*
 * Checks the pure arithmetic that places a picture in its control, without painting anything.
 * OptImgTargetRect gives one rectangle for a scale mode, while LayoutPicture gives a list of them,
 * one per drawn copy. The expected values fix the rounding, the centring and the results for empty
 * sizes as well as the plain cases.
 */
#include "qfUnits/qfImages.h"
#include "qfUnits/qfPicture.h"

#include <gtest/gtest.h>

// The scale modes of the optimal-image control: size and place of the drawn picture.
TEST(PictureGeometry, ScaleModes) {
    // In the first row the smaller of 200/400 and 200/300 gives 200 x 150, and (200 - 150) / 2
    // puts it at y = 25. At zoom 150, 100 x 50 becomes 150 x 75, and the 62.5 above it is cut to
    // 62. An empty picture or box gives an empty rectangle at the box's centre.
    struct Case {
        QSize picture, box;
        TqfScaleMode mode;
        uint32_t zoom;
        QRect target;
    } cases[] = {
        {{400, 300}, {200, 200}, TqfScaleMode::smOptimal, 100, {0, 25, 200, 150}},
        {{100, 50}, {200, 200}, TqfScaleMode::smOptimal, 100, {50, 75, 100, 50}},
        {{100, 50}, {200, 200}, TqfScaleMode::smResize, 100, {0, 50, 200, 100}},
        {{100, 50}, {200, 200}, TqfScaleMode::smScale, 150, {25, 62, 150, 75}},
        {{100, 50}, {200, 200}, TqfScaleMode::smScale, 0, {100, 100, 0, 0}},
        {{100, 50}, {200, 200}, TqfScaleMode::smStretch, 100, {0, 0, 200, 200}},
        {{100, 50}, {200, 200}, TqfScaleMode::smNormal, 100, {50, 75, 100, 50}},
        {{300, 100}, {200, 200}, TqfScaleMode::smNormal, 100, {-50, 50, 300, 100}}, // cut evenly
        {{0, 50}, {200, 200}, TqfScaleMode::smStretch, 100, {100, 100, 0, 0}},
        {{100, 50}, {0, 200}, TqfScaleMode::smNormal, 100, {0, 100, 0, 0}},
        {{3, 1}, {10, 10}, TqfScaleMode::smResize, 100, {0, 3, 10, 3}}, // 3.33 rounds to 3
        {{1, 2}, {5, 5}, TqfScaleMode::smResize, 100, {1, 0, 2, 5}},    // 2.5 rounds to even 2
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.picture.width() << "x" << c.picture.height() << " mode " << int(c.mode));
        EXPECT_EQ(OptImgTargetRect(c.picture, c.box, c.mode, c.zoom, true), c.target);
    }
    // With false as the last argument the size is the same, but the picture stays at the top left.
    EXPECT_EQ(OptImgTargetRect({400, 300}, {200, 200}, TqfScaleMode::smOptimal, 100, false),
              QRect(0, 0, 200, 150));
}

// The eight layouts of the picture control.
TEST(PictureGeometry, Layouts) {
    using T = TPictureTyp;
    auto targets = [](T type, QSize picture, QSize control, bool frame = false, int frameWidth = 1) {
        return LayoutPicture(type, picture, control, frame, frameWidth).Targets;
    };
    // The offsets (89 - 200) / 2 = -55.5 and (89 - 100) / 2 = -5.5 are cut towards zero, to -55
    // and -5.
    EXPECT_EQ(targets(T::ptCenter, {200, 100}, {89, 89}), QList<QRect>{QRect(-55, -5, 200, 100)});
    EXPECT_EQ(targets(T::ptNormal, {20, 10}, {89, 89}, true, 3), QList<QRect>{QRect(2, 2, 20, 10)});
    // Three whole copies fit into 350, and the 50 left over is split into 25 on either side.
    // ptPatternStretch below starts at 0 instead and lets a fourth copy run past the edge.
    EXPECT_EQ(targets(T::ptPatternOptimal, {100, 100}, {350, 100}),
              (QList<QRect>{QRect(25, 0, 100, 100), QRect(125, 0, 100, 100), QRect(225, 0, 100, 100)}));
    EXPECT_EQ(targets(T::ptPatternStretch, {100, 100}, {350, 100}),
              (QList<QRect>{QRect(0, 0, 100, 100), QRect(100, 0, 100, 100), QRect(200, 0, 100, 100),
                            QRect(300, 0, 100, 100)}));
    // Unlike smOptimal above, ptOptimal also enlarges: 100 x 50 grows to 200 x 100.
    EXPECT_EQ(targets(T::ptOptimal, {100, 50}, {200, 200}), QList<QRect>{QRect(0, 0, 200, 100)});
    EXPECT_EQ(targets(T::ptCenterOptimal, {100, 50}, {200, 200}), QList<QRect>{QRect(0, 50, 200, 100)});
    EXPECT_EQ(targets(T::ptCenterOptimal, {50, 100}, {200, 200}), QList<QRect>{QRect(50, 0, 100, 200)});
    EXPECT_EQ(targets(T::ptStretch, {5, 5}, {30, 20}), QList<QRect>{QRect(0, 0, 30, 20)});
    // Partly visible copies count: 100 / 40 needs three columns and 50 / 30 two rows.
    EXPECT_EQ(targets(T::ptPattern, {40, 30}, {100, 50}).size(), 3 * 2);
    EXPECT_TRUE(targets(T::ptPatternOptimal, {10, 10}, {0, 0}).isEmpty());
    // The limit is half the control's side, 89 / 2 = 44.
    EXPECT_EQ(LimitFrameWidth(50, {89, 89}), 44);
    EXPECT_EQ(LimitFrameWidth(3, {89, 89}), 3);
}

// Tiling a 1 x 1 picture over a large control gives only the copies the visible area needs.
TEST(PictureGeometry, TilingGivesOnlyVisibleCopies) {
    // The whole control would need 400 million copies; the visible part needs 50.
    const QRect visible(100, 200, 10, 5);
    const auto l = LayoutPicture(TPictureTyp::ptPattern, {1, 1}, {20000, 20000}, false, 0, visible);
    EXPECT_EQ(l.Targets.size(), 10 * 5);
    for (const QRect& r : l.Targets)
        EXPECT_TRUE(visible.contains(r));
}
