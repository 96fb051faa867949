/*
 * Decodes PCX bytes into an RGB32 picture. ReadPcx checks the header, chooses one of four pixel
 * layouts and sets up the palette, then walks the run-length stream twice: once only to count the
 * bytes it yields, and once to fill a row buffer and convert each row. The second walk does no
 * bounds checks of its own, so it depends on the first having succeeded with the same start and
 * the same rules.
 */
#include "qfUnits/qfPcx.h"

#include "qfUnits/qfTarga.h"

#include <QList>
#include <QtEndian>

#include <algorithm>

#include <vector>

namespace {

// Returns false so that callers can leave in one statement; ReadPcx puts it before a comma, which
// discards the false and returns a null picture. A null error pointer means the reason isn't
// wanted.
bool fail(QString* error, const char* text) {
    if (error)
        *error = QString::fromLatin1(text);
    return false;
}

// The 16 colours of the EGA palette, for files whose header palette is all zeros (version 3).
constexpr QRgb kEga[16] = {0xff000000, 0xff0000aa, 0xff00aa00, 0xff00aaaa, 0xffaa0000, 0xffaa00aa,
                           0xffaa5500, 0xffaaaaaa, 0xff555555, 0xff5555ff, 0xff55ff55, 0xff55ffff,
                           0xffff5555, 0xffff55ff, 0xffffff55, 0xffffffff};

} // namespace

bool IsPcx(const QByteArray& head) {
    // The whole 128-byte header is required, which lets ReadPcx read its fields without further
    // size checks.
    if (head.size() < 128)
        return false;
    const auto* d = reinterpret_cast<const uchar*>(head.constData());
    const int version = d[1];
    return d[0] == 0x0A && (version == 0 || version == 2 || version == 3 || version == 4 || version == 5) &&
           d[2] == 1;
}

