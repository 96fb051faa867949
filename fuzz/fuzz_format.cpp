// Language-file templates are outside text: the formatter fills any template with any arguments in
// one pass, never reads past its arguments and never lets an argument's own "%s" be filled again.
#include "FuzzSupport.h"
#include "qfUnits/qfFormat.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString templ = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    const QString marker = QStringLiteral("%s%d<arg>");
    const QString out = qfFormat(templ, marker, 42, marker);
    qfFormat(templ, TFormatArgs{});
    qfFormat(templ, 1, 2u, QStringLiteral("x"));
    // An argument is put in as it is: its "%s" stays in the result as often as it was put in, so the
    // result holds at most as many markers as the template has placeholders (two take one).
    FUZZ_CHECK(out.count(QStringLiteral("<arg>")) <= templ.count(u'%'));
    return 0;
}
