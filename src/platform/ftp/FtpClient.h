#pragma once
#include "platform/ftp/FtpListing.h"

#include <QDateTime>
#include <QList>
#include <QMetaType>
#include <QObject>
#include <QPair>
#include <QString>
#include <QStringList>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

// Where and how to log in.
struct TFtpSettings {
    enum class TProxy { None, HostUser };
    QString host;
    int port = 21;
    QString user;
    QString password;
    bool passive = true; // EPSV, then PASV; false: active (PORT)
    // Host-user proxy: the connection goes to the proxy, which is told the real server in the user
    // name ("user@host" or "user@host:port").
    TProxy proxyType = TProxy::None;
    QString proxyHost;
    int proxyPort = 21;
    // The SHA-256 fingerprint ("AB:CD:...") of a certificate the user trusted for this server although
    // the system cannot vouch for it. Only that certificate is accepted besides the ones the system
    // trusts, and the connection must then be encrypted.
    QString trustedCertificate;

    // Where the connection goes: "host:port" of the server, or of the proxy when one is used.
    QString Endpoint() const;
};

// A server certificate the system does not trust (self-signed, unknown issuer, other host name).
struct TFtpCertificate {
    QString site; // TFtpSettings::Endpoint()
    QString subject, issuer;
    QDateTime validFrom, validUntil;
    QString sha256;  // fingerprint of the whole certificate, "AB:CD:..."
    QString problem; // why it failed the check
    QString trusted; // the fingerprint trusted for this site before, when there was one
};
Q_DECLARE_METATYPE(TFtpCertificate)

// The client's timing. The defaults are the panel's; tests inject short ones.
struct TFtpTimings {
    int noopIntervalMs = 30000;  // keep-alive NOOP after this much idle time (0: none)
    int retries = 3;             // further attempts when the server cannot be reached
    int retryIntervalMs = 15000; // pause before each of them
    int cacheExpireDays = 7;     // how long a listing is reused
    int connectTimeoutMs = 30000;
    int stallSeconds = 60; // a transfer that moves no byte for this long is given up
};

// An FTP client on one libcurl easy handle, driven by a worker thread that takes its jobs from a
// queue. Every call returns at once; results come back as signals in the thread that owns the
// object. The current remote folder is kept here, relative to the folder the login lands in.
// Explicit TLS is used when the server offers it. A certificate the system does not trust stops the
// log-in with a question (UntrustedCertificate, answered by AnswerCertificate); the connection is
// never continued without encryption instead.
class FtpClient : public QObject {
    Q_OBJECT
public:
    explicit FtpClient(QObject* parent = nullptr);
    ~FtpClient() override;

    void SetTimings(const TFtpTimings& timings);
    // Where downloads are written while they run (a private folder; the default is GetTempDir()).
    void SetPartialFolder(const QString& folder);

    // Logs in and lists the start folder (LoggedIn, DirectoryChanged, Listing).
    void Connect(const TFtpSettings& settings);
    // Drops waiting jobs, stops a transfer and closes the connection (Quit).
    void Disconnect();
    // Changes into a folder of the current listing, to the parent folder, or to a path of folder
    // names below the start folder; then lists it (from the cache when it is fresh).
    void ChangeDir(const QString& name);
    void ChangeDirUp();
    void ChangeDirTo(const QStringList& path);
    void Refresh(bool useCache);
    // Downloads a file of the current folder to `localPath` (FileReceived); an existing local file is
    // replaced only once the transfer is complete.
    void Download(const QString& remoteName, const QString& localPath);
    // Several (remote name, local path) pairs of the current folder, one after the other.
    void DownloadList(const QList<QPair<QString, QString>>& files);
    // Uploads a local file into the current folder (FileStored). A file of that name on the server
    // makes the client ask first (NeedOverwrite, answered by AnswerOverwrite).
    void Upload(const QString& localPath, const QString& remoteName);
    void Delete(const QString& remoteName);
    // Stops the running transfer (TransferStopped).
    void Abort();
    void AnswerOverwrite(bool overwrite);
    // Trusting connects again accepting exactly that certificate; refusing ends the log-in.
    void AnswerCertificate(bool trust);

    bool IsConnected() const { return m_connected; }
    // True while a log-in runs (its attempts and the pauses between them); Abort ends it.
    bool IsConnecting() const { return m_connecting; }
    bool IsBusy() const { return m_busy; }
    bool IsTransferring() const { return m_transferring; }
    bool IsEncrypted() const { return m_encrypted; }
    // The current folder as "/a/b" (relative to the start folder), as last reported.
    QString CurrentDir() const;
    QStringList CurrentPath() const;

signals:
    void LogLine(const QString& line); // protocol and status lines, passwords masked
    void LoggedIn(bool encrypted);
    void DirectoryChanged(const QString& dir); // after the current folder changed
    void Listing(const QStringList& path, const QList<TFtpEntry>& entries);
    void Busy();
    void Ready();
    void Error(const QString& message);
    void TransferSize(qint64 total);
    void TransferProgress(qint64 done);
    void FileReceived(const QString& remoteName, const QString& localPath);
    void FileStored(const QString& remoteName);
    void TransferStopped();
    void Changed(); // a file was deleted or a transfer aborted: the listing may be stale
    void NeedOverwrite(const QString& remoteName);
    void UntrustedCertificate(const TFtpCertificate& certificate);
    // A log-in ended without a connection (refused, unreachable, cancelled): the reason.
    void ConnectFailed(const QString& message);
    void Quit();

private:
    struct TWorker;
    struct TQueued {
        std::function<void(TWorker&)> run;
        bool transfer = false;
    };
    void enqueue(std::function<void(TWorker&)> job, bool transfer = false);
    void run();
    TFtpTimings timings() const;
    QString partialFolder() const;

    std::unique_ptr<TWorker> m_worker;
    std::thread m_thread;
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<TQueued> m_queue;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_generation{0}; // bumped by Disconnect: the running job gives up
    TFtpTimings m_timings;
    QStringList m_path; // as last reported, read by the owner's thread

    // The overwrite question's answer: -1 waiting, 0 cancel, 1 overwrite; the certificate
    // question's likewise (1 trust).
    int m_answer = -1;
    int m_certAnswer = -1;

    std::atomic<bool> m_connected{false};
    std::atomic<bool> m_connecting{false};
    std::atomic<bool> m_busy{false};
    std::atomic<bool> m_transferring{false};
    std::atomic<bool> m_encrypted{false};
    std::atomic<bool> m_abort{false};
    QString m_partialFolder;

    friend struct TWorker;
};
