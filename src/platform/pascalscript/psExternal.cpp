/*
 * Turns a 'function@library' declaration into a host function that calls a C routine through
 * libffi. The types are checked and the call description is prepared once, in a Binding that the
 * resulting closure keeps alive. Each call then looks up the entry point if that has not been
 * tried, converts the script's arguments into C cells, and makes the call with a per-thread guard
 * armed. Afterwards it writes var parameters back and converts the result. The signal handlers are
 * process-wide while the guard and the alternate stack belong to a thread, so they are set up
 * before every guarded call.
 */
#include "psExternal.h"

#include "PascalScript.h"

#include <dlfcn.h>
#include <ffi.h>
#include <setjmp.h>
#include <signal.h>

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>

namespace ps {

namespace {

// How one parameter or the result crosses into C.
enum class Kind { Int, Float, Single, Str, IntRef, FloatRef, SingleRef };

struct ArgSpec {
    Kind kind;
    ffi_type* type;
    // Declared script type, needed to narrow a var parameter after the call. It stays null for the
    // result, whose type is in Binding::resultType.
    const Type* decl = nullptr;
};

// The declared width and sign pick the C type: 8 unsigned bits give uint8, 32 signed bits give
// sint32, and widths other than 8, 16 and 32 go as 64 bits. Booleans, characters and enumerations
// ignore `bits`.
ffi_type* intFfiType(const Type* t) {
    if (t->kind == TK::Boolean || t->kind == TK::Char)
        return &ffi_type_uint8;
    if (t->kind == TK::Enum)
        return &ffi_type_uint32;
    switch (t->bits) {
    case 8:
        return t->isSigned ? &ffi_type_sint8 : &ffi_type_uint8;
    case 16:
        return t->isSigned ? &ffi_type_sint16 : &ffi_type_uint16;
    case 32:
        return t->isSigned ? &ffi_type_sint32 : &ffi_type_uint32;
    default:
        return t->isSigned ? &ffi_type_sint64 : &ffi_type_uint64;
    }
}

// False for a missing type and for whatever has no C form here, such as records, sets, arrays and
// strings passed by reference. `out` is replaced as a whole, so its `decl` ends up null.
bool specOf(const Type* t, bool byRef, ArgSpec& out) {
    if (!t)
        return false;
    if (t->isOrdinal()) {
        out = byRef ? ArgSpec{Kind::IntRef, &ffi_type_pointer} : ArgSpec{Kind::Int, intFfiType(t)};
        return true;
    }
    if (t->kind == TK::Float) {
        if (byRef)
            out = ArgSpec{t->single ? Kind::SingleRef : Kind::FloatRef, &ffi_type_pointer};
        else
            out = t->single ? ArgSpec{Kind::Single, &ffi_type_float} : ArgSpec{Kind::Float, &ffi_type_double};
        return true;
    }
    if (t->kind == TK::String && !byRef) {
        out = ArgSpec{Kind::Str, &ffi_type_pointer};
        return true;
    }
    return false;
}

// One argument as C receives it.
union Slot {
    int64_t i;
    uint64_t u;
    int32_t i32;
    int16_t i16;
    int8_t i8;
    double d;
    float f;
    const void* p;
};

// The library handle and the entry point, found at the first call and kept for the program's life.
struct Binding {
    std::string library, symbol;
    std::mutex m;
    // Set before the lookup, so a failed one is not repeated: later calls find `entry` null and
    // raise the stored `failure` again.
    bool tried = false;
    void* handle = nullptr;
    void* entry = nullptr;
    std::string failure;
    ffi_cif cif{};
    std::vector<ArgSpec> args;
    ArgSpec result{Kind::Int, &ffi_type_void};
    // Same order as `args`. `cif` keeps a pointer to this array, so it must not grow or move once
    // the call is prepared.
    std::vector<ffi_type*> types;
    // Null for a procedure; `result` then keeps the void type.
    const Type* resultType = nullptr;

