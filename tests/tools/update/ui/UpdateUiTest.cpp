// The update window, the reminder and the proxy window in the running main window, against a
// loopback HTTP server, with a sandboxed copy of the program folder.
#include "../UpdateTestKit.h"
#include "MainWindowUi.h"

#include "qfUnits/qfCodec.h"
#include "qfUnits/qfSomeFunctions.h"
#include "qfUnits/ui/qfProgressBar.h"
#include "tools/update/UpdateService.h"
#include "tools/update/qfWebUpdate.h"
#include "tools/update/uUpdateSupport.h"
#include "tools/update/ui/uAutoUpdateDlg.h"
#include "tools/update/ui/uProxyDlg.h"
#include "tools/update/ui/uUpdateDlg.h"

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

using namespace UpdateTestKit;

namespace {

// Callers must expect null here: TearDown tests for it, and tests assert on the pointer that
// open() hands back from this lookup.
TUpdateDlg* updateDialog() {
    return MainWindowUi::topLevel<TUpdateDlg>();
}

// Each test gets its own web folder, key pairs and HTTP server. A test usually calls publish() to
// put a signed release on the server, open() to show the update window and click() to drive it,
// then waits with waitFor() until the window changes its page, since the requests run through the
// event loop.
class UpdateUi : public MainFormUi {
protected:
    void SetUp() override {
        // Must come first: the lines below already use root, AppDir and SettingsStore, which this
        // class does not set up itself.
        MainFormUi::SetUp();
        web = root + "/web";
        QDir().mkpath(web + "/downloads/lorvin");
        ASSERT_TRUE(makeKeys(root));
        // A second pair that is never copied into the program folder, so a file signed with it
        // carries a well-formed signature from a key the program does not know.
        ASSERT_TRUE(makeKeys(root, "stranger"));
        // The sandboxed program folder trusts the test's release key.
        QFile::remove(AppDir + "/Data/update-key.pem");
        // QFile::copy() refuses to overwrite an existing file, so the old key has to be removed
        // first or this assertion fails.
        ASSERT_TRUE(QFile::copy(root + "/release-public.pem", AppDir + "/Data/update-key.pem"));
        server = std::make_unique<THttpServer>(web);
        SettingsStore->WriteString("Options", "UpdateServer", server->url(""));
    }
    void TearDown() override {
        // The window goes before the base class tears down. The server is a member and outlives
        // this function, so a request still running here does not lose its peer.
        if (TUpdateDlg* d = updateDialog())
            d->close();
        MainFormUi::TearDown();
    }
    // Publishes a release archive holding a program folder with `marker` as its program file.
    void publish(const QString& version, const QByteArray& marker, const QString& signingKey = {}) {
        // Everything is written in a fixed order: archive, then information file with the
        // archive's address, then signatures. The signatures cover finished files, so a file
        // changed after sign() no longer matches its signature.
        const QString src = root + "/newbuild";
        // A test may publish more than once; clearing the folder keeps files of an earlier round
        // out of the new archive.
        QDir(src).removeRecursively();
        QDir().mkpath(src + "/Data");
        writeFile(src + "/lorvin", marker);
        writeFile(src + "/Data/fresh.dat", "fresh");
        // Kept in a member so that a test can compare the size shown in the window with the
        // archive on the server.
        release = web + "/downloads/lorvin/Lorvin-" + version + ".tar.gz";
        // With -C and "." the entries lie at the top of the archive (./lorvin, ./Data/fresh.dat)
        // and not below a "newbuild" folder, which is how they can end up directly in the program
        // folder.
        ASSERT_EQ(run("tar", {"-czf", release, "-C", src, "."}), 0);
        const QString info = web + "/downloads/lorvin/update.inf";
        // The address contains the server's port, so publish() needs the server that SetUp
        // creates.
        writeFile(info, infoText(version, server->url("downloads/lorvin/Lorvin-" + version + ".tar.gz")));
        ASSERT_TRUE(sign(key(signingKey), version, release, info));
        // With a foreign key, the call above signed both files with it. Signing the information
        // file again with the release key leaves just the archive with the foreign signature, so
        // the search succeeds and the refusal comes at the download.
        if (!signingKey.isEmpty()) {
            ASSERT_TRUE(sign(key({}), version, "-", info));
        }
    }
    // An empty name means the release key, matching the default name in makeKeys();
    // key("stranger") gives <root>/stranger-private.pem.
    QString key(const QString& name) const {
        return root + "/" + (name.isEmpty() ? QStringLiteral("release") : name) + "-private.pem";
    }
    // Goes the user's way through the menu action instead of creating the window directly. The
    // checks are EXPECT because ASSERT needs a function returning void; callers therefore assert
    // on the returned pointer.
    TUpdateDlg* open() {
        QAction* a = MainForm->Commands().action("opts_SearchUpdate");
        EXPECT_TRUE(a && a->isEnabled());
        if (a)
            a->trigger();
        settle();
        return updateDialog();
    }
    // A failed ASSERT leaves just this function and the test runs on, so a page that was not
    // reached shows up in the caller's next wait. A disabled button counts as a failure because
    // QPushButton::click() would silently do nothing.
    static void click(TUpdateDlg* d, const char* button) {
        auto* b = d->findChild<QPushButton*>(QString::fromLatin1(button));
        ASSERT_TRUE(b);
        ASSERT_TRUE(b->isEnabled()) << button;
        b->click();
    }
    // A missing button counts as disabled. Where a button has to exist, click() is the stricter
    // check.
    static bool enabled(TUpdateDlg* d, const char* button) {
        auto* b = d->findChild<QPushButton*>(QString::fromLatin1(button));
        return b && b->isEnabled();
    }

