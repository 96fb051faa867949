/*
 * Edits the proxy of the update client and keeps it in two places, a mirror file and the settings
 * store. On opening, fill takes the mirror if that file exists and the store otherwise. Both
 * buttons end in proxy_updateClick, which checks the port, writes the mirror and then the store,
 * and tells by its result whether OK may close the window. ShowProxyDialog opens it without
 * blocking and reports the closing through a callback.
 */
#include "tools/update/ui/uProxyDlg.h"

#include "qfUnits/AppGlobals.h"
#include "qfUnits/ErrorLog.h"
#include "qfUnits/IniStreams.h"
#include "qfUnits/Messages.h"
#include "tools/update/uUpdateSupport.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

const QString kSection = QStringLiteral("ProxyDlg");

QString text(const char* key, const char* german) {
    return LangText(kSection, QString::fromLatin1(key), QString::fromUtf8(german));
}

QLineEdit* field(QFormLayout* form, const char* labelName, const QString& label, const char* name) {
    auto* l = new QLabel(label);
    l->setObjectName(QString::fromLatin1(labelName));
    auto* e = new QLineEdit;
    e->setObjectName(QString::fromLatin1(name));
    form->addRow(l, e);
    return e;
}

} // namespace

TProxyDlg::TProxyDlg(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("ProxyDlg"));
    setWindowTitle(text("caption", "Proxy ..."));
    auto* top = new QVBoxLayout(this);
    auto* head = new QLabel(text("lbl_ProxyHead", "Proxyeinstellungen:"));
    head->setObjectName(QStringLiteral("lbl_ProxyHead"));
    QFont f = head->font();
    f.setBold(true);
    head->setFont(f);
    top->addWidget(head);
    m_enabled = new QCheckBox(text("proxy_enabled", "Proxy verwenden."));
    m_enabled->setObjectName(QStringLiteral("proxy_enabled"));
    top->addWidget(m_enabled);
    auto* form = new QFormLayout;
    m_ip = field(form, "lbl_proxy_ip", text("lbl_proxy_ip", "Proxy IP:"), "proxy_ip");
    m_port = field(form, "lbl_proxy_port", text("lbl_proxy_port", "Proxy Port:"), "proxy_port");
    m_user =
        field(form, "lbl_proxy_username", text("lbl_proxy_username", "Proxy Benutzer:"), "proxy_username");
    m_password =
        field(form, "lbl_proxy_password", text("lbl_proxy_password", "Proxy Passwort:"), "proxy_password");
    m_password->setEchoMode(QLineEdit::Password);
    // The validator only restrains typing: an empty field or a 0 can still stand there, and
    // setText in fill bypasses it, so proxy_updateClick tests the range again.
    m_port->setValidator(new QIntValidator(1, 65535, m_port));
    top->addLayout(form);
    m_secure = new QCheckBox(text("proxy_secure", "Unterstützt SSL Verbindung"));
    m_secure->setObjectName(QStringLiteral("proxy_secure"));
    top->addWidget(m_secure);
    auto* buttons = new QHBoxLayout;
    auto* update = new QPushButton(text("proxy_update", ">> Proxy übernehmen"));
    update->setObjectName(QStringLiteral("proxy_update"));
    // With autoDefault off here, Enter goes to OK.
    update->setAutoDefault(false);
    auto* ok = new QPushButton(QStringLiteral("OK"));
    ok->setObjectName(QStringLiteral("btn_Close"));
    buttons->addWidget(update);
    buttons->addStretch(1);
    buttons->addWidget(ok);
    top->addLayout(buttons);
    connect(update, &QPushButton::clicked, this, &TProxyDlg::proxy_updateClick);
    // OK keeps what the fields say, as ">> Proxy übernehmen" does.
    connect(ok, &QPushButton::clicked, this, [this] {
        if (proxy_updateClick())
            accept();
    });
    fill();
}

