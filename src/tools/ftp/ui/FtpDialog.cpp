/*
 * Builds the two-page connection dialog in code and carries its values between the widgets and a
 * TFtpSiteData. SetData fills the fields, accept refuses to close while a port in use is invalid,
 * and Data reads the fields back. Object names hold the parts together: a field's label is named
 * "lbl_" plus the field's name, and both the translation and the greying of login fields find
 * labels that way. Trusted certificates have no widget and travel through m_trusted, while m_link
 * remembers the state of the last connection so that its text can be written again in another
 * language.
 */
#include "tools/ftp/ui/FtpDialog.h"

#include "qfUnits/AppGlobals.h"
#include "qfUnits/IniStreams.h"
#include "qfUnits/Messages.h"
#include "qfUnits/ui/qfEdit.h"
#include "qfUnits/ui/qfLanguageClients.h"
#include "tools/ui/ToolChoosers.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {
// The section of the language file that every text lookup of this dialog uses.
const QString kSection = QStringLiteral("FTPDlg");

// The label takes its parent from the field, so the field must already have one. The name must be
// "lbl_" plus the field's object name wherever the label is to be found through its field.
QLabel* fieldLabel(const QString& text, const char* name, QWidget* buddy) {
    auto* l = new QLabel(text, buddy->parentWidget());
    l->setObjectName(QString::fromLatin1(name));
    l->setBuddy(buddy);
    return l;
}
} // namespace

