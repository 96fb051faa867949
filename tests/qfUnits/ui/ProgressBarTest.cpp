/*
 * Checks a progress bar mainly through the image it draws: a test sets size, colours and position,
 * takes the image from RenderBuffer and compares single pixels with the expected colours. Most
 * tests start from plainBar, which switches off the text and uses one flat bar colour, and turn on
 * just the feature they look at. The text is made while drawing, so tests that read getText call
 * RenderBuffer first. Change signals are counted by lambdas connected in the test, and BlendColor
 * is checked directly, without a bar.
 */
#include "QtPrinters.h"
#include "qfUnits/qfSomeFunctions.h"
#include "qfUnits/ui/qfProgressBar.h"

#include <QImage>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Sets alpha to 255, as px does for image pixels, so a comparison of the two depends on red, green
// and blue alone.
QRgb rgbOf(TColor c) {
    return ColorToQColor(c).rgb() | 0xFF000000u;
}
QRgb px(const QImage& img, int x, int y) {
    return img.pixel(x, y) | 0xFF000000u;
}

// A plain bar: one colour, no text, so every pixel is predictable.
std::unique_ptr<TqfProgressBar> plainBar(int w, int h, bool border) {
    // The two border colours differ from each other and from bar and background, so a pixel tells
    // which part of the drawing it belongs to. Range and direction keep their defaults; a test
    // that needs others sets them itself.
    auto bar = std::make_unique<TqfProgressBar>();
    bar->resize(w, h);
    bar->SetBarColorStyle(TBarColorStyle::cs1Color);
    bar->SetBarColor1(clRed);
    bar->SetBackgroundColor(clWhite);
    bar->SetBorderColor1(clBlack);
    bar->SetBorderColor2(clBlue);
    bar->SetShowBorder(border);
    bar->SetShowPosText(false);
    return bar;
}

// Counts the pixels of colour c in row y, with both x0 and x1 included: 1 to 198 is the whole
// track of a 200 pixel wide bar with a border.
int countInRow(const QImage& img, int y, int x0, int x1, QRgb c) {
    int n = 0;
    for (int x = x0; x <= x1; ++x)
        n += px(img, x, y) == c;
    return n;
}

} // namespace

TEST(ProgressBar, DefaultsAndHalfFilledTrackWithBorder) {
    TqfProgressBar defaults;
    EXPECT_EQ(defaults.width(), 200);
    EXPECT_EQ(defaults.height(), 20);
    EXPECT_EQ(defaults.Max(), 100);
    EXPECT_EQ(defaults.BarColor1(), 0x00D90000);
    EXPECT_EQ(defaults.BarTextColor(), clNavy);
    EXPECT_EQ(defaults.BarColorStyle(), TBarColorStyle::cs3Colors);
    EXPECT_EQ(defaults.getText(), "");

    auto bar = plainBar(200, 20, true);
    // The border takes one pixel on each side, which leaves 198 for the track. 198 * 50 / 100 =
    // 99, so x = 1 to 99 is filled and x = 100 is the first empty pixel.
    bar->SetPosition(50);
    const QImage img = bar->RenderBuffer();
    // 99 of the 198 track pixels are filled, from the left.
    EXPECT_EQ(countInRow(img, 10, 1, 198, rgbOf(clRed)), 99);
    EXPECT_EQ(px(img, 1, 10), rgbOf(clRed));
    EXPECT_EQ(px(img, 99, 10), rgbOf(clRed));
    EXPECT_EQ(px(img, 100, 10), rgbOf(clWhite));
    EXPECT_EQ(px(img, 198, 18), rgbOf(clWhite));
    // Border: top and left in colour 1, bottom and right in colour 2, corner (w-1, 0) colour 1.
    EXPECT_EQ(px(img, 0, 0), rgbOf(clBlack));
    EXPECT_EQ(px(img, 199, 0), rgbOf(clBlack));
    EXPECT_EQ(px(img, 0, 19), rgbOf(clBlack));
    // The left edge owns the corner (0, 19), so the bottom edge in colour 2 starts at x = 1. In
    // the same way the right edge starts at y = 1, below the corner that belongs to the top.
    EXPECT_EQ(px(img, 1, 19), rgbOf(clBlue));
    EXPECT_EQ(px(img, 199, 19), rgbOf(clBlue));
    EXPECT_EQ(px(img, 199, 1), rgbOf(clBlue));
    // A real paint event shows the same buffer.
    const QImage shown = bar->grab().toImage();
    EXPECT_EQ(px(shown, 99, 10), rgbOf(clRed));
    EXPECT_EQ(px(shown, 100, 10), rgbOf(clWhite));
}

