#pragma once
#include <QString>

#include <functional>

// Message texts and the one routine through which every message box of the program is shown.

// Every "%n" (any case) becomes CR LF, then every "%equal" (any case) becomes "=". Language files
// cannot hold line breaks or "=" inside a value, so their texts carry these markers instead.
QString ExpandMessageText(const QString& text);

// The text of `key` in `section` of the current language file, or `builtIn` (the program's German
// text) when there is no language store, no such key or the key is empty.
QString LangText(const QString& section, const QString& key, const QString& builtIn);
// LangText + ExpandMessageText: the usual way to read a message before its placeholders are filled.
QString LangMessage(const QString& section, const QString& key, const QString& builtIn);

// Message-box flags and results. The values are the classic ones, so stored texts and callers
// written against them keep working.
namespace mb {
constexpr unsigned OK = 0x0;
constexpr unsigned OKCANCEL = 0x1;
constexpr unsigned ABORTRETRYIGNORE = 0x2;
constexpr unsigned YESNOCANCEL = 0x3;
constexpr unsigned YESNO = 0x4;
constexpr unsigned RETRYCANCEL = 0x5;
constexpr unsigned ButtonMask = 0xF;
constexpr unsigned ICONERROR = 0x10;
constexpr unsigned ICONQUESTION = 0x20;
constexpr unsigned ICONWARNING = 0x30;
constexpr unsigned ICONINFORMATION = 0x40;
constexpr unsigned IconMask = 0xF0;
constexpr unsigned DEFBUTTON1 = 0x000;
constexpr unsigned DEFBUTTON2 = 0x100;
constexpr unsigned DEFBUTTON3 = 0x200;
constexpr unsigned DefButtonMask = 0xF00;
constexpr unsigned TASKMODAL = 0x2000;
constexpr unsigned TOPMOST = 0x40000;
} // namespace mb

enum MessageBoxResult : int {
    IDFAILED = 0, // the box could not be shown
    IDOK = 1,
    IDCANCEL = 2,
    IDABORT = 3,
    IDRETRY = 4,
    IDIGNORE = 5,
    IDYES = 6,
    IDNO = 7,
};

// The answer a box gives when nobody can click it: its default button.
int DefaultMessageBoxAnswer(unsigned flags);

// Shows a message box and returns the button chosen. The box itself comes from the installed
// provider: the widget library installs the real one at start; tests install their own answers.
// Without any provider (logic tests, no GUI) the text goes to stderr and the default button answers.
using TMessageBoxProvider = std::function<int(const QString& text, const QString& caption, unsigned flags)>;
int ShowMessageBox(const QString& text, const QString& caption, unsigned flags);
// Installs a provider and returns the previous one (an empty function restores the fallback).
TMessageBoxProvider SetMessageBoxProvider(TMessageBoxProvider provider);

// Test seam for runs of the real executable: when LORVIN_TESTING=1 and LORVIN_TEST_ANSWERS is set,
// every box is answered without a window and written to stderr as one line
//   LORVIN-MSGBOX [<caption>] <text with line breaks as "\n">
// LORVIN_TEST_ANSWERS is a comma-separated list of answers used in order (ok, cancel, yes, no, abort,
// retry, ignore, default); once the list is used up, every box answers with its default button.
// Returns whether the seam was installed.
bool InstallTestAnswersFromEnvironment();

// Line breaks of any kind (CR LF, lone CR, LF) as "\n", for showing texts outside a log file.
QString NormaliseLineBreaks(const QString& text);
