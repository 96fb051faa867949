/*
 * Builds the dialog for margins, print options, header and footer, and carries their values
 * between its controls and a TSynEditPrint. LoadFromPrint fills the controls; OK runs StoreToPrint
 * on the shared SynEditPrint(), while Cancel leaves that object alone. Margins pass through a
 * working copy: LoadMargins keeps the values in m_margins, their unit in m_unit and the displayed
 * texts in m_shown, and StoreMargins reads the fields against these three. LoadMargins therefore
 * has to run before margins are stored or the unit is changed. Object names given to the controls
 * double as keys of the language file, so renaming a control also detaches its translation.
 */
#include "export/ui/PageSetup.h"

#include "export/ui/MainFormPrint.h"

#include "qfUnits/AppGlobals.h"
#include "qfUnits/IniStreams.h"
#include "qfUnits/Messages.h"
#include "qfUnits/qfFormat.h"
#include "qfUnits/ui/qfLanguageClients.h"

#include <QAction>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPageLayout>
#include <QPushButton>
#include <QTabWidget>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>
#include <QToolBar>
#include <QVBoxLayout>

namespace {
const QString kSection = QStringLiteral("PageSetupDlg");
// The order is the margin index used by Get, Set and ValueMM. StoreMargins also relies on it by
// number: 0 left, 1 right, 2 top, 3 bottom, 4 gutter.
const char* const kEditNames[TSynEditPrintMargins::Count] = {"EditLeft",
                                                             "EditRight",
                                                             "EditTop",
                                                             "EditBottom",
                                                             "EditGutter",
                                                             "EditHeader",
                                                             "EditFooter",
                                                             "EditLeftHFTextIndent",
                                                             "EditRightHFTextIndent",
                                                             "EditHFInternalMargin"};
// Runs parallel to kEditNames, so a change of order has to be made in both. The texts are read as
// UTF-8 because of the ß.
const char* const kEditLabels[TSynEditPrintMargins::Count] = {"Links:",
                                                              "Rechts:",
                                                              "Oben:",
                                                              "Unten:",
                                                              "Bundsteg:",
                                                              "Kopfzeile:",
                                                              "Fußzeile:",
                                                              "Einzug links (Kopf/Fuß):",
                                                              "Einzug rechts (Kopf/Fuß):",
                                                              "Innenabstand (Kopf/Fuß):"};
} // namespace

