#include "tools/ui/uDlgCssTidy.h"

#include "mainwindow/Messages.h"
#include "platform/syn/ui/lvMemo.h"
#include "tools/uCssFormat.h"
#include "tools/ui/ToolChoosers.h"
#include "tools/ui/ToolEditing.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TDlgCssTidy::TDlgCssTidy(QWidget* parent) : QDialog(parent) {
    setObjectName("DlgCssTidy");
    setWindowTitle("CSS Code Tidy ...");
    auto* v = new QVBoxLayout(this);

    auto* lbl_head = new QLabel("CSS Code Tidy ...", this);
    lbl_head->setObjectName("lbl_head");
    QFont f = lbl_head->font();
    f.setBold(true);
    f.setPointSizeF(f.pointSizeF() * 1.2);
    lbl_head->setFont(f);
    v->addWidget(lbl_head);
    lbl_description = new QLabel("Hier kann der CSS Code auf einfache Weise umformatiert werden.", this);
    lbl_description->setObjectName("lbl_description");
    lbl_description->setWordWrap(true);
    v->addWidget(lbl_description);

    auto* indentRow = new QHBoxLayout;
    css_Indent = new QCheckBox("Einzug für Eigenschaften", this);
    css_Indent->setObjectName("css_Indent");
    css_Indent->setChecked(true);
    css_Indent_Chars = new QLineEdit("\\TAB", this);
    css_Indent_Chars->setObjectName("css_Indent_Chars");
    indentRow->addWidget(css_Indent);
    indentRow->addWidget(css_Indent_Chars);
    v->addLayout(indentRow);

    auto* group = new QGroupBox(" Zeilenumbrüche ", this);
    group->setObjectName("GroupBox1");
    auto* g = new QVBoxLayout(group);
    css_Break_Names = new QCheckBox("Nach Namen", group);
    css_Break_Names->setObjectName("css_Break_Names");
    css_Break_Names->setChecked(true);
    css_Break_Properties = new QCheckBox("Nach Eigenschaften", group);
    css_Break_Properties->setObjectName("css_Break_Properties");
    css_Break_Properties->setChecked(true);
    css_Break_Comments = new QCheckBox("Nach Kommentaren", group);
    css_Break_Comments->setObjectName("css_Break_Comments");
    g->addWidget(css_Break_Names);
    g->addWidget(css_Break_Properties);
    g->addWidget(css_Break_Comments);
    v->addWidget(group);

    css_Kill_EL = new QCheckBox("Leere Zeilen am Ende des Dokumentes entfernen", this);
    css_Kill_EL->setObjectName("css_Kill_EL");
    css_Kill_EL->setChecked(true);
    v->addWidget(css_Kill_EL);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    Btn_OK = new QPushButton("Formatieren", this);
    Btn_OK->setObjectName("Btn_OK");
    Btn_OK->setDefault(true);
    Btn_OK->setEnabled(false);
    Btn_Cancel = new QPushButton("Abbrechen", this);
    Btn_Cancel->setObjectName("Btn_Cancel");
    buttons->addWidget(Btn_OK);
    buttons->addWidget(Btn_Cancel);
    v->addLayout(buttons);

    connect(css_Indent, &QCheckBox::toggled, css_Indent_Chars, &QWidget::setEnabled);
    connect(Btn_OK, &QPushButton::clicked, this, [this] {
        TidyEditor();
        accept();
    });
    connect(Btn_Cancel, &QPushButton::clicked, this, &QDialog::reject);
    setSizeGripEnabled(false);
    ApplyLanguage();
    RegisterToolLanguageClient(this, [this] { ApplyLanguage(); });
}

void TDlgCssTidy::ApplyLanguage() {
    lbl_description->setText(LangText("CssTidyDlg", "description", lbl_description->text()));
    for (QCheckBox* c : findChildren<QCheckBox*>())
        c->setText(LangText("CssTidyDlg", c->objectName(), c->text()));
    for (QPushButton* b : {Btn_OK, Btn_Cancel})
        b->setText(LangText("CssTidyDlg", b->objectName(), b->text()));
    if (auto* g = findChild<QGroupBox*>("GroupBox1"))
        g->setTitle(LangText("CssTidyDlg", "GroupBox1", g->title()));
}

void TDlgCssTidy::SetEditor(TlvMemo* editor) {
    if (m_editor == editor && Btn_OK->isEnabled() == (editor != nullptr))
        return;
    m_editor = editor;
    Btn_OK->setEnabled(editor != nullptr);
}

int TDlgCssTidy::ShowFor(TlvMemo* editor) {
    SetEditor(editor);
    return exec();
}

QString TDlgCssTidy::IndentText() const {
    return css_Indent->isChecked() ? ExpandCssIndent(css_Indent_Chars->text()) : QString();
}

bool TDlgCssTidy::TidyEditor() {
    if (!m_editor || EditorTextIsBlank(m_editor))
        return false;
    const QString indent = IndentText();
    const bool names = css_Break_Names->isChecked();
    const bool props = css_Break_Properties->isChecked();
    const bool comments = css_Break_Comments->isChecked();
    const bool kill = css_Kill_EL->isChecked();
    return ReplaceSelectionOrAll(m_editor, [&](const QString& text) -> std::optional<QString> {
        return FormatCss(text, indent, names, props, comments, kill);
    });
}
