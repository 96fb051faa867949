#pragma once
// Tokeniser with the preprocessor ({$I}, DEFINE, UNDEF, IFDEF, IFNDEF, ELSE, ENDIF). Include files
// come through a callback; every token carries the file, row and column it was read from.
#include "psInternal.h"

#include <functional>
#include <set>
#include <string>
#include <vector>

namespace ps {

struct CompileError {
    SrcPos pos;
    std::string text;
};

enum class Tok : uint8_t {
    Eof,
    Ident,
    Int,
    Float,
    Str, // Str: value in sval, single character strings too
    Plus,
    Minus,
    Star,
    Slash,
    Eq,
    Ne,
    Lt,
    Le,
    Gt,
    Ge,
    LParen,
    RParen,
    LBrack,
    RBrack,
    Dot,
    DotDot,
    Comma,
    Semi,
    Colon,
    Assign,
    Caret,
    At,
    // keywords
    KAnd,
    KArray,
    KAs,
    KBegin,
    KCase,
    KConst,
    KDiv,
    KDo,
    KDownto,
    KElse,
    KEnd,
    KExcept,
    KFinally,
    KFor,
    KFunction,
    KIf,
    KIn,
    KIs,
    KMod,
    KNil,
    KNot,
    KOf,
    KOr,
    KProcedure,
    KProgram,
    KRaise,
    KRecord,
    KRepeat,
    KSet,
    KShl,
    KShr,
    KThen,
    KTo,
    KTry,
    KType,
    KUntil,
    KUses,
    KVar,
    KWhile,
    KXor,
    KWith,
    KGoto,
    KLabel,
    KPacked,
    KUnit,
    KInterface,
    KImplementation,
    KClass,
    KString
};

// The relational operator a token stands for (Rel), or -1.
inline int relOf(Tok t) {
    return t >= Tok::Eq && t <= Tok::Ge ? int(t) - int(Tok::Eq) : -1;
}

struct Token {
    Tok kind = Tok::Eof;
    std::string text;  // identifier as written
    std::string lower; // identifier in lower case
    int64_t ival = 0;
    double fval = 0;
    std::string sval;
    SrcPos pos;
};

class Lexer {
public:
    using NeedFile = std::function<bool(int fromFile, const std::string& name, std::string& content)>;
    Lexer(std::vector<std::string>& files, NeedFile needFile);
    void start(int fileIndex, std::string text);
    Token next();
    static const char* tokName(Tok t);

private:
    struct Source {
        int file;
        std::string text;
        size_t p = 0;
        int row = 1, col = 1;
    };
    std::vector<Source> stack_;
    std::vector<std::string>& files_;
    NeedFile needFile_;
    std::set<std::string> defines_;
    struct Cond {
        bool active; // this branch is compiled
        bool parentActive;
        bool elseSeen;
    };
    std::vector<Cond> conds_;

    bool active() const { return conds_.empty() || conds_.back().active; }
    int peekc(size_t ahead = 0) const;
    void adv();
    SrcPos here() const;
    [[noreturn]] void fail(const SrcPos& at, const std::string& msg) const;
    bool skipSpaceAndComments(); // false at end of all input
    void directive(const std::string& body, const SrcPos& at);
    Token lexToken();
};

} // namespace ps
