#pragma once
#include "tools/uTidyConfig.h"

#include <QFrame>

#include <functional>

class QComboBox;
class QLabel;
class QSpinBox;
class QToolButton;

// One option row of the tidy dialog: name, default, and a pick list, a text box or a number.
class TPropFrame : public QFrame {
    Q_OBJECT
public:
    TPropFrame(const TTidyOption& option, QWidget* parent = nullptr);

    const TTidyRow& Row() const { return m_row; }
    TTidyRow& Row() { return m_row; }
    QString GetDefaultText() const { return m_row.GetDefaultText(); }
    QString GetValueText() const { return m_row.GetValueText(); }
    QString GetIniValue() const { return m_row.GetIniValue(); }
    // Sets the value from its INI form; does not fire the change event.
    void SetIniValue(const QString& value);
    // Back to the option table's default; does not fire the change event.
    void ResetToDefault();

    std::function<void(TPropFrame* row, const QString& name, const QString& description)> OnInfo;
    std::function<void(TPropFrame* row)> OnChange;

    QLabel* prop_Name;
    QLabel* Label2;
    QLabel* prop_Def;
    QComboBox* prop_Box;
    QSpinBox* prop_Int;
    QToolButton* InfoBtn;

private:
    void showValue();
    TTidyRow m_row;
    bool m_setting = false;
};
