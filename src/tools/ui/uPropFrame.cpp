/*
 * Builds one editable row for a tidy option and keeps its widgets and the stored TTidyRow in step.
 * Edits flow from the widget signals into m_row and then to OnChange; values set by code go into
 * m_row first and reach the widgets through showValue. The m_setting flag separates the two
 * directions, so a value set by code neither writes back nor fires OnChange.
 */
#include "tools/ui/uPropFrame.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QToolButton>

TPropFrame::TPropFrame(const TTidyOption& option, QWidget* parent) : QFrame(parent), m_row(option) {
    setObjectName("PropFrame_" + option.Name);
    setToolTip(option.Name);
    auto* g = new QGridLayout(this);
    g->setContentsMargins(4, 2, 4, 2);
    prop_Name = new QLabel(option.Name, this);
    prop_Name->setObjectName("prop_Name");
    QFont f = prop_Name->font();
    f.setBold(true);
    prop_Name->setFont(f);
    Label2 = new QLabel("Default:", this);
    Label2->setObjectName("Label2");
    prop_Def = new QLabel(option.Default, this);
    prop_Def->setObjectName("prop_Def");
    prop_Box = new QComboBox(this);
    prop_Box->setObjectName("prop_Box");
    prop_Box->setMinimumWidth(160);
    prop_Int = new QSpinBox(this);
    prop_Int->setObjectName("prop_Int");
    prop_Int->setMinimumWidth(100);
    InfoBtn = new QToolButton(this);
    InfoBtn->setObjectName("InfoBtn");
    InfoBtn->setText("?");
    InfoBtn->setToolTip("Info");
    g->addWidget(prop_Name, 0, 0, 1, 2);
    g->addWidget(Label2, 1, 0);
    g->addWidget(prop_Def, 1, 1);
    g->setColumnStretch(1, 1);
    // Both editors share one grid cell; for list, text and integer options the switch below hides
    // the unused one.
    g->addWidget(prop_Box, 0, 2, 2, 1, Qt::AlignVCenter);
    g->addWidget(prop_Int, 0, 2, 2, 1, Qt::AlignVCenter);
    g->addWidget(InfoBtn, 0, 3, 2, 1, Qt::AlignVCenter);
    setFrameShape(QFrame::StyledPanel);

    switch (option.Kind) {
    case TTidyOption::TKind::List:
        prop_Int->hide();
        prop_Box->setEditable(false);
        prop_Box->addItems(option.Items);
        break;
    case TTidyOption::TKind::String:
        prop_Int->hide();
        prop_Box->setEditable(true);
        break;
    case TTidyOption::TKind::Integer:
        prop_Box->hide();
        // A spin box starts with the range 0 to 99, so the range must be set before showValue; a
        // value of 120 would otherwise be cut to 99.
        prop_Int->setRange(0, option.Maximum);
        break;
    case TTidyOption::TKind::Unknown:
        break;
    }
    showValue();

    connect(prop_Box, &QComboBox::currentIndexChanged, this, [this](int i) {
        // An editable box can change its index too, for example when Enter adds the typed text to
        // its list; the kind test keeps that from reaching SetIndex.
        if (m_setting || m_row.Option().Kind != TTidyOption::TKind::List)
            return;
        m_row.SetIndex(i);
        prop_Box->setToolTip(prop_Box->currentText());
        if (OnChange)
            OnChange(this);
    });
    connect(prop_Box, &QComboBox::editTextChanged, this, [this](const QString& t) {
        if (m_setting || m_row.Option().Kind != TTidyOption::TKind::String)
            return;
        // The row is updated before OnChange so that the handler reads the new value.
        m_row.SetText(t);
        prop_Box->setToolTip(t);
        if (OnChange)
            OnChange(this);
    });
    connect(prop_Int, &QSpinBox::valueChanged, this, [this](int v) {
        if (m_setting)
            return;
        m_row.SetNumber(v);
        if (OnChange)
            OnChange(this);
    });
    connect(InfoBtn, &QToolButton::clicked, this, [this] {
        if (OnInfo)
            OnInfo(this, m_row.Option().Name, m_row.Option().Description);
    });
}

void TPropFrame::showValue() {
    m_setting = true;
    switch (m_row.Option().Kind) {
    case TTidyOption::TKind::List:
        prop_Box->setCurrentIndex(m_row.Index());
        prop_Box->setToolTip(prop_Box->currentText());
        break;
    case TTidyOption::TKind::String:
        prop_Box->setEditText(m_row.Text());
        prop_Box->setToolTip(m_row.Text());
        break;
    default:
        prop_Int->setValue(m_row.Number());
        break;
    }
    m_setting = false;
}

void TPropFrame::SetIniValue(const QString& value) {
    m_row.SetIniValue(value);
    showValue();
}

void TPropFrame::ResetToDefault() {
    // The new row is built completely from the current option before it replaces m_row, so the
    // option survives the reset and the value returns to what a fresh row starts with.
    m_row = TTidyRow(m_row.Option());
    showValue();
}
