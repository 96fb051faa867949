#pragma once
#include <QDialog>
#include <QPointer>

class QLabel;
class QPushButton;
#include "platform/syn/ui/lvMemo.h"

// "XML Code Tidy": lays out the XML of an editor (its selection, else the whole text) one element per
// line, in one undo step. Text that is not well-formed stays as it is; the dialog then shows where
// the error is ("line:column") and stays open.
class TDlgXmlTidy : public QDialog {
    Q_OBJECT
public:
    explicit TDlgXmlTidy(QWidget* parent = nullptr);

    int ShowFor(TlvMemo* editor);
    void SetEditor(TlvMemo* editor);
    TlvMemo* Editor() const { return m_editor; }
    void ApplyLanguage();
    // Reformats the editor's selection or text; false when nothing changed (the reason, for an
    // error, is shown in lbl_Error).
    bool TidyEditor();

    QLabel* lbl_head;
    QLabel* lbl_description;
    QLabel* lbl_Error;
    QPushButton* Btn_OK;
    QPushButton* Btn_Cancel;

private:
    QPointer<TlvMemo> m_editor;
};
