#include "MainWindowUi.h"
#include "export/ui/uGfxExportDlg.h"
#include "mainwindow/ui/mdiPictureChild.h"
#include "qfUnits/qfGfxExporter.h"
#include "qfUnits/ui/qfImagesUi.h"

#include <QAction>
#include <QComboBox>
#include <QImageReader>
#include <QLineEdit>
#include <QMdiArea>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTimer>

namespace {

QImage photo(int w, int h) {
    QImage img(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            img.setPixel(x, y, qRgb((x * 255) / w, (y * 255) / h, ((x ^ y) * 5) & 255));
    return img;
}

// Runs `step` on the export dialog once it is shown, then closes it.
void whileDialogShows(std::function<void(TGfxExportDlg*)> step) {
    QTimer::singleShot(0, [step] {
        TGfxExportDlg* dlg = TGfxExportDlg::Instance();
        ASSERT_TRUE(dlg);
        step(dlg);
        dlg->Btn_Close->click();
    });
}

} // namespace

// "Alle Formate speichern" writes the picture window's picture in every format, one save dialog
// each, BMP first and TIF last; a cancelled dialog skips only its format.
TEST_F(MainFormUi, GfxExportSavesAllFormats) {
    const QImage source = photo(40, 30);
    const QString png = root + "/photo.png";
    ASSERT_TRUE(source.save(png));
    ASSERT_TRUE(MainForm->NewPictureChild(png));
    settle();
    QAction* exportAction = MainForm->Commands().action("export_GFX");
    ASSERT_TRUE(exportAction);
    EXPECT_TRUE(exportAction->isEnabled());
    const QString out = root + "/out";
    QDir().mkpath(out);
    QStringList names;
    for (const char* n : {"a", "b", "c", "d", "", "f", "g", "h"})
        names << (*n ? out + "/" + n : QString());
    choosers->saveAnswers = names;
    whileDialogShows([&](TGfxExportDlg* dlg) {
        EXPECT_EQ(dlg->combo_gfx->count(), 8);
        EXPECT_EQ(dlg->combo_gfx->itemText(0), "Windows Bitmap");
        EXPECT_TRUE(dlg->Btn_Save->isEnabled());
        EXPECT_EQ(dlg->jpg_value->value(), 80);
        EXPECT_EQ(dlg->png_value->value(), 7);
        dlg->combo_gfx->setCurrentIndex(4);
        EXPECT_EQ(dlg->Notebook->currentIndex(), 1);
        dlg->combo_gfx->setCurrentIndex(5);
        EXPECT_EQ(dlg->Notebook->currentIndex(), 2);
        dlg->combo_gfx->setCurrentIndex(6);
        EXPECT_EQ(dlg->Notebook->currentIndex(), 0);
        dlg->ed_Folder->setText(out);
        dlg->Btn_SaveAll->click();
    });
    exportAction->trigger();
    ASSERT_EQ(saveCalls.size(), 8);
    EXPECT_EQ(saveCalls[0].proposal, out);
    const char* expected[] = {"a.bmp", "b.emf", "c.gif", "d.ico", nullptr, "f.png", "g.tga", "h.tif"};
    for (const char* name : expected) {
        if (!name)
            continue;
        SCOPED_TRACE(name);
        QImage back;
        TPictureLoadResult result;
        LoadPictureByExtension(out + "/" + name, back, result);
        ASSERT_TRUE(result.Loaded) << result.Error;
        EXPECT_EQ(back.size(), QString(name) == "d.ico" ? QSize(32, 32) : source.size());
    }
    EXPECT_EQ(QDir(out).entryList(QDir::Files).size(), 7);
    EXPECT_TRUE(boxes.isEmpty());
}

// A picture window without a picture disables both save buttons; a save that fails says so.
TEST_F(MainFormUi, GfxExportOfAnEmptyPictureCannotSave) {
    ASSERT_TRUE(MainForm->NewEmptyPictureChild());
    settle();
    whileDialogShows([&](TGfxExportDlg* dlg) {
        EXPECT_FALSE(dlg->Btn_Save->isEnabled());
        EXPECT_FALSE(dlg->Btn_SaveAll->isEnabled());
        dlg->ExportAs(0);
        ASSERT_EQ(boxes.size(), 1);
        EXPECT_EQ(boxes[0].text, "Das Bild enthält keine Daten, die exportiert werden könnten.");
    });
    MainForm->Commands().action("export_GFX")->trigger();
}

// Each display mode lays the picture out with the picture control; a damaged file opens no window
// and keeps the file name empty.
TEST_F(MainFormUi, PictureWindowDisplayModes) {
    const QString big = root + "/big.png";
    ASSERT_TRUE(photo(800, 600).save(big));
    ASSERT_TRUE(MainForm->NewPictureChild(big));
    settle();
    auto* child = qobject_cast<TMDIPictureChild*>(MainForm->findChild<QMdiArea*>()->currentSubWindow());
    ASSERT_TRUE(child);
    child->resize(400, 300);
    settle();
    TqfPicture* control = child->QuenfordPicture();
    struct Case {
        int mode;
        TPictureTyp type;
    } cases[] = {{0, TPictureTyp::ptNormal},
                 {1, TPictureTyp::ptCenter},
                 {3, TPictureTyp::ptCenterOptimal},
                 {4, TPictureTyp::ptPattern},
                 {7, TPictureTyp::ptStretch}};
    for (const Case& c : cases) {
        child->SetDisplayMode(c.mode);
        settle();
        EXPECT_EQ(control->PictureType(), c.type);
        if (c.mode == 1) { // a centred large picture shows its middle
            const QScrollBar* bar = child->findChild<QScrollArea*>()->horizontalScrollBar();
            EXPECT_GT(bar->maximum(), 0);
            EXPECT_EQ(bar->value(), bar->maximum() / 2);
        }
        const QRect r = control->Layout().Targets.value(0);
        if (c.mode == 3 || c.mode == 7) // fills the window: the control is the window's size
            EXPECT_LE(r.width(), 400);
        else
            EXPECT_EQ(r.size(), QSize(800, 600));
    }
    // The grab paints every mode without trouble, also a tiny picture tiled.
    const QString tiny = root + "/tiny.png";
    ASSERT_TRUE(photo(1, 1).save(tiny));
    ASSERT_TRUE(child->LoadPicture(tiny));
    child->SetDisplayMode(4);
    EXPECT_FALSE(child->grab().isNull());
    EXPECT_EQ(child->FileName(), tiny);
    // A damaged file leaves the name as it was.
    const QString broken = file("broken.png", "\x89PNG\r\n\x1a\n garbage");
    EXPECT_FALSE(child->LoadPicture(broken));
    EXPECT_EQ(child->FileName(), tiny);
}

// The picture control: a missing file keeps the picture and shows the message; an empty name clears.
TEST_F(MainFormUi, PictureControlFilename) {
    QWidget owner;
    auto* control = new TqfPicture(&owner);
    const qsizetype boxesBefore = boxes.size();
    const QString png = root + "/p.png";
    ASSERT_TRUE(photo(20, 10).save(png));
    EXPECT_TRUE(control->SetFilename(png));
    EXPECT_EQ(control->Picture().size(), QSize(20, 10));
    EXPECT_FALSE(control->SetFilename(root + "/missing.png"));
    QStringList messages;
    for (qsizetype i = boxesBefore; i < boxes.size(); ++i)
        messages << boxes[i].text;
    EXPECT_EQ(messages, QStringList{"Das angegebene Bild wurde nicht gefunden!"});
    EXPECT_EQ(control->Filename(), png);
    EXPECT_EQ(control->Picture().size(), QSize(20, 10));
    EXPECT_FALSE(control->SetFilename(file("bad.png", "not a picture")));
    EXPECT_EQ(control->Filename(), png);
    EXPECT_TRUE(control->SetFilename(QString()));
    EXPECT_TRUE(control->Picture().isNull());
    control->SetFrameWidth(50);
    EXPECT_EQ(control->FrameWidth(), 44);
}

// The scaled-image control: AutoSize takes the picture's size and lets go when the control is
// resized to another; mode and zoom changes are announced once.
TEST_F(MainFormUi, OptimalImageControl) {
    TqfOptimalImg image;
    EXPECT_EQ(image.size(), QSize(97, 97));
    image.show();
    QImage picture(120, 80, QImage::Format_RGB32);
    picture.fill(Qt::red);
    image.SetAutoSize(true);
    image.SetPicture(picture);
    EXPECT_EQ(image.size(), QSize(120, 80));
    image.resize(200, 200);
    EXPECT_FALSE(image.AutoSize());
    int modes = 0, zooms = 0;
    QObject::connect(&image, &TqfCustomOptImg::OnChangeMode, [&](TqfScaleMode, quint32) { ++modes; });
    QObject::connect(&image, &TqfCustomOptImg::OnChangeZoom, [&](quint32) { ++zooms; });
    image.SetScaleMode(TqfScaleMode::smScale);
    image.SetScaleMode(TqfScaleMode::smScale);
    image.SetZoom(150);
    EXPECT_EQ(modes, 1);
    EXPECT_EQ(zooms, 1);
    EXPECT_EQ(image.TargetRect(), QRect(10, 40, 180, 120));
    EXPECT_FALSE(image.grab().isNull());
}

// A metafile with drawing records this program cannot draw says so; a metafile of our own writer opens.
TEST_F(MainFormUi, MetafilesInPictureWindows) {
    const QString own = root + "/own.wmf";
    ASSERT_TRUE(ExportPicture(photo(30, 20), own, 1, 7, 80));
    ASSERT_TRUE(MainForm->NewPictureChild(own));
    EXPECT_TRUE(boxes.isEmpty());
    QByteArray emf;
    {
        QFile f(root + "/own.emf");
        ASSERT_TRUE(ExportPicture(photo(30, 20), f.fileName(), 1, 7, 80));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        emf = f.readAll();
    }
    QByteArray line(16, '\0');
    line[0] = 54; // a line-drawing record
    line[4] = 16;
    emf.insert(88, line);
    EXPECT_FALSE(MainForm->NewPictureChild(file("drawing.emf", emf)));
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes[0].text.contains("nicht angezeigt werden")) << boxes[0].text;
}

