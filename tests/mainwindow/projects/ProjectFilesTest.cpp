#include "mainwindow/ProjectFiles.h"
#include "TestEnv.h"
#include "TestFiles.h"
#include "qfUnits/qfSecrets.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

inline void PrintTo(const TProjectEntry& e, std::ostream* os) {
    *os << e.Key.toStdString() << '=' << e.Path.toStdString();
}

namespace {

using namespace TestFiles::Bytes;

// The bytes of one section: from its header to its last line (blank lines before the next header left
// out).
QByteArray sectionBytes(const QByteArray& file, const QByteArray& header) {
    const qsizetype start = file.indexOf(header);
    if (start < 0)
        return {};
    const qsizetype next = file.indexOf("\r\n[", start + header.size());
    QByteArray section = file.mid(start, next < 0 ? -1 : next + 2 - start);
    // Blank lines between sections are separators, not content.
    while (section.endsWith("\r\n\r\n"))
        section.chop(2);
    return section;
}

class ProjectFilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = TestEnv::tempDir();
        qfSecrets::SetKeyFile(dir + "/keys/secrets.key");
    }
    void TearDown() override {
        qfSecrets::SetKeyFile(QString());
        TProjectModel::SetPageNumberSource({});
    }

    // Opens a project the way the project window does: a page per entry under a new key, with HL and
    // Parser taken over where stored (`autoHL`/`autoParser` stand for the automatic choice), except for
    // the paths in `alreadyOpen`, which the user declines to open a second time.
    QList<TProjectPage> open(TProjectModel& model, const QString& path, const QStringList& alreadyOpen = {}) {
        TIniStream file;
        QString error;
        EXPECT_TRUE(TProjectModel::ReadProjectFile(path, file, &error)) << error;
        QList<TProjectPage> pages;
        for (const TProjectEntry& e : model.BeginLoad(file, path)) {
            EXPECT_TRUE(model.IsLoading());
            if (alreadyOpen.contains(e.Path)) {
                model.EntryDone(e, false);
                continue;
            }
            const QString key = TProjectModel::EditorName(model.DrawPageNumber());
            model.AddPage(key, e.Path);
            TProjectPage page{key, e.Path.isEmpty() ? QStringLiteral("Unbenannt1") : e.Path, autoHL,
                              autoParser, false};
            if (auto hl = model.PageHighlighter(e.Key))
                page.HL = *hl;
            if (auto parser = model.PageParser(e.Key))
                page.Parser = *parser;
            pages << page;
            model.EntryDone(e, true);
        }
        model.EndLoad();
        return pages;
    }

    QString dir;
    int autoHL = 11;
    int autoParser = 1;
};

} // namespace

