#pragma once
// What the update tests share: a small HTTP server on the loopback address that serves a folder,
// release keys made with openssl, signing through scripts/sign-update.sh and waiting for signals.
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QPointer>
#include <QProcess>
#include <QStringList>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>

#include <functional>

namespace UpdateTestKit {

// Serves the files of `root` for GET requests: 200 with the file, 404 "Not Found" for anything else.
// With `withoutLength` the body is sent without a Content-Length (the length is unknown to the client
// until the connection closes). Every request line is recorded.
class THttpServer : public QObject {
public:
    explicit THttpServer(const QString& root) : m_root(root) {
        m_server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* s = m_server.nextPendingConnection()) {
                QObject::connect(s, &QTcpSocket::readyRead, this, [this, s] { serve(s); });
                QObject::connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
            }
        });
    }
    quint16 port() const { return m_server.serverPort(); }
    QString url(const QString& path) const {
        return QStringLiteral("http://127.0.0.1:%1/%2").arg(port()).arg(path);
    }
    bool withoutLength = false;
    QStringList requests;

private:
    void serve(QTcpSocket* s) {
        QByteArray& buf = m_pending[s];
        buf += s->readAll();
        const qsizetype end = buf.indexOf("\r\n\r\n");
        if (end < 0)
            return;
        const QByteArray line = buf.left(buf.indexOf("\r\n"));
        m_pending.remove(s);
        requests << QString::fromLatin1(line);
        // "GET /path HTTP/1.1" or, through a proxy, "GET http://host:port/path HTTP/1.1".
        QByteArray target = line.split(' ').value(1);
        if (target.startsWith("http://"))
            target = target.mid(target.indexOf('/', 7));
        const QString path = m_root + QString::fromUtf8(QByteArray::fromPercentEncoding(target));
        QFile f(path);
        if (target.contains("..") || !f.open(QIODevice::ReadOnly)) {
            const QByteArray body = "not here";
            s->write("HTTP/1.1 404 Not Found\r\nContent-Length: " + QByteArray::number(body.size()) +
                     "\r\nConnection: close\r\n\r\n" + body);
            s->disconnectFromHost();
            return;
        }
        const QByteArray body = f.readAll();
        QByteArray head =
            "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nConnection: close\r\n";
        if (!withoutLength)
            head += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
        if (withoutLength) {
            // In four pieces a little apart, so the client sees the transfer running before its end.
            s->write(head + "\r\n");
            const qsizetype piece = body.size() / 4 + 1;
            QPointer<QTcpSocket> socket(s);
            for (int i = 0; i < 4; ++i)
                QTimer::singleShot(50 * (i + 1), this, [socket, body, piece, i] {
                    if (!socket)
                        return;
                    socket->write(body.mid(i * piece, piece));
                    if (i == 3)
                        socket->disconnectFromHost();
                });
            return;
        }
        s->write(head + "\r\n" + body);
        s->disconnectFromHost();
    }

    QString m_root;
    QTcpServer m_server;
    QHash<QTcpSocket*, QByteArray> m_pending;
};

// Runs a program to its end; its exit code (-1 when it could not run). Standard error goes to `err`.
inline int run(const QString& program, const QStringList& args, QString* err = nullptr) {
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(60000))
        return -1;
    if (err)
        *err = QString::fromLocal8Bit(p.readAllStandardError());
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

// A release key pair in `dir`: private.pem and public.pem; false when openssl failed.
inline bool makeKeys(const QString& dir, const QString& name = QStringLiteral("release")) {
    return run("openssl", {"genpkey", "-algorithm", "ed25519", "-out", dir + "/" + name + "-private.pem"}) ==
               0 &&
           run("openssl", {"pkey", "-in", dir + "/" + name + "-private.pem", "-pubout", "-out",
                           dir + "/" + name + "-public.pem"}) == 0;
}

// Signs with the project's signing script (release "-" signs the information file alone).
inline bool sign(const QString& privateKey, const QString& version, const QString& release,
                 const QString& info) {
    return run("sh", {QStringLiteral(LORVIN_SOURCE_DIR) + "/scripts/sign-update.sh", privateKey, version,
                      release, info}) == 0;
}

inline void writeFile(const QString& path, const QByteArray& data) {
    QFile f(path);
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    f.write(data);
}

inline QByteArray readFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// An information file for version `version` whose release is at `url`.
inline QByteArray infoText(const QString& version, const QString& url) {
    return "[Lorvin]\r\nUpdate=" + url.toUtf8() + "\r\nVersion=" + version.toUtf8() +
           "\r\nDate=16.12.2026\r\n";
}

// Processes events until `done` holds or the (generous) limit passes; returns `done()`.
inline bool waitFor(const std::function<bool()>& done, int ms = 30000) {
    QDeadlineTimer deadline(ms);
    while (!done() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

// A free loopback port at the moment of asking.
inline quint16 freePort() {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

// tinyproxy on the loopback address with its own configuration, optionally with a user and password;
// stopped when the object goes. `running()` is false when tinyproxy is not installed or did not start.
class TTinyproxy {
public:
    TTinyproxy(const QString& dir, const QString& user = {}, const QString& password = {}) {
        port = freePort();
        const QString conf = dir + "/tinyproxy.conf";
        log = dir + "/tinyproxy.log";
        QByteArray text = "Port " + QByteArray::number(port) +
                          "\nListen 127.0.0.1\nTimeout 30\nMaxClients 10\n"
                          "Allow 127.0.0.1\nLogFile \"" +
                          log.toUtf8() + "\"\nLogLevel Info\nDisableViaHeader Yes\n";
        if (!user.isEmpty())
            text += "BasicAuth " + user.toUtf8() + " " + password.toUtf8() + "\n";
        writeFile(conf, text);
        m_process.start(findTinyproxy(), {"-d", "-c", conf});
        if (!m_process.waitForStarted(5000))
            return;
        // Ready once it accepts connections.
        QDeadlineTimer deadline(10000);
        while (!deadline.hasExpired()) {
            QTcpSocket probe;
            probe.connectToHost(QHostAddress::LocalHost, port);
            if (probe.waitForConnected(200)) {
                m_running = true;
                return;
            }
            QThread::msleep(50);
        }
    }
    ~TTinyproxy() {
        m_process.terminate();
        if (!m_process.waitForFinished(5000))
            m_process.kill();
        m_process.waitForFinished(5000);
    }
    bool running() const { return m_running; }
    quint16 port = 0;
    QString log;

private:
    static QString findTinyproxy() {
        for (const char* p : {"/usr/bin/tinyproxy", "/usr/sbin/tinyproxy"})
            if (QFile::exists(QString::fromLatin1(p)))
                return QString::fromLatin1(p);
        return QStringLiteral("tinyproxy");
    }
    QProcess m_process;
    bool m_running = false;
};

} // namespace UpdateTestKit
