// The drop target with synthetic drop events: indexes, folder modes, the reported items.
#include "qfUnits/ui/qfDropper.h"

#include <QApplication>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QLineEdit>
#include <QMimeData>
#include <QTemporaryDir>
#include <QUrl>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

// One OnNewItem call: the path, its index, and the item reported just before it.
struct Reported {
    QString item;
    int index;
    QString last;
    bool operator==(const Reported&) const = default;
};

// Each test gets its own temporary folder, window and dropper. Reports pile up in got across drops
// until a test clears it.
class Dropper : public ::testing::Test {
protected:
    void SetUp() override {
        base = dir.path();
        // "b.txt" is created before "a.php", so a sorted report cannot simply mirror the order of
        // creation. The files stay empty, as only their paths matter.
        for (const char* f : {"one.html", "two.css", "folder/b.txt", "folder/a.php", "folder/deep/c.xml"}) {
            QDir().mkpath(QFileInfo(base + "/" + f).path());
            QFile file(base + "/" + f);
            // A fatal failure in SetUp keeps the test body from running on an incomplete tree.
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        }
        // The name appears in the message that OneDropperPerWindow compares.
        owner.setObjectName("MainForm");
        child = new QLineEdit(&owner); // a widget inside the window that takes text drops itself
        child->setAcceptDrops(true);
        dropper = new TqfDropper(&owner);
        dropper->OnStartDrop = [this] { ++starts; };
        dropper->OnEndDrop = [this] { ++ends; };
        dropper->OnNewItem = [this](const QString& i, int n, const QString& l) { got.append({i, n, l}); };
    }
    // Sends a drop of these paths to `target` as a file manager would.
    bool drop(QWidget* target, const QStringList& names) {
        // The events hold only a pointer to this data, so it has to outlive both of them.
        QMimeData mime;
        QList<QUrl> urls;
        for (const QString& n : names)
            urls << QUrl::fromLocalFile(base + "/" + n);
        mime.setUrls(urls);
        // Text is supplied beside the URLs because a line edit would insert it; that makes the
        // check for an empty child meaningful.
        mime.setText(urls.value(0).toString());
        // Qt hands a drop to the widget that accepted the enter before it, so the enter has to be
        // sent first.
        QDragEnterEvent enter(QPoint(1, 1), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &enter);
        QDropEvent ev(QPointF(1, 1), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &ev);
        return ev.isAccepted();
    }
    QString p(const char* n) const { return base + "/" + n; }

    QTemporaryDir dir;
    QString base;
    QWidget owner;
    QLineEdit* child = nullptr;
    TqfDropper* dropper = nullptr;
    QList<Reported> got;
    int starts = 0, ends = 0;
};

TEST_F(Dropper, FolderModesAndIndexes) {
    struct Case {
        TAcceptFolders mode;
        bool files;
        QList<Reported> expected;
    };
    // Each entry's last is the item before it, and "" for the first. afAddContent leaves out
    // "folder/deep/c.xml", as it takes only the files directly in the folder. With files = false
    // the two loose files vanish but the folder is still read, so its first file gets index 0 and
    // an empty last.
    const QList<Case> cases = {
        {TAcceptFolders::afAddPath,
         true,
         {{p("one.html"), 0, ""}, {p("two.css"), 1, p("one.html")}, {p("folder"), 2, p("two.css")}}},
        {TAcceptFolders::afSkipFolders, true, {{p("one.html"), 0, ""}, {p("two.css"), 1, p("one.html")}}},
        // A folder's files, sorted, indexes restarting within the folder.
        {TAcceptFolders::afAddContent,
         true,
         {{p("one.html"), 0, ""},
          {p("two.css"), 1, p("one.html")},
          {p("folder/a.php"), 0, p("two.css")},
          {p("folder/b.txt"), 1, p("folder/a.php")}}},
        {TAcceptFolders::afAddRecursedContent,
         false,
         {{p("folder/a.php"), 0, ""},
          {p("folder/b.txt"), 1, p("folder/a.php")},
          {p("folder/deep/c.xml"), 2, p("folder/b.txt")}}},
    };
    for (const Case& c : cases) {
        got.clear();
        // The window takes only one dropper, so the old one has to go before the next is made. A
        // new one also starts without a last item, which the "" in each first entry relies on, but
        // it needs its callback set again.
        delete dropper;
        dropper = new TqfDropper(&owner);
        dropper->OnNewItem = [this](const QString& i, int n, const QString& l) { got.append({i, n, l}); };
        dropper->AcceptFolders = c.mode;
        dropper->AcceptFiles = c.files;
        EXPECT_TRUE(drop(&owner, {"one.html", "two.css", "folder"}));
        // Counts the dropped paths whatever the mode, while ItemsAdded counts the reports: 3 and 4
        // for afAddContent, 3 and 2 for afSkipFolders.
        EXPECT_EQ(dropper->DropCount(), 3);
        EXPECT_EQ(dropper->ItemsAdded(), c.expected.size());
        // Fatal, because the loop indexes both lists by the same number.
        ASSERT_EQ(got.size(), c.expected.size()) << int(c.mode);
        for (int i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].item, c.expected[i].item) << int(c.mode) << " " << i;
            EXPECT_EQ(got[i].index, c.expected[i].index) << int(c.mode) << " " << i;
            EXPECT_EQ(got[i].last, c.expected[i].last) << int(c.mode) << " " << i;
        }
        EXPECT_EQ(dropper->LastDropped(), c.expected.last().item);
    }
}

