#pragma once
#include <QImage>
#include <QSize>
#include <QString>

// Loading pictures by their file name and writing them in the eight export formats.

struct TPictureLoadResult {
    bool Loaded = false;
    qint64 LoadTime = 0; // milliseconds
    QString FileName;
    QString Error; // why the picture could not be loaded, when a reader said so
};

// Picks a reader: GIF and PNG by extension first; then a reader that recognises the content; then
// by extension JPEG ("jp"), metafiles ("emf", "wmf"), Targa ("tga"), TIFF ("tif"); then the default
// loading by extension. Targa pictures go through our own reader. The load time is recorded on
// every path. Never throws.
void LoadPictureByExtension(const QString& fileName, QImage& picture, TPictureLoadResult& result);
// The most memory a picture may take (half of the machine's memory), and the message for a picture
// that needs more.
qint64 PictureMemoryLimit();
QString PictureTooLargeText(QSize size, qint64 needed, qint64 limit);
// The readers registered for the file's extension; true when the picture is wider than 0.
bool LoadPictureDefault(const QString& fileName, QImage& picture, QString* error = nullptr);
// Reads the file with the reader of an export type number (0 bitmap, 1 metafile, 2 GIF, 3 icon,
// 4 JPEG, 5 PNG, 6 Targa, 7 TIFF); GIF tries the default loading first.
bool LoadPictureAs(const QString& fileName, int kind, QImage& picture, QString* error = nullptr);

// Writes the picture in the format of the type number (see GfxTypeNames): false for a null picture,
// a type outside 0 to 7 or a failed write. Every file is written through a save file, so a failure
// leaves an existing file as it was. Type 1 writes a Windows metafile for a ".wmf" name, an enhanced
// metafile otherwise.
bool ExportPicture(const QImage& picture, const QString& fileName, int type, int pngLevel, int jpgQuality);

// The GIF file of the picture, reduced to at most 256 colours; empty on failure.
QByteArray WriteGif(const QImage& picture);
