#pragma once
#include <QDialog>

#include <functional>

class QCheckBox;
class QLineEdit;

// The proxy settings of the update client: [Proxy] of settings.ini (password sealed) and its mirror
// in the registry file.
class TProxyDlg : public QDialog {
    Q_OBJECT
public:
    explicit TProxyDlg(QWidget* parent = nullptr);

    // Shows the window modally (without a nested event loop); it frees itself when closed and then
    // runs `closed`. Returns the window.
    static TProxyDlg* ShowProxyDialog(QWidget* parent, std::function<void()> closed);

    // ">> Proxy übernehmen" (and OK): writes the fields to the mirror and to settings.ini; false, with
    // nothing written, when the port is no port number.
    bool proxy_updateClick();

private:
    void fill();

    QCheckBox* m_enabled = nullptr;
    QLineEdit* m_ip = nullptr;
    QLineEdit* m_port = nullptr;
    QLineEdit* m_user = nullptr;
    QLineEdit* m_password = nullptr;
    QCheckBox* m_secure = nullptr;
};
