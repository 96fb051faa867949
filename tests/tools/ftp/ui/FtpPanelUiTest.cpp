#include "FtpTestServer.h"
#include "MainWindowUi.h"
#include "VsftpdTestServer.h"
#include "WaitFor.h"
#include "mainwindow/ProjectFiles.h"
#include "mainwindow/Themes.h"
#include "platform/commands/ui/CommandHost.h"
#include "platform/syn/ui/lvMemo.h"
#include "qfUnits/qfSomeFunctions.h"
#include "qfUnits/ui/qfEdit.h"
#include "qfUnits/ui/qfProgressBar.h"
#include "tools/ftp/ui/FtpDialog.h"
#include "tools/ftp/ui/FtpPanel.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSplitter>
#include <QTcpServer>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QtTest/QTest>
#include <cmath>
#include <sys/stat.h>

namespace {

class FtpPanelUi : public MainFormUi {
protected:
    void SetUp() override {
        MainFormUi::SetUp();
        site = root + "/site";
        QDir().mkpath(site + "/docs/deeper");
        file("site/index.html", "<html>home</html>\r\n");
        file("site/docs/readme.txt", "read me\r\n");
        panel = MainForm->findChild<TFtpPanel*>();
        ASSERT_TRUE(panel);
        list = panel->ListView();
    }
    LorvinCommands::TCommandHost& host() { return MainForm->Host(); }
    QAction* action(LorvinCommands::TCommandName name) { return host().Action(name); }
    bool idle() { return !panel->Client().IsBusy() && list->isEnabled(); }
    QStringList names() const {
        QStringList out;
        for (int i = 0; i < list->topLevelItemCount(); ++i)
            out << list->topLevelItem(i)->text(0);
        return out;
    }
    QTreeWidgetItem* item(const QString& name) const {
        for (int i = 0; i < list->topLevelItemCount(); ++i)
            if (list->topLevelItem(i)->text(0) == name)
                return list->topLevelItem(i);
        return nullptr;
    }
    // Selects one item and clicks it, as the user does.
    void click(const QString& name) {
        QTreeWidgetItem* it = item(name);
        ASSERT_TRUE(it) << qPrintable(name);
        list->clearSelection();
        it->setSelected(true);
        emit list->itemClicked(it, 0);
    }
    // Connects through the dialog, filled as the user would, as the server's full-rights user.
    void connectTo(const TFtpTestServer& server) {
        TFtpDialog& d = panel->Dialog();
        d.ftp_server->setText("127.0.0.1");
        d.ftp_port->SetText(QString::number(server.port()));
        d.ftp_user->setText(TFtpTestServer::User);
        d.ftp_pw->setText(QString::fromUtf8(TFtpTestServer::Password));
        QTimer::singleShot(0, &d, [&d] { d.Btn_Connect->click(); });
        action("ftp_connect")->trigger();
        ASSERT_TRUE(waitFor(
            [&] { return panel->Client().IsConnected() && idle() && list->topLevelItemCount() > 0; }));
    }
    TlvMemo* editorOf(const QString& path) {
        for (TlvMemo* m : host().Editors())
            if (m->InfoSet().FileName() == path)
                return m;
        return nullptr;
    }

    QString site;
    TFtpPanel* panel = nullptr;
    QTreeWidget* list = nullptr;
};

TEST_F(FtpPanelUi, ConnectBrowseDownloadEditUploadDeleteDisconnect) {
    TFtpTestServer server(site);
    ASSERT_TRUE(server.ok());

    // The page holds the real views where the window had stand-ins.
    auto* sheet = MainForm->findChild<QSplitter*>("Sheet_FTP");
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->indexOf(list), 1);
    EXPECT_EQ(sheet->indexOf(panel->TreeView()), 0);
    EXPECT_EQ(sheet->indexOf(panel->Messenger()), 2);
    EXPECT_TRUE(panel->Bar()->isHidden());

