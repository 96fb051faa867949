/*
 * Lets the user choose a colour in an HSL field with a luminance bar, by typing it, or by picking
 * a pixel from the screen, and then copy it or insert it into an editor. The picker keeps hue,
 * saturation and lightness beside the RGB colour and emits Change only when the RGB value differs.
 * Change leads to SetChosenColor, which updates swatch and text but never the picker, so no loop
 * arises. Code that sets a colour from elsewhere therefore calls SetSelectedColor first and
 * SetChosenColor after it. The editor is held weakly and may disappear while the dialog is open.
 */
#include "tools/ui/uDlgColorPicker.h"

#include "mainwindow/Messages.h"
#include "platform/syn/ui/lvMemo.h"
#include "qfUnits/ui/qfLanguageClients.h"
#include "tools/uColorField.h"
#include "tools/ui/ToolChoosers.h"

#include <QApplication>
#include <QClipboard>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace {

// The bar sits at the right edge and the gap separates it from the field: a widget 200 wide has
// its field at 0 to 173 and its bar at 182 to 199.
constexpr int BarWidth = 18;
constexpr int Gap = 8;

void paintSwatch(QLabel* swatch, const QColor& colour) {
    swatch->setStyleSheet(
        QStringLiteral("background-color: %1; border: 1px solid palette(dark);").arg(colour.name()));
}

} // namespace

// ---- THslPicker ----

THslPicker::THslPicker(QWidget* parent) : QWidget(parent) {
    setObjectName("ColorPicker");
    // Without tracking, move events would arrive only while a button is pressed, and MouseOver
    // would stay silent during plain hovering.
    setMouseTracking(true);
    setMinimumSize(200, 120);
    setCursor(Qt::CrossCursor);
}

// At least one pixel wide, so a very narrow widget does not lead to a negative image width.
QRect THslPicker::fieldRect() const {
    return QRect(0, 0, std::max(1, width() - BarWidth - Gap), height());
}

QRect THslPicker::barRect() const {
    return QRect(width() - BarWidth, 0, BarWidth, height());
}

// The image depends on the size alone: lightness is fixed at 128 and the selection is painted over
// it. It can therefore be kept between paints and is rebuilt when the size changes.
void THslPicker::rebuildField() {
    const QRect r = fieldRect();
    m_field = QImage(r.size(), QImage::Format_RGB32);
    const int w = r.width(), h = r.height();
    for (int y = 0; y < h; ++y) {
        auto* line = reinterpret_cast<QRgb*>(m_field.scanLine(y));
        // Dividing by h - 1 makes both edges reach their limits: in a field 120 high, row 0 gives
        // 255 and row 119 gives 0. A height of 1 is treated separately to avoid dividing by zero;
        // the same pattern returns in each mapping below.
        const int sat = 255 - (h > 1 ? y * 255 / (h - 1) : 0);
        for (int x = 0; x < w; ++x) {
            const int hue = w > 1 ? x * 359 / (w - 1) : 0;
            line[x] = QColor::fromHsl(hue, sat, 128).rgb();
        }
    }
}

void THslPicker::resizeEvent(QResizeEvent*) {
    rebuildField();
}

// Uses the same formulas as the painting, so it reports what is visible at the point. In the field
// that means lightness 128, even when m_light differs and a click there would give a lighter or
// darker colour. A point in the gap yields an invalid colour.
QColor THslPicker::ColorAt(const QPoint& pos) const {
    const QRect f = fieldRect(), b = barRect();
    if (f.contains(pos)) {
        const int hue = f.width() > 1 ? pos.x() * 359 / (f.width() - 1) : 0;
        const int sat = 255 - (f.height() > 1 ? pos.y() * 255 / (f.height() - 1) : 0);
        return QColor::fromHsl(hue, sat, 128);
    }
    if (b.contains(pos)) {
        const int light = 255 - (b.height() > 1 ? pos.y() * 255 / (b.height() - 1) : 0);
        return QColor::fromHsl(m_hue, m_sat, light);
    }
    return QColor();
}

// Invalid colours are ignored and the previous selection stays.
void THslPicker::SetSelectedColor(const QColor& colour) {
    if (!colour.isValid())
        return;
    const QColor rgb = colour.toRgb();
    const QColor hsl = rgb.toHsl();
    // Greys have no hue and report -1. Keeping the former hue leaves the marker in its column and
    // the hue ready for when saturation is raised again.
    if (hsl.hslHue() >= 0)
        m_hue = hsl.hslHue();
    m_sat = hsl.hslSaturation();
    m_light = hsl.lightness();
    const bool changed = rgb.rgb() != m_colour.rgb();
    // The given colour is stored as it is, not recomputed from the rounded HSL parts, so a typed
    // value comes back unchanged.
    m_colour = rgb;
    // Repaints even if the RGB value is the same, because hue or saturation may have moved a
    // marker: every hue at lightness 255 is white.
    update();
    if (changed)
        emit Change(m_colour);
}

