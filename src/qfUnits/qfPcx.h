#pragma once
#include <QByteArray>
#include <QImage>
#include <QString>

// ZSoft PCX pictures: 1 bit (one to four planes, EGA palette), 2, 4 and 8 bits in one plane (the
// 256-colour palette at the file's end), and 24-bit colour as three 8-bit planes; every version
// codes its rows with the format's run-length scheme. The header and the coded rows are checked
// before the picture is allocated. Null (with the reason in `error`) for anything else.
QImage ReadPcx(const QByteArray& data, QString* error = nullptr);
// True when the bytes start like a PCX file (the maker byte 0x0A, a known version, run-length coding).
bool IsPcx(const QByteArray& head);