TEST(ProgressBar, DirectionsFillFromTheirEnd) {
    // For each direction, one pixel at the end where the bar starts and one at the opposite end.
    // The bar is square and has no border, so all four directions have a track of 100 pixels.
    const struct {
        TProgressDirection dir;
        int filledX, filledY, emptyX, emptyY;
    } cases[] = {
        {TProgressDirection::pdLeftToRight, 0, 10, 99, 10},
        {TProgressDirection::pdRightToLeft, 99, 10, 0, 10},
        {TProgressDirection::pdBottomToTop, 50, 99, 50, 0},
        {TProgressDirection::pdTopToBottom, 50, 0, 50, 99},
    };
    for (const auto& c : cases) {
        auto bar = plainBar(100, 100, false);
        bar->SetDirection(c.dir);
        bar->SetPosition(25);
        const QImage img = bar->RenderBuffer();
        EXPECT_EQ(px(img, c.filledX, c.filledY), rgbOf(clRed)) << int(c.dir);
        EXPECT_EQ(px(img, c.emptyX, c.emptyY), rgbOf(clWhite)) << int(c.dir);
        int filled = 0;
        // Walks along the axis the bar grows on, through the middle of the other one: row 50 for
        // horizontal bars, column 50 for vertical ones. Position 25 must fill 25 of the 100
        // pixels, whichever end it starts from.
        for (int i = 0; i < 100; ++i) {
            const bool horiz =
                c.dir == TProgressDirection::pdLeftToRight || c.dir == TProgressDirection::pdRightToLeft;
            filled += px(img, horiz ? i : 50, horiz ? 50 : i) == rgbOf(clRed);
        }
        EXPECT_EQ(filled, 25) << int(c.dir);
        // The overlay rectangle is exactly the filled part.
        const QRect fr = bar->FilledRect();
        EXPECT_EQ(fr.width() * fr.height(), 25 * 100) << int(c.dir);
    }
}