    QString web, release;
    // Created in SetUp and not with the fixture, because the folder to serve hangs below root.
    std::unique_ptr<THttpServer> server;
};

} // namespace

TEST_F(UpdateUi, NewerReleaseIsDownloadedVerifiedAndInstalledIntoTheProgramFolder) {
    // The version has to be higher than that of the running program, otherwise the window would
    // not offer it as new.
    publish("9.0.0.0", "new build");
    TUpdateDlg* d = open();
    ASSERT_TRUE(d);
    EXPECT_TRUE(d->isVisible());
    EXPECT_EQ(d->windowTitle(), "Update suchen ...");
    EXPECT_EQ(d->PageIndex(), TUpdateDlg::p_ready);
    // Nothing can be downloaded until a search has found a release.
    EXPECT_FALSE(enabled(d, "btn_DownloadNewVersion"));
    EXPECT_EQ(d->ProxyInfo(), "[ Es wird kein Proxyserver verwendet. ]");

    click(d, "btn_GetInfos");
    // Waits for leaving the page, not for reaching the expected one: an error then ends the wait
    // at once, and the next line prints its text instead of running into the 30-second limit.
    ASSERT_TRUE(waitFor([&] { return d->PageIndex() != TUpdateDlg::p_ready; }));
    ASSERT_EQ(d->PageIndex(), TUpdateDlg::p_newavail) << d->ErrorText().toStdString();
    EXPECT_EQ(d->findChild<QLabel*>("lbl_newversion")->text(), "9.0.0.0");
    // The search records its day as a day number, not as a date text.
    EXPECT_EQ(SettingsStore->ReadInt64("Options", "LastUpdateRequest", 0), DayNumber(QDate::currentDate()));

    click(d, "btn_DownloadNewVersion");
    // Checked without processing events in between, so the buttons must already be locked when the
    // click returns. A second search or a proxy change cannot then cut into the download.
    EXPECT_FALSE(enabled(d, "btn_GetInfos"));
    EXPECT_FALSE(enabled(d, "btn_Proxy"));
    ASSERT_TRUE(waitFor([&] { return d->PageIndex() != TUpdateDlg::p_newavail; }));
    ASSERT_EQ(d->PageIndex(), TUpdateDlg::p_downloaded) << d->ErrorText().toStdString();
    const QString downloaded = d->WebUpdate()->DownloadedFile();
    // The download has to stay inside the test's home folder, away from the real user's files.
    EXPECT_TRUE(downloaded.startsWith(TestEnv::home())) << downloaded.toStdString();
    auto* bar = d->findChild<TqfProgressBar*>("QuenfordBar");
    EXPECT_EQ(bar->Position(), bar->Max());
    EXPECT_TRUE(bar->Percentage());
    // The label carries one blank after the path, so the comparison needs it too.
    EXPECT_EQ(d->findChild<QLabel*>("lblPath")->text(), downloaded + " ");
    // The size comes from the published archive, not from the downloaded copy, so a download cut
    // short would show here. At the end the received and the total amount are the same text.
    const QString size = FormatByteSize(std::uint64_t(QFileInfo(release).size()));
    EXPECT_EQ(d->findChild<QLabel*>("statLabel")->text(), size + " / " + size);

    // The install step: the program closes, then the script puts the archive in place of the
    // program folder. Here the script runs at once and waits for a process that has already ended.
    int closes = 0;
    // Counts the calls and agrees to close in one expression: the counter is at least 1 after the
    // increment, so the answer is true.
    d->CloseProgram = [&closes] { return ++closes > 0; };
    QProcess ended;
    ended.start("true");
    ended.waitForFinished();
    // QProcess gives 0 as the id when nothing is running, which is the case after
    // waitForFinished(). 0 is not a usable process to wait for, so a fixed high number is passed
    // then.
    d->WaitForProcess = ended.processId() ? ended.processId() : 999999;
    QString program, scriptError;
    QStringList arguments;
    // Keeps the command for the checks below and runs it to its end with run(), so the folder is
    // already replaced when lblPathClick() returns. The script's error text is kept for the
    // failure message.
    d->StartDetached = [&](const QString& p, const QStringList& a) {
        program = p;
        arguments = a;
        return run(p, a, &scriptError) == 0;
    };
    const QString appDir = AppDir;
    d->lblPathClick();
    EXPECT_EQ(closes, 1);
    EXPECT_EQ(program, "/bin/sh");
    // Asserted, since the slice below would be meaningless with another number of arguments.
    ASSERT_EQ(arguments.size(), 6);
    // The slice takes the arguments at positions 2 to 4: the kind of installation, the archive and
    // the folder to replace.
    EXPECT_EQ(arguments.mid(2, 3), (QStringList{"folder", downloaded, appDir}));
    EXPECT_TRUE(boxes.isEmpty()) << boxes.value(0).text.toStdString() << scriptError.toStdString();
    EXPECT_EQ(readFile(appDir + "/lorvin"), "new build");
    EXPECT_TRUE(QFileInfo::exists(appDir + "/Data/fresh.dat"));
    // A successful installation uses up the archive.
    EXPECT_FALSE(QFileInfo::exists(downloaded));
}

