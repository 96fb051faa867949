/*
 * Paints a QImage in two widgets: one fits a single picture by scale mode, zoom and centring, the
 * other tiles it or lays it out by type and adds a frame and a caption. Setters store their value
 * and request a repaint. The geometry is worked out from the current sizes while painting, so no
 * cached layout has to be kept in step. In the first widget auto-size ties the widget to the
 * picture's size until something else resizes it.
 */
#include "qfUnits/ui/qfImagesUi.h"

#include "qfUnits/Messages.h"
#include "qfUnits/qfGfxExporter.h"

#include <QEvent>
#include <QFileInfo>
#include <QPaintEvent>
#include <QPainter>

// ---- TqfCustomOptImg ---------------------------------------------------------------------------------

TqfCustomOptImg::TqfCustomOptImg(QWidget* parent) : QWidget(parent) {
    m_color = palette().color(QPalette::Base);
    resize(97, 97);
}

void TqfCustomOptImg::SetPicture(const QImage& picture) {
    m_picture = picture;
    // The picture must be stored before this resize, because resizeEvent compares the new size
    // with it and would otherwise switch auto-size off.
    if (m_autoSize && !Empty())
        resize(m_picture.size());
    update();
}

void TqfCustomOptImg::SetAutoSize(bool on) {
    m_autoSize = on;
    if (on && !Empty())
        resize(m_picture.size());
    repaint();
}

// A size other than the picture's ends auto-size: with a 200x100 picture, a resize to 200x100
// keeps it on and one to 300x100 turns it off. Turning it off does not resize, so this cannot
// recurse.
void TqfCustomOptImg::resizeEvent(QResizeEvent*) {
    if (m_autoSize && !Empty() && size() != m_picture.size())
        SetAutoSize(false);
}

void TqfCustomOptImg::SetCentered(bool on) {
    // Returning on an equal value lets a handler of the signal write the value back without an
    // endless loop.
    if (on == m_centered)
        return;
    m_centered = on;
    update();
    emit OnChangeCentered(on);
}

void TqfCustomOptImg::SetScaleMode(TqfScaleMode mode) {
    if (mode == m_mode)
        return;
    m_mode = mode;
    update();
    emit OnChangeMode(mode, m_zoom);
}

void TqfCustomOptImg::SetZoom(quint16 zoom) {
    if (zoom == m_zoom)
        return;
    m_zoom = zoom;
    update();
    emit OnChangeZoom(zoom);
}

void TqfCustomOptImg::SetTransparent(bool on) {
    m_transparent = on;
    update();
}

void TqfCustomOptImg::SetColor(const QColor& c) {
    m_color = c;
    update();
}

QRect TqfCustomOptImg::TargetRect() const {
    if (Empty())
        return {};
    return OptImgTargetRect(m_picture.size(), size(), m_mode, m_zoom, m_centered);
}

void TqfCustomOptImg::paintEvent(QPaintEvent*) {
    QPainter p(this);
    if (!m_transparent)
        p.fillRect(rect(), m_color);
    const QRect target = TargetRect();
    if (!target.isEmpty()) {
        // Only the width decides: a 400 pixel wide picture is smoothed at 200 and keeps hard pixel
        // edges at 800.
        p.setRenderHint(QPainter::SmoothPixmapTransform, target.width() < m_picture.width());
        p.drawImage(target, m_picture);
    }
}

// ---- TqfPicture ------------------------------------------------------------------------------------------

TqfPicture::TqfPicture(QWidget* parent) : QWidget(parent) {
    m_frameColor = palette().color(QPalette::WindowText);
    resize(89, 89);
}

void TqfPicture::SetPicture(const QImage& picture) {
    m_picture = picture;
    // Forgetting the name makes a later SetFilename with the same path load the file again instead
    // of returning early.
    m_filename.clear();
    update();
}

// Loads into a local image first, so a missing or unreadable file returns false and leaves the old
// picture and name in place. The name already shown returns true without reading the file again.
bool TqfPicture::SetFilename(const QString& fileName) {
    if (fileName.isEmpty()) {
        m_filename.clear();
        m_picture = QImage();
        update();
        return true;
    }
    if (fileName == m_filename)
        return true;
    if (!QFileInfo(fileName).isFile()) {
        if (parentWidget()) {
            const QString text = QStringLiteral("Das angegebene Bild wurde nicht gefunden!");
            const QString caption = QStringLiteral("Fehler beim Öffnen");
            ShowMessageBox(text, caption, mb::OK | mb::ICONERROR);
        }
        return false;
    }
    QImage picture;
    TPictureLoadResult result;
    LoadPictureByExtension(fileName, picture, result);
    if (!result.Loaded)
        return false;
    m_filename = fileName;
    m_picture = picture;
    update();
    return true;
}