// Pictures people have open from the open dialog as pictures: a 96-megapixel photo (above Qt's own
// allocation limit) and a PCX file. A file that is no picture says why and opens as text only on Yes.
TEST_F(MainFormUi, LargePhotoAndPcxOpenFromTheOpenDialog) {
    QImage big(12000, 8000, QImage::Format_RGB32);
    big.fill(qRgb(40, 120, 200));
    const QString jpg = root + "/foto.jpg";
    ASSERT_TRUE(big.save(jpg, "jpeg", 50));
    big = QImage();
    // A PCX of 8-bit palette form, made by hand: 4 x 2 pixels, runs of two.
    QByteArray pcx(128, '\0');
    pcx[0] = 0x0A;
    pcx[1] = 5;
    pcx[2] = 1;
    pcx[3] = 8;
    pcx[8] = 3;  // x max
    pcx[10] = 1; // y max
    pcx[65] = 1;
    pcx[66] = 4; // bytes per line
    pcx += QByteArray("\xC2\x01\xC2\x02\xC4\x03", 6);
    QByteArray palette(769, '\0');
    palette[0] = 0x0C;
    palette[1 + 3] = char(255);     // 1: red
    palette[1 + 6 + 1] = char(255); // 2: green
    palette[1 + 9 + 2] = char(255); // 3: blue
    pcx += palette;
    const QString pcxPath = file("bild.pcx", pcx);
    const QString noPicture = file("kaputt.pcx", "kein Bild");
    choosers->openManyAnswers = {{jpg, pcxPath}};
    MainForm->Commands().action("file_open")->trigger();
    settle();
    EXPECT_TRUE(boxes.isEmpty()) << qPrintable(boxes.value(0).text);
    QList<TMDIPictureChild*> pictures;
    for (QMdiSubWindow* w : MainForm->findChild<QMdiArea*>()->subWindowList())
        if (auto* p = qobject_cast<TMDIPictureChild*>(w))
            pictures << p;
    ASSERT_EQ(pictures.size(), 2);
    EXPECT_EQ(pictures[0]->Picture().size(), QSize(12000, 8000));
    EXPECT_EQ(pictures[1]->Picture().size(), QSize(4, 2));
    EXPECT_EQ(pictures[1]->Picture().pixel(0, 0), qRgb(255, 0, 0));
    EXPECT_EQ(pictures[1]->Picture().pixel(2, 0), qRgb(0, 255, 0));
    EXPECT_EQ(pictures[1]->Picture().pixel(3, 1), qRgb(0, 0, 255));
    for (TMDIPictureChild* p : pictures)
        p->close();
    settle();

    answers = {IDNO};
    choosers->openManyAnswers = {{noPicture}};
    const qsizetype before = MainForm->findChild<QMdiArea*>()->subWindowList().size();
    MainForm->Commands().action("file_open")->trigger();
    settle();
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes[0].text.contains("kaputt.pcx")) << qPrintable(boxes[0].text);
    EXPECT_TRUE(boxes[0].text.contains("not a PCX picture")) << qPrintable(boxes[0].text);
    EXPECT_EQ(MainForm->findChild<QMdiArea*>()->subWindowList().size(), before);
}
