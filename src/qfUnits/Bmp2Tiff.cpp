/*
 * Builds a whole TIFF file in one memory buffer and, through the save function, puts it on disk.
 * Pixels of 1, 4 and 8 bits are first packed into rows. The data blocks follow the header in an
 * order that depends on the depth, and each writer notes where its block starts. The directory
 * comes last because its entries need those offsets. An empty byte array means failure.
 */
#include "qfUnits/Bmp2Tiff.h"

#include <QSaveFile>
#include <QtEndian>

#include <vector>

namespace {

// Written with its terminating zero, which TIFF readers expect of an ASCII value.
const char SoftwareText[] = "Lorvin";

// Grows at its end, so pos() is the offset of the next byte and has to be read before the block it
// marks is appended.
struct TTiffOut {
    QByteArray bytes;
    void u16(quint16 v) {
        char b[2];
        qToLittleEndian(v, b);
        bytes.append(b, 2);
    }
    void u32(quint32 v) {
        char b[4];
        qToLittleEndian(v, b);
        bytes.append(b, 4);
    }
    // Directory entries and offsets must start on a word boundary.
    void pad() {
        if (bytes.size() & 1)
            bytes.append('\0');
    }
    quint32 pos() const { return quint32(bytes.size()); }
};

// One directory entry, 12 bytes in the file. The value is the number itself if it fits into four
// bytes, else the offset of the data.
struct TEntry {
    quint16 tag, type;
    quint32 count, value;
};

// Luminance decides which colours of a two-colour picture are light: they become the 1 bits, which
// a "black is zero" file shows as white, whatever order the palette has.
bool isLight(QRgb c) {
    // qGray weighs the channels unevenly: pure green gives 127 and counts as dark, yellow gives
    // 215 and counts as light.
    return qGray(c) >= 128;
}

} // namespace

int TiffBitsOf(const QImage& bitmap) {
    switch (bitmap.format()) {
    case QImage::Format_Mono:
    case QImage::Format_MonoLSB:
        return 1;
    case QImage::Format_Indexed8:
        return bitmap.colorCount() <= 16 ? 4 : 8;
    default:
        return 24;
    }
}

