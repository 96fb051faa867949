// The uudecoder on any text, as bytes and as lines, and the round trip of any data.
#include "FuzzSupport.h"
#include "export/uUUEDeEnCode.h"
#include "qfUnits/qfCodec.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray in = fuzz::bytes(data, size);
    QString name;
    try {
        UUDecode(in, &name);
        UUEIsSafeFileName(name);
    } catch (const UUEError&) {
    }
    try {
        UUDecodeLines(qfCodec::splitLines(qfCodec::decode(in)), &name);
    } catch (const UUEError&) {
    }
    QString back;
    FUZZ_CHECK(UUDecode(UUEncode(in, QStringLiteral("seed.bin"), 0644), &back) == in);
    FUZZ_CHECK(back == QStringLiteral("seed.bin"));
    return 0;
}
