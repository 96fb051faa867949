#include "PictureTools.h"
#include "TestEnv.h"
#include "TestFiles.h"
#include "qfUnits/Bmp2Tiff.h"
#include "qfUnits/qfGfxExporter.h"
#include "qfUnits/qfGfxTypes.h"
#include "qfUnits/qfIcon.h"
#include "qfUnits/qfMetafile.h"
#include "qfUnits/qfPcx.h"
#include "qfUnits/qfTarga.h"
#include "qfUnits/uUtilsLV.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QRandomGenerator>
#include <QtEndian>

#include <gtest/gtest.h>

using namespace PictureTools;

namespace {

QString writeFile(const QString& dir, const QString& name, const QByteArray& bytes) {
    const QString path = dir + "/" + name;
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    return path;
}

using TestFiles::Bytes::readFile;

QImage load(const QString& path, TPictureLoadResult* out = nullptr) {
    QImage picture;
    TPictureLoadResult result;
    LoadPictureByExtension(path, picture, result);
    if (out)
        *out = result;
    return result.Loaded ? picture : QImage();
}

void requireTools() {
    for (const char* tool :
         {"ppmtotga", "pamtotiff", "ppmtogif", "pnmtopng", "ppmtobmp", "pnmtojpeg", "pamtowinicon",
          "tgatoppm", "tifftopnm", "giftopnm", "winicontopam", "icotool", "tiffinfo", "jpegtopnm"})
        ASSERT_TRUE(have(tool)) << tool << " missing (scripts/install-deps.sh installs it)";
}

} // namespace