// Creates the controls only; the values come later through LoadFromPrint. The unit signal and the
// language step stand at the end because both depend on finished controls.
TPageSetupDlg::TPageSetupDlg(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("PageSetupDlg"));
    setWindowTitle(QStringLiteral("Seite einrichten"));
    auto* lay = new QVBoxLayout(this);
    PageControl = new QTabWidget(this);
    PageControl->setObjectName(QStringLiteral("PageControl"));
    lay->addWidget(PageControl);

    // Margins and options.
    auto* margins = new QWidget;
    margins->setObjectName(QStringLiteral("Margins"));
    auto* form = new QFormLayout(margins);
    // A margin takes a few digits: the fields keep their size instead of filling the dialog.
    form->setFieldGrowthPolicy(QFormLayout::FieldsStayAtSizeHint);
    CBUnits = new QComboBox;
    CBUnits->setObjectName(QStringLiteral("CBUnits"));
    // The position in this list is cast to and from TUnitSystem, so the entries must stay in that
    // enum's order.
    CBUnits->addItems({QStringLiteral("mm"), QStringLiteral("cm"), QStringLiteral("Zoll"),
                       QStringLiteral("Tausendstel Zoll")});
    auto* unitLabel = new QLabel(QStringLiteral("Einheit:"));
    unitLabel->setObjectName(QStringLiteral("LabelUnits"));
    form->addRow(unitLabel, CBUnits);
    for (int i = 0; i < TSynEditPrintMargins::Count; ++i) {
        Edits[i] = new QLineEdit;
        Edits[i]->setObjectName(QString::fromLatin1(kEditNames[i]));
        // Room for eight digits in the field's own font, plus 12 pixels for frame and padding.
        Edits[i]->setFixedWidth(Edits[i]->fontMetrics().horizontalAdvance(QStringLiteral("00000000")) + 12);
        auto* label = new QLabel(QString::fromUtf8(kEditLabels[i]));
        // Skipping four characters drops "Edit": "EditGutter" gives the label "LabelGutter", which
        // is then its language key.
        label->setObjectName(QStringLiteral("Label") + QString::fromLatin1(kEditNames[i] + 4));
        form->addRow(label, Edits[i]);
    }
    // The box is created without a parent; it gets one when its layout takes it in.
    auto check = [](const char* name, const QString& text) {
        auto* c = new QCheckBox(text);
        c->setObjectName(QString::fromLatin1(name));
        return c;
    };
    CBMirrorMargins = check("CBMirrorMargins", QStringLiteral("Einzüge spiegeln"));
    CBLineNumbers = check("CBLineNumbers", QStringLiteral("Zeilennummern anzeigen"));
    CBLineNumbersInMargin = check("CBLineNumbersInMargin", QStringLiteral("Zeilennummern im Einzug drucken"));
    CBHighlight = check("CBHighlight", QStringLiteral("Highlighter verwenden"));
    CBColors = check("CBColors", QStringLiteral("Farben verwenden"));
    CBWrap = check("CBWrap", QStringLiteral("Zeilenumbrüche"));
    for (QCheckBox* c :
         {CBMirrorMargins, CBLineNumbers, CBLineNumbersInMargin, CBHighlight, CBColors, CBWrap})
        form->addRow(c);
    // A doubled ampersand shows as a single one; a lone ampersand would mark a shortcut letter.
    PageControl->addTab(margins, QStringLiteral("Einzüge && Optionen"));

    // Header and footer.
    auto* hf = new QWidget;
    hf->setObjectName(QStringLiteral("HeaderFooter"));
    auto* hfl = new QVBoxLayout(hf);
    auto* tools = new QToolBar(hf);
    auto act = [&](const char* name, const QString& hint, const QString& text) {
        // The dialog is the parent, so findChildren in ApplyLanguage reaches the action as well as
        // the widgets.
        auto* a = new QAction(text, this);
        a->setObjectName(QString::fromLatin1(name));
        a->setToolTip(hint);
        tools->addAction(a);
        return a;
    };
    PageNumCmd = act("PageNumCmd", QStringLiteral("Seitennummer"), QStringLiteral("#"));
    PagesCmd = act("PagesCmd", QStringLiteral("Anzahl der Seiten"), QStringLiteral("##"));
    TimeCmd = act("TimeCmd", QStringLiteral("Uhrzeit"), QStringLiteral("Zeit"));
    DateCmd = act("DateCmd", QStringLiteral("Datum"), QStringLiteral("Datum"));
    TitleCmd = act("TitleCmd", QStringLiteral("Titel"), QStringLiteral("Titel"));
    BoldCmd = act("BoldCmd", QStringLiteral("Fett"), QStringLiteral("F"));
    ItalicCmd = act("ItalicCmd", QStringLiteral("Kursiv"), QStringLiteral("K"));
    UnderlineCmd = act("UnderlineCmd", QStringLiteral("Unterstrichen"), QStringLiteral("U"));
    connect(PageNumCmd, &QAction::triggered, this, [this] { InsertMacro(QStringLiteral("$PAGENUM$")); });
    connect(PagesCmd, &QAction::triggered, this, [this] { InsertMacro(QStringLiteral("$PAGECOUNT$")); });
    connect(TimeCmd, &QAction::triggered, this, [this] { InsertMacro(QStringLiteral("$TIME$")); });
    connect(DateCmd, &QAction::triggered, this, [this] { InsertMacro(QStringLiteral("$DATE$")); });
    connect(TitleCmd, &QAction::triggered, this, [this] { InsertMacro(QStringLiteral("$TITLE$")); });
    connect(BoldCmd, &QAction::triggered, this, [this] { toggleLineStyle(0); });
    connect(ItalicCmd, &QAction::triggered, this, [this] { toggleLineStyle(1); });
    connect(UnderlineCmd, &QAction::triggered, this, [this] { toggleLineStyle(2); });
    hfl->addWidget(tools);
    // Builds one group, called once for the header and once for the footer. The pointers come in
    // by reference because the lambda assigns the dialog's members through them. The prefix goes
    // into the object names, for example "REHeaderLeft" or "CBFooterBox".
    auto part = [&](const QString& title, const char* prefix, QTextEdit*& l, QTextEdit*& c, QTextEdit*& r,
                    QCheckBox*& mirror, QCheckBox*& line, QCheckBox*& box, QCheckBox*& shadow,
                    QPushButton*& lineC, QPushButton*& shadowC) {
        auto* g = new QGroupBox(title);
        g->setObjectName(QStringLiteral("Group") + QString::fromLatin1(prefix));
        auto* grid = new QGridLayout(g);
        const QString p = QString::fromLatin1(prefix);
        QTextEdit** edits[] = {&l, &c, &r};
        const char* sides[] = {"Left", "Center", "Right"};
        const Qt::Alignment aligns[] = {Qt::AlignLeft, Qt::AlignHCenter, Qt::AlignRight};
        for (int i = 0; i < 3; ++i) {
            auto* e = new QTextEdit;
            e->setObjectName(QStringLiteral("RE") + p + QString::fromLatin1(sides[i]));
            // Without wrapping, one paragraph is one visible line, which matches storePart
            // counting paragraphs as lines.
            e->setLineWrapMode(QTextEdit::NoWrap);
            // Pasted text arrives without its formatting, so it brings no foreign fonts into a
            // header line.
            e->setAcceptRichText(false);
            e->setAlignment(aligns[i]);
            e->setFixedHeight(70);
            // The box the user works in is the one that has the focus (a click into an empty box
            // moves no cursor); the toolbar's buttons take no focus, so they write into it.
            e->installEventFilter(this);
            grid->addWidget(e, 0, i);
            *edits[i] = e;
        }
        mirror = check(("CB" + p.toStdString() + "Mirror").c_str(), QStringLiteral("Position spiegeln"));
        line = check(("CB" + p.toStdString() + "Line").c_str(), QStringLiteral("Liniert"));
        box = check(("CB" + p.toStdString() + "Box").c_str(), QStringLiteral("Box"));
        shadow = check(("CB" + p.toStdString() + "Shadow").c_str(), QStringLiteral("Schatten"));
        lineC = new QPushButton(QStringLiteral("Linienfarbe"));
        lineC->setObjectName(QStringLiteral("PB") + p + QStringLiteral("Line"));
        shadowC = new QPushButton(QStringLiteral("Schattenfarbe"));
        shadowC->setObjectName(QStringLiteral("PB") + p + QStringLiteral("Shadow"));
        for (QPushButton* b : {lineC, shadowC})
            connect(b, &QPushButton::clicked, this, [this, b] {
                // The picker starts at the button's present colour. Cancelling it returns an
                // invalid colour, and the button then keeps what it had.
                const QColor c = QColorDialog::getColor(colour(b), this);
                if (c.isValid())
                    setColour(b, c);
            });
        grid->addWidget(mirror, 1, 0);
        grid->addWidget(line, 1, 1);
        grid->addWidget(box, 1, 2);
        grid->addWidget(shadow, 2, 0);
        grid->addWidget(lineC, 2, 1);
        grid->addWidget(shadowC, 2, 2);
        hfl->addWidget(g);
    };
    part(QStringLiteral("Kopfzeile"), "Header", REHeaderLeft, REHeaderCenter, REHeaderRight, CBHeaderMirror,
         CBHeaderLine, CBHeaderBox, CBHeaderShadow, PBHeaderLine, PBHeaderShadow);
    part(QStringLiteral("Fußzeile"), "Footer", REFooterLeft, REFooterCenter, REFooterRight, CBFooterMirror,
         CBFooterLine, CBFooterBox, CBFooterShadow, PBFooterLine, PBFooterShadow);
    PageControl->addTab(hf, QStringLiteral("Kopf- && Fußzeilen"));
    // Gives the toolbar a target before any box has had the focus.
    m_current = REHeaderLeft;

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("OKBtn"));
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("OK"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Abbrechen"));
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("CancelBtn"));
    lay->addWidget(buttons);
    // OK goes through OKBtnClick instead of straight to accept, so that invalid margins can keep
    // the dialog open.
    connect(buttons, &QDialogButtonBox::accepted, this, &TPageSetupDlg::OKBtnClick);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Connected only after the list was filled: adding the first entries selects one, and that
    // change would otherwise call CBUnitsChange before any margins are loaded.
    connect(CBUnits, &QComboBox::currentIndexChanged, this, &TPageSetupDlg::CBUnitsChange);
    // Has to come after the controls are named and the tabs added, since texts are assigned by
    // object name and tab index.
    ApplyLanguage();
}