// The information file has a good signature and the archive a foreign one, so the new version is
// offered first and the error page follows after the download.
TEST_F(UpdateUi, BadSignatureDeletesTheFileAndSaysSo) {
    publish("9.0.0.0", "forged", "stranger");
    TUpdateDlg* d = open();
    ASSERT_TRUE(d);
    click(d, "btn_GetInfos");
    ASSERT_TRUE(waitFor([&] { return d->PageIndex() == TUpdateDlg::p_newavail; }));
    click(d, "btn_DownloadNewVersion");
    ASSERT_TRUE(waitFor([&] { return d->PageIndex() == TUpdateDlg::p_error; }));
    EXPECT_EQ(d->ErrorText(),
              "Die heruntergeladene Datei ist nicht vom Hersteller signiert und wurde gelöscht.");
    // The path is built by hand from the download folder and the last part of the release's
    // address, because the test needs to name the file that must be gone.
    const QString target = UpdateInstall::DownloadFolder() + "/Lorvin-9.0.0.0.tar.gz";
    EXPECT_FALSE(QFileInfo::exists(target));
    // After the refusal the window is usable again, for a new search or other proxy settings.
    EXPECT_TRUE(enabled(d, "btn_GetInfos"));
    EXPECT_TRUE(enabled(d, "btn_Proxy"));
}

