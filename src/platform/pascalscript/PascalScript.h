#pragma once
// The script engine: compiler, virtual machine and debugger for the Delphi-style Pascal dialect of
// the script window. Hosts register constants, types and functions from declaration texts, compile a
// script, execute it (on the calling thread or on a worker thread) and drive the debugger.
//
// How a script window uses it:
//   - its compile event            -> onCompile (register the script interface there, every compile)
//   - its include-file event       -> onNeedFile (answer the file's text, or false)
//   - its line-info and breakpoint -> onLineInfo (called each time the script pauses)
//   - its idle event while paused  -> onIdle (when the VM runs on the UI thread), or run the script
//                                     with executeAsync and let UI functions go through uiMarshaller
//   - its after-execute event      -> onFinished (executeAsync) or the return of execute()
//   - Run / Step Over / Step Into / Reset -> execute or resume, setSingleStep + stepOver/stepInto,
//                                     stop(); a run-time error is in lastError() (message, routine,
//                                     procNo and codePos, file, row and column).
// Compiler messages read "[Error] <file>(<row>:<col>): <text>"; hints report unused variables.
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

namespace ps {

struct Value;
class Compiler;

struct SourcePos {
    QString file;
    int row = 0;
    int col = 0;
};

struct CompilerMessage {
    enum Kind { Error, Warning, Hint };
    Kind kind = Error;
    QString text;
    SourcePos pos;
    // "[Error] Unnamed2(3:5): Unknown identifier 'X'"
    QString formatted() const;
};

struct RuntimeError {
    QString message;        // "Division by zero", the text of an unhandled exception, ...
    QString exceptionClass; // class of the script exception, when one caused it
    QString routine;        // name of the routine that was running
    int procNo = 0;         // number of that routine (0 = main block)
    int codePos = 0;        // byte-code position inside that routine
    SourcePos pos;
};

// Arguments of a host function, typed by its declaration. Index 0 is the first parameter (for
// methods of built-in classes: the object). Var and out parameters are written with the set* calls.
class CallContext {
public:
    CallContext(Value* args, int count, Value* result) : args_(args), count_(count), result_(result) {}
    int count() const { return count_; }
    qint64 toInt(int i) const;
    double toFloat(int i) const;
    bool toBool(int i) const;
    QString toString(int i) const;   // UTF-8 decoded
    QByteArray toBytes(int i) const; // the raw 8-bit string
    void setResult(qint64 v);
    void setResultFloat(double v);
    void setResultBool(bool v);
    void setResult(const QString& s);
    void setResultBytes(const QByteArray& s);
    void setVar(int i, qint64 v);
    void setVarFloat(int i, double v);
    void setVar(int i, const QString& s);
    void setVarBytes(int i, const QByteArray& s);
    Value& arg(int i) const; // raw access (var parameters dereferenced)
    Value& result() const { return *result_; }

private:
    Value* args_;
    int count_;
    Value* result_;
};

// Thrown by host functions to raise a script exception (the script can catch it; uncaught it becomes
// the run-time error "Exception in host function: <message>"). Any std::exception works too.
struct HostError : std::exception {
    explicit HostError(QString m) : msg(std::move(m)), utf8(msg.toUtf8()) {}
    const char* what() const noexcept override { return utf8.constData(); }
    QString msg;
    QByteArray utf8;
};

using HostFn = std::function<void(CallContext&)>;

class Engine {
public:
    enum class State { NotRunning, Running, Paused };

    Engine();
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    // ---- set-up
    void setMainFileName(const QString& name); // default "Unnamed2"
    QString mainFileName() const;
    // Called at the start of every compile (after the standard units are in place), so the host
    // registers its script interface there.
    std::function<void(Engine&)> onCompile;
    // Include files: fill `content` and answer true, or false when the file cannot be read.
    std::function<bool(const QString& fromFile, const QString& name, QString& content)> onNeedFile;

    // Registration (valid inside onCompile or before compile). Answers false and adds a compiler
    // message when the declaration does not parse.
    bool addConstant(const QString& name, const QString& typeName, qint64 value);
    bool addConstant(const QString& name, const QString& typeName, double value);
    bool addConstant(const QString& name, const QString& typeName, const QString& value);
    bool addType(const QString& name, const QString& declaration); // e.g. ("Real", "Double")
    // "function IsPrime(Prim: Int64): Boolean;" - parsed as written. With `uiThread` the call is
    // handed to uiMarshaller (when set) instead of running on the VM thread.
    bool addFunction(const QString& declaration, HostFn fn, bool uiThread = false);
    // A unit of classes (psPlugin.h): registers its classes, methods and properties with the compiler.
    void addPlugin(const std::function<void(Compiler&)>& registerUnit);

    // ---- compile
    bool compile(const QString& source);
    const std::vector<CompilerMessage>& messages() const;
    QStringList formattedMessages() const;
    bool isCompiled() const;

    // ---- execute
    // Runs on the calling thread until the script ends, is stopped or fails. True on success.
    bool execute();
    // Runs on a worker thread; onFinished is called there at the end.
    void executeAsync();
    bool waitFinished(int msecs = -1);
    std::function<void(bool ok)> onFinished;
    // Host functions registered with uiThread = true are called through this when set (the host
    // runs the callable on its UI thread and returns when it is done). Leave it unset when the
    // script runs on the UI thread itself.
    std::function<void(const std::function<void()>&)> uiMarshaller;

    // ---- debugger
    void setSingleStep(bool on); // the next execute pauses at the first statement
    void stepInto();             // paused: run to the next statement anywhere
    void stepOver();             // paused: run to the next statement at the same or outer depth
    void resume();               // paused: run on (to the next breakpoint)
    void stop();                 // stop a running or paused script; safe from any thread
    // True once stop() was called for the current run: long host functions (a delay loop) end early.
    bool stopRequested() const;
    void setBreakpoint(const QString& file, int row, bool on);
    void clearBreakpoints();
    State state() const;
    // While paused: the position and depth of the next statement.
    SourcePos currentPos() const;
    int callDepth() const;
    // Called on the VM thread each time the script pauses (stepping or breakpoint).
    std::function<void(const SourcePos&)> onLineInfo;
    // Called on the VM thread in a loop while paused; when set, the VM does not block but calls it
    // (a host running the VM on its UI thread processes events here). Without it the VM waits.
    std::function<void()> onIdle;

    bool hasRuntimeError() const;
    const RuntimeError& lastError() const;
    QString lastErrorText() const; // "Division by zero"
    bool wasStopped() const;       // the last run ended through stop()

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace ps
