#pragma once
#include <QByteArray>
#include <QElapsedTimer>
#include <QFile>
#include <QNetworkProxy>
#include <QObject>
#include <QPointer>
#include <QString>

class QNetworkAccessManager;
class QNetworkReply;
class QTimer;

// What an update information file says: one section named after the product with the address of
// the new release, its version and its release date.
struct TUpdateInfo {
    QString Url;
    QString Version = QStringLiteral("0.0.0.0");
    QString Date = QStringLiteral("01.01.2003");
};

// Reads the section `appName` of an information file's text; missing keys keep their defaults.
TUpdateInfo ParseUpdateInfo(const QString& text, const QString& appName);

// Bytes per second as the download window shows them: (position + 1) div (whole seconds + 1).
qint64 TransferSpeed(qint64 position, qint64 elapsedMs);

// Every release is signed by its maker with Ed25519. Two detached signatures (64 raw bytes each,
// fetched from the same address with ".sig" appended) are checked against the public key shipped in
// the program folder: one over the information file as it was served, one over UpdateFileMessage of
// the release file. The second names the version, so an older release cannot be passed off under a
// newer version number.
namespace UpdateSignature {
// AppDir/Data/update-key.pem.
QString PublicKeyPath();
// "Lorvin update <version>\n<SHA-512 of the file in lower-case hex>\n"; empty (and false in `ok`)
// when the file cannot be read.
QByteArray FileMessage(const QString& path, const QString& version, bool* ok = nullptr);
// True when `signature` is a valid Ed25519 signature of `message` under the PEM public key.
bool Verify(const QByteArray& publicKeyPem, const QByteArray& message, const QByteArray& signature,
            QString* error = nullptr);
// Verify with the key file at `keyPath`; a missing or unreadable key fails.
bool VerifyWithKeyFile(const QString& keyPath, const QByteArray& message, const QByteArray& signature,
                       QString* error = nullptr);
} // namespace UpdateSignature

// The update client: fetches and checks the information file, compares versions and downloads the
// release (over HTTP through the configured proxy, or copied from a local file when the information
// came from a local file). Everything runs in the calling thread's event loop without blocking it,
// so the window stays responsive and an abort takes effect at once. Results come as signals.
class TqfWebUpdate : public QObject {
    Q_OBJECT
public:
    // Size of one block of a local copy.
    static constexpr qint64 CopyBlockSize = 4048;
    // Upper bounds for what the server sends besides the release itself.
    static constexpr qint64 MaxInfoSize = 64 * 1024;
    static constexpr qint64 MaxSignatureSize = 1024;

    explicit TqfWebUpdate(QObject* parent = nullptr);
    ~TqfWebUpdate() override;

    QString AppName = QStringLiteral("Lorvin");
    QString CurrentVersion; // empty: read from the program file at the check
    QString UpdateIniPath;  // URL (http, https) or local path of the information file
    QString PublicKeyFile;  // empty: UpdateSignature::PublicKeyPath()

    // Set by the information check.
    QString UpdateUrl() const { return m_info.Url; }
    QString UpdateVersion() const { return m_info.Version; }
    QString UpdateDate() const { return m_info.Date; }

    // The last downloaded (and verified) file, empty when none, and its signature.
    QString DownloadedFile() const { return m_downloadedFile; }
    QByteArray DownloadedSignature() const { return m_downloadedSignature; }
    qint64 DownloadPos() const { return m_pos; }
    qint64 DownloadSize() const { return m_size; }
    qint64 LastSpeed() const { return m_speed; }
    bool Running() const { return m_running; }
    // Whether a request waits for the server or a download runs.
    bool Busy() const;

    void SetProxy(const QNetworkProxy& proxy);
    QNetworkProxy Proxy() const;

    // Starts the information check; ends with OnUpdateNeeded, OnExceptionMessage or OnFailure.
    void CheckForUpdate();
    // Starts downloading UpdateUrl into `target`; ends with OnUpdateDownloaded (after OnFailure,
    // OnExceptionMessage or OnAbortDownload when it failed).
    void DownloadUpdate(const QString& target);
    // Stops a running transfer (HTTP or local copy) or a waiting information request; either ends with
    // OnAbortDownload.
    void AbortDownload();

    // Checks the file at `path` against the signature for the available version (the check done
    // after a download, repeated before the file is used).
    bool VerifyFile(const QString& path, const QByteArray& signature, QString* error = nullptr) const;

    // For windows: reading the program's own version record.
    void ReadCurrentVersion();

signals:
    void OnAbortDownload();
    // A failed HTTP request: the response code (0 when there was no response) and its reason.
    void OnExceptionMessage(int errorCode, const QString& errorReason);
    // A failure of our own (a file that cannot be opened, a bad signature, a refused address); the
    // text is the one to show.
    void OnFailure(const QString& text);
    // dLength is 0 while the length is unknown.
    void OnDownloadingData(qint64 dPosition, qint64 dLength, qint64 dSpeed);
    void OnUpdateNeeded(bool needed);
    void OnUpdateDownloaded(const QString& updateSetup, bool failed);

private:
    enum class TStage { Idle, Info, InfoSignature, File, FileSignature };
    void get(const QString& url, TStage stage);
    void onReadyRead();
    void onFinished();
    void infoArrived(const QByteArray& text);
    void verifyInfo(const QByteArray& signature);
    void fileArrived();
    void finishDownload(bool failed);
    void copyBlock();
    void failDownload(const QString& text);
    QString keyPath() const;

    QNetworkAccessManager* m_net = nullptr;
    QPointer<QNetworkReply> m_reply;
    TStage m_stage = TStage::Idle;
    QByteArray m_buffer;
    QByteArray m_infoText;
    bool m_infoFromNetwork = false;
    TUpdateInfo m_info;

    QString m_target;
    QFile m_out;
    QFile m_in; // a local copy's source
    QTimer* m_copyTimer = nullptr;
    QElapsedTimer m_ticks;
    QString m_downloadedFile;
    QByteArray m_downloadedSignature;
    qint64 m_pos = 0;
    qint64 m_size = 0;
    qint64 m_speed = 0;
    bool m_running = false;
    bool m_aborted = false;
};
