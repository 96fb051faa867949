#pragma once
#include "qfUnits/qfColor.h"

#include <QImage>
#include <QRect>
#include <QString>
#include <QWidget>

enum class TProgressDirection { pdLeftToRight, pdRightToLeft, pdBottomToTop, pdTopToBottom };
enum class TBarColorStyle { cs1Color, cs2Colors, cs3Colors };

// The program's progress bar: fills from Min to Max in one of four directions with one colour, a
// two- or three-colour gradient over the whole track, or a tiled bitmap; optional centred position
// text (position or percentage, with prefix and suffix) that reads in BackgroundColor where it lies
// over the bar, and a two-colour 3D border. Every paint goes into an off-screen buffer that is copied
// to the screen in one step, so a bar updated in a tight loop does not flicker; in percentage mode a
// position change repaints only when the shown percentage changes.
class TqfProgressBar : public QWidget {
    Q_OBJECT
    Q_PROPERTY(int BackgroundColor READ BackgroundColor WRITE SetBackgroundColor)
    Q_PROPERTY(int BarColor1 READ BarColor1 WRITE SetBarColor1)
    Q_PROPERTY(int BarColor2 READ BarColor2 WRITE SetBarColor2)
    Q_PROPERTY(int BarColor3 READ BarColor3 WRITE SetBarColor3)
    Q_PROPERTY(int BarTextColor READ BarTextColor WRITE SetBarTextColor)
    Q_PROPERTY(int BorderColor1 READ BorderColor1 WRITE SetBorderColor1)
    Q_PROPERTY(int BorderColor2 READ BorderColor2 WRITE SetBorderColor2)
    Q_PROPERTY(int Max READ Max WRITE SetMax)
    Q_PROPERTY(int Min READ Min WRITE SetMin)
    Q_PROPERTY(int Position READ Position WRITE SetPosition)
    Q_PROPERTY(bool PaintOverlay READ PaintOverlay WRITE SetPaintOverlay)
    Q_PROPERTY(bool Percentage READ Percentage WRITE SetPercentage)
    Q_PROPERTY(QString PosTextPrefix READ PosTextPrefix WRITE SetPosTextPrefix)
    Q_PROPERTY(QString PosTextSuffix READ PosTextSuffix WRITE SetPosTextSuffix)
    Q_PROPERTY(bool ShowBorder READ ShowBorder WRITE SetShowBorder)
    Q_PROPERTY(bool ShowPosText READ ShowPosText WRITE SetShowPosText)

public:
    explicit TqfProgressBar(QWidget* parent = nullptr);
    ~TqfProgressBar() override;

    TColor BackgroundColor() const { return FBackgroundColor; }
    void SetBackgroundColor(TColor v);
    const QImage& BarBitmap() const { return FBarBitmap; }
    void SetBarBitmap(const QImage& v);
    TColor BarColor1() const { return FBarColor1; }
    void SetBarColor1(TColor v);
    TColor BarColor2() const { return FBarColor2; }
    void SetBarColor2(TColor v);
    TColor BarColor3() const { return FBarColor3; }
    void SetBarColor3(TColor v);
    TColor BarTextColor() const { return FBarTextColor; }
    void SetBarTextColor(TColor v);
    TBarColorStyle BarColorStyle() const { return FBarColorStyle; }
    void SetBarColorStyle(TBarColorStyle v);
    TColor BorderColor1() const { return FBorderColor1; }
    void SetBorderColor1(TColor v);
    TColor BorderColor2() const { return FBorderColor2; }
    void SetBorderColor2(TColor v);
    TProgressDirection Direction() const { return FDirection; }
    void SetDirection(TProgressDirection v);
    int Max() const { return FMax; }
    void SetMax(int v);
    int Min() const { return FMin; }
    void SetMin(int v);
    bool PaintOverlay() const { return FPaintOverlay; }
    void SetPaintOverlay(bool v);
    bool Percentage() const { return FPercentage; }
    void SetPercentage(bool v);
    int Position() const { return FPosition; }
    void SetPosition(int v);
    QString PosTextPrefix() const { return FPosTextPrefix; }
    void SetPosTextPrefix(const QString& v);
    QString PosTextSuffix() const { return FPosTextSuffix; }
    void SetPosTextSuffix(const QString& v);
    bool ShowBorder() const { return FShowBorder; }
    void SetShowBorder(bool v);
    bool ShowPosText() const { return FShowPosText; }
    void SetShowPosText(bool v);

    // Position + increment through SetPosition; with wrap a target above Max becomes Min. Returns
    // the new Position.
    int Add(int increment, bool wrap);
    // The position text of the last paint (empty before the first paint that drew a text).
    QString getText() const { return FLastText; }

    // Blend of two colours for line `index` of `count` (1-based; index 1 gives `from`). Throws
    // ERangeError for an index outside 1..count.
    static TColor BlendColor(TColor from, TColor to, int index, int count);

    // Paints the whole control into its buffer now and returns the buffer (what the next paint
    // event copies to the screen).
    QImage RenderBuffer();
    // The filled rectangle of the last paint (right and bottom exclusive), for the text overlay.
    QRect FilledRect() const { return FFilledRect; }

    QSize sizeHint() const override { return {200, 20}; }

signals:
    void OnChange(TqfProgressBar* sender, double position);
    void OnNewPercentage(TqfProgressBar* sender, double position);
    void OnClick(TqfProgressBar* sender);
    void OnDblClick(TqfProgressBar* sender);

protected:
    virtual void Change();
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    void PaintBar(bool rebuild);
    void PaintBorder();
    void PaintPosText();
    void BuildGradient();
    void TileBitmap();
    QString PercentText(int position) const;

    TColor FBackgroundColor = clBtnFace;
    QImage FBarBitmap;
    TColor FBarColor1 = 0x00D90000;
    TColor FBarColor2 = 0x00E8824A;
    TColor FBarColor3 = 0x00FFD7D7;
    TColor FBarTextColor = clNavy;
    TBarColorStyle FBarColorStyle = TBarColorStyle::cs3Colors;
    TColor FBorderColor1 = clBtnShadow;
    TColor FBorderColor2 = clBtnHighlight;
    TProgressDirection FDirection = TProgressDirection::pdLeftToRight;
    int FMax = 100;
    int FMin = 0;
    bool FPaintOverlay = true;
    bool FPercentage = false;
    int FPosition = 0;
    QString FPosTextPrefix;
    QString FPosTextSuffix;
    bool FShowBorder = true;
    bool FShowPosText = true;

    QImage FPaintBuffer;
    QImage FBarImage;
    QRect FFilledRect;
    QString FLastText;
    bool FRebuild = true;
    bool FSyncingPalette = false;
};