    EXPECT_TRUE(action("ftp_connect")->isEnabled());
    EXPECT_FALSE(action("ftp_disconnect")->isEnabled());
    connectTo(server);
    EXPECT_EQ(names(), (QStringList{"docs", "index.html"}));
    EXPECT_FALSE(action("ftp_connect")->isEnabled());
    EXPECT_TRUE(action("ftp_disconnect")->isEnabled());
    EXPECT_TRUE(action("ftp_refresh")->isEnabled());

    // Into a folder and back by "..".
    click("docs");
    ASSERT_TRUE(waitFor([&] { return idle() && names().contains("readme.txt"); }));
    EXPECT_EQ(names(), (QStringList{"..", "deeper", "readme.txt"}));
    click("..");
    ASSERT_TRUE(waitFor([&] { return idle() && names().contains("index.html"); }));
    EXPECT_EQ(names().first(), "docs");

    // Download into an editor: the file is the server's, byte for byte.
    list->clearSelection();
    item("index.html")->setSelected(true);
    EXPECT_TRUE(action("ftp_openFile")->isEnabled());
    EXPECT_TRUE(action("ftp_delFile")->isEnabled());
    QDir().mkpath(root + "/local");
    const QString local = root + "/local/index.html";
    choosers->saveAnswers = {local};
    action("ftp_openFile")->trigger();
    ASSERT_TRUE(waitFor([&] { return editorOf(local) != nullptr; }));
    EXPECT_TRUE(saveCalls.last().proposal.endsWith("/index.html"));
    EXPECT_EQ(bytesOf(local), server.curl("index.html"));
    ASSERT_TRUE(waitFor([&] { return idle(); }));
    EXPECT_TRUE(panel->Bar()->isHidden());

    // Edit and upload: asked before overwriting; No keeps the server's file, Yes replaces it.
    TlvMemo* memo = editorOf(local);
    memo->setText("<html>edited</html>\r\n");
    host().UpdateCommands();
    settle();
    ASSERT_TRUE(waitFor([&] { return action("ftp_SaveToFTP")->isEnabled(); }));
    for (const int answer : {IDNO, IDYES}) {
        boxes.clear();
        answers = {answer};
        action("ftp_SaveToFTP")->trigger();
        ASSERT_TRUE(waitFor([&] { return !boxes.isEmpty() && idle(); }));
        ASSERT_TRUE(waitFor([&] { return idle(); }));
        ASSERT_EQ(boxes.size(), 1);
        EXPECT_TRUE(boxes[0].text.contains("\"index.html\" existiert bereits")) << qPrintable(boxes[0].text);
        EXPECT_EQ(server.curl("index.html"),
                  answer == IDYES ? memo->documentBytes() : QByteArray("<html>home</html>\r\n"));
    }
    // The temporary copy went with the stored file.
    EXPECT_TRUE(waitFor([] { return !QDir(GetTempDir() + "/Lorvin").exists(); }));

    // Delete, after the question.
    boxes.clear();
    answers = {IDYES};
    list->clearSelection();
    item("index.html")->setSelected(true);
    action("ftp_delFile")->trigger();
    ASSERT_TRUE(waitFor([&] { return idle() && !names().contains("index.html"); }));
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes[0].text.contains("\"index.html\" wirklich löschen"));
    EXPECT_EQ(server.curl("/").trimmed(), "docs");

    // The log names the login but never its password.
    const QString log = panel->Messenger()->toPlainText();
    EXPECT_TRUE(log.contains("PASS ****"));
    EXPECT_FALSE(log.contains(QString::fromUtf8(TFtpTestServer::Password)));
    EXPECT_TRUE(action("ftp_clearLogs")->isEnabled());
    action("ftp_clearLogs")->trigger();
    EXPECT_TRUE(panel->Messenger()->toPlainText().isEmpty());

    action("ftp_disconnect")->trigger();
    ASSERT_TRUE(waitFor([&] { return !panel->Client().IsConnected() && list->topLevelItemCount() == 0; }));
    EXPECT_TRUE(action("ftp_connect")->isEnabled());
    host().UpdateCommands();
    settle();
    EXPECT_TRUE(waitFor([&] { return !action("ftp_SaveToFTP")->isEnabled(); }));
}

