/*
 * Checks the Blowfish code from the single block up to whole streams. Single blocks are compared
 * with OpenSSL and with a direct call of the round function, which fixes the byte order and the
 * way a key is spread. The later tests encrypt whole buffers, open the result with the raw block
 * calls to see the padding, and then check which keys and damaged inputs are refused and that
 * refused data stays as it was. Random keys and data come from fixed seeds, so a failing case can
 * be repeated.
 */
#include "export/HKBlowfish.h"

#include "ArchiveTestUtil.h"

#include <QBuffer>
#define OPENSSL_SUPPRESS_DEPRECATED
#include <gtest/gtest.h>
#include <openssl/blowfish.h>

using namespace archivetest;

namespace {

// Found by searching: its schedule leaves two equal entries in one S-box.
const QByteArray kWeakKey("Key7885");

// Reverses the bytes within each group of four, so 00 00 00 01 becomes 01 00 00 00. Applying it
// twice gives the input back, so one helper serves both directions. A tail shorter than four bytes
// is left as it is.
QByteArray swapHalves(QByteArray b) {
    for (qsizetype i = 0; i + 4 <= b.size(); i += 4)
        std::reverse(b.begin() + i, b.begin() + i + 4);
    return b;
}

} // namespace

// The published cipher as OpenSSL's libcrypto computes it (its own low-level Blowfish, no provider
// needed) agrees with ours once the archive's little-endian halves are turned into the usual
// big-endian ones.
TEST(Blowfish, AgreesWithOpenSsl) {
    std::mt19937 rng(42);
    struct Case {
        QByteArray key, block;
    };
    std::vector<Case> cases = {
        {"Lorvin", QByteArray(8, '\0')},
        {"Lorvin", QByteArray::fromHex("0000000100000000")},
        {QByteArray(56, '\xFF'), QByteArray(8, '\xFF')},
        {"abcd", QByteArray::fromHex("0123456789abcdef")},
    };
    // The lengths sit around the four-byte word, the usual 56-byte key limit and the 72 bytes that
    // the key schedule takes in. Three random pairs for each of the 16 lengths make 48 cases
    // besides the four fixed ones.
    for (int len : {1, 2, 3, 4, 5, 7, 8, 13, 16, 31, 32, 55, 56, 57, 71, 72})
        for (int k = 0; k < 3; ++k)
            cases.push_back({randomBytes(len, rng()), randomBytes(8, rng())});
    for (size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        BF_KEY ref;
        BF_set_key(&ref, int(c.key.size()), reinterpret_cast<const unsigned char*>(c.key.constData()));
        const QByteArray in = swapHalves(c.block);
        QByteArray expected(8, '\0');
        BF_ecb_encrypt(reinterpret_cast<const unsigned char*>(in.constData()),
                       reinterpret_cast<unsigned char*>(expected.data()), &ref, BF_ENCRYPT);

        blowfish::TBlowfish bf;
        ASSERT_TRUE(bf.setKey(c.key));
        QByteArray block = c.block;
        bf.encryptBlocks(block.data(), block.size());
        EXPECT_EQ(swapHalves(block).toHex(), expected.toHex()) << "case " << i;
        // Decrypting the same buffer with the same object also shows that encrypting leaves the
        // key schedule intact.
        bf.decryptBlocks(block.data(), block.size());
        EXPECT_EQ(block, c.block);
    }
}

TEST(Blowfish, KeyIsRepeatedOverSeventyTwoBytes) {
    // Short keys act like their repetition, long keys end after 72 bytes.
    auto cipherOf = [](const QByteArray& key) {
        blowfish::TBlowfish bf;
        // A fatal assertion cannot be used here, because it returns without a value and this
        // lambda returns the block.
        EXPECT_TRUE(bf.setKey(key));
        QByteArray b("8 bytes!");
        bf.encryptBlocks(b.data(), b.size());
        return b;
    };
    EXPECT_EQ(cipherOf("x"), cipherOf("xxxx"));
    EXPECT_EQ(cipherOf("abc"), cipherOf("abcabcabcabc"));
    const QByteArray long72 = randomBytes(72, 5);
    EXPECT_EQ(cipherOf(long72), cipherOf(long72 + "tail adds nothing"));
    // Without this counter-check, a cipher that ignored its key would pass the comparisons above.
    EXPECT_NE(cipherOf("abc"), cipherOf("abd"));
}

