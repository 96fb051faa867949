#pragma once
// What a unit of classes added to the engine (Engine::addPlugin) works with: the compiler's
// registration calls, the script objects' native parts, and calls from host code back into the
// script (event handlers).
#include "PascalScript.h"
#include "psCompiler.h"

#include <functional>
#include <memory>
#include <vector>

namespace ps {

// The object passed as argument i; raises EAccessViolation for nil or an object already freed.
ObjBox* objectArg(CallContext& c, int i);
// Its native part as T; raises EInvalidCast when it is something else.
template <class T> T* nativeArg(CallContext& c, int i) {
    T* t = dynamic_cast<T*>(objectArg(c, i)->obj.get());
    if (!t)
        throw ScriptRaise{"EInvalidCast", "Invalid class typecast"};
    return t;
}
// A new script object of class `cls` owning `native`, as the call's result.
void returnObject(CallContext& c, const ClassInfo* cls, std::unique_ptr<NativeObject> native);

// Calls the script routine a procedural value names with `args`, from host code running on the
// script's own thread while the script waits in a host function. An exception the routine does not
// handle is raised again as ScriptRaise; false when the script was stopped or no script runs here.
bool callScriptProc(int64_t proc, std::vector<Value> args, Value* result = nullptr);
// Runs fn on the host's UI thread when the engine has a marshaller, else right here.
void runOnUiThread(const std::function<void()>& fn);
// Whether the script running on this thread was told to stop.
bool scriptStopRequested();
// Whether the script running on this thread hands UI work to another thread.
bool scriptHasUiThread();

} // namespace ps