// Upload asks the question Save asks when the document's encoding lacks a character: Cancel uploads
// nothing, Yes uploads what Save would then write (the document as UTF-8).
TEST_F(FtpPanelUi, UploadAsksBeforeLosingCharactersAsSaveDoes) {
    TFtpTestServer server(site);
    ASSERT_TRUE(server.ok());
    connectTo(server);
    QDir().mkpath(root + "/local");
    const QString local = file("local/snow.txt", QByteArray("Gr\xfc\xdf"
                                                            "e\r\n")); // Windows-1252
    ASSERT_TRUE(host().OpenFile(local));
    TlvMemo* memo = editorOf(local);
    ASSERT_TRUE(memo);
    memo->setText(QString::fromUtf8("Grüße ☃\r\n"));
    host().UpdateCommands();
    settle();
    ASSERT_TRUE(waitFor([&] { return action("ftp_SaveToFTP")->isEnabled(); }));
    const struct {
        int answer;
        bool uploaded;
    } cases[] = {{IDCANCEL, false}, {IDYES, true}};
    for (const auto& c : cases) {
        boxes.clear();
        answers = {c.answer};
        action("ftp_SaveToFTP")->trigger();
        ASSERT_TRUE(waitFor([&] { return idle(); }));
        settle();
        ASSERT_TRUE(waitFor([&] { return idle(); }));
        ASSERT_EQ(boxes.size(), 1) << c.answer;
        EXPECT_TRUE(boxes[0].text.contains("Windows-1252")) << qPrintable(boxes[0].text);
        const QByteArray utf8("Gr\xc3\xbc\xc3\x9f"
                              "e \xe2\x98\x83\r\n");
        bool ok = false;
        QByteArray onServer = server.curl("snow.txt", &ok);
        // The transfer runs after the question has closed; the panel may still be starting it.
        if (c.uploaded)
            waitFor([&] { return (onServer = server.curl("snow.txt", &ok)) == utf8; });
        EXPECT_EQ(ok, c.uploaded) << c.answer;
        if (c.uploaded) {
            EXPECT_EQ(onServer, utf8);
        }
    }
}

// A log-in that fails leaves the panel disconnected and says why in a message box; retries can be
// cancelled; the page's own bar reaches Connect and Abort.
TEST_F(FtpPanelUi, FailedLoginsAreReportedAndRetriesCanBeCancelled) {
    TFtpTestServer server(site);
    ASSERT_TRUE(server.ok());
    auto* bar = MainForm->findChild<QToolBar*>("TBFtpPage");
    ASSERT_TRUE(bar);
    EXPECT_TRUE(bar->actions().contains(action("ftp_connect")));
    EXPECT_TRUE(bar->actions().contains(action("ftp_abortFileTransfer")));

    int closedPort = 0;
    {
        QTcpServer probe;
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
        closedPort = probe.serverPort();
    }
    TFtpTimings slow;
    slow.retries = 3;
    slow.retryIntervalMs = 120000; // only a cancel ends the wait in time
    panel->Client().SetTimings(slow);
    struct Case {
        const char* what;
        int port;
        const char* password;
        const char* message;
    };
    const Case cases[] = {{"wrong password", server.port(), "falsch", "abgelehnt"},
                          {"cancelled retries", closedPort, "x", "abgebrochen"}};
    for (const Case& c : cases) {
        boxes.clear();
        TFtpDialog& d = panel->Dialog();
        d.ftp_server->setText("127.0.0.1");
        d.ftp_port->SetText(QString::number(c.port));
        d.ftp_user->setText(TFtpTestServer::User);
        d.ftp_pw->setText(c.password);
        QTimer::singleShot(0, &d, [&d] { d.Btn_Connect->click(); });
        // Connect from the page's bar, as the user clicks it
        QWidget* connectButton = bar->widgetForAction(action("ftp_connect"));
        ASSERT_TRUE(connectButton && connectButton->isEnabled()) << c.what;
        QTest::mouseClick(connectButton, Qt::LeftButton);
        if (c.port == closedPort) {
            ASSERT_TRUE(waitFor([&] { return panel->Messenger()->toPlainText().contains("Neuer Versuch"); }));
            host().UpdateCommands();
            settle();
            ASSERT_TRUE(waitFor([&] { return action("ftp_abortFileTransfer")->isEnabled(); })) << c.what;
            QTest::mouseClick(bar->widgetForAction(action("ftp_abortFileTransfer")), Qt::LeftButton);
        }
        ASSERT_TRUE(waitFor([&] { return !boxes.isEmpty() && !panel->Client().IsBusy(); })) << c.what;
        EXPECT_TRUE(boxes.last().text.contains(c.message)) << qPrintable(boxes.last().text);
        EXPECT_FALSE(panel->Client().IsConnected()) << c.what;
        EXPECT_EQ(panel->TreeView()->topLevelItemCount(), 0) << c.what;
        EXPECT_EQ(list->topLevelItemCount(), 0) << c.what;
        settle();
        EXPECT_TRUE(action("ftp_connect")->isEnabled()) << c.what;
    }
}

