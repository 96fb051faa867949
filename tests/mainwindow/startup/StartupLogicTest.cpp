/*
 * Checks the logic that runs around program start: the required-file list, command-line switches,
 * folders and start counter, message texts, language files and message-box answers. Most tests
 * walk a table of cases, with SCOPED_TRACE or a streamed text naming the row that failed. The
 * functions under test read and set process-wide values such as AppDir, DataDir, LangPath and
 * LanguageStore, so a test points these at its own or the shipped files before it makes the call.
 * Files are created below the fixture's root, and boxes shown by the code are recorded in boxes
 * and answered from answers.
 */
#include "StartupFixture.h"

#include "mainwindow/LanguageFiles.h"
#include "mainwindow/StartUp.h"
#include "qfUnits/qfFileNames.h"
#include "qfUnits/qfSomeFunctions.h"

#include <QCoreApplication>
#include <QDirIterator>
#include <QFileInfo>
#include <QRegularExpression>

using StartupLogic = StartupFixture;

// ---- Required files ----------------------------------------------------------------------------

TEST_F(StartupLogic, RequiredFilesTable) {
    // These files must exist so that the passing rows find something. The folder exists too, so
    // its row fails for being a folder and not for being absent.
    writeFile(AppDir + "/x.dll", "x");
    writeFile(AppDir + "/Data/settings.ini", "[Options]");
    writeFile(DataDir + "/user.dat", "u");
    QDir().mkpath(AppDir + "/folder");
    // {self} and {data} are followed by a slash in the list, while {windows} and {system} bring
    // their own: "{windows}lorvin-none" becomes "/usr/share/lorvin-none". Just the first
    // placeholder of a line is replaced, so "{self}/{self}.dll" is looked for as AppDir +
    // "/{self}.dll".
    struct Case {
        const char* name;
        QString list; // content of the list file
        bool ok;
        QString missing; // expected missing path when !ok
    } cases[] = {
        {"empty list passes", "", true, {}},
        {"comments and blank lines only", "; a comment\r\n\r\n   \r\n  ; indented comment\r\n", true, {}},
        {"self placeholder in capitals", "{SELF}/x.dll\r\n", true, {}},
        {"data placeholder", "  {Data}/user.dat  \r\n", true, {}},
        {"several files", "{self}/x.dll\r\n{self}/Data/settings.ini\r\n", true, {}},
        {"first missing stops the check", "{self}/x.dll\r\n{self}/gone.so\r\n{self}/also-gone\r\n", false,
         AppDir + "/gone.so"},
        {"second placeholder stays", "{self}/{self}.dll\r\n", false, AppDir + "/{self}.dll"},
        {"a folder is not a file", "{self}/folder\r\n", false, AppDir + "/folder"},
        {"windows and system folders", "{windows}lorvin-none\r\n", false, "/usr/share/lorvin-none"},
        {"system folder", "{SYSTEM}lorvin-none.so\r\n", false, "/usr/lib/lorvin-none.so"},
    };
    // The same list file is overwritten for each row, and missing starts empty again, so a path
    // reported for one row cannot satisfy a later one.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString list = root + "/RequiredFiles.dat";
        writeFile(list, c.list);
        QString missing;
        EXPECT_EQ(CheckRequiredFiles(list, missing), c.ok);
        // The reported path is compared for failing rows alone; what missing holds after a pass is
        // not part of the contract.
        if (!c.ok) {
            EXPECT_EQ(missing, c.missing);
        }
    }
}

// An absent list is a failure, unlike an empty one, which passes. The list's own path is reported,
// so the caller still has a file to name.
TEST_F(StartupLogic, MissingListFileNamesItself) {
    QString missing;
    EXPECT_FALSE(CheckRequiredFiles(AppDir + "/Data/RequiredFiles.dat", missing));
    EXPECT_EQ(missing, AppDir + "/Data/RequiredFiles.dat");
}

TEST_F(StartupLogic, ShippedListPassesInTheProgramFolder) {
    // {self} expands to AppDir, so AppDir has to point at the shipped folder before the check, or
    // such entries would be sought in the fixture's folder.
    AppDir = TestEnv::sourceDir() + "/data"; // the shipped program-folder files
    QString missing;
    EXPECT_TRUE(CheckRequiredFiles(AppDir + "/Data/RequiredFiles.dat", missing)) << qPrintable(missing);
}

