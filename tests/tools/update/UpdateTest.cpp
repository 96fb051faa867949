// The update client against a loopback HTTP server (and tinyproxy), its signatures, the proxy
// settings, the reminder's day arithmetic and the install script on sandboxed folders.
#include "ProgramState.h"
#include "TestEnv.h"
#include "UpdateTestKit.h"

#include "qfUnits/IniStreams.h"
#include "qfUnits/qfSecrets.h"
#include "tools/update/qfWebUpdate.h"
#include "tools/update/uUpdateSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>

using namespace UpdateTestKit;

namespace {

// What a client reported, in order.
struct TEvents {
    // The lambdas capture this and no context object is given, so a recorder must stay at its
    // address and outlive the signals it listens to; the tests declare it right after its client,
    // in the same scope. Connecting does not replace an earlier recorder: several can listen to
    // one client, and a new one starts counting from zero.
    explicit TEvents(TqfWebUpdate& web) {
        QObject::connect(&web, &TqfWebUpdate::OnUpdateNeeded, [this](bool n) { needed = n ? 1 : 0; });
        QObject::connect(&web, &TqfWebUpdate::OnExceptionMessage, [this](int code, const QString& reason) {
            errorCode = code;
            errorReason = reason;
            ++errors;
        });
        QObject::connect(&web, &TqfWebUpdate::OnFailure, [this](const QString& t) {
            failure = t;
            ++errors;
        });
        QObject::connect(&web, &TqfWebUpdate::OnDownloadingData, [this](qint64 pos, qint64 len, qint64) {
            positions << pos;
            lengths << len;
        });
        QObject::connect(&web, &TqfWebUpdate::OnAbortDownload, [this] { ++aborts; });
        QObject::connect(&web, &TqfWebUpdate::OnUpdateDownloaded, [this](const QString& path, bool f) {
            downloaded = path;
            failed = f;
            ++finished;
        });
    }
    // True once a check has ended either way, with a verdict or with an error. Waiting on needed
    // alone would run into the timeout whenever the check fails, so callers look at errors
    // afterwards to tell the two apart.
    bool answered() const { return needed >= 0 || errors > 0; }
    // Three states: -1 while no verdict has come, 0 for no update, 1 for an update. A refused
    // check must leave it at -1, which differs from a check that found nothing newer.
    int needed = -1;
    // Counts both OnExceptionMessage and OnFailure, so a test can ask for "some error" without
    // knowing which signal carries it.
    int errors = 0;
    // Starts at -1 because 0 is a real report: the code given when no HTTP answer arrived.
    int errorCode = -1;
    QString errorReason, failure, downloaded;
    QList<qint64> positions, lengths;
    int aborts = 0;
    // Incremented for good and bad downloads alike, since OnUpdateDownloaded is sent in both
    // cases; failed tells which one it was.
    int finished = 0;
    bool failed = false;
};

// Gives each test its own temporary folder with a web root, program folders and two key pairs,
// "release" as ours and "stranger" as a foreign one. A test that needs HTTP calls startServer()
// first, then publish() and configure(), because both of these put the server's address into what
// they write.
class UpdateTest : public ::testing::Test {
protected:
    void SetUp() override {
        root = TestEnv::tempDir();
        web = root + "/web";
        QDir().mkpath(web + "/downloads/lorvin");
        state.UseFolders(root + "/app", root + "/data");
        QDir().mkpath(root + "/data");
        // A fatal assertion in SetUp keeps the test body from running, so a missing openssl shows
        // up here and not as a row of confusing signature errors.
        ASSERT_TRUE(makeKeys(root)) << "openssl genpkey failed";
        ASSERT_TRUE(makeKeys(root, "stranger"));
        key = root + "/release-private.pem";
    }
    // A release of `size` bytes announced as `version`, signed with `signingKey` (default: ours).
    void publish(const QString& version, int size, QString signingKey = {},
                 const QString& signedVersion = {}) {
        release = web + "/downloads/lorvin/Lorvin-" + version + ".tar.gz";
        QByteArray data(size, '\0');
        // The pattern runs 3, 10, 17 and so on and repeats after 256 bytes, so a lost or shifted
        // block changes the content, which a file of equal bytes would hide.
        for (int i = 0; i < size; ++i)
            data[i] = char(i * 7 + 3);
        writeFile(release, data);
        info = web + "/downloads/lorvin/update.inf";
        writeFile(info, infoText(version, server->url("downloads/lorvin/Lorvin-" + version + ".tar.gz")));
        // Signing comes last because it covers the finished bytes of both files; a later change to
        // either one needs a new signature.
        ASSERT_TRUE(sign(signingKey.isEmpty() ? key : signingKey,
                         signedVersion.isEmpty() ? version : signedVersion, release, info));
    }
    void configure(TqfWebUpdate& client, const QString& current = "1.0.0.0") {
        client.CurrentVersion = current;
        client.UpdateIniPath = server->url("downloads/lorvin/update.inf");
        client.PublicKeyFile = root + "/release-public.pem";
    }