// Only notes which text box got the focus; the event itself goes on to the base class unchanged.
bool TPageSetupDlg::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FocusIn)
        if (auto* e = qobject_cast<QTextEdit*>(watched))
            m_current = e;
    return QDialog::eventFilter(watched, event);
}

// Works in two passes so that it can run again after a language change: first, texts with no key
// in the present file go back to the built-in ones, then the keys of the section are applied.
// Without a language store the built-in texts simply stay.
void TPageSetupDlg::ApplyLanguage() {
    if (!LanguageStore)
        return;
    // Combo entries are not objects with a name, so the lookup by object name below can't reach
    // them and they get keys of their own. The two metric abbreviations stay as built.
    CBUnits->setItemText(2, LangText(kSection, QStringLiteral("UnitInches"),
                                     BuiltInText(CBUnits, "item2", CBUnits->itemText(2))));
    CBUnits->setItemText(3, LangText(kSection, QStringLiteral("UnitThousandths"),
                                     BuiltInText(CBUnits, "item3", CBUnits->itemText(3))));
    // What an earlier language renamed and this file lacks gets the text the dialog was built with.
    const auto setText = [this](QObject* o, const QString& value, bool isCaption) {
        // The order of the casts matters: labels, buttons and group boxes are widgets too, so the
        // general QWidget branch must stay last.
        if (isCaption) {
            setWindowTitle(value);
        } else if (auto* a = qobject_cast<QAction*>(o)) {
            a->setText(value);
        } else if (auto* l = qobject_cast<QLabel*>(o)) {
            l->setText(value);
        } else if (auto* b = qobject_cast<QAbstractButton*>(o)) {
            b->setText(value);
        } else if (auto* g = qobject_cast<QGroupBox*>(o)) {
            g->setTitle(value.trimmed());
        } else if (auto* w = qobject_cast<QWidget*>(o)) {
            // Gives -1 for a widget that is no tab page; a key naming such a widget, for example a
            // text box, changes nothing.
            const int i = PageControl->indexOf(w);
            if (i >= 0)
                PageControl->setTabText(i, value.trimmed());
        }
    };
    // The counterpart of setText, with the same order of casts; a kind of control added to one has
    // to be added to the other.
    const auto currentText = [this](QObject* o, bool isCaption) -> QString {
        if (isCaption)
            return windowTitle();
        if (auto* a = qobject_cast<QAction*>(o))
            return a->text();
        if (auto* l = qobject_cast<QLabel*>(o))
            return l->text();
        if (auto* b = qobject_cast<QAbstractButton*>(o))
            return b->text();
        if (auto* g = qobject_cast<QGroupBox*>(o))
            return g->title();
        if (auto* w = qobject_cast<QWidget*>(o)) {
            const int i = PageControl->indexOf(w);
            return i >= 0 ? PageControl->tabText(i) : QString();
        }
        return {};
    };
    QList<QObject*> named = findChildren<QObject*>();
    // findChildren leaves out the dialog itself, which is needed here for its window title under
    // the key "Caption".
    named.prepend(this);
    for (QObject* o : std::as_const(named)) {
        const bool isCaption = o == this;
        const QString key = isCaption ? QStringLiteral("Caption") : o->objectName();
        // An object without this property has no remembered text to go back to and is left as it
        // is.
        const QVariant builtIn = o->property("lvBuiltIn:text");
        if (builtIn.isValid() && !LanguageStore->KeyExists(kSection, key))
            setText(o, builtIn.toString(), isCaption);
        if (auto* a = qobject_cast<QAction*>(o);
            a && o->property("lvBuiltIn:hint").isValid() &&
            !LanguageStore->KeyExists(kSection, key + QStringLiteral("_Hint")))
            a->setToolTip(o->property("lvBuiltIn:hint").toString());
    }
    QStringList keys;
    LanguageStore->ReadSection(kSection, keys);
    for (const QString& key : keys) {
        const QString value = LanguageStore->ReadString(kSection, key, QString());
        const bool isCaption = key.compare(QStringLiteral("Caption"), Qt::CaseInsensitive) == 0;
        QObject* o = isCaption ? this : nullptr;
        // Names are compared without regard to case, and the first match wins. For the caption o
        // is already set, so the search finds nothing further.
        for (QObject* c : findChildren<QObject*>())
            if (!o && c->objectName().compare(key, Qt::CaseInsensitive) == 0) {
                o = c;
                break;
            }
        // Normal for keys that name no control, such as "UnitInches", "margin_invalid" or the
        // "_Hint" entries.
        if (!o)
            continue;
        // Must come before setText: afterwards currentText would return the translation instead of
        // the text to be remembered.
        BuiltInText(o, "text", currentText(o, isCaption));
        setText(o, value, isCaption);
        if (auto* a = qobject_cast<QAction*>(o); a && !isCaption)
            a->setToolTip(LanguageStore->ReadString(kSection, key + QStringLiteral("_Hint"),
                                                    BuiltInText(a, "hint", a->toolTip())));
    }
}