// Every format the tools write loads, through whichever path the loader picks, with the source's pixels
// (JPEG within its loss); a PNG under a name no rule knows is found by its content.
TEST(PictureLoad, FixturesFromNetpbmLoadWithTheirPixels) {
    requireTools();
    const QString dir = TestEnv::tempDir();
    const QImage source = samplePicture();
    const QByteArray ppm = ppmOf(source);
    const QByteArray png = run("pnmtopng", {}, ppm);
    const QByteArray jpg = run("pnmtojpeg", {"-quality=95"}, ppm);
    // Targa and JPEG files are compared with what netpbm's own decoders make of them (a grey Targa
    // has netpbm's grey values; JPEG decoders may differ by rounding).
    auto decodedBy = [](const char* tool, const QByteArray& bytes) { return fromPnm(run(tool, {}, bytes)); };
    struct Case {
        const char* name;
        QByteArray bytes;
        const char* decoder;
    } cases[] = {
        {"rgb.tga", run("ppmtotga", {"-rgb", "-norle"}, ppm), "tgatoppm"},
        {"rgbrle.tga", run("ppmtotga", {"-rgb"}, ppm), "tgatoppm"},
        {"cmap.tga", run("ppmtotga", {"-cmap", "-norle"}, ppm), "tgatoppm"},
        {"cmaprle.tga", run("ppmtotga", {"-cmap"}, ppm), "tgatoppm"},
        {"grey.tga", run("ppmtotga", {"-mono"}, ppm), "tgatoppm"},
        {"pic.tif", run("pamtotiff", {}, ppm), nullptr},
        {"pic.gif", run("ppmtogif", {}, ppm), nullptr},
        {"pic.png", png, nullptr},
        {"pic.bmp", run("ppmtobmp", {}, ppm), nullptr},
        {"pic.jpg", jpg, "jpegtopnm"},
        {"pic.jpeg", jpg, "jpegtopnm"},
        {"pic.xyz", png, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_FALSE(c.bytes.isEmpty());
        TPictureLoadResult result;
        const QImage img = load(writeFile(dir, c.name, c.bytes), &result);
        ASSERT_TRUE(result.Loaded) << result.Error;
        EXPECT_GE(result.LoadTime, 0);
        EXPECT_TRUE(result.FileName.endsWith(c.name));
        const QImage expected = c.decoder ? decodedBy(c.decoder, c.bytes) : source;
        ASSERT_FALSE(expected.isNull());
        if (QByteArray(c.name).contains("jp"))
            EXPECT_LT(meanDifference(img, expected), 2.0);
        else
            EXPECT_EQ(differingPixels(img, expected), 0);
    }
    // The icon is the 9 x 7 picture in a square icon image; the tool pads it.
    TPictureLoadResult result;
    const QImage icon = load(writeFile(dir, "pic.ico", run("pamtowinicon", {}, ppm)), &result);
    EXPECT_TRUE(result.Loaded) << result.Error;
    EXPECT_FALSE(icon.isNull());
}

// A top-down Targa (origin bit set) and a right-to-left one come out the right way round.
TEST(PictureLoad, TargaOriginBits) {
    const QImage source = samplePicture();
    const QByteArray topDown = WriteTarga(source);
    ASSERT_EQ(topDown[17] & 0x30, 0x20);
    ASSERT_EQ(differingPixels(ReadTarga(topDown), source), 0);
    QByteArray bottomUp = topDown.left(18);
    bottomUp[17] = 0;
    const int row = source.width() * 3;
    for (int y = source.height() - 1; y >= 0; --y)
        bottomUp.append(topDown.mid(18 + y * row, row));
    EXPECT_EQ(differingPixels(ReadTarga(bottomUp), source), 0);
    QByteArray mirrored = topDown;
    mirrored[17] = char(0x30);
    for (int y = 0; y < source.height(); ++y)
        for (int x = 0; x < source.width(); ++x)
            for (int k = 0; k < 3; ++k)
                mirrored[18 + y * row + x * 3 + k] = topDown[18 + y * row + (source.width() - 1 - x) * 3 + k];
    EXPECT_EQ(differingPixels(ReadTarga(mirrored), source), 0);
}

// Damaged Targa files: every truncation, garbage, sizes the data cannot hold, a run past the end
// and a colour index past the map are errors, never a crash or a large allocation.
TEST(PictureLoad, DamagedTargaFilesAreErrors) {
    const QByteArray ppm = ppmOf(samplePicture());
    for (const QByteArray& valid :
         {run("ppmtotga", {"-rgb"}, ppm), run("ppmtotga", {"-cmap", "-norle"}, ppm)}) {
        ASSERT_FALSE(ReadTarga(valid).isNull());
        for (qsizetype n = 0; n < valid.size() - 1; ++n) {
            QString error;
            const QImage img = ReadTarga(valid.left(n), &error);
            if (!img.isNull()) // only cuts in the trailing identification text may still decode
                continue;
            EXPECT_FALSE(error.isEmpty()) << n;
        }
    }
    QByteArray huge(18, '\0');
    huge[2] = 10;
    huge[12] = huge[13] = huge[14] = huge[15] = char(0xff);
    huge[16] = 24;
    QString error;
    EXPECT_TRUE(ReadTarga(huge + QByteArray(100, '\xff'), &error).isNull());
    EXPECT_FALSE(error.isEmpty());
    // A 2 x 1 picture whose one run packet claims 3 pixels.
    QByteArray run3(18, '\0');
    run3[2] = 10;
    run3[12] = 2;
    run3[14] = 1;
    run3[16] = 24;
    EXPECT_TRUE(ReadTarga(run3 + QByteArray("\x82\x01\x02\x03", 4)).isNull());
    EXPECT_FALSE(ReadTarga(run3 + QByteArray("\x81\x01\x02\x03", 4)).isNull());
    // A colour index past a 2-entry map.
    QByteArray mapped(18, '\0');
    mapped[1] = 1;
    mapped[2] = 1;
    mapped[5] = 2;
    mapped[7] = 24;
    mapped[12] = 1;
    mapped[14] = 1;
    mapped[16] = 8;
    EXPECT_TRUE(ReadTarga(mapped + QByteArray(6, '\0') + QByteArray("\x05", 1)).isNull());
    EXPECT_FALSE(ReadTarga(mapped + QByteArray(6, '\0') + QByteArray("\x01", 1)).isNull());
    auto* rng = QRandomGenerator::global();
    for (int i = 0; i < 300; ++i) {
        QByteArray garbage(int(rng->bounded(200)), '\0');
        for (char& c : garbage)
            c = char(rng->bounded(256));
        ReadTarga(garbage); // must simply return
    }
}

// The TIFF writer in its three layouts, decoded by libtiff's tools.
TEST(PictureExport, TiffLayoutsDecodeWithLibtiff) {
    requireTools();
    const QString dir = TestEnv::tempDir();
    // 1 bit, width 9: a palette whose index 0 is white must not come out inverted.
    QImage mono(9, 5, QImage::Format_Mono);
    mono.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 9; ++x)
            mono.setPixel(x, y, (x + y) % 3 == 0);
    // 4 bits, width 10: sixteen colours.
    QImage four(10, 3, QImage::Format_Indexed8);
    QList<QRgb> sixteen;
    for (int i = 0; i < 16; ++i)
        sixteen.append(qRgb(i * 16, 255 - i * 16, (i * 80) % 256));
    four.setColorTable(sixteen);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 10; ++x)
            four.setPixel(x, y, uint((x + 3 * y) % 16));
    // 8 bits: two hundred colours.
    QImage eight(20, 10, QImage::Format_Indexed8);
    QList<QRgb> many;
    for (int i = 0; i < 200; ++i)
        many.append(qRgb(i, (i * 3) % 256, 255 - i));
    eight.setColorTable(many);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 20; ++x)
            eight.setPixel(x, y, uint((x * 10 + y) % 200));
    QImage argb = samplePicture().convertToFormat(QImage::Format_ARGB32);
    struct Case {
        const char* name;
        QImage picture;
        int bits;
    } cases[] = {{"b1.tif", mono, 1},
                 {"b4.tif", four, 4},
                 {"b8.tif", eight, 8},
                 {"b24.tif", samplePicture(), 24},
                 {"b32.tif", argb, 32}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(TiffBitsOf(c.picture), c.bits == 32 ? 24 : c.bits); // the depth each picture is written in
        const QString path = dir + "/" + c.name;
        ASSERT_TRUE(SaveBitmapAsTiff(path, c.picture, c.bits));
        QByteArray errors;
        int code = 0;
        const QByteArray info = run("tiffinfo", {path}, {}, &errors, &code);
        EXPECT_EQ(code, 0);
        EXPECT_FALSE(errors.contains("Warning")) << errors.constData();
        EXPECT_TRUE(info.contains("Software: Lorvin")) << info.constData();
        const QImage decoded = fromPnm(run("tifftopnm", {path}, {}, &errors));
        ASSERT_FALSE(decoded.isNull()) << errors.constData();
        EXPECT_EQ(differingPixels(decoded, c.picture), 0);
        // Every directory entry sits on a word boundary.
        const QByteArray bytes = readFile(path);
        EXPECT_EQ(qFromLittleEndian<quint32>(bytes.constData() + 4) % 2, 0u);
    }
}

