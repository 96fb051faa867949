/*
 * Puts up a modal dialog that reformats the XML of an editor in place and reports where that
 * failed. ShowFor hands the editor over and runs the dialog; the format button calls TidyEditor,
 * which passes the text through FormatXml inside ReplaceSelectionOrAll. The visibility of
 * lbl_Error is shared state: TidyEditor hides it first and shows it only on an error, and the
 * button reads it to choose between closing and staying open.
 */
#include "tools/ui/uDlgXmlTidy.h"

#include "mainwindow/Messages.h"
#include "platform/syn/ui/lvMemo.h"
#include "tools/uXmlTidy.h"
#include "tools/ui/ToolChoosers.h"
#include "tools/ui/ToolEditing.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TDlgXmlTidy::TDlgXmlTidy(QWidget* parent) : QDialog(parent) {
    setObjectName("DlgXmlTidy");
    setWindowTitle("XML Code Tidy");
    auto* v = new QVBoxLayout(this);
    lbl_head = new QLabel("XML Code Tidy", this);
    lbl_head->setObjectName("lbl_head");
    QFont f = lbl_head->font();
    f.setBold(true);
    f.setPointSizeF(f.pointSizeF() * 1.2);
    lbl_head->setFont(f);
    lbl_description = new QLabel("Hier kann der XML Code auf einfache Weise umformatiert werden.", this);
    lbl_description->setObjectName("lbl_description");
    lbl_description->setWordWrap(true);
    lbl_Error = new QLabel(this);
    lbl_Error->setObjectName("lbl_Error");
    lbl_Error->setWordWrap(true);
    lbl_Error->setStyleSheet("color: #C00000;");
    lbl_Error->hide();
    v->addWidget(lbl_head);
    v->addWidget(lbl_description);
    v->addWidget(lbl_Error);
    v->addStretch();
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
    connect(Btn_OK, &QPushButton::clicked, this, [this] {
        // False from TidyEditor also covers text that needed no change, so the hidden error label
        // is what lets the dialog close in that case.
        if (TidyEditor() || lbl_Error->isHidden())
            accept();
    });
    connect(Btn_Cancel, &QPushButton::clicked, this, &QDialog::reject);
    resize(420, 170);
    ApplyLanguage();
    RegisterToolLanguageClient(this, [this] { ApplyLanguage(); });
}

void TDlgXmlTidy::ApplyLanguage() {
    lbl_description->setText(LangText("XmlTidyDlg", "description", lbl_description->text()));
    // The object names given in the constructor are the lookup keys here, so renaming a button
    // also changes the entry its text is taken from.
    for (QPushButton* b : {Btn_OK, Btn_Cancel})
        b->setText(LangText("XmlTidyDlg", b->objectName(), b->text()));
}

void TDlgXmlTidy::SetEditor(TlvMemo* editor) {
    // The QPointer turns null by itself when the editor is destroyed, while the button stays
    // enabled. Comparing the button state too lets SetEditor(nullptr) still disable it then.
    if (m_editor == editor && Btn_OK->isEnabled() == (editor != nullptr))
        return;
    m_editor = editor;
    Btn_OK->setEnabled(editor != nullptr);
}

int TDlgXmlTidy::ShowFor(TlvMemo* editor) {
    SetEditor(editor);
    // An error from an earlier run may still be showing when the dialog is used again.
    lbl_Error->hide();
    return exec();
}

bool TDlgXmlTidy::TidyEditor() {
    lbl_Error->hide();
    if (!m_editor || EditorTextIsBlank(m_editor))
        return false;
    TXmlTidyResult failed;
    const bool changed = ReplaceSelectionOrAll(m_editor, [&](const QString& text) -> std::optional<QString> {
        // The new lines use the breaks the text already has; the editor's own without any.
        QString br = text.contains(QLatin1String("\r\n")) ? QStringLiteral("\r\n")
                     : text.contains(u'\n')               ? QStringLiteral("\n")
                     : text.contains(u'\r')               ? QStringLiteral("\r")
                                                          : QString();
        if (br.isEmpty())
            br = m_editor->eolMode() == QsciScintilla::EolWindows ? QStringLiteral("\r\n")
                 : m_editor->eolMode() == QsciScintilla::EolMac   ? QStringLiteral("\r")
                                                                  : QStringLiteral("\n");
        TXmlTidyResult r = FormatXml(text, QStringLiteral("  "), br);
        if (!r.ok) {
            // nullopt carries no position or message, so the failure leaves the lambda through
            // this variable; an empty message afterwards means no error.
            failed = r;
            return std::nullopt;
        }
        return r.text;
    });
    if (!failed.message.isEmpty()) {
        lbl_Error->setText(
            QStringLiteral("%1:%2: %3").arg(failed.line).arg(failed.column).arg(failed.message));
        lbl_Error->show();
    }
    return changed;
}