void TPageSetupDlg::setColour(QPushButton* b, const QColor& c) {
    // The property is the stored value that colour() reads back and StoreToPrint saves; the style
    // sheet below is only its display.
    b->setProperty("colour", c);
    // The caption stays readable on dark and light colours.
    const QString text = c.lightnessF() < 0.5 ? QStringLiteral("white") : QStringLiteral("black");
    b->setStyleSheet(
        QStringLiteral("border: 1px dotted black; background-color: %1; color: %2;").arg(c.name(), text));
}

QColor TPageSetupDlg::colour(const QPushButton* b) {
    // A button that never went through setColour yields an invalid QColor.
    return b->property("colour").value<QColor>();
}

// Shows the margins in their own unit and makes them the state that StoreMargins compares against.
// CBUnitsChange passes m_margins itself, so m and m_margins can be the same object.
void TPageSetupDlg::LoadMargins(const TSynEditPrintMargins& m) {
    m_margins = m;
    {
        // Without the blocker, selecting the unit would run CBUnitsChange, which would read the
        // fields while they still hold the previous values.
        const QSignalBlocker block(CBUnits);
        CBUnits->setCurrentIndex(int(m.UnitSystem));
    }
    m_unit = int(m.UnitSystem);
    for (int i = 0; i < TSynEditPrintMargins::Count; ++i) {
        // The exact text is kept, so StoreMargins can tell an untouched field from an edited one.
        m_shown[i] = MarginText(m.Get(i), m.UnitSystem);
        Edits[i]->setText(m_shown[i]);
    }
    CBMirrorMargins->setChecked(m.MirrorMargins);
}