// The export in all eight formats: each file is read back by an independent decoder with the right
// size, and the lossless formats give the same pixels.
TEST(PictureExport, AllEightFormatsReadBack) {
    requireTools();
    const QString dir = TestEnv::tempDir();
    // At most 256 colours (so the GIF is exact too), in 2 x 2 blocks that JPEG keeps close.
    QImage source(33, 21, QImage::Format_RGB32);
    for (int y = 0; y < source.height(); ++y)
        for (int x = 0; x < source.width(); ++x)
            source.setPixel(x, y, qRgb((x / 2) * 15, (y / 2) * 23, 100));
    for (int type = 0; type < 8; ++type) {
        const QString name =
            QStringLiteral("%1/out.%2").arg(dir, QString::fromLatin1(GfxTypeNames[type]).toLower());
        SCOPED_TRACE(name.toStdString());
        ASSERT_TRUE(ExportPicture(source, name, type, 7, 80));
        TPictureLoadResult result;
        const QImage back = load(name, &result);
        ASSERT_TRUE(result.Loaded) << result.Error;
        if (type == 3) {
            EXPECT_EQ(back.size(), QSize(32, 32));
        } else {
            EXPECT_EQ(back.size(), source.size());
            if (type == 4)
                EXPECT_LT(meanDifference(back, source), 12.0);
            else
                EXPECT_EQ(differingPixels(back, source), 0);
        }
    }
    EXPECT_EQ(differingPixels(fromPnm(run("tgatoppm", {dir + "/out.tga"})), source), 0);
    EXPECT_EQ(differingPixels(fromPnm(run("giftopnm", {dir + "/out.gif"})), source), 0);
    const QByteArray tga = readFile(dir + "/out.tga");
    EXPECT_TRUE(tga.endsWith(QByteArray("TRUEVISION-XFILE.\0", 18)));
    EXPECT_EQ(qFromLittleEndian<quint16>(tga.constData() + 12), 33); // the picture's own size
    EXPECT_EQ(qFromLittleEndian<quint16>(tga.constData() + 14), 21);
    // Nothing is written for a null picture or an unknown type.
    EXPECT_FALSE(ExportPicture(QImage(), dir + "/none.png", 5, 7, 80));
    EXPECT_FALSE(ExportPicture(source, dir + "/none.png", 8, 7, 80));
    EXPECT_FALSE(QFile::exists(dir + "/none.png"));
    EXPECT_FALSE(ExportPicture(source, dir + "/missing/folder/x.png", 5, 7, 80));
}