    TProgramState state;
    QString root, web, key, release, info;
    // Exists from construction on, so that url() can be called without a null check. startServer()
    // swaps in another instance, and addresses taken before that call belong to the one it
    // replaced.
    std::unique_ptr<THttpServer> server = std::make_unique<THttpServer>(QString());

    void startServer() { server = std::make_unique<THttpServer>(web); }
};

} // namespace

TEST_F(UpdateTest, VersionsDecideWhetherAnUpdateIsNeeded) {
    startServer();
    struct {
        const char* current;
        const char* available;
        bool needed;
    } rows[] = {
        {"1.2.3.4", "1.2.3.10", true}, {"1.2.3.4", "1.2.3.4", false}, {"1.2.3.4", "1.2.2.99", false},
        {"1.9.9.9", "2.0.0.0", true},  {"1.0.0.0", "1.0", false},     {"0.0.0.0", "x.y", false},
    };
    for (const auto& row : rows) {
        publish(row.available, 10);
        TqfWebUpdate client;
        configure(client, row.current);
        TEvents ev(client);
        client.CheckForUpdate();
        ASSERT_TRUE(waitFor([&] { return ev.answered(); })) << row.available;
        // Without this, a failed check could not be told from a clear "no", as both end the wait
        // above.
        EXPECT_EQ(ev.errors, 0) << ev.failure.toStdString();
        EXPECT_EQ(ev.needed, row.needed ? 1 : 0) << row.current << " vs " << row.available;
        // The version is kept as the text that was published, so "1.0" is not padded and "x.y" is
        // not turned into zeros.
        EXPECT_EQ(client.UpdateVersion(), QString::fromLatin1(row.available));
    }
}

TEST_F(UpdateTest, InformationWithoutTheProductSectionOffersNothing) {
    startServer();
    info = web + "/downloads/lorvin/update.inf";
    // The version under the foreign section is far above the current one, so a reader that ignored
    // section names would offer an update here.
    writeFile(info, "[Other]\r\nVersion=9.9.9.9\r\n");
    // With "-" for version and release, just the information file is signed. The signature has to
    // be valid, or the check would end in an error before the sections matter.
    ASSERT_TRUE(sign(key, "-", "-", info));
    TqfWebUpdate client;
    configure(client);
    TEvents ev(client);
    client.CheckForUpdate();
    ASSERT_TRUE(waitFor([&] { return ev.answered(); }));
    EXPECT_EQ(ev.needed, 0);
    EXPECT_EQ(client.UpdateVersion(), "0.0.0.0");
}

TEST_F(UpdateTest, NewerReleaseIsDownloadedAndVerified) {
    startServer();
    publish("2.0.0.0", 100000);
    // The same release is fetched twice, once with a length announced by the server and once
    // without, since progress reports and the end of the transfer depend on it differently.
    for (bool withoutLength : {false, true}) {
        server->withoutLength = withoutLength;
        TqfWebUpdate client;
        configure(client);
        TEvents ev(client);
        client.CheckForUpdate();
        ASSERT_TRUE(waitFor([&] { return ev.answered(); }));
        // DownloadUpdate takes its source from the preceding check, so a download makes sense only
        // after this verdict.
        ASSERT_EQ(ev.needed, 1) << ev.failure.toStdString();
        const QString target = root + "/download.tar.gz";
        client.DownloadUpdate(target);
        ASSERT_TRUE(waitFor([&] { return ev.finished > 0; }));
        EXPECT_FALSE(ev.failed) << ev.failure.toStdString();
        EXPECT_EQ(client.DownloadedFile(), target);
        EXPECT_EQ(readFile(target), readFile(release));
        ASSERT_FALSE(ev.positions.isEmpty());
        EXPECT_EQ(ev.positions.last(), 100000);
        // An unknown length is reported as 0 (the window shows a running bar) until the end.
        EXPECT_EQ(ev.lengths.first(), withoutLength ? 0 : 100000) << withoutLength;
        // Removed so that the second pass cannot pass its comparison with the file left by the
        // first.
        QFile::remove(target);
    }
}

