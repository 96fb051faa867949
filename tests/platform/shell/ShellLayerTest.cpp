/*
 * Checks the desktop shell helpers: extension and command-line parsing, quoting for Exec lines,
 * file associations, and the clipboard format table. The association tests run on a private XDG
 * tree: they write desktop entries and mimeapps.list by hand, call RegisterFileAssociation and
 * RestoreFileAssociation, then read the outcome back through the query functions and from the
 * files themselves. Registration leaves a record that the undo depends on, so the order of calls
 * within a test matters. Checks that need a host tool run only where that tool is installed.
 */
#include "TestEnv.h"
#include "XdgTreeTest.h"

#include "platform/shell/qfClipBrd.h"
#include "platform/shell/qfIconStuff.h"
#include "qfUnits/qfCodec.h"
#include <QRegularExpression>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

namespace {

// The private XDG tree, with desktop entries of its own.
class XdgTree : public XdgTreeTest {
protected:
    // The id serves as both file name and Name, and exec goes in verbatim, so the caller supplies
    // any field code such as %f. The file is flushed and closed when f goes out of scope, before
    // anything reads it. A failed ASSERT leaves only this helper, not the calling test.
    void writeEntry(const QString& id, const QString& exec) {
        QFile f(tree.dataHome + "/applications/" + id);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(("[Desktop Entry]\nType=Application\nName=" + id + "\nExec=" + exec + "\n").toUtf8());
    }
};

} // namespace

TEST(ShellHelpers, ExtensionsCommandsAndEnvironment) {
    for (const char* e : {"html", ".html", "page.html", "/x/y/page.html"})
        EXPECT_EQ(BareExtension(e), "html") << e;
    for (const char* ok : {"php", "tar-gz", "c++", "x_1", "bak~"})
        EXPECT_TRUE(IsAssociableExtension(ok)) << ok;
    // Each of these holds a character that is refused, or is empty; the accepted ones above show
    // that "-", "+", "_" and "~" are allowed besides letters and digits.
    for (const char* bad : {"", "p p", "a/b", "*", "a;b", "ä", "x|y", "a\"b"})
        EXPECT_FALSE(IsAssociableExtension(bad)) << bad;
    EXPECT_EQ(MimeTypeForExtension(".php"), "application/x-php");
    // An unknown extension gives an empty type, while the type name below falls back to the
    // extension as passed, dot included.
    EXPECT_EQ(MimeTypeForExtension("zz-no-such-ext"), "");
    EXPECT_EQ(GetShellTypeName(".zz-no-such-ext"), ".zz-no-such-ext");

    // Where sh lives differs between systems, so the expected value is looked up instead of
    // written down.
    const QString sh = QStandardPaths::findExecutable("sh");
    // Absolute paths come back as written, without quotes and arguments; bare names are searched
    // for, and an unknown one gives an empty string. A leading env with its assignments is
    // skipped. The last row has two backslashes before each inner quote, because a desktop entry
    // is unescaped twice: \\" becomes \" as a string value, then " as a quoted argument.
    const struct {
        const char* command;
        QString expected;
    } commands[] = {
        {"\"/opt/my editor/bin/ed\" \"%f\"", "/opt/my editor/bin/ed"},
        {"/usr/bin/gedit %U", "/usr/bin/gedit"},
        {"sh -c 'x'", sh},
        {"env LANG=C sh %F", sh},
        {"no-such-program-here %f", ""},
        {"\"/a \\\\\"q\\\\\" b/p\" %f", "/a \"q\" b/p"},
    };
    for (const auto& c : commands)
        EXPECT_EQ(CommandToExePath(c.command), c.expected) << c.command;
    qputenv("LORVIN_TEST_DIR", "/opt/x");
    // Unknown variables stay in the text as they are instead of becoming empty.
    EXPECT_EQ(ExpandEnvStrings("%LORVIN_TEST_DIR%/bin %NO_SUCH_VAR_X%"), "/opt/x/bin %NO_SUCH_VAR_X%");
    EXPECT_EQ(QuoteExecArgument("/usr/bin/lorvin"), "/usr/bin/lorvin");
    // The space forces double quotes around the whole path. Within them the quotes and the dollar
    // sign get two backslashes each, and the apostrophe needs none.
    EXPECT_EQ(QuoteExecArgument("/it's \"a\" $x"), "\"/it's \\\\\"a\\\\\" \\\\$x\"");
    EXPECT_EQ(CommandToExePath(QuoteExecArgument("/it's \"a\" $x") + " %F"), "/it's \"a\" $x");
    // A "%" of the path is doubled, so the desktop never reads it as a field code, and read back.
    for (const QString& path :
         {QString("/opt/100%/lorvin"), QString("/opt/a%f b/lorvin"), QString("/x/%HOME%/lorvin")}) {
        SCOPED_TRACE(path.toStdString());
        const QString quoted = QuoteExecArgument(path);
        // The pattern finds a single "%" with another character after it. In /opt/100%%/lorvin
        // neither sign matches: the first is followed by "%", the second is preceded by one.
        EXPECT_FALSE(quoted.contains(QRegularExpression("(^|[^%])%[^%]"))) << quoted.toStdString();
        // The %HOME% path would come back changed if reading a command also expanded environment
        // variables.
        EXPECT_EQ(CommandToExePath(quoted + " %F"), path);
    }
}