TEST(ProgressBar, ThreeColourGradientSpansTrackAndMirrors) {
    // The colour style is not set, because three colours are the default. On 200 pixels the
    // gradient is two runs of 100: red to lime over x = 0 to 99, lime to blue over x = 100 to 199.
    // That is why both 99 and 100 are pure lime.
    auto bar = std::make_unique<TqfProgressBar>();
    bar->resize(200, 10);
    bar->SetShowBorder(false);
    bar->SetShowPosText(false);
    bar->SetBarColor1(clRed);
    bar->SetBarColor2(clLime);
    bar->SetBarColor3(clBlue);
    bar->SetPosition(100);
    QImage img = bar->RenderBuffer();
    EXPECT_EQ(px(img, 0, 5), rgbOf(clRed));
    EXPECT_EQ(px(img, 99, 5), rgbOf(clLime));
    EXPECT_EQ(px(img, 100, 5), rgbOf(clLime));
    EXPECT_EQ(px(img, 199, 5), rgbOf(clBlue));
    // Half way through the first run: MulDiv(49, 255, 99) = 126 (126.2 rounded).
    EXPECT_EQ(px(img, 49, 5), qRgb(255 - 126, 126, 0));

    bar->SetDirection(TProgressDirection::pdRightToLeft);
    img = bar->RenderBuffer();
    EXPECT_EQ(px(img, 199, 5), rgbOf(clRed));
    EXPECT_EQ(px(img, 0, 5), rgbOf(clBlue));

    // The gradient belongs to the track: a shorter bar shows its first part unchanged.
    bar->SetDirection(TProgressDirection::pdLeftToRight);
    // 30 of 100 on 200 pixels fills x = 0 to 59, so 60 is the first background pixel. Pixel 49 has
    // the same colour as with the full bar; a gradient squeezed into the filled part would give
    // another one.
    bar->SetPosition(30);
    img = bar->RenderBuffer();
    EXPECT_EQ(px(img, 0, 5), rgbOf(clRed));
    EXPECT_EQ(px(img, 49, 5), qRgb(255 - 126, 126, 0));
    EXPECT_EQ(px(img, 60, 5), rgbOf(bar->BackgroundColor()));

    // With two colours a single run goes from colour 1 to colour 2 over the whole track, so the
    // last pixel is lime and the blue of colour 3 does not appear.
    bar->SetBarColorStyle(TBarColorStyle::cs2Colors);
    bar->SetPosition(100);
    img = bar->RenderBuffer();
    EXPECT_EQ(px(img, 0, 5), rgbOf(clRed));
    EXPECT_EQ(px(img, 199, 5), rgbOf(clLime));
}

TEST(ProgressBar, BlendColor) {
    // The index counts from 1 up to the number of colours: the first gives the start colour, the
    // last the end colour. A run of one colour has no step to divide by and gives the start
    // colour.
    EXPECT_EQ(TqfProgressBar::BlendColor(clRed, clBlue, 1, 1), clRed);
    EXPECT_EQ(TqfProgressBar::BlendColor(clRed, clBlue, 1, 5), clRed);
    EXPECT_EQ(TqfProgressBar::BlendColor(clRed, clBlue, 5, 5), clBlue);
    EXPECT_EQ(TqfProgressBar::BlendColor(clBlack, clWhite, 2, 3), RGBToColor(128, 128, 128)); // 127.5 up
    EXPECT_EQ(TqfProgressBar::BlendColor(clWhite, clBlack, 2, 3), RGBToColor(127, 127, 127)); // -127.5 away
    try {
        TqfProgressBar::BlendColor(clRed, clBlue, 6, 5);
        FAIL() << "no exception";
    } catch (const ERangeError& e) {
        EXPECT_STREQ(e.what(), "ColorIndex can't be less than 1 or greater than 5");
    }
    // Index 0 lies below the range, and with a count of 0 even index 1 lies above it. Both must
    // throw rather than return a colour.
    EXPECT_THROW(TqfProgressBar::BlendColor(clRed, clBlue, 0, 5), ERangeError);
    EXPECT_THROW(TqfProgressBar::BlendColor(clRed, clBlue, 1, 0), ERangeError);
}

TEST(ProgressBar, TiledBitmap) {
    // Six different colours, so a tile shifted or mirrored by even one pixel is noticed. The bar's
    // size is no multiple of the tile's: 31 = 10 * 3 + 1 and 7 = 3 * 2 + 1, so the last tiles are
    // cut off at the right and at the bottom.
    QImage tile(3, 2, QImage::Format_RGB32);
    const QRgb colours[2][3] = {{qRgb(10, 0, 0), qRgb(20, 0, 0), qRgb(30, 0, 0)},
                                {qRgb(0, 10, 0), qRgb(0, 20, 0), qRgb(0, 30, 0)}};
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            tile.setPixel(x, y, colours[y][x]);
    auto bar = plainBar(31, 7, false);
    bar->SetBarBitmap(tile);
    bar->SetPosition(100);
    QImage img = bar->RenderBuffer();
    for (int y = 0; y < 7; ++y)
        for (int x = 0; x < 31; ++x)
            ASSERT_EQ(px(img, x, y), colours[y % 2][x % 3] | 0xFF000000u) << x << "," << y;
    // An empty bitmap falls back to the colour style.
    bar->SetBarBitmap(QImage());
    img = bar->RenderBuffer();
    EXPECT_EQ(px(img, 5, 3), rgbOf(clRed));
}

