/*
 * Runs a compiled script on a stack of Values, with a separate stack of call frames beside it. The
 * constructor copies the program's global values and call data, and without a debugger also
 * prepares code free of statement marks; run then enters routine 0 in the interpreter loop. A host
 * function called from that loop may run a script routine through call, which places a nested run
 * above the operands in use. Errors become script exceptions that unwind to the newest try record
 * or end the run with err_ filled in. The stop flag is polled at loop jumps, calls and host
 * returns.
 */
#include "psVM.h"
#include "psLexer.h"

#include "PascalScript.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <exception>
#include <new>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace ps {

namespace {
// 262144 slots, shared by the main program, its calls and the nested runs of host callbacks; 4 MB
// for them means 16 bytes per Value.
constexpr size_t kStackSize = 1 << 18; // values (4 MB)
// Frame entry refuses a top less than this far below the stack's end, so the instructions that
// push operands make no check of their own. The destructor relies on the same bound.
constexpr size_t kMargin = 16384;      // operand room every frame may need
// A recursion that adds one slot per level meets this limit first, as 245760 slots are usable
// below the margin; one that adds two slots runs out of value stack first, after about 122880
// levels.
constexpr size_t kMaxFrames = 200000;
// 268435456, tested in OP_SETLEN before anything is allocated.
constexpr int64_t kMaxLen = int64_t(1) << 28;    // packed bytes and string characters
// 67108864, a lower limit than for bytes because such an element takes a whole Value: at 16 bytes
// each this is already 1 GB.
constexpr int64_t kMaxValues = int64_t(1) << 26; // elements of an array of Values

// Turns an address value into a pointer, or null if it is no address or its index lies past the
// end. An ElemRef keeps the array object and an index and is looked up again at each use, so a
// resize in between cannot leave it pointing at old storage. The returned pointer itself holds
// just until the array's items move.
inline Value* resolve(Value& a) {
    if (a.t == VT::Ptr)
        return a.p;
    if (a.t == VT::ElemRef) {
        auto* o = static_cast<ArrObj*>(a.h);
        // The index goes through uint32_t, so a negative aux turns into a huge number and fails
        // the same test: -1 becomes 4294967295.
        if (!o || size_t(uint32_t(a.aux)) >= o->items.size())
            return nullptr;
        return &o->items[size_t(uint32_t(a.aux))];
    }
    return nullptr;
}

// Gives null both for a value that is no array and for an array value without an object, which is
// how an empty dynamic array is kept. Callers therefore need one test for the two cases.
inline ArrObj* arrOf(const Value& v) {
    return v.t == VT::Arr ? static_cast<ArrObj*>(v.h) : nullptr;
}

// Reads and writes through an address that may point into a packed byte array.
inline bool loadRef(Value& ref, Value& out) {
    // A packed element is a bare byte and not a Value, so resolve has nothing to point at; the
    // byte is read here and handed out as an integer.
    if (ref.t == VT::PackRef) {
        auto* o = static_cast<ArrObj*>(ref.h);
        if (size_t(uint32_t(ref.aux)) >= o->bytes.size())
            return false;
        out.setInt(o->byteAt(size_t(uint32_t(ref.aux))));
        return true;
    }
    Value* p = resolve(ref);
    if (!p)
        return false;
    out = *p;
    return true;
}
// Writes v through the address in ref and returns false, with nothing written, if the address
// leads nowhere. For a packed element mode and wc are ignored and the low 8 bits are kept, so 300
// is stored as 44. Apart from the plain move at the end, v keeps its content, and the callers
// release it afterwards.
inline bool storeRef(Value& ref, Value&& v, int mode, int64_t wc) {
    if (ref.t == VT::PackRef) {
        auto* o = static_cast<ArrObj*>(ref.h);
        if (size_t(uint32_t(ref.aux)) >= o->bytes.size())
            return false;
        o->bytes[size_t(uint32_t(ref.aux))] = uint8_t(v.i);
        return true;
    }
    Value* p = resolve(ref);
    if (!p)
        return false;
    // Mode 1 cuts an integer to the type that wc selects, mode 2 stores a copy of an aggregate,
    // and other modes move the value in.
    if (mode == 1)
        p->setInt(wrapInt(v.i, wc));
    else if (mode == 2)
        *p = cloneAgg(v);
    else
        *p = std::move(v);
    return true;
}
// Room for `n` packed elements. A large array is asked for as huge pages where the system offers
// them, and its pages are mapped in one call instead of one fault per 4 KB page.
void reserveBytes(std::vector<uint8_t>& bytes, size_t n) {
    // 2 MiB, the huge page size assumed for the alignment below.
    constexpr size_t kHuge = size_t(2) << 20;
    // Small requests and those that already fit change nothing here; the caller's resize then
    // grows the vector in the ordinary way.
    if (n <= bytes.capacity() || n < kHuge)
        return;
    // Has to come before data() is read, because reserving may move the buffer.
    bytes.reserve(n);
#if defined(__linux__)
    const uintptr_t at = reinterpret_cast<uintptr_t>(bytes.data());
#if defined(MADV_HUGEPAGE)
    // The start is rounded up and the end down, so the advice covers whole huge pages inside the
    // buffer and leaves its neighbours alone. With at = 0x201000 and n = 0x400000 the range is
    // 0x400000 to 0x600000, one huge page.
    const uintptr_t from = (at + kHuge - 1) & ~(kHuge - 1);
    const uintptr_t to = (at + n) & ~(kHuge - 1);
    // A buffer may hold no whole huge page: 2 MiB starting at 0x201000 gives 0x400000 for both
    // ends, and there is nothing to advise.
    if (to > from)
        madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);
#endif
#if defined(MADV_POPULATE_WRITE)
    // The same rounding with 4 KB pages. It follows the huge page advice so that the pages mapped
    // now can already be huge ones.
    constexpr uintptr_t kPage = 4096;
    const uintptr_t first = (at + kPage - 1) & ~(kPage - 1);
    const uintptr_t last = (at + n) & ~(kPage - 1);
    if (last > first)
        madvise(reinterpret_cast<void*>(first), last - first, MADV_POPULATE_WRITE); // a hint: may fail
#endif
#endif
}

// A set value without an object stands for the empty set, so null is an ordinary result here and
// the set instructions read it as four zero words.
inline SetObj* setOf(const Value& v) {
    return v.t == VT::Set ? static_cast<SetObj*>(v.h) : nullptr;
}

// Makes a set object of its own for the result, with the bits of `from` if there is one.
// Instructions that change a set use it so that other holders of the old object see no change.
Value newSet(const SetObj* from) {
    auto* s = new SetObj;
    if (from)
        std::memcpy(s->bits, from->bits, sizeof s->bits);
    return Value::ofHeap(s, VT::Set);
}

// 15 significant digits hide the rounding noise of a double: 0.1 + 0.2 prints as 0.3. The longest
// such text has some two dozen characters, well within the buffer.
std::string floatText(double d) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.15g", d);
    return buf;
}

// The text form of a variant, used when it is joined to, compared with or converted to a string.
// Empty, and anything else without a case here, becomes an empty string.
std::string varToStr(const Value& v) {
    switch (v.t) {
    case VT::Int:
        return std::to_string(v.i);
    case VT::Float:
        return floatText(v.d);
    case VT::Bool:
        return v.i ? "True" : "False";
    case VT::Str:
        return strOf(v);
    default:
        return std::string();
    }
}
} // namespace

// Copies a Value whose source or target may hold a heap object. The payload is copied through i
// whatever the type is, since the heap pointer shares its storage.
Value& Value::assignSlow(const Value& o) {
    if (this != &o) {
        // The new object is counted up before the old one is let go. If both are the same object
        // with a count of 1, the other order would delete it before it is taken over.
        if (o.managed() && o.h)
            ++o.h->rc;
        if (managed())
            releaseSlow();
        i = o.i;
        aux = o.aux;
        t = o.t;
    }
    return *this;
}

// Hands the reference over without touching the count of the moved object; what the target held
// before is released first.
Value& Value::moveSlow(Value&& o) noexcept {
    if (this != &o) {
        if (managed())
            releaseSlow();
        i = o.i;
        aux = o.aux;
        t = o.t;
        // The source becomes the integer 0, so releasing it later does not count down the object
        // that now belongs to the target.
        o.t = VT::Int;
        o.i = 0;
    }
    return *this;
}

// Gives up one reference and deletes the object with the last one. The value becomes the integer
// 0, so a second release finds nothing to count down.
void Value::releaseSlow() noexcept {
    // A managed type may carry a null pointer, such as nil or an empty dynamic array.
    if (h && --h->rc == 0)
        delete h;
    t = VT::Int;
    i = 0;
}

// Copies an array or record so that writes to the copy do not reach the original. Nested records
// and static arrays are copied in depth, while a nested dynamic array is shared with one more
// reference. For a record of a number, a static array and a dynamic array, the copy owns the first
// two and shares the third. A value without an array object is returned as it is.
Value cloneAgg(const Value& v) {
    const ArrObj* a = arrOf(v);
    if (!a)
        return v;
    auto* n = new ArrObj;
    n->valueSem = a->valueSem;
    n->packed = a->packed;
    n->bytes = a->bytes;
    n->items.reserve(a->items.size());
    for (const Value& it : a->items) {
        // valueSem marks objects that the script treats as plain values; without the recursion,
        // two records would share such a field.
        const ArrObj* ia = arrOf(it);
        if (ia && ia->valueSem)
            n->items.push_back(cloneAgg(it));
        else
            n->items.push_back(it);
    }
    return Value::ofHeap(n, VT::Arr);
}

// Builds the value a variable of this type starts with. OP_SETLEN uses it for new elements and the
// constructor for host results.
Value defaultValue(const Type* t) {
    switch (t->kind) {
    case TK::Float:
        return Value::ofFloat(0);
    case TK::String:
        return Value::ofStr(std::string());
    case TK::Variant:
        return Value::empty();
    // Sets, objects and dynamic arrays start with a null object, which costs no allocation until
    // something is put in.
    case TK::Set:
        return Value::ofHeap(nullptr, VT::Set);
    case TK::Class:
    case TK::Nil:
        return Value::ofHeap(nullptr, VT::Obj);
    case TK::DynArray:
    case TK::OpenArray:
        return Value::ofHeap(nullptr, VT::Arr);
    case TK::ProcType:
        // No routine has the number -1: OP_CALLIND refuses targets below 1, and OP_ASSIGNED takes
        // a negative number as unassigned.
        return Value::ofInt(-1);
    // Field values lie in declaration order, so the field number in an instruction is directly the
    // index into items.
    case TK::Record: {
        auto* a = new ArrObj;
        a->valueSem = true;
        for (const Field& f : t->fields)
            a->items.push_back(defaultValue(f.type));
        return Value::ofHeap(a, VT::Arr);
    }
    case TK::StaticArray: {
        auto* a = new ArrObj;
        a->valueSem = true;
        // The assignment inside the condition is meant: a nonzero kind says that the elements fit
        // in bytes, and then the array uses bytes and leaves items empty.
        if ((a->packed = packKind(t->elem))) {
            a->bytes.assign(size_t(t->count()), 0);
            return Value::ofHeap(a, VT::Arr);
        }
        // The default element is built once and then repeated, which spares walking the element
        // type for each index.
        const Value e = defaultValue(t->elem);
        // Set for records and nested static arrays, which must be cloned or all elements would be
        // the same object. A dynamic array element has no object yet and is simply copied.
        const ArrObj* ea = arrOf(e);
        a->items.reserve(size_t(t->count()));
        for (int64_t i = 0; i < t->count(); ++i)
            a->items.push_back(ea ? cloneAgg(e) : e);
        return Value::ofHeap(a, VT::Arr);
    }
    // The remaining kinds are kept as plain integers.
    default:
        return Value::ofInt(0);
    }
}

