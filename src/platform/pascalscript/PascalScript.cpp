/*
 * Compiles a script into a Program and runs it on a Vm, either on the calling thread or on one
 * worker thread. Registrations made outside a compile are stored and replayed into the fresh
 * Compiler that every compile builds; a successful compile installs its Program and a failed one
 * discards the old. Both ways of executing end in Impl::run, which sets up the DebugState shared
 * with the Vm, then turns the outcome into an error record or a stopped flag. Step, resume and
 * stop calls only write to that DebugState and wake its condition variable.
 */
#include "PascalScript.h"

#include "psCompiler.h"
#include "psVM.h"

#include <condition_variable>
#include <mutex>
#include <thread>

namespace ps {

namespace {
// A script's String holds UTF-8 bytes, as it does in the Pascal compilers of this platform:
// Length('ä') is 2, and routines of shared libraries receive UTF-8.
std::string enc(const QString& s) {
    return s.toStdString();
}
// Bytes that are not valid UTF-8 are replaced while decoding, so binary data has to travel through
// toBytes and the Bytes setters instead.
QString dec(const std::string& s) {
    return QString::fromStdString(s);
}
} // namespace

QString CompilerMessage::formatted() const {
    const char* k = kind == Error ? "[Error]" : kind == Warning ? "[Warning]" : "[Hint]";
    if (pos.row <= 0)
        return QStringLiteral("%1 %2: %3").arg(QLatin1String(k), pos.file, text);
    // The text is filled in last, so a message that itself contains "%3" keeps it instead of
    // receiving the row. Row 3, column 7 gives "[Error] Main(3:7): text".
    return QStringLiteral("%1 %2(%3:%4): %5")
        .arg(QLatin1String(k), pos.file)
        .arg(pos.row)
        .arg(pos.col)
        .arg(text);
}

// ---------------------------------------------------------------------------------------------
// CallContext

Value& CallContext::arg(int i) const {
    if (i < 0 || i >= count_)
        throw ScriptRaise{"EAccessViolation", "Argument index out of range"};
    Value& v = args_[i];
    // A reference is followed to the variable behind it, and that variable itself is returned.
    // This is how the setVar methods reach the caller's variable through arg.
    if (v.t == VT::Ptr)
        return *v.p;
    // Here h holds the array object and aux the element index. The cast to unsigned turns index -1
    // into 4294967295, so the single size check rejects negative indexes too. A null array or a
    // packed one, which is not read through items, also ends in ERangeError.
    if (v.t == VT::ElemRef) {
        auto* o = static_cast<ArrObj*>(v.h);
        if (o && !o->packed && size_t(uint32_t(v.aux)) < o->items.size())
            return o->items[size_t(uint32_t(v.aux))];
        throw ScriptRaise{"ERangeError", "Out of range"};
    }
    return v;
}
qint64 CallContext::toInt(int i) const {
    const Value& v = arg(i);
    // A float is cut towards zero: 2.9 gives 2 and -2.9 gives -2. It has to fit into qint64.
    return v.t == VT::Float ? qint64(v.d) : v.i;
}
double CallContext::toFloat(int i) const {
    const Value& v = arg(i);
    return v.t == VT::Float ? v.d : double(v.i);
}
bool CallContext::toBool(int i) const {
    return arg(i).i != 0;
}
QString CallContext::toString(int i) const {
    return dec(strOf(arg(i)));
}
QByteArray CallContext::toBytes(int i) const {
    return QByteArray::fromStdString(strOf(arg(i)));
}
void CallContext::setResult(qint64 v) {
    result_->setInt(v);
}
void CallContext::setResultFloat(double v) {
    result_->setFloat(v);
}
void CallContext::setResultBool(bool v) {
    result_->setInt(v ? 1 : 0);
}
void CallContext::setResult(const QString& s) {
    *result_ = Value::ofStr(enc(s));
}
void CallContext::setResultBytes(const QByteArray& s) {
    *result_ = Value::ofStr(s.toStdString());
}
void CallContext::setVar(int i, qint64 v) {
    arg(i).setInt(v);
}
void CallContext::setVarFloat(int i, double v) {
    arg(i).setFloat(v);
}
void CallContext::setVar(int i, const QString& s) {
    arg(i) = Value::ofStr(enc(s));
}
void CallContext::setVarBytes(int i, const QByteArray& s) {
    arg(i) = Value::ofStr(s.toStdString());
}

// ---------------------------------------------------------------------------------------------
// Engine

struct Engine::Impl {
    QString mainFile = QStringLiteral("Unnamed2");
    std::unique_ptr<Program> prog;
    // Points to the Compiler on compile's stack, and is null except while registrations are
    // replayed and onCompile runs.
    Compiler* compiler = nullptr;
    std::vector<std::function<void(Compiler&)>> persistent;
    std::vector<CompilerMessage> messages;
    DebugState dbg;
    bool singleStep = false;
    RuntimeError err;
    bool hasErr = false;
    bool stopped = false;
    std::thread worker;
    std::mutex doneM;
    std::condition_variable doneCv;
    // Guarded by doneM. It starts as true so that waitFinished returns at once when no
    // asynchronous run was ever started.
    bool done = true;
    struct Bp {
        QString file;
        int row;
    };
    std::vector<Bp> breakpoints;

