#pragma once
// Debian's picture tools as independent oracles: fixtures made with netpbm from a small PPM, and our
// exports decoded by them.
#include <QByteArray>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

namespace PictureTools {

inline bool have(const QString& tool) {
    return !QStandardPaths::findExecutable(tool).isEmpty();
}

// Runs a tool with `input` on its standard input; its standard output, empty on failure.
inline QByteArray run(const QString& tool, const QStringList& args, const QByteArray& input = {},
                      QByteArray* errors = nullptr, int* exitCode = nullptr) {
    QProcess p;
    p.start(tool, args);
    if (!p.waitForStarted(10000))
        return {};
    p.write(input);
    p.closeWriteChannel();
    p.waitForFinished(60000);
    if (errors)
        *errors = p.readAllStandardError();
    if (exitCode)
        *exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0 ? p.readAllStandardOutput()
                                                                       : QByteArray();
}

inline QByteArray ppmOf(const QImage& image) {
    const QImage rgb = image.convertToFormat(QImage::Format_RGB888);
    QByteArray out = QStringLiteral("P6\n%1 %2\n255\n").arg(rgb.width()).arg(rgb.height()).toLatin1();
    for (int y = 0; y < rgb.height(); ++y)
        out.append(reinterpret_cast<const char*>(rgb.constScanLine(y)), rgb.width() * 3);
    return out;
}

// Reads the header fields of a netpbm file, skipping comments.
inline bool pnmToken(const QByteArray& d, qsizetype& pos, QByteArray& token) {
    token.clear();
    while (pos < d.size()) {
        const char c = d[pos];
        if (c == '#') {
            while (pos < d.size() && d[pos] != '\n')
                ++pos;
        } else if (c == ' ' || c == '\n' || c == '\r' || c == '\t') {
            ++pos;
        } else {
            break;
        }
    }
    while (pos < d.size() && !QByteArray(" \n\r\t").contains(d[pos]))
        token.append(d[pos++]);
    return !token.isEmpty();
}

// P4, or P5/P6 with maxval 255 (what the tools print for our pictures), into an RGB32 picture.
inline QImage fromPnm(const QByteArray& d) {
    qsizetype pos = 0;
    QByteArray magic, w, h, max;
    if (!pnmToken(d, pos, magic) || !pnmToken(d, pos, w) || !pnmToken(d, pos, h))
        return {};
    if (magic == "P4") {
        ++pos;
        const int width = w.toInt(), height = h.toInt(), row = (width + 7) / 8;
        if (d.size() - pos < qsizetype(row) * height)
            return {};
        QImage out(width, height, QImage::Format_RGB32);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const bool black = (uchar(d[pos + y * row + x / 8]) >> (7 - x % 8)) & 1;
                out.setPixel(x, y, black ? qRgb(0, 0, 0) : qRgb(255, 255, 255));
            }
        return out;
    }
    if (!pnmToken(d, pos, max))
        return {};
    ++pos;
    const int width = w.toInt(), height = h.toInt();
    const int channels = magic == "P6" ? 3 : magic == "P5" ? 1 : 0;
    if (channels == 0 || max != "255" || d.size() - pos < qsizetype(width) * height * channels)
        return {};
    QImage out(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const auto* p =
                reinterpret_cast<const uchar*>(d.constData() + pos + (qsizetype(y) * width + x) * channels);
            out.setPixel(x, y, channels == 3 ? qRgb(p[0], p[1], p[2]) : qRgb(p[0], p[0], p[0]));
        }
    return out;
}

// Pixels that differ between two pictures of the same size (-1 for different sizes).
inline int differingPixels(const QImage& a, const QImage& b) {
    if (a.size() != b.size())
        return -1;
    const QImage x = a.convertToFormat(QImage::Format_RGB32), y = b.convertToFormat(QImage::Format_RGB32);
    int n = 0;
    for (int r = 0; r < x.height(); ++r)
        for (int c = 0; c < x.width(); ++c)
            n += (x.pixel(c, r) & 0xffffff) != (y.pixel(c, r) & 0xffffff);
    return n;
}

// The mean absolute difference of the colour channels.
inline double meanDifference(const QImage& a, const QImage& b) {
    const QImage x = a.convertToFormat(QImage::Format_RGB32), y = b.convertToFormat(QImage::Format_RGB32);
    double sum = 0;
    for (int r = 0; r < x.height(); ++r)
        for (int c = 0; c < x.width(); ++c) {
            const QRgb p = x.pixel(c, r), q = y.pixel(c, r);
            sum +=
                std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) + std::abs(qBlue(p) - qBlue(q));
        }
    return sum / (3.0 * x.width() * x.height());
}

// A small picture with distinct colours in every pixel and some repeats, so that run coding and
// colour maps both get work.
inline QImage samplePicture(int w = 9, int h = 7) {
    QImage img(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            img.setPixel(x, y,
                         y == 2 ? qRgb(10, 200, 30)
                                : qRgb((x * 29) % 256, (y * 37) % 256, ((x + y) * 53) % 256));
    return img;
}

// A picture with many colours and smooth areas, like a photo.
inline QImage photoPicture(int w, int h) {
    QImage img(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y) {
        auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < w; ++x)
            line[x] =
                qRgb((x * 255) / std::max(1, w - 1), (y * 255) / std::max(1, h - 1), ((x ^ y) * 7) & 255);
    }
    return img;
}

} // namespace PictureTools
