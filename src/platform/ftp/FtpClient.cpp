/*
 * Runs FTP requests on one background thread. Public calls push closures onto a queue guarded by
 * m_mutex; run() takes them in order and hands them to the TWorker, which owns the libcurl handles
 * and the session state, and results go back as signals emitted from that thread. A question to
 * the user parks the worker on m_wake until an Answer call, Abort, Disconnect or the destructor
 * releases it. Running requests are cancelled through m_abort, m_stop and a generation counter,
 * which the progress callback looks at. Worker methods that emit signals do so without holding
 * m_mutex, because a slot may call straight back into the client.
 */
#include "platform/ftp/FtpClient.h"
#include "platform/ftp/CurlLibrary.h"

#include "qfUnits/Messages.h"
#include "qfUnits/qfFormat.h"
#include "qfUnits/qfSomeFunctions.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QSaveFile>
#include <QTemporaryFile>
#include <QUrl>

#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdio>

using Clock = std::chrono::steady_clock;

namespace {

// The longest wait for activity on a request before libcurl is asked again.
constexpr int kPollMs = 10;

QString text(const char* key, const char* german) {
    return LangMessage(QStringLiteral("FtpClient"), QString::fromLatin1(key), QString::fromUtf8(german));
}

// Failures where the server was not reached (or went away) and another attempt may help.
bool unreachable(CURLcode code) {
    // This list steers three decisions: connectAttempts() retries these codes, failed() ends the
    // session on them, and list() does not take them as a sign that MLSD is unknown. A transfer
    // that stalls also ends as CURLE_OPERATION_TIMEDOUT and so counts as a lost server.
    switch (code) {
    case CURLE_COULDNT_CONNECT:
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_OPERATION_TIMEDOUT:
    case CURLE_GOT_NOTHING:
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
    case CURLE_FTP_ACCEPT_TIMEOUT:
        return true;
    default:
        return false;
    }
}

// The bytes of a name as the server sent it in a listing (a name that is not UTF-8 keeps its own
// bytes); names never listed are sent as UTF-8.
using TWireNames = QHash<QString, QByteArray>;
QByteArray wire(const TWireNames& names, const QString& name) {
    const auto it = names.constFind(name);
    return it != names.constEnd() ? *it : name.toUtf8();
}

// Each step is encoded on its own, so a character such as '#' or '?' in a name stays part of the
// name. {"pub", "a b"} gives "pub/a%20b/" and an empty path gives an empty string. The closing
// slash makes libcurl treat the URL as a folder.
QByteArray encodedPath(const TWireNames& names, const QStringList& path) {
    QByteArray out;
    for (const QString& step : path)
        out += wire(names, step).toPercentEncoding() + '/';
    return out;
}

// The line as it may be logged: the argument of PASS (and ACCT) never is.
QString maskedCommand(const QString& line) {
    // The character after the command must be a space or the end of the line: "pass abc" becomes
    // "PASS ****", while a longer word that merely starts with PASS is logged unchanged.
    for (const char* secret : {"PASS", "ACCT"}) {
        const QLatin1String cmd(secret);
        if (line.startsWith(cmd, Qt::CaseInsensitive) &&
            (line.size() == cmd.size() || line.at(cmd.size()) == u' '))
            return QString(cmd) + QStringLiteral(" ****");
    }
    return line;
}

// Upper-case hex with colons, so the bytes 0a ff read "0A:FF". verifyPeer() compares this text
// exactly with the trusted certificate in the settings, so changing the format would make stored
// fingerprints stop matching.
QString fingerprint(const QByteArray& der) {
    return QString::fromLatin1(
        QCryptographicHash::hash(der, QCryptographicHash::Sha256).toHex(':').toUpper());
}

QString nameText(const X509_NAME* name) {
    BIO* bio = BIO_new(BIO_s_mem());
    if (!bio)
        return {};
    // One line, most specific part first; names in UTF-8 stay readable.
    X509_NAME_print_ex(bio, name, 0, XN_FLAG_RFC2253 & ~ASN1_STRFLGS_ESC_MSB);
    char* data = nullptr;
    // The memory BIO's data has no terminating zero, so its length is passed on. The data belongs
    // to the BIO, which is why the string is built before BIO_free.
    const long len = BIO_get_mem_data(bio, &data);
    const QString out = QString::fromUtf8(data, qsizetype(len));
    BIO_free(bio);
    return out;
}

// Gives an invalid QDateTime for a null or unreadable time. std::tm counts years from 1900 and
// months from 0, so tm_year 125 with tm_mon 0 is January 2025.
QDateTime timeOf(const ASN1_TIME* t) {
    std::tm tm{};
    if (!t || ASN1_TIME_to_tm(t, &tm) != 1)
        return {};
    return QDateTime(QDate(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday),
                     QTime(tm.tm_hour, tm.tm_min, tm.tm_sec), Qt::UTC);
}

// What the question shows of a certificate (DER).
TFtpCertificate describe(const QByteArray& der) {
    TFtpCertificate c;
    c.sha256 = fingerprint(der);
    // d2i_X509 moves the pointer it is given past the bytes it read, so it gets a copy. Bytes that
    // do not parse as a certificate still yield a result, holding nothing but the fingerprint.
    const auto* p = reinterpret_cast<const unsigned char*>(der.constData());
    X509* x = d2i_X509(nullptr, &p, long(der.size()));
    if (!x)
        return c;
    c.subject = nameText(X509_get_subject_name(x));
    c.issuer = nameText(X509_get_issuer_name(x));
    c.validFrom = timeOf(X509_get0_notBefore(x));
    c.validUntil = timeOf(X509_get0_notAfter(x));
    X509_free(x);
    return c;
}

// The slot of an OpenSSL context that leads its verify callback back to the worker.
int workerSlot() {
    // The index is valid for every SSL_CTX of the process, so it is requested once and shared. It
    // is negative when OpenSSL could not provide one; sslContext() then refuses the connection.
    static const int slot = SSL_CTX_get_ex_new_index(0, nullptr, nullptr, nullptr, nullptr);
    return slot;
}

// The process's file creation mask, read without changing it.
mode_t currentUmask() {
    // The line reads like "Umask: 0022"; what follows the six characters of the label is parsed as
    // octal, so 0022 gives 18 decimal.
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly)) {
        for (const QByteArray& line : status.readAll().split('\n'))
            if (line.startsWith("Umask:")) {
                bool ok = false;
                const uint mask = line.mid(6).trimmed().toUInt(&ok, 8);
                if (ok)
                    return mode_t(mask);
            }
    }
    // The system call returns the old mask only by setting a new one, so it is set and put back at
    // once. The mask belongs to the whole process and other threads could create files in between,
    // hence /proc is tried first.
    const mode_t mask = ::umask(022);
    ::umask(mask);
    return mask;
}

} // namespace

