#include "export/_StrNum_.h"

#include <cmath>
#include <cstdio>

namespace StrNum {

QByteArray Decimal(qint64 v, int width) {
    QByteArray s = QByteArray::number(v);
    if (s.size() < width)
        s.prepend(QByteArray(width - s.size(), ' '));
    return s;
}

QByteArray ZeroPadded(qint64 v, int width) {
    QByteArray s = QByteArray::number(v);
    if (s.size() < width)
        s.prepend(QByteArray(width - s.size(), '0'));
    return s;
}

QByteArray ColorComponent(double v) {
    // The decimal digit is taken from the value scaled by 1000; the tiny offset keeps values such as
    // 0.125 (computed as 32/255 * ...) from falling just below their digit.
    const auto thousandths = static_cast<qint64>(std::floor(std::fabs(v) * 1000.0 + 1e-9));
    char buf[64];
    std::snprintf(buf, sizeof buf, thousandths % 10 == 5 ? "%.3f" : "%.2f", v);
    QByteArray s(buf);
    if (s.contains('.')) {
        while (s.endsWith('0'))
            s.chop(1);
        if (s.endsWith('.'))
            s.chop(1);
    }
    if (s.isEmpty() || s == "-")
        return "0";
    if (s.startsWith("0."))
        s.remove(0, 1);
    else if (s.startsWith("-0."))
        s.remove(1, 1);
    return s;
}

qint64 WholeNumber(QByteArrayView text) {
    bool ok = false;
    const qint64 v = text.trimmed().toLongLong(&ok);
    return ok ? v : 0;
}

double RealNumber(QByteArrayView text) {
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok);
    return ok && std::isfinite(v) ? v : 0.0;
}

int Hexadecimal(QByteArrayView text) {
    QByteArray s = text.trimmed().toByteArray().toUpper();
    if (s.size() < 4)
        s.prepend(QByteArray(4 - s.size(), '0'));
    int v = 0;
    for (qsizetype i = s.size() - 4; i < s.size(); ++i) {
        const char c = s[i];
        int d = 0;
        if (c >= '0' && c <= '9')
            d = c - '0';
        else if (c >= 'A' && c <= 'Z')
            d = c - 'A' + 10;
        v = v * 16 + d;
    }
    return v;
}

QByteArray Repeat(QByteArrayView text, int n) {
    QByteArray s;
    const int times = n < 1 ? 1 : n;
    s.reserve(text.size() * times);
    for (int i = 0; i < times; ++i)
        s += text;
    return s;
}

qint64 RoundEven(double v) {
    // nearbyint rounds in the current mode, which is round-to-nearest-even unless someone changed
    // it; do it by hand so the result never depends on that.
    const double f = std::floor(v);
    const double diff = v - f;
    if (diff > 0.5)
        return static_cast<qint64>(f) + 1;
    if (diff < 0.5)
        return static_cast<qint64>(f);
    const auto fi = static_cast<qint64>(f);
    return (fi % 2 == 0) ? fi : fi + 1;
}

} // namespace StrNum
