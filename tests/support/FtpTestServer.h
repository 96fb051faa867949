#pragma once
// The loopback FTP server of tests/fixtures/ftpd.py (pyftpdlib under the system python), started
// for one test and stopped with it.
#include "TestEnv.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStringList>
#include <QThread>

class TFtpTestServer {
public:
    static constexpr const char* User = "lorvin";
    static constexpr const char* Password = "pw-7731-secret";

    // Serves `root` (made when missing); `flags` are the script's switches (--hostile, ...).
    explicit TFtpTestServer(const QString& root, const QStringList& flags = {}) : m_root(root) {
        QDir().mkpath(root);
        QStringList args{TestEnv::sourceDir() + "/tests/fixtures/ftpd.py",
                         "--root",
                         root,
                         "--user",
                         User,
                         "--password",
                         QString::fromUtf8(Password)};
        args += flags;
        m_process.setProcessChannelMode(QProcess::SeparateChannels);
        m_process.start("/usr/bin/python3", args);
        if (!m_process.waitForStarted(20000))
            return;
        QElapsedTimer t;
        t.start();
        QByteArray out;
        while (t.elapsed() < 60000 && m_process.state() == QProcess::Running) {
            m_process.waitForReadyRead(200);
            out += m_process.readAllStandardOutput();
            const qsizetype at = out.indexOf("PORT ");
            if (at >= 0 && out.indexOf('\n', at) > at) {
                m_port = out.mid(at + 5, out.indexOf('\n', at) - at - 5).trimmed().toInt();
                break;
            }
        }
    }
    ~TFtpTestServer() {
        m_process.closeWriteChannel(); // the script ends when its stdin closes
        if (!m_process.waitForFinished(5000)) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }
    bool ok() const { return m_port > 0; }
    int port() const { return m_port; }
    QString root() const { return m_root; }
    QString stderrText() { return QString::fromUtf8(m_process.readAllStandardError()); }

    // curl, the independent client: what the server holds at `path` (a file's bytes, or with a
    // trailing "/" the names of a folder), as the full-rights user.
    QByteArray curl(const QString& path, bool* ok = nullptr) const {
        QProcess p;
        QStringList args{"-s", "-S", "--user", QString::fromLatin1(User) + ":" + QString::fromUtf8(Password)};
        if (path.endsWith('/'))
            args << "--list-only";
        args << QStringLiteral("ftp://127.0.0.1:%1/%2").arg(m_port).arg(path);
        p.start("curl", args);
        p.waitForFinished(60000);
        if (ok)
            *ok = p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
        return p.readAllStandardOutput();
    }

private:
    QString m_root;
    QProcess m_process;
    int m_port = 0;
};
