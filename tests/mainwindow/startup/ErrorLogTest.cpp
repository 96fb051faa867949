/*
 * Calls the error log functions and checks what they leave behind: the bytes in Errors.log, the
 * recorded message boxes, the entry count and the requests to close the program. A test starts
 * from the fixture's fresh state, changes the globals, the folder probe or the queued answers it
 * needs, logs or reports something and then reads the results. Answers have to be queued before
 * the call, because a question takes its answer while LogError is still running. Exceptions take
 * the same route, with their report as the message of an entry.
 */
#include "StartupFixture.h"

#include "qfUnits/qfSomeFunctions.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QRegularExpression>

#include <cerrno>
#include <new>
#include <stdexcept>

using ErrorLog = StartupFixture;

namespace {
// The log files outside the program folder carry this name in front, so it is taken from the
// running executable instead of being written out.
QString programName() {
    return QFileInfo(QCoreApplication::applicationFilePath()).fileName();
}
} // namespace

TEST_F(ErrorLog, EntryLayout) {
    // Time and error code are passed in, so the entry is reproducible. The date alone follows the
    // system locale, hence the same QLocale call in the expectation.
    const QDateTime when(QDate(2026, 3, 4), QTime(5, 6, 7));
    const QString stamp = QLocale::system().toString(when.date(), QLocale::ShortFormat) + " 05:06:07";
    // The system error gets a bullet of its own after the message lines. It is there for code 0
    // too, which is why "a\nb" further down counts three bullets.
    EXPECT_EQ(BuildErrorLogEntry("Zeile eins\r\nZeile zwei", true, when, ENOENT),
              "An Error Occurred - " + stamp +
                  " - Lorvin Version: 1.2.3.4\r\n"
                  "   • Zeile eins\r\n"
                  "   • Zeile zwei\r\n"
                  "   • WinSysError: 2 -> No such file or directory");
    // Line breaks of any form count as lines of the message.
    EXPECT_EQ(BuildErrorLogEntry("a\nb", true, when, 0).count("   • "), 3);
    // Without the header the entry is the message as given.
    EXPECT_EQ(BuildErrorLogEntry("a\r\nb", false, when, ENOENT), "a\r\nb");
}

TEST_F(ErrorLog, WritesEntryAndEmptyLineInTheProgramFolder) {
    // LogError takes the code from errno itself, so nothing that might change errno may come
    // between this line and the call.
    errno = EACCES;
    LogError("Etwas ging schief.\r\nZweite Zeile", true, false);
    LogError("ohne Kopf", false, false);
    const QString log = AppDir + "/Errors.log";
    QFile f(log);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // Read raw, since readFile decodes the text and would hide which encoding is on disk.
    const QByteArray bytes = f.readAll();
    // Windows-1252 on disk: the bullet is byte 0x95.
    EXPECT_TRUE(bytes.contains("\r\n   \x95 Etwas ging schief.\r\n   \x95 Zweite Zeile\r\n"));
    const QString text = readFile(log);
    // The date is left open because LogError uses the current time. Each entry ends with an empty
    // line, and the one without header has no system error line either.
    static const QRegularExpression layout(
        "^An Error Occurred - .+ \\d\\d:\\d\\d:\\d\\d - Lorvin Version: 1\\.2\\.3\\.4\r\n"
        "   • Etwas ging schief\\.\r\n"
        "   • Zweite Zeile\r\n"
        "   • WinSysError: 13 -> Permission denied\r\n"
        "\r\n"
        "ohne Kopf\r\n"
        "\r\n$");
    EXPECT_TRUE(layout.match(text).hasMatch()) << qPrintable(text);
    EXPECT_EQ(ErrorCount(), 2);
    EXPECT_TRUE(boxes.isEmpty());
}

TEST_F(ErrorLog, LogFileCascade) {
    const QString other = programName() + " - Errors.log";
    struct Case {
        const char* name;
        QStringList unwritable;
        QString expected; // empty: no file at all
    } cases[] = {
        {"program folder", {}, AppDir + "/Errors.log"},
        {"data folder next", {AppDir}, DataDir + "/" + other},
        {"private temporary folder last", {AppDir, DataDir}, GetTempDir() + "/" + other},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The probe stays installed after this statement, so the lambda holds its own copy of the
        // list.
        const QStringList unwritable = c.unwritable;
        SetErrorLogFolderProbe([unwritable](const QString& folder) { return !unwritable.contains(folder); });
        // A file from an earlier run could satisfy the check below without anything having been
        // written.
        QFile::remove(c.expected);
        EXPECT_EQ(ErrorLogFile(), c.expected);
        LogError("Kaskade", true, false);
        EXPECT_TRUE(readFile(c.expected).contains("   • Kaskade\r\n")) << qPrintable(c.expected);
        QFile::remove(c.expected);
    }
    // The temporary folder is this user's own.
    EXPECT_EQ(QFileInfo(GetTempDir()).permissions() &
                  (QFile::ReadOther | QFile::WriteOther | QFile::ReadGroup | QFile::WriteGroup),
              QFile::Permissions());
}

