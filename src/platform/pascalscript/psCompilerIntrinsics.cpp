// The built-in routines the compiler expands itself (Length, Inc, High, Ord, ...) and type casts.
#include "psCompilerImpl.h"

#include <cmath>

namespace ps {

// Parses casts and calls to built-in routines and turns each into inline code or a folded
// constant. A constant operand carries its value in cval and has emitted nothing yet, while a
// non-constant one is already on the operand stack, so a branch that drops a computed value has to
// emit OP_POP. callIntrinsic picks its branch by the symbol's index, checks the argument types and
// returns an operand that tells the caller whether a value is waiting on the stack. Statement-like
// routines return tVoid and leave nothing there. Casts go through convert, with its last argument
// set to true except for Char to String.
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
    // The symbol's index is compared with these values directly, so inserting or reordering a name
    // here changes what the existing indexes select.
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
            // parseRoutine sets resultSym for functions, so Exit with a value is refused where
            // there is no result to store it in. The value goes into the Result slot before
            // emitExit, as if the body had assigned Result and then left.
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
        // The leave code for try blocks opened inside the loop has to precede the jump, because
        // nothing after the jump runs. The jump has no target yet, so its position is kept in the
        // innermost loop's list.
        emitLeave(loops_.back().tryDepth);
        const int j = emitOp(OP_JMP);
        (id == Break ? loops_.back().breaks : loops_.back().continues).push_back(j);
        return Operand{tVoid, false, {}};
    }
    case Halt:
        // The argument is optional and must be a constant expression. Its value is not passed on
        // to OP_HALT.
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
        // A name may be a type, a variable or a value, and these differ in what is on the stack.
        // For a type, or a variable whose bounds are fixed by its type, isTypeRef is set and the
        // type alone gives the answer.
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
                    // For these two kinds parseDesignator has left an address or index on the
                    // stack. The bounds don't need it, and it would stay below later values if it
                    // were not popped.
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
            // A static array that was produced as a value also has its bounds in its type. It is
            // dropped here, and isTypeRef then stops the later branches from popping a second
            // time.
            if (val.type && !val.isConst && (t->kind == TK::StaticArray)) {
                emitOp(OP_POP);
                isTypeRef = true;
            }
        } else {
            val = parseExpr();
            t = val.type;
        }
        expect(Tok::RParen);
        // Sizes are folded from the type: a 32-bit integer gives 4, tExt gives 10, and kinds not
        // listed, such as strings and classes, give the default of 8.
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
        // A constant string or character has pushed nothing, so its length folds without a pop.
        // 'abc' gives 3 and a character gives 1.
        if (val.type && val.isConst && (t->kind == TK::String || t->kind == TK::Char) && id == Length)
            return Operand{tInt, true,
                           Value::ofInt(t->kind == TK::Char ? 1 : int64_t(strOf(val.cval).size()))};
        if (t->kind == TK::StaticArray) {
            if (val.type && !isTypeRef && !val.isConst)
                emitOp(OP_POP);
            const int64_t v = id == Length ? t->count() : id == High ? t->high : t->low;
            return Operand{tInt, true, Value::ofInt(v)};
        }
        // Length of a character value must get past this branch to the one near the end, hence the
        // test on id. Bounds of ordinals narrower than 64 bits keep the argument's own type, so
        // High of an unsigned 8-bit integer is 255 in that type.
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
            // The lower bound is fixed, 1 for strings and 0 for arrays, but the argument has been
            // evaluated and its value must still come off the stack.
            if (id == Low) {
                emitOp(OP_POP);
                return Operand{tInt, true, Value::ofInt(t->kind == TK::String ? 1 : 0)};
            }
            emitOp(OP_LENGTH, t->kind == TK::String ? 0 : 1);
            // Arrays count from 0 and strings from 1. Five array elements therefore give High 4,
            // five characters give High 5, and an empty array gives -1.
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
        // The next case follows without a break, so this relies on fail not returning.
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
        // The address has to lie below the new length on the stack, so it is pushed before the
        // length expression is parsed.
        pushAddress(d, ap);
        expect(Tok::Comma);
        Operand n = parseExpr();
        convert(n, tInt64, ap);
        materialize(n);
        expect(Tok::RParen);
        // For an array the instruction carries the element type as a raw pointer, so that Type
        // must live as long as the code does.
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
        // The address is computed once and duplicated, one copy for reading and one for the final
        // store. In Inc(a[f(x)]) the function f therefore runs a single time.
        if (!simple) {
            pushAddress(d, ap);
            emitOp(OP_DUP);
            emitOp(OP_DEREF);
        } else {
            // A copy is loaded, because d must still describe the variable when the store is
            // emitted below.
            Desig tmp = d;
            loadDesig(tmp);
        }
        if (setOp) {
            expect(Tok::Comma);
            // Exclude needs the one-element set [e]. The empty set goes on top of the variable's
            // value, OP_SETINCL adds e to it, and OP_SETDIFF subtracts the result. Include adds e
            // straight to the variable's value.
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
        // A non-zero code selects the store that wraps to the variable's width: 8 for an unsigned
        // 8-bit integer and 8 + 256 = 264 for a signed one. Adding 1 to an unsigned 8-bit 255 thus
        // stores 0. Types with code 0 take the plain store.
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
            // The argument is duplicated rather than parsed again, so its side effects happen
            // once.
            if (id == Sqr) {
                emitOp(OP_DUP);
                emitOp(fl ? OP_MULF : OP_MULI);
            } else {
                // One copy is used up by the comparison with zero and the other stays as the
                // result. For -5 the test holds and the negation gives 5; for 5 OP_JZ skips the
                // negation.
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
        // Ord of a 64-bit integer stays 64-bit so that no high bits are lost, while Succ and Pred
        // keep the argument's own type.
        Type* rt = id == Ord   ? (t->bits == 64 && t->kind == TK::Integer ? tInt64 : tInt)
                   : id == Chr ? tChar
                   : id == Odd ? tBool
                               : t;
        if (a.isConst) {
            int64_t v = a.cval.i;
            // Chr keeps the low 8 bits, unsigned: Chr(321) gives 321 - 256 = 65. The OP_WRAP below
            // does the same for values known at run time.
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
        // Ord has no branch here, since the ordinal value on the stack is already its result and
        // only the type changes.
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
