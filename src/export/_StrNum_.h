#pragma once
#include <QByteArray>
#include <QByteArrayView>

// Number and text helpers of the PDF writer. PDF syntax is ASCII, so these work on bytes.
namespace StrNum {

// `v` in decimal, left-padded with blanks to `width` characters.
QByteArray Decimal(qint64 v, int width = 0);
// `v` in decimal, left-padded with "0" to `width` characters.
QByteArray ZeroPadded(qint64 v, int width);
// A colour component (0..1): three decimals when the third one is 5, else two; trailing "0" and "."
// dropped ("0" when nothing is left) and a leading "0." shortened to ".": 0.5 -> ".5", 1 -> "1".
QByteArray ColorComponent(double v);
// A text read as a whole number (blanks around it allowed); anything else gives 0.
qint64 WholeNumber(QByteArrayView text);
// A text read as a real number (blanks around it allowed); anything else gives 0.
double RealNumber(QByteArrayView text);
// Up to four hexadecimal digits (trimmed, upper-cased, left-padded with "0" to 4 characters).
// Letters count from A = 10 onwards, as the old reader did, so "G" is 16.
int Hexadecimal(QByteArrayView text);
// `text` repeated `n` times; once for n = 0.
QByteArray Repeat(QByteArrayView text, int n);
// Rounds to the nearest whole number, a half going to the even neighbour.
qint64 RoundEven(double v);

} // namespace StrNum
