#include "psCompiler.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>

namespace ps {

namespace {
std::string lower(std::string s) {
    for (char& c : s)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}
constexpr int kMaxDepth = 200;
constexpr size_t kMaxParams = 64;
constexpr int kMaxLiteral = 256; // elements of an open-array literal, all on the operand stack
// Records and static arrays are allocated whole when a variable comes to life; a declaration may
// not ask for more than this many values.
constexpr int64_t kMaxCells = int64_t(1) << 22;

int64_t cells(const Type* t) {
    if (t->kind == TK::StaticArray)
        return std::min<int64_t>(kMaxCells + 1, t->count() * cells(t->elem));
    if (t->kind == TK::Record) {
        int64_t n = 1;
        for (const Field& f : t->fields)
            n = std::min<int64_t>(kMaxCells + 1, n + cells(f.type));
        return n;
    }
    return 1;
}

int64_t wrapCode(const Type* t) {
    if (t->kind == TK::Integer && t->bits < 64)
        return t->bits | (t->isSigned ? 256 : 0);
    return 0;
}
bool valueSem(const Type* t) {
    return t->kind == TK::Record || t->kind == TK::StaticArray;
}
} // namespace

struct Compiler::Desig {
    enum K { Val, Local, Global, VarParam, Addr, StrChar, Prop, TypeR, IdxVar } k = Val;
    Type* type = nullptr;
    int slot = 0;
    Operand op;
    const PropInfo* prop = nullptr;
    bool writable = true;
    Sym* sym = nullptr;
    bool idxGlobal = false;
    SrcPos idxPos;       // where the index of an IdxVar or StrChar begins, for range errors
    int64_t idxInfo = 0; // low << 32 | count
    bool addressable() const {
        return k == Local || k == Global || k == VarParam || k == Addr || k == IdxVar;
    }
};

Compiler::DepthGuard::DepthGuard(Compiler& cc) : c(cc) {
    if (++c.depth_ > kMaxDepth)
        c.fail(c.tok_.pos, "Nesting too deep");
}

// ------------------------------------------------------------------------------------------------
Compiler::Compiler(Program& prog) : prog_(prog) {
    scopes_.emplace_back(); // standard units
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
    declType("ShortInt", intType("ShortInt", 8, true));
    declType("SmallInt", intType("SmallInt", 16, true));
    declType("LongWord", tCardinal);
    declType("UInt64", intType("UInt64", 64, false));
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
    static const char* intrinsics[] = {"Length",   "SetLength", "High",   "Low",  "Inc",  "Dec",
                                       "Ord",      "Chr",       "Succ",   "Pred", "Exit", "Break",
                                       "Continue", "Assigned",  "SizeOf", "Abs",  "Sqr",  "Odd",
                                       "Include",  "Exclude",   "Halt"};
    for (size_t i = 0; i < sizeof intrinsics / sizeof *intrinsics; ++i) {
        Sym* s = declare(intrinsics[i], Sym::Intrinsic, {});
        s->index = int(i);
    }
    tObject = nullptr;
    prog_.routines.emplace_back();
    prog_.routines[0].name = "main";
}

Compiler::~Compiler() = default;

void Compiler::beginHostScope() {
    scopes_.emplace_back();
    hostScopeIndex_ = scopes_.size() - 1;
}

Type* Compiler::newType(TK k, const std::string& name) {
    prog_.types.push_back(std::make_unique<Type>());
    Type* t = prog_.types.back().get();
    t->kind = k;
    t->name = name;
    return t;
}

Type* Compiler::intType(const std::string& name, int bits, bool sgn) {
    Type* t = newType(TK::Integer, name);
    t->bits = bits;
    t->isSigned = sgn;
    if (bits == 64) {
        t->low = INT64_MIN;
        t->high = INT64_MAX;
    } else if (sgn) {
        t->low = -(int64_t(1) << (bits - 1));
        t->high = (int64_t(1) << (bits - 1)) - 1;
    } else {
        t->low = 0;
        t->high = (int64_t(1) << bits) - 1;
    }
    Sym* s = declare(name, Sym::TypeS, {});
    s->type = t;
    return t;
}

Type* Compiler::findType(const std::string& name) {
    Sym* s = lookup(lower(name));
    return s && s->k == Sym::TypeS ? s->type : nullptr;
}

std::string Compiler::typeName(Type* t) const {
    if (!t->name.empty())
        return t->name;
    switch (t->kind) {
    case TK::DynArray:
        return "array of " + typeName(t->elem);
    case TK::StaticArray:
        return "array";
    case TK::Record:
        return "record";
    case TK::Set:
        return "set";
    default:
        return "type";
    }
}

// ------------------------------------------------------------------------------------------------
// tokens and messages

void Compiler::next() {
    prev_ = tok_;
    if (!ahead_.empty()) {
        tok_ = std::move(ahead_.front());
        ahead_.pop_front();
    } else {
        tok_ = lex_->next();
    }
}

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

void Compiler::fail(const SrcPos& at, const std::string& msg) {
    throw CompileError{at, msg};
}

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
    for (size_t i = scopes_.size(); i-- > 0;) {
        auto it = scopes_[i].find(l);
        if (it != scopes_[i].end())
            return it->second;
    }
    return nullptr;
}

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