TEST_F(XdgTree, AssociationIsTheDesktopsDefaultAndCanBeUndone) {
    writeEntry("previous.desktop", "/usr/bin/previous %f");
    {
        // The comment line, the second default and the [Other] group are there to be found again
        // after registering. The block closes the file before the library reads it.
        QFile f(tree.configHome + "/mimeapps.list");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("# mine\n[Default "
                "Applications]\napplication/x-php=previous.desktop\ntext/css=keep.desktop\n\n[Other]\nx=y\n");
    }
    EXPECT_EQ(DefaultDesktopEntry("application/x-php"), "previous.desktop");
    EXPECT_EQ(GetAssociatedProgram("page.php"), "/usr/bin/previous");

    QString error;
    // The extension is given without a dot here and with one in later calls; both forms must mean
    // the same association.
    ASSERT_TRUE(RegisterFileAssociation(tree, "php", "Lorvin.php", "PHP-Skript", program, 0, "", "", "", true,
                                        &error))
        << error.toStdString();
    EXPECT_TRUE(IsAssociatedWithUs(tree, ".php"));
    // The extension already has a MIME type, so that type is reused and no new one is made up.
    EXPECT_EQ(DefaultDesktopEntry("application/x-php"), "lorvin.desktop");
    EXPECT_EQ(GetAssociatedProgram(".php"), program);
    int rc = 0;
    if (!QStandardPaths::findExecutable("xdg-mime").isEmpty()) {
        EXPECT_EQ(run("xdg-mime", {"query", "default", "application/x-php"}), "lorvin.desktop");
    }
    if (!QStandardPaths::findExecutable("desktop-file-validate").isEmpty()) {
        const QString out =
            run("desktop-file-validate", {tree.dataHome + "/applications/lorvin.desktop"}, &rc);
        EXPECT_EQ(rc, 0) << out.toStdString();
        EXPECT_FALSE(out.contains("error")) << out.toStdString();
    }
    QFile list(tree.configHome + "/mimeapps.list");
    ASSERT_TRUE(list.open(QIODevice::ReadOnly));
    // This snapshot is also what the second registration is compared with further down.
    const QString text = QString::fromUtf8(list.readAll());
    list.close();
    EXPECT_TRUE(text.startsWith("# mine\n")) << "other lines are kept";
    EXPECT_TRUE(text.contains("text/css=keep.desktop"));
    EXPECT_TRUE(text.contains("[Other]\nx=y"));

    // A second run changes nothing.
    ASSERT_TRUE(RegisterFileAssociation(tree, ".php", "Lorvin.php", "PHP-Skript", program, 0, "", "", "",
                                        false, &error));
    ASSERT_TRUE(list.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(list.readAll()), text);
    list.close();

    // Undoing gives the previous program back.
    ASSERT_TRUE(RestoreFileAssociation(tree, "php", true, &error)) << error.toStdString();
    EXPECT_FALSE(IsAssociatedWithUs(tree, "php"));
    // Two registrations came before this undo. Had the second one recorded lorvin.desktop as the
    // previous default, the undo would lead back to it and not to previous.desktop.
    EXPECT_EQ(DefaultDesktopEntry("application/x-php"), "previous.desktop");
    EXPECT_FALSE(RestoreFileAssociation(tree, "php", false, &error)) << "nothing left to undo";
}

TEST_F(XdgTree, UnknownExtensionsGetATypeOfTheirOwnAndBadInputWritesNothing) {
    QString error;
    // The description contains <, > and & because it ends up in an XML package, which xmllint can
    // parse only if they are escaped.
    ASSERT_TRUE(RegisterFileAssociation(tree, "lvtest", "Lorvin.lvtest", "Lorvin <Test> & Co", program, 0, "",
                                        "", "", true, &error))
        << error.toStdString();
    const QString package = tree.dataHome + "/mime/packages/lorvin.xml";
    int rc = 0;
    if (!QStandardPaths::findExecutable("xmllint").isEmpty()) {
        const QString out = run("xmllint", {"--noout", package}, &rc);
        EXPECT_EQ(rc, 0) << out.toStdString();
    }
    // With no known type for the extension, one is formed from it: lvtest gives
    // application/x-lorvin-lvtest.
    EXPECT_EQ(DefaultDesktopEntry("application/x-lorvin-lvtest"), "lorvin.desktop");
    if (!QStandardPaths::findExecutable("update-mime-database").isEmpty() &&
        !QStandardPaths::findExecutable("gio").isEmpty()) {
        QFile sample(root + "/sample.lvtest");
        ASSERT_TRUE(sample.open(QIODevice::WriteOnly));
        sample.write("hello\n"); // an empty file is typed by its emptiness, not its name
        sample.close();
        EXPECT_TRUE(run("gio", {"info", "-a", "standard::content-type", sample.fileName()})
                        .contains("application/x-lorvin-lvtest"));
    }

    // Each row has one thing wrong. The two php rows use a valid extension, so their refusal must
    // come from the "|" in the description or from the missing program.
    const struct {
        const char* ext;
        const char* description;
        bool programExists;
    } refused[] = {
        {"", "x", true}, {"a b", "x", true}, {"php", "a|b", true}, {"php", "x", false}, {"*", "x", true}};
    for (const auto& r : refused) {
        EXPECT_FALSE(RegisterFileAssociation(tree, r.ext, "Lorvin.x", r.description,
                                             r.programExists ? program : root + "/missing", 0, "", "", "",
                                             false, &error))
            << r.ext;
        EXPECT_FALSE(error.isEmpty());
        // Only lvtest was registered above, so php must still be free after every refusal.
        EXPECT_FALSE(IsAssociatedWithUs(tree, "php"));
    }
}