// The show flag is false here, yet the message appears, without header, because it would be lost
// otherwise. An entry that reached no file is not counted.
TEST_F(ErrorLog, NoWritableFolderShowsTheMessageOnly) {
    SetErrorLogFolderProbe([](const QString&) { return false; });
    LogError("Nirgends", true, false);
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0].text, "Nirgends");
    EXPECT_EQ(boxes[0].flags & mb::IconMask, mb::ICONERROR);
    EXPECT_FALSE(QFileInfo::exists(AppDir + "/Errors.log"));
    EXPECT_EQ(ErrorCount(), 0);
}

TEST_F(ErrorLog, ShowFlagAndForceDebug) {
    LogError("gezeigt", true, true);
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes[0].text.startsWith("An Error Occurred - "));
    EXPECT_TRUE(boxes[0].text.endsWith("   • gezeigt")); // without the system error line
    boxes.clear();
    // Overrides the false show flag of the next call.
    ForceDebug = true;
    LogError("erzwungen", false, false);
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0].text, "erzwungen");
}

TEST_F(ErrorLog, RestartQuestionAtMaxErrors) {
    // Entries 1 and 2 pass silently, 3 and 4 each ask, so four calls use up exactly the two queued
    // answers.
    MaxErrors = 3;
    LanguageStore->Lines.setText(
        "[Messages]\r\nRestartRequest=Fehler.%nOrdner \"%s\"%nan %s.%nBeenden ?\r\n");
    AppSupport = "support@quenford.example";
    answers = {IDNO, IDNO};
    for (int i = 0; i < 4; ++i)
        LogError("e", false, false);
    ASSERT_EQ(boxes.size(), 2); // at the 3rd and at the 4th entry
    // The count and a space go in front of the stored text, %n becomes a line break, and the two
    // %s take the log's folder and then AppSupport.
    EXPECT_EQ(boxes[0].text,
              "3 Fehler.\r\nOrdner \"" + AppDir + "\"\r\nan support@quenford.example.\r\nBeenden ?");
    EXPECT_EQ(boxes[0].flags, mb::YESNO | mb::DEFBUTTON2 | mb::ICONINFORMATION);
    EXPECT_TRUE(boxes[1].text.startsWith("4 "));
    EXPECT_EQ(closedApplication, 0);

    // A "no" holds for one entry only: the fifth asks again, and "yes" closes the program.
    answers = {IDYES};
    LogError("e", false, false);
    EXPECT_EQ(closedApplication, 1);
}

// The question points to the log that was written, wherever the cascade put it.
TEST_F(ErrorLog, RestartQuestionNamesTheLogInUse) {
    MaxErrors = 1;
    LanguageStore->Lines.setText(
        "[Messages]\r\nRestartRequest=Datei \"Errors.log\" im Verzeichnis \"%s\" an %s.\r\n");
    AppSupport = "support";
    // With the program folder refused, the log moves to the data folder under its longer name. The
    // question must then replace the file name inside the stored text as well as the folder.
    SetErrorLogFolderProbe([](const QString& folder) { return folder != AppDir; });
    answers = {IDNO};
    LogError("e", false, false);
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0].text, "1 Datei \"" + programName() + " - Errors.log\" im Verzeichnis \"" + DataDir +
                                 "\" an support.");
}

// The log is private to its user and never written through a symbolic link someone put in its place.
TEST_F(ErrorLog, LogIsOwnerOnlyAndNoLinkIsFollowed) {
    LogError("privat", true, false);
    const QString log = AppDir + "/Errors.log";
    EXPECT_EQ(QFileInfo(log).permissions() &
                  (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther),
              QFile::Permissions());
    EXPECT_TRUE(readFile(log).contains("privat"));

    // QFile::link does not overwrite, so the real log has to go before a link can take its name.
    ASSERT_TRUE(QFile::remove(log));
    const QString target = root + "/elsewhere.txt";
    writeFile(target, "kept");
    ASSERT_TRUE(QFile::link(target, log));
    LogError("umgeleitet", true, false);
    EXPECT_EQ(readFile(target), "kept");
}

TEST_F(ErrorLog, NoAfterHundredErrorsClosesAnyway) {
    MaxErrors = 20;
    for (int i = 0; i < 100; ++i) {
        // Assigned, not appended: the first 19 rounds ask nothing, and their unused answers would
        // pile up.
        answers = {IDNO};
        LogError("e", false, false);
    }
    EXPECT_EQ(closedApplication, 0);
    // 100 - 20 + 1 = 81, as the 20th entry already asks.
    EXPECT_EQ(boxes.size(), 81); // questions from the 20th to the 100th entry
    boxes.clear();
    answers = {IDNO};
    LogError("e", false, false);
    // Past 100 entries a "no" no longer counts: the question is still asked, then a second box
    // announces the closing. That box finds the queue empty and gets the default answer.
    ASSERT_EQ(boxes.size(), 2);
    EXPECT_TRUE(boxes[0].text.startsWith("101 Fehler sind bereits aufgetreten.\r\n"));
    EXPECT_EQ(boxes[1].text, "Authorization override !\r\nApplication will be closed now !");
    EXPECT_EQ(boxes[1].flags & mb::IconMask, mb::ICONWARNING);
    EXPECT_EQ(closedApplication, 1);
}

