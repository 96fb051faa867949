/*
 * Draws a label's caption, optionally turned and with offset copies behind it for a 3D look, and
 * opens an address on a click. Mouse events change the palette's WindowText colour, which
 * paintEvent reads back, so the palette carries the hover and click state to the screen. A click
 * is a press followed by a left-button release inside the label; it runs Launch, which takes its
 * target from LaunchUrl and hands it to the opener shared by all labels. An empty URL means there
 * is nothing to open.
 */
#include "qfUnits/ui/qfLaunchLabel.h"

#include <QDesktopServices>
#include <QEnterEvent>
#include <QFileInfo>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>

#include <cmath>

namespace {
// An empty function here stands for the desktop services; Launch tests for that on each call.
TqfLaunchLabel::TUrlOpener& opener() {
    static TqfLaunchLabel::TUrlOpener o;
    return o;
}
} // namespace

TqfLaunchLabel::TqfLaunchLabel(QWidget* parent) : QLabel(parent) {
    QFont f = font();
    f.setBold(true);
    setFont(f);
    setFontColour(ColorToQColor(clBlue));
}

void TqfLaunchLabel::SetAngle(int angle) {
    angle %= 360;
    // The remainder keeps the sign of the dividend in C++: -90 stays -90 and becomes 270 here,
    // while 450 has already become 90. CalcRotatedOrigin relies on this range to pick its
    // quadrant.
    if (angle < 0)
        angle += 360;
    if (angle == m_angle)
        return;
    m_angle = angle;
    update();
}

void TqfLaunchLabel::SetTextStyle(TTextStyle s) {
    if (s != m_textStyle) {
        m_textStyle = s;
        update();
    }
}

void TqfLaunchLabel::SetShift(int shift) {
    if (shift != m_shift) {
        m_shift = shift;
        update();
    }
}

void TqfLaunchLabel::SetColorSettings(const TColorSettings& c) {
    m_colors = c;
    update();
}

QColor TqfLaunchLabel::fontColour() const {
    return palette().color(QPalette::WindowText);
}

void TqfLaunchLabel::setFontColour(const QColor& c) {
    QPalette p = palette();
    p.setColor(QPalette::WindowText, c);
    setPalette(p);
}

QUrl TqfLaunchLabel::LaunchUrl() const {
    const QString s = LaunchString.trimmed();
    if (s.isEmpty())
        return {};
    switch (m_launchStyle) {
    case lsURL: {
        // Strict parsing rejects malformed text instead of repairing it. A string without a scheme
        // fails the test below and gives an empty URL.
        const QUrl url(s, QUrl::StrictMode);
        const QString scheme = url.scheme().toLower();
        return url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https"))
                   ? url
                   : QUrl();
    }
    case lsMail:
        return QUrl(QStringLiteral("mailto:") + s);
    case lsDirectory:
    case lsFile:
        // Both styles share one test, that the path exists. It is made absolute because a file URL
        // needs a full path.
        return QFileInfo::exists(s) ? QUrl::fromLocalFile(QFileInfo(s).absoluteFilePath()) : QUrl();
    case lsNone:
        break;
    }
    return {};
}

bool TqfLaunchLabel::Launch() {
    if (!isEnabled())
        return false;
    const QUrl url = LaunchUrl();
    if (url.isEmpty())
        return false;
    try {
        return opener() ? opener()(url) : QDesktopServices::openUrl(url);
    } catch (...) {
        return false; // a failed launch changes nothing
    }
}

TqfLaunchLabel::TUrlOpener TqfLaunchLabel::SetUrlOpener(TUrlOpener o) {
    // The old opener is moved out before its place is overwritten, so a caller can hand it back
    // later to restore it.
    TUrlOpener old = std::move(opener());
    opener() = std::move(o);
    return old;
}

// Finds where the text's own top left corner must go so that the turned text's bounding box starts
// at (0, 0), with y growing downwards. Each branch covers one quadrant and expects an angle in
// 0..359. For a text of 100 x 20, 90 degrees gives the origin (0, 100) and the size 20 x 100; 180
// degrees gives (100, 20) and 100 x 20.
QPoint TqfLaunchLabel::CalcRotatedOrigin(int a, int cx, int cy, QSize* size) {
    const double b = a * M_PI / 180.0;
    auto rad = [](double deg) { return deg * M_PI / 180.0; };
    auto t = [](double v) { return int(std::trunc(v)); };
    QPoint o;
    if (a <= 90) {
        o = {0, t(std::sin(b) * cx)};
    } else if (a <= 180) {
        o = {t(-std::cos(b) * cx), t(std::sin(b) * cx + std::cos(rad(180 - a)) * cy)};
    } else if (a <= 270) {
        o = {t(-std::cos(b) * cx + std::sin(rad(a - 180)) * cy), t(std::sin(rad(270 - a)) * cy)};
    } else {
        o = {t(std::sin(rad(360 - a)) * cy), 0};
    }
    if (size)
        *size = QSize(std::abs(t(std::cos(b) * cx)) + std::abs(t(std::sin(b) * cy)),
                      std::abs(t(std::sin(b) * cx)) + std::abs(t(std::cos(b) * cy)));
    return o;
}