TEST_F(UpdateTest, ReleaseThatFailsItsSignatureIsDeleted) {
    startServer();
    struct {
        const char* what;
        const char* signingKey; // empty: ours
        const char* signedVersion;
        bool tamper;
    } rows[] = {
        {"signed by another key", "stranger", "", false},
        {"an older release passed off as new", "", "1.5.0.0", false},
        {"changed after signing", "", "", true},
    };
    for (const auto& row : rows) {
        // The table entry serves as a flag here; its text is not used to build the path. An empty
        // QString makes publish() fall back to our key.
        const QString k = *row.signingKey ? root + "/stranger-private.pem" : QString();
        publish("2.0.0.0", 5000, k, QString::fromLatin1(row.signedVersion));
        if (*row.signingKey) { // the information file stays ours; only the release is signed by the stranger
            // publish() has just signed both files with the stranger's key. Left like that, the
            // check itself would fail and the download would never be reached.
            ASSERT_TRUE(sign(key, "-", "-", info));
        }
        if (row.tamper) {
            // One bit is flipped after signing and the size stays at 5000 bytes, so a comparison
            // of lengths would not notice; the signature has to.
            QByteArray data = readFile(release);
            data[100] = char(data[100] ^ 1);
            writeFile(release, data);
        }
        TqfWebUpdate client;
        configure(client);
        TEvents ev(client);
        client.CheckForUpdate();
        ASSERT_TRUE(waitFor([&] { return ev.answered(); }));
        // The offer must still be made in each row, which proves that the refusal below comes from
        // the downloaded release and not from the information.
        ASSERT_EQ(ev.needed, 1) << row.what << ": " << ev.failure.toStdString();
        const QString target = root + "/download.tar.gz";
        client.DownloadUpdate(target);
        ASSERT_TRUE(waitFor([&] { return ev.finished > 0; })) << row.what;
        EXPECT_TRUE(ev.failed) << row.what;
        // Neither the file nor its path may remain after a failed verification, so that a caller
        // cannot go on to install it.
        EXPECT_FALSE(QFileInfo::exists(target)) << row.what;
        EXPECT_TRUE(client.DownloadedFile().isEmpty()) << row.what;
        EXPECT_FALSE(ev.failure.isEmpty()) << row.what;
    }
}

TEST_F(UpdateTest, InformationThatFailsItsSignatureOrPointsAtALocalPathIsRefused) {
    startServer();
    struct {
        const char* what;
        QByteArray text;
        bool signedByUs;
        bool signedAtAll;
    } rows[] = {
        {"unsigned", infoText("2.0.0.0", "http://127.0.0.1:1/x"), true, false},
        {"signed by another key", infoText("2.0.0.0", "http://127.0.0.1:1/x"), false, true},
        {"local path", infoText("2.0.0.0", "/etc/passwd"), true, true},
        {"file address", infoText("2.0.0.0", "file:///etc/passwd"), true, true},
    };
    for (const auto& row : rows) {
        info = web + "/downloads/lorvin/update.inf";
        // Clears the signature of the row before, so that an unsigned row really has none.
        QFile::remove(info + ".sig");
        writeFile(info, row.text);
        if (row.signedAtAll) {
            ASSERT_TRUE(sign(row.signedByUs ? key : root + "/stranger-private.pem", "-", "-", info));
        }
        TqfWebUpdate client;
        configure(client);
        TEvents ev(client);
        client.CheckForUpdate();
        ASSERT_TRUE(waitFor([&] { return ev.answered(); })) << row.what;
        // Still -1: a refusal gives no verdict, not even "no update". The empty address below
        // means there is nothing left to download from.
        EXPECT_EQ(ev.needed, -1) << row.what;
        EXPECT_GT(ev.errors, 0) << row.what;
        EXPECT_TRUE(client.UpdateUrl().isEmpty()) << row.what;
    }
}

