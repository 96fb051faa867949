/*
 * Checks the listing parser on fixed text and the FTP client against servers on the loopback
 * address. Parser tests pass lines or replies to FtpListing and compare the entries. Client tests
 * serve the small site written by the fixture, drive the client through a TRecorder and read what
 * its signals left there. A step is started through run(), which returns at the next Ready signal.
 * Results are mostly confirmed outside the client, by server.curl, the server's command log or the
 * files on disk. A server has to be up before the settings are filled in, as they need its port.
 */
#include "platform/ftp/FtpClient.h"
#include "FtpTestServer.h"
#include "TestEnv.h"
#include "TestFiles.h"
#include "VsftpdTestServer.h"
#include "WaitFor.h"
#include "platform/ftp/FtpListing.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTcpServer>

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <sys/stat.h>

#include <functional>

namespace {

// ---- Listing parser -----------------------------------------------------------------------------------

struct TLineCase {
    const char* line;
    const char* name; // nullptr: no entry
    bool isDir;
    bool isLink;
    // The value is -1 where the line states no size, as for a DOS <DIR> line or an MLSD folder. A
    // Unix folder line does state one, and its 4096 is kept.
    qint64 size;
    const char* modified; // ISO date-time, or "" when none
};

// The parsed entry of a listing line is the one of its case, or none where the case names none.
void expectEntry(const std::optional<TFtpEntry>& e, const TLineCase& c) {
    // A case without a name expects no entry at all, so its remaining fields are placeholders that
    // are not read.
    if (!c.name) {
        EXPECT_FALSE(e) << c.line;
        return;
    }
    // A failed assertion leaves this helper only. The calling loop carries on with its next case.
    ASSERT_TRUE(e) << c.line;
    EXPECT_EQ(e->name, QString::fromUtf8(c.name)) << c.line;
    EXPECT_EQ(e->isDir, c.isDir) << c.line;
    EXPECT_EQ(e->isLink, c.isLink) << c.line;
    EXPECT_EQ(e->size, c.size) << c.line;
    // Comparing as text also covers the time zone: LIST times carry none, while MLSD times end in
    // Z for UTC. A missing time is an invalid QDateTime, whose text is empty.
    EXPECT_EQ(e->modified.toString(Qt::ISODate), QString::fromLatin1(c.modified)) << c.line;
}

TEST(FtpListingParser, UnixAndDosLines) {
    // Lines with a clock time have no year, so the parser derives it from this date, which is
    // fixed to keep the test off the real clock. Dec 16 18:49 is today and becomes 2026, whereas
    // Dec 20 would lie four days ahead and becomes 2025.
    const QDate today(2026, 12, 16);
    const TLineCase cases[] = {
        {"-rw-r--r--   1 owner group        1234 Dec 16 18:49 index.html", "index.html", false, false, 1234,
         "2026-12-16T18:49:00"},
        {"drwxr-xr-x   2 owner group        4096 Jan  3  2021 images", "images", true, false, 4096,
         "2021-01-03T00:00:00"},
        {"lrwxrwxrwx   1 owner group          11 Mar  1 09:05 current -> release-2", "current", false, true,
         11, "2026-03-01T09:05:00"},
        {"-rw-r--r--   1 1000  1000            7 Nov 30 23:59 my file.txt", "my file.txt", false, false, 7,
         "2026-11-30T23:59:00"},
        {"-rw-r--r--   1 ftp            42 Feb 10 10:00 nogroup.txt", "nogroup.txt", false, false, 42,
         "2026-02-10T10:00:00"},
        // A time in a month after today's belongs to last year.
        {"-rw-r--r--   1 owner group 5 Dec 20 08:00 old.txt", "old.txt", false, false, 5,
         "2025-12-20T08:00:00"},
        {"12-16-26  06:49PM       <DIR>          Web Site", "Web Site", true, false, -1,
         "2026-12-16T18:49:00"},
        {"01-02-1999  12:05AM             98765 readme.txt", "readme.txt", false, false, 98765,
         "1999-01-02T00:05:00"},
        {"total 12", nullptr, false, false, 0, ""},
        {"garbage line", nullptr, false, false, 0, ""},
    };
    for (const TLineCase& c : cases) {
        // The DOS cases cover both year widths and the twelve-hour clock: "12-16-26" is read as
        // 2026, and 12:05AM becomes 00:05. For a link, the part from " -> " on is not in the name.
        const std::optional<TFtpEntry> e = FtpListing::ParseListLine(QString::fromUtf8(c.line), today);
        expectEntry(e, c);
    }
}

// Names keep every byte: leading blanks stay, a line that is not UTF-8 is read as Windows-1252 and
// its bytes kept for the commands; direction overrides are shown, not applied.
TEST(FtpListingParser, NamesKeepTheirBytes) {
    const struct {
        // Exactly one blank separates the date from the name. "18:49  lead.txt" has two, so one
        // stays in the name, and the three after "2021" leave two.
        QByteArray reply;
        bool mlsd;
        QString name;
        // The bytes as the server sent them, which can differ from the UTF-8 form of the name. The
        // literals are split before "e.txt" because a hex escape swallows all hex digits after it,
        // and e is one.
        QByteArray raw;
    } cases[] = {
        {"-rw-r--r-- 1 o g 5 Dec 16 18:49  lead.txt\r\n", false, " lead.txt", " lead.txt"},
        {"-rw-r--r-- 1 o g 5 Jan  3  2021   two.txt\r\n", false, "  two.txt", "  two.txt"},
        {"-rw-r--r-- 1 o g 5 Dec 16 18:49 Gr\xfc\xdf"
         "e.txt\r\n",
         false, QString::fromUtf8("Grüße.txt"),
         "Gr\xfc\xdf"
         "e.txt"},
        {"type=file;size=5; Gr\xc3\xbc\xc3\x9f"
         "e.txt\r\n",
         true, QString::fromUtf8("Grüße.txt"),
         "Gr\xc3\xbc\xc3\x9f"
         "e.txt"},
        {"type=file;size=5; caf\xe9.txt\r\n", true, QString::fromUtf8("café.txt"), "caf\xe9.txt"},
    };
    for (const auto& c : cases) {
        // Whole replies are parsed here, line ends included, so the CR LF must not end up in the
        // name.
        const QList<TFtpEntry> e = c.mlsd ? FtpListing::ParseMlsd(c.reply) : FtpListing::ParseList(c.reply);
        ASSERT_EQ(e.size(), 1) << c.reply.constData();
        EXPECT_EQ(e[0].name, c.name) << c.reply.constData();
        EXPECT_EQ(e[0].raw, c.raw) << c.reply.constData();
    }
    EXPECT_EQ(FtpListing::Visible(QString::fromUtf8("bidi\u202Etxt.exe")), "bidi<U+202E>txt.exe");
    EXPECT_EQ(FtpListing::Visible(QString::fromUtf8("Grüße.txt")), QString::fromUtf8("Grüße.txt"));
}

TEST(FtpListingParser, MlsdFacts) {
    // Fact names are matched without regard to case, and the fraction in "20200101000000.123" is
    // dropped. The entries for the folder itself and its parent (cdir, pdir) are skipped, as is a
    // line without a type.
    const TLineCase cases[] = {
        {"type=file;size=1234;modify=20261216184900;perm=r; index.html", "index.html", false, false, 1234,
         "2026-12-16T18:49:00Z"},
        {"Type=dir;Modify=20200101000000.123;Perm=el; sub folder", "sub folder", true, false, -1,
         "2020-01-01T00:00:00Z"},
        {"type=OS.unix=slink:/srv/x;size=3; link", "link", false, true, 3, ""},
        {"type=cdir;modify=20200101000000; .", nullptr, false, false, 0, ""},
        {"type=pdir;modify=20200101000000; ..", nullptr, false, false, 0, ""},
        {"size=5; untyped", nullptr, false, false, 0, ""},
        {"nospace", nullptr, false, false, 0, ""},
    };
    for (const TLineCase& c : cases) {
        // No reference date is needed, since the modify fact carries its full year.
        const std::optional<TFtpEntry> e = FtpListing::ParseMlsdLine(QString::fromUtf8(c.line));
        expectEntry(e, c);
    }
}

TEST(FtpListingParser, SortByNameIsTheCaseBlindOrder) {
    const auto names = [](const QList<TFtpEntry>& entries) {
        QStringList out;
        for (const TFtpEntry& e : entries)
            out << e.name;
        return out;
    };
    // The size field is borrowed to hold each entry's position in the input. It travels with the
    // entry through the sort and later reveals whether equal names kept their order.
    const auto entriesOf = [](const QStringList& list) {
        QList<TFtpEntry> out;
        for (const QString& n : list)
            out.append(TFtpEntry{n, n.toUtf8(), false, false, qsizetype(out.size()), {}});
        return out;
    };
    QList<TFtpEntry> fixed = entriesOf({"b.txt", "README", "a.txt", "readme", "Zeta", "\u00e4rger", "B.txt"});
    FtpListing::SortByName(fixed);
    // Names that differ only in case keep the order they came in; a-umlaut comes after z.
    EXPECT_EQ(names(fixed),
              (QStringList{"a.txt", "b.txt", "B.txt", "README", "readme", "Zeta", "\u00e4rger"}));

    // Random names over letters in both cases, letters whose folding is special, a character beyond
    // U+FFFF and one just below it: adjacent entries are in the case-blind comparison's order, equal
    // ones in their first order, and none is lost.
    const QStringList alphabet = {"a",      "B",      "b",      "\u00e4",
                                  "\u00c4", "\u00df", "z",      "\u00e9",
                                  "\u03a3", "\u03c3", "\u03c2", QString::fromUcs4(U"\U0001F600"),
                                  "\ue000", "-",      "1"};
    // A fixed seed gives the same lists on each run, so a failure can be repeated.
    QRandomGenerator random(11);
    for (int round = 0; round < 50; ++round) {
        QStringList list;
        // Lists have 0 to 39 names of one to four characters, so empty and single-entry lists are
        // within the range too.
        for (int n = int(random.bounded(40)); n > 0; --n) {
            QString name;
            for (int k = 1 + int(random.bounded(4)); k > 0; --k)
                name += alphabet[int(random.bounded(alphabet.size()))];
            list << name;
        }
        QList<TFtpEntry> entries = entriesOf(list);
        FtpListing::SortByName(entries);
        ASSERT_EQ(entries.size(), list.size());
        // Both name lists are put into the same plain order. They match only if the sort neither
        // lost, doubled nor altered a name.
        QStringList got = names(entries), want = list;
        got.sort();
        want.sort();
        EXPECT_EQ(got, want);
        for (qsizetype i = 1; i < entries.size(); ++i) {
            // Comparing neighbours is enough to prove the whole order. If "b" came in at 0 and "B"
            // at 1, the comparison gives 0 and the stored positions must still rise from 0 to 1.
            const int c = QString::compare(entries[i - 1].name, entries[i].name, Qt::CaseInsensitive);
            EXPECT_LE(c, 0) << qPrintable(entries[i - 1].name) << " " << qPrintable(entries[i].name);
            if (c == 0) {
                EXPECT_LT(entries[i - 1].size, entries[i].size); // the index it came in at
            }
        }
    }
}

TEST(FtpListingParser, UnsafeNamesAreRefused) {
    // The names ".." and "." are refused as a whole, yet "..x" is an ordinary name. Backslashes
    // count as separators like slashes. CR and LF would end the command line on the control
    // connection and start another command.
    const struct {
        QString name;
        bool safe;
    } names[] = {{"index.html", true},
                 {"a b", true},
                 {"..x", true},
                 {"", false},
                 {".", false},
                 {"..", false},
                 {"../../evil.txt", false},
                 {"a/b", false},
                 {"..\\evil.txt", false},
                 {QString("a") + QChar(0) + "b", false},
                 {"a\rb", false},
                 {"a\nb", false}};
    // Printable is used for the message because some of these names contain control characters.
    for (const auto& n : names)
        EXPECT_EQ(FtpListing::IsSafeName(n.name), n.safe) << qPrintable(FtpListing::Printable(n.name));

    // Entries that are dropped are handed back by name in the order of the reply, so a caller can
    // report them.
    QStringList refused;
    const QList<TFtpEntry> list = FtpListing::ParseMlsd(
        "type=file;size=1; ok.txt\r\ntype=file;size=1; ../../evil.txt\r\ntype=dir; ..\\up\r\n", &refused);
    ASSERT_EQ(list.size(), 1);
    EXPECT_EQ(list[0].name, "ok.txt");
    EXPECT_EQ(refused, (QStringList{"../../evil.txt", "..\\up"}));
}

// ---- Against the loopback server ------------------------------------------------------------------------

QByteArray randomBytes(qsizetype n, quint32 seed) {
    // The buffer may start uninitialised because the loop writes each of its bytes.
    QByteArray b(n, Qt::Uninitialized);
    // The same seed yields the same bytes. They range over all 256 values, so a transfer that
    // converted line ends or stopped at a zero byte would change them.
    QRandomGenerator g(seed);
    for (qsizetype i = 0; i < n; ++i)
        b[i] = char(g.generate() & 0xFF);
    return b;
}

using TestFiles::Bytes::readFile;
using TestFiles::Bytes::writeFile;

// A client with everything it reports recorded.
struct TRecorder {
    // The handlers below capture this recorder by address, so it has to stay where it was created
    // while the client can still signal.
    FtpClient client;
    QStringList log;
    QStringList errors;
    // One element per Listing signal, the log-in's own listing being the first.
    QList<QList<TFtpEntry>> listings;
    QStringList dirs;
    QStringList received, stored, overwriteAsked;
    // These are counters and not flags, so a test can tell a repeated signal from a single one.
    int loggedIn = 0, stopped = 0, quit = 0, ready = 0;
    // Stays at -1 until the first report, so a value above 0 means that bytes have arrived.
    qint64 progress = -1;
    // The reply to overwrite questions. It is read when the question arrives and must be set
    // before the upload starts.
    bool answer = false;
    QList<TFtpCertificate> certificates; // the certificate questions, answered with `trust`
    bool trust = false;
    QStringList connectFailures;

