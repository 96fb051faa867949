/*
 * Loads picture files into a QImage and writes a QImage out in one of eight numbered formats.
 * Loading picks a reader by file name, content or type number; the file is then read whole through
 * readFile or decoded by a QImageReader under the size checks of readWith. The caller's picture is
 * assigned only after a reader succeeds, failure texts travel through an optional error pointer,
 * and the load functions and ExportPicture turn exceptions into false. The save helpers here
 * commit a save file as their last step, so a failed write keeps the old file.
 */
#include "qfUnits/qfGfxExporter.h"

#include "qfUnits/Bmp2Tiff.h"
#include "qfUnits/Messages.h"
#include "qfUnits/qfFormat.h"
#include "qfUnits/qfIcon.h"
#include "qfUnits/qfMetafile.h"
#include "qfUnits/qfPalette.h"
#include "qfUnits/qfPcx.h"
#include "qfUnits/qfTarga.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>
#include <QSaveFile>

#include <gif_lib.h>

#include <unistd.h>

namespace {

// No picture file of ours is larger; a bigger one is refused before it is read.
constexpr qint64 MaxPictureFileBytes = qint64(1) << 30;

// Returns false so that a failing caller can store its text and leave in one statement; a null
// error pointer drops the text.
bool setError(QString* error, const QString& text) {
    if (error)
        *error = text;
    return false;
}

// Leaves bytes untouched unless the file opens and passes the size check, which comes before
// readAll because that call allocates room for the whole file.
bool readFile(const QString& fileName, QByteArray& bytes, QString* error) {
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly))
        return setError(error, f.errorString());
    if (f.size() > MaxPictureFileBytes)
        return setError(error, QStringLiteral("file too large"));
    bytes = f.readAll();
    return true;
}

// Reads through a Qt reader, refusing pictures whose size would need an unreasonable allocation.
// Qt's own limit (128 MB) would refuse every photo above about 33 megapixels: the reader may use up
// to what the machine can hold instead, and a picture above that is refused with its figures.
bool readWith(QImageReader& reader, QImage& picture, QString* error) {
    // Applies the orientation stored in the file, so a photo taken sideways comes out upright. The
    // checks below use width times height, which a quarter turn does not change.
    reader.setAutoTransform(true);
    const QSize size = reader.size();
    if (size.isValid() && qint64(size.width()) * size.height() > MaxPicturePixels)
        return setError(error, QStringLiteral("picture size out of range"));
    // A reader that cannot tell the size before decoding skips this block as well as the check
    // above, and meets only Qt's own limit.
    if (size.isValid()) {
        const qint64 needed = qint64(size.width()) * size.height() * 4;
        const qint64 limit = PictureMemoryLimit();
        if (needed > limit)
            return setError(error, PictureTooLargeText(size, needed, limit));
        // Four bytes per pixel are assumed. A picture of 8000 × 6000 needs 192,000,000 bytes, 183
        // after the shift and 184 with the one added to round up, so an allocation limit of 128 is
        // raised.
        const int neededMB = int(needed >> 20) + 1;
        // A limit of 0 means none and must stay. The setting is static in QImageReader, so once
        // raised it also holds for later readers in the process.
        if (QImageReader::allocationLimit() != 0 && QImageReader::allocationLimit() < neededMB)
            QImageReader::setAllocationLimit(int(std::min<qint64>(limit >> 20, INT_MAX)));
    }
    QImage image = reader.read();
    if (image.isNull() || image.width() <= 0)
        return setError(error, reader.errorString());
    picture = image;
    return true;
}

// ReadTarga works on the whole file in memory. The result is checked in a local image first, so a
// failed read leaves the caller's picture as it was; readMetafile and readPcx follow the same
// steps.
bool readTarga(const QString& fileName, QImage& picture, QString* error) {
    QByteArray bytes;
    if (!readFile(fileName, bytes, error))
        return false;
    QImage image = ReadTarga(bytes, error);
    if (image.isNull())
        return false;
    picture = image;
    return true;
}