// Nothing is published at first, so the search meets the server's 404. The same window is then
// used for a second search that succeeds, which shows that an error does not block it.
TEST_F(UpdateUi, ServerErrorsAndUnknownLengths) {
    TUpdateDlg* d = open();
    ASSERT_TRUE(d);
    click(d, "btn_GetInfos");
    ASSERT_TRUE(waitFor([&] { return d->PageIndex() == TUpdateDlg::p_error; }));
    EXPECT_EQ(d->ErrorText(), "Error 404: Not Found");
    EXPECT_TRUE(enabled(d, "btn_GetInfos"));

    // A server that does not say how long the file is: a running bar instead of a percentage.
    publish("9.0.0.0", QByteArray(300000, 'z'));
    // Applies to the information file and the signatures as well. Each found file now comes in
    // four pieces after 50, 100, 150 and 200 ms, and its end is known only by the closed
    // connection.
    server->withoutLength = true;
    QList<bool> running;
    // Connected before the search starts, so the first entry belongs to the first data that
    // arrives. The state is noted during the transfer because it is over again at the end.
    QObject::connect(d->WebUpdate(), &TqfWebUpdate::OnDownloadingData, d,
                     [&running, d] { running << d->Indeterminate(); });
    click(d, "btn_GetInfos");
    ASSERT_TRUE(waitFor([&] { return d->PageIndex() == TUpdateDlg::p_newavail; }))
        << d->ErrorText().toStdString();
    click(d, "btn_DownloadNewVersion");
    ASSERT_TRUE(waitFor([&] { return d->PageIndex() != TUpdateDlg::p_newavail; }));
    EXPECT_EQ(d->PageIndex(), TUpdateDlg::p_downloaded) << d->ErrorText().toStdString();
    ASSERT_FALSE(running.isEmpty());
    EXPECT_TRUE(running.first());
    // The running bar has to stop even though no total length was ever announced.
    EXPECT_FALSE(d->Indeterminate());
}

TEST_F(UpdateUi, ProgramFolderThatCannotBeReplacedKeepsTheDownload) {
    publish("9.0.0.0", "new build");
    TUpdateDlg* d = open();
    ASSERT_TRUE(d);
    click(d, "btn_GetInfos");
    ASSERT_TRUE(waitFor([&] { return d->PageIndex() == TUpdateDlg::p_newavail; }));
    click(d, "btn_DownloadNewVersion");
    ASSERT_TRUE(waitFor([&] { return d->PageIndex() == TUpdateDlg::p_downloaded; }));
    // Answers the question for a writable folder with no, whatever the folder, so the test needs
    // no change of real access rights.
    ProvidePathProbe(TPathQuestion::FolderWritable,
                     [](const QString&) { return std::optional<bool>(false); });
    int starts = 0;
    d->CloseProgram = [] { return true; };
    // Counts starts without running anything; starts staying at 0 proves that the refusal comes
    // before the script.
    d->StartDetached = [&starts](const QString&, const QStringList&) { return ++starts > 0; };
    d->lblPathClick();
    EXPECT_EQ(starts, 0);
    ASSERT_EQ(boxes.size(), 1);
    // The message names the file, so the user can still install the kept download by hand.
    EXPECT_TRUE(boxes[0].text.contains(d->WebUpdate()->DownloadedFile())) << boxes[0].text.toStdString();
    EXPECT_TRUE(QFileInfo::exists(d->WebUpdate()->DownloadedFile()));
    EXPECT_NE(readFile(AppDir + "/lorvin"), "new build");

    // A file changed on disk after the download is refused and deleted before anything runs.
    WithdrawService<IPathProbes>();
    // The probe is withdrawn by now, so the folder counts as writable again and the changed
    // content is the reason for the second refusal.
    writeFile(d->WebUpdate()->DownloadedFile(), "changed");
    // Drops the first message, so that the count of 1 below stands for the second click alone.
    boxes.clear();
    d->lblPathClick();
    EXPECT_EQ(starts, 0);
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes[0].text.startsWith("Fehler beim öffnen der heruntergeladenen Datei."))
        << boxes[0].text.toStdString();
    EXPECT_FALSE(QFileInfo::exists(d->WebUpdate()->DownloadedFile()));
}