// The state of the session and the code that runs on the worker thread. Its fields are used by
// that thread without a lock; whatever other threads also need is kept in the client `c`, in its
// flags or under m_mutex. The destructor runs after the thread was joined.
struct FtpClient::TWorker {
    // The handle (and with it libcurl) is made by the first request, not with the client.
    explicit TWorker(FtpClient& client) : c(client) {}
    ~TWorker() { closeHandles(); }

    FtpClient& c;
    CURL* h = nullptr;
    CURLM* m = nullptr; // drives the requests on h and keeps the connection between them
    TFtpSettings s;
    QStringList path;
    bool mlsd = true;
    int generation = 0;
    // End of the last request, whether it worked or not. run() counts the idle time before the
    // next NOOP from here.
    Clock::time_point lastActivity = Clock::now();
    struct TCached {
        Clock::time_point at;
        QList<TFtpEntry> entries;
    };
    // Listings by path joined with '/', the start folder under the empty key. upload() and
    // remove() drop the entry of the folder they change, and dropConnection() empties the whole
    // table.
    QHash<QString, TCached> cache;
    TWireNames wireNames;
    // libcurl keeps a pointer to this buffer instead of copying it, so it has to live as long as
    // the handle uses it.
    char errorBuffer[CURL_ERROR_SIZE] = {};

    // What the callbacks of one perform work on.
    QByteArray* sink = nullptr;
    // Set just before a perform and reset to null right after it, so that a later request cannot
    // write into a file that is gone.
    QFile* target = nullptr;
    // Besides feeding readCallback, a non-null source tells progressCallback to report the upload
    // counters instead of the download ones.
    QFile* source = nullptr;
    // The local file failed, not the server. readCallback sets it too, for a source that cannot be
    // read.
    bool writeFailed = false;
    bool reportProgress = false;
    // The size last announced with TransferSize; -1 makes the first known size of a new transfer
    // count as a change.
    qint64 reportedTotal = -1;
    Clock::time_point lastProgress;
    bool authPending = false;
    bool featPending = false;
    QStringList features; // what the server's FEAT reply named
    QByteArray inLine, outLine;
    QString lastRefusal; // the server's last 4xx/5xx reply during this request
    // The certificate of the last TLS handshake, and why the system did not trust it.
    QByteArray peerDer;
    int peerError = X509_V_OK;

    // True once Disconnect was called after the running job was taken from the queue. Such a job
    // ends quietly, because its outcome no longer interests anyone.
    bool stale() const { return generation != c.m_generation.load(); }

    // The host the connection goes to, as it is looked up (and as its certificate must name it).
    QByteArray peerHost() const {
        // With the proxy type HostUser the TCP and TLS connection ends at the proxy, so the
        // proxy's name is the one to look up and to compare with the certificate.
        const QString host = s.proxyType == TFtpSettings::TProxy::HostUser ? s.proxyHost : s.host;
        // A colon means an IPv6 literal, which must not go through the conversion for
        // international names.
        if (host.contains(u':'))
            return host.toLatin1();
        // DNS and certificates carry the ASCII form, for example "xn--bcher-kva" for "bücher". The
        // conversion returns an empty result for names it does not accept; those go out as plain
        // UTF-8.
        const QByteArray ace = QUrl::toAce(host);
        return ace.isEmpty() ? host.toUtf8() : ace;
    }
    QByteArray hostPart() const {
        const bool proxy = s.proxyType == TFtpSettings::TProxy::HostUser;
        const int port = proxy ? s.proxyPort : s.port;
        QByteArray h8 = peerHost();
        // An IPv6 literal needs brackets in a URL, or its colons would be read as the start of the
        // port.
        if (h8.contains(':'))
            h8 = '[' + h8 + ']';
        return "ftp://" + h8 + ':' + QByteArray::number(port) + '/';
    }
    // libcurl takes the path of an FTP URL relative to the folder the login starts in, so an empty
    // path is that folder, which the client shows as "/".
    QByteArray dirUrl(const QStringList& p) const { return hostPart() + encodedPath(wireNames, p); }
    QByteArray fileUrl(const QString& name) const {
        return dirUrl(path) + wire(wireNames, name).toPercentEncoding();
    }
    QString userName() const {
        if (s.proxyType != TFtpSettings::TProxy::HostUser)
            return s.user;
        // The proxy learns the real destination from the user name: user "anna" on host "server"
        // with port 2121 logs in as "anna@server:2121". Port 21 is left out.
        return s.user + u'@' + s.host + (s.port != 21 ? u':' + QString::number(s.port) : QString());
    }
    QString where() const { return s.Endpoint(); }

    void log(const QString& line) { emit c.LogLine(line); }

    static int debugCallback(CURL*, curl_infotype type, char* data, size_t size, void* self) {
        auto* w = static_cast<TWorker*>(self);
        // Only the control connection's lines matter here; file contents and libcurl's own remarks
        // are passed over.
        if (type != CURLINFO_HEADER_IN && type != CURLINFO_HEADER_OUT)
            return 0;
        // libcurl may hand over part of a line or several lines at once, so the bytes collect in
        // one buffer per direction until a line break completes a line.
        QByteArray& buf = type == CURLINFO_HEADER_IN ? w->inLine : w->outLine;
        buf.append(data, qsizetype(size));
        qsizetype nl;
        while ((nl = buf.indexOf('\n')) >= 0) {
            QByteArray line = buf.left(nl);
            buf.remove(0, nl + 1);
            if (line.endsWith('\r'))
                line.chop(1);
            const QString l = QString::fromUtf8(line);
            if (type == CURLINFO_HEADER_OUT) {
                // Commands that were sent set a flag, and the reply handled below clears it. This
                // is how the worker learns facts that libcurl does not pass on itself: whether TLS
                // was accepted and what FEAT named.
                if (l.startsWith(QLatin1String("AUTH "), Qt::CaseInsensitive))
                    w->authPending = true;
                if (l.compare(QLatin1String("FEAT"), Qt::CaseInsensitive) == 0)
                    w->featPending = true;
                w->log(maskedCommand(l));
            } else {
                // Three digits and a space mark the final line of a reply: "230 Logged in" is one,
                // while "230-Welcome" and the indented lines of a FEAT reply are not.
                const bool last = l.size() >= 4 && l.at(0).isDigit() && l.at(1).isDigit() &&
                                  l.at(2).isDigit() && l.at(3) == u' ';
                // Kept for reason(), so that the user reads the server's own words, such as "550
                // No such file", instead of libcurl's general text.
                if (last && (l.at(0) == u'4' || l.at(0) == u'5'))
                    w->lastRefusal = l;
                if (w->featPending) {
                    if (last)
                        w->featPending = false;
                    else if (l.startsWith(u' '))
                        w->features << l.trimmed().toUpper();
                }
                if (w->authPending && l.size() >= 3 && l.at(3) != u'-') {
                    w->authPending = false;
                    if (l.startsWith(QLatin1String("234")))
                        w->c.m_encrypted = true;
                }
                w->log(l);
            }
        }
        return 0;
    }

