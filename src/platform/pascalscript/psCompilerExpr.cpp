// Expressions: operators with constant folding, factors, set and open-array literals.
#include "psCompilerImpl.h"

#include <algorithm>
#include <cstring>

namespace ps {

// ------------------------------------------------------------------------------------------------
// expressions

void Compiler::materialize(Operand& o) {
    // A non-constant operand already has its value on the stack, so there is nothing to push.
    if (!o.isConst)
        return;
    const Value& v = o.cval;
    switch (v.t) {
    case VT::Int:
        emitOp(OP_PUSHI, 0, v.i);
        break;
    case VT::Float: {
        int64_t bits;
        // The double's bit pattern is copied into the integer operand; a numeric cast would lose
        // the fraction.
        std::memcpy(&bits, &v.d, 8);
        emitOp(OP_PUSHF, 0, bits);
        break;
    }
    default:
        emitOp(OP_PUSHC, constIndex(v));
        break;
    }
    // Clearing the flag keeps a second call from pushing the value twice. cval stays intact, and
    // binaryStep and binary still read it afterwards.
    o.isConst = false;
}

// Lowest precedence level: comparisons, `in` and `is`, grouped from the left, so `a = b = c`
// compares the result of `a = b` with c. The guard counts the nesting for as long as this call
// lasts.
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
        // The right side of `is` is a type name and not an expression, so binaryStep cannot handle
        // it. The class pointer itself goes into the instruction, which ties the code to this
        // process and to the lifetime of that ClassInfo.
        if (op == Tok::KIs) {
            materialize(l);
            Type* ct = parseTypeIdent();
            if (l.type->kind != TK::Class || ct->kind != TK::Class)
                fail(at, "Type mismatch");
            emitOp(OP_ISCLASS, 0, int64_t(reinterpret_cast<intptr_t>(ct->cls)));
            l = Operand{tBool, false, {}};
            continue;
        }
        // Tok::Eof cannot equal any operator accepted above, so comparisons get no short-circuit
        // jump.
        l = binaryStep(op, std::move(l), at, Tok::Eof, OP_NOP, &Compiler::parseSimple);
    }
}

Compiler::Operand Compiler::parseSimple() {
    // A leading sign belongs to the first factor (parseFactor), as in Free Pascal and Delphi:
    // -1 shr 28 shifts minus one, -i and $FF masks minus i.
    Operand l = parseTerm();
    for (;;) {
        const Tok op = tok_.kind;
        if (op != Tok::Plus && op != Tok::Minus && op != Tok::KOr && op != Tok::KXor)
            return l;
        const SrcPos at = tok_.pos;
        next();
        // For `or` on a Boolean the jump is taken when the left side is true, which already
        // decides the result.
        l = binaryStep(op, std::move(l), at, Tok::KOr, OP_JNZK, &Compiler::parseTerm);
    }
}

// The right operand of `op` and the result: two constants fold (dropping the code emitted for the
// left one), `shortOp` on a boolean left operand skips the right one with `shortJump` when the left
// decides, anything else goes to binary(). The left operand is taken over, so that a chain of
// constants ('a' + 'b' + ...) keeps extending one string instead of copying it at every step.
Compiler::Operand Compiler::binaryStep(Tok op, Operand l, const SrcPos& at, Tok shortOp, Op shortJump,
                                       Operand (Compiler::*parseRight)()) {
    // The mark lies before the left constant's push, so dropping back to it removes that push, a
    // short-circuit jump and whatever the right side added.
    const CodeMark m = markCode();
    const bool lConst = l.isConst;
    // The left value has to be pushed before the right side is parsed, because it is not yet known
    // whether that one is constant. For `2 + x` the push stays; for `2 + 3` it is dropped again
    // and the constant 5 is returned.
    materialize(l); // a constant stays in l.cval for folding
    int jshort = -1;
    if (op == shortOp && l.type->kind == TK::Boolean)
        jshort = emitOp(shortJump);
    Operand r = (this->*parseRight)();
    if (lConst && r.isConst) {
        dropCode(m);
        // materialize cleared this flag, and foldBinary may have to push the value once more.
        l.isConst = true;
        return foldBinary(op, std::move(l), r, at);
    }
    if (jshort >= 0) {
        // The jump was emitted on the strength of the left type alone, so the right side has to be
        // Boolean as well. A constant left side with a non-constant right side, as in `False and
        // f(x)`, also takes this path and is not folded.
        if (r.type->kind != TK::Boolean)
            fail(at, "Type mismatch");
        materialize(r);
        // The jump lands after the right operand, where exactly one Boolean must be on the stack
        // whichever way was taken.
        patchHere(jshort);
        return Operand{tBool, false, {}};
    }
    // At this point the left value is on the stack, while r may still be an unpushed constant,
    // which binary pushes itself.
    return binary(op, l, r, at, lConst);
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
        // `as` takes a type name on its right. It changes the static type of the operand, so
        // members of the target class can be selected afterwards, and the check itself happens at
        // run time.
        if (op == Tok::KAs) {
            materialize(l);
            Type* ct = parseTypeIdent();
            if (l.type->kind != TK::Class || ct->kind != TK::Class)
                fail(at, "Type mismatch");
            emitAt(at, OP_ASCLASS, 0, int64_t(reinterpret_cast<intptr_t>(ct->cls)));
            l.type = ct;
            continue;
        }
        // For `and` on a Boolean the right side is skipped when the left is false.
        l = binaryStep(op, std::move(l), at, Tok::KAnd, OP_JZK, &Compiler::parseFactor);
    }
}