// The web root holds no information file because publish() is not called, so the server itself
// answers with 404.
TEST_F(UpdateTest, MissingInformationGivesTheServersAnswer) {
    startServer();
    TqfWebUpdate client;
    configure(client);
    TEvents ev(client);
    client.CheckForUpdate();
    ASSERT_TRUE(waitFor([&] { return ev.answered(); }));
    EXPECT_EQ(ev.errorCode, 404);
    EXPECT_EQ(ev.errorReason, "Not Found");

    // No server at all: no response code.
    TqfWebUpdate offline;
    configure(offline);
    // Nothing listens on a free port, so the connection fails before an HTTP status exists. The
    // recorder starts at -1, hence the 0 below was really reported.
    offline.UpdateIniPath = QStringLiteral("http://127.0.0.1:%1/update.inf").arg(freePort());
    TEvents ev2(offline);
    offline.CheckForUpdate();
    ASSERT_TRUE(waitFor([&] { return ev2.answered(); }));
    EXPECT_EQ(ev2.errorCode, 0);
}

TEST_F(UpdateTest, WorksThroughTinyproxyWithTheProxySettings) {
    startServer();
    publish("2.0.0.0", 20000);
    TTinyproxy proxy(root, "lorvin", "s3cret");
    ASSERT_TRUE(proxy.running()) << "tinyproxy did not start";

    // The settings as the proxy window stores them: the password sealed.
    TIniStream store;
    TProxySettings saved;
    saved.Enable = true;
    saved.Server = QStringLiteral("127.0.0.1:%1").arg(proxy.port);
    saved.User = "lorvin";
    saved.Password = "s3cret";
    ASSERT_TRUE(WriteProxySettings(store, saved));
    // The prefix marks a sealed value; ReadProxySettings takes a value without it as clear text.
    EXPECT_TRUE(store.ReadString("Proxy", "ProxyPW", {}).startsWith("enc1:"));

    for (const char* password : {"wrong", "s3cret"}) {
        // Read anew in each pass, so the pass with the right password uses what was sealed and
        // unsealed through the store. The wrong one is put in afterwards and does not touch the
        // stored settings.
        TProxySettings p = ReadProxySettings(store);
        if (QString::fromLatin1(password) == "wrong")
            p.Password = password;
        TqfWebUpdate client;
        configure(client);
        client.SetProxy(ToNetworkProxy(p));
        TEvents ev(client);
        // Emptied before each check so that the list shows this pass alone; with the wrong
        // password it must stay empty.
        server->requests.clear();
        client.CheckForUpdate();
        ASSERT_TRUE(waitFor([&] { return ev.answered(); })) << password;
        if (QString::fromLatin1(password) == "wrong") {
            EXPECT_GT(ev.errors, 0);
            EXPECT_TRUE(server->requests.isEmpty()) << "the proxy let an unauthenticated request through";
            continue;
        }
        ASSERT_EQ(ev.needed, 1) << ev.failure.toStdString() << ev.errorReason.toStdString();
        // The download has to use the same proxy and credentials as the check, as SetProxy is
        // called once per client.
        client.DownloadUpdate(root + "/via-proxy.tar.gz");
        ASSERT_TRUE(waitFor([&] { return ev.finished > 0; }));
        EXPECT_FALSE(ev.failed) << ev.failure.toStdString() << ev.errorReason.toStdString();
        EXPECT_EQ(readFile(root + "/via-proxy.tar.gz"), readFile(release));
        // The requests reached the server through the proxy.
        EXPECT_TRUE(readFile(proxy.log).contains("update.inf")) << readFile(proxy.log).toStdString();
    }
}