// Quality and compression level reach the writers.
TEST(PictureExport, JpegQualityAndPngLevelTakeEffect) {
    const QString dir = TestEnv::tempDir();
    const QImage photo = photoPicture(200, 150);
    ASSERT_TRUE(ExportPicture(photo, dir + "/q10.jpg", 4, 7, 10));
    ASSERT_TRUE(ExportPicture(photo, dir + "/q95.jpg", 4, 7, 95));
    EXPECT_LT(readFile(dir + "/q10.jpg").size(), readFile(dir + "/q95.jpg").size());
    ASSERT_TRUE(ExportPicture(photo, dir + "/l0.png", 5, 0, 80));
    ASSERT_TRUE(ExportPicture(photo, dir + "/l9.png", 5, 9, 80));
    EXPECT_LT(readFile(dir + "/l9.png").size(), readFile(dir + "/l0.png").size());
    EXPECT_EQ(differingPixels(load(dir + "/l9.png"), photo), 0);
}

// A picture with more than 256 colours becomes a GIF of at most 256 that giftopnm reads.
TEST(PictureExport, GifOfAPhotoIsReducedTo256Colours) {
    requireTools();
    const QString dir = TestEnv::tempDir();
    const QImage photo = photoPicture(120, 90);
    ASSERT_TRUE(ExportPicture(photo, dir + "/photo.gif", 2, 7, 80));
    const QImage decoded = fromPnm(run("giftopnm", {dir + "/photo.gif"}));
    ASSERT_EQ(decoded.size(), photo.size());
    EXPECT_LT(meanDifference(decoded, photo), 16.0);
}

// The icon: 32 x 32, 8 bits, colour count 0; the bottom-left colour is transparent, black stays
// black and opaque.
// An icon export scales the whole picture into icons of 16, 32, 48 and 256 pixels (aspect kept,
// centred), the bottom-left colour and the room around the picture transparent. A 512 x 256 picture:
// magenta ground (transparent), a black square in its middle, a blue one at its right end.
TEST(PictureExport, IconHoldsTheWholePictureInFourSizes) {
    requireTools();
    const QString dir = TestEnv::tempDir();
    QImage picture(512, 256, QImage::Format_RGB32);
    picture.fill(qRgb(255, 0, 255));
    for (int y = 64; y < 192; ++y)
        for (int x = 192; x < 320; ++x)
            picture.setPixel(x, y, qRgb(0, 0, 0));
    for (int y = 64; y < 192; ++y)
        for (int x = 448; x < 512; ++x)
            picture.setPixel(x, y, qRgb(0, 0, 255));
    const QString path = dir + "/icon.ico";
    ASSERT_TRUE(ExportPicture(picture, path, 3, 7, 80));
    const QByteArray listing = run("icotool", {"-l", path});
    for (int n : {16, 32, 48, 256})
        EXPECT_TRUE(
            listing.contains(QStringLiteral("--width=%1 --height=%1 --bit-depth=32").arg(n).toLatin1()))
            << n << listing.constData();
    const QString out = dir + "/x";
    QDir().mkpath(out);
    run("icotool", {"-x", "-o", out, path});
    const QStringList pngs = QDir(out).entryList({"*.png"}, QDir::Files, QDir::Name);
    ASSERT_EQ(pngs.size(), 4) << pngs.join(' ').toStdString();
    for (const QString& name : pngs) {
        SCOPED_TRACE(name.toStdString());
        const QImage icon = QImage(out + "/" + name).convertToFormat(QImage::Format_ARGB32);
        ASSERT_FALSE(icon.isNull());
        const int n = icon.width();
        ASSERT_EQ(icon.height(), n);
        // The picture takes the whole width and half the height, centred.
        EXPECT_EQ(qAlpha(icon.pixel(0, 0)), 0);         // room above the picture
        EXPECT_EQ(qAlpha(icon.pixel(n / 8, n / 2)), 0); // magenta ground
        const QRgb middle = icon.pixel(n / 2, n / 2);
        EXPECT_EQ(qAlpha(middle), 255);
        EXPECT_LT(qRed(middle) + qGreen(middle) + qBlue(middle), 60);
        const QRgb right = icon.pixel(n - 1 - n / 32, n / 2);
        EXPECT_EQ(qAlpha(right), 255);
        EXPECT_GT(qBlue(right), 200);
    }
}

