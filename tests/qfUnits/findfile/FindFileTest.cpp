#include "qfUnits/qfFindFile.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

void touch(const QString& path) {
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
}

// A small tree: files of several cases, a hidden file, a folder whose name matches a mask, files
// without an extension, three levels deep, and a link back to the root (a loop for a walker that
// follows links).
struct Tree {
    QTemporaryDir dir;
    QString root;
    Tree() {
        root = dir.path();
        for (const char* f : {"a.c", "B.C", "c.h", "readme", "Makefile", ".hidden.c", "x.txt", "sub.c/in.h",
                              "sub.c/deeper/d.c", "sub.c/deeper/e.TXT", "two/f.c", "two/g.hh",
                              "two/three/h.H", "two/three/four/i.c", "ümlaut/ö.c"})
            touch(root + "/" + f);
        QFile::link(root, root + "/two/loop");
        QFile::link(root + "/a.c", root + "/two/link.c");
    }
};

// GNU find as the oracle: names matching any of the masks (case ignored), folders and links to
// folders left out, the links themselves not followed.
QSet<QString> gnuFind(const QString& root, const QStringList& masks, bool recurse) {
    QStringList args = {root, "-mindepth", "1"};
    if (!recurse)
        args << "-maxdepth"
             << "1";
    args << "(";
    for (int i = 0; i < masks.size(); ++i) {
        if (i)
            args << "-o";
        args << "-iname" << masks[i];
    }
    args << ")"
         << "!"
         << "-xtype"
         << "d";
    QProcess p;
    p.start("find", args);
    EXPECT_TRUE(p.waitForFinished(120000));
    QSet<QString> out;
    for (const QString& l : QString::fromUtf8(p.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts))
        out.insert(l);
    return out;
}

QSet<QString> toSet(const QStringList& l) {
    return QSet<QString>(l.begin(), l.end());
}

TEST(FindFile, AgreesWithGnuFindOverMasksSeparatorsAndSkippedFields) {
    Tree t;
    struct Case {
        const char* filter;
        QStringList masks; // what find is asked for
    } cases[] = {
        {"*.c", {"*.c"}},
        {"*.C;*.h", {"*.c", "*.h"}},
        {"*.c,*.h", {"*.c", "*.h"}},
        {"*.c; ;Makefile;readme;*.txt", {"*.c", "*.txt"}}, // fields without "." are not masks
        {"*.*", {"*"}},
        {" *.H ", {"*.h"}},
        {"?.c", {"?.c"}},
    };
    for (const auto& c : cases)
        for (bool recurse : {false, true}) {
            TqfFindFile ff;
            ff.Directory = t.root;
            ff.Filter = QString::fromUtf8(c.filter);
            ff.Recurse = recurse;
            ff.Execute();
            EXPECT_EQ(toSet(ff.Files), gnuFind(t.root, c.masks, recurse))
                << c.filter << (recurse ? " recursive" : "");
            EXPECT_EQ(ff.Files.size(), toSet(ff.Files).size()) << c.filter; // the link loop adds nothing
        }
}

TEST(FindFile, NothingWithoutMasksOrFolder) {
    Tree t;
    for (const char* filter : {"", "*", ";;", "Makefile"}) {
        TqfFindFile ff;
        ff.Directory = t.root;
        ff.Filter = filter;
        ff.Execute();
        EXPECT_TRUE(ff.Files.isEmpty()) << filter;
    }
    TqfFindFile ff;
    ff.Execute(); // no folder
    EXPECT_TRUE(ff.Files.isEmpty());
    ff.Directory = t.root + "/missing";
    ff.Recurse = true;
    ff.Execute();
    EXPECT_TRUE(ff.Files.isEmpty());
}

