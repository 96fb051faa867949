/*
 * Looks for a program update, downloads it and accepts it only with a valid Ed25519 signature.
 * CheckForUpdate reads the INI information and its .sig from disk or network, and verifyInfo
 * checks, parses and announces it; DownloadUpdate then fetches the file named there, and its
 * signature is checked against the written copy. Network steps run one at a time: get starts a
 * request, and onFinished picks the next step by m_stage. A local update file is copied by a timer
 * instead. A download that fails its checks is removed again.
 */
#include "tools/update/qfWebUpdate.h"

#include "qfUnits/qfFormat.h"

#include "qfUnits/AppGlobals.h"
#include "qfUnits/IniStreams.h"
#include "qfUnits/Messages.h"
#include "qfUnits/qfFormFunctions.h"
#include "qfUnits/qfVersionInfo.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrl>

#include <openssl/evp.h>
#include <openssl/pem.h>

#include <memory>

namespace {

const char* const kSection = "UpdateDlg";

bool isWebAddress(const QString& s) {
    const QUrl url(s, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https")) &&
           !url.host().isEmpty();
}

bool isLocalFile(const QString& s) {
    return !s.isEmpty() && !isWebAddress(s) && QFileInfo(s).isFile();
}

QString missingSignatureText(const QString& where) {
    return qfFormat(
        LangMessage(kSection, QStringLiteral("inf_nosignature"),
                    QStringLiteral("Die Signatur \"%s\" fehlt; ohne sie wird nichts übernommen.")),
        TFormatArgs{where});
}

QString badSignatureText() {
    return LangMessage(
        kSection, QStringLiteral("inf_badsignature"),
        QStringLiteral("Die heruntergeladene Datei ist nicht vom Hersteller signiert und wurde gelöscht."));
}

} // namespace

// Reads the section named appName; a missing key leaves its field at the TUpdateInfo default.
TUpdateInfo ParseUpdateInfo(const QString& text, const QString& appName) {
    TIniStream ini;
    ini.Lines.setText(text);
    TUpdateInfo info;
    info.Url = ini.ReadString(appName, QStringLiteral("Update"), info.Url).trimmed();
    info.Version = ini.ReadString(appName, QStringLiteral("Version"), info.Version).trimmed();
    info.Date = ini.ReadString(appName, QStringLiteral("Date"), info.Date);
    return info;
}

// Bytes per second in whole numbers; the 1 added to the seconds avoids a division by zero during
// the first second. Position 2999 after 2500 ms gives 3000 / 3 = 1000.
qint64 TransferSpeed(qint64 position, qint64 elapsedMs) {
    return (position + 1) / (elapsedMs / 1000 + 1);
}

// ---- Signatures ----------------------------------------------------------------------------------

QString UpdateSignature::PublicKeyPath() {
    return AppDir + QStringLiteral("/Data/update-key.pem");
}

// Builds the exact bytes a file signature covers: a fixed prefix with the version, then the file's
// SHA-512 as lower-case hex, each closed by a line feed. As the version is part of it, a signature
// made for one version does not fit the same file offered as another. Changing a single byte of
// this layout invalidates existing signatures.
QByteArray UpdateSignature::FileMessage(const QString& path, const QString& version, bool* ok) {
    if (ok)
        *ok = false;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QCryptographicHash hash(QCryptographicHash::Sha512);
    // Hashing from the device reads the file piece by piece, so a large download need not fit into
    // memory.
    if (!hash.addData(&f))
        return {};
    if (ok)
        *ok = true;
    return "Lorvin update " + version.toUtf8() + '\n' + hash.result().toHex() + '\n';
}

bool UpdateSignature::Verify(const QByteArray& publicKeyPem, const QByteArray& message,
                             const QByteArray& signature, QString* error) {
    auto fail = [error](const char* what) {
        if (error)
            *error = QString::fromLatin1(what);
        return false;
    };
    // An Ed25519 signature has exactly 64 bytes, so an empty, cut or hex-encoded one ends here.
    if (signature.size() != 64)
        return fail("signature has the wrong size");
    // The BIO reads straight from publicKeyPem without copying it, so the array must outlive it.
    // The unique_ptrs free the OpenSSL objects on every return path.
    std::unique_ptr<BIO, decltype(&BIO_free)> bio(
        BIO_new_mem_buf(publicKeyPem.constData(), int(publicKeyPem.size())), &BIO_free);
    if (!bio)
        return fail("out of memory");
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(
        PEM_read_bio_PUBKEY(bio.get(), nullptr, nullptr, nullptr), &EVP_PKEY_free);
    // The PEM reader accepts other key types as well, such as RSA, so the type is checked
    // separately.
    if (!key || EVP_PKEY_id(key.get()) != EVP_PKEY_ED25519)
        return fail("no Ed25519 public key");
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    // Ed25519 does its own hashing, so no digest is named here and the message has to be passed in
    // one call.
    if (!ctx || EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) != 1)
        return fail("verifier could not be set up");
    const int rc = EVP_DigestVerify(
        ctx.get(), reinterpret_cast<const unsigned char*>(signature.constData()), size_t(signature.size()),
        reinterpret_cast<const unsigned char*>(message.constData()), size_t(message.size()));
    // Zero means a mismatch and a negative value an error; comparing with 1 turns both into a
    // refusal.
    if (rc != 1)
        return fail("signature does not match");
    return true;
}

