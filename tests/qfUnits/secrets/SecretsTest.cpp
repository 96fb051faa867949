/*
 * Exercises the encryption of stored secrets against real key files in a temporary folder. Protect
 * turns clear text into an "enc1:" value and Unprotect turns it back, both with the key from the
 * path last given to SetKeyFile. That path is shared by the whole process, so the fixture sets it
 * before a test and clears it afterwards, and a test that changes it midway gets the key of the
 * new path. An independent AES-256-GCM reader checks the stored format, and the later tests cover
 * wrong keys, damaged values, a damaged key file and the default location.
 */
#include "ProgramState.h"
#include "TestEnv.h"
#include "TestFiles.h"
#include "mainwindow/AppGlobals.h"
#include "mainwindow/StartUp.h"
#include "qfUnits/qfSecrets.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <sys/stat.h>

namespace {

using namespace TestFiles::Bytes;

class SecretsTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = TestEnv::tempDir();
        // The folder "sub" is not made here, so the first Protect that needs a key has to create
        // the folder as well as the file.
        keyFile = dir + "/sub/secrets.key";
        qfSecrets::SetKeyFile(keyFile);
    }
    void TearDown() override { qfSecrets::SetKeyFile(QString()); }

    QString dir;
    QString keyFile;
};

// Opens a stored value with nothing but the key file and the documented layout
// ("enc1:" + Base64(nonce 12 | ciphertext | tag 16), AAD "enc1"), so the format is pinned down by a
// reader that shares no code with the one under test.
QByteArray openIndependently(const QByteArray& key, const QString& stored) {
    // 32 bytes is the key size of AES-256. "<bad>" stands for every failure and equals none of the
    // clear texts compared with it.
    if (!stored.startsWith("enc1:") || key.size() != 32)
        return "<bad>";
    const QByteArray raw = QByteArray::fromBase64(stored.mid(5).toLatin1());
    // 28 is the 12-byte nonce plus the 16-byte tag. GCM adds no padding, so the rest is as long as
    // the clear text: "geheim" gives 34 raw bytes and n = 6.
    const int n = int(raw.size()) - 28;
    if (n < 0)
        return "<bad>";
    auto* ctx = EVP_CIPHER_CTX_new();
    QByteArray out(n, '\0');
    int len = 0, fin = 0;
    QByteArray tag = raw.right(16);
    const auto* u = reinterpret_cast<const unsigned char*>(raw.constData());
    // The order matters to OpenSSL: key and nonce first, then the AAD through an update without an
    // output buffer, then the ciphertext from offset 12. The tag has to be set before the final
    // call, as that is where it is compared; until then the bytes in out are unverified. The nonce
    // length is not set because 12 is the default for GCM.
    bool ok = EVP_DecryptInit_ex(ctx, EVP_aes_256_gcm(), nullptr,
                                 reinterpret_cast<const unsigned char*>(key.constData()), u) == 1 &&
              EVP_DecryptUpdate(ctx, nullptr, &len, reinterpret_cast<const unsigned char*>("enc1"), 4) == 1 &&
              EVP_DecryptUpdate(ctx, reinterpret_cast<unsigned char*>(out.data()), &len, u + 12, n) == 1 &&
              EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_SET_TAG, 16, tag.data()) == 1 &&
              EVP_DecryptFinal_ex(ctx, reinterpret_cast<unsigned char*>(out.data()) + len, &fin) == 1;
    EVP_CIPHER_CTX_free(ctx);
    return ok ? out : QByteArray("<bad>");
}

} // namespace

TEST_F(SecretsTest, RoundTripsAndMatchesTheDocumentedLayout) {
    // Besides plain ASCII, the values hold a character beyond U+FFFF (a surrogate pair in QString,
    // four bytes in UTF-8), separators and a tab, and a text of 5000 characters.
    const QString values[] = {
        QStringLiteral("geheim"),
        QStringLiteral("Pässwört mit € und 𝄞"),
        QStringLiteral("a=b;%n\tc"),
        QString(5000, QChar(u'x')),
    };
    for (const QString& clear : values) {
        QString stored, error;
        ASSERT_TRUE(qfSecrets::Protect(clear, stored, &error)) << error;
        EXPECT_TRUE(qfSecrets::IsProtected(stored));
        EXPECT_FALSE(stored.contains(clear.left(6)));
        QString back;
        ASSERT_TRUE(qfSecrets::Unprotect(stored, back, &error)) << error;
        EXPECT_EQ(back, clear);
        // The encrypted bytes are the UTF-8 form of the secret. The key file can be read here
        // because the first Protect has made it.
        EXPECT_EQ(openIndependently(readFile(keyFile), stored), clear.toUtf8());
        // A fresh nonce per value: the same secret never gives the same text twice.
        QString again;
        ASSERT_TRUE(qfSecrets::Protect(clear, again));
        EXPECT_NE(again, stored);
    }
}