void TqfLaunchLabel::paintEvent(QPaintEvent*) {
    QPainter p(this);
    if (autoFillBackground())
        p.fillRect(rect(), palette().color(QPalette::Window));
    p.setFont(font());
    const QString caption = text();
    const QColor main = isEnabled() ? fontColour() : ColorToQColor(clBtnShadow);
    const QFontMetrics fm(font());
    const int cx = fm.horizontalAdvance(caption);
    const int cy = fm.height();

    auto draw = [&](const QPoint& offset, const QColor& colour) {
        p.setPen(colour);
        // Only the unrotated caption goes through Qt's alignment and word wrap; a turned one is a
        // single line that alignment moves horizontally.
        if (m_angle == 0) {
            p.drawText(rect().translated(offset), int(alignment()) | (wordWrap() ? Qt::TextWordWrap : 0),
                       caption);
            return;
        }
        QSize rotated;
        QPoint origin = CalcRotatedOrigin(m_angle, cx, cy, &rotated);
        if (alignment() & Qt::AlignHCenter)
            origin.rx() += (width() - rotated.width()) / 2;
        else if (alignment() & Qt::AlignRight)
            origin.rx() += width() - rotated.width();
        // The transform must be undone after each copy, since one paint can call this up to three
        // times and the shifts and turns would add up.
        p.save();
        p.translate(origin + offset);
        // Counter-clockwise, as the angle is meant.
        p.rotate(-m_angle);
        // drawText takes a point on the baseline, so the ascent moves the text's top edge to the
        // origin.
        p.drawText(QPoint(0, fm.ascent()), caption);
        p.restore();
    };

    const QColor recessed = ColorToQColor(m_colors.ColorRecessed);
    const QColor raise = ColorToQColor(m_colors.ColorRaise);
    // The copies come first and the caption last, so that it lies on top. tsLightRaised, for
    // example, paints at (1, 1), then (-1, -1), then (0, 0).
    switch (m_textStyle) {
    case tsNone:
        break;
    case tsRaised:
        draw({1, 1}, recessed);
        break;
    case tsLightRaised:
        draw({1, 1}, recessed);
        draw({-1, -1}, raise);
        break;
    case tsRecessed:
        draw({1, 1}, raise);
        break;
    case tsHeavyRecessed:
        draw({1, 1}, raise);
        draw({-1, -1}, recessed);
        break;
    case tsShadow:
        draw({m_shift, m_shift}, recessed);
        break;
    }
    draw({0, 0}, main);
}

void TqfLaunchLabel::enterEvent(QEnterEvent* e) {
    if (active()) {
        if (m_launchStyle == lsURL || m_launchStyle == lsMail) {
            setCursor(Qt::PointingHandCursor);
            QFont f = font();
            f.setUnderline(true);
            setFont(f);
        }
        // Must be read before the hover colour is set, or leaveEvent would restore the hover
        // colour.
        m_savedColour = fontColour();
        m_hover = true;
        setFontColour(ColorToQColor(m_pressed ? m_colors.ColorClick : m_colors.ColorHover));
    }
    QLabel::enterEvent(e);
}

void TqfLaunchLabel::leaveEvent(QEvent* e) {
    if (active()) {
        if (m_launchStyle == lsURL || m_launchStyle == lsMail) {
            unsetCursor();
            QFont f = font();
            f.setUnderline(false);
            setFont(f);
        }
        m_hover = false;
        if (m_savedColour.isValid())
            setFontColour(m_savedColour);
    }
    QLabel::leaveEvent(e);
}

void TqfLaunchLabel::mousePressEvent(QMouseEvent* e) {
    m_pressed = true;
    if (active())
        setFontColour(ColorToQColor(m_colors.ColorClick));
    QLabel::mousePressEvent(e);
}

void TqfLaunchLabel::mouseReleaseEvent(QMouseEvent* e) {
    // Kept aside because the flag is cleared before the click is judged. Releasing outside the
    // label cancels the click.
    const bool wasPressed = m_pressed;
    m_pressed = false;
    if (active() && m_hover)
        setFontColour(ColorToQColor(m_colors.ColorHover));
    QLabel::mouseReleaseEvent(e);
    if (wasPressed && e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()) && active())
        Launch();
}
