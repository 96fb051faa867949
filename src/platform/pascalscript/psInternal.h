#pragma once
// Internal data of the script engine: run-time values, types, the compiled program and the op codes.
// The compiler and the virtual machine share these; hosts use PascalScript.h only.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace ps {

class CallContext;

// ---------------------------------------------------------------------------------------------
// Values. Every variable, parameter and operand-stack slot is one Value of 16 bytes. The compiler
// knows every static type, so the VM reads `i`/`d` directly; the tag only matters for reference
// counting and for Variants.
enum class VT : uint8_t {
    Empty = 0, // Variant Unassigned
    Int,
    Float,
    Bool, // only inside Variants; plain Booleans are Int 0/1
    Null, // Variant Null
    Ptr,  // address of a slot in the stack or in the globals (var parameters)
    // managed kinds from here on
    Str,
    Arr,     // dynamic array, static array or record (ArrObj)
    Set,     // SetObj
    Obj,     // ObjBox
    ElemRef, // address of an element inside an ArrObj (h = owner, aux = index)
    PackRef, // address of an element of a packed byte array (h = owner, aux = index)
};

struct HeapObj {
    int32_t rc = 0;
    virtual ~HeapObj() = default;
};

struct Value {
    union {
        int64_t i;
        double d;
        HeapObj* h;
        Value* p;
    };
    int32_t aux = 0;
    VT t = VT::Int;

    Value() : i(0) {}
    static Value ofInt(int64_t v) {
        Value r;
        r.i = v;
        return r;
    }
    static Value ofFloat(double v) {
        Value r;
        r.d = v;
        r.t = VT::Float;
        return r;
    }
    static Value ofBool(bool v) {
        Value r;
        r.i = v ? 1 : 0;
        r.t = VT::Bool;
        return r;
    }
    static Value ofHeap(HeapObj* o, VT t) {
        Value r;
        r.h = o;
        r.t = t;
        if (o)
            ++o->rc;
        return r;
    }
    static Value ofPtr(Value* p) {
        Value r;
        r.p = p;
        r.t = VT::Ptr;
        return r;
    }
    static Value ofStr(const std::string& s);
    static Value empty() {
        Value r;
        r.t = VT::Empty;
        return r;
    }

    bool managed() const { return t >= VT::Str; }
    Value(const Value& o) : i(o.i), aux(o.aux), t(o.t) {
        if (managed() && h)
            ++h->rc;
    }
    Value(Value&& o) noexcept : i(o.i), aux(o.aux), t(o.t) {
        o.t = VT::Int;
        o.i = 0;
    }
    // The common case (no reference-counted data on either side) stays inline and branch-light.
    Value& operator=(const Value& o) {
        if (!managed() && !o.managed()) {
            i = o.i;
            aux = o.aux;
            t = o.t;
            return *this;
        }
        return assignSlow(o);
    }
    Value& operator=(Value&& o) noexcept {
        if (!managed() && !o.managed()) {
            i = o.i;
            aux = o.aux;
            t = o.t;
            return *this;
        }
        return moveSlow(std::move(o));
    }
    ~Value() {
        if (managed())
            releaseSlow();
    }
    void release() {
        if (managed())
            releaseSlow();
        t = VT::Int;
        i = 0;
    }
    Value& assignSlow(const Value& o);
    Value& moveSlow(Value&& o) noexcept;
    void releaseSlow() noexcept;
    void setInt(int64_t v) {
        if (managed())
            releaseSlow();
        i = v;
        t = VT::Int;
    }
    void setFloat(double v) {
        if (managed())
            releaseSlow();
        d = v;
        t = VT::Float;
    }
};