TEST_F(UpdateUi, LocalReleaseThatCannotBeOpenedShowsTheErrorPage) {
    const QString local = root + "/local";
    QDir().mkpath(local);
    // The information file carries a plain path instead of a web address, and no file exists
    // there. The search can succeed, since it needs the information file alone; the download step
    // is where it fails.
    writeFile(local + "/update.inf", infoText("9.0.0.0", local + "/missing-lorvin"));
    // "-" leaves out the release, which could not be signed because it does not exist.
    ASSERT_TRUE(sign(key({}), "9.0.0.0", "-", local + "/update.inf"));
    SettingsStore->WriteBool("Options", "ForceLocalUpdate", true);
    // With these two settings the window reads the named file instead of asking the server.
    SettingsStore->WriteString("Options", "ForceLocalUpdateFile", local + "/update.inf");
    TUpdateDlg* d = open();
    ASSERT_TRUE(d);
    click(d, "btn_GetInfos");
    ASSERT_TRUE(waitFor([&] { return d->PageIndex() == TUpdateDlg::p_newavail; }))
        << d->ErrorText().toStdString();
    click(d, "btn_DownloadNewVersion");
    ASSERT_TRUE(waitFor([&] { return d->PageIndex() == TUpdateDlg::p_error; }));
    EXPECT_EQ(d->ErrorText(), "Fehler beim Öffnen von" + local + "/missing-lorvin");
    EXPECT_TRUE(enabled(d, "btn_GetInfos"));
    EXPECT_TRUE(enabled(d, "btn_Proxy"));
}

TEST_F(UpdateUi, ReminderFollowsTheDaysWithAnInjectedClock) {
    const QDate today(2026, 12, 16);
    // SetUpdateClock() hands back the clock it replaces. It has to be put back, or later code in
    // this process would go on living on the fixed day.
    const TUpdateClock old = SetUpdateClock([today] { return today; });
    struct {
        bool autoUpdate;
        int days;
        bool shown;
    } rows[] = {{true, 7, true}, {true, 10, false}, {false, 7, false}};
    // The last request lies 10 days back in each row. With an interval of 7 the reminder is due;
    // with 10 it is not yet, as more days than the interval must have passed; switched off, it
    // stays away even when due.
    for (const auto& row : rows) {
        SettingsStore->WriteBool("Options", "AutoUpdate", row.autoUpdate);
        SettingsStore->WriteInteger("Options", "AutoUpdateDays", row.days);
        // Set anew for each row, because a reminder that is shown moves this day to today.
        SettingsStore->WriteInt64("Options", "LastAutoUpdateRequest", DayNumber(today) - 10);
        int searches = 0;
        TAutoUpdateDlg* r = TAutoUpdateDlg::CheckAutoUpdate(MainForm, [&searches] { ++searches; });
        EXPECT_EQ(r != nullptr, row.shown) << row.days;
        // Showing the reminder already counts as a request, before the user answers; without one
        // the stored day stays untouched.
        EXPECT_EQ(SettingsStore->ReadInt64("Options", "LastAutoUpdateRequest", 0),
                  row.shown ? DayNumber(today) : DayNumber(today) - 10);
        if (!r)
            continue;
        EXPECT_TRUE(r->isVisible());
        EXPECT_EQ(r->windowTitle(), "Automatisches Update ...");
        r->findChild<QPushButton*>("Btn_Accept")->click();
        settle();
        EXPECT_EQ(searches, 1);
    }
    SetUpdateClock(old);

    // Through the main window's service: the search shows the update window and asks the server.
    auto* service = MainForm->Services().Get<IUpdateService>();
    ASSERT_TRUE(service);
    // Needs no click on the search button: the service opens the window and starts the request
    // itself. Nothing is published, so the 404 proves that the server was really asked.
    service->SearchNow();
    TUpdateDlg* d = updateDialog();
    ASSERT_TRUE(d && d->isVisible());
    ASSERT_TRUE(waitFor([&] { return d->PageIndex() == TUpdateDlg::p_error; }));
    EXPECT_EQ(d->ErrorText(), "Error 404: Not Found");
}