TEST(ProgressBar, PositionRangeAddAndEvents) {
    auto bar = plainBar(200, 20, true);
    int changes = 0;
    double last = -1;
    QObject::connect(bar.get(), &TqfProgressBar::OnChange, [&](TqfProgressBar*, double p) {
        ++changes;
        last = p;
    });
    bar->SetPosition(40);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(last, 40);
    bar->SetPosition(40); // unchanged: nothing
    // Values outside 0 to 100 are ignored, not clamped: the position stays 40 and no signal is
    // sent.
    bar->SetPosition(101);
    bar->SetPosition(-1);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(bar->Position(), 40);

    bar->SetPosition(98);
    // 98 + 5 = 103 is out of range. Without wrapping the position stays 98; with wrapping it goes
    // to 0 and not to the 3 left over. Add returns the position that holds after the call.
    EXPECT_EQ(bar->Add(5, false), 98);
    EXPECT_EQ(bar->Add(5, true), 0);
    EXPECT_EQ(bar->Add(1, false), 1);
    EXPECT_EQ(bar->Add(std::numeric_limits<int>::max(), false), 1); // no overflow, just out of range

    // Min fires a change with the unchanged position; Max neither fires nor clamps.
    changes = 0;
    bar->SetMin(0);
    EXPECT_EQ(changes, 0);
    // Setting the Min that is already there is silent; moving it from 0 to -10 sends one signal
    // although the position itself has not moved.
    bar->SetMin(-10);
    EXPECT_EQ(changes, 1);
    bar->SetMin(0);
    bar->SetPosition(80);
    changes = 0;
    bar->SetMax(50);
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(bar->Position(), 80);
    QImage img = bar->RenderBuffer(); // drawn full, not beyond the track
    EXPECT_EQ(countInRow(img, 10, 1, 198, rgbOf(clRed)), 198);
    EXPECT_EQ(px(img, 199, 10), rgbOf(clBlue));

    // Max equal to Min: an empty bar, no division by zero.
    bar->SetMax(0);
    img = bar->RenderBuffer();
    EXPECT_EQ(countInRow(img, 10, 1, 198, rgbOf(clRed)), 0);
}