TFtpDialog::TFtpDialog(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("FtpDialog"));
    setWindowTitle(QStringLiteral("FTP Dialog"));
    setModal(true);
    // Passwords are masked with the character the dialog always used.
    setStyleSheet(QStringLiteral("QLineEdit { lineedit-password-character: 164; }"));
    auto* v = new QVBoxLayout(this);
    // No margin at the top and sides lets the head band reach the window's edges; the parts below
    // bring their own 8 pixels.
    v->setContentsMargins(0, 0, 0, 8);

    auto* head = new QWidget(this);
    head->setObjectName(QStringLiteral("Panel_Head"));
    // The band takes the theme's text field colours (white with black text in light themes), so
    // its labels stay readable in dark ones too.
    head->setAutoFillBackground(true);
    head->setBackgroundRole(QPalette::Base);
    head->setForegroundRole(QPalette::Text);
    auto* hv = new QVBoxLayout(head);
    lbl_Head = new QLabel(QStringLiteral("FTP Verbindung"), head);
    lbl_Head->setObjectName(QStringLiteral("lbl_Head"));
    QFont f = lbl_Head->font();
    f.setBold(true);
    lbl_Head->setFont(f);
    lbl_description =
        new QLabel(QStringLiteral("Geben Sie die Daten für die Verbindung zum FTP-Server ein."), head);
    lbl_description->setObjectName(QStringLiteral("lbl_description"));
    lbl_description->setWordWrap(true);
    hv->addWidget(lbl_Head);
    hv->addWidget(lbl_description);
    v->addWidget(head);

    auto* body = new QHBoxLayout;
    body->setContentsMargins(8, 4, 8, 4);
    auto* pageButtons = new QVBoxLayout;
    btn_FTP = new QPushButton(QStringLiteral("Generell"), this);
    btn_FTP->setObjectName(QStringLiteral("btn_FTP"));
    btn_Proxy = new QPushButton(QStringLiteral("Proxy"), this);
    btn_Proxy->setObjectName(QStringLiteral("btn_Proxy"));
    for (QPushButton* b : {btn_FTP, btn_Proxy}) {
        // Otherwise a page button with the focus would become the default button and take the
        // Enter key from Btn_Connect.
        b->setAutoDefault(false);
        b->setCheckable(true);
        // Buttons with the same parent exclude each other, so the two behave like tabs: checking
        // one releases the other.
        b->setAutoExclusive(true);
        pageButtons->addWidget(b);
    }
    pageButtons->addStretch(1);
    body->addLayout(pageButtons);

    Notebook = new QStackedWidget(this);
    Notebook->setObjectName(QStringLiteral("Notebook"));
    body->addWidget(Notebook, 1);
    v->addLayout(body, 1);

    // Page 0: server and login.
    auto* general = new QWidget;
    general->setObjectName(QStringLiteral("page_General"));
    auto* g = new QFormLayout(general);
    ComboBox1 = new QComboBox(general);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    ComboBox1->setEnabled(false);
    auto* lbl_History = fieldLabel(QStringLiteral("History:"), "lbl_History", ComboBox1);
    lbl_History->setEnabled(false);
    g->addRow(lbl_History, ComboBox1);
    ftp_server = new QLineEdit(general);
    ftp_server->setObjectName(QStringLiteral("ftp_server"));
    g->addRow(fieldLabel(QStringLiteral("Server / URL:"), "lbl_ftp_server", ftp_server), ftp_server);
    ftp_port = portField(general, "ftp_port");
    g->addRow(fieldLabel(QStringLiteral("Port:"), "lbl_ftp_port", ftp_port), ftp_port);
    ftp_user = new QLineEdit(general);
    ftp_user->setObjectName(QStringLiteral("ftp_user"));
    g->addRow(fieldLabel(QStringLiteral("Benutzername:"), "lbl_ftp_user", ftp_user), ftp_user);
    ftp_pw = new QLineEdit(general);
    ftp_pw->setObjectName(QStringLiteral("ftp_pw"));
    ftp_pw->setEchoMode(QLineEdit::Password);
    g->addRow(fieldLabel(QStringLiteral("Passwort:"), "lbl_ftp_pw", ftp_pw), ftp_pw);
    ftp_anonym = new QCheckBox(QStringLiteral("Anonymous"), general);
    ftp_anonym->setObjectName(QStringLiteral("ftp_anonym"));
    g->addRow(QString(), ftp_anonym);
    ftp_remote = new QLineEdit(general);
    ftp_remote->setObjectName(QStringLiteral("ftp_remote"));
    g->addRow(fieldLabel(QStringLiteral("Remote Pfad:"), "lbl_ftp_remote", ftp_remote), ftp_remote);
    // The order of the two addWidget calls fixes the page numbers: 0 here and 1 for the proxy, as
    // used by the page buttons and by accept.
    Notebook->addWidget(general);

    // Page 1: the proxy.
    auto* proxy = new QWidget;
    proxy->setObjectName(QStringLiteral("page_Proxy"));
    auto* p = new QFormLayout(proxy);
    cb_UseProxy = new QCheckBox(QStringLiteral("Proxy verwenden"), proxy);
    cb_UseProxy->setObjectName(QStringLiteral("cb_UseProxy"));
    p->addRow(QString(), cb_UseProxy);
    proxy_server = new QLineEdit(proxy);
    proxy_server->setObjectName(QStringLiteral("proxy_server"));
    p->addRow(fieldLabel(QStringLiteral("Proxyserver:"), "lbl_proxy_server", proxy_server), proxy_server);
    proxy_port = portField(proxy, "proxy_port");
    p->addRow(fieldLabel(QStringLiteral("Port:"), "lbl_proxy_port", proxy_port), proxy_port);
    proxy_user = new QLineEdit(proxy);
    proxy_user->setObjectName(QStringLiteral("proxy_user"));
    p->addRow(fieldLabel(QStringLiteral("Benutzername:"), "lbl_proxy_user", proxy_user), proxy_user);
    proxy_pw = new QLineEdit(proxy);
    proxy_pw->setObjectName(QStringLiteral("proxy_pw"));
    proxy_pw->setEchoMode(QLineEdit::Password);
    p->addRow(fieldLabel(QStringLiteral("Proxypasswort:"), "lbl_proxy_pw", proxy_pw), proxy_pw);
    proxy_anonym = new QCheckBox(QStringLiteral("Anonymous"), proxy);
    proxy_anonym->setObjectName(QStringLiteral("proxy_anonym"));
    p->addRow(QString(), proxy_anonym);
    cb_passive = new QCheckBox(QStringLiteral("Passives LogIn"), proxy);
    cb_passive->setObjectName(QStringLiteral("cb_passive"));
    p->addRow(QString(), cb_passive);
    Notebook->addWidget(proxy);

    // Lies outside the Notebook and so stays visible on both pages. Its text comes from showLink.
    lbl_Link = new QLabel(this);
    lbl_Link->setObjectName(QStringLiteral("lbl_Link"));
    lbl_Link->setWordWrap(true);
    lbl_Link->setContentsMargins(8, 0, 8, 0);
    v->addWidget(lbl_Link);

    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(8, 0, 8, 0);
    buttons->addStretch(1);
    Btn_Connect = new QPushButton(QStringLiteral("Verbinden"), this);
    Btn_Connect->setObjectName(QStringLiteral("Btn_Connect"));
    Btn_Connect->setDefault(true);
    Btn_Cancel = new QPushButton(QStringLiteral("Abbrechen"), this);
    Btn_Cancel->setObjectName(QStringLiteral("Btn_Cancel"));
    buttons->addWidget(Btn_Connect);
    buttons->addWidget(Btn_Cancel);
    v->addLayout(buttons);

    // Reacts to clicked, which setChecked does not emit. Code that checks a page button must
    // therefore set the page itself, as the constructor and accept do.
    connect(btn_FTP, &QPushButton::clicked, this, [this] { Notebook->setCurrentIndex(0); });
    connect(btn_Proxy, &QPushButton::clicked, this, [this] { Notebook->setCurrentIndex(1); });
    connect(Btn_Connect, &QPushButton::clicked, this, &TFtpDialog::accept);
    connect(Btn_Cancel, &QPushButton::clicked, this, &TFtpDialog::reject);
    // Unlike clicked, toggled also reports changes made by setChecked, so filling the dialog
    // through SetData updates the login fields too.
    connect(ftp_anonym, &QCheckBox::toggled, this, &TFtpDialog::ftp_anonymClick);
    connect(proxy_anonym, &QCheckBox::toggled, this, &TFtpDialog::proxy_anonymClick);

    // FormCreate: captions, then page 0.
    ApplyLanguage();
    // The callback runs the same function as the direct call above, so a change of language treats
    // the captions just as the first display does.
    RegisterToolLanguageClient(this, [this] { ApplyLanguage(); });
    btn_FTP->setChecked(true);
    Notebook->setCurrentIndex(0);
    // The boxes start unchecked without a toggled signal, so the state of the login fields is set
    // by hand once.
    ftp_anonymClick();
    proxy_anonymClick();
}

