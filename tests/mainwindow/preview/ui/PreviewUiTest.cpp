/*
 * Runs previews in the real main window and reads the result from the browser windows they open. A
 * test writes a document, opens it, lets the window settle, triggers the first entry of the
 * preview menu and then takes the page text from the web view. Pages and scripts answer
 * asynchronously, so the helpers wait for a result instead of reading once. The menu follows the
 * active document, so an editor must be in front before each run. Without the PHP runner the whole
 * fixture is skipped, including the tests that use no PHP.
 */
#include "MainWindowUi.h"
#include "WaitFor.h"
#include "mainwindow/ui/MainFormPreview.h"
#include "mainwindow/ui/mdiBrowserChild.h"
#include "qfUnits/IniStreams.h"

#include <QElapsedTimer>
#include <QImage>
#include <QMdiArea>
#include <QMenu>
#include <QTcpServer>
#include <QWebEnginePage>
#include <QWebEngineView>

namespace {

// The page's text once the view has loaded something with `expected` in it.
QString pageText(QWebEngineView* view, const QString& expected) {
    // Keeps the last answer even if the expected text never comes, so the caller's comparison
    // shows what the page really said.
    QString text;
    // Asks again until the text is there, because an early answer may come from a page still
    // loading or from the one shown before. The script allows for a document that has no body yet.
    waitFor([&] {
        bool answered = false;
        view->page()->runJavaScript("document.body ? document.body.innerText : ''", [&](const QVariant& v) {
            text = v.toString();
            answered = true;
        });
        waitFor([&] { return answered; }, 5000);
        return text.contains(expected);
    });
    return text;
}

// Runs a script once, without waiting for the page, so the caller must know that it has loaded. If
// no answer comes within 10 seconds the result is an invalid QVariant, which converts to 0 or an
// empty list.
QVariant evaluate(QWebEngineView* view, const QString& script) {
    QVariant result;
    bool answered = false;
    view->page()->runJavaScript(script, [&](const QVariant& v) {
        result = v;
        answered = true;
    });
    waitFor([&] { return answered; }, 10000);
    return result;
}

// The engine's view in a browser window (made by the browser module).
QWebEngineView* engineView(TMDIBrowserChild* b) {
    return qobject_cast<QWebEngineView*>(b->WebBrowser());
}

// Keeps the order of the document windows; the tests take the first as the oldest browser and the
// last as the newest.
QList<TMDIBrowserChild*> browsers() {
    QList<TMDIBrowserChild*> out;
    for (QMdiSubWindow* w : MainForm->DocumentWindows())
        if (auto* b = qobject_cast<TMDIBrowserChild*>(w))
            out << b;
    return out;
}

// A failed ASSERT only leaves this helper, not the test calling it. That is why the tests check
// the number of browser windows right afterwards.
void runPreviewEntry() {
    QMenu* menu = MainForm->Commands().menu("TBLinkedSubMenu");
    ASSERT_TRUE(menu);
    ASSERT_TRUE(menu->menuAction()->isEnabled());
    ASSERT_FALSE(menu->actions().isEmpty());
    menu->actions().first()->trigger();
}

} // namespace

class PreviewUi : public MainFormUi {
protected:
    void SetUp() override {
        MainFormUi::SetUp();
        // The test's program folder is a copy without programs; the runner is the one program the
        // preview starts from it.
        const QString runner = TestEnv::appDir() + "/lorvin-phprun";
        // Skipping in SetUp keeps the test body from running, so a build without the runner
        // reports skipped tests and not failed ones.
        if (!QFileInfo(runner).isExecutable())
            GTEST_SKIP() << "no PHP runner in this build";
        QFile::copy(runner, AppDir + "/lorvin-phprun");
        // Sets the original's permissions explicitly, so that the copy can be executed.
        QFile::setPermissions(AppDir + "/lorvin-phprun", QFile::permissions(runner));
    }
    TBrowserPreview* preview() { return MainForm->Services().Get<TBrowserPreview>(); }
};