TEST(FindFile, BreadthFirstMaskAfterMaskAndEvents) {
    Tree t;
    TqfFindFile ff;
    ff.Directory = t.root;
    ff.Filter = "*.c;*.h";
    ff.Recurse = true;
    QStringList paths, found;
    int before = 0, after = 0;
    ff.BeforeExecute = [&] { ++before; };
    ff.AfterExecute = [&] { ++after; };
    ff.OnNewPath = [&](const QString& p, bool&) { paths << p; };
    ff.OnFoundFile = [&](const QString& f) { found << f; };
    ff.Execute();
    EXPECT_EQ(before, 1);
    EXPECT_EQ(after, 1);
    EXPECT_EQ(found, ff.Files);
    // Every folder once per mask, each with a trailing "/", the root first, never the loop.
    EXPECT_EQ(paths.size() % 2, 0);
    EXPECT_EQ(paths.first(), t.root + "/");
    for (const QString& p : paths)
        EXPECT_FALSE(p.contains("/loop/")) << p.toStdString();
    // Within each mask's run, nearer folders come first.
    auto depth = [&](const QString& f) { return f.count(u'/'); };
    const int firstH =
        int(std::find_if(ff.Files.begin(), ff.Files.end(),
                         [](const QString& f) { return f.endsWith(".h", Qt::CaseInsensitive); }) -
            ff.Files.begin());
    for (int i = 1; i < ff.Files.size(); ++i)
        if (i != firstH) {
            EXPECT_LE(depth(ff.Files[i - 1]), depth(ff.Files[i])) << ff.Files[i].toStdString();
        }
    for (int i = 0; i < ff.Files.size(); ++i)
        EXPECT_EQ(ff.Files[i].endsWith(".h", Qt::CaseInsensitive), i >= firstH);
}

TEST(FindFile, AbortStopsBeforeTheNextFolderAndANewRunStartsAfresh) {
    Tree t;
    TqfFindFile ff;
    ff.Directory = t.root;
    ff.Filter = "*.c";
    ff.Recurse = true;
    int folders = 0;
    ff.OnNewPath = [&](const QString&, bool& abort) {
        if (++folders == 2)
            abort = true;
    };
    ff.Execute();
    EXPECT_EQ(folders, 2);
    EXPECT_TRUE(ff.Aborted());
    EXPECT_EQ(toSet(ff.Files), gnuFind(t.root, {"*.c"}, false)); // the root's files only

    ff.OnNewPath = nullptr;
    ff.Execute();
    EXPECT_FALSE(ff.Aborted());
    EXPECT_EQ(toSet(ff.Files), gnuFind(t.root, {"*.c"}, true));

    // Abort() from the found-file event: the current folder finishes, no further folder is read.
    ff.OnFoundFile = [&](const QString&) { ff.Abort(); };
    ff.Execute();
    EXPECT_EQ(toSet(ff.Files), gnuFind(t.root, {"*.c"}, false));
}

TEST(FindFile, SortedFoldersOnlyWithTheDirectoryAttribute) {
    Tree t;
    TqfFindFile ff;
    ff.Directory = t.root + "/";
    ff.Filter = "*.*";
    ff.SortFiles = true;
    ff.Execute();
    QStringList names;
    for (const QString& f : ff.Files)
        names << f.mid(t.root.size() + 1);
    EXPECT_EQ(names, QStringList({".hidden.c", "a.c", "B.C", "c.h", "Makefile", "readme", "x.txt"}));

    ff.Attributes = TqfFindFile::DefaultAttributes | TAttrOption::ffDirectory;
    ff.Filter = "*.c";
    int events = 0;
    ff.OnFoundFile = [&](const QString&) { ++events; };
    ff.Execute();
    EXPECT_TRUE(ff.Files.contains(t.root + "/sub.c"));
    EXPECT_EQ(events, ff.Files.size() - 1); // the folder is listed but is no found file

    ff.Attributes = TAttrOption::ffReadOnly | TAttrOption::ffArchive;
    ff.Execute();
    EXPECT_FALSE(ff.Files.contains(t.root + "/.hidden.c"));
}

// A real tree every machine has, against find.
TEST(FindFile, AgreesWithGnuFindOnUsrInclude) {
    if (!QFileInfo("/usr/include").isDir())
        GTEST_SKIP() << "no /usr/include";
    TqfFindFile ff;
    ff.Directory = "/usr/include/linux";
    ff.Filter = "*.h,*.c";
    ff.Recurse = true;
    ff.Execute();
    EXPECT_GT(ff.Files.size(), 10);
    EXPECT_EQ(toSet(ff.Files), gnuFind("/usr/include/linux", {"*.h", "*.c"}, true));
}

} // namespace
