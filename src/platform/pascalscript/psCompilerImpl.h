#pragma once
// Shared by the compiler's source files only: limits, small type helpers and the designator record.
#include "psCompiler.h"

#include <algorithm>
#include <cctype>
#include <string>

namespace ps {

inline std::string lower(std::string s) {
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

inline int64_t cells(const Type* t) {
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

inline int64_t wrapCode(const Type* t) {
    if (t->kind == TK::Integer && t->bits < 64)
        return t->bits | (t->isSigned ? 256 : 0);
    return 0;
}
inline bool valueSem(const Type* t) {
    return t->kind == TK::Record || t->kind == TK::StaticArray;
}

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

} // namespace ps