// The two sources show a switched-off proxy differently: the mirror's address and port appear even
// so, while from the store the address stays empty and the port becomes 8080.
void TProxyDlg::fill() {
    TProxySettings p;
    if (QFileInfo(ProxyMirrorFile()).isFile()) {
        TIniStream mirror(ProxyMirrorFile());
        p = ReadProxySettings(mirror, ProxyMirrorSection());
        m_ip->setText(p.Server.section(QLatin1Char(':'), 0, 0));
        m_port->setText(p.Server.contains(QLatin1Char(':')) ? p.Server.section(QLatin1Char(':'), 1)
                                                            : QString());
    } else {
        if (SettingsStore)
            p = ReadProxySettings(*SettingsStore);
        m_ip->setText(p.Enable ? p.Host() : QString());
        m_port->setText(QString::number(p.Enable ? p.Port() : 8080));
    }
    m_enabled->setChecked(p.Enable);
    m_user->setText(p.User);
    m_password->setText(p.Password);
    m_secure->setChecked(false);
}

bool TProxyDlg::proxy_updateClick() {
    // A port is a number from 1 to 65535; without a proxy in use the field may stay empty.
    bool portOk = false;
    const int port = m_port->text().trimmed().toInt(&portOk);
    portOk = portOk && port >= 1 && port <= 65535;
    // An empty port passes only while the box is unchecked. A 0 or 70000 is refused even then,
    // before anything has been written.
    if (!portOk && (m_enabled->isChecked() || !m_port->text().trimmed().isEmpty())) {
        ShowMessageBox(text("port_invalid", "Der Proxy-Port muss eine Zahl von 1 bis 65535 sein."), AppName,
                       mb::OK | mb::ICONWARNING);
        m_port->setFocus();
        return false;
    }
    TProxySettings p;
    p.Enable = m_enabled->isChecked();
    // The colon is added even between empty fields, giving ":", which the split in fill turns back
    // into two empty fields.
    p.Server = m_ip->text().trimmed() + QLatin1Char(':') + m_port->text().trimmed();
    p.User = m_user->text();
    p.Password = m_password->text();
    p.Ssl = m_secure->isChecked();
    bool sealed = true;
    try {
        TIniStream mirror;
        QString why;
        // If the present file cannot be loaded, the save is skipped, since it would replace that
        // file with an incomplete one.
        if (LoadIniForRewrite(mirror, ProxyMirrorFile(), &why)) {
            WriteProxySettings(mirror, p, ProxyMirrorSection());
            mirror.SaveToFile(ProxyMirrorFile());
        } else {
            LogError(QStringLiteral("[Proxy:] The proxy mirror cannot be read whole (") + why +
                         QStringLiteral("); it is left as it is.\r\nFile: ") + ProxyMirrorFile(),
                     true, false);
        }
    } catch (const EIniError&) {
        // The mirror is a convenience; settings.ini below is what counts.
    }
    // The lambda works on locals by reference, so StoreSettings has to run it before returning.
    // WriteProxySettings stands left of && so that it still writes when sealed is already false,
    // and a failure once noted stays.
    StoreSettings([&p, &sealed](TIniStream& store) { sealed = WriteProxySettings(store, p) && sealed; });
    if (!sealed)
        ShowMessageBox(text("pw_not_saved", "Das Proxy-Passwort konnte nicht geschützt gespeichert werden."),
                       AppName, mb::OK | mb::ICONWARNING);
    // Reached after the password warning as well: true means the port was accepted, not that the
    // password was saved.
    return true;
}

TProxyDlg* TProxyDlg::ShowProxyDialog(QWidget* parent, std::function<void()> closed) {
    auto* dialog = new TProxyDlg(parent);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::ApplicationModal);
    // finished comes on OK, Escape and the title bar alike, so closed also runs when OK was not
    // pressed; values already taken over with the other button stay saved.
    connect(dialog, &QDialog::finished, dialog, [closed = std::move(closed)] {
        if (closed)
            closed();
    });
    dialog->show();
    return dialog;
}
