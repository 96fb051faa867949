#pragma once
#include <QDialog>
#include <QPointer>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
#include "platform/syn/ui/lvMemo.h"

// "CSS Code Tidy ...": reformats the CSS of an editor (its selection, else the whole text) in one undo
// step with the options of the dialog.
class TDlgCssTidy : public QDialog {
    Q_OBJECT
public:
    explicit TDlgCssTidy(QWidget* parent = nullptr);

    // Sets the editor and shows the dialog modally.
    int ShowFor(TlvMemo* editor);
    void SetEditor(TlvMemo* editor);
    TlvMemo* Editor() const { return m_editor; }
    void ApplyLanguage();
    // Formats the stored editor's text with the dialog's options; false when nothing changed.
    bool TidyEditor();
    // The indent text with escapes resolved, empty when indenting is off.
    QString IndentText() const;

    QCheckBox* css_Indent;
    QLineEdit* css_Indent_Chars;
    QCheckBox* css_Break_Names;
    QCheckBox* css_Break_Properties;
    QCheckBox* css_Break_Comments;
    QCheckBox* css_Kill_EL;
    QPushButton* Btn_OK;
    QPushButton* Btn_Cancel;
    QLabel* lbl_description;

private:
    QPointer<TlvMemo> m_editor;
};