// In every theme the dialog's header band and the script bar's buttons are readable and look
// enabled; the list's headers follow a language switch. The band is judged by the pixels it paints
// (its background at the edge, its title's strongest text pixel), in the theme the program
// started with and in every theme switched to while the dialog exists.
TEST_F(FtpPanelUi, ThemesAndLanguageReachTheHeaderBandBarAndListHeaders) {
    auto luminance = [](const QColor& c) {
        auto ch = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
        return 0.2126 * ch(c.redF()) + 0.7152 * ch(c.greenF()) + 0.0722 * ch(c.blueF());
    };
    auto contrast = [&](const QColor& a, const QColor& b) {
        const double la = luminance(a), lb = luminance(b);
        return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
    };
    // How far the title's strongest pixel stands out from the band it is painted on.
    const auto bandContrast = [&](TFtpDialog& dialog) {
        auto* head = dialog.findChild<QWidget*>("Panel_Head");
        auto* title = dialog.findChild<QLabel*>("lbl_Head");
        if (!head || !title)
            return 0.0;
        const QImage shot = head->grab().toImage();
        const QColor band = shot.pixelColor(1, 1);
        double best = 0;
        const QRect glyphs = title->geometry().intersected(shot.rect());
        for (int y = glyphs.top(); y <= glyphs.bottom(); ++y)
            for (int x = glyphs.left(); x <= glyphs.right(); ++x)
                best = std::max(best, contrast(band, shot.pixelColor(x, y)));
        return best;
    };
    TFtpDialog& d = panel->Dialog();
    action("file_newScript")->trigger();
    settle();
    auto* run = MainForm->findChild<QToolButton*>("ifps_RunButton");
    ASSERT_TRUE(run);
    const QString before = MainForm->CurrentTheme();
    d.show(); // styled as shown
    for (const QString& theme : ThemeNames()) {
        ASSERT_TRUE(MainForm->SetTheme(theme));
        settle();
        // The dialog made before the switch, and one made in this theme (as at a start in it).
        TFtpDialog fresh(MainForm);
        fresh.show();
        settle();
        EXPECT_GE(bandContrast(d), 4.5) << theme.toStdString() << " (kept)";
        EXPECT_GE(bandContrast(fresh), 4.5) << theme.toStdString() << " (made in the theme)";
        EXPECT_EQ(run->palette().color(QPalette::ButtonText),
                  QApplication::palette().color(QPalette::ButtonText))
            << theme.toStdString();
    }
    d.hide();
    MainForm->SetTheme(before);

    const QString oldDir = LangDir, oldPath = LangPath;
    LangDir = TestEnv::sourceDir() + "/data/Language";
    LangPath = LangDir + "/";
    ASSERT_TRUE(TMainForm::ChangeLanguageFile("english"));
    EXPECT_EQ(list->headerItem()->text(1), "Size");
    ASSERT_TRUE(TMainForm::ChangeLanguageFile("deutsch"));
    EXPECT_EQ(list->headerItem()->text(1), QString::fromUtf8("Größe"));
    LangDir = oldDir;
    LangPath = oldPath;
}