// Reads the fields in m_unit, not in the unit selected in the combo: during CBUnitsChange the
// combo already shows the new one. Returns false after a message, with m unchanged, if a field is
// invalid or the margins fill the page.
bool TPageSetupDlg::StoreMargins(TSynEditPrintMargins& m) {
    // Every value is read before any is stored: an invalid one leaves the margins as they were.
    const QLocale loc;
    double values[TSynEditPrintMargins::Count];
    for (int i = 0; i < TSynEditPrintMargins::Count; ++i) {
        bool ok = false;
        // A value left as shown keeps its exact size: switching units back and forth loses nothing.
        if (Edits[i]->text() == m_shown[i]) {
            // Example: a margin of 8.4582 mm is shown as 8.5; if the field is not edited, 8.4582
            // is stored and not 8.5.
            values[i] = TSynEditPrintMargins::FromMM(m_margins.ValueMM(i), TUnitSystem(m_unit));
            continue;
        }
        // Reads the number the way the user's locale writes it, such as with a decimal comma. If
        // that fails, the text is tried once more with a decimal point.
        values[i] = loc.toDouble(Edits[i]->text().trimmed(), &ok);
        if (!ok)
            values[i] = Edits[i]->text().trimmed().toDouble(&ok);
        // An empty field fails both attempts and ends up here too. Zero is allowed.
        if (!ok || values[i] < 0) {
            ShowMessageBox(
                LangText(kSection, QStringLiteral("margin_invalid"), QStringLiteral("Ungültige Angabe!")),
                AppName, mb::OK | mb::ICONERROR);
            // Focus is moved only in a dialog on screen; the check itself also works before it is
            // shown.
            if (isVisible()) {
                PageControl->setCurrentIndex(0);
                Edits[i]->setFocus();
            }
            return false;
        }
    }
    // The margins leave room on the page: left, gutter and right together narrower than the paper,
    // top and bottom lower than it.
    const TUnitSystem unit = TUnitSystem(m_unit);
    // The paper comes from the shared print object, not from m. The orientation is already
    // applied: A4 landscape gives 297 mm across and 210 mm down.
    const QSizeF page = QPageLayout(SynEditPrint().PageSize, SynEditPrint().Orientation, QMarginsF())
                            .fullRect(QPageLayout::Millimeter)
                            .size();
    // The sum is converted to millimetres to compare with the paper. On A4 portrait, 100 + 90 + 20
    // mm makes 210, which is refused because no width would be left.
    const double across = TSynEditPrintMargins::ToMM(values[0] + values[1] + values[4], unit);
    const double down = TSynEditPrintMargins::ToMM(values[2] + values[3], unit);
    if (across >= page.width() || down >= page.height()) {
        ShowMessageBox(qfFormat(LangText(kSection, QStringLiteral("margin_too_large"),
                                         QStringLiteral("Die Einzüge sind größer als die Seite (%s × %s).")),
                                MarginText(TSynEditPrintMargins::FromMM(page.width(), unit), unit) + u' ' +
                                    CBUnits->itemText(m_unit),
                                MarginText(TSynEditPrintMargins::FromMM(page.height(), unit), unit) + u' ' +
                                    CBUnits->itemText(m_unit)),
                       AppName, mb::OK | mb::ICONERROR);
        if (isVisible()) {
            PageControl->setCurrentIndex(0);
            // Goes to the left margin when the width is exceeded, even if the height is too;
            // otherwise to the top margin.
            Edits[across >= page.width() ? 0 : 2]->setFocus();
        }
        return false;
    }
    // The unit is set first, because the values that follow are expressed in it. They were
    // collected in values[] beforehand, so m may be m_margins itself.
    m.UnitSystem = TUnitSystem(m_unit);
    for (int i = 0; i < TSynEditPrintMargins::Count; ++i)
        m.Set(i, values[i]);
    // Matters for a unit change too: LoadMargins then sets the box from m_margins, and a tick made
    // in the meantime would be lost if it were not stored here.
    m.MirrorMargins = CBMirrorMargins->isChecked();
    return true;
}