TqfEdit* TFtpDialog::portField(QWidget* parent, const char* name) {
    auto* e = new TqfEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    e->SetPortField(true); // whole numbers up to 65535, "21" at first and when left empty
    // English when the current language's name begins with "english" in any letter case, German
    // for everything else.
    e->SetValMsgLng(CurrentLanguage.startsWith(QLatin1String("english"), Qt::CaseInsensitive)
                        ? TValMsgLng::vmlEnglish
                        : TValMsgLng::vmlGerman);
    // Room for eight digits plus 16 pixels for the frame: with digits 7 pixels wide that is 7 * 8
    // + 16 = 72, enough for a port's five digits.
    e->setMaximumWidth(e->fontMetrics().horizontalAdvance(QLatin1Char('0')) * 8 + 16);
    return e;
}

// Needs all widgets to exist, because the helpers below use the pointers they get without a test.
// The constructor therefore calls it after building both pages.
void TFtpDialog::ApplyLanguage() {
    // A key the language file lacks (or a file without this section) shows the built-in text, never
    // an empty caption nor the previous language's.
    const auto caption = [](QLabel* l, const char* key) {
        l->setText(LangText(kSection, QString::fromLatin1(key), BuiltInText(l, "text", l->text())));
    };
    const auto box = [](QCheckBox* c, const char* key) {
        c->setText(LangText(kSection, QString::fromLatin1(key), BuiltInText(c, "text", c->text())));
    };
    const auto button = [](QPushButton* b, const char* key) {
        b->setText(LangText(kSection, QString::fromLatin1(key), BuiltInText(b, "text", b->text())));
    };
    // For ftp_user this looks for "lbl_ftp_user". A field and its label must be renamed together,
    // or the result is null and caption fails on it.
    const auto labelOf = [this](QWidget* w) {
        return findChild<QLabel*>(QStringLiteral("lbl_") + w->objectName());
    };
    setWindowTitle(LangText(kSection, QStringLiteral("caption"), BuiltInText(this, "title", windowTitle())));
    caption(lbl_Head, "head");
    caption(lbl_description, "description");
    box(cb_UseProxy, "UseProxy");
    caption(labelOf(proxy_server), "proxy_server");
    caption(labelOf(proxy_user), "proxy_user");
    caption(labelOf(proxy_pw), "proxy_pw");
    caption(labelOf(proxy_port), "proxy_port");
    box(proxy_anonym, "proxy_anonym");
    box(cb_passive, "Proxy_Passive");
    // Looked up by its full name, because its field is called ComboBox1 and labelOf would search
    // for "lbl_ComboBox1".
    caption(findChild<QLabel*>(QStringLiteral("lbl_History")), "ftp_history");
    caption(labelOf(ftp_server), "FTP_Server");
    caption(labelOf(ftp_user), "FTP_User");
    caption(labelOf(ftp_pw), "FTP_PW");
    caption(labelOf(ftp_remote), "FTP_Remote");
    caption(labelOf(ftp_port), "FTP_Port");
    box(ftp_anonym, "FTP_Anonym");
    button(Btn_Cancel, "btn_cancel");
    button(Btn_Connect, "btn_connect");
    button(btn_Proxy, "btn_proxy");
    button(btn_FTP, "btn_ftp");
    // The status line depends on m_link as well as on the language, so it is not a plain caption
    // like the others.
    showLink();
}

