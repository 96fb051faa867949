// The layers of the source tree, lowest first: qfUnits -> platform/* -> export, tools -> mainwindow ->
// app. A file includes only its own layer and those below it, and logic code (outside a "ui" folder)
// includes no widget code. The libraries are linked the same way (CMakeLists.txt); this test names
// the include that breaks the rule, which the linker would only report as a missing symbol, if at all.
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

namespace {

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

// Why `file` (relative to src/) may not include `target` (an include path below src/); empty when it may.
QString violation(const QString& file, const QString& target) {
    const int from = layerOf(file);
    const int to = layerOf(target);
    if (from < 0 || to < 0)
        return {};
    if (!isWidgetCode(file) && isWidgetCode(target) && from < 4)
        return QStringLiteral("logic code includes widget code");
    if (to <= from)
        return {};
    // Features (export, tools) may use the main window's logic headers that forward to qfUnits, but
    // never its windows: they reach the main window through platform/commands/ui/CommandHost.h.
    if (from == 2 && to == 3 && !isWidgetCode(target))
        return {};
    return QStringLiteral("includes a higher layer");
}

struct TInclude {
    QString file;
    QString target;
};

QList<TInclude> sourceIncludes() {
    QList<TInclude> out;
    const QString src = QStringLiteral(LORVIN_SOURCE_DIR "/src/");
    static const QRegularExpression include(QStringLiteral(R"re(^\s*#\s*include\s*"([^"]+)")re"));
    QDirIterator it(src, {"*.h", "*.cpp", "*.c"}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly))
            continue;
        const QString rel = path.mid(src.size());
        while (!f.atEnd()) {
            const QString line = QString::fromUtf8(f.readLine());
            const auto m = include.match(line);
            if (m.hasMatch())
                out.append({rel, m.captured(1)});
        }
    }
    return out;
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
        {"tools/ui/MainFormTools.cpp", "platform/commands/ui/CommandHost.h", true},
        {"tools/ui/MainFormTools.cpp", "mainwindow/Messages.h", true},
        {"tools/ui/MainFormTools.cpp", "mainwindow/ui/MainForm.h", false},
        {"export/pdfWriter.cpp", "mainwindow/ui/MainForm.h", false},
        {"mainwindow/ui/MainFormFeatures.cpp", "tools/ui/MainFormTools.h", true},
        {"mainwindow/OpenDocuments.cpp", "mainwindow/ui/MainForm.h", false},
        {"app/main.cpp", "mainwindow/ui/MainForm.h", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(violation(c.file, c.target).isEmpty(), c.allowed) << c.file << " -> " << c.target;
}

TEST(LayerRules, NoIncludeRunsUpALayer) {
    const QList<TInclude> includes = sourceIncludes();
    ASSERT_GT(includes.size(), 100) << "the source tree was not found";
    QStringList faults;
    for (const TInclude& i : includes) {
        const QString why = violation(i.file, i.target);
        if (!why.isEmpty())
            faults << i.file + " -> " + i.target + ": " + why;
    }
    EXPECT_TRUE(faults.isEmpty()) << faults.join('\n').toStdString();
}

} // namespace
