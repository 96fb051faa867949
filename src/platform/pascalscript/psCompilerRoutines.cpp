// Routines: declarations and calls of script routines, and the host's declarations (routines,
// constants, types, classes with methods and properties) read from declaration texts.
#include "psCompilerImpl.h"
#include "psExternal.h"

namespace ps {

// ------------------------------------------------------------------------------------------------
// registration from declaration texts

bool Compiler::addHost(const std::string& decl, std::function<void(CallContext&)> fn, bool ui) {
    // The text is read by a temporary lexer while the script's own lexer waits in saveLex.
    // Buffered lookahead is cleared before and after and is not restored, so call this only when
    // no token of another text is still needed.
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
        // The closing semicolon is optional, but text after it is an error, so one call registers
        // one routine.
        if (!is(Tok::Eof))
            failExpected("end of declaration");
        auto h = std::make_shared<HostFunc>();
        h->name = name;
        h->sig = std::move(sig);
        h->fn = std::move(fn);
        h->uiThread = ui;
        // A host function is known by its position in this list, which OP_CALLH carries, so
        // entries must not be removed or reordered. addMethod, addConstructor and addProperty also
        // rely on the newest entry being the last one.
        prog_.hosts.push_back(h);
        // Inc and Dec stay the compiler's own (they work on every ordinal variable); a host
        // declaration of them adds nothing a script could miss.
        if (Sym* old = lookup(lower(name)); old && old->k == Sym::Intrinsic) {
            // This return skips the common exit below, so it has to put the lexer back itself.
            lex_ = std::move(saveLex);
            ahead_.clear();
            return true;
        }
        // lex_ is empty while declare runs. If declare throws, the temporary lexer is freed with
        // lexKeep and the saved one comes back after the catch.
        auto lexKeep = std::move(lex_);
        Sym* s = declare(name, Sym::Host, {});
        lex_ = std::move(lexKeep);
        s->index = int(prog_.hosts.size() - 1);
        s->type = h->sig.result;
    } catch (const CompileError& e) {
        // A bad declaration becomes a message and a false result instead of an exception, so
        // callers can go on to close the scopes they opened.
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
    // The stored value must match the declared type, because constant folding looks at the value's
    // own tag: an integer 3 given for a Float constant is kept as 3.0.
    if (t->kind == TK::Float && v.t == VT::Int)
        s->cval = Value::ofFloat(double(v.i));
    // The value is cut to the type's width, so 300 given for an unsigned 8-bit type becomes 300 -
    // 256 = 44.
    if (t->kind == TK::Integer)
        s->cval = Value::ofInt(wrapInt(v.i, wrapCode(t)));
    return true;
}

bool Compiler::addTypeDecl(const std::string& name, const std::string& decl) {
    std::vector<std::string> files{"declaration"};
    // The same exchange of lexers as in addHost, with the same loss of buffered lookahead.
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
    // The type and the class point at each other, and prog_.classes shares ownership of the class.
    // The pointer returned below stays valid as long as that entry exists.
    t->cls = c.get();
    c->type = t;
    prog_.classes.push_back(c);
    auto keep = std::move(lex_);
    Sym* s = declare(name, Sym::TypeS, {});
    lex_ = std::move(keep);
    s->type = t;
    // The first class registered becomes tObject, so the root class has to be added before the
    // others.
    if (!tObject)
        tObject = t;
    return c.get();
}

bool Compiler::addMethod(ClassInfo* c, const std::string& decl, std::function<void(CallContext&)> fn,
                         bool ui) {
    // A method is a host function whose first parameter is the object.
    const size_t before = prog_.hosts.size();
    // Parse through addHost into a throw-away scope, so the name does not become global.
    scopes_.emplace_back();
    const bool ok = addHost(decl, std::move(fn), ui);
    // The name goes away with its scope but the entry in prog_.hosts stays, and the class refers
    // to it by index. A fresh scope per call also keeps overloads of one name from meeting each
    // other.
    scopes_.pop_back();
    if (!ok || prog_.hosts.size() == before)
        return false;
    HostFunc& h = *prog_.hosts.back();
    Param self;
    self.name = "Self";
    self.type = c->type;
    // Self is put in front after parsing, so it is argument 0. callHost with hasSelf then begins
    // the written arguments at 1.
    h.sig.params.insert(h.sig.params.begin(), self);
    // Methods of one name collect in a list in order of registration, under the lower-case name
    // that findMethod expects.
    c->methods[lower(h.name)].push_back(int(prog_.hosts.size() - 1));
    return true;
}

bool Compiler::addConstructor(ClassInfo* c, const std::string& decl, std::function<void(CallContext&)> fn,
                              bool ui) {
    std::string d = decl;
    // The parser knows no constructors here, so the declaration is rewritten as a function
    // returning the class. "constructor Create(A: Integer);" becomes "function Create(A: Integer):
    // TFoo;" for a class TFoo.
    if (lower(d.substr(0, 11)) == "constructor")
        d = "function" + d.substr(11);
    // give it the class as result type
    size_t close = d.rfind(')');
    // Parameters are separated by semicolons too, so the search for the closing one starts after
    // the last parenthesis, or at the beginning when there is none.
    const size_t semi = d.find(';', close == std::string::npos ? 0 : close);
    std::string head = semi == std::string::npos ? d : d.substr(0, semi);
    head += ": " + c->name + ";";
    scopes_.emplace_back();
    const bool ok = addHost(head, std::move(fn), ui);
    scopes_.pop_back();
    if (!ok)
        return false;
    // No Self parameter is added, unlike in addMethod, so a constructor's parameters start at
    // index 0.
    c->ctors.push_back(int(prog_.hosts.size() - 1));
    return true;
}

bool Compiler::addProperty(ClassInfo* c, const std::string& decl, std::function<void(CallContext&)> get,
                           std::function<void(CallContext&)> set, bool ui) {
    // "property Strings[Index: Integer]: String" -> getter function, setter procedure
    std::string d = decl;
    if (lower(d.substr(0, 8)) == "property")
        d = d.substr(8);
    // The last colon separates the type, since an index parameter has a colon of its own.
    // "Strings[Index: Integer]: String" splits after the closing bracket.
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
        // The text between the brackets is already a parameter list, here "Index: Integer", and
        // goes unchanged into both accessor declarations.
        idx = namePart.substr(br + 1, namePart.rfind(']') - br - 1);
    }
    while (!name.empty() && name.front() == ' ')
        name.erase(0, 1);
    while (!name.empty() && name.back() == ' ')
        name.pop_back();
    PropInfo p;
    p.name = name;
    scopes_.emplace_back();
    // The example becomes "function GetStrings(Index: Integer): String". Without an index the
    // parentheses are empty, which parseParams accepts.
    bool ok = addHost("function Get" + name + "(" + idx + "):" + typePart, std::move(get), ui);
    if (ok) {
        p.getter = int(prog_.hosts.size() - 1);
        HostFunc& g = *prog_.hosts.back();
        p.type = g.sig.result;
        // The index types are collected before Self is inserted, otherwise the object would count
        // as an index.
        for (auto& prm : g.sig.params)
            p.indexTypes.push_back(prm.type);
        Param self;
        self.name = "Self";
        self.type = c->type;
        g.sig.params.insert(g.sig.params.begin(), self);
        if (set) {
            // The new value comes after the indexes, as in "procedure SetStrings(Index:
            // Integer;Value: String)". The semicolon is left out when there are no indexes.
            ok = addHost("procedure Set" + name + "(" + idx + (idx.empty() ? "" : ";") +
                             "Value: " + typePart + ")",
                         std::move(set), ui);
            if (ok) {
                p.setter = int(prog_.hosts.size() - 1);
                prog_.hosts.back()->sig.params.insert(prog_.hosts.back()->sig.params.begin(), self);
            }
        }
    }
    scopes_.pop_back();
    // The property becomes visible after its accessors have parsed. When the setter fails, the
    // getter stays in prog_.hosts but no property refers to it.
    if (ok)
        c->props[lower(name)] = p;
    return ok;
}

