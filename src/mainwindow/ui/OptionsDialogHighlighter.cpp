/*
 * Lets the user change the colours and font styles of the highlighters' elements and shows the
 * result in a sample text. Choosing a highlighter runs namesChanged(), which finds the scheme to
 * edit and fills the element box; choosing an element runs elementChanged(), which loads its
 * attribute into the controls. The setters write straight into the scheme and set m_modified.
 * PrepareShow() has to run before editing starts, because Cancel() returns to the snapshot it
 * takes. While m_updating is set, the style boxes are being changed by code and their signals are
 * not edits.
 */
#include "mainwindow/ui/OptionsDialogHighlighter.h"

#include "mainwindow/AppGlobals.h"
#include "mainwindow/Messages.h"
#include "mainwindow/ui/DMLorvin.h"
#include "mainwindow/ui/MainForm.h"
#include "mainwindow/ui/MessageBoxUi.h"
#include "platform/syn/SynHighlighterTable.h"
#include "platform/syn/ui/lvMemo.h"
#include "qfUnits/ui/qfColorPreview.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

const QString kSection = QStringLiteral("TDlgOptionsPages");

QString lt(const char* key, const char* german) {
    return LangText(kSection, QString::fromLatin1(key), QString::fromUtf8(german));
}

template <class T> T* named(QWidget* parent, const char* name) {
    auto* w = new T(parent);
    w->setObjectName(QString::fromLatin1(name));
    return w;
}

} // namespace

THighlighterPage::THighlighterPage(QWidget* parent) : QWidget(parent) {
    auto* v = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    top->addWidget(named<QLabel>(this, "lbl_hl_Names"));
    m_names = named<QComboBox>(this, "hl_cb_Names");
    // Index 0 is left out, so the row and the highlighter index differ by one: row 0 carries index
    // 1 as its data. Go by the data, as namesChanged() and ShowHighlighter() do, never by the row.
    for (int i = 1; i < SynTables::HighlighterCount; ++i)
        m_names->addItem(SynTables::highlighterCaption(i), i);
    top->addWidget(m_names, 1);
    v->addLayout(top);

    auto* tabs = named<QTabWidget>(this, "hl_PageControl");
    auto* sheet = named<QWidget>(tabs, "hl_TabSheet_clrs");
    tabs->addTab(sheet, QString());
    auto* g = new QGridLayout(sheet);
    g->addWidget(named<QLabel>(sheet, "lbl_hl_Element"), 0, 0);
    m_elements = named<QComboBox>(sheet, "hl_cb_elements");
    g->addWidget(m_elements, 0, 1, 1, 3);

    // Builds one row and returns its swatch. The click handlers copy foreground, since they run
    // long after this local lambda and its arguments are gone.
    auto colourRow = [&](int row, const char* labelName, const char* panelName, const char* chooseName,
                         const char* defName, bool foreground) {
        g->addWidget(named<QLabel>(sheet, labelName), row, 0);
        auto* panel = named<TqfColorPreview>(sheet, panelName);
        panel->setMinimumSize(48, 20);
        g->addWidget(panel, row, 1);
        auto* choose = named<QPushButton>(sheet, chooseName);
        choose->setText(QStringLiteral("..."));
        g->addWidget(choose, row, 2);
        auto* def = named<QPushButton>(sheet, defName);
        g->addWidget(def, row, 3);
        connect(choose, &QPushButton::clicked, this, [this, foreground] { chooseColour(foreground); });
        connect(panel, &TqfColorPreview::DblClick, this, [this, foreground] { chooseColour(foreground); });
        connect(def, &QPushButton::clicked, this, [this, foreground] {
            if (foreground)
                SetForeground(clNone);
            else
                SetBackground(clNone);
        });
        return panel;
    };
    m_fore = colourRow(1, "lbl_hl_Fore", "hl_clr_fore", "hl_BtnFore", "hl_BtnForeDef", true);
    m_back = colourRow(2, "lbl_hl_Back", "hl_clr_back", "hl_BtnBack", "hl_BtnBackDef", false);

    auto* styles = named<QGroupBox>(sheet, "hl_StyleGroup");
    auto* sh = new QGridLayout(styles);
    m_bold = named<QCheckBox>(styles, "hl_style_bold");
    m_italic = named<QCheckBox>(styles, "hl_style_italic");
    m_underline = named<QCheckBox>(styles, "hl_style_underline");
    m_strikeOut = named<QCheckBox>(styles, "hl_style_strikeout");
    const std::pair<QCheckBox*, int> boxes[] = {
        {m_bold, fsBold}, {m_italic, fsItalic}, {m_underline, fsUnderline}, {m_strikeOut, fsStrikeOut}};
    int n = 0;
    for (const auto& [box, bit] : boxes) {
        // Two boxes to a row: n = 0, 1, 2, 3 gives the cells (0,0), (0,1), (1,0) and (1,1).
        sh->addWidget(box, n / 2, n % 2);
        ++n;
        // The handler captures plain copies, as it outlives the local array that box and bit refer
        // to.
        const int b = bit;
        QCheckBox* cb = box;
        connect(box, &QCheckBox::toggled, this, [this, b, cb] {
            if (!m_updating)
                SetStyleBit(b, cb->isChecked());
        });
    }
    g->addWidget(styles, 3, 0, 1, 4);
    g->setColumnStretch(1, 1);
    // The completion tab of the original layout has no function; it is not shown.
    v->addWidget(tabs);

    m_sample = named<TlvMemo>(this, "hl_SynMemo");
    m_sample->setMinimumHeight(190);
    m_sample->setReadOnly(true);
    v->addWidget(m_sample, 1);
    if (MainForm)
        MainForm->ApplyEditorSettings(m_sample);

    // Connected after m_names was filled, so the selection of its first row went unheard. The call
    // of namesChanged() at the end of the constructor makes up for that.
    connect(m_names, &QComboBox::currentIndexChanged, this, [this] { namesChanged(); });
    connect(m_elements, &QComboBox::currentIndexChanged, this, [this] { elementChanged(); });
    ApplyLanguage();
    namesChanged();
}

