/*
 * Helpers for native functions called from a script: two unwrap and wrap object values, and the
 * others go through Vm::current() to call script code, reach the UI thread or query the running
 * machine.
 */
#include "psPlugin.h"

#include "psVM.h"

#include <exception>

namespace ps {

// On return both the box and its obj are non-null; a nil value and an already freed object raise
// different messages.
ObjBox* objectArg(CallContext& c, int i) {
    Value& v = c.arg(i);
    if (v.t != VT::Obj || !v.h)
        throw ScriptRaise{"EAccessViolation", "Access violation (nil object)"};
    auto* b = static_cast<ObjBox*>(v.h);
    if (!b->obj)
        throw ScriptRaise{"EAccessViolation", "Access violation (object already freed)"};
    return b;
}

void returnObject(CallContext& c, const ClassInfo* cls, std::unique_ptr<NativeObject> native) {
    auto* b = new ObjBox;
    b->cls = cls;
    b->obj = std::move(native);
    c.result() = Value::ofHeap(b, VT::Obj);
}

bool callScriptProc(int64_t proc, std::vector<Value> args, Value* result) {
    Vm* vm = Vm::current();
    if (!vm || vm->debug().stop.load())
        return false;
    if (vm->call(int(proc), std::move(args), result))
        return true;
    if (vm->stopped())
        return false;
    // Reached only for a script error, since a missing machine or a stop returns false above.
    throw ScriptRaise{vm->error().cls.empty() ? std::string("Exception") : vm->error().cls,
                      vm->error().message};
}

void runOnUiThread(const std::function<void()>& fn) {
    Vm* vm = Vm::current();
    if (!vm || !vm->debug().marshal) {
        fn();
        return;
    }
    // an exception on the UI thread is raised again on the script's thread
    std::exception_ptr failure;
    // The lambda holds fn and failure by reference, so marshal must finish running it before
    // returning.
    vm->debug().marshal([&] {
        try {
            fn();
        } catch (...) {
            failure = std::current_exception();
        }
    });
    if (failure)
        std::rethrow_exception(failure);
}

bool scriptStopRequested() {
    Vm* vm = Vm::current();
    return vm && vm->debug().stop.load();
}

bool scriptHasUiThread() {
    Vm* vm = Vm::current();
    return vm && vm->debug().marshal;
}

} // namespace ps