TEST_F(ProjectFilesTest, OpenSaveRereadKeepsWhatMatters) {
    const QString fixture = TestEnv::dataFile("projects/sample.lvp");
    const QByteArray original = readFile(fixture);
    ASSERT_FALSE(original.isEmpty());

    TProjectModel model;
    const QList<TProjectPage> pages = open(model, fixture);
    EXPECT_FALSE(model.IsLoading());
    EXPECT_FALSE(model.Modified());
    EXPECT_EQ(model.FileName(), fixture);

    // Pages in [Files] order; a Windows path comes back with "/"; the missing file keeps its path.
    ASSERT_EQ(pages.size(), 4);
    const QStringList paths{"/srv/web/index.html", "/nonexistent/gone.css", "", "/Web/alt/seite.php"};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(model.PagePath(pages[i].Key), paths[i]);
    // Stored HL/Parser taken over; a missing or unreadable HL leaves the automatic choice.
    EXPECT_EQ(pages[0].HL, 3);
    EXPECT_EQ(pages[0].Parser, 2);
    EXPECT_EQ(pages[1].HL, autoHL);
    EXPECT_EQ(pages[1].Parser, 4);
    EXPECT_EQ(pages[2].HL, autoHL);
    EXPECT_EQ(pages[2].Parser, autoParser);
    EXPECT_EQ(pages[3].HL, autoHL);
    EXPECT_EQ(pages[3].Parser, 6);

    // Comment fields, the three-line comment and the FTP values as the dialog gets them.
    EXPECT_EQ(model.Name(), "Testprojekt");
    EXPECT_EQ(model.Author(), QStringLiteral("Jörg Müller"));
    EXPECT_EQ(model.Comment(), "Zeile eins\r\nZeile zwei\r\nZeile drei");
    QString error;
    TProjectFtpData ftp = model.ReadFtp(&error);
    EXPECT_TRUE(error.isEmpty()) << error;
    EXPECT_EQ(ftp.Server, "ftp.example.org");
    EXPECT_EQ(ftp.Username, "web");
    EXPECT_EQ(ftp.Password, "klartext-geheim"); // clear text of an older file still loads
    EXPECT_EQ(ftp.Port, 0);                     // "abc"
    EXPECT_EQ(ftp.ProxyPort, 0);                // empty
    EXPECT_FALSE(ftp.UsesProxy);
    EXPECT_TRUE(ftp.Anonym);
    EXPECT_FALSE(ftp.PassiveMode); // "yes" is not "1"

    const QString saved = dir + "/saved.lvp";
    QString warning;
    ASSERT_TRUE(model.Save(saved, pages, &error, &warning)) << error;
    EXPECT_TRUE(warning.isEmpty()) << warning;
    EXPECT_FALSE(model.Modified());
    EXPECT_EQ(model.FileName(), saved);

    const QByteArray bytes = readFile(saved);
    // The unknown section is written back byte for byte (Windows-1252 text, spacing, odd lines).
    EXPECT_EQ(sectionBytes(bytes, "[Lorvin.Extra]"), sectionBytes(original, "[Lorvin.Extra]"));
    EXPECT_FALSE(sectionBytes(bytes, "[Lorvin.Extra]").isEmpty());
    // The old per-page sections are gone; the password is no longer readable in the file.
    for (const char* old : {"[SynMemo1234]", "[SynMemo55]", "[SynMemo9]", "SynMemo777"})
        EXPECT_FALSE(bytes.contains(old)) << old;
    EXPECT_FALSE(bytes.contains("klartext"));
    EXPECT_TRUE(bytes.contains("\r\nFTP_Password=enc1:"));
    EXPECT_TRUE(bytes.contains("\r\nComment=Zeile eins%nZeile zwei%NZeile drei\r\n"));
    EXPECT_TRUE(bytes.contains("ProjectFilename=" + saved.toUtf8() + "\r\n"));

    // Read again: same entries, the page sections as written, the password back in the clear.
    TProjectModel again;
    const QList<TProjectPage> pages2 = open(again, saved);
    ASSERT_EQ(pages2.size(), 4);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(again.PagePath(pages2[i].Key), paths[i]);
        EXPECT_EQ(pages2[i].HL, pages[i].HL);
        EXPECT_EQ(pages2[i].Parser, pages[i].Parser);
    }
    EXPECT_EQ(again.Comment(), model.Comment());
    EXPECT_EQ(again.ReadFtp(), ftp);
}

TEST_F(ProjectFilesTest, PageSectionsAreWrittenInOrderAndProjectFilesAreRecognised) {
    TProjectModel model;
    model.InitNew("Unbenanntes Projekt1", QDateTime(QDate(2026, 12, 16), QTime(12, 5, 9)));
    EXPECT_TRUE(model.Created().endsWith("12:05:09"));
    EXPECT_EQ(model.ProjectFilename(), "Unbenanntes Projekt1");
    const QString key = TProjectModel::EditorName(42);
    ASSERT_TRUE(model.AddPage(key, "/w/a.html"));
    EXPECT_TRUE(model.Modified());
    const QString path = dir + "/p.lvp";
    ASSERT_TRUE(model.Save(path, {{key, "/w/a.html", 2, 5, true}}));
    EXPECT_TRUE(
        readFile(path).contains("[SynMemo42]\r\nFile=/w/a.html\r\nHL=2\r\nParser=5\r\nUsesFTP=1\r\n"));

    // What is no project file: missing, no [Files], random bytes, a project cut before its [Files].
    const QByteArray sample = readFile(TestEnv::dataFile("projects/sample.lvp"));
    QByteArray noise(4096, '\0');
    for (int i = 0; i < noise.size(); ++i)
        noise[i] = char((i * 7919 + 13) % 251);
    const struct {
        const char* name;
        QByteArray data;
        bool valid;
    } cases[] = {
        {"empty", "", false},
        {"noFiles", "[Comment]\r\nName=x\r\n", false},
        {"noise", noise, false},
        {"cutBeforeFiles", sample.left(10), false},
        {"cutInsideComment", sample.left(sample.indexOf("Autor=")), true},
        {"filesOnly", "[files]\r\n", true},
    };
    for (const auto& c : cases) {
        const QString p = dir + "/" + c.name + ".lvp";
        writeFile(p, c.data);
        TIniStream store;
        QString error;
        EXPECT_EQ(TProjectModel::ReadProjectFile(p, store, &error), c.valid) << c.name;
        EXPECT_EQ(error.isEmpty(), c.valid) << c.name;
    }
    TIniStream store;
    QString error;
    EXPECT_FALSE(TProjectModel::ReadProjectFile(dir + "/missing.lvp", store, &error));
    EXPECT_FALSE(error.isEmpty());
}

