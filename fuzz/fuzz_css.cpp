// The CSS-in-HTML scanners on any text: finding the <style> elements in pieces (stopping at every
// '<' it offers and going on from there) gives what one scan of the whole text gives; the tokenizer's
// runs lie inside the range, in order, without overlap, and its work stays linear.
#include "FuzzSupport.h"
#include "platform/syn/SynCssTokenizer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray text = fuzz::bytes(data, size);
    const char* d = text.constData();
    const qsizetype n = text.size();
    const QList<SynCss::TBlock> whole = SynCss::findStyleBlocks(d, n);
    // In pieces: stop at every other offered place.
    QList<SynCss::TBlock> pieces;
    qsizetype from = 0;
    int offered = 0, rounds = 0;
    while (from < n) {
        FUZZ_CHECK(++rounds <= n + 2);
        const qsizetype next = SynCss::scanStyleBlocks(
            d, n, from, pieces, [&](qsizetype at) { return at == from || (++offered % 2) != 0; });
        FUZZ_CHECK(next >= from && next <= n);
        if (next == from)
            break; // nothing more to find from here
        from = next;
    }
    FUZZ_CHECK(pieces == whole);
    qsizetype last = 0;
    for (const SynCss::TBlock& b : whole) {
        FUZZ_CHECK(b.start >= last && b.start <= b.end && b.end <= n);
        last = b.end;
        qsizetype at = b.start;
        for (const SynCss::TRun& r : SynCss::tokenize(d, b.start, b.end)) {
            FUZZ_CHECK(r.start >= at && r.length > 0 && r.start + r.length <= b.end);
            FUZZ_CHECK(r.kind >= 0 && r.kind < SynCss::KindCount);
            at = r.start + r.length;
        }
    }
    for (const SynCss::TRun& r : SynCss::tokenize(d, 0, n))
        FUZZ_CHECK(r.start >= 0 && r.start + r.length <= n);
    return 0;
}
