#pragma once
#include "qfUnits/qfImages.h"
#include "qfUnits/qfPicture.h"

#include <QColor>
#include <QImage>
#include <QPen>
#include <QString>
#include <QWidget>

// Shows a picture scaled into the control by a scale mode and a zoom value, optionally centred.
class TqfCustomOptImg : public QWidget {
    Q_OBJECT
public:
    explicit TqfCustomOptImg(QWidget* parent = nullptr);

    bool AutoSize() const { return m_autoSize; }
    void SetAutoSize(bool on);
    bool Centered() const { return m_centered; }
    void SetCentered(bool on);
    bool Empty() const { return m_picture.isNull() || m_picture.width() == 0 || m_picture.height() == 0; }
    QImage Picture() const { return m_picture; }
    void SetPicture(const QImage& picture);
    TqfScaleMode ScaleMode() const { return m_mode; }
    void SetScaleMode(TqfScaleMode mode);
    bool Transparent() const { return m_transparent; }
    void SetTransparent(bool on);
    quint16 Zoom() const { return m_zoom; }
    void SetZoom(quint16 zoom);
    QColor Color() const { return m_color; }
    void SetColor(const QColor& c);
    // Where the picture is drawn now.
    QRect TargetRect() const;

signals:
    void OnChangeCentered(bool isCentered);
    void OnChangeMode(TqfScaleMode mode, quint32 zoomValue);
    void OnChangeZoom(quint32 zoomValue);

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;

private:
    QImage m_picture;
    bool m_autoSize = false, m_centered = true, m_transparent = true;
    TqfScaleMode m_mode = TqfScaleMode::smOptimal;
    quint16 m_zoom = 100;
    QColor m_color;
};

class TqfOptimalImg : public TqfCustomOptImg {
    Q_OBJECT
public:
    using TqfCustomOptImg::TqfCustomOptImg;
};

// Lays a picture out in one of eight ways, with a frame around it and a caption over it.
class TqfPicture : public QWidget {
    Q_OBJECT
public:
    explicit TqfPicture(QWidget* parent = nullptr);

    QImage Picture() const { return m_picture; }
    // Takes the picture; the file name is cleared.
    void SetPicture(const QImage& picture);
    QString Filename() const { return m_filename; }
    // Loads the named file. An empty name clears the picture; the same name again does nothing; a
    // missing file shows a message and changes nothing; a file that cannot be read leaves picture
    // and name as they were and returns false.
    bool SetFilename(const QString& fileName);
    TPictureTyp PictureType() const { return m_type; }
    void SetPictureType(TPictureTyp type);
    bool Frame() const { return m_frame; }
    void SetFrame(bool on);
    QColor FrameColor() const { return m_frameColor; }
    void SetFrameColor(const QColor& c);
    int FrameWidth() const { return m_frameWidth; }
    void SetFrameWidth(int width);
    Qt::PenStyle FrameStyle() const { return m_frameStyle; }
    void SetFrameStyle(Qt::PenStyle style);
    QString Caption() const { return m_caption; }
    void SetCaption(const QString& text);
    Qt::Alignment Alignment() const { return m_alignment; }
    void SetAlignment(Qt::Alignment a);
    // The copies of the picture that the next paint draws into the given visible area.
    TPictureLayout Layout(const QRect& visible = QRect()) const;

signals:
    void OnMouseEnter();
    void OnMouseLeave();

protected:
    void paintEvent(QPaintEvent* e) override;
    void changeEvent(QEvent* e) override;
    void enterEvent(QEnterEvent*) override { emit OnMouseEnter(); }
    void leaveEvent(QEvent*) override { emit OnMouseLeave(); }

private:
    QImage m_picture;
    QString m_filename, m_caption;
    TPictureTyp m_type = TPictureTyp::ptCenterOptimal;
    bool m_frame = true;
    QColor m_frameColor;
    int m_frameWidth = 1;
    Qt::PenStyle m_frameStyle = Qt::SolidLine;
    Qt::Alignment m_alignment = Qt::AlignHCenter;
};