TEST(ProgressBar, PercentageTextRoundsHalfToEvenAndFiresPerChangedText) {
    auto bar = plainBar(200, 20, true);
    bar->SetShowPosText(true);
    bar->SetPercentage(true);
    bar->SetPosTextSuffix(" %");
    bar->SetMax(8);
    // 1 of 8 is 12.5 and becomes 12, 3 of 8 is 37.5 and becomes 38: a half goes to the even
    // neighbour. Rounding halves up would show 13 for the first.
    bar->SetPosition(1);
    bar->RenderBuffer();
    EXPECT_EQ(bar->getText(), "12 %");
    bar->SetPosition(3);
    bar->RenderBuffer();
    EXPECT_EQ(bar->getText(), "38 %");

    bar->SetPosTextPrefix("Fortschritt: ");
    bar->SetMax(200);
    bar->SetPosition(0);
    bar->RenderBuffer();
    EXPECT_EQ(bar->getText(), "Fortschritt: 0 %");
    int fired = 0, changes = 0;
    QObject::connect(bar.get(), &TqfProgressBar::OnNewPercentage, [&](TqfProgressBar*, double) { ++fired; });
    QObject::connect(bar.get(), &TqfProgressBar::OnChange, [&](TqfProgressBar*, double) { ++changes; });
    // Each step is half a percent, so 200 positions give 200 change signals. The rounded text
    // starts at 0 and takes the values 1 to 100 once each: position 1 (0.5) still shows 0, 2 shows
    // 1, 3 (1.5) and 4 show 2. This makes 100 signals for new percentages.
    for (int p = 1; p <= 200; ++p) {
        bar->SetPosition(p);
        bar->RenderBuffer(); // what the next paint would do
    }
    EXPECT_EQ(changes, 200);
    EXPECT_EQ(fired, 100);
    EXPECT_EQ(bar->getText(), "Fortschritt: 100 %");

    // Max 0 in percentage mode: no text is made, the last one stays.
    bar->SetMax(0);
    bar->RenderBuffer();
    EXPECT_EQ(bar->getText(), "Fortschritt: 100 %");

    // Without percentage the text is the position itself.
    bar->SetPercentage(false);
    bar->SetMax(100);
    bar->SetPosTextPrefix("");
    bar->SetPosTextSuffix(" Dateien");
    bar->SetPosition(7);
    bar->RenderBuffer();
    EXPECT_EQ(bar->getText(), "7 Dateien");

    // With the text switched off, drawing makes none, even in percentage mode.
    TqfProgressBar quiet;
    quiet.SetShowPosText(false);
    quiet.SetPercentage(true);
    quiet.SetPosition(50);
    quiet.RenderBuffer();
    EXPECT_EQ(quiet.getText(), "");
}

TEST(ProgressBar, TextReadsInBackgroundColourOverTheBar) {
    auto bar = plainBar(200, 40, false);
    bar->SetBarColor1(clBlue);
    bar->SetShowPosText(true);
    bar->SetBarTextColor(clRed);
    QFont f = bar->font();
    f.setPixelSize(24);
    bar->setFont(f);
    // Thresholds instead of an exact colour, because smoothed glyph edges are mixed with what lies
    // behind them. Neither the white background nor the blue bar passes the test, so what is
    // counted comes from the text.
    auto reddish = [](QRgb c) { return qRed(c) > 150 && qGreen(c) < 100 && qBlue(c) < 100; };
    auto count = [&](const QImage& img, auto pred) {
        int n = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                n += pred(px(img, x, y));
        return n;
    };

    bar->SetPosition(0); // empty bar: red text on white
    QImage img = bar->RenderBuffer();
    EXPECT_EQ(bar->getText(), "0");
    EXPECT_GT(count(img, reddish), 10);

    bar->SetPosition(100); // full bar: the text is redrawn in white and clipped to the bar
    img = bar->RenderBuffer();
    EXPECT_EQ(count(img, reddish), 0);
    EXPECT_GT(count(img, [](QRgb c) { return qRed(c) > 200 && qGreen(c) > 200; }), 10);
    // Drawing the text in the background colour over the bar must not change the stored text
    // colour.
    EXPECT_EQ(bar->BarTextColor(), clRed);

    // A new foreground colour becomes the text colour.
    QPalette pal = bar->palette();
    pal.setColor(QPalette::WindowText, QColor(0, 128, 0));
    bar->setPalette(pal);
    EXPECT_EQ(bar->BarTextColor(), RGBToColor(0, 128, 0));
}

TEST(ProgressBar, TinyAndEmptySizesDoNotBreak) {
    for (const QSize s : {QSize(0, 0), QSize(1, 1), QSize(2, 2), QSize(3, 1)}) {
        TqfProgressBar bar;
        bar.resize(s);
        bar.SetPosition(50);
        const QImage img = bar.RenderBuffer();
        // A bar without area may return a null image or an empty one; both count as 0 x 0. The
        // other sizes must come back exactly, even where a border would leave no room for a track.
        EXPECT_EQ(img.isNull() ? QSize(0, 0) : img.size(), s.isEmpty() ? QSize(0, 0) : s);
    }
}
