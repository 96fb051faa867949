#pragma once
// vsftpd as a loopback FTP server with explicit TLS, run as the current user from a configuration in a
// temporary folder, started for one test and stopped with it. Anonymous login with write rights on
// `root`; the certificate is a self-signed one made with openssl.
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStringList>
#include <QTcpServer>
#include <QTcpSocket>

class TVsftpdTestServer {
public:
    static constexpr const char* Program = "/usr/sbin/vsftpd";

    // A new key and self-signed certificate (cert.pem, key.pem) in `dir` for `commonName`.
    static bool MakeCertificate(const QString& dir, const QString& commonName) {
        QDir().mkpath(dir);
        QProcess p;
        p.start("openssl",
                {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2", "-subj",
                 "/O=Lorvin Tests/CN=" + commonName, "-keyout", dir + "/key.pem", "-out", dir + "/cert.pem"});
        return p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    }

    // What openssl says of the certificate in `dir`: "-subject" or "-fingerprint" line, after its "=".
    static QString OpensslSays(const QString& dir, const QString& what) {
        QProcess p;
        QStringList args{"x509", "-noout", "-in", dir + "/cert.pem"};
        if (what == "subject")
            args << "-subject"
                 << "-nameopt"
                 << "RFC2253";
        else
            args << "-fingerprint"
                 << "-sha256";
        p.start("openssl", args);
        p.waitForFinished(60000);
        const QString out = QString::fromUtf8(p.readAllStandardOutput()).trimmed();
        return out.mid(out.indexOf('=') + 1).trimmed();
    }

    // Serves `root` with the certificate in `certDir` on `port` (0: a free one).
    TVsftpdTestServer(const QString& root, const QString& certDir, const QString& workDir, int port = 0)
        : m_root(root), m_work(workDir) {
        QDir().mkpath(root);
        QDir().mkpath(workDir + "/empty");
        // A free port is free only until somebody takes it: where another process was quicker,
        // vsftpd cannot listen and ends, and the next free port is tried.
        for (int attempt = 0; attempt < 5 && !m_ok; ++attempt) {
            m_port = port > 0 ? port : freePort();
            start(certDir);
            if (port > 0)
                break;
        }
    }
    ~TVsftpdTestServer() { stop(); }
    bool ok() const { return m_ok; }
    int port() const { return m_port; }
    QString errors() {
        return QString::fromUtf8(m_process.readAllStandardError() + m_process.readAllStandardOutput());
    }
    QString logFile() const { return m_work + "/vsftpd.log"; }

    // The commands the server received, as it logged them.
    QStringList commands() const {
        QFile f(logFile());
        QStringList out;
        if (!f.open(QIODevice::ReadOnly))
            return out;
        for (const QByteArray& line : f.readAll().split('\n')) {
            const qsizetype at = line.indexOf("FTP command: ");
            if (at < 0)
                continue;
            const qsizetype q = line.indexOf(", \"", at);
            if (q >= 0 && line.endsWith('"'))
                out << QString::fromUtf8(line.mid(q + 3, line.size() - q - 4));
        }
        return out;
    }
    // curl over TLS, the independent client: a file's bytes.
    QByteArray curl(const QString& path, bool* ok = nullptr) const {
        QProcess p;
        p.start("curl", {"-s", "-S", "--ssl-reqd", "-k",
                         QStringLiteral("ftp://127.0.0.1:%1/%2").arg(m_port).arg(path)});
        p.waitForFinished(60000);
        if (ok)
            *ok = p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
        return p.readAllStandardOutput();
    }

private:
    void start(const QString& certDir) {
        stop();
        const QStringList lines{
            "listen=YES",
            "listen_ipv6=NO",
            "listen_address=127.0.0.1",
            "listen_port=" + QString::number(m_port),
            "background=NO",
            // No root needed: no user switch, no chroot, no namespaces, no seccomp filter.
            "run_as_launching_user=YES",
            "seccomp_sandbox=NO",
            "isolate=NO",
            "isolate_network=NO",
            "secure_chroot_dir=" + m_work + "/empty",
            "anonymous_enable=YES",
            "no_anon_password=YES",
            "anon_root=" + m_root,
            "local_enable=NO",
            "write_enable=YES",
            "anon_upload_enable=YES",
            "anon_other_write_enable=YES",
            "anon_umask=022",
            "connect_from_port_20=NO",
            "pasv_enable=YES",
            "pasv_address=127.0.0.1",
            "utf8_filesystem=YES",
            "ssl_enable=YES",
            "allow_anon_ssl=YES",
            // A plain login would be served: a client falling back to it is seen in the log.
            "force_anon_logins_ssl=NO",
            "force_anon_data_ssl=NO",
            "rsa_cert_file=" + certDir + "/cert.pem",
            "rsa_private_key_file=" + certDir + "/key.pem",
            "xferlog_enable=YES",
            "xferlog_std_format=NO",
            "log_ftp_protocol=YES",
            "vsftpd_log_file=" + logFile(),
        };
        const QString conf = m_work + "/vsftpd.conf";
        QFile f(conf);
        if (!f.open(QIODevice::WriteOnly) || f.write(lines.join('\n').toUtf8() + '\n') < 0)
            return;
        f.close();
        m_process.start(Program, {conf});
        if (!m_process.waitForStarted(20000))
            return;
        // Up once it greets on its port, as vsftpd greets: another server on the port is not it.
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < 30000 && m_process.state() == QProcess::Running) {
            QTcpSocket s;
            s.connectToHost("127.0.0.1", quint16(m_port));
            if (s.waitForConnected(500) && s.waitForReadyRead(5000) &&
                s.readAll().startsWith("220 (vsFTPd")) {
                m_ok = m_process.state() == QProcess::Running;
                break;
            }
            m_process.waitForFinished(100);
        }
    }
    void stop() {
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.terminate();
        if (!m_process.waitForFinished(5000)) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }

    static int freePort() {
        QTcpServer probe;
        return probe.listen(QHostAddress::LocalHost) ? probe.serverPort() : 0;
    }

    QString m_root, m_work;
    QProcess m_process;
    int m_port = 0;
    bool m_ok = false;
};