TEST_F(ProjectFilesTest, FileOpenElsewhereKeepsItsEntry) {
    TProjectModel model;
    const QList<TProjectPage> pages =
        open(model, TestEnv::dataFile("projects/sample.lvp"), {"/nonexistent/gone.css"});
    ASSERT_EQ(pages.size(), 3);
    const QList<TProjectEntry> entries = model.Entries();
    ASSERT_EQ(entries.size(), 4);
    EXPECT_TRUE(entries.contains(TProjectEntry{"SynMemo55", "/nonexistent/gone.css"}));

    const QString saved = dir + "/kept.lvp";
    ASSERT_TRUE(model.Save(saved, pages));
    const QByteArray bytes = readFile(saved);
    EXPECT_TRUE(bytes.contains("SynMemo55=/nonexistent/gone.css"));
    EXPECT_TRUE(bytes.contains("[SynMemo55]\r\nFile=/nonexistent/gone.css\r\nParser=4\r\n"));
    TProjectModel again;
    EXPECT_EQ(open(again, saved).size(), 4);
}

TEST_F(ProjectFilesTest, NewKeysNeverCollide) {
    TProjectModel model;
    model.AddPage(TProjectModel::EditorName(5), "/a");
    model.ProjectInfo().InfoStream().WriteString("SynMemo6", "File", "/orphan"); // a section without entry

    // The source repeats taken numbers (and junk) before a free one comes.
    QList<int> seq{5, 6, 0, -3, 7, 8, 9};
    TProjectModel::SetPageNumberSource([&seq] { return seq.isEmpty() ? 1 : seq.takeFirst(); });
    EXPECT_EQ(model.DrawPageNumber([](int n) { return n == 7; }), 8); // 7: the window has "Page7"

    // A source that never stops colliding falls back to the first free number.
    TProjectModel::SetPageNumberSource([] { return 5; });
    EXPECT_EQ(model.DrawPageNumber([](int n) { return n == 1; }), 2);

    // During a load the keys of entries not yet done are reserved too, even without a section: a new
    // page under such a key would lose its entry when that entry is finished.
    TIniStream file;
    file.Lines.setText("[Files]\r\nSynMemo3=/x\r\nsynmemo4=/y\r\n");
    TProjectModel loading;
    const QList<TProjectEntry> entries = loading.BeginLoad(file, "p.lvp");
    seq = {3, 4, 10};
    TProjectModel::SetPageNumberSource([&seq] { return seq.takeFirst(); });
    const int n = loading.DrawPageNumber();
    EXPECT_EQ(n, 10);
    loading.AddPage(TProjectModel::EditorName(n), "/x");
    loading.EntryDone(entries[0], true);
    loading.EntryDone(entries[1], false);
    loading.EndLoad();
    EXPECT_EQ(loading.Entries(), (QList<TProjectEntry>{{"SynMemo10", "/x"}, {"synmemo4", "/y"}}));

    // The real source gives positive numbers.
    TProjectModel::SetPageNumberSource({});
    for (int i = 0; i < 100; ++i)
        EXPECT_GT(model.DrawPageNumber(), 0);
}

