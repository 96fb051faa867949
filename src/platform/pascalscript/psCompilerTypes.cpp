// Types: creation, type declarations, identity, assignment compatibility and conversions.
#include "psCompilerImpl.h"

namespace ps {

// prog_.types owns the type through a unique_ptr, so the returned raw pointer stays valid when the
// vector grows. An empty name marks an anonymous type.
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
    // Shifting a 64-bit value by 64 is undefined, so this width is set apart; the signed and the
    // unsigned type both get the full int64_t range. For 8 bits the formulas below give -128..127
    // and 0..255.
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
    // Creating the type also declares its name, with an empty position because no source text
    // stands behind it.
    Sym* s = declare(name, Sym::TypeS, {});
    s->type = t;
    return t;
}

Type* Compiler::intOfWidth(int bits, bool sgn) const {
    switch (bits) {
    case 8:
        return sgn ? tShortInt : tByte;
    case 16:
        return sgn ? tSmallInt : tWord;
    case 32:
        return sgn ? tInt : tCardinal;
    // Any width other than 8, 16 or 32 gets a 64-bit type.
    default:
        return sgn ? tInt64 : tUInt64;
    }
}

// Integer constants in bit operations and shifts count with the narrowest type that holds them
// (ShortInt, Byte, SmallInt, Word, Integer, Cardinal, Int64), as in Free Pascal: b xor 255 stays a
// Byte, b and $0F (a ShortInt) mixes signedness and widens.
Type* Compiler::constIntType(int64_t v) const {
    // At each width the signed type is tried before the unsigned one, so the order of the tests
    // matters: 127 is a ShortInt, 200 a Byte, -200 a SmallInt, 40000 a Word and 3000000000 a
    // Cardinal.
    if (v >= -128 && v <= 127)
        return tShortInt;
    if (v >= 0 && v <= 255)
        return tByte;
    if (v >= -32768 && v <= 32767)
        return tSmallInt;
    if (v >= 0 && v <= 65535)
        return tWord;
    if (v >= INT32_MIN && v <= INT32_MAX)
        return tInt;
    if (v >= 0 && v <= int64_t(UINT32_MAX))
        return tCardinal;
    return tInt64;
}

// Gives null both for an unknown name and for a name that is not a type, and does not mark the
// symbol as used; parseTypeIdent reports an error in these cases.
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
// types

bool Compiler::sameType(Type* a, Type* b) const {
    // Kinds that end in the default branch below, such as records, enumerations, static arrays and
    // procedural types, are the same only if they are one Type object.
    if (a == b)
        return true;
    if (a->kind != b->kind)
        return false;
    switch (a->kind) {
    case TK::Integer:
        // Neither the name nor the bounds count: a subrange 0..100 is stored as signed 8 bits and
        // is therefore the same type as ShortInt.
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
        // A set without an element type matches any set. Otherwise elements of one ordinal kind
        // are enough, so sets over 1..5 and over Byte agree, but enumerations must be the same
        // type.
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
    // STRING is a keyword token, not an identifier, so lookup would never see it.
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

// forName is given only to a type created here. A plain type name returns the existing Type
// object, so an alias stays identical to its original.
Type* Compiler::parseType(const std::string& forName) {
    DepthGuard g(*this);
    const SrcPos at = tok_.pos;
    // PACKED is accepted and has no effect on the type.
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
            // A lone identifier before a bracket or comma names an index type; anything else is
            // read as constant bounds, so "Lo..Hi" with named constants works as well. An integer
            // type, even a named subrange, is refused as a lone name.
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
            // Each dimension is limited on its own before the sizes are multiplied below.
            if (it->count() > kMaxCells)
                fail(at, "Array too large");
            idx.push_back(it);
        } while (accept(Tok::Comma));
        expect(Tok::RBrack);
        expect(Tok::KOf);
        Type* elem = parseType();
        // Built from the last index to the first: array[1..2, 1..3] of T becomes an array 1..2
        // whose elements are arrays 1..3 of T. The size is checked at each step, here 3 and then 2
        // * 3 times the cells of T, and only the outermost array gets the name.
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
                // Names compare without regard to case. Fields are added one at a time, so a
                // repeat within the same list, as in "a, A: Integer", is caught too.
                for (auto& f : t->fields)
                    if (lower(f.name) == lower(n))
                        fail(p, "Duplicate identifier '" + n + "'");
                t->fields.push_back(Field{n, ft});
            }
            // The semicolon after the last field may be left out.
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
        // Enumerations, literals and ranges with a named lower bound need the full type parser; a
        // plain name takes the short way.
        if (is(Tok::LParen) || !(is(Tok::Ident) || is(Tok::KString)) || peek().kind == Tok::DotDot)
            base = parseType();
        else
            base = parseTypeIdent();
        // Elements must lie within 0..255, so Byte is allowed while ShortInt, which starts at
        // -128, is refused.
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
            // The names become constants of the current scope, not members of the type. (Red,
            // Green, Blue) declares 0, 1 and 2, and the type's high bound is then 2.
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
        // The result stays null for a procedure; assignable and the call code tell the two forms
        // apart by that.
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
    // Only a following ".." shows that the identifier is a constant starting a subrange rather
    // than a type name.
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
        // Starts from signed 64 bits and narrows to the first width that holds both bounds, signed
        // before unsigned: 0..100 gives signed 8, 0..200 unsigned 8, -1..200 signed 16. There is
        // no unsigned 32-bit step, so 0..3000000000 stays at signed 64.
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
    // The whole name list is copied, not just the part within the bounds, because assignable
    // compares these lists to match a subrange with its enumeration.
    t->enumNames = lo.type->enumNames;
    t->low = lo.cval.i;
    t->high = hi.cval.i;
    if (t->high < t->low)
        fail(at, "Invalid subrange");
    return t;
}