bool UpdateSignature::VerifyWithKeyFile(const QString& keyPath, const QByteArray& message,
                                        const QByteArray& signature, QString* error) {
    QFile f(keyPath);
    if (!f.open(QIODevice::ReadOnly)) {
        if (error)
            *error = QStringLiteral("public key missing");
        return false;
    }
    // At most 16384 bytes are read, which bounds the memory a wrong file can take; an Ed25519 key
    // in PEM form is far smaller.
    return Verify(f.read(16 * 1024), message, signature, error);
}

// ---- Client --------------------------------------------------------------------------------------

TqfWebUpdate::TqfWebUpdate(QObject* parent) : QObject(parent), m_net(new QNetworkAccessManager(this)) {
    // This policy refuses redirects that lead from https to http.
    m_net->setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
    m_copyTimer = new QTimer(this);
    // An interval of 0 fires once per pass of the event loop, so a local copy goes on block by
    // block while the window keeps reacting.
    m_copyTimer->setInterval(0);
    connect(m_copyTimer, &QTimer::timeout, this, &TqfWebUpdate::copyBlock);
}

TqfWebUpdate::~TqfWebUpdate() {
    if (m_reply) {
        // abort() emits finished, so the connection is cut first; otherwise onFinished would run
        // on an object being destroyed.
        m_reply->disconnect(this);
        m_reply->abort();
    }
}

bool TqfWebUpdate::Busy() const {
    // A local copy has no reply, and an information request does not set m_running, so both are
    // tested.
    return m_running || m_reply;
}

void TqfWebUpdate::SetProxy(const QNetworkProxy& proxy) {
    m_net->setProxy(proxy);
}

QNetworkProxy TqfWebUpdate::Proxy() const {
    return m_net->proxy();
}

void TqfWebUpdate::ReadCurrentVersion() {
    CurrentVersion = FileVersionString(QCoreApplication::applicationFilePath());
    if (CurrentVersion.isEmpty())
        CurrentVersion = QStringLiteral("0.0.0.0");
}

QString TqfWebUpdate::keyPath() const {
    return PublicKeyFile.isEmpty() ? UpdateSignature::PublicKeyPath() : PublicKeyFile;
}

// Starts the request of one stage. Callers make sure that none is pending, as m_reply, m_stage and
// m_buffer describe a single request.
void TqfWebUpdate::get(const QString& url, TStage stage) {
    m_stage = stage;
    m_buffer.clear();
    QNetworkRequest request{QUrl(url)};
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setMaximumRedirectsAllowed(5);
    // After 60 seconds without any data the request ends with an error, which onFinished reports.
    request.setTransferTimeout(60000);
    m_reply = m_net->get(request);
    connect(m_reply, &QNetworkReply::readyRead, this, &TqfWebUpdate::onReadyRead);
    connect(m_reply, &QNetworkReply::finished, this, &TqfWebUpdate::onFinished);
    if (stage == TStage::File)
        connect(m_reply, &QNetworkReply::downloadProgress, this, [this](qint64 received, qint64 total) {
            m_pos = received;
            // The total is -1 when the size is not known; listeners get 0 then.
            m_size = total > 0 ? total : 0;
            m_speed = TransferSpeed(m_pos, m_ticks.elapsed());
            emit OnDownloadingData(m_pos, m_size, m_speed);
        });
}

