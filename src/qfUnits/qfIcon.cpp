/*
 * Builds Windows icon files in memory, byte by byte, and saves them. One path turns a bitmap into
 * a 256-colour image with a mask (BitmapToIcon), which WriteIcon lays out as a single-image icon;
 * the other, WriteIconSizes, scales a picture to four sizes with real transparency and is what the
 * icon export uses. Both take the bottom-left pixel as the transparent colour and share the
 * little-endian and row-padding helpers. An invalid picture raises EInvalidGraphic before a file
 * is opened, so callers must be ready to catch it.
 */
#include "qfUnits/qfIcon.h"

#include <QBuffer>
#include <QPainter>
#include <QSaveFile>
#include <QtEndian>

namespace {

// Appends in little-endian order whatever the machine's own order is, as icon files require; put32
// does the same for four bytes.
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

// Bitmap rows are padded to whole 32-bit units: 48 pixels at 1 bit give (48 + 31) / 32 = 2 units,
// so 8 bytes, while 16 pixels still take 4.
int rowBytes(int width, int bits) {
    return ((width * bits + 31) / 32) * 4;
}

} // namespace

TIconImage TqfIcon::BitmapToIcon(const QImage& bitmap) {
    if (bitmap.isNull())
        throw EInvalidGraphic("The Bitmap seems to be invalid !");
    const int n = IconSize;
    QImage b1(n, n, QImage::Format_RGB32);
    b1.fill(Qt::black);
    {
        // Drawn unscaled at the top left: a larger bitmap is cut off and a smaller one leaves
        // black around it. The painter has a block of its own so that it is finished before the
        // pixels are read.
        QPainter p(&b1);
        p.setCompositionMode(QPainter::CompositionMode_Source);
        p.drawImage(0, 0, bitmap.convertToFormat(QImage::Format_RGB32));
    }
    // Taken from the square, not from the bitmap, so a bitmap less high than the square makes the
    // black background transparent.
    const QRgb transparent = b1.pixel(0, n - 1);
    // The mask comes straight from the transparent colour, so no other colour (black included) is
    // taken for transparent.
    QImage mask(n, n, QImage::Format_Mono);
    mask.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
    mask.fill(0);
    for (int y = 0; y < n; ++y) {
        auto* line = reinterpret_cast<QRgb*>(b1.scanLine(y));
        for (int x = 0; x < n; ++x)
            if (line[x] == transparent) {
                // A mask bit of 1 keeps the screen's pixel. The colour must then be black, because
                // it is combined with the screen by XOR and another value would change what shows
                // through.
                mask.setPixel(x, y, 1);
                line[x] = qRgb(0, 0, 0);
            }
    }
    TIconImage icon;
    icon.Color = b1.convertToFormat(QImage::Format_Indexed8, Qt::ThresholdDither | Qt::AvoidDither);
    QList<QRgb> table = icon.Color.colorTable();
    // WriteIcon copies the indexes as they are and writes 256 entries, so the table is filled up
    // to that size.
    table.resize(256, qRgb(0, 0, 0));
    icon.Color.setColorTable(table);
    icon.Mask = mask;
    return icon;
}

QByteArray TqfIcon::WriteIcon(const TIconImage& icon, bool writeLength) {
    if (icon.isNull() || icon.Mask.size() != icon.Color.size())
        throw EInvalidGraphic("The Bitmap seems to be invalid !");
    const int w = icon.Color.width(), h = icon.Color.height();
    const int colourRow = rowBytes(w, 8), maskRow = rowBytes(w, 1);
    const quint32 headerBytes = 40 + 256 * 4;
    const quint32 colourBytes = quint32(colourRow) * quint32(h);
    const quint32 maskBytes = quint32(maskRow) * quint32(h);
    // For 32 × 32 this is 1064 + 1024 + 128 = 2216 bytes. The optional length in front is 2238: it
    // adds the 22 bytes of file header and directory entry but does not count its own four.
    const quint32 resource = headerBytes + colourBytes + maskBytes;
    QByteArray out;
    if (writeLength)
        put32(out, resource + 22);
    put16(out, 0);
    put16(out, 1);
    put16(out, 1);
    // The size field is one byte, in which 0 stands for 256.
    out.append(char(w >= 256 ? 0 : w));
    out.append(char(h >= 256 ? 0 : h));
    out.append('\0'); // colour count: 0 for 256 colours and more
    out.append('\0');
    put16(out, 0); // planes
    put16(out, 0); // bit count
    put32(out, resource);
    put32(out, 22);
    // The colour image's header; the height counts colour and mask rows.
    put32(out, 40);
    put32(out, quint32(w));
    put32(out, quint32(2 * h));
    put16(out, 1);
    put16(out, 8);
    put32(out, 0);
    put32(out, colourBytes);
    put32(out, 0);
    put32(out, 0);
    put32(out, 0);
    put32(out, 0);
    QList<QRgb> table = icon.Color.colorTable();
    table.resize(256, qRgb(0, 0, 0));
    for (QRgb c : table) {
        out.append(char(qBlue(c)));
        out.append(char(qGreen(c)));
        out.append(char(qRed(c)));
        out.append('\0');
    }
    // Rows are stored bottom-up. One byte per pixel is copied, so Color must be an 8-bit indexed
    // image; the rest of the padded row stays zero.
    for (int y = h - 1; y >= 0; --y) {
        QByteArray row(colourRow, '\0');
        memcpy(row.data(), icon.Color.constScanLine(y), size_t(w));
        out.append(row);
    }
    const QImage mask = icon.Mask.convertToFormat(QImage::Format_Mono);
    // The mask's colour table may have white at index 0 or 1, so the white index is looked up;
    // white pixels become the set, transparent bits.
    const bool oneIsWhite = mask.colorCount() == 2 && qGray(mask.color(1)) > qGray(mask.color(0));
    for (int y = h - 1; y >= 0; --y) {
        QByteArray row(maskRow, '\0');
        for (int x = 0; x < w; ++x) {
            const bool bit = mask.pixelIndex(x, y) == (oneIsWhite ? 1 : 0);
            // The leftmost pixel is the highest bit: x = 10 sets 0x20 in byte 1.
            if (bit)
                row[x >> 3] = char(uchar(row[x >> 3]) | (0x80 >> (x & 7)));
        }
        out.append(row);
    }
    return out;
}