TEST_F(UpdateTest, LocalCopyGoesInBlocksAndStopsOnAbort) {
    // The information from a local file (the local test setting) may name a local release.
    const QString local = root + "/local";
    QDir().mkpath(local);
    release = local + "/lorvin";
    writeFile(release, QByteArray(10000, 'x'));
    info = local + "/update.inf";
    writeFile(info, infoText("2.0.0.0", release));
    ASSERT_TRUE(sign(key, "2.0.0.0", release, info));

    TqfWebUpdate client;
    // Set by hand, not through configure(), because the information path must be a plain file path
    // here and no server is started.
    client.CurrentVersion = "1.0.0.0";
    client.UpdateIniPath = info;
    client.PublicKeyFile = root + "/release-public.pem";
    TEvents ev(client);
    client.CheckForUpdate();
    ASSERT_TRUE(waitFor([&] { return ev.answered(); }));
    ASSERT_EQ(ev.needed, 1) << ev.failure.toStdString();
    client.DownloadUpdate(root + "/copy");
    ASSERT_TRUE(waitFor([&] { return ev.finished > 0; }));
    EXPECT_FALSE(ev.failed) << ev.failure.toStdString();
    // Positions are running totals at the end of each block: 4048, then 8096, then 10000 after a
    // last block of 1904 bytes. The total length is known from the first report on.
    EXPECT_EQ(ev.positions, (QList<qint64>{4048, 8096, 10000}));
    EXPECT_EQ(ev.lengths, (QList<qint64>{10000, 10000, 10000}));

    // A large copy aborted after its first block: no further blocks, the partial file is gone.
    writeFile(release, QByteArray(4048 * 500, 'y'));
    ASSERT_TRUE(sign(key, "2.0.0.0", release, info));
    // Connected before the aborting handler below. Qt calls direct connections in the order they
    // were made, so the first position is recorded before the abort takes effect.
    TEvents ev2(client);
    // The abort is called from inside the progress signal, so the client must be able to stop
    // while it is still in the middle of reporting a block.
    QObject::connect(&client, &TqfWebUpdate::OnDownloadingData, &client,
                     [&client] { client.AbortDownload(); });
    client.DownloadUpdate(root + "/copy2");
    ASSERT_TRUE(waitFor([&] { return ev2.aborts > 0; }));
    // Gives a block that is still queued the chance to run; without this the count below could be
    // 1 merely because the event loop had not turned again.
    QCoreApplication::processEvents();
    EXPECT_EQ(ev2.positions.size(), 1);
    EXPECT_FALSE(QFileInfo::exists(root + "/copy2"));
    EXPECT_FALSE(client.Running());

    // A source that cannot be opened is reported, not thrown.
    QFile::remove(release);
    // A fresh recorder on the same client: the older ones are still connected, and the errors
    // counted here must belong to this download. Running() must be false again, or the client
    // would stay blocked after a failed start.
    TEvents ev3(client);
    client.DownloadUpdate(root + "/copy3");
    ASSERT_TRUE(waitFor([&] { return ev3.errors > 0; }));
    EXPECT_TRUE(ev3.failure.startsWith("Fehler beim Öffnen von")) << ev3.failure.toStdString();
    EXPECT_FALSE(client.Running());
}

