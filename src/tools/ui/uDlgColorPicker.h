#pragma once
#include <QColor>
#include <QDialog>
#include <QImage>
#include <QPointer>
#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;
#include "platform/syn/ui/lvMemo.h"

// The HSL picker: a hue (across) by saturation (down) field and a luminance bar beside it.
class THslPicker : public QWidget {
    Q_OBJECT
public:
    explicit THslPicker(QWidget* parent = nullptr);
    QColor SelectedColor() const { return m_colour; }
    void SetSelectedColor(const QColor& colour);
    // The colour the picker shows at a point of the widget (invalid outside both parts).
    QColor ColorAt(const QPoint& pos) const;
    QSize sizeHint() const override { return {300, 200}; }

signals:
    void Change(const QColor& colour);
    void MouseOver(const QColor& colour);

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;

private:
    QRect fieldRect() const;
    QRect barRect() const;
    void pick(const QPoint& pos, bool fromBar);
    void rebuildField();

    QColor m_colour = Qt::white;
    int m_hue = 0;     // 0..359
    int m_sat = 0;     // 0..255
    int m_light = 255; // 0..255
    QImage m_field;
    bool m_dragBar = false;
};

// "HTML Farbauswahl ...": not modal, on top; the colour under the mouse, the chosen colour as
// "#RRGGBB", copied to the clipboard or inserted into the current editor.
class TDlgColorPicker : public QDialog {
    Q_OBJECT
public:
    explicit TDlgColorPicker(QWidget* parent = nullptr);

    void ShowFor(TlvMemo* editor, bool modal, const QColor& colour);
    void SetEditor(TlvMemo* editor);
    TlvMemo* Editor() const { return m_editor; }
    void ApplyLanguage();
    // The chosen colour changed (picker or field): swatch and field follow.
    void SetChosenColor(const QColor& colour);
    QColor ChosenColor() const { return m_chosen; }
    void Copy();
    bool Insert();

    THslPicker* ColorPicker;
    QLabel* UnderColor;
    QLineEdit* UnderColorEd;
    QLabel* SelectedColor;
    QLineEdit* SelectedColorEd;
    QLabel* lbl_Cursor;
    QLabel* lbl_Selected;
    QLabel* lbl_head;
    QLabel* lbl_description;
    QPushButton* BtnInsert;
    QPushButton* BtnCopy;
    QPushButton* BtnClose;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showUnder(const QColor& colour);
    void fieldEdited(const QString& text);

    QPointer<TlvMemo> m_editor;
    QColor m_chosen = Qt::white;
    bool m_grabbing = false;
};
