#include "platform/instance/InstanceManager.h"

#include "qfUnits/qfFileNames.h"
#include "qfUnits/qfSomeFunctions.h"

#include <QByteArray>
#include <QDebug>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QThread>
#include <QTimer>
#include <QtEndian>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

constexpr int HeaderBytes = 8;

QByteArray encodeFrame(quint32 tag, const QByteArray& text) {
    QByteArray frame(HeaderBytes, '\0');
    qToLittleEndian<quint32>(tag, frame.data());
    qToLittleEndian<quint32>(quint32(text.size()), frame.data() + 4);
    return frame + text;
}

QByteArray encodeAnswer(qint32 answer) {
    QByteArray a(4, '\0');
    qToLittleEndian<qint32>(answer, a.data());
    return a;
}

// Only processes of our own user may hand texts over. The socket file and its folder already keep
// other users out; asking the kernel who is on the other end also covers a socket reached by some
// other way (an inherited descriptor, a folder with wrong rights).
bool peerIsOurUser(const QLocalSocket& socket) {
    ucred cred{};
    socklen_t len = sizeof(cred);
    const int fd = int(socket.socketDescriptor());
    if (fd < 0 || ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0)
        return false;
    return cred.uid == ::getuid();
}

bool isPrivateFolderOfOurs(const QByteArray& path) {
    struct stat st {};
    return ::lstat(path.constData(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::getuid() &&
           (st.st_mode & 077) == 0;
}

} // namespace

// ---- Receiving side ----------------------------------------------------------------------------

class TInstanceGuard::TReceiver {
public:
    TReceiver(std::function<void(const QString&)> onText, int frameTimeoutMs)
        : m_onText(std::move(onText)), m_frameTimeoutMs(frameTimeoutMs) {}

    ~TReceiver() {
        // No handler may run into a half-destroyed receiver while the sockets go down.
        for (QLocalSocket* s : m_server.findChildren<QLocalSocket*>())
            s->disconnect();
        m_server.close();
    }

    bool listen(const QString& path) {
        m_server.setSocketOptions(QLocalServer::UserAccessOption);
        if (!m_server.listen(path)) {
            qWarning("Single instance: cannot listen on %s: %s", qPrintable(path),
                     qPrintable(m_server.errorString()));
            return false;
        }
        QObject::connect(&m_server, &QLocalServer::newConnection, &m_server, [this] { acceptAll(); });
        return true;
    }

    bool isListening() const { return m_server.isListening(); }
    void setCallback(std::function<void(const QString&)> onText) { m_onText = std::move(onText); }

private:
    struct TConnection {
        QByteArray buffer;
        bool finished = false;
    };

    void acceptAll() {
        while (QLocalSocket* socket = m_server.nextPendingConnection()) {
            if (!peerIsOurUser(*socket)) {
                socket->abort();
                socket->deleteLater();
                continue;
            }
            // The socket never buffers more than one frame of the largest size; a peer that sends
            // more simply has to wait until the frame before is taken.
            socket->setReadBufferSize(HeaderBytes + InstanceMaxTextBytes);
            auto conn = std::make_shared<TConnection>();
            auto* timer = new QTimer(socket);
            timer->setSingleShot(true);
            QObject::connect(timer, &QTimer::timeout, socket, [socket, conn] {
                // The next frame did not complete in time: a stalled or slow sender is dropped
                // without an answer, so it cannot hold the receiver.
                conn->finished = true;
                socket->abort();
                socket->deleteLater();
            });
            QObject::connect(socket, &QLocalSocket::readyRead, &m_server,
                             [this, socket, conn, timer] { readFrames(socket, *conn, timer); });
            QObject::connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            timer->start(m_frameTimeoutMs);
            if (socket->bytesAvailable() > 0)
                readFrames(socket, *conn, timer);
        }
    }

    void refuse(QLocalSocket* socket, TConnection& conn) {
        conn.finished = true;
        conn.buffer.clear();
        socket->write(encodeAnswer(0));
        socket->disconnectFromServer(); // sends the answer, then closes
    }

    void readFrames(QLocalSocket* socket, TConnection& conn, QTimer* timer) {
        if (conn.finished) {
            socket->readAll();
            return;
        }
        QStringList received;
        for (;;) {
            // Take only what the frame under way still needs, so the buffer stays within one frame.
            qint64 need = HeaderBytes - conn.buffer.size();
            if (need <= 0) {
                const quint32 length = qFromLittleEndian<quint32>(conn.buffer.constData() + 4);
                need = qint64(HeaderBytes) + length - conn.buffer.size();
            }
            if (need > 0) {
                const QByteArray chunk = socket->read(qMin(need, socket->bytesAvailable()));
                if (chunk.isEmpty())
                    break;
                conn.buffer += chunk;
            }
            if (conn.buffer.size() < HeaderBytes)
                continue;
            const quint32 tag = qFromLittleEndian<quint32>(conn.buffer.constData());
            const quint32 length = qFromLittleEndian<quint32>(conn.buffer.constData() + 4);
            // A start without parameters sends one frame of zeros; everything else carries our tag.
            const bool emptyHandOver = tag == 0 && length == 0;
            if ((tag != InstanceTag && !emptyHandOver) || length > InstanceMaxTextBytes) {
                refuse(socket, conn);
                break;
            }
            if (conn.buffer.size() < qsizetype(HeaderBytes + length))
                continue;
            // UTF-8, see the header: the sender encoded its parameters that way.
            // A path's bytes travel as they are (qfFileNames), so a name that is not UTF-8 survives.
            received << qfFileNames::fromNative(
                QByteArray(conn.buffer.constData() + HeaderBytes, qsizetype(length)));
            conn.buffer.clear();
            // The answer goes out before the text is handled: handling may open a file or ask the
            // user something, and the sender must not take that time for a refusal.
            socket->write(encodeAnswer(1));
            socket->flush();
            timer->start(m_frameTimeoutMs);
        }
        if (!received.isEmpty()) {
            m_pending << received;
            // Handled from the event loop, not from inside readyRead: while a handler runs an event
            // loop of its own, the socket must stay free to signal the sender's next frame.
            QTimer::singleShot(0, &m_server, [this] { deliver(); });
        }
    }

    // One text per call, in arrival order. A handler that runs an event loop (a message box) may
    // let further frames arrive meanwhile; they wait in the queue instead of overtaking the text
    // under way.
    void deliver() {
        if (m_delivering)
            return;
        m_delivering = true;
        while (!m_pending.isEmpty()) {
            const QString text = m_pending.takeFirst();
            if (!m_onText)
                continue;
            try {
                m_onText(text);
            } catch (const std::exception& e) {
                qWarning("Single instance: handling a handed-over text failed: %s", e.what());
            } catch (...) {
                qWarning("Single instance: handling a handed-over text failed");
            }
        }
        m_delivering = false;
    }

    QLocalServer m_server;
    std::function<void(const QString&)> m_onText;
    QStringList m_pending;
    bool m_delivering = false;
    int m_frameTimeoutMs;
};

// ---- The guard ---------------------------------------------------------------------------------

QString TInstanceGuard::InstanceName() {
    return QStringLiteral("Lorvin_Environment-") + QString::number(::getuid());
}

QString TInstanceGuard::DefaultFolder() {
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    // A socket path must fit into sockaddr_un; a very long runtime folder falls back to ours.
    const qsizetype room = qsizetype(sizeof(sockaddr_un::sun_path)) - 1 -
                           (InstanceName().toUtf8().size() + qsizetype(sizeof("/.sock")));
    if (!runtime.isEmpty() && runtime.startsWith('/') && runtime.size() <= room &&
        isPrivateFolderOfOurs(runtime))
        return QFile::decodeName(runtime);
    return GetTempDir();
}

TInstanceGuard::TInstanceGuard(const QString& folder) {
    const QString base = (folder.isEmpty() ? DefaultFolder() : folder) + '/' + InstanceName();
    m_socketPath = base + QStringLiteral(".sock");
    m_lockPath = base + QStringLiteral(".lock");
    m_lock = std::make_unique<QLockFile>(m_lockPath);
    // Never judge a held lock by its age: the first instance keeps it for as long as it runs. A lock
    // left by a crashed instance is still recognised, by its dead (or reused) process id.
    m_lock->setStaleLockTime(0);
}

TInstanceGuard::~TInstanceGuard() {
    m_receiver.reset(); // removes the socket file before the lock goes
    m_lock->unlock();
}

bool TInstanceGuard::IsListening() const {
    return m_receiver && m_receiver->isListening();
}

bool TInstanceGuard::SocketPathFits() const {
    return QFile::encodeName(m_socketPath).size() < qsizetype(sizeof(sockaddr_un::sun_path));
}

bool TInstanceGuard::HandOverToRunningInstance(const QStringList& params) {
    if (m_outcome != TOutcome::NotTried)
        return m_outcome == TOutcome::HandedOver || m_outcome == TOutcome::TimedOut;

    // Without a usable socket there is nothing to hand over and nothing to listen on. Taking the lock
    // then would only make later starts wait for a socket that never comes.
    if (!SocketPathFits()) {
        qWarning("Single instance: the socket path is too long: %s", qPrintable(m_socketPath));
        m_outcome = TOutcome::NoSocket;
        return false;
    }

    if (m_lock->tryLock(0)) {
        m_outcome = TOutcome::FirstInstance;
        return false;
    }
    if (m_lock->error() != QLockFile::LockFailedError) {
        // No lock can be made (folder gone, no rights): nobody can be told apart, so start as usual.
        qWarning("Single instance: cannot create %s", qPrintable(m_lockPath));
        m_outcome = TOutcome::NoLock;
        return false;
    }

    // Another instance holds the lock. It is ready once its socket listens; wait for that.
    QLocalSocket socket;
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        socket.connectToServer(m_socketPath);
        if (socket.waitForConnected(200))
            break;
        socket.abort();
        // The other instance may have ended meanwhile: then this one is the first.
        if (m_lock->tryLock(0)) {
            m_outcome = TOutcome::FirstInstance;
            return false;
        }
        if (clock.elapsed() >= m_waitMs) {
            m_outcome = TOutcome::TimedOut;
            return true;
        }
        QThread::msleep(20);
    }

    // Parameters that name files relative to our current folder would mean something else in the
    // running instance, whose current folder is its program folder.
    QStringList texts;
    for (const QString& p : params) {
        const QFileInfo fi(p);
        texts << ((!p.isEmpty() && fi.isRelative() && fi.exists()) ? fi.absoluteFilePath() : p);
    }

    auto sendAndAnswer = [&socket](const QByteArray& frame) -> qint32 {
        if (socket.write(frame) != frame.size())
            return 0;
        QElapsedTimer t;
        t.start();
        while (socket.bytesToWrite() > 0) {
            if (!socket.waitForBytesWritten(int(qMax<qint64>(1, InstanceAnswerTimeoutMs - t.elapsed()))))
                return 0;
        }
        while (socket.bytesAvailable() < 4) {
            const qint64 left = InstanceAnswerTimeoutMs - t.elapsed();
            if (left <= 0 || !socket.waitForReadyRead(int(left)))
                return 0;
        }
        const QByteArray a = socket.read(4);
        return qFromLittleEndian<qint32>(a.constData());
    };

    // Every parameter is sent, each answer awaited; only the last answer decides.
    qint32 last = 0;
    if (texts.isEmpty()) {
        last = sendAndAnswer(encodeFrame(0, QByteArray()));
    } else {
        for (const QString& t : texts)
            last = sendAndAnswer(encodeFrame(InstanceTag, qfFileNames::toNative(t)));
    }
    socket.disconnectFromServer();
    if (socket.state() != QLocalSocket::UnconnectedState)
        socket.waitForDisconnected(1000);

    m_outcome = last > 0 ? TOutcome::HandedOver : TOutcome::NotAccepted;
    return m_outcome == TOutcome::HandedOver;
}

bool TInstanceGuard::StartServer(std::function<void(const QString&)> onText) {
    if (m_outcome == TOutcome::NotTried && !SocketPathFits())
        m_outcome = TOutcome::NoSocket;
    if (m_outcome == TOutcome::NotTried && m_lock->tryLock(0))
        m_outcome = TOutcome::FirstInstance;
    if (m_outcome != TOutcome::FirstInstance)
        return false;
    if (m_receiver) {
        m_receiver->setCallback(std::move(onText));
        return true;
    }
    // We hold the lock, so a socket file that is there was left by a crashed instance.
    QLocalServer::removeServer(m_socketPath);
    auto receiver = std::make_unique<TReceiver>(std::move(onText), m_frameTimeoutMs);
    if (!receiver->listen(m_socketPath)) {
        m_lock->unlock();
        return false;
    }
    m_receiver = std::move(receiver);
    return true;
}