    static size_t writeCallback(char* data, size_t size, size_t n, void* self) {
        auto* w = static_cast<TWorker*>(self);
        const qint64 len = qint64(size * n);
        // A listing is collected in memory and a download goes to the file. Returning fewer bytes
        // than were offered makes libcurl end the request with a write error.
        if (w->sink) {
            w->sink->append(data, len);
            return size_t(len);
        }
        if (w->target && w->target->write(data, len) == len)
            return size_t(len);
        w->writeFailed = true;
        return 0;
    }

    static size_t readCallback(char* data, size_t size, size_t n, void* self) {
        auto* w = static_cast<TWorker*>(self);
        const qint64 got = w->source ? w->source->read(data, qint64(size * n)) : -1;
        // A read error must not look like the end of the file, or the server would keep a
        // shortened upload as complete. The abort code makes the request fail instead.
        if (got < 0) {
            w->writeFailed = true;
            return CURL_READFUNC_ABORT;
        }
        return size_t(got);
    }

    static int progressCallback(void* self, curl_off_t dltotal, curl_off_t dlnow, curl_off_t ultotal,
                                curl_off_t ulnow) {
        auto* w = static_cast<TWorker*>(self);
        // Any non-zero return makes libcurl end the request with CURLE_ABORTED_BY_CALLBACK. This
        // check comes before reportProgress is looked at, so listings and plain commands can be
        // cancelled as well.
        if (w->c.m_abort || w->c.m_stop || w->stale())
            return 1;
        if (!w->reportProgress)
            return 0;
        const bool up = w->source != nullptr;
        const qint64 total = up ? ultotal : dltotal;
        const qint64 now = up ? ulnow : dlnow;
        // libcurl reports 0 while the size is unknown; the size is announced once it is known and
        // again only if it changes.
        if (total > 0 && total != w->reportedTotal) {
            w->reportedTotal = total;
            emit w->c.TransferSize(total);
        }
        const Clock::time_point t = Clock::now();
        // At most about ten signals a second, so a fast transfer does not flood the receiver. The
        // last step is let through regardless of the interval: with a total of 5000, the call with
        // now == 5000 is reported even 1 ms after the previous one.
        if (t - w->lastProgress >= std::chrono::milliseconds(100) || (total > 0 && now == total)) {
            w->lastProgress = t;
            emit w->c.TransferProgress(now);
        }
        return 0;
    }

    // The TLS context of a connection (control or data): the chain and the host name are checked
    // by OpenSSL, so that the one certificate the user trusted for this server can pass both.
    static CURLcode sslContext(CURL*, void* sslctx, void* self) {
        auto* ctx = static_cast<SSL_CTX*>(sslctx);
        auto* w = static_cast<TWorker*>(self);
        const lvCurl::TApi& ssl = lvCurl::Api();
        if (!ssl.ssl_ctx_set_ex_data || !ssl.ssl_ctx_get_ex_data || !ssl.ssl_ctx_set_verify ||
            !ssl.ssl_ctx_get0_param || !ssl.ssl_get_ssl_ctx || !ssl.ssl_get_ex_data_x509_store_ctx_idx)
            return CURLE_SSL_CERTPROBLEM; // the certificate could not be checked: no connection
        // Leaves a pointer to the worker in the context, because OpenSSL calls verifyPeer()
        // without an argument of our own.
        if (workerSlot() < 0 || !ssl.ssl_ctx_set_ex_data(ctx, workerSlot(), w))
            return CURLE_SSL_CERTPROBLEM;
        ssl.ssl_ctx_set_verify(ctx, SSL_VERIFY_PEER, &TWorker::verifyPeer);
        X509_VERIFY_PARAM* param = ssl.ssl_ctx_get0_param(ctx);
        const QByteArray host = w->peerHost();
        X509_VERIFY_PARAM_set_hostflags(param, X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS);
        // Text that is not an IP address makes the first call fail, and it is then set as a host
        // name. If neither is accepted there would be no name to check against, so the connection
        // is refused.
        if (!X509_VERIFY_PARAM_set1_ip_asc(param, host.constData()) &&
            !X509_VERIFY_PARAM_set1_host(param, host.constData(), size_t(host.size())))
            return CURLE_SSL_CERTPROBLEM;
        return CURLE_OK;
    }

    // Called by OpenSSL with its verdict `ok` on a step of the chain check; returning 1 lets the
    // handshake go on and 0 ends it. Handshakes of data connections come through here too.
    static int verifyPeer(int ok, X509_STORE_CTX* store) {
        const lvCurl::TApi& api = lvCurl::Api();
        // The way back to the worker leads from the store to the SSL object, from there to its
        // context, and to the slot filled in sslContext().
        auto* ssl =
            static_cast<SSL*>(X509_STORE_CTX_get_ex_data(store, api.ssl_get_ex_data_x509_store_ctx_idx()));
        auto* w = ssl ? static_cast<TWorker*>(api.ssl_ctx_get_ex_data(api.ssl_get_ssl_ctx(ssl), workerSlot()))
                      : nullptr;
        X509* leaf = X509_STORE_CTX_get0_cert(store);
        // Without a worker or a server certificate nothing can be compared, so OpenSSL's own
        // verdict stands.
        if (!w || !leaf)
            return ok;
        unsigned char* der = nullptr;
        const int len = i2d_X509(leaf, &der);
        if (len <= 0)
            return 0;
        // The server's own certificate is recorded even if the complaint is about an issuer
        // further up the chain, because that is the one askTrust() shows and the user accepts.
        w->peerDer = QByteArray(reinterpret_cast<const char*>(der), len);
        OPENSSL_free(der);
        if (ok)
            return 1;
        if (!w->s.trustedCertificate.isEmpty() && fingerprint(w->peerDer) == w->s.trustedCertificate) {
            // The certificate the user trusted for this server: its flaws were seen and accepted.
            X509_STORE_CTX_set_error(store, X509_V_OK);
            return 1;
        }
        // The first error is kept as the reason shown to the user; perform() resets it for the
        // next request.
        if (w->peerError == X509_V_OK)
            w->peerError = X509_STORE_CTX_get_error(store);
        return 0;
    }