TEST_F(PreviewUi, PhpPageShowsItsOutputImagesAndFreshOutputOnTheSecondRun) {
    // The width of 7 is what the page is asked for later; an image that did not load has a natural
    // width of 0.
    QImage pic(7, 5, QImage::Format_RGB32);
    pic.fill(Qt::red);
    ASSERT_TRUE(pic.save(root + "/pic.png"));
    // No variables are passed, so the script falls back to 'ohne' and the page must read "Grüße
    // ohne". The umlaut and ß also check that the output keeps its encoding.
    const QString page =
        file("page.php", "<?php echo \"Grüße \", $_GET['a'] ?? 'ohne'; ?>\n<img id=\"i\" src=\"pic.png\">");
    ASSERT_TRUE(MainForm->OpenAnyFile(page));
    settle();
    runPreviewEntry();
    ASSERT_EQ(browsers().size(), 1);
    QWebEngineView* view = engineView(browsers().first());
    EXPECT_EQ(pageText(view, "Grüße").trimmed(), "Grüße ohne");
    // Polled, since the text can be there before the image has arrived.
    EXPECT_TRUE(waitFor([&] {
        return evaluate(view, "document.getElementById('i').naturalWidth").toInt() == 7;
    })) << "the image beside the script loads";

    // The file changes on disk: the second preview reuses the window and shows the new output.
    file("page.php", "<?php echo 'zweiter Lauf'; ?>");
    // The editor is the first document window. It is brought back to the front because the menu
    // acts on the current document, and the browser window is one too.
    MainForm->MDIClient()->setActiveSubWindow(MainForm->DocumentWindows().first());
    settle();
    runPreviewEntry();
    EXPECT_EQ(browsers().size(), 1);
    EXPECT_EQ(pageText(view, "zweiter").trimmed(), "zweiter Lauf");

    // Variables arrive as pairs, a "," inside a value included.
    file("vars.php", "<?php echo 'a=', $_GET['a'];");
    // Calls the service directly, as the menu entry offers no place for variables. Another file
    // gets a window of its own, hence two browsers.
    preview()->PreviewPHPFile(root + "/vars.php", MainForm->DocumentWindows().first(), {{"a", "x,y"}});
    EXPECT_TRUE(waitFor([&] { return browsers().size() == 2; }));
    EXPECT_EQ(pageText(engineView(browsers().last()), "a=").trimmed(), "a=x,y");
}

TEST_F(PreviewUi, EndlessScriptIsStoppedAndFatalErrorsAreShown) {
    // Set before the run starts; the limit of 1 second is repeated in the message expected below.
    SettingsStore->WriteInteger("Preview", "PhpTimeout", 1);
    // The script prints before it loops, so the page must show the output made up to the stop as
    // well as the message.
    ASSERT_TRUE(MainForm->OpenAnyFile(file("loop.php", "<?php echo 'läuft'; while (true) {}")));
    settle();
    runPreviewEntry();
    ASSERT_EQ(browsers().size(), 1);
    const QString text = pageText(engineView(browsers().first()), "abgebrochen");
    EXPECT_TRUE(text.contains("läuft"));
    EXPECT_TRUE(text.contains("nach 1 Sekunden abgebrochen")) << text.toStdString();

    ASSERT_TRUE(MainForm->OpenAnyFile(file("fatal.php", "<?php nicht_da();")));
    settle();
    runPreviewEntry();
    // The fatal script is a different file and opens a second window, leaving the stopped one as
    // it is.
    ASSERT_EQ(browsers().size(), 2);
    EXPECT_TRUE(pageText(engineView(browsers().last()), "undefined function").contains("nicht_da()"));
}

TEST_F(PreviewUi, StyleSheetsAndTransformedXml) {
    ASSERT_TRUE(MainForm->OpenAnyFile(file("s.css", "p.intro { color: red; }\nh1 { color: blue; }\n")));
    settle();
    runPreviewEntry();
    ASSERT_EQ(browsers().size(), 1);
    // Waits for the words after the heading of the sample page, so the selectors are looked for in
    // the built page.
    const QString css = pageText(engineView(browsers().first()), "Created with");
    EXPECT_TRUE(css.contains("p.intro"));
    EXPECT_TRUE(css.contains("h1"));

    // Lies beside data.xml, because the href there is relative. The template counts the two items,
    // which gives "Liste: 2 Einträge".
    file("style.xsl",
         "<?xml version=\"1.0\"?><xsl:stylesheet version=\"1.0\" "
         "xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\"><xsl:template match=\"/\"><html><body>"
         "<p>Liste: <xsl:value-of select=\"count(list/item)\"/> Einträge</p></body></html>"
         "</xsl:template></xsl:stylesheet>");
    ASSERT_TRUE(
        MainForm->OpenAnyFile(file("data.xml", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                               "<?xml-stylesheet type=\"text/xsl\" href=\"style.xsl\"?>\n"
                                               "<list><item>a</item><item>b</item></list>")));
    settle();
    runPreviewEntry();
    ASSERT_EQ(browsers().size(), 2);
    EXPECT_EQ(pageText(engineView(browsers().last()), "Liste").trimmed(), "Liste: 2 Einträge");
}

// A text file has no preview and disables the menu, an HTML file enables it with a single entry,
// and closing everything disables it again.
TEST_F(PreviewUi, MenuFollowsTheCurrentDocumentsType) {
    QMenu* menu = MainForm->Commands().menu("TBLinkedSubMenu");
    ASSERT_TRUE(MainForm->OpenAnyFile(file("t.txt", "text")));
    settle();
    EXPECT_FALSE(menu->menuAction()->isEnabled());
    ASSERT_TRUE(MainForm->OpenAnyFile(file("p.html", "<p>x</p>")));
    settle();
    EXPECT_TRUE(menu->menuAction()->isEnabled());
    ASSERT_EQ(menu->actions().size(), 1);
    EXPECT_EQ(menu->actions().first()->objectName(), "TSB_Linkedhtml");
    MainForm->Commands().action("mdi_closeall")->trigger();
    settle();
    EXPECT_FALSE(menu->menuAction()->isEnabled());
}

