#pragma once
#include <QString>

#include <functional>

namespace ps {
class Engine;
}

// What the script interface needs of the window that runs a script. Each is called on the UI thread
// (the engine marshals them there), except Writeln; an unset one does nothing and answers the default.
struct TScriptApiHost {
    // Called on the script's own thread, so that many lines cost no wait for the user interface
    // each; the window hands them over itself, keeping their order.
    std::function<void(const QString&)> Writeln;
    // The program's message box: text, caption, MB_* flags; the button's code (IDOK = 1 ... IDNO = 7).
    std::function<int(const QString&, const QString&, unsigned)> MsgBox;
    // An input box: caption, prompt; the text, empty when cancelled.
    std::function<QString(const QString&, const QString&)> Readln;
    // Whether the program is closing (Delay ends early then).
    std::function<bool()> Closing;
};

// Registers the program's script interface (constants, types and functions) with the engine; call it
// from the engine's compile event.
void RegisterScriptApi(ps::Engine& engine, const TScriptApiHost& host);

// Helpers of the interface, reachable for tests.
bool ScriptIsPrime(qint64 n);
qint64 ScriptHexToInt(const QString& text);
// Milliseconds of a monotonic clock, wrapped to 32 bits.
quint32 ScriptTickCount();
// Starts a program or opens a document; 42 on success, an error code below 32 on failure.
unsigned ScriptShellExec(const QString& op, const QString& file, const QString& params, const QString& dir);