bool readMetafile(const QString& fileName, QImage& picture, QString* error) {
    QByteArray bytes;
    if (!readFile(fileName, bytes, error))
        return false;
    QImage image = ReadMetafile(bytes, error);
    if (image.isNull())
        return false;
    picture = image;
    return true;
}

// Empty bytes stand for a failed encoder, such as WriteGif returning nothing, and are turned away
// before the file is opened. A short write skips commit(), and QSaveFile then drops its temporary
// file.
bool saveBytes(const QString& fileName, const QByteArray& bytes) {
    if (bytes.isEmpty())
        return false;
    QSaveFile f(fileName);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size() && f.commit();
}

// A negative quality keeps the writer's default. commit() runs only after write() has succeeded,
// since it is the step that replaces an existing file.
bool saveWithQt(const QImage& picture, const QString& fileName, const char* format, int quality) {
    QSaveFile f(fileName);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    QImageWriter writer(&f, format);
    if (quality >= 0)
        writer.setQuality(quality);
    return writer.write(picture) && f.commit();
}

// Output callback for giflib: UserData is the byte array given to EGifOpen. The returned count
// must equal length, or the library takes the write as failed.
int gifWrite(GifFileType* gif, const GifByteType* data, int length) {
    static_cast<QByteArray*>(gif->UserData)->append(reinterpret_cast<const char*>(data), length);
    return length;
}

bool readPcx(const QString& fileName, QImage& picture, QString* error) {
    QByteArray bytes;
    if (!readFile(fileName, bytes, error))
        return false;
    QImage image = ReadPcx(bytes, error);
    if (image.isNull())
        return false;
    picture = image;
    return true;
}

// A Windows bitmap under another name (".dib", ".rle"): usually a whole bitmap file, sometimes the
// bitmap without its file header. Read from memory, so no reader is picked by the file's name.
bool readBitmapAlias(const QString& fileName, QImage& picture, QString* error) {
    QByteArray bytes;
    if (!readFile(fileName, bytes, error))
        return false;
    // The whole file comes first, then the headerless form. Each attempt gets a fresh buffer at
    // position 0, because the first reader may have consumed bytes. When the second attempt
    // succeeds, the first one's error text remains, which LoadPictureByExtension clears.
    for (const char* format : {"bmp", "dib"}) {
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer, format);
        reader.setDecideFormatFromContent(false);
        if (readWith(reader, picture, error))
            return true;
    }
    return false;
}

// Like isTargaName, this compares exactly, so the suffix must come in lower case and without its
// dot.
bool isBitmapAlias(const QString& suffix) {
    return suffix == QLatin1String("dib") || suffix == QLatin1String("rle");
}

// Other names the formats go by: ".dib" and ".rle" are Windows bitmaps, ".icb", ".vda", ".vst" and
// ".win" are Targa pictures.
bool isTargaName(const QString& suffix) {
    static const QStringList names = {QStringLiteral("tga"), QStringLiteral("icb"), QStringLiteral("vda"),
                                      QStringLiteral("vst"), QStringLiteral("win")};
    return names.contains(suffix);
}

} // namespace

qint64 PictureMemoryLimit() {
    // Half of the machine's memory: the picture, its screen copy and the rest of the program must fit.
    const long pages = sysconf(_SC_PHYS_PAGES);
    // With 4,194,304 pages of 4096 bytes (16 GB) the limit is 8 GB. A small machine still gets 256
    // MB, and 1 GB is assumed when the system does not tell its figures.
    const long pageSize = sysconf(_SC_PAGESIZE);
    if (pages <= 0 || pageSize <= 0)
        return qint64(1) << 30;
    return std::max<qint64>(qint64(pages) * pageSize / 2, qint64(256) << 20);
}

