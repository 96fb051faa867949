#pragma once
#include <QString>
#include <QStringList>

// The clipboard formats the program knows by name, each with a number of its own and the MIME type
// the desktop's clipboard carries it as. The standard formats keep their classic numbers (Text 1,
// Bitmap 2, ... DSPEnhMetafile 142); formats registered by name get numbers from 0xC000 on, the
// same number for the same name (compared without case) for the life of the process.
namespace qfClipBrd {

int RegisterClipFormat(const QString& name);
// The format's name, empty for an unknown number.
QString ClipFormatName(int format);
// The MIME type a format travels as ("HTML Format" -> "text/html", "FileName" -> "text/uri-list",
// the picture formats -> "image/png"); empty for formats the desktop has no counterpart of.
QString ClipFormatMimeType(int format);
// Every known format's name in number order of registration.
QStringList ClipFormatNames();

// The formats the program registers at start, by name.
int ClipFormatFileName();
int ClipFormatPicture();
int ClipFormatIcon();
int ClipFormatHtml();

// The clipboard's data of a format as 8-bit text up to its first zero byte (and never beyond the
// data's own size); empty when the clipboard does not hold it.
QString GetClipboardFormatText(int format);

} // namespace qfClipBrd
