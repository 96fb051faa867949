/*
 * Converts Targa bytes to a QImage and back. ReadTarga settles header, colour map and data length
 * first, walks run-length packets once without storing anything, and only then allocates the image
 * and decodes into it. Stored pixels and colour map entries both go through pixelOf, and a single
 * counter of finished pixels decides where the next one lands, whatever the origin. WriteTarga
 * emits one fixed layout that ReadTarga accepts: header, unpadded rows, footer.
 */
#include "qfUnits/qfTarga.h"

#include <QtEndian>

#include <cstring>
#include <optional>

namespace {

// The result only lets callers write "return fail(...), QImage()": the comma drops it and yields
// the null picture. The text is written on failure only, so a successful read leaves the caller's
// string untouched.
bool fail(QString* error, const char* text) {
    if (error)
        *error = QString::fromLatin1(text);
    return false;
}

// Decodes one stored pixel of `bytes` bytes into an ARGB value.
inline QRgb pixelOf(const uchar* p, int bits, bool grey) {
    switch (bits) {
    case 8:
        return qRgb(p[0], p[0], p[0]);
    case 15:
    case 16: {
        if (grey) // 8 bits grey plus 8 bits alpha
            return qRgba(p[0], p[0], p[0], p[1]);
        // Two little-endian bytes hold five bits per channel, and the top bit is ignored.
        // Repeating the high bits at the bottom stretches 0..31 to the full 0..255: 31 gives 248 |
        // 7 = 255, 16 gives 128 | 4 = 132.
        const unsigned v = p[0] | (p[1] << 8);
        const int r = (v >> 10) & 31, g = (v >> 5) & 31, b = v & 31;
        return qRgb((r << 3) | (r >> 2), (g << 3) | (g >> 2), (b << 3) | (b >> 2));
    }
    case 24:
        return qRgb(p[2], p[1], p[0]);
    default:
        return qRgba(p[2], p[1], p[0], p[3]);
    }
}

} // namespace

