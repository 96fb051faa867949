// The LZH decoder of the archive files on any byte stream, and the codec's round trip: whatever the
// input, the encoder's output decodes back to it.
#include "FuzzSupport.h"
#include "export/HKCompress.h"

#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray in = fuzz::bytes(data, size);
    TLzhLimits limits;
    limits.maxOutput = 16 << 20; // far above what short inputs hold; keeps each run quick
    try {
        const QByteArray out = lzh::decompressWithLength(in, limits);
        int32_t length = 0;
        std::memcpy(&length, data, 4);
        FUZZ_CHECK(out.size() == length);
    } catch (const ECorruptFile&) {
    }
    FUZZ_CHECK(lzh::decompressWithLength(lzh::compressWithLength(in)) == in);
    return 0;
}