bool TqfIcon::SaveIconToFile(const TIconImage& icon, const QString& fileName) {
    const QByteArray bytes = WriteIcon(icon);
    QSaveFile f(fileName);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size() && f.commit();
}

QByteArray TqfIcon::WriteIconSizes(const QImage& picture) {
    if (picture.isNull())
        throw EInvalidGraphic("The Bitmap seems to be invalid !");
    // The transparent colour is the picture's bottom-left pixel, as for the single icon.
    QImage argb = picture.convertToFormat(QImage::Format_ARGB32);
    const QRgb transparent = argb.pixel(0, argb.height() - 1);
    // A corner that already has transparency means the picture brings its own alpha, which is then
    // kept as it is. Otherwise pixels equal to the corner colour become fully transparent.
    if (qAlpha(transparent) == 255)
        for (int y = 0; y < argb.height(); ++y) {
            auto* line = reinterpret_cast<QRgb*>(argb.scanLine(y));
            for (int x = 0; x < argb.width(); ++x)
                if (line[x] == transparent)
                    line[x] = 0;
        }
    // 32 first: readers that take one image take the classic size.
    const int sizes[] = {32, 16, 48, 256};
    QList<QByteArray> images;
    for (int n : sizes) {
        QImage square(n, n, QImage::Format_ARGB32_Premultiplied);
        square.fill(Qt::transparent);
        {
            // The proportions are kept and the rest of the square stays transparent: 200 × 100
            // becomes 32 × 16, drawn 8 rows down.
            const QImage scaled = argb.scaled(n, n, Qt::KeepAspectRatio, Qt::SmoothTransformation);
            QPainter p(&square);
            p.drawImage((n - scaled.width()) / 2, (n - scaled.height()) / 2, scaled);
        }
        const QImage img = square.convertToFormat(QImage::Format_ARGB32);
        QByteArray data;
        // The largest image is stored as a PNG stream, which the format allows, and so has no
        // bitmap header or mask.
        if (n == 256) {
            QBuffer buffer(&data);
            buffer.open(QIODevice::WriteOnly);
            img.save(&buffer, "png");
        } else {
            // Header (height counts colour and mask rows), BGRA rows bottom-up, then the AND mask.
            put32(data, 40);
            put32(data, quint32(n));
            put32(data, quint32(2 * n));
            put16(data, 1);
            put16(data, 32);
            put32(data, 0);
            put32(data, quint32(n * n * 4));
            for (int i = 0; i < 4; ++i)
                put32(data, 0);
            for (int y = n - 1; y >= 0; --y) {
                const auto* line = reinterpret_cast<const QRgb*>(img.constScanLine(y));
                for (int x = 0; x < n; ++x) {
                    data.append(char(qBlue(line[x])));
                    data.append(char(qGreen(line[x])));
                    data.append(char(qRed(line[x])));
                    data.append(char(qAlpha(line[x])));
                }
            }
            // For readers that ignore the alpha channel, pixels less than half opaque are also
            // marked transparent in the mask.
            const int maskRow = rowBytes(n, 1);
            for (int y = n - 1; y >= 0; --y) {
                QByteArray row(maskRow, '\0');
                const auto* line = reinterpret_cast<const QRgb*>(img.constScanLine(y));
                for (int x = 0; x < n; ++x)
                    if (qAlpha(line[x]) < 128)
                        row[x >> 3] = char(uchar(row[x >> 3]) | (0x80 >> (x & 7)));
                data.append(row);
            }
        }
        images.append(data);
    }
    QByteArray out;
    put16(out, 0);
    put16(out, 1);
    put16(out, quint16(images.size()));
    // Offsets count from the start of the file. With four images the first lies at 6 + 64 = 70;
    // its 40 + 4096 + 128 = 4264 bytes put the second at 4334.
    quint32 offset = 6 + 16 * quint32(images.size());
    for (qsizetype i = 0; i < images.size(); ++i) {
        const int n = sizes[i];
        out.append(char(n >= 256 ? 0 : n));
        out.append(char(n >= 256 ? 0 : n));
        out.append('\0'); // colour count
        out.append('\0');
        put16(out, 1);  // planes
        put16(out, 32); // bits per pixel
        put32(out, quint32(images[i].size()));
        put32(out, offset);
        offset += quint32(images[i].size());
    }
    // The data must follow in the order of the directory entries, or the offsets above would point
    // to the wrong images.
    for (const QByteArray& d : images)
        out.append(d);
    return out;
}

// The bytes are complete before the file is opened, so an exception from WriteIconSizes leaves an
// existing file alone; ExportPicture turns that exception into false.
bool TqfIcon::SaveBitmapAsIcon(const QImage& bitmap, const QString& fileName) {
    const QByteArray bytes = WriteIconSizes(bitmap);
    QSaveFile f(fileName);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size() && f.commit();
}