int Compiler::emitAt(const SrcPos& at, Op op, int32_t a, int64_t b) {
    if (prog_.code.size() > 50'000'000)
        fail(at, "Program too large");
    // Peephole: an immediate operand joins the operation, a comparison joins the conditional jump
    // after it. Never across a jump target at this position.
    if (!prog_.code.empty() && lastLabel_ != here()) {
        Ins& prev = prog_.code.back();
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
                if ((fused == OP_ADDI_K || fused == OP_SUBI_K) && n >= 2 && lastLabel_ != int(n - 1) &&
                    prog_.code[n - 2].op == OP_LOADL && prev.b > INT32_MIN && prev.b < INT32_MAX) {
                    Ins& ld = prog_.code[n - 2];
                    ld.op = OP_LOADL_ADDK;
                    ld.b = fused == OP_ADDI_K ? prev.b : -prev.b;
                    prog_.code.pop_back();
                    prog_.pos.pop_back();
                }
                return here() - 1;
            }
        }
        if (op == OP_JZ && prev.op >= OP_EQI && prev.op <= OP_GEI) {
            prev.op = uint16_t(OP_JNEQ + (prev.op - OP_EQI));
            prev.a = a;
            return here() - 1;
        }
        if (op == OP_JZ && prev.op >= OP_EQI_K && prev.op <= OP_GEI_K) {
            const size_t n = prog_.code.size();
            if (n >= 2 && lastLabel_ != int(n - 1) && prog_.code[n - 2].op == OP_LOADL &&
                prev.b >= INT32_MIN && prev.b <= INT32_MAX && prog_.code[n - 2].a >= 0) {
                // "if local < constant" in one step
                Ins& ld = prog_.code[n - 2];
                const int64_t imm = prev.b;
                ld.op = uint16_t(OP_JNEQ_LK + (prev.op - OP_EQI_K));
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
    prog_.code.push_back(Ins{uint16_t(op), a, b});
    prog_.pos.push_back(at);
    return int(prog_.code.size() - 1);
}

void Compiler::patchTo(int ins, int target) {
    prog_.code[size_t(ins)].a = target - ins;
    if (target == here())
        lastLabel_ = target;
}

void Compiler::emitJumpBack(Op op, int target) {
    const int i = emitOp(op);
    patchTo(i, target);
}

int Compiler::constIndex(const Value& v) {
    prog_.consts.push_back(v);
    return int(prog_.consts.size() - 1);
}

int Compiler::allocTemp(Type* t) {
    if (inMain()) {
        globalTypes_.push_back(t);
        return int(globalTypes_.size() - 1);
    }
    rc_->slotTypes.push_back(t);
    return int(rc_->slotTypes.size() - 1);
}

// ------------------------------------------------------------------------------------------------
// registration from declaration texts

bool Compiler::addHost(const std::string& decl, std::function<void(CallContext&)> fn, bool ui) {
    std::vector<std::string> files{"declaration"};
    auto saveLex = std::move(lex_);
    lex_.reset(new Lexer(files, nullptr));
    lex_->start(0, decl);
    ahead_.clear();
    bool ok = true;
    try {
        next();
        bool isFunc;
        if (accept(Tok::KFunction))
            isFunc = true;
        else if (accept(Tok::KProcedure))
            isFunc = false;
        else
            failExpected("'PROCEDURE'");
        std::string name;
        Signature sig;
        SrcPos at;
        parseProcHeader(isFunc, name, sig, at);
        accept(Tok::Semi);
        if (!is(Tok::Eof))
            failExpected("end of declaration");
        auto h = std::make_shared<HostFunc>();
        h->name = name;
        h->sig = std::move(sig);
        h->fn = std::move(fn);
        h->uiThread = ui;
        prog_.hosts.push_back(h);
        // Inc and Dec stay the compiler's own (they work on every ordinal variable); a host
        // declaration of them adds nothing a script could miss.
        if (Sym* old = lookup(lower(name)); old && old->k == Sym::Intrinsic) {
            lex_ = std::move(saveLex);
            ahead_.clear();
            return true;
        }
        auto lexKeep = std::move(lex_);
        Sym* s = declare(name, Sym::Host, {});
        lex_ = std::move(lexKeep);
        s->index = int(prog_.hosts.size() - 1);
        s->type = h->sig.result;
    } catch (const CompileError& e) {
        messages.push_back(CMessage{0, SrcPos{}, "Invalid declaration '" + decl + "': " + e.text});
        ok = false;
    }
    lex_ = std::move(saveLex);
    ahead_.clear();
    return ok;
}

bool Compiler::addConst(const std::string& name, const std::string& typeName, const Value& v) {
    Type* t = findType(typeName);
    if (!t) {
        messages.push_back(CMessage{0, SrcPos{}, "Unknown type '" + typeName + "'"});
        return false;
    }
    auto keep = std::move(lex_);
    Sym* s = declare(name, Sym::Const, {});
    lex_ = std::move(keep);
    s->type = t;
    s->cval = v;
    if (t->kind == TK::Float && v.t == VT::Int)
        s->cval = Value::ofFloat(double(v.i));
    if (t->kind == TK::Integer)
        s->cval = Value::ofInt(wrapInt(v.i, wrapCode(t)));
    return true;
}

bool Compiler::addTypeDecl(const std::string& name, const std::string& decl) {
    std::vector<std::string> files{"declaration"};
    auto saveLex = std::move(lex_);
    lex_.reset(new Lexer(files, nullptr));
    lex_->start(0, decl);
    ahead_.clear();
    bool ok = true;
    try {
        next();
        Type* t = parseType(name);
        accept(Tok::Semi);
        auto keep = std::move(lex_);
        Sym* s = declare(name, Sym::TypeS, {});
        lex_ = std::move(keep);
        s->type = t;
    } catch (const CompileError& e) {
        messages.push_back(CMessage{0, SrcPos{}, "Invalid type '" + name + "': " + e.text});
        ok = false;
    }
    lex_ = std::move(saveLex);
    ahead_.clear();
    return ok;
}

ClassInfo* Compiler::addClass(const std::string& name, ClassInfo* parent,
                              std::function<NativeObject*()> make) {
    auto c = std::make_shared<ClassInfo>();
    c->name = name;
    c->parent = parent;
    c->make = std::move(make);
    Type* t = newType(TK::Class, name);
    t->cls = c.get();
    c->type = t;
    prog_.classes.push_back(c);
    auto keep = std::move(lex_);
    Sym* s = declare(name, Sym::TypeS, {});
    lex_ = std::move(keep);
    s->type = t;
    if (!tObject)
        tObject = t;
    return c.get();
}

bool Compiler::addMethod(ClassInfo* c, const std::string& decl, std::function<void(CallContext&)> fn) {
    // A method is a host function whose first parameter is the object.
    const size_t before = prog_.hosts.size();
    // Parse through addHost into a throw-away scope, so the name does not become global.
    scopes_.emplace_back();
    const bool ok = addHost(decl, std::move(fn));
    scopes_.pop_back();
    if (!ok || prog_.hosts.size() == before)
        return false;
    HostFunc& h = *prog_.hosts.back();
    Param self;
    self.name = "Self";
    self.type = c->type;
    h.sig.params.insert(h.sig.params.begin(), self);
    c->methods[lower(h.name)].push_back(int(prog_.hosts.size() - 1));
    return true;
}

bool Compiler::addConstructor(ClassInfo* c, const std::string& decl, std::function<void(CallContext&)> fn) {
    std::string d = decl;
    if (lower(d.substr(0, 11)) == "constructor")
        d = "function" + d.substr(11);
    // give it the class as result type
    size_t close = d.rfind(')');
    const size_t semi = d.find(';', close == std::string::npos ? 0 : close);
    std::string head = semi == std::string::npos ? d : d.substr(0, semi);
    head += ": " + c->name + ";";
    scopes_.emplace_back();
    const bool ok = addHost(head, std::move(fn));
    scopes_.pop_back();
    if (!ok)
        return false;
    c->ctors.push_back(int(prog_.hosts.size() - 1));
    return true;
}

bool Compiler::addProperty(ClassInfo* c, const std::string& decl, std::function<void(CallContext&)> get,
                           std::function<void(CallContext&)> set) {
    // "property Strings[Index: Integer]: String" -> getter function, setter procedure
    std::string d = decl;
    if (lower(d.substr(0, 8)) == "property")
        d = d.substr(8);
    const size_t colon = d.rfind(':');
    std::string namePart = d.substr(0, colon);
    std::string typePart = d.substr(colon + 1);
    while (!typePart.empty() && (typePart.back() == ';' || typePart.back() == ' '))
        typePart.pop_back();
    std::string idx;
    std::string name = namePart;
    const size_t br = namePart.find('[');
    if (br != std::string::npos) {
        name = namePart.substr(0, br);
        idx = namePart.substr(br + 1, namePart.rfind(']') - br - 1);
    }
    while (!name.empty() && name.front() == ' ')
        name.erase(0, 1);
    while (!name.empty() && name.back() == ' ')
        name.pop_back();
    PropInfo p;
    p.name = name;
    scopes_.emplace_back();
    bool ok = addHost("function Get" + name + "(" + idx + "):" + typePart, std::move(get));
    if (ok) {
        p.getter = int(prog_.hosts.size() - 1);
        HostFunc& g = *prog_.hosts.back();
        p.type = g.sig.result;
        for (auto& prm : g.sig.params)
            p.indexTypes.push_back(prm.type);
        Param self;
        self.name = "Self";
        self.type = c->type;
        g.sig.params.insert(g.sig.params.begin(), self);
        if (set) {
            ok = addHost("procedure Set" + name + "(" + idx + (idx.empty() ? "" : ";") +
                             "Value: " + typePart + ")",
                         std::move(set));
            if (ok) {
                p.setter = int(prog_.hosts.size() - 1);
                prog_.hosts.back()->sig.params.insert(prog_.hosts.back()->sig.params.begin(), self);
            }
        }
    }
    scopes_.pop_back();
    if (ok)
        c->props[lower(name)] = p;
    return ok;
}

// ------------------------------------------------------------------------------------------------
// types

bool Compiler::sameType(Type* a, Type* b) const {
    if (a == b)
        return true;
    if (a->kind != b->kind)
        return false;
    switch (a->kind) {
    case TK::Integer:
        return a->bits == b->bits && a->isSigned == b->isSigned;
    case TK::Float:
        return a->single == b->single;
    case TK::Boolean:
    case TK::Char:
    case TK::String:
    case TK::Variant:
        return true;
    case TK::DynArray:
    case TK::OpenArray:
        return sameType(a->elem, b->elem);
    case TK::Set:
        return !a->elem || !b->elem || sameType(a->elem, b->elem) ||
               (a->elem->isOrdinal() && b->elem->isOrdinal() && a->elem->kind == b->elem->kind &&
                a->elem->kind != TK::Enum);
    case TK::Class:
        return a->cls == b->cls;
    default:
        return false;
    }
}

Type* Compiler::parseTypeIdent() {
    if (accept(Tok::KString))
        return tStr;
    const SrcPos at = tok_.pos;
    const std::string name = expectIdent();
    Sym* s = lookup(lower(name));
    if (!s)
        fail(at, "Unknown identifier '" + name + "'");
    if (s->k != Sym::TypeS)
        fail(at, "Type expected");
    s->used = true;
    return s->type;
}

Type* Compiler::parseType(const std::string& forName) {
    DepthGuard g(*this);
    const SrcPos at = tok_.pos;
    accept(Tok::KPacked);
    if (accept(Tok::KArray)) {
        if (accept(Tok::KOf)) {
            if (accept(Tok::KConst))
                return tArrConst;
            Type* t = newType(TK::DynArray, forName);
            t->elem = parseType();
            return t;
        }
        expect(Tok::LBrack);
        std::vector<Type*> idx;
        do {
            Type* it = nullptr;
            if (is(Tok::Ident) && (peek().kind == Tok::RBrack || peek().kind == Tok::Comma)) {
                it = parseTypeIdent();
                if (!it->isOrdinal() || it->kind == TK::Integer)
                    fail(at, "Ordinal type expected");
            } else {
                Operand lo = constExpr();
                expect(Tok::DotDot);
                Operand hi = constExpr();
                if (!lo.type->isOrdinal() || !hi.type->isOrdinal())
                    fail(at, "Ordinal type expected");
                it = newType(lo.type->kind == TK::Integer ? TK::Integer : lo.type->kind);
                if (lo.type->kind == TK::Enum)
                    it->enumNames = lo.type->enumNames;
                it->low = lo.cval.i;
                it->high = hi.cval.i;
                if (it->high < it->low)
                    fail(at, "Invalid array bounds");
            }
            if (it->count() > kMaxCells)
                fail(at, "Array too large");
            idx.push_back(it);
        } while (accept(Tok::Comma));
        expect(Tok::RBrack);
        expect(Tok::KOf);
        Type* elem = parseType();
        for (size_t i = idx.size(); i-- > 0;) {
            if (cells(elem) * idx[i]->count() > kMaxCells)
                fail(at, "Array too large");
            Type* t = newType(TK::StaticArray, i == 0 ? forName : std::string());
            t->index = idx[i];
            t->low = idx[i]->low;
            t->high = idx[i]->high;
            t->elem = elem;
            elem = t;
        }
        return elem;
    }
    if (accept(Tok::KRecord)) {
        Type* t = newType(TK::Record, forName);
        while (!is(Tok::KEnd)) {
            std::vector<std::pair<std::string, SrcPos>> names;
            do {
                const SrcPos p = tok_.pos;
                names.push_back({expectIdent(), p});
            } while (accept(Tok::Comma));
            expect(Tok::Colon);
            Type* ft = parseType();
            for (auto& [n, p] : names) {
                for (auto& f : t->fields)
                    if (lower(f.name) == lower(n))
                        fail(p, "Duplicate identifier '" + n + "'");
                t->fields.push_back(Field{n, ft});
            }
            if (!accept(Tok::Semi))
                break;
        }
        expect(Tok::KEnd);
        if (cells(t) > kMaxCells)
            fail(at, "Record too large");
        return t;
    }
    if (accept(Tok::KSet)) {
        expect(Tok::KOf);
        Type* base;
        if (is(Tok::LParen) || !(is(Tok::Ident) || is(Tok::KString)) || peek().kind == Tok::DotDot)
            base = parseType();
        else
            base = parseTypeIdent();
        if (!base->isOrdinal() || base->low < 0 || base->high > 255)
            fail(at, "Set base type out of range");
        Type* t = newType(TK::Set, forName);
        t->elem = base;
        return t;
    }
    if (is(Tok::LParen)) {
        next();
        Type* t = newType(TK::Enum, forName);
        int64_t v = 0;
        do {
            const SrcPos p = tok_.pos;
            const std::string n = expectIdent();
            Sym* s = declare(n, Sym::Const, p);
            s->type = t;
            s->cval = Value::ofInt(v++);
            t->enumNames.push_back(n);
        } while (accept(Tok::Comma));
        expect(Tok::RParen);
        t->low = 0;
        t->high = v - 1;
        return t;
    }
    if (is(Tok::KProcedure) || is(Tok::KFunction)) {
        const bool isFunc = is(Tok::KFunction);
        next();
        Type* t = newType(TK::ProcType, forName);
        t->sig = std::make_shared<Signature>();
        if (is(Tok::LParen))
            t->sig->params = parseParams().params;
        if (isFunc) {
            expect(Tok::Colon);
            t->sig->result = parseTypeIdent();
        }
        return t;
    }
    if (accept(Tok::KString)) {
        if (accept(Tok::LBrack)) { // string[N]: a plain string here
            constExpr();
            expect(Tok::RBrack);
        }
        return tStr;
    }
    if (is(Tok::Ident) && peek().kind != Tok::DotDot) {
        Type* t = parseTypeIdent();
        return t;
    }
    // subrange
    Operand lo = constExpr();
    expect(Tok::DotDot);
    Operand hi = constExpr();
    if (!lo.type->isOrdinal() || lo.type->kind != hi.type->kind)
        fail(at, "Type mismatch");
    Type* t = newType(lo.type->kind, forName);
    if (lo.type->kind == TK::Integer) {
        t->bits = 64;
        t->isSigned = true;
        if (lo.cval.i >= -128 && hi.cval.i <= 127)
            t->bits = 8;
        else if (lo.cval.i >= 0 && hi.cval.i <= 255) {
            t->bits = 8;
            t->isSigned = false;
        } else if (lo.cval.i >= -32768 && hi.cval.i <= 32767)
            t->bits = 16;
        else if (lo.cval.i >= 0 && hi.cval.i <= 65535) {
            t->bits = 16;
            t->isSigned = false;
        } else if (lo.cval.i >= INT32_MIN && hi.cval.i <= INT32_MAX)
            t->bits = 32;
    }
    t->enumNames = lo.type->enumNames;
    t->low = lo.cval.i;
    t->high = hi.cval.i;
    if (t->high < t->low)
        fail(at, "Invalid subrange");
    return t;
}

Signature Compiler::parseParams() {
    Signature sig;
    expect(Tok::LParen);
    if (accept(Tok::RParen))
        return sig;
    do {
        Param::Mode mode = Param::ByValue;
        if (accept(Tok::KVar))
            mode = Param::Var;
        else if (accept(Tok::KConst))
            mode = Param::Const;
        else if (is(Tok::Ident) && tok_.lower == "out" && peek().kind == Tok::Ident) {
            next();
            mode = Param::Out;
        }
        std::vector<std::string> names;
        do
            names.push_back(expectIdent());
        while (accept(Tok::Comma));
        expect(Tok::Colon);
        Type* t;
        if (accept(Tok::KArray)) {
            expect(Tok::KOf);
            if (accept(Tok::KConst))
                t = tArrConst;
            else {
                t = newType(TK::OpenArray);
                t->elem = parseTypeIdent();
            }
        } else {
            t = parseTypeIdent();
        }
        Value def;
        bool hasDef = false;
        if (accept(Tok::Eq)) {
            Operand d = constExpr();
            convert(d, t, prev_.pos);
            def = d.cval;
            hasDef = true;
        }
        for (auto& n : names) {
            if (sig.params.size() >= kMaxParams)
                fail(tok_.pos, "Too many parameters");
            Param p;
            p.name = n;
            p.type = t;
            p.mode = mode;
            p.hasDefault = hasDef;
            p.def = def;
            sig.params.push_back(p);
        }
    } while (accept(Tok::Semi));
    expect(Tok::RParen);
    return sig;
}

void Compiler::parseProcHeader(bool isFunction, std::string& name, Signature& sig, SrcPos& at) {
    at = tok_.pos;
    name = expectIdent();
    if (is(Tok::LParen))
        sig = parseParams();
    if (isFunction) {
        expect(Tok::Colon);
        sig.result = parseTypeIdent();
    } else if (is(Tok::Colon)) {
        failExpected("';'");
    }
}

// ------------------------------------------------------------------------------------------------
// program and declarations

bool Compiler::compile(const std::string& mainFile, const std::string& source) {
    prog_.files.clear();
    prog_.files.push_back(mainFile);
    lex_ = std::make_unique<Lexer>(prog_.files, needFile);
    lex_->start(0, source);
    ahead_.clear();
    scopes_.emplace_back(); // globals
    rc_ = &mainCtx_;
    try {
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
    if (accept(Tok::KUses)) {
        do
            expectIdent();
        while (accept(Tok::Comma));
        expect(Tok::Semi);
    }
    parseDeclarations(true);
    for (auto& r : prog_.routines)
        if (r.forward && !r.defined)
            fail(tok_.pos, "Unsatisfied forward or external declaration: '" + r.name + "'");
    if (!is(Tok::KBegin))
        failExpected("'BEGIN'");
    prog_.routines[0].entry = here();
    next();
    parseStatementList(Tok::KEnd);
    expect(Tok::KEnd);
    if (!is(Tok::Dot))
        failExpected("'.'");
    for (int e : mainCtx_.exits)
        patchHere(e);
    emitOp(OP_HALT);
    prog_.routines[0].endPc = here();
    for (Type* t : globalTypes_)
        prog_.globalInit.push_back(defaultValue(t));
    for (auto& [slot, ci] : initGlobals_)
        prog_.globalInit[size_t(slot)] = prog_.consts[size_t(ci)];
    checkUnusedHints();
    // Map every instruction to its routine, for run-time error reports.
    prog_.routineOfPc.assign(prog_.code.size(), 0);
    for (size_t r = 1; r < prog_.routines.size(); ++r) {
        const Routine& rt = prog_.routines[r];
        for (int pc = rt.entry; pc >= 0 && pc < rt.endPc && pc < int(prog_.code.size()); ++pc)
            prog_.routineOfPc[size_t(pc)] = int(r);
    }
}

void Compiler::checkUnusedHints() {
    for (Sym* s : hintVars_)
        if (!s->used)
            messages.push_back(CMessage{2, s->pos, "Variable '" + s->name + "' never used"});
    hintVars_.clear();
}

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
    const int mark = here();
    Operand o = parseExpr();
    if (!o.isConst)
        fail(at, "Constant expression expected");
    prog_.code.resize(size_t(mark));
    prog_.pos.resize(size_t(mark));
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
        Sym* s = declare(name, Sym::Const, at);
        s->type = v.type;
        s->cval = v.cval;
        expect(Tok::Semi);
    }
}

