#pragma once
// One-pass compiler: recursive descent over the token stream, emitting typed stack code directly.
// One class, its code split by concern: psCompiler.cpp (tokens, symbols, code emission, program and
// declarations), psCompilerTypes.cpp, psCompilerExpr.cpp (operators and constant folding),
// psCompilerDesig.cpp, psCompilerStmt.cpp, psCompilerRoutines.cpp (script routines and the host's
// declarations) and psCompilerIntrinsics.cpp.
#include "psLexer.h"

#include <deque>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace ps {

struct CMessage {
    int kind; // 0 error, 1 warning, 2 hint
    SrcPos pos;
    std::string text;
};

struct Sym {
    enum K { Const, TypeS, Var, Routine, Host, Intrinsic } k = Var;
    std::string name;
    Type* type = nullptr;
    Value cval;
    int slot = 0;
    bool global = false;
    int mode = -1; // Param::Mode for parameters, -1 for plain variables
    int index = 0; // routine / host / intrinsic
    bool used = false;
    bool hintable = false;
    SrcPos pos;
};

class Compiler {
public:
    explicit Compiler(Program& prog);
    ~Compiler();

    std::vector<CMessage> messages;
    Lexer::NeedFile needFile;

    // Registration of the standard units and of the host's interface (declaration texts).
    bool addHost(const std::string& decl, std::function<void(CallContext&)> fn, bool ui = false);
    bool addConst(const std::string& name, const std::string& typeName, const Value& v);
    bool addTypeDecl(const std::string& name, const std::string& decl);
    Type* findType(const std::string& name);
    ClassInfo* addClass(const std::string& name, ClassInfo* parent, std::function<NativeObject*()> make);
    // With `ui` the call is handed to the host's UI thread, as addHost does.
    bool addMethod(ClassInfo* c, const std::string& decl, std::function<void(CallContext&)> fn,
                   bool ui = false);
    bool addConstructor(ClassInfo* c, const std::string& decl, std::function<void(CallContext&)> fn,
                        bool ui = false);
    bool addProperty(ClassInfo* c, const std::string& decl, std::function<void(CallContext&)> get,
                     std::function<void(CallContext&)> set, bool ui = false);
    void beginHostScope(); // registrations after this shadow the standard units

    bool compile(const std::string& mainFile, const std::string& source);

    Type *tShortInt, *tSmallInt, *tUInt64;
    Type *tInt, *tInt64, *tByte, *tWord, *tCardinal, *tFloat, *tSingle, *tExt, *tBool, *tChar, *tStr,
        *tVariant, *tNil, *tVoid, *tArrConst, *tDateTime, *tObject;

private:
    struct Operand {
        Type* type = nullptr;
        bool isConst = false;
        Value cval;
    };
    struct Desig;
    struct TryLevel {
        enum Kind { Except, Finally, Handler } kind;
        int pendSlot = -1;
        bool pendGlobal = false;
        std::vector<int> finallyJumps;
        std::vector<int> setPends;
    };
    struct LoopCtx {
        std::vector<int> breaks, continues;
        size_t tryDepth;
    };
    struct RoutineCtx {
        int routine = 0; // index into prog.routines, 0 = main block
        std::vector<Type*> slotTypes;
        std::vector<int> exits;
        size_t tryDepth = 0;
        Sym* resultSym = nullptr;
    };

    Program& prog_;
    std::unique_ptr<Lexer> lex_;
    std::deque<Token> ahead_;
    Token tok_;
    Token prev_;
    std::vector<std::unordered_map<std::string, Sym*>> scopes_;
    std::deque<Sym> symStore_;
    std::vector<Type*> globalTypes_;
    RoutineCtx* rc_ = nullptr;
    RoutineCtx mainCtx_;
    std::vector<TryLevel> tries_;
    std::vector<LoopCtx> loops_;
    // The objects and records of the enclosing `with` statements, innermost last: a variable (a
    // record) or the temporary holding the object.
    struct WithScope {
        Type* type;
        int k; // Desig::K
        int slot;
    };
    std::vector<WithScope> withs_;
    int depth_ = 0;
    int lastLabel_ = -1; // latest forward jump target, where the peephole step must not join
    std::vector<Sym*> hintVars_;
    size_t hostScopeIndex_ = 1;
    std::vector<std::pair<int, int>> initGlobals_, initLocals_; // slot, constant index

    // tokens
    void next();
    const Token& peek(size_t n = 0);
    bool is(Tok t) const { return tok_.kind == t; }
    bool accept(Tok t);
    void expect(Tok t);
    std::string expectIdent();
    [[noreturn]] void fail(const SrcPos& at, const std::string& msg);
    [[noreturn]] void failExpected(const std::string& what);
    struct DepthGuard {
        Compiler& c;
        DepthGuard(Compiler& cc);
        ~DepthGuard() { --c.depth_; }
    };