// Our metafiles play back pixel for pixel; a metafile with other drawing records says it cannot be
// shown; damaged ones are errors.
TEST(PictureLoad, MetafilesOfOurOwnWritersPlayBack) {
    const QString dir = TestEnv::tempDir();
    const QImage source = samplePicture(17, 11);
    for (const char* name : {"pic.emf", "pic.wmf"}) {
        SCOPED_TRACE(name);
        const QString path = dir + "/" + name;
        ASSERT_TRUE(ExportPicture(source, path, 1, 7, 80));
        const QByteArray bytes = readFile(path);
        EXPECT_EQ(bytes.startsWith("\xd7\xcd\xc6\x9a"), QByteArray(name).endsWith("wmf"));
        EXPECT_EQ(differingPixels(load(path), source), 0);
        for (qsizetype n = 0; n < bytes.size(); n += 7)
            EXPECT_TRUE(ReadMetafile(bytes.left(n)).isNull()) << n;
        QByteArray garbled = bytes;
        for (qsizetype i = 22; i < 140 && i < garbled.size(); i += 3)
            garbled[i] = char(0xff);
        ReadMetafile(garbled); // must simply return
    }
    // An enhanced metafile whose second record draws a line.
    QByteArray emf = WriteEnhMetafile(source);
    QByteArray line(16, '\0');
    qToLittleEndian<quint32>(54, line.data()); // EMR_LINETO
    qToLittleEndian<quint32>(16, line.data() + 4);
    emf.insert(88, line);
    QString error;
    EXPECT_TRUE(ReadMetafile(emf, &error).isNull());
    EXPECT_EQ(error, MetafileNotDisplayableText());
    TPictureLoadResult result;
    load(writeFile(dir, "drawing.emf", emf), &result);
    EXPECT_FALSE(result.Loaded);
    EXPECT_EQ(result.Error, MetafileNotDisplayableText());
}

// Damaged files of any kind make the loader say no, with the load time still recorded.
TEST(PictureLoad, DamagedFilesAreNotLoaded) {
    const QString dir = TestEnv::tempDir();
    const QByteArray png = [] {
        QByteArray b;
        QBuffer buf(&b);
        buf.open(QIODevice::WriteOnly);
        samplePicture().save(&buf, "png");
        return b;
    }();
    for (const auto& [name, bytes] : std::initializer_list<std::pair<const char*, QByteArray>>{
             {"cut.png", png.left(40)},
             {"garbage.tga", QByteArray(64, '\x5a')},
             {"garbage.jpg", QByteArray("\xff\xd8\xff garbage", 12)},
             {"empty.gif", QByteArray()},
             {"text.xyz", QByteArray("just some text\n")},
             {"garbage.wmf", QByteArray(40, '\x09')}}) {
        SCOPED_TRACE(name);
        TPictureLoadResult result;
        load(writeFile(dir, name, bytes), &result);
        EXPECT_FALSE(result.Loaded);
        EXPECT_GE(result.LoadTime, 0);
    }
}

