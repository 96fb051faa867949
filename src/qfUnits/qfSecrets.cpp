#include "qfUnits/qfSecrets.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace qfSecrets {
namespace {

constexpr int kKeyLen = 32;   // AES-256
constexpr int kNonceLen = 12; // GCM's native nonce size
constexpr int kTagLen = 16;
// Secrets are passwords and keys; a limit keeps a damaged file from asking for huge buffers and keeps
// every length within what the cipher interface takes.
constexpr qsizetype kMaxClearBytes = 64 * 1024;
constexpr qsizetype kMaxStoredChars = 4 * ((kNonceLen + kMaxClearBytes + kTagLen + 2) / 3) + 16;
// Binds the ciphertext to its format: a value sealed for another purpose or version cannot pass.
constexpr char kAad[] = "enc1";

// A key that wipes itself.
struct Key {
    unsigned char bytes[kKeyLen];
    Key() { std::memset(bytes, 0, sizeof bytes); }
    ~Key() { OPENSSL_cleanse(bytes, sizeof bytes); }
};

struct State {
    QMutex mutex;
    QString overridePath;
    // The key last read or made, with the file it belongs to.
    QString cachedPath;
    std::unique_ptr<Key> cached;
};

State& state() {
    static State s;
    return s;
}

QString currentPath(const State& s) {
    return s.overridePath;
}

void setError(QString* error, const QString& text) {
    if (error)
        *error = text;
}

// Reads a key file: a regular file of exactly kKeyLen bytes. Anything else is reported, not repaired:
// replacing a damaged key would make every value sealed with it unreadable for good.
std::unique_ptr<Key> readKeyFile(const QString& path, bool& missing, QString* error) {
    missing = false;
    const QByteArray native = QFile::encodeName(path);
    const int fd = ::open(native.constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        missing = errno == ENOENT;
        setError(error, missing ? QStringLiteral("The key file %1 does not exist.").arg(path)
                                : QStringLiteral("The key file %1 cannot be read: %2")
                                      .arg(path, QString::fromLocal8Bit(std::strerror(errno))));
        return nullptr;
    }
    struct stat st {};
    auto key = std::make_unique<Key>();
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size == kKeyLen;
    if (ok) {
        qsizetype got = 0;
        while (got < kKeyLen) {
            const ssize_t n = ::read(fd, key->bytes + got, size_t(kKeyLen - got));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            got += n;
        }
        ok = got == kKeyLen;
    }
    ::close(fd);
    if (!ok) {
        setError(error, QStringLiteral("The key file %1 is damaged.").arg(path));
        return nullptr;
    }
    return key;
}

bool writeAll(int fd, const unsigned char* data, size_t len) {
    size_t done = 0;
    while (done < len) {
        const ssize_t n = ::write(fd, data + done, len - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += size_t(n);
    }
    return true;
}

// Makes a new key file. The key is written to a private temporary file (created exclusively with mode
// 0600, so it is never readable by others, not even for a moment) and then put in place with a link,
// which fails instead of replacing a key file another process made meanwhile; in that case that
// process's key is used.
std::unique_ptr<Key> createKeyFile(const QString& path, QString* error) {
    const QString folder = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(folder)) {
        setError(error, QStringLiteral("The folder %1 cannot be created.").arg(folder));
        return nullptr;
    }
    auto key = std::make_unique<Key>();
    if (RAND_bytes(key->bytes, kKeyLen) != 1) {
        setError(error, QStringLiteral("No random numbers for a new key."));
        return nullptr;
    }
    unsigned char tag[8];
    if (RAND_bytes(tag, sizeof tag) != 1) {
        setError(error, QStringLiteral("No random numbers for a new key."));
        return nullptr;
    }
    const QString tmp = folder + QStringLiteral("/.secrets.key.") +
                        QString::fromLatin1(QByteArray(reinterpret_cast<char*>(tag), sizeof tag).toHex());
    const QByteArray tmpNative = QFile::encodeName(tmp);
    const QByteArray native = QFile::encodeName(path);
    const int fd = ::open(tmpNative.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        setError(error, QStringLiteral("The key file %1 cannot be created: %2")
                            .arg(path, QString::fromLocal8Bit(std::strerror(errno))));
        return nullptr;
    }
    // The umask may only take bits away; make the mode exact anyway.
    bool ok = ::fchmod(fd, S_IRUSR | S_IWUSR) == 0 && writeAll(fd, key->bytes, kKeyLen) && ::fsync(fd) == 0;
    ok = (::close(fd) == 0) && ok;
    if (!ok) {
        setError(error, QStringLiteral("The key file %1 cannot be written.").arg(path));
        ::unlink(tmpNative.constData());
        return nullptr;
    }
    int placed = ::link(tmpNative.constData(), native.constData());
    int err = placed == 0 ? 0 : errno;
    if (placed != 0 && err != EEXIST) {
        // File systems without hard links: a rename that still refuses to replace.
        placed = ::renameat2(AT_FDCWD, tmpNative.constData(), AT_FDCWD, native.constData(), RENAME_NOREPLACE);
        err = placed == 0 ? 0 : errno;
    }
    ::unlink(tmpNative.constData());
    if (placed == 0)
        return key;
    if (err == EEXIST) {
        bool missing = false;
        return readKeyFile(path, missing, error);
    }
    setError(error, QStringLiteral("The key file %1 cannot be created: %2")
                        .arg(path, QString::fromLocal8Bit(std::strerror(err))));
    return nullptr;
}

// The key for the current location, read or (when `create`) made on first use. Returns a copy so the
// caller can work without holding the lock.
std::unique_ptr<Key> obtainKey(bool create, QString* error) {
    State& s = state();
    QMutexLocker lock(&s.mutex);
    const QString path = currentPath(s);
    if (path.isEmpty()) {
        setError(error, QStringLiteral("There is no data folder for the key file."));
        return nullptr;
    }
    if (!s.cached || s.cachedPath != path) {
        s.cached.reset();
        bool missing = false;
        std::unique_ptr<Key> key = readKeyFile(path, missing, error);
        if (!key && missing && create)
            key = createKeyFile(path, error);
        if (!key)
            return nullptr;
        s.cached = std::move(key);
        s.cachedPath = path;
    }
    auto copy = std::make_unique<Key>();
    std::memcpy(copy->bytes, s.cached->bytes, kKeyLen);
    return copy;
}

using CipherCtx = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

CipherCtx newCtx() {
    return CipherCtx(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
}

// Wipes a buffer that held clear text when it goes out of scope.
struct Wipe {
    QByteArray& b;
    ~Wipe() {
        if (!b.isEmpty())
            OPENSSL_cleanse(b.data(), size_t(b.size()));
    }
};

} // namespace

void SetKeyFile(const QString& path) {
    State& s = state();
    QMutexLocker lock(&s.mutex);
    s.overridePath = path;
    s.cached.reset();
    s.cachedPath.clear();
}

QString KeyFile() {
    State& s = state();
    QMutexLocker lock(&s.mutex);
    return currentPath(s);
}

bool IsProtected(const QString& stored) {
    return stored.startsWith(QLatin1String(Prefix));
}

bool Protect(const QString& clear, QString& stored, QString* error) {
    stored.clear();
    if (clear.isEmpty())
        return true;
    QByteArray plain = clear.toUtf8();
    Wipe wipePlain{plain};
    if (plain.size() > kMaxClearBytes) {
        setError(error, QStringLiteral("The secret is too long to be stored."));
        return false;
    }
    const std::unique_ptr<Key> key = obtainKey(true, error);
    if (!key)
        return false;

    QByteArray out(kNonceLen + plain.size() + kTagLen, '\0');
    auto* nonce = reinterpret_cast<unsigned char*>(out.data());
    auto* body = nonce + kNonceLen;
    if (RAND_bytes(nonce, kNonceLen) != 1) {
        setError(error, QStringLiteral("No random numbers for a nonce."));
        return false;
    }
    CipherCtx ctx = newCtx();
    int len = 0, fin = 0;
    const bool ok =
        ctx && EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1 &&
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, kNonceLen, nullptr) == 1 &&
        EVP_EncryptInit_ex(ctx.get(), nullptr, nullptr, key->bytes, nonce) == 1 &&
        EVP_EncryptUpdate(ctx.get(), nullptr, &len, reinterpret_cast<const unsigned char*>(kAad),
                          int(sizeof kAad - 1)) == 1 &&
        EVP_EncryptUpdate(ctx.get(), body, &len, reinterpret_cast<const unsigned char*>(plain.constData()),
                          int(plain.size())) == 1 &&
        EVP_EncryptFinal_ex(ctx.get(), body + len, &fin) == 1 && len + fin == plain.size() &&
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, kTagLen, body + plain.size()) == 1;
    if (!ok) {
        setError(error, QStringLiteral("The secret could not be encrypted."));
        return false;
    }
    stored = QLatin1String(Prefix) + QString::fromLatin1(out.toBase64());
    return true;
}

