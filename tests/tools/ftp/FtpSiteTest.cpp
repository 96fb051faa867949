/*
 * Checks how the text of a port field is parsed and how MakeFtpSettings turns a site's stored data
 * into the settings of one connection. Each test runs a table of cases through one function and
 * names the failing row. The sites are copies of one base site with a few fields changed, so a
 * differing result can be traced to those fields.
 */
#include "tools/ftp/FtpSite.h"

#include <gtest/gtest.h>

namespace {

TEST(FtpSite, PortFieldText) {
    const struct {
        const char* text;
        // 0 can stand for a refusal because it is itself outside the accepted range of 1 to 65535;
        // value_or(0) below relies on that. Blank text is not refused but gives 21.
        int port; // 0: refused
    } cases[] = {{"", 21},   {"  ", 21},    {"21", 21},    {"1", 1},  {"65535", 65535},
                 {"0", 0},   {"65536", 0},  {"99999", 0},  {"-1", 0}, {"2 1", 0},
                 {"abc", 0}, {"123456", 0}, {"00021", 21}, {"+21", 0}};
    for (const auto& c : cases) {
        const std::optional<int> port = ParseFtpPort(QString::fromLatin1(c.text));
        EXPECT_EQ(port.value_or(0), c.port) << '"' << c.text << '"';
    }
}

TEST(FtpSite, SettingsOfAConnection) {
    TFtpSiteData user;
    user.Server = "ftp.example.org";
    user.Port = 2121;
    user.Username = "me";
    user.Password = "pw";

    TFtpSiteData anonymous = user;
    anonymous.Anonym = true;

    TFtpSiteData url = user;
    // The address carries its own port, and 990 wins over the 2121 in Port; scheme and path are
    // dropped from the host.
    url.Server = "ftp://files.example.org:990/pub/";

    TFtpSiteData proxy = user;
    proxy.UsesProxy = true;
    // The spaces around the name must be gone in proxyHost.
    proxy.ProxyServer = " gate.example.org ";
    proxy.ProxyPort = 8021;
    proxy.PassiveMode = true;
    TFtpSiteData activeProxy = proxy;
    activeProxy.PassiveMode = false;

    const struct {
        const char* what;
        TFtpSiteData site;
        bool passiveBefore;
        const char* host;
        int port;
        const char* user;
        const char* password;
        bool passive;
        bool viaProxy;
    } cases[] = {
        // passive (EPSV, then PASV) unless active was chosen on the proxy page
        {"user", user, false, "ftp.example.org", 2121, "me", "pw", true, false},
        {"user after an active connection", user, true, "ftp.example.org", 2121, "me", "pw", true, false},
        {"anonymous", anonymous, false, "ftp.example.org", 2121, "anonymous", "the-setting", true, false},
        {"URL", url, false, "files.example.org", 990, "me", "pw", true, false},
        {"proxy sets passive mode", proxy, false, "ftp.example.org", 2121, "me", "pw", true, true},
        {"proxy with active mode chosen", activeProxy, true, "ftp.example.org", 2121, "me", "pw", false,
         true},
    };
    for (const auto& c : cases) {
        // "the-setting" may appear as the password of the anonymous row alone; the others keep
        // "pw".
        const TFtpSettings s = MakeFtpSettings(c.site, "the-setting", c.passiveBefore);
        EXPECT_EQ(s.host, c.host) << c.what;
        EXPECT_EQ(s.port, c.port) << c.what;
        EXPECT_EQ(s.user, c.user) << c.what;
        EXPECT_EQ(s.password, c.password) << c.what;
        EXPECT_EQ(s.passive, c.passive) << c.what;
        // Compares two truth values, so a row without a proxy also fails if one is set.
        EXPECT_EQ(s.proxyType == TFtpSettings::TProxy::HostUser, c.viaProxy) << c.what;
        if (c.viaProxy) {
            EXPECT_EQ(s.proxyHost, "gate.example.org");
            EXPECT_EQ(s.proxyPort, 8021);
        }
    }
}

// A certificate the user trusted goes with the end point it was trusted for, and only there.
TEST(FtpSite, TrustedCertificateFollowsTheEndPoint) {
    TFtpSiteData site;
    site.Server = "ftp.example.org";
    site.Port = 2121;
    // The key is host:port as Endpoint() writes it, the value the certificate's fingerprint.
    site.TrustedCertificates.insert("ftp.example.org:2121", "AA:BB");
    site.TrustedCertificates.insert("gate.example.org:8021", "CC:DD");

    TFtpSiteData otherPort = site;
    otherPort.Port = 21;
    TFtpSiteData otherHost = site;
    // Keeps port 2121 and changes the host, so a match by port alone would fail.
    otherHost.Server = "ftp://mirror.example.org:2121/";
    TFtpSiteData proxy = site;
    proxy.UsesProxy = true;
    proxy.ProxyServer = "gate.example.org";
    proxy.ProxyPort = 8021;

    const struct {
        const char* what;
        TFtpSiteData site;
        const char* endpoint;
        const char* trusted;
    } cases[] = {
        {"the server it was trusted for", site, "ftp.example.org:2121", "AA:BB"},
        {"another port", otherPort, "ftp.example.org:21", ""},
        {"another host", otherHost, "mirror.example.org:2121", ""},
        {"through the proxy, whose certificate the connection meets", proxy, "gate.example.org:8021",
         "CC:DD"},
    };
    for (const auto& c : cases) {
        // The proxy row gives "CC:DD" although the site's own server has an entry too, because the
        // lookup uses the proxy's address.
        const TFtpSettings s = MakeFtpSettings(c.site, "x", false);
        EXPECT_EQ(s.Endpoint(), c.endpoint) << c.what;
        EXPECT_EQ(s.trustedCertificate, c.trusted) << c.what;
    }
}

} // namespace