Value Compiler::parseConstValue(Type* t) {
    DepthGuard g(*this);
    const SrcPos at = tok_.pos;
    if (t->kind == TK::StaticArray) {
        expect(Tok::LParen);
        Value v = defaultValue(t);
        auto* a = static_cast<ArrObj*>(v.h);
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
                hintVars_.push_back(s);
            }
        }
        expect(Tok::Semi);
    }
}

void Compiler::parseRoutine(bool isFunction) {
    std::string name;
    Signature sig;
    SrcPos at;
    parseProcHeader(isFunction, name, sig, at);
    expect(Tok::Semi);
    bool fwd = false;
    while (is(Tok::Ident) && (tok_.lower == "forward" || tok_.lower == "overload" ||
                              tok_.lower == "stdcall" || tok_.lower == "register" || tok_.lower == "cdecl" ||
                              tok_.lower == "inline" || tok_.lower == "pascal")) {
        if (tok_.lower == "forward")
            fwd = true;
        next();
        expect(Tok::Semi);
    }
    int idx;
    auto& globals = scopes_.back();
    auto it = globals.find(lower(name));
    if (it != globals.end() && it->second->k == Sym::Routine &&
        prog_.routines[size_t(it->second->index)].forward &&
        !prog_.routines[size_t(it->second->index)].defined) {
        idx = it->second->index;
        Routine& r = prog_.routines[size_t(idx)];
        if (r.sig.params.size() != sig.params.size() || (r.sig.result == nullptr) != (sig.result == nullptr))
            fail(at, "Declaration of '" + name + "' differs from previous declaration");
        if (fwd)
            fail(at, "Duplicate identifier '" + name + "'");
    } else {
        Sym* s = declare(name, Sym::Routine, at);
        prog_.routines.emplace_back();
        idx = int(prog_.routines.size() - 1);
        s->index = idx;
        s->type = sig.result;
        Routine& r = prog_.routines.back();
        r.name = name;
        r.sig = sig;
        r.nParams = int(sig.params.size());
        r.isFunction = isFunction;
        r.forward = fwd;
    }
    if (fwd)
        return;
    Routine* r = &prog_.routines[size_t(idx)];
    r->sig = sig; // the parameter names of the body count
    r->defined = true;

    RoutineCtx ctx;
    ctx.routine = idx;
    RoutineCtx* saved = rc_;
    rc_ = &ctx;
    scopes_.emplace_back();
    for (size_t i = 0; i < sig.params.size(); ++i) {
        Sym* s = declare(sig.params[i].name, Sym::Var, at);
        s->type = sig.params[i].type;
        s->slot = int(i);
        s->mode = sig.params[i].mode;
        s->used = true;
        ctx.slotTypes.push_back(s->type);
    }
    if (isFunction) {
        Sym* s = declare("Result", Sym::Var, at);
        s->type = sig.result;
        s->slot = int(sig.params.size());
        s->used = true;
        ctx.resultSym = s;
        ctx.slotTypes.push_back(sig.result);
    }
    initLocals_.clear();
    parseDeclarations(false);
    r = &prog_.routines[size_t(idx)];
    r->entry = here();
    for (auto& [slot, ci] : initLocals_) {
        emitOp(OP_PUSHC, ci);
        emitOp(valueSem(ctx.slotTypes[size_t(slot)]) ? OP_STORELC : OP_STOREL, slot);
    }
    initLocals_.clear();
    if (!is(Tok::KBegin))
        failExpected("'BEGIN'");
    next();
    parseStatementList(Tok::KEnd);
    expect(Tok::KEnd);
    for (int e : ctx.exits)
        patchHere(e);
    emitOp(OP_RET);
    expect(Tok::Semi);
    r = &prog_.routines[size_t(idx)];
    r->endPc = here();
    finishRoutineSlots(ctx);
    scopes_.pop_back();
    rc_ = saved;
}

void Compiler::finishRoutineSlots(RoutineCtx& ctx) {
    Routine& r = prog_.routines[size_t(ctx.routine)];
    r.nSlots = int(ctx.slotTypes.size());
    r.localInit.clear();
    for (size_t i = size_t(r.nParams); i < ctx.slotTypes.size(); ++i)
        r.localInit.push_back(defaultValue(ctx.slotTypes[i]));
}

// ------------------------------------------------------------------------------------------------
// statements

void Compiler::parseStatementList(Tok end1, Tok end2) {
    for (;;) {
        parseStatement();
        if (accept(Tok::Semi))
            continue;
        if (is(end1) || is(end2))
            return;
        failExpected("';'");
    }
}

void Compiler::parseStatement() {
    DepthGuard g(*this);
    switch (tok_.kind) {
    case Tok::Semi:
    case Tok::KEnd:
    case Tok::KElse:
    case Tok::KUntil:
    case Tok::KExcept:
    case Tok::KFinally:
        return;
    case Tok::KBegin:
        next();
        parseStatementList(Tok::KEnd);
        expect(Tok::KEnd);
        return;
    default:
        break;
    }
    prog_.stmts.push_back(tok_.pos);
    emitOp(OP_STMT, int(prog_.stmts.size() - 1));
    switch (tok_.kind) {
    case Tok::KIf:
        parseIf();
        return;
    case Tok::KWhile:
        parseWhile();
        return;
    case Tok::KRepeat:
        parseRepeat();
        return;
    case Tok::KFor:
        parseFor();
        return;
    case Tok::KCase:
        parseCase();
        return;
    case Tok::KTry:
        parseTry();
        return;
    case Tok::KRaise:
        parseRaise();
        return;
    case Tok::Ident:
    case Tok::KString:
        parseAssignOrCall();
        return;
    case Tok::KWith:
        fail(tok_.pos, "'WITH' is not supported");
    case Tok::KGoto:
        fail(tok_.pos, "'GOTO' is not supported");
    case Tok::Eof:
        fail(tok_.pos, "Unexpected end of file");
    default:
        failExpected("Identifier");
    }
}

void Compiler::parseIf() {
    next();
    const SrcPos at = tok_.pos;
    Operand c = parseExpr();
    convert(c, tBool, at);
    materialize(c);
    expect(Tok::KThen);
    const int jf = emitOp(OP_JZ);
    parseStatement();
    if (accept(Tok::KElse)) {
        const int je = emitOp(OP_JMP);
        patchHere(jf);
        parseStatement();
        patchHere(je);
    } else {
        patchHere(jf);
    }
}

void Compiler::parseWhile() {
    next();
    const int top = here();
    const SrcPos at = tok_.pos;
    Operand c = parseExpr();
    convert(c, tBool, at);
    materialize(c);
    expect(Tok::KDo);
    const int jf = emitOp(OP_JZ);
    loops_.push_back(LoopCtx{{}, {}, tries_.size()});
    parseStatement();
    LoopCtx lc = std::move(loops_.back());
    loops_.pop_back();
    for (int c2 : lc.continues)
        patchTo(c2, top);
    emitJumpBack(OP_LOOP, top);
    patchHere(jf);
    for (int b : lc.breaks)
        patchHere(b);
}

void Compiler::parseRepeat() {
    next();
    const int top = here();
    loops_.push_back(LoopCtx{{}, {}, tries_.size()});
    parseStatementList(Tok::KUntil);
    expect(Tok::KUntil);
    LoopCtx lc = std::move(loops_.back());
    loops_.pop_back();
    for (int c2 : lc.continues)
        patchHere(c2);
    const SrcPos at = tok_.pos;
    Operand c = parseExpr();
    convert(c, tBool, at);
    materialize(c);
    const int jt = emitOp(OP_JNZ);
    emitJumpBack(OP_LOOP, top);
    patchHere(jt);
    for (int b : lc.breaks)
        patchHere(b);
}

void Compiler::parseFor() {
    next();
    const SrcPos at = tok_.pos;
    const std::string name = expectIdent();
    Sym* s = lookup(lower(name));
    if (!s)
        fail(at, "Unknown identifier '" + name + "'");
    if (s->k != Sym::Var || s->mode == Param::Var || s->mode == Param::Out || s->mode == Param::Const)
        fail(at, "Variable expected");
    if (!s->type->isOrdinal())
        fail(at, "Ordinal type expected");
    s->used = true;
    const bool g = s->global;
    expect(Tok::Assign);
    Operand a = parseExpr();
    convert(a, s->type, at);
    materialize(a);
    const int64_t wc = wrapCode(s->type);
    emitOp(g ? OP_STOREGI : OP_STORELI, s->slot, wc);
    bool down = false;
    if (accept(Tok::KDownto))
        down = true;
    else
        expect(Tok::KTo);
    Operand b = parseExpr();
    convert(b, s->type, at);
    materialize(b);
    const int tmp = allocTemp(tInt64);
    emitOp(inMain() ? OP_STOREG : OP_STOREL, tmp);
    expect(Tok::KDo);
    // skip the loop when the range is empty
    emitOp(g ? OP_LOADG : OP_LOADL, s->slot);
    emitOp(inMain() ? OP_LOADG : OP_LOADL, tmp);
    emitOp(down ? OP_LTI : OP_GTI);
    const int jskip = emitOp(OP_JNZ);
    const int top = here();
    loops_.push_back(LoopCtx{{}, {}, tries_.size()});
    parseStatement();
    LoopCtx lc = std::move(loops_.back());
    loops_.pop_back();
    for (int c2 : lc.continues)
        patchHere(c2);
    // OP_FORI: a = loop variable slot, b = temp slot | down << 32 | global var << 33 | global temp << 34
    emitOp(OP_FORI, s->slot,
           int64_t(uint32_t(tmp)) | (int64_t(down) << 32) | (int64_t(g) << 33) | (int64_t(inMain()) << 34));
    emitJumpBack(OP_LOOP, top);
    patchHere(jskip);
    for (int b2 : lc.breaks)
        patchHere(b2);
}

void Compiler::parseCase() {
    next();
    const SrcPos at = tok_.pos;
    Operand sel = parseExpr();
    materialize(sel);
    Type* st = sel.type;
    const bool isStr = st->kind == TK::String;
    if (!isStr && !st->isOrdinal())
        fail(at, "Ordinal type expected");
    const int tmp = allocTemp(isStr ? tStr : tInt64);
    const bool gm = inMain();
    emitOp(gm ? OP_STOREG : OP_STOREL, tmp);
    expect(Tok::KOf);
    std::vector<int> ends;
    while (!is(Tok::KElse) && !is(Tok::KEnd)) {
        std::vector<int> toBody;
        do {
            const SrcPos lp = tok_.pos;
            Operand lo = constExpr();
            if (isStr) {
                convert(lo, tStr, lp);
                emitOp(gm ? OP_LOADG : OP_LOADL, tmp);
                materialize(lo);
                emitOp(OP_EQS);
                toBody.push_back(emitOp(OP_JNZ));
            } else {
                if (!lo.type->isOrdinal())
                    fail(lp, "Type mismatch");
                if (accept(Tok::DotDot)) {
                    Operand hi = constExpr();
                    emitOp(gm ? OP_LOADG : OP_LOADL, tmp);
                    emitOp(OP_PUSHI, 0, lo.cval.i);
                    emitOp(OP_GEI);
                    const int jn = emitOp(OP_JZ);
                    emitOp(gm ? OP_LOADG : OP_LOADL, tmp);
                    emitOp(OP_PUSHI, 0, hi.cval.i);
                    emitOp(OP_LEI);
                    toBody.push_back(emitOp(OP_JNZ));
                    patchHere(jn);
                } else {
                    emitOp(gm ? OP_LOADG : OP_LOADL, tmp);
                    emitOp(OP_PUSHI, 0, lo.cval.i);
                    emitOp(OP_EQI);
                    toBody.push_back(emitOp(OP_JNZ));
                }
            }
        } while (accept(Tok::Comma));
        expect(Tok::Colon);
        const int jnext = emitOp(OP_JMP);
        for (int j : toBody)
            patchHere(j);
        parseStatement();
        ends.push_back(emitOp(OP_JMP));
        patchHere(jnext);
        if (!accept(Tok::Semi))
            break;
    }
    if (accept(Tok::KElse)) {
        parseStatementList(Tok::KEnd);
    }
    expect(Tok::KEnd);
    for (int e : ends)
        patchHere(e);
}