// Changes either the lightness or hue and saturation, and keeps the rest. In a bar 120 high, y =
// 60 gives 60 * 255 / 119 = 128 and so a lightness of 127.
void THslPicker::pick(const QPoint& pos, bool fromBar) {
    const QRect f = fieldRect(), b = barRect();
    if (fromBar) {
        // A drag may run outside the widget, so the position is clamped and the value stops at its
        // limit.
        const int y = std::clamp(pos.y(), 0, b.height() - 1);
        m_light = 255 - (b.height() > 1 ? y * 255 / (b.height() - 1) : 0);
    } else {
        const int x = std::clamp(pos.x(), 0, f.width() - 1), y = std::clamp(pos.y(), 0, f.height() - 1);
        m_hue = f.width() > 1 ? x * 359 / (f.width() - 1) : 0;
        m_sat = 255 - (f.height() > 1 ? y * 255 / (f.height() - 1) : 0);
    }
    const QColor c = QColor::fromHsl(m_hue, m_sat, m_light).toRgb();
    const bool changed = c.rgb() != m_colour.rgb();
    m_colour = c;
    update();
    if (changed)
        emit Change(m_colour);
}

void THslPicker::mousePressEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton)
        return;
    // The part is decided at the press and kept for the whole drag, so sliding off the bar still
    // changes only the luminance. A press in the gap counts as the field and is clamped to its
    // right edge, hue 359.
    m_dragBar = barRect().contains(e->position().toPoint());
    pick(e->position().toPoint(), m_dragBar);
}

void THslPicker::mouseMoveEvent(QMouseEvent* e) {
    // The colour under the mouse is reported before pick changes hue, saturation or lightness, so
    // it describes what was on show when the mouse moved.
    const QColor under = ColorAt(e->position().toPoint());
    if (under.isValid())
        emit MouseOver(under);
    if (e->buttons() & Qt::LeftButton)
        pick(e->position().toPoint(), m_dragBar);
}

void THslPicker::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QRect f = fieldRect(), b = barRect();
    // Catches a field image that does not fit the current size, for instance one that has not been
    // built yet.
    if (m_field.size() != f.size())
        rebuildField();
    p.drawImage(f.topLeft(), m_field);
    // The bar shows the current hue and saturation, so unlike the field it is drawn anew at each
    // paint.
    for (int y = 0; y < b.height(); ++y) {
        const int light = 255 - (b.height() > 1 ? y * 255 / (b.height() - 1) : 0);
        p.setPen(QColor::fromHsl(m_hue, m_sat, light));
        p.drawLine(b.left(), y, b.right(), y);
    }
    // Markers: a circle at hue/saturation, a line at the luminance.
    const int mx = f.width() > 1 ? m_hue * (f.width() - 1) / 359 : 0;
    const int my = f.height() > 1 ? (255 - m_sat) * (f.height() - 1) / 255 : 0;
    p.setPen(QPen(Qt::black, 1));
    p.drawEllipse(QPoint(mx, my), 5, 5);
    // A white ring around the black one keeps the marker visible on both light and dark colours.
    p.setPen(QPen(Qt::white, 1));
    p.drawEllipse(QPoint(mx, my), 6, 6);
    const int ly = b.height() > 1 ? (255 - m_light) * (b.height() - 1) / 255 : 0;
    p.setPen(QPen(Qt::black, 2));
    p.drawLine(b.left() - 4, ly, b.right(), ly);
}

// ---- TDlgColorPicker ----