// Against vsftpd with a self-signed certificate, as the user meets it: the question names the
// server, the certificate's subject and its SHA-256 fingerprint. No connects nowhere and adds no
// second message; Yes connects and the trust stays with the dialog's connection data, so the next
// connect asks nothing; list, download into an editor (0644 under umask 022) and upload work; a
// changed certificate at the same address is asked about again.
TEST_F(FtpPanelUi, SelfSignedCertificateIsAskedTrustedForTheSiteAndUsed) {
    const mode_t oldMask = ::umask(022);
    QFile::setPermissions(site + "/index.html",
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    const QString tls = root + "/tls";
    ASSERT_TRUE(TVsftpdTestServer::MakeCertificate(tls + "/first", "lorvin-first"));
    ASSERT_TRUE(TVsftpdTestServer::MakeCertificate(tls + "/second", "lorvin-second"));
    const QString firstSha = TVsftpdTestServer::OpensslSays(tls + "/first", "fingerprint");
    const QString secondSha = TVsftpdTestServer::OpensslSays(tls + "/second", "fingerprint");
    auto server = std::make_unique<TVsftpdTestServer>(site, tls + "/first", tls + "/run1");
    ASSERT_TRUE(server->ok()) << qPrintable(server->errors());
    const int port = server->port();
    const QString endpoint = "127.0.0.1:" + QString::number(port);

    // Connects anonymously through the dialog and waits until the log-in has ended either way.
    const auto connectAnonymously = [&] {
        // Clicked once the command is offered, as the user does: after a disconnect the client is
        // idle before the window has heard of it, and until then the window may still hold the
        // command disabled, where a trigger does nothing.
        if (!waitFor([&] { return action("ftp_connect")->isEnabled(); }))
            return false;
        TFtpDialog& d = panel->Dialog();
        d.ftp_server->setText("127.0.0.1");
        d.ftp_port->SetText(QString::number(port));
        d.ftp_anonym->setChecked(true);
        QTimer::singleShot(0, &d, [&d] { d.Btn_Connect->click(); });
        action("ftp_connect")->trigger();
        return waitFor([&] {
                   return !panel->Client().IsBusy() && (panel->Client().IsConnected() || !boxes.isEmpty());
               }) &&
               waitFor([&] { return !panel->Client().IsBusy(); });
    };
    const auto disconnect = [&] {
        // Clicked once the command is offered, as the user does.
        if (!waitFor([&] { return action("ftp_disconnect")->isEnabled(); }))
            return false;
        action("ftp_disconnect")->trigger();
        return waitFor([&] { return !panel->Client().IsConnected() && !panel->Client().IsBusy(); });
    };

    // Unknown certificate, refused: one question, no connection, no login in the clear.
    boxes.clear();
    answers = {IDNO};
    ASSERT_TRUE(connectAnonymously());
    settle();
    ASSERT_EQ(boxes.size(), 1);
    for (const QString& part : {endpoint, QString("CN=lorvin-first"), firstSha, QString("selbst signiert")})
        EXPECT_TRUE(boxes[0].text.contains(part)) << qPrintable(part) << "\n" << qPrintable(boxes[0].text);
    EXPECT_FALSE(panel->Client().IsConnected());
    EXPECT_EQ(list->topLevelItemCount(), 0);
    EXPECT_LT(server->commands().indexOf(QRegularExpression("^USER")), 0);
    EXPECT_TRUE(panel->Dialog().Data().TrustedCertificates.isEmpty());

    // Trusted: connected over TLS, the trust kept with the site's data.
    boxes.clear();
    answers = {IDYES};
    ASSERT_TRUE(connectAnonymously());
    ASSERT_TRUE(waitFor([&] { return idle() && list->topLevelItemCount() > 0; }));
    EXPECT_EQ(boxes.size(), 1);
    EXPECT_TRUE(panel->Client().IsEncrypted());
    EXPECT_EQ(names(), (QStringList{"docs", "index.html"}));
    EXPECT_EQ(panel->Dialog().Data().TrustedCertificates.value(endpoint), firstSha);

    // Download into an editor: the server's bytes, the mode of a new file.
    list->clearSelection();
    item("index.html")->setSelected(true);
    QDir().mkpath(root + "/local");
    const QString local = root + "/local/index.html";
    choosers->saveAnswers = {local};
    action("ftp_openFile")->trigger();
    ASSERT_TRUE(waitFor([&] { return editorOf(local) != nullptr; }));
    EXPECT_EQ(bytesOf(local), QByteArray("<html>home</html>\r\n"));
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(local).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0644u);
    ASSERT_TRUE(waitFor([&] { return idle(); }));

    // Edit and upload over the file on the server.
    TlvMemo* memo = editorOf(local);
    memo->setText("<html>over TLS</html>\r\n");
    host().UpdateCommands();
    settle();
    ASSERT_TRUE(waitFor([&] { return action("ftp_SaveToFTP")->isEnabled(); }));
    boxes.clear();
    answers = {IDYES}; // overwrite
    action("ftp_SaveToFTP")->trigger();
    ASSERT_TRUE(waitFor([&] { return bytesOf(site + "/index.html") == memo->documentBytes(); }));
    ASSERT_TRUE(waitFor([&] { return idle(); }));
    EXPECT_EQ(server->curl("index.html"), memo->documentBytes());
    // The listing that follows the upload arrives too.
    ASSERT_TRUE(waitFor([&] { return idle() && item("index.html") != nullptr; }));
    EXPECT_FALSE(panel->Messenger()->toPlainText().contains("Fehler"))
        << qPrintable(panel->Messenger()->toPlainText());

    // The next connect asks nothing.
    ASSERT_TRUE(disconnect());
    boxes.clear();
    answers.clear();
    ASSERT_TRUE(connectAnonymously()) << qPrintable(panel->Messenger()->toPlainText());
    EXPECT_TRUE(panel->Client().IsConnected());
    EXPECT_TRUE(boxes.isEmpty()) << qPrintable(boxes.value(0).text);
    ASSERT_TRUE(disconnect());

    // Another certificate at the same address: asked again, naming both; No leaves it unconnected.
    server.reset();
    server = std::make_unique<TVsftpdTestServer>(site, tls + "/second", tls + "/run2", port);
    ASSERT_TRUE(server->ok()) << qPrintable(server->errors());
    boxes.clear();
    answers = {IDNO};
    ASSERT_TRUE(connectAnonymously());
    settle();
    ASSERT_EQ(boxes.size(), 1);
    for (const QString& part :
         {QString("anderen Zertifikat"), QString("CN=lorvin-second"), secondSha, firstSha})
        EXPECT_TRUE(boxes[0].text.contains(part)) << qPrintable(part) << "\n" << qPrintable(boxes[0].text);
    EXPECT_FALSE(panel->Client().IsConnected());
    EXPECT_EQ(panel->Dialog().Data().TrustedCertificates.value(endpoint), firstSha);
    EXPECT_LT(server->commands().indexOf(QRegularExpression("^USER")), 0);
    ::umask(oldMask);
}