// Sets up all that a run needs, so that the loop itself allocates no stacks. Both prog and dbg are
// used throughout the life of the Vm.
Vm::Vm(const Program& prog, DebugState& dbg) : p_(prog), dbg_(dbg) {
    static_assert(int(VT::Empty) == 0, "a zeroed stack slot must be an Empty value");
    // Zeroed memory already is a stack full of Empty values, as the assertion above demands, so no
    // constructor has to touch 262144 slots.
    stack_.reset(static_cast<Value*>(std::calloc(kStackSize, sizeof(Value))));
    // calloc reports failure with a null pointer and not with an exception.
    if (!stack_)
        throw std::bad_alloc();
    stackEnd_ = stack_.get() + kStackSize;
    // The highest frame top seen so far. It tells the destructor how far it has to look for
    // values.
    stackHigh_ = stack_.get();
    globals_.reserve(p_.globalInit.size());
    // Records and static arrays are written in place, so the globals get copies of their own;
    // otherwise a run would change the initial values kept in the program.
    for (const Value& v : p_.globalInit) {
        const ArrObj* a = arrOf(v);
        globals_.push_back(a && a->valueSem ? cloneAgg(v) : v);
    }
    // One entry per host function in the order of p_.hosts, because OP_CALLH uses the same number
    // for both lists. A function without a result still takes a place.
    for (auto& h : p_.hosts)
        hostResultInit_.push_back(h->sig.result ? defaultValue(h->sig.result) : Value());
    // A fixed array, not a growing one: pointers into it are kept in try records and across nested
    // runs.
    frames_.reset(new Frame[kMaxFrames]);
    ftop_ = frames_.get();
    framesEnd_ = ftop_ + kMaxFrames;
    calls_.reserve(p_.routines.size());
    // A small copy of what calling and returning need, under the same index as p_.routines. It is
    // also where the entry points can be changed while the program stays as it is.
    for (const Routine& r : p_.routines) {
        CallInfo c;
        c.entry = r.entry;
        c.nParams = r.nParams;
        c.nSlots = r.nSlots;
        c.isFunction = r.isFunction;
        c.scalarFrame = r.scalarFrame;
        // Lets enter_routine clear the locals in a simple loop without reading the list of initial
        // values. A routine without locals qualifies too, since all_of holds for an empty list.
        c.zeroLocals = std::all_of(r.localInit.begin(), r.localInit.end(),
                                   [](const Value& v) { return v.t == VT::Int && v.i == 0 && v.aux == 0; });
        calls_.push_back(c);
    }
    // Must come before dropStatementMarks, which replaces this pointer with the shorter code.
    code_ = p_.code.data();
    // Without stepping or breakpoints at the start of a run, none can come up during it: the
    // statement marks have nothing to do.
    if (!dbg_.active.load())
        dropStatementMarks();
}

// Copies the code without its statement marks. The first pass works out the new index of each
// instruction, the second copies and adjusts relative jumps, and the routine entries follow last.
// Take STMT, PUSHI, STMT, JMP -3: the new indexes are 0, 0, 1, 1, so the jump becomes 0 - 1 = -1
// and the result is PUSHI, JMP -1.
void Vm::dropStatementMarks() {
    const std::vector<Ins>& src = p_.code;
    const size_t n = src.size();
    // One entry more than there are instructions, so a jump to just past the end can be translated
    // as well.
    std::vector<int> newPc(n + 1);
    int k = 0;
    for (size_t i = 0; i < n; ++i) {
        // Set before k moves on, so a mark gets the number of the next instruction that is kept.
        newPc[i] = k;
        if (src[i].op != OP_STMT)
            ++k;
    }
    newPc[n] = k;
    // where a relative jump from `i` by `d` lands now (a mark as target: the instruction after it)
    auto moved = [&](size_t i, int64_t d) {
        // A target outside the code has no new index; its distance is left as it was.
        const int64_t t = int64_t(i) + d;
        return t < 0 || t > int64_t(n) ? d : int64_t(newPc[size_t(t)]) - newPc[i];
    };
    unmarked_.reserve(size_t(k));
    origPc_.reserve(size_t(k));
    for (size_t i = 0; i < n; ++i) {
        Ins x = src[i];
        switch (x.op) {
        case OP_STMT:
            continue;
        // These instructions hold a relative target in a. A new instruction of that sort has to be
        // added to this list, or its jump keeps the distance of the longer code and lands in the
        // wrong place.
        case OP_JMP:
        case OP_JZ:
        case OP_JNZ:
        case OP_JZK:
        case OP_JNZK:
        case OP_LOOP:
        case OP_LOOPW_EQ_LK:
        case OP_LOOPW_NE_LK:
        case OP_LOOPW_LT_LK:
        case OP_LOOPW_LE_LK:
        case OP_LOOPW_GT_LK:
        case OP_LOOPW_GE_LK:
        case OP_LOOPW_EQ_GK:
        case OP_LOOPW_NE_GK:
        case OP_LOOPW_LT_GK:
        case OP_LOOPW_LE_GK:
        case OP_LOOPW_GT_GK:
        case OP_LOOPW_GE_GK:
        case OP_TRY:
        case OP_JNEQ:
        case OP_JNNE:
        case OP_JNLT:
        case OP_JNLE:
        case OP_JNGT:
        case OP_JNGE:
        case OP_JNEQ_K:
        case OP_JNNE_K:
        case OP_JNLT_K:
        case OP_JNLE_K:
        case OP_JNGT_K:
        case OP_JNGE_K:
        case OP_JNEQ_LK:
        case OP_JNNE_LK:
        case OP_JNLT_LK:
        case OP_JNLE_LK:
        case OP_JNGT_LK:
        case OP_JNGE_LK:
        case OP_JNEQ_GK:
        case OP_JNNE_GK:
        case OP_JNLT_GK:
        case OP_JNLE_GK:
        case OP_JNGT_GK:
        case OP_JNGE_GK:
            x.a = int32_t(moved(i, x.a));
            break;
        case OP_SETPEND: // b: global bit | relative target << 1
            // The target is doubled rather than shifted left because it may be negative. For b =
            // 11 the target is 5 with the global bit set; if the distance shrinks to 3, b becomes
            // 7.
            x.b = (moved(i, x.b >> 1) * 2) | (x.b & 1);
            break;
        // OP_FORI ends up here although it branches: it passes the loop jump behind it by fixed
        // steps, which requires that no mark stands between the two.
        default:
            break;
        }
        unmarked_.push_back(x);
        // Keeps the way back to the old index, which recordError needs to find positions and
        // routines.
        origPc_.push_back(int(i));
    }
    // A negative entry means there is no code to point at and stays. An entry on a mark moves to
    // the instruction after it.
    for (CallInfo& c : calls_)
        if (c.entry >= 0 && size_t(c.entry) <= n)
            c.entry = newPc[size_t(c.entry)];
    // From here on unmarked_ must not grow, as that could move the storage the loop reads from.
    code_ = unmarked_.data();
}

// Releases what is still on the value stack, for example after a failed run, which leaves its
// slots as they were.
Vm::~Vm() {
    // operands never reach more than kMargin slots above a frame's top
    Value* const end = std::min(stackEnd_, stackHigh_ + kMargin);
    for (Value* v = stack_.get(); v < end; ++v)
        v->release();
}

// Builds a script exception for an error found by the VM or a host function. pc counts in the code
// being run, which may be the one without marks; recordError translates it later.
Value Vm::makeExc(const std::string& cls, const std::string& msg, int pc) {
    const ClassInfo* ci = nullptr;
    const ClassInfo* base = nullptr;
    for (auto& c : p_.classes) {
        if (c->name == cls)
            ci = c.get();
        if (c->name == "Exception")
            base = c.get();
    }
    // An unknown class name falls back to Exception. If the program has no such class either, the
    // class stays null, and recordError then leaves the class name of the error empty.
    if (!ci)
        ci = base;
    auto* box = new ObjBox;
    box->cls = ci;
    auto* d = new ExceptionData;
    d->message = msg;
    d->originPc = pc;
    box->obj.reset(d);
    return Value::ofHeap(box, VT::Obj);
}

// Fills err_ for the host from an exception nobody handled. The place noted in the exception wins
// over pc, so an error raised again in a handler is still reported where it first arose.
void Vm::recordError(const Value& exc, int pc) {
    // Starts from a blank record, so nothing of an earlier error shows through when the exception
    // lacks a class or message.
    err_ = VmError{};
    if (exc.t == VT::Obj && exc.h) {
        auto* box = static_cast<ObjBox*>(exc.h);
        if (box->cls)
            err_.cls = box->cls->name;
        if (auto* d = dynamic_cast<ExceptionData*>(box->obj.get())) {
            err_.message = d->message;
            if (d->originPc >= 0)
                pc = d->originPc;
        }
    }
    // An index into the code without marks is turned into one into the program's own code, which
    // the tables below refer to.
    if (!origPc_.empty())
        pc = pc >= 0 && size_t(pc) < origPc_.size() ? origPc_[size_t(pc)] : -1;
    // An unusable index is reported as the start of the program instead of reading outside the
    // tables.
    if (pc < 0 || size_t(pc) >= p_.code.size())
        pc = 0;
    const int r = p_.routineOfPc.empty() ? 0 : p_.routineOfPc[size_t(pc)];
    err_.procNo = r;
    err_.routine = p_.routines[size_t(r)].name;
    // The position counts from the start of the routine. The entry comes from p_.routines, not
    // calls_, so that both numbers belong to the program's own code.
    err_.codePos = pc - std::max(0, p_.routines[size_t(r)].entry);
    if (size_t(pc) < p_.pos.size())
        err_.pos = p_.pos[size_t(pc)];
}

// Called at a statement mark while debugging is active; returns false if the run must end. It
// decides whether to pause here and, if so, waits until a command arrives: 1 steps to the next
// statement, 2 steps over calls, 3 goes on. While waiting, state is 2, otherwise 1.
bool Vm::debugHook(int stmt, size_t depth) {
    if (dbg_.stop.load(std::memory_order_relaxed))
        return false;
    bool pause = false;
    // Mode 1 stops at the very next statement. Mode 2 compares depths: after a step over at depth
    // 3, statements at depth 4 run through, and the next stop is at depth 3, or at 2 once the
    // routine has returned.
    if (dbg_.mode == 1)
        pause = true;
    else if (dbg_.mode == 2 && depth <= dbg_.stepDepth)
        pause = true;
    // Breakpoints count in all modes, also inside a call that is being stepped over.
    if (!pause && dbg_.anyBreak && size_t(stmt) < dbg_.breakStmt.size() && dbg_.breakStmt[size_t(stmt)])
        pause = true;
    if (!pause)
        return true;
    {
        // Position, depth and state change together for anyone who reads them under the same
        // mutex. The command is cleared so that one sent before the pause does not end it at once.
        std::lock_guard<std::mutex> lk(dbg_.m);
        dbg_.curPos = p_.stmts[size_t(stmt)];
        dbg_.curDepth = int(depth);
        dbg_.command = 0;
        dbg_.state = 2;
    }
    // Called after the lock is gone, so the callback may take the mutex itself.
    if (dbg_.onLine)
        dbg_.onLine(p_.stmts[size_t(stmt)]);
    for (;;) {
        if (dbg_.stop.load()) {
            dbg_.state = 1;
            return false;
        }
        // Reading and clearing in one step makes each command count once.
        const int cmd = dbg_.command.exchange(0);
        if (cmd == 1) {
            dbg_.mode = 1;
            break;
        }
        if (cmd == 2) {
            dbg_.mode = 2;
            dbg_.stepDepth = depth;
            break;
        }
        if (cmd == 3) {
            dbg_.mode = 0;
            break;
        }
        // With onIdle the host gets control over and over while the script is paused, and the loop
        // checks for a command after each call. Without it the thread sleeps.
        if (dbg_.onIdle) {
            dbg_.onIdle();
        } else {
            std::unique_lock<std::mutex> lk(dbg_.m);
            // The wait ends after 50 ms even without a notification, so a command or stop that was
            // set without one is still noticed.
            dbg_.cv.wait_for(lk, std::chrono::milliseconds(50),
                             [&] { return dbg_.command.load() != 0 || dbg_.stop.load(); });
        }
    }
    dbg_.state = 1;
    // Worked out anew after the pause: if the user went on and there are no breakpoints, statement
    // marks cost one flag test again.
    dbg_.active = dbg_.mode != 0 || dbg_.anyBreak;
    return true;
}

namespace {
// The Vm whose run is innermost on this thread, or null.
thread_local Vm* tCurrentVm = nullptr;
}

// Holds for the calling thread alone. A host function that was handed to another thread sees that
// thread's Vm, not the one that made the call.
Vm* Vm::current() {
    return tCurrentVm;
}

// Runs the main program, which is routine 0, with its frame at the bottom of the stack. Returns
// false if the script ended with an unhandled error or was stopped; stopped_ tells the two apart.
bool Vm::run() {
    Vm* const outer = tCurrentVm;
    tCurrentVm = this;
    // A destructor puts the outer Vm back, so this also happens when runFrom is left by a C++
    // exception.
    struct Restore {
        Vm* v;
        ~Restore() { tCurrentVm = v; }
    } restore{outer};
    return runFrom(0, stack_.get());
}