TEST_F(UpdateUi, ProxyWindowStoresTheSettingsWithTheSealedPassword) {
    TUpdateDlg* d = open();
    ASSERT_TRUE(d);
    click(d, "btn_Proxy");
    settle();
    // The window is looked up because the button's click gives no pointer back. Hidden ones are
    // passed over, so a closed window is not taken for the open one.
    TProxyDlg* p = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* candidate = qobject_cast<TProxyDlg*>(w); candidate && candidate->isVisible())
            p = candidate;
    ASSERT_TRUE(p);
    EXPECT_EQ(p->findChild<QLineEdit*>("proxy_port")->text(), "8080");
    EXPECT_EQ(p->findChild<QLineEdit*>("proxy_password")->echoMode(), QLineEdit::Password);
    p->findChild<QCheckBox*>("proxy_enabled")->setChecked(true);
    p->findChild<QLineEdit*>("proxy_ip")->setText("127.0.0.1");
    p->findChild<QLineEdit*>("proxy_port")->setText("3128");
    p->findChild<QLineEdit*>("proxy_username")->setText("me");
    p->findChild<QLineEdit*>("proxy_password")->setText("geheim");
    // Stores the values while the window stays open; address and port are joined into one
    // "host:port" value.
    p->proxy_updateClick();
    EXPECT_EQ(SettingsStore->ReadString("Proxy", "ProxyServer", {}), "127.0.0.1:3128");
    EXPECT_EQ(SettingsStore->ReadInteger("Proxy", "ProxyEnable", 0), 1);
    const QString sealed = SettingsStore->ReadString("Proxy", "ProxyPW", {});
    EXPECT_TRUE(sealed.startsWith("enc1:")) << sealed.toStdString();
    // Both files are searched for the plain password, since the settings are written to the
    // settings file and to the mirror.
    EXPECT_FALSE(readFile(SettingsFile).contains("geheim"));
    EXPECT_FALSE(readFile(ProxyMirrorFile()).contains("geheim"));
    EXPECT_TRUE(readFile(ProxyMirrorFile()).contains("ProxyServer=127.0.0.1:3128"));
    p->accept();
    settle();
    // Once the window is accepted, the update window takes over the new proxy. The password
    // arrives there in plain form again, so the sealed value was opened on the way.
    EXPECT_EQ(d->ProxyInfo(), "127.0.0.1:3128");
    EXPECT_EQ(d->WebUpdate()->Proxy().port(), 3128);
    EXPECT_EQ(d->WebUpdate()->Proxy().password(), "geheim");

    // Opened again, the window shows the mirrored values.
    TProxyDlg* again = TProxyDlg::ShowProxyDialog(d, {});
    EXPECT_EQ(again->findChild<QLineEdit*>("proxy_ip")->text(), "127.0.0.1");
    EXPECT_EQ(again->findChild<QLineEdit*>("proxy_password")->text(), "geheim");
    EXPECT_FALSE(again->findChild<QCheckBox*>("proxy_secure")->isChecked());
    again->close();
}

// OK keeps the edits as ">> Proxy übernehmen" does; a port that is no port number is refused with a
// message and nothing is stored.
TEST_F(UpdateUi, ProxyWindowOkStoresAndChecksThePort) {
    struct Case {
        const char* typed; // typed into the port field, key by key
        const char* set;   // or put there (pasted)
        bool stored;
        const char* server;
    } cases[] = {
        {"3128", nullptr, true, "127.0.0.1:3128"},
        {"abc", nullptr, false, nullptr}, // letters are not taken: an empty port
        {nullptr, "80a", false, nullptr},
        {nullptr, "70000", false, nullptr},
        {nullptr, "0", false, nullptr},
        {"65535", nullptr, true, "127.0.0.1:65535"},
    };
    // The refused cases cover an empty port, a number with a letter, 0 and 70000, which is above
    // the highest port 65535; that limit itself is accepted.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed ? c.typed : c.set);
        // Both stores are emptied, so a value found after the click can come from this round alone
        // and a refused port leaves an empty text.
        SettingsStore->EraseSection("Proxy");
        QFile::remove(ProxyMirrorFile());
        boxes.clear();
        // A QPointer, because the window may be deleted once it closes; it then turns null instead
        // of dangling.
        QPointer<TProxyDlg> p = TProxyDlg::ShowProxyDialog(nullptr, {});
        p->findChild<QCheckBox*>("proxy_enabled")->setChecked(true);
        p->findChild<QLineEdit*>("proxy_ip")->setText("127.0.0.1");
        QLineEdit* port = p->findChild<QLineEdit*>("proxy_port");
        port->clear();
        if (c.typed) {
            port->setFocus();
            // Real key events pass through the field's input check, which drops letters. setText()
            // in the other branch goes round it, so "80a" does reach the check behind the OK
            // button.
            for (const char* ch = c.typed; *ch; ++ch) {
                QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(QChar(*ch)));
                QApplication::sendEvent(port, &press);
            }
        } else {
            port->setText(c.set);
        }
        p->findChild<QPushButton*>("btn_Close")->click();
        settle();
        // A window that is already deleted counts as closed, hence the test for null first.
        EXPECT_EQ(p && p->isVisible(), !c.stored) << "the window stays open for a correction";
        EXPECT_EQ(boxes.size(), c.stored ? 0 : 1);
        EXPECT_EQ(SettingsStore->ReadString("Proxy", "ProxyServer", {}),
                  c.stored ? QString(c.server) : QString());
        if (p)
            p->close();
        settle();
    }
}