TEST_F(ProjectFilesTest, RemovingPagesDownToTheLastStillSavesAProject) {
    TProjectModel model;
    for (int n : {1, 2, 3})
        model.AddPage(TProjectModel::EditorName(n), n == 2 ? QString() : "/f" + QString::number(n));
    const QList<TProjectPage> pages{{"SynMemo1", "/f1", 0, 0, false}, {"SynMemo3", "/f3", 0, 0, false}};
    ASSERT_TRUE(model.Save(dir + "/p.lvp", pages));

    EXPECT_TRUE(model.RemovePage("SynMemo1"));
    EXPECT_TRUE(model.Modified());
    EXPECT_FALSE(model.RemovePage("SynMemo2")); // an untitled page has no path
    model.SetModified(false);
    EXPECT_FALSE(model.RemovePage("SynMemo99")); // unknown: still counts as a change
    EXPECT_TRUE(model.Modified());
    EXPECT_EQ(model.Entries(), (QList<TProjectEntry>{{"SynMemo3", "/f3"}}));
    EXPECT_TRUE(model.RemovePage("SynMemo3"));
    EXPECT_TRUE(model.Entries().isEmpty());
    EXPECT_FALSE(model.ProjectInfo().InfoStream().SectionExists("SynMemo1"));
    EXPECT_FALSE(model.ProjectInfo().InfoStream().SectionExists("SynMemo3"));

    ASSERT_TRUE(model.Save(dir + "/p.lvp", {}));
    TProjectModel again;
    EXPECT_TRUE(open(again, dir + "/p.lvp").isEmpty());
    // Saved once more after opening it empty, it still is a project file.
    ASSERT_TRUE(again.Save(dir + "/p2.lvp", {}));
    TIniStream store;
    EXPECT_TRUE(TProjectModel::ReadProjectFile(dir + "/p2.lvp", store));
}

TEST_F(ProjectFilesTest, PageSavedUnderNewNameFollowsInFiles) {
    TProjectModel model;
    model.AddPage("SynMemo8", QString());
    model.SetModified(false);
    EXPECT_TRUE(model.RenamePage("SynMemo8", "/w/neu.html"));
    EXPECT_TRUE(model.Modified());
    EXPECT_FALSE(model.RenamePage("SynMemo8", "/w/a\r\n[Comment]"));
    EXPECT_FALSE(model.AddPage("SynMemo9", "/w/b\nc"));
    ASSERT_TRUE(model.Save(dir + "/r.lvp", {{"SynMemo8", "/w/neu.html", 0, 0, false}}));
    TProjectModel again;
    const auto pages = open(again, dir + "/r.lvp");
    ASSERT_EQ(pages.size(), 1);
    EXPECT_EQ(again.PagePath(pages[0].Key), "/w/neu.html");
}

TEST_F(ProjectFilesTest, FtpDataRoundTripsWithSealedPasswords) {
    TProjectModel model;
    model.AddPage("SynMemo1", "/a");
    const TProjectFtpData data{
        "ftp.example.org", "user", "pässwort=%n1", "proxy", "puser", "ppw", 2121, 8021, true, false, true};
    ASSERT_TRUE(model.WriteFtp(data));
    // Already sealed in memory.
    for (const QString& key : {ProjectKeys::FTP_Password, ProjectKeys::FTP_ProxyPassword})
        EXPECT_TRUE(qfSecrets::IsProtected(model.ProjectInfo().GetComment(key)));
    EXPECT_EQ(model.ReadFtp(), data);

    // Writing the same values again changes nothing, not even the sealed text.
    const QString sealed = model.ProjectInfo().GetComment(ProjectKeys::FTP_Password);
    model.SetModified(false);
    ASSERT_TRUE(model.WriteFtp(data));
    EXPECT_FALSE(model.Modified());
    EXPECT_EQ(model.ProjectInfo().GetComment(ProjectKeys::FTP_Password), sealed);

    const QString path = dir + "/ftp.lvp";
    ASSERT_TRUE(model.Save(path, {}));
    const QByteArray bytes = readFile(path);
    EXPECT_FALSE(bytes.contains("pässwort"));
    EXPECT_FALSE(bytes.contains("ppw"));
    EXPECT_TRUE(bytes.contains("FTP_Port=2121\r\n"));
    EXPECT_TRUE(bytes.contains("FTP_UsesProxy=1\r\nFTP_Anonym=0\r\nFTP_PassiveMode=1\r\n"));
    TProjectModel again;
    open(again, path);
    EXPECT_EQ(again.ReadFtp(), data);

    // Another user's key: the passwords read as empty with an error; giving the empty value back
    // keeps the stored text instead of wiping it, a new one replaces it.
    qfSecrets::SetKeyFile(dir + "/other.key");
    QString error;
    const TProjectFtpData foreign = again.ReadFtp(&error);
    EXPECT_TRUE(foreign.Password.isEmpty());
    EXPECT_TRUE(foreign.ProxyPassword.isEmpty());
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(foreign.Server, data.Server);
    again.WriteFtp(foreign);
    EXPECT_EQ(again.ProjectInfo().GetComment(ProjectKeys::FTP_Password), sealed);
    TProjectFtpData changed = foreign;
    changed.Password = "neu";
    ASSERT_TRUE(again.WriteFtp(changed));
    EXPECT_EQ(again.ReadFtp().Password, "neu");
}