TDlgColorPicker::TDlgColorPicker(QWidget* parent) : QDialog(parent) {
    setObjectName("DlgColorPicker");
    setWindowTitle("HTML Farbauswahl ...");
    setWindowFlag(Qt::WindowStaysOnTopHint, true);
    auto* v = new QVBoxLayout(this);

    lbl_head = new QLabel("HTML Farbauswahl ...", this);
    lbl_head->setObjectName("lbl_head");
    QFont f = lbl_head->font();
    f.setBold(true);
    f.setPointSizeF(f.pointSizeF() * 1.2);
    lbl_head->setFont(f);
    lbl_description = new QLabel(
        "Hier können Sie eine Farbe wählen und diese dann direkt als Hexadezimalwert übernehmen.", this);
    lbl_description->setObjectName("lbl_description");
    lbl_description->setWordWrap(true);
    v->addWidget(lbl_head);
    v->addWidget(lbl_description);

    ColorPicker = new THslPicker(this);
    v->addWidget(ColorPicker, 1);

    auto* grid = new QGridLayout;
    lbl_Cursor = new QLabel("unter dem Cursor:", this);
    lbl_Cursor->setObjectName("lbl_Cursor");
    UnderColor = new QLabel(this);
    UnderColor->setObjectName("UnderColor");
    UnderColor->setFixedSize(40, 22);
    UnderColor->setCursor(Qt::CrossCursor);
    UnderColor->setToolTip(
        LangText("ClrPickerDlg", "UnderColorHint",
                 "Maustaste hier drücken und über den Bildschirm ziehen: die Farbe unter dem "
                 "Mauszeiger wird gewählt"));
    // The plain label has no mouse signals of its own; the filter turns it into the pipette.
    UnderColor->installEventFilter(this);
    UnderColorEd = new QLineEdit("#FFFFFF", this);
    UnderColorEd->setObjectName("UnderColorEd");
    UnderColorEd->setReadOnly(true);
    UnderColorEd->setMaxLength(7);
    lbl_Selected = new QLabel("gewählte Farbe:", this);
    lbl_Selected->setObjectName("lbl_Selected");
    SelectedColor = new QLabel(this);
    SelectedColor->setObjectName("SelectedColor");
    SelectedColor->setFixedSize(40, 22);
    SelectedColorEd = new QLineEdit("#FFFFFF", this);
    SelectedColorEd->setObjectName("SelectedColorEd");
    SelectedColorEd->setMaxLength(7);
    grid->addWidget(lbl_Cursor, 0, 0);
    grid->addWidget(UnderColor, 0, 1);
    grid->addWidget(UnderColorEd, 0, 2);
    grid->addWidget(lbl_Selected, 1, 0);
    grid->addWidget(SelectedColor, 1, 1);
    grid->addWidget(SelectedColorEd, 1, 2);
    v->addLayout(grid);
    paintSwatch(UnderColor, Qt::white);
    paintSwatch(SelectedColor, Qt::white);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    BtnInsert = new QPushButton("Einfügen", this);
    BtnInsert->setObjectName("BtnInsert");
    // Matches m_editor, which is null until SetEditor is called.
    BtnInsert->setEnabled(false);
    BtnCopy = new QPushButton("Kopieren", this);
    BtnCopy->setObjectName("BtnCopy");
    BtnClose = new QPushButton("Schliessen", this);
    BtnClose->setObjectName("BtnClose");
    buttons->addWidget(BtnInsert);
    buttons->addWidget(BtnCopy);
    buttons->addWidget(BtnClose);
    v->addLayout(buttons);

    connect(ColorPicker, &THslPicker::Change, this, &TDlgColorPicker::SetChosenColor);
    connect(ColorPicker, &THslPicker::MouseOver, this, &TDlgColorPicker::showUnder);
    // textEdited reports only the user's typing. With textChanged, the setText in SetChosenColor
    // would come back here as input.
    connect(SelectedColorEd, &QLineEdit::textEdited, this, &TDlgColorPicker::fieldEdited);
    connect(BtnCopy, &QPushButton::clicked, this, &TDlgColorPicker::Copy);
    connect(BtnInsert, &QPushButton::clicked, this, &TDlgColorPicker::Insert);
    connect(BtnClose, &QPushButton::clicked, this, &QDialog::close);
    resize(360, 400);
    ApplyLanguage();
    RegisterToolLanguageClient(this, [this] { ApplyLanguage(); });
}

void TDlgColorPicker::ApplyLanguage() {
    lbl_head->setText(LangText("ClrPickerDlg", "head", "HTML Farbauswahl ..."));
    lbl_description->setText(LangText("ClrPickerDlg", "description",
                                      BuiltInText(lbl_description, "text", lbl_description->text())));
    // The object names serve as language keys, so renaming one of these widgets also changes the
    // text that is looked up. The current text may already be translated on a later call, which is
    // why it goes through BuiltInText with the widget and property name.
    for (QWidget* w :
         std::initializer_list<QWidget*>{lbl_Cursor, lbl_Selected, BtnCopy, BtnInsert, BtnClose}) {
        if (auto* l = qobject_cast<QLabel*>(w))
            l->setText(LangText("ClrPickerDlg", w->objectName(), BuiltInText(l, "text", l->text())));
        else if (auto* b = qobject_cast<QPushButton*>(w))
            b->setText(LangText("ClrPickerDlg", w->objectName(), BuiltInText(b, "text", b->text())));
    }
}

