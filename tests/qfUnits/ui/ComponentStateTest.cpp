/*
 * Saves Qt list widgets to files and loads them into other widgets, comparing contents, header and
 * item data, then feeds the reader damaged files that it has to refuse. The reader reports a bad
 * file by returning false, whereas saving to an impossible path throws. Two further tests check
 * when SafeSetFocus moves the focus and whether the program file carries the expected version. The
 * widget tests need a running QApplication, and the focus test also a window that can become
 * active.
 */
#include "QtPrinters.h"
#include "TestEnv.h"
#include "qfUnits/qfSomeFunctions.h"
#include "qfUnits/qfVersionInfo.h"
#include "qfUnits/ui/qfSomeFunctionsUi.h"

#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <QtWidgets/qtestsupport_widgets.h>
#include <gtest/gtest.h>

namespace {

// A signature list as the options dialog keeps it: name, text, file, from-file flag, image index.
void fillSignatures(QTreeWidget& tree) {
    tree.setObjectName("SignListView");
    tree.setHeaderLabels({"Name der Signatur", "Text", "Datei"});
    tree.setColumnWidth(0, 168);
    tree.setColumnWidth(1, 0);
    tree.setHeaderHidden(true);
    // Four texts under three header labels: the item keeps the fourth, the from-file flag, though
    // the tree has no column for it. The tab and the backslash would upset a tab-separated file
    // with backslash escapes if they were written as they are.
    auto* a =
        new QTreeWidgetItem(&tree, {"Standard", "Mit freundlichen Grüßen%n€ & \t tab \\ back", "", "0"});
    a->setData(0, qfImageIndexRole, 4);
    auto* b =
        new QTreeWidgetItem(&tree, {QString::fromUtf8("日本"), "line1\nline2\r\n", "/home/u/sig.txt", "1"});
    // These characters are not in Windows-1252 and the text has line breaks, so this item
    // exercises both kinds of escape. Only this item gets a check state.
    b->setData(0, qfImageIndexRole, 3);
    b->setCheckState(0, Qt::Checked);
}

} // namespace

TEST(ComponentState, ListViewRoundTrip) {
    const QString file = TestEnv::tempDir() + "/Signatures.dat";
    QTreeWidget src;
    fillSignatures(src);
    ASSERT_TRUE(SaveComponentToFile(&src, file));
    // The stored form is Windows-1252 text; characters outside it are escaped, not lost.
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray raw = f.readAll();
    EXPECT_TRUE(raw.startsWith("LorvinComponent\t1\r\n"));
    // One byte each for ü and ß, as in Windows-1252; UTF-8 would take two.
    EXPECT_TRUE(raw.contains("Gr\xFC\xDF"));

    QTreeWidget dst;
    // Loading replaces what the widget holds: this item has to be gone when two items are counted
    // below.
    new QTreeWidgetItem(&dst, {"old item"});
    ASSERT_TRUE(ReadComponentFromFile(&dst, file));
    EXPECT_EQ(dst.objectName(), "SignListView");
    EXPECT_TRUE(dst.isHeaderHidden());
    ASSERT_EQ(dst.columnCount(), 3);
    EXPECT_EQ(dst.headerItem()->text(0), "Name der Signatur");
    EXPECT_EQ(dst.columnWidth(0), 168);
    ASSERT_EQ(dst.topLevelItemCount(), 2);
    for (int i = 0; i < 2; ++i)
        for (int c = 0; c < 4; ++c)
            EXPECT_EQ(dst.topLevelItem(i)->text(c), src.topLevelItem(i)->text(c)) << i << "/" << c;
    EXPECT_EQ(dst.topLevelItem(0)->data(0, qfImageIndexRole).toInt(), 4);
    EXPECT_EQ(dst.topLevelItem(1)->checkState(0), Qt::Checked);
    // An item saved without a check state must come back without one; even Qt::Unchecked would
    // make a check box appear.
    EXPECT_FALSE(dst.topLevelItem(0)->data(0, Qt::CheckStateRole).isValid());
}

