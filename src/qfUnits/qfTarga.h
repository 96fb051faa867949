#pragma once
#include <QByteArray>
#include <QImage>
#include <QString>

// Truevision Targa pictures. The reader takes uncompressed and run-length coded files of the
// colour-mapped (8 bits), true-colour (15, 16, 24, 32 bits) and grey (8, 16 bits) kinds with either
// origin; every size and run is checked against the data, so a damaged file gives an error text and
// a null picture.
QImage ReadTarga(const QByteArray& data, QString* error = nullptr);
// Writes an uncompressed true-colour file of the picture's own size (24 bits, or 32 with alpha when
// the picture has an alpha channel), rows top-down, with the 2.0 footer.
QByteArray WriteTarga(const QImage& picture);
// The largest picture any of our own readers accepts, in pixels.
inline constexpr qint64 MaxPicturePixels = qint64(1) << 28;
