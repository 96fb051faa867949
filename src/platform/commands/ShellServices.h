#pragma once
// The services the main window's shell asks for. Each is provided by the feature that builds it
// (through TCommandHost::Services() in its Connect...Actions) and is missing until that feature
// exists: the shell then does nothing for it, and a command that needs it stays disabled and says so.
#include <QString>

class QWidget;
class TlvMemo;

namespace LorvinCommands {

// The options dialog, as the start-up and the language loader reach it (the feature that builds it
// connects Options > Settings itself).
class IOptionsDialog {
public:
    virtual ~IOptionsDialog() = default;
    // Made during the start-up.
    virtual void Create() {}
    // Shows the flag of the current language (after the start-up and a language change).
    virtual void ShowLanguageFlag() = 0;
};

// The file explorer of the task panel.
class IExplorer {
public:
    virtual ~IExplorer() = default;
    virtual void Setup() {}      // the main window's creation
    virtual void Activate() {}   // its first show
    virtual void Deactivate() {} // its close query
};

// The property inspector.
class IInspector {
public:
    virtual ~IInspector() = default;
    // F5: clears the cached selection texts and shows the inspector's values again.
    virtual void Refresh() = 0;
    // The parser choice of a memo: sets the memo's status handler and the inspector's value-changed
    // handler for the parser; true when an inspector handler was set.
    virtual bool SetParser(TlvMemo* memo, int parser) = 0;
    // Empties the inspector and forgets the context it showed.
    virtual void Clear() {}
};

// The assistant character.
class IAssistant {
public:
    virtual ~IAssistant() = default;
    virtual void Start() {}                              // loads and shows the character during the start-up
    virtual bool Visible() const = 0;                    // in use and shown
    virtual void Speak(const QString& text, int ms) = 0; // a balloon for `ms`
    virtual bool Unload() { return true; }               // false when the character could not be unloaded
    // The settings load: makes the assistant with this character at this stage position; false when
    // it could not be made or loaded (it is released then).
    virtual bool Restore(const QString& actorFile, int stageLeft, int stageTop) {
        (void)actorFile, (void)stageLeft, (void)stageTop;
        return false;
    }
    // The settings save: the loaded character's actor file (empty: none), its name and position.
    virtual QString ActorFile() const { return QString(); }
    virtual QString ActorName() const { return QString(); }
    virtual void StagePosition(int& left, int& top) const { (void)left, (void)top; }
};

// F9: runs the script of the active script window; false when the active window is none.
class IScriptRunner {
public:
    virtual ~IScriptRunner() = default;
    virtual bool RunActiveScriptWindow() = 0;
};

// F9 on a Java document: the Java compiler entry of the Tools menu, when the system has one.
class IJavaTool {
public:
    virtual ~IJavaTool() = default;
    virtual void Launch() = 0;
};

// The reminder to look for updates, at the first show.
class IUpdateReminder {
public:
    virtual ~IUpdateReminder() = default;
    virtual void Remind() = 0;
};

// The file-type table beside the settings (DataDir/FileFormats.dat). The main window provides the
// one that reads and writes the file; a test puts its own in its place.
class IFileFormats {
public:
    virtual ~IFileFormats() = default;
    virtual void Load(const QString& path) = 0;
    virtual void Save(const QString& path) = 0;
};

} // namespace LorvinCommands