QByteArray WriteBitmapAsTiff(const QImage& bitmap, int bitsPerPixel) {
    if (bitmap.isNull())
        return {};
    const int bits = bitsPerPixel == 0 ? TiffBitsOf(bitmap) : bitsPerPixel == 32 ? 24 : bitsPerPixel;
    if (bits != 1 && bits != 4 && bits != 8 && bits != 24)
        return {};
    const int w = bitmap.width(), h = bitmap.height();
    // Bits are rounded up to whole bytes: 10 pixels take 2 bytes at 1 bit, 5 at 4 bits and 30 as
    // RGB.
    qint64 rowBytes = bits == 1   ? (qint64(w) + 7) / 8
                      : bits == 4 ? (qint64(w) + 1) / 2
                      : bits == 8 ? w
                                  : qint64(w) * 3;
    // Offsets and sizes are 32-bit fields; the margin below 2 GB leaves room for the header,
    // colour map and directory.
    if (rowBytes * h > 0x7fff0000)
        return {};

    // The rows, top to bottom, unpadded. RGB rows go straight into the file's buffer below.
    QByteArray rows(bits == 24 ? 0 : rowBytes * h, '\0');
    // The zero fill matters: the loops for 1 and 4 bits only OR bits in.
    auto* r = reinterpret_cast<uchar*>(rows.data());
    QList<QRgb> palette;
    if (bits == 1) {
        const QImage src = bitmap.convertToFormat(QImage::Format_RGB32);
        for (int y = 0; y < h; ++y) {
            const auto* line = reinterpret_cast<const QRgb*>(src.constScanLine(y));
            uchar* out = r + y * rowBytes;
            // The leftmost pixel is the top bit: x = 10 sets 0x20 in byte 1.
            for (int x = 0; x < w; ++x)
                if (isLight(line[x]))
                    out[x >> 3] |= uchar(0x80 >> (x & 7));
        }
    } else if (bits == 4 || bits == 8) {
        QImage src = bitmap.format() == QImage::Format_Indexed8
                         ? bitmap
                         : bitmap.convertToFormat(QImage::Format_Indexed8);
        palette = src.colorTable();
        const int entries = 1 << bits;
        if (palette.size() > entries) {
            // Going through RGB32 makes Qt build a new palette from the pixels, which can drop
            // unused entries; a picture that still has too many gives an empty result.
            src = src.convertToFormat(QImage::Format_RGB32).convertToFormat(QImage::Format_Indexed8);
            palette = src.colorTable();
            if (palette.size() > entries)
                return {};
        }
        // The colour map must have exactly 16 or 256 colours, so black fills the gap.
        palette.resize(entries, qRgb(0, 0, 0));
        for (int y = 0; y < h; ++y) {
            const uchar* line = src.constScanLine(y);
            uchar* out = r + y * rowBytes;
            // At 4 bits the left pixel takes the high half: indices 3 and 10 give 0x3A.
            if (bits == 8)
                memcpy(out, line, size_t(w));
            else
                for (int x = 0; x < w; ++x)
                    out[x >> 1] |= uchar((line[x] & 15) << ((x & 1) ? 0 : 4));
        }
    }

    TTiffOut o;
    o.bytes.reserve(rowBytes * h + 1024 + 6 * palette.size());
    o.bytes.append("II", 2);
    o.u16(42);
    o.u32(8); // directory offset, set at the end
    quint32 mapPos = 0, stripPos = 0, xresPos = 0, yresPos = 0, bpsPos = 0, softPos = 0;
    QImage rgb;
    if (bits == 24) {
        // Both formats hold plain QRgb pixels, so they need no conversion; the alpha byte is
        // skipped later.
        const auto f = bitmap.format();
        rgb = (f == QImage::Format_RGB32 || f == QImage::Format_ARGB32)
                  ? bitmap
                  : bitmap.convertToFormat(QImage::Format_RGB32);
    }
    auto writeRows = [&] {
        o.pad();
        stripPos = o.pos();
        if (bits != 24) {
            o.bytes.append(rows);
            return;
        }
        o.bytes.resize(o.bytes.size() + rowBytes * h);
        // Taken after the resize, which may move the buffer.
        auto* out = reinterpret_cast<uchar*>(o.bytes.data()) + stripPos;
        for (int y = 0; y < h; ++y) {
            const auto* line = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
            for (int x = 0; x < w; ++x) {
                *out++ = uchar(qRed(line[x]));
                *out++ = uchar(qGreen(line[x]));
                *out++ = uchar(qBlue(line[x]));
            }
        }
    };
    auto writeResolutions = [&] {
        o.pad();
        xresPos = o.pos();
        // 877/10 is 87.7 pixels per inch, the unit chosen by entry 296.
        o.u32(877);
        o.u32(10);
        yresPos = o.pos();
        o.u32(877);
        o.u32(10);
    };
    auto writeSoftware = [&] {
        softPos = o.pos();
        o.bytes.append(SoftwareText, qsizetype(sizeof SoftwareText));
    };
    if (bits == 1) {
        writeRows();
        writeResolutions();
        writeSoftware();
    } else if (bits == 4 || bits == 8) {
        mapPos = o.pos();
        // The map holds all reds, then all greens, then all blues, scaled to 16 bits: 255 becomes
        // 65280.
        for (int channel = 0; channel < 3; ++channel)
            for (QRgb c : palette)
                o.u16(quint16((channel == 0 ? qRed(c) : channel == 1 ? qGreen(c) : qBlue(c)) * 256));
        writeResolutions();
        writeSoftware();
        writeRows();
    } else {
        writeResolutions();
        bpsPos = o.pos();
        o.u16(8);
        o.u16(8);
        o.u16(8);
        writeSoftware();
        writeRows();
    }
    o.pad();
    const quint32 dirPos = o.pos();
    qToLittleEndian<quint32>(dirPos, o.bytes.data() + 4);

    // Sizes beyond a SHORT are written as LONG, which every reader takes as well.
    auto dim = [](quint16 tag, int v) {
        return v > 0xffff ? TEntry{tag, 4, 1, quint32(v)} : TEntry{tag, 3, 1, quint32(v)};
    };
    // Entries must stay in ascending tag order, so a new one goes in at its place.
    std::vector<TEntry> e;
    e.push_back({254, 4, 1, 0});
    e.push_back(dim(256, w));
    e.push_back(dim(257, h));
    if (bits == 24)
        e.push_back({258, 3, 3, bpsPos});
    else
        e.push_back({258, 3, 1, quint32(bits)});
    e.push_back({259, 3, 1, 1});
    e.push_back({262, 3, 1, quint32(bits == 1 ? 1 : bits == 24 ? 2 : 3)});
    e.push_back({273, 4, 1, stripPos});
    e.push_back({277, 3, 1, quint32(bits == 24 ? 3 : 1)});
    e.push_back({278, 4, 1, quint32(h)});
    e.push_back({279, 4, 1, quint32(rowBytes * h)});
    e.push_back({282, 5, 1, xresPos});
    e.push_back({283, 5, 1, yresPos});
    if (bits == 24)
        e.push_back({284, 3, 1, 1});
    e.push_back({296, 3, 1, 2});
    e.push_back({305, 2, quint32(sizeof SoftwareText), softPos});
    if (bits == 4 || bits == 8)
        e.push_back({320, 3, quint32(3 * palette.size()), mapPos});
    o.u16(quint16(e.size()));
    for (const TEntry& t : e) {
        o.u16(t.tag);
        o.u16(t.type);
        o.u32(t.count);
        // A lone SHORT fills the first two bytes of the value field and zeros fill the rest.
        if (t.type == 3 && t.count == 1) {
            o.u16(quint16(t.value));
            o.u16(0);
        } else {
            o.u32(t.value);
        }
    }
    // A zero offset ends the chain of directories.
    o.u32(0);
    return o.bytes;
}

bool SaveBitmapAsTiff(const QString& fileName, const QImage& bitmap, int bitsPerPixel) {
    const QByteArray bytes = WriteBitmapAsTiff(bitmap, bitsPerPixel);
    if (bytes.isEmpty())
        return false;
    QSaveFile f(fileName);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size() && f.commit();
}