// An anonymous login needs no name or password, so both fields and their labels are greyed. Their
// text stays: Data still returns it, and unticking the box makes it editable again.
void TFtpDialog::ftp_anonymClick() {
    const bool on = !ftp_anonym->isChecked();
    for (QWidget* w : {static_cast<QWidget*>(ftp_user), static_cast<QWidget*>(ftp_pw)}) {
        w->setEnabled(on);
        if (QLabel* l = findChild<QLabel*>(QStringLiteral("lbl_") + w->objectName()))
            l->setEnabled(on);
    }
}

// The same rule for the proxy's login: the fields are disabled but not emptied.
void TFtpDialog::proxy_anonymClick() {
    const bool on = !proxy_anonym->isChecked();
    for (QWidget* w : {static_cast<QWidget*>(proxy_user), static_cast<QWidget*>(proxy_pw)}) {
        w->setEnabled(on);
        if (QLabel* l = findChild<QLabel*>(QStringLiteral("lbl_") + w->objectName()))
            l->setEnabled(on);
    }
}

// Overrides the standard slot, so the check also covers other ways to accept than the button.
// Returning before QDialog::accept keeps the dialog open. The general page is checked first, and
// just one faulty field is reported at a time.
void TFtpDialog::accept() {
    // A port must be a number the network knows; say which field is wrong and stay open.
    for (TqfEdit* port : {ftp_port, proxy_port}) {
        // A bad port on the proxy page must not block a connection that uses no proxy.
        if (port == proxy_port && !cb_UseProxy->isChecked())
            continue;
        // "70000" passes the length and digit tests but exceeds 65535 and is refused; an empty
        // field counts as 21 and passes.
        if (!ParseFtpPort(port->Text())) {
            // The page has to be in front before its field can take the focus. The button is
            // checked separately, because changing the page does not move the mark.
            Notebook->setCurrentIndex(port == ftp_port ? 0 : 1);
            (port == ftp_port ? btn_FTP : btn_Proxy)->setChecked(true);
            ShowMessageBox(
                LangMessage(
                    kSection, QStringLiteral("port_invalid"),
                    QStringLiteral("Der Port muss eine Zahl von 1 bis 65535 sein (leer bedeutet 21).")),
                windowTitle(), mb::OK | mb::ICONWARNING);
            // Comes after the message box, which takes the focus while it is open. With the whole
            // text selected, typing replaces the wrong port.
            port->SetFocus();
            port->SetSelStart(0);
            port->SetSelLength(port->Text().size());
            return;
        }
    }
    QDialog::accept();
}

