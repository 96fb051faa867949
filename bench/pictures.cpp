// Picture export of a generated 4000 x 3000 photo-like picture to PNG, JPG, TIF and GIF, against
// ImageMagick's convert doing the same from the same PPM file; and loading the PNG through our
// loader against Qt's image reader alone. Both export sides read the PPM and write the format.
// Median of 3 runs of each after one untimed round.
#include "BenchCommon.h"
#include "qfUnits/qfGfxExporter.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QImageReader>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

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
    const QImage photo = makePhoto(4000, 3000);
    if (!photo.save(ppm, "PPM"))
        return 1;
    struct Job {
        const char* name;
        int type;
        const char* ext;
        QStringList options;
    } jobs[] = {{"pictureExport-png", 5, "png", {"-quality", "75"}},
                {"pictureExport-jpg", 4, "jpg", {"-quality", "80"}},
                {"pictureExport-tif", 7, "tif", {"-compress", "none"}},
                {"pictureExport-gif", 2, "gif", {}}};
    for (const Job& j : jobs) {
        const QString ourFile = dir.path() + "/ours." + j.ext;
        const QString peerFile = dir.path() + "/peer." + j.ext;
        auto ours = [&] {
            QImage picture;
            TPictureLoadResult result;
            LoadPictureByExtension(ppm, picture, result);
            if (!result.Loaded || !ExportPicture(picture, ourFile, j.type, 7, 80))
                std::printf("bench %s: our export failed\n", j.name);
        };
        auto peer = [&] { QProcess::execute(convert, QStringList{ppm} << j.options << peerFile); };
        ours();
        peer();
        const QString what = QStringLiteral("convert photo.ppm %1 out.%2").arg(j.options.join(u' '), j.ext);
        bench::compare(j.name, 3, ours, peer, qPrintable(what));
    }
    const QString png = dir.path() + "/ours.png";
    auto ours = [&] {
        QImage picture;
        TPictureLoadResult result;
        LoadPictureByExtension(png, picture, result);
    };
    auto peer = [&] {
        QImageReader reader(png);
        reader.read();
    };
    ours();
    peer();
    bench::compare("pictureLoad", 3, ours, peer, "QImageReader(png).read() of the same 4000 x 3000 PNG");
    return 0;
}