Compiler::Operand Compiler::parseFactor() {
    DepthGuard g(*this);
    const SrcPos at = tok_.pos;
    Operand o;
    switch (tok_.kind) {
    case Tok::Int:
        // A literal takes the 32-bit type when it fits: 2147483647 is tInt, 2147483648 is tInt64.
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
        // A one-character literal is a Char; the empty string and longer ones are strings. The
        // unsigned cast keeps characters above 127 in 128..255 where a plain char could turn
        // negative.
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
        // A constant in parentheses stays constant, so `(1 + 2) * 3` folds completely.
        o = parseExpr();
        expect(Tok::RParen);
        return o;
    }
    case Tok::LBrack:
        return parseSetLiteral();
    case Tok::Minus:
    case Tok::Plus: {
        // a sign, leading or after an operator: "-a", "a div -b"
        const bool neg = is(Tok::Minus);
        next();
        // The operand is a single factor, so the sign binds tighter than any binary operator;
        // repeated signs recurse.
        o = parseFactor();
        if (!isNum(o.type) && o.type->kind != TK::Variant)
            fail(at, "Type mismatch");
        if (neg) {
            // Constants are negated in place without code. The integer case subtracts in unsigned
            // arithmetic, so the smallest Int64 wraps to itself where signed negation would be
            // undefined.
            if (o.isConst) {
                if (o.cval.t == VT::Float)
                    o.cval.d = -o.cval.d;
                else
                    o.cval.i = int64_t(0 - uint64_t(o.cval.i));
            } else if (o.type->kind == TK::Variant) {
                // A variant's numeric kind is known only at run time, so it is negated by
                // multiplying it with a variant holding -1.
                emitOp(OP_PUSHI, 0, -1);
                emitOp(OP_TOVAR, 0);
                emitOp(OP_VARBIN, int(Tok::Star));
            } else if (isInt(o.type)) {
                emitOp(OP_NEGI);
                o.type = tInt64; // negation is computed in the native width
            } else {
                emitOp(OP_NEGF);
            }
        }
        return o;
    }
    case Tok::KNil:
        next();
        o.type = tNil;
        o.isConst = true;
        // nil starts out as a null object. binary replaces it by -1 when it is compared with a
        // procedure value.
        o.cval = Value::ofHeap(nullptr, VT::Obj);
        return o;
    case Tok::KNot: {
        next();
        o = parseFactor();
        // On constants, Boolean `not` swaps 0 and 1 while integer `not` flips all 64 bits: `not 5`
        // gives -6.
        if (o.isConst) {
            if (o.type->kind == TK::Boolean)
                o.cval.i = !o.cval.i;
            else if (isInt(o.type))
                o.cval.i = ~o.cval.i;
            else
                fail(at, "Type mismatch");
            return o;
        }
        if (o.type->kind == TK::Boolean) {
            emitOp(OP_NOTB);
        } else if (isInt(o.type)) {
            // `not` keeps the operand's width: not Byte(200) is 55
            o.type = intOfWidth(o.type->bits, o.type->isSigned);
            emitOp(OP_NOTI);
            // Flipping the bits of an unsigned value sets the high bits too: 200 becomes -201, and
            // cutting that to 8 bits gives 55. Signed types need no cut, as the complement of a
            // value in their range stays in range.
            if (!o.type->isSigned && o.type->bits < 64)
                emitOp(OP_WRAP, 0, wrapCode(o.type));
        } else if (o.type->kind == TK::Variant) {
            // A variant under `not` is read as a Boolean, so the result is a plain Boolean and no
            // longer a variant.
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
        // Just script routines can be taken by "@"; host functions and intrinsics are refused. The
        // value is the routine's index and is a constant, so no code is emitted here.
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
        // A named constant comes back from loadDesig still constant and can take part in folding.
        o = loadDesig(d);
        // Calling a procedure leaves no value, so it cannot be used inside an expression.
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
    // Every call creates a new Type with its own copy of the signature, so two uses of "@" on one
    // routine give different pointers and must be compared by content.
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
    // Code for the set is emitted as if it were needed at run time and dropped at the end if every
    // element proved constant. This avoids parsing the elements twice.
    const CodeMark m = markCode();
    emitOp(OP_EMPTYSET);
    if (!is(Tok::RBrack)) {
        do {
            Operand a = parseExpr();
            if (!a.type->isOrdinal())
                fail(at, "Ordinal type expected");
            // The first element fixes the element type and later ones must be of the same kind. An
            // empty `[]` keeps a null elem, which binary takes into account when it picks the
            // result type.
            if (!st->elem)
                st->elem = a.type;
            else if (st->elem->kind != a.type->kind)
                fail(at, "Type mismatch");
            // The copy is made before materialize clears isConst; without it every element would
            // look non-constant.
            Operand lo = a;
            materialize(a);
            if (accept(Tok::DotDot)) {
                Operand b = parseExpr();
                Operand hi = b;
                materialize(b);
                // Operand 1 adds the range between the two values on the stack, operand 0 a single
                // value.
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
        dropCode(m);
        auto* so = new SetObj;
        Value v = Value::ofHeap(so, VT::Set);
        for (auto& [lo, hi] : items)
            for (int64_t x = lo.cval.i; x <= hi.cval.i; ++x) {
                // Sets hold the ordinals 0 to 255. Checking inside the loop also stops a huge
                // range at its first bad value, and a reversed range such as `[5..3]` adds
                // nothing.
                if (x < 0 || x > 255)
                    fail(at, "Constant out of range");
                // The upper part of x selects the 64-bit word and the low six bits the position in
                // it: 'A' is 65, so it sets bit 1 of word 1.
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
            // Each element becomes a variant and stays on the stack; OP_MKARR then gathers the n
            // values into one array. `[]` gives a count of 0.
            convert(v, tVariant, at);
            materialize(v);
            if (++n > kMaxLiteral)
                fail(at, "Too many elements");
        } while (accept(Tok::Comma));
    }
    expect(Tok::RBrack);
    emitOp(OP_MKARR, n);
}

// Computes an operator on two constants. No code for either operand may remain at this point,
// because the result is returned as a constant, and the fallback at the end pushes both again.
Compiler::Operand Compiler::foldBinary(Tok op, Operand l, const Operand& r, const SrcPos& at) {
    Operand o;
    o.isConst = true;
    Type* lt = l.type;
    Type* rt = r.type;
    const int rel = relOf(op);
    // Char + Char is kept out of the ordinal branch because it joins text: 'a' + 'b' is the string
    // 'ab'. Comparisons of two characters do stay here.
    if ((lt->isOrdinal() && rt->isOrdinal()) &&
        !(op == Tok::Plus && lt->kind == TK::Char && rt->kind == TK::Char)) {
        // Integers of different widths may be mixed; other ordinals must be of the same kind.
        if (lt->kind != rt->kind && !(isInt(lt) && isInt(rt)))
            fail(at, "Type mismatch");
        const int64_t a = l.cval.i, b = r.cval.i;
        if (rel >= 0) {
            o.type = tBool;
            o.cval = Value::ofInt(relHolds(rel, a, b));
            return o;
        }
        // Sums, differences and products are computed unsigned, so an overflow wraps around where
        // signed arithmetic would be undefined.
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
            // This quotient does not fit Int64 and is undefined in C++, so the wrapped result is
            // given directly. Other divisions round toward zero: -7 div 2 is -3 and -7 mod 2 is
            // -1.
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
            // C++ leaves shifts by 64 or more undefined; here they give 0.
            v = b >= 64 ? 0 : int64_t(ua << b);
            break;
        case Tok::KShr:
            // The unsigned operand brings in zeros from the left, so `-1 shr 28` folds to
            // 68719476735.
            v = b >= 64 ? 0 : int64_t(ua >> b);
            break;
        case Tok::Slash:
            if (b == 0)
                fail(at, "Division by zero");
            // "/" gives a floating-point result even for two integers: 7 / 2 is 3.5.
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
            // The result is tInt only if neither operand has 64 bits and the value fits 32:
            // 2147483647 + 1 becomes tInt64.
            o.type = (lt->bits == 64 || rt->bits == 64 || v < INT32_MIN || v > INT32_MAX) ? tInt64 : tInt;
        }
        o.cval = Value::ofInt(v);
        return o;
    }
    if (isNum(lt) && isNum(rt)) {
        // The stored value's tag decides which member to read, so an integer constant beside a
        // float is widened here.
        const double a = l.cval.t == VT::Float ? l.cval.d : double(l.cval.i);
        const double b = r.cval.t == VT::Float ? r.cval.d : double(r.cval.i);
        if (rel >= 0) {
            o.type = tBool;
            o.cval = Value::ofInt(relHolds(rel, a, b));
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
    const bool lStr = lt->kind == TK::String || lt->kind == TK::Char;
    const bool rStr = rt->kind == TK::String || rt->kind == TK::Char;
    if (lStr && rStr) {
        // A character operand is treated as a string of length one, so it can be joined to or
        // compared with a longer string.
        const std::string rs = rt->kind == TK::Char ? std::string(1, char(r.cval.i)) : strOf(r.cval);
        if (op == Tok::Plus) {
            o.type = tStr;
            // A string nobody else holds grows in place: a long chain of literals stays linear.
            if (lt->kind == TK::String && l.cval.t == VT::Str && l.cval.h && l.cval.h->rc == 1) {
                // Changing the string in place is allowed only with a single holder. A shared one,
                // such as the value of a named constant, has to be copied or its other holders
                // would change as well.
                static_cast<StrObj*>(l.cval.h)->s += rs;
                o.cval = std::move(l.cval);
            } else {
                o.cval = Value::ofStr(
                    (lt->kind == TK::Char ? std::string(1, char(l.cval.i)) : strOf(l.cval)) + rs);
            }
            return o;
        }
        if (rel >= 0) {
            const std::string ls = lt->kind == TK::Char ? std::string(1, char(l.cval.i)) : strOf(l.cval);
            o.type = tBool;
            o.cval = Value::ofInt(relHolds(rel, ls, rs));
            return o;
        }
        fail(at, "Type mismatch");
    }
    // anything else (sets, ...) is computed at run time
    materialize(l);
    // The left value has just been pushed again and binary pushes the right one, which gives the
    // order left below right that it relies on.
    return binary(op, l, r, at, true);
}

Compiler::Operand Compiler::binary(Tok op, Operand l, Operand r, const SrcPos& at, bool lConst) {
    // The flag is read before materialize clears it; the choice of the integer result type below
    // needs it.
    const bool rConst = r.isConst;
    materialize(r);
    Type* lt = l.type;
    Type* rt = r.type;
    Operand o;
    const int relIdx = relOf(op);
    const bool rel = relIdx >= 0;
    if (op == Tok::KIn) {
        if (rt->kind != TK::Set || !lt->isOrdinal())
            fail(at, "Type mismatch");
        emitAt(at, OP_SETIN);
        return Operand{tBool, false, {}};
    }
    if (lt->kind == TK::Variant || rt->kind == TK::Variant) {
        if (lt->kind != TK::Variant) {
            // The left value lies under the right one and convert works on the top, so the two are
            // swapped for the conversion and swapped back. The temporary operand is non-constant
            // because its value is already on the stack.
            emitOp(OP_SWAP);
            Operand tmp{lt, false, {}};
            convert(tmp, tVariant, at);
            emitOp(OP_SWAP);
        }
        if (rt->kind != TK::Variant) {
            Operand tmp{rt, false, {}};
            convert(tmp, tVariant, at);
        }
        // The operator's token is passed along, since the operand kinds are known only at run
        // time. Comparisons give a Boolean, other operators another variant.
        emitAt(at, OP_VARBIN, int(op));
        return Operand{rel ? tBool : tVariant, false, {}};
    }
    if (lt->kind == TK::Set || rt->kind == TK::Set) {
        if (lt->kind != TK::Set || rt->kind != TK::Set)
            fail(at, "Type mismatch");
        // `[]` has no element type, so the result takes the type of the other operand.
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
        // On sets <= and >= test for subset and superset; < and > are not defined and end in the
        // default case.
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
    // Two characters are compared as ordinals further down, so they enter this branch only for
    // "+".
    if (lStr && rStr && (op == Tok::Plus || (rel && !(lt->kind == TK::Char && rt->kind == TK::Char)))) {
        // The left character lies below the right operand, so it needs the conversion that reaches
        // one place under the top; the right one is converted at the top.
        if (lt->kind == TK::Char)
            emitOp(OP_C2S1);
        if (rt->kind == TK::Char)
            emitOp(OP_C2S);
        if (op == Tok::Plus) {
            emitOp(OP_CONCAT);
            return Operand{tStr, false, {}};
        }
        // The comparison opcodes must follow each other in the order relOf numbers the operators.
        // The integer and float comparisons below depend on the same order.
        emitOp(Op(OP_EQS + relIdx));
        return Operand{tBool, false, {}};
    }
    if (lt->isOrdinal() && rt->isOrdinal()) {
        const bool bothInt = isInt(lt) && isInt(rt);
        if (rel) {
            if (lt->kind != rt->kind && !bothInt)
                fail(at, "Type mismatch");
            emitOp(Op(OP_EQI + relIdx));
            return Operand{tBool, false, {}};
        }
        // Of the valid Boolean operators only `xor` arrives here from binaryStep; `and` and `or`
        // have already been handled by the jump.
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
        // The result types follow Free Pascal on 64-bit machines: sums and products are computed
        // in the native width; and/or/xor keep the common width of operands of one signedness;
        // shifts work on 32 bits unless the left operand has 64, and keep its signedness.
        Type* const lType = lConst ? constIntType(l.cval.i) : lt;
        // A literal has type tInt or tInt64, which would widen `b and 15` for no reason, so
        // constants count with the smallest type that holds their value.
        Type* const rType = rConst ? constIntType(r.cval.i) : rt;
        // This default serves `div` and `mod`: 64 bits if either operand has them, otherwise tInt.
        // The other operators set their own type.
        Type* res = (lt->bits == 64 || rt->bits == 64) ? tInt64 : tInt;
        switch (op) {
        case Tok::Plus:
            emitOp(OP_ADDI);
            res = tInt64;
            break;
        case Tok::Minus:
            emitOp(OP_SUBI);
            res = tInt64;
            break;
        case Tok::Star:
            emitOp(OP_MULI);
            res = tInt64;
            break;
        case Tok::KDiv:
            // Division can fail at run time, so the operator's position goes with the instruction.
            emitAt(at, OP_DIVI);
            break;
        case Tok::KMod:
            emitAt(at, OP_MODI);
            break;
        case Tok::KAnd:
        case Tok::KOr:
        case Tok::KXor:
            emitOp(op == Tok::KAnd ? OP_ANDI : op == Tok::KOr ? OP_ORI : OP_XORI);
            // Byte `and` Word gives the unsigned 16-bit type; Integer `or` Cardinal mixes
            // signedness and gives Int64.
            res = lType->isSigned == rType->isSigned
                      ? intOfWidth(std::max(lType->bits, rType->bits), lType->isSigned)
                      : tInt64;
            break;
        case Tok::KShl:
        case Tok::KShr:
            // The right operand has no say in the type. A Byte holding 255 shifted left by 28 is
            // computed as tCardinal and cut to 32 bits, which leaves 4026531840.
            res = lType->bits == 64 ? intOfWidth(64, lType->isSigned) : lType->isSigned ? tInt : tCardinal;
            emitOp(op == Tok::KShl ? OP_SHLI : OP_SHRI, 0, wrapCode(res));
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
        // At least one side is a float here, so an integer on the other side is converted in its
        // place on the stack before the float instruction runs.
        if (isInt(lt))
            emitOp(OP_I2F1);
        if (isInt(rt))
            emitOp(OP_I2F);
        if (rel) {
            emitOp(Op(OP_EQF + relIdx));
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
                // The right operand is on top, so the null object is simply replaced by -1.
                emitOp(OP_POP);
                emitOp(OP_PUSHI, 0, -1);
            }
            if (lt->kind == TK::Nil) {
                // Here nil lies under the procedure value, so it is brought up first. The operands
                // end up in reverse order, which does not matter for = and <>.
                emitOp(OP_SWAP);
                emitOp(OP_POP);
                emitOp(OP_PUSHI, 0, -1);
            }
        }
        // References are compared by identity and procedure values by routine index, so the
        // integer comparison serves both.
        emitOp(op == Tok::Eq ? OP_EQI : OP_NEI);
        return Operand{tBool, false, {}};
    }
    // Records, arrays and pairs of unrelated kinds have no operators and end here.
    fail(at, "Type mismatch");
}

} // namespace ps
