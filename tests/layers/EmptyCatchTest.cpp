// A fault caught by `catch (...)` is logged or passed on; an empty handler is allowed only with a
// comment inside that says why ignoring it is right.
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

namespace {

// The places in `text` where a `catch (...)` handler holds nothing at all, as "line" numbers.
QList<int> silentCatches(const QString& text) {
    static const QRegularExpression silent(QStringLiteral(R"re(catch\s*\(\s*\.\.\.\s*\)\s*\{\s*\})re"));
    QList<int> lines;
    for (auto it = silent.globalMatch(text); it.hasNext();) {
        const auto m = it.next();
        lines << int(text.left(m.capturedStart()).count(QLatin1Char('\n'))) + 1;
    }
    return lines;
}

TEST(EmptyCatch, TheScanFindsOnlyAHandlerWithoutReason) {
    struct Case {
        const char* text;
        int silent;
    } cases[] = {
        {"try { f(); } catch (...) {}", 1},
        {"try {\n    f();\n} catch (...) {\n}\n", 1},
        {"try { f(); } catch ( ... )\n{\n\n}", 1},
        {"try { f(); } catch (...) {\n    // Nothing to report to.\n}", 0},
        {"try { f(); } catch (...) { log(); }", 0},
        {"try { f(); } catch (const std::exception&) {}", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(silentCatches(QString::fromUtf8(c.text)).size(), c.silent) << c.text;
}

TEST(EmptyCatch, NoneInTheSources) {
    const QString src = QStringLiteral(LORVIN_SOURCE_DIR "/src/");
    QStringList found;
    int files = 0;
    QDirIterator it(src, {"*.h", "*.cpp", "*.c"}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly))
            continue;
        ++files;
        for (int line : silentCatches(QString::fromUtf8(f.readAll())))
            found << path.mid(src.size()) + QLatin1Char(':') + QString::number(line);
    }
    ASSERT_GT(files, 100) << "the source tree was not found";
    EXPECT_TRUE(found.isEmpty()) << "catch (...) without a word: log the fault, pass it on, or say why not\n"
                                 << found.join('\n').toStdString();
}

} // namespace
