// File names keep their bytes in the real main window: a name that is not UTF-8 opens from the open
// command, shows readably, saves back under the same name; a name with a line break stays one entry
// of the recent-file list across a restart.
#include "MainWindowUi.h"
#include "RawNames.h"
#include "platform/syn/ui/lvMemo.h"
#include "qfUnits/qfFileNames.h"

#include <QAction>
#include <QMdiArea>
#include <QMdiSubWindow>

#include <dirent.h>
#include <fcntl.h>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

TEST_F(MainFormUi, NamesKeepTheirBytesFromOpeningToTheRecentList) {
    const QByteArray folder = QFile::encodeName(root) + "/docs";
    ASSERT_EQ(::mkdir(folder.constData(), 0755), 0);
    const TRawTree cleanup{folder};
    createRaw(folder + "/caf\xE9.html", "<p>alt</p>\n");
    createRaw(folder + "/zwei\nZeilen.html", "<p>2</p>\n");
    const QString latin1 = qfFileNames::fromNative(folder + "/caf\xE9.html");
    const QString twoLines = qfFileNames::fromNative(folder + "/zwei\nZeilen.html");

    choosers->openManyAnswers << QStringList{latin1};
    MainForm->Commands().action("file_open")->trigger();
    settle();
    TlvMemo* memo = MainForm->ActiveSynMemo();
    ASSERT_TRUE(memo);
    EXPECT_EQ(memo->documentBytes(), "<p>alt</p>\n");
    EXPECT_EQ(MainForm->MDIClient()->activeSubWindow()->windowTitle(), QString::fromUtf8("café.html"));

    memo->insert("<!-- neu -->");
    MainForm->Commands().action("file_save")->trigger();
    settle();
    EXPECT_EQ(rawBytes(folder + "/caf\xE9.html"), "<!-- neu --><p>alt</p>\n");
    EXPECT_EQ(namesIn(folder), QList<QByteArray>({"caf\xE9.html", "zwei\nZeilen.html"}));
    EXPECT_TRUE(boxes.isEmpty());

    ASSERT_TRUE(MainForm->OpenAnyFile(twoLines));
    EXPECT_EQ(MainForm->MRUFileList, QStringList({twoLines, latin1}));
    QStringList shown;
    for (QAction* a : MainForm->Commands().groupItems("MRUFileList"))
        shown << a->text();
    EXPECT_TRUE(shown.contains("&1 " + root + "/docs/zwei\\nZeilen.html")) << qPrintable(shown.join('|'));
    EXPECT_TRUE(shown.contains("&2 " + root + QString::fromUtf8("/docs/café.html")))
        << qPrintable(shown.join('|'));

    // Closing writes the list, one line per name; the next window reads the same names back and opens them.
    for (TlvMemo* m : {memo, MainForm->ActiveSynMemo()})
        m->setModified(false);
    ASSERT_TRUE(MainForm->close());
    const QByteArray list = rawBytes(QFile::encodeName(DataDir) + "/MRUFileList.dat");
    EXPECT_EQ(list.count("\r\n"), 2) << list.constData();
    EXPECT_EQ(list.count('\n'), 2) << list.constData();
    delete MainForm.data();
    MainForm = new TMainForm;
    EXPECT_EQ(MainForm->MRUFileList, QStringList({twoLines, latin1}));
    MainForm->MRUFileListClick(latin1);
    ASSERT_TRUE(MainForm->ActiveSynMemo());
    EXPECT_EQ(MainForm->ActiveSynMemo()->documentBytes(), "<!-- neu --><p>alt</p>\n");
}