// The four arguments must keep the order of the placeholders. The shifts round down to whole
// megabytes, so 192,000,000 bytes are shown as 183.
QString PictureTooLargeText(QSize size, qint64 needed, qint64 limit) {
    return qfFormat(
        LangMessage(QStringLiteral("Messages"), QStringLiteral("picture_too_large"),
                    QStringLiteral("Das Bild (%d × %d Pixel) braucht %d MB Arbeitsspeicher; verfügbar "
                                   "sind höchstens %d MB.")),
        size.width(), size.height(), qint64(needed >> 20), qint64(limit >> 20));
}

// Names with a reader of our own are handled before Qt is asked, so the order of these tests
// matters. An exception gives false without adding an error text.
bool LoadPictureDefault(const QString& fileName, QImage& picture, QString* error) {
    try {
        const QString suffix = QFileInfo(fileName).suffix().toLower();
        if (isTargaName(suffix))
            return readTarga(fileName, picture, error);
        if (suffix == QLatin1String("pcx"))
            return readPcx(fileName, picture, error);
        if (isBitmapAlias(suffix))
            return readBitmapAlias(fileName, picture, error);
        QImageReader reader(fileName);
        reader.setDecideFormatFromContent(false);
        return readWith(reader, picture, error);
    } catch (...) {
        return false;
    }
}

bool LoadPictureAs(const QString& fileName, int kind, QImage& picture, QString* error) {
    try {
        // When the default loading of a GIF fails, control falls through to the reader fixed to
        // "gif" below, whose error text then replaces the earlier one.
        if (kind == 2 && LoadPictureDefault(fileName, picture, error))
            return true;
        switch (kind) {
        case 1:
            return readMetafile(fileName, picture, error);
        case 6:
            return readTarga(fileName, picture, error);
        default:
            break;
        }
        // Indexed by kind. The null entries at 1 and 6 are not reached, because the switch has
        // already returned for metafiles and Targa; the range check has to stay ahead of the
        // lookup.
        static const char* const formats[] = {"bmp", nullptr, "gif", "ico", "jpeg", "png", nullptr, "tiff"};
        if (kind < 0 || kind > 7)
            return false;
        QImageReader reader(fileName, formats[kind]);
        reader.setDecideFormatFromContent(false);
        // From here on the result is ARGB32 when the reader gives an alpha channel and RGB32
        // otherwise. The branches that returned above hand over the pixel format of their reader,
        // so callers cannot count on one format for all kinds.
        QImage image;
        if (!readWith(reader, image, error))
            return false;
        // The picture ends up as a bitmap of the reader's size.
        picture = image.hasAlphaChannel() ? image.convertToFormat(QImage::Format_ARGB32)
                                          : image.convertToFormat(QImage::Format_RGB32);
        return true;
    } catch (...) {
        return false;
    }
}