    // One request on the handle, with everything every request shares.
    CURLcode perform(const QByteArray& url, const std::function<void()>& extra = {}) {
        // Handles appear with the first request and again after closeHandles(). Either can be null
        // when libcurl is not available, and the request then fails without touching the network.
        if (!h)
            h = lvCurl::easy_init();
        if (!m)
            m = lvCurl::multi_init();
        if (!h || !m)
            return CURLE_FAILED_INIT;
        // Clears the options of the previous request, such as an upload flag or a custom command,
        // but leaves the open connection alone. Every option therefore has to be set again below.
        lvCurl::easy_reset(h);
        const QByteArray user = userName().toUtf8();
        const QByteArray pass = s.password.toUtf8();
        // A copy taken for this request, so SetTimings takes effect from the next request on.
        const TFtpTimings t = c.timings();
        errorBuffer[0] = 0;
        lvCurl::easy_setopt(h, CURLOPT_URL, url.constData());
        lvCurl::easy_setopt(h, CURLOPT_USERNAME, user.constData());
        lvCurl::easy_setopt(h, CURLOPT_PASSWORD, pass.constData());
        // Without this libcurl may use signals for timeouts, which does not work with requests on
        // a thread of their own.
        lvCurl::easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
        lvCurl::easy_setopt(h, CURLOPT_ERRORBUFFER, errorBuffer);
        lvCurl::easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, long(t.connectTimeoutMs));
        lvCurl::easy_setopt(h, CURLOPT_SERVER_RESPONSE_TIMEOUT, long(t.stallSeconds));
        // Together with the next option: less than 1 byte per second for stallSeconds ends the
        // transfer as timed out.
        lvCurl::easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, 1L);
        lvCurl::easy_setopt(h, CURLOPT_LOW_SPEED_TIME, long(t.stallSeconds));
        // TLS whenever the server offers it; a server whose certificate the user trusted must offer it.
        lvCurl::easy_setopt(h, CURLOPT_USE_SSL,
                            long(s.trustedCertificate.isEmpty() ? CURLUSESSL_TRY : CURLUSESSL_ALL));
        // At most TLS 1.2: with 1.3, a data connection's session ticket replaces the control
        // connection's session in curl's cache, and servers that insist on data connections
        // resuming that session (vsftpd's default) refuse every transfer after an upload.
        lvCurl::easy_setopt(h, CURLOPT_SSLVERSION,
                            long(CURL_SSLVERSION_DEFAULT | CURL_SSLVERSION_MAX_TLSv1_2));
        // A libcurl whose TLS library offers no such callback refuses the option. The host check
        // is switched off only when the callback was accepted; otherwise libcurl's own checks
        // remain in force.
        if (lvCurl::easy_setopt(h, CURLOPT_SSL_CTX_FUNCTION, &TWorker::sslContext) == CURLE_OK) {
            lvCurl::easy_setopt(h, CURLOPT_SSL_CTX_DATA, this);
            lvCurl::easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 0L); // checked in sslContext instead
        }
        // Null selects passive mode. "-" selects active mode with the address libcurl picks for
        // this machine.
        lvCurl::easy_setopt(h, CURLOPT_FTPPORT, s.passive ? nullptr : "-");
        lvCurl::easy_setopt(h, CURLOPT_BUFFERSIZE, 256L * 1024);
        // debugCallback is called in verbose mode only. Without it there would be no log, no FEAT
        // result, no refusal text and no knowledge of whether TLS is on.
        lvCurl::easy_setopt(h, CURLOPT_VERBOSE, 1L);
        lvCurl::easy_setopt(h, CURLOPT_DEBUGFUNCTION, &TWorker::debugCallback);
        lvCurl::easy_setopt(h, CURLOPT_DEBUGDATA, this);
        lvCurl::easy_setopt(h, CURLOPT_WRITEFUNCTION, &TWorker::writeCallback);
        lvCurl::easy_setopt(h, CURLOPT_WRITEDATA, this);
        lvCurl::easy_setopt(h, CURLOPT_READFUNCTION, &TWorker::readCallback);
        lvCurl::easy_setopt(h, CURLOPT_READDATA, this);
        // Progress calls are off by default, and with them cancelling: progressCallback is where
        // Abort, Disconnect and the destructor reach a running request.
        lvCurl::easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
        lvCurl::easy_setopt(h, CURLOPT_XFERINFOFUNCTION, &TWorker::progressCallback);
        lvCurl::easy_setopt(h, CURLOPT_XFERINFODATA, this);
        // Runs after the shared options, so a caller can add to them or override them for this one
        // request.
        if (extra)
            extra();
        // What the callbacks gather describes a single request. Leftovers would let reason() quote
        // an old refusal or connectAttempts() ask about an old certificate.
        inLine.clear();
        outLine.clear();
        lastRefusal.clear();
        authPending = false;
        featPending = false;
        peerDer.clear();
        peerError = X509_V_OK;
        const CURLcode code = lvCurl::perform(m, h, kPollMs);
        lastActivity = Clock::now();
        return code;
    }

    // Why a request failed: the server's refusal when it sent one; curl's detail only where the
    // connection itself failed (the buffer also keeps notes of steps curl got past, such as a
    // failed address lookup of active mode); else curl's text for the code.
    QString reason(CURLcode code) const {
        if (!lastRefusal.isEmpty())
            return lastRefusal;
        if (!lvCurl::Loaded())
            return qfFormat(text("noCurl", "Die Bibliothek libcurl kann nicht geladen werden (%s)"),
                            lvCurl::Error());
        const QString detail = QString::fromUtf8(errorBuffer).trimmed();
        if (unreachable(code) && !detail.isEmpty())
            return detail;
        return QString::fromUtf8(lvCurl::easy_strerror(code));
    }

    // A failure after the login: a connection that can no longer be made ends the session.
    void failed(CURLcode code) {
        // Disconnect itself stopped the request, so there is no error to report.
        if (code == CURLE_ABORTED_BY_CALLBACK && stale())
            return;
        // libcurl reconnects and logs in again by itself when the kept connection has gone, so a
        // denied login at this point also means that the session cannot be continued.
        if (unreachable(code) || code == CURLE_LOGIN_DENIED) {
            const QString msg =
                qfFormat(text("lost", "Die Verbindung zum Server ist verloren (%s)."), reason(code));
            log(msg);
            emit c.Error(msg);
            dropConnection();
            return;
        }
        const QString msg = qfFormat(text("failed", "Fehler: %s"), reason(code));
        log(msg);
        emit c.Error(msg);
    }

    // Ends the session and forgets what belongs to it. It may be called without a connection: the
    // exchange returns the old state, so Quit is emitted here just for a session that existed.
    void dropConnection() {
        closeHandles();
        cache.clear();
        path.clear();
        {
            std::lock_guard l(c.m_mutex);
            c.m_path.clear();
        }
        const bool was = c.m_connected.exchange(false);
        c.m_encrypted = false;
        if (was)
            emit c.Quit();
    }

    // The listing of a folder, from the cache when allowed and fresh.
    bool list(const QStringList& p, bool useCache, QList<TFtpEntry>& out, CURLcode& code) {
        const QString key = p.join(u'/');
        const TFtpTimings t = c.timings();
        if (useCache) {
            auto it = cache.constFind(key);
            // With cacheExpireDays 1 a listing made 23 hours ago is served and one made 25 hours
            // ago is fetched again. With 0 no entry is fresh.
            if (it != cache.constEnd() &&
                Clock::now() - it->at < std::chrono::hours(24) * t.cacheExpireDays) {
                out = it->entries;
                code = CURLE_OK;
                return true;
            }
        }
        QByteArray data;
        const auto fetch = [&](bool useMlsd) {
            data.clear();
            sink = &data;
            code = perform(dirUrl(p), [&] {
                if (useMlsd)
                    lvCurl::easy_setopt(h, CURLOPT_CUSTOMREQUEST, "MLSD");
            });
            sink = nullptr;
        };
        bool usedMlsd = mlsd;
        fetch(usedMlsd);
        // A refusal counts as "MLSD unknown" only if no other cause is plain. A dead connection, a
        // denied login, a cancel or a folder that may not be entered would fail with LIST as well
        // and must not switch the session to the poorer format.
        if (code != CURLE_OK && usedMlsd && !unreachable(code) && code != CURLE_LOGIN_DENIED &&
            code != CURLE_ABORTED_BY_CALLBACK && code != CURLE_REMOTE_ACCESS_DENIED) {
            // The server does not know MLSD: the classic listing from now on.
            mlsd = usedMlsd = false;
            fetch(false);
        }
        if (code != CURLE_OK)
            return false;
        QStringList refused;
        out = usedMlsd ? FtpListing::ParseMlsd(data, &refused) : FtpListing::ParseList(data, &refused);
        // Only names whose bytes differ from their UTF-8 form are remembered; wire() rebuilds the
        // others from the text.
        for (const TFtpEntry& e : out)
            if (e.raw != e.name.toUtf8())
                wireNames.insert(e.name, e.raw);
        for (const QString& name : refused)
            log(qfFormat(text("refused", "Unzulässiger Name in der Liste abgelehnt: \"%s\""),
                         FtpListing::Printable(name)));
        FtpListing::SortByName(out);
        cache.insert(key, {Clock::now(), out});
        return true;
    }

    void setPath(const QStringList& p) {
        // `path` is the worker's own copy, read without a lock; m_path is the copy other threads
        // get through CurrentPath(). Both are set here so that they agree.
        path = p;
        std::lock_guard l(c.m_mutex);
        c.m_path = p;
    }

    void go(const QStringList& p, bool useCache, bool announce) {
        QList<TFtpEntry> entries;
        CURLcode code = CURLE_OK;
        // The folder is listed before the path changes, so a folder that cannot be read leaves the
        // client where it was, unless the failure ended the session.
        if (!list(p, useCache, entries, code)) {
            failed(code);
            return;
        }
        const bool moved = p != path;
        setPath(p);
        if (moved || announce)
            emit c.DirectoryChanged(u'/' + p.join(u'/'));
        emit c.Listing(p, entries);
    }

    void connect(const TFtpSettings& settings) {
        // While this flag is set, Abort also reaches a connection attempt, including the pause
        // between two attempts.
        c.m_connecting = true;
        connectAttempts(settings);
        c.m_connecting = false;
    }

    void connectFailed(const QString& msg) {
        log(msg);
        emit c.Error(msg);
        emit c.ConnectFailed(msg);
    }

    // Turns an Abort during connecting into a reported failure. Callers check stale() and m_stop
    // first, because Disconnect sets m_abort as well and should end the attempt without a message.
    bool cancelled() {
        if (!c.m_abort)
            return false;
        connectFailed(text("connectCancelled", "Der Verbindungsaufbau wurde abgebrochen."));
        closeHandles();
        return true;
    }

    // Logs in and learns what the server offers; a server that knows UTF-8 names is told that
    // they come as UTF-8.
    bool login(CURLcode& code) {
        features.clear();
        // debugCallback fills `features` while this command runs, already trimmed and in upper
        // case, so " utf8" in the reply is found as "UTF8".
        code = command("*FEAT"); // "*": a server without FEAT is no failure
        if (code == CURLE_OK && features.contains(QLatin1String("UTF8")))
            code = command("*OPTS UTF8 ON");
        return code == CURLE_OK;
    }

    // The server showed a certificate the system does not vouch for: the user decides. Trusting it
    // connects again accepting exactly that certificate.
    bool askTrust() {
        TFtpCertificate cert = describe(peerDer);
        cert.site = where();
        cert.problem = problem(peerError);
        cert.trusted = s.trustedCertificate;
        log(qfFormat(text("untrusted", "Dem Zertifikat des Servers wird nicht vertraut (%s). SHA-256: %s"),
                     cert.problem, cert.sha256));
        {
            std::lock_guard l(c.m_mutex);
            // -1 means "question open". It is set before the signal goes out, or an answer given
            // at once would be overwritten and the wait would not end.
            c.m_certAnswer = -1;
        }
        emit c.UntrustedCertificate(cert);
        std::unique_lock l(c.m_mutex);
        // Abort and Disconnect answer with 0, which counts as no; the wait also ends when the
        // client is being destroyed.
        c.m_wake.wait(l, [this] { return c.m_certAnswer >= 0 || c.m_stop || stale(); });
        if (c.m_certAnswer != 1 || c.m_stop || stale())
            return false;
        l.unlock();
        // Kept in the worker's copy of the settings. Requests from now on accept this certificate
        // and, through CURLUSESSL_ALL, insist on TLS.
        s.trustedCertificate = cert.sha256;
        log(qfFormat(text("trusted", "Dem Zertifikat %s wird für %s vertraut."), cert.sha256, where()));
        return true;
    }

    // Why the chain check failed, in the user's words for the usual reasons.
    QString problem(int error) const {
        switch (error) {
        case X509_V_ERR_DEPTH_ZERO_SELF_SIGNED_CERT:
        case X509_V_ERR_SELF_SIGNED_CERT_IN_CHAIN:
            return text("selfSigned", "selbst signiert");
        case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT:
        case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY:
        case X509_V_ERR_UNABLE_TO_VERIFY_LEAF_SIGNATURE:
            return text("unknownIssuer", "Aussteller unbekannt");
        case X509_V_ERR_CERT_HAS_EXPIRED:
            return text("expired", "abgelaufen");
        case X509_V_ERR_CERT_NOT_YET_VALID:
            return text("notYetValid", "noch nicht gültig");
        case X509_V_ERR_HOSTNAME_MISMATCH:
        case X509_V_ERR_IP_ADDRESS_MISMATCH:
            return text("otherName", "für einen anderen Namen ausgestellt");
        // The chain check reported nothing, so the failure came from elsewhere and libcurl's own
        // message is the best reason there is.
        case X509_V_OK:
            return QString::fromUtf8(errorBuffer).trimmed();
        default:
            return QString::fromUtf8(X509_verify_cert_error_string(error));
        }
    }

    // Lets go of the handles and with them the connection (QUIT sent when it still lives); the next
    // request makes new ones.
    void closeHandles() {
        // lvCurl::perform takes h out of m before it returns, so the two can be released one after
        // the other. Closing m closes the kept connection. The pointers become null, so a second
        // call does nothing.
        if (m)
            lvCurl::multi_cleanup(m);
        m = nullptr;
        if (h)
            lvCurl::easy_cleanup(h);
        h = nullptr;
    }

    void connectAttempts(const TFtpSettings& settings) {
        if (c.m_connected)
            dropConnection();
        // New handles for the first request: nothing of an earlier session (TLS sessions included)
        // carries over.
        closeHandles();
        s = settings;
        mlsd = true;
        path.clear();
        cache.clear();
        c.m_encrypted = false;
        const TFtpTimings t = c.timings();
        // `attempt` counts from 0, so retries = 3 allows four tries: three announced as "1 von 3"
        // to "3 von 3" after the first, and the final message names 4.
        for (int attempt = 0;; ++attempt) {
            log(qfFormat(text("connecting", "Verbinde mit %s ..."), where()));
            QList<TFtpEntry> entries;
            CURLcode code = CURLE_OK;
            // The session counts as connected only after both the login and the first listing
            // worked. Until then m_connected stays false and other commands are turned away by
            // requireConnection().
            if (login(code) && list({}, false, entries, code)) {
                c.m_connected = true;
                setPath({});
                log(c.m_encrypted ? text("encrypted", "Die Verbindung ist verschlüsselt (TLS).")
                                  : text("plain", "Die Verbindung ist nicht verschlüsselt."));
                emit c.LoggedIn(c.m_encrypted);
                emit c.DirectoryChanged(QStringLiteral("/"));
                emit c.Listing({}, entries);
                return;
            }
            // Disconnect has queued a job of its own that drops the handles, or the client is
            // going away; either way nothing is reported.
            if (stale() || c.m_stop)
                return;
            // peerDer is filled by verifyPeer(), so there is a certificate to show and ask about.
            if (code == CURLE_PEER_FAILED_VERIFICATION && !peerDer.isEmpty()) {
                if (askTrust()) {
                    // The accepted fingerprint must apply to a fresh handshake, so the old handles
                    // go first. With the decrement, the loop's ++attempt gives the same number
                    // again: 0 becomes -1 and then 0.
                    closeHandles();
                    --attempt; // the same attempt, with the certificate now known
                    continue;
                }
                if (stale() || c.m_stop)
                    return;
                connectFailed(
                    qfFormat(text("certRefused",
                                  "Keine Verbindung zu %s: dem Zertifikat des Servers wird nicht vertraut."),
                             where()));
                closeHandles();
                return;
            }
            if (cancelled())
                return;
            // Arises when a certificate is trusted, since perform() then demands TLS and libcurl
            // gives up instead of going on unencrypted.
            if (code == CURLE_USE_SSL_FAILED) {
                connectFailed(
                    qfFormat(text("tlsMissing", "Der Server %s bietet keine Verschlüsselung (TLS) an. Seinem "
                                                "Zertifikat wurde vertraut, daher wird nicht unverschlüsselt "
                                                "verbunden."),
                             where()));
                closeHandles();
                return;
            }
            // Another try with the same name and password would get the same answer, so there is
            // no retry.
            if (code == CURLE_LOGIN_DENIED) {
                connectFailed(qfFormat(text("denied", "Die Anmeldung an %s wurde abgelehnt."), where()));
                closeHandles();
                return;
            }
            if (!unreachable(code) || attempt >= t.retries) {
                const QString msg =
                    unreachable(code)
                        ? qfFormat(
                              text("unreachable",
                                   "Der Server %s ist nicht erreichbar (%s). Aufgegeben nach %d Versuchen."),
                              where(), reason(code), attempt + 1)
                        : qfFormat(text("failed", "Fehler: %s"), reason(code));
                connectFailed(msg);
                closeHandles();
                return;
            }
            // The pause is rounded up to whole seconds: 2500 ms is shown as 3 s and 500 ms as 1 s,
            // not 0.
            log(qfFormat(text("retry", "Keine Verbindung (%s). Neuer Versuch %d von %d in %d s."),
                         reason(code), attempt + 1, t.retries, (t.retryIntervalMs + 999) / 1000));
            std::unique_lock l(c.m_mutex);
            // Sleeps on the condition variable so that Abort, Disconnect and the destructor can
            // cut the pause short. Other wake-ups, such as a newly queued job, leave the condition
            // false and the pause goes on.
            c.m_wake.wait_for(l, std::chrono::milliseconds(t.retryIntervalMs),
                              [this] { return c.m_stop || stale() || c.m_abort; });
            if (c.m_stop || stale())
                return;
            // cancelled() logs and emits signals, which must not happen while m_mutex is held.
            l.unlock();
            if (cancelled())
                return;
        }
    }

    bool requireConnection() {
        if (c.m_connected)
            return true;
        const QString msg = text("notConnected", "Keine Verbindung zu einem FTP-Server.");
        log(msg);
        emit c.Error(msg);
        return false;
    }

    // Names are checked here before they become part of a URL, a command or the path. A refused
    // name is reported and the caller sends nothing.
    bool safe(const QString& name) {
        if (FtpListing::IsSafeName(name))
            return true;
        const QString msg =
            qfFormat(text("unsafe", "Unzulässiger Dateiname abgelehnt: \"%s\""), FtpListing::Printable(name));
        log(msg);
        emit c.Error(msg);
        return false;
    }

    void stopped() {
        log(text("aborted", "Übertragung abgebrochen."));
        emit c.TransferStopped();
        emit c.Changed();
    }

    void download(const QString& name, const QString& localPath) {
        if (!requireConnection() || !safe(name))
            return;
        QString folder = c.partialFolder();
        // The download goes to a temporary file first, so a failed or cancelled transfer leaves an
        // existing local file as it was. Until place() succeeds, the temporary file is deleted
        // whenever this method returns.
        QTemporaryFile part(folder + QStringLiteral("/ftp-XXXXXX.part"));
        if (!part.open()) {
            const QString msg = qfFormat(
                text("localWrite", "Die lokale Datei \"%s\" kann nicht geschrieben werden."), localPath);
            log(msg);
            emit c.Error(msg);
            return;
        }
        target = &part;
        writeFailed = false;
        reportProgress = true;
        reportedTotal = -1;
        // From here until it is cleared, Abort sets m_abort and progressCallback ends the
        // transfer.
        c.m_transferring = true;
        emit c.TransferProgress(0);
        const CURLcode code = perform(fileUrl(name));
        c.m_transferring = false;
        reportProgress = false;
        target = nullptr;
        // An abort is the user's wish and is reported as a stop, not as an error; the session
        // stays usable.
        if (code == CURLE_ABORTED_BY_CALLBACK && c.m_abort) {
            stopped();
            return;
        }
        if (code != CURLE_OK || writeFailed || !part.flush()) {
            // A full disk or similar local trouble is reported with the local path. It says
            // nothing about the server, so failed(), which may end the session, is not asked.
            if (writeFailed) {
                const QString msg = qfFormat(
                    text("localWrite", "Die lokale Datei \"%s\" kann nicht geschrieben werden."), localPath);
                log(msg);
                emit c.Error(msg);
            } else {
                failed(code);
            }
            return;
        }
        part.close();
        // The temporary file is private (0600): the download gets the mode a new file gets, and a
        // file it replaces keeps its own.
        struct stat before {};
        // Looked up before place() replaces the file. A replaced file with mode 0640 stays 0640; a
        // new one under the usual mask 022 gets 0666 & ~022 = 0644.
        const bool existed = ::stat(QFile::encodeName(localPath).constData(), &before) == 0;
        ::chmod(QFile::encodeName(part.fileName()).constData(),
                existed ? (before.st_mode & 07777) : (0666 & ~currentUmask()));
        if (!place(part, localPath)) {
            const QString msg = qfFormat(
                text("localWrite", "Die lokale Datei \"%s\" kann nicht geschrieben werden."), localPath);
            log(msg);
            emit c.Error(msg);
            return;
        }
        emit c.FileReceived(name, localPath);
    }

    // Moves the finished download over the target; across file systems it is copied (the old
    // file stays until the copy is complete).
    static bool place(QTemporaryFile& part, const QString& localPath) {
        const QByteArray from = QFile::encodeName(part.fileName());
        const QByteArray to = QFile::encodeName(localPath);
        // On one file system the rename swaps the file in a single step, so no reader sees half a
        // file.
        if (std::rename(from.constData(), to.constData()) == 0) {
            // The file now lives under the target's name, so `part` must no longer try to delete
            // it.
            part.setAutoRemove(false);
            return true;
        }
        if (!part.open())
            return false;
        // QSaveFile writes beside the target and replaces it on commit; leaving this method
        // earlier discards the copy.
        QSaveFile out(localPath);
        if (!out.open(QIODevice::WriteOnly))
            return false;
        QByteArray chunk;
        while (!(chunk = part.read(1 << 20)).isEmpty())
            if (out.write(chunk) != chunk.size())
                return false;
        return out.commit();
    }

    void upload(const QString& localPath, const QString& name) {
        if (!requireConnection() || !safe(name))
            return;
        QFile file(localPath);
        if (!file.open(QIODevice::ReadOnly)) {
            const QString msg =
                qfFormat(text("localRead", "Die lokale Datei \"%s\" kann nicht gelesen werden."), localPath);
            log(msg);
            emit c.Error(msg);
            return;
        }
        // Is the name taken? The folder's fresh listing answers on every server (SIZE is refused
        // in ASCII mode by some, and a failed probe must not pass as "free").
        QList<TFtpEntry> entries;
        CURLcode code = CURLE_OK;
        if (!list(path, false, entries, code)) {
            failed(code);
            return;
        }
        // Any entry of that name counts, a folder too. The comparison is exact, so "A.txt" does
        // not collide with "a.txt".
        const bool taken =
            std::any_of(entries.cbegin(), entries.cend(), [&](const TFtpEntry& e) { return e.name == name; });
        if (taken) {
            {
                std::lock_guard l(c.m_mutex);
                // Reset before the question is asked, for the same reason as in askTrust(): a
                // quick answer must not be lost.
                c.m_answer = -1;
            }
            emit c.NeedOverwrite(name);
            std::unique_lock l(c.m_mutex);
            c.m_wake.wait(l, [this] { return c.m_answer >= 0 || c.m_stop || stale(); });
            // Everything but a clear yes keeps the server's file: a no, Abort, Disconnect, or the
            // end of the client with the question still open at -1.
            if (c.m_answer != 1) {
                l.unlock();
                log(qfFormat(text("notOverwritten", "\"%s\" wurde nicht überschrieben."), name));
                return;
            }
        }
        source = &file;
        writeFailed = false;
        reportProgress = true;
        reportedTotal = -1;
        c.m_transferring = true;
        emit c.TransferProgress(0);
        code = perform(fileUrl(name), [&] {
            lvCurl::easy_setopt(h, CURLOPT_UPLOAD, 1L);
            // The announced size gives progressCallback its total; without it the receiver could
            // not show a share of the whole.
            lvCurl::easy_setopt(h, CURLOPT_INFILESIZE_LARGE, curl_off_t(file.size()));
        });
        c.m_transferring = false;
        reportProgress = false;
        source = nullptr;
        // Dropped before the result is looked at, because even a broken-off upload may have left a
        // partial file in the folder.
        cache.remove(path.join(u'/'));
        if (code == CURLE_ABORTED_BY_CALLBACK && c.m_abort) {
            stopped();
            return;
        }
        if (code != CURLE_OK) {
            failed(code);
            return;
        }
        emit c.FileStored(name);
    }

    // A command after the folder of the URL was entered; no transfer.
    CURLcode command(const QByteArray& cmd) {
        // libcurl does not copy this list, so it may be freed only after the request has finished.
        // A leading "*" in `cmd` tells libcurl to ignore a refusal of the command.
        curl_slist* list = lvCurl::slist_append(nullptr, cmd.constData());
        const CURLcode code = perform(dirUrl(path), [&] {
            lvCurl::easy_setopt(h, CURLOPT_NOBODY, 1L);
            lvCurl::easy_setopt(h, CURLOPT_POSTQUOTE, list);
        });
        lvCurl::slist_free_all(list);
        return code;
    }

    void remove(const QString& name) {
        if (!requireConnection() || !safe(name))
            return;
        // The folder of the URL is entered first, so the plain name is enough: with the path
        // {"pub"} the client changes to pub and then sends DELE. The name goes out in the bytes
        // the server listed.
        const CURLcode code = command("DELE " + wire(wireNames, name));
        cache.remove(path.join(u'/'));
        if (code != CURLE_OK) {
            failed(code);
            return;
        }
        emit c.Changed();
    }

    void noop() {
        // Keeps an idle session alive and also discovers a dead one, which failed() then ends.
        // perform() renews lastActivity, so the next NOOP is due a full interval later.
        const CURLcode code = command("NOOP");
        if (code != CURLE_OK && !c.m_stop && !stale())
            failed(code);
    }
};

