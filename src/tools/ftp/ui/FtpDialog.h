#pragma once
#include "tools/ftp/FtpSite.h"

#include <QDialog>

class TqfEdit;

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;

// The FTP connection dialog: server and login on the first page, the proxy on the second.
class TFtpDialog : public QDialog {
    Q_OBJECT
public:
    explicit TFtpDialog(QWidget* parent = nullptr);

    void ApplyLanguage();
    void SetData(const TFtpSiteData& data);
    TFtpSiteData Data() const;
    // The user trusted a server's certificate: kept with the dialog's connection data.
    void TrustCertificate(const QString& endpoint, const QString& sha256);
    // What the last connection was: unknown (nothing connected yet), encrypted or plain.
    enum class TLink { Unknown, Encrypted, Plain };
    void SetLink(TLink link);

    void accept() override;

    QLabel* lbl_Head = nullptr;
    QLabel* lbl_description = nullptr;
    QLabel* lbl_Link = nullptr;
    QStackedWidget* Notebook = nullptr;
    QPushButton* btn_FTP = nullptr;
    QPushButton* btn_Proxy = nullptr;
    QPushButton* Btn_Connect = nullptr;
    QPushButton* Btn_Cancel = nullptr;
    QComboBox* ComboBox1 = nullptr;
    QLineEdit* ftp_server = nullptr;
    TqfEdit* ftp_port = nullptr;
    QLineEdit* ftp_user = nullptr;
    QLineEdit* ftp_pw = nullptr;
    QCheckBox* ftp_anonym = nullptr;
    QLineEdit* ftp_remote = nullptr;
    QCheckBox* cb_UseProxy = nullptr;
    QLineEdit* proxy_server = nullptr;
    TqfEdit* proxy_port = nullptr;
    QLineEdit* proxy_user = nullptr;
    QLineEdit* proxy_pw = nullptr;
    QCheckBox* proxy_anonym = nullptr;
    QCheckBox* cb_passive = nullptr;

private:
    void ftp_anonymClick();
    void proxy_anonymClick();
    void showLink();
    TqfEdit* portField(QWidget* parent, const char* name);
    TLink m_link = TLink::Unknown;
    QHash<QString, QString> m_trusted;
};
