// Statements: control flow, exception frames, assignments and calls.
#include "psCompilerImpl.h"

namespace ps {

// ------------------------------------------------------------------------------------------------
// statements

void Compiler::parseStatementList(Tok end1, Tok end2) {
    // An empty statement consumes nothing, so "a;; b" and a semicolon before the closing word both
    // work. The closing word is left as the current token for the caller to consume, since some
    // callers accept two and must see which one came.
    for (;;) {
        parseStatement();
        if (accept(Tok::Semi))
            continue;
        if (is(end1) || is(end2))
            return;
        failExpected("';'");
    }
}

// A token that can only close or separate statements counts as an empty statement: nothing is
// consumed or emitted, and the caller decides whether the token fits there. BEGIN..END recurses
// through parseStatementList and gets no OP_STMT of its own.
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
    // The position is pushed first, so size() - 1 is its index in prog_.stmts, and OP_STMT carries
    // that index rather than the position itself.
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
        parseWith();
        return;
    case Tok::KGoto:
        fail(tok_.pos, "'GOTO' is not supported");
    case Tok::Eof:
        fail(tok_.pos, "Unexpected end of file");
    default:
        failExpected("Identifier");
    }
}

// For "if c then A else B" the layout is: c, JZ to B, A, JMP past B, B. Without ELSE the JZ lands
// right after A.
void Compiler::parseIf() {
    next();
    const SrcPos at = tok_.pos;
    Operand c = parseExpr();
    convert(c, tBool, at);
    materialize(c);
    expect(Tok::KThen);
    const int jf = emitOp(OP_JZ);
    parseStatement();
    // A nested IF is parsed completely inside the parseStatement call above, so it takes the ELSE
    // first: in "if a then if b then X else Y" the ELSE belongs to "if b".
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
    // The context opens only after the condition, so it covers the body alone. Besides the two
    // lists of jumps to patch, it notes how many try levels were open when the loop began, in the
    // same terms as emitLeave's toDepth.
    loops_.push_back(LoopCtx{{}, {}, tries_.size()});
    parseStatement();
    LoopCtx lc = std::move(loops_.back());
    loops_.pop_back();
    for (int c2 : lc.continues)
        patchTo(c2, top);
    // jf equals top only when emitOp folded the whole condition and its jump into the one
    // instruction at top. The jump back can then be a fused op too, chosen by offset: a head of
    // OP_JNEQ_LK + 2 gives OP_LOOPW_EQ_LK + 2. Both op ranges must therefore keep the same order
    // in the enum.
    const Op head = Op(prog_.code[size_t(top)].op);
    if (jf == top && head >= OP_JNEQ_LK && head <= OP_JNGE_LK)
        emitJumpBack(Op(OP_LOOPW_EQ_LK + (head - OP_JNEQ_LK)), top);
    else if (jf == top && head >= OP_JNEQ_GK && head <= OP_JNGE_GK)
        emitJumpBack(Op(OP_LOOPW_EQ_GK + (head - OP_JNEQ_GK)), top);
    else
        emitJumpBack(OP_LOOP, top);
    // Patched after the jump back is emitted, so a false condition and the breaks all land just
    // past the loop.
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
    // CONTINUE goes forward to the condition, which has no code yet at this point, whereas in a
    // WHILE loop it goes back to top.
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
    // The loop code stores to and steps the variable directly by its slot, so var, out and const
    // parameters are refused.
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
    // The start value is stored before the limit is evaluated, so a limit that mentions the
    // variable sees the new value: "for i := 5 to i" gets the limit 5.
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
    // The limit is evaluated once and kept in a temporary, so changes the body makes to its
    // operands do not move it. The temporary is global only in the main program, while the loop
    // variable may be a global used inside a routine; hence the two separate flags, g and
    // inMain().
    const int tmp = allocTemp(tInt64);
    emitOp(inMain() ? OP_STOREG : OP_STOREL, tmp);
    expect(Tok::KDo);
    // skip the loop when the range is empty
    emitOp(g ? OP_LOADG : OP_LOADL, s->slot);
    emitOp(inMain() ? OP_LOADG : OP_LOADL, tmp);
    // This tests for emptiness, not for continuing: "for i := 5 to 3" finds 5 > 3 and jumps past
    // the loop. It lies before top, so it runs once.
    emitOp(down ? OP_LTI : OP_GTI);
    const int jskip = emitOp(OP_JNZ);
    const int top = here();
    loops_.push_back(LoopCtx{{}, {}, tries_.size()});
    parseStatement();
    LoopCtx lc = std::move(loops_.back());
    loops_.pop_back();
    // CONTINUE lands on the stepping instruction, so the variable still advances. As an example of
    // the packed operand, temporary 7 in a DOWNTO loop over a local variable inside a routine
    // gives 7 + 2^32 = 4294967303.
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
    // The selector is evaluated once and each label reloads it from this temporary. For "1, 3..5:
    // S" the code is: test 1, test 3..5, JMP to the next branch, S, JMP to the end.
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
                // A label written as a single character may come as a Char constant; this turns it
                // into a string so that OP_EQS compares two strings.
                convert(lo, tStr, lp);
                emitOp(gm ? OP_LOADG : OP_LOADL, tmp);
                materialize(lo);
                emitOp(OP_EQS);
                toBody.push_back(emitOp(OP_JNZ));
            } else {
                if (!lo.type->isOrdinal())
                    fail(lp, "Type mismatch");
                // Both bounds are inclusive. With 3..5, a selector of 4 passes the first test and
                // the second jumps to the body; a selector of 2 fails the first and goes on to the
                // next label through jn.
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
        // Reached when no label of this branch matched. It skips the body, which starts right
        // behind it and is where the jumps in toBody are sent.
        const int jnext = emitOp(OP_JMP);
        for (int j : toBody)
            patchHere(j);
        parseStatement();
        // A finished body jumps to the end of the whole statement, so control never falls into the
        // next branch.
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
    // Walks from the innermost level outwards: with three levels open and toDepth 1 it leaves
    // levels 2 and 1 and keeps level 0. The test compares before it decrements, so the unsigned
    // index is fine with toDepth 0.
    for (size_t i = tries_.size(); i-- > toDepth;) {
        TryLevel& L = tries_[i];
        if (L.kind == TryLevel::Handler) {
            emitOp(OP_ENDEXCEPT);
            continue;
        }
        // While the body of a TRY is being parsed it is unknown whether EXCEPT or FINALLY will
        // follow, so the exit is emitted as if for FINALLY. Both instructions are recorded in the
        // level, and parseTry later either patches the jump to the finally block or turns the pair
        // into OP_NOP.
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
    // Cleared before the block is entered, so a slot still set from an earlier pass through the
    // same statement is not taken for a pending exit. The index is kept because an EXCEPT block
    // has no use for the instruction.
    const int clr = emitOp(OP_CLEARPEND, lvl.pendSlot, lvl.pendGlobal ? 1 : 0);
    const int tr = emitOp(OP_TRY);
    tries_.push_back(lvl);
    parseStatementList(Tok::KExcept, Tok::KFinally);
    // The level is removed before the finally block or the handlers are parsed, so an exit from
    // inside those does not run through this TRY again.
    TryLevel L = std::move(tries_.back());
    tries_.pop_back();
    if (accept(Tok::KFinally)) {
        // Bit 0 marks a finally block, bit 1 a global pending slot, and the slot number starts at
        // bit 2: global slot 5 gives 1 + 2 + 20 = 23. An except block stores 0.
        prog_.code[size_t(tr)].b = 1 | (L.pendGlobal ? 2 : 0) | (int64_t(L.pendSlot) << 2);
        // Only the normal path runs this instruction. The exception target and the jumps from
        // emitLeave are patched to the place after it, because emitLeave has already emitted its
        // own OP_POPTRY.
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
    // The instructions are blanked, not erased, since erasing would shift the code and spoil the
    // indexes already held by jumps. An exit from the body then runs its OP_POPTRY and simply
    // falls through.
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
    // While this level is open, emitLeave emits OP_ENDEXCEPT for an exit from a handler. It uses
    // no pending slot, so only the kind is set.
    TryLevel h;
    h.kind = TryLevel::Handler;
    tries_.push_back(h);
    // ON is an ordinary identifier to the lexer and is recognised by its text, here at the start
    // of the block only.
    if (is(Tok::Ident) && tok_.lower == "on") {
        while (is(Tok::Ident) && tok_.lower == "on") {
            next();
            std::string var;
            SrcPos vp = tok_.pos;
            // The colon tells "on E: SomeClass do" from "on SomeClass do", in which case var stays
            // empty and no variable is declared.
            if (peek().kind == Tok::Colon) {
                var = expectIdent();
                expect(Tok::Colon);
            }
            const SrcPos tp = tok_.pos;
            Type* ct = parseTypeIdent();
            if (ct->kind != TK::Class)
                fail(tp, "Class type expected");
            emitOp(OP_EXCOBJ);
            // The address of the class goes into the instruction itself, so this code is usable
            // only in the same process and while that class object exists.
            emitOp(OP_ISCLASS, 0, int64_t(reinterpret_cast<intptr_t>(ct->cls)));
            const int jn = emitOp(OP_JZ);
            expect(Tok::KDo);
            // The scope ends with the handler's statement, so two handlers may both name their
            // variable E with different types.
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
            // Reached when none of the class tests matched and there is no ELSE: the exception
            // goes on to the next outer level.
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

// A bare RAISE, recognised by a token that ends a statement, raises the current exception again.
// Both forms carry the position of the word RAISE, taken before next().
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

// All open try levels are left first, innermost to outermost. The target of the jump is not known
// yet, so its index is collected in rc_->exits.
void Compiler::emitExit() {
    emitLeave(0);
    rc_->exits.push_back(emitOp(OP_JMP));
}

// with a, b do S: the members of a and b (b's first) are reachable by name in S. An object is
// evaluated once into a temporary that keeps it alive for the statement; a record must be a variable,
// so that assignments to its fields reach it.
void Compiler::parseWith() {
    next();
    // Scopes are added as the list is parsed, and cutting back to this size removes exactly those
    // of this statement, leaving those of an enclosing WITH.
    const size_t outer = withs_.size();
    std::vector<std::pair<int, bool>> temps; // slot, global
    do {
        const SrcPos at = tok_.pos;
        if (!is(Tok::Ident))
            failExpected("Identifier");
        Desig d = parseDesignator();
        // The scope refers to the variable's own slot, so nothing is copied or emitted. A record
        // reached by another kind of designator fails the class check below.
        if (d.type && d.type->kind == TK::Record &&
            (d.k == Desig::Local || d.k == Desig::Global || d.k == Desig::VarParam)) {
            withs_.push_back(WithScope{d.type, int(d.k), d.slot});
            continue;
        }
        if (!d.type || d.type->kind != TK::Class || d.k == Desig::TypeR)
            fail(at, "Record, object or class type required");
        Operand o = loadDesig(d);
        materialize(o);
        const int slot = allocTemp(d.type);
        emitOp(inMain() ? OP_STOREG : OP_STOREL, slot);
        temps.emplace_back(slot, inMain());
        withs_.push_back(WithScope{d.type, int(inMain() ? Desig::Global : Desig::Local), slot});
    } while (accept(Tok::Comma));
    expect(Tok::KDo);
    parseStatement();
    withs_.resize(outer);
    // the temporaries let go of their objects, as the statement ends
    for (auto& [slot, global] : temps) {
        emitOp(OP_PUSHC, constIndex(Value::ofHeap(nullptr, VT::Obj)));
        emitOp(global ? OP_STOREG : OP_STOREL, slot);
    }
}

void Compiler::parseAssignOrCall() {
    const SrcPos at = tok_.pos;
    const Token first = tok_;
    Desig d = parseDesignator();
    // The positions of prev_ and first agree only if the designator was a single token, which
    // rules out S[1] and R.Name. Together with the peek this finds "S := S", and the token after
    // the second S then decides between appending and an ordinary assignment.
    if (is(Tok::Assign) && first.kind == Tok::Ident && prev_.pos.row == first.pos.row &&
        prev_.pos.file == first.pos.file && prev_.pos.col == first.pos.col &&
        (d.k == Desig::Local || d.k == Desig::Global) && d.type && d.type->kind == TK::String &&
        peek().kind == Tok::Ident && peek().lower == first.lower) {
        next();
        if (peek().kind == Tok::Plus) {
            appendAssignment(d, at);
            return;
        }
        const SrcPos ap = tok_.pos;
        Operand v = parseExpr();
        storeDesig(d, v, ap);
        return;
    }
    if (is(Tok::Assign)) {
        if (d.k == Desig::Val || d.k == Desig::TypeR || !d.writable)
            fail(at, "Variable expected");
        next();
        const SrcPos ap = tok_.pos; // a type mismatch is reported where the value begins
        Operand v;
        // A routine named without a parenthesis is stored as a value, its index, instead of being
        // called. With a parenthesis the normal expression path handles it.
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
    // Parsing the designator already emitted the call, so only an unused function result has to be
    // dropped; a procedure leaves nothing on the stack.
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

// `S := S + a + b ...` for a string variable S: the rest (a + b ...) is appended to S where it lies,
// so a string built up in a loop grows in place instead of being copied at every step. S is read
// first as always; where the rest calls script code or takes an address (either could change S
// meanwhile) or is no string, the ordinary concatenation and store follow.
void Compiler::appendAssignment(Desig& d, const SrcPos& at) {
    next(); // S
    const SrcPos pp = tok_.pos;
    Desig src = d; // loading may turn the designator into a value
    Operand l = loadDesig(src);
    materialize(l);
    // Marks the code after the load of S, so the scan below sees only the instructions of the
    // rest.
    const int from = here();
    next(); // +
    Operand r = parseExpr();
    materialize(r);
    bool inPlace = r.type && (r.type->kind == TK::String || r.type->kind == TK::Char);
    for (int i = from; inPlace && i < here(); ++i) {
        const Op op = Op(prog_.code[size_t(i)].op);
        if (op == OP_CALL || op == OP_CALLIND || op == OP_ADDRL || op == OP_ADDRG)
            inPlace = false;
    }
    if (inPlace) {
        if (r.type->kind == TK::Char)
            emitOp(OP_C2S);
        emitAt(at, d.k == Desig::Local ? OP_APPENDL : OP_APPENDG, d.slot);
        return;
    }
    // Both operands are already on the stack in order, so the fallback only adds the concatenation
    // and the store, without parsing or evaluating anything twice.
    Operand v = binary(Tok::Plus, l, r, pp, false);
    storeDesig(d, v, pp);
}

} // namespace ps