// ---- FtpClient ----------------------------------------------------------------------------------------

QString TFtpSettings::Endpoint() const {
    // Names the machine that is really contacted, so messages and certificate questions refer to
    // the proxy when one is used.
    const bool proxy = proxyType == TProxy::HostUser;
    return (proxy ? proxyHost : host) + u':' + QString::number(proxy ? proxyPort : port);
}

FtpClient::FtpClient(QObject* parent) : QObject(parent), m_worker(std::make_unique<TWorker>(*this)) {
    // The signals come from the worker thread, and Qt can queue their arguments to another thread
    // only for registered types.
    qRegisterMetaType<TFtpCertificate>();
    qRegisterMetaType<TFtpEntry>();
    qRegisterMetaType<QList<TFtpEntry>>();
    m_partialFolder = GetTempDir();
    // Started last, because run() uses the worker and the settings above at once.
    m_thread = std::thread([this] { run(); });
}

FtpClient::~FtpClient() {
    {
        std::lock_guard l(m_mutex);
        // Set under the lock so that a worker about to wait cannot miss it. A running request sees
        // m_stop in progressCallback, and open questions and pauses see it in their wait
        // conditions, so the join below does not wait for an answer.
        m_stop = true;
        m_queue.clear();
    }
    m_abort = true;
    m_wake.notify_all();
    m_thread.join();
}

