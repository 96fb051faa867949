/*
 * Runs PHP scripts through TPhpRunner and, where another program can do the same job, compares the
 * output with it: the php command line, php-cgi or xsltproc. A test writes its script into a
 * temporary folder, runs it with settings() or a changed copy, and checks the TPhpResult. The
 * fixture supplies the folder and skips its tests when the helper program is missing. Scripts that
 * never end test the time limit and the output cap, and a last test covers the choice of a charset
 * from bytes.
 */
#include "platform/php/PhpRunner.h"
#include "TestEnv.h"
#include "WaitFor.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <gtest/gtest.h>

namespace {

// Returns a new value at each call, so a test can shorten the time limit or set a cap without
// affecting other runs.
TPhpRunSettings settings() {
    TPhpRunSettings s;
    // LORVIN_APPDIR has to be a string literal at compile time, because QStringLiteral takes
    // nothing else.
    s.helper = QStringLiteral(LORVIN_APPDIR) + "/lorvin-phprun";
    s.ini = TestEnv::sourceDir() + "/data/Data/phprun.ini";
    s.timeoutMs = 20000;
    return s;
}

QString script(const QString& dir, const QString& name, const QByteArray& code) {
    QFile f(dir + "/" + name);
    // EXPECT rather than ASSERT, since a fatal assertion can only be used in a function that
    // returns void.
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(code);
    // The file is closed when f goes out of scope, which also flushes it, so the script is
    // complete on disk before a caller runs it.
    return f.fileName();
}

// The php command line on the same script: the independent oracle of what the engine prints.
QByteArray phpCli(const QString& path) {
    QProcess p;
    // cwd.php prints the current folder's name and looks for itself there; the command line has to
    // start in the script's folder for the two outputs to be comparable.
    p.setWorkingDirectory(QFileInfo(path).absolutePath());
    // -n ignores the machine's php.ini, and errors are sent as plain text to standard output, the
    // only channel read here.
    p.start("php", {"-n", "-d", "display_errors=stdout", "-d", "html_errors=0", "-f", path});
    p.waitForFinished(30000);
    return p.readAllStandardOutput();
}

class PhpRunner : public ::testing::Test {
protected:
    void SetUp() override {
        // A skip in SetUp keeps the test body from running, so the tests need no check of their
        // own.
        if (!QFileInfo(settings().helper).isExecutable())
            GTEST_SKIP() << "the PHP runner is not part of this build";
        dir = TestEnv::tempDir();
    }
    QString dir;
};

} // namespace

TEST_F(PhpRunner, OutputAgreesWithThePhpCommandLine) {
    // pieces.php writes the numbers 0 to 19999 with a space each, 20 + 270 + 3600 + 45000 + 60000
    // = 108890 bytes, then 70001 more. All 178891 have to arrive, so the default settings must not
    // cut them. empty.php prints nothing and still has to count as a success.
    const struct {
        const char* name;
        const char* code;
    } cases[] = {
        {"umlauts.php", "<?php echo \"Grüße €\\n\"; echo strlen('äöü'), \"\\n\";"},
        {"cwd.php", "<?php echo basename(getcwd()), ' ', file_exists('cwd.php') ? 'here' : 'elsewhere';"},
        {"exit.php", "<?php echo 'a'; exit(); echo 'b';"},
        {"html.php", "<html><body><?php for ($i = 0; $i < 3; ++$i) echo \"<p>$i</p>\"; ?></body></html>"},
        {"empty.php", "<?php "},
        // Many short pieces and one longer than the runner's buffer, in their order.
        {"pieces.php",
         "<?php for ($i = 0; $i < 20000; ++$i) echo $i, ' '; echo str_repeat('y', 70000), 'z';"},
    };
    for (const auto& c : cases) {
        const QString path = script(dir, c.name, c.code);
        const TPhpResult r = TPhpRunner::RunBlocking(settings(), path, {});
        EXPECT_TRUE(r.ok) << c.name << ": " << r.message.toStdString();
        EXPECT_EQ(r.output, phpCli(path)) << c.name;
    }
}

TEST_F(PhpRunner, VariablesArriveIntactAsPairs) {
    const QString path = script(
        dir, "get.php", "<?php foreach ($_GET as $k => $v) echo \"[$k=$v]\"; echo $_REQUEST['a'] ?? '-';");
    // The values hold the characters that would break a joined or pasted form: a comma, an equals
    // sign, and a quote followed by PHP code that has to stay text. The pair with an empty name
    // must survive as [=]. The closing x,y is $_REQUEST['a'].
    const TPhpResult r = TPhpRunner::RunBlocking(
        settings(), path, {{"a", "x,y"}, {"b", "1=2"}, {"ü", "Grüße'); echo 'x"}, {"", ""}});
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(QString::fromUtf8(r.output), "[a=x,y][b=1=2][ü=Grüße'); echo 'x][=]x,y");
}

