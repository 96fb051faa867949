#pragma once
#include <QDialog>
#include <QImage>
#include <QPointer>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QStackedWidget;

namespace LorvinCommands {
class TCommandHost;
}

// Saves the picture of a picture window in one of the eight export formats, or in all of them.
class TGfxExportDlg : public QDialog {
    Q_OBJECT
public:
    // Copies the picture into the export picture and shows the dialog modally (created on first use
    // with `owner` as parent, then kept). `hasWindow` is false when no picture window was given.
    static int Execute(QWidget* owner, const QImage& picture, bool hasWindow);
    // The one dialog, or null before the first Execute.
    static TGfxExportDlg* Instance();

    // Saves the export picture in the format of that list index, asking for the file name.
    void ExportAs(int index);

    QComboBox* combo_gfx = nullptr;
    QStackedWidget* Notebook = nullptr;
    QSpinBox* jpg_value = nullptr;
    QSpinBox* png_value = nullptr;
    QLineEdit* ed_Folder = nullptr;
    QPushButton* sig_FileBtn = nullptr;
    QPushButton* Btn_Save = nullptr;
    QPushButton* Btn_SaveAll = nullptr;
    QPushButton* Btn_Close = nullptr;

private:
    explicit TGfxExportDlg(QWidget* parent);
    void ApplyLanguage();
    void TakePicture(const QImage& picture, bool hasWindow);
    void combo_gfxChange(int index);
    void sig_FileBtnClick();

    QLabel* lbl_head = nullptr;
    QLabel* lbl_description = nullptr;
    QLabel* lbl_Format = nullptr;
    QGroupBox* gb_Settings = nullptr;
    QLabel* lbl_set_no = nullptr;
    QLabel* lbl_set_jpg = nullptr;
    QLabel* lbl_set_png = nullptr;
    QLabel* lbl_DefDir = nullptr;
    QImage m_picture;
    QString m_lastFolder;
};

// Connects the picture window's export command.
void ConnectGraphicsExportActions(LorvinCommands::TCommandHost& host);