    TRecorder() {
        // Short retry pauses keep failing log-ins quick. SetTimings takes a whole TFtpTimings, so
        // a test that calls it again must fill in each value it wants to differ from the defaults.
        TFtpTimings t;
        t.retryIntervalMs = 50;
        t.connectTimeoutMs = 10000;
        client.SetTimings(t);
        QObject::connect(&client, &FtpClient::LogLine, &client, [this](const QString& l) { log << l; });
        QObject::connect(&client, &FtpClient::Error, &client, [this](const QString& e) { errors << e; });
        QObject::connect(&client, &FtpClient::Listing,
                         [this](const QStringList&, const QList<TFtpEntry>& e) { listings << e; });
        QObject::connect(&client, &FtpClient::DirectoryChanged, &client,
                         [this](const QString& d) { dirs << d; });
        QObject::connect(&client, &FtpClient::LoggedIn, &client, [this](bool) { ++loggedIn; });
        QObject::connect(&client, &FtpClient::FileReceived,
                         [this](const QString&, const QString& l) { received << l; });
        QObject::connect(&client, &FtpClient::FileStored, &client, [this](const QString& r) { stored << r; });
        QObject::connect(&client, &FtpClient::TransferStopped, &client, [this] { ++stopped; });
        QObject::connect(&client, &FtpClient::TransferProgress, &client, [this](qint64 d) { progress = d; });
        QObject::connect(&client, &FtpClient::Quit, &client, [this] { ++quit; });
        QObject::connect(&client, &FtpClient::Ready, &client, [this] { ++ready; });
        // The question is answered inside the signal handler, so run() needs no extra step for it.
        // The name is noted first, which proves that the question was asked.
        QObject::connect(&client, &FtpClient::NeedOverwrite, &client, [this](const QString& n) {
            overwriteAsked << n;
            client.AnswerOverwrite(answer);
        });
        QObject::connect(&client, &FtpClient::UntrustedCertificate, &client,
                         [this](const TFtpCertificate& c) {
                             // A copy is kept for the checks, as with the overwrite question,
                             // before the answer lets the log-in go on.
                             certificates << c;
                             client.AnswerCertificate(trust);
                         });
        QObject::connect(&client, &FtpClient::ConnectFailed, &client,
                         [this](const QString& m) { connectFailures << m; });
    }
    // Runs `step` and waits until the client is idle again.
    bool run(const std::function<void()>& step) {
        // The count is taken before the step, so a Ready signal raised inside step() itself is not
        // missed. Taken afterwards, the wait could hang on a signal that has already passed.
        const int before = ready;
        step();
        return waitFor([&] { return ready > before; });
    }
    // Connects with `s` and waits until the log-in has ended, in success or not.
    bool connect(const TFtpSettings& s) {
        // A true result says only that the attempt is over. Callers read loggedIn, errors or
        // IsConnected to learn how it ended.
        return run([&] { client.Connect(s); });
    }
    // A negative index stands for the latest listing. Without any listing the result is empty,
    // which looks the same as an empty folder.
    QStringList names(int listing = -1) const {
        QStringList out;
        if (listings.isEmpty())
            return out;
        for (const TFtpEntry& e : listings.at(listing < 0 ? listings.size() - 1 : listing))
            out << e.name;
        return out;
    }
    // A command the client sent (the server's FEAT reply names commands too, indented).
    bool sent(const QString& command) const {
        // The command must stand alone or be followed by a blank: "EPRT" matches a line "EPRT" or
        // one beginning "EPRT ", but not the same word after an indent.
        for (const QString& l : log)
            if (l == command || l.startsWith(command + ' '))
                return true;
        return false;
    }
    // Searches anywhere in a line, replies and the client's own messages included. It is looser
    // than sent(), which looks for commands.
    bool logHas(const QString& part) const {
        for (const QString& l : log)
            if (l.contains(part))
                return true;
        return false;
    }
};

// The port comes from the running server, so the server must have started before this is called.
TFtpSettings userSettings(const TFtpTestServer& server, bool passive = true) {
    TFtpSettings s;
    s.host = "127.0.0.1";
    s.port = server.port();
    s.user = TFtpTestServer::User;
    s.password = QString::fromUtf8(TFtpTestServer::Password);
    s.passive = passive;
    return s;
}

class FtpClientTest : public ::testing::Test {
protected:
    // Writes the site that the servers offer. Its top folder lists as docs and index.html, the
    // pair that many log-in checks expect.
    void SetUp() override {
        root = TestEnv::tempDir() + "/site";
        // mkpath creates docs on the way. The folder deeper stays empty and serves as the case of
        // an empty listing.
        QDir().mkpath(root + "/docs/deeper");
        writeFile(root + "/index.html", "<html>home</html>\n");
        // This file ends in CR LF and index.html in LF alone, so the site holds both kinds of line
        // end.
        writeFile(root + "/docs/readme.txt", "read me\r\n");
    }
    QString root;
};

// Whether libcurl is in the process (without loading it).
bool curlLoaded() {
    // RTLD_NOLOAD yields a handle only if the library is already in the process. That handle
    // counts as a reference, which is why it is closed again.
    void* h = ::dlopen("libcurl.so.4", RTLD_NOW | RTLD_NOLOAD);
    if (h)
        ::dlclose(h);
    return h != nullptr;
}

// libcurl and what it brings along are loaded by the first request, not by making a client (the
// main window makes one at every start); the request then works as ever.
TEST_F(FtpClientTest, LibcurlIsLoadedByTheFirstRequestOnly) {
    TFtpTestServer server(root);
    ASSERT_TRUE(server.ok()) << qPrintable(server.stderrText());
    TRecorder r;
    // Lets work that the constructor may have queued run first, so a deferred load would show up
    // in the next check.
    QCoreApplication::processEvents();
    // This holds only in a process where no earlier request has been made, since a library once
    // loaded stays visible to the check.
    EXPECT_FALSE(curlLoaded());
    ASSERT_TRUE(r.connect(userSettings(server)));
    EXPECT_TRUE(curlLoaded());
    EXPECT_EQ(r.loggedIn, 1);
    EXPECT_EQ(r.names(), (QStringList{"docs", "index.html"}));
}

// Where libcurl cannot be loaded, the program still starts and the log-in ends with a message that
// says so, instead of the program not starting at all. The test runs itself again in a process whose
// library search finds a broken libcurl.so.4 first.
TEST_F(FtpClientTest, MissingLibcurlFailsTheLoginWithAMessage) {
    // The variable tells the two processes apart. The parent plants a text file under the
    // library's name, starts this one test again and judges its exit code and output. The child
    // skips this block and tries the log-in below.
    if (qEnvironmentVariable("LORVIN_BROKEN_CURL") != "1") {
        const QString libs = TestEnv::tempDir() + "/libs";
        QDir().mkpath(libs);
        writeFile(libs + "/libcurl.so.4", "not a library\n");
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("LORVIN_BROKEN_CURL", "1");
        // The loader reads this path when a process starts, so changing it in the running one
        // would come too late.
        env.insert("LD_LIBRARY_PATH", libs);
        child.setProcessEnvironment(env);
        // Both output channels arrive together, so the parent's failure message can show
        // everything the child printed.
        child.setProcessChannelMode(QProcess::MergedChannels);
        // The filter is built from the running test's own names and follows a renaming.
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        child.start(
            QCoreApplication::applicationFilePath(),
            {QStringLiteral("--gtest_filter=%1.%2")
                 .arg(QString::fromLatin1(info->test_suite_name()), QString::fromLatin1(info->name()))});
        ASSERT_TRUE(child.waitForFinished(60000));
        const QByteArray out = child.readAll();
        EXPECT_EQ(child.exitCode(), 0) << out.toStdString();
        // A filter that matches nothing also exits with 0. Looking for the one passed test rules
        // that out.
        EXPECT_TRUE(out.contains("[  PASSED  ] 1 test")) << out.toStdString();
        return;
    }
    TRecorder r;
    TFtpSettings s;
    s.host = "127.0.0.1";
    // No server is needed for this log-in. The message expected below is about the library, not
    // about an unreachable port.
    s.port = 1;
    s.user = "anonymous";
    ASSERT_TRUE(r.connect(s));
    EXPECT_EQ(r.loggedIn, 0);
    ASSERT_EQ(r.connectFailures.size(), 1);
    EXPECT_TRUE(r.connectFailures[0].contains("libcurl kann nicht geladen werden"))
        << qPrintable(r.connectFailures[0]);
    EXPECT_FALSE(r.client.IsConnected());
}

TEST_F(FtpClientTest, LoginsUserAnonymousAndWrongPassword) {
    TFtpTestServer server(root);
    ASSERT_TRUE(server.ok()) << qPrintable(server.stderrText());
    const struct {
        const char* what;
        QString user, password;
        bool loggedIn;
    } cases[] = {
        {"user", TFtpTestServer::User, QString::fromUtf8(TFtpTestServer::Password), true},
        {"anonymous", "anonymous", "guest@example.org", true},
        {"wrong password", TFtpTestServer::User, "not-the-password", false},
    };
    // Each case gets a fresh recorder, so counts and logs start from nothing, while the server is
    // shared.
    for (const auto& c : cases) {
        TRecorder r;
        TFtpSettings s = userSettings(server);
        s.user = c.user;
        s.password = c.password;
        ASSERT_TRUE(r.connect(s)) << c.what;
        EXPECT_EQ(r.loggedIn, c.loggedIn ? 1 : 0) << c.what;
        EXPECT_EQ(r.client.IsConnected(), c.loggedIn) << c.what;
        if (c.loggedIn) {
            EXPECT_EQ(r.names(), (QStringList{"docs", "index.html"})) << c.what;
            EXPECT_EQ(r.client.CurrentDir(), "/");
        } else {
            // A refused password must lead to one error only, not to one for each retry.
            ASSERT_EQ(r.errors.size(), 1) << c.what;
            EXPECT_TRUE(r.errors[0].contains("abgelehnt")) << qPrintable(r.errors[0]);
        }
        // The log never shows a password, only its mask.
        for (const QString& line : r.log)
            EXPECT_FALSE(line.contains(c.password)) << c.what << ": " << qPrintable(line);
        // The masked line must be present. Otherwise a log that left the command out altogether
        // would pass the check above.
        EXPECT_TRUE(r.logHas("PASS ****")) << c.what;
    }
}

TEST_F(FtpClientTest, FoldersAreEnteredAndLeftByTheirListing) {
    TFtpTestServer server(root);
    ASSERT_TRUE(server.ok());
    TRecorder r;
    ASSERT_TRUE(r.connect(userSettings(server)));
    // Folder names are relative to the current folder, so deeper is reached from /docs.
    ASSERT_TRUE(r.run([&] { r.client.ChangeDir("docs"); }));
    EXPECT_EQ(r.client.CurrentDir(), "/docs");
    EXPECT_EQ(r.names(), (QStringList{"deeper", "readme.txt"}));
    ASSERT_TRUE(r.run([&] { r.client.ChangeDir("deeper"); }));
    EXPECT_EQ(r.client.CurrentDir(), "/docs/deeper");
    // The folder is empty, so this checks that a listing without entries still ends the step.
    EXPECT_TRUE(r.names().isEmpty());
    ASSERT_TRUE(r.run([&] { r.client.ChangeDirUp(); }));
    ASSERT_TRUE(r.run([&] { r.client.ChangeDirUp(); }));
    EXPECT_EQ(r.client.CurrentDir(), "/");
    EXPECT_EQ(r.names(), (QStringList{"docs", "index.html"}));
    // The first "/" comes from the log-in. Each later entry belongs to one change of folder, the
    // two steps up included.
    EXPECT_EQ(r.dirs, (QStringList{"/", "/docs", "/docs/deeper", "/docs", "/"}));

    // A new file shows only when the cache is passed by.
    writeFile(root + "/new.txt", "x");
    // The file was written straight to disk, so the client cannot know about it. With true the
    // stored listing may answer; with false the server is asked again.
    ASSERT_TRUE(r.run([&] { r.client.Refresh(true); }));
    EXPECT_FALSE(r.names().contains("new.txt"));
    ASSERT_TRUE(r.run([&] { r.client.Refresh(false); }));
    EXPECT_TRUE(r.names().contains("new.txt"));
}

TEST_F(FtpClientTest, DownloadIsByteIdenticalAndReplacesTheTargetWhenComplete) {
    // The size is 3145745 bytes. The odd 17 at the end make the last block a partial one, which a
    // transfer that counts whole blocks would lose.
    const QByteArray data = randomBytes(3 * 1024 * 1024 + 17, 4711);
    writeFile(root + "/docs/blob.bin", data);
    TFtpTestServer server(root);
    ASSERT_TRUE(server.ok());
    bool ok = false;
    ASSERT_EQ(server.curl("docs/blob.bin", &ok), data); // the oracle agrees on what the server holds
    ASSERT_TRUE(ok);

    TRecorder r;
    const QString local = TestEnv::tempDir() + "/blob.bin";
    // Older content in the target makes the replacement visible.
    writeFile(local, "older content");
    ASSERT_TRUE(r.connect(userSettings(server)));
    ASSERT_TRUE(r.run([&] { r.client.ChangeDir("docs"); }));
    ASSERT_TRUE(r.run([&] { r.client.Download("blob.bin", local); }));
    EXPECT_EQ(r.received, QStringList{local});
    // Comparing inside EXPECT_TRUE keeps megabytes of binary data out of a failure message.
    EXPECT_TRUE(readFile(local) == data);
    EXPECT_EQ(r.progress, data.size());
    EXPECT_TRUE(r.errors.isEmpty()) << qPrintable(r.errors.join('\n'));

    // A missing remote file leaves the local one alone.
    ASSERT_TRUE(r.run([&] { r.client.Download("missing.bin", local); }));
    // The count is still the 1 of the first download, and the error is new.
    EXPECT_EQ(r.received.size(), 1);
    EXPECT_EQ(r.errors.size(), 1);
    EXPECT_TRUE(readFile(local) == data);
}

TEST_F(FtpClientTest, UploadOverAnExistingFileAsksFirst) {
    TFtpTestServer server(root);
    ASSERT_TRUE(server.ok());
    const QString local = TestEnv::tempDir() + "/index.html";
    writeFile(local, "<html>new</html>\n");
    TRecorder r;
    ASSERT_TRUE(r.connect(userSettings(server)));

    // The refusal has to run first, because it expects the original page on the server and the
    // accepted upload replaces that page.
    const struct {
        bool overwrite;
        QByteArray expected;
    } cases[] = {{false, "<html>home</html>\n"}, {true, "<html>new</html>\n"}};
    for (const auto& c : cases) {
        // The answer must be in place before the upload, as the recorder replies the moment the
        // question arrives.
        r.answer = c.overwrite;
        r.overwriteAsked.clear();
        r.stored.clear();
        ASSERT_TRUE(r.run([&] { r.client.Upload(local, "index.html"); }));
        EXPECT_EQ(r.overwriteAsked, QStringList{"index.html"});
        // A refused upload stores nothing but still ends with Ready, otherwise the run above would
        // have failed.
        EXPECT_EQ(r.stored.size(), c.overwrite ? 1 : 0);
        EXPECT_EQ(server.curl("index.html"), c.expected) << c.overwrite;
    }

    // A new name is not asked about.
    r.overwriteAsked.clear();
    ASSERT_TRUE(r.run([&] { r.client.Upload(local, "fresh.html"); }));
    EXPECT_TRUE(r.overwriteAsked.isEmpty());
    EXPECT_EQ(server.curl("fresh.html"), "<html>new</html>\n");
}

TEST_F(FtpClientTest, AnonymousLoginIsReadOnly) {
    TFtpTestServer server(root);
    ASSERT_TRUE(server.ok());
    const QString local = TestEnv::tempDir() + "/up.txt";
    writeFile(local, "data");
    TRecorder r;
    TFtpSettings s = userSettings(server);
    s.user = "anonymous";
    s.password = "guest@";
    ASSERT_TRUE(r.connect(s));
    ASSERT_TRUE(r.run([&] { r.client.Upload(local, "up.txt"); }));
    EXPECT_TRUE(r.stored.isEmpty());
    EXPECT_EQ(r.errors.size(), 1);
    // Starts as true, so a false afterwards can only come from the failed fetch.
    bool ok = true;
    server.curl("up.txt", &ok);
    EXPECT_FALSE(ok);
}

TEST_F(FtpClientTest, DeleteRemovesTheFile) {
    TFtpTestServer server(root);
    ASSERT_TRUE(server.ok());
    TRecorder r;
    // The recorder does not follow this signal, so the test counts it itself.
    int changed = 0;
    QObject::connect(&r.client, &FtpClient::Changed, &r.client, [&] { ++changed; });
    ASSERT_TRUE(r.connect(userSettings(server)));
    ASSERT_TRUE(r.run([&] { r.client.ChangeDir("docs"); }));
    ASSERT_TRUE(r.run([&] { r.client.Delete("readme.txt"); }));
    EXPECT_EQ(changed, 1);
    EXPECT_TRUE(r.errors.isEmpty()) << qPrintable(r.errors.join('\n'));
    // With the slash at the end the folder is listed instead of a file fetched. Only the subfolder
    // is left, and trimming removes the line end.
    EXPECT_EQ(server.curl("docs/").trimmed(), "deeper");
    EXPECT_TRUE(QFile::exists(root + "/index.html"));
}

TEST_F(FtpClientTest, AbortStopsADownloadWithoutAResult) {
    writeFile(root + "/big.bin", randomBytes(4 * 1024 * 1024, 99));
    // The throttle slows the 4 MiB file down, so the transfer is still under way when Abort is
    // called.
    TFtpTestServer server(root, {"--throttle", "262144"});
    ASSERT_TRUE(server.ok());
    TRecorder r;
    ASSERT_TRUE(r.connect(userSettings(server)));
    const QString local = TestEnv::tempDir() + "/big.bin";
    // run() does not fit here, since Abort has to come between the start and the Ready signal. Its
    // count is therefore taken by hand.
    const int before = r.ready;
    r.client.Download("big.bin", local);
    // Waiting for the first bytes makes sure that Abort meets a running transfer and not one still
    // being set up.
    ASSERT_TRUE(waitFor([&] { return r.progress > 0; }));
    EXPECT_TRUE(r.client.IsTransferring());
    r.client.Abort();
    ASSERT_TRUE(waitFor([&] { return r.ready > before; }));
    EXPECT_EQ(r.stopped, 1);
    EXPECT_TRUE(r.received.isEmpty());
    // Part of the file had already arrived, yet nothing may be left at the target path.
    EXPECT_FALSE(QFile::exists(local));
    // The connection is still usable.
    ASSERT_TRUE(r.run([&] { r.client.Refresh(false); }));
    EXPECT_TRUE(r.names().contains("big.bin"));
}

TEST_F(FtpClientTest, KeepAliveNoopAfterTheInjectedInterval) {
    TFtpTestServer server(root);
    ASSERT_TRUE(server.ok());
    TRecorder r;
    TFtpTimings t;
    t.noopIntervalMs = 150;
    // The new interval is set before connecting, so it applies from the start of the session.
    r.client.SetTimings(t);
    ASSERT_TRUE(r.connect(userSettings(server)));
    // Two of them are required, since one alone would not show that the timer starts again. The
    // count takes whole log lines, not parts of lines.
    EXPECT_TRUE(waitFor([&] { return r.log.count("NOOP") >= 2; }));
    EXPECT_TRUE(r.errors.isEmpty());
}

TEST_F(FtpClientTest, ClosedPortGivesTheRetriesAndThenAClearMessage) {
    int port = 0;
    {
        // The system picks a free port for the probe. At the end of the block the probe closes,
        // leaving a port number on which nothing listens.
        QTcpServer probe;
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
        port = probe.serverPort();
    }
    TRecorder r;
    TFtpTimings t;
    // The test expects three lines announcing a new attempt and a single error at the end, so the
    // failures in between are not reported as errors.
    t.retries = 3;
    t.retryIntervalMs = 20;
    r.client.SetTimings(t);
    TFtpSettings s;
    s.host = "127.0.0.1";
    s.port = port;
    s.user = "u";
    s.password = "p";
    ASSERT_TRUE(r.connect(s));
    int retries = 0;
    for (const QString& l : r.log)
        retries += l.contains("Neuer Versuch") ? 1 : 0;
    EXPECT_EQ(retries, 3);
    ASSERT_EQ(r.errors.size(), 1);
    // The message must name host and port, so a mistyped address can be spotted.
    EXPECT_TRUE(r.errors[0].contains(QString("127.0.0.1:%1").arg(port))) << qPrintable(r.errors[0]);
    EXPECT_TRUE(r.errors[0].contains("nicht erreichbar")) << qPrintable(r.errors[0]);
    EXPECT_FALSE(r.client.IsConnected());
}

TEST_F(FtpClientTest, ActiveAndPassiveMode) {
    const QByteArray data = randomBytes(200000, 5);
    writeFile(root + "/mode.bin", data);
    TFtpTestServer server(root);
    ASSERT_TRUE(server.ok());
    // The command in the log tells which mode was used: EPRT announces a port of the client for
    // active mode, and EPSV asks the server for one.
    const struct {
        bool passive;
        const char* command;
    } cases[] = {{false, "EPRT"}, {true, "EPSV"}};
    for (const auto& c : cases) {
        TRecorder r;
        ASSERT_TRUE(r.connect(userSettings(server, c.passive)));
        const QString local = TestEnv::tempDir() + "/mode.bin";
        ASSERT_TRUE(r.run([&] { r.client.Download("mode.bin", local); }));
        EXPECT_TRUE(readFile(local) == data) << c.command;
        EXPECT_TRUE(r.sent(c.command)) << c.command;
        // Rules out a silent switch to the other mode, which would still have delivered the right
        // bytes.
        EXPECT_FALSE(r.sent(c.passive ? "EPRT" : "EPSV")) << c.command;
    }
}

// A download gets the mode of a new file under the umask; a file it replaces keeps its own mode.
TEST_F(FtpClientTest, DownloadedFilesGetTheModeOfANewFileOrKeepTheirs) {
    writeFile(root + "/mode.txt", "mode\n");
    TFtpTestServer server(root);
    ASSERT_TRUE(server.ok());
    TRecorder r;
    ASSERT_TRUE(r.connect(userSettings(server)));
    // A new file gets 0666 without the bits of the umask: 022 gives 0644, 077 gives 0600 and 002
    // gives 0664. The last two rows replace a file, and its 0755 or 0600 must survive the same
    // umask of 022.
    const struct {
        mode_t umask;
        int existing; // mode of the file replaced, -1: none
        int expected;
    } cases[] = {{022, -1, 0644}, {077, -1, 0600}, {002, -1, 0664}, {022, 0755, 0755}, {022, 0600, 0600}};
    int n = 0;
    for (const auto& c : cases) {
        const QString local = TestEnv::tempDir() + QString("/mode%1.txt").arg(n++);
        if (c.existing >= 0) {
            writeFile(local, "old");
            // chmod is not subject to the umask, so the old file has exactly the mode of the
            // table.
            ASSERT_EQ(::chmod(QFile::encodeName(local).constData(), mode_t(c.existing)), 0);
        }
        // The umask applies to the whole process. It is set around the download alone and put back
        // before the assertion, which could otherwise leave the test with the changed value in
        // force.
        const mode_t before = ::umask(c.umask);
        const bool done = r.run([&] { r.client.Download("mode.txt", local); });
        ::umask(before);
        ASSERT_TRUE(done);
        struct stat st {};
        ASSERT_EQ(::stat(QFile::encodeName(local).constData(), &st), 0);
        // The mask removes the file type from st_mode and keeps the permission and special bits.
        EXPECT_EQ(int(st.st_mode & 07777), c.expected) << std::oct << c.umask << " " << c.existing;
        EXPECT_EQ(readFile(local), QByteArray("mode\n"));
    }
}

// What the server refuses is reported with its own reply, in either mode.
TEST_F(FtpClientTest, RefusalsShowTheServersReplyInBothModes) {
    TFtpTestServer server(root);
    ASSERT_TRUE(server.ok());
    for (const bool passive : {false, true}) {
        TRecorder r;
        ASSERT_TRUE(r.connect(userSettings(server, passive)));
        ASSERT_TRUE(r.run([&] { r.client.Download("missing.bin", TestEnv::tempDir() + "/missing.bin"); }));
        ASSERT_EQ(r.errors.size(), 1) << passive;
        // 550 is the reply code for a file that is not available, so its presence shows that the
        // server's own words got through.
        EXPECT_TRUE(r.errors[0].contains("550")) << passive << " " << qPrintable(r.errors[0]);
        // In active mode the refusal must not be hidden behind a message about converting a
        // network address.
        EXPECT_FALSE(r.errors[0].contains("inet_ntop")) << qPrintable(r.errors[0]);
    }
}

TEST_F(FtpClientTest, HostileNamesAreRefusedAndLogged) {
    TFtpTestServer server(root, {"--hostile"});
    ASSERT_TRUE(server.ok());
    TRecorder r;
    ASSERT_TRUE(r.connect(userSettings(server)));
    // The listing holds more than these two names. The refused ones are missing here but must be
    // found in the log below.
    EXPECT_EQ(r.names(), (QStringList{"docs", "index.html"}));
    EXPECT_TRUE(r.logHas("../../evil.txt"));
    EXPECT_TRUE(r.logHas("abgelehnt"));
    // The names now come from the caller and not from a listing. If the last one were sent as it
    // stands, its second line would be a DELE command of its own.
    for (const QString& bad :
         {QString("../../evil.txt"), QString(".."), QString("a/b"), QString("x\r\nDELE index.html")}) {
        r.errors.clear();
        const QString local = TestEnv::tempDir() + "/evil.txt";
        ASSERT_TRUE(r.run([&] { r.client.Download(bad, local); }));
        ASSERT_TRUE(r.run([&] { r.client.ChangeDir(bad); }));
        ASSERT_TRUE(r.run([&] { r.client.Delete(bad); }));
        // Three operations give three errors. Each one also had to end with Ready, or its run
        // would have failed.
        EXPECT_EQ(r.errors.size(), 3) << qPrintable(bad);
        EXPECT_FALSE(QFile::exists(local));
    }
    EXPECT_EQ(r.client.CurrentDir(), "/");
    // The file still being there shows that the embedded DELE was not carried out.
    EXPECT_TRUE(QFile::exists(root + "/index.html"));
}

TEST_F(FtpClientTest, ListFallbackAndHostUserProxy) {
    const struct {
        const char* what;
        QStringList flags;
        bool proxy;
    } cases[] = {{"no MLSD", {"--no-mlsd"}, false}, {"host-user proxy", {"--proxy-user"}, true}};
    for (const auto& c : cases) {
        TFtpTestServer server(root, c.flags);
        ASSERT_TRUE(server.ok()) << c.what;
        TRecorder r;
        TFtpSettings s = userSettings(server);
        // The test server plays the proxy, so the client connects to its port. The real target,
        // localhost, is only passed on in the user name, as "lorvin@localhost".
        if (c.proxy) {
            s.proxyType = TFtpSettings::TProxy::HostUser;
            s.proxyHost = "127.0.0.1";
            s.proxyPort = server.port();
            s.host = "localhost";
            s.port = 21;
        }
        ASSERT_TRUE(r.connect(s)) << c.what;
        EXPECT_EQ(r.loggedIn, 1) << c.what << ": " << qPrintable(r.log.join('\n'));
        EXPECT_EQ(r.names(), (QStringList{"docs", "index.html"})) << c.what;
        if (c.proxy)
            EXPECT_TRUE(r.logHas("USER lorvin@localhost")) << c.what;
        else
            EXPECT_TRUE(r.logHas("LIST")) << c.what;
    }
}

TEST_F(FtpClientTest, DisconnectEndsTheSession) {
    TFtpTestServer server(root);
    ASSERT_TRUE(server.ok());
    TRecorder r;
    ASSERT_TRUE(r.connect(userSettings(server)));
    ASSERT_TRUE(r.client.IsConnected());
    r.client.Disconnect();
    // The end of a session is announced by Quit, so the test waits for that and not for Ready.
    ASSERT_TRUE(waitFor([&] { return r.quit > 0; }));
    EXPECT_FALSE(r.client.IsConnected());
    // A request without a connection still ends with Ready, together with one error, so a caller
    // does not wait forever.
    ASSERT_TRUE(r.run([&] { r.client.Refresh(false); }));
    EXPECT_EQ(r.errors.size(), 1); // not connected
}

// Every listing after the first on one connection opens a new data connection; none of them may wait
// for nothing (libcurl's own request loop slept a full second in about one of five).
TEST_F(FtpClientTest, ListingsOnOneConnectionDoNotStall) {
    TFtpTestServer server(root);
    ASSERT_TRUE(server.ok());
    TRecorder r;
    ASSERT_TRUE(r.connect(userSettings(server)));
    int slow = 0;
    for (int i = 0; i < 25; ++i) {
        QElapsedTimer t;
        t.start();
        // false passes the cache by. Otherwise the repeats could be answered without a data
        // connection, and there would be nothing to measure.
        ASSERT_TRUE(r.run([&] { r.client.Refresh(false); }));
        // A stall lasts a full second, so 900 ms lies just below it and far above a normal listing
        // on the loopback address.
        if (t.elapsed() >= 900)
            ++slow;
    }
    EXPECT_TRUE(r.errors.isEmpty()) << r.errors.join('\n').toStdString();
    // The log-in brings the first listing and the loop adds 25.
    EXPECT_EQ(r.listings.size(), 26);
    EXPECT_LE(slow, 1); // one for a machine under load
}

// A server that names UTF8 in its FEAT reply is told that names come as UTF-8, before the first
// listing; one that does not name it is not sent the option. The test server refuses the option
// (501) as it always did: that is no failure.
TEST_F(FtpClientTest, Utf8IsSwitchedOnWhereTheServerOffersIt) {
    const struct {
        const char* what;
        QStringList flags;
        bool sent;
    } cases[] = {{"offers UTF8", {}, true}, {"does not offer it", {"--no-utf8"}, false}};
    for (const auto& c : cases) {
        // Each case writes its own file, ending in 1 or 0, so the commands of one server do not
        // mix with those of the other.
        const QString log = TestEnv::tempDir() + "/commands-" + QString::number(c.sent) + ".log";
        TFtpTestServer server(root, QStringList{"--log", log} + c.flags);
        ASSERT_TRUE(server.ok()) << c.what;
        TRecorder r;
        ASSERT_TRUE(r.connect(userSettings(server))) << c.what;
        EXPECT_EQ(r.loggedIn, 1) << c.what << ": " << qPrintable(r.log.join('\n'));
        EXPECT_EQ(r.names(), (QStringList{"docs", "index.html"})) << c.what;
        const QStringList commands = QString::fromUtf8(readFile(log)).split('\n');
        const qsizetype feat = commands.indexOf("FEAT");
        const qsizetype opts = commands.indexOf("OPTS UTF8 ON");
        // indexOf gives -1 for a command that was not sent, so the larger value is the position of
        // the one that was.
        const qsizetype listing = std::max(commands.indexOf("MLSD"), commands.indexOf("LIST"));
        EXPECT_GE(feat, 0) << c.what;
        if (c.sent) {
            // Together with the next line this fixes the order FEAT, OPTS, listing. An option sent
            // after the listing would come too late for its names.
            EXPECT_GT(opts, feat) << c.what;
            EXPECT_LT(opts, listing) << c.what;
        } else {
            EXPECT_EQ(opts, -1) << c.what;
        }
    }
}

// A server offering TLS with a certificate the system cannot vouch for (self-signed): the log-in
// stops with a question that shows what identifies the certificate. Refusing connects nowhere, and
// never falls back to a login in the clear; trusting pins exactly that certificate, for the
// control connection and the encrypted data connections; a different certificate at the same
// address is asked about again.
TEST_F(FtpClientTest, SelfSignedCertificateIsAskedAboutAndPinned) {
    // With this umask a downloaded file gets 0644, the mode checked further down. The site's files
    // are also opened to group and others, so that the anonymous account can read them.
    const mode_t oldMask = ::umask(022);
    for (const char* f : {"/index.html", "/docs/readme.txt"})
        QFile::setPermissions(root + f,
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    const QString work = TestEnv::tempDir() + "/tls";
    const QString first = work + "/first", second = work + "/second";
    ASSERT_TRUE(TVsftpdTestServer::MakeCertificate(first, "lorvin-first"));
    ASSERT_TRUE(TVsftpdTestServer::MakeCertificate(second, "lorvin-second"));
    // The fingerprints come from openssl, so what the client shows is compared with an independent
    // source.
    const QString firstSha = TVsftpdTestServer::OpensslSays(first, "fingerprint");
    const QString secondSha = TVsftpdTestServer::OpensslSays(second, "fingerprint");
    // 32 bytes make 64 hex digits with 31 colons between them, 95 characters in all.
    ASSERT_EQ(firstSha.size(), 95); // 32 bytes as "AB:CD:..."
    ASSERT_NE(firstSha, secondSha);

    // In the third step the prepared answer is a refusal, so the connection can only come about if
    // no question is asked. The last step pins the first certificate while the server presents the
    // second.
    const struct {
        const char* what;
        QString certificate; // the server's
        QString pinned;      // the settings' trusted certificate
        bool trust;          // the answer, when asked
        bool asked;
        bool connected;
    } steps[] = {
        {"unknown, refused", first, "", false, true, false},
        {"unknown, trusted", first, "", true, true, true},
        {"trusted before", first, firstSha, false, false, true},
        {"changed, refused", second, firstSha, false, true, false},
    };
    // The first server is given 0 and reports the port it got. The later ones are started on that
    // same port, so to the client they are one address.
    int port = 0;
    for (const auto& step : steps) {
        // Turns a step's description into a folder name: "unknown, refused" becomes
        // "site-unknown-refused".
        const QString site = work + "/site-" + QString::fromLatin1(step.what).replace(' ', '-').remove(',');
        TVsftpdTestServer server(root, step.certificate, site, port);
        ASSERT_TRUE(server.ok()) << step.what << ": " << qPrintable(server.errors());
        port = server.port(); // the same address throughout
        TRecorder r;
        r.trust = step.trust;
        TFtpSettings s;
        s.host = "127.0.0.1";
        s.port = port;
        s.user = "anonymous";
        s.password = "guest@example.org";
        s.trustedCertificate = step.pinned;
        ASSERT_TRUE(r.connect(s)) << step.what;
        EXPECT_EQ(r.client.IsConnected(), step.connected)
            << step.what << ": " << qPrintable(r.log.join('\n'));
        ASSERT_EQ(r.certificates.size(), step.asked ? 1 : 0) << step.what;
        const QStringList commands = server.commands();
        // TLS must have been requested in each step, including those that end without a
        // connection.
        EXPECT_GE(commands.indexOf(QRegularExpression("^AUTH (TLS|SSL)$")), 0) << step.what;
        if (step.asked) {
            const TFtpCertificate& c = r.certificates[0];
            EXPECT_EQ(c.site, "127.0.0.1:" + QString::number(port)) << step.what;
            EXPECT_EQ(c.sha256, TVsftpdTestServer::OpensslSays(step.certificate, "fingerprint")) << step.what;
            EXPECT_EQ(c.subject, TVsftpdTestServer::OpensslSays(step.certificate, "subject")) << step.what;
            // A self-signed certificate names itself as its issuer.
            EXPECT_EQ(c.issuer, c.subject) << step.what;
            EXPECT_EQ(c.problem, "selbst signiert");
            EXPECT_TRUE(c.validFrom.isValid() && c.validFrom < c.validUntil) << step.what;
            // The question also carries the fingerprint pinned so far. It is empty for an unknown
            // server and the old value when the certificate has changed, which lets a user tell
            // the two apart.
            EXPECT_EQ(c.trusted, step.pinned) << step.what;
        }
        if (!step.connected) {
            // Nothing went in the clear: no login was tried once the handshake was refused.
            EXPECT_LT(commands.indexOf(QRegularExpression("^USER")), 0) << step.what;
            EXPECT_EQ(r.connectFailures.size(), 1) << step.what;
            EXPECT_EQ(r.loggedIn, 0) << step.what;
            // The transfers below need a session, so the refused steps end here.
            continue;
        }
        EXPECT_TRUE(r.client.IsEncrypted()) << step.what;
        EXPECT_EQ(r.names(), (QStringList{"docs", "index.html"})) << step.what;
        // Data connections are encrypted too and accept the same certificate.
        const QString local =
            work + "/index-" + QString::number(port) + "-" + QString::number(step.pinned.isEmpty()) + ".html";
        ASSERT_TRUE(r.run([&] { r.client.Download("index.html", local); })) << step.what;
        EXPECT_EQ(r.received, QStringList{local}) << step.what << ": " << qPrintable(r.errors.join('\n'));
        EXPECT_EQ(readFile(local), "<html>home</html>\n");
        struct stat st {};
        ASSERT_EQ(::stat(QFile::encodeName(local).constData(), &st), 0);
        // The target name differs between the two connected steps, so the file is new each time
        // and its mode comes from the umask.
        EXPECT_EQ(st.st_mode & 07777, 0644u) << step.what;
        writeFile(work + "/up.txt", "sent over TLS\n");
        ASSERT_TRUE(r.run([&] { r.client.Upload(work + "/up.txt", "up.txt"); })) << step.what;
        EXPECT_EQ(r.stored, QStringList{"up.txt"}) << step.what << ": " << qPrintable(r.errors.join('\n'));
        // The server works on the same folder, so the upload can be read straight from disk.
        EXPECT_EQ(readFile(root + "/up.txt"), "sent over TLS\n");
        // Transfers after an upload still find the session the server wants resumed.
        ASSERT_TRUE(r.run([&] { r.client.Refresh(false); })) << step.what;
        EXPECT_TRUE(r.errors.isEmpty()) << step.what << ": " << qPrintable(r.errors.join('\n'));
        EXPECT_TRUE(r.names().contains("up.txt")) << step.what;
        // The next step expects the original two names in its first listing, so the uploaded file
        // has to go.
        QFile::remove(root + "/up.txt");
        // PROT P is the command that asks for encrypted data connections. AUTH alone covers only
        // the control connection.
        EXPECT_TRUE(server.commands().contains("PROT P")) << step.what;
        r.client.Disconnect();
        // The session is ended and awaited before the server goes, because the next step starts a
        // server on the same port.
        ASSERT_TRUE(waitFor([&] { return r.quit > 0; }));
    }

    // A server trusted with a certificate that no longer offers TLS at all is not used in the clear.
    const QString log = TestEnv::tempDir() + "/plain-commands.log";
    TFtpTestServer plain(root, {"--log", log});
    ASSERT_TRUE(plain.ok());
    TRecorder r;
    TFtpSettings s = userSettings(plain);
    // A pinned certificate makes TLS a condition. This server offers none, so the log-in must fail
    // and not continue unencrypted.
    s.trustedCertificate = firstSha;
    ASSERT_TRUE(r.connect(s));
    EXPECT_FALSE(r.client.IsConnected());
    ASSERT_EQ(r.connectFailures.size(), 1);
    EXPECT_TRUE(r.connectFailures[0].contains("TLS")) << qPrintable(r.connectFailures[0]);
    // The server's own log is read here, which shows what really went over the line and not what
    // the client says it sent.
    EXPECT_FALSE(QString::fromUtf8(readFile(log)).contains("PASS"));
    ::umask(oldMask);
}

} // namespace