// Every extension the open dialog's picture filters name has a reader: each is made by an independent
// writer (netpbm, our own) and loads with the writer's pixels. A mask added without a reader fails here.
TEST(PictureLoad, EveryFormatTheFilterNamesLoads) {
    requireTools();
    ASSERT_TRUE(have("ppmtopcx") && have("pcxtoppm")) << "netpbm missing";
    const QString dir = TestEnv::tempDir();
    const QImage source = samplePicture();
    const QByteArray ppm = ppmOf(source);
    const QByteArray tga = run("ppmtotga", {"-rgb"}, ppm);
    const QByteArray bmp = run("ppmtobmp", {}, ppm);
    const QByteArray jpg = run("pnmtojpeg", {"-quality=95"}, ppm);
    const QByteArray emf = WriteEnhMetafile(source);
    QByteArray few; // eight colours, for the 1-bit planes and 8-bit palette forms of PCX
    {
        QImage eight(source.size(), QImage::Format_RGB32);
        for (int y = 0; y < eight.height(); ++y)
            for (int x = 0; x < eight.width(); ++x)
                eight.setPixel(x, y, qRgb((x & 1) * 255, (y & 1) * 255, ((x + y) % 3 == 0) * 255));
        few = ppmOf(eight);
    }
    struct Case {
        const char* ext;
        QByteArray bytes;
        bool lossy;
    };
    const QList<Case> cases = {
        {"bmp", bmp, false},
        {"dib", bmp, false},
        {"rle", bmp, false},
        {"jpg", jpg, true},
        {"jpeg", jpg, true},
        {"jpe", jpg, true},
        {"jif", jpg, true},
        {"jfif", jpg, true},
        {"gif", run("ppmtogif", {}, ppm), false},
        {"ico", run("pamtowinicon", {}, ppm), false},
        {"emf", emf, false},
        {"wmf", WritePlaceableMetafile(source), false},
        {"tga", tga, false},
        {"icb", tga, false},
        {"vda", tga, false},
        {"vst", tga, false},
        {"win", tga, false},
        {"pcx", run("ppmtopcx", {"-24bit"}, ppm), false},
        {"tif", run("pamtotiff", {}, ppm), false},
        {"tiff", run("pamtotiff", {}, ppm), false},
        {"png", run("pnmtopng", {}, ppm), false},
        {"ppm", ppm, false},
        {"pgm", run("ppmtopgm", {}, ppm), false},
        {"pbm", run("pgmtopbm", {}, run("ppmtopgm", {}, ppm)), false},
    };
    QStringList masks;
    for (const char* key : {"IMGs", "PICs", "GFXs"})
        masks += GetFileTypeRawMasks(QString::fromLatin1(key)).split(u';', Qt::SkipEmptyParts);
    for (const QString& mask : masks) {
        const QString ext = mask.mid(2);
        SCOPED_TRACE(ext.toStdString());
        const auto it = std::find_if(cases.begin(), cases.end(), [&](const Case& c) { return ext == c.ext; });
        ASSERT_NE(it, cases.end()) << "no reader test for " << qPrintable(mask);
        ASSERT_FALSE(it->bytes.isEmpty());
        TPictureLoadResult result;
        const QImage img = load(writeFile(dir, "pic." + ext, it->bytes), &result);
        ASSERT_TRUE(result.Loaded) << result.Error;
        if (ext == "ico" || ext == "pgm" || ext == "pbm")
            EXPECT_FALSE(img.isNull());
        else if (it->lossy)
            EXPECT_LT(meanDifference(img, fromPnm(run("jpegtopnm", {}, it->bytes))), 2.0);
        else
            EXPECT_EQ(differingPixels(img, source), 0);
    }
    // The other PCX forms, each against netpbm's own decoder: 8-bit palette, 1-bit planes (EGA), and a
    // palette picture whose rows are coded in runs that cross rows.
    for (const QStringList& args :
         {QStringList{"-8bit"}, QStringList{"-planes=4"}, QStringList{"-planes=1"}}) {
        SCOPED_TRACE(args.join(' ').toStdString());
        const QByteArray pcx = run(
            "ppmtopcx", args, args[0] == "-planes=1" ? run("pgmtopbm", {}, run("ppmtopgm", {}, few)) : few);
        ASSERT_FALSE(pcx.isEmpty());
        QString error;
        const QImage img = ReadPcx(pcx, &error);
        ASSERT_FALSE(img.isNull()) << qPrintable(error);
        EXPECT_EQ(differingPixels(img, fromPnm(run("pcxtoppm", {}, pcx))), 0);
    }
}

