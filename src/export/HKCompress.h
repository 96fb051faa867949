#pragma once
#include <QByteArray>
#include <QByteArrayView>
#include <functional>
#include <stdexcept>

class QIODevice;

// LZH codec of the archive files: a signed 32-bit little-endian count of uncompressed bytes, then
// the bit stream of the LHA "-lh5-" method (8 KiB window, matches of 3 to 256 bytes, Huffman blocks).
// There is no check sum and no end marker, so the decoder trusts nothing it reads: every table is
// checked, and data that ends before the announced count is produced is reported as corrupt.

// Raised by the decoder for any damaged input.
class ECorruptFile : public std::runtime_error {
public:
    explicit ECorruptFile(const char* detail = nullptr);
};

// Reads `source` from its current position to its end and writes the length field and the bit
// stream at the current position of `dest`, block by block. A file is mapped, not copied. Inputs of 2
// GiB or more do not fit the length field and raise std::length_error.
void CompressStream(QIODevice& source, QIODevice& dest);

// Decoding never trusts the length field for how much it may produce. Real data cannot shrink beyond a
// fixed ratio (a zero-bit code in a block of one symbol comes close, and only for trivial content), so
// output beyond `ratio` times the stream plus `floor` bytes, or beyond `maxOutput`, is damage. A
// caller may also check the first `prefixSize` decoded bytes before anything more is decoded: when
// `acceptPrefix` returns false the decoder stops as for damaged data.
struct TLzhLimits {
    qint64 maxOutput = qint64(1) << 30;
    qint64 ratio = 1000;
    qint64 floor = qint64(64) << 20;
    qsizetype prefixSize = 0;
    std::function<bool(QByteArrayView)> acceptPrefix;

    // The most output a stream of `inputBytes` may produce under these limits.
    qint64 bound(qint64 inputBytes) const;
};

// Reads the length field at the current position of `source`, decodes the bit stream behind it (up to
// the end of `source`) and writes the bytes at the current position of `dest` through a buffer of
// about 1 MiB. Raises ECorruptFile; what was decoded before the damage may already be in `dest`.
void DecompressStream(QIODevice& source, QIODevice& dest);

namespace lzh {
// The bare bit stream (no length field).
QByteArray compress(QByteArrayView data);
// Decodes exactly `length` bytes from the bare bit stream `bits`. The output grows with what is
// really decoded, so a false `length` cannot cause a large allocation on its own; a length beyond
// what `limits` allow for the stream's size is damage.
QByteArray decompress(QByteArrayView bits, qint64 length, const TLzhLimits& limits = {});

// Length field + bit stream, the form CompressStream writes.
QByteArray compressWithLength(QByteArrayView data);
QByteArray decompressWithLength(QByteArrayView stream, const TLzhLimits& limits = {});
} // namespace lzh