TEST_F(Dropper, ChildWidgetsHandTheDropOverAndNothingIsInsertedAsText) {
    EXPECT_TRUE(drop(child, {"one.html"}));
    EXPECT_EQ(child->text(), ""); // the URL did not become text
    ASSERT_EQ(got.size(), 1);
    EXPECT_EQ(got[0].item, p("one.html"));
    // One drop brings one start and one end call.
    EXPECT_EQ(starts, 1);
    EXPECT_EQ(ends, 1);
    // LastItem carries over from the earlier drop.
    drop(&owner, {"two.css"});
    ASSERT_EQ(got.size(), 2);
    EXPECT_EQ(got[1].last, p("one.html"));

    // Disabled: the window takes no drops, nothing is reported.
    dropper->SetEnabled(false);
    // Qt offers drags only to widgets that accept drops, so the cleared flag keeps the window out.
    EXPECT_FALSE(owner.acceptDrops());
    drop(&owner, {"one.html"});
    EXPECT_EQ(got.size(), 2);

    // A widget outside the window is none of its business.
    dropper->SetEnabled(true);
    // The dropper is enabled again first, so a count that stays at 2 is due to the other window
    // and not to the switch.
    QWidget other;
    drop(&other, {"one.html"});
    EXPECT_EQ(got.size(), 2);
}

TEST_F(Dropper, OneDropperPerWindow) {
    try {
        // SetUp has already attached a dropper to this window, so the constructor has to throw.
        TqfDropper second(&owner);
        FAIL() << "a second dropper was made";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "MainForm can't contain multiple instances of TqfDropper.");
    }
    // No window at all is refused in the constructor too.
    EXPECT_THROW(TqfDropper(nullptr), std::runtime_error);
}

} // namespace

namespace {

TEST(DropExtension, LeadingDotsAndWildcardsGoBlanksAndInnerMarksAreRefused) {
    struct Case {
        const char* given;
        const char* kept; // empty: refused
    };
    // " ..Twig " loses its blanks, then both dots, and keeps its capital: "Twig". "*" has nothing
    // left and is refused, and "tar.gz" fails on the dot inside.
    for (const Case& c : {Case{"php", "php"}, Case{".phtml", "phtml"}, Case{"*.tpl", "tpl"},
                          Case{" ..Twig ", "Twig"}, Case{"*", ""}, Case{"   ", ""}, Case{"tw ig", ""},
                          Case{"tar.gz", ""}, Case{"p*p", ""}, Case{"a/b", ""}, Case{"css;js", ""}})
        EXPECT_EQ(NormalisedDropExtension(QString::fromUtf8(c.given)), QString::fromUtf8(c.kept)) << c.given;
}

// Only hidden folders are passed over: ".git" and ".cache" are not entered, while the hidden file
// ".htaccess" is reported.
TEST(DropFolder, HiddenFoldersAreNotEnteredAndTheFolderHookThinsTheList) {
    QTemporaryDir dir;
    const QString base = dir.path();
    for (const char* f : {"site/index.html", "site/.htaccess", "site/.git/config", "site/css/.cache/x.css",
                          "site/css/a.css"}) {
        QDir().mkpath(QFileInfo(base + "/" + f).path());
        QFile file(base + "/" + f);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    QWidget owner;
    TqfDropper dropper(&owner);
    dropper.AcceptFolders = TAcceptFolders::afAddRecursedContent;
    QStringList got;
    // The 6 skips "/site/", so base + "/site/css/a.css" is kept as "css/a.css".
    dropper.OnNewItem = [&](const QString& item, int, const QString&) { got << item.mid(base.size() + 6); };
    dropper.DropFiles({base + "/site"});
    // Sorted here so that the check does not depend on the order of the walk.
    got.sort();
    EXPECT_EQ(got, (QStringList{".htaccess", "css/a.css", "index.html"}));

    // The hook sees every file first and may skip the folder.
    QStringList seen;
    // The list is copied before the hook returns false, which drops the whole folder.
    dropper.OnFolderContent = [&](const QString&, QStringList& files) {
        seen = files;
        return false;
    };
    // Without this the items of the first drop would still be there and the empty check would
    // fail.
    got.clear();
    dropper.DropFiles({base + "/site"});
    // Each call overwrites seen, so three entries mean that a single call held the files of the
    // subfolder too.
    EXPECT_EQ(seen.size(), 3);
    EXPECT_TRUE(got.isEmpty());
}

} // namespace