    bool run(Engine& e);
    // During onCompile a registration goes straight into the current compile and is forgotten
    // afterwards; at other times it is kept and takes part in all later compiles.
    void apply(std::function<void(Compiler&)> f) {
        if (compiler)
            f(*compiler);
        else
            persistent.push_back(std::move(f));
    }
};

Engine::Engine() : d(new Impl) {}

Engine::~Engine() {
    // The stop request comes first, otherwise the join would wait for the script's natural end.
    // The join is needed because destroying a joinable std::thread terminates the process.
    stop();
    if (d->worker.joinable())
        d->worker.join();
}

void Engine::setMainFileName(const QString& name) {
    d->mainFile = name.isEmpty() ? QStringLiteral("Unnamed") : name;
}
QString Engine::mainFileName() const {
    return d->mainFile;
}

bool Engine::addConstant(const QString& name, const QString& typeName, qint64 value) {
    bool ok = true;
    d->apply([=, &ok](Compiler& c) { ok = c.addConst(enc(name), enc(typeName), Value::ofInt(value)); });
    return ok;
}
bool Engine::addConstant(const QString& name, const QString& typeName, double value) {
    bool ok = true;
    d->apply([=, &ok](Compiler& c) { ok = c.addConst(enc(name), enc(typeName), Value::ofFloat(value)); });
    return ok;
}
bool Engine::addConstant(const QString& name, const QString& typeName, const QString& value) {
    bool ok = true;
    d->apply([=, &ok](Compiler& c) { ok = c.addConst(enc(name), enc(typeName), Value::ofStr(enc(value))); });
    return ok;
}
bool Engine::addType(const QString& name, const QString& declaration) {
    bool ok = true;
    d->apply([=, &ok](Compiler& c) { ok = c.addTypeDecl(enc(name), enc(declaration)); });
    return ok;
}
bool Engine::addFunction(const QString& declaration, HostFn fn, bool uiThread) {
    bool ok = true;
    d->apply([=, &ok](Compiler& c) { ok = c.addHost(enc(declaration), fn, uiThread); });
    return ok;
}

void Engine::addPlugin(const std::function<void(Compiler&)>& registerUnit) {
    d->apply(registerUnit);
}

bool Engine::compile(const QString& source) {
    // A running or paused Vm works on the current Program, which this method would replace or
    // delete.
    if (state() != State::NotRunning)
        return false;
    d->messages.clear();
    d->hasErr = false;
    auto prog = std::make_unique<Program>();
    bool ok = true;
    std::vector<CMessage> raw;
    {
        Compiler c(*prog);
        registerSystemUnits(c);
        c.beginHostScope();
        d->compiler = &c;
        // persistent registrations were made outside a compile; replay them each time
        auto persistent = d->persistent;
        // Stored registrations go in before onCompile, in the order they were made, so the handler
        // can build on them.
        for (auto& f : persistent)
            f(c);
        try {
            if (onCompile)
                onCompile(*this);
        } catch (...) {
            // The Compiler dies as the exception leaves this block; a pointer left behind would
            // send the next registration into a dead object. The previously compiled Program stays
            // in place on this path.
            d->compiler = nullptr;
            throw;
        }
        d->compiler = nullptr;
        // One error among the registrations is enough to skip compiling the source; its message is
        // still reported below.
        for (const CMessage& m : c.messages)
            if (m.kind == 0)
                ok = false;
        Program* pp = prog.get();
        c.needFile = [this, pp](int from, const std::string& name, std::string& content) {
            if (!onNeedFile)
                return false;
            QString text;
            // An index outside the file list, such as -1, hands the handler an empty name for the
            // requesting file.
            const QString fromName =
                from >= 0 && size_t(from) < pp->files.size() ? dec(pp->files[size_t(from)]) : QString();
            if (!onNeedFile(fromName, dec(name), text))
                return false;
            content = enc(text);
            return true;
        };
        if (ok)
            ok = c.compile(enc(d->mainFile), enc(source));
        // Copied out because the Compiler and its messages end with this block, while the
        // Program's file names are still needed for the conversion below.
        raw = c.messages;
    }
    for (const CMessage& m : raw) {
        CompilerMessage cm;
        cm.kind = m.kind == 0   ? CompilerMessage::Error
                  : m.kind == 1 ? CompilerMessage::Warning
                                : CompilerMessage::Hint;
        cm.text = dec(m.text);
        cm.pos.file = m.pos.file >= 0 && size_t(m.pos.file) < prog->files.size()
                          ? dec(prog->files[size_t(m.pos.file)])
                          : d->mainFile;
        cm.pos.row = m.pos.row;
        cm.pos.col = m.pos.col;
        d->messages.push_back(cm);
    }
    // After a failure no Program remains, not even the one from an earlier successful compile, so
    // execute then returns false.
    if (ok)
        d->prog = std::move(prog);
    else
        d->prog.reset();
    return ok;
}

// The reference stays usable, but its contents are cleared by the next compile.
const std::vector<CompilerMessage>& Engine::messages() const {
    return d->messages;
}

QStringList Engine::formattedMessages() const {
    QStringList l;
    for (auto& m : d->messages)
        l << m.formatted();
    return l;
}

bool Engine::isCompiled() const {
    return d->prog != nullptr;
}

bool Engine::execute() {
    if (state() != State::NotRunning)
        return false; // one run at a time
    d->dbg.stop = false;
    return d->run(*this);
}

bool Engine::Impl::run(Engine& e) {
    Impl* const d = this;
    auto& onLineInfo = e.onLineInfo;
    auto& onIdle = e.onIdle;
    auto& uiMarshaller = e.uiMarshaller;
    if (!d->prog) {
        // executeAsync has already set the state to running; without this reset the engine would
        // stay busy for good.
        d->dbg.state = 0;
        return false;
    }
    DebugState& g = d->dbg;
    // The stop flag was cleared by execute/executeAsync: a stop() between executeAsync and this
    // point must not be lost.
    g.command = 0;
    // Single stepping is used up by one run and must be requested again for the next.
    g.mode = d->singleStep ? 1 : 0;
    d->singleStep = false;
    // Breakpoints become one flag per statement here, so a breakpoint changed during a run counts
    // from the next run on. A breakpoint on row 5 marks each statement starting on row 5 of that
    // file.
    g.breakStmt.assign(d->prog->stmts.size(), 0);
    g.anyBreak = false;
    for (size_t i = 0; i < d->prog->stmts.size(); ++i) {
        const SrcPos& p = d->prog->stmts[i];
        const QString f = dec(d->prog->files[size_t(p.file)]);
        for (auto& b : d->breakpoints)
            if (b.row == p.row && b.file.compare(f, Qt::CaseInsensitive) == 0) {
                g.breakStmt[i] = 1;
                g.anyBreak = true;
            }
    }
    // A breakpoint that matches no statement does not make the run active.
    g.active = g.mode != 0 || g.anyBreak;
    g.onLine = [d, &onLineInfo](const SrcPos& p) {
        if (onLineInfo) {
            SourcePos sp;
            sp.file = dec(d->prog->files[size_t(p.file)]);
            sp.row = p.row;
            sp.col = p.col;
            onLineInfo(sp);
        }
    };
    g.onIdle = onIdle;
    g.marshal = uiMarshaller;
    d->hasErr = false;
    d->stopped = false;
    g.state = 1;
    bool ok;
    {
        Vm vm(*d->prog, g);
        bool outOfMemory = false;
        try {
            ok = vm.run();
        } catch (const std::bad_alloc&) {
            ok = false;
            outOfMemory = true;
        }
        if (outOfMemory) {
            d->hasErr = true;
            d->err = RuntimeError{};
            d->err.message = QStringLiteral("Out of memory");
            d->err.exceptionClass = QStringLiteral("EOutOfMemory");
        } else if (!ok) {
            // A stop is not an error: run returns false, yet hasErr stays false and only
            // wasStopped tells the two apart.
            if (vm.stopped()) {
                d->stopped = true;
            } else {
                const VmError& e = vm.error();
                d->hasErr = true;
                d->err = RuntimeError{};
                d->err.message = dec(e.message);
                d->err.exceptionClass = dec(e.cls);
                d->err.routine = dec(e.routine);
                d->err.procNo = e.procNo;
                d->err.codePos = e.codePos;
                d->err.pos.file = dec(d->prog->files[size_t(e.pos.file)]);
                d->err.pos.row = e.pos.row;
                d->err.pos.col = e.pos.col;
            }
        }
    }
    // Set only after the Vm is destroyed and the error is stored, since this state lets a new
    // compile or run begin.
    g.state = 0;
    return ok;
}

void Engine::executeAsync() {
    if (state() != State::NotRunning)
        return;
    // A finished worker is still joinable, and assigning over a joinable thread terminates the
    // process. Call this from outside the worker, because a thread cannot join itself.
    if (d->worker.joinable())
        d->worker.join();
    {
        std::lock_guard<std::mutex> lk(d->doneM);
        d->done = false;
    }
    d->dbg.state = 1; // running from now on, so a stop() right after this call is not lost
    d->dbg.stop = false;
    d->worker = std::thread([this] {
        const bool ok = d->run(*this);
        // Runs on the worker thread with the state already NotRunning but done still false.
        // waitFinished therefore returns only after the handler has ended, and the handler itself
        // must not wait without a limit.
        if (onFinished)
            onFinished(ok);
        std::lock_guard<std::mutex> lk(d->doneM);
        d->done = true;
        d->doneCv.notify_all();
    });
}

bool Engine::waitFinished(int msecs) {
    std::unique_lock<std::mutex> lk(d->doneM);
    // A negative time waits without limit and 0 merely polls. On a time-out the result is false
    // and the script keeps running.
    if (msecs < 0) {
        d->doneCv.wait(lk, [&] { return d->done; });
        return true;
    }
    return d->doneCv.wait_for(lk, std::chrono::milliseconds(msecs), [&] { return d->done; });
}

void Engine::setSingleStep(bool on) {
    d->singleStep = on;
}

void Engine::stepInto() {
    // run resets the command to 0 at its start, so a step or resume given before that has no
    // effect.
    d->dbg.command = 1;
    d->dbg.cv.notify_all();
}
void Engine::stepOver() {
    d->dbg.command = 2;
    d->dbg.cv.notify_all();
}
void Engine::resume() {
    d->dbg.command = 3;
    d->dbg.cv.notify_all();
}
void Engine::stop() {
    // Only a request: the call returns at once, and the flag stays set until the next execute or
    // executeAsync clears it.
    d->dbg.stop = true;
    d->dbg.cv.notify_all();
}

bool Engine::stopRequested() const {
    return d->dbg.stop.load();
}

void Engine::setBreakpoint(const QString& file, int row, bool on) {
    auto& v = d->breakpoints;
    // A file and row pair is stored at most once, ignoring case in the file name, so setting it
    // twice changes nothing and one removal is enough.
    for (size_t i = 0; i < v.size(); ++i)
        if (v[i].row == row && v[i].file.compare(file, Qt::CaseInsensitive) == 0) {
            if (!on)
                v.erase(v.begin() + long(i));
            return;
        }
    if (on)
        v.push_back(Impl::Bp{file, row});
}
void Engine::clearBreakpoints() {
    d->breakpoints.clear();
}

Engine::State Engine::state() const {
    switch (d->dbg.state.load()) {
    case 1:
        return State::Running;
    case 2:
        return State::Paused;
    default:
        return State::NotRunning;
    }
}

SourcePos Engine::currentPos() const {
    std::lock_guard<std::mutex> lk(d->dbg.m);
    SourcePos sp;
    // The unsigned cast makes a negative file index fail the check, which leaves the file name
    // empty.
    if (d->prog && size_t(d->dbg.curPos.file) < d->prog->files.size())
        sp.file = dec(d->prog->files[size_t(d->dbg.curPos.file)]);
    sp.row = d->dbg.curPos.row;
    sp.col = d->dbg.curPos.col;
    return sp;
}
int Engine::callDepth() const {
    return d->dbg.curDepth.load();
}

bool Engine::hasRuntimeError() const {
    return d->hasErr;
}
const RuntimeError& Engine::lastError() const {
    // Meaningful only while hasRuntimeError is true; a later successful or stopped run leaves the
    // old record in place.
    return d->err;
}
QString Engine::lastErrorText() const {
    return d->hasErr ? d->err.message : QString();
}
bool Engine::wasStopped() const {
    return d->stopped;
}

} // namespace ps