namespace {

// The page as Debian's php-cgi serves it for a GET of http://localhost/<name>?<query> with the
// script's folder as the document root: the body, its headers cut off.
QByteArray phpCgiBody(const QString& path, const QString& query) {
    const QString name = QFileInfo(path).fileName();
    const QString folder = QFileInfo(path).absolutePath();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    const QString uri = "/" + name + (query.isEmpty() ? QString() : "?" + query);
    // php-cgi can refuse a request that does not seem to come from a web server; REDIRECT_STATUS
    // makes it accept this one. SCRIPT_FILENAME tells it which file to run, as none is given on
    // its command line.
    for (const auto& [k, v] :
         std::initializer_list<std::pair<const char*, QString>>{{"REDIRECT_STATUS", "200"},
                                                                {"GATEWAY_INTERFACE", "CGI/1.1"},
                                                                {"REQUEST_METHOD", "GET"},
                                                                {"SCRIPT_FILENAME", path},
                                                                {"SCRIPT_NAME", "/" + name},
                                                                {"QUERY_STRING", query},
                                                                {"DOCUMENT_ROOT", folder},
                                                                {"REQUEST_URI", uri},
                                                                {"SERVER_NAME", "localhost"},
                                                                {"HTTP_HOST", "localhost"},
                                                                {"SERVER_PORT", "80"},
                                                                {"SERVER_PROTOCOL", "HTTP/1.1"},
                                                                {"REMOTE_ADDR", "127.0.0.1"}})
        env.insert(k, v);
    QProcess p;
    p.setProcessEnvironment(env);
    p.setWorkingDirectory(folder);
    // The same ini file as in settings(), so that a difference in the output does not come from
    // the configuration.
    p.start("php-cgi", {"-c", TestEnv::sourceDir() + "/data/Data/phprun.ini"});
    p.waitForFinished(30000);
    const QByteArray out = p.readAllStandardOutput();
    // The first blank line ends the headers, and 4 is the length of that separator. Without one
    // the whole output is returned and shows up in the failed comparison.
    const qsizetype end = out.indexOf("\r\n\r\n");
    return end < 0 ? out : out.mid(end + 4);
}

} // namespace

// A page runs as a web server runs it: the request's server variables are set, headers and cookies
// are sent before the first output without a warning and never appear in the page.
TEST_F(PhpRunner, RunsAsAWebRequestTheWayPhpCgiDoes) {
    // execute() returns a negative value when the program cannot be started, so a missing php-cgi
    // also ends here.
    if (QProcess::execute("php-cgi", {"-v"}) != 0)
        GTEST_SKIP() << "php-cgi (php8.2-cgi) is not installed";
    const struct {
        const char* name;
        const char* code;
    } cases[] = {
        {"session.php", "<?php session_start(); header('X-A: b');\n"
                        "echo $_SERVER['REQUEST_METHOD'], '|', $_SERVER['PHP_SELF'], '|',"
                        " basename($_SERVER['SCRIPT_FILENAME']);"},
        {"server.php",
         "<?php foreach (['REQUEST_METHOD', 'SCRIPT_NAME', 'PHP_SELF', 'QUERY_STRING',"
         " 'DOCUMENT_ROOT', 'REQUEST_URI', 'SCRIPT_FILENAME', 'SERVER_NAME', 'HTTP_HOST'] as $k)"
         " echo $k, '=', $_SERVER[$k] ?? 'unset', \"\\n\"; echo $_GET['a'] ?? '-';"},
        {"cookie.php", "<?php setcookie('c', 'v'); header('Location: /x'); http_response_code(200);"
                       " echo 'body';"},
    };
    for (const auto& c : cases) {
        const QString path = script(dir, c.name, c.code);
        const TPhpResult r = TPhpRunner::RunBlocking(settings(), path, {{"a", "1,2"}, {"b", "x=y"}});
        EXPECT_TRUE(r.ok) << c.name << ": " << r.message.toStdString();
        EXPECT_FALSE(r.output.contains("Warning")) << c.name << ": " << r.output.toStdString();
        EXPECT_FALSE(r.output.contains("X-A")) << c.name;
        // The query is the percent-encoded form of the pairs given to the runner: 1,2 becomes
        // 1%2C2 and x=y becomes x%3Dy. server.php prints QUERY_STRING, so the runner's own
        // encoding has to match it byte for byte.
        EXPECT_EQ(r.output.toStdString(), phpCgiBody(path, "a=1%2C2&b=x%3Dy").toStdString()) << c.name;
    }
}