// Reads a parenthesised list and flattens its groups: "a, b: Integer; var c: String" gives three
// entries, with mode, type and default repeated for each name of a group. The order matters, since
// parseRoutine uses the position as the slot number.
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
            // "out" is no keyword, so it counts as a mode when another identifier follows. In
            // "(out: Integer)" it is the parameter's name.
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
            // The default is converted to the parameter's type once, here, so parseArgs can push
            // it later without a conversion.
            convert(d, t, prev_.pos);
            def = d.cval;
            hasDef = true;
        }
        for (auto& n : names) {
            // The limit is tested for each name, because a single group can hold many.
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

// Reads name, parameters and result for both host declarations and script routines. The closing
// semicolon is left to the caller, since addHost treats it as optional and parseRoutine requires
// it.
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

// "external 'name@library'": the routine is a function of a shared library, called as a host function.
void Compiler::parseExternal(const std::string& name, const Signature& sig, const SrcPos& at) {
    next();
    const SrcPos sp = tok_.pos;
    if (!is(Tok::Str))
        failExpected("string constant");
    const std::string target = tok_.sval;
    next();
    while (is(Tok::Ident) && (tok_.lower == "stdcall" || tok_.lower == "cdecl" || tok_.lower == "register" ||
                              tok_.lower == "pascal" || tok_.lower == "delayload"))
        next();
    expect(Tok::Semi);
    auto h = std::make_shared<HostFunc>();
    h->name = name;
    std::string error;
    // The entry is filled through the reference. callHost later reads its signature from there,
    // and this method does not set one itself. Errors point at the target string rather than at
    // the routine's name.
    if (!makeExternalCall(target, sig, *h, error))
        fail(sp, error);
    // The entry is added once the target has been accepted, so a failure leaves neither a host
    // function nor a name behind.
    prog_.hosts.push_back(h);
    Sym* s = declare(name, Sym::Host, at);
    s->index = int(prog_.hosts.size() - 1);
    s->type = sig.result;
}

void Compiler::parseRoutine(bool isFunction) {
    std::string name;
    Signature sig;
    SrcPos at;
    parseProcHeader(isFunction, name, sig, at);
    expect(Tok::Semi);
    bool fwd = false;
    // Directives may come in any number and order, each with its own semicolon. Of these, forward
    // alone changes what happens below.
    while (is(Tok::Ident) && (tok_.lower == "forward" || tok_.lower == "overload" ||
                              tok_.lower == "stdcall" || tok_.lower == "register" || tok_.lower == "cdecl" ||
                              tok_.lower == "inline" || tok_.lower == "pascal")) {
        if (tok_.lower == "forward")
            fwd = true;
        next();
        expect(Tok::Semi);
    }
    if (is(Tok::Ident) && tok_.lower == "external") {
        parseExternal(name, sig, at);
        return;
    }
    int idx;
    auto& globals = scopes_.back();
    auto it = globals.find(lower(name));
    // The body of a forward declaration reuses the existing entry, so calls compiled in between,
    // which hold its index, reach the body. A routine that already has a body does not match and
    // goes on to declare.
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
    // A forward declaration emits no code. Its signature is enough to compile calls, and the entry
    // point is filled in with the body.
    if (fwd)
        return;
    Routine* r = &prog_.routines[size_t(idx)];
    r->sig = sig; // the parameter names of the body count
    r->defined = true;

    RoutineCtx ctx;
    ctx.routine = idx;
    // The context lives on this call's stack frame, so rc_ has to be set back to the outer one
    // before returning.
    RoutineCtx* saved = rc_;
    rc_ = &ctx;
    scopes_.emplace_back();
    // Slots are laid out as parameters, then Result, then the rest. With two parameters, these
    // take 0 and 1, Result takes 2 and further locals start at 3.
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
    // Fetched by index again, here and below, because routines appended in the meantime could
    // leave the earlier pointer dangling.
    r = &prog_.routines[size_t(idx)];
    r->entry = here();
    // Initial values of locals are stored by code placed at the entry point, so they are set again
    // on each call. Records and static arrays have value semantics and take their own store
    // instruction.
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
    // Each Exit in the body left a jump with an open target; they all land on the single OP_RET
    // emitted next.
    for (int e : ctx.exits)
        patchHere(e);
    const int ret = emitOp(OP_RET);
    // a jump to the return returns at once
    r = &prog_.routines[size_t(idx)];
    for (int pc = r->entry; pc >= 0 && pc < ret; ++pc) {
        Ins& i = prog_.code[size_t(pc)];
        // Jump distances are relative to the instruction itself: at 10 with a distance of 15 the
        // target is 25. The instruction is replaced in place, so no other distance changes, and
        // conditional jumps are left alone.
        if (i.op == OP_JMP && pc + i.a == ret) {
            i.op = OP_RET;
            i.a = 0;
        }
    }
    expect(Tok::Semi);
    r = &prog_.routines[size_t(idx)];
    // endPc is one past the routine's last instruction.
    r->endPc = here();
    // This has to wait until the body is parsed, when slotTypes lists every slot.
    finishRoutineSlots(ctx);
    scopes_.pop_back();
    rc_ = saved;
}

void Compiler::finishRoutineSlots(RoutineCtx& ctx) {
    Routine& r = prog_.routines[size_t(ctx.routine)];
    r.nSlots = int(ctx.slotTypes.size());
    // Arguments fill the parameter slots, so defaults are kept for the slots after them: entry k
    // belongs to slot nParams + k. With two parameters and five slots there are three entries,
    // beginning with Result in a function.
    r.localInit.clear();
    for (size_t i = size_t(r.nParams); i < ctx.slotTypes.size(); ++i)
        r.localInit.push_back(defaultValue(ctx.slotTypes[i]));
    // Stays true when every slot holds a plain number, Boolean, character or enum by value. One
    // string, record, or var or out parameter is enough to clear it. Const parameters count as by
    // value.
    r.scalarFrame = true;
    for (size_t i = 0; i < ctx.slotTypes.size(); ++i) {
        const Type* t = ctx.slotTypes[i];
        const bool byValue = i >= r.sig.params.size() || r.sig.params[i].mode == Param::ByValue ||
                             r.sig.params[i].mode == Param::Const;
        if (!t || !byValue ||
            (t->kind != TK::Integer && t->kind != TK::Float && t->kind != TK::Boolean &&
             t->kind != TK::Char && t->kind != TK::Enum))
            r.scalarFrame = false;
    }
}

// Searches from the class towards its ancestors and stops at the first one that has the name, so a
// derived class hides the whole overload list of its parent. The name must be in lower case. When
// nothing is found the result is -1 and *list is left untouched.
int Compiler::findMethod(const ClassInfo* c, const std::string& l, std::vector<int>** list) {
    for (auto* k = c; k; k = k->parent) {
        auto it = k->methods.find(l);
        if (it != k->methods.end()) {
            *list = const_cast<std::vector<int>*>(&it->second);
            // The list has at least one element, because addMethod creates it by appending to it.
            return it->second.front();
        }
    }
    return -1;
}

// The nearest class wins, as in findMethod. The result points into the class's own table and is
// null when no ancestor has the property.
const PropInfo* Compiler::findProp(const ClassInfo* c, const std::string& l) {
    for (auto* k = c; k; k = k->parent) {
        auto it = k->props.find(l);
        if (it != k->props.end())
            return &it->second;
    }
    return nullptr;
}

// Emits code that leaves the arguments on the stack in parameter order. Parameters below first
// must already be there, as Self is for a method call. On return there is one value for each
// remaining parameter, written out or taken from its default.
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
                    // The callee writes through the address, so the types must match and no
                    // conversion is tried.
                    if (!sameType(d.type, p.type))
                        fail(ap, "Type mismatch");
                    pushAddress(d, ap);
                } else if (p.type->kind == TK::ArrayOfConst) {
                    parseArrayOfConst();
                } else if (p.type->kind == TK::OpenArray && is(Tok::LBrack)) {
                    next();
                    // The elements are pushed one by one and OP_MKARR gathers them: [1, 2, 3]
                    // gives three pushes and a count of 3, and [] gives a count of 0.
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
                        // A routine's name without a parenthesis is passed as a reference, a
                        // constant holding its index. With a parenthesis it is a call, and
                        // parseExpr supplies its result as the argument.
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
                    // The callee may change a by-value record or static array, so it gets its own
                    // copy. A const parameter of such a type is passed without one.
                    if (valueSem(p.type) && p.mode == Param::ByValue)
                        emitOp(OP_CLONE);
                }
                ++idx;
            } while (accept(Tok::Comma));
        }
        expect(Tok::RParen);
    }
    // Parameters not written in the call take their defaults. For (a; b = 2; c = 3) a call with
    // just 1 pushes 1, 2 and 3. The first one without a default is an error, which also covers a
    // call with no parentheses at all.
    for (; idx < sig.params.size(); ++idx) {
        if (!sig.params[idx].hasDefault)
            fail(at, "Invalid number of parameters");
        Operand v{sig.params[idx].type, true, sig.params[idx].def};
        materialize(v);
    }
}

Compiler::Operand Compiler::callRoutine(Sym* s, const SrcPos& at) {
    // The signature is copied, so it stays valid even if parsing the arguments changes the routine
    // table.
    const Signature sig = prog_.routines[size_t(s->index)].sig;
    parseArgs(sig, at, 0);
    emitAt(at, OP_CALL, s->index);
    return Operand{sig.result ? sig.result : tVoid, false, {}};
}

Compiler::Operand Compiler::callHost(int hi, const SrcPos& at, bool hasSelf) {
    const Signature sig = prog_.hosts[size_t(hi)]->sig;
    // For a method the object is already on the stack as argument 0, so the written arguments
    // begin at parameter 1.
    parseArgs(sig, at, hasSelf ? 1 : 0);
    emitAt(at, OP_CALLH, hi);
    return Operand{sig.result ? sig.result : tVoid, false, {}};
}

} // namespace ps
