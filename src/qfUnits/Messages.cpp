/*
 * Supplies message texts and answers message boxes. A text comes from the language store or the
 * built-in wording, and ExpandMessageText then turns its markers into real characters. A box goes
 * to the installed provider; with none, its text goes to stderr and its flags decide the answer.
 * The provider is one shared function object that SetMessageBoxProvider swaps, and
 * InstallTestAnswersFromEnvironment uses the same swap to put in scripted answers.
 */
#include "qfUnits/Messages.h"

#include "qfUnits/AppGlobals.h"
#include "qfUnits/IniStreams.h"

#include <QRegularExpression>

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {
TMessageBoxProvider& provider() {
    static TMessageBoxProvider p;
    return p;
}

void echoToStderr(const QString& text, const QString& caption) {
    // Reducing CR LF and CR to "\n" first lets the single replacement below catch each break, so
    // the text stays on one output line.
    QString flat = NormaliseLineBreaks(text);
    flat.replace('\n', QStringLiteral("\\n"));
    const QByteArray line = ("LORVIN-MSGBOX [" + caption + "] " + flat + "\n").toUtf8();
    std::fwrite(line.constData(), 1, size_t(line.size()), stderr);
    std::fflush(stderr);
}
} // namespace

QString ExpandMessageText(const QString& text) {
    QString s = text;
    s.replace(QStringLiteral("%n"), QStringLiteral("\r\n"), Qt::CaseInsensitive);
    s.replace(QStringLiteral("%equal"), QStringLiteral("="), Qt::CaseInsensitive);
    return s;
}

QString LangText(const QString& section, const QString& key, const QString& builtIn) {
    if (!LanguageStore)
        return builtIn;
    const QString v = LanguageStore->ReadString(section, key, QString());
    return v.isEmpty() ? builtIn : v;
}

QString LangMessage(const QString& section, const QString& key, const QString& builtIn) {
    return ExpandMessageText(LangText(section, key, builtIn));
}

int DefaultMessageBoxAnswer(unsigned flags) {
    const unsigned buttons = flags & mb::ButtonMask;
    // DEFBUTTON2 is 0x100, so def becomes 1 and YESNO | DEFBUTTON2 (0x104) answers IDNO. An index
    // past the last button, as with YESNO | DEFBUTTON3, falls back to the first, IDYES.
    const unsigned def = (flags & mb::DefButtonMask) >> 8; // 0 = first button
    auto pick = [def](std::initializer_list<int> order) {
        const auto* b = order.begin();
        return def < order.size() ? b[def] : b[0];
    };
    switch (buttons) {
    case mb::OKCANCEL:
        return pick({IDOK, IDCANCEL});
    case mb::ABORTRETRYIGNORE:
        return pick({IDABORT, IDRETRY, IDIGNORE});
    case mb::YESNOCANCEL:
        return pick({IDYES, IDNO, IDCANCEL});
    case mb::YESNO:
        return pick({IDYES, IDNO});
    case mb::RETRYCANCEL:
        return pick({IDRETRY, IDCANCEL});
    default:
        return IDOK;
    }
}

int ShowMessageBox(const QString& text, const QString& caption, unsigned flags) {
    // Copy first: a provider may replace itself while its box is up.
    const TMessageBoxProvider p = provider();
    if (p)
        return p(text, caption, flags);
    echoToStderr(text, caption);
    return DefaultMessageBoxAnswer(flags);
}

TMessageBoxProvider SetMessageBoxProvider(TMessageBoxProvider p) {
    TMessageBoxProvider old = std::move(provider());
    provider() = std::move(p);
    return old;
}

bool InstallTestAnswersFromEnvironment() {
    if (qEnvironmentVariable("LORVIN_TESTING") != QLatin1String("1") ||
        !qEnvironmentVariableIsSet("LORVIN_TEST_ANSWERS"))
        return false;
    // ShowMessageBox calls a copy of the provider, so the list sits behind a shared pointer.
    // Captured by value, it would lose each takeFirst with that copy and repeat the first answer.
    auto answers = std::make_shared<QStringList>(
        qEnvironmentVariable("LORVIN_TEST_ANSWERS").split(',', Qt::SkipEmptyParts));
    SetMessageBoxProvider([answers](const QString& text, const QString& caption, unsigned flags) {
        echoToStderr(text, caption);
        if (answers->isEmpty())
            return DefaultMessageBoxAnswer(flags);
        const QString a = answers->takeFirst().trimmed().toLower();
        static const QHash<QString, int> names{{"ok", IDOK},       {"cancel", IDCANCEL}, {"abort", IDABORT},
                                               {"retry", IDRETRY}, {"ignore", IDIGNORE}, {"yes", IDYES},
                                               {"no", IDNO}};
        // A word not in the table, "default" among them, still uses up its entry and gives the
        // default button.
        return names.value(a, DefaultMessageBoxAnswer(flags));
    });
    return true;
}

QString NormaliseLineBreaks(const QString& text) {
    QString s = text;
    // CR LF must go first; replacing CR first would turn each pair into two breaks.
    s.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    s.replace('\r', '\n');
    return s;
}