QImage ReadPcx(const QByteArray& data, QString* error) {
    if (!IsPcx(data))
        return fail(error, "not a PCX picture"), QImage();
    const auto* d = reinterpret_cast<const uchar*>(data.constData());
    const qsizetype size = data.size();
    const int bits = d[3];
    const int xMin = qFromLittleEndian<quint16>(d + 4);
    const int yMin = qFromLittleEndian<quint16>(d + 6);
    const int xMax = qFromLittleEndian<quint16>(d + 8);
    const int yMax = qFromLittleEndian<quint16>(d + 10);
    const int planes = d[65];
    const int bytesPerLine = qFromLittleEndian<quint16>(d + 66);
    if (xMax < xMin || yMax < yMin)
        return fail(error, "PCX picture size out of range"), QImage();
    // Both corners belong to the picture, so 0 to 639 is 640 pixels wide.
    const int width = xMax - xMin + 1;
    const int height = yMax - yMin + 1;
    // The product is taken in 64 bits, as two sides of up to 65536 would overflow an int.
    if (qint64(width) * height > MaxPicturePixels)
        return fail(error, "PCX picture size out of range"), QImage();
    const bool paletted8 = bits == 8 && planes == 1;
    const bool rgb = bits == 8 && planes == 3;
    const bool planar = bits == 1 && planes >= 1 && planes <= 4;
    const bool packed = (bits == 2 || bits == 4) && planes == 1;
    if (!paletted8 && !rgb && !planar && !packed)
        return fail(error, "unsupported PCX pixel depth"), QImage();
    // bytesPerLine counts one plane. 640 pixels at 1 bit need at least 80 bytes; a shorter row
    // would let the pixel loops read into the next plane or past the row. Longer rows are allowed
    // and their padding is ignored.
    if (bytesPerLine <= 0 || qint64(bytesPerLine) * 8 < qint64(width) * bits)
        return fail(error, "PCX row length does not fit the picture"), QImage();

    // The 256-colour palette of an 8-bit picture: 0x0C and 768 bytes at the end of the file.
    qsizetype dataEnd = size;
    QList<QRgb> palette;
    if (paletted8) {
        // The size check asks for header and palette together, 897 bytes, so the two can't
        // overlap.
        if (size < 128 + 769 || d[size - 769] != 0x0C)
            return fail(error, "PCX colour palette missing"), QImage();
        // The coded rows end where the palette block starts, so palette bytes are never decoded as
        // pixels.
        dataEnd = size - 769;
        palette.reserve(256);
        for (int i = 0; i < 256; ++i) {
            const uchar* p = d + size - 768 + 3 * i;
            palette.append(qRgb(p[0], p[1], p[2]));
        }
    } else if (!rgb) {
        // The header palette is 16 entries of 3 bytes at offsets 16 to 63. It counts as missing
        // only when all 48 bytes are zero.
        bool allZero = true;
        for (int i = 16; i < 64; ++i)
            allZero = allZero && d[i] == 0;
        for (int i = 0; i < 16; ++i) {
            const uchar* p = d + 16 + 3 * i;
            palette.append(allZero ? kEga[i] : qRgb(p[0], p[1], p[2]));
        }
        // With a single 1-bit plane and no palette, the two values mean black and white; the first
        // two EGA colours would give black and blue.
        if (bits == 1 && planes == 1 && allZero)
            palette = {qRgb(0, 0, 0), qRgb(255, 255, 255)};
    }

    // Every row is coded on its own in the files our writers make, but runs may cross rows in older
    // ones: the whole data is decoded as one stream of rows. The stream must cover every row before
    // anything is allocated for the picture.
    const qint64 rowBytes = qint64(bytesPerLine) * planes;
    const qint64 total = rowBytes * height;
    {
        qint64 produced = 0;
        qsizetype pos = 128;
        while (produced < total) {
            if (pos >= dataEnd)
                return fail(error, "PCX picture data truncated"), QImage();
            const uchar c = d[pos++];
            // Two set top bits mark a run: the low six bits are the count, 0 to 63, and the next
            // byte is the value. 0xC5 0x20 stands for five bytes of 0x20. A run of 0 yields
            // nothing but still advances pos, so the loop ends.
            if ((c & 0xC0) == 0xC0) {
                if (pos >= dataEnd)
                    return fail(error, "PCX picture data truncated"), QImage();
                ++pos;
                produced += c & 0x3F;
            } else {
                ++produced;
            }
        }
    }

    QImage image(width, height, QImage::Format_RGB32);
    if (image.isNull())
        return fail(error, "out of memory"), QImage();
    std::vector<uchar> row(size_t(rowBytes) + 64);
    qsizetype pos = 128;
    // If 8 of 10 row bytes are filled and a run of 5 comes, 2 go into this row and 3 wait here. It
    // lives outside the row loop so that the rest isn't lost.
    int carry = 0; // bytes of a run left over for the next row
    uchar carryValue = 0;
    for (int y = 0; y < height; ++y) {
        qint64 filled = 0;
        while (filled < rowBytes) {
            if (carry > 0) {
                const int n = int(std::min<qint64>(carry, rowBytes - filled));
                std::fill_n(row.begin() + filled, n, carryValue);
                filled += n;
                carry -= n;
                continue;
            }
            // No check against dataEnd is needed: the counting pass has read these same bytes in
            // the same order.
            const uchar c = d[pos++];
            if ((c & 0xC0) == 0xC0) {
                carry = c & 0x3F;
                carryValue = d[pos++];
            } else {
                row[size_t(filled++)] = c;
            }
        }
        auto* out = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            if (paletted8) {
                out[x] = palette[row[size_t(x)]];
            } else if (rgb) {
                // Red, green and blue lie bytesPerLine apart, not width apart, because each plane
                // carries its own padding.
                out[x] =
                    qRgb(row[size_t(x)], row[size_t(bytesPerLine + x)], row[size_t(2 * bytesPerLine + x)]);
            } else if (planar) {
                int index = 0;
                // The leftmost pixel is the highest bit, and plane p supplies bit p of the index.
                // For x = 10 this is bit 5 of byte 1 in each plane; set in planes 0 and 2 it gives
                // index 5.
                for (int p = 0; p < planes; ++p)
                    index |= ((row[size_t(p * bytesPerLine + x / 8)] >> (7 - x % 8)) & 1) << p;
                out[x] = palette[index % palette.size()];
            } else {
                const int perByte = 8 / bits;
                // Pixels are packed from the high bits down. With 2 bits and x = 5, the pixel is
                // the second in byte 1, so the shift is 8 - 2 * 2 = 4.
                const int shift = 8 - bits * (x % perByte + 1);
                const int index = (row[size_t(x / perByte)] >> shift) & ((1 << bits) - 1);
                out[x] = palette[index % palette.size()];
            }
        }
    }
    return image;
}
