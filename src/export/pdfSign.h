#pragma once
#include <QByteArray>
#include <QByteArrayView>

// Named signs of the ZapfDingbats font: each name selects the character that draws its glyph.

// The character of a sign name from the table (case ignored), or -1 when the name is not in it.
int PdfSignLookup(QByteArrayView name);

// The character a sign command prints, unescaped: trailing "-" are dropped (while the name is longer
// than one character); a table name gives its character, "\x" gives x, "#hh" the character with the
// hexadecimal code hh, any other name its first character. An empty name gives an empty result.
QByteArray PdfSignChar(QByteArrayView name);