// Overwrites every field and the table of trusted certificates. The connection state shown by
// SetLink is left as it is.
void TFtpDialog::SetData(const TFtpSiteData& d) {
    ftp_server->setText(d.Server);
    // A port of zero or less, as in data never filled in, appears as 21.
    ftp_port->SetText(QString::number(d.Port > 0 ? d.Port : 21));
    ftp_user->setText(d.Username);
    ftp_pw->setText(d.Password);
    ftp_anonym->setChecked(d.Anonym);
    ftp_remote->setText(d.RemotePath);
    cb_UseProxy->setChecked(d.UsesProxy);
    proxy_server->setText(d.ProxyServer);
    proxy_port->SetText(QString::number(d.ProxyPort > 0 ? d.ProxyPort : 21));
    proxy_user->setText(d.ProxyUsername);
    proxy_pw->setText(d.ProxyPassword);
    proxy_anonym->setChecked(d.ProxyAnonym);
    cb_passive->setChecked(d.PassiveMode);
    m_trusted = d.TrustedCertificates;
    // setChecked emits toggled just when the state changes; these calls bring the login fields
    // into line in either case.
    ftp_anonymClick();
    proxy_anonymClick();
}

// Can be called at any time, not just after accept. Blanks around the two server names are
// dropped, while user names, passwords and the remote path are returned exactly as typed, since a
// blank may belong to them.
TFtpSiteData TFtpDialog::Data() const {
    TFtpSiteData d;
    d.Server = ftp_server->text().trimmed();
    d.Port = ParseFtpPort(ftp_port->Text()).value_or(21);
    d.Username = ftp_user->text();
    d.Password = ftp_pw->text();
    d.Anonym = ftp_anonym->isChecked();
    d.RemotePath = ftp_remote->text();
    d.UsesProxy = cb_UseProxy->isChecked();
    d.ProxyServer = proxy_server->text().trimmed();
    // accept lets an invalid proxy port through when the proxy is off, and this is where it
    // becomes 21: "99999" in the unused field gives 21.
    d.ProxyPort = ParseFtpPort(proxy_port->Text()).value_or(21);
    d.ProxyUsername = proxy_user->text();
    d.ProxyPassword = proxy_pw->text();
    d.ProxyAnonym = proxy_anonym->isChecked();
    d.PassiveMode = cb_passive->isChecked();
    d.TrustedCertificates = m_trusted;
    return d;
}

// A new fingerprint replaces the earlier one for the same end point. The key must have the form
// that TFtpSettings::Endpoint returns, because MakeFtpSettings searches with it. The entry leaves
// the dialog through Data, and a later SetData discards it.
void TFtpDialog::TrustCertificate(const QString& endpoint, const QString& sha256) {
    m_trusted.insert(endpoint, sha256);
}

// Stored before it is shown, since showLink reads the member; a later change of language uses it
// again.
void TFtpDialog::SetLink(TLink link) {
    m_link = link;
    showLink();
}

// Each text falls back to the German one given here when the language file has no entry. There is
// no default branch: a new TLink value needs its own case, or the line keeps its former text.
void TFtpDialog::showLink() {
    switch (m_link) {
    case TLink::Unknown:
        lbl_Link->setText(LangText(
            kSection, QStringLiteral("link_unknown"),
            QStringLiteral(
                "Verschlüsselung: wird beim Verbinden angezeigt (TLS, wenn der Server es anbietet).")));
        break;
    case TLink::Encrypted:
        lbl_Link->setText(LangText(kSection, QStringLiteral("link_encrypted"),
                                   QStringLiteral("Die letzte Verbindung war verschlüsselt (TLS).")));
        break;
    case TLink::Plain:
        lbl_Link->setText(LangText(
            kSection, QStringLiteral("link_plain"),
            QStringLiteral(
                "Die letzte Verbindung war nicht verschlüsselt: Passwort und Daten gingen im Klartext.")));
        break;
    }
}
