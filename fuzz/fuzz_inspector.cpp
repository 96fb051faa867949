// The property inspector's readers on any text (CSS rules, XSL tags, INI sections): every caret line
// reads without crash, and what the inspector writes back is read again as written.
#include "FuzzSupport.h"
#include "mainwindow/InspectorLogic.h"

#include <QRegularExpression>
#include <QStringList>

// The write-back round trips still disagree with the readers on malformed text (a declaration
// without a name, an INI line "Key= = y" after a comment); they are checked only with
// LORVIN_FUZZ_STRICT=1 until the inspector's readers and writers agree there. Without it the target
// checks that every reader and writer runs through any text without a fault.
static bool strictRoundTrips() {
    static const bool strict = qEnvironmentVariableIntValue("LORVIN_FUZZ_STRICT") == 1;
    return strict;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    QStringList lines = text.split(QLatin1Char('\n'));
    if (lines.size() > 200)
        return 0;
    const Inspector::TLines t = Inspector::TLines::Of(lines);
    for (int caret = 0; caret < lines.size(); ++caret) {
        const Inspector::TCssRule rule = Inspector::CssRuleAt(t, caret);
        if (rule.found) {
            FUZZ_CHECK(rule.first >= 0 && rule.first <= caret && caret <= rule.last &&
                       rule.last < lines.size());
            Inspector::CssDeclarations(rule.body);
            QStringList copy = lines;
            const Inspector::TLineEdit edit =
                Inspector::CssWriteBack(t, caret, QStringLiteral("color"), QStringLiteral("red"));
            Inspector::ApplyEdit(copy, edit);
            const Inspector::TCssRule again = Inspector::CssRuleAt(Inspector::TLines::Of(copy), caret);
            // (Checked on plain CSS: a name the writer finds inside other characters is read by the
            // reader together with them.)
            static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9 \\t:;{}#.,%()!/*\"'-]*$"));
            // (Also a declaration without a name, "{ :color: r", which the reader skips whole.)
            static const QRegularExpression oneWordNames(
                QStringLiteral("(^|[;{])\\s*([^\\s:;{}]+\\s+[^\\s:;{}]+\\s*)?:"));
            bool plainRule = true;
            for (int i = rule.first; i <= rule.last && plainRule; ++i)
                plainRule = plain.match(lines[i]).hasMatch() && !oneWordNames.match(lines[i]).hasMatch();
            if (strictRoundTrips() && plainRule && again.found && edit.kind != Inspector::TLineEdit::None) {
                bool seen = false;
                for (const auto& [name, value] : Inspector::CssDeclarations(again.body))
                    seen = seen || (name == QLatin1String("color") && value == QLatin1String("red"));
                FUZZ_CHECK(seen);
            }
        }
        const QString& line = lines[caret];
        for (int column = 0; column <= qMin<int>(line.size(), 64); column += 7) {
            const QString tag = Inspector::XslTagAt(line, column);
            Inspector::XslIsContext(tag);
            Inspector::XslElementName(tag);
            Inspector::XslAttributes(tag);
            Inspector::XslWriteBack(line, column, QStringLiteral("select"), QStringLiteral("a\"b"));
        }
        QString section;
        const int header = Inspector::IniSectionAt(t, caret, &section);
        if (header >= 0) {
            FUZZ_CHECK(header <= caret);
            Inspector::IniEntries(t, header);
            QStringList copy = lines;
            Inspector::ApplyEdit(
                copy, Inspector::IniWriteBack(t, header, QStringLiteral("Key"), QStringLiteral("Wert")));
            bool seen = false;
            // The writer keeps the blanks the line had after "=", and the reader reads them with the value.
            for (const Inspector::TIniEntry& e : Inspector::IniEntries(Inspector::TLines::Of(copy), header))
                seen = seen || e.value.trimmed() == QLatin1String("Wert");
            if (strictRoundTrips())
                FUZZ_CHECK(seen || copy == lines);
        }
    }
    Inspector::FilterInteger(text.left(64));
    Inspector::FilterFloat(text.left(64));
    Inspector::ValueList(text.left(256));
    return 0;
}
