// Picture export of a generated 3000 x 2000 photo-like picture to PNG, JPG, TIF and GIF, against
// ImageMagick's convert doing the same from the same PPM file; and loading the PNG through our
// loader against netpbm's pngtopnm. Both export sides read the PPM and write the format.
// Median of 5 interleaved runs of each (the picture's size keeps the program under two minutes).
// Every written file is read back with Qt's image readers: the lossless ones (PNG, TIF) must give
// the source's pixels on both sides; the lossy ones (JPG, GIF) a 3000 x 2000 picture near the source
// on both sides (PSNR over the colour channels: the noisy picture keeps JPEG at quality 80 near
// 22 dB). The JPEG ones lie within 1 dB of each other (the same libjpeg at the same quality). The GIF
// peer is convert without dithering, its most faithful setting (its dithered file lies 2 to 3 dB
// lower); ours, which dithers, must come within 1 dB of it or above, so the times compare pictures of
// equal quality. Both GIF files hold at most 256 colours.
#include "BenchCommon.h"
#include "qfUnits/qfGfxExporter.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QImageReader>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cmath>
#include <limits>

namespace {

QImage makePhoto(int w, int h) {
    std::mt19937 rng(4711);
    QImage img(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y) {
        auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < w; ++x) {
            const int noise = int(rng() % 16);
            line[x] =
                qRgb((x * 255 / w + noise) & 255, (y * 255 / h + noise) & 255, ((x + y) / 16 + noise) & 255);
        }
    }
    return img;
}

// The picture in a file as Qt's readers decode it.
QImage readBack(const QString& path) {
    QImageReader reader(path);
    return reader.read();
}

// Peak signal-to-noise ratio of `b` against `a` over the red, green and blue channels, in dB
// (infinity where the pixels are equal); -1 where `b` is missing or of another size.
double psnr(const QImage& a0, const QImage& b0) {
    if (b0.isNull() || a0.size() != b0.size())
        return -1;
    const QImage a = a0.convertToFormat(QImage::Format_RGB32);
    const QImage b = b0.convertToFormat(QImage::Format_RGB32);
    double sum = 0;
    for (int y = 0; y < a.height(); ++y) {
        const auto* la = reinterpret_cast<const QRgb*>(a.constScanLine(y));
        const auto* lb = reinterpret_cast<const QRgb*>(b.constScanLine(y));
        for (int x = 0; x < a.width(); ++x) {
            const int dr = qRed(la[x]) - qRed(lb[x]);
            const int dg = qGreen(la[x]) - qGreen(lb[x]);
            const int db = qBlue(la[x]) - qBlue(lb[x]);
            sum += dr * dr + dg * dg + db * db;
        }
    }
    if (sum == 0)
        return std::numeric_limits<double>::infinity();
    const double mse = sum / (3.0 * a.width() * a.height());
    return 10 * std::log10(255.0 * 255.0 / mse);
}