// Formats a value that is already in the given unit, using the user's locale; nothing is converted
// here.
QString TPageSetupDlg::MarginText(double value, TUnitSystem unit) {
    // Each unit with the precision it is measured in: tenths of millimetres, hundredths of
    // centimetres, thousandths of inches, whole thousandths.
    const int decimals = unit == usMM ? 1 : unit == usCM ? 2 : unit == usInches ? 3 : 0;
    QString text = QLocale().toString(value, 'f', decimals);
    const QChar point = QLocale().decimalPoint().front();
    // Trailing zeros go only where there are decimals: 25.0 mm becomes "25." and then "25", and
    // 2.50 cm becomes "2.5". Without this condition 1000 thousandths would shrink to "1".
    if (decimals > 0) {
        while (text.endsWith(u'0'))
            text.chop(1);
        if (text.endsWith(point))
            text.chop(1);
    }
    return text;
}

// When this runs, the combo has the new unit while m_unit still holds the old one until
// LoadMargins updates it. Example: 25.4 read as millimetres is shown as 1 after switching to
// inches.
void TPageSetupDlg::CBUnitsChange(int index) {
    // The values shown are in the old unit; they are read in it and shown again in the new one.
    if (!StoreMargins(m_margins)) {
        // The fields stay in the old unit, so the combo goes back to it. The signal is blocked, or
        // the reset would start this method again.
        const QSignalBlocker block(CBUnits);
        CBUnits->setCurrentIndex(m_unit);
        return;
    }
    m_margins.UnitSystem = TUnitSystem(index);
    LoadMargins(m_margins);
}

