/*
 * Tests the tidy option table, the configuration file built from it and the wrapper around the
 * tidy library. Rows loads the shipped table into editable rows; tests change some, build the
 * configuration text and read it back, or hand it to the tidy command as an independent judge. The
 * library tests run the same page through TLibTidy and the command and compare the reports. Tests
 * that need the command or the library skip themselves where it is not installed.
 */
#include "TestEnv.h"
#include "TestFiles.h"
#include "platform/tidy/TidyLib.h"
#include "qfUnits/IniStreams.h"
#include "tools/uTidyConfig.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>

namespace {

// A bare library name, left to the system's loader to find. Tests that need it skip when Load
// returns null.
const char* const SystemTidy = "libtidy.so.5deb1";

// The rows of the shipped option table, per group.
struct Rows {
    // One inner list per entry of TidyGroups(), in the same order. The rows are held by value and
    // handed out as pointers, so the lists must not grow or be copied over while such pointers are
    // in use.
    std::vector<std::vector<TTidyRow>> groups;
    Rows() {
        TIniStream table(TestEnv::sourceDir() + "/data/Data/tidy.ini");
        for (const TTidyGroup& g : TidyGroups()) {
            groups.emplace_back();
            for (const TTidyOption& o : ReadTidyOptions(table, g.Section))
                groups.back().emplace_back(o);
        }
    }
    // Gives the first row of that name across the groups, or null. The pointer leads into this
    // object, so a change made through it shows in the next config().
    TTidyRow* find(const QString& name) {
        for (auto& g : groups)
            for (auto& r : g)
                if (r.Option().Name == name)
                    return &r;
        return nullptr;
    }
    // Passes the rows on by pointer, still grouped, so the text reflects their current values. If
    // ini is given, it receives the INI part of the file on its own.
    QString config(QString* ini = nullptr) const {
        std::vector<std::vector<const TTidyRow*>> v;
        for (const auto& g : groups) {
            v.emplace_back();
            for (const auto& r : g)
                v.back().push_back(&r);
        }
        return BuildTidyConfig(v, ini);
    }
};

// The tidy command with no system-wide configuration, so only the given options count.
QString runTidy(const QStringList& args, QString* err = nullptr) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("HTML_TIDY", "/dev/null");
    p.setProcessEnvironment(env);
    p.start("tidy", args);
    p.waitForFinished(60000);
    if (err)
        *err = QString::fromUtf8(p.readAllStandardError());
    return QString::fromUtf8(p.readAllStandardOutput());
}

// QProcess::execute gives a negative value when the program cannot be started, so a missing
// command reads as false and not as a failed test.
bool haveTidyCommand() {
    return QProcess::execute("tidy", {"-v"}) == 0;
}

} // namespace

