#pragma once
#include <QFrame>
#include <QIcon>
#include <QString>

// One panel of the main window's status bar: an optional icon and a text, centred or left-aligned,
// shortened with an ellipsis in the middle of a path when it does not fit. The hint is the tooltip.
class TStatusPanel : public QFrame {
    Q_OBJECT

public:
    // `width` is the design width; the panel grows to fit `sample` (its widest expected text) in the
    // current font. A width of 0 makes the panel stretch.
    TStatusPanel(const QString& name, int width, const QString& sample, Qt::Alignment alignment, bool framed,
                 QWidget* parent = nullptr);

    QString text() const { return m_text; }
    void setText(const QString& text);
    QIcon icon() const { return m_icon; }
    void setIcon(const QIcon& icon);
    // Paths are shortened in the middle ("/home/…/index.html"), other texts at their end.
    void setPathEllipsis(bool on);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    QString m_text;
    QIcon m_icon;
    int m_width;
    QString m_sample;
    Qt::Alignment m_alignment;
    bool m_pathEllipsis = false;
};