// Runs through up to three stages until one loads the picture: by name, by content, then by
// extension again. result is reset first, so fileName must not refer to result's own FileName.
void LoadPictureByExtension(const QString& fileName, QImage& picture, TPictureLoadResult& result) {
    result = TPictureLoadResult();
    result.FileName = fileName;
    QElapsedTimer timer;
    timer.start();
    QString* error = &result.Error;
    try {
        const QString suffix = QFileInfo(fileName).suffix().toLower();
        const QString ext = suffix.isEmpty() ? QString() : u'.' + suffix;
        bool loaded = false;
        // Set once a reader's verdict is final, so that no later stage runs even if it failed. A
        // failed GIF or PNG attempt leaves it false and the content gets its turn.
        bool decided = false;
        if (ext.contains(QLatin1String("gif"))) {
            loaded = LoadPictureAs(fileName, 2, picture, error);
        } else if (ext.contains(QLatin1String("png"))) {
            loaded = LoadPictureAs(fileName, 5, picture, error);
        }
        // These names go straight to their reader and end the search. ".tga" is left out here,
        // because its content is probed first.
        if (!loaded && !decided && suffix == QLatin1String("pcx")) {
            decided = true;
            loaded = readPcx(fileName, picture, error);
        } else if (!loaded && !decided && isBitmapAlias(suffix)) {
            decided = true;
            loaded = readBitmapAlias(fileName, picture, error);
        } else if (!loaded && !decided && isTargaName(suffix) && suffix != QLatin1String("tga")) {
            decided = true;
            loaded = readTarga(fileName, picture, error);
        }
        if (!loaded && !decided) {
            // A reader that recognises the content. Targa and WBMP have no signature of their own,
            // and a Targa header also passes the icon reader's check, so for a ".tga" name our
            // Targa reader tries first and the guess only when that fails; a file Qt's guess takes
            // for a Targa is read by our reader.
            QFile probe(fileName);
            if (probe.open(QIODevice::ReadOnly)) {
                QByteArray format = QImageReader::imageFormat(&probe);
                probe.close();
                // Dropping this guess leaves the choice to the extension stage below, as for
                // content that no reader recognises.
                if (format == "wbmp")
                    format.clear();
                if (!format.isEmpty() && ext.contains(QLatin1String("tga")) &&
                    (format == "ico" || format == "cur" || format == "tga")) {
                    // The text is kept apart because a failure here is final only if the guess was
                    // "tga" too. With a guess of "ico" or "cur", Qt's reader for that format runs
                    // next and reports its own error.
                    QString tgaError;
                    loaded = readTarga(fileName, picture, &tgaError);
                    if (!loaded && format == "tga")
                        setError(error, tgaError);
                    if (loaded || format == "tga")
                        decided = true;
                }
                if (decided) {
                    // read above
                } else if (format == "tga") {
                    decided = true;
                    loaded = readTarga(fileName, picture, error);
                } else if (!format.isEmpty()) {
                    // Recognised content settles the matter: if this reader fails, the extension
                    // is not tried afterwards and its error is the one reported.
                    decided = true;
                    QImageReader reader(fileName, format);
                    reader.setDecideFormatFromContent(false);
                    loaded = readWith(reader, picture, error);
                }
            } else {
                // decided stays false, so the extension stage still runs and its reader may
                // replace this text.
                setError(error, probe.errorString());
            }
        }
        if (!loaded && !decided) {
            // These are substring tests on the dotted suffix, so "jp" covers ".jpg", ".jpeg" and
            // ".jpe" alike. A name without a suffix matches none of them and ends in the default
            // loading.
            if (ext.contains(QLatin1String("jp")))
                loaded = LoadPictureAs(fileName, 4, picture, error);
            else if (ext.contains(QLatin1String("emf")) || ext.contains(QLatin1String("wmf")))
                loaded = LoadPictureAs(fileName, 1, picture, error);
            else if (ext.contains(QLatin1String("tga")))
                loaded = LoadPictureAs(fileName, 6, picture, error);
            else if (ext.contains(QLatin1String("tif")))
                loaded = LoadPictureAs(fileName, 7, picture, error);
            else
                loaded = LoadPictureDefault(fileName, picture, error);
        }
        result.Loaded = loaded;
    } catch (...) {
        result.Loaded = false;
    }
    // An earlier failed attempt may have left its text although a later reader succeeded.
    if (result.Loaded)
        result.Error.clear();
    result.LoadTime = timer.elapsed();
}