TEST(TidyOptionTable, ParsingCases) {
    // The value holds kind, default and description, separated by tabs. For integers "3|9" means
    // default 3 and maximum 9, while a lone "4" is the maximum and leaves the default at 0; a
    // maximum that is no number, as in "2|word", becomes 256. A list stores the index of its item,
    // so "auto" in [no,yes,auto] is "2", and a default that is not in the list gives -1 and an
    // empty text.
    struct Case {
        const char* key;
        const char* value;
        bool used;
        TTidyOption::TKind kind;
        const char* defaultLabel;
        const char* valueText;
        const char* iniValue;
        int maximum;
    } const cases[] = {
        {"wrap", "Integer\t4\tdesc", true, TTidyOption::TKind::Integer, "", "0", "0", 4},
        {"tab", "Integer\t2|word\t", true, TTidyOption::TKind::Integer, "2", "2", "2", 256},
        {"spaces", "integer\t3|9", true, TTidyOption::TKind::Integer, "3", "3", "3", 9},
        {"alt-text", "String\t<none>\tdesc", true, TTidyOption::TKind::String, "<none>", "", "", 256},
        {"doctype", "string\tauto", true, TTidyOption::TKind::String, "auto", "auto", "auto", 256},
        {"indent", "[no,yes,auto]\tauto", true, TTidyOption::TKind::List, "auto", "auto", "2", 256},
        {"newline", "[LF,CRLF]\tcr", true, TTidyOption::TKind::List, "cr", "", "-1", 256},
        {"odd", "Colour\tred", true, TTidyOption::TKind::Unknown, "", "0", "0", 256},
        {"  ; comment", "String\tx", false, TTidyOption::TKind::Unknown, "", "", "", 0},
        {"", "String\tx", false, TTidyOption::TKind::Unknown, "", "", "", 0},
        {"empty", "", false, TTidyOption::TKind::Unknown, "", "", "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        const auto o = ParseTidyOption(c.key, c.value);
        ASSERT_EQ(o.has_value(), c.used);
        // Keys that are empty or commented out, and empty values, yield no option, so there is no
        // row to look at.
        if (!o)
            continue;
        EXPECT_EQ(o->Kind, c.kind);
        EXPECT_EQ(o->Default, c.defaultLabel);
        TTidyRow row(*o);
        EXPECT_EQ(row.GetValueText(), c.valueText);
        EXPECT_EQ(row.GetIniValue(), c.iniValue);
        // The maximum limits numbers only, so it is not compared for the other kinds.
        if (c.kind == TTidyOption::TKind::Integer) {
            EXPECT_EQ(o->Maximum, c.maximum);
        }
    }
    // A placeholder default counts as unchanged while the box is empty; an empty description says so.
    TTidyRow alt(*ParseTidyOption("alt-text", "String\t<none>"));
    EXPECT_FALSE(alt.Changed());
    EXPECT_EQ(alt.Option().Description, "Keine Beschreibung für \"alt-text\".");
    // Reading INI values back: numbers, indexes, and the fall-backs for text that is no number.
    TTidyRow list(*ParseTidyOption("indent", "[no,yes,auto]\tno"));
    list.SetIniValue("2");
    EXPECT_EQ(list.GetValueText(), "auto");
    list.SetIniValue("x");
    EXPECT_EQ(list.Index(), 0);
    TTidyRow num(*ParseTidyOption("wrap", "Integer\t68|1000"));
    num.SetIniValue("x");
    // Text that is no number gives 2 here, not the row's default of 68.
    EXPECT_EQ(num.Number(), 2);
    num.SetIniValue("5000");
    EXPECT_EQ(num.Number(), 1000) << "limited to the maximum";
}

TEST(TidyConfigFile, AllDefaultsGiveTheShippedDefaultFileAndValuesRoundTrip) {
    Rows rows;
    // Makes sure the table was really read; without rows, the comparison with an all-default file
    // would prove nothing.
    ASSERT_GT(rows.groups[0].size(), 10u);
    const QString all = rows.config();
    // Compared as bytes, so the CR LF line ends and the blank lines must match too.
    EXPECT_EQ(all.toLatin1(), TestFiles::Bytes::readFile(TestEnv::sourceDir() + "/data/Data/tidydef.cfg"));
    EXPECT_EQ(
        all,
        "// Lorvin config file for HTML tidy\r\n\r\n// HTML\r\n\r\n// PrettyPrint\r\n\r\n// Chars\r\n\r\n"
        "// Misc\r\n\r\n\r\n// Lorvin Config Format\r\n\r\n");

    // Lists are set by index: 2 is "auto" for indent, 1 is "CRLF" for newline and 0 is "no" for
    // show-warnings.
    rows.find("indent")->SetIndex(2);
    rows.find("wrap")->SetNumber(100);
    rows.find("alt-text")->SetText("picture");
    rows.find("newline")->SetIndex(1);
    rows.find("show-warnings")->SetIndex(0);
    QString ini;
    const QString text = rows.config(&ini);
    // Only changed rows are written, which is why wrap follows indent directly and the blank line
    // comes right after it.
    EXPECT_TRUE(text.contains("// PrettyPrint\r\nindent: auto\r\nwrap: 100\r\n\r\n")) << text;
    // The INI part stores the index, indent=2, where the option line for tidy has the word,
    // indent: auto.
    EXPECT_TRUE(
        ini.startsWith("[LV*HTML]\r\nalt-text=picture\r\n\r\n[LV*PrettyPrint]\r\nindent=2\r\nwrap=100"))
        << ini;

    // The dialog reads the INI part back into fresh rows.
    Rows again;
    TIniStream store;
    // The whole file goes in, tidy's option lines included; loading has to pick out the INI
    // sections by itself.
    store.Lines.setText(text);
    std::vector<std::vector<TTidyRow*>> ptrs;
    for (auto& g : again.groups) {
        ptrs.emplace_back();
        for (auto& r : g)
            ptrs.back().push_back(&r);
    }
    LoadTidyRows(store, ptrs);
    // The fresh rows started from the defaults, so equal text means all five changes came back
    // through the INI part.
    EXPECT_EQ(again.config(), text);

    // The tidy command reads the option lines: every changed value is in its configuration.
    if (!haveTidyCommand())
        GTEST_SKIP() << "no tidy command";
    const QString path = TestEnv::tempDir() + "/saved.cfg";
    TestFiles::Bytes::writeFile(path, text.toLatin1());
    QString err;
    // With -show-config tidy lists each option with its type and current value. Anything it could
    // not read in the file would appear in the error text.
    const QString shown = runTidy({"-config", path, "-show-config"}, &err);
    EXPECT_TRUE(err.trimmed().isEmpty()) << err;
    for (const char* line :
         {"^indent\\s+Enum\\s+auto", "^wrap\\s+Integer\\s+100\\b", "^alt-text\\s+String\\s+picture",
          "^newline\\s+Enum\\s+CRLF", "^show-warnings\\s+Boolean\\s+no"})
        EXPECT_TRUE(shown.contains(QRegularExpression(line, QRegularExpression::MultilineOption))) << line;
}

TEST(TidyLib, MissingLibraryIsAnError) {
    QString error;
    EXPECT_EQ(TLibTidy::Load("/nonexistent/libtidy.so.5deb1", &error), nullptr);
    EXPECT_FALSE(error.isEmpty());
    // The maths library loads without trouble but lacks the tidy functions, so this reaches the
    // look-up of the functions, and the error must name the missing one.
    EXPECT_EQ(TLibTidy::Load("libm.so.6", &error), nullptr) << "a library without the functions";
    EXPECT_TRUE(error.contains("tidyCreate")) << error;
}

TEST(TidyLib, SameReportAndOutputAsTheTidyCommand) {
    QString error;
    auto tidy = TLibTidy::Load(SystemTidy, &error);
    if (!tidy)
        GTEST_SKIP() << "libtidy not installed: " << error;
    if (!haveTidyCommand())
        GTEST_SKIP() << "no tidy command";
    const QString file = TestEnv::sourceDir() + "/tests/data/tidy/messy.html";
    const QString text = QString::fromUtf8(TestFiles::Bytes::readFile(file));
    const QString cfg = TestEnv::tempDir() + "/opt.cfg";
    TestFiles::Bytes::writeFile(cfg, "indent: auto\r\nwrap: 100\r\ntidy-mark: no\r\n");

    // The empty name stands for the library's defaults; the second round uses the file written
    // above.
    for (const QString& config : {QString(), cfg}) {
        SCOPED_TRACE(config.toStdString());
        // Settings from the round before would otherwise carry over. The configuration has to be
        // loaded after this and before Analyse.
        tidy->Reset();
        if (!config.isEmpty()) {
            EXPECT_TRUE(tidy->LoadConfig(config));
        }
        const TTidyRun run = tidy->Analyse(text);
        QStringList ours;
        static const char* levels[] = {"Info", "Warning", "Config", "Access", "Error", "Document", "Fatal"};
        for (const TTidyMessage& m : run.Messages)
            if (m.Level == 1 || m.Level == 4)
                ours << QString("line %1 column %2 - %3: %4")
                            .arg(m.Line)
                            .arg(m.Column)
                            .arg(levels[m.Level], m.Text);
        QString err;
        // -q drops the summary and -e leaves out the cleaned page, so only the messages remain to
        // compare.
        QStringList args{"-q", "-e"};
        if (!config.isEmpty())
            args << "-config" << config;
        runTidy(args << file, &err);
        EXPECT_EQ(ours.join('\n'), err.trimmed());
        EXPECT_EQ(run.Warnings, 7u);

        // The command's own layout heuristics differ from the library's once indenting is on, so the
        // cleaned text is compared with the library defaults only.
        if (config.isEmpty()) {
            // Clean starts from a fresh state, as Analyse has already used this object.
            tidy->Reset();
            const TTidyRun clean = tidy->Clean(text);
            ASSERT_TRUE(clean.HasOutput);
            EXPECT_EQ(clean.Output, runTidy({"-q", file}));
        }
    }

    // A document the library gives up on: no output, and the reason among the messages.
    tidy->Reset();
    const TTidyRun bad = tidy->Clean("<html><body><p>x</p></body></html><<<<>>>><table><tr><td><frameset>");
    // Whether the library gives up on this input is left open; only if there is no output must
    // errors have been counted.
    if (!bad.HasOutput) {
        EXPECT_GT(bad.Errors, 0u);
    }
}

// A Windows-1252 page is saved in its own code page after tidying: the UTF-8 the library declares for
// its output does not go into the page (a browser would read its accented letters wrongly); the
// page's own declaration stays, and one the library adds names the code page.
TEST(TidyLib, AWindows1252PageDeclaresItsOwnCodePage) {
    QString error;
    auto tidy = TLibTidy::Load(SystemTidy, &error);
    if (!tidy)
        GTEST_SKIP() << "libtidy not installed: " << error;
    struct Case {
        const char* name;
        const char* head;
        TLibTidy::TEncoding encoding;
        const char* declared;
    };
    const Case cases[] = {
        {"1252, nothing declared", R"(<meta http-equiv="Content-Type" content="text/html">)",
         TLibTidy::TEncoding::Windows1252, "charset=windows-1252"},
        {"1252, Latin-1 declared",
         R"(<meta http-equiv="Content-Type" content="text/html; charset=ISO-8859-1">)",
         TLibTidy::TEncoding::Windows1252, "charset=ISO-8859-1"},
        {"1252, UTF-8 declared by the page itself",
         R"(<meta http-equiv="Content-Type" content="text/html; charset=utf-8">)",
         TLibTidy::TEncoding::Windows1252, "charset=utf-8"},
        {"UTF-8 page", R"(<meta http-equiv="Content-Type" content="text/html">)", TLibTidy::TEncoding::Utf8,
         "charset=utf-8"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The accented letter and the euro sign exist in Windows-1252, the arrow does not. The
        // check below therefore stops before the arrow and leaves open how it is written.
        const QString text =
            QString::fromUtf8("<html><head>") + c.head +
            QString::fromUtf8("<title>t</title></head><body><p>Pokorný € →</p></body></html>");
        tidy->Reset();
        const TTidyRun run = tidy->Clean(text, c.encoding);
        ASSERT_TRUE(run.HasOutput);
        // Takes the first charset found in the output; if there is none, the result is empty and
        // the comparison fails.
        const QString declared =
            QRegularExpression(R"(charset=[A-Za-z0-9_-]+)").match(run.Output).captured(0);
        EXPECT_EQ(declared, c.declared) << run.Output.toStdString();
        EXPECT_TRUE(run.Output.contains(QString::fromUtf8("Pokorný €"))) << run.Output.toStdString();
    }
}

// Every pick-list item and number of the shipped table is a value the tidy command accepts.
TEST(TidyConfigFile, EveryListValueOfTheTableIsUnderstoodByTheTidyCommand) {
    if (!haveTidyCommand())
        GTEST_SKIP() << "no tidy command";
    Rows rows;
    int changed = 0;
    for (auto& g : rows.groups)
        for (auto& r : g) {
            // A list with a single item has no other value to change to.
            if (r.Option().Kind == TTidyOption::TKind::List && r.Option().Items.size() > 1) {
                // Goes to the last item, or to the first if the last is already chosen. With three
                // items, index 0 becomes 2 and index 2 becomes 0, so the row always differs from
                // its default and gets written.
                r.SetIndex(r.Index() == r.Option().Items.size() - 1 ? 0 : r.Option().Items.size() - 1);
                ++changed;
            } else if (r.Option().Kind == TTidyOption::TKind::Integer) {
                // Takes 8 where the number is already 7, because an unchanged row would not appear
                // in the file.
                r.SetNumber(r.Number() == 7 ? 8 : 7);
                ++changed;
            }
        }
    // Guards against a table that was not read or has hardly any rows, where the command would
    // have nothing to object to.
    ASSERT_GT(changed, 50);
    const QString path = TestEnv::tempDir() + "/all.cfg";
    TestFiles::Bytes::writeFile(path, rows.config().toLatin1());
    QString err;
    const QString shown = runTidy({"-config", path, "-show-config"}, &err);
    // An unknown option or a value the library cannot read would be reported here. (Which values it
    // then keeps is its own matter: some options overrule others.)
    EXPECT_TRUE(err.trimmed().isEmpty()) << err;
    // Shows that the command really ran; an empty error text alone would also result if it had not
    // started.
    EXPECT_TRUE(shown.contains("Configuration File Settings"));
}