QImage ReadTarga(const QByteArray& data, QString* error) {
    const auto* d = reinterpret_cast<const uchar*>(data.constData());
    const qsizetype size = data.size();
    if (size < 18)
        return fail(error, "Targa file too short"), QImage();
    const int idLength = d[0];
    const int mapType = d[1];
    const int type = d[2];
    const int mapFirst = qFromLittleEndian<quint16>(d + 3);
    const int mapLength = qFromLittleEndian<quint16>(d + 5);
    const int mapBits = d[7];
    const int width = qFromLittleEndian<quint16>(d + 12);
    const int height = qFromLittleEndian<quint16>(d + 14);
    const int bits = d[16];
    const int descriptor = d[17];
    const bool rle = type >= 9;
    // Type 10 becomes kind 2 with rle set; 8, 12 and above fall outside 1..3 and are refused
    // below.
    const int kind = rle ? type - 8 : type; // 1 colour-mapped, 2 true colour, 3 grey
    if (kind < 1 || kind > 3 || mapType > 1)
        return fail(error, "not a Targa picture"), QImage();
    // The product is taken in 64 bits because two 16-bit sides can overflow an int.
    if (width == 0 || height == 0 || qint64(width) * height > MaxPicturePixels)
        return fail(error, "Targa picture size out of range"), QImage();
    if ((kind == 1 && bits != 8) || (kind == 2 && bits != 15 && bits != 16 && bits != 24 && bits != 32) ||
        (kind == 3 && bits != 8 && bits != 16))
        return fail(error, "unsupported Targa pixel depth"), QImage();
    if (kind == 1 && (mapType != 1 || mapLength == 0))
        return fail(error, "Targa colour map missing"), QImage();
    qsizetype pos = 18 + idLength;
    QList<QRgb> palette;
    if (mapType == 1) {
        if (mapBits != 15 && mapBits != 16 && mapBits != 24 && mapBits != 32)
            return fail(error, "unsupported Targa colour map depth"), QImage();
        const int entryBytes = (mapBits + 7) / 8;
        if (pos + qsizetype(mapLength) * entryBytes > size)
            return fail(error, "Targa colour map truncated"), QImage();
        // Pixel indices count from zero, not from mapFirst, so the entries below it exist as
        // black. With mapFirst 16 and mapLength 240 the palette has 256 entries.
        palette.resize(mapFirst + mapLength, qRgb(0, 0, 0));
        for (int i = 0; i < mapLength; ++i)
            palette[mapFirst + i] =
                pixelOf(d + pos + qsizetype(i) * entryBytes, mapBits == 15 ? 16 : mapBits, false);
        // A true-colour or grey file may carry a map too; it must still be skipped to reach the
        // pixels.
        pos += qsizetype(mapLength) * entryBytes;
    }
    // Rounds up, so 15-bit pixels take two bytes.
    const int pixelBytes = (bits + 7) / 8;
    const qint64 pixels = qint64(width) * height;
    // The least data the pixels can take: a run packet covers at most 128 pixels.
    const qint64 least = rle ? (pixels + 127) / 128 * (1 + pixelBytes) : pixels * pixelBytes;
    // The difference is signed: an id field reaching past the end makes it negative and fails here
    // as well. For uncompressed data this is the only length check, and the loop below relies on
    // it.
    if (size - pos < least)
        return fail(error, "Targa picture data truncated"), QImage();

    if (rle) {
        // The packets are walked once before the picture is made: data that does not cover every
        // pixel, or runs across the picture's end, costs no canvas.
        qint64 covered = 0;
        // A separate cursor, so pos still points at the first packet when decoding starts.
        qsizetype p = pos;
        while (covered < pixels) {
            if (p >= size)
                return fail(error, "Targa picture data truncated"), QImage();
            const int header = d[p++];
            const int count = (header & 0x7f) + 1;
            if (covered + count > pixels)
                return fail(error, "Targa run crosses the end of the picture"), QImage();
            // A run packet stores one pixel for the whole count, a raw packet stores each of them.
            // Header 0x83 means four pixels from one stored value, 0x03 four stored values.
            p += (header & 0x80) ? pixelBytes : qsizetype(count) * pixelBytes;
            if (p > size)
                return fail(error, "Targa picture data truncated"), QImage();
            covered += count;
        }
    }

    // The fourth byte of 32-bit true colour counts as alpha only if the descriptor declares alpha
    // bits; otherwise decode makes the pixels opaque.
    const bool alpha = (kind == 2 && bits == 32 && (descriptor & 15) != 0) || (kind == 3 && bits == 16) ||
                       (kind == 1 && mapBits == 32);
    // The new image's memory is uninitialised, so a picture may be returned only once done has
    // reached pixels.
    QImage image(width, height, alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    if (image.isNull())
        return fail(error, "out of memory"), QImage();
    const bool topDown = descriptor & 0x20;
    const bool rightToLeft = descriptor & 0x10;
    const bool grey = kind == 3;

    // Yields no value only for a colour index beyond the palette, which the earlier length checks
    // cannot detect.
    auto decode = [&](const uchar* p) -> std::optional<QRgb> {
        if (kind == 1) {
            const int index = p[0];
            if (index >= palette.size())
                return std::nullopt;
            return alpha ? palette[index] : (palette[index] | 0xff000000u);
        }
        const QRgb c = pixelOf(p, bits, grey);
        return alpha ? c : (c | 0xff000000u);
    };
    qint64 done = 0;
    // Position follows from the count alone, so a run may continue into the next row. In a 4 by 3
    // picture, pixel 5 is row 1, column 1; pixel 1 lands on y = 2 when rows are stored bottom-up.
    auto put = [&](QRgb c) {
        const int row = int(done / width);
        const int col = int(done % width);
        const int y = topDown ? row : height - 1 - row;
        const int x = rightToLeft ? width - 1 - col : col;
        reinterpret_cast<QRgb*>(image.scanLine(y))[x] = c;
        ++done;
    };
    if (!rle) {
        for (; done < pixels;) {
            const auto c = decode(d + pos);
            if (!c)
                return fail(error, "Targa colour index out of range"), QImage();
            pos += pixelBytes;
            put(*c);
        }
        return image;
    }
    // Steps through the packets exactly as the walk above does; a change to packet handling has to
    // be made in both.
    while (done < pixels) {
        if (pos >= size)
            return fail(error, "Targa picture data truncated"), QImage();
        const int header = d[pos++];
        const int count = (header & 0x7f) + 1;
        if (done + count > pixels)
            return fail(error, "Targa run crosses the end of the picture"), QImage();
        if (header & 0x80) {
            if (pos + pixelBytes > size)
                return fail(error, "Targa picture data truncated"), QImage();
            const auto c = decode(d + pos);
            if (!c)
                return fail(error, "Targa colour index out of range"), QImage();
            pos += pixelBytes;
            for (int i = 0; i < count; ++i)
                put(*c);
        } else {
            if (pos + qsizetype(count) * pixelBytes > size)
                return fail(error, "Targa picture data truncated"), QImage();
            for (int i = 0; i < count; ++i) {
                const auto c = decode(d + pos);
                if (!c)
                    return fail(error, "Targa colour index out of range"), QImage();
                pos += pixelBytes;
                put(*c);
            }
        }
    }
    return image;
}

QByteArray WriteTarga(const QImage& picture) {
    // The header stores each side in 16 bits.
    if (picture.isNull() || picture.width() > 0xffff || picture.height() > 0xffff)
        return {};
    const bool alpha = picture.hasAlphaChannel();
    const QImage src = picture.convertToFormat(alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    const int w = src.width(), h = src.height();
    const int bytes = alpha ? 4 : 3;
    QByteArray out;
    // resize leaves the new bytes unset, so header, pixels and footer must together fill exactly
    // this size. A 2 by 2 picture without alpha takes 18 + 12 + 26 = 56 bytes.
    out.resize(18 + qsizetype(w) * h * bytes + 26);
    auto* o = reinterpret_cast<uchar*>(out.data());
    std::fill(o, o + 18, uchar(0));
    o[2] = 2;
    qToLittleEndian<quint16>(quint16(w), o + 12);
    qToLittleEndian<quint16>(quint16(h), o + 14);
    o[16] = uchar(bytes * 8);
    // Rows top-down (origin bit set): readers that keep the stored orientation as an attribute
    // rather than turning the rows (ImageMagick) then agree with those that turn them.
    o[17] = uchar(0x20 | (alpha ? 8 : 0));
    uchar* p = o + 18;
    for (int y = 0; y < h; ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(src.constScanLine(y));
        for (int x = 0; x < w; ++x) {
            const QRgb c = line[x];
            *p++ = uchar(qBlue(c));
            *p++ = uchar(qGreen(c));
            *p++ = uchar(qRed(c));
            if (alpha)
                *p++ = uchar(qAlpha(c));
        }
    }
    // 2.0 footer: no extension area, no developer directory, then the signature.
    std::fill(p, p + 8, uchar(0));
    // The 18 bytes include the literal's closing zero, which is part of the signature.
    memcpy(p + 8, "TRUEVISION-XFILE.", 18);
    return out;
}