void TPageSetupDlg::InsertMacro(const QString& macro) {
    // Inserts at the cursor and replaces selected text. textCursor() returns a copy, but edits
    // through it change the document.
    if (m_current)
        m_current->textCursor().insertText(macro);
}

// Switches bold (0), italic (1) or underline (any other value) for the whole line the cursor is
// in, whatever part of it is selected. This fits storePart, which saves one font per line.
void TPageSetupDlg::toggleLineStyle(int which) {
    if (!m_current)
        return;
    QTextCursor c = m_current->textCursor();
    c.movePosition(QTextCursor::StartOfBlock);
    c.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
    // With the line selected up to its end, this is the format of its last character, which
    // decides the direction: if that character is bold, the whole line loses bold.
    QTextCharFormat f = c.charFormat();
    QFont font = f.font();
    if (which == 0)
        font.setBold(!font.bold());
    else if (which == 1)
        font.setItalic(!font.italic());
    else
        font.setUnderline(!font.underline());
    QTextCharFormat nf;
    // Sets the complete font, so a line with mixed fonts takes on that of its last character.
    nf.setFont(font);
    c.mergeCharFormat(nf);
    // Carries the style over to text typed next, which matters on an empty line, where there are
    // no characters to format.
    m_current->mergeCurrentCharFormat(nf);
}

// Fills the controls from print without changing it. To be called before the dialog is shown, as
// it also sets up the margin state that StoreMargins needs.
void TPageSetupDlg::LoadFromPrint(const TSynEditPrint& print) {
    LoadMargins(print.Margins);
    CBLineNumbers->setChecked(print.LineNumbers);
    CBLineNumbersInMargin->setChecked(print.LineNumbersInMargin);
    CBHighlight->setChecked(print.Highlight);
    CBColors->setChecked(print.Colors);
    CBWrap->setChecked(print.Wrap);
    auto load = [&](const TSynHeaderFooter& src, QTextEdit* l, QTextEdit* c, QTextEdit* r, QCheckBox* mirror,
                    QCheckBox* line, QCheckBox* box, QCheckBox* shadow, QPushButton* lineC,
                    QPushButton* shadowC) {
        // A copy, because print is const and FixLines works on the object it is called on.
        TSynHeaderFooter part = src;
        part.FixLines();
        // Old content is removed first, so loading twice doesn't double the lines. The default
        // font then applies to text typed into an empty box.
        for (QTextEdit* e : {l, c, r}) {
            e->clear();
            e->setCurrentFont(part.DefaultFont);
        }
        line->setChecked(part.FrameTypes & ftLine);
        box->setChecked(part.FrameTypes & ftBox);
        shadow->setChecked(part.FrameTypes & ftShaded);
        mirror->setChecked(part.MirrorPosition);
        setColour(lineC, part.LineColor);
        setColour(shadowC, part.ShadedColor);
        for (const auto& item : part.Items) {
            // Whatever is neither centred nor right-aligned goes into the left box.
            QTextEdit* e = item.Alignment == taCenter ? c : item.Alignment == taRightJustify ? r : l;
            QTextCursor cur(e->document());
            cur.movePosition(QTextCursor::End);
            // Each further item starts its own line; the first one uses the paragraph an empty
            // document already has. The new paragraph takes over the alignment of the one before
            // it.
            if (!e->document()->isEmpty())
                cur.insertBlock();
            QTextCharFormat f;
            f.setFont(item.Font);
            cur.insertText(item.Text, f);
        }
    };
    load(print.Header, REHeaderLeft, REHeaderCenter, REHeaderRight, CBHeaderMirror, CBHeaderLine, CBHeaderBox,
         CBHeaderShadow, PBHeaderLine, PBHeaderShadow);
    load(print.Footer, REFooterLeft, REFooterCenter, REFooterRight, CBFooterMirror, CBFooterLine, CBFooterBox,
         CBFooterShadow, PBFooterLine, PBFooterShadow);
}