void THighlighterPage::ApplyLanguage() {
    const struct {
        const char* object;
        const char* key;
        const char* german;
    } texts[] = {{"lbl_hl_Names", "hlNames", "Highlighter:"},
                 {"lbl_hl_Element", "hlElement", "Element:"},
                 {"lbl_hl_Fore", "hlFore", "Vordergrund"},
                 {"lbl_hl_Back", "hlBack", "Hintergrund"},
                 {"hl_BtnForeDef", "hlDefault", "Default"},
                 {"hl_BtnBackDef", "hlDefault", "Default"},
                 {"hl_StyleGroup", "hlStyles", " Styles "},
                 {"hl_style_bold", "hlBold", "Fett"},
                 {"hl_style_italic", "hlItalic", "Kursiv"},
                 {"hl_style_underline", "hlUnderline", "Unterstrichen"},
                 {"hl_style_strikeout", "hlStrikeOut", "Durchgestrichen"}};
    // The widget's class decides between a text and a title. A name that is not found gives null,
    // which fails all three casts and is skipped.
    for (const auto& t : texts) {
        QWidget* w = findChild<QWidget*>(QString::fromLatin1(t.object));
        const QString s = lt(t.key, t.german);
        if (auto* b = qobject_cast<QAbstractButton*>(w))
            b->setText(s);
        else if (auto* l = qobject_cast<QLabel*>(w))
            l->setText(s);
        else if (auto* gb = qobject_cast<QGroupBox*>(w))
            gb->setTitle(s);
    }
    if (auto* tabs = findChild<QTabWidget*>(QStringLiteral("hl_PageControl")))
        tabs->setTabText(0, lt("hlLook", "Aussehen"));
    const QString hint = lt("hlColorHint", "Doppelklick, um eine Farbe auszuwählen.");
    m_fore->setToolTip(hint);
    m_back->setToolTip(hint);
}

// Snapshot, restore and saving all work on this list. It is empty while there is no data module.
QList<TSynAttributeScheme*> THighlighterPage::schemes() const {
    return DMLorvin ? DMLorvin->Highlighters() : QList<TSynAttributeScheme*>();
}

void THighlighterPage::PrepareShow() {
    m_snapshot.Take(schemes());
    m_modified = false;
    elementChanged();
}

// Files are written only after a change. The new snapshot is taken whatever the result, so a later
// Cancel() returns to the colours accepted here, not to those before.
bool THighlighterPage::Accept() {
    bool ok = true;
    if (m_modified)
        ok = SaveHighlighterSchemes(schemes(), HighlighterSchemeFolder());
    m_snapshot.Take(schemes());
    m_modified = false;
    return ok;
}

// The schemes are touched only after a change; the controls are reloaded in either case, so that
// they show the restored attribute.
void THighlighterPage::Cancel() {
    if (m_modified)
        m_snapshot.Restore(schemes());
    m_modified = false;
    elementChanged();
}

void THighlighterPage::ShowHighlighter(int index) {
    const int i = m_names->findData(index);
    if (i >= 0)
        m_names->setCurrentIndex(i);
}

