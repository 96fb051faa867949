// Pictures from outside through the program's loader (by file name extension: Targa, our metafiles
// and Qt's readers): any bytes end in a picture or an error, within the pixel limit (run with a capped
// memory). A Targa the reader accepts writes and reads back to the same pixels. The first byte of an
// input picks the extension.
#include "FuzzSupport.h"
#include "qfUnits/qfGfxExporter.h"
#include "qfUnits/qfTarga.h"

#include <QFile>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::app();
    if (size < 1)
        return 0;
    static const char* const kinds[] = {"tga", "emf", "wmf", "png", "gif",  "bmp",
                                        "jpg", "ico", "tif", "xpm", "webp", "pcx"};
    const char* ext = kinds[data[0] % (sizeof kinds / sizeof *kinds)];
    const QByteArray bytes = fuzz::bytes(data + 1, size - 1);
    const QString path = fuzz::tempDir() + QStringLiteral("/picture.") + QLatin1String(ext);
    {
        QFile f(path);
        FUZZ_CHECK(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }
    QImage picture;
    TPictureLoadResult result;
    LoadPictureByExtension(path, picture, result);
    if (!picture.isNull())
        FUZZ_CHECK(qint64(picture.width()) * picture.height() <= MaxPicturePixels);
    const QImage tga = ReadTarga(bytes);
    if (!tga.isNull()) {
        const QImage again = ReadTarga(WriteTarga(tga));
        FUZZ_CHECK(again.size() == tga.size());
        FUZZ_CHECK(again.convertToFormat(QImage::Format_ARGB32) ==
                   tga.convertToFormat(QImage::Format_ARGB32));
    }
    return 0;
}
