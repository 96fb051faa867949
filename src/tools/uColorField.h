#pragma once
#include <QColor>
#include <QString>

// Reads the colour picker's text field: six characters without "#", or seven beginning with "#", are
// a hexadecimal RGB value (a name of six letters such as "silver" when they are not hexadecimal);
// any other length is an HTML colour name ("red") or one of the program's colour identifiers
// ("clBtnFace"). Seven characters without "#" are nothing. False (colour untouched) when the text
// is no colour.
bool ReadColorField(const QString& text, QColor& colour);

// "#" and the red, green and blue values as two upper-case hexadecimal digits each.
QString ColorFieldText(const QColor& colour);