// Lets a host function run a script routine, such as an event handler, while the script waits in
// OP_CALLH. The arguments are moved onto the stack above the waiting operands, a nested run does
// the work, and all run state is put back afterwards. On false, err_ or stopped_ gives the reason;
// result is written on success and just for functions.
bool Vm::call(int routine, std::vector<Value> args, Value* result) {
    // Routine 0 is the main program and cannot be called, and -1 is an unassigned procedure value.
    // hostTop_ is null until a host call has been made, and then there is no place to put the
    // frame.
    if (routine < 1 || size_t(routine) >= p_.routines.size() ||
        p_.routines[size_t(routine)].nParams != int(args.size()) || !hostTop_) {
        err_ = VmError{};
        err_.message = "Call of an unassigned procedure variable";
        err_.cls = "EAccessViolation";
        return false;
    }
    const Routine& r = p_.routines[size_t(routine)];
    // The first slot above the operands of the waiting host call, so its arguments stay untouched.
    Value* base = hostTop_;
    // Asks for twice the usual margin, so the top of this frame ends at least 32768 slots below
    // the end of the stack.
    if (size_t(stackEnd_ - base) < size_t(r.nSlots) + kMargin * 2 || ftop_ == framesEnd_) {
        err_ = VmError{};
        err_.message = "Stack overflow";
        err_.cls = "EStackOverflow";
        return false;
    }
    for (size_t i = 0; i < args.size(); ++i)
        base[i] = std::move(args[i]);
    // the nested run starts with empty handler and exception stacks of its own, its frames above ours
    Frame* const frames = ftop_;
    // With the outer handlers still in place, an exception in the nested run could unwind to one
    // of them and drop the frames under the host function that is still running.
    auto tries = std::move(tries_);
    auto excs = std::move(excStack_);
    tries_.clear();
    excStack_.clear();
    // Host calls made by the nested run overwrite hostTop_. It is restored so that the same host
    // function can call again from the right place.
    Value* const savedTop = hostTop_;
    const bool ok = runFrom(routine, base);
    hostTop_ = savedTop;
    // OP_RET leaves a function's result in the first slot of the frame.
    if (ok && result && r.isFunction)
        *result = std::move(base[0]);
    // Also needed after a failed run, where OP_RET has not cleaned up the arguments and locals.
    for (Value* v = base; v < base + r.nSlots + 1; ++v)
        v->release();
    // After a failure the frames of the nested run are still above ours; this drops them.
    ftop_ = frames;
    tries_ = std::move(tries);
    excStack_ = std::move(excs);
    return ok;
}