void TDlgColorPicker::SetEditor(TlvMemo* editor) {
    // The pointer alone is not enough for the comparison: once an editor is destroyed, m_editor is
    // null by itself while the button is still enabled. SetEditor(nullptr) must then go on and
    // disable it.
    if (m_editor == editor && BtnInsert->isEnabled() == (editor != nullptr))
        return;
    m_editor = editor;
    // Focus moves before the button is disabled, since Qt would otherwise pass it on to whichever
    // widget comes next.
    if (!editor && BtnInsert->hasFocus())
        BtnCopy->setFocus();
    BtnInsert->setEnabled(editor != nullptr);
}

void TDlgColorPicker::ShowFor(TlvMemo* editor, bool modal, const QColor& colour) {
    SetEditor(editor);
    ColorPicker->SetSelectedColor(colour);
    // Needed besides the line above, because the picker emits nothing when it already holds this
    // colour, such as white at the first opening. With an invalid colour both calls do nothing and
    // the last choice remains.
    SetChosenColor(colour);
    if (modal) {
        // Changing a window flag hides a visible window, so it has to happen before exec or show.
        setWindowFlag(Qt::WindowStaysOnTopHint, false);
        exec();
    } else {
        setWindowFlag(Qt::WindowStaysOnTopHint, true);
        show();
        raise();
        activateWindow();
    }
}

void TDlgColorPicker::SetChosenColor(const QColor& colour) {
    if (!colour.isValid())
        return;
    m_chosen = colour.toRgb();
    paintSwatch(SelectedColor, m_chosen);
    const QString text = ColorFieldText(m_chosen);
    // Setting the text again would move the caret to the end, which disturbs someone typing in the
    // middle of the field.
    if (SelectedColorEd->text() != text)
        SelectedColorEd->setText(text);
}

// Text that cannot be read as a colour changes nothing, so picker and swatch keep the last valid
// colour while a value is half typed.
void TDlgColorPicker::fieldEdited(const QString& text) {
    QColor c;
    if (!ReadColorField(text, c))
        return;
    ColorPicker->SetSelectedColor(c);
    SetChosenColor(c);
}

void TDlgColorPicker::showUnder(const QColor& colour) {
    paintSwatch(UnderColor, colour);
    UnderColorEd->setText(ColorFieldText(colour));
}

// Takes the text exactly as it stands in the field, not m_chosen; Insert does the same.
void TDlgColorPicker::Copy() {
    if (QClipboard* cb = QGuiApplication::clipboard())
        cb->setText(SelectedColorEd->text());
}

bool TDlgColorPicker::Insert() {
    // The guarded pointer turns null when the editor is destroyed, so this test also covers an
    // editor closed in the meantime.
    if (!m_editor)
        return false;
    // Removing the selection and inserting the colour become one undo step; each begin needs its
    // matching end.
    m_editor->SendScintilla(QsciScintillaBase::SCI_BEGINUNDOACTION);
    m_editor->replaceSelectedText(SelectedColorEd->text());
    m_editor->SendScintilla(QsciScintillaBase::SCI_ENDUNDOACTION);
    return true;
}

// The swatch of the colour under the cursor doubles as a pipette: press on it and drag anywhere on
// the screen; the pixel under the mouse is shown while moving and chosen on release.
bool TDlgColorPicker::eventFilter(QObject* watched, QEvent* event) {
    if (watched != UnderColor)
        return QDialog::eventFilter(watched, event);
    auto screenColour = [](const QPoint& global) {
        QScreen* screen = QGuiApplication::screenAt(global);
        if (!screen)
            return QColor();
        // The grab expects coordinates relative to the screen. On a second monitor starting at x =
        // 1920, the global x 2000 becomes 80. A point on no screen, or an empty grab, gives an
        // invalid colour, which the callers skip.
        const QPoint local = global - screen->geometry().topLeft();
        const QImage img = screen->grabWindow(0, local.x(), local.y(), 1, 1).toImage();
        return img.isNull() ? QColor() : QColor(img.pixel(0, 0));
    };
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        // A press of another button during a drag sets this to false and so cancels the picking.
        // While a button is held, Qt keeps sending the moves to this label, even from outside the
        // window.
        m_grabbing = static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton;
        return true;
    case QEvent::MouseMove:
        if (m_grabbing) {
            const QColor c = screenColour(static_cast<QMouseEvent*>(event)->globalPosition().toPoint());
            if (c.isValid())
                showUnder(c);
        }
        return true;
    case QEvent::MouseButtonRelease:
        if (m_grabbing) {
            // Cleared before the pixel is read, so the drag ends even if no valid colour comes
            // back and the earlier choice is kept.
            m_grabbing = false;
            const QColor c = screenColour(static_cast<QMouseEvent*>(event)->globalPosition().toPoint());
            if (c.isValid()) {
                showUnder(c);
                ColorPicker->SetSelectedColor(c);
                SetChosenColor(c);
            }
        }
        return true;
    default:
        return QDialog::eventFilter(watched, event);
    }
}
