/*
 * Stores a picture as a metafile holding one uncompressed 32-bit bitmap, and turns metafiles made
 * of such bitmap records back into a picture. Both writers get header and rows from dibOf and wrap
 * them in their own records, enhanced or placeable Windows. ReadMetafile looks at the first bytes
 * and hands the data to playEnhanced or playWindows, which walk the records, decode each bitmap
 * with decodeDib and paint it onto a white canvas. A record of another kind ends the reading with
 * an error instead of a partial picture. Sizes and offsets read from the data are compared with
 * the bytes present before they are used.
 */
#include "qfUnits/qfMetafile.h"

#include "qfUnits/qfTarga.h"

#include <QPainter>

#include <QtEndian>
#include <algorithm>

namespace {

// The enhanced records the reader accepts; the header counts only at offset 0.
constexpr quint32 EmrHeader = 1, EmrEof = 14, EmrStretchDIBits = 81;
// The same for Windows metafiles, where the function code is the third word of a record.
constexpr quint16 MetaEof = 0x0000, MetaStretchDIB = 0x0f43, MetaDIBStretchBlt = 0x0b41;
constexpr quint32 PlaceableKey = 0x9ac6cdd7;
// Plain copy of the source. The writers store it; the readers don't look at the raster operation.
constexpr quint32 SrcCopy = 0x00cc0020;

// Metafiles are little-endian, so the bytes are laid out explicitly instead of copying the host's
// integer.
void put16(QByteArray& b, quint16 v) {
    char c[2];
    qToLittleEndian(v, c);
    b.append(c, 2);
}

void put32(QByteArray& b, quint32 v) {
    char c[4];
    qToLittleEndian(v, c);
    b.append(c, 4);
}

// A 32-bit bottom-up device-independent bitmap: the 40-byte header and the rows.
QByteArray dibOf(const QImage& picture, QByteArray* bitsOut) {
    // On a little-endian machine an RGB32 pixel lies in memory as blue, green, red, filler, which
    // is the order a 32-bit bitmap wants, so whole rows can be copied below. Four bytes a pixel
    // also means that rows need no padding.
    const QImage src = picture.convertToFormat(QImage::Format_RGB32);
    const int w = src.width(), h = src.height();
    QByteArray header;
    put32(header, 40);
    put32(header, quint32(w));
    put32(header, quint32(h));
    put16(header, 1);
    put16(header, 32);
    put32(header, 0);
    put32(header, quint32(w) * quint32(h) * 4);
    put32(header, 2835);
    put32(header, 2835);
    put32(header, 0);
    put32(header, 0);
    QByteArray bits;
    bits.resize(qsizetype(w) * h * 4);
    for (int y = 0; y < h; ++y)
        memcpy(bits.data() + qsizetype(h - 1 - y) * w * 4, src.constScanLine(y), size_t(w) * 4);
    *bitsOut = bits;
    return header;
}

// Gives back false so that a check can return it directly; the functions that return a picture put
// it before a comma and a null QImage. The caller may pass no error string.
bool fail(QString* error, const QString& text) {
    if (error)
        *error = text;
    return false;
}

// A canvas may be this much larger than the bitmaps drawn on it (or 16 megapixels, whichever is
// more): a few bytes that stretch one pixel over a gigabyte canvas are refused before it is made.
constexpr qint64 kCanvasPerSourcePixel = 64;
// 16,777,216 pixels. The factor of 64 takes over only once the bitmaps hold more than 262,144
// pixels, such as one larger than 512 x 512.
constexpr qint64 kCanvasFloor = qint64(4096) * 4096;

bool canvasFits(qint64 canvasPixels, qint64 sourcePixels) {
    return canvasPixels <= std::max(kCanvasFloor, sourcePixels * kCanvasPerSourcePixel);
}

QString canvasTooLargeText() {
    return QStringLiteral("metafile canvas larger than its content needs");
}

// The checks of decodeDib without decoding: the bitmap's size, or false with the reason.
bool checkDib(const uchar* info, qsizetype infoSize, qsizetype bitsSize, QSize& size, QString* error) {
    // The size test must come first: it makes the read of the header length valid, and 40 bytes
    // cover the fixed offsets read below.
    if (infoSize < 40 || qFromLittleEndian<quint32>(info) < 40)
        return fail(error, QStringLiteral("damaged bitmap record"));
    const qint32 w = qFromLittleEndian<qint32>(info + 4);
    const qint32 rawH = qFromLittleEndian<qint32>(info + 8);
    const int bpp = qFromLittleEndian<quint16>(info + 14);
    const quint32 compression = qFromLittleEndian<quint32>(info + 16);
    // INT32_MIN has no positive counterpart in 32 bits, so it is turned away before the height is
    // negated. Other negative heights are valid and mean top-down rows.
    if (rawH == INT32_MIN || w <= 0 || rawH == 0)
        return fail(error, QStringLiteral("damaged bitmap record"));
    const qint32 h = rawH < 0 ? -rawH : rawH;
    if (qint64(w) * h > MaxPicturePixels)
        return fail(error, QStringLiteral("picture size out of range"));
    if (compression != 0 || (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 24 && bpp != 32))
        return fail(error, MetafileNotDisplayableText());
    // Rows are padded to 4 bytes: 5 pixels of 24 bits are 120 bits, (120 + 31) / 32 = 4 units, so
    // 16 bytes a row. The 64-bit arithmetic keeps the product from overflowing.
    if (((qint64(w) * bpp + 31) / 32) * 4 * h > bitsSize)
        return fail(error, QStringLiteral("damaged bitmap record"));
    size = QSize(w, h);
    return true;
}

// Decodes a device-independent bitmap (header, colour table, rows) of 1, 4, 8, 24 or 32 bits
// without compression; every size is checked against the bytes there are.
QImage decodeDib(const uchar* info, qsizetype infoSize, const uchar* bits, qsizetype bitsSize,
                 QString* error) {
    // Repeats the tests of checkDib, because playWindows calls this without checking first. `info`
    // must hold the header and colour table, `bits` the rows; the two sizes are the limits for
    // reading.
    if (infoSize < 40 || qFromLittleEndian<quint32>(info) < 40)
        return fail(error, QStringLiteral("damaged bitmap record")), QImage();
    const qint32 w = qFromLittleEndian<qint32>(info + 4);
    const qint32 rawH = qFromLittleEndian<qint32>(info + 8);
    const int bpp = qFromLittleEndian<quint16>(info + 14);
    const quint32 compression = qFromLittleEndian<quint32>(info + 16);
    quint32 used = qFromLittleEndian<quint32>(info + 32);
    const quint32 headerSize = qFromLittleEndian<quint32>(info);
    if (rawH == INT32_MIN || w <= 0 || rawH == 0)
        return fail(error, QStringLiteral("damaged bitmap record")), QImage();
    const bool topDown = rawH < 0;
    const qint32 h = topDown ? -rawH : rawH;
    if (qint64(w) * h > MaxPicturePixels)
        return fail(error, QStringLiteral("picture size out of range")), QImage();
    if (compression != 0 || (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 24 && bpp != 32))
        return fail(error, MetafileNotDisplayableText()), QImage();
    // Bytes from one stored row to the next, including the padding.
    const qint64 stride = ((qint64(w) * bpp + 31) / 32) * 4;
    if (stride * h > bitsSize)
        return fail(error, QStringLiteral("damaged bitmap record")), QImage();
    QList<QRgb> table;
    if (bpp <= 8) {
        // A count of 0 stands for the full table, 256 colours at 8 bits; a larger count than the
        // depth can address is cut to that.
        if (used == 0 || used > (1u << bpp))
            used = 1u << bpp;
        // The table starts behind the header's own stated length, which may exceed 40. That length
        // comes from the data, so the sum is formed in 64 bits where it cannot wrap.
        if (headerSize > infoSize || qint64(headerSize) + qint64(used) * 4 > infoSize)
            return fail(error, QStringLiteral("damaged bitmap record")), QImage();
        for (quint32 i = 0; i < used; ++i) {
            // Table entries are four bytes: blue, green, red and one that is not used.
            const uchar* c = info + headerSize + i * 4;
            table.append(qRgb(c[2], c[1], c[0]));
        }
    }
    QImage image(w, h, QImage::Format_RGB32);
    if (image.isNull())
        return fail(error, QStringLiteral("out of memory")), QImage();
    for (qint32 row = 0; row < h; ++row) {
        const uchar* s = bits + stride * row;
        auto* out = reinterpret_cast<QRgb*>(image.scanLine(topDown ? row : h - 1 - row));
        for (qint32 x = 0; x < w; ++x) {
            switch (bpp) {
            case 32:
            case 24: {
                // Steps 3 or 4 bytes a pixel; the fourth byte of a 32-bit pixel is ignored, so the
                // result is opaque.
                const uchar* p = s + qsizetype(x) * (bpp / 8);
                out[x] = qRgb(p[2], p[1], p[0]);
                break;
            }
            default: {
                // The leftmost pixel sits in the highest bits of a byte. At 4 bits, x = 3 is the
                // low half of byte 1; at 1 bit, x = 10 is bit 5 of byte 1.
                unsigned index;
                if (bpp == 8)
                    index = s[x];
                else if (bpp == 4)
                    index = (s[x >> 1] >> ((x & 1) ? 0 : 4)) & 15;
                else
                    index = (s[x >> 3] >> (7 - (x & 7))) & 1;
                // The table may be shorter than the depth allows, so an index behind its end
                // becomes black instead of reading past it.
                out[x] = index < unsigned(table.size()) ? table[index] : qRgb(0, 0, 0);
            }
            }
        }
    }
    return image;
}

// Walks the records twice, first to check and add up the bitmaps, then to paint. ReadMetafile has
// made sure of the 88 header bytes, so the bounds can be read at once.
QImage playEnhanced(const QByteArray& data, QString* error) {
    const auto* d = reinterpret_cast<const uchar*>(data.constData());
    const qsizetype size = data.size();
    const qint32 left = qFromLittleEndian<qint32>(d + 8), top = qFromLittleEndian<qint32>(d + 12);
    const qint32 right = qFromLittleEndian<qint32>(d + 16), bottom = qFromLittleEndian<qint32>(d + 20);
    // The bounds include their last pixel, hence the + 1: 0 to 31 is 32 wide. Widened first, as
    // the difference of two 32-bit values may not fit in 32 bits.
    const qint64 cw = qint64(right) - left + 1, ch = qint64(bottom) - top + 1;
    if (cw <= 0 || ch <= 0 || cw > 0xffff || ch > 0xffff || cw * ch > MaxPicturePixels)
        return fail(error, QStringLiteral("metafile size out of range")), QImage();
    // Every record is checked before the canvas is made: what draws nothing, or draws a few pixels
    // onto a huge canvas, never costs the canvas.
    {
        qsizetype at = 0;
        qint64 sourcePixels = 0;
        bool ended = false, draws = false;
        while (at + 8 <= size && !ended) {
            const quint32 type = qFromLittleEndian<quint32>(d + at);
            const quint32 len = qFromLittleEndian<quint32>(d + at + 4);
            // A length below 8 would not even cover type and length, and 0 would keep the walk on
            // the same record for ever. The last test keeps the record inside the data.
            if (len < 8 || (len & 3) || len > size - at)
                return fail(error, QStringLiteral("damaged metafile record")), QImage();
            const uchar* r = d + at;
            if (type == EmrEof) {
                ended = true;
            } else if (type == EmrStretchDIBits) {
                // 80 bytes is the fixed part of this record, up to and including the destination
                // size at offset 76.
                if (len < 80)
                    return fail(error, QStringLiteral("damaged metafile record")), QImage();
                const quint32 offBmi = qFromLittleEndian<quint32>(r + 48),
                              cbBmi = qFromLittleEndian<quint32>(r + 52);
                const quint32 offBits = qFromLittleEndian<quint32>(r + 56),
                              cbBits = qFromLittleEndian<quint32>(r + 60);
                // Written as subtractions because offset plus size could wrap in 32 bits: 80 +
                // 0xfffffff0 would come out as 64 and pass. The first half of each pair keeps the
                // subtraction from going below zero.
                if (offBmi > len || cbBmi > len - offBmi || offBits > len || cbBits > len - offBits)
                    return fail(error, QStringLiteral("damaged metafile record")), QImage();
                QSize source;
                if (!checkDib(r + offBmi, cbBmi, cbBits, source, error))
                    return QImage();
                // Summed over all bitmap records, since together they justify the size of the
                // canvas.
                sourcePixels += qint64(source.width()) * source.height();
                draws = true;
            } else if (type != EmrHeader || at != 0) {
                // Reached by an unknown record and by a second header.
                return fail(error, MetafileNotDisplayableText()), QImage();
            }
            at += len;
        }
        // The data ran out before an end record, so the file counts as cut off.
        if (!ended)
            return fail(error, QStringLiteral("metafile has no end record")), QImage();
        if (!draws)
            return fail(error, MetafileNotDisplayableText()), QImage();
        if (!canvasFits(cw * ch, sourcePixels))
            return fail(error, canvasTooLargeText()), QImage();
    }
    QImage canvas(int(cw), int(ch), QImage::Format_RGB32);
    if (canvas.isNull())
        return fail(error, QStringLiteral("out of memory")), QImage();
    // A new QImage has undefined content, and the bitmaps need not cover all of it.
    canvas.fill(Qt::white);
    QPainter painter(&canvas);
    qsizetype pos = 0;
    bool drew = false;
    // The painting walk. Records are drawn in file order, so a later bitmap covers an earlier one
    // where they overlap.
    while (pos + 8 <= size) {
        const quint32 type = qFromLittleEndian<quint32>(d + pos);
        const quint32 len = qFromLittleEndian<quint32>(d + pos + 4);
        if (len < 8 || (len & 3) || len > size - pos)
            return fail(error, QStringLiteral("damaged metafile record")), QImage();
        const uchar* r = d + pos;
        if (type == EmrEof) {
            // Painting has to be finished before the canvas is handed to the caller.
            painter.end();
            if (!drew)
                return fail(error, MetafileNotDisplayableText()), QImage();
            return canvas;
        }
        if (type == EmrStretchDIBits) {
            if (len < 80)
                return fail(error, QStringLiteral("damaged metafile record")), QImage();
            const qint32 xDest = qFromLittleEndian<qint32>(r + 24), yDest = qFromLittleEndian<qint32>(r + 28);
            const quint32 offBmi = qFromLittleEndian<quint32>(r + 48),
                          cbBmi = qFromLittleEndian<quint32>(r + 52);
            const quint32 offBits = qFromLittleEndian<quint32>(r + 56),
                          cbBits = qFromLittleEndian<quint32>(r + 60);
            const qint32 cxDest = qFromLittleEndian<qint32>(r + 72),
                         cyDest = qFromLittleEndian<qint32>(r + 76);
            if (offBmi > len || cbBmi > len - offBmi || offBits > len || cbBits > len - offBits)
                return fail(error, QStringLiteral("damaged metafile record")), QImage();
            const QImage bitmap = decodeDib(r + offBmi, cbBmi, r + offBits, cbBits, error);
            if (bitmap.isNull())
                return QImage();
            // Moves the destination so that the top-left of the bounds becomes canvas pixel 0,0:
            // with left = 10, xDest = 15 is drawn at 5. The whole bitmap is stretched into the
            // rectangle.
            painter.drawImage(QRect(int(qint64(xDest) - left), int(qint64(yDest) - top), cxDest, cyDest),
                              bitmap);
            drew = true;
        } else if (type != EmrHeader || pos != 0) {
            return fail(error, MetafileNotDisplayableText()), QImage();
        }
        pos += len;
    }
    return fail(error, QStringLiteral("metafile has no end record")), QImage();
}

// Unlike playEnhanced this walks the records once and makes the canvas at the first bitmap,
// because without a placeable header the size is known only from there. ReadMetafile guarantees at
// least 18 bytes.
QImage playWindows(const QByteArray& data, QString* error) {
    const auto* d = reinterpret_cast<const uchar*>(data.constData());
    qsizetype size = data.size();
    qsizetype pos = 0;
    int cw = 0, ch = 0;
    int originX = 0, originY = 0;
    if (qFromLittleEndian<quint32>(d) == PlaceableKey) {
        // 22 bytes of placeable header plus the 18 of the standard header that follows it.
        if (size < 22 + 18)
            return fail(error, QStringLiteral("metafile too short")), QImage();
        originX = qFromLittleEndian<qint16>(d + 6);
        originY = qFromLittleEndian<qint16>(d + 8);
        // Here the right and bottom bounds are exclusive, so there is no + 1 as in playEnhanced.
        // One unit is taken as one pixel.
        cw = qFromLittleEndian<qint16>(d + 10) - originX;
        ch = qFromLittleEndian<qint16>(d + 12) - originY;
        pos = 22;
    }
    if (size - pos < 18)
        return fail(error, QStringLiteral("metafile too short")), QImage();
    // The header states its own length in 16-bit words: 9 words are the 18 bytes skipped below.
    const quint16 headerWords = qFromLittleEndian<quint16>(d + pos + 2);
    if (headerWords != 9)
        return fail(error, QStringLiteral("not a metafile")), QImage();
    pos += 18;
    QImage canvas;
    QPainter painter;
    bool drew = false;
    while (pos + 6 <= size) {
        const quint32 words = qFromLittleEndian<quint32>(d + pos);
        const quint16 function = qFromLittleEndian<quint16>(d + pos + 4);
        // Lengths count words. Three is the smallest record, 4 bytes of length and 2 of function
        // code; anything less could stall the walk. Doubling is done in 64 bits so that a huge
        // count cannot wrap.
        if (words < 3 || qint64(words) * 2 > size - pos)
            return fail(error, QStringLiteral("damaged metafile record")), QImage();
        const qsizetype len = qsizetype(words) * 2;
        const uchar* r = d + pos;
        if (function == MetaEof) {
            // The painter is started only with the first bitmap, so a file without one gets here
            // with it inactive.
            if (painter.isActive())
                painter.end();
            if (!drew)
                return fail(error, MetafileNotDisplayableText()), QImage();
            return canvas;
        }
        if (function == MetaStretchDIB || function == MetaDIBStretchBlt) {
            // StretchDIB: raster operation (4), colour usage (2), source height, width, y, x, then
            // destination height, width, y, x; DIBStretchBlt has no colour usage.
            const qsizetype p = function == MetaStretchDIB ? 12 : 10;
            // 16 bytes for the eight coordinates and 40 for the smallest bitmap header, so the
            // header fields read below lie inside the record.
            if (len < p + 16 + 40)
                return fail(error, QStringLiteral("damaged metafile record")), QImage();
            // Coordinates are signed 16-bit values, and height comes before width, y before x.
            const int dh = qFromLittleEndian<qint16>(r + p + 8), dw = qFromLittleEndian<qint16>(r + p + 10);
            const int dy = qFromLittleEndian<qint16>(r + p + 12), dx = qFromLittleEndian<qint16>(r + p + 14);
            const uchar* dib = r + p + 16;
            const qsizetype dibSize = len - p - 16;
            const quint32 headerSize = qFromLittleEndian<quint32>(dib);
            const int bpp = qFromLittleEndian<quint16>(dib + 14);
            quint32 used = qFromLittleEndian<quint32>(dib + 32);
            // Must settle on the same colour count as decodeDib: the rows follow the table
            // directly, so this count decides where they begin.
            if (bpp <= 8 && (used == 0 || used > (1u << bpp)))
                used = bpp <= 8 ? (1u << bpp) : 0;
            // For 8 bits with a full table 40 + 256 * 4 = 1064 bytes; above 8 bits no table is
            // counted and the rows start right behind the header.
            const qint64 infoSize = qint64(headerSize) + (bpp <= 8 ? qint64(used) * 4 : 0);
            if (headerSize < 40 || infoSize > dibSize)
                return fail(error, QStringLiteral("damaged metafile record")), QImage();
            const QImage bitmap = decodeDib(dib, infoSize, dib + infoSize, dibSize - infoSize, error);
            if (bitmap.isNull())
                return QImage();
            // Made once; later bitmaps are painted onto the same canvas.
            if (canvas.isNull()) {
                if (cw <= 0 || ch <= 0) {
                    // Without usable bounds the canvas reaches from 0 to the far edge of the first
                    // bitmap's destination: dx = 10 and dw = 90 give a width of 100.
                    cw = dx + dw;
                    ch = dy + dh;
                }
                if (cw <= 0 || ch <= 0 || qint64(cw) * ch > MaxPicturePixels)
                    return fail(error, QStringLiteral("metafile size out of range")), QImage();
                if (!canvasFits(qint64(cw) * ch, qint64(bitmap.width()) * bitmap.height()))
                    return fail(error, canvasTooLargeText()), QImage();
                canvas = QImage(cw, ch, QImage::Format_RGB32);
                if (canvas.isNull())
                    return fail(error, QStringLiteral("out of memory")), QImage();
                canvas.fill(Qt::white);
                painter.begin(&canvas);
            }
            // The origin stays 0 when there is no placeable header, which leaves the coordinates
            // as stored.
            painter.drawImage(QRect(dx - originX, dy - originY, dw, dh), bitmap);
            drew = true;
        } else {
            return fail(error, MetafileNotDisplayableText()), QImage();
        }
        pos += len;
    }
    return fail(error, QStringLiteral("metafile has no end record")), QImage();
}

} // namespace

