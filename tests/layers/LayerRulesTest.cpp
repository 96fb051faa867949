// The layers of the source tree, lowest first: qfUnits -> platform/* -> export, tools -> mainwindow ->
// app. A file includes only its own layer and those below it, and logic code (outside a "ui" folder)
// includes no widget code. This test names the include that breaks the rule, in whatever form it is
// written; the layer libraries are linked so that a call up a layer does not link (CMakeLists.txt),
// which the last test shows by building a probe library.
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>

#include <gtest/gtest.h>

namespace {

const QString kSrc = QStringLiteral(LORVIN_SOURCE_DIR "/src/");

// 0 qfUnits, 1 platform, 2 export and tools, 3 mainwindow, 4 app; -1 for a path outside src/.
int layerOf(const QString& rel) {
    if (rel.startsWith(QLatin1String("qfUnits/")))
        return 0;
    if (rel.startsWith(QLatin1String("platform/")))
        return 1;
    if (rel.startsWith(QLatin1String("export/")) || rel.startsWith(QLatin1String("tools/")))
        return 2;
    if (rel.startsWith(QLatin1String("mainwindow/")))
        return 3;
    if (rel.startsWith(QLatin1String("app/")))
        return 4;
    return -1;
}

bool isWidgetCode(const QString& rel) {
    return rel.contains(QLatin1String("/ui/"));
}

// The old paths of three qfUnits headers: they only forward, so features may still include them.
const QStringList kForwardingHeaders = {
    QStringLiteral("mainwindow/AppGlobals.h"),
    QStringLiteral("mainwindow/ErrorLog.h"),
    QStringLiteral("mainwindow/Messages.h"),
};

// Why `file` (relative to src/) may not include `target` (a file relative to src/); empty when it may.
QString violation(const QString& file, const QString& target) {
    const int from = layerOf(file);
    const int to = layerOf(target);
    if (from < 0 || to < 0)
        return {};
    if (!isWidgetCode(file) && isWidgetCode(target) && from < 4)
        return QStringLiteral("logic code includes widget code");
    if (to <= from)
        return {};
    // Features (export, tools) reach the main window through platform/commands/ui/CommandHost.h.
    if (from == 2 && kForwardingHeaders.contains(target))
        return {};
    return QStringLiteral("includes a higher layer");
}

using TExists = std::function<bool(const QString& rel)>;

// The file below src/ that an include line of `file` names, as the compiler finds it: a quoted name
// first beside the including file, then (as an angle-bracket name) below src/. Empty for a line that
// is no include, and for a header from outside the tree (Qt, the system, generated headers).
QString includedFile(const QString& file, const QString& line, const TExists& exists) {
    static const QRegularExpression include(QStringLiteral(R"re(^\s*#\s*include\s*([<"])([^>"]+)[>"])re"));
    const auto m = include.match(line);
    if (!m.hasMatch())
        return {};
    const QString name = m.captured(2).trimmed();
    QStringList candidates;
    if (m.captured(1) == QLatin1String("\""))
        candidates << QFileInfo(file).path() + QLatin1Char('/') + name;
    candidates << name;
    for (const QString& c : candidates) {
        const QString clean = QDir::cleanPath(c);
        if (!clean.startsWith(QLatin1String("../")) && !QDir::isAbsolutePath(clean) && exists(clean))
            return clean;
    }
    return {};
}

bool existsInTree(const QString& rel) {
    return QFileInfo(kSrc + rel).isFile();
}

struct TInclude {
    QString file;
    int line;
    QString target;
};

QList<TInclude> includesOf(const QString& file, const QByteArray& text, const TExists& exists) {
    QList<TInclude> out;
    const QList<QByteArray> lines = text.split('\n');
    for (int i = 0; i < lines.size(); ++i) {
        const QString target = includedFile(file, QString::fromUtf8(lines[i]), exists);
        if (!target.isEmpty())
            out.append({file, i + 1, target});
    }
    return out;
}

QList<TInclude> sourceIncludes() {
    QList<TInclude> out;
    QDirIterator it(kSrc, {"*.h", "*.hpp", "*.cpp", "*.c", "*.inc"}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile f(path);
        if (f.open(QIODevice::ReadOnly))
            out.append(includesOf(path.mid(kSrc.size()), f.readAll(), existsInTree));
    }
    return out;
}

QStringList faultsOf(const QList<TInclude>& includes) {
    QStringList faults;
    for (const TInclude& i : includes) {
        const QString why = violation(i.file, i.target);
        if (!why.isEmpty())
            faults << QStringLiteral("%1:%2 -> %3: %4").arg(i.file).arg(i.line).arg(i.target, why);
    }
    return faults;
}

TEST(LayerRules, TheRuleItself) {
    struct Case {
        const char* file;
        const char* target;
        bool allowed;
    } cases[] = {
        {"qfUnits/qfCodec.cpp", "qfUnits/IniStreams.h", true},
        {"qfUnits/qfSecrets.cpp", "mainwindow/AppGlobals.h", false},
        {"qfUnits/ui/x.cpp", "platform/syn/ui/lvMemo.h", false},
        {"platform/syn/ui/lvMemo.cpp", "qfUnits/ui/qfProgressBar.h", true},
        {"platform/syn/SynText.cpp", "platform/syn/ui/SynMemo.h", false},
        {"platform/commands/ui/CommandHost.h", "tools/ui/MainFormTools.h", false},
        {"platform/shell/qfShellTools.cpp", "mainwindow/Messages.h", false},
        {"tools/ui/MainFormTools.cpp", "platform/commands/ui/CommandHost.h", true},
        {"tools/ui/MainFormTools.cpp", "mainwindow/Messages.h", true},
        {"tools/uCssFormat.cpp", "mainwindow/ErrorLog.h", true},
        {"tools/uCssFormat.cpp", "mainwindow/OptionLists.h", false},
        {"tools/ui/MainFormTools.cpp", "mainwindow/ui/MainForm.h", false},
        {"export/pdfWriter.cpp", "mainwindow/ui/MainForm.h", false},
        {"mainwindow/ui/MainFormFeatures.cpp", "tools/ui/MainFormTools.h", true},
        {"mainwindow/OpenDocuments.cpp", "mainwindow/ui/MainForm.h", false},
        {"app/main.cpp", "mainwindow/ui/MainForm.h", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(violation(c.file, c.target).isEmpty(), c.allowed) << c.file << " -> " << c.target;
}

TEST(LayerRules, EveryIncludeFormNamesItsFile) {
    // Resolved against the real tree, as the compiler would.
    struct Case {
        const char* file;
        const char* line;
        const char* target; // empty: not a file of the tree
    } cases[] = {
        {"platform/syn/SynText.cpp", "#include \"mainwindow/ui/MainForm.h\"", "mainwindow/ui/MainForm.h"},
        {"platform/syn/SynText.cpp", "#include <mainwindow/ui/MainForm.h>", "mainwindow/ui/MainForm.h"},
        {"platform/syn/SynText.cpp", "  #  include   <mainwindow/ui/MainForm.h> // x",
         "mainwindow/ui/MainForm.h"},
        {"platform/syn/SynText.cpp", "#include \"../../mainwindow/ui/MainForm.h\"",
         "mainwindow/ui/MainForm.h"},
        {"platform/syn/SynText.cpp", "#include \"../../../src/mainwindow/ui/MainForm.h\"", ""},
        {"platform/pascalscript/psVM.cpp", "#include \"psLexer.h\"", "platform/pascalscript/psLexer.h"},
        {"platform/pascalscript/psVM.cpp", "#include <psLexer.h>", ""},
        {"tools/ui/MainFormTools.cpp", "#include \"../../mainwindow/ui/MainForm.h\"",
         "mainwindow/ui/MainForm.h"},
        {"tools/ui/MainFormTools.cpp", "#include <QString>", ""},
        {"tools/ui/MainFormTools.cpp", "#include \"LorvinVersion.h\"", ""},
        {"tools/ui/MainFormTools.cpp", "// #include \"mainwindow/ui/MainForm.h\"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(includedFile(c.file, c.line, existsInTree), QString::fromUtf8(c.target))
            << c.file << ": " << c.line;
}

#ifdef LORVIN_LAYER_PROBES
// Builds a probe library of tests/layers/probe (CMakeLists.txt of the layers test); returns whether it
// linked, and the build's output.
bool buildProbe(const char* target, QString* output) {
    QProcess build;
    build.setProcessChannelMode(QProcess::MergedChannels);
    build.start(QStringLiteral(LORVIN_CMAKE_COMMAND),
                {"--build", QStringLiteral(LORVIN_BINARY_DIR), "--target", target});
    if (!build.waitForFinished(240000)) {
        build.kill();
        build.waitForFinished();
        *output = QStringLiteral("the build did not finish");
        return false;
    }
    *output = QString::fromLocal8Bit(build.readAll());
    return build.exitStatus() == QProcess::NormalExit && build.exitCode() == 0;
}
#endif

// Three breaks of the rule that an earlier form of this test and of the build let pass. The includes
// are named by the scan; the call, which no include shows, is refused by the linker: the probe calls a
// function of the main window's logic (ThemeName) through a forward declaration from the platform layer.
TEST(LayerRules, TheBreaksThatOncePassedAreCaught) {
    struct Case {
        const char* what;
        const char* file;
        const char* text;        // scanned as the file's text
        const char* probeTarget; // or built: it must not link
    } cases[] = {
        {"an angle-bracket include of a higher layer", "platform/syn/SynText.cpp",
         "#include \"qfUnits/qfCodec.h\"\n#include <mainwindow/ui/MainForm.h>\n", nullptr},
        {"a feature's logic including a main window header that does not forward", "tools/uCssFormat.cpp",
         "#include \"mainwindow/Messages.h\"\n#include \"mainwindow/OptionLists.h\"\n", nullptr},
        {"a call up a layer through a forward declaration", "tests/layers/probe/UpwardCall.cpp", nullptr,
         "layer_probe_platform"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.text) {
            const QStringList faults = faultsOf(includesOf(c.file, c.text, existsInTree));
            EXPECT_EQ(faults.size(), 1) << faults.join('\n').toStdString();
            continue;
        }
#ifdef LORVIN_LAYER_PROBES
        QString out;
        EXPECT_FALSE(buildProbe(c.probeTarget, &out)) << qPrintable(out);
        EXPECT_TRUE(out.contains(QRegularExpression(QStringLiteral("undefined reference to .ThemeName\\("))))
            << qPrintable(out);
#else
        GTEST_SKIP() << "the layer libraries of this build are static";
#endif
    }
}

#ifdef LORVIN_LAYER_PROBES
TEST(LayerRules, TheProbeLinksInTheLayerThatDefinesItsCall) {
    // The same file as a member of the main window's layer: the refusal above is the layer's doing.
    QString out;
    EXPECT_TRUE(buildProbe("layer_probe_mainwindow", &out)) << qPrintable(out);
}
#endif

TEST(LayerRules, NoIncludeRunsUpALayer) {
    const QList<TInclude> includes = sourceIncludes();
    ASSERT_GT(includes.size(), 100) << "the source tree was not found";
    const QStringList faults = faultsOf(includes);
    EXPECT_TRUE(faults.isEmpty()) << faults.join('\n').toStdString();
}

TEST(LayerRules, TheForwardingHeadersOnlyForward) {
    // A feature may include them, so they must not bring in anything of the main window.
    for (const QString& header : kForwardingHeaders) {
        QFile f(kSrc + header);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << qPrintable(header);
        const QByteArray text = f.readAll();
        const QList<TInclude> includes = includesOf(header, text, existsInTree);
        EXPECT_FALSE(includes.isEmpty()) << qPrintable(header);
        for (const TInclude& i : includes)
            EXPECT_EQ(layerOf(i.target), 0) << qPrintable(header + " -> " + i.target);
        int code = 0;
        for (const QByteArray& line : text.split('\n')) {
            const QByteArray t = line.trimmed();
            if (!t.isEmpty() && !t.startsWith('#') && !t.startsWith("//"))
                ++code;
        }
        EXPECT_EQ(code, 0) << qPrintable(header) << " holds code of its own";
    }
}

} // namespace
