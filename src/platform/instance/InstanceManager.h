#pragma once
#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <functional>
#include <memory>

class QLocalServer;
class QLockFile;

// Keeps Lorvin to one running instance per user.
//
// The first instance holds a lock file and listens on a local socket, both in a private folder of the
// user ($XDG_RUNTIME_DIR, else a 0700 folder below the temporary folder). A later instance finds the
// lock taken, waits up to 5 s for the first instance's socket, hands each command-line parameter over
// as one frame and ends once the last frame is answered positively. When the first instance cannot
// be reached in time, the later one ends without handing anything over; when it is reached but the
// last answer is not positive, the later one goes on as an ordinary start, without a socket of its
// own.
//
// Wire format, all integers little-endian:
//   frame  = tag (quint32) + length (quint32) + length bytes of text
//   answer = qint32, 1 when the receiver took the frame, 0 when it refused it
// The tag is InstanceTag; a start without parameters sends one frame whose fields are all zero. The
// text is the parameter's bytes as the later start got them (qfFileNames): UTF-8, and a file name that
// is not UTF-8 keeps its own bytes, so a path survives the trip exactly.
//
// Use from the program block, in main() after the application object and living as long as it runs
// (its socket needs the event loop; destroying it removes socket and lock file):
//   TInstanceGuard guard;
//   if (guard.HandOverToRunningInstance(params)) return 0;
//   if (!guard.StartServer([](const QString& text) { ... })) { ... no hand-over socket ... }
// StartServer belongs right after the hand-over, before anything that may wait for the user: a later
// instance waits only 5 s for the socket. The lock records the process id and program name; a lock
// left by a crashed instance is recognised and taken over.

constexpr quint32 InstanceTag = 8042003;            // hexadecimal 7AB613
constexpr quint32 InstanceMaxTextBytes = 64 * 1024; // longest text a frame may carry
constexpr int InstanceWaitMs = 5000;                // how long a later instance waits for the first
constexpr int InstanceFrameTimeoutMs = 5000;        // receiver: time for the next complete frame
constexpr int InstanceAnswerTimeoutMs = 10000;      // sender: time for each answer

class TInstanceGuard {
public:
    // How the hand-over ended; the program block only needs HandOverToRunningInstance's result.
    enum class TOutcome {
        NotTried,      // HandOverToRunningInstance has not run
        FirstInstance, // this process holds the lock: it is the running instance
        HandedOver,    // every parameter went over and the last answer was positive: end
        TimedOut,      // the running instance did not listen in time: end without handing over
        NotAccepted,   // reached, but the last answer was not positive: ordinary start, no socket
        NoLock,        // the lock file could not be made at all: ordinary start, no socket
        NoSocket,      // the socket path is too long for a local socket: ordinary start, no socket
    };

    // `folder` empty: the per-user default (DefaultFolder()).
    explicit TInstanceGuard(const QString& folder = QString());
    ~TInstanceGuard(); // closes the socket, then gives the lock back
    TInstanceGuard(const TInstanceGuard&) = delete;
    TInstanceGuard& operator=(const TInstanceGuard&) = delete;

    // True when this process should end now (handed over, or the running instance did not answer
    // within the wait); false when it goes on starting. `params` are the command-line parameters
    // without the program's own path. A relative parameter that names an existing file is made
    // absolute first, since the running instance has another current folder.
    bool HandOverToRunningInstance(const QStringList& params);

    // Listens for later instances when this process is the first instance; `onText` receives each
    // handed-over text, one call per parameter in the sender's order, always in the thread that runs
    // the event loop of this object's thread (the UI thread). Returns false when this process is not
    // the first instance or listening failed; on failure the lock is given back so that later starts
    // do not wait for a socket that never comes.
    bool StartServer(std::function<void(const QString&)> onText);

    TOutcome Outcome() const { return m_outcome; }
    bool IsListening() const;

    // Test seams: the wait for the first instance and the receiver's frame time-out.
    void SetWaitMs(int ms) { m_waitMs = ms; }
    void SetFrameTimeoutMs(int ms) { m_frameTimeoutMs = ms; }

    QString SocketPath() const { return m_socketPath; }
    // False when the socket path does not fit into a local socket address; such a guard never takes
    // the lock, so every start goes on as an ordinary one without a hand-over.
    bool SocketPathFits() const;
    QString LockPath() const { return m_lockPath; }

    // $XDG_RUNTIME_DIR when it is a folder of ours that nobody else may enter, else GetTempDir().
    static QString DefaultFolder();
    // "Lorvin_Environment-<uid>": the base name of socket and lock file.
    static QString InstanceName();

private:
    class TReceiver;
    bool sendFrames(const QStringList& params);

    QString m_socketPath;
    QString m_lockPath;
    int m_waitMs = InstanceWaitMs;
    int m_frameTimeoutMs = InstanceFrameTimeoutMs;
    TOutcome m_outcome = TOutcome::NotTried;
    std::unique_ptr<QLockFile> m_lock;
    std::unique_ptr<TReceiver> m_receiver;
};
