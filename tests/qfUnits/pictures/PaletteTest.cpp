#include "PictureTools.h"
#include "TestEnv.h"
#include "qfUnits/qfGfxExporter.h"
#include "qfUnits/qfPalette.h"

#include <QFile>

#include <cmath>
#include <random>
#include <set>

#include <gtest/gtest.h>

using namespace PictureTools;

namespace {

// Peak signal-to-noise ratio over the colour channels, in dB (a large number for equal pictures).
double psnr(const QImage& a0, const QImage& b0) {
    const QImage a = a0.convertToFormat(QImage::Format_RGB32), b = b0.convertToFormat(QImage::Format_RGB32);
    double sum = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            const int dr = qRed(p) - qRed(q), dg = qGreen(p) - qGreen(q), db = qBlue(p) - qBlue(q);
            sum += dr * dr + dg * dg + db * db;
        }
    return sum == 0 ? 999 : 10 * std::log10(255.0 * 255.0 / (sum / (3.0 * a.width() * a.height())));
}

// A noisy photo: three gradients with the same grain on every channel.
QImage grainyPhoto(int w, int h) {
    std::mt19937 rng(4711);
    QImage img(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const int noise = int(rng() % 16);
            img.setPixel(
                x, y,
                qRgb((x * 255 / w + noise) & 255, (y * 255 / h + noise) & 255, ((x + y) / 4 + noise) & 255));
        }
    return img;
}

// A picture of exactly `n` distinct colours, each in a run of pixels.
QImage coloursPicture(int n) {
    QImage img(64, (n * 3 + 63) / 64, QImage::Format_RGB32);
    img.fill(qRgb(0, 0, 0));
    for (int i = 0; i < img.width() * img.height(); ++i) {
        const int k = i / 3 % n;
        img.setPixel(i % 64, i / 64, qRgb(k % 16 * 16, k / 16 % 16 * 16, k / 256 * 60));
    }
    return img;
}

std::set<QRgb> coloursOf(const QImage& picture) {
    std::set<QRgb> out;
    const QImage rgb = picture.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < rgb.height(); ++y)
        for (int x = 0; x < rgb.width(); ++x)
            out.insert(rgb.pixel(x, y) | 0xff000000u);
    return out;
}

} // namespace

// Up to 256 colours stay as they are; from 257 on the picture is reduced to 256 that lie close.
TEST(ColourReduction, KeepsFewColoursExactlyAndReducesMore) {
    struct Case {
        int colours;
        bool exact;
    } cases[] = {{1, true}, {2, true}, {255, true}, {256, true}, {257, false}, {600, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.colours);
        const QImage source = coloursPicture(c.colours);
        ASSERT_EQ(int(coloursOf(source).size()), c.colours);
        const QImage reduced = ReduceTo256Colours(source);
        ASSERT_EQ(reduced.format(), QImage::Format_Indexed8);
        ASSERT_EQ(reduced.size(), source.size());
        EXPECT_LE(reduced.colorCount(), 256);
        if (c.exact)
            EXPECT_EQ(differingPixels(reduced, source), 0);
        else
            EXPECT_GT(psnr(source, reduced), 28.0);
    }
    EXPECT_TRUE(ReduceTo256Colours(QImage()).isNull());
}

// A grainy photo written as GIF keeps close to the source as giftopnm decodes it: the palette follows
// the picture's colours (a fixed colour cube gives about 22 dB here).
TEST(ColourReduction, GifOfAGrainyPhotoStaysClose) {
    if (!have("giftopnm"))
        GTEST_SKIP() << "giftopnm (netpbm) is not installed";
    const QString dir = TestEnv::tempDir();
    const QImage photo = grainyPhoto(300, 200);
    ASSERT_TRUE(ExportPicture(photo, dir + "/photo.gif", 2, 7, 80));
    const QImage decoded = fromPnm(run("giftopnm", {dir + "/photo.gif"}));
    ASSERT_EQ(decoded.size(), photo.size());
    EXPECT_LE(coloursOf(decoded).size(), 256u);
    EXPECT_GT(psnr(photo, decoded), 29.0);
}

// Dithering spreads the error: a smooth ramp of more than 256 colours keeps its mean on every column
// within a few levels (without it, whole runs of columns snap to one palette colour: 25 levels off).
TEST(ColourReduction, DitheringKeepsTheMeanOfASmoothRamp) {
    QImage ramp(1024, 64, QImage::Format_RGB32);
    for (int y = 0; y < ramp.height(); ++y)
        for (int x = 0; x < ramp.width(); ++x)
            ramp.setPixel(x, y, qRgb(x / 4, (x * 3 / 4) % 256, y * 2));
    const QImage reduced = ReduceTo256Colours(ramp).convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(reduced.size(), ramp.size());
    double worst = 0;
    for (int x = 0; x < ramp.width(); ++x) {
        double sum = 0, want = 0;
        for (int y = 0; y < ramp.height(); ++y) {
            sum += qRed(reduced.pixel(x, y));
            want += qRed(ramp.pixel(x, y));
        }
        worst = std::max(worst, std::abs(sum - want) / ramp.height());
    }
    EXPECT_LT(worst, 6.0);
}