struct StrObj : HeapObj {
    std::string s;
};
// Arrays of one-byte ordinals (Boolean, Byte, ShortInt, Char, small enumerations) keep their
// elements packed in `bytes`, a sixteenth of the memory of Value slots: large flag arrays stay in
// the cache. Every other array, record and static array holds Values in `items`.
struct ArrObj : HeapObj {
    std::vector<Value> items;
    std::vector<uint8_t> bytes;
    uint8_t packed = 0;    // 0 Values, 1 unsigned bytes, 2 signed bytes
    bool valueSem = false; // record or static array: copied on assignment
    size_t size() const { return packed ? bytes.size() : items.size(); }
    int64_t byteAt(size_t i) const { return packed == 2 ? int64_t(int8_t(bytes[i])) : int64_t(bytes[i]); }
};
// 0, or the packed kind for arrays of this element type
inline uint8_t packKind(const struct Type* elem);
struct SetObj : HeapObj {
    uint64_t bits[4] = {0, 0, 0, 0};
};
struct ClassInfo;
// The native part of a script object (an exception's message, a stream, a string list). The
// count of live ones lets tests prove that runs, raised constructors included, leave none behind.
struct NativeObject {
    NativeObject() { live().fetch_add(1, std::memory_order_relaxed); }
    NativeObject(const NativeObject&) = delete;
    NativeObject& operator=(const NativeObject&) = delete;
    virtual ~NativeObject() { live().fetch_sub(1, std::memory_order_relaxed); }
    static std::atomic<int64_t>& live() {
        static std::atomic<int64_t> n{0};
        return n;
    }
};
struct ObjBox : HeapObj {
    const ClassInfo* cls = nullptr;
    std::unique_ptr<NativeObject> obj;
};

inline Value Value::ofStr(const std::string& s) {
    if (s.empty()) {
        Value r;
        r.t = VT::Str;
        r.h = nullptr;
        return r;
    }
    auto* o = new StrObj;
    o->s = s;
    return ofHeap(o, VT::Str);
}
inline const std::string& strOf(const Value& v) {
    static const std::string empty;
    return (v.t == VT::Str && v.h) ? static_cast<StrObj*>(v.h)->s : empty;
}

// ---------------------------------------------------------------------------------------------
// Types
enum class TK : uint8_t {
    Void,
    Integer,
    Float,
    Boolean,
    Char,
    Enum,
    String,
    Set,
    StaticArray,
    DynArray,
    Record,
    ProcType,
    Variant,
    Class,
    Nil,
    ArrayOfConst,
    OpenArray,
    TypeRef
};

struct Type;
struct Param {
    std::string name;
    Type* type = nullptr;
    enum Mode : uint8_t { ByValue, Var, Const, Out } mode = ByValue;
    bool hasDefault = false;
    Value def;
};
struct Signature {
    std::vector<Param> params;
    Type* result = nullptr; // null for procedures
};
struct Field {
    std::string name; // as written
    Type* type;
};
struct Type {
    TK kind = TK::Void;
    std::string name;
    int bits = 64;
    bool isSigned = true;
    bool single = false;       // Single precision float
    int64_t low = 0, high = 0; // ordinal range (enum, char, subrange, static array index)
    Type* elem = nullptr;      // array element, set base
    Type* index = nullptr;     // static array index type
    std::vector<Field> fields;
    std::vector<std::string> enumNames;
    std::shared_ptr<Signature> sig; // procedural types
    const ClassInfo* cls = nullptr;
    bool isOrdinal() const {
        return kind == TK::Integer || kind == TK::Boolean || kind == TK::Char || kind == TK::Enum;
    }
    int64_t count() const { return high - low + 1; }
};

// A host or built-in routine. Arguments arrive in the order of the signature, var parameters as
// addresses; a method gets its object as argument 0.
struct HostFunc {
    std::string name;
    Signature sig;
    std::function<void(CallContext&)> fn;
    bool uiThread = false;
};

struct PropInfo {
    std::string name;
    Type* type = nullptr;
    std::vector<Type*> indexTypes;
    int getter = -1; // index into Program::hosts
    int setter = -1;
};
struct ClassInfo {
    std::string name;
    const ClassInfo* parent = nullptr;
    Type* type = nullptr;
    std::unordered_map<std::string, std::vector<int>> methods; // lower-case name -> host indexes
    std::unordered_map<std::string, PropInfo> props;
    std::string defaultProp;
    std::vector<int> ctors; // host functions returning a new object
    std::function<NativeObject*()> make;
    bool inherits(const ClassInfo* c) const {
        for (auto* k = this; k; k = k->parent)
            if (k == c)
                return true;
        return false;
    }
};

