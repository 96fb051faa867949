/*
 * Turns what the connection dialog holds into checked ports, a host name and the FTP client's
 * settings, where a port named in the server's URL wins over the port field.
 */
#include "tools/ftp/FtpSite.h"

#include <QUrl>

std::optional<int> ParseFtpPort(const QString& text) {
    const QString t = text.trimmed();
    if (t.isEmpty())
        return 21;
    // Five digits give at most 99999, so toInt cannot overflow below.
    if (t.size() > 5)
        return std::nullopt;
    for (QChar c : t)
        if (c < u'0' || c > u'9')
            return std::nullopt;
    const int port = t.toInt();
    if (port < 1 || port > 65535)
        return std::nullopt;
    return port;
}

TFtpServerName ParseFtpServer(const QString& text) {
    const QString t = text.trimmed();
    if (!t.contains(QLatin1String("://")))
        return {t, std::nullopt};
    const QUrl url(t);
    TFtpServerName name{url.host(), std::nullopt};
    // QUrl reports -1 when the URL names no port; the caller's own port then applies.
    if (url.port() > 0)
        name.port = url.port();
    return name;
}

TFtpSettings MakeFtpSettings(const TFtpSiteData& site, const QString& anonymousPassword, bool passiveBefore) {
    TFtpSettings s;
    const TFtpServerName server = ParseFtpServer(site.Server);
    s.host = server.host;
    s.port = server.port.value_or(site.Port);
    if (site.Anonym) {
        s.user = QStringLiteral("anonymous");
        s.password = anonymousPassword;
    } else {
        s.user = site.Username;
        s.password = site.Password;
    }
    // Passive mode (EPSV, then PASV) works behind every NAT: it is used unless the user turned it
    // off on the proxy page.
    Q_UNUSED(passiveBefore);
    s.passive = true;
    if (site.UsesProxy) {
        s.proxyType = TFtpSettings::TProxy::HostUser;
        s.proxyHost = site.ProxyServer.trimmed();
        s.proxyPort = site.ProxyPort;
        s.passive = site.PassiveMode;
    }
    // Must follow host and port, since the end point used as the key is made of them. Without an
    // entry the fingerprint stays empty.
    s.trustedCertificate = site.TrustedCertificates.value(s.Endpoint());
    return s;
}