void FtpClient::SetTimings(const TFtpTimings& timings) {
    std::lock_guard l(m_mutex);
    m_timings = timings;
    // Wakes an idle run(), which then works out the NOOP time with the new interval.
    m_wake.notify_all();
}

TFtpTimings FtpClient::timings() const {
    std::lock_guard l(m_mutex);
    return m_timings;
}

void FtpClient::SetPartialFolder(const QString& folder) {
    std::lock_guard l(m_mutex);
    m_partialFolder = folder;
}

QString FtpClient::partialFolder() const {
    std::lock_guard l(m_mutex);
    return m_partialFolder;
}

QString FtpClient::CurrentDir() const {
    // {"pub", "img"} gives "/pub/img" and the start folder gives "/".
    return u'/' + CurrentPath().join(u'/');
}

QStringList FtpClient::CurrentPath() const {
    std::lock_guard l(m_mutex);
    return m_path;
}

// Jobs run later on the worker thread, so they must hold their arguments by value; a reference to
// something of the caller could be gone by then.
void FtpClient::enqueue(std::function<void(TWorker&)> job, bool transfer) {
    std::lock_guard l(m_mutex);
    m_queue.push_back({std::move(job), transfer});
    m_wake.notify_all();
}

void FtpClient::run() {
    TWorker& w = *m_worker;
    for (;;) {
        TQueued job;
        bool noop = false;
        {
            std::unique_lock l(m_mutex);
            // The conditions are checked again after each wake-up, since m_wake also serves
            // answers, aborts and new timings. With a session and a positive interval the wait
            // ends when the NOOP is due; otherwise it lasts until someone notifies.
            while (!m_stop && m_queue.empty()) {
                if (m_connected && m_timings.noopIntervalMs > 0) {
                    const Clock::time_point due =
                        w.lastActivity + std::chrono::milliseconds(m_timings.noopIntervalMs);
                    if (Clock::now() >= due) {
                        noop = true;
                        break;
                    }
                    m_wake.wait_until(l, due);
                } else {
                    m_wake.wait(l);
                }
            }
            if (m_stop)
                break;
            if (!noop) {
                job = std::move(m_queue.front());
                m_queue.pop_front();
            }
            // Copied in the same locked block that took the job. If Disconnect comes right after,
            // m_abort = false below may wipe out its abort, but the raised generation still makes
            // stale() true and ends the job.
            w.generation = m_generation;
        }
        // A NOOP is not a job of the user, so it goes without Busy and Ready.
        if (noop) {
            w.noop();
            continue;
        }
        // An abort meant for the previous job must not end this one.
        m_abort = false;
        m_busy = true;
        emit Busy();
        job.run(w);
        m_busy = false;
        emit Ready();
    }
    // The session is closed on the thread that used it. Handles without a session are released
    // later by the worker's destructor.
    if (w.h && m_connected)
        w.dropConnection();
}

