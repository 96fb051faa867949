// Designators: variables, fields, elements, properties and method calls, loaded or stored.
#include "psCompilerImpl.h"

namespace ps {

// ------------------------------------------------------------------------------------------------
// designators, calls

bool Compiler::withMember(Desig& d) {
    if (!is(Tok::Ident))
        return false;
    // Scopes are tried from the innermost `with` outwards, so the inner object wins when two open
    // ones share a member name. Returning false leaves the current token in place for the ordinary
    // symbol lookup.
    for (size_t i = withs_.size(); i-- > 0;) {
        const WithScope& w = withs_[i];
        bool has = false;
        if (w.type->kind == TK::Record) {
            for (const Field& f : w.type->fields)
                has = has || lower(f.name) == tok_.lower;
        } else {
            std::vector<int>* ms = nullptr;
            has = findMethod(w.type->cls, tok_.lower, &ms) >= 0 || findProp(w.type->cls, tok_.lower);
        }
        if (!has)
            continue;
        // The designator first stands for the `with` object itself; selectMember then narrows it,
        // just as if the script had written the object and a dot.
        d.k = Desig::K(w.k);
        d.slot = w.slot;
        d.type = w.type;
        // Position and spelling are saved before next(), because selectMember inspects the token
        // after the name to find "(" or "[".
        const SrcPos np = tok_.pos;
        const std::string name = tok_.text;
        next();
        selectMember(d, name, np);
        return true;
    }
    return false;
}

// Parses a name and its selectors but leaves the last access open: the caller completes it with
// loadDesig, storeDesig or pushAddress. Code for the prefix is already emitted, so any address,
// index or object that access needs is on the stack by then. A `with` member is tried before the
// symbol table and therefore hides variables and routines of the same name.
Compiler::Desig Compiler::parseDesignator() {
    const SrcPos at = tok_.pos;
    Desig d;
    if (!withs_.empty() && withMember(d)) {
        selectors(d);
        return d;
    }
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
        // The constant travels in the operand with no code emitted, which lets binaryStep fold it
        // with a constant neighbour.
        d.op = Operand{s->type, true, s->cval};
        d.type = s->type;
        d.writable = false;
        break;
    case Sym::Var:
        d.type = s->type;
        d.slot = s->slot;
        // The slot of a var or out parameter holds the address of another variable, so it needs a
        // kind of its own: pushAddress loads the slot as it is, while loadDesig and storeDesig go
        // through it.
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
        // A type name before "(" is a cast and gives a value. Otherwise it stays a bare type, from
        // which selectMember can pick a constructor; loading, storing or addressing it is an
        // error.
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
        // A function's own name before ":=" is its result variable, otherwise a call: inside F, `F
        // := 1` writes the result slot and `x := F` recurses. The test relies on next() having
        // moved to the token after the name.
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

// Leaves the address of the designated variable on top of the stack and turns d into Addr, so
// repeating the call emits nothing more. Values, properties and string characters have no address
// and are refused.
void Compiler::pushAddress(Desig& d, const SrcPos& at) {
    switch (d.k) {
    case Desig::IdxVar:
        // the index is on the stack already: put the array's address under it
        emitOp(d.idxGlobal ? OP_ADDRG : OP_ADDRL, d.slot);
        emitOp(OP_SWAP);
        // idxInfo packs the low bound in the upper 32 bits and the element count in the lower 32.
        // For array[1..10] it is 0x10000000A, giving 1 and 10. Arrays without a fixed length store
        // 0xFFFFFFFF, which must become -1 again and not 4294967295.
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
        // A direct element has just its index on the stack and no instruction chosen yet. A
        // further selector needs the element's address as its base, so that is settled before
        // anything else is pushed on top.
        if (d.k == Desig::IdxVar && (is(Tok::LBrack) || is(Tok::Dot) || is(Tok::LParen)))
            pushAddress(d, at);
        if (is(Tok::LBrack)) {
            // Properties and string characters cannot be addressed, so the value is fetched here
            // and the new index applies to that value.
            if (d.k == Desig::Prop || d.k == Desig::StrChar) {
                Operand v = loadDesig(d);
                d.k = Desig::Val;
                d.op = v;
            }
            Type* t = d.type;
            if (t->kind == TK::String) {
                next();
                // A string variable is indexed through its address so that `s[1] := 'x'` can
                // change it. For a string value the value itself is the base and its characters
                // are read-only.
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
                // Each pass consumes one index, so `a[i, j]` works like `a[i][j]`; d carries the
                // element type and kind into the next pass.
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
                    // The base goes on the stack before the index, as an address if there is one
                    // and as a value otherwise. A direct array pushes no base, since its slot goes
                    // into the instruction.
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
                        // A constant index is checked while compiling: with array[1..10], `a[0]`
                        // stops here.
                        if (ix.isConst && (ix.cval.i < t->low || ix.cval.i > t->high))
                            fail(ip, "Constant out of range");
                    } else {
                        convert(ix, tInt64, ip);
                    }
                    materialize(ix);
                    // A count of -1 marks arrays whose length is not part of the type; their low
                    // bound is 0.
                    const int64_t cnt = t->kind == TK::StaticArray ? t->count() : -1;
                    const int32_t low = t->kind == TK::StaticArray ? int32_t(t->low) : 0;
                    if (direct) {
                        d.idxGlobal = d.k == Desig::Global;
                        d.idxPos = ip;
                        d.k = Desig::IdxVar;
                        // The count fits 32 bits because `direct` required it to be below
                        // INT32_MAX.
                        d.idxInfo = (int64_t(low) << 32) | int64_t(uint32_t(cnt < 0 ? -1 : int32_t(cnt)));
                        d.type = t->elem;
                        // In a do-while loop `continue` jumps to the condition, so the comma is
                        // still tested and a second index is picked up.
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
                // The nearest class in the ancestor chain that names a default property supplies
                // it. The "[" is left unread for selectProperty.
                for (auto* k = c; k && !p; k = k->parent)
                    if (!k->defaultProp.empty())
                        p = findProp(k, k->defaultProp);
                if (!p)
                    fail(at, "Class has no default property");
                selectProperty(d, p, at);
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
            selectMember(d, fname, np);
            continue;
        }
        // The procedure value is pushed first and the arguments above it, with the parameter count
        // in the call instruction. Without "(" the designator stays the variable, so its value can
        // be read or replaced.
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

// The member `fname` of what d designates: a record field, a method call, a property or, on a class
// name, a constructor.
void Compiler::selectMember(Desig& d, const std::string& fname, const SrcPos& np) {
    const SrcPos at = np;
    const std::string fl = lower(fname);
    Type* t = d.type;
    if (t->kind == TK::Record) {
        int fi = -1;
        for (size_t i = 0; i < t->fields.size(); ++i)
            if (lower(t->fields[i].name) == fl)
                fi = int(i);
        if (fi < 0)
            fail(np, "Unknown identifier '" + fname + "'");
        // With an address at hand the field is reached by address and stays assignable. A record
        // that is merely a value, such as a function result, gives a field that can be read but
        // not stored.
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
        return;
    }
    if (t->kind == TK::Class) {
        const ClassInfo* c = t->cls;
        if (d.k == Desig::TypeR) {
            // constructors of this class (or the nearest ancestor that has them) by name
            std::vector<int> named;
            // The search stops at the first class that has a constructor of this name, so
            // overloads further up the chain do not take part.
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
                    // The current token is "(", so peek(0) is the first token inside it. For `(a,
                    // f(b, c))` the count starts at 1, the first comma makes it 2, and the comma
                    // inside f( ) is at depth 1 and ignored.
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
                // If no parameter count matches, the first constructor found stays chosen.
                for (int ci : named)
                    if (prog_.hosts[size_t(ci)]->sig.params.size() == nargs)
                        chosen = ci;
            }
            d.k = Desig::Val;
            d.op = callHost(chosen, np, false);
            d.type = d.op.type;
            d.writable = false;
            return;
        }
        std::vector<int>* ms = nullptr;
        // Methods are looked up before properties, so a method hides a property of the same name.
        const int mi = findMethod(c, fl, &ms);
        if (mi >= 0) {
            // The object must be on the stack before callHost handles the arguments; the `true`
            // tells it that one is there.
            Operand obj = loadDesig(d);
            materialize(obj);
            d.k = Desig::Val;
            d.op = callHost(mi, np, true);
            d.type = d.op.type;
            d.writable = false;
            return;
        }
        const PropInfo* p = findProp(c, fl);
        if (!p)
            fail(np, "Unknown identifier '" + fname + "'");
        // This expect can only fail: an indexed property without "[" is reported here, since
        // selectProperty skips that token unchecked.
        if (!p->indexTypes.empty() && !is(Tok::LBrack))
            expect(Tok::LBrack);
        selectProperty(d, p, np);
        return;
    }
    fail(np, "Record, object or class type required");
}

// The object is pushed, then the property's indexes when it has any (the "[" is at hand then); the
// designator becomes the property.
void Compiler::selectProperty(Desig& d, const PropInfo* p, const SrcPos& at) {
    Operand obj = loadDesig(d);
    materialize(obj);
    if (!p->indexTypes.empty()) {
        next(); // "["
        for (size_t i = 0; i < p->indexTypes.size(); ++i) {
            if (i)
                expect(Tok::Comma);
            Operand ix = parseExpr();
            convert(ix, p->indexTypes[i], at);
            materialize(ix);
        }
        expect(Tok::RBrack);
    }
    // No accessor is called yet. The object and indexes wait on the stack until loadDesig emits
    // the getter or storeDesig the setter.
    d.k = Desig::Prop;
    d.prop = p;
    d.type = p->type;
    d.writable = p->setter >= 0;
}

// Turns any designator into a value. A Val is returned untouched, constant or not; the others emit
// one load and become Val, so a second call does not load again.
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

// Completes an assignment. Any address, index or object was pushed earlier, so the converted value
// ends up on top of it. d.writable is not tested here; callers have to refuse read-only
// designators first.
void Compiler::storeDesig(Desig& d, Operand& v, const SrcPos& at) {
    convert(v, d.type, at);
    materialize(v);
    // A nonzero wrap code selects the store that also cuts the integer to the target's width;
    // otherwise types with value semantics get the copying store, and the rest a plain one.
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
        // One operand carries both slot and wrap code: slot 3 with code 2 becomes 3 + 2 * 2097152
        // = 4194307. This is why selectors allows direct access just for slots below 1 << 21.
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

} // namespace ps
