// The archive container (".lva") on any file image. What it reads without finding damage is written
// again and must read back the same, in the same form (compressed, encrypted).
#include "FuzzSupport.h"
#include "export/HKStreamCol.h"

#include <stdexcept>

namespace {

bool load(THKStreams& s, const QByteArray& file) {
    bool damaged = false;
    s.OnCorrupt = [&](THKStreams*, const QString&) { damaged = true; };
    try {
        s.LoadFromBytes(file);
    } catch (const EReadError&) {
        return false;
    }
    return !damaged;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    THKStreams first;
    first.setKey(QStringLiteral("Lorvin"));
    first.MaxBodyBytes = 16 << 20;
    if (!load(first, fuzz::bytes(data, size)))
        return 0;
    QByteArray saved;
    try {
        saved = first.SaveToBytes();
    } catch (const std::runtime_error&) {
        return 0; // a weak key or names that cannot be stored: refused, as it should be
    }
    THKStreams second;
    second.setKey(QStringLiteral("Lorvin"));
    FUZZ_CHECK(load(second, saved));
    FUZZ_CHECK(second.Names() == first.Names());
    for (int i = 0; i < first.Count(); ++i)
        FUZZ_CHECK(second.StreamData(i) == first.StreamData(i));
    FUZZ_CHECK(second.Compressed() == first.Compressed() && second.Encrypted() == first.Encrypted());
    return 0;
}
