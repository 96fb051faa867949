#include "TestEnv.h"
#include "platform/php/PhpRunner.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <gtest/gtest.h>

namespace {

TPhpRunSettings settings() {
    TPhpRunSettings s;
    s.helper = QStringLiteral(LORVIN_APPDIR) + "/lorvin-phprun";
    s.ini = TestEnv::sourceDir() + "/data/Data/phprun.ini";
    s.timeoutMs = 20000;
    return s;
}

QString script(const QString& dir, const QString& name, const QByteArray& code) {
    QFile f(dir + "/" + name);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(code);
    return f.fileName();
}

// The php command line on the same script: the independent oracle of what the engine prints.
QByteArray phpCli(const QString& path) {
    QProcess p;
    p.setWorkingDirectory(QFileInfo(path).absolutePath());
    p.start("php", {"-n", "-d", "display_errors=stdout", "-d", "html_errors=0", "-f", path});
    p.waitForFinished(30000);
    return p.readAllStandardOutput();
}

class PhpRunner : public ::testing::Test {
protected:
    void SetUp() override {
        if (!QFileInfo(settings().helper).isExecutable())
            GTEST_SKIP() << "the PHP runner is not part of this build";
        dir = TestEnv::tempDir();
    }
    QString dir;
};

} // namespace

TEST_F(PhpRunner, OutputAgreesWithThePhpCommandLine) {
    const struct {
        const char* name;
        const char* code;
    } cases[] = {
        {"umlauts.php", "<?php echo \"Grüße €\\n\"; echo strlen('äöü'), \"\\n\";"},
        {"cwd.php", "<?php echo basename(getcwd()), ' ', file_exists('cwd.php') ? 'here' : 'elsewhere';"},
        {"exit.php", "<?php echo 'a'; exit(); echo 'b';"},
        {"html.php", "<html><body><?php for ($i = 0; $i < 3; ++$i) echo \"<p>$i</p>\"; ?></body></html>"},
        {"empty.php", "<?php "},
    };
    for (const auto& c : cases) {
        const QString path = script(dir, c.name, c.code);
        const TPhpResult r = TPhpRunner::RunBlocking(settings(), path, {});
        EXPECT_TRUE(r.ok) << c.name << ": " << r.message.toStdString();
        EXPECT_EQ(r.output, phpCli(path)) << c.name;
    }
}

TEST_F(PhpRunner, VariablesArriveIntactAsPairs) {
    const QString path = script(dir, "get.php", "<?php foreach ($_GET as $k => $v) echo \"[$k=$v]\"; echo $_REQUEST['a'] ?? '-';");
    const TPhpResult r = TPhpRunner::RunBlocking(
        settings(), path, {{"a", "x,y"}, {"b", "1=2"}, {"ü", "Grüße'); echo 'x"}, {"", ""}});
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(QString::fromUtf8(r.output), "[a=x,y][b=1=2][ü=Grüße'); echo 'x][=]x,y");
}

TEST_F(PhpRunner, ErrorsShowInTheOutputAndLoopsAreEnded) {
    const QString fatal = script(dir, "fatal.php", "<?php echo 'vor '; undefined_fn(); echo 'nach';");
    TPhpResult r = TPhpRunner::RunBlocking(settings(), fatal, {});
    EXPECT_TRUE(r.ok) << "a PHP error is part of the run's output";
    EXPECT_TRUE(r.output.startsWith("vor "));
    EXPECT_TRUE(r.output.contains("Call to undefined function undefined_fn()")) << r.output.constData();
    EXPECT_FALSE(r.output.contains("nach"));

    TPhpRunSettings quick = settings();
    quick.timeoutMs = 1000;
    const QString loop = script(dir, "loop.php", "<?php echo 'start'; flush(); while (true) {}");
    r = TPhpRunner::RunBlocking(quick, loop, {});
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.timedOut);
    EXPECT_TRUE(r.output.startsWith("start"));

    TPhpRunSettings capped = settings();
    capped.outputCap = 100000;
    const QString flood = script(dir, "flood.php", "<?php while (true) echo str_repeat('x', 4096);");
    r = TPhpRunner::RunBlocking(capped, flood, {});
    EXPECT_TRUE(r.truncated);
    EXPECT_EQ(r.output.size(), 100000);

    TPhpRunSettings missing = settings();
    missing.library = dir + "/no-such-libphp.so";
    r = TPhpRunner::RunBlocking(missing, fatal, {});
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.message.contains("no-such-libphp.so")) << r.message.toStdString();
}

TEST_F(PhpRunner, TransformScriptAgreesWithXsltproc) {
    if (QProcess::execute("php", {"-r", "exit(class_exists('XSLTProcessor') ? 0 : 1);"}) != 0)
        GTEST_SKIP() << "php has no XSL extension here";
    const QString xml = script(dir, "data.xml", "<?xml version=\"1.0\"?><list><item>Grüße</item><item>b &amp; c</item></list>");
    const QString xsl = script(dir, "style.xsl",
                               "<?xml version=\"1.0\"?><xsl:stylesheet version=\"1.0\" "
                               "xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\"><xsl:output method=\"html\"/>"
                               "<xsl:template match=\"/\"><ul><xsl:for-each select=\"list/item\"><li><xsl:value-of "
                               "select=\".\"/></li></xsl:for-each></ul></xsl:template></xsl:stylesheet>");
    const TPhpResult r = TPhpRunner::RunBlocking(settings(), TestEnv::sourceDir() + "/data/Data/transform.php",
                                                 {{"xmlfile", xml}, {"xslfile", xsl}});
    ASSERT_TRUE(r.ok) << r.message.toStdString();
    QProcess x;
    x.start("xsltproc", {xsl, xml});
    ASSERT_TRUE(x.waitForFinished(30000));
    EXPECT_EQ(r.output.trimmed(), x.readAllStandardOutput().trimmed());
}

TEST(PhpRunnerText, CharsetFollowsTheBytes) {
    EXPECT_EQ(PreviewCharset("plain"), "UTF-8");
    EXPECT_EQ(PreviewCharset("Gr\xc3\xbc\xc3\x9f" "e"), "UTF-8");
    EXPECT_EQ(PreviewCharset("Gr\xfc\xdf" "e"), "windows-1252");
}
