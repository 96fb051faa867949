// The open dialog lists a folder as the file system has it: a file whose name is not UTF-8 is shown
// readably and chosen with its exact bytes, by clicks and keys on the dialog's own widgets.
#include "RawNames.h"
#include "TestEnv.h"
#include "qfUnits/qfFileNames.h"
#include "qfUnits/ui/qfOpenDialog.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>

#include <fcntl.h>
#include <ftw.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QStringList shownNames(const TOpenFileDialog& d) {
    QStringList names;
    for (int i = 0; i < d.FileList->topLevelItemCount(); ++i)
        names << d.FileList->topLevelItem(i)->text(0);
    return names;
}

QTreeWidgetItem* itemNamed(const TOpenFileDialog& d, const QString& shown) {
    for (int i = 0; i < d.FileList->topLevelItemCount(); ++i)
        if (d.FileList->topLevelItem(i)->text(0) == shown)
            return d.FileList->topLevelItem(i);
    return nullptr;
}

void click(TOpenFileDialog& d, QTreeWidgetItem* item, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    ASSERT_TRUE(item);
    const QRect r = d.FileList->visualItemRect(item);
    QTest::mouseClick(d.FileList->viewport(), Qt::LeftButton, mods, r.center());
}

class OpenDialog : public ::testing::Test {
protected:
    void SetUp() override {
        root = TestEnv::tempDir() + "/open";
        const QByteArray dir = QFile::encodeName(root);
        ASSERT_EQ(::mkdir(dir.constData(), 0755), 0);
        cleanup.path = dir;
        ASSERT_EQ(::mkdir((dir + "/sub").constData(), 0755), 0);
        ASSERT_EQ(::mkdir((dir + "/\xC4rger").constData(), 0755),
                  0); // a folder whose name is not UTF-8 either
        createRaw(dir + "/caf\xE9.html");
        createRaw(dir + "/b.css");
        createRaw(dir + "/a.HTM");
        createRaw(dir + "/.hidden.html");
        createRaw(dir + "/\xC4rger/inner.html");
    }
    TRawTree cleanup;
    QString root;
    const QString filter = QStringLiteral("HTML (*.html *.htm);;CSS (*.css);;Alle Dateien (*)");
};

} // namespace

TEST_F(OpenDialog, ListsEveryNameReadablyFoldersFirstByTheChosenFilter) {
    TOpenFileDialog d(nullptr, "Öffnen", root, filter, true);
    d.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
    EXPECT_EQ(d.FolderEdit->text(), root);
    EXPECT_EQ(shownNames(d),
              QStringList({"sub", QString::fromUtf8("Ärger"), "a.HTM", QString::fromUtf8("café.html")}));
    d.FilterBox->setCurrentIndex(1);
    EXPECT_EQ(shownNames(d), QStringList({"sub", QString::fromUtf8("Ärger"), "b.css"}));
    d.FilterBox->setCurrentIndex(2);
    EXPECT_EQ(shownNames(d).size(), 5);

    // Into the folder by a double click and back up by the button.
    QTreeWidgetItem* folder = itemNamed(d, QString::fromUtf8("Ärger"));
    ASSERT_TRUE(folder);
    // What the window system delivers for a double-click: press, release, double-click, release.
    const QPoint at = d.FileList->visualItemRect(folder).center();
    QTest::mousePress(d.FileList->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseRelease(d.FileList->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(d.FileList->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseRelease(d.FileList->viewport(), Qt::LeftButton, {}, at);
    EXPECT_EQ(qfFileNames::toNative(d.Folder()), QFile::encodeName(root) + "/\xC4rger");
    EXPECT_EQ(shownNames(d), QStringList({"inner.html"}));
    d.UpButton->click();
    EXPECT_EQ(d.Folder(), root);
}

TEST_F(OpenDialog, ChoosesFilesWithTheirExactNames) {
    const QString latin1 = root + qfFileNames::fromNative("/caf\xE9.html");
    {
        // A click and the Open button: the name's own bytes come back.
        TOpenFileDialog d(nullptr, QString(), root, filter, true);
        d.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
        click(d, itemNamed(d, QString::fromUtf8("café.html")));
        EXPECT_EQ(d.NameEdit->text(), QString::fromUtf8("café.html"));
        click(d, itemNamed(d, "a.HTM"), Qt::ControlModifier);
        d.OpenButton->click();
        EXPECT_EQ(d.result(), QDialog::Accepted);
        EXPECT_EQ(d.SelectedFiles(), QStringList({root + "/a.HTM", latin1}));
        EXPECT_TRUE(qfFileNames::isFile(d.SelectedFiles().last()));
        EXPECT_EQ(d.SelectedFilter(), "HTML (*.html *.htm)");
    }
    {
        // A path typed as soon as the dialog shows: a folder opens, a file is chosen; Return.
        TOpenFileDialog d(nullptr, QString(), root, filter, false);
        d.show();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&d));
        QWidget* keys = QApplication::focusWidget();
        ASSERT_TRUE(keys);
        EXPECT_EQ(keys, d.NameEdit);
        QTest::keyClicks(keys, "sub");
        QTest::keyClick(keys, Qt::Key_Return);
        EXPECT_TRUE(d.isVisible());
        EXPECT_EQ(d.Folder(), root + "/sub");
        QTest::keyClicks(QApplication::focusWidget(), root + "/b.css");
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        EXPECT_EQ(d.result(), QDialog::Accepted);
        EXPECT_EQ(d.SelectedFiles(), QStringList({root + "/b.css"}));
    }
    {
        // Started on a file: its folder, its name in the field; a name that is not there chooses nothing.
        TOpenFileDialog d(nullptr, QString(), latin1, filter, false);
        d.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
        EXPECT_EQ(d.Folder(), root);
        d.NameEdit->setText("missing.html");
        d.OpenButton->click();
        EXPECT_TRUE(d.isVisible());
        EXPECT_TRUE(d.SelectedFiles().isEmpty());
        d.CancelButton->click();
        EXPECT_EQ(d.result(), QDialog::Rejected);
    }
}

TEST(OpenDialogFilter, MasksCompareWithoutCase) {
    const struct {
        const char* entry;
        const char* name;
        bool matches;
    } cases[] = {
        {"HTML (*.html *.htm)", "a.HTML", true},
        {"HTML (*.html *.htm)", "a.htm", true},
        {"HTML (*.html *.htm)", "a.css", false},
        {"Alle (*.*)", "README", true},
        {"Alle (*)", ".x", true},
        {"ohne Masken", "x.y", true},
        {"Bild (bild?.png)", "Bild1.PNG", true},
        {"Bild (bild?.png)", "bild12.png", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(OpenFilterMatches(c.entry, c.name), c.matches) << c.entry << " / " << c.name;
}