TEST_F(ProjectFilesTest, PasswordThatCannotBeSealedIsNeverWrittenInTheClear) {
    TProjectModel model;
    model.AddPage("SynMemo1", "/a");
    // The key file cannot be made (its folder would have to be below a file).
    writeFile(dir + "/plainfile", "x");
    qfSecrets::SetKeyFile(dir + "/plainfile/secrets.key");
    TProjectFtpData data;
    data.Password = "offen-geheim";
    QString error;
    EXPECT_FALSE(model.WriteFtp(data, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(model.ReadFtp().Password, "offen-geheim");

    const QString path = dir + "/p.lvp";
    QString warning;
    ASSERT_TRUE(model.Save(path, {}, &error, &warning));
    EXPECT_FALSE(warning.isEmpty());
    EXPECT_FALSE(warning.contains("offen-geheim"));
    EXPECT_FALSE(readFile(path).contains("offen-geheim"));
    EXPECT_TRUE(model.Modified()); // the password is still unsaved
    EXPECT_EQ(model.ReadFtp().Password, "offen-geheim");

    // With a usable key the next save seals it.
    qfSecrets::SetKeyFile(dir + "/secrets.key");
    ASSERT_TRUE(model.Save(path, {}, &error, &warning));
    TProjectModel again;
    open(again, path);
    EXPECT_EQ(again.ReadFtp().Password, "offen-geheim");
}

TEST_F(ProjectFilesTest, FailedSaveLeavesProjectAndOldFile) {
    TProjectModel model;
    model.InitNew("Unbenanntes Projekt1");
    model.AddPage("SynMemo1", "/a");
    QString error;
    // A folder in place of the file.
    QDir().mkpath(dir + "/isdir.lvp");
    EXPECT_FALSE(model.Save(dir + "/isdir.lvp", {}, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_TRUE(model.Modified());
    EXPECT_TRUE(model.FileName().isEmpty());
    EXPECT_EQ(model.ProjectFilename(), "Unbenanntes Projekt1");
}

TEST_F(ProjectFilesTest, CommentKeepsAtMostFiveLines) {
    const struct {
        QString in, out;
    } cases[] = {
        {"", ""},
        {"a", "a"},
        {"1\r\n2\r\n3\r\n4\r\n5", "1\r\n2\r\n3\r\n4\r\n5"},
        {"1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7", "1\r\n2\r\n3\r\n4\r\n5"},
        {"1\n2\r3\r\n4\n5\n", "1\n2\r3\r\n4\n5"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TProjectModel::LimitLines(c.in, MaxProjectCommentLines), c.out) << c.in;
    TProjectModel model;
    model.SetComment("a\nb\nc\nd\ne\nf");
    EXPECT_EQ(model.Comment(), "a\r\nb\r\nc\r\nd\r\ne");
    EXPECT_EQ(model.ProjectInfo().InfoStream().ReadString("Comment", "Comment", ""), "a%nb%nc%nd%ne");
}

TEST_F(ProjectFilesTest, LoadScopeEndsAnInterruptedLoad) {
    TIniStream file;
    file.Lines.setText("[Files]\r\nSynMemo1=/a\r\n");
    TProjectModel model;
    try {
        TProjectLoadScope scope(model);
        model.BeginLoad(file, "p.lvp");
        EXPECT_TRUE(model.IsLoading());
        throw std::runtime_error("page could not be made");
    } catch (const std::runtime_error&) {
    }
    EXPECT_FALSE(model.IsLoading());
}

TEST_F(ProjectFilesTest, EntriesNamingProjectSectionsDoNotWipeThem) {
    TIniStream file;
    file.Lines.setText("[Files]\r\nComment=/x.html\r\nFiles=/y.html\r\n[Comment]\r\nName=Behalten\r\n");
    TProjectModel model;
    const QList<TProjectEntry> entries = model.BeginLoad(file, "p.lvp");
    ASSERT_EQ(entries.size(), 2);
    EXPECT_FALSE(model.PageHighlighter("Comment").has_value());
    for (const TProjectEntry& e : entries) {
        model.AddPage(TProjectModel::EditorName(model.DrawPageNumber()), e.Path);
        model.EntryDone(e, true);
    }
    model.EndLoad();
    EXPECT_EQ(model.Name(), "Behalten");
    EXPECT_EQ(model.Entries().size(), 2);
}