TEST_F(PhpRunner, ErrorsShowInTheOutputAndLoopsAreEnded) {
    // The call fails after the first echo, so 'vor ' has to be there, followed by the error text,
    // and 'nach' must be absent.
    const QString fatal = script(dir, "fatal.php", "<?php echo 'vor '; undefined_fn(); echo 'nach';");
    TPhpResult r = TPhpRunner::RunBlocking(settings(), fatal, {});
    EXPECT_TRUE(r.ok) << "a PHP error is part of the run's output";
    EXPECT_TRUE(r.output.startsWith("vor "));
    EXPECT_TRUE(r.output.contains("Call to undefined function undefined_fn()")) << r.output.constData();
    EXPECT_FALSE(r.output.contains("nach"));

    TPhpRunSettings quick = settings();
    // The endless loops below run into this limit; with the usual 20 seconds each would hold up
    // the test.
    quick.timeoutMs = 1000;
    const QString loop = script(dir, "loop.php", "<?php echo 'start'; flush(); while (true) {}");
    r = TPhpRunner::RunBlocking(quick, loop, {});
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.timedOut);
    EXPECT_TRUE(r.output.startsWith("start"));
    // Written but not flushed when the time ran out: the page so far still arrives.
    const QString quiet = script(dir, "quiet.php", "<?php echo 'so far'; while (true) {}");
    r = TPhpRunner::RunBlocking(quick, quiet, {});
    EXPECT_TRUE(r.timedOut);
    EXPECT_EQ(r.output, "so far");

    // The same through the preview's runner, which runs alongside the event loop.
    TPhpRunner runner(quick);
    TPhpResult finished;
    bool done = false;
    QObject::connect(&runner, &TPhpRunner::Finished, [&](const TPhpResult& result) {
        finished = result;
        done = true;
    });
    // Start() only begins the run. The result comes through Finished while waitFor waits, and is
    // copied there for the checks below.
    runner.Start(quiet, {});
    // Ten times the run's own limit. If the signal never comes, there is no result to check, so
    // the test stops here.
    ASSERT_TRUE(waitFor([&] { return done; }, 10000));
    EXPECT_TRUE(finished.timedOut);
    EXPECT_FALSE(finished.ok);
    EXPECT_EQ(finished.output, "so far");

    TPhpRunSettings capped = settings();
    capped.outputCap = 100000;
    const QString flood = script(dir, "flood.php", "<?php while (true) echo str_repeat('x', 4096);");
    r = TPhpRunner::RunBlocking(capped, flood, {});
    EXPECT_TRUE(r.truncated);
    // 24 pieces of 4096 bytes make 98304 and the 25th passes the cap, so the cut falls inside a
    // piece and the size must still be exactly 100000.
    EXPECT_EQ(r.output.size(), 100000);

    TPhpRunSettings missing = settings();
    // The same script counted as ok above, although PHP reported an error in it. Here PHP itself
    // cannot be loaded, which makes the run fail with a message naming the library.
    missing.library = dir + "/no-such-libphp.so";
    r = TPhpRunner::RunBlocking(missing, fatal, {});
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.message.contains("no-such-libphp.so")) << r.message.toStdString();
}

TEST_F(PhpRunner, TransformScriptAgreesWithXsltproc) {
    // Asks the installed php for the class that the transformation needs; a php that cannot be
    // started gives a nonzero value too.
    if (QProcess::execute("php", {"-r", "exit(class_exists('XSLTProcessor') ? 0 : 1);"}) != 0)
        GTEST_SKIP() << "php has no XSL extension here";
    const QString xml = script(
        dir, "data.xml", "<?xml version=\"1.0\"?><list><item>Grüße</item><item>b &amp; c</item></list>");
    const QString xsl =
        script(dir, "style.xsl",
               "<?xml version=\"1.0\"?><xsl:stylesheet version=\"1.0\" "
               "xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\"><xsl:output method=\"html\"/>"
               "<xsl:template match=\"/\"><ul><xsl:for-each select=\"list/item\"><li><xsl:value-of "
               "select=\".\"/></li></xsl:for-each></ul></xsl:template></xsl:stylesheet>");
    // The two paths travel as request variables, so this also runs the transform script from the
    // data folder with real input.
    const TPhpResult r = TPhpRunner::RunBlocking(
        settings(), TestEnv::sourceDir() + "/data/Data/transform.php", {{"xmlfile", xml}, {"xslfile", xsl}});
    ASSERT_TRUE(r.ok) << r.message.toStdString();
    QProcess x;
    x.start("xsltproc", {xsl, xml});
    ASSERT_TRUE(x.waitForFinished(30000));
    // White space at either end is left out of the comparison; everything between must be equal.
    EXPECT_EQ(r.output.trimmed(), x.readAllStandardOutput().trimmed());
}

TEST(PhpRunnerText, CharsetFollowsTheBytes) {
    EXPECT_EQ(PreviewCharset("plain"), "UTF-8");
    // The literal is split before the e because a hex escape takes in every hex digit that
    // follows: \x9fe would be read as one number.
    EXPECT_EQ(PreviewCharset("Gr\xc3\xbc\xc3\x9f"
                             "e"),
              "UTF-8");
    // The same word in single bytes: 0xfc cannot start a character in UTF-8, so the text is taken
    // as windows-1252.
    EXPECT_EQ(PreviewCharset("Gr\xfc\xdf"
                             "e"),
              "windows-1252");
}