// Damaged PCX files are errors, found before the picture is made.
TEST(PictureLoad, DamagedPcxFilesAreErrors) {
    const QByteArray pcx = run("ppmtopcx", {"-8bit"}, ppmOf(samplePicture()));
    ASSERT_FALSE(pcx.isEmpty());
    for (qsizetype n = 0; n < pcx.size(); n += 5) {
        QString error;
        EXPECT_TRUE(ReadPcx(pcx.left(n), &error).isNull()) << n;
        EXPECT_FALSE(error.isEmpty());
    }
    QByteArray huge = pcx; // 65536 x 65536 claimed, a few hundred bytes of runs
    huge[8] = huge[9] = huge[10] = huge[11] = char(0xFF);
    QString error;
    EXPECT_TRUE(ReadPcx(huge, &error).isNull());
    EXPECT_FALSE(error.isEmpty());
}

// Files that claim a canvas far larger than what they draw, or draw nothing, are refused before the
// canvas is made: an EMF of a few hundred bytes stretching one pixel over 16384 x 16384, one that only
// claims that size, and a run-length Targa whose runs do not cover its size.
TEST(PictureLoad, CanvasesLargerThanTheirContentAreRefused) {
    QImage one(1, 1, QImage::Format_RGB32);
    one.fill(Qt::red);
    QByteArray stretched = WriteEnhMetafile(one);
    // Header bounds (inclusive) and the record's bounds and destination size.
    for (int at : {16, 20})
        qToLittleEndian<qint32>(16383, stretched.data() + at);
    const qsizetype rec = qFromLittleEndian<quint32>(stretched.constData() + 4);
    for (int at : {16, 20})
        qToLittleEndian<qint32>(16383, stretched.data() + rec + at);
    for (int at : {72, 76})
        qToLittleEndian<qint32>(16384, stretched.data() + rec + at);
    EXPECT_LT(stretched.size(), 400);
    QString error;
    EXPECT_TRUE(ReadMetafile(stretched, &error).isNull());
    EXPECT_TRUE(error.contains("larger than its content")) << qPrintable(error);

    // Header and end record only: nothing drawn.
    QByteArray empty = stretched.left(rec);
    empty.append(stretched.right(20));
    error.clear();
    EXPECT_TRUE(ReadMetafile(empty, &error).isNull());
    EXPECT_EQ(error, MetafileNotDisplayableText());

    // A 16384 x 16384 run-length Targa with a megabyte of runs: they cover a fraction of it.
    QByteArray tga(18, '\0');
    tga[2] = 10; // run-length true colour
    qToLittleEndian<quint16>(16384, tga.data() + 12);
    qToLittleEndian<quint16>(16384, tga.data() + 14);
    tga[16] = 24;
    for (int i = 0; i < 250000; ++i)
        tga.append("\xFF\x10\x20\x30", 4);
    error.clear();
    EXPECT_TRUE(ReadTarga(tga, &error).isNull());
    EXPECT_TRUE(error.contains("truncated")) << qPrintable(error);
}

// A photo above Qt's own 128 MB allocation limit (96 megapixels) loads.
TEST(PictureLoad, LargePhotoLoads) {
    const QString dir = TestEnv::tempDir();
    QImage big(12000, 8000, QImage::Format_RGB32);
    big.fill(qRgb(40, 120, 200));
    const QString path = dir + "/big.jpg";
    ASSERT_TRUE(big.save(path, "jpeg", 50));
    big = QImage();
    TPictureLoadResult result;
    const QImage img = load(path, &result);
    ASSERT_TRUE(result.Loaded) << result.Error;
    EXPECT_EQ(img.size(), QSize(12000, 8000));
    EXPECT_GE(PictureMemoryLimit(), qint64(256) << 20);
    EXPECT_TRUE(PictureTooLargeText(QSize(100000, 100000), qint64(40000) << 20, qint64(8000) << 20)
                    .contains("40000 MB"));
}