void Compiler::emitLeave(size_t toDepth) {
    for (size_t i = tries_.size(); i-- > toDepth;) {
        TryLevel& L = tries_[i];
        if (L.kind == TryLevel::Handler) {
            emitOp(OP_ENDEXCEPT);
            continue;
        }
        emitOp(OP_POPTRY);
        const int s = emitOp(OP_SETPEND, L.pendSlot, (int64_t(2) << 1) | (L.pendGlobal ? 1 : 0));
        const int j = emitOp(OP_JMP);
        L.setPends.push_back(s);
        L.finallyJumps.push_back(j);
    }
}

void Compiler::parseTry() {
    next();
    TryLevel lvl;
    lvl.kind = TryLevel::Except; // decided at EXCEPT/FINALLY; exits go the finally way until then
    lvl.pendSlot = allocTemp(tInt64);
    lvl.pendGlobal = inMain();
    const int clr = emitOp(OP_CLEARPEND, lvl.pendSlot, lvl.pendGlobal ? 1 : 0);
    const int tr = emitOp(OP_TRY);
    tries_.push_back(lvl);
    parseStatementList(Tok::KExcept, Tok::KFinally);
    TryLevel L = std::move(tries_.back());
    tries_.pop_back();
    if (accept(Tok::KFinally)) {
        prog_.code[size_t(tr)].b = 1 | (L.pendGlobal ? 2 : 0) | (int64_t(L.pendSlot) << 2);
        emitOp(OP_POPTRY);
        patchHere(tr);
        for (int j : L.finallyJumps)
            patchHere(j);
        parseStatementList(Tok::KEnd);
        expect(Tok::KEnd);
        emitOp(OP_ENDFINALLY, L.pendSlot, L.pendGlobal ? 1 : 0);
        return;
    }
    if (!accept(Tok::KExcept))
        failExpected("'EXCEPT'");
    prog_.code[size_t(clr)].op = OP_NOP;
    for (int s : L.setPends)
        prog_.code[size_t(s)].op = OP_NOP;
    for (int j : L.finallyJumps)
        prog_.code[size_t(j)].op = OP_NOP;
    prog_.code[size_t(tr)].b = 0;
    emitOp(OP_POPTRY);
    std::vector<int> ends;
    ends.push_back(emitOp(OP_JMP));
    patchHere(tr);
    TryLevel h;
    h.kind = TryLevel::Handler;
    tries_.push_back(h);
    if (is(Tok::Ident) && tok_.lower == "on") {
        while (is(Tok::Ident) && tok_.lower == "on") {
            next();
            std::string var;
            SrcPos vp = tok_.pos;
            if (peek().kind == Tok::Colon) {
                var = expectIdent();
                expect(Tok::Colon);
            }
            const SrcPos tp = tok_.pos;
            Type* ct = parseTypeIdent();
            if (ct->kind != TK::Class)
                fail(tp, "Class type expected");
            emitOp(OP_EXCOBJ);
            emitOp(OP_ISCLASS, 0, int64_t(reinterpret_cast<intptr_t>(ct->cls)));
            const int jn = emitOp(OP_JZ);
            expect(Tok::KDo);
            scopes_.emplace_back();
            if (!var.empty()) {
                Sym* s = declare(var, Sym::Var, vp);
                s->type = ct;
                s->global = inMain();
                s->slot = allocTemp(ct);
                s->used = true;
                emitOp(OP_EXCOBJ);
                emitOp(s->global ? OP_STOREG : OP_STOREL, s->slot);
            }
            parseStatement();
            scopes_.pop_back();
            emitOp(OP_ENDEXCEPT);
            ends.push_back(emitOp(OP_JMP));
            patchHere(jn);
            if (!accept(Tok::Semi))
                break;
        }
        if (accept(Tok::KElse)) {
            parseStatementList(Tok::KEnd);
            emitOp(OP_ENDEXCEPT);
        } else {
            emitOp(OP_RERAISE);
        }
    } else {
        parseStatementList(Tok::KEnd);
        emitOp(OP_ENDEXCEPT);
    }
    tries_.pop_back();
    expect(Tok::KEnd);
    for (int e : ends)
        patchHere(e);
}

void Compiler::parseRaise() {
    const SrcPos at = tok_.pos;
    next();
    if (is(Tok::Semi) || is(Tok::KEnd) || is(Tok::KElse) || is(Tok::KUntil) || is(Tok::KExcept) ||
        is(Tok::KFinally)) {
        emitAt(at, OP_RERAISE);
        return;
    }
    Operand e = parseExpr();
    if (e.type->kind != TK::Class)
        fail(at, "Class type expected");
    materialize(e);
    emitAt(at, OP_RAISE);
}

void Compiler::emitExit() {
    emitLeave(0);
    rc_->exits.push_back(emitOp(OP_JMP));
}

void Compiler::parseAssignOrCall() {
    const SrcPos at = tok_.pos;
    Desig d = parseDesignator();
    if (is(Tok::Assign)) {
        if (d.k == Desig::Val || d.k == Desig::TypeR || !d.writable)
            fail(at, "Variable expected");
        next();
        const SrcPos ap = tok_.pos; // a type mismatch is reported where the value begins
        Operand v;
        if (d.type->kind == TK::ProcType && is(Tok::Ident)) {
            Sym* s = lookup(tok_.lower);
            if (s && s->k == Sym::Routine && peek().kind != Tok::LParen) {
                s->used = true;
                next();
                v.type = routineType(s->index);
                v.isConst = true;
                v.cval = Value::ofInt(s->index);
                storeDesig(d, v, ap);
                return;
            }
        }
        v = parseExpr();
        storeDesig(d, v, ap);
        return;
    }
    if (d.k == Desig::Val && !d.op.isConst) {
        if (d.op.type && d.op.type->kind != TK::Void)
            emitOp(OP_POP);
        return;
    }
    if (d.type && d.type->kind == TK::ProcType && d.k != Desig::TypeR && d.k != Desig::Val && d.type->sig &&
        d.type->sig->params.empty()) {
        // a procedure variable named alone is a call
        Operand pv = loadDesig(d);
        materialize(pv);
        emitAt(at, OP_CALLIND, 0);
        if (d.type->sig->result)
            emitOp(OP_POP);
        return;
    }
    failExpected("':='");
}

// ------------------------------------------------------------------------------------------------
// expressions

void Compiler::materialize(Operand& o) {
    if (!o.isConst)
        return;
    const Value& v = o.cval;
    switch (v.t) {
    case VT::Int:
        emitOp(OP_PUSHI, 0, v.i);
        break;
    case VT::Float: {
        int64_t bits;
        std::memcpy(&bits, &v.d, 8);
        emitOp(OP_PUSHF, 0, bits);
        break;
    }
    default:
        emitOp(OP_PUSHC, constIndex(v));
        break;
    }
    o.isConst = false;
}

bool Compiler::assignable(Type* from, Type* to) const {
    if (sameType(from, to))
        return true;
    switch (to->kind) {
    case TK::Integer:
        return from->kind == TK::Integer;
    case TK::Float:
        return from->kind == TK::Integer || from->kind == TK::Float;
    case TK::String:
        return from->kind == TK::Char || from->kind == TK::String;
    case TK::Variant:
        return from->kind != TK::Record && from->kind != TK::StaticArray && from->kind != TK::DynArray;
    case TK::Enum:
        return from->kind == TK::Enum && from->enumNames == to->enumNames;
    case TK::Char:
        return from->kind == TK::Char;
    case TK::Boolean:
        return from->kind == TK::Boolean;
    case TK::Class:
        return from->kind == TK::Nil || (from->kind == TK::Class && from->cls->inherits(to->cls));
    case TK::ProcType: {
        if (from->kind == TK::Nil)
            return true;
        if (from->kind != TK::ProcType || !from->sig || !to->sig)
            return false;
        // a routine fits a procedural type when its parameters and result match
        const Signature& a = *from->sig;
        const Signature& b = *to->sig;
        if (a.params.size() != b.params.size() || (a.result == nullptr) != (b.result == nullptr))
            return false;
        if (a.result && !sameType(a.result, b.result))
            return false;
        for (size_t i = 0; i < a.params.size(); ++i)
            if (a.params[i].mode != b.params[i].mode || !sameType(a.params[i].type, b.params[i].type))
                return false;
        return true;
    }
    case TK::DynArray:
        return from->kind == TK::Nil || (from->kind == TK::DynArray && sameType(from->elem, to->elem));
    case TK::OpenArray:
        return (from->kind == TK::DynArray || from->kind == TK::StaticArray) &&
               sameType(from->elem, to->elem);
    case TK::Set:
        return from->kind == TK::Set && (!from->elem || !to->elem || from->elem->kind == to->elem->kind);
    default:
        return false;
    }
}

void Compiler::convert(Operand& o, Type* to, const SrcPos& at, bool explicitCast) {
    Type* from = o.type;
    if (from == to)
        return;
    if (to->kind == TK::Variant && from->kind != TK::Variant) {
        if (!assignable(from, to))
            fail(at, "Type mismatch");
        int kind = 0;
        switch (from->kind) {
        case TK::Float:
            kind = 1;
            break;
        case TK::Boolean:
            kind = 2;
            break;
        case TK::String:
            kind = 3;
            break;
        case TK::Char:
            kind = 4;
            break;
        case TK::Nil:
            kind = 5;
            break;
        default:
            kind = 0;
        }
        materialize(o);
        emitOp(OP_TOVAR, kind);
        o.type = to;
        return;
    }
    if (from->kind == TK::Variant && to->kind != TK::Variant) {
        int kind;
        switch (to->kind) {
        case TK::Integer:
        case TK::Enum:
            kind = 0;
            break;
        case TK::Float:
            kind = 1;
            break;
        case TK::Boolean:
            kind = 2;
            break;
        case TK::String:
            kind = 3;
            break;
        case TK::Char:
            kind = 4;
            break;
        default:
            fail(at, "Type mismatch");
        }
        materialize(o);
        emitAt(at, OP_FROMVAR, kind);
        o.type = to;
        return;
    }
    if (explicitCast) {
        if (from->isOrdinal() && to->isOrdinal()) {
            int64_t wc = wrapCode(to);
            if (to->kind == TK::Char)
                wc = 8;
            if (to->kind == TK::Boolean)
                wc = 0;
            if (o.isConst)
                o.cval = Value::ofInt(wrapInt(o.cval.i, wc));
            else if (wc)
                emitOp(OP_WRAP, 0, wc);
            o.type = to;
            return;
        }
        if (from->kind == TK::Class && to->kind == TK::Class) {
            o.type = to;
            return;
        }
    }
    if (!assignable(from, to)) {
        if (to->kind == TK::Char && from->kind == TK::String && o.isConst && strOf(o.cval).size() == 1) {
            o.cval = Value::ofInt(static_cast<unsigned char>(strOf(o.cval)[0]));
            o.type = to;
            return;
        }
        fail(at, "Type mismatch");
    }
    if (to->kind == TK::Float && from->kind == TK::Integer) {
        if (o.isConst)
            o.cval = Value::ofFloat(double(o.cval.i));
        else
            emitOp(OP_I2F);
    } else if (to->kind == TK::String && from->kind == TK::Char) {
        if (o.isConst)
            o.cval = Value::ofStr(std::string(1, char(o.cval.i)));
        else
            emitOp(OP_C2S);
    } else if (from->kind == TK::Nil) {
        if (to->kind == TK::ProcType)
            o.cval = Value::ofInt(-1);
        else if (to->kind == TK::DynArray)
            o.cval = Value::ofHeap(nullptr, VT::Arr);
    } else if (to->kind == TK::Float && to->single && !o.isConst) {
        emitOp(OP_WRAP, 0, -1);
    }
    o.type = to;
}