TEST_F(FtpPanelUi, AbortedDownloadIsNotOpened) {
    file("site/big.bin", QByteArray(3 * 1024 * 1024, 'x'));
    TFtpTestServer server(site, {"--throttle", "262144"});
    ASSERT_TRUE(server.ok());
    connectTo(server);
    list->clearSelection();
    item("big.bin")->setSelected(true);
    const QString local = root + "/big.bin";
    choosers->saveAnswers = {local};
    action("ftp_openFile")->trigger();
    EXPECT_TRUE(panel->Downloading());
    EXPECT_FALSE(action("ftp_refresh")->isEnabled());
    ASSERT_TRUE(waitFor([&] { return !panel->Bar()->isHidden() && panel->Bar()->Position() > 0; }));
    EXPECT_EQ(panel->Bar()->Max(), 3 * 1024 * 1024);
    ASSERT_TRUE(waitFor([&] { return action("ftp_abortFileTransfer")->isEnabled(); }));
    action("ftp_abortFileTransfer")->trigger();
    ASSERT_TRUE(waitFor([&] { return idle() && !panel->Downloading(); }));
    EXPECT_TRUE(panel->TransferStopped());
    EXPECT_TRUE(panel->Bar()->isHidden());
    EXPECT_FALSE(QFile::exists(local));
    EXPECT_EQ(editorOf(local), nullptr);
}

