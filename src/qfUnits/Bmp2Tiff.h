#pragma once
#include <QByteArray>
#include <QImage>
#include <QString>

// Our own uncompressed baseline TIFF writer (little-endian, one strip) in three layouts: bilevel
// (1 bit), palette (4 or 8 bits) and RGB (24 bits; 32-bit pictures lose their fourth byte).

// The depth the picture is written in when none is asked for: 1 for a two-colour picture, 8 for an
// indexed one (4 when its palette has at most 16 colours), 24 otherwise.
int TiffBitsOf(const QImage& bitmap);
// The file's bytes; bitsPerPixel 0 takes TiffBitsOf. Empty for a null picture or a depth other than
// 0, 1, 4, 8, 24 or 32.
QByteArray WriteBitmapAsTiff(const QImage& bitmap, int bitsPerPixel = 0);
// Creates or replaces the file (through a save file: a failed write leaves the old one).
bool SaveBitmapAsTiff(const QString& fileName, const QImage& bitmap, int bitsPerPixel = 0);