Compiler::Operand Compiler::parseExpr() {
    DepthGuard g(*this);
    Operand l = parseSimple();
    for (;;) {
        const Tok op = tok_.kind;
        if (op != Tok::Eq && op != Tok::Ne && op != Tok::Lt && op != Tok::Le && op != Tok::Gt &&
            op != Tok::Ge && op != Tok::KIn && op != Tok::KIs)
            return l;
        const SrcPos at = tok_.pos;
        next();
        if (op == Tok::KIs) {
            materialize(l);
            Type* ct = parseTypeIdent();
            if (l.type->kind != TK::Class || ct->kind != TK::Class)
                fail(at, "Type mismatch");
            emitOp(OP_ISCLASS, 0, int64_t(reinterpret_cast<intptr_t>(ct->cls)));
            l = Operand{tBool, false, {}};
            continue;
        }
        const int mark = here();
        Operand lc = l;
        materialize(l);
        Operand r = parseSimple();
        if (lc.isConst && r.isConst) {
            prog_.code.resize(size_t(mark));
            prog_.pos.resize(size_t(mark));
            l = foldBinary(op, lc, r, at);
        } else {
            l = binary(op, l, r, at, mark);
        }
    }
}

Compiler::Operand Compiler::parseSimple() {
    Operand l;
    const SrcPos at0 = tok_.pos;
    if (is(Tok::Minus) || is(Tok::Plus)) {
        const bool neg = is(Tok::Minus);
        next();
        l = parseTerm();
        if (!isNum(l.type) && l.type->kind != TK::Variant)
            fail(at0, "Type mismatch");
        if (neg) {
            if (l.isConst) {
                if (l.cval.t == VT::Float)
                    l.cval.d = -l.cval.d;
                else
                    l.cval.i = int64_t(0 - uint64_t(l.cval.i));
            } else if (l.type->kind == TK::Variant) {
                emitOp(OP_PUSHI, 0, -1);
                emitOp(OP_TOVAR, 0);
                emitOp(OP_VARBIN, int(Tok::Star));
            } else {
                emitOp(isInt(l.type) ? OP_NEGI : OP_NEGF);
            }
        }
    } else {
        l = parseTerm();
    }
    for (;;) {
        const Tok op = tok_.kind;
        if (op != Tok::Plus && op != Tok::Minus && op != Tok::KOr && op != Tok::KXor)
            return l;
        const SrcPos at = tok_.pos;
        next();
        l = binaryStep(op, l, at, Tok::KOr, OP_JNZK, &Compiler::parseTerm);
    }
}

// The right operand of `op` and the result: two constants fold (dropping the code emitted for the
// left one), `shortOp` on a boolean left operand skips the right one with `shortJump` when the left
// decides, anything else goes to binary().
Compiler::Operand Compiler::binaryStep(Tok op, Operand l, const SrcPos& at, Tok shortOp, Op shortJump,
                                       Operand (Compiler::*parseRight)()) {
    const int mark = here();
    Operand lc = l;
    materialize(l);
    int jshort = -1;
    if (op == shortOp && l.type->kind == TK::Boolean)
        jshort = emitOp(shortJump);
    Operand r = (this->*parseRight)();
    if (lc.isConst && r.isConst) {
        prog_.code.resize(size_t(mark));
        prog_.pos.resize(size_t(mark));
        return foldBinary(op, lc, r, at);
    }
    if (jshort >= 0) {
        if (r.type->kind != TK::Boolean)
            fail(at, "Type mismatch");
        materialize(r);
        patchHere(jshort);
        return Operand{tBool, false, {}};
    }
    return binary(op, l, r, at, mark);
}

Compiler::Operand Compiler::parseTerm() {
    Operand l = parseFactor();
    for (;;) {
        const Tok op = tok_.kind;
        if (op != Tok::Star && op != Tok::Slash && op != Tok::KDiv && op != Tok::KMod && op != Tok::KAnd &&
            op != Tok::KShl && op != Tok::KShr && op != Tok::KAs)
            return l;
        const SrcPos at = tok_.pos;
        next();
        if (op == Tok::KAs) {
            materialize(l);
            Type* ct = parseTypeIdent();
            if (l.type->kind != TK::Class || ct->kind != TK::Class)
                fail(at, "Type mismatch");
            emitAt(at, OP_ASCLASS, 0, int64_t(reinterpret_cast<intptr_t>(ct->cls)));
            l.type = ct;
            continue;
        }
        l = binaryStep(op, l, at, Tok::KAnd, OP_JZK, &Compiler::parseFactor);
    }
}

Compiler::Operand Compiler::parseFactor() {
    DepthGuard g(*this);
    const SrcPos at = tok_.pos;
    Operand o;
    switch (tok_.kind) {
    case Tok::Int:
        o.type = (tok_.ival >= INT32_MIN && tok_.ival <= INT32_MAX) ? tInt : tInt64;
        o.isConst = true;
        o.cval = Value::ofInt(tok_.ival);
        next();
        return o;
    case Tok::Float:
        o.type = tExt;
        o.isConst = true;
        o.cval = Value::ofFloat(tok_.fval);
        next();
        return o;
    case Tok::Str:
        o.isConst = true;
        if (tok_.sval.size() == 1) {
            o.type = tChar;
            o.cval = Value::ofInt(static_cast<unsigned char>(tok_.sval[0]));
        } else {
            o.type = tStr;
            o.cval = Value::ofStr(tok_.sval);
        }
        next();
        return o;
    case Tok::LParen: {
        next();
        o = parseExpr();
        expect(Tok::RParen);
        return o;
    }
    case Tok::LBrack:
        return parseSetLiteral();
    case Tok::Minus:
    case Tok::Plus: {
        // a sign after an operator: "a div -b"
        const bool neg = is(Tok::Minus);
        next();
        o = parseFactor();
        if (!isNum(o.type))
            fail(at, "Type mismatch");
        if (neg) {
            if (o.isConst) {
                if (o.cval.t == VT::Float)
                    o.cval.d = -o.cval.d;
                else
                    o.cval.i = int64_t(0 - uint64_t(o.cval.i));
            } else {
                emitOp(isInt(o.type) ? OP_NEGI : OP_NEGF);
            }
        }
        return o;
    }
    case Tok::KNil:
        next();
        o.type = tNil;
        o.isConst = true;
        o.cval = Value::ofHeap(nullptr, VT::Obj);
        return o;
    case Tok::KNot: {
        next();
        o = parseFactor();
        if (o.isConst) {
            if (o.type->kind == TK::Boolean)
                o.cval.i = !o.cval.i;
            else if (isInt(o.type))
                o.cval.i = ~o.cval.i;
            else
                fail(at, "Type mismatch");
            return o;
        }
        if (o.type->kind == TK::Boolean)
            emitOp(OP_NOTB);
        else if (isInt(o.type))
            emitOp(OP_NOTI);
        else if (o.type->kind == TK::Variant) {
            emitOp(OP_FROMVAR, 2);
            emitOp(OP_NOTB);
            o.type = tBool;
        } else
            fail(at, "Type mismatch");
        return o;
    }
    case Tok::At: {
        next();
        const std::string n = expectIdent();
        Sym* s = lookup(lower(n));
        if (!s || s->k != Sym::Routine)
            fail(at, "Unknown identifier '" + n + "'");
        s->used = true;
        o.type = routineType(s->index);
        o.isConst = true;
        o.cval = Value::ofInt(s->index);
        return o;
    }
    case Tok::Ident:
    case Tok::KString: {
        Desig d = parseDesignator();
        if (d.k == Desig::TypeR)
            fail(at, "Variable expected");
        o = loadDesig(d);
        if (o.type->kind == TK::Void)
            fail(at, "Type mismatch");
        return o;
    }
    case Tok::Eof:
        fail(tok_.pos, "Unexpected end of file");
    default:
        failExpected("Expression");
    }
}

Type* Compiler::routineType(int routine) {
    Type* t = newType(TK::ProcType);
    t->sig = std::make_shared<Signature>(prog_.routines[size_t(routine)].sig);
    return t;
}

Compiler::Operand Compiler::parseSetLiteral() {
    const SrcPos at = tok_.pos;
    next();
    Operand o;
    Type* st = newType(TK::Set);
    // constant sets fold; others are built at run time
    std::vector<std::pair<Operand, Operand>> items;
    bool allConst = true;
    const int mark = here();
    emitOp(OP_EMPTYSET);
    if (!is(Tok::RBrack)) {
        do {
            Operand a = parseExpr();
            if (!a.type->isOrdinal())
                fail(at, "Ordinal type expected");
            if (!st->elem)
                st->elem = a.type;
            else if (st->elem->kind != a.type->kind)
                fail(at, "Type mismatch");
            Operand lo = a;
            materialize(a);
            if (accept(Tok::DotDot)) {
                Operand b = parseExpr();
                Operand hi = b;
                materialize(b);
                emitOp(OP_SETINCL, 1);
                if (!lo.isConst || !hi.isConst)
                    allConst = false;
                items.push_back({lo, hi});
            } else {
                emitOp(OP_SETINCL, 0);
                if (!lo.isConst)
                    allConst = false;
                items.push_back({lo, lo});
            }
        } while (accept(Tok::Comma));
    }
    expect(Tok::RBrack);
    o.type = st;
    if (allConst) {
        prog_.code.resize(size_t(mark));
        prog_.pos.resize(size_t(mark));
        auto* so = new SetObj;
        Value v = Value::ofHeap(so, VT::Set);
        for (auto& [lo, hi] : items)
            for (int64_t x = lo.cval.i; x <= hi.cval.i; ++x) {
                if (x < 0 || x > 255)
                    fail(at, "Constant out of range");
                so->bits[x >> 6] |= uint64_t(1) << (x & 63);
            }
        o.isConst = true;
        o.cval = v;
    }
    return o;
}

void Compiler::parseArrayOfConst() {
    expect(Tok::LBrack);
    int n = 0;
    if (!is(Tok::RBrack)) {
        do {
            const SrcPos at = tok_.pos;
            Operand v = parseExpr();
            convert(v, tVariant, at);
            materialize(v);
            if (++n > kMaxLiteral)
                fail(at, "Too many elements");
        } while (accept(Tok::Comma));
    }
    expect(Tok::RBrack);
    emitOp(OP_MKARR, n);
}