// While the server keeps the window waiting, a running bar and "Stopp" show; Stopp ends the request.
TEST_F(UpdateUi, AWaitingRequestShowsProgressAndCanBeStopped) {
    QTcpServer silent; // accepts and never answers
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost, 0));
    TUpdateDlg* d = open();
    ASSERT_TRUE(d);
    auto* stop = d->findChild<QPushButton*>("btn_Stop");
    ASSERT_TRUE(stop);
    EXPECT_FALSE(stop->isVisible());
    // Redirects this window's request to the silent server; it must be set before the click that
    // starts the request.
    d->WebUpdate()->UpdateIniPath = QString("http://127.0.0.1:%1/update.inf").arg(silent.serverPort());
    click(d, "btn_GetInfos");
    // The connection is never taken from the queue, so it stays pending and open: the request has
    // arrived and gets no answer.
    ASSERT_TRUE(waitFor([&] { return silent.hasPendingConnections(); }));
    settle();
    EXPECT_TRUE(d->Indeterminate());
    EXPECT_TRUE(stop->isVisible());
    EXPECT_FALSE(enabled(d, "btn_GetInfos"));
    stop->click();
    settle();
    EXPECT_FALSE(stop->isVisible());
    EXPECT_FALSE(d->Indeterminate());
    // Stopping ends on the error page and leaves the window open, ready for another search.
    EXPECT_EQ(d->PageIndex(), TUpdateDlg::p_error);
    EXPECT_TRUE(enabled(d, "btn_GetInfos"));
    EXPECT_TRUE(d->isVisible());
}

// A missing signature is named as such, whichever file it belongs to.
TEST_F(UpdateUi, AMissingSignatureIsNamed) {
    struct Case {
        const char* what;
        const char* removed; // below downloads/lorvin
        bool atDownload;
    } cases[] = {
        {"information file's signature", "update.inf.sig", false},
        {"release's signature", "Lorvin-9.0.0.0.tar.gz.sig", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Publishing again in each round brings back the signature that the previous round
        // removed.
        publish("9.0.0.0", "new build");
        ASSERT_TRUE(QFile::remove(web + "/downloads/lorvin/" + c.removed));
        TUpdateDlg* d = open();
        ASSERT_TRUE(d);
        click(d, "btn_GetInfos");
        // A missing signature of the information file already stops the search. The release's
        // signature is needed only at the download, so that case has to go one step further.
        if (c.atDownload) {
            ASSERT_TRUE(waitFor([&] { return d->PageIndex() == TUpdateDlg::p_newavail; }))
                << d->ErrorText().toStdString();
            click(d, "btn_DownloadNewVersion");
        }
        ASSERT_TRUE(waitFor([&] { return d->PageIndex() == TUpdateDlg::p_error; }));
        // The message quotes the full address of the missing signature, so the two cases cannot be
        // mistaken for each other.
        EXPECT_TRUE(d->ErrorText().contains(QString("Die Signatur \"") +
                                            server->url(QString("downloads/lorvin/") + c.removed)))
            << d->ErrorText().toStdString();
        EXPECT_TRUE(d->ErrorText().contains("404")) << d->ErrorText().toStdString();
        d->close();
        settle();
    }
}

// No reminder on the first start with the shipped server: the first interval counts from that day,
// unless the user named an update server.
TEST_F(UpdateUi, NoReminderBeforeAServerIsSetOrTheFirstIntervalPassed) {
    QDate today(2026, 12, 16);
    // Captured by reference, so changing `today` below moves the clock without setting it again.
    const TUpdateClock old = SetUpdateClock([&today] { return today; });
    SettingsStore->WriteInteger("Options", "AutoUpdateDays", 30);
    struct Step {
        const char* what;
        bool serverSet;
        bool firstStart; // no request day stored yet
        int daysLater;
        bool shown;
    } steps[] = {
        {"first start, shipped server", false, true, 0, false},
        {"a day later", false, false, 1, false},
        {"after the first interval", false, false, 31, true},
        {"first start, own server", true, true, 0, true},
    };
    // The order matters: the first step stores 16 December, and the next two count from it. With
    // an interval of 30 days, 1 day later is too early and 31 days later is due. The last step
    // deletes the day again, but with a server of its own the reminder comes at once.
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        // SetUp has stored the test server, so the steps with the shipped server have to delete
        // the key, not just leave it alone.
        if (s.serverSet)
            SettingsStore->WriteString("Options", "UpdateServer", server->url(""));
        else
            SettingsStore->DeleteKey("Options", "UpdateServer");
        if (s.firstStart)
            SettingsStore->DeleteKey("Options", "LastAutoUpdateRequest");
        const QDate start = today;
        today = start.addDays(s.daysLater);
        TAutoUpdateDlg* r = TAutoUpdateDlg::CheckAutoUpdate(MainForm, [] {});
        EXPECT_EQ(r != nullptr, s.shown);
        // The day is stored even when no reminder appears; without it the first interval would
        // never start to run.
        EXPECT_TRUE(SettingsStore->KeyExists("Options", "LastAutoUpdateRequest"));
        if (r)
            r->close();
        settle();
        // Back to the first day, so daysLater counts from there in each step and does not add up.
        today = start;
    }
    SetUpdateClock(old);
}