void FtpClient::Connect(const TFtpSettings& settings) {
    enqueue([settings](TWorker& w) { w.connect(settings); });
}

void FtpClient::Disconnect() {
    {
        std::lock_guard l(m_mutex);
        // Waiting jobs are discarded, the raised generation makes the running one stale, and an
        // open question is answered with no. The job queued at the end then closes the connection;
        // it has to be added after the clearing or it would be discarded too.
        m_queue.clear();
        ++m_generation;
        m_answer = 0;
        m_certAnswer = 0;
    }
    m_abort = true;
    m_wake.notify_all();
    enqueue([](TWorker& w) {
        w.dropConnection();
        emit w.c.Quit(); // also when the connection had already gone
    });
}

void FtpClient::ChangeDir(const QString& name) {
    // The new path is built when the job runs, not when it is queued, so ChangeDir("a") followed
    // by ChangeDir("b") ends in a/b.
    enqueue([name](TWorker& w) {
        if (w.requireConnection() && w.safe(name))
            w.go(w.path + QStringList{name}, true, false);
    });
}

void FtpClient::ChangeDirUp() {
    enqueue([](TWorker& w) {
        // Already in the start folder there is nothing above to go to, and the call has no effect.
        // Otherwise the last step is cut off: {"a", "b"} becomes {"a"}.
        if (w.requireConnection() && !w.path.isEmpty())
            w.go(w.path.mid(0, w.path.size() - 1), true, false);
    });
}