TEST(ShellHelpers, ClipboardFormatTable) {
    using namespace qfClipBrd;
    EXPECT_EQ(ClipFormatName(1), "Text");
    EXPECT_EQ(ClipFormatName(142), "DSPEnhMetafile");
    EXPECT_EQ(ClipFormatMimeType(ClipFormatHtml()), "text/html");
    EXPECT_EQ(ClipFormatMimeType(ClipFormatFileName()), "text/uri-list");
    const int a = RegisterClipFormat("Lorvin Test Format");
    // Registered formats are numbered from 0xC000 up, clear of the predefined ones such as 1 and
    // 142.
    EXPECT_GE(a, 0xC000);
    EXPECT_EQ(RegisterClipFormat("lorvin test FORMAT"), a) << "the same name gives the same number";
    // The filter ignores case, so a second entry in the other spelling would be counted too.
    EXPECT_EQ(ClipFormatNames().filter("Lorvin Test Format", Qt::CaseInsensitive).size(), 1);
    EXPECT_EQ(ClipFormatName(99999), "");
}

// mimeapps.list is read whole before it is changed: a file that cannot be read, is not text or is too
// large is left as it is and the association fails with the reason; a large one keeps every line.
TEST_F(XdgTree, AMimeappsListThatCannotBeReadWholeIsNeverWrittenOver) {
    const QString list = tree.configHome + "/mimeapps.list";
    QByteArray large = "[Default Applications]\ntext/html=firefox.desktop\n";
    // The current size goes into every key, which keeps the keys distinct while the text grows to
    // at least 5 MiB.
    while (large.size() < 5 * 1024 * 1024)
        large += "x-test/type" + QByteArray::number(large.size()) + "=some.desktop\n";
    struct Case {
        const char* name;
        QByteArray bytes;
        bool unreadable;
        qint64 sparseSize; // a file this large, mostly holes
        bool registers;
    };
    // The byte FC can't occur in UTF-8. 65 << 20 is 68157440 bytes, one MiB above the limit named
    // in the row.
    const Case cases[] = {
        {"unreadable", "[Default Applications]\ntext/html=firefox.desktop\n", true, 0, false},
        {"not UTF-8", "[Default Applications]\ntext/html=f\xFC\x72.desktop\n", false, 0, false},
        {"over 64 MiB", "[Default Applications]\ntext/html=firefox.desktop\n", false, 65 << 20, false},
        {"5 MB", large, false, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A record from an earlier round would spoil the check that a refused association leaves
        // none.
        QFile::remove(tree.recordFile);
        {
            QFile f(list);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(c.bytes);
            if (c.sparseSize) {
                ASSERT_TRUE(f.resize(c.sparseSize));
            }
        }
        const QByteArray before = [&] {
            QFile f(list);
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        }();
        // The failure is injected for this one path, so it doesn't depend on file permissions,
        // which root ignores. The probe refers to c and list, so the former one is put back right
        // after the call, before an assertion can leave the loop.
        const auto previous =
            qfCodec::SetReadFailureProbe([&](const QString& p) { return c.unreadable && p == list; });
        QString error;
        const bool registered = RegisterFileAssociation(tree, "php", "Lorvin.php", "PHP-Skript", program, 0,
                                                        "", "", "", false, &error);
        qfCodec::SetReadFailureProbe(previous);
        EXPECT_EQ(registered, c.registers) << error.toStdString();
        QFile f(list);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray after = f.readAll();
        if (c.registers) {
            EXPECT_TRUE(after.contains("text/html=firefox.desktop"));
            EXPECT_GE(after.size(), large.size());
            // The last 40 bytes show that the end of the large file wasn't cut off.
            EXPECT_TRUE(after.contains(large.right(40)));
            ASSERT_TRUE(RestoreFileAssociation(tree, "php", false, &error)) << error.toStdString();
        } else {
            EXPECT_FALSE(error.isEmpty());
            // A plain comparison keeps a failure from printing 65 MiB of bytes.
            EXPECT_TRUE(after == before) << "the file was changed";
            EXPECT_FALSE(QFileInfo::exists(tree.recordFile));
        }
    }
}