Compiler::Operand Compiler::foldBinary(Tok op, const Operand& l, const Operand& r, const SrcPos& at) {
    Operand o;
    o.isConst = true;
    Type* lt = l.type;
    Type* rt = r.type;
    auto cmp = [&](int c) -> bool {
        switch (op) {
        case Tok::Eq:
            return c == 0;
        case Tok::Ne:
            return c != 0;
        case Tok::Lt:
            return c < 0;
        case Tok::Le:
            return c <= 0;
        case Tok::Gt:
            return c > 0;
        case Tok::Ge:
            return c >= 0;
        default:
            return false;
        }
    };
    const bool rel =
        op == Tok::Eq || op == Tok::Ne || op == Tok::Lt || op == Tok::Le || op == Tok::Gt || op == Tok::Ge;
    if ((lt->isOrdinal() && rt->isOrdinal()) &&
        !(op == Tok::Plus && lt->kind == TK::Char && rt->kind == TK::Char)) {
        if (lt->kind != rt->kind && !(isInt(lt) && isInt(rt)))
            fail(at, "Type mismatch");
        const int64_t a = l.cval.i, b = r.cval.i;
        if (rel) {
            o.type = tBool;
            o.cval = Value::ofInt(cmp(a < b ? -1 : a > b ? 1 : 0));
            return o;
        }
        const uint64_t ua = uint64_t(a), ub = uint64_t(b);
        int64_t v = 0;
        const bool boolOp = lt->kind == TK::Boolean;
        if (!isInt(lt) && !boolOp)
            fail(at, "Type mismatch");
        switch (op) {
        case Tok::Plus:
            v = int64_t(ua + ub);
            break;
        case Tok::Minus:
            v = int64_t(ua - ub);
            break;
        case Tok::Star:
            v = int64_t(ua * ub);
            break;
        case Tok::KDiv:
        case Tok::KMod:
            if (b == 0)
                fail(at, "Division by zero");
            if (a == INT64_MIN && b == -1)
                v = op == Tok::KDiv ? a : 0;
            else
                v = op == Tok::KDiv ? a / b : a % b;
            break;
        case Tok::KAnd:
            v = a & b;
            break;
        case Tok::KOr:
            v = a | b;
            break;
        case Tok::KXor:
            v = a ^ b;
            break;
        case Tok::KShl:
            v = b >= 64 ? 0 : int64_t(ua << b);
            break;
        case Tok::KShr:
            v = b >= 64 ? 0 : int64_t(ua >> b);
            break;
        case Tok::Slash:
            if (b == 0)
                fail(at, "Division by zero");
            o.type = tExt;
            o.cval = Value::ofFloat(double(a) / double(b));
            return o;
        default:
            fail(at, "Type mismatch");
        }
        if (boolOp) {
            if (op != Tok::KAnd && op != Tok::KOr && op != Tok::KXor)
                fail(at, "Type mismatch");
            o.type = tBool;
        } else {
            o.type = (lt->bits == 64 || rt->bits == 64 || v < INT32_MIN || v > INT32_MAX) ? tInt64 : tInt;
        }
        o.cval = Value::ofInt(v);
        return o;
    }
    if (isNum(lt) && isNum(rt)) {
        const double a = l.cval.t == VT::Float ? l.cval.d : double(l.cval.i);
        const double b = r.cval.t == VT::Float ? r.cval.d : double(r.cval.i);
        if (rel) {
            o.type = tBool;
            o.cval = Value::ofInt(cmp(a < b ? -1 : a > b ? 1 : 0));
            return o;
        }
        double v;
        switch (op) {
        case Tok::Plus:
            v = a + b;
            break;
        case Tok::Minus:
            v = a - b;
            break;
        case Tok::Star:
            v = a * b;
            break;
        case Tok::Slash:
            v = a / b;
            break;
        default:
            fail(at, "Type mismatch");
        }
        o.type = tExt;
        o.cval = Value::ofFloat(v);
        return o;
    }
    auto strOfConst = [&](const Operand& x, std::string& s) {
        if (x.type->kind == TK::String) {
            s = strOf(x.cval);
            return true;
        }
        if (x.type->kind == TK::Char) {
            s = std::string(1, char(x.cval.i));
            return true;
        }
        return false;
    };
    std::string a, b;
    if (strOfConst(l, a) && strOfConst(r, b)) {
        if (op == Tok::Plus) {
            o.type = tStr;
            o.cval = Value::ofStr(a + b);
            return o;
        }
        if (rel) {
            o.type = tBool;
            o.cval = Value::ofInt(cmp(a.compare(b)));
            return o;
        }
        fail(at, "Type mismatch");
    }
    // anything else (sets, ...) is computed at run time
    Operand L = l, R = r;
    const int mark = here();
    materialize(L);
    return binary(op, L, R, at, mark);
}

Compiler::Operand Compiler::binary(Tok op, Operand l, Operand r, const SrcPos& at, int) {
    materialize(r);
    Type* lt = l.type;
    Type* rt = r.type;
    Operand o;
    const bool rel =
        op == Tok::Eq || op == Tok::Ne || op == Tok::Lt || op == Tok::Le || op == Tok::Gt || op == Tok::Ge;
    auto relIdx = [&]() {
        switch (op) {
        case Tok::Eq:
            return 0;
        case Tok::Ne:
            return 1;
        case Tok::Lt:
            return 2;
        case Tok::Le:
            return 3;
        case Tok::Gt:
            return 4;
        default:
            return 5;
        }
    };
    if (op == Tok::KIn) {
        if (rt->kind != TK::Set || !lt->isOrdinal())
            fail(at, "Type mismatch");
        emitAt(at, OP_SETIN);
        return Operand{tBool, false, {}};
    }
    if (lt->kind == TK::Variant || rt->kind == TK::Variant) {
        if (lt->kind != TK::Variant) {
            emitOp(OP_SWAP);
            Operand tmp{lt, false, {}};
            convert(tmp, tVariant, at);
            emitOp(OP_SWAP);
        }
        if (rt->kind != TK::Variant) {
            Operand tmp{rt, false, {}};
            convert(tmp, tVariant, at);
        }
        emitAt(at, OP_VARBIN, int(op));
        return Operand{rel ? tBool : tVariant, false, {}};
    }
    if (lt->kind == TK::Set || rt->kind == TK::Set) {
        if (lt->kind != TK::Set || rt->kind != TK::Set)
            fail(at, "Type mismatch");
        Type* st = lt->elem ? lt : rt;
        switch (op) {
        case Tok::Plus:
            emitOp(OP_SETUNION);
            return Operand{st, false, {}};
        case Tok::Minus:
            emitOp(OP_SETDIFF);
            return Operand{st, false, {}};
        case Tok::Star:
            emitOp(OP_SETINTER);
            return Operand{st, false, {}};
        case Tok::Eq:
            emitOp(OP_SETEQ);
            return Operand{tBool, false, {}};
        case Tok::Ne:
            emitOp(OP_SETNE);
            return Operand{tBool, false, {}};
        case Tok::Le:
            emitOp(OP_SETLE);
            return Operand{tBool, false, {}};
        case Tok::Ge:
            emitOp(OP_SETGE);
            return Operand{tBool, false, {}};
        default:
            fail(at, "Type mismatch");
        }
    }
    const bool lStr = lt->kind == TK::String || lt->kind == TK::Char;
    const bool rStr = rt->kind == TK::String || rt->kind == TK::Char;
    if (lStr && rStr && (op == Tok::Plus || (rel && !(lt->kind == TK::Char && rt->kind == TK::Char)))) {
        if (lt->kind == TK::Char)
            emitOp(OP_C2S1);
        if (rt->kind == TK::Char)
            emitOp(OP_C2S);
        if (op == Tok::Plus) {
            emitOp(OP_CONCAT);
            return Operand{tStr, false, {}};
        }
        emitOp(Op(OP_EQS + relIdx()));
        return Operand{tBool, false, {}};
    }
    if (lt->isOrdinal() && rt->isOrdinal()) {
        const bool bothInt = isInt(lt) && isInt(rt);
        if (rel) {
            if (lt->kind != rt->kind && !bothInt)
                fail(at, "Type mismatch");
            emitOp(Op(OP_EQI + relIdx()));
            return Operand{tBool, false, {}};
        }
        if (lt->kind == TK::Boolean && rt->kind == TK::Boolean) {
            if (op == Tok::KAnd)
                emitOp(OP_ANDI);
            else if (op == Tok::KOr)
                emitOp(OP_ORI);
            else if (op == Tok::KXor)
                emitOp(OP_XORI);
            else
                fail(at, "Type mismatch");
            return Operand{tBool, false, {}};
        }
        if (!bothInt)
            fail(at, "Type mismatch");
        Type* res = (lt->bits == 64 || rt->bits == 64) ? tInt64 : tInt;
        switch (op) {
        case Tok::Plus:
            emitOp(OP_ADDI);
            break;
        case Tok::Minus:
            emitOp(OP_SUBI);
            break;
        case Tok::Star:
            emitOp(OP_MULI);
            break;
        case Tok::KDiv:
            emitAt(at, OP_DIVI);
            break;
        case Tok::KMod:
            emitAt(at, OP_MODI);
            break;
        case Tok::KAnd:
            emitOp(OP_ANDI);
            break;
        case Tok::KOr:
            emitOp(OP_ORI);
            break;
        case Tok::KXor:
            emitOp(OP_XORI);
            break;
        case Tok::KShl:
            emitOp(OP_SHLI);
            break;
        case Tok::KShr:
            emitOp(OP_SHRI);
            break;
        case Tok::Slash:
            emitOp(OP_I2F1);
            emitOp(OP_I2F);
            emitAt(at, OP_DIVF);
            return Operand{tExt, false, {}};
        default:
            fail(at, "Type mismatch");
        }
        return Operand{res, false, {}};
    }
    if (isNum(lt) && isNum(rt)) {
        if (isInt(lt))
            emitOp(OP_I2F1);
        if (isInt(rt))
            emitOp(OP_I2F);
        if (rel) {
            emitOp(Op(OP_EQF + relIdx()));
            return Operand{tBool, false, {}};
        }
        switch (op) {
        case Tok::Plus:
            emitOp(OP_ADDF);
            break;
        case Tok::Minus:
            emitOp(OP_SUBF);
            break;
        case Tok::Star:
            emitOp(OP_MULF);
            break;
        case Tok::Slash:
            emitAt(at, OP_DIVF);
            break;
        default:
            fail(at, "Type mismatch");
        }
        return Operand{tExt, false, {}};
    }
    if ((lt->kind == TK::Class || lt->kind == TK::Nil || lt->kind == TK::ProcType) &&
        (rt->kind == TK::Class || rt->kind == TK::Nil || rt->kind == TK::ProcType) &&
        (op == Tok::Eq || op == Tok::Ne)) {
        if (lt->kind == TK::ProcType || rt->kind == TK::ProcType) {
            // nil procedure values are -1
            if (rt->kind == TK::Nil) {
                emitOp(OP_POP);
                emitOp(OP_PUSHI, 0, -1);
            }
            if (lt->kind == TK::Nil) {
                emitOp(OP_SWAP);
                emitOp(OP_POP);
                emitOp(OP_PUSHI, 0, -1);
            }
        }
        emitOp(op == Tok::Eq ? OP_EQI : OP_NEI);
        return Operand{tBool, false, {}};
    }
    fail(at, "Type mismatch");
}

// ------------------------------------------------------------------------------------------------
// designators, calls

Compiler::Desig Compiler::parseDesignator() {
    const SrcPos at = tok_.pos;
    Desig d;
    std::string name = tok_.kind == Tok::KString ? "String" : tok_.text;
    Sym* s = lookup(tok_.kind == Tok::KString ? "string" : tok_.lower);
    if (!s)
        fail(at, "Unknown identifier '" + name + "'");
    s->used = true;
    next();
    d.sym = s;
    switch (s->k) {
    case Sym::Const:
        d.k = Desig::Val;
        d.op = Operand{s->type, true, s->cval};
        d.type = s->type;
        d.writable = false;
        break;
    case Sym::Var:
        d.type = s->type;
        d.slot = s->slot;
        if (s->global)
            d.k = Desig::Global;
        else if (s->mode == Param::Var || s->mode == Param::Out)
            d.k = Desig::VarParam;
        else {
            d.k = Desig::Local;
            if (s->mode == Param::Const)
                d.writable = false;
        }
        break;
    case Sym::TypeS:
        if (is(Tok::LParen)) {
            d.k = Desig::Val;
            d.op = typeCast(s->type, at);
            d.type = d.op.type;
        } else {
            d.k = Desig::TypeR;
            d.type = s->type;
        }
        break;
    case Sym::Routine:
        if (rc_->resultSym && s->index == rc_->routine && is(Tok::Assign)) {
            d.k = Desig::Local;
            d.slot = rc_->resultSym->slot;
            d.type = rc_->resultSym->type;
            break;
        }
        d.k = Desig::Val;
        d.op = callRoutine(s, at);
        d.type = d.op.type;
        break;
    case Sym::Host:
        d.k = Desig::Val;
        d.op = callHost(s->index, at, false);
        d.type = d.op.type;
        break;
    case Sym::Intrinsic:
        d.k = Desig::Val;
        d.op = callIntrinsic(s, at);
        d.type = d.op.type;
        break;
    }
    selectors(d);
    return d;
}

void Compiler::pushAddress(Desig& d, const SrcPos& at) {
    switch (d.k) {
    case Desig::IdxVar:
        // the index is on the stack already: put the array's address under it
        emitOp(d.idxGlobal ? OP_ADDRG : OP_ADDRL, d.slot);
        emitOp(OP_SWAP);
        emitOp(OP_INDEXADDR, int32_t(d.idxInfo >> 32),
               int32_t(uint32_t(d.idxInfo)) == -1 ? -1 : int64_t(uint32_t(d.idxInfo)));
        break;
    case Desig::Local:
        emitOp(OP_ADDRL, d.slot);
        break;
    case Desig::Global:
        emitOp(OP_ADDRG, d.slot);
        break;
    case Desig::VarParam:
        emitOp(OP_LOADL, d.slot);
        break;
    case Desig::Addr:
        break;
    default:
        fail(at, "Variable expected");
    }
    d.k = Desig::Addr;
}

