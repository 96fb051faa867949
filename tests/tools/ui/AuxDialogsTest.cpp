#include "MainWindowUi.h"
#include "platform/syn/ui/lvMemo.h"
#include "qfUnits/qfSomeFunctions.h"
#include "tools/ui/uDlgAbout.h"
#include "tools/ui/uDlgFileProperties.h"

#include <QApplication>
#include <QFileInfo>
#include <QLabel>
#include <QProcess>
#include <QTimer>

namespace {
TDlgFileProperties* propertiesDialog() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* d = qobject_cast<TDlgFileProperties*>(w); d && d->isVisible())
            return d;
    return nullptr;
}
} // namespace

TEST_F(MainFormUi, FilePropertiesOfASavedFileMatchStat) {
    const QString path = file("page.html", QByteArray(1800, 'a'));
    ASSERT_TRUE(MainForm->OpenAnyFile(path));
    settle();
    QAction* a = MainForm->Commands().action("file_ShowProperties");
    ASSERT_TRUE(a->isEnabled());
    a->trigger();
    TDlgFileProperties* d = propertiesDialog();
    ASSERT_TRUE(d);
    EXPECT_TRUE(d->isVisible());
    EXPECT_EQ(d->FieldText("ed_FileName"), "page.html");
    EXPECT_EQ(d->FieldText("ed_FileLocation"), root);
    QProcess stat;
    stat.start("stat", {"-c", "%s", path});
    ASSERT_TRUE(stat.waitForFinished(10000));
    const QString bytes = QString::fromLatin1(stat.readAllStandardOutput().trimmed());
    EXPECT_TRUE(d->FieldText("ed_FileSize").contains("(" + FormatThousands(1800) + " Bytes)"))
        << d->FieldText("ed_FileSize");
    EXPECT_EQ(bytes, "1800");
    EXPECT_EQ(d->FieldText("det_chars"), "1800");
    EXPECT_EQ(d->FieldText("det_DownTime"), "1,00 Sekunden");
    EXPECT_FALSE(d->FieldText("ed_LastModify").isEmpty());
    d->close();
}

TEST_F(MainFormUi, FilePropertiesOfAnUntitledDocumentSayNotAvailable) {
    MainForm->NewUntitledEditor();
    settle();
    MainForm->ActiveSynMemo()->setText(QString(900, 'x'));
    MainForm->Commands().action("file_ShowProperties")->trigger();
    TDlgFileProperties* d = propertiesDialog();
    ASSERT_TRUE(d);
    for (const char* f : {"ed_FileLocation", "ed_Created", "ed_LastModify", "ed_LastAccess"})
        EXPECT_EQ(d->FieldText(f), "nicht verfügbar") << f;
    EXPECT_EQ(d->FieldText("ed_FileSizeOnDisk"), "0 Byte");
    EXPECT_EQ(d->FieldText("det_DownTime"), "0,50 Sekunden");
    EXPECT_FALSE(d->findChild<QWidget*>("btn_WinFileProp")->isEnabled());
    d->close();
}

TEST(AboutBox, HiddenWordPagesAndFacts) {
    TDlgAbout about(nullptr);
    EXPECT_EQ(about.findChild<QLabel*>("a_vers")->text(), AppVersion);
    EXPECT_EQ(about.findChild<QLabel*>("lbl_winRAM")->text(), "Verfügbarer Speicher:");
    EXPECT_TRUE(about.findChild<QLabel*>("lblUptime")->text().endsWith(" Sek."));

    // The word shows and hides the hidden button; a wrong letter in between does not spoil a later
    // correct sequence; upper-case letters (Shift) are another word.
    struct Step {
        const char* typed;
        bool visible;
    };
    const Step steps[] = {{"zubo", true}, {"zubo", false}, {"zuxzubo", true}, {"ZUBO", true}, {"zub", true}};
    for (const Step& s : steps) {
        for (const char* c = s.typed; *c; ++c)
            about.TypedLetter(QChar(*c));
        EXPECT_EQ(about.EggButtonVisible(), s.visible) << s.typed;
    }

    // Each scrolling text runs exactly while its page is shown.
    about.ShowPage("p_Credits");
    EXPECT_TRUE(about.Scroller("p_Credits")->isRunning());
    EXPECT_FALSE(about.Scroller("p_History")->isRunning());
    about.ShowPage("p_About");
    EXPECT_FALSE(about.Scroller("p_Credits")->isRunning());
    about.ShowPage("p_Components");
    EXPECT_TRUE(about.Scroller("p_Components")->isRunning());
    EXPECT_FALSE(about.Scroller("p_Credits")->isRunning());
}

TEST_F(MainFormUi, AboutCommandShowsTheBoxModallyOnceAtATime) {
    auto visibleBoxes = [] {
        QList<TDlgAbout*> boxes;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* d = qobject_cast<TDlgAbout*>(w); d && d->isVisible())
                boxes << d;
        return boxes;
    };
    MainForm->Commands().action("ma_ShowAbout")->trigger();
    MainForm->Commands().action("ma_ShowAbout")->trigger();
    const QList<TDlgAbout*> boxes = visibleBoxes();
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes[0]->isModal());
    QPointer<TDlgAbout> box = boxes[0];
    box->accept();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(box.isNull()) << "freed after closing";
}