// The relation has a direction: an Integer goes into a Float but not the reverse, and a class goes
// into its ancestor. It only answers whether a conversion is allowed; convert does the work.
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
        // Equal parameter counts are settled before the loop indexes both lists, and either both
        // sides have a result or neither has.
        if (a.params.size() != b.params.size() || (a.result == nullptr) != (b.result == nullptr))
            return false;
        if (a.result && !sameType(a.result, b.result))
            return false;
        // Passing mode and type must agree for each parameter; names are not compared.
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

// Changes the operand in place. A constant is usually recomputed at compile time, while for other
// operands an instruction is emitted that works on the value already on the stack, so their code
// must come before this call.
void Compiler::convert(Operand& o, Type* to, const SrcPos& at, bool explicitCast) {
    Type* from = o.type;
    if (from == to)
        return;
    if (to->kind == TK::Variant && from->kind != TK::Variant) {
        if (!assignable(from, to))
            fail(at, "Type mismatch");
        // The kind tells OP_TOVAR what it is given: 1 float, 2 boolean, 3 string, 4 char, 5 nil,
        // and 0 for the rest. Constants are put on the stack first, as the variant is made at run
        // time.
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
        // Uses the same numbers as the way into a variant, without nil, and integers and
        // enumerations share 0. Other targets, classes among them, are refused even with an
        // explicit cast.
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
            // Code 0 means no wrapping: a constant keeps its value through wrapInt or gets wrapped
            // at once, and a run-time value needs OP_WRAP only for a nonzero code.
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
        // Only the static type changes. No check is emitted, so a cast to an unrelated class also
        // compiles.
        if (from->kind == TK::Class && to->kind == TK::Class) {
            o.type = to;
            return;
        }
    }
    if (!assignable(from, to)) {
        // A string constant of length one may serve as a Char: 'A' becomes 65. The cast to
        // unsigned char keeps bytes above 127 positive, so byte $E9 gives 233 and not -23.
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
        // A procedural value is a routine index, and 0 can be a valid one, so nil is stored as -1.
        // A dynamic array gets a null heap value of array kind, and a class keeps the nil constant
        // as it is.
        if (to->kind == TK::ProcType)
            o.cval = Value::ofInt(-1);
        else if (to->kind == TK::DynArray)
            o.cval = Value::ofHeap(nullptr, VT::Arr);
    } else if (to->kind == TK::Float && to->single && !o.isConst) {
        // The code -1 is no integer width; it is used here for a run-time float stored as a
        // single.
        emitOp(OP_WRAP, 0, -1);
    }
    // Pairs that need no code, such as one integer width to another, only change the type; the
    // value itself is not narrowed here.
    o.type = to;
}

} // namespace ps
