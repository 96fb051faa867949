/*
 * Checks the file properties dialog and the about box, comparing what they show with fixed values
 * and with system tools run as child processes. Most tests open a document in the main window,
 * trigger a command and then look for the dialog among the visible top-level widgets. That lookup
 * works because trigger() returns while the dialog is still open. The properties dialog is closed
 * at the end of its checks, so that the next lookup finds the new one.
 */
#include "MainWindowUi.h"
#include "platform/syn/ui/lvMemo.h"
#include "qfUnits/qfSomeFunctions.h"
#include "tools/ui/uDlgAbout.h"
#include "tools/ui/uDlgFileProperties.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTimer>

namespace {
// Hidden dialogs are skipped, since a closed one can stay among the top-level widgets until it is
// deleted. With none open the result is null, which the callers assert before they read a field.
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
    // 1800 bytes in 1,00 seconds is a rate of 14400 bits a second. The 900 characters of the
    // untitled document in the next test give 0,50 at the same rate, though nothing of them is on
    // disk.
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
    // The steps share one box, so each starts from the state the one before left. The first word
    // shows the button and the second hides it. In "zuxzubo" the x breaks the first try and the
    // four letters after it show the button again. "ZUBO" and the unfinished "zub" change nothing,
    // so it stays visible.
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
    // The second trigger comes while the first box is open and must not add another. Both calls
    // return with the box on screen, so being modal does not hold up the test.
    MainForm->Commands().action("ma_ShowAbout")->trigger();
    const QList<TDlgAbout*> boxes = visibleBoxes();
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes[0]->isModal());
    QPointer<TDlgAbout> box = boxes[0];
    box->accept();
    // Deferred deletes wait for the event loop, so they are sent by hand here. Without this line
    // the box would still exist at the next check; the QPointer turns null once it is destroyed.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(box.isNull()) << "freed after closing";
}

namespace {
// Returns the trimmed standard output, waiting up to 30 seconds. A program that cannot be started
// gives an empty string and no error, which the test below uses to leave out the comparison with
// xdg-mime.
QString tool(const QString& program, const QStringList& args,
             const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment()) {
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(program, args);
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}
} // namespace

// Lines and characters as wc counts them; the type of a file without extension from its content;
// the desktop's default application as xdg-mime resolves it (here from the desktop database alone);
// the speed unit said as it is; dates shown whole.
TEST_F(MainFormUi, FilePropertiesAgreeWithTheSystemsTools) {
    // The desktop's database: an application for text/html in mimeinfo.cache only.
    const QString share = root + "/share";
    QDir().mkpath(share + "/applications");
    QDir().mkpath(root + "/xdgconfig");
    file("share/applications/lorvin-test-viewer.desktop",
         "[Desktop Entry]\nType=Application\nName=Viewer\nExec=/bin/cat %f\nMimeType=text/html;\n");
    file("share/applications/mimeinfo.cache", "[MIME Cache]\ntext/html=lorvin-test-viewer.desktop;\n");
    // Both variables must be set before env is copied, so that the dialog in this process and the
    // tools started with env search the same folders. The empty xdgconfig folder keeps system-wide
    // defaults out of the answer.
    qputenv("XDG_DATA_DIRS", QFile::encodeName(share));
    qputenv("XDG_CONFIG_DIRS", QFile::encodeName(root + "/xdgconfig"));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    const QString oracle = tool("xdg-mime", {"query", "default", "text/html"}, env);

    struct Case {
        const char* name;
        QByteArray bytes;
    };
    // page.html has 34 bytes but 29 characters: two letters take two bytes each and the emoji
    // four. The emoji counts as one although a QString needs two units for it. bom.html has one
    // line for wc, which counts line breaks. The first literal is split before the "e" because the
    // hex escape would swallow that letter.
    const Case cases[] = {
        {"page.html", "<p>Gr\xC3\xBC\xC3\x9F"
                      "e \xF0\x9F\x98\x80</p>\r\n<p>zwei</p>\r\n"},
        {"bom.html", "\xEF\xBB\xBFline\nlast line without break"},
        {"cp1252.html", "caf\xE9\r\nna\xEFve\r\n"},
        {"noext", "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n1 0 obj\n<< >>\nendobj\n"},
    };
    for (const Case& c : cases) {
        const QString path = file(c.name, c.bytes);
        ASSERT_TRUE(MainForm->OpenAnyFile(path));
        settle();
        MainForm->Commands().action("file_ShowProperties")->trigger();
        TDlgFileProperties* d = propertiesDialog();
        ASSERT_TRUE(d);
        QProcessEnvironment cEnv = env;
        // Windows-1252 files: one character a byte, as wc counts in a single-byte locale.
        const bool single =
            QString::fromLatin1(c.name) == "cp1252.html" || QString::fromLatin1(c.name) == "noext";
        cEnv.insert("LC_ALL", single ? "C" : "C.UTF-8");
        // wc prints the number, a blank and the path; section() keeps the number.
        EXPECT_EQ(d->FieldText("det_lines"), tool("wc", {"-l", path}, cEnv).section(' ', 0, 0)) << c.name;
        EXPECT_EQ(d->FieldText("det_chars"), tool("wc", {"-m", path}, cEnv).section(' ', 0, 0)) << c.name;
        if (QString::fromLatin1(c.name).endsWith(".html") && !oracle.isEmpty()) {
            EXPECT_EQ(d->FieldText("ed_FileAssoc"), "/bin/cat")
                << c.name << " xdg-mime says " << oracle.toStdString();
        }
        if (QLatin1String(c.name) == QLatin1String("noext")) {
            EXPECT_EQ(tool("file", {"--brief", "--mime-type", path}), "application/pdf");
            EXPECT_TRUE(d->FieldText("ed_FileType").contains("PDF"))
                << d->FieldText("ed_FileType").toStdString();
        }
        for (const char* f : {"ed_Created", "ed_LastModify", "ed_LastAccess"}) {
            auto* e = d->findChild<QLineEdit*>(f);
            ASSERT_TRUE(e);
            EXPECT_GE(e->width(), e->fontMetrics().horizontalAdvance(e->text())) << f << " is cut";
        }
        EXPECT_EQ(d->findChild<QLabel*>("KBS")->text(), "Bit/s");
        d->close();
    }
    qunsetenv("XDG_DATA_DIRS");
    qunsetenv("XDG_CONFIG_DIRS");
}
