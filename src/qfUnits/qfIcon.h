#pragma once
#include <QByteArray>
#include <QImage>
#include <QString>

#include <stdexcept>

// Raised for a picture that cannot become an icon.
class EInvalidGraphic : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// An icon as the icon file stores it: the colour image (8 bits a pixel) and the transparency mask
// (true where the picture shows through).
struct TIconImage {
    QImage Color; // Format_Indexed8, 256 colours
    QImage Mask;  // Format_Mono, 1 = transparent
    bool isNull() const { return Color.isNull(); }
};

// Turns pictures into icon files.
class TqfIcon {
public:
    // The standard icon size.
    static constexpr int IconSize = 32;
    // The picture drawn into a 32 x 32 icon at 0,0 (a larger picture is cut off). The colour of the
    // bottom-left pixel is the transparent colour: those pixels go into the mask and turn black in
    // the colour image; every other colour, black included, stays as it is. Raises EInvalidGraphic
    // for a null picture.
    static TIconImage BitmapToIcon(const QImage& bitmap);
    // The icon file: directory, one entry, the colour image's header (height doubled) with its
    // 256-entry colour table, the colour rows and the mask rows, bottom-up, rows padded to 4 bytes.
    // With writeLength the file is preceded by its length without the directory (4 bytes).
    static QByteArray WriteIcon(const TIconImage& icon, bool writeLength = false);
    static bool SaveIconToFile(const TIconImage& icon, const QString& fileName);
    // The picture as an icon file of the sizes 16, 32, 48 and 256: each image the picture scaled
    // into the square with its aspect kept and centred, the bottom-left pixel's colour and the
    // room around the picture transparent. 16 to 48 as 32-bit bitmaps with their mask, 256 as PNG.
    static QByteArray WriteIconSizes(const QImage& picture);
    static bool SaveBitmapAsIcon(const QImage& bitmap, const QString& fileName);
};