void Compiler::selectors(Desig& d) {
    for (;;) {
        const SrcPos at = tok_.pos;
        if (d.k == Desig::IdxVar && (is(Tok::LBrack) || is(Tok::Dot) || is(Tok::LParen)))
            pushAddress(d, at);
        if (is(Tok::LBrack)) {
            if (d.k == Desig::Prop || d.k == Desig::StrChar) {
                Operand v = loadDesig(d);
                d.k = Desig::Val;
                d.op = v;
            }
            Type* t = d.type;
            if (t->kind == TK::String) {
                next();
                if (d.addressable())
                    pushAddress(d, at);
                else {
                    materialize(d.op);
                    d.writable = false;
                }
                d.idxPos = tok_.pos;
                Operand ix = parseExpr();
                convert(ix, tInt64, at);
                materialize(ix);
                expect(Tok::RBrack);
                d.k = Desig::StrChar;
                d.type = tChar;
                continue;
            }
            if (t->kind == TK::StaticArray || t->kind == TK::DynArray || t->kind == TK::OpenArray) {
                next();
                do {
                    t = d.type;
                    if (t->kind == TK::String)
                        fail(tok_.pos, "Type mismatch");
                    if (t->kind != TK::StaticArray && t->kind != TK::DynArray && t->kind != TK::OpenArray)
                        fail(tok_.pos, "Array type required");
                    if (d.k == Desig::IdxVar)
                        pushAddress(d, at);
                    // an element of a plain array variable is read and written directly
                    const bool direct = (d.k == Desig::Local || d.k == Desig::Global) && !valueSem(t->elem) &&
                                        d.slot < (1 << 21) && t->count() < INT32_MAX;
                    const bool addr = d.addressable() && !direct;
                    if (addr)
                        pushAddress(d, at);
                    else if (!direct)
                        materialize(d.op);
                    const SrcPos ip = tok_.pos;
                    Operand ix = parseExpr();
                    if (t->kind == TK::StaticArray) {
                        if (!ix.type->isOrdinal() ||
                            (t->index->kind != TK::Integer && ix.type->kind != t->index->kind &&
                             !(isInt(ix.type) && isInt(t->index))))
                            fail(ip, "Type mismatch");
                        if (ix.isConst && (ix.cval.i < t->low || ix.cval.i > t->high))
                            fail(ip, "Constant out of range");
                    } else {
                        convert(ix, tInt64, ip);
                    }
                    materialize(ix);
                    const int64_t cnt = t->kind == TK::StaticArray ? t->count() : -1;
                    const int32_t low = t->kind == TK::StaticArray ? int32_t(t->low) : 0;
                    if (direct) {
                        d.idxGlobal = d.k == Desig::Global;
                        d.idxPos = ip;
                        d.k = Desig::IdxVar;
                        d.idxInfo = (int64_t(low) << 32) | int64_t(uint32_t(cnt < 0 ? -1 : int32_t(cnt)));
                        d.type = t->elem;
                        continue;
                    }
                    emitAt(ip, addr ? OP_INDEXADDR : OP_GETINDEX, low, cnt);
                    d.type = t->elem;
                    if (addr)
                        d.k = Desig::Addr;
                    else
                        d.op = Operand{d.type, false, {}};
                } while (accept(Tok::Comma));
                expect(Tok::RBrack);
                continue;
            }
            if (t->kind == TK::Class) {
                const ClassInfo* c = t->cls;
                const PropInfo* p = nullptr;
                for (auto* k = c; k && !p; k = k->parent)
                    if (!k->defaultProp.empty())
                        p = findProp(k, k->defaultProp);
                if (!p)
                    fail(at, "Class has no default property");
                Operand obj = loadDesig(d);
                materialize(obj);
                next();
                for (size_t i = 0; i < p->indexTypes.size(); ++i) {
                    if (i)
                        expect(Tok::Comma);
                    Operand ix = parseExpr();
                    convert(ix, p->indexTypes[i], at);
                    materialize(ix);
                }
                expect(Tok::RBrack);
                d.k = Desig::Prop;
                d.prop = p;
                d.type = p->type;
                d.writable = p->setter >= 0;
                continue;
            }
            fail(at, "Array type required");
        }
        if (is(Tok::Dot)) {
            if (d.k == Desig::Prop || d.k == Desig::StrChar) {
                Operand v = loadDesig(d);
                d.k = Desig::Val;
                d.op = v;
            }
            next();
            const SrcPos np = tok_.pos;
            const std::string fname = expectIdent();
            const std::string fl = lower(fname);
            Type* t = d.type;
            if (t->kind == TK::Record) {
                int fi = -1;
                for (size_t i = 0; i < t->fields.size(); ++i)
                    if (lower(t->fields[i].name) == fl)
                        fi = int(i);
                if (fi < 0)
                    fail(np, "Unknown identifier '" + fname + "'");
                if (d.addressable()) {
                    pushAddress(d, at);
                    emitOp(OP_FIELDADDR, fi);
                    d.k = Desig::Addr;
                } else {
                    materialize(d.op);
                    emitOp(OP_GETFIELD, fi);
                    d.op = Operand{t->fields[size_t(fi)].type, false, {}};
                    d.writable = false;
                }
                d.type = t->fields[size_t(fi)].type;
                continue;
            }
            if (t->kind == TK::Class) {
                const ClassInfo* c = t->cls;
                if (d.k == Desig::TypeR) {
                    // constructors of this class (or the nearest ancestor that has them) by name
                    std::vector<int> named;
                    for (auto* k = c; k && named.empty(); k = k->parent)
                        for (int ci : k->ctors)
                            if (lower(prog_.hosts[size_t(ci)]->name) == fl)
                                named.push_back(ci);
                    if (named.empty())
                        fail(np, "Unknown identifier '" + fname + "'");
                    // choose the constructor by the number of arguments
                    int chosen = named[0];
                    if (named.size() > 1) {
                        size_t nargs = 0;
                        if (is(Tok::LParen)) {
                            // count top-level commas in the look-ahead
                            int depth = 0;
                            size_t i = 0;
                            nargs = peek(0).kind == Tok::RParen ? 0 : 1;
                            for (;; ++i) {
                                const Token& pt = peek(i);
                                if (pt.kind == Tok::Eof)
                                    break;
                                if (pt.kind == Tok::LParen || pt.kind == Tok::LBrack)
                                    ++depth;
                                else if (pt.kind == Tok::RParen || pt.kind == Tok::RBrack) {
                                    if (depth == 0)
                                        break;
                                    --depth;
                                } else if (pt.kind == Tok::Comma && depth == 0)
                                    ++nargs;
                                if (i > 10000)
                                    break;
                            }
                        }
                        for (int ci : named)
                            if (prog_.hosts[size_t(ci)]->sig.params.size() == nargs)
                                chosen = ci;
                    }
                    d.k = Desig::Val;
                    d.op = callHost(chosen, np, false);
                    d.type = d.op.type;
                    d.writable = false;
                    continue;
                }
                std::vector<int>* ms = nullptr;
                const int mi = findMethod(c, fl, &ms);
                if (mi >= 0) {
                    Operand obj = loadDesig(d);
                    materialize(obj);
                    d.k = Desig::Val;
                    d.op = callHost(mi, np, true);
                    d.type = d.op.type;
                    d.writable = false;
                    continue;
                }
                const PropInfo* p = findProp(c, fl);
                if (!p)
                    fail(np, "Unknown identifier '" + fname + "'");
                Operand obj = loadDesig(d);
                materialize(obj);
                if (!p->indexTypes.empty()) {
                    expect(Tok::LBrack);
                    for (size_t i = 0; i < p->indexTypes.size(); ++i) {
                        if (i)
                            expect(Tok::Comma);
                        Operand ix = parseExpr();
                        convert(ix, p->indexTypes[i], np);
                        materialize(ix);
                    }
                    expect(Tok::RBrack);
                }
                d.k = Desig::Prop;
                d.prop = p;
                d.type = p->type;
                d.writable = p->setter >= 0;
                continue;
            }
            fail(np, "Record, object or class type required");
        }
        if (is(Tok::LParen) && d.type && d.type->kind == TK::ProcType && d.k != Desig::TypeR &&
            d.k != Desig::Val) {
            Operand pv = loadDesig(d);
            materialize(pv);
            const Signature& sig = *d.type->sig;
            parseArgs(sig, at, 0);
            emitAt(at, OP_CALLIND, int(sig.params.size()));
            d.k = Desig::Val;
            d.type = sig.result ? sig.result : tVoid;
            d.op = Operand{d.type, false, {}};
            d.writable = false;
            continue;
        }
        return;
    }
}

int Compiler::findMethod(const ClassInfo* c, const std::string& l, std::vector<int>** list) {
    for (auto* k = c; k; k = k->parent) {
        auto it = k->methods.find(l);
        if (it != k->methods.end()) {
            *list = const_cast<std::vector<int>*>(&it->second);
            return it->second.front();
        }
    }
    return -1;
}

const PropInfo* Compiler::findProp(const ClassInfo* c, const std::string& l) {
    for (auto* k = c; k; k = k->parent) {
        auto it = k->props.find(l);
        if (it != k->props.end())
            return &it->second;
    }
    return nullptr;
}

Compiler::Operand Compiler::loadDesig(Desig& d) {
    switch (d.k) {
    case Desig::Val:
        return d.op;
    case Desig::Local:
        emitOp(OP_LOADL, d.slot);
        break;
    case Desig::Global:
        emitOp(OP_LOADG, d.slot);
        break;
    case Desig::VarParam:
        emitOp(OP_LOADLP, d.slot);
        break;
    case Desig::Addr:
        emitOp(OP_DEREF);
        break;
    case Desig::IdxVar:
        emitAt(d.idxPos, d.idxGlobal ? OP_LOADIDXG : OP_LOADIDXL, d.slot, d.idxInfo);
        break;
    case Desig::StrChar:
        emitAt(d.idxPos, OP_STRCHAR);
        break;
    case Desig::Prop:
        if (d.prop->getter < 0)
            fail(tok_.pos, "Property is write-only");
        emitOp(OP_CALLH, d.prop->getter);
        break;
    case Desig::TypeR:
        fail(tok_.pos, "Variable expected");
    }
    d.k = Desig::Val;
    d.op = Operand{d.type, false, {}};
    return d.op;
}

void Compiler::storeDesig(Desig& d, Operand& v, const SrcPos& at) {
    convert(v, d.type, at);
    materialize(v);
    const int64_t wc = wrapCode(d.type);
    const bool vs = valueSem(d.type);
    switch (d.k) {
    case Desig::Local:
        emitAt(at, wc ? OP_STORELI : vs ? OP_STORELC : OP_STOREL, d.slot, wc);
        break;
    case Desig::Global:
        emitAt(at, wc ? OP_STOREGI : vs ? OP_STOREGC : OP_STOREG, d.slot, wc);
        break;
    case Desig::VarParam:
        emitAt(at, wc ? OP_STORELPI : vs ? OP_STORELPC : OP_STORELP, d.slot, wc);
        break;
    case Desig::Addr:
        emitAt(at, wc ? OP_STOREINDI : vs ? OP_STOREINDC : OP_STOREIND, 0, wc);
        break;
    case Desig::IdxVar:
        emitAt(d.idxPos, d.idxGlobal ? OP_STOREIDXG : OP_STOREIDXL, d.slot | int32_t(wc << 21), d.idxInfo);
        break;
    case Desig::StrChar:
        emitAt(d.idxPos, OP_STRSETCHAR);
        break;
    case Desig::Prop:
        emitAt(at, OP_CALLH, d.prop->setter);
        break;
    default:
        fail(at, "Variable expected");
    }
}

void Compiler::parseArgs(const Signature& sig, const SrcPos& at, size_t first) {
    size_t idx = first;
    if (accept(Tok::LParen)) {
        if (!is(Tok::RParen)) {
            do {
                if (idx >= sig.params.size())
                    fail(at, "Invalid number of parameters");
                const Param& p = sig.params[idx];
                const SrcPos ap = tok_.pos;
                if (p.mode == Param::Var || p.mode == Param::Out) {
                    if (!is(Tok::Ident))
                        fail(ap, "Variable expected");
                    Desig d = parseDesignator();
                    if (!d.addressable() || !d.writable)
                        fail(ap, "Variable expected");
                    if (!sameType(d.type, p.type))
                        fail(ap, "Type mismatch");
                    pushAddress(d, ap);
                } else if (p.type->kind == TK::ArrayOfConst) {
                    parseArrayOfConst();
                } else if (p.type->kind == TK::OpenArray && is(Tok::LBrack)) {
                    next();
                    int n = 0;
                    if (!is(Tok::RBrack)) {
                        do {
                            Operand v = parseExpr();
                            convert(v, p.type->elem, ap);
                            materialize(v);
                            if (++n > kMaxLiteral)
                                fail(ap, "Too many elements");
                        } while (accept(Tok::Comma));
                    }
                    expect(Tok::RBrack);
                    emitOp(OP_MKARR, n);
                } else {
                    Operand v;
                    if (p.type->kind == TK::ProcType && is(Tok::Ident)) {
                        Sym* s = lookup(tok_.lower);
                        if (s && s->k == Sym::Routine && peek().kind != Tok::LParen) {
                            s->used = true;
                            next();
                            v = Operand{routineType(s->index), true, Value::ofInt(s->index)};
                        }
                    }
                    if (!v.type)
                        v = parseExpr();
                    convert(v, p.type, ap);
                    materialize(v);
                    if (valueSem(p.type) && p.mode == Param::ByValue)
                        emitOp(OP_CLONE);
                }
                ++idx;
            } while (accept(Tok::Comma));
        }
        expect(Tok::RParen);
    }
    for (; idx < sig.params.size(); ++idx) {
        if (!sig.params[idx].hasDefault)
            fail(at, "Invalid number of parameters");
        Operand v{sig.params[idx].type, true, sig.params[idx].def};
        materialize(v);
    }
}