TEST_F(SecretsTest, KeyFileIsMadeOnceWithOwnerOnlyMode) {
    ASSERT_FALSE(QFileInfo::exists(keyFile));
    // An empty secret needs no key, and opening never makes one.
    QString stored = "x", clear;
    EXPECT_TRUE(qfSecrets::Protect(QString(), stored));
    EXPECT_TRUE(stored.isEmpty());
    EXPECT_FALSE(qfSecrets::Unprotect("enc1:AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA", clear));
    EXPECT_FALSE(QFileInfo::exists(keyFile));

    ASSERT_TRUE(qfSecrets::Protect("pw", stored));
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(keyFile).constData(), &st), 0);
    // The mask 07777 also covers the set-id and sticky bits, so the mode has to be exactly 0600.
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    EXPECT_EQ(st.st_size, 32);
    const QByteArray key = readFile(keyFile);

    // A later run (key dropped from memory) reads the same file instead of making a new one.
    qfSecrets::SetKeyFile(QString());
    qfSecrets::SetKeyFile(keyFile);
    ASSERT_TRUE(qfSecrets::Unprotect(stored, clear));
    EXPECT_EQ(clear, "pw");
    ASSERT_TRUE(qfSecrets::Protect("pw2", stored));
    // Unchanged key bytes matter because a new key would make each value stored under the old one
    // unreadable.
    EXPECT_EQ(readFile(keyFile), key);
    // No temporary files are left beside it.
    EXPECT_EQ(QDir(QFileInfo(keyFile).absolutePath()).entryList(QDir::Files | QDir::Hidden).size(), 1);
}

TEST_F(SecretsTest, ClearTextWithoutPrefixIsReadAsItStands) {
    // The prefix is matched with its case and version digit, so "ENC1:" and "enc2:" count as clear
    // text.
    for (const QString& v :
         {QString(), QStringLiteral("plain"), QStringLiteral("ENC1:upper"), QStringLiteral("enc2:x")}) {
        QString clear = "junk", error;
        EXPECT_TRUE(qfSecrets::Unprotect(v, clear, &error));
        EXPECT_EQ(clear, v);
        EXPECT_FALSE(qfSecrets::IsProtected(v));
    }
    EXPECT_FALSE(QFileInfo::exists(keyFile));
}

TEST_F(SecretsTest, OtherKeyFileFailsCleanly) {
    QString stored;
    ASSERT_TRUE(qfSecrets::Protect("geheim", stored));
    qfSecrets::SetKeyFile(dir + "/other.key");
    QString other;
    ASSERT_TRUE(qfSecrets::Protect("x", other)); // makes the second key
    QString clear = "junk", error;
    // The value itself is intact; under another key the GCM tag does not match. The output is
    // emptied, so "junk" must not survive, and the message must not reveal the secret.
    EXPECT_FALSE(qfSecrets::Unprotect(stored, clear, &error));
    EXPECT_TRUE(clear.isEmpty());
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(error.contains("geheim"));
}

TEST_F(SecretsTest, AlteredOrDamagedValuesFailCleanly) {
    QString stored;
    ASSERT_TRUE(qfSecrets::Protect("geheim", stored));
    const QByteArray raw = QByteArray::fromBase64(stored.mid(5).toLatin1());
    QStringList bad;
    // One bit flipped in the nonce, the ciphertext and the tag.
    for (int pos : {0, 12, int(raw.size()) - 1}) {
        // With 34 raw bytes the positions are 0 in the nonce, 12 as the first ciphertext byte and
        // 33 as the last tag byte.
        QByteArray t = raw;
        t[pos] = char(t[pos] ^ 0x01);
        bad << "enc1:" + QString::fromLatin1(t.toBase64());
    }
    // 27 bytes is one less than nonce and tag need. The ten Base64 characters decode to only 7
    // bytes, while the 200000 give 150000 bytes, long enough in form but without a matching tag.
    bad << "enc1:" + QString::fromLatin1(raw.left(raw.size() - 1).toBase64()) // truncated tag
        << "enc1:" + QString::fromLatin1(raw.left(27).toBase64())             // shorter than nonce + tag
        << "enc1:"
        << "enc1:!!!not base64!!!"
        << "enc1:" + stored.mid(5, 10) << "enc1:" + QString(200000, QChar(u'A'))
        << QStringLiteral("enc1:ÄÖÜ");
    for (const QString& v : bad) {
        QString clear = "junk", error;
        EXPECT_FALSE(qfSecrets::Unprotect(v, clear, &error)) << v.left(40);
        EXPECT_TRUE(clear.isEmpty());
        EXPECT_FALSE(error.isEmpty());
        // This variant reports no error, so a caller can't tell a damaged value from an empty
        // secret.
        EXPECT_TRUE(qfSecrets::UnprotectedOrEmpty(v).isEmpty());
    }
}

TEST_F(SecretsTest, DamagedKeyFileIsReportedNotReplaced) {
    QDir().mkpath(QFileInfo(keyFile).absolutePath());
    // Five bytes instead of 32. Overwriting the file with a new key would end any chance of
    // reading older values by repairing it.
    writeFile(keyFile, "short");
    QString stored = "x", error;
    EXPECT_FALSE(qfSecrets::Protect("geheim", stored, &error));
    EXPECT_TRUE(stored.isEmpty());
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(readFile(keyFile), QByteArray("short"));
}

TEST_F(SecretsTest, DefaultLocationIsTheDataFolder) {
    TProgramState state; // the start-up below sets the program's folders
    qfSecrets::SetKeyFile(QString());
    QString stored, error;
    // Without a key path a non-empty secret is refused, not stored as clear text.
    EXPECT_FALSE(qfSecrets::Protect("geheim", stored, &error));
    EXPECT_FALSE(error.isEmpty());
    // The start-up names the key file in the data folder it chose.
    InitProcessValues(dir + "/app/lorvin", dir + "/config");
    EXPECT_EQ(DataDir, dir + "/config/Lorvin");
    EXPECT_EQ(qfSecrets::KeyFile(), DataDir + "/secrets.key");
    // No SetKeyFile call comes between the failure above and this success; InitProcessValues alone
    // has set the path.
    EXPECT_TRUE(qfSecrets::Protect("geheim", stored, &error)) << error;
    EXPECT_TRUE(QFileInfo::exists(DataDir + "/secrets.key"));
}
