#include "psExternal.h"

#include "PascalScript.h"

#include <dlfcn.h>
#include <ffi.h>

#include <cstring>
#include <mutex>

namespace ps {

namespace {

// How one parameter or the result crosses into C.
enum class Kind { Int, Float, Single, Str, IntRef, FloatRef, SingleRef };

struct ArgSpec {
    Kind kind;
    ffi_type* type;
    const Type* decl = nullptr;
};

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
    bool tried = false;
    void* handle = nullptr;
    void* entry = nullptr;
    std::string failure;
    ffi_cif cif{};
    std::vector<ArgSpec> args;
    ArgSpec result{Kind::Int, &ffi_type_void};
    std::vector<ffi_type*> types;
    const Type* resultType = nullptr;

    ~Binding() {
        if (handle)
            dlclose(handle);
    }
    void resolve() {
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
        const bool byRef = p.mode == Param::Var || p.mode == Param::Out;
        if (!specOf(p.type, byRef, a)) {
            error = "Type of parameter '" + p.name + "' cannot be passed to an external function";
            return false;
        }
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
    out.fn = [b](CallContext& x) {
        b->resolve();
        if (!b->entry)
            throw ScriptRaise{"Exception", b->failure};
        const size_t n = b->args.size();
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
        union {
            ffi_arg a;
            double d;
            float f;
            const char* p;
        } r;
        std::memset(&r, 0, sizeof r);
        ffi_call(&b->cif, FFI_FN(b->entry), &r, values.data());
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
            x.setResultBytes(r.p ? QByteArray(r.p) : QByteArray());
            break;
        default:
            x.setResult(qint64(wrapResult(b->resultType, r.a)));
            break;
        }
    };
    return true;
}

} // namespace ps