Compiler::Operand Compiler::callRoutine(Sym* s, const SrcPos& at) {
    const Signature sig = prog_.routines[size_t(s->index)].sig;
    parseArgs(sig, at, 0);
    emitAt(at, OP_CALL, s->index);
    return Operand{sig.result ? sig.result : tVoid, false, {}};
}

Compiler::Operand Compiler::callHost(int hi, const SrcPos& at, bool hasSelf) {
    const Signature sig = prog_.hosts[size_t(hi)]->sig;
    parseArgs(sig, at, hasSelf ? 1 : 0);
    emitAt(at, OP_CALLH, hi);
    return Operand{sig.result ? sig.result : tVoid, false, {}};
}

Compiler::Operand Compiler::typeCast(Type* t, const SrcPos& at) {
    expect(Tok::LParen);
    Operand o = parseExpr();
    expect(Tok::RParen);
    if (t->kind == TK::String && o.type->kind == TK::Char) {
        convert(o, t, at);
        return o;
    }
    convert(o, t, at, true);
    return o;
}

Compiler::Operand Compiler::callIntrinsic(Sym* s, const SrcPos& at) {
    enum {
        Length,
        SetLength,
        High,
        Low,
        Inc,
        Dec,
        Ord,
        Chr,
        Succ,
        Pred,
        Exit,
        Break,
        Continue,
        Assigned,
        SizeOf,
        Abs,
        Sqr,
        Odd,
        Include,
        Exclude,
        Halt
    };
    const int id = s->index;
    Operand o;
    auto argExpr = [&]() {
        expect(Tok::LParen);
        Operand a = parseExpr();
        expect(Tok::RParen);
        return a;
    };
    switch (id) {
    case Exit:
        if (accept(Tok::LParen)) {
            if (!rc_->resultSym)
                fail(at, "Invalid number of parameters");
            Operand v = parseExpr();
            expect(Tok::RParen);
            Desig d;
            d.k = Desig::Local;
            d.slot = rc_->resultSym->slot;
            d.type = rc_->resultSym->type;
            storeDesig(d, v, at);
        }
        emitExit();
        return Operand{tVoid, false, {}};
    case Break:
    case Continue: {
        if (loops_.empty())
            fail(at, std::string(id == Break ? "BREAK" : "CONTINUE") + " outside a loop");
        emitLeave(loops_.back().tryDepth);
        const int j = emitOp(OP_JMP);
        (id == Break ? loops_.back().breaks : loops_.back().continues).push_back(j);
        return Operand{tVoid, false, {}};
    }
    case Halt:
        if (accept(Tok::LParen)) {
            constExpr();
            expect(Tok::RParen);
        }
        emitOp(OP_HALT);
        return Operand{tVoid, false, {}};
    case Length:
    case High:
    case Low:
    case SizeOf: {
        expect(Tok::LParen);
        const SrcPos ap = tok_.pos;
        Type* t = nullptr;
        bool isTypeRef = false;
        Operand val;
        if (is(Tok::Ident) || is(Tok::KString)) {
            Desig d = parseDesignator();
            t = d.type;
            if (d.k == Desig::TypeR)
                isTypeRef = true;
            else if (d.k == Desig::Val)
                val = d.op;
            else {
                // array/string variables: only dynamic ones need their value
                if ((t->kind == TK::StaticArray || t->isOrdinal()) && id != Length) {
                    if (d.k == Desig::Addr || d.k == Desig::IdxVar)
                        emitOp(OP_POP);
                    isTypeRef = true;
                } else if (t->kind == TK::StaticArray) {
                    if (d.k == Desig::Addr || d.k == Desig::IdxVar)
                        emitOp(OP_POP);
                    isTypeRef = true;
                } else {
                    val = loadDesig(d);
                }
            }
            if (val.type && !val.isConst && (t->kind == TK::StaticArray)) {
                emitOp(OP_POP);
                isTypeRef = true;
            }
        } else {
            val = parseExpr();
            t = val.type;
        }
        expect(Tok::RParen);
        if (id == SizeOf) {
            int64_t sz = 8;
            if (t->kind == TK::Integer)
                sz = t->bits / 8;
            else if (t->kind == TK::Boolean || t->kind == TK::Char)
                sz = 1;
            else if (t->kind == TK::Float)
                sz = t->single ? 4 : t == tExt ? 10 : 8;
            else if (t->kind == TK::Enum)
                sz = 1;
            if (val.type && !val.isConst && !isTypeRef)
                emitOp(OP_POP);
            return Operand{tInt, true, Value::ofInt(sz)};
        }
        if (val.type && val.isConst && (t->kind == TK::String || t->kind == TK::Char) && id == Length)
            return Operand{tInt, true,
                           Value::ofInt(t->kind == TK::Char ? 1 : int64_t(strOf(val.cval).size()))};
        if (t->kind == TK::StaticArray) {
            if (val.type && !isTypeRef && !val.isConst)
                emitOp(OP_POP);
            const int64_t v = id == Length ? t->count() : id == High ? t->high : t->low;
            return Operand{tInt, true, Value::ofInt(v)};
        }
        if (t->isOrdinal() && (isTypeRef || id != Length)) {
            if (val.type && !val.isConst)
                emitOp(OP_POP);
            if (id == Length)
                fail(ap, "Type mismatch");
            return Operand{t->kind == TK::Integer ? (t->bits == 64 ? tInt64 : t) : t, true,
                           Value::ofInt(id == High ? t->high : t->low)};
        }
        if (isTypeRef)
            fail(ap, "Type mismatch");
        if (t->kind == TK::String || t->kind == TK::DynArray || t->kind == TK::OpenArray) {
            materialize(val);
            if (id == Low) {
                emitOp(OP_POP);
                return Operand{tInt, true, Value::ofInt(t->kind == TK::String ? 1 : 0)};
            }
            emitOp(OP_LENGTH, t->kind == TK::String ? 0 : 1);
            if (id == High && t->kind != TK::String) {
                emitOp(OP_PUSHI, 0, 1);
                emitOp(OP_SUBI);
            }
            return Operand{tInt, false, {}};
        }
        if (t->kind == TK::Char && val.type) {
            materialize(val);
            emitOp(OP_POP);
            return Operand{tInt, true, Value::ofInt(1)};
        }
        fail(ap, "Type mismatch");
    }
    case SetLength: {
        expect(Tok::LParen);
        const SrcPos ap = tok_.pos;
        Desig d = parseDesignator();
        if (!d.addressable() || !d.writable)
            fail(ap, "Variable expected");
        Type* t = d.type;
        if (t->kind != TK::String && t->kind != TK::DynArray)
            fail(ap, "Type mismatch");
        pushAddress(d, ap);
        expect(Tok::Comma);
        Operand n = parseExpr();
        convert(n, tInt64, ap);
        materialize(n);
        expect(Tok::RParen);
        emitAt(at, OP_SETLEN, t->kind == TK::String ? 0 : 1,
               t->kind == TK::String ? 0 : int64_t(reinterpret_cast<intptr_t>(t->elem)));
        return Operand{tVoid, false, {}};
    }
    case Inc:
    case Dec:
    case Include:
    case Exclude: {
        expect(Tok::LParen);
        const SrcPos ap = tok_.pos;
        Desig d = parseDesignator();
        if (!d.addressable() || !d.writable)
            fail(ap, "Variable expected");
        Type* t = d.type;
        const bool setOp = id == Include || id == Exclude;
        if (setOp ? t->kind != TK::Set : !t->isOrdinal())
            fail(ap, "Type mismatch");
        Operand step{tInt, true, Value::ofInt(1)};
        const bool simple = d.k == Desig::Local || d.k == Desig::Global || d.k == Desig::VarParam;
        if (!simple) {
            pushAddress(d, ap);
            emitOp(OP_DUP);
            emitOp(OP_DEREF);
        } else {
            Desig tmp = d;
            loadDesig(tmp);
        }
        if (setOp) {
            expect(Tok::Comma);
            if (id == Exclude)
                emitOp(OP_EMPTYSET);
            Operand e = parseExpr();
            if (!e.type->isOrdinal())
                fail(ap, "Type mismatch");
            materialize(e);
            emitOp(OP_SETINCL, 0);
            if (id == Exclude)
                emitOp(OP_SETDIFF);
        } else {
            if (accept(Tok::Comma)) {
                step = parseExpr();
                if (!isInt(step.type))
                    fail(ap, "Type mismatch");
            }
            materialize(step);
            emitOp(id == Inc ? OP_ADDI : OP_SUBI);
        }
        expect(Tok::RParen);
        const int64_t wc = wrapCode(t);
        if (simple) {
            if (d.k == Desig::Local)
                emitOp(wc ? OP_STORELI : OP_STOREL, d.slot, wc);
            else if (d.k == Desig::Global)
                emitOp(wc ? OP_STOREGI : OP_STOREG, d.slot, wc);
            else
                emitOp(wc ? OP_STORELPI : OP_STORELP, d.slot, wc);
        } else {
            emitOp(wc ? OP_STOREINDI : OP_STOREIND, 0, wc);
        }
        return Operand{tVoid, false, {}};
    }
    case Ord:
    case Chr:
    case Succ:
    case Pred:
    case Odd:
    case Abs:
    case Sqr:
    case Assigned: {
        const SrcPos ap = tok_.pos;
        Operand a = argExpr();
        Type* t = a.type;
        if (id == Assigned) {
            if (t->kind != TK::Class && t->kind != TK::ProcType && t->kind != TK::DynArray)
                fail(ap, "Type mismatch");
            materialize(a);
            emitOp(OP_ASSIGNED, t->kind == TK::ProcType ? 1 : 0);
            return Operand{tBool, false, {}};
        }
        if (id == Abs || id == Sqr) {
            if (!isNum(t))
                fail(ap, "Type mismatch");
            if (a.isConst) {
                if (a.cval.t == VT::Float)
                    a.cval.d = id == Abs ? std::fabs(a.cval.d) : a.cval.d * a.cval.d;
                else
                    a.cval.i = id == Abs ? (a.cval.i < 0 ? -a.cval.i : a.cval.i) : a.cval.i * a.cval.i;
                return a;
            }
            const bool fl = t->kind == TK::Float;
            if (id == Sqr) {
                emitOp(OP_DUP);
                emitOp(fl ? OP_MULF : OP_MULI);
            } else {
                emitOp(OP_DUP);
                if (fl)
                    emitOp(OP_PUSHF, 0, 0);
                else
                    emitOp(OP_PUSHI, 0, 0);
                emitOp(fl ? OP_LTF : OP_LTI);
                const int j = emitOp(OP_JZ);
                emitOp(fl ? OP_NEGF : OP_NEGI);
                patchHere(j);
            }
            return Operand{fl ? tExt : (t->bits == 64 ? tInt64 : tInt), false, {}};
        }
        if (!t->isOrdinal())
            fail(ap, "Ordinal type expected");
        Type* rt = id == Ord   ? (t->bits == 64 && t->kind == TK::Integer ? tInt64 : tInt)
                   : id == Chr ? tChar
                   : id == Odd ? tBool
                               : t;
        if (a.isConst) {
            int64_t v = a.cval.i;
            if (id == Chr)
                v = wrapInt(v, 8);
            else if (id == Succ)
                ++v;
            else if (id == Pred)
                --v;
            else if (id == Odd)
                v = v & 1;
            return Operand{rt, true, Value::ofInt(v)};
        }
        if (id == Chr)
            emitOp(OP_WRAP, 0, 8);
        else if (id == Succ || id == Pred) {
            emitOp(OP_PUSHI, 0, 1);
            emitOp(id == Succ ? OP_ADDI : OP_SUBI);
        } else if (id == Odd) {
            emitOp(OP_PUSHI, 0, 1);
            emitOp(OP_ANDI);
        }
        return Operand{rt, false, {}};
    }
    default:
        break;
    }
    fail(at, "Unknown identifier '" + s->name + "'");
}

} // namespace ps