TEST_F(FtpPanelUi, HostileNamesAreNotListed) {
    TFtpTestServer server(site, {"--hostile"});
    ASSERT_TRUE(server.ok());
    connectTo(server);
    EXPECT_EQ(names(), (QStringList{"docs", "index.html"}));
    EXPECT_TRUE(panel->Messenger()->toPlainText().contains("abgelehnt: \"../../evil.txt\""));
}

TEST_F(FtpPanelUi, DialogFieldsPortsAndTheProjectEditor) {
    TFtpDialog& d = panel->Dialog();
    EXPECT_EQ(&d, &panel->Dialog()); // made once, kept
    EXPECT_EQ(d.windowTitle(), "FTP Dialog");
    EXPECT_EQ(d.ftp_port->Text(), "21");
    EXPECT_EQ(d.ftp_pw->echoMode(), QLineEdit::Password);
    d.ftp_anonym->setChecked(true);
    EXPECT_FALSE(d.ftp_user->isEnabled());
    EXPECT_FALSE(d.ftp_pw->isEnabled());
    d.ftp_anonym->setChecked(false);
    EXPECT_TRUE(d.ftp_pw->isEnabled());
    d.proxy_anonym->setChecked(true);
    EXPECT_FALSE(d.proxy_user->isEnabled());

    // A port outside 1..65535 is named and keeps the dialog open; empty means 21.
    const struct {
        const char* text;
        bool accepted;
    } ports[] = {{"70000", false}, {"0", false}, {"", true}, {"2121", true}};
    for (const auto& p : ports) {
        boxes.clear();
        d.ftp_port->SetText(QString::fromLatin1(p.text));
        d.setResult(0);
        d.accept();
        EXPECT_EQ(d.result() == QDialog::Accepted, p.accepted) << p.text;
        EXPECT_EQ(boxes.size(), p.accepted ? 0 : 1) << p.text;
        if (!p.accepted) {
            EXPECT_TRUE(boxes[0].text.contains("65535"));
        }
    }
    EXPECT_EQ(d.Data().Port, 2121);
    d.ftp_port->SetText("");
    EXPECT_EQ(d.Data().Port, 21);

    // The project's FTP data is edited in the same dialog form.
    auto* editor = host().Services().Get<IProjectFtpEditor>();
    ASSERT_TRUE(editor);
    TProjectFtpData data;
    data.Server = "ftp.example.org";
    data.Port = 2121;
    data.Password = "pw";
    QTimer::singleShot(0, [] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* dlg = qobject_cast<TFtpDialog*>(w); dlg && dlg->isVisible()) {
                EXPECT_EQ(dlg->ftp_server->text(), "ftp.example.org");
                dlg->ftp_user->setText("someone");
                dlg->Btn_Connect->click();
            }
    });
    EXPECT_TRUE(editor->Edit(MainForm, data));
    EXPECT_EQ(data.Username, "someone");
    EXPECT_EQ(data.Port, 2121);
    EXPECT_EQ(data.Password, "pw");
}

} // namespace