inline uint8_t packKind(const Type* e) {
    if (!e)
        return 0;
    if (e->kind == TK::Boolean || e->kind == TK::Char)
        return 1;
    if (e->kind == TK::Integer && e->bits == 8)
        return e->isSigned ? 2 : 1;
    if (e->kind == TK::Enum && e->low >= 0 && e->high <= 255)
        return 1;
    return 0;
}

// ---------------------------------------------------------------------------------------------
// Compiled code
struct SrcPos {
    int32_t file = 0, row = 0, col = 0;
};

struct Ins {
    uint16_t op;
    int16_t c; // third operand of the joined instructions
    int32_t a;
    int64_t b;
};

struct Routine {
    std::string name;
    Signature sig;
    int entry = -1;
    int endPc = -1;
    int nParams = 0;
    int nSlots = 0;               // params + result + locals (+ temporaries)
    std::vector<Value> localInit; // initial values of slots from nParams on
    bool forward = false;
    bool defined = false;
    bool isFunction = false;
    // Every slot (parameters by value, result, locals, temporaries) is a number, Boolean, character
    // or enumeration: none ever holds reference-counted data.
    bool scalarFrame = false;
};

enum Op : uint16_t {
    OP_NOP,
    OP_STMT,  // a = statement index (debugger hook)
    OP_PUSHI, // b
    OP_PUSHF, // b as double bits
    OP_PUSHC, // consts[a]
    OP_POP,
    OP_DUP,
    OP_LOADL,
    OP_LOADG, // push copy of slot a
    OP_STOREL,
    OP_STOREG, // pop into slot a
    OP_STORELI,
    OP_STOREGI, // integer store with wrap: a = slot, b = wrap code
    OP_STORELC,
    OP_STOREGC, // store with deep copy (records/static arrays)
    OP_ADDRL,
    OP_ADDRG,      // push address of slot a
    OP_LOADLP,     // push copy of *(slot a)  (var parameter read)
    OP_STORELP,    // pop into *(slot a)
    OP_STORELPI,   // with wrap b
    OP_STORELPC,   // with deep copy
    OP_DEREF,      // address -> value
    OP_STOREIND,   // [addr, value] -> store
    OP_STOREINDI,  // with wrap b
    OP_STOREINDC,  // with deep copy
    OP_FIELDADDR,  // address -> address of field a
    OP_INDEXADDR,  // [addr, index] -> address of element; a = low bound, b = count (-1: dynamic)
    OP_GETFIELD,   // value -> field a
    OP_GETINDEX,   // [value, index] -> element; a low, b count (-1 dynamic)
    OP_STRCHAR,    // [string, index] -> char
    OP_STRSETCHAR, // [addr, index, char]
    OP_CLONE,      // deep copy top (records/static arrays)
    OP_WRAP,       // wrap top integer, b = wrap code
    // arithmetic
    OP_ADDI,
    OP_SUBI,
    OP_MULI,
    OP_DIVI,
    OP_MODI,
    OP_NEGI,
    OP_ANDI,
    OP_ORI,
    OP_XORI,
    OP_NOTI,
    OP_SHLI, // b: wrap code of the result; 0 shifts 64 bits, otherwise 32
    OP_SHRI,
    OP_ADDF,
    OP_SUBF,
    OP_MULF,
    OP_DIVF,
    OP_NEGF,
    OP_NOTB,
    OP_I2F,
    OP_I2F1, // convert top / second
    OP_EQI,
    OP_NEI,
    OP_LTI,
    OP_LEI,
    OP_GTI,
    OP_GEI,
    OP_EQF,
    OP_NEF,
    OP_LTF,
    OP_LEF,
    OP_GTF,
    OP_GEF,
    OP_EQS,
    OP_NES,
    OP_LTS,
    OP_LES,
    OP_GTS,
    OP_GES,
    OP_CONCAT,
    OP_C2S,
    OP_C2S1,
    OP_SETADD,
    OP_SETINCL, // [set, elem] -> set with elem; SETINCL a=1: range [set, lo, hi]
    OP_SETUNION,
    OP_SETDIFF,
    OP_SETINTER,
    OP_SETEQ,
    OP_SETNE,
    OP_SETLE,
    OP_SETGE,
    OP_SETIN,
    OP_EMPTYSET,
    // variants
    OP_TOVAR,   // a = source kind (0 int,1 float,2 bool,3 string,4 char)
    OP_FROMVAR, // a = target kind
    OP_VARBIN,  // a = operator code, both operands variants
    // jumps (a = relative offset)
    OP_JMP,
    OP_JZ,
    OP_JNZ,
    OP_JZK,
    OP_JNZK,    // K: keep the value when jumping, pop otherwise
    OP_LOOP,    // backward jump with stop check
    OP_FORI,    // for-loop step: slot a (local if b bit 0..), see vm
    OP_CALL,    // a = routine index
    OP_CALLH,   // a = host index
    OP_CALLIND, // [args..., procvalue] a = arg count
    OP_RET,
    OP_HALT,
    // exceptions
    OP_TRY, // a = relative handler offset, b = 0 except / 1 finally (pending slot a2 in b>>8)
    OP_POPTRY,
    OP_RAISE,   // pop exception object
    OP_RERAISE, // re-raise the exception being handled
    OP_EXCOBJ,  // push the exception being handled
    OP_ISCLASS, // [obj] -> bool, b = ClassInfo*
    OP_ENDEXCEPT,
    OP_ENDFINALLY, // a = pending slot
    OP_SETPEND,    // slot a := pending jump to relative b
    OP_CLEARPEND,  // slot a := nothing pending
    OP_RAISERT,    // runtime error: a = kind
    OP_SETLEN,     // [addr, len] a: 0 string, 1 dyn array; b = Type* of element
    OP_LENGTH,     // a: 0 string, 1 array
    OP_SWAP,
    OP_ASSIGNED,
    OP_MKARR, // pop a values into a new array
    // fused forms made by the compiler's peephole step (b = immediate operand)
    OP_ADDI_K,
    OP_SUBI_K,
    OP_MULI_K,
    OP_EQI_K,
    OP_NEI_K,
    OP_LTI_K,
    OP_LEI_K,
    OP_GTI_K,
    OP_GEI_K,
    // compare and jump when false (a = relative target; _K forms compare with b)
    OP_JNEQ,
    OP_JNNE,
    OP_JNLT,
    OP_JNLE,
    OP_JNGT,
    OP_JNGE,
    OP_JNEQ_K,
    OP_JNNE_K,
    OP_JNLT_K,
    OP_JNLE_K,
    OP_JNGT_K,
    OP_JNGE_K,
    // element of an array variable: a = slot (| wrap code << 21 for stores), b = low << 32 | count
    OP_LOADIDXL,
    OP_LOADIDXG,
    OP_STOREIDXL,
    OP_STOREIDXG,
    OP_ASCLASS,    // top object must be nil or of class b, else EInvalidCast
    OP_LOADL_ADDK, // push local a + b (integer)
    // compare local (b >> 32) with the 32-bit immediate (low half of b), jump a when false
    OP_JNEQ_LK,
    OP_JNNE_LK,
    OP_JNLT_LK,
    OP_JNLE_LK,
    OP_JNGT_LK,
    OP_JNGE_LK,
    OP_APPENDL, // [copy of slot a, string] -> append the string to slot a (in place when the slot alone holds
                // it)
    OP_APPENDG,
    OP_LOADG_ADDK, // push global a + b (integer)
    // compare global (b >> 32) with the 32-bit immediate (low half of b), jump a when false
    OP_JNEQ_GK,
    OP_JNNE_GK,
    OP_JNLT_GK,
    OP_JNLE_GK,
    OP_JNGT_GK,
    OP_JNGE_GK,
    // top := top + / - variable a (integers)
    OP_ADDI_L,
    OP_ADDI_G,
    OP_SUBI_L,
    OP_SUBI_G,
    // Loads joined to the store or the read after them. v: the locals (_L) or the globals (_G), which
    // hold every variable of the instruction; c = wrap code of the store.
    OP_MOVI_L, // v[a] := v[b] (integers)
    OP_MOVI_G,
    OP_SETADDK_L, // v[a] := v[low half of b] + (b >> 32)
    OP_SETADDK_G,
    OP_SETADDV_L, // v[a] := v[low half of b] + v[b >> 32]
    OP_SETADDV_G,
    OP_SETSUBV_L, // v[a] := v[low half of b] - v[b >> 32]
    OP_SETSUBV_G,
    OP_ADDSTI_L, // [x, y] -> v[a] := x + y
    OP_ADDSTI_G,
    OP_STOREIDX_VK_L, // element v[low half of b] of array v[a] := b >> 32; c = low bound
    OP_STOREIDX_VK_G,
    OP_LOADIDX_V_L, // push element v[b] of array v[a]; c = low bound
    OP_LOADIDX_V_G,
    // the backward jump of a while loop whose condition is one "variable rel constant" jump (a = offset
    // of that jump): the condition is tested here, going on into the body or leaving the loop
    OP_LOOPW_EQ_LK,
    OP_LOOPW_NE_LK,
    OP_LOOPW_LT_LK,
    OP_LOOPW_LE_LK,
    OP_LOOPW_GT_LK,
    OP_LOOPW_GE_LK,
    OP_LOOPW_EQ_GK,
    OP_LOOPW_NE_GK,
    OP_LOOPW_LT_GK,
    OP_LOOPW_LE_GK,
    OP_LOOPW_GT_GK,
    OP_LOOPW_GE_GK,
    OP_COUNT
};

