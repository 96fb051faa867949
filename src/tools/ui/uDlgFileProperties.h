#pragma once
#include "tools/ui/uTBButtonForm.h"

#include <QString>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class TlvMemo;

// The file-properties dialog: name, type, program, location, sizes, dates and attributes of the
// current document's file, its line and character counts with an estimated download time, and the
// document summary page (which no Linux file system keeps: the page says so). Modeless; one instance
// is kept and refilled at every showing.
class TDlgFileProperties : public TTTBButtonForm {
    Q_OBJECT
public:
    explicit TDlgFileProperties(QWidget* owner);

    // Fills every field for `fileName` and the editor's text and shows the dialog. `highlighter` is
    // the caption of the editor's highlighter.
    void ShowFor(const QString& fileName, const TlvMemo* editor, const QString& highlighter);
    void Translate();

    // The download time of the remembered byte count at the chosen line speed.
    void cbConnectionClick();

    // For tests: a field's text by its object name.
    QString FieldText(const QString& name) const;

private:
    QLineEdit* addField(class QFormLayout* form, const char* labelName, const char* labelText,
                        const char* editName);
    QCheckBox* addCheck(class QLayout* layout, const char* name, const char* text);

    QTabWidget* m_pages = nullptr;
    QLabel* m_icon = nullptr;
    QLabel* m_appIcon = nullptr;
    QComboBox* m_connection = nullptr;
    QPushButton* m_shellButton = nullptr;
    QString m_captionPattern;
    QString m_notAvail;
    QString m_lastFile;
    qint64 m_byteCount = 0;
};
