// The compiler's frame: construction with the built-in types, the token stream, symbols, code
// emission with its peephole step, and the program with its declaration sections.
#include "psCompilerImpl.h"

namespace ps {

// Counts one level of parser recursion. Past kMaxDepth the compile ends with a message, before
// deeply nested source can exhaust the native stack. parseConstValue holds one guard per nested
// array or record.
Compiler::DepthGuard::DepthGuard(Compiler& cc) : c(cc) {
    if (++c.depth_ > kMaxDepth)
        c.fail(c.tok_.pos, "Nesting too deep");
}

// ------------------------------------------------------------------------------------------------
Compiler::Compiler(Program& prog) : prog_(prog) {
    // Scopes stack up in a fixed order: the built-ins here at index 0, then the scope from
    // beginHostScope, then the script's globals pushed by compile().
    scopes_.emplace_back(); // standard units
    // Binds a further name to an existing Type object. LongInt and Integer therefore share one
    // Type pointer, and Currency is a plain Double with no fixed-point arithmetic.
    auto declType = [&](const std::string& n, Type* t) {
        Sym* s = declare(n, Sym::TypeS, {});
        s->type = t;
    };
    tInt = intType("Integer", 32, true);
    tInt64 = intType("Int64", 64, true);
    tByte = intType("Byte", 8, false);
    tWord = intType("Word", 16, false);
    tCardinal = intType("Cardinal", 32, false);
    declType("LongInt", tInt);
    tShortInt = intType("ShortInt", 8, true);
    tSmallInt = intType("SmallInt", 16, true);
    declType("LongWord", tCardinal);
    tUInt64 = intType("UInt64", 64, false);
    declType("NativeInt", tInt64);
    tFloat = newType(TK::Float, "Double");
    declType("Double", tFloat);
    tSingle = newType(TK::Float, "Single");
    tSingle->single = true;
    declType("Single", tSingle);
    tExt = newType(TK::Float, "Extended");
    declType("Extended", tExt);
    declType("Real", tFloat);
    declType("Currency", tFloat);
    tDateTime = newType(TK::Float, "TDateTime");
    declType("TDateTime", tDateTime);
    tBool = newType(TK::Boolean, "Boolean");
    tBool->low = 0;
    tBool->high = 1;
    declType("Boolean", tBool);
    tChar = newType(TK::Char, "Char");
    tChar->low = 0;
    tChar->high = 255;
    declType("Char", tChar);
    declType("AnsiChar", tChar);
    tStr = newType(TK::String, "String");
    declType("String", tStr);
    declType("AnsiString", tStr);
    declType("ShortString", tStr);
    tVariant = newType(TK::Variant, "Variant");
    declType("Variant", tVariant);
    // These three types are not passed to declType; the compiler reaches them through its own
    // members.
    tNil = newType(TK::Nil, "nil");
    tVoid = newType(TK::Void, "");
    tArrConst = newType(TK::ArrayOfConst, "array of const");
    auto c = [&](const std::string& n, Type* t, Value v) {
        Sym* s = declare(n, Sym::Const, {});
        s->type = t;
        s->cval = v;
    };
    c("True", tBool, Value::ofInt(1));
    c("False", tBool, Value::ofInt(0));
    c("MaxInt", tInt, Value::ofInt(2147483647));
    c("MaxLongInt", tInt, Value::ofInt(2147483647));
    // The order is a contract: a name's position becomes Sym::index, so Length is 0, Exit is 10
    // and Halt is 20. Inserting or moving a name renumbers the ones after it, and code that
    // switches on the index must change with it.
    static const char* intrinsics[] = {"Length",   "SetLength", "High",   "Low",  "Inc",  "Dec",
                                       "Ord",      "Chr",       "Succ",   "Pred", "Exit", "Break",
                                       "Continue", "Assigned",  "SizeOf", "Abs",  "Sqr",  "Odd",
                                       "Include",  "Exclude",   "Halt"};
    for (size_t i = 0; i < sizeof intrinsics / sizeof *intrinsics; ++i) {
        Sym* s = declare(intrinsics[i], Sym::Intrinsic, {});
        s->index = int(i);
    }
    tObject = nullptr;
    // Routine 0 is reserved for the main block, so script routines are numbered from 1. Its entry
    // and endPc are filled in by parseProgram.
    prog_.routines.emplace_back();
    prog_.routines[0].name = "main";
}

Compiler::~Compiler() = default;

// Opens the scope for host registrations above the built-ins and records its index, which
// declare() uses to tell host declarations from script ones.
void Compiler::beginHostScope() {
    scopes_.emplace_back();
    hostScopeIndex_ = scopes_.size() - 1;
}

// ------------------------------------------------------------------------------------------------
// tokens and messages

void Compiler::next() {
    // The consumed token stays in prev_, so an error found after an expression can still point at
    // its last token, as parseVarSection does.
    prev_ = tok_;
    if (!ahead_.empty()) {
        tok_ = std::move(ahead_.front());
        ahead_.pop_front();
    } else {
        tok_ = lex_->next();
    }
}

// Looks ahead without consuming: peek(0) is the token after tok_. The reference points into
// ahead_, so copy what you need before next() removes that entry.
const Token& Compiler::peek(size_t n) {
    while (ahead_.size() <= n)
        ahead_.push_back(lex_->next());
    return ahead_[n];
}

bool Compiler::accept(Tok t) {
    if (tok_.kind != t)
        return false;
    next();
    return true;
}

// Throws, so control does not come back to the caller. compile() catches the exception, which
// means the first error ends the compile.
void Compiler::fail(const SrcPos& at, const std::string& msg) {
    throw CompileError{at, msg};
}

// At the end of the source the missing item is left out, because the text breaking off is the more
// useful message.
void Compiler::failExpected(const std::string& what) {
    if (tok_.kind == Tok::Eof)
        fail(tok_.pos, "Unexpected end of file");
    fail(tok_.pos, what + " expected");
}

void Compiler::expect(Tok t) {
    if (tok_.kind != t)
        failExpected(Lexer::tokName(t));
    next();
}

// Returns the spelling as written, for use in messages. Callers that compare names must lower-case
// it themselves.
std::string Compiler::expectIdent() {
    if (tok_.kind != Tok::Ident)
        failExpected("Identifier");
    std::string s = tok_.text;
    next();
    return s;
}

// ------------------------------------------------------------------------------------------------
// symbols

Sym* Compiler::lookup(const std::string& l) {
    // Runs from the innermost scope outwards, so a local hides a global and a script name hides a
    // host or built-in one. The key must already be lower case, since declare() stores it that
    // way.
    for (size_t i = scopes_.size(); i-- > 0;) {
        auto it = scopes_[i].find(l);
        if (it != scopes_[i].end())
            return it->second;
    }
    return nullptr;
}

// Adds a symbol to the innermost scope and returns it with only kind, name and position set; the
// caller fills in type, slot or value.
Sym* Compiler::declare(const std::string& name, Sym::K k, const SrcPos& at) {
    const std::string l = lower(name);
    auto& sc = scopes_.back();
    if (sc.count(l)) {
        // The host may replace what the standard units define; scripts may not redeclare.
        if (scopes_.size() > hostScopeIndex_ + 1 || scopes_.size() == 1 || !lex_) {
            if (lex_)
                fail(at, "Duplicate identifier '" + name + "'");
        }
    }
    // Scope maps and hintVars_ keep raw pointers into symStore_, so this container must not move
    // its elements when it grows. A replaced symbol stays stored here, and pointers to it remain
    // valid.
    symStore_.emplace_back();
    Sym* s = &symStore_.back();
    s->k = k;
    s->name = name;
    s->pos = at;
    sc[l] = s;
    return s;
}

// ------------------------------------------------------------------------------------------------
// code

int Compiler::emitOp(Op op, int32_t a, int64_t b) {
    return emitAt(tok_.pos, op, a, b);
}

// Emits one instruction or folds it into those before it, and returns the index where the
// operation ended up. Folding can shorten the code, so callers must patch jumps through the
// returned index and not assume that a new instruction was appended.
int Compiler::emitAt(const SrcPos& at, Op op, int32_t a, int64_t b) {
    if (prog_.code.size() > 50'000'000)
        fail(at, "Program too large");
    // Peephole: an immediate operand joins the operation, a comparison joins the conditional jump
    // after it. Never across a jump target at this position.
    if (!prog_.code.empty() && lastLabel_ != here()) {
        // Tried first, because stores and indexed accesses can absorb up to two earlier
        // instructions.
        if (joinLoads(at, op, a, b))
            return here() - 1;
        Ins& prev = prog_.code.back();
        // The constant already sits in prev.b, so changing the opcode is enough: "x + 5" arrives
        // as PUSHI 5, ADDI and becomes ADDI_K with b = 5.
        if (prev.op == OP_PUSHI) {
            int fused = -1;
            switch (op) {
            case OP_ADDI:
                fused = OP_ADDI_K;
                break;
            case OP_SUBI:
                fused = OP_SUBI_K;
                break;
            case OP_MULI:
                fused = OP_MULI_K;
                break;
            case OP_EQI:
                fused = OP_EQI_K;
                break;
            case OP_NEI:
                fused = OP_NEI_K;
                break;
            case OP_LTI:
                fused = OP_LTI_K;
                break;
            case OP_LEI:
                fused = OP_LEI_K;
                break;
            case OP_GTI:
                fused = OP_GTI_K;
                break;
            case OP_GEI:
                fused = OP_GEI_K;
                break;
            default:
                break;
            }
            if (fused >= 0) {
                prev.op = uint16_t(fused);
                prog_.pos.back() = at;
                // "local + constant" becomes one step when nothing jumps between the two
                const size_t n = prog_.code.size();
                // Subtraction is stored as addition of the negated constant, so "x - 3" becomes a
                // load with b = -3. The strict bounds keep both k and -k within 32 bits, as
                // joinLoads later packs this value into the upper half of b; -INT32_MIN would not
                // fit.
                if ((fused == OP_ADDI_K || fused == OP_SUBI_K) && n >= 2 && lastLabel_ != int(n - 1) &&
                    (prog_.code[n - 2].op == OP_LOADL || prog_.code[n - 2].op == OP_LOADG) &&
                    prev.b > INT32_MIN && prev.b < INT32_MAX) {
                    Ins& ld = prog_.code[n - 2];
                    ld.op = ld.op == OP_LOADL ? OP_LOADL_ADDK : OP_LOADG_ADDK;
                    ld.b = fused == OP_ADDI_K ? prev.b : -prev.b;
                    prog_.code.pop_back();
                    prog_.pos.pop_back();
                }
                return here() - 1;
            }
        }
        if (op == OP_JZ && prev.op == OP_NOTB) {
            // "if not b": jump when b holds
            prev.op = OP_JNZ;
            prev.a = a;
            return here() - 1;
        }
        // The variable's slot stays in prev.a and the left operand stays on the stack. A jump
        // target on the load itself also blocks the join.
        if ((op == OP_ADDI || op == OP_SUBI) && (prev.op == OP_LOADL || prev.op == OP_LOADG) && prev.a >= 0 &&
            lastLabel_ != here() - 1) {
            // "... + variable" adds the variable to the top in one step
            prev.op = uint16_t(op == OP_ADDI ? (prev.op == OP_LOADL ? OP_ADDI_L : OP_ADDI_G)
                                             : (prev.op == OP_LOADL ? OP_SUBI_L : OP_SUBI_G));
            prog_.pos.back() = at;
            return here() - 1;
        }
        // A jump on a false comparison becomes a jump on its opposite: LTI followed by JZ jumps
        // when "less than" does not hold. The arithmetic needs the EQI..GEI opcodes and the block
        // starting at JNEQ to list the comparisons in the same order.
        if (op == OP_JZ && prev.op >= OP_EQI && prev.op <= OP_GEI) {
            prev.op = uint16_t(OP_JNEQ + (prev.op - OP_EQI));
            prev.a = a;
            return here() - 1;
        }
        if (op == OP_JZ && prev.op >= OP_EQI_K && prev.op <= OP_GEI_K) {
            const size_t n = prog_.code.size();
            // Three instructions become one here, so no jump may land on the comparison between
            // the load and the jump. If this does not apply, the two-instruction form below is
            // used.
            if (n >= 2 && lastLabel_ != int(n - 1) &&
                (prog_.code[n - 2].op == OP_LOADL || prog_.code[n - 2].op == OP_LOADG) &&
                prev.b >= INT32_MIN && prev.b <= INT32_MAX && prog_.code[n - 2].a >= 0) {
                // "if variable < constant" in one step
                Ins& ld = prog_.code[n - 2];
                const int64_t imm = prev.b;
                ld.op = uint16_t((ld.op == OP_LOADL ? OP_JNEQ_LK : OP_JNEQ_GK) + (prev.op - OP_EQI_K));
                // The slot moves to the upper half of b, which frees a for the jump distance that
                // patchTo writes. Slot 3 compared with 10 gives (3 << 32) | 10. The cast through
                // uint32_t stops a negative constant from spreading its sign bits over the slot.
                ld.b = (int64_t(ld.a) << 32) | int64_t(uint32_t(int32_t(imm)));
                ld.a = a;
                prog_.code.pop_back();
                prog_.pos.pop_back();
                return here() - 1;
            }
            prev.op = uint16_t(OP_JNEQ_K + (prev.op - OP_EQI_K));
            prev.a = a;
            return here() - 1;
        }
    }
    // code and pos run in parallel, one position per instruction; whatever shortens one must
    // shorten the other.
    prog_.code.push_back(Ins{uint16_t(op), 0, a, b});
    prog_.pos.push_back(at);
    return int(prog_.code.size() - 1);
}

// A variable load at `i`: its slot and whether it is global.
static bool plainLoad(const Ins& i, int* slot, bool* global) {
    // Negative slots are refused, because the joined forms pack slots into halves of b and treat
    // them as plain indexes.
    if ((i.op != OP_LOADL && i.op != OP_LOADG) || i.a < 0)
        return false;
    *slot = i.a;
    *global = i.op == OP_LOADG;
    return true;
}

// The loads of simple statements join their store: "v := w", "v := w + k", "v := w ± x", "v := x + y"
// for integer variables, "a[v] := k", and the read "a[v]", where all the variables are locals or all
// are globals. Never across a jump target.
bool Compiler::joinLoads(const SrcPos& at, Op op, int32_t a, int64_t b) {
    const size_t n = prog_.code.size();
    const Ins& prev = prog_.code.back();
    // Taking in two instructions is allowed only when no jump lands on the second, since that jump
    // would lose its target.
    const bool twoBack = n >= 2 && lastLabel_ != int(n - 1);
    int s1 = 0, s2 = 0;
    bool g1 = false, g2 = false;
    // the joined instruction takes the place of the first one joined; op + 1 is its global form
    auto replace = [&](size_t first, int nop, bool global, int32_t na, int64_t nb, int64_t nc) {
        Ins& i = prog_.code[first];
        i.op = uint16_t(nop + (global ? 1 : 0));
        i.c = int16_t(nc);
        i.a = na;
        i.b = nb;
        prog_.code.resize(first + 1);
        prog_.pos.resize(first + 1);
        prog_.pos.back() = at;
        return true;
    };
    if (op == OP_STORELI || op == OP_STOREGI) {
        const bool g = op == OP_STOREGI;
        // The store's b moves into the 16-bit field c of the joined instruction, so a larger value
        // prevents the join.
        if (a < 0 || b < 0 || b > INT16_MAX)
            return false;
        if (plainLoad(prev, &s1, &g1) && g1 == g)
            return replace(n - 1, OP_MOVI_L, g, a, s1, b);
        // Source slot in the lower half of b, constant in the upper: "v := w - 3" with w in slot 2
        // packs 2 below and -3 above.
        if (prev.op == (g ? OP_LOADG_ADDK : OP_LOADL_ADDK) && prev.a >= 0)
            return replace(n - 1, OP_SETADDK_L, g, a, int64_t(uint32_t(prev.a)) | (prev.b << 32), b);
        // Both operands are already on the stack, so only the addition and the store are joined
        // and b is unused.
        if (prev.op == OP_ADDI)
            return replace(n - 1, OP_ADDSTI_L, g, a, 0, b);
        const bool add = prev.op == (g ? OP_ADDI_G : OP_ADDI_L);
        // By now the second variable is folded into ADDI_L or SUBI_L, so the first load is two
        // back. The left operand goes in the lower half of b and the right one in the upper;
        // swapping them would reverse a subtraction.
        if ((add || prev.op == (g ? OP_SUBI_G : OP_SUBI_L)) && prev.a >= 0 && twoBack &&
            plainLoad(prog_.code[n - 2], &s1, &g1) && g1 == g)
            return replace(n - 2, add ? OP_SETADDV_L : OP_SETSUBV_L, g, a,
                           int64_t(uint32_t(s1)) | (int64_t(prev.a) << 32), b);
        return false;
    }
    if (op == OP_STOREIDXL || op == OP_STOREIDXG) {
        // a: array slot | wrap code << 21; b: low bound << 32 | count
        const bool g = op == OP_STOREIDXG;
        const int64_t low = b >> 32;
        // Matches an index load, a constant and the store. The low bound moves to the 16-bit c,
        // hence its range check; the count from b is not carried over.
        if (prev.op != OP_PUSHI || !twoBack || !plainLoad(prog_.code[n - 2], &s2, &g2) || g2 != g ||
            low < INT16_MIN || low > INT16_MAX)
            return false;
        // The value is wrapped to the element type now, because the joined instruction has no room
        // for the wrap code. The result must also fit 32 bits, as it shares b with the index slot.
        const int64_t k = wrapInt(prev.b, a >> 21);
        if (k != int64_t(int32_t(k)))
            return false;
        // The mask keeps the lower 21 bits of a, the array slot, and drops the wrap code above
        // them.
        return replace(n - 2, OP_STOREIDX_VK_L, g, a & 0x1FFFFF, int64_t(uint32_t(s2)) | (k << 32), low);
    }
    // The read needs just the index load before it: the array slot stays in a, the index slot goes
    // to b and the low bound to c.
    if (op == OP_LOADIDXL || op == OP_LOADIDXG) {
        const bool g = op == OP_LOADIDXG;
        const int64_t low = b >> 32;
        if (a < 0 || !plainLoad(prev, &s2, &g2) || g2 != g || low < INT16_MIN || low > INT16_MAX)
            return false;
        return replace(n - 1, OP_LOADIDX_V_L, g, a, s2, low);
    }
    return false;
}

// Jump distances are relative to the jump itself: instruction 10 aimed at 14 stores 4, and 14
// aimed at 10 stores -4. When the target is the next free position, it is recorded in lastLabel_
// so that emitAt does not merge the next instruction into code before the label.
void Compiler::patchTo(int ins, int target) {
    prog_.code[size_t(ins)].a = target - ins;
    if (target == here())
        lastLabel_ = target;
}

void Compiler::emitJumpBack(Op op, int target) {
    // Patching uses the returned index, because a JZ may have been folded into the comparison
    // before it.
    const int i = emitOp(op);
    patchTo(i, target);
}

// Appends without looking for an equal value, so each call yields a new index.
int Compiler::constIndex(const Value& v) {
    prog_.consts.push_back(v);
    return int(prog_.consts.size() - 1);
}

// Cuts code, positions and constants back to the mark together. Indexes handed out since the mark
// are invalid afterwards.
void Compiler::dropCode(const CodeMark& m) {
    prog_.code.resize(size_t(m.code));
    prog_.pos.resize(size_t(m.code));
    prog_.consts.resize(m.consts);
}

// Reserves a slot and returns its index; declared variables get theirs here too. In the main block
// it is a global slot, in a routine a slot of that routine. Recording the type lets parseProgram
// build the matching default value for each global.
int Compiler::allocTemp(Type* t) {
    if (inMain()) {
        globalTypes_.push_back(t);
        return int(globalTypes_.size() - 1);
    }
    rc_->slotTypes.push_back(t);
    return int(rc_->slotTypes.size() - 1);
}

// ------------------------------------------------------------------------------------------------
// program and declarations

bool Compiler::compile(const std::string& mainFile, const std::string& source) {
    prog_.files.clear();
    prog_.files.push_back(mainFile);
    // From here on lex_ is set, which also makes declare() reject duplicates in the script's
    // scopes.
    lex_ = std::make_unique<Lexer>(prog_.files, needFile);
    lex_->start(0, source);
    ahead_.clear();
    scopes_.emplace_back(); // globals
    rc_ = &mainCtx_;
    try {
        // Loads the first token; the parse methods expect tok_ to hold the token they are about to
        // examine.
        next();
        parseProgram();
    } catch (const CompileError& e) {
        messages.push_back(CMessage{0, e.pos, e.text});
        return false;
    }
    return true;
}

void Compiler::parseProgram() {
    if (accept(Tok::KProgram)) {
        expectIdent();
        if (accept(Tok::LParen)) { // program X(input, output);
            do
                expectIdent();
            while (accept(Tok::Comma));
            expect(Tok::RParen);
        }
        expect(Tok::Semi);
    }
    // Unit names are read for their syntax and then dropped; nothing is looked up or loaded for
    // them.
    if (accept(Tok::KUses)) {
        do
            expectIdent();
        while (accept(Tok::Comma));
        expect(Tok::Semi);
    }
    parseDeclarations(true);
    // Checked after all the declarations, because a forward routine may be defined anywhere among
    // them.
    for (auto& r : prog_.routines)
        if (r.forward && !r.defined)
            fail(tok_.pos, "Unsatisfied forward or external declaration: '" + r.name + "'");
    if (!is(Tok::KBegin))
        failExpected("'BEGIN'");
    // Routine bodies are emitted during the declarations, so the main block starts behind them and
    // not at position 0.
    prog_.routines[0].entry = here();
    next();
    parseStatementList(Tok::KEnd);
    expect(Tok::KEnd);
    if (!is(Tok::Dot))
        failExpected("'.'");
    // Exit in the main block lands on the HALT emitted next.
    for (int e : mainCtx_.exits)
        patchHere(e);
    emitOp(OP_HALT);
    prog_.routines[0].endPc = here();
    // Done after the statements are parsed, because they may still allocate temporaries. The order
    // of globalTypes_ gives each value the index of its slot.
    for (Type* t : globalTypes_)
        prog_.globalInit.push_back(defaultValue(t));
    // Overwrites defaults with declared initial values, so it must follow the loop that creates
    // the entries.
    for (auto& [slot, ci] : initGlobals_)
        prog_.globalInit[size_t(slot)] = prog_.consts[size_t(ci)];
    checkUnusedHints();
    // Map every instruction to its routine, for run-time error reports.
    prog_.routineOfPc.assign(prog_.code.size(), 0);
    // Instructions outside every routine keep 0, the main block. A routine with a negative entry
    // has no code and is skipped.
    for (size_t r = 1; r < prog_.routines.size(); ++r) {
        const Routine& rt = prog_.routines[r];
        for (int pc = rt.entry; pc >= 0 && pc < rt.endPc && pc < int(prog_.code.size()); ++pc)
            prog_.routineOfPc[size_t(pc)] = int(r);
    }
}

// Reports each collected variable that was not used, then empties the list so that a later call
// does not repeat the hints. Kind 2 is a hint, as kind 0 is an error.
void Compiler::checkUnusedHints() {
    for (Sym* s : hintVars_)
        if (!s->used)
            messages.push_back(CMessage{2, s->pos, "Variable '" + s->name + "' never used"});
    hintVars_.clear();
}

// Accepts sections in any order and any number of times, and returns at the first token that
// starts none of them. With global false, a routine declaration is refused.
void Compiler::parseDeclarations(bool global) {
    for (;;) {
        if (is(Tok::KConst))
            parseConstSection();
        else if (is(Tok::KType))
            parseTypeSection();
        else if (is(Tok::KVar))
            parseVarSection(global);
        else if (is(Tok::KProcedure) || is(Tok::KFunction)) {
            if (!global)
                fail(tok_.pos, "Nested routines are not supported");
            const bool f = is(Tok::KFunction);
            next();
            parseRoutine(f);
        } else if (is(Tok::KLabel))
            fail(tok_.pos, "Labels are not supported");
        else
            break;
    }
}

Compiler::Operand Compiler::constExpr() {
    const SrcPos at = tok_.pos;
    // Parsing an expression may emit code even when its value is known. The mark lets that code be
    // removed again, leaving just the value in the operand.
    const CodeMark m = markCode();
    Operand o = parseExpr();
    if (!o.isConst)
        fail(at, "Constant expression expected");
    dropCode(m);
    return o;
}

void Compiler::parseConstSection() {
    next();
    while (is(Tok::Ident)) {
        const SrcPos at = tok_.pos;
        const std::string name = expectIdent();
        Type* declared = nullptr;
        if (accept(Tok::Colon))
            declared = parseType();
        expect(Tok::Eq);
        if (declared) {
            // a typed constant is an initialised variable
            Value init = parseConstValue(declared);
            // Declared after its value is parsed, so the initialiser cannot refer to the new name.
            Sym* s = declare(name, Sym::Var, at);
            s->type = declared;
            s->global = inMain();
            s->slot = allocTemp(declared);
            s->used = true;
            if (inMain())
                initGlobals_.push_back({s->slot, constIndex(init)});
            else
                initLocals_.push_back({s->slot, constIndex(init)});
            expect(Tok::Semi);
            continue;
        }
        Operand v = constExpr();
        if (declared)
            convert(v, declared, at);
        // An untyped constant takes no slot: its type and value live in the symbol.
        Sym* s = declare(name, Sym::Const, at);
        s->type = v.type;
        s->cval = v.cval;
        expect(Tok::Semi);
    }
}

// Reads an initialiser by following the type: arrays and records recurse, anything else is a
// constant expression. For an array of two records with X and Y, "((X: 1; Y: 2), (X: 3))" fills
// both, and the second Y keeps its default.
Value Compiler::parseConstValue(Type* t) {
    DepthGuard g(*this);
    const SrcPos at = tok_.pos;
    if (t->kind == TK::StaticArray) {
        expect(Tok::LParen);
        Value v = defaultValue(t);
        auto* a = static_cast<ArrObj*>(v.h);
        // Exactly count() values are required. Items are stored from 0 whatever the declared low
        // bound, so for array[5..6] the first value goes to items[0].
        for (int64_t i = 0; i < t->count(); ++i) {
            if (i)
                expect(Tok::Comma);
            a->items[size_t(i)] = parseConstValue(t->elem);
        }
        expect(Tok::RParen);
        return v;
    }
    if (t->kind == TK::Record) {
        expect(Tok::LParen);
        Value v = defaultValue(t);
        auto* a = static_cast<ArrObj*>(v.h);
        // Fields are matched by name without regard to case, in any order. Omitted fields keep
        // their defaults, a repeated field takes the later value, and a semicolon before the
        // closing parenthesis is allowed.
        while (!is(Tok::RParen)) {
            const SrcPos fp = tok_.pos;
            const std::string f = lower(expectIdent());
            expect(Tok::Colon);
            size_t fi = 0;
            while (fi < t->fields.size() && lower(t->fields[fi].name) != f)
                ++fi;
            if (fi == t->fields.size())
                fail(fp, "Unknown identifier '" + f + "'");
            a->items[fi] = parseConstValue(t->fields[fi].type);
            if (!accept(Tok::Semi))
                break;
        }
        expect(Tok::RParen);
        return v;
    }
    Operand o = constExpr();
    convert(o, t, at);
    // Checked again because the conversion to the target type may not leave a constant.
    if (!o.isConst)
        fail(at, "Constant expression expected");
    if (t->kind == TK::Integer)
        return Value::ofInt(wrapInt(o.cval.i, wrapCode(t)));
    return o.cval;
}

void Compiler::parseTypeSection() {
    next();
    while (is(Tok::Ident)) {
        const SrcPos at = tok_.pos;
        const std::string name = expectIdent();
        expect(Tok::Eq);
        // The optional keyword is skipped, so "T = type Integer" is read like "T = Integer".
        accept(Tok::KType);
        Type* t = parseType(name);
        Sym* s = declare(name, Sym::TypeS, at);
        s->type = t;
        expect(Tok::Semi);
    }
}

void Compiler::parseVarSection(bool global) {
    next();
    while (is(Tok::Ident)) {
        // The type follows the names, so names and positions are collected first. Each name then
        // gets its own symbol and slot.
        std::vector<std::pair<std::string, SrcPos>> names;
        do {
            const SrcPos p = tok_.pos;
            names.push_back({expectIdent(), p});
        } while (accept(Tok::Comma));
        expect(Tok::Colon);
        Type* t = parseType();
        if (accept(Tok::Eq)) {
            // initialised variable: only a constant, stored into the initial value
            Operand v = constExpr();
            convert(v, t, prev_.pos);
            for (auto& [n, p] : names) {
                Sym* s = declare(n, Sym::Var, p);
                s->type = t;
                s->global = global;
                s->slot = allocTemp(t);
                if (global) {
                    // remember the initial value
                    prog_.consts.push_back(v.cval);
                    // applied below after globalInit exists: record as pair via a tiny init routine
                    const int ci = int(prog_.consts.size() - 1);
                    // emitted into the main block's prologue would change code order; keep a list
                    initGlobals_.push_back({s->slot, ci});
                } else {
                    // Values for a routine's variables go to their own list, because the slot
                    // numbers here count within the routine.
                    initLocals_.push_back({s->slot, int(constIndex(v.cval))});
                }
                s->hintable = true;
                hintVars_.push_back(s);
            }
        } else {
            for (auto& [n, p] : names) {
                Sym* s = declare(n, Sym::Var, p);
                s->type = t;
                s->global = global;
                s->slot = allocTemp(t);
                s->hintable = true;
                // Listed for checkUnusedHints, which reports the variable if nothing has set its
                // used flag by then.
                hintVars_.push_back(s);
            }
        }
        expect(Tok::Semi);
    }
}

} // namespace ps
