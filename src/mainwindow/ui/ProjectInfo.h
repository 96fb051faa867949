#pragma once
#include "mainwindow/ProjectFiles.h"

#include <QDialog>
#include <QString>

#include <functional>

class QCheckBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;

// The project information dialog: name, author, creation date, comment (at most five lines) and the
// FTP connection data of a project. Modal, made for one use. OK writes the fields back into the
// project; any other result writes nothing.
class TProjectInfo : public QDialog {
    Q_OBJECT

public:
    // Modal results, with the values of the classic ones.
    enum TModalResult { mrNone = 0, mrOK = 1, mrCancel = 2, mrAbort = 3 };

    // What the dialog hands work to. The FTP connection dialog edits the project's FTP data in place
    // and answers whether it was closed with OK (it fills its fields from the data, port as decimal
    // text, and on OK takes them back: with its anonymous box checked the user is "anonymous" with the
    // anonymous password, and the proxy values are taken only when its proxy box is checked); without
    // one "FTP Daten setzen" is disabled. openAsText opens a file as text in a new editor window
    // ("Projekt als Text"); without it that button is disabled.
    using TFtpEditor = std::function<bool(QWidget* parent, TProjectFtpData& data)>;
    using TOpenAsText = std::function<void(const QString& path)>;
    struct TCollaborators {
        TFtpEditor ftpEditor;
        TOpenAsText openAsText;
    };

    explicit TProjectInfo(QWidget* parent = nullptr, TCollaborators with = {});
    ~TProjectInfo() override;

    // Shows the dialog for `project` and returns its modal result. mrAbort: the project file was
    // opened as text ("Projekt als Text").
    static int Execute(TProjectModel& project, QWidget* parent = nullptr, TCollaborators with = {});

    // Captions from the language section [ProjectDlg]; also run on every language change.
    void ApplyLanguage();

    // Fills the fields from a project; takes them back into it (what OK does).
    void LoadFrom(const TProjectModel& project);
    void StoreTo(TProjectModel& project) const;

    // Edits the comment in an input box (the memo itself is the usual way).
    void EditComment();

    // The FTP values as the dialog holds them while it is open.
    const TProjectFtpData& FtpData() const { return m_ftp; }

    // The controls, under the names the language files and tests use.
    QLabel* lbl_Head = nullptr;
    QLabel* lbl_description = nullptr;
    QLabel* lbl_name = nullptr;
    QLabel* lbl_autor = nullptr;
    QLabel* lbl_created = nullptr;
    QLabel* lbl_filename = nullptr;
    QLabel* lbl_comment = nullptr;
    QLabel* project_name = nullptr;
    QLabel* project_autor = nullptr;
    QLabel* project_created = nullptr;
    QLabel* project_filename = nullptr;
    QPlainTextEdit* project_comment = nullptr;
    QLabel* lbl_setFTP = nullptr;
    QCheckBox* cb_FTP = nullptr;
    QPushButton* Btn_OK = nullptr;
    QPushButton* Btn_Cancel = nullptr;
    QPushButton* Btn_Text = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void editPanel(QLabel* panel, QLabel* caption);
    void commentChanged();
    void lbl_setFTPClick();
    void Btn_TextClick();

    TProjectFtpData m_ftp;
    QString m_projectFile;
    // The comment as it was after the last accepted change, and the guard for putting it back.
    QString m_acceptedComment;
    int m_acceptedLines = 1;
    int m_acceptedCursor = 0;
    bool m_restoring = false;
    TCollaborators m_with;
};