// Wrap codes for narrowing integer stores: bits | (signed << 8); 0 = none. Without branches: the
// value is shifted up to the top of 64 bits and back, with or without its sign.
inline int64_t wrapInt(int64_t v, int64_t code) {
    const int bits = int(code & 0xff);
    const unsigned sh = unsigned(64 - bits) & 63; // 0 (no narrowing) and 64 keep every bit
    const uint64_t up = uint64_t(v) << sh;
    return (code >> 8) & 1 ? int64_t(up) >> sh : int64_t(up >> sh);
}

// The six relational operators, in the order of their op codes (OP_EQI ... OP_GEI and the like).
enum Rel : int { RelEq, RelNe, RelLt, RelLe, RelGt, RelGe };
// Whether `a rel b` holds: the one definition that constant folding and the virtual machine share,
// so a folded comparison always gives what the same comparison gives at run time.
template <class T> inline bool relHolds(int rel, const T& a, const T& b) {
    switch (rel) {
    case RelEq:
        return a == b;
    case RelNe:
        return a != b;
    case RelLt:
        return a < b;
    case RelLe:
        return a <= b;
    case RelGt:
        return a > b;
    default:
        return a >= b;
    }
}

struct Program {
    std::vector<Ins> code;
    std::vector<SrcPos> pos;
    std::vector<Value> consts;
    std::vector<std::unique_ptr<Type>> types;
    std::vector<Routine> routines; // 0 = main block
    std::vector<std::shared_ptr<HostFunc>> hosts;
    std::vector<std::shared_ptr<ClassInfo>> classes;
    std::vector<Value> globalInit;
    std::vector<std::string> files;
    std::vector<SrcPos> stmts;
    std::vector<int> routineOfPc; // filled after compile
};

// The native part of every exception object (class Exception and its descendants).
struct ExceptionData : NativeObject {
    std::string message;
    int originPc = -1; // where it was raised first, for the error report
};
// Thrown by native routines to raise a script exception of a given class.
struct ScriptRaise {
    std::string cls;
    std::string msg;
};

// Thrown by a host function after a fault inside foreign code: the run ends with this run-time
// error (no script handler catches it; the foreign code's state cannot be trusted any more).
struct ForeignFault {
    std::string msg;
};

// Runtime error kinds
enum RtKind {
    RT_NONE,
    RT_DIVZERO,
    RT_RANGE,
    RT_CAST,
    RT_STACK,
    RT_HOST,
    RT_EXCEPTION,
    RT_NILOBJ,
    RT_STOPPED,
    RT_OVERFLOW
};

// Deep copy of records and static arrays (nested ones copied too; dynamic arrays shared).
Value cloneAgg(const Value& v);
Value defaultValue(const Type* t);

} // namespace ps