    ~Binding() {
        if (handle)
            dlclose(handle);
    }
    void resolve() {
        // Threads making the first call together wait here until one has finished the lookup.
        // `entry` and `failure` do not change after that, which is why the caller reads them
        // without the lock.
        std::lock_guard lk(m);
        if (tried)
            return;
        tried = true;
        handle = dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!handle) {
            const char* why = dlerror();
            failure =
                "Cannot load library '" + library + "'" + (why ? std::string(": ") + why : std::string());
            return;
        }
        dlerror();
        entry = dlsym(handle, symbol.c_str());
        if (!entry)
            failure = "Function '" + symbol + "' not found in library '" + library + "'";
    }
};

// ---------------------------------------------------------------------------------------------
// A fault signal raised inside a library routine (a wrong declaration passes 1 where a pointer is
// expected) ends the call instead of the program: the handler jumps back to the guarded call on the
// thread that faulted. Faults anywhere else go to whoever handled them before.

const int kFaultSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL};
// Handlers in place before ours, at the same index as their signal in kFaultSignals.
struct sigaction previousAction[std::size(kFaultSignals)];

struct FaultGuard {
    sigjmp_buf jump;
    int signal = 0;
    void* address = nullptr;
};
// Non-null only while this thread is inside ffi_call; that is how the handler tells a fault in a
// routine from one elsewhere.
thread_local FaultGuard* activeGuard = nullptr;

void onFault(int sig, siginfo_t* info, void* uctx) {
    if (FaultGuard* g = activeGuard) {
        // Disarmed before the jump, so a further fault on this thread is passed on instead of
        // jumping to the same guard again.
        activeGuard = nullptr;
        g->signal = sig;
        g->address = info ? info->si_addr : nullptr;
        siglongjmp(g->jump, 1);
    }
    for (size_t i = 0; i < std::size(kFaultSignals); ++i) {
        if (kFaultSignals[i] != sig)
            continue;
        const struct sigaction& prev = previousAction[i];
        // SA_SIGINFO tells which of the two handler forms was stored; calling the other would pass
        // the wrong arguments.
        if ((prev.sa_flags & SA_SIGINFO) && prev.sa_sigaction) {
            prev.sa_sigaction(sig, info, uctx);
        } else if (prev.sa_handler != SIG_DFL && prev.sa_handler != SIG_IGN) {
            prev.sa_handler(sig);
        } else {
            // the default action: returning runs the faulting instruction again, which now ends
            // the program as it would have without us
            sigaction(sig, &prev, nullptr);
        }
        return;
    }
}

void installFaultHandlers() {
    static std::once_flag once;
    // Must run once only: a second round would store onFault as its own predecessor, and a
    // forwarded fault would then call itself without end.
    std::call_once(once, [] {
        struct sigaction sa;
        std::memset(&sa, 0, sizeof sa);
        sa.sa_sigaction = onFault;
        // SA_ONSTACK selects the alternate stack set up below. SA_NODEFER leaves the signal
        // unblocked while the handler runs.
        sa.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_NODEFER;
        sigemptyset(&sa.sa_mask);
        for (size_t i = 0; i < std::size(kFaultSignals); ++i)
            sigaction(kFaultSignals[i], &sa, &previousAction[i]);
    });
    // A routine that runs the thread's stack out faults on it: the handler needs a stack of its own.
    thread_local std::unique_ptr<char[]> altStack;
    if (!altStack) {
        stack_t current;
        // Only a thread without an alternate stack gets one; a stack registered by other code
        // stays in use.
        if (sigaltstack(nullptr, &current) == 0 && (current.ss_flags & SS_DISABLE)) {
            const size_t size = 64 * 1024;
            altStack = std::make_unique<char[]>(size);
            stack_t st;
            st.ss_sp = altStack.get();
            st.ss_size = size;
            st.ss_flags = 0;
            sigaltstack(&st, nullptr);
        } else {
            altStack = std::make_unique<char[]>(1); // the thread has one already
        }
    }
}

