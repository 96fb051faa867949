#pragma once
// The virtual machine: runs compiled code on a value stack, with the debugger hook at each statement
// and the stop flag checked at every backward jump and call.
#include "psInternal.h"

#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace ps {

struct DebugState {
    std::atomic<bool> stop{false};
    std::atomic<bool> active{false}; // stepping or breakpoints: the statement hook does work
    std::atomic<int> command{0};     // 1 step into, 2 step over, 3 resume
    std::atomic<int> state{0};       // 0 not running, 1 running, 2 paused
    int mode = 0;                    // 0 run, 1 step into, 2 step over
    size_t stepDepth = 0;
    std::mutex m;
    std::condition_variable cv;
    std::vector<char> breakStmt; // per statement index
    bool anyBreak = false;
    SrcPos curPos;
    std::atomic<int> curDepth{0};
    std::function<void(const SrcPos&)> onLine;
    std::function<void()> onIdle;
    std::function<void(const std::function<void()>&)> marshal;
};

struct VmError {
    std::string message;
    std::string cls;
    std::string routine;
    int procNo = 0;
    int codePos = 0;
    SrcPos pos;
};

class Vm {
public:
    Vm(const Program& prog, DebugState& dbg);
    ~Vm();
    // true: the script ran to its end. false: runtime error (error()) or stopped (stopped()).
    bool run();
    // Runs script routine `routine` with `args` from inside a host function on this VM's thread (an
    // event handler of a bridged control), above the operands of the running call. The result, if
    // any, goes to *result. False: an unhandled exception (error()) or a stop (stopped()); the outer
    // run's own state is kept either way.
    bool call(int routine, std::vector<Value> args, Value* result);
    // The VM running on the calling thread, if any (host functions reach their VM through it).
    static Vm* current();
    const VmError& error() const { return err_; }
    bool stopped() const { return stopped_; }
    const DebugState& debug() const { return dbg_; }

private:
    struct Frame {
        const Ins* ret;
        Value* bp;
        int routine;
    };
    // What a call and a return need of a routine, in a compact table.
    struct CallInfo {
        int entry = -1;
        int nParams = 0;
        int nSlots = 0;
        bool isFunction = false;
        bool scalarFrame = false;
        bool zeroLocals = false; // every local starts as integer 0
    };
    struct TryRec {
        int handlerPc;
        int kind; // 0 except, 1 finally
        int pendSlot;
        bool pendGlobal;
        Frame* frameTop;
        Value* sp;
        Value* bp;
        int routine;
        size_t excDepth;
    };
    const Program& p_;
    DebugState& dbg_;
    // The value stack is taken from zeroed memory, which the system maps only as it is touched (a
    // zeroed slot is an Empty value); stackHigh_ is the highest frame top reached, up to which the
    // slots are released at the end.
    struct FreeStack {
        void operator()(Value* p) const noexcept { std::free(p); }
    };
    std::unique_ptr<Value, FreeStack> stack_;
    Value* stackEnd_;
    Value* stackHigh_ = nullptr;
    // The code run: the program's own while a debugger may stop at statements, else a copy without
    // the statement marks, with origPc_ giving each instruction's place in the program's code.
    const Ins* code_ = nullptr;
    std::vector<Ins> unmarked_;
    std::vector<int> origPc_;
    std::vector<Value> globals_;
    std::vector<CallInfo> calls_;
    // Room for every frame a run may reach, mapped by the system only as it is used; ftop_ is the
    // first free one.
    std::unique_ptr<Frame[]> frames_;
    Frame* framesEnd_ = nullptr;
    Frame* ftop_ = nullptr;
    std::vector<TryRec> tries_;
    std::vector<Value> excStack_;
    std::vector<Value> hostResultInit_;
    VmError err_;
    bool stopped_ = false;
    Value* hostTop_ = nullptr; // first free operand slot while a host function runs

    bool runFrom(int routine, Value* base);
    void dropStatementMarks();

    bool debugHook(int stmt, size_t depth);
    Value makeExc(const std::string& cls, const std::string& msg, int pc);
    void recordError(const Value& exc, int pc);
};

} // namespace ps
