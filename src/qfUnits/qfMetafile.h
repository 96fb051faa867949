#pragma once
#include <QByteArray>
#include <QImage>
#include <QString>

// Metafiles as far as this program draws them: the writers put the picture into one stretched
// device-independent-bitmap record (enhanced metafile, or a placeable Windows metafile), and the
// player draws such records. A metafile with any other drawing record is refused with a clear text,
// since there is no metafile renderer here.
QByteArray WriteEnhMetafile(const QImage& picture);
QByteArray WritePlaceableMetafile(const QImage& picture);
// Plays an enhanced or (placeable or plain) Windows metafile; a null picture and the reason on failure.
QImage ReadMetafile(const QByteArray& data, QString* error = nullptr);
// The text for a metafile the player cannot draw.
QString MetafileNotDisplayableText();