// The reason given for drawing records other than bitmaps, for compressed bitmaps or other depths,
// and for a metafile that draws nothing.
QString MetafileNotDisplayableText() {
    return QStringLiteral("Diese Metadatei enthält Zeichenbefehle, die hier nicht angezeigt werden können.");
}

// Builds the records first, because the header in front of them has to state the total length. A
// null picture gives an empty array. For 2 x 2 pixels the bitmap record is 80 + 40 + 16 = 136
// bytes, and the file 88 + 136 + 20 = 244.
QByteArray WriteEnhMetafile(const QImage& picture) {
    if (picture.isNull())
        return {};
    const int w = picture.width(), h = picture.height();
    QByteArray bits;
    const QByteArray bmi = dibOf(picture, &bits);
    QByteArray records;
    // The stretched bitmap record.
    const quint32 recLen = 80 + quint32(bmi.size()) + quint32(bits.size());
    put32(records, EmrStretchDIBits);
    put32(records, recLen);
    put32(records, 0);
    put32(records, 0);
    // The last pixel, not the size, as the bounds are inclusive; playEnhanced adds the 1 back.
    put32(records, quint32(w - 1));
    put32(records, quint32(h - 1));
    put32(records, 0); // xDest
    put32(records, 0); // yDest
    put32(records, 0); // xSrc
    put32(records, 0); // ySrc
    // Source size here and destination size at the end of the fixed part are equal, so the picture
    // is stored unscaled.
    put32(records, quint32(w));
    put32(records, quint32(h));
    // Offsets count from the start of the record: the bitmap header directly behind the 80 fixed
    // bytes, the rows directly behind that header. The appends below must keep this order.
    put32(records, 80);
    put32(records, quint32(bmi.size()));
    put32(records, 80 + quint32(bmi.size()));
    put32(records, quint32(bits.size()));
    put32(records, 0); // colours are RGB values
    put32(records, SrcCopy);
    put32(records, quint32(w));
    put32(records, quint32(h));
    records.append(bmi);
    records.append(bits);
    // End of file.
    put32(records, EmrEof);
    // The end record has no palette entries and repeats its length of 20 in its last field.
    put32(records, 20);
    put32(records, 0);
    put32(records, 16);
    put32(records, 20);

    QByteArray out;
    const quint32 total = 88 + quint32(records.size());
    put32(out, EmrHeader);
    put32(out, 88);
    put32(out, 0);
    put32(out, 0);
    put32(out, quint32(w - 1));
    put32(out, quint32(h - 1));
    // The frame in hundredths of a millimetre, at 96 pixels an inch.
    put32(out, 0);
    put32(out, 0);
    // A picture 97 pixels wide gives 96 * 2540 / 96 = 2540, which is 25.4 mm or one inch.
    put32(out, quint32(qRound((w - 1) * 2540.0 / 96)));
    put32(out, quint32(qRound((h - 1) * 2540.0 / 96)));
    put32(out, 0x464d4520); // " EMF"
    put32(out, 0x10000);
    put32(out, total);
    // Three records: header, bitmap, end. The count must change if another record is added.
    put32(out, 3);
    put16(out, 1);
    put16(out, 0);
    put32(out, 0);
    put32(out, 0);
    put32(out, 0);
    // 1920 pixels over 508 mm is 96 an inch, in keeping with the frame above.
    put32(out, 1920); // reference device in pixels and millimetres
    put32(out, 1080);
    put32(out, 508);
    put32(out, 286);
    out.append(records);
    return out;
}