void TqfWebUpdate::onReadyRead() {
    if (!m_reply)
        return;
    // File data goes straight to disk; the small answers are collected in m_buffer until
    // onFinished.
    if (m_stage == TStage::File) {
        const QByteArray chunk = m_reply->readAll();
        if (m_out.write(chunk) != chunk.size()) {
            // Disconnecting first keeps the finished signal of abort() from handling the same
            // download a second time.
            m_reply->disconnect(this);
            m_reply->abort();
            m_reply->deleteLater();
            failDownload(LangMessage(kSection, QStringLiteral("inf_writeerror"),
                                     QStringLiteral("Die Datei konnte nicht geschrieben werden: ")) +
                         m_target);
        }
        return;
    }
    const qint64 limit = m_stage == TStage::Info ? MaxInfoSize : MaxSignatureSize;
    m_buffer += m_reply->readAll();
    if (m_buffer.size() > limit) {
        // Far more than any such file: not what we asked for.
        m_reply->disconnect(this);
        m_reply->abort();
        m_reply->deleteLater();
        const TStage stage = m_stage;
        m_stage = TStage::Idle;
        const QString text = LangMessage(kSection, QStringLiteral("inf_toolarge"),
                                         QStringLiteral("Der Server hat eine ungültige Antwort gesendet."));
        // A file signature belongs to a running download, so the target has to be removed and the
        // end announced; an information request only reports.
        if (stage == TStage::FileSignature)
            failDownload(text);
        else
            emit OnFailure(text);
    }
}

void TqfWebUpdate::onFinished() {
    QNetworkReply* reply = m_reply;
    if (!reply)
        return;
    reply->deleteLater();
    // Cleared before the stage is handled, because infoArrived and fileArrived start the next
    // request and store it in m_reply. The reply object itself lives on until control returns to
    // the event loop.
    m_reply = nullptr;
    const TStage stage = m_stage;
    m_stage = TStage::Idle;
    if (stage == TStage::File && m_aborted)
        return; // AbortDownload has reported it
    if (reply->error() != QNetworkReply::NoError) {
        const int code = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        QString reason = reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString();
        // Without an HTTP status the failure lies below HTTP, such as an unknown host, and
        // errorString describes it.
        if (code <= 0)
            reason = reply->errorString();
        if (code > 0 && (stage == TStage::InfoSignature || stage == TStage::FileSignature)) {
            // The file came, its signature did not: say which one is missing, not only the status.
            const QString text = missingSignatureText(reply->url().toString(QUrl::RemoveUserInfo)) +
                                 QStringLiteral("\r\n(Error ") + QString::number(code) +
                                 QStringLiteral(": ") + reason + QLatin1Char(')');
            if (stage == TStage::FileSignature)
                failDownload(text);
            else
                emit OnFailure(text);
            return;
        }
        // Same clean-up as failDownload, but code and reason go out through OnExceptionMessage
        // instead of OnFailure.
        if (stage == TStage::File || stage == TStage::FileSignature) {
            m_aborted = true;
            m_running = false;
            m_out.close();
            QFile::remove(m_target);
            emit OnExceptionMessage(code, reason);
            finishDownload(true);
        } else {
            emit OnExceptionMessage(code, reason);
        }
        return;
    }
    // Takes what onReadyRead has not read yet. In the file stage m_buffer is empty up to here, so
    // the write below adds just this remainder.
    m_buffer += reply->readAll();
    switch (stage) {
    case TStage::Info:
        infoArrived(m_buffer);
        break;
    case TStage::InfoSignature:
        verifyInfo(m_buffer);
        break;
    case TStage::File:
        if (m_out.write(m_buffer) != m_buffer.size()) {
            failDownload(LangMessage(kSection, QStringLiteral("inf_writeerror"),
                                     QStringLiteral("Die Datei konnte nicht geschrieben werden: ")) +
                         m_target);
            return;
        }
        fileArrived();
        break;
    case TStage::FileSignature: {
        QString why;
        if (!VerifyFile(m_target, m_buffer, &why)) {
            failDownload(badSignatureText());
            return;
        }
        // Stored before finishDownload emits its signal, so it is in place when the handlers run.
        m_downloadedSignature = m_buffer;
        finishDownload(false);
        break;
    }
    case TStage::Idle:
        break;
    }
}