// The interpreter loop. ip is the instruction being run, sp the first free slot, bp the first slot
// of the current frame and cur its routine. Returns true when the entry routine returns or the
// script halts, and false after a stop or an unhandled exception, which is in err_ by then. It can
// be entered again from a host function, so what belongs to one run is kept in locals or saved by
// call.
bool Vm::runFrom(int entryRoutine, Value* entryBase) {
    const Ins* code = code_;
    const Routine* const routines = p_.routines.data();
    const CallInfo* const calls = calls_.data();
    const size_t routineCount = p_.routines.size();
    // the two flags other threads set, kept at hand for the hot paths
    const std::atomic<bool>& debugActive = dbg_.active;
    const std::atomic<bool>& stopFlag = dbg_.stop;
    Frame* const floor = ftop_; // the frames of this run lie above
    Frame* const framesEnd = framesEnd_;
    const Value* const stackLimit = stackEnd_ - kMargin; // highest frame top
    // Taken once for the whole run, as are addresses of globals pushed by OP_ADDRG, so globals_
    // must not be resized while a script runs.
    Value* const globals = globals_.data();
    Value* bp = entryBase;
    Value* sp = bp;
    int cur = entryRoutine;
    const Ins* ip = code + calls[entryRoutine].entry;
    Value exc;
    int excPc = 0;
    int callee = 0; // the routine being entered at enter_routine
    stopped_ = false;
    if (entryRoutine != 0) {
        // a routine called from the host: its arguments are in place, its locals start here
        const Routine& r = routines[size_t(entryRoutine)];
        // The same start values as in enter_routine. Records and static arrays are cloned because
        // the routine writes into them in place.
        for (size_t i = 0; i < r.localInit.size(); ++i) {
            const ArrObj* ia = arrOf(r.localInit[i]);
            bp[size_t(r.nParams) + i] = ia && ia->valueSem ? cloneAgg(r.localInit[i]) : r.localInit[i];
        }
        sp = bp + r.nSlots;
        // Counted here because this frame is not entered through enter_routine.
        stackHigh_ = std::max(stackHigh_, sp);
    }

// Raises a script exception from within a handler. The instruction pointer must not have moved on
// yet, as its position is what the error reports. The goto leaves the handler's scope, so its
// local Values are destroyed on the way.
#define THROW(cls, msg)                                                                                      \
    do {                                                                                                     \
        excPc = PC;                                                                                          \
        exc = makeExc(cls, msg, PC);                                                                         \
        goto on_exception;                                                                                   \
    } while (0)

    // `in` is the instruction being run. Where the compiler takes label addresses, the frequent
    // instructions end by jumping straight to the next one's handler through `jump` (one indirect
    // jump per handler predicts far better than the switch's single one); all others go through
    // the switch.
#define in (*ip)
// The index of the current instruction within the code in use, not necessarily within p_.code.
#define PC int(ip - code)
#if defined(__GNUC__)
// ip has to point at the next instruction before this is used, since the jump reads the opcode
// through it.
#define NEXT()                                                                                               \
    do {                                                                                                     \
        goto* jump[ip->op];                                                                                  \
    } while (0)
    // Label addresses exist just inside this function, so the table is filled at each entry. All
    // opcodes first lead to the switch.
    void* jump[OP_COUNT];
    for (void*& j : jump)
        j = &&dispatch;
    // Opcodes with a label of their own are redirected here. One that is left out still works, by
    // way of the switch, so a new instruction needs no entry to be correct.
    jump[OP_STMT] = &&L_OP_STMT;
    jump[OP_PUSHI] = &&L_OP_PUSHI;
    jump[OP_LOADL] = &&L_OP_LOADL;
    jump[OP_LOADG] = &&L_OP_LOADG;
    jump[OP_STOREL] = &&L_OP_STOREL;
    jump[OP_STOREG] = &&L_OP_STOREG;
    jump[OP_STORELI] = &&L_OP_STORELI;
    jump[OP_STOREGI] = &&L_OP_STOREGI;
    jump[OP_ADDI] = &&L_OP_ADDI;
    jump[OP_SUBI] = &&L_OP_SUBI;
    jump[OP_MULI] = &&L_OP_MULI;
    jump[OP_DIVI] = &&L_OP_DIVI;
    jump[OP_MODI] = &&L_OP_MODI;
    jump[OP_NOTB] = &&L_OP_NOTB;
    jump[OP_LTI] = &&L_OP_LTI;
    jump[OP_LEI] = &&L_OP_LEI;
    jump[OP_GTI] = &&L_OP_GTI;
    jump[OP_GEI] = &&L_OP_GEI;
    jump[OP_ADDI_K] = &&L_OP_ADDI_K;
    jump[OP_SUBI_K] = &&L_OP_SUBI_K;
    jump[OP_JNLT] = &&L_OP_JNLT;
    jump[OP_JNLE] = &&L_OP_JNLE;
    jump[OP_JNGT] = &&L_OP_JNGT;
    jump[OP_JNGE] = &&L_OP_JNGE;
    jump[OP_JNEQ_K] = &&L_OP_JNEQ_K;
    jump[OP_JNNE_K] = &&L_OP_JNNE_K;
    jump[OP_JNLT_K] = &&L_OP_JNLT_K;
    jump[OP_JNLE_K] = &&L_OP_JNLE_K;
    jump[OP_JNGT_K] = &&L_OP_JNGT_K;
    jump[OP_JNGE_K] = &&L_OP_JNGE_K;
    jump[OP_LOADL_ADDK] = &&L_OP_LOADL_ADDK;
    jump[OP_JNEQ_LK] = &&L_OP_JNEQ_LK;
    jump[OP_JNNE_LK] = &&L_OP_JNNE_LK;
    jump[OP_JNLT_LK] = &&L_OP_JNLT_LK;
    jump[OP_JNLE_LK] = &&L_OP_JNLE_LK;
    jump[OP_JNGT_LK] = &&L_OP_JNGT_LK;
    jump[OP_JNGE_LK] = &&L_OP_JNGE_LK;
    jump[OP_JNEQ_GK] = &&L_OP_JNEQ_GK;
    jump[OP_JNNE_GK] = &&L_OP_JNNE_GK;
    jump[OP_JNLT_GK] = &&L_OP_JNLT_GK;
    jump[OP_JNLE_GK] = &&L_OP_JNLE_GK;
    jump[OP_JNGT_GK] = &&L_OP_JNGT_GK;
    jump[OP_JNGE_GK] = &&L_OP_JNGE_GK;
    jump[OP_LOADG_ADDK] = &&L_OP_LOADG_ADDK;
    jump[OP_ADDI_L] = &&L_OP_ADDI_L;
    jump[OP_ADDI_G] = &&L_OP_ADDI_G;
    jump[OP_SUBI_L] = &&L_OP_SUBI_L;
    jump[OP_SUBI_G] = &&L_OP_SUBI_G;
    jump[OP_LOADIDXL] = &&L_OP_LOADIDXL;
    jump[OP_LOADIDXG] = &&L_OP_LOADIDXG;
    jump[OP_STOREIDXL] = &&L_OP_STOREIDXL;
    jump[OP_STOREIDXG] = &&L_OP_STOREIDXG;
    jump[OP_JMP] = &&L_OP_JMP;
    jump[OP_JZ] = &&L_OP_JZ;
    jump[OP_JNZ] = &&L_OP_JNZ;
    jump[OP_LOOP] = &&L_OP_LOOP;
    jump[OP_FORI] = &&L_OP_FORI;
    jump[OP_CALL] = &&L_OP_CALL;
    jump[OP_RET] = &&L_OP_RET;
    // A loop's backward jump joined with the test at its head. a leads back to a compare-and-jump
    // instruction, from which the variable, the constant and the exit distance are read, while the
    // relation comes from this opcode; the two instructions must therefore use the same relation.
    // If it holds, the run goes on right after the head, otherwise at the head's own target.
    jump[OP_LOOPW_EQ_LK] = &&L_OP_LOOPW_EQ_LK;
    jump[OP_LOOPW_NE_LK] = &&L_OP_LOOPW_NE_LK;
    jump[OP_LOOPW_LT_LK] = &&L_OP_LOOPW_LT_LK;
    jump[OP_LOOPW_LE_LK] = &&L_OP_LOOPW_LE_LK;
    jump[OP_LOOPW_GT_LK] = &&L_OP_LOOPW_GT_LK;
    jump[OP_LOOPW_GE_LK] = &&L_OP_LOOPW_GE_LK;
    jump[OP_LOOPW_EQ_GK] = &&L_OP_LOOPW_EQ_GK;
    jump[OP_LOOPW_NE_GK] = &&L_OP_LOOPW_NE_GK;
    jump[OP_LOOPW_LT_GK] = &&L_OP_LOOPW_LT_GK;
    jump[OP_LOOPW_LE_GK] = &&L_OP_LOOPW_LE_GK;
    jump[OP_LOOPW_GT_GK] = &&L_OP_LOOPW_GT_GK;
    jump[OP_LOOPW_GE_GK] = &&L_OP_LOOPW_GE_GK;
    jump[OP_MOVI_L] = &&L_OP_MOVI_L;
    jump[OP_MOVI_G] = &&L_OP_MOVI_G;
    jump[OP_SETADDK_L] = &&L_OP_SETADDK_L;
    jump[OP_SETADDK_G] = &&L_OP_SETADDK_G;
    jump[OP_SETADDV_L] = &&L_OP_SETADDV_L;
    jump[OP_SETADDV_G] = &&L_OP_SETADDV_G;
    jump[OP_SETSUBV_L] = &&L_OP_SETSUBV_L;
    jump[OP_SETSUBV_G] = &&L_OP_SETSUBV_G;
    jump[OP_ADDSTI_L] = &&L_OP_ADDSTI_L;
    jump[OP_ADDSTI_G] = &&L_OP_ADDSTI_G;
    jump[OP_STOREIDX_VK_L] = &&L_OP_STOREIDX_VK_L;
    jump[OP_STOREIDX_VK_G] = &&L_OP_STOREIDX_VK_G;
    jump[OP_LOADIDX_V_L] = &&L_OP_LOADIDX_V_L;
    jump[OP_LOADIDX_V_G] = &&L_OP_LOADIDX_V_G;
#else
// Goes back to the top of the loop, where the switch picks the next handler.
#define NEXT() continue
#endif

    for (;;) {
#if defined(__GNUC__)
    dispatch:
#endif
        switch (in.op) {
        case OP_NOP:
            ++ip;
            break;
        case OP_STMT:
        L_OP_STMT:
            // A relaxed load is enough: it matters little if a request to pause is seen one
            // statement later.
            if (debugActive.load(std::memory_order_relaxed)) {
                // The depth counts the frames of this run, starting at 1, so a routine called back
                // from the host starts from 1 again.
                if (!debugHook(in.a, size_t(ftop_ - floor) + 1)) {
                    stopped_ = true;
                    goto finish_fail;
                }
            }
            ++ip;
            NEXT();
        case OP_PUSHI:
        L_OP_PUSHI:
            sp->setInt(in.b);
            ++sp;
            ++ip;
            NEXT();
        case OP_PUSHF: {
            double d;
            // b carries the bit pattern of the double, not a number to convert.
            std::memcpy(&d, &in.b, 8);
            sp->setFloat(d);
            ++sp;
            ++ip;
            break;
        }
        case OP_PUSHC:
            *sp = p_.consts[size_t(in.a)];
            ++sp;
            ++ip;
            break;
        // The value is released at once; an object would otherwise live on until the slot is used
        // again.
        case OP_POP:
            --sp;
            sp->release();
            ++ip;
            break;
        case OP_DUP:
            *sp = sp[-1];
            ++sp;
            ++ip;
            break;
        case OP_SWAP:
            std::swap(sp[-1], sp[-2]);
            ++ip;
            break;
        case OP_LOADL:
        L_OP_LOADL:
        case OP_LOADG:
        L_OP_LOADG : {
            const Value& src = (in.op == OP_LOADL ? bp : globals)[in.a];
            // A plain number needs no reference counting, so payload and tag are copied directly.
            // The target slot is tested too, since a slot above sp may still hold a heap value
            // that must be released before it is overwritten.
            if (!src.managed() && !sp->managed()) {
                sp->i = src.i;
                sp->t = src.t;
            } else {
                *sp = src;
            }
            ++sp;
            ++ip;
            NEXT();
        }
        case OP_STOREL:
        L_OP_STOREL:
            // Moving instead of copying spares a count up and down and leaves nothing behind in
            // the stack slot.
            --sp;
            bp[in.a] = std::move(*sp);
            ++ip;
            NEXT();
        case OP_STOREG:
        L_OP_STOREG:
            --sp;
            globals[in.a] = std::move(*sp);
            ++ip;
            NEXT();
        case OP_STORELI:
        L_OP_STORELI:
            --sp;
            // b selects the integer type of the variable. Arithmetic runs in 64 bits, so the value
            // is cut to size when it is stored.
            bp[in.a].setInt(wrapInt(sp->i, in.b));
            ++ip;
            NEXT();
        case OP_STOREGI:
        L_OP_STOREGI:
            --sp;
            globals[in.a].setInt(wrapInt(sp->i, in.b));
            ++ip;
            NEXT();
        case OP_STORELC:
            --sp;
            // Assigning a record or static array copies it, so that a later write to one variable
            // does not show in the other.
            bp[in.a] = cloneAgg(*sp);
            sp->release();
            ++ip;
            break;
        case OP_STOREGC:
            --sp;
            globals[in.a] = cloneAgg(*sp);
            sp->release();
            ++ip;
            break;
        // The value stack is never moved, so a pointer to a slot holds as long as its frame does.
        case OP_ADDRL:
            *sp = Value::ofPtr(&bp[in.a]);
            ++sp;
            ++ip;
            break;
        case OP_ADDRG:
            *sp = Value::ofPtr(&globals[in.a]);
            ++sp;
            ++ip;
            break;
        case OP_LOADLP: {
            // The local slot holds an address, as for a var parameter, and the value behind it is
            // pushed in one step.
            if (!loadRef(bp[in.a], *sp))
                THROW("ERangeError", "Out of range");
            ++sp;
            ++ip;
            break;
        }
        case OP_STORELP:
        case OP_STORELPI:
        case OP_STORELPC: {
            --sp;
            // The three opcodes differ just in how the value is stored, which storeRef takes as a
            // number.
            const int mode = in.op == OP_STORELPI ? 1 : in.op == OP_STORELPC ? 2 : 0;
            if (!storeRef(bp[in.a], std::move(*sp), mode, in.b))
                THROW("ERangeError", "Out of range");
            // Needed because storeRef may have copied instead of moved, and then the slot still
            // holds a reference.
            sp->release();
            ++ip;
            break;
        }
        case OP_DEREF: {
            // Loaded into a separate value first. Written straight into sp[-1] it would release
            // the address, and perhaps the array it keeps alive, in the middle of the copy.
            Value v;
            if (!loadRef(sp[-1], v))
                THROW("ERangeError", "Out of range");
            sp[-1] = std::move(v);
            ++ip;
            break;
        }
        case OP_STOREIND:
        case OP_STOREINDI:
        case OP_STOREINDC: {
            const int mode = in.op == OP_STOREINDI ? 1 : in.op == OP_STOREINDC ? 2 : 0;
            // The stack holds the address below the value to store.
            if (!storeRef(sp[-2], std::move(sp[-1]), mode, in.b))
                THROW("ERangeError", "Out of range");
            sp[-1].release();
            sp[-2].release();
            sp -= 2;
            ++ip;
            break;
        }
        // Replaces the address of a record by the address of one of its fields. The result is an
        // address again, so nested fields are reached by repeating this step.
        case OP_FIELDADDR: {
            Value* t = resolve(sp[-1]);
            ArrObj* a = t ? arrOf(*t) : nullptr;
            if (!a || size_t(in.a) >= a->items.size())
                THROW("ERangeError", "Out of record fields range");
            Value r = Value::ofHeap(a, VT::ElemRef);
            r.aux = in.a;
            sp[-1] = std::move(r);
            ++ip;
            break;
        }
        case OP_INDEXADDR: {
            Value* t = resolve(sp[-2]);
            ArrObj* a = t ? arrOf(*t) : nullptr;
            // a is the lower bound of the array. With a lower bound of 5, index 7 gives element 2,
            // and index 4 gives -1 and a range error.
            const int64_t idx = sp[-1].i - in.a;
            if (!a || idx < 0 || uint64_t(idx) >= a->size())
                THROW("ERangeError", "Out of range");
            // The element of a packed array is not a Value, so it gets its own kind of address,
            // which loadRef and storeRef treat separately.
            Value r = Value::ofHeap(a, a->packed ? VT::PackRef : VT::ElemRef);
            r.aux = int32_t(idx);
            --sp;
            sp[-1] = std::move(r);
            ++ip;
            break;
        }
        case OP_GETFIELD: {
            ArrObj* a = arrOf(sp[-1]);
            if (!a || size_t(in.a) >= a->items.size())
                THROW("ERangeError", "Out of record fields range");
            // The field is copied out before sp[-1] is overwritten. Assigning it directly could
            // delete the record, and the field with it, before the copy is complete.
            Value v = a->items[size_t(in.a)];
            sp[-1] = std::move(v);
            ++ip;
            break;
        }
        case OP_GETINDEX: {
            ArrObj* a = arrOf(sp[-2]);
            const int64_t idx = sp[-1].i - in.a;
            if (!a || idx < 0 || uint64_t(idx) >= a->size())
                THROW("ERangeError", "Out of range");
            Value v = a->packed ? Value::ofInt(a->byteAt(size_t(idx))) : a->items[size_t(idx)];
            --sp;
            sp[-1] = std::move(v);
            ++ip;
            break;
        }
        case OP_STRCHAR: {
            // The operand may be a string or the address of one; with an address the string need
            // not be copied onto the stack first.
            Value* s = (sp[-2].t == VT::Ptr || sp[-2].t == VT::ElemRef) ? resolve(sp[-2]) : &sp[-2];
            if (!s)
                THROW("ERangeError", "Out of range");
            const std::string& str = strOf(*s);
            const int64_t idx = sp[-1].i;
            if (idx < 1 || uint64_t(idx) > str.size())
                THROW("ERangeError", "Out of string range");
            // String indexes start at 1: index 2 of 'abc' gives 98. Going through unsigned char
            // keeps characters above 127 positive.
            const int64_t c = static_cast<unsigned char>(str[size_t(idx - 1)]);
            --sp;
            sp[-1].setInt(c);
            ++ip;
            break;
        }
        case OP_STRSETCHAR: {
            Value* s = resolve(sp[-3]);
            const int64_t idx = sp[-2].i;
            // The stack holds the string's address, the index and the new character. An empty
            // string fails for any index.
            if (!s || idx < 1 || uint64_t(idx) > strOf(*s).size())
                THROW("ERangeError", "Out of string range");
            auto* so = static_cast<StrObj*>(s->h);
            // Strings are shared until one is written to. If others hold this one, the variable
            // gets its own copy first, so they keep the old text.
            if (so->rc > 1) {
                *s = Value::ofStr(so->s);
                so = static_cast<StrObj*>(s->h);
            }
            so->s[size_t(idx - 1)] = char(sp[-1].i);
            sp[-3].release();
            sp -= 3;
            ++ip;
            break;
        }
        case OP_CLONE:
            sp[-1] = cloneAgg(sp[-1]);
            ++ip;
            break;
        case OP_WRAP:
            // -1 marks a single precision target, where 0.1 becomes 0.100000001490116; any other
            // code is for an integer type.
            if (in.b == -1)
                sp[-1].d = double(float(sp[-1].d));
            else
                sp[-1].i = wrapInt(sp[-1].i, in.b);
            ++ip;
            break;
        // integer arithmetic wraps around like the native types
        case OP_ADDI:
        L_OP_ADDI:
            // Signed overflow is undefined in C++, hence the way through unsigned numbers:
            // 9223372036854775807 + 1 gives -9223372036854775808.
            sp[-2].i = int64_t(uint64_t(sp[-2].i) + uint64_t(sp[-1].i));
            --sp;
            ++ip;
            NEXT();
        case OP_SUBI:
        L_OP_SUBI:
            sp[-2].i = int64_t(uint64_t(sp[-2].i) - uint64_t(sp[-1].i));
            --sp;
            ++ip;
            NEXT();
        case OP_MULI:
        L_OP_MULI:
            sp[-2].i = int64_t(uint64_t(sp[-2].i) * uint64_t(sp[-1].i));
            --sp;
            ++ip;
            NEXT();
        case OP_DIVI:
        L_OP_DIVI:
        case OP_MODI:
        L_OP_MODI : {
            const int64_t b = sp[-1].i, a = sp[-2].i;
            // Tested beforehand, because the processor may answer a division by zero with a trap
            // that ends the whole process.
            if (b == 0)
                THROW("EDivByZero", "Division by zero");
            int64_t r;
            // The smallest 64-bit number divided by -1 does not fit and may trap too, so -1 is
            // handled apart: the quotient is the wrapped negation, the remainder 0. Other divisors
            // round towards zero, so -7 div 2 is -3 and -7 mod 2 is -1.
            if (b == -1)
                r = in.op == OP_DIVI ? int64_t(0 - uint64_t(a)) : 0;
            else
                r = in.op == OP_DIVI ? a / b : a % b;
            sp[-2].i = r;
            --sp;
            ++ip;
            NEXT();
        }
        case OP_NEGI:
            sp[-1].i = int64_t(0 - uint64_t(sp[-1].i));
            ++ip;
            break;
        case OP_ANDI:
            sp[-2].i &= sp[-1].i;
            --sp;
            ++ip;
            break;
        case OP_ORI:
            sp[-2].i |= sp[-1].i;
            --sp;
            ++ip;
            break;
        case OP_XORI:
            sp[-2].i ^= sp[-1].i;
            --sp;
            ++ip;
            break;
        case OP_NOTI:
            sp[-1].i = ~sp[-1].i;
            ++ip;
            break;
        case OP_NOTB:
        L_OP_NOTB:
            sp[-1].i = !sp[-1].i;
            ++ip;
            NEXT();
        case OP_SHLI:
        case OP_SHRI: {
            // b: wrap code of the result; 0 for a 64-bit operand, else the operand is shifted as a
            // 32-bit value. The count is taken modulo the width, as the processor does.
            const uint64_t n = uint64_t(sp[-1].i);
            if (in.b == 0) {
                // The operand is shifted as unsigned, so a right shift fills with zeros: -1 shr 1
                // gives 9223372036854775807.
                const uint64_t x = uint64_t(sp[-2].i);
                sp[-2].i = int64_t(in.op == OP_SHLI ? x << (n & 63) : x >> (n & 63));
            } else {
                // In this branch 1 shl 33 gives 2, because the count becomes 33 mod 32 = 1; in the
                // 64-bit branch it gives 8589934592.
                const uint32_t x = uint32_t(uint64_t(sp[-2].i));
                const uint32_t y = in.op == OP_SHLI ? x << (n & 31) : x >> (n & 31);
                sp[-2].i = wrapInt(int64_t(y), in.b);
            }
            --sp;
            ++ip;
            break;
        }
        case OP_ADDF:
            sp[-2].d += sp[-1].d;
            --sp;
            ++ip;
            break;
        case OP_SUBF:
            sp[-2].d -= sp[-1].d;
            --sp;
            ++ip;
            break;
        case OP_MULF:
            sp[-2].d *= sp[-1].d;
            --sp;
            ++ip;
            break;
        case OP_DIVF:
            // Also true for -0.0. Without the test the result would be an infinity or NaN and no
            // script exception.
            if (sp[-1].d == 0.0)
                THROW("EZeroDivide", "Floating point division by zero");
            sp[-2].d /= sp[-1].d;
            --sp;
            ++ip;
            break;
        case OP_NEGF:
            sp[-1].d = -sp[-1].d;
            ++ip;
            break;
        case OP_I2F:
            sp[-1].setFloat(double(sp[-1].i));
            ++ip;
            break;
        // Converts the operand below the top, for an integer on the left of a floating point one.
        case OP_I2F1:
            sp[-2].setFloat(double(sp[-2].i));
            ++ip;
            break;
        // Unlike the ordering tests below, equality is also used on values that hold heap objects.
        // It then compares the pointers, and both operands have to be released, which setInt and
        // release take care of.
        case OP_EQI:
            sp[-2].setInt(sp[-2].i == sp[-1].i);
            sp[-1].release();
            --sp;
            ++ip;
            break;
        case OP_NEI:
            sp[-2].setInt(sp[-2].i != sp[-1].i);
            sp[-1].release();
            --sp;
            ++ip;
            break;
        case OP_LTI:
        L_OP_LTI:
            // The operands are integers already, so the result overwrites the number and the tag
            // stays as it is.
            sp[-2].i = sp[-2].i < sp[-1].i;
            --sp;
            ++ip;
            NEXT();
        case OP_LEI:
        L_OP_LEI:
            sp[-2].i = sp[-2].i <= sp[-1].i;
            --sp;
            ++ip;
            NEXT();
        case OP_GTI:
        L_OP_GTI:
            sp[-2].i = sp[-2].i > sp[-1].i;
            --sp;
            ++ip;
            NEXT();
        case OP_GEI:
        L_OP_GEI:
            sp[-2].i = sp[-2].i >= sp[-1].i;
            --sp;
            ++ip;
            NEXT();
        case OP_EQF:
            sp[-2].setInt(sp[-2].d == sp[-1].d);
            --sp;
            ++ip;
            break;
        case OP_NEF:
            sp[-2].setInt(sp[-2].d != sp[-1].d);
            --sp;
            ++ip;
            break;
        case OP_LTF:
            sp[-2].setInt(sp[-2].d < sp[-1].d);
            --sp;
            ++ip;
            break;
        case OP_LEF:
            sp[-2].setInt(sp[-2].d <= sp[-1].d);
            --sp;
            ++ip;
            break;
        case OP_GTF:
            sp[-2].setInt(sp[-2].d > sp[-1].d);
            --sp;
            ++ip;
            break;
        case OP_GEF:
            sp[-2].setInt(sp[-2].d >= sp[-1].d);
            --sp;
            ++ip;
            break;
        case OP_EQS:
        case OP_NES:
        case OP_LTS:
        case OP_LES:
        case OP_GTS:
        case OP_GES: {
            // The distance from OP_EQS is the number of the relation, so these six opcodes must
            // stay together and in the order that relHolds expects.
            const bool r = relHolds(in.op - OP_EQS, strOf(sp[-2]), strOf(sp[-1]));
            sp[-1].release();
            sp[-2].setInt(r);
            --sp;
            ++ip;
            break;
        }
        case OP_CONCAT: {
            const std::string& b = strOf(sp[-1]);
            if (!b.empty()) {
                auto* so = static_cast<StrObj*>(sp[-2].h);
                // A left operand held by nobody else grows in place, so a chain such as a + b + c
                // + d does not copy the text at each step. If a variable shares it, a new string
                // is made.
                if (so && so->rc == 1) {
                    so->s += b;
                } else {
                    sp[-2] = Value::ofStr(strOf(sp[-2]) + b);
                }
            }
            sp[-1].release();
            --sp;
            ++ip;
            break;
        }
        case OP_APPENDL:
        case OP_APPENDG: {
            // [copy of the slot's string, text]: the copy goes first, so the slot's string is held
            // by the slot alone again and grows in place.
            sp[-2].release();
            Value& slot = in.op == OP_APPENDL ? bp[in.a] : globals[in.a];
            const std::string& b = strOf(sp[-1]);
            if (!b.empty()) {
                auto* so = slot.t == VT::Str ? static_cast<StrObj*>(slot.h) : nullptr;
                // In s := s + s the text on the stack is the slot's own string, so the count is 2
                // and a new string is built instead of appending the string to itself.
                if (so && so->rc == 1)
                    so->s += b;
                else
                    slot = Value::ofStr(strOf(slot) + b);
            }
            sp[-1].release();
            sp -= 2;
            ++ip;
            break;
        }
        case OP_C2S:
            sp[-1] = Value::ofStr(std::string(1, char(sp[-1].i)));
            ++ip;
            break;
        case OP_C2S1:
            sp[-2] = Value::ofStr(std::string(1, char(sp[-2].i)));
            ++ip;
            break;
        case OP_EMPTYSET:
            *sp = Value::ofHeap(nullptr, VT::Set);
            ++sp;
            ++ip;
            break;
        case OP_SETINCL: {
            // With a nonzero a the stack holds the set and both ends of a range, otherwise the set
            // and one element.
            const int n = in.a ? 3 : 2;
            Value& s = sp[-n];
            SetObj* so = setOf(s);
            // The set may be null or shared with a variable; in both cases a new object is made
            // before bits are changed.
            if (!so || so->rc > 1) {
                s = newSet(so);
                so = setOf(s);
            }
            const int64_t lo = sp[-n + 1].i;
            const int64_t hi = in.a ? sp[-1].i : lo;
            // Elements run from 0 to 255 in four 64-bit words, so 70 is bit 6 of word 1. A range
            // whose lower end is above its upper end, such as 5..3, adds nothing.
            if (lo < 0 || hi > 255)
                THROW("ERangeError", "Out of set range");
            for (int64_t x = lo; x <= hi; ++x)
                so->bits[x >> 6] |= uint64_t(1) << (x & 63);
            sp -= n - 1;
            ++ip;
            break;
        }
        case OP_SETUNION:
        case OP_SETDIFF:
        case OP_SETINTER: {
            const SetObj* a = setOf(sp[-2]);
            const SetObj* b = setOf(sp[-1]);
            // The result gets its own object, since the operands may belong to variables.
            Value r = newSet(nullptr);
            auto* ro = static_cast<SetObj*>(r.h);
            for (int i = 0; i < 4; ++i) {
                const uint64_t x = a ? a->bits[i] : 0, y = b ? b->bits[i] : 0;
                ro->bits[i] = in.op == OP_SETUNION ? (x | y) : in.op == OP_SETDIFF ? (x & ~y) : (x & y);
            }
            sp[-1].release();
            --sp;
            sp[-1] = std::move(r);
            ++ip;
            break;
        }
        case OP_SETEQ:
        case OP_SETNE:
        case OP_SETLE:
        case OP_SETGE: {
            const SetObj* a = setOf(sp[-2]);
            const SetObj* b = setOf(sp[-1]);
            // le means that the left set lies within the right one, ge the reverse. For {1,2} and
            // {1,2,3} the words are 6 and 14: 6 has no bit outside 14, so le holds; 14 has the
            // extra bit 8, so ge does not.
            bool eq = true, le = true, ge = true;
            for (int i = 0; i < 4; ++i) {
                const uint64_t x = a ? a->bits[i] : 0, y = b ? b->bits[i] : 0;
                if (x != y)
                    eq = false;
                if (x & ~y)
                    le = false;
                if (y & ~x)
                    ge = false;
            }
            const bool r = in.op == OP_SETEQ ? eq : in.op == OP_SETNE ? !eq : in.op == OP_SETLE ? le : ge;
            sp[-1].release();
            --sp;
            sp[-1].setInt(r);
            ++ip;
            break;
        }
        case OP_SETIN: {
            const SetObj* s = setOf(sp[-1]);
            const int64_t e = sp[-2].i;
            // An element outside 0..255 is simply not in the set and raises no error, unlike in
            // OP_SETINCL. The element lies below the set on the stack.
            const bool r = s && e >= 0 && e <= 255 && ((s->bits[e >> 6] >> (e & 63)) & 1);
            sp[-1].release();
            --sp;
            sp[-1].setInt(r);
            ++ip;
            break;
        }
        case OP_TOVAR:
            // Marks a typed value as a variant. Integers, floats and strings already carry a
            // fitting tag, so the codes without a case change nothing.
            switch (in.a) {
            case 2:
                // In typed code a Boolean is an integer; with this tag the variant prints as True
                // and not as 1.
                sp[-1].t = VT::Bool;
                break;
            case 4:
                sp[-1] = Value::ofStr(std::string(1, char(sp[-1].i)));
                break;
            case 5:
                sp[-1] = Value::empty();
                break;
            default:
                break;
            }
            ++ip;
            break;
        case OP_FROMVAR: {
            Value& v = sp[-1];
            // a names the wanted type: 0 and 2 give an integer, 1 a float, 3 a string and 4 a
            // character.
            switch (in.a) {
            case 0:
            case 2:
                // A Boolean just loses its tag. A float is rounded with halves away from zero, so
                // 2.5 gives 3 and -2.5 gives -3.
                if (v.t == VT::Int || v.t == VT::Bool)
                    v.t = VT::Int;
                else if (v.t == VT::Float)
                    v.setInt(int64_t(std::llround(v.d)));
                else if (v.t == VT::Str) {
                    // The whole text must be a number: '12' gives 12, while '12a' and the empty
                    // string raise an exception. end points into s, so s must outlive the test.
                    const std::string s = strOf(v);
                    char* end = nullptr;
                    const long long x = std::strtoll(s.c_str(), &end, 10);
                    if (s.empty() || *end)
                        THROW("EVariantError",
                              "Could not convert variant of type (String) into type (Integer)");
                    v.setInt(x);
                } else if (v.t == VT::Empty)
                    v.setInt(0);
                else
                    THROW("EVariantError", "Invalid variant type conversion");
                break;
            case 1:
                if (v.t == VT::Int || v.t == VT::Bool)
                    v.setFloat(double(v.i));
                else if (v.t == VT::Float)
                    break;
                else if (v.t == VT::Str) {
                    const std::string s = strOf(v);
                    char* end = nullptr;
                    const double x = std::strtod(s.c_str(), &end);
                    if (s.empty() || *end)
                        THROW("EVariantError",
                              "Could not convert variant of type (String) into type (Double)");
                    v.setFloat(x);
                } else if (v.t == VT::Empty)
                    v.setFloat(0);
                else
                    THROW("EVariantError", "Invalid variant type conversion");
                break;
            case 3:
            case 4: {
                // A character is taken from the first byte of the text, or 0 if there is none; the
                // integer 42 becomes the character 52, which is '4'.
                std::string s = varToStr(v);
                if (in.a == 4)
                    v.setInt(s.empty() ? 0 : static_cast<unsigned char>(s[0]));
                else
                    v = Value::ofStr(s);
                break;
            }
            }
            ++ip;
            break;
        }
        case OP_VARBIN: {
            // The operand tags choose between three kinds of work: text, integers, and floating
            // point for what remains. a and b refer to the stack slots, so the result is built
            // separately in r.
            Value& a = sp[-2];
            Value& b = sp[-1];
            const Tok op = Tok(in.a);
            Value r;
            // Negative if the operator is not a comparison; otherwise the number that relHolds
            // takes.
            const int relIdx = relOf(op);
            const bool rel = relIdx >= 0;
            // One string operand is enough to treat both as text, so 1 + '2' gives '12'. Other
            // operators on a string fall through to the last branch, where they raise an
            // exception.
            if ((a.t == VT::Str || b.t == VT::Str) && (op == Tok::Plus || rel)) {
                const std::string x = varToStr(a), y = varToStr(b);
                if (rel)
                    r.setInt(relHolds(relIdx, x, y));
                else
                    r = Value::ofStr(x + y);
            } else if ((a.t == VT::Int || a.t == VT::Bool || a.t == VT::Empty) &&
                       (b.t == VT::Int || b.t == VT::Bool || b.t == VT::Empty) && op != Tok::Slash) {
                // An empty variant counts as 0. The operator / is kept out of this branch, so that
                // 7 / 2 gives 3.5.
                const int64_t x = a.t == VT::Empty ? 0 : a.i, y = b.t == VT::Empty ? 0 : b.i;
                if (rel)
                    r.setInt(relHolds(relIdx, x, y));
                else {
                    int64_t z = 0;
                    switch (op) {
                    case Tok::Plus:
                        z = int64_t(uint64_t(x) + uint64_t(y));
                        break;
                    case Tok::Minus:
                        z = int64_t(uint64_t(x) - uint64_t(y));
                        break;
                    case Tok::Star:
                        z = int64_t(uint64_t(x) * uint64_t(y));
                        break;
                    case Tok::KDiv:
                    case Tok::KMod:
                        if (y == 0)
                            THROW("EDivByZero", "Division by zero");
                        // The divisor -1 is treated apart for the same reason as in OP_DIVI.
                        z = y == -1           ? (op == Tok::KDiv ? int64_t(0 - uint64_t(x)) : 0)
                            : op == Tok::KDiv ? x / y
                                              : x % y;
                        break;
                    case Tok::KAnd:
                        z = x & y;
                        break;
                    case Tok::KOr:
                        z = x | y;
                        break;
                    case Tok::KXor:
                        z = x ^ y;
                        break;
                    default:
                        THROW("EVariantError", "Invalid variant operation");
                    }
                    r.setInt(z);
                    // Two Booleans give a Boolean again, so that True and False prints as False
                    // and not as 0.
                    if (a.t == VT::Bool && b.t == VT::Bool)
                        r.t = VT::Bool;
                }
            } else {
                // Reports through ok whether the variant has a number at all; strings, objects and
                // arrays have none here.
                auto num = [](const Value& v, bool& ok) -> double {
                    ok = true;
                    if (v.t == VT::Float)
                        return v.d;
                    if (v.t == VT::Int || v.t == VT::Bool)
                        return double(v.i);
                    if (v.t == VT::Empty)
                        return 0;
                    ok = false;
                    return 0;
                };
                bool ok1, ok2;
                const double x = num(a, ok1), y = num(b, ok2);
                if (!ok1 || !ok2)
                    THROW("EVariantError", "Invalid variant operation");
                if (rel)
                    r.setInt(relHolds(relIdx, x, y));
                else {
                    // Integer division, remainder and the bit operators have no floating point
                    // form and raise an exception in the default case.
                    double z = 0;
                    switch (op) {
                    case Tok::Plus:
                        z = x + y;
                        break;
                    case Tok::Minus:
                        z = x - y;
                        break;
                    case Tok::Star:
                        z = x * y;
                        break;
                    case Tok::Slash:
                        if (y == 0)
                            THROW("EZeroDivide", "Floating point division by zero");
                        z = x / y;
                        break;
                    default:
                        THROW("EVariantError", "Invalid variant operation");
                    }
                    r.setFloat(z);
                }
            }
            // Done once r is complete, because the operands may still be read until then.
            sp[-1].release();
            --sp;
            sp[-1] = std::move(r);
            ++ip;
            break;
        }
        case OP_ADDI_K:
        L_OP_ADDI_K:
            // The right operand sits in the instruction, which saves pushing it.
            sp[-1].i = int64_t(uint64_t(sp[-1].i) + uint64_t(in.b));
            ++ip;
            NEXT();
        case OP_SUBI_K:
        L_OP_SUBI_K:
            sp[-1].i = int64_t(uint64_t(sp[-1].i) - uint64_t(in.b));
            ++ip;
            NEXT();
        case OP_MULI_K:
            sp[-1].i = int64_t(uint64_t(sp[-1].i) * uint64_t(in.b));
            ++ip;
            break;
        case OP_EQI_K:
            sp[-1].setInt(sp[-1].i == in.b);
            ++ip;
            break;
        case OP_NEI_K:
            sp[-1].setInt(sp[-1].i != in.b);
            ++ip;
            break;
        case OP_LTI_K:
            sp[-1].i = sp[-1].i < in.b;
            ++ip;
            break;
        case OP_LEI_K:
            sp[-1].i = sp[-1].i <= in.b;
            ++ip;
            break;
        case OP_GTI_K:
            sp[-1].i = sp[-1].i > in.b;
            ++ip;
            break;
        case OP_GEI_K:
            sp[-1].i = sp[-1].i >= in.b;
            ++ip;
            break;
        // The conditional jumps go on to the next instruction if their relation holds and
        // otherwise move by a. Equality may have been asked of heap objects, so the two slots are
        // released; the ordering jumps below work on numbers and skip that.
        case OP_JNEQ:
            sp -= 2;
            ip += (sp[0].i == sp[1].i) ? 1 : in.a;
            sp[0].release();
            sp[1].release();
            break;
        case OP_JNNE:
            sp -= 2;
            ip += (sp[0].i != sp[1].i) ? 1 : in.a;
            sp[0].release();
            sp[1].release();
            break;
        case OP_JNLT:
        L_OP_JNLT:
            // After this step the operands lie at sp[0] and sp[1], above the top but still
            // readable.
            sp -= 2;
            ip += (sp[0].i < sp[1].i) ? 1 : in.a;
            NEXT();
        case OP_JNLE:
        L_OP_JNLE:
            sp -= 2;
            ip += (sp[0].i <= sp[1].i) ? 1 : in.a;
            NEXT();
        case OP_JNGT:
        L_OP_JNGT:
            sp -= 2;
            ip += (sp[0].i > sp[1].i) ? 1 : in.a;
            NEXT();
        case OP_JNGE:
        L_OP_JNGE:
            sp -= 2;
            ip += (sp[0].i >= sp[1].i) ? 1 : in.a;
            NEXT();
        case OP_JNEQ_K:
        L_OP_JNEQ_K:
            --sp;
            ip += (sp->i == in.b) ? 1 : in.a;
            NEXT();
        case OP_JNNE_K:
        L_OP_JNNE_K:
            --sp;
            ip += (sp->i != in.b) ? 1 : in.a;
            NEXT();
        case OP_JNLT_K:
        L_OP_JNLT_K:
            --sp;
            ip += (sp->i < in.b) ? 1 : in.a;
            NEXT();
        case OP_JNLE_K:
        L_OP_JNLE_K:
            --sp;
            ip += (sp->i <= in.b) ? 1 : in.a;
            NEXT();
        case OP_JNGT_K:
        L_OP_JNGT_K:
            --sp;
            ip += (sp->i > in.b) ? 1 : in.a;
            NEXT();
        case OP_JNGE_K:
        L_OP_JNGE_K:
            --sp;
            ip += (sp->i >= in.b) ? 1 : in.a;
            NEXT();
        case OP_LOADL_ADDK:
        L_OP_LOADL_ADDK:
            // Loads a local and adds a constant in one step, without changing the local.
            sp->setInt(int64_t(uint64_t(bp[in.a].i) + uint64_t(in.b)));
            ++sp;
            ++ip;
            NEXT();
            // one handler per relation: the comparison is a single instruction, not a switch
#define JUMP_UNLESS_VAR_K(OPC, BASE, CMP)                                                                    \
    case OPC:                                                                                                \
        L_##OPC : ip += (BASE[in.b >> 32].i CMP int64_t(int32_t(uint32_t(in.b)))) ? 1 : in.a;                \
        NEXT();
            // b holds two numbers: the slot in its upper half and a signed 32-bit constant in its
            // lower half. With b = (3 << 32) | 10 and the relation <, slot 3 is compared with 10.
            // The cast through int32_t restores the sign, so 0xFFFFFFFF is read as -1.
            JUMP_UNLESS_VAR_K(OP_JNEQ_LK, bp, ==)
            JUMP_UNLESS_VAR_K(OP_JNNE_LK, bp, !=)
            JUMP_UNLESS_VAR_K(OP_JNLT_LK, bp, <)
            JUMP_UNLESS_VAR_K(OP_JNLE_LK, bp, <=)
            JUMP_UNLESS_VAR_K(OP_JNGT_LK, bp, >)
            JUMP_UNLESS_VAR_K(OP_JNGE_LK, bp, >=)
            JUMP_UNLESS_VAR_K(OP_JNEQ_GK, globals, ==)
            JUMP_UNLESS_VAR_K(OP_JNNE_GK, globals, !=)
            JUMP_UNLESS_VAR_K(OP_JNLT_GK, globals, <)
            JUMP_UNLESS_VAR_K(OP_JNLE_GK, globals, <=)
            JUMP_UNLESS_VAR_K(OP_JNGT_GK, globals, >)
            JUMP_UNLESS_VAR_K(OP_JNGE_GK, globals, >=)
#undef JUMP_UNLESS_VAR_K
#define LOOP_WHILE_VAR_K(OPC, BASE, CMP)                                                                     \
    case OPC:                                                                                                \
        L_##OPC : {                                                                                          \
            if (stopFlag.load(std::memory_order_relaxed)) {                                                  \
                stopped_ = true;                                                                             \
                goto finish_fail;                                                                            \
            }                                                                                                \
            const Ins* const head = ip + in.a;                                                               \
            ip =                                                                                             \
                (BASE[head->b >> 32].i CMP int64_t(int32_t(uint32_t(head->b)))) ? head + 1 : head + head->a; \
            NEXT();                                                                                          \
        }
            LOOP_WHILE_VAR_K(OP_LOOPW_EQ_LK, bp, ==)
            LOOP_WHILE_VAR_K(OP_LOOPW_NE_LK, bp, !=)
            LOOP_WHILE_VAR_K(OP_LOOPW_LT_LK, bp, <)
            LOOP_WHILE_VAR_K(OP_LOOPW_LE_LK, bp, <=)
            LOOP_WHILE_VAR_K(OP_LOOPW_GT_LK, bp, >)
            LOOP_WHILE_VAR_K(OP_LOOPW_GE_LK, bp, >=)
            LOOP_WHILE_VAR_K(OP_LOOPW_EQ_GK, globals, ==)
            LOOP_WHILE_VAR_K(OP_LOOPW_NE_GK, globals, !=)
            LOOP_WHILE_VAR_K(OP_LOOPW_LT_GK, globals, <)
            LOOP_WHILE_VAR_K(OP_LOOPW_LE_GK, globals, <=)
            LOOP_WHILE_VAR_K(OP_LOOPW_GT_GK, globals, >)
            LOOP_WHILE_VAR_K(OP_LOOPW_GE_GK, globals, >=)
#undef LOOP_WHILE_VAR_K
        case OP_ADDI_L:
        L_OP_ADDI_L:
            // The right operand is read straight from its variable, with nothing pushed.
            sp[-1].i = int64_t(uint64_t(sp[-1].i) + uint64_t(bp[in.a].i));
            ++ip;
            NEXT();
        case OP_ADDI_G:
        L_OP_ADDI_G:
            sp[-1].i = int64_t(uint64_t(sp[-1].i) + uint64_t(globals[in.a].i));
            ++ip;
            NEXT();
        case OP_SUBI_L:
        L_OP_SUBI_L:
            sp[-1].i = int64_t(uint64_t(sp[-1].i) - uint64_t(bp[in.a].i));
            ++ip;
            NEXT();
        case OP_SUBI_G:
        L_OP_SUBI_G:
            sp[-1].i = int64_t(uint64_t(sp[-1].i) - uint64_t(globals[in.a].i));
            ++ip;
            NEXT();
        case OP_LOADG_ADDK:
        L_OP_LOADG_ADDK:
            sp->setInt(int64_t(uint64_t(globals[in.a].i) + uint64_t(in.b)));
            ++sp;
            ++ip;
            NEXT();
        case OP_LOADIDXL:
        L_OP_LOADIDXL:
        case OP_LOADIDXG:
        L_OP_LOADIDXG : {
            const ArrObj* a = arrOf((in.op == OP_LOADIDXG ? globals : bp)[in.a]);
            // The upper half of b is the array's lower bound and a is the slot of the array. The
            // array itself is not pushed, which spares counting its references.
            const int64_t idx = sp[-1].i - int32_t(in.b >> 32);
            if (!a || idx < 0 || uint64_t(idx) >= a->size())
                THROW("ERangeError", "Out of range");
            if (a->packed) {
                // The slot held the index, an integer, so its tag already fits the result.
                sp[-1].i = a->byteAt(size_t(idx));
                ++ip;
                NEXT();
            }
            const Value& src = a->items[size_t(idx)];
            if (!src.managed()) {
                sp[-1].i = src.i;
                sp[-1].t = src.t;
            } else {
                sp[-1] = src;
            }
            ++ip;
            NEXT();
        }
        case OP_STOREIDXL:
        L_OP_STOREIDXL:
        case OP_STOREIDXG:
        L_OP_STOREIDXG : {
            // a carries two numbers: the slot in the low 21 bits and the wrap code above. Slot 5
            // with code 2 is (2 << 21) | 5 = 4194309.
            ArrObj* a = arrOf((in.op == OP_STOREIDXG ? globals : bp)[in.a & 0x1FFFFF]);
            const int64_t idx = sp[-2].i - int32_t(in.b >> 32);
            if (!a || idx < 0 || uint64_t(idx) >= a->size())
                THROW("ERangeError", "Out of range");
            if (a->packed) {
                a->bytes[size_t(idx)] = uint8_t(sp[-1].i);
                sp -= 2;
                ++ip;
                NEXT();
            }
            // Code 0 means that the value is stored as it is; it may then be a string, an object
            // or another heap value.
            const int64_t wc = in.a >> 21;
            Value& dst = a->items[size_t(idx)];
            if (wc)
                dst.setInt(wrapInt(sp[-1].i, wc));
            else
                dst = std::move(sp[-1]);
            sp -= 2;
            ++ip;
            NEXT();
        }
        // Joined instructions, once with the locals and once with the globals as V
#define JOINED_OPS(SUF, V)                                                                                   \
    case OP_MOVI##SUF:                                                                                       \
        L_OP_MOVI##SUF : V[in.a].setInt(wrapInt(V[in.b].i, in.c));                                           \
        ++ip;                                                                                                \
        NEXT();                                                                                              \
    case OP_SETADDK##SUF:                                                                                    \
        L_OP_SETADDK##SUF : V[in.a].setInt(wrapInt(                                                          \
                                int64_t(uint64_t(V[uint32_t(in.b)].i) + uint64_t(in.b >> 32)), in.c));       \
        ++ip;                                                                                                \
        NEXT();                                                                                              \
    case OP_SETADDV##SUF:                                                                                    \
        L_OP_SETADDV##SUF : V[in.a].setInt(wrapInt(                                                          \
                                int64_t(uint64_t(V[uint32_t(in.b)].i) + uint64_t(V[in.b >> 32].i)), in.c));  \
        ++ip;                                                                                                \
        NEXT();                                                                                              \
    case OP_SETSUBV##SUF:                                                                                    \
        L_OP_SETSUBV##SUF : V[in.a].setInt(wrapInt(                                                          \
                                int64_t(uint64_t(V[uint32_t(in.b)].i) - uint64_t(V[in.b >> 32].i)), in.c));  \
        ++ip;                                                                                                \
        NEXT();                                                                                              \
    case OP_ADDSTI##SUF:                                                                                     \
        L_OP_ADDSTI##SUF : sp -= 2;                                                                          \
        V[in.a].setInt(wrapInt(int64_t(uint64_t(sp[0].i) + uint64_t(sp[1].i)), in.c));                       \
        ++ip;                                                                                                \
        NEXT();                                                                                              \
    case OP_STOREIDX_VK##SUF:                                                                                \
        L_OP_STOREIDX_VK##SUF : {                                                                            \
            ArrObj* a = arrOf(V[in.a]);                                                                      \
            const int64_t idx = V[uint32_t(in.b)].i - in.c;                                                  \
            if (!a || idx < 0 || uint64_t(idx) >= a->size())                                                 \
                THROW("ERangeError", "Out of range");                                                        \
            if (a->packed)                                                                                   \
                a->bytes[size_t(idx)] = uint8_t(in.b >> 32);                                                 \
            else                                                                                             \
                a->items[size_t(idx)].setInt(in.b >> 32);                                                    \
            ++ip;                                                                                            \
            NEXT();                                                                                          \
        }                                                                                                    \
    case OP_LOADIDX_V##SUF:                                                                                  \
        L_OP_LOADIDX_V##SUF : {                                                                              \
            const ArrObj* a = arrOf(V[in.a]);                                                                \
            const int64_t idx = V[in.b].i - in.c;                                                            \
            if (!a || idx < 0 || uint64_t(idx) >= a->size())                                                 \
                THROW("ERangeError", "Out of range");                                                        \
            if (a->packed) {                                                                                 \
                sp->setInt(a->byteAt(size_t(idx)));                                                          \
            } else {                                                                                         \
                const Value& src = a->items[size_t(idx)];                                                    \
                if (!src.managed() && !sp->managed()) {                                                      \
                    sp->i = src.i;                                                                           \
                    sp->t = src.t;                                                                           \
                } else {                                                                                     \
                    *sp = src;                                                                               \
                }                                                                                            \
            }                                                                                                \
            ++sp;                                                                                            \
            ++ip;                                                                                            \
            NEXT();                                                                                          \
        }
            // For SETADDK, SETADDV and SETSUBV, the lower half of b is the source slot and the
            // upper half the constant or second slot; c is the wrap code. With a = 4 and b holding
            // slot 4 and constant -1, slot 4 is counted down by one. In the two indexed forms c is
            // the array's lower bound, and STOREIDX_VK takes the value to store from the upper
            // half of b.
            JOINED_OPS(_L, bp)
            JOINED_OPS(_G, globals)