bool Unprotect(const QString& stored, QString& clear, QString* error) {
    clear.clear();
    if (!IsProtected(stored)) {
        clear = stored;
        return true;
    }
    const QString body = stored.mid(qsizetype(sizeof Prefix - 1));
    if (body.size() > kMaxStoredChars) {
        setError(error, QStringLiteral("The protected value is too long."));
        return false;
    }
    const auto decoded =
        QByteArray::fromBase64Encoding(body.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || decoded.decoded.size() < kNonceLen + kTagLen) {
        setError(error, QStringLiteral("The protected value is damaged."));
        return false;
    }
    const QByteArray& raw = decoded.decoded;
    const int textLen = int(raw.size() - kNonceLen - kTagLen);
    const auto* nonce = reinterpret_cast<const unsigned char*>(raw.constData());
    const auto* cipher = nonce + kNonceLen;
    // The tag interface takes a writable buffer.
    unsigned char tag[kTagLen];
    std::memcpy(tag, cipher + textLen, kTagLen);

    const std::unique_ptr<Key> key = obtainKey(false, error);
    if (!key)
        return false;

    QByteArray plain(textLen, '\0');
    Wipe wipePlain{plain};
    CipherCtx ctx = newCtx();
    int len = 0, fin = 0;
    const bool ready =
        ctx && EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1 &&
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, kNonceLen, nullptr) == 1 &&
        EVP_DecryptInit_ex(ctx.get(), nullptr, nullptr, key->bytes, nonce) == 1 &&
        EVP_DecryptUpdate(ctx.get(), nullptr, &len, reinterpret_cast<const unsigned char*>(kAad),
                          int(sizeof kAad - 1)) == 1 &&
        EVP_DecryptUpdate(ctx.get(), reinterpret_cast<unsigned char*>(plain.data()), &len, cipher, textLen) ==
            1 &&
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, kTagLen, tag) == 1;
    // The final step checks the tag: a wrong key and an altered value fail here alike.
    if (!ready ||
        EVP_DecryptFinal_ex(ctx.get(), reinterpret_cast<unsigned char*>(plain.data()) + len, &fin) != 1 ||
        len + fin != textLen) {
        setError(error, QStringLiteral("The protected value cannot be opened with this key file "
                                       "(it was sealed with another key or has been altered)."));
        return false;
    }
    clear = QString::fromUtf8(plain);
    return true;
}

QString ProtectedOrEmpty(const QString& clear, QString* error) {
    QString stored;
    Protect(clear, stored, error);
    return stored;
}

QString UnprotectedOrEmpty(const QString& stored, QString* error) {
    QString clear;
    Unprotect(stored, clear, error);
    return clear;
}

} // namespace qfSecrets