// Appends the lines of one box to part. The caller clears part once before the three boxes are
// stored.
void TPageSetupDlg::storePart(TSynHeaderFooter& part, QTextEdit* edit, TSynAlignment a) {
    int n = 0;
    for (QTextBlock b = edit->document()->begin(); b.isValid(); b = b.next()) {
        ++n;
        if (b.text().isEmpty())
            continue;
        QTextCursor c(b);
        c.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
        // One font is stored per line, that of its last character, since the cursor stands at the
        // end of the line.
        part.Add(b.text(), c.charFormat().font(), a, n);
    }
}

bool TPageSetupDlg::StoreToPrint(TSynEditPrint& print) {
    // Margins come first because only they can be refused; at that point nothing else in print has
    // been changed.
    if (!StoreMargins(print.Margins))
        return false;
    print.LineNumbers = CBLineNumbers->isChecked();
    print.LineNumbersInMargin = CBLineNumbersInMargin->isChecked();
    print.Highlight = CBHighlight->isChecked();
    print.Colors = CBColors->isChecked();
    print.Wrap = CBWrap->isChecked();
    auto store = [&](TSynHeaderFooter& part, QTextEdit* l, QTextEdit* c, QTextEdit* r, QCheckBox* mirror,
                     QCheckBox* line, QCheckBox* box, QCheckBox* shadow, QPushButton* lineC,
                     QPushButton* shadowC) {
        // Each box contributes its own bit, the same ones LoadFromPrint tests.
        part.FrameTypes = (line->isChecked() ? ftLine : 0) | (box->isChecked() ? ftBox : 0) |
                          (shadow->isChecked() ? ftShaded : 0);
        part.LineColor = colour(lineC);
        part.ShadedColor = colour(shadowC);
        part.MirrorPosition = mirror->isChecked();
        // Must precede the three storePart calls, which only append; otherwise the old lines would
        // be printed along with the new ones.
        part.Clear();
        storePart(part, l, taLeftJustify);
        storePart(part, c, taCenter);
        storePart(part, r, taRightJustify);
    };
    store(print.Header, REHeaderLeft, REHeaderCenter, REHeaderRight, CBHeaderMirror, CBHeaderLine,
          CBHeaderBox, CBHeaderShadow, PBHeaderLine, PBHeaderShadow);
    store(print.Footer, REFooterLeft, REFooterCenter, REFooterRight, CBFooterMirror, CBFooterLine,
          CBFooterBox, CBFooterShadow, PBFooterLine, PBFooterShadow);
    return true;
}

// Writes straight into the shared print object. If the margins are refused, the dialog stays open
// for correction.
void TPageSetupDlg::OKBtnClick() {
    if (StoreToPrint(SynEditPrint()))
        accept();
}