TEST(UpdateSignatureTest, AcceptsOnlyTheMakersSignatureOverTheseBytes) {
    TProgramState state;
    const QString dir = TestEnv::tempDir();
    ASSERT_TRUE(makeKeys(dir, "ours"));
    ASSERT_TRUE(makeKeys(dir, "theirs"));
    const QString message = dir + "/message";
    writeFile(message, "Lorvin update 2.0.0.0\nabc\n");
    // -rawin hands openssl the message itself and not a digest, which Ed25519 needs because it
    // signs the whole message.
    ASSERT_EQ(run("openssl", {"pkeyutl", "-sign", "-rawin", "-inkey", dir + "/ours-private.pem", "-in",
                              message, "-out", dir + "/sig"}),
              0);
    const QByteArray sig = readFile(dir + "/sig");
    const QByteArray ours = readFile(dir + "/ours-public.pem");
    // Each bad row changes one input of the genuine case, so a wrong acceptance points to the part
    // that was ignored. An Ed25519 signature has 64 bytes: 63 is one short, and 256 is the size of
    // a 2048-bit RSA signature. Malformed keys and signatures must give false, not a crash.
    struct {
        const char* what;
        QByteArray key, message, signature;
        bool ok;
    } rows[] = {
        {"genuine", ours, readFile(message), sig, true},
        {"other message", ours, "Lorvin update 2.0.0.1\nabc\n", sig, false},
        {"other key", readFile(dir + "/theirs-public.pem"), readFile(message), sig, false},
        {"short signature", ours, readFile(message), sig.left(63), false},
        {"no signature", ours, readFile(message), {}, false},
        {"garbage key", "-----BEGIN PUBLIC KEY-----\nAAAA\n-----END PUBLIC KEY-----\n", readFile(message),
         sig, false},
        {"RSA-sized garbage signature", ours, readFile(message), QByteArray(256, 'a'), false},
    };
    for (const auto& row : rows)
        EXPECT_EQ(UpdateSignature::Verify(row.key, row.message, row.signature), row.ok) << row.what;

    // The shipped public key is an Ed25519 key (its private half is not in the repository).
    const QByteArray shipped = readFile(QStringLiteral(LORVIN_SOURCE_DIR) + "/data/Data/update-key.pem");
    QString why;
    EXPECT_FALSE(UpdateSignature::Verify(shipped, readFile(message), sig, &why));
    // The reason matters more than the false result, since an unreadable key gives false as well.
    // This text shows that the key was accepted and the comparison itself failed.
    EXPECT_EQ(why, "signature does not match");
}

TEST(UpdateTransferTest, SpeedIsBytesPerWholeSecondPlusOne) {
    // The rows fit (pos + 1) / (ms / 1000 + 1) in whole numbers: 10000 / 3 gives 3333 for 2500 ms,
    // and 2000 / 2 gives 1000 at exactly one second. Adding one to the seconds avoids a division
    // by zero at the start, and adding one to the bytes makes 0 bytes at 0 ms yield 1.
    struct {
        qint64 pos, ms, speed;
    } rows[] = {{9999, 2500, 3333}, {0, 0, 1}, {999, 999, 1000}, {1999, 1000, 1000}};
    for (const auto& r : rows)
        EXPECT_EQ(TransferSpeed(r.pos, r.ms), r.speed) << r.pos << "@" << r.ms;
}

TEST(UpdateSettingsTest, ProxyServerPortAndPassword) {
    TProgramState state;
    state.UseFolders(TestEnv::tempDir(), TestEnv::tempDir());
    // The port falls back to 8080 when it is absent, empty, not a number or above 65535, as 99999
    // is. The host is cut at the colon in each of these cases, so a bad port does not spoil the
    // name.
    struct {
        const char* server;
        const char* host;
        int port;
    } rows[] = {{"proxy.local", "proxy.local", 8080},
                {"proxy.local:3128", "proxy.local", 3128},
                {"proxy.local:abc", "proxy.local", 8080},
                {"proxy.local:", "proxy.local", 8080},
                {"10.0.0.1:99999", "10.0.0.1", 8080}};
    for (const auto& r : rows) {
        TProxySettings p;
        p.Enable = true;
        p.Server = r.server;
        EXPECT_EQ(p.Host(), r.host) << r.server;
        EXPECT_EQ(p.Port(), r.port) << r.server;
        const QNetworkProxy q = ToNetworkProxy(p);
        EXPECT_EQ(q.type(), QNetworkProxy::HttpProxy);
        EXPECT_EQ(q.port(), r.port);
    }
    // Enable is left at its default, which is off. A stored server address must then have no
    // effect, and an explicit NoProxy is returned.
    TProxySettings off;
    off.Server = "proxy.local:3128";
    EXPECT_EQ(ToNetworkProxy(off).type(), QNetworkProxy::NoProxy);
    EXPECT_EQ(ProxyText(off), "[ Es wird kein Proxyserver verwendet. ]");

    // The password is stored sealed and reads back; a clear value of older files is still read.
    TIniStream store;
    TProxySettings p;
    p.Enable = true;
    p.Server = "h:1";
    p.User = "me";
    // Holds a space, an equals sign and a non-ASCII letter, which could get lost in an INI line or
    // a wrong text encoding.
    p.Password = "pa ss=wörd";
    ASSERT_TRUE(WriteProxySettings(store, p));
    EXPECT_FALSE(store.Lines.text().contains("pa ss"));
    EXPECT_EQ(ReadProxySettings(store).Password, p.Password);
    // Replaces the sealed value with one that lacks the prefix, as an older file would contain.
    store.WriteString("Proxy", "ProxyPW", "plain");
    EXPECT_EQ(ReadProxySettings(store).Password, "plain");
}