// The update reminder and the proxy window write into settings.ini and the proxy mirror by reading
// them, changing their keys and writing them back: a file that cannot be read whole stays as it is.
TEST_F(UpdateUi, SharedFilesThatCannotBeReadWholeAreNotWrittenOver) {
    const QDate today(2026, 12, 16);
    const TUpdateClock old = SetUpdateClock([today] { return today; });
    struct Case {
        const char* name;
        QString file;
        bool unreadable;
        qint64 sparseSize;
        std::function<void()> write;
    };
    // Makes the reminder due, 10 days against an interval of 7, so that CheckAutoUpdate() has a
    // new day to store.
    const auto reminder = [&] {
        SettingsStore->WriteBool("Options", "AutoUpdate", true);
        SettingsStore->WriteInteger("Options", "AutoUpdateDays", 7);
        SettingsStore->WriteInt64("Options", "LastAutoUpdateRequest", DayNumber(today) - 10);
        if (TAutoUpdateDlg* r = TAutoUpdateDlg::CheckAutoUpdate(MainForm, [] {}))
            r->close();
    };
    const auto proxy = [&] {
        TProxyDlg* p = TProxyDlg::ShowProxyDialog(MainForm, {});
        p->findChild<QLineEdit*>("proxy_ip")->setText("127.0.0.1");
        p->proxy_updateClick();
        p->close();
    };
    // 65 << 20 is 68157440 bytes, 1 MiB above the limit of 64 MiB (67108864).
    const Case cases[] = {
        {"reminder, unreadable settings", SettingsFile, true, 0, reminder},
        {"reminder, settings over 64 MiB", SettingsFile, false, 65 << 20, reminder},
        {"proxy mirror, unreadable", ProxyMirrorFile(), true, 0, proxy},
        {"proxy mirror over 64 MiB", ProxyMirrorFile(), false, 65 << 20, proxy},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        {
            // The inner block closes the file, so its content is on disk before the program's code
            // touches it.
            QFile f(c.file);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write("[Mine]\r\nkeep=1\r\n");
            if (c.sparseSize) {
                // Enlarges the file without writing data; the bytes behind the first 16 read as
                // zeros.
                ASSERT_TRUE(f.resize(c.sparseSize));
            }
        }
        const QString file = c.file;
        // Reports a read failure for this one file and no other. The lambda refers to locals of
        // this round, so it has to be replaced before the round ends.
        const auto previous =
            qfCodec::SetReadFailureProbe([&](const QString& p) { return c.unreadable && p == file; });
        c.write();
        qfCodec::SetReadFailureProbe(previous);
        QFile f(c.file);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_TRUE(f.read(32).startsWith("[Mine]\r\nkeep=1\r\n"));
        // The text above is 16 bytes long, two lines of 8. An equal size together with the
        // unchanged start shows that nothing was appended and the file was not cut.
        EXPECT_EQ(f.size(), c.sparseSize ? c.sparseSize : 16);
    }
    SetUpdateClock(old);
}