// ---- Switches ----------------------------------------------------------------------------------

TEST_F(StartupLogic, MatchSwitchTable) {
    // The name must equal the whole word after "-", "--" or "/", without regard to case. For
    // "help", "-hel" is too short and "-help-me.html" too long; "-O-p" is neither "o" nor "p".
    struct Case {
        const char* name;
        const char* param;
        bool match;
    } cases[] = {
        {"v", "-v", true},         {"v", "/V", true},         {"v", "--v", true},
        {"v", "-version", false},  {"v", "--verbose", false}, {"v", "x/v/y", false},
        {"v", "v", false},         {"v", "--", false},        {"help", "/HELP", true},
        {"help", "--help", true},  {"help", "-hel", false},   {"help", "-help-me.html", false},
        {"?", "/?", true},         {"o", "-O-p", false},      {"p", "-o-P", false},
        {"about", "-About", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MatchSwitch(c.name, c.param), c.match) << c.name << " in " << c.param;
}

// Which parameters are switches: only those beginning with "-" and the exact "/" forms; every other
// parameter is a path, existing or not.
TEST_F(StartupLogic, SwitchOrPathTable) {
    const QString file = root + "/v/-o.html"; // an existing file, even one named like a switch
    writeFile(file, "<html>");
    // This folder and the file above exist on disk while other path rows need not, so the answer
    // has to come from the text of the parameter.
    QDir().mkpath(root + "/srv/v/help");
    // Being a switch and being a known one are separate questions: "-version" counts as a switch
    // here although MatchSwitch does not accept it as "v". With a slash the whole text must fit,
    // so "/vx" and "/v/" are paths; "/dhtml=" is the one slash form in the table that carries a
    // value.
    struct Case {
        QString param;
        bool isSwitch;
    } cases[] = {
        {"-v", true},
        {"-version", true},
        {"--help", true},
        {"-o-p", true},
        {"/v", true},
        {"/V", true},
        {"/?", true},
        {"/help", true},
        {"/o", true},
        {"/p", true},
        {"/About", true},
        {"/dhtml=/srv/page.htm", true},
        {"/var/www/new.html", false},  // missing file below /var
        {root + "/srv/v/help", false}, // existing folder holding /v and /help
        {"/tmp/p/o/new.htm", false},   // missing path holding /p and /o
        {"/vx", false},
        {"/v/", false},
        {"/o/p", false},
        {"x/o", false},
        {"v", false},
        {"", false},
        {file, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsStartSwitch(c.param), c.isSwitch) << qPrintable(c.param);
}

TEST_F(StartupLogic, FirstPassBoxes) {
    const QString existing = root + "/v/help/page.html"; // an existing file whose path holds /v and /help
    writeFile(existing, "<html>");
    using B = StartBox;
    // Each list begins with the program path, as a command line does. The boxes come back in
    // parameter order and repeats are kept, so "/?" and "-help" give Help twice. "-v/?" is one
    // word that equals no known switch and gives nothing.
    struct Case {
        const char* name;
        QStringList params;
        QList<StartBox> boxes;
    } cases[] = {
        {"no parameters", {"/usr/bin/lorvin"}, {}},
        {"program path is never a switch", {"/opt/v/help/lorvin"}, {}},
        {"version", {"lorvin", "-v"}, {B::Version}},
        {"a longer word is no switch", {"lorvin", "--verbose", "-version", "-help-me.html"}, {}},
        {"exact slash form", {"lorvin", "/v"}, {B::Version}},
        {"missing path holding /v is a path", {"lorvin", "/tmp/none/v/x.htm"}, {}},
        {"missing file below /var is a path", {"lorvin", "/var/www/new.html"}, {}},
        {"existing file is never a switch", {"lorvin", existing}, {}},
        {"existing folder is a path", {"lorvin", root + "/v/help"}, {}},
        {"help and question mark", {"lorvin", "/?", "-help"}, {B::Help, B::Help}},
        {"one parameter is one switch", {"lorvin", "-v/?"}, {}},
        {"the file of dhtml is no switch text", {"lorvin", "-dhtml=/srv/v/help.htm"}, {}},
        {"every parameter is tested", {"lorvin", "-o", "-v", "x", "/help"}, {B::Version, B::Help}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(StartBoxesFor(c.params), c.boxes);
    }
}

TEST_F(StartupLogic, SwitchEffectsTable) {
    // SwitchEffectsFor looks at one parameter and reports what it asks for. "-o-p" sets neither
    // flag, because the whole word is compared and not its parts.
    struct Case {
        const char* param;
        bool o, p, about;
    } cases[] = {
        {"-o", true, false, false},     {"/O", true, false, false},
        {"x/o", false, false, false},   {"-o-p", false, false, false},
        {"/about", false, false, true}, {"-x", false, false, false},
        {"/p", false, true, false},     {"/tmp/p/o/new.htm", false, false, false},
        {"/o/p", false, false, false},  {"-dhtml=/srv/o/p.htm", false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.param);
        const TSwitchEffects fx = SwitchEffectsFor(c.param);
        EXPECT_EQ(fx.newDocument, c.o);
        EXPECT_EQ(fx.newProject, c.p);
        EXPECT_EQ(fx.showAbout, c.about);
        // No row names an existing file, so the field must stay empty. The "-dhtml=/srv/o/p.htm"
        // row relies on that path being absent from the machine running the test.
        EXPECT_TRUE(fx.dhtmlFile.isEmpty());
    }
}

TEST_F(StartupLogic, DhtmlSwitchTable) {
    const QString page = root + "/Site/Index.HTML"; // mixed case: must survive the lower-casing
    writeFile(page, "<html>");
    // The word dhtml is matched without regard to case, but the file name after "=" keeps its own.
    // Blanks around the name are dropped, and the file must exist or the result is empty. One
    // leading character is allowed for, so "--dhtml=" does not fit.
    struct Case {
        const char* name;
        QString param;
        QString dhtml;
    } cases[] = {
        {"existing file", "-dhtml=" + page, page},
        {"any first character", "/DHTML=" + page, page},
        {"field is trimmed", "-dhtml= " + page + " ", page},
        {"two dashes are no dhtml form", "--dhtml=" + page, {}},
        {"missing file", "-dhtml=" + root + "/none.htm", {}},
        {"no file at all", "-dhtml", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SwitchEffectsFor(c.param).dhtmlFile, c.dhtml);
    }
}

TEST_F(StartupLogic, RelativeParametersResolveAgainstTheStartFolder) {
    writeFile(root + "/start/page.html", "x");
    // The list mixes switches, absolute paths and relative names, of which page.html is the one
    // created above. "missing.html" must still be resolved, since a parameter may name a file that
    // does not exist yet.
    const QStringList in{"./lorvin",  "page.html", "-o", "x/o",      "missing.html",
                         "/abs/path", "",          "/p", "../up.htm"};
    const QStringList out = NormaliseCommandLine(in, root + "/start");
    // The program's own entry stays relative, and the empty parameter stays empty instead of
    // turning into the start folder. "x/o" is no switch and so becomes a path. "../up.htm" is
    // joined and then folded: root/start/../up.htm gives root/up.htm.
    const QStringList expected{"./lorvin",
                               root + "/start/page.html",
                               "-o",
                               root + "/start/x/o",
                               root + "/start/missing.html",
                               "/abs/path",
                               "",
                               "/p",
                               root + "/up.htm"};
    EXPECT_EQ(out, expected);
}

TEST_F(StartupLogic, ParametersKeepTheBytesOfTheirNames) {
    // The start folder and a relative name with a byte that is not UTF-8, as main() reads them.
    const QString start = root + qfFileNames::fromNative("/st\xE4rt");
    // A lone E9 or E4 byte is not valid UTF-8, so an ordinary decode would lose it. fromNative
    // must keep it in a form that toNative can turn back.
    const QString name = qfFileNames::fromNative("caf\xE9.html");
    const QStringList out = NormaliseCommandLine({"./lorvin", name, "../x\ny.txt"}, start);
    // The next lines index out[1] and out[2], so a wrong size has to end the test here.
    ASSERT_EQ(out.size(), 3);
    // The comparison is made on native bytes, since those are what a later file access needs to
    // match.
    EXPECT_EQ(qfFileNames::toNative(out[1]), QFile::encodeName(root) + "/st\xE4rt/caf\xE9.html");
    // A line break is a legal character in a Linux file name and must pass through, while ".."
    // still takes off the start folder.
    EXPECT_EQ(out[2], root + "/x\ny.txt");
}

// ---- Folders and the start stamp ---------------------------------------------------------------

TEST_F(StartupLogic, DataDirFallback) {
    const QString appDir = root + "/prog";
    // A plain file stands where a parent folder would be needed, so creating root/afile/sub/Lorvin
    // must fail.
    writeFile(root + "/afile", "not a folder");
    // The order of the first two rows matters: the first creates root/cfg/Lorvin and the second
    // then finds it there. An empty or blank application-data folder must lead to the Data folder
    // beside the program, not to a path below "/".
    struct Case {
        const char* name;
        QString appData;
        QString expected;
    } cases[] = {
        {"created below the application-data folder", root + "/cfg", root + "/cfg/Lorvin"},
        {"existing folder is used", root + "/cfg", root + "/cfg/Lorvin"},
        {"unknown application-data folder", "", appDir + "/Data"},
        {"blank application-data folder", "   ", appDir + "/Data"},
        {"cannot be created", root + "/afile/sub", appDir + "/Data"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ResolveDataDir(c.appData, "Lorvin", appDir), c.expected);
    }
    // The returned text alone does not prove the folder was made, so the disk is checked as well.
    EXPECT_TRUE(QFileInfo(root + "/cfg/Lorvin").isDir());
}

TEST_F(StartupLogic, ProcessValuesFollowTheProgramFile) {
    // The first argument is the program file, whose folder becomes AppDir; the second is the
    // application-data folder, below which DataDir gets the program's name. Neither the program
    // file nor its folder is created here.
    InitProcessValues(root + "/inst/lorvin", root + "/cfg");
    EXPECT_EQ(AppDir, root + "/inst");
    EXPECT_EQ(DataDir, root + "/cfg/Lorvin");
    // LangPath ends with a slash, so names are appended to it directly, whereas TagDir and
    // TemplatesDir have none and need one added.
    EXPECT_EQ(LangPath, root + "/inst/Language/");
    EXPECT_EQ(TagDir, root + "/inst/Data/Tags");
    EXPECT_EQ(SettingsFile, root + "/cfg/Lorvin/settings.ini");
    EXPECT_EQ(DeleteJobsFile, root + "/cfg/Lorvin/DeleteJobs.dat");
    EXPECT_EQ(TemplatesDir, root + "/cfg/Lorvin/Templates");
    EXPECT_EQ(DefaultBgPicture, root + "/inst/Lorvin.png");
    EXPECT_FALSE(AppVersion.isEmpty());
    // Three dots mean four parts, as in 1.2.3.4.
    EXPECT_EQ(AppVersion.count('.'), 3);
}

TEST_F(StartupLogic, StampCountsStarts) {
    TIniStream store;
    StampApplicationSection(store);
    // In an empty store the first stamp gives 2, not 1: a missing counter is taken as one start
    // already made. The second stamp then gives 3.
    EXPECT_EQ(store.ReadInt64("Application", "TotalStarts", 0), 2);
    StampApplicationSection(store);
    EXPECT_EQ(store.ReadInt64("Application", "TotalStarts", 0), 3);
    EXPECT_EQ(store.ReadString("Application", "GUID", ""), "{B1D892DE-42D3-498A-B21A-1656ED430C03}");
    EXPECT_EQ(store.ReadString("Application", "IniExtension", ""), ".ini");
    EXPECT_EQ(store.ReadString("Application", "Directory", ""), AppDir);
    EXPECT_EQ(store.ReadString("Application", "AppDataDir", ""), DataDir);

    // A counter that is not a number is treated like a missing one, so "many" ends as 2 as well,
    // and the damaged value is replaced by a usable one.
    TIniStream damaged;
    damaged.WriteString("Application", "TotalStarts", "many");
    StampApplicationSection(damaged);
    EXPECT_EQ(damaged.ReadInt64("Application", "TotalStarts", 0), 2);
}

TEST_F(StartupLogic, BrowserVersionParsing) {
    // Parts that are left out count as 0, so "5.15" gives build 0. If the first part is no number,
    // nothing is found and all parts are 0, even though the second part of "x.1" could be read.
    struct Case {
        const char* text;
        bool found;
        int major, minor, build;
    } cases[] = {
        {"6.4.2", true, 6, 4, 2}, {"5.15", true, 5, 15, 0}, {"", false, 0, 0, 0}, {"x.1", false, 0, 0, 0}};
    for (const Case& c : cases) {
        const TIEVersionInfo v = ParseBrowserVersion(c.text);
        EXPECT_EQ(v.Found, c.found) << c.text;
        EXPECT_EQ(v.Major, c.major) << c.text;
        EXPECT_EQ(v.Minor, c.minor) << c.text;
        EXPECT_EQ(v.Build, c.build) << c.text;
    }
}

TEST_F(StartupLogic, SortedQueueWithoutDuplicates) {
    QStringList q;
    // The return value tells whether the entry was added, and the list stays sorted after each
    // call. Order is by character code, so "/B" (66) comes before "/a" (97) and "/b" (98). Four
    // calls leave three entries.
    EXPECT_TRUE(AddSortedUnique(q, "/b/x.html"));
    EXPECT_TRUE(AddSortedUnique(q, "/a/y.html"));
    EXPECT_FALSE(AddSortedUnique(q, "/b/x.html"));
    EXPECT_TRUE(AddSortedUnique(q, "/B/x.html")); // Linux names differ by case
    EXPECT_EQ(q, QStringList({"/B/x.html", "/a/y.html", "/b/x.html"}));
}

// ---- Message texts and language files ----------------------------------------------------------

TEST_F(StartupLogic, ExpandMessageTextTable) {
    // The markers %n and %equal are matched without regard to case and may stand directly before
    // other text. An unknown sequence such as "%s" stays as it is.
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"eins%nzwei%equal", "eins\r\nzwei="},
        {"A%NB%EQUALC", "A\r\nB=C"},
        {"%n%n", "\r\n\r\n"},
        {"100%s", "100%s"},
        {"no markers", "no markers"},
        {"%nequal", "\r\nequal"}, // line breaks first: "%nequal" is a break followed by text
    };
    for (const Case& c : cases)
        EXPECT_EQ(ExpandMessageText(c.in), QString(c.out)) << c.in;
}

TEST_F(StartupLogic, LanguageTextFallsBackToBuiltIn) {
    // Key 2 is present with an empty value and key 3 is absent; both have to lead to the built-in
    // text, so an unfinished translation never shows a blank.
    writeFile(LanguageFilePath("english"),
              "[CreateParams]\r\n1=Creating forms\r\n2=\r\n[Messages]\r\nA=x%ny\r\n");
    EXPECT_TRUE(LoadLanguageFile("english"));
    EXPECT_EQ(CurrentLanguage, "english");
    EXPECT_EQ(LangText("CreateParams", "1", "Erstelle Formulare"), "Creating forms");
    EXPECT_EQ(LangText("CreateParams", "2", "Erstelle Datenmodul"), "Erstelle Datenmodul"); // empty value
    EXPECT_EQ(LangText("CreateParams", "3", "Erstelle Hauptformular"), "Erstelle Hauptformular");
    EXPECT_EQ(LangText("createparams", "1", "-"), "Creating forms"); // names without case
    // LangMessage also expands the markers, so "x%ny" comes back with a real line break.
    EXPECT_EQ(LangMessage("Messages", "A", "-"), "x\r\ny");
    // Loading also notes the chosen language inside the store itself, which is why the next line
    // checks that the file on disk did not get that entry.
    EXPECT_EQ(LanguageStore->ReadString("Lorvin", "language", ""), "english");
    EXPECT_FALSE(readFile(LanguageFilePath("english")).contains("language=")); // memory only

    // A missing language keeps the texts loaded before and names the language anyway.
    EXPECT_FALSE(LoadLanguageFile("klingon"));
    EXPECT_EQ(CurrentLanguage, "klingon");
    EXPECT_EQ(LangText("CreateParams", "1", "-"), "Creating forms");

    // With no store at all, look-ups must still give the built-in text. The english file is still
    // on disk, so the failed load comes from the missing store and not from a missing file.
    LanguageStore.reset();
    EXPECT_EQ(LangText("CreateParams", "1", "Erstelle Formulare"), "Erstelle Formulare");
    EXPECT_FALSE(LoadLanguageFile("english"));
}

TEST_F(StartupLogic, EmptyLanguageNameMeansGerman) {
    writeFile(LanguageFilePath("deutsch"), "[Misc]\r\nfilter_all=Alle Dateien\r\n");
    // A name of blanks is treated as empty, which selects "deutsch"; CurrentLanguage then holds
    // that real name and not the blanks.
    EXPECT_TRUE(LoadLanguageFile("  "));
    EXPECT_EQ(CurrentLanguage, "deutsch");
}

TEST_F(StartupLogic, LanguageTemplateLeavesTheLiveStoreAlone) {
    // The lines cover what a template must handle: a comment, a value holding a second "=", a line
    // without a key and an empty value.
    LanguageStore->Lines.setText("; comment\r\n[A]\r\nx=1\r\ny=a=b\r\nno key line\r\n[B]\r\nz=\r\n");
    // A copy of the lines is taken first, because the template has to be built from a copy;
    // changing the store itself would turn the running program's texts into "!".
    const QStringList before = LanguageStore->Lines.list();
    ASSERT_TRUE(WriteLanguageTemplate());
    EXPECT_EQ(LanguageStore->Lines.list(), before);
    // The result is read back from disk. Each value became "!", cut at the first "=", so "y=a=b"
    // gives "y=!", while lines without a key are kept, which leaves a translator the same layout.
    TIniStream written(LangPath + "!/!.ini");
    EXPECT_EQ(written.Lines.list(),
              QStringList({"; comment", "[A]", "x=!", "y=!", "no key line", "[B]", "z=!"}));
}

TEST_F(StartupLogic, ShippedLanguageFilesHaveTheSameKeys) {
    const QString dir = TestEnv::sourceDir() + "/data/Language/";
    TIniStream de(dir + "deutsch/deutsch.ini"), en(dir + "english/english.ini");
    QStringList deSections, enSections;
    de.ReadSections(deSections);
    en.ReadSections(enSections);
    // Without this a wrong path would give two empty section lists, which are equal, and the test
    // would pass without comparing anything.
    ASSERT_FALSE(deSections.isEmpty());
    EXPECT_EQ(deSections, enSections);
    // The lists are compared with their order, so a key moved within a section in one language is
    // reported just like a missing one.
    for (const QString& s : deSections) {
        QStringList dk, ek;
        de.ReadSectionEx(s, dk);
        en.ReadSectionEx(s, ek);
        EXPECT_EQ(dk, ek) << qPrintable(s);
    }
    for (const char* k : {"0", "1", "2", "3", "4", "5", "6", "7", "8"})
        EXPECT_TRUE(de.ValueExists("CreateParams", k)) << k;
    EXPECT_EQ(de.ReadString("CreateParams", "8", ""), "Verarbeite Parameter ...");
    EXPECT_TRUE(
        de.ReadString("Messages", "RestartRequest", "").contains("Wollen Sie das Programm nun beenden ?"));
}

// Every text the program looks up by a fixed section and key must be in the shipped language files;
// a key only in the code shows its German built-in text in the English program.
TEST_F(StartupLogic, TextsLookedUpInTheCodeAreInTheLanguageFiles) {
    const QString dir = TestEnv::sourceDir() + "/data/Language/";
    TIniStream de(dir + "deutsch/deutsch.ini"), en(dir + "english/english.ini");
    // The first branch captures section and key as groups 1 and 2; the second captures the key of
    // a DocumentMessage call as group 3. Only literal arguments can be found this way, so a key
    // put together at run time is not checked. \s* also spans line breaks, which covers calls
    // wrapped over two lines.
    static const QRegularExpression lookup(
        "Lang(?:Text|Message)\\(\\s*QStringLiteral\\(\"(\\w+)\"\\)\\s*,\\s*QStringLiteral\\(\"(\\w+)\"\\)|"
        "DocumentMessage\\(\\s*QStringLiteral\\(\"(\\w+)\"\\)");
    int found = 0;
    QDirIterator it(TestEnv::sourceDir() + "/src", {"*.cpp"}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << qPrintable(file);
        const QString code = QString::fromUtf8(f.readAll());
        for (auto m = lookup.globalMatch(code); m.hasNext();) {
            const QRegularExpressionMatch hit = m.next();
            // Group 3 is filled by the second branch alone. Such calls name no section, so the key
            // is looked up in "Messages".
            const bool message = !hit.captured(3).isEmpty();
            const QString section = message ? QStringLiteral("Messages") : hit.captured(1);
            const QString key = message ? hit.captured(3) : hit.captured(2);
            ++found;
            EXPECT_TRUE(de.ValueExists(section, key)) << qPrintable(file + ": [" + section + "] " + key);
            EXPECT_TRUE(en.ValueExists(section, key)) << qPrintable(file + ": [" + section + "] " + key);
        }
    }
    // Guards the scan itself: if the helpers were renamed or the folder were wrong, nothing would
    // be found and the checks above would pass unused.
    EXPECT_GT(found, 20);
    // English texts hold no German letters: a sign of a text copied over untranslated.
    static const QRegularExpression german(QString::fromUtf8("[äöüÄÖÜß]"));
    QStringList sections;
    en.ReadSections(sections);
    for (const QString& section : sections) {
        QStringList values;
        en.ReadSectionValues(section, values);
        for (const QString& v : values)
            EXPECT_FALSE(german.match(v).hasMatch()) << qPrintable("[" + section + "] " + v);
    }
    EXPECT_EQ(de.ReadString("Misc", "QtLocale", ""), "de");
    EXPECT_EQ(en.ReadString("Misc", "QtLocale", ""), "en");
}

// Qt's own texts (message-box buttons, file dialogs) follow the chosen language.
TEST_F(StartupLogic, QtTranslationsFollowTheLanguage) {
    // The shipped language files are needed here, since they name the Qt locale in [Misc]
    // QtLocale; this has to be set before the first load.
    LangPath = TestEnv::sourceDir() + "/data/Language/";
    ASSERT_TRUE(LoadLanguageFile("deutsch"));
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "&Yes"), "&Ja");
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), "Abbrechen");
    // Switching to English must also take the German translation away, otherwise "&Yes" would
    // still come back as "&Ja".
    ASSERT_TRUE(LoadLanguageFile("english"));
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "&Yes"), "&Yes");
    EXPECT_EQ(LanguageQtLocale("english"), "en");
    // A locale name with path parts and an empty one must both report failure.
    EXPECT_FALSE(InstallQtTranslations("../../etc/x"));
    EXPECT_FALSE(InstallQtTranslations(""));
}