void TqfWebUpdate::CheckForUpdate() {
    if (m_reply || m_running)
        return;
    m_ticks.start();
    // Drops the result of an earlier check, so a failing check does not leave an old address for
    // DownloadUpdate.
    m_info = TUpdateInfo();
    if (isLocalFile(UpdateIniPath)) {
        QFile f(UpdateIniPath);
        QFile sig(UpdateIniPath + QStringLiteral(".sig"));
        if (!f.open(QIODevice::ReadOnly) || f.size() > MaxInfoSize) {
            emit OnFailure(QStringLiteral("Fehler beim Öffnen von") + UpdateIniPath);
            return;
        }
        if (!sig.open(QIODevice::ReadOnly)) {
            emit OnFailure(missingSignatureText(sig.fileName()));
            return;
        }
        // Must be set before verifyInfo, which accepts a local path as the update's address only
        // for information read from disk.
        m_infoFromNetwork = false;
        m_infoText = f.readAll();
        // Reading one byte more than the limit keeps an overlong file from being cut to exactly
        // the limit.
        verifyInfo(sig.read(MaxSignatureSize + 1));
        return;
    }
    if (!isWebAddress(UpdateIniPath)) {
        emit OnExceptionMessage(0, QString());
        return;
    }
    m_infoFromNetwork = true;
    get(UpdateIniPath, TStage::Info);
}

void TqfWebUpdate::infoArrived(const QByteArray& text) {
    // The parameter refers to m_buffer, which get() clears, so the text has to be stored before
    // the next request starts.
    m_infoText = text;
    get(UpdateIniPath + QStringLiteral(".sig"), TStage::InfoSignature);
}

void TqfWebUpdate::verifyInfo(const QByteArray& signature) {
    QString why;
    // The signature covers the raw bytes, so it is checked before they are decoded or parsed.
    if (!UpdateSignature::VerifyWithKeyFile(keyPath(), m_infoText, signature, &why)) {
        emit OnFailure(LangMessage(
            kSection, QStringLiteral("inf_badinfo"),
            QStringLiteral("Die Update-Informationen tragen keine gültige Signatur des Herstellers.")));
        return;
    }
    // The information file is INI text in the program's own encoding.
    TIniStream decoder;
    QString text;
    {
        QByteArray copy = m_infoText;
        QBuffer buffer(&copy);
        buffer.open(QIODevice::ReadOnly);
        decoder.LoadFromStream(buffer);
        text = decoder.Lines.text();
    }
    TUpdateInfo info = ParseUpdateInfo(text, AppName);
    // What comes over the network may point only at the network: a local path there would make the
    // program copy and then install a file of the server's choosing from this machine.
    if (m_infoFromNetwork && !info.Url.isEmpty() && !isWebAddress(info.Url)) {
        emit OnFailure(LangMessage(
            kSection, QStringLiteral("inf_localpath"),
            QStringLiteral(
                "Die Update-Informationen nennen keine Internetadresse und werden nicht verwendet.")));
        return;
    }
    // Reached only with a valid signature and an accepted address. An empty address counts as no
    // update, whatever the version says.
    m_info = info;
    if (CurrentVersion.isEmpty())
        ReadCurrentVersion();
    emit OnUpdateNeeded(!m_info.Url.isEmpty() && IsVersionLower(CurrentVersion, m_info.Version));
}

// Works on the m_info of a successful check. An unusable address or a file that cannot be opened
// clears m_running again and emits just OnFailure; failures once the transfer has begun also emit
// OnUpdateDownloaded.
void TqfWebUpdate::DownloadUpdate(const QString& target) {
    if (m_running || m_reply)
        return;
    m_aborted = false;
    m_running = true;
    m_ticks.start();
    m_pos = m_size = m_speed = 0;
    m_target = target;
    m_downloadedFile.clear();
    m_downloadedSignature.clear();

    const QString source = m_info.Url;
    if (!m_infoFromNetwork && isLocalFile(source)) {
        m_in.setFileName(source);
        m_out.setFileName(target);
        // The source is opened first, so a missing one leaves an existing target untouched;
        // opening the target empties it.
        if (!m_in.open(QIODevice::ReadOnly)) {
            m_running = false;
            emit OnFailure(QStringLiteral("Fehler beim Öffnen von") + source);
            return;
        }
        if (!m_out.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            m_in.close();
            m_running = false;
            emit OnFailure(QStringLiteral("Fehler beim Öffnen von") + target);
            return;
        }
        m_size = m_in.size();
        m_copyTimer->start();
        return;
    }
    if (!isWebAddress(source)) {
        m_running = false;
        emit OnFailure(QStringLiteral("Fehler beim Öffnen von") + source);
        return;
    }
    m_out.setFileName(target);
    if (!m_out.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        m_running = false;
        emit OnFailure(QStringLiteral("Fehler beim Öffnen von") + target);
        return;
    }
    get(source, TStage::File);
}