    // symbols
    Sym* lookup(const std::string& lower);
    Sym* declare(const std::string& name, Sym::K k, const SrcPos& at);
    Type* newType(TK k, const std::string& name = {});
    Type* intType(const std::string& name, int bits, bool sgn);

    // code
    int emitOp(Op op, int32_t a = 0, int64_t b = 0);
    int emitAt(const SrcPos& at, Op op, int32_t a = 0, int64_t b = 0);
    bool joinLoads(const SrcPos& at, Op op, int32_t a, int64_t b);
    int here() const { return int(prog_.code.size()); }
    void patchTo(int insIndex, int target);
    void patchHere(int insIndex) { patchTo(insIndex, here()); }
    void emitJumpBack(Op op, int target);
    int constIndex(const Value& v);
    // Code emitted after a mark can be dropped again (a folded constant needs none of it); the
    // constants only that code used go with it.
    struct CodeMark {
        int code;
        size_t consts;
    };
    CodeMark markCode() const { return CodeMark{here(), prog_.consts.size()}; }
    void dropCode(const CodeMark& m);
    int allocTemp(Type* t);
    bool inMain() const { return rc_ == &mainCtx_; }

    // types
    Type* parseType(const std::string& forName = {});
    Type* parseTypeIdent();
    Signature parseParams();
    void parseProcHeader(bool isFunction, std::string& name, Signature& sig, SrcPos& at);
    bool sameType(Type* a, Type* b) const;
    Type* intOfWidth(int bits, bool sgn) const; // the standard integer type of a width and signedness
    Type* constIntType(int64_t v) const;        // the smallest standard integer type holding v
    bool isInt(Type* t) const { return t->kind == TK::Integer; }
    bool isNum(Type* t) const { return t->kind == TK::Integer || t->kind == TK::Float; }
    std::string typeName(Type* t) const;

    // declarations
    void parseProgram();
    void parseDeclarations(bool global);
    void parseConstSection();
    void parseTypeSection();
    Value parseConstValue(Type* t);
    void parseVarSection(bool global);
    void parseRoutine(bool isFunction);
    void parseExternal(const std::string& name, const Signature& sig, const SrcPos& at);
    void finishRoutineSlots(RoutineCtx& ctx);

    // statements
    void parseBlock();
    void parseStatement();
    void parseStatementList(Tok end1, Tok end2 = Tok::Eof);
    void parseIf();
    void parseWhile();
    void parseRepeat();
    void parseFor();
    void parseCase();
    void parseTry();
    void parseRaise();
    void parseWith();
    void parseAssignOrCall();
    void emitLeave(size_t toTryDepth);
    void emitExit();

    // expressions
    Operand parseExpr();
    Operand parseSimple();
    Operand parseTerm();
    Operand parseFactor();
    void materialize(Operand& o);
    void convert(Operand& o, Type* to, const SrcPos& at, bool explicitCast = false);
    bool assignable(Type* from, Type* to) const;
    Operand binary(Tok op, Operand l, Operand r, const SrcPos& at, bool lConst);
    Operand binaryStep(Tok op, Operand l, const SrcPos& at, Tok shortOp, Op shortJump,
                       Operand (Compiler::*parseRight)());
    Operand foldBinary(Tok op, Operand l, const Operand& r, const SrcPos& at);
    Operand parseSetLiteral();
    Type* routineType(int routine);
    void parseArrayOfConst();
    Operand constExpr(); // a constant expression (folded)

    // designators
    Desig parseDesignator();
    void selectors(Desig& d);
    void selectMember(Desig& d, const std::string& fname, const SrcPos& np);
    bool withMember(Desig& d); // the identifier at hand names a member of a `with` object
    Operand loadDesig(Desig& d);
    void appendAssignment(Desig& d, const SrcPos& at);
    void selectProperty(Desig& d, const PropInfo* p, const SrcPos& at);
    void storeDesig(Desig& d, Operand& value, const SrcPos& at);
    void pushAddress(Desig& d, const SrcPos& at);
    Operand callRoutine(Sym* s, const SrcPos& at);
    Operand callHost(int hostIndex, const SrcPos& at, bool hasSelf);
    Operand callWithSig(const Signature& sig, const SrcPos& at, int skipFirst);
    void parseArgs(const Signature& sig, const SrcPos& at, size_t first);
    Operand callIntrinsic(Sym* s, const SrcPos& at);
    Operand typeCast(Type* t, const SrcPos& at);
    int findMethod(const ClassInfo* c, const std::string& lower, std::vector<int>** list);
    const PropInfo* findProp(const ClassInfo* c, const std::string& lower);
    void checkUnusedHints();
};

// The standard units: system, date functions, classes (streams, string lists), exceptions.
void registerSystemUnits(Compiler& c);

} // namespace ps