void FtpClient::ChangeDirTo(const QStringList& path) {
    enqueue([path](TWorker& w) {
        if (!w.requireConnection())
            return;
        // All steps are checked before anything is sent, so a path with one refused name is not
        // entered part of the way.
        for (const QString& step : path)
            if (!w.safe(step))
                return;
        w.go(path, true, false);
    });
}

void FtpClient::Refresh(bool useCache) {
    enqueue([useCache](TWorker& w) {
        // With useCache false the server is asked again, and the answer replaces the cached
        // listing.
        if (w.requireConnection())
            w.go(w.path, useCache, false);
    });
}

void FtpClient::Download(const QString& remoteName, const QString& localPath) {
    enqueue([remoteName, localPath](TWorker& w) { w.download(remoteName, localPath); }, true);
}

void FtpClient::DownloadList(const QList<QPair<QString, QString>>& files) {
    enqueue(
        [files](TWorker& w) {
            // The whole list is one job, so Busy and Ready frame it once and one Abort ends all of
            // it. A file that fails by itself does not stop the rest; an abort, a Disconnect or a
            // lost session does.
            for (const auto& [remote, local] : files) {
                w.download(remote, local);
                if (w.c.m_abort || w.stale() || !w.c.m_connected)
                    break;
            }
        },
        true);
}

void FtpClient::Upload(const QString& localPath, const QString& remoteName) {
    enqueue([localPath, remoteName](TWorker& w) { w.upload(localPath, remoteName); }, true);
}

void FtpClient::Delete(const QString& remoteName) {
    enqueue([remoteName](TWorker& w) { w.remove(remoteName); });
}

void FtpClient::Abort() {
    // Only a transfer or a connection attempt can be aborted; a listing or a delete runs to its
    // end.
    if (m_transferring || m_connecting)
        m_abort = true;
    {
        std::lock_guard l(m_mutex);
        // -1 marks an open question, and giving up means no. An answer already given is left
        // alone.
        if (m_answer < 0)
            m_answer = 0;
        if (m_certAnswer < 0)
            m_certAnswer = 0;
    }
    m_wake.notify_all();
}

void FtpClient::AnswerOverwrite(bool overwrite) {
    {
        std::lock_guard l(m_mutex);
        // 1 and 0 are the answers upload() waits for. The value is set under the lock and the
        // wake-up follows, so the waiting worker cannot miss it.
        m_answer = overwrite ? 1 : 0;
    }
    m_wake.notify_all();
}

void FtpClient::AnswerCertificate(bool trust) {
    {
        std::lock_guard l(m_mutex);
        // Read by askTrust(): 1 connects again accepting the certificate shown, 0 ends the attempt
        // with a message.
        m_certAnswer = trust ? 1 : 0;
    }
    m_wake.notify_all();
}