// Calls the routine; 0, or the fault signal that ended it. Nothing with a destructor lives here,
// since a fault leaves through siglongjmp.
int guardedCall(ffi_cif* cif, void (*fn)(), void* result, void** values, void** faultAddress) {
    FaultGuard guard;
    // Returns 0 when the jump point is set and 1 when onFault jumps back. The second argument
    // saves the signal mask so that the jump restores it.
    if (sigsetjmp(guard.jump, 1) != 0) {
        *faultAddress = guard.address;
        return guard.signal;
    }
    // Armed only after sigsetjmp has filled the buffer, since the handler may jump at any moment
    // from here on.
    activeGuard = &guard;
    ffi_call(cif, fn, result, values);
    // The guard dies with this frame; left armed, a later fault would jump into a frame that is
    // gone.
    activeGuard = nullptr;
    return 0;
}

// Only the access-violation text, used for SIGSEGV and SIGBUS, shows the address, as 16 hex
// digits: 1 becomes $0000000000000001.
std::string faultText(int sig, const std::string& where, void* address) {
    char addr[32];
    std::snprintf(addr, sizeof addr, "%016" PRIXPTR, uintptr_t(address));
    switch (sig) {
    case SIGFPE:
        return "Rechenfehler in " + where;
    case SIGILL:
        return "Ungültiger Befehl in " + where;
    default:
        return "Zugriffsverletzung in " + where + " bei Adresse $" + addr;
    }
}

// Cuts a raw cell to its declared width, as the upper bits may be stale. If a 32-bit var
// parameter's cell held -1 and C wrote 5 into its low half, the cell reads 0xFFFFFFFF00000005;
// code 32 | 256 shifts it up and back by 32 bits and gives 5. With 64 bits the code is 0 and the
// value stays as it is.
int64_t wrapResult(const Type* t, const ffi_arg raw) {
    if (t->kind == TK::Boolean)
        return uint8_t(raw) != 0;
    if (t->kind == TK::Char)
        return uint8_t(raw);
    const int bits = t->kind == TK::Enum ? 32 : t->bits;
    return wrapInt(int64_t(raw), bits >= 64 ? 0 : bits | (t->isSigned ? 256 : 0));
}

} // namespace