void TqfWebUpdate::copyBlock() {
    if (!m_running) {
        m_copyTimer->stop();
        return;
    }
    const QByteArray block = m_in.read(CopyBlockSize);
    if (block.size() > 0 && m_out.write(block) != block.size()) {
        m_copyTimer->stop();
        m_in.close();
        failDownload(QStringLiteral("Die Datei konnte nicht geschrieben werden: ") + m_target);
        return;
    }
    if (block.size() > 0) {
        m_pos += block.size();
        m_speed = TransferSpeed(m_pos, m_ticks.elapsed());
        emit OnDownloadingData(m_pos, m_size, m_speed);
    }
    // A short block marks the end; a file of exactly two blocks needs a third, empty read to get
    // here. Whether the copy is complete is decided by the signature check in fileArrived.
    if (block.size() < CopyBlockSize) {
        m_copyTimer->stop();
        m_in.close();
        fileArrived();
    }
}

void TqfWebUpdate::fileArrived() {
    // Closing writes out buffered data, so VerifyFile hashes the complete file.
    m_out.close();
    if (!m_infoFromNetwork && isLocalFile(m_info.Url)) {
        QFile sig(m_info.Url + QStringLiteral(".sig"));
        const QByteArray signature =
            sig.open(QIODevice::ReadOnly) ? sig.read(MaxSignatureSize + 1) : QByteArray();
        if (!VerifyFile(m_target, signature)) {
            failDownload(badSignatureText());
            return;
        }
        m_downloadedSignature = signature;
        finishDownload(false);
        return;
    }
    get(m_info.Url + QStringLiteral(".sig"), TStage::FileSignature);
}

// Hashes the file as it lies on disk, together with the version from the checked information, so a
// correctly signed file of another version is refused.
bool TqfWebUpdate::VerifyFile(const QString& path, const QByteArray& signature, QString* error) const {
    bool ok = false;
    const QByteArray message = UpdateSignature::FileMessage(path, m_info.Version, &ok);
    if (!ok) {
        if (error)
            *error = QStringLiteral("file cannot be read");
        return false;
    }
    return UpdateSignature::VerifyWithKeyFile(keyPath(), message, signature, error);
}

void TqfWebUpdate::failDownload(const QString& text) {
    m_aborted = true;
    m_running = false;
    // The file is closed before it is removed, since Windows does not delete a file that is still
    // open this way.
    m_out.close();
    QFile::remove(m_target);
    emit OnFailure(text);
    finishDownload(true);
}

// Common end of a download, good or bad. m_downloadedFile is set only for a success whose target
// still exists; otherwise it is empty and the signal's second argument is true.
void TqfWebUpdate::finishDownload(bool failed) {
    m_running = false;
    m_downloadedFile = QFileInfo(m_target).isFile() && !failed ? m_target : QString();
    emit OnUpdateDownloaded(m_target, failed || m_aborted || m_downloadedFile.isEmpty());
}

// Ends a download, a local copy or a waiting information request; when idle it emits nothing. The
// two flags exclude each other, so OnAbortDownload is emitted at most once.
void TqfWebUpdate::AbortDownload() {
    m_aborted = true;
    const bool wasRunning = m_running;
    // A waiting information request ends too, and the window hears of it.
    const bool wasAsking = !m_running && m_reply;
    m_copyTimer->stop();
    if (m_in.isOpen())
        m_in.close();
    if (m_reply) {
        m_reply->disconnect(this);
        m_reply->abort();
        m_reply->deleteLater();
        m_reply = nullptr;
        m_stage = TStage::Idle;
    }
    if (wasAsking)
        emit OnAbortDownload();
    if (!wasRunning)
        return;
    m_running = false;
    m_out.close();
    QFile::remove(m_target);
    m_downloadedFile.clear();
    emit OnAbortDownload();
}