#undef JOINED_OPS
        case OP_JMP:
        L_OP_JMP:
            ip += in.a;
            NEXT();
        case OP_JZ:
        L_OP_JZ:
            --sp;
            // ip moves by a for a zero operand, which is how False is kept, and by one otherwise.
            ip += sp->i == 0 ? in.a : 1;
            NEXT();
        case OP_JNZ:
        L_OP_JNZ:
            --sp;
            ip += sp->i != 0 ? in.a : 1;
            NEXT();
        case OP_JZK:
            // For a short-circuit `and`: a false left side stays on the stack as the result and
            // the right side is jumped over. A true one is dropped, and the right side then
            // decides.
            if (sp[-1].i == 0)
                ip += in.a;
            else {
                --sp;
                ++ip;
            }
            break;
        case OP_JNZK:
            // The counterpart for `or`, where a true left side is already the result.
            if (sp[-1].i != 0)
                ip += in.a;
            else {
                --sp;
                ++ip;
            }
            break;
        case OP_LOOP:
        L_OP_LOOP:
            // Tested at the backward jump of a loop, so a script that loops without end can still
            // be stopped.
            if (stopFlag.load(std::memory_order_relaxed)) {
                stopped_ = true;
                goto finish_fail;
            }
            ip += in.a;
            // the loop's head is a statement mark, which has nothing to do while no debugger
            // is attached
            if (ip->op == OP_STMT && !debugActive.load(std::memory_order_relaxed))
                ++ip;
            NEXT();
        case OP_FORI:
        // Ends or advances a for loop. The low 32 bits of b are the slot of the limit, bit 32
        // means counting down, and bits 33 and 34 say that the variable or the limit is a global.
        L_OP_FORI : {
            Value* vb = (in.b >> 33) & 1 ? globals : bp;
            Value* tb = (in.b >> 34) & 1 ? globals : bp;
            Value& v = vb[in.a];
            const bool down = (in.b >> 32) & 1;
            // The test comes before the step, so the variable does not pass its limit and cannot
            // overflow at the largest number. In a loop from 1 to 3 the variable ends at 3. The 2
            // skips this instruction and the loop jump behind it.
            if (down ? v.i <= tb[uint32_t(in.b)].i : v.i >= tb[uint32_t(in.b)].i) {
                ip += 2;
                NEXT();
            }
            // No wrapping is needed here, since the value moves towards a limit it has not reached
            // yet.
            v.i += ((in.b >> 32) & 1) ? -1 : 1;
            // the loop's backward jump follows: taken here at once
            ++ip;
            goto L_OP_LOOP;
        }
        case OP_CALLIND: {
            const int argc = in.a;
            // The procedure value was pushed before its arguments and lies just below them.
            const int64_t target = sp[-argc - 1].i;
            // Catches the -1 of an unassigned variable, other numbers out of range, and a routine
            // with a different number of parameters, whose frame would otherwise be laid over the
            // wrong slots.
            if (target < 1 || size_t(target) >= routineCount || routines[size_t(target)].nParams != argc)
                THROW("EAccessViolation", "Call of an unassigned procedure variable");
            // Moves the arguments down by one over the procedure value, so the stack looks the
            // same as for a direct call. With two arguments, sp[-2] goes to sp[-3] and then sp[-1]
            // to sp[-2].
            for (int i = 0; i < argc; ++i)
                sp[-argc - 1 + i] = std::move(sp[-argc + i]);
            --sp;
            sp->release();
            callee = int(target);
            goto enter_routine;
        }
        case OP_CALL:
        L_OP_CALL:
            callee = in.a;
            goto enter_routine;
        case OP_RET:
        L_OP_RET : {
            const CallInfo& r = calls[cur];
            // A function's result takes the place of its first argument, the caller's stack top;
            // every other slot of the frame is released. Slots of a frame of plain scalars hold
            // nothing to release: only what may be left above them is looked at.
            Value* keep = bp;
            // The result variable is the first slot after the parameters. In a scalar frame its
            // three fields are copied to slot 0 with no look at what was there.
            if (r.scalarFrame) {
                if (r.isFunction) {
                    bp[0].i = bp[r.nParams].i;
                    bp[0].aux = bp[r.nParams].aux;
                    bp[0].t = bp[r.nParams].t;
                    keep = bp + 1;
                }
                for (Value* v = bp + r.nSlots; v < sp; ++v)
                    if (v->managed())
                        v->release();
            } else {
                if (r.isFunction) {
                    // The swap puts the old first argument into the result's slot, where the loop
                    // below releases it. Without parameters the result already is in slot 0.
                    if (r.nParams > 0)
                        std::swap(bp[0], bp[r.nParams]);
                    keep = bp + 1;
                }
                for (Value* v = keep; v < sp; ++v)
                    if (v->managed())
                        v->release();
            }
            sp = keep;
            // The routine this run was started with is returning, so there is no frame to go back
            // to; for a function, call picks up the result at the base.
            if (ftop_ == floor)
                goto finish_ok;
            const Frame f = *--ftop_;
            ip = f.ret;
            bp = f.bp;
            cur = f.routine;
            NEXT();
        }
        case OP_HALT:
            goto finish_ok;
        // Calls a host function with its arguments at the top of the stack. C++ exceptions from it
        // are turned into script exceptions, and the arguments are removed here, not by the
        // function.
        case OP_CALLH: {
            const HostFunc& h = *p_.hosts[size_t(in.a)];
            const int n = int(h.sig.params.size());
            Value* args = sp - n;
            // The result starts with the default of its type, so the script gets a value of the
            // right kind even if the function sets none.
            Value res = hostResultInit_[size_t(in.a)];
            // Host code sees var parameters as Values: elements of packed arrays go through a
            // temporary that is written back after the call.
            Value packedTmp[8];
            Value packedRef[8];
            int nPacked = 0;
            for (int k = 0; k < n && nPacked < 8; ++k)
                if (args[k].t == VT::PackRef) {
                    packedRef[nPacked] = std::move(args[k]);
                    // The address is kept in packedRef for writing back, while the function
                    // receives a pointer to the temporary instead.
                    loadRef(packedRef[nPacked], packedTmp[nPacked]);
                    args[k] = Value::ofPtr(&packedTmp[nPacked]);
                    ++nPacked;
                }
            CallContext ctx(args, n, &res);
            // Tells call where the stack is free, in case the function runs a script routine.
            hostTop_ = sp;
            std::string ecls, emsg;
            bool failed = false;
            bool fatal = false;
            std::exception_ptr eptr;
            // Exceptions are caught inside, because the function may run on another thread and
            // they must not escape into its event loop. They are sorted out back here on the
            // script's thread.
            auto invoke = [&] {
                try {
                    h.fn(ctx);
                } catch (...) {
                    eptr = std::current_exception();
                }
            };
            // The lambda refers to locals of this handler, so marshal must not return before it
            // has finished.
            if (h.uiThread && dbg_.marshal)
                dbg_.marshal(invoke);
            else
                invoke();
            if (eptr) {
                failed = true;
                // std::bad_alloc is itself a std::exception, so its handler has to stand before
                // the general one.
                try {
                    std::rethrow_exception(eptr);
                } catch (const ScriptRaise& e) {
                    ecls = e.cls;
                    emsg = e.msg;
                } catch (const ForeignFault& e) {
                    // A fault of this kind ends the script directly; no try block of the script
                    // gets to see it.
                    fatal = true;
                    ecls = "EAccessViolation";
                    emsg = e.msg;
                } catch (const HostError& e) {
                    ecls = "Exception";
                    emsg = e.msg.toStdString();
                } catch (const std::bad_alloc&) {
                    ecls = "EOutOfMemory";
                    emsg = "Out of memory";
                } catch (const std::exception& e) {
                    ecls = "Exception";
                    emsg = e.what();
                } catch (...) {
                    ecls = "Exception";
                    emsg = "Exception in host function";
                }
            }
            // Also done after a failure: an ordinary var parameter would likewise keep what the
            // function wrote before it failed.
            for (int k = 0; k < nPacked; ++k)
                storeRef(packedRef[k], std::move(packedTmp[k]), 0, 0);
            for (Value* v = args; v < sp; ++v)
                if (v->managed())
                    v->release();
            // Drops the arguments, so a result takes the place of the first one.
            sp = args;
            // a reset during a long host call (a delay) ends the script right there
            if (stopFlag.load(std::memory_order_relaxed)) {
                stopped_ = true;
                goto finish_fail;
            }
            // Recorded here because this way out bypasses on_exception, which otherwise fills
            // err_.
            if (fatal) {
                excPc = PC;
                exc = makeExc(ecls, emsg, PC);
                recordError(exc, excPc);
                goto finish_fail;
            }
            if (failed)
                THROW(ecls, emsg);
            // For a procedure nothing is pushed.
            if (h.sig.result) {
                *sp = std::move(res);
                ++sp;
            }
            ++ip;
            break;
        }
        case OP_TRY:
            // Remembers all that is needed to return to this point: frames, stack top, base,
            // routine and the depth of handled exceptions. In b, bit 0 is the kind (1 for
            // finally), bit 1 says that the pending slot is a global, and the rest is the slot. So
            // b = 13 means a finally block with local slot 3.
            tries_.push_back(TryRec{PC + in.a, int(in.b & 1), int(in.b >> 2), bool((in.b >> 1) & 1), ftop_,
                                    sp, bp, cur, excStack_.size()});
            ++ip;
            break;
        // Reached when a protected block ends normally; its record must go, or a later exception
        // would land in a handler already passed.
        case OP_POPTRY:
            if (!tries_.empty())
                tries_.pop_back();
            ++ip;
            break;
        case OP_RAISE: {
            --sp;
            Value e = std::move(*sp);
            // Raising nil becomes an exception of its own, as there is no object to pass on.
            if (e.t != VT::Obj || !e.h)
                THROW("EAccessViolation", "Access violation (raise nil)");
            auto* box = static_cast<ObjBox*>(e.h);
            // Notes where the exception was raised. An object without exception data has no place
            // for it, and the error is then reported at excPc.
            if (auto* d = dynamic_cast<ExceptionData*>(box->obj.get()))
                d->originPc = PC;
            excPc = PC;
            exc = std::move(e);
            goto on_exception;
        }
        // Takes the exception being handled and raises it again. Its place of origin is left as it
        // was, so the report still names the first raise.
        case OP_RERAISE:
            if (excStack_.empty())
                THROW("Exception", "Re-raise outside an exception handler");
            exc = std::move(excStack_.back());
            excStack_.pop_back();
            excPc = PC;
            goto on_exception;
        // Pushes the exception being handled, or nil outside a handler.
        case OP_EXCOBJ:
            *sp = excStack_.empty() ? Value::ofHeap(nullptr, VT::Obj) : excStack_.back();
            ++sp;
            ++ip;
            break;
        case OP_ISCLASS: {
            // b holds the address of the class description itself, so the code is usable just as
            // long as that description exists.
            const auto* want = reinterpret_cast<const ClassInfo*>(intptr_t(in.b));
            bool r = false;
            // nil is an instance of no class, so the test gives False.
            if (sp[-1].t == VT::Obj && sp[-1].h)
                r = static_cast<ObjBox*>(sp[-1].h)->cls->inherits(want);
            sp[-1].setInt(r);
            ++ip;
            break;
        }
        // nil passes any cast unchanged; an object of an unrelated class raises an exception. The
        // value stays on the stack.
        case OP_ASCLASS:
            if (sp[-1].t == VT::Obj && sp[-1].h &&
                !static_cast<ObjBox*>(sp[-1].h)->cls->inherits(
                    reinterpret_cast<const ClassInfo*>(intptr_t(in.b))))
                THROW("EInvalidCast", "Invalid class typecast");
            ++ip;
            break;
        // The handler is done with its exception. An outer one that is still being handled becomes
        // the current one again.
        case OP_ENDEXCEPT:
            if (!excStack_.empty())
                excStack_.pop_back();
            ++ip;
            break;
        // Every way into a finally block leaves its reason in a slot: -1 for a normal end, a code
        // index when the block is left by a jump, or an exception object. This sets the normal
        // case, and OP_ENDFINALLY acts on what it finds.
        case OP_CLEARPEND:
            (in.b ? globals : bp)[in.a].setInt(-1);
            ++ip;
            break;
        // The target is stored as an absolute index, so it still holds when read at the end of the
        // finally block, at a different instruction.
        case OP_SETPEND:
            (in.b & 1 ? globals : bp)[in.a].setInt(PC + (in.b >> 1));
            ++ip;
            break;
        // Goes on after a finally block: raises the kept exception again, jumps to the kept index,
        // or continues with the next instruction.
        case OP_ENDFINALLY: {
            Value& slot = (in.b ? globals : bp)[in.a];
            // The slot is set back to -1 before leaving, so that the same block run again does not
            // repeat an old exception or jump.
            if (slot.t == VT::Obj) {
                exc = std::move(slot);
                slot.setInt(-1);
                excPc = PC;
                goto on_exception;
            }
            // Zero is a legal index, hence the comparison with -1 as the mark for nothing pending.
            if (slot.t == VT::Int && slot.i >= 0) {
                ip = code + int(slot.i);
                slot.setInt(-1);
            } else {
                ++ip;
            }
            break;
        }
        case OP_SETLEN: {
            // The stack holds the variable's address and the new length; a negative length counts
            // as 0.
            Value* t = resolve(sp[-2]);
            const int64_t n = sp[-1].i < 0 ? 0 : sp[-1].i;
            if (!t)
                THROW("ERangeError", "Out of range");
            // Checked before anything is allocated or copied, so the variable keeps its value if
            // the length is refused.
            if (n > kMaxLen)
                THROW("EOutOfMemory", "Out of memory");
            if (in.a == 0) {
                // The text is cut or filled up with spaces in a new string, so others who share
                // the old one keep it. 'abc' becomes 'ab' with length 2 and 'abc' plus two spaces
                // with length 5.
                std::string s = strOf(*t);
                s.resize(size_t(n), ' ');
                *t = Value::ofStr(s);
            } else {
                ArrObj* a = arrOf(*t);
                // Length 0 drops the object, so an emptied array looks the same as one that was
                // never set.
                if (n == 0) {
                    *t = Value::ofHeap(nullptr, VT::Arr);
                } else {
                    const auto* et = reinterpret_cast<const Type*>(intptr_t(in.b));
                    // An array that others hold too is replaced by a copy before its size changes,
                    // so they keep their length. A new array gets its packing from the element
                    // type, a copied one from its source.
                    if (!a || a->rc > 1) {
                        auto* na = new ArrObj;
                        if (a) {
                            na->items = a->items;
                            na->bytes = a->bytes;
                            na->packed = a->packed;
                        } else {
                            na->packed = packKind(et);
                        }
                        *t = Value::ofHeap(na, VT::Arr);
                        a = na;
                    }
                    // Known just now, because whether elements are bytes or Values depends on the
                    // array.
                    if (!a->packed && n > kMaxValues)
                        THROW("EOutOfMemory", "Out of memory");
                    if (a->packed) {
                        // Prepares the memory for a large array, so that the resize below fills
                        // pages that may already be mapped. Bytes added are 0.
                        reserveBytes(a->bytes, size_t(n));
                        a->bytes.resize(size_t(n), 0);
                        sp[-1].release();
                        sp[-2].release();
                        sp -= 2;
                        ++ip;
                        break;
                    }
                    const Value dv = defaultValue(et);
                    const ArrObj* da = arrOf(dv);
                    const size_t old = a->items.size();
                    // Each new record or static array must be an object of its own. Growing from 2
                    // to 5 elements fills the indexes 2, 3 and 4; when shrinking, the loop has
                    // nothing to do.
                    if (da && da->valueSem) {
                        a->items.resize(size_t(n));
                        for (size_t i = old; i < size_t(n); ++i)
                            a->items[i] = cloneAgg(dv);
                    } else {
                        a->items.resize(size_t(n), dv);
                    }
                }
            }
            sp[-1].release();
            sp[-2].release();
            sp -= 2;
            ++ip;
            break;
        }
        case OP_LENGTH: {
            int64_t n;
            // a tells a string from an array. An array without an object has length 0.
            if (in.a == 0)
                n = int64_t(strOf(sp[-1]).size());
            else {
                const ArrObj* a = arrOf(sp[-1]);
                n = a ? int64_t(a->size()) : 0;
            }
            sp[-1].setInt(n);
            ++ip;
            break;
        }
        case OP_ASSIGNED: {
            // A nonzero a means a procedure value, where a number below 0 is unassigned; otherwise
            // the pointer is tested.
            const bool r = in.a ? sp[-1].i >= 0 : sp[-1].h != nullptr;
            sp[-1].setInt(r);
            ++ip;
            break;
        }
        case OP_MKARR: {
            // Collects the top a operands into an unpacked array, the deepest first, so they keep
            // the order in which they were pushed. Moving them leaves nothing to release in their
            // slots.
            auto* a = new ArrObj;
            a->items.reserve(size_t(in.a));
            for (Value* v = sp - in.a; v < sp; ++v)
                a->items.push_back(std::move(*v));
            sp -= in.a;
            *sp = Value::ofHeap(a, VT::Arr);
            ++sp;
            ++ip;
            break;
        }
        default:
            THROW("Exception", "Invalid op code");
        }
        // Handlers that end with break instead of NEXT arrive here; the labels below are reached
        // by goto alone.
        continue;

    // Entry into a script routine, for direct and indirect calls alike: the arguments are on the
    // stack, the locals get their initial values and the caller's frame is saved.
    enter_routine : {
        const CallInfo& r = calls[callee];
        // Tested on entry as well, so that endless recursion without any loop can be stopped.
        if (stopFlag.load(std::memory_order_relaxed)) {
            stopped_ = true;
            goto finish_fail;
        }
        // Tested before anything of the new frame is written, so the exception is raised in the
        // caller, at the call, and can be handled there.
        if (ftop_ == framesEnd || sp + r.nSlots > stackLimit)
            THROW("EStackOverflow", "Stack overflow");
        // The arguments already on the stack become the first slots of the new frame. With 2
        // parameters and 5 slots, the arguments are slots 0 and 1, the locals 2 to 4, and sp rises
        // by 3.
        Value* nbp = sp - r.nParams;
        if (r.zeroLocals) {
            // every local starts as integer 0 (numbers, Booleans, characters)
            for (Value* v = sp; v < nbp + r.nSlots; ++v) {
                // Slots above the old top may still hold a heap value from earlier use, which must
                // be released before its pointer is overwritten.
                if (v->managed())
                    v->releaseSlow();
                v->i = 0;
                v->aux = 0;
                v->t = VT::Int;
            }
        } else {
            const std::vector<Value>& init = routines[size_t(callee)].localInit;
            for (size_t i = 0; i < init.size(); ++i) {
                const Value& iv = init[i];
                Value& dst = nbp[size_t(r.nParams) + i];
                // The common case of an integer start value over a slot with nothing to release
                // needs no assignment operator.
                if (iv.t == VT::Int && !dst.managed()) {
                    dst.i = iv.i;
                    dst.t = VT::Int;
                    continue;
                }
                // Each call needs its own record or static array; with a shared one, recursive
                // calls would write into each other's locals and into the start value.
                const ArrObj* ia = arrOf(iv);
                if (ia && ia->valueSem)
                    dst = cloneAgg(iv);
                else
                    dst = iv;
            }
        }
        *ftop_++ = Frame{ip + 1, bp, cur};
        // The old bp, the routine and the instruction after the call are saved in the frame by
        // now, so the registers can be switched.
        bp = nbp;
        sp = nbp + r.nSlots;
        // Keeps the mark the destructor goes by up to date; frames entered here are the highest
        // the stack has reached.
        if (sp > stackHigh_)
            stackHigh_ = sp;
        cur = callee;
        ip = code + r.entry;
        // the same for the mark of the routine's first statement
        if (ip->op == OP_STMT && !debugActive.load(std::memory_order_relaxed))
            ++ip;
        NEXT();
    }

    on_exception : {
        // No handler is left in this run. The stack and frames stay as they are; call, or the
        // destructor at last, clears them.
        if (tries_.empty()) {
            recordError(exc, excPc);
            goto finish_fail;
        }
        const TryRec t = tries_.back();
        // Taken off before the handler runs, so an exception raised inside the handler goes to the
        // next one further out.
        tries_.pop_back();
        ftop_ = t.frameTop;
        // Releases the operands and locals of all routines that are being left, from the top noted
        // at the try up to the current one.
        for (Value* v = t.sp; v < sp; ++v)
            if (v->managed())
                v->release();
        sp = t.sp;
        bp = t.bp;
        cur = t.routine;
        // A finally block gets the exception in its pending slot and raises it again at its end.
        // For an except block the stack of handled exceptions is first cut to its depth at the
        // try, which drops those of handlers left by this exception, and then the new one is
        // pushed for the handler to read.
        if (t.kind == 1) {
            (t.pendGlobal ? globals : bp)[t.pendSlot] = std::move(exc);
        } else {
            excStack_.resize(t.excDepth);
            excStack_.push_back(std::move(exc));
        }
        exc.release();
        ip = code + t.handlerPc;
    }
    }

finish_ok:
    return true;
finish_fail:
    return false;
#undef THROW
#undef NEXT
#undef in
#undef PC
}

} // namespace ps