TEST(ComponentState, DamagedOrForeignFilesAreRefused) {
    const QString dir = TestEnv::tempDir();
    QTreeWidget src;
    fillSignatures(src);
    ASSERT_TRUE(SaveComponentToFile(&src, dir + "/s.dat"));
    QFile f(dir + "/s.dat");
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray good = f.readAll();

    QTreeWidget dst;
    EXPECT_FALSE(ReadComponentFromFile(&dst, dir + "/missing.dat"));

    // Each call overwrites the same file and closes it, so the bytes are on hand before the reader
    // opens the path it returns. The cuts below start at length 0, which covers an empty file, and
    // leave at least 7 bytes off the end.
    auto write = [&](const QByteArray& data) {
        QFile o(dir + "/bad.dat");
        o.open(QIODevice::WriteOnly | QIODevice::Truncate);
        o.write(data);
        o.close();
        return dir + "/bad.dat";
    };
    // Every cut of the file (no "end" record) is refused; none may crash.
    for (qsizetype n = 0; n < good.size() - 6; n += 7)
        EXPECT_FALSE(ReadComponentFromFile(&dst, write(good.left(n)))) << n;
    EXPECT_FALSE(ReadComponentFromFile(&dst, write("garbage\r\n")));
    EXPECT_FALSE(ReadComponentFromFile(&dst, write(QByteArray(good).replace("\\n", "\\q"))));
    EXPECT_FALSE(ReadComponentFromFile(&dst, write(QByteArray(good).replace("\\u", "\\uZ"))));
    QListWidget other;
    EXPECT_FALSE(ReadComponentFromFile(&other, dir + "/s.dat")); // written by another class
    // The same widget still loads the good file after all the refused ones.
    EXPECT_TRUE(ReadComponentFromFile(&dst, dir + "/s.dat"));
}

TEST(ComponentState, ListWidgetAndPlacementKept) {
    const QString file = TestEnv::tempDir() + "/Tools.dat";
    QListWidget src;
    src.setObjectName("tm_ListView");
    auto* it = new QListWidgetItem("Editor", &src);
    it->setData(qfImageIndexRole, 7);
    ASSERT_TRUE(SaveComponentToFile(&src, file));

    QListWidget dst;
    // LoadComponentFromFile leaves the widget where the caller placed it; the source never had
    // this geometry, so it can't come from the file.
    dst.setGeometry(5, 6, 70, 80);
    ASSERT_TRUE(LoadComponentFromFile(&dst, file));
    EXPECT_EQ(dst.geometry(), QRect(5, 6, 70, 80));
    ASSERT_EQ(dst.count(), 1);
    EXPECT_EQ(dst.item(0)->text(), "Editor");
    EXPECT_EQ(dst.item(0)->data(qfImageIndexRole).toInt(), 7);

    EXPECT_THROW(SaveComponentToFile(&src, TestEnv::tempDir() + "/no/such/dir/x.dat"), EInOutError);
}

// The result tells whether the focus moved, not whether the control has it: a control that is
// already focused gives false, as do null, disabled, hidden and NoFocus ones.
TEST(SafeSetFocus, OnlyFocusableVisibleControls) {
    EXPECT_FALSE(SafeSetFocus(nullptr));
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* a = new QLineEdit(&window);
    auto* b = new QLineEdit(&window);
    auto* c = new QLineEdit(&window);
    auto* disabled = new QLineEdit(&window);
    disabled->setEnabled(false);
    auto* hidden = new QLineEdit(&window);
    layout->addWidget(a);
    layout->addWidget(b);
    layout->addWidget(c);
    layout->addWidget(disabled);
    layout->addWidget(hidden);
    window.show();
    hidden->hide();
    // hasFocus is true only in the active window, so activation has to be complete before the
    // focus is checked.
    QApplication::setActiveWindow(&window);
    // Activation comes through the event queue; every assertion below needs it.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window, 30000));

    EXPECT_FALSE(SafeSetFocus(disabled));
    EXPECT_FALSE(SafeSetFocus(hidden));
    b->setFocusPolicy(Qt::NoFocus);
    EXPECT_FALSE(SafeSetFocus(b));
    ASSERT_TRUE(a->hasFocus());    // the first focusable control takes it on activation
    EXPECT_FALSE(SafeSetFocus(a)); // already has it
    EXPECT_TRUE(SafeSetFocus(c));
    EXPECT_TRUE(c->hasFocus());
}

TEST(VersionRecord, ProgramFileCarriesIt) {
    // Needs the built program in the folder appDir returns; the version read from that file must
    // match the one compiled into this test.
    EXPECT_EQ(FileVersionString(TestEnv::appDir() + "/lorvin"), LorvinVersionString());
}