// Each window has its own run: a second preview does not end the first; a run replaced in its own
// window says so there; a running script shows that it runs. A page using sessions and headers
// previews without a warning and with the body a web server's PHP gives.
TEST_F(PreviewUi, EachWindowItsOwnRunAsAWebRequest) {
    // The two seconds of sleep leave time to see the running state and to start the preview again
    // before the script ends.
    const QString slow = file("slow.php", "<?php sleep(2); echo 'langsam fertig';");
    ASSERT_TRUE(MainForm->OpenAnyFile(slow));
    settle();
    // Remembered now, because after the preview the browser window may be the active one.
    QMdiSubWindow* slowEditor = MainForm->ActiveDocumentWindow();
    runPreviewEntry();
    ASSERT_EQ(browsers().size(), 1);
    TMDIBrowserChild* first = browsers().first();
    EXPECT_TRUE(pageText(engineView(first), "läuft").contains("slow.php"));
    EXPECT_TRUE(preview()->IsRunning(first->WebBrowser()));

    // The same file again while it runs: its window is reused and says the earlier run was cancelled.
    MainForm->MDIClient()->setActiveSubWindow(slowEditor);
    settle();
    runPreviewEntry();
    ASSERT_EQ(browsers().size(), 1);
    // The window must say both things at once: that the earlier run was cancelled and that the new
    // one is running.
    EXPECT_TRUE(pageText(engineView(first), "abgebrochen").contains("läuft"));

    // Another page in another window meanwhile: both runs go on.
    const QString web = file("web.php", "<?php session_start(); header('X-A: b');\n"
                                        "echo $_SERVER['REQUEST_METHOD'], ' ', $_SERVER['PHP_SELF'], ' ',"
                                        " basename($_SERVER['SCRIPT_FILENAME']);");
    ASSERT_TRUE(MainForm->OpenAnyFile(web));
    settle();
    runPreviewEntry();
    ASSERT_EQ(browsers().size(), 2);
    const QString text = pageText(engineView(browsers().last()), "GET");
    EXPECT_EQ(text.trimmed(), "GET /web.php web.php");
    EXPECT_FALSE(text.contains("Warning"));
    // The second run of slow.php was still sleeping when web.php started; that it finishes shows
    // that the two do not share a run.
    EXPECT_EQ(pageText(engineView(first), "fertig").trimmed(), "langsam fertig");
    EXPECT_FALSE(preview()->IsRunning(first->WebBrowser()));
}

// A previewed page reads the files of its own folder and nothing else of the disk, and reaches no
// network address from a page on the disk.
TEST_F(PreviewUi, PagesReadOnlyTheirOwnFolder) {
    // Listens on a free local port and never accepts, so any attempt of the page to connect stays
    // visible as a pending connection.
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
    QDir().mkpath(root + "/site/sub");
    file("site/own.txt", "eigen");
    file("site/sub/deep.txt", "tiefer");
    // This file really exists, so an empty answer for ../outside.txt cannot be explained by a
    // missing one.
    file("outside.txt", "daneben");
    const QString page = file(
        "site/page.html",
        QString("<html><body><script>\n"
                "function get(u) { try { var x = new XMLHttpRequest(); x.open('GET', u, false); x.send();"
                " return x.responseText; } catch (e) { return 'blocked'; } }\n"
                "window.results = [get('own.txt'), get('sub/deep.txt'), get('file:///etc/hostname'),"
                " get('file://%1/settings.ini'), get('http://127.0.0.1:%2/'), get('../outside.txt')];\n"
                "</script>fertig</body></html>")
            .arg(DataDir)
            .arg(server.serverPort())
            .toUtf8());
    ASSERT_TRUE(MainForm->OpenAnyFile(page));
    settle();
    runPreviewEntry();
    ASSERT_EQ(browsers().size(), 1);
    QWebEngineView* view = engineView(browsers().first());
    // Only the waiting matters here; the text itself is not used.
    pageText(view, "fertig");
    const QStringList results = evaluate(view, "window.results").toStringList();
    // Stops before the indexes below could run past the end of a short list.
    ASSERT_EQ(results.size(), 6);
    // A refused request may throw, giving 'blocked', or end with an empty text; both count, and
    // the text found is printed otherwise.
    EXPECT_TRUE(results[5].isEmpty() || results[5] == "blocked") << results[5].toStdString();
    EXPECT_EQ(results[0], "eigen");
    EXPECT_EQ(results[1], "tiefer");
    EXPECT_TRUE(results[2].isEmpty() || results[2] == "blocked") << results[2].toStdString();
    EXPECT_TRUE(results[3].isEmpty() || results[3] == "blocked") << results[3].toStdString();
    EXPECT_TRUE(results[4].isEmpty() || results[4] == "blocked") << results[4].toStdString();
    // Waits up to 200 ms more, so that a connection arriving late is noticed too.
    EXPECT_FALSE(server.hasPendingConnections() || server.waitForNewConnection(200));
}