TEST(Blowfish, LeftHalfIsReadLittleEndian) {
    blowfish::TBlowfish bf;
    ASSERT_TRUE(bf.setKey("Lorvin"));
    QByteArray block = QByteArray::fromHex("0000000100000000");
    bf.encryptBlocks(block.data(), block.size());
    // The bytes 00 00 00 01 read with the lowest byte first give 0x01000000; a big-endian read
    // would give 1.
    uint32_t l = 0x01000000, r = 0;
    bf.encipher(l, r);
    QByteArray expect;
    putLE(expect, l, 4);
    putLE(expect, r, 4);
    EXPECT_EQ(block, expect);
}

TEST(Blowfish, PaddingAndRoundTrip) {
    struct Case {
        int size, padded, padByte;
    };
    // The padding takes n + 1 bytes with n from 1 to 8, so it is never a lone count byte. Size 6
    // needs one 0x01 and the count, which makes 8. Size 7 has room only for the count, so a
    // further block is added: 16 - 7 - 1 = 8.
    for (Case c : {Case{1, 8, 6}, Case{6, 8, 1}, Case{7, 16, 8}, Case{8, 16, 7}, Case{15, 24, 8},
                   Case{16, 24, 7}, Case{1000, 1008, 7}}) {
        SCOPED_TRACE(c.size);
        const QByteArray plain = randomBytes(c.size, uint32_t(c.size));
        QBuffer buf;
        buf.setData(plain);
        buf.open(QIODevice::ReadWrite);
        EncryptStream(buf, "Lorvin");
        const QByteArray sealed = buf.data();
        ASSERT_EQ(sealed.size(), c.padded);
        EXPECT_EQ(buf.pos(), 0);
        // The raw blocks show the padding: n bytes 0x01 and the byte n.
        QByteArray raw = sealed;
        blowfish::TBlowfish bf;
        ASSERT_TRUE(bf.setKey("Lorvin"));
        bf.decryptBlocks(raw.data(), raw.size());
        const int n = uint8_t(raw.back());
        EXPECT_EQ(n, c.padByte);
        EXPECT_EQ(raw.left(c.size), plain);
        EXPECT_EQ(raw.mid(c.size, n), QByteArray(n, '\x01'));
        DecryptStream(buf, "Lorvin");
        EXPECT_EQ(buf.data(), plain);
    }
    // Empty input gets no padding block and stays empty in both directions.
    QBuffer empty;
    empty.open(QIODevice::ReadWrite);
    EncryptStream(empty, "Lorvin");
    EXPECT_TRUE(empty.data().isEmpty());
    DecryptStream(empty, "Lorvin");
    EXPECT_TRUE(empty.data().isEmpty());
}

TEST(Blowfish, KeysAndDamageAreChecked) {
    QByteArray data("some archive body");
    EXPECT_THROW(blowfish::encryptBytes(data, ""), ECipherError);
    // Keys may have 1 to 255 bytes, although bytes after the 72nd change nothing.
    EXPECT_THROW(blowfish::encryptBytes(data, QByteArray(256, 'k')), ECipherError);
    EXPECT_EQ(data, QByteArray("some archive body"));
    QByteArray max = data;
    blowfish::encryptBytes(max, QByteArray(255, 'k'));
    blowfish::decryptBytes(max, QByteArray(255, 'k'));
    EXPECT_EQ(max, data);

    // A refused key: encrypting fails loudly, decrypting leaves the data as it is.
    blowfish::TBlowfish bf;
    EXPECT_FALSE(bf.setKey(kWeakKey));
    QByteArray weak = data;
    EXPECT_THROW(blowfish::encryptBytes(weak, kWeakKey), ECipherError);
    EXPECT_EQ(weak, data);
    blowfish::decryptBytes(weak, kWeakKey);
    EXPECT_EQ(weak, data);

    // The 17 bytes become 24 with n = 6. Cutting three leaves 21, which is not a whole number of
    // blocks.
    QByteArray sealed = data;
    blowfish::encryptBytes(sealed, "right key");
    const QByteArray before = sealed;
    EXPECT_THROW(blowfish::decryptBytes(sealed, "wrong key"), ECipherError);
    EXPECT_EQ(sealed, before); // left unchanged on failure
    QByteArray cut = before.left(before.size() - 3);
    EXPECT_THROW(blowfish::decryptBytes(cut, "right key"), ECipherError);
    QByteArray flipped = before;
    flipped[flipped.size() - 1] = char(flipped.back() ^ 0x40); // last block: padding garbled
    EXPECT_THROW(blowfish::decryptBytes(flipped, "right key"), ECipherError);
}
