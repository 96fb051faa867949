#pragma once
#include "platform/ftp/FtpClient.h"

#include <QHash>
#include <QString>

#include <optional>

class QWidget;

// What the FTP connection dialog holds: the server and login, and the proxy page. Passwords are in
// the clear here and only here (they are sealed where they are stored).
struct TFtpSiteData {
    QString Server;
    int Port = 21;
    QString Username, Password;
    bool Anonym = false;
    QString RemotePath; // shown, not used by the connection
    bool UsesProxy = false;
    QString ProxyServer;
    int ProxyPort = 21;
    QString ProxyUsername, ProxyPassword;
    bool ProxyAnonym = false;
    bool PassiveMode = false;
    // Certificates the user trusted although the system could not vouch for them: the connection's
    // end point ("host:port", TFtpSettings::Endpoint) → SHA-256 fingerprint.
    QHash<QString, QString> TrustedCertificates;
};

// The port field's text as a port: digits only, 1..65535; an empty field means 21.
std::optional<int> ParseFtpPort(const QString& text);

// The server field may hold a URL ("ftp://host:port/path"): its host, and its port when it names one.
struct TFtpServerName {
    QString host;
    std::optional<int> port;
};
TFtpServerName ParseFtpServer(const QString& text);

// The client settings of a connection. The anonymous login uses "anonymous" and `anonymousPassword`;
// a certificate trusted for the end point goes along.
// The connection is passive unless the proxy page turns passive mode off (`passiveBefore` is
// not used any more).
TFtpSettings MakeFtpSettings(const TFtpSiteData& site, const QString& anonymousPassword, bool passiveBefore);

// The connection dialog as a service of the FTP feature: edits connection data in place (OK: true).
class IFtpSiteEditor {
public:
    virtual ~IFtpSiteEditor() = default;
    virtual bool Edit(QWidget* parent, TFtpSiteData& data) = 0;
};
