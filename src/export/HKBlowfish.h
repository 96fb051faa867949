#pragma once
#include <QByteArray>
#include <QByteArrayView>
#include <array>
#include <cstdint>
#include <stdexcept>

class QBuffer;

// Blowfish in ECB mode as the archive files use it: the data is padded (n bytes 0x01 and the byte n,
// n = 1..8, so the length becomes a multiple of 8) and every 8-byte block is enciphered on its own.
// The two 32-bit halves of a block are read little-endian, so the output differs from the published
// test vectors, which read them big-endian.

// Raised for an unusable key and for encrypted data that does not decrypt to a sound padding.
class ECipherError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Pads the whole buffer and enciphers it in place; the position is set to 0. An empty buffer stays
// empty. Raises ECipherError for an empty key, a key longer than 255 bytes, and a key the cipher
// refuses (its schedule yields an S-box with two equal entries): encrypting with it is impossible,
// and leaving the data in clear would be a silent failure.
void EncryptStream(QBuffer& stream, QByteArrayView key);

// Deciphers the whole buffer in place and removes the padding; the position is set to 0. An empty
// buffer stays empty. A refused key leaves the data as it is, the way such files were written.
// Raises ECipherError for an empty or overlong key and for data that is not a whole number of blocks
// or whose padding is not sound (usually a wrong key); the buffer is then left unchanged.
void DecryptStream(QBuffer& stream, QByteArrayView key);

namespace blowfish {

constexpr int kMaxKeyLength = 255;

class TBlowfish {
public:
    // Runs the key schedule; returns false when the key is refused. Keys must be 1..255 bytes.
    bool setKey(QByteArrayView key);
    void encipher(uint32_t& l, uint32_t& r) const;
    void decipher(uint32_t& l, uint32_t& r) const;
    // Every whole 8-byte block of `data`, halves little-endian.
    void encryptBlocks(char* data, qsizetype size) const;
    void decryptBlocks(char* data, qsizetype size) const;

private:
    uint32_t f(uint32_t x) const {
        return ((s_[0][x >> 24] + s_[1][(x >> 16) & 0xFF]) ^ s_[2][(x >> 8) & 0xFF]) + s_[3][x & 0xFF];
    }
    std::array<uint32_t, 18> p_{};
    std::array<std::array<uint32_t, 256>, 4> s_{};
};

// Byte-array forms of the stream routines.
void encryptBytes(QByteArray& data, QByteArrayView key);
void decryptBytes(QByteArray& data, QByteArrayView key);

} // namespace blowfish