// The number of distinct colours of a picture.
qsizetype colourCount(const QImage& picture) {
    const QImage rgb = picture.convertToFormat(QImage::Format_RGB32);
    std::vector<QRgb> seen;
    for (int y = 0; y < rgb.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
        seen.insert(seen.end(), line, line + rgb.width());
        if (seen.size() > 1 << 22) {
            std::sort(seen.begin(), seen.end());
            seen.erase(std::unique(seen.begin(), seen.end()), seen.end());
        }
    }
    std::sort(seen.begin(), seen.end());
    return std::unique(seen.begin(), seen.end()) - seen.begin();
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QString convert = QStringLiteral("/usr/bin/convert");
    if (!QFileInfo(convert).isExecutable())
        convert = QStandardPaths::findExecutable(QStringLiteral("convert"));
    if (convert.isEmpty()) {
        std::printf("bench pictureExport: skipped (ImageMagick's convert is not installed)\n");
        return 0;
    }
    QTemporaryDir dir;
    const QString ppm = dir.path() + "/photo.ppm";
    const QImage photo = makePhoto(3000, 2000);
    if (!photo.save(ppm, "PPM"))
        return 1;
    struct Job {
        const char* name;
        int type;
        const char* ext;
        QStringList options;
        bool lossless;
        double maxGap; // lossy formats: how far the two sides' PSNR may lie apart, in dB
        int repeats;   // exports in one timed run (each side over 0.1 s)
    } jobs[] = {{"pictureExport-png", 5, "png", {"-quality", "75"}, true, 0, 1},
                {"pictureExport-jpg", 4, "jpg", {"-quality", "80"}, false, 1, 3},
                {"pictureExport-tif", 7, "tif", {"-compress", "none"}, true, 0, 3},
                {"pictureExport-gif", 2, "gif", {"+dither"}, false, 1, 1}};
    const double minPsnr = 20; // the least PSNR to the source of a lossy file
    for (const Job& j : jobs) {
        const QString ourFile = dir.path() + "/ours." + j.ext;
        const QString peerFile = dir.path() + "/peer." + j.ext;
        bool oursOk = true, peerOk = true;
        auto ours = [&] {
            for (int r = 0; r < j.repeats; ++r) {
                QImage picture;
                TPictureLoadResult result;
                LoadPictureByExtension(ppm, picture, result);
                oursOk &= result.Loaded && ExportPicture(picture, ourFile, j.type, 7, 80);
            }
        };
        auto peer = [&] {
            for (int r = 0; r < j.repeats; ++r)
                peerOk &= bench::runTool(convert, QStringList{ppm} << j.options << peerFile);
        };
        const bench::TimedPair t = bench::interleaved(5, ours, peer);
        const QImage oursImg = readBack(ourFile), peerImg = readBack(peerFile);
        const double oursPsnr = psnr(photo, oursImg), peerPsnr = psnr(photo, peerImg);
        QString checked;
        bool same = oursOk && peerOk && oursPsnr >= 0 && peerPsnr >= 0;
        if (j.lossless) {
            same = same && std::isinf(oursPsnr) && std::isinf(peerPsnr);
            checked = QStringLiteral("read back: the source's 3000 x 2000 pixels on both sides");
        } else {
            // A GIF of ours may be better than the peer's, never worse by more than the gap.
            const double gap = j.type == 2 ? peerPsnr - oursPsnr : std::abs(oursPsnr - peerPsnr);
            same = same && oursPsnr >= minPsnr && peerPsnr >= minPsnr && gap <= j.maxGap;
            checked = QStringLiteral("read back: 3000 x 2000, PSNR to the source ours %1 dB, peer %2 dB")
                          .arg(oursPsnr, 0, 'f', 1)
                          .arg(peerPsnr, 0, 'f', 1);
        }
        if (j.type == 2) {
            // Both GIF files hold a palette picture of at most 256 colours.
            same = same && colourCount(oursImg) <= 256 && colourCount(peerImg) <= 256;
            checked += QStringLiteral(", at most 256 colours on both sides");
        }
        if (!same) {
            const QString detail = QStringLiteral("written %1/%2, %3")
                                       .arg(oursOk ? "ok" : "failed", peerOk ? "ok" : "failed", checked);
            bench::reportMismatch(j.name, qPrintable(detail));
            continue;
        }
        const QString times = j.repeats > 1 ? QStringLiteral(", %1 times").arg(j.repeats) : QString();
        const QString what =
            QStringLiteral("convert photo.ppm %1out.%2%4; %3")
                .arg(j.options.isEmpty() ? QString() : j.options.join(u' ') + u' ', j.ext, checked, times);
        bench::report(j.name, t.ours, t.peer, qPrintable(what));
    }
    const QString png = dir.path() + "/ours.png";
    QImage oursPicture;
    const int loads = 3; // in one timed run, so that each side takes over 0.1 s
    auto ours = [&] {
        for (int r = 0; r < loads; ++r) {
            TPictureLoadResult result;
            LoadPictureByExtension(png, oursPicture, result);
        }
    };
    // The peer is netpbm's PNG decoder: the same job of a program of its own (its PPM goes to a file in
    // the temporary folder, about 18 MB a picture; read back once to check it).
    const QString peerPpm = dir.path() + "/peer.ppm";
    bool peerOk = true;
    auto peer = [&] {
        for (int r = 0; r < loads; ++r)
            peerOk = bench::runTool(QStringLiteral("pngtopnm"), {png}, {}, peerPpm) && peerOk;
    };
    const bench::TimedPair t = bench::interleaved(5, ours, peer);
    const QImage peerPicture(peerPpm);
    if (oursPicture.isNull() || oursPicture.size() != photo.size() || !std::isinf(psnr(photo, oursPicture)) ||
        !peerOk || peerPicture.isNull() || !std::isinf(psnr(photo, peerPicture)))
        bench::reportMismatch("pictureLoad", "the loaded pictures differ from the source");
    else
        bench::report(
            "pictureLoad", t.ours, t.peer,
            "pngtopnm of the same 3000 x 2000 PNG into a file, 3 times; both pictures equal the source");
    return 0;
}
