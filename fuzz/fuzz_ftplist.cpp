// FTP listings from a server: no entry whose name is unsafe as a local file name or path step ever
// comes out of the parsers (no "/", "\", "..", NUL, CR or LF), whatever the reply holds.
#include "FuzzSupport.h"
#include "platform/ftp/FtpListing.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray reply = fuzz::bytes(data, size);
    QStringList refused;
    for (const QList<TFtpEntry>& entries :
         {FtpListing::ParseList(reply, &refused), FtpListing::ParseMlsd(reply, &refused)}) {
        for (const TFtpEntry& e : entries) {
            FUZZ_CHECK(FtpListing::IsSafeName(e.name));
            FUZZ_CHECK(!e.name.isEmpty() && e.name != QLatin1String(".") && e.name != QLatin1String(".."));
            for (QChar c : e.name)
                FUZZ_CHECK(c != u'/' && c != u'\\' && c != u'\0' && c != u'\r' && c != u'\n');
        }
    }
    for (const QString& r : refused)
        FtpListing::Printable(r);
    return 0;
}