// ---- Message boxes -------------------------------------------------------------------------------

TEST_F(StartupLogic, DefaultAnswersFollowTheDefaultButton) {
    // The default button is counted by position among the buttons of the box: with yes, no and
    // cancel, DEFBUTTON3 gives cancel. Icon bits in the same value must not change the answer.
    struct Case {
        unsigned flags;
        int answer;
    } cases[] = {
        {mb::OK, IDOK},
        {mb::OK | mb::ICONERROR, IDOK},
        {mb::YESNO, IDYES},
        {mb::YESNO | mb::DEFBUTTON2, IDNO},
        {mb::YESNOCANCEL | mb::DEFBUTTON3, IDCANCEL},
        {mb::OKCANCEL | mb::DEFBUTTON2, IDCANCEL},
        {mb::ABORTRETRYIGNORE | mb::DEFBUTTON2, IDRETRY},
        {mb::YESNO | mb::DEFBUTTON3, IDYES}, // no third button: the first one
    };
    for (const Case& c : cases)
        EXPECT_EQ(DefaultMessageBoxAnswer(c.flags), c.answer) << std::hex << c.flags;
}

TEST_F(StartupLogic, AnswerProviderIsReplaceable) {
    answers = {IDNO};
    EXPECT_EQ(ShowMessageBox("Frage?", "Lorvin", mb::YESNO | mb::ICONQUESTION), IDNO);
    // boxes[0] is read next, so an empty list has to end the test here.
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0].text, "Frage?");
    EXPECT_EQ(boxes[0].caption, "Lorvin");
    EXPECT_EQ(boxes[0].flags, mb::YESNO | mb::ICONQUESTION);

    // SetMessageBoxProvider hands back the provider it replaces, here the fixture's recording one,
    // so that it can be put back afterwards.
    TMessageBoxProvider mine =
        SetMessageBoxProvider([](const QString&, const QString&, unsigned) { return IDRETRY; });
    EXPECT_EQ(ShowMessageBox("x", "y", mb::RETRYCANCEL), IDRETRY);
    SetMessageBoxProvider(mine); // back to the recording provider
    // The single prepared answer was used by the first box, so this one gets IDOK without any
    // answer in the list.
    EXPECT_EQ(ShowMessageBox("z", "y", mb::OK), IDOK);
    // Two boxes are recorded, "Frage?" and "z"; the one in between went to the replacement
    // provider and left no entry.
    EXPECT_EQ(boxes.size(), 2);
}