TEST(UpdateSettingsTest, ReminderIsDueOnlyAfterMoreThanTheInterval) {
    // A fixed day keeps the result independent of the clock. The check below pins the origin of
    // the count: the day before that date is day 0.
    const qint64 today = DayNumber(QDate(2026, 12, 16));
    EXPECT_EQ(DayNumber(QDate(1899, 12, 31)), 1);
    // Due means today - last > days: a gap of 10 is due for 9 but not for 10. A last day of 0
    // gives a gap of many thousands of days and is therefore due, and switching the reminder off
    // wins over any gap.
    struct {
        bool on;
        int days;
        qint64 last;
        bool due;
    } rows[] = {{true, 7, today - 10, true},   {true, 10, today - 10, false}, {true, 9, today - 10, true},
                {false, 7, today - 10, false}, {true, 30, 0, true},           {true, 1, today, false}};
    for (const auto& r : rows)
        EXPECT_EQ(ReminderDue(r.on, r.days, r.last, today), r.due) << r.days << " " << today - r.last;
}

TEST(UpdateSettingsTest, ServerAddressIsASetting) {
    TIniStream store;
    EXPECT_EQ(DefaultUpdateIniPath(&store), "https://updates.quenford.example/downloads/lorvin/update.inf");
    // The setting ends in a slash, and the resulting address must not contain a double one before
    // the fixed path.
    store.WriteString("Options", "UpdateServer", "http://127.0.0.1:8000/");
    EXPECT_EQ(DefaultUpdateIniPath(&store), "http://127.0.0.1:8000/downloads/lorvin/update.inf");
}

TEST(UpdateInstallTest, DownloadNamesNeverLeaveTheFolder) {
    // The last part of the address becomes a file name only if it is harmless; otherwise a fixed
    // name is used. ".." would climb out of the folder, a leading dot would hide the file, a
    // trailing slash leaves no name, and a percent escape is neither decoded nor kept.
    struct {
        const char* url;
        const char* name;
    } rows[] = {{"https://h/d/Lorvin-2.0.tar.gz", "Lorvin-2.0.tar.gz"},
                {"https://h/d/..", "LorvinUpdate"},
                {"https://h/d/.hidden", "LorvinUpdate"},
                {"https://h/", "LorvinUpdate"},
                {"https://h/a%20b", "LorvinUpdate"}};
    for (const auto& r : rows)
        EXPECT_EQ(UpdateInstall::DownloadFileName(r.url), r.name) << r.url;
}

TEST(UpdateInstallTest, ScriptIsValidShell) {
    TProgramState state;
    const QString path = TestEnv::tempDir() + "/install.sh";
    writeFile(path, UpdateInstall::ScriptText().toUtf8());
    QString err;
    // -n makes the shell parse the script without running it, so this needs no sandbox.
    EXPECT_EQ(run("sh", {"-n", path}, &err), 0) << err.toStdString();
    // An optional, stricter check: where the tool is not installed, the test passes on the syntax
    // check alone.
    if (QFile::exists("/usr/bin/shellcheck")) {
        QProcess p;
        p.start("shellcheck", {"-s", "sh", path});
        ASSERT_TRUE(p.waitForFinished(60000));
        EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardOutput().toStdString();
    }
}