// MatchFixedString compares the whole name but ignores case. An unknown name leaves the selection
// alone.
bool THighlighterPage::SelectElement(const QString& name) {
    const int i = m_elements->findText(name, Qt::MatchFixedString);
    if (i < 0)
        return false;
    m_elements->setCurrentIndex(i);
    return true;
}

void THighlighterPage::namesChanged() {
    int index = m_names->currentData().toInt();
    TSynAttributeScheme* component = DMLorvin ? DMLorvin->HighlighterComponent(index) : nullptr;
    m_updating = true;
    // Clearing drops the current index to -1, so an elementChanged() set off here, while
    // m_editable is still the previous scheme, finds no element and just resets the controls.
    m_elements->clear();
    m_updating = false;
    if (DMLorvin)
        DMLorvin->ApplyHighlighter(m_sample, index);
    m_editable = EditableHighlighter(component, schemes());
    // With no scheme to edit, the element box stays empty and the setters change nothing but their
    // swatch.
    if (!m_editable) {
        elementChanged();
        return;
    }
    m_sample->setReadOnly(false);
    m_sample->setText(HighlighterSampleText(index));
    m_sample->setReadOnly(true);
    m_updating = true;
    m_elements->addItems(m_editable->attributeNames());
    m_updating = false;
    // The row may already be 0 after the items were added, and then no signal comes; hence the
    // direct call that follows.
    m_elements->setCurrentIndex(0);
    elementChanged();
}

// The row in the element box serves as the attribute index, so the box must keep the order of
// attributeNames().
void THighlighterPage::elementChanged() {
    const int i = m_elements->currentIndex();
    const bool has = m_editable && i >= 0 && i < m_editable->attributeCount();
    m_updating = true;
    if (has) {
        const TSynHighlighterAttribute& a = m_editable->attribute(i);
        m_fore->SetColor(a.foreground);
        m_back->SetColor(a.background);
        m_bold->setChecked(a.style & fsBold);
        m_italic->setChecked(a.style & fsItalic);
        m_underline->setChecked(a.style & fsUnderline);
        m_strikeOut->setChecked(a.style & fsStrikeOut);
    } else {
        m_fore->SetColor(clNone);
        m_back->SetColor(clNone);
        for (QCheckBox* b : {m_bold, m_italic, m_underline, m_strikeOut})
            b->setChecked(false);
    }
    m_updating = false;
}

// Works on a copy of the attribute, so its other values survive, and hands it back through
// setAttribute(). Without an element just the swatch changes and nothing is marked as modified.
void THighlighterPage::SetForeground(TColor c) {
    m_fore->SetColor(c);
    const int i = m_elements->currentIndex();
    if (!m_editable || i < 0)
        return;
    TSynHighlighterAttribute a = m_editable->attribute(i);
    a.foreground = c;
    m_editable->setAttribute(i, a);
    m_modified = true;
}

void THighlighterPage::SetBackground(TColor c) {
    m_back->SetColor(c);
    const int i = m_elements->currentIndex();
    if (!m_editable || i < 0)
        return;
    TSynHighlighterAttribute a = m_editable->attribute(i);
    a.background = c;
    m_editable->setAttribute(i, a);
    m_modified = true;
}

void THighlighterPage::SetStyleBit(int bit, bool on) {
    const int i = m_elements->currentIndex();
    if (!m_editable || i < 0)
        return;
    TSynHighlighterAttribute a = m_editable->attribute(i);
    // Sets or clears the one bit and keeps the others: bold and italic with fsItalic switched off
    // leaves bold. An unchanged result returns early, so it does not mark the page as modified.
    const int style = on ? (a.style | bit) : (a.style & ~bit);
    if (style == a.style)
        return;
    a.style = style;
    m_editable->setAttribute(i, a);
    m_modified = true;
    // A caller other than the box itself needs the box brought into line. The flag stops the
    // toggled signal from calling this method again.
    m_updating = true;
    for (const auto& [box, b] :
         {std::pair{m_bold, int(fsBold)}, std::pair{m_italic, int(fsItalic)},
          std::pair{m_underline, int(fsUnderline)}, std::pair{m_strikeOut, int(fsStrikeOut)}})
        if (b == bit)
            box->setChecked(on);
    m_updating = false;
}

// The swatch's colour is the chooser's starting point. An invalid colour means that none was
// chosen; otherwise the setters do the work, so m_modified is kept right.
void THighlighterPage::chooseColour(bool foreground) {
    TqfColorPreview* panel = foreground ? m_fore : m_back;
    const QColor chosen = TChoosers::instance().Color(this, ColorToQColor(panel->Color()), QString());
    if (!chosen.isValid())
        return;
    if (foreground)
        SetForeground(QColorToColor(chosen));
    else
        SetBackground(QColorToColor(chosen));
}
