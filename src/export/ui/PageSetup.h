#pragma once
#include "platform/syn/SynEditPrint.h"

#include <QDialog>

class QAction;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QTextEdit;

// Page setup: margins in four units, print options, header and footer lines with their fonts and
// macros, frames and colours. Only OK writes back into the print object.
class TPageSetupDlg : public QDialog {
    Q_OBJECT
public:
    explicit TPageSetupDlg(QWidget* parent = nullptr);

    void ApplyLanguage();
    void LoadFromPrint(const TSynEditPrint& print);
    // False, with the invalid-number message, when a margin is not a number (nothing is written then).
    bool StoreToPrint(TSynEditPrint& print);
    void LoadMargins(const TSynEditPrintMargins& m);
    bool StoreMargins(TSynEditPrintMargins& m);
    void CBUnitsChange(int index);
    void OKBtnClick();
    // The macro and font actions work on the header/footer edit that has (last had) the focus.
    void InsertMacro(const QString& macro);
    // A margin as shown: the unit's own precision, no trailing zeros.
    static QString MarginText(double value, TUnitSystem unit);

    QComboBox* CBUnits = nullptr;
    QLineEdit* Edits[TSynEditPrintMargins::Count] = {};
    QCheckBox *CBMirrorMargins = nullptr, *CBLineNumbers = nullptr, *CBLineNumbersInMargin = nullptr,
              *CBHighlight = nullptr, *CBColors = nullptr, *CBWrap = nullptr;
    QTextEdit *REHeaderLeft = nullptr, *REHeaderCenter = nullptr, *REHeaderRight = nullptr;
    QTextEdit *REFooterLeft = nullptr, *REFooterCenter = nullptr, *REFooterRight = nullptr;
    QCheckBox *CBHeaderMirror = nullptr, *CBFooterMirror = nullptr;
    QCheckBox *CBHeaderLine = nullptr, *CBHeaderBox = nullptr, *CBHeaderShadow = nullptr;
    QCheckBox *CBFooterLine = nullptr, *CBFooterBox = nullptr, *CBFooterShadow = nullptr;
    QPushButton *PBHeaderLine = nullptr, *PBHeaderShadow = nullptr, *PBFooterLine = nullptr,
                *PBFooterShadow = nullptr;
    QTabWidget* PageControl = nullptr;
    QAction *PageNumCmd = nullptr, *PagesCmd = nullptr, *TimeCmd = nullptr, *DateCmd = nullptr,
            *TitleCmd = nullptr, *BoldCmd = nullptr, *ItalicCmd = nullptr, *UnderlineCmd = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void storePart(TSynHeaderFooter& part, QTextEdit* edit, TSynAlignment a);
    void toggleLineStyle(int which);
    static void setColour(QPushButton* b, const QColor& c);
    static QColor colour(const QPushButton* b);
    TSynEditPrintMargins m_margins;               // for converting units
    QString m_shown[TSynEditPrintMargins::Count]; // the texts LoadMargins showed
    int m_unit = 0;
    QTextEdit* m_current = nullptr;
};