TEST_F(ErrorLog, FailedQuestionClosesTheProgram) {
    MaxErrors = 1;
    // A question that could not be shown is treated like "yes", not like "no".
    answers = {IDFAILED};
    LogError("e", false, false);
    EXPECT_EQ(closedApplication, 1);
}

TEST_F(ErrorLog, LowResourcesRescue) {
    // Nothing could be closed: a warning only, no entry.
    closedEditors = false;
    // The fourth argument asks for the rescue, and closedEditors is what the shell answers when
    // told to close windows.
    LogError("knapp", true, false, true);
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0].caption, "Lorvin Warning.");
    EXPECT_TRUE(boxes[0].text.startsWith("Es wird empfohlen das Programm zu beenden,"));
    EXPECT_FALSE(QFileInfo::exists(AppDir + "/Errors.log"));
    EXPECT_EQ(ErrorCount(), 0);

    // Windows were closed: the warning says so, the entry is written and the rescue counts too.
    boxes.clear();
    closedEditors = true;
    LogError("knapp", true, false, true);
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes[0].text.startsWith("Ungeänderte Dokumente wurden geschlossen.\r\n"));
    EXPECT_TRUE(readFile(AppDir + "/Errors.log").contains("   • knapp"));
    // One for the rescue and one for the entry.
    EXPECT_EQ(ErrorCount(), 2);
}

TEST_F(ErrorLog, StaleOutOfMemoryCodeDoesNotCloseWindows) {
    // Had the errno value started a rescue, this would give a warning box and a count of 2 instead
    // of no box and 1.
    closedEditors = true;
    errno = ENOMEM;
    LogError("gewöhnlicher Fehler", true, false);
    EXPECT_TRUE(boxes.isEmpty());
    EXPECT_EQ(ErrorCount(), 1);
}

TEST_F(ErrorLog, ExceptionReportLayout) {
    const std::runtime_error e("kaputt");
    const TExceptionInfo info = ExceptionInfoOf(e, sizeof(e));
    EXPECT_EQ(BuildExceptionReport(info, "Kontext", "QPushButton", "btnOk"),
              "Kontext\r\n"
              "Name: std::runtime_error - Instance: " +
                  QString::number(sizeof(e)) +
                  " - HC: 0\r\n"
                  "Message: \"kaputt\"\r\n"
                  "Involved Class: QPushButton - [ Specific Name: btnOk ]");
    // An empty context drops its line altogether, while empty class and object names are filled
    // with "Not Available".
    EXPECT_EQ(BuildExceptionReport(info, "", "", ""),
              "Name: std::runtime_error - Instance: " + QString::number(sizeof(e)) +
                  " - HC: 0\r\nMessage: \"kaputt\"\r\nInvolved Class: Not Available - [ Specific Name: Not "
                  "Available ]");
}

TEST_F(ErrorLog, ReportNamesTheControlAndLogsTheSplashEntry) {
    QObject control;
    control.setObjectName("MainForm");
    // Makes one report produce two entries, the first with an extra splash line above the context.
    SplashWindowExists = true;
    ReportException(std::logic_error("x"), "[ Unhandled Exception ]", &control, false);
    const QString text = readFile(AppDir + "/Errors.log");
    const qsizetype first = text.indexOf("   • Error during SplashScreen\r\n   • [ Unhandled Exception ]");
    // An empty line followed by a new header marks where the second entry starts.
    const qsizetype second = text.indexOf("\r\n\r\nAn Error Occurred - ");
    ASSERT_GE(first, 0) << qPrintable(text);
    EXPECT_GT(second, first);
    // Not a control: its class is named, its name is not.
    EXPECT_EQ(text.count("Involved Class: QObject - [ Specific Name: Not Available ]"), 2);
    EXPECT_EQ(ErrorCount(), 2);
    EXPECT_TRUE(boxes.isEmpty());
}

TEST_F(ErrorLog, OutOfMemoryIsReportedThroughTheRescue) {
    closedEditors = true;
    // Really thrown, because ReportCurrentException looks at the exception being handled and has
    // to run inside the catch block.
    try {
        throw std::bad_alloc();
    } catch (...) {
        ReportCurrentException("Kontext", nullptr, true);
    }
    ASSERT_EQ(boxes.size(), 1); // the warning; the report itself is not shown
    EXPECT_EQ(boxes[0].caption, "Lorvin Warning.");
    EXPECT_TRUE(readFile(AppDir + "/Errors.log").contains("Name: std::bad_alloc"));
}

TEST_F(ErrorLog, UnknownExceptionsAreReported) {
    try {
        // An int has no message or std::exception base, so the report is left with the type name
        // and an instance size of 0.
        throw 42;
    } catch (...) {
        ReportCurrentException("", nullptr, false);
    }
    EXPECT_TRUE(readFile(AppDir + "/Errors.log").contains("Name: int - Instance: 0 - HC: 0"));
}