void TqfPicture::SetPictureType(TPictureTyp type) {
    if (type != m_type) {
        m_type = type;
        update();
    }
}

void TqfPicture::SetFrame(bool on) {
    if (on != m_frame) {
        m_frame = on;
        update();
    }
}

void TqfPicture::SetFrameColor(const QColor& c) {
    if (c != m_frameColor) {
        m_frameColor = c;
        update();
    }
}

void TqfPicture::SetFrameWidth(int width) {
    // The limit depends on the widget's size at the time of this call.
    const int w = LimitFrameWidth(width, size());
    if (w != m_frameWidth) {
        m_frameWidth = w;
        update();
    }
}

void TqfPicture::SetFrameStyle(Qt::PenStyle style) {
    if (style != m_frameStyle) {
        m_frameStyle = style;
        update();
    }
}

void TqfPicture::SetCaption(const QString& text) {
    m_caption = text;
    update();
}

void TqfPicture::SetAlignment(Qt::Alignment a) {
    m_alignment = a;
    update();
}

TPictureLayout TqfPicture::Layout(const QRect& visible) const {
    return LayoutPicture(m_type, m_picture.size(), size(), m_frame, m_frameWidth, visible);
}

void TqfPicture::changeEvent(QEvent* e) {
    QWidget::changeEvent(e);
    // The caption is drawn differently when disabled and depends on the font, so both changes need
    // a repaint.
    if (e->type() == QEvent::EnabledChange || e->type() == QEvent::FontChange)
        update();
}

void TqfPicture::paintEvent(QPaintEvent* e) {
    QPainter p(this);
    const QRect visible = e->rect();
    if (!m_picture.isNull()) {
        if (m_type == TPictureTyp::ptPattern) {
            // Natural-size tiles from the top-left corner of the inner area, drawn only where the
            // paint event asks for them.
            const QRect inner = PictureInnerRect(size(), m_frame, m_frameWidth);
            const int gw = m_picture.width(), gh = m_picture.height();
            // One tile more than fits is counted so that a partial tile at the edge is included:
            // an inner width of 100 with 30 pixel tiles gives 4 tiles, 120 pixels.
            const QRect covered(inner.topLeft(),
                                QSize((inner.width() / gw + 1) * gw, (inner.height() / gh + 1) * gh));
            const QRect area = covered & visible;
            if (!area.isEmpty()) {
                const QPixmap tile = QPixmap::fromImage(m_picture);
                // The offset keeps the pattern in place on partial repaints: area left 75, inner
                // left 5 and tile width 30 start 10 pixels into a tile.
                p.drawTiledPixmap(area, tile,
                                  QPoint((area.left() - inner.left()) % gw, (area.top() - inner.top()) % gh));
            }
        } else {
            // Smoothing only where the picture shrinks; an enlarged picture keeps its sharp pixels.
            for (const QRect& r : Layout(visible).Targets) {
                p.setRenderHint(QPainter::SmoothPixmapTransform,
                                r.width() < m_picture.width() || r.height() < m_picture.height());
                p.drawImage(r, m_picture);
            }
        }
    }
    if (m_frame && m_frameWidth > 0) {
        QPen pen(m_frameColor, m_frameWidth, m_frameStyle);
        pen.setJoinStyle(Qt::MiterJoin);
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        // The pen is centred on its path, so the path is moved inwards. In a 100 pixel wide
        // widget, width 3 runs from 1 to 98 and width 4 from 2 to 98, which keeps the whole stroke
        // inside.
        const int b = m_frameWidth / 2;
        const int c = (m_frameWidth % 2 == 0) ? b : b + 1;
        const QPoint pts[] = {
            {b, b}, {width() - c, b}, {width() - c, height() - c}, {b, height() - c}, {b, b}};
        p.drawPolyline(pts, 5);
    }
    if (!m_caption.isEmpty()) {
        const QRect r = Layout().CaptionRect;
        // Only the horizontal part of the alignment is used; the caption is always centred
        // vertically on one line.
        const int flags = int(m_alignment & Qt::AlignHorizontal_Mask) | Qt::AlignVCenter | Qt::TextSingleLine;
        if (isEnabled()) {
            p.setPen(palette().color(QPalette::WindowText));
            p.drawText(r, flags, m_caption);
        } else {
            p.setPen(palette().color(QPalette::Light));
            // The light copy, one pixel right and down, must come first so that the dark text lies
            // over it and looks engraved.
            p.drawText(r.translated(1, 1), flags, m_caption);
            p.setPen(palette().color(QPalette::Dark));
            p.drawText(r, flags, m_caption);
        }
    }
}
