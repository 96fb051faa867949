#pragma once
#include "qfUnits/qfColor.h"

#include <QLabel>
#include <QPoint>
#include <QUrl>

#include <functional>

// The label's colours: the 3D copies (recessed, raised), and the caption while pressed and hovered.
struct TColorSettings {
    TColor ColorRecessed = clBtnShadow;
    TColor ColorBorder = clBlue;
    TColor ColorRaise = clBtnHighlight;
    TColor ColorClick = TColor(0x00FBCE46);
    TColor ColorHover = clAqua;
};

// A label that draws its caption rotated and with 3D text styles, shows hover and click colours, and
// on a click opens its address: a web page (http or https only), a mail address ("mailto:"), or a
// folder or file. Everything is opened through the desktop services, never by starting a command.
class TqfLaunchLabel : public QLabel {
    Q_OBJECT
public:
    enum TTextStyle { tsNone, tsRaised, tsLightRaised, tsRecessed, tsHeavyRecessed, tsShadow };
    enum TLaunchStyle { lsNone, lsURL, lsMail, lsDirectory, lsFile };

    explicit TqfLaunchLabel(QWidget* parent = nullptr);

    int Angle() const { return m_angle; }
    // Kept in 0..359.
    void SetAngle(int angle);
    TTextStyle TextStyle() const { return m_textStyle; }
    void SetTextStyle(TTextStyle s);
    int Shift() const { return m_shift; }
    void SetShift(int shift);
    TLaunchStyle LaunchStyle() const { return m_launchStyle; }
    void SetLaunchStyle(TLaunchStyle s) { m_launchStyle = s; }
    QString LaunchString;
    TColorSettings ColorSettings() const { return m_colors; }
    void SetColorSettings(const TColorSettings& c);

    // The address a click opens for the current style and string; empty when it opens nothing.
    QUrl LaunchUrl() const;
    // Opens LaunchUrl(); false when there is nothing to open or the desktop refused.
    bool Launch();

    // Where the rotated caption starts, relative to the rectangle's corner, for a text of extent
    // (cx, cy); `size` gets the rotated text's bounding size.
    static QPoint CalcRotatedOrigin(int angle, int cx, int cy, QSize* size = nullptr);

    // The opener of addresses (tests capture them); returns the previous one. Null restores the
    // desktop services.
    using TUrlOpener = std::function<bool(const QUrl&)>;
    static TUrlOpener SetUrlOpener(TUrlOpener opener);

protected:
    void paintEvent(QPaintEvent* e) override;
    void enterEvent(QEnterEvent* e) override;
    void leaveEvent(QEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    bool active() const { return m_launchStyle != lsNone && isEnabled(); }
    void setFontColour(const QColor& c);
    QColor fontColour() const;

    int m_angle = 0;
    int m_shift = 1;
    TTextStyle m_textStyle = tsRaised;
    TLaunchStyle m_launchStyle = lsURL;
    TColorSettings m_colors;
    QColor m_savedColour;
    bool m_hover = false;
    bool m_pressed = false;
};