QByteArray WriteGif(const QImage& picture) {
    // GIF stores width and height in 16 bits each.
    if (picture.isNull() || picture.width() > 0xffff || picture.height() > 0xffff)
        return {};
    // The row loop below takes one index byte per pixel, so it needs an Indexed8 picture; one that
    // already has that format keeps its colours and indexes.
    const QImage indexed =
        picture.format() == QImage::Format_Indexed8 ? picture : ReduceTo256Colours(picture);
    if (indexed.isNull())
        return {};
    QList<QRgb> table = indexed.colorTable();
    // The colour table of a GIF has a power of two entries, at least 2.
    int bits = 1;
    // Five colours give 3 bits and a table of 8, the last three filled with black; one colour
    // still gives 1 bit and two entries.
    while ((1 << bits) < table.size())
        ++bits;
    if (bits > 8)
        return {};
    table.resize(1 << bits, qRgb(0, 0, 0));
    QByteArray out;
    int err = 0;
    // out is handed to gifWrite as UserData and must outlive gif, since closing the file also
    // writes to it.
    GifFileType* gif = EGifOpen(&out, gifWrite, &err);
    if (!gif)
        return {};
    ColorMapObject* map = GifMakeMapObject(1 << bits, nullptr);
    bool ok = map != nullptr;
    if (ok) {
        for (int i = 0; i < table.size(); ++i)
            map->Colors[i] = GifColorType{GifByteType(qRed(table[i])), GifByteType(qGreen(table[i])),
                                          GifByteType(qBlue(table[i]))};
        const int w = indexed.width(), h = indexed.height();
        // giflib keeps its own copy of the colour map, so map can be freed below before the file
        // is closed. The null map of the image makes it use this global one.
        ok = EGifPutScreenDesc(gif, w, h, bits, 0, map) == GIF_OK &&
             EGifPutImageDesc(gif, 0, 0, w, h, false, nullptr) == GIF_OK;
        // Passes exactly w indexes per row, leaving out the padding of the scan line, and stops at
        // the first failure.
        for (int y = 0; ok && y < h; ++y)
            ok = EGifPutLine(gif, const_cast<GifPixelType*>(indexed.constScanLine(y)), w) == GIF_OK;
        GifFreeMapObject(map);
    }
    // Runs after failed steps too, because it releases gif; on the good path it writes the end of
    // the file, so its result counts.
    if (EGifCloseFile(gif, &err) != GIF_OK)
        ok = false;
    return ok ? out : QByteArray();
}

bool ExportPicture(const QImage& picture, const QString& fileName, int type, int pngLevel, int jpgQuality) {
    // With the type checked here, the default branch below stands for 7 alone.
    if (picture.isNull() || type < 0 || type > 7)
        return false;
    try {
        switch (type) {
        case 0:
            // The alpha channel is dropped before the bitmap is written; -1 leaves the writer's
            // quality alone.
            return saveWithQt(picture.hasAlphaChannel() ? picture.convertToFormat(QImage::Format_RGB32)
                                                        : picture,
                              fileName, "bmp", -1);
        case 1:
            return saveBytes(fileName, fileName.endsWith(QLatin1String(".wmf"), Qt::CaseInsensitive)
                                           ? WritePlaceableMetafile(picture)
                                           : WriteEnhMetafile(picture));
        case 2:
            return saveBytes(fileName, WriteGif(picture));
        case 3:
            return TqfIcon::SaveBitmapAsIcon(picture, fileName);
        case 4:
            // JPEG has no alpha channel, so the picture is made opaque first.
            return saveWithQt(picture.convertToFormat(QImage::Format_RGB32), fileName, "jpeg",
                              qBound(0, jpgQuality, 100));
        case 5: {
            // Qt's PNG writer takes the deflate level as a quality: level = (100 - quality) * 9 / 91.
            const int level = qBound(0, pngLevel, 9);
            // Adding 8 rounds the division up so that Qt's rounding down returns the same level.
            // Level 6 gives 554 / 9 = 61 and quality 39, and 61 * 9 / 91 is 6 again; without the
            // 8, level 1 would come back as 0.
            const int quality = 100 - (level * 91 + 8) / 9;
            return saveWithQt(picture, fileName, "png", quality);
        }
        case 6:
            return saveBytes(fileName, WriteTarga(picture));
        default:
            return SaveBitmapAsTiff(fileName, picture);
        }
    } catch (...) {
        return false;
    }
}