bool makeExternalCall(const std::string& target, const Signature& sig, HostFunc& out, std::string& error) {
    auto b = std::make_shared<Binding>();
    const size_t at = target.find('@');
    if (at == std::string::npos || at == 0) {
        error = "External declaration must name 'function@library'";
        return false;
    }
    b->symbol = target.substr(0, at);
    std::string lib = target.substr(at + 1);
    // "libc.so.6 cdecl", "user32.dll stdcall": the word after the library is a calling convention
    if (const size_t sp = lib.find(' '); sp != std::string::npos)
        lib.resize(sp);
    if (lib.empty()) {
        error = "External declaration must name 'function@library'";
        return false;
    }
    b->library = lib;
    for (const Param& p : sig.params) {
        ArgSpec a;
        // Const parameters travel by value like plain ones; only Var and Out pass an address.
        const bool byRef = p.mode == Param::Var || p.mode == Param::Out;
        if (!specOf(p.type, byRef, a)) {
            error = "Type of parameter '" + p.name + "' cannot be passed to an external function";
            return false;
        }
        // Has to follow specOf, which overwrites the whole ArgSpec.
        a.decl = p.type;
        b->args.push_back(a);
        b->types.push_back(a.type);
    }
    if (sig.result) {
        if (!specOf(sig.result, false, b->result)) {
            error = "Result type cannot be returned by an external function";
            return false;
        }
        b->resultType = sig.result;
    }
    if (ffi_prep_cif(&b->cif, FFI_DEFAULT_ABI, unsigned(b->types.size()), b->result.type, b->types.data()) !=
        FFI_OK) {
        error = "External function cannot be prepared";
        return false;
    }
    out.sig = sig;
    // Copies of this closure share one Binding, while all cells of a call are locals, so calls do
    // not overwrite each other's arguments.
    out.fn = [b](CallContext& x) {
        b->resolve();
        if (!b->entry)
            throw ScriptRaise{"Exception", b->failure};
        const size_t n = b->args.size();
        // These vectors get their full size here and never grow, because `values`, the reference
        // cells and the string pointers all point into them.
        std::vector<Slot> argCells(n, Slot{0});
        std::vector<Slot> refs(n, Slot{0}); // what var parameters point at
        std::vector<std::string> strings(n);
        std::vector<void*> values(n, nullptr);
        for (size_t i = 0; i < n; ++i) {
            Slot& s = argCells[i];
            s.u = 0;
            const int k = int(i);
            switch (b->args[i].kind) {
            case Kind::Int: {
                const int64_t v = x.toInt(k);
                const ffi_type* t = b->args[i].type;
                // libffi reads exactly `size` bytes from the start of the cell, so the value goes
                // in through the member of that width. For a one-byte type, 300 is stored as 44.
                if (t->size == 1)
                    s.i8 = int8_t(v);
                else if (t->size == 2)
                    s.i16 = int16_t(v);
                else if (t->size == 4)
                    s.i32 = int32_t(v);
                else
                    s.i = v;
                break;
            }
            case Kind::Float:
                s.d = x.toFloat(k);
                break;
            case Kind::Single:
                s.f = float(x.toFloat(k));
                break;
            case Kind::Str:
                // the characters stay put and NUL-terminated for the whole call
                strings[i] = x.toBytes(k).toStdString();
                s.p = strings[i].c_str();
                break;
            case Kind::IntRef:
                refs[i].i = x.toInt(k);
                s.p = &refs[i];
                break;
            case Kind::FloatRef:
                refs[i].d = x.toFloat(k);
                s.p = &refs[i];
                break;
            case Kind::SingleRef:
                refs[i].f = float(x.toFloat(k));
                s.p = &refs[i];
                break;
            }
            values[i] = &s;
        }
        // libffi widens integer results narrower than a register to ffi_arg, so the buffer must
        // hold at least that much even for a one-byte result.
        union {
            ffi_arg a;
            double d;
            float f;
            const char* p;
        } r;
        std::memset(&r, 0, sizeof r);
        installFaultHandlers();
        void* faultAddress = nullptr;
        // A fault skips the write-back and the result. The argument vectors belong to this frame,
        // not to the one jumped out of, so the throw still destroys them.
        if (const int sig = guardedCall(&b->cif, FFI_FN(b->entry), &r, values.data(), &faultAddress))
            throw ForeignFault{faultText(sig, b->symbol + "@" + b->library, faultAddress)};
        for (size_t i = 0; i < n; ++i) {
            if (b->args[i].kind == Kind::IntRef)
                x.setVar(int(i), qint64(wrapResult(b->args[i].decl, ffi_arg(refs[i].u))));
            else if (b->args[i].kind == Kind::FloatRef)
                x.setVarFloat(int(i), refs[i].d);
            else if (b->args[i].kind == Kind::SingleRef)
                x.setVarFloat(int(i), double(refs[i].f));
        }
        if (!b->resultType)
            return;
        switch (b->result.kind) {
        case Kind::Float:
            x.setResultFloat(r.d);
            break;
        case Kind::Single:
            x.setResultFloat(double(r.f));
            break;
        case Kind::Str:
            // Copies up to the first NUL; a null pointer gives an empty byte array. The routine's
            // own memory is not freed here.
            x.setResultBytes(r.p ? QByteArray(r.p) : QByteArray());
            break;
        // Only ordinals get here, since specOf yields the reference kinds for by-reference
        // parameters alone.
        default:
            x.setResult(qint64(wrapResult(b->resultType, r.a)));
            break;
        }
    };
    return true;
}

} // namespace ps