QByteArray WritePlaceableMetafile(const QImage& picture) {
    // Sizes are stored as signed 16-bit values, so 32767 is the longest side that can be written;
    // a larger or null picture gives an empty array.
    if (picture.isNull() || picture.width() > 0x7fff || picture.height() > 0x7fff)
        return {};
    const int w = picture.width(), h = picture.height();
    QByteArray bits;
    const QByteArray bmi = dibOf(picture, &bits);
    // Length and function (6), raster operation (4), colour usage (2), eight coordinates (16),
    // then the bitmap. 2 x 2 pixels give 28 + 40 + 16 = 84 bytes, stored as 42 words.
    const qsizetype recBytes = 6 + 4 + 2 + 16 + bmi.size() + bits.size();
    if (recBytes / 2 > 0x7fffffff)
        return {};
    QByteArray out;
    // Placeable header: key, handle, bounds, units per inch, reserved, checksum of the first 10 words.
    put32(out, PlaceableKey);
    put16(out, 0);
    put16(out, 0);
    put16(out, 0);
    put16(out, quint16(w));
    put16(out, quint16(h));
    put16(out, 96);
    put32(out, 0);
    quint16 sum = 0;
    // Exclusive-or of the 20 bytes written so far, so nothing may be added to `out` before this
    // point without moving the sum.
    for (int i = 0; i < 10; ++i)
        sum ^= qFromLittleEndian<quint16>(out.constData() + 2 * i);
    put16(out, sum);
    // Standard header, bitmap record and end record in words, without the 22 placeable bytes: for
    // 2 x 2 pixels (18 + 84 + 6) / 2 = 54.
    const quint32 totalWords = quint32((18 + recBytes + 6) / 2);
    put16(out, 1);
    put16(out, 9);
    put16(out, 0x0300);
    put32(out, totalWords);
    put16(out, 0);
    put32(out, quint32(recBytes / 2));
    put16(out, 0);
    // The largest record in words, which is the bitmap record as the only other one has 3.
    put32(out, quint32(recBytes / 2));
    put16(out, MetaStretchDIB);
    put32(out, SrcCopy);
    put16(out, 0); // DIB_RGB_COLORS
    put16(out, quint16(h));
    put16(out, quint16(w));
    put16(out, 0);
    put16(out, 0);
    // Destination height and width equal the source's, and the position is 0,0, so the picture
    // fills the bounds exactly.
    put16(out, quint16(h));
    put16(out, quint16(w));
    put16(out, 0);
    put16(out, 0);
    out.append(bmi);
    out.append(bits);
    // The end record is just its length of 3 words and the function code 0.
    put32(out, 3);
    put16(out, MetaEof);
    return out;
}

QImage ReadMetafile(const QByteArray& data, QString* error) {
    // The length tests come first, as they make the reads behind them valid and give the two
    // players the header bytes they rely on. The signature at offset 40 is needed as well, since a
    // leading 1 alone would not tell an enhanced metafile.
    if (data.size() >= 88 && qFromLittleEndian<quint32>(data.constData()) == EmrHeader &&
        qFromLittleEndian<quint32>(data.constData() + 40) == 0x464d4520)
        return playEnhanced(data, error);
    // Accepts a placeable header or, without one, a standard header whose second word gives its
    // length as 9 words.
    if (data.size() >= 18 && (qFromLittleEndian<quint32>(data.constData()) == PlaceableKey ||
                              qFromLittleEndian<quint16>(data.constData() + 2) == 9))
        return playWindows(data, error);
    fail(error, QStringLiteral("not a metafile"));
    return {};
}