TEST(UpdateInstallTest, ScriptReplacesASandboxedProgramFolder) {
    TProgramState state;
    // Names that a careless script would split or expand.
    const QString base = TestEnv::tempDir() + "/it's \"a\" $HOME `x`";
    // With folder set, the download is an archive that takes the place of the whole program
    // folder; without it, the download is the program file itself. archiveContent is null in the
    // last row and may be dereferenced only when folder is true.
    struct {
        const char* what;
        bool folder;
        const char* archiveContent; // file name inside the archive ("" = no archive, a damaged file)
        bool replaced;
    } rows[] = {
        {"whole folder", true, "lorvin", true},
        {"archive without the program", true, "other", false},
        {"damaged archive", true, "", false},
        {"program file", false, nullptr, true},
    };
    for (const auto& row : rows) {
        // Each row starts from an empty base, because the previous one may have replaced the
        // program or left its download behind.
        QDir(base).removeRecursively();
        const QString app = base + "/Lorvin";
        QDir().mkpath(app + "/Data");
        writeFile(app + "/lorvin", "old");
        writeFile(app + "/Data/old.dat", "old");
        QString download = base + "/download";
        if (row.folder) {
            const QString src = base + "/new";
            QDir().mkpath(src + "/Data");
            if (*row.archiveContent) {
                writeFile(src + "/" + row.archiveContent, "new");
                writeFile(src + "/Data/new.dat", "new");
                // -C with "." stores the contents without an enclosing folder, so the program lies
                // at the top level of the archive.
                ASSERT_EQ(run("tar", {"-czf", download, "-C", src, "."}), 0);
            } else {
                writeFile(download, "not an archive");
            }
        } else {
            writeFile(download, "new");
        }
        const QString script = base + "/install.sh";
        // Written again for each row, as the script deletes itself at the end of a run.
        writeFile(script, UpdateInstall::ScriptText().toUtf8());
        // The process the script waits for: one that has already ended.
        QProcess ended;
        ended.start("true");
        ended.waitForFinished();
        // QProcess returns 0 when no program is running, so after the wait the fixed number is
        // used in its place.
        const qint64 pid = ended.processId() ? ended.processId() : 999999;
        const QString target = row.folder ? app : app + "/lorvin";
        QString err;
        const int rc = run("sh",
                           QStringList{script} +
                               UpdateInstall::ScriptArguments(pid, row.folder, download, target, QString()),
                           &err);
        // The exit code must agree with the outcome: zero exactly when the new program is in
        // place. In the failing rows the old one has to be still there, unchanged.
        EXPECT_EQ(rc == 0, row.replaced) << row.what << ": " << err.toStdString();
        EXPECT_EQ(readFile(app + "/lorvin"), row.replaced ? "new" : "old") << row.what;
        if (row.folder) {
            // The folder is exchanged as a whole and not unpacked over the old one: old.dat
            // disappears with a successful update and survives a refused one.
            EXPECT_EQ(QFileInfo::exists(app + "/Data/old.dat"), !row.replaced) << row.what;
        }
        EXPECT_FALSE(QFileInfo::exists(script)) << row.what << ": the script removes itself";
        // Nothing is left beside the program folder.
        const QStringList left = QDir(base).entryList({"Lorvin.*"}, QDir::AllEntries | QDir::Hidden);
        EXPECT_TRUE(left.isEmpty()) << row.what << ": " << left.join(' ').toStdString();
    }
}

TEST(UpdateInstallTest, ScriptWaitsForTheProgramToEnd) {
    TProgramState state;
    const QString base = TestEnv::tempDir();
    QDir().mkpath(base + "/Lorvin");
    writeFile(base + "/Lorvin/lorvin", "old");
    writeFile(base + "/download", "new");
    writeFile(base + "/install.sh", UpdateInstall::ScriptText().toUtf8());
    QProcess program;
    program.start("sleep", {"1"});
    // The process id is valid only after the start, and it is passed to the script below.
    ASSERT_TRUE(program.waitForStarted());
    QProcess script;
    script.start("sh", QStringList{base + "/install.sh"} +
                           UpdateInstall::ScriptArguments(program.processId(), false, base + "/download",
                                                          base + "/Lorvin/lorvin", QString()));
    ASSERT_TRUE(script.waitForStarted());
    // While the program runs, nothing is replaced.
    QThread::msleep(300);
    EXPECT_EQ(readFile(base + "/Lorvin/lorvin"), "old");
    // Collects the ended child first. On Unix an uncollected child keeps its process id in use,
    // and the script could go on waiting for it.
    program.waitForFinished();
    ASSERT_TRUE(script.waitForFinished(30000));
    EXPECT_EQ(script.exitCode(), 0);
    EXPECT_EQ(readFile(base + "/Lorvin/lorvin"), "new");
}
