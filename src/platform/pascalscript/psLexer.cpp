/*
 * Turns Pascal script text into tokens on demand, running the preprocessor on the way. start()
 * loads the main text; each next() then skips blanks, comments and uncompiled branches, and
 * lexToken() reads one token from the character where the skipping stopped. Directives sit inside
 * comments, so the skipping step also carries out defines, conditions and includes. An include
 * pushes a new source on stack_, and reading continues from the top source until its text runs
 * out. The conditions in conds_ span the whole stack, and errors leave as a thrown CompileError.
 */
#include "psLexer.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <unordered_map>

namespace ps {

namespace {
std::string lowerStr(std::string s) {
    // The cast matters because std::tolower is undefined for negative values, which a plain char
    // above 127 can have.
    for (char& c : s)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}
// Accepts the -1 that peekc() gives at the end, since std::isalpha(EOF) is false. Bytes from 128
// up are refused, so identifiers are ASCII only.
bool isIdStart(int c) {
    return c == '_' || (c < 128 && std::isalpha(c));
}
bool isIdChar(int c) {
    return c == '_' || (c < 128 && std::isalnum(c));
}

// Keys must be lower case because lexToken() looks up the lowered identifier. A word without an
// entry here is read as a plain identifier. tokName() searches the same table backwards, so a kind
// should have one spelling.
const std::unordered_map<std::string, Tok>& keywords() {
    static const std::unordered_map<std::string, Tok> k = {{"and", Tok::KAnd},
                                                           {"array", Tok::KArray},
                                                           {"as", Tok::KAs},
                                                           {"begin", Tok::KBegin},
                                                           {"case", Tok::KCase},
                                                           {"const", Tok::KConst},
                                                           {"div", Tok::KDiv},
                                                           {"do", Tok::KDo},
                                                           {"downto", Tok::KDownto},
                                                           {"else", Tok::KElse},
                                                           {"end", Tok::KEnd},
                                                           {"except", Tok::KExcept},
                                                           {"finally", Tok::KFinally},
                                                           {"for", Tok::KFor},
                                                           {"function", Tok::KFunction},
                                                           {"if", Tok::KIf},
                                                           {"in", Tok::KIn},
                                                           {"is", Tok::KIs},
                                                           {"mod", Tok::KMod},
                                                           {"nil", Tok::KNil},
                                                           {"not", Tok::KNot},
                                                           {"of", Tok::KOf},
                                                           {"or", Tok::KOr},
                                                           {"procedure", Tok::KProcedure},
                                                           {"program", Tok::KProgram},
                                                           {"raise", Tok::KRaise},
                                                           {"record", Tok::KRecord},
                                                           {"repeat", Tok::KRepeat},
                                                           {"set", Tok::KSet},
                                                           {"shl", Tok::KShl},
                                                           {"shr", Tok::KShr},
                                                           {"then", Tok::KThen},
                                                           {"to", Tok::KTo},
                                                           {"try", Tok::KTry},
                                                           {"type", Tok::KType},
                                                           {"until", Tok::KUntil},
                                                           {"uses", Tok::KUses},
                                                           {"var", Tok::KVar},
                                                           {"while", Tok::KWhile},
                                                           {"xor", Tok::KXor},
                                                           {"with", Tok::KWith},
                                                           {"goto", Tok::KGoto},
                                                           {"label", Tok::KLabel},
                                                           {"packed", Tok::KPacked},
                                                           {"unit", Tok::KUnit},
                                                           {"interface", Tok::KInterface},
                                                           {"implementation", Tok::KImplementation},
                                                           {"class", Tok::KClass},
                                                           {"string", Tok::KString}};
    return k;
}
} // namespace

// Gives the wording for messages. Keyword names are built in a buffer shared by later calls on the
// same thread, so copy the result before asking for a second keyword.
const char* Lexer::tokName(Tok t) {
    switch (t) {
    case Tok::Eof:
        return "end of file";
    case Tok::Ident:
        return "identifier";
    case Tok::Int:
    case Tok::Float:
        return "number";
    case Tok::Str:
        return "string";
    case Tok::Plus:
        return "'+'";
    case Tok::Minus:
        return "'-'";
    case Tok::Star:
        return "'*'";
    case Tok::Slash:
        return "'/'";
    case Tok::Eq:
        return "'='";
    case Tok::Ne:
        return "'<>'";
    case Tok::Lt:
        return "'<'";
    case Tok::Le:
        return "'<='";
    case Tok::Gt:
        return "'>'";
    case Tok::Ge:
        return "'>='";
    case Tok::LParen:
        return "'('";
    case Tok::RParen:
        return "')'";
    case Tok::LBrack:
        return "'['";
    case Tok::RBrack:
        return "']'";
    case Tok::Dot:
        return "'.'";
    case Tok::DotDot:
        return "'..'";
    case Tok::Comma:
        return "','";
    case Tok::Semi:
        return "';'";
    case Tok::Colon:
        return "':'";
    case Tok::Assign:
        return "':='";
    case Tok::Caret:
        return "'^'";
    case Tok::At:
        return "'@'";
    default:
        break;
    }
    for (auto& [name, k] : keywords())
        if (k == t) {
            // The buffer has to outlive the call because a bare pointer into it is returned.
            // Tok::KBegin comes out as 'BEGIN' with its quotes.
            static thread_local std::string buf;
            buf = "'" + name + "'";
            for (char& c : buf)
                c = char(std::toupper(static_cast<unsigned char>(c)));
            return buf.c_str();
        }
    // Reached only by a kind that has neither a case above nor an entry in keywords().
    return "token";
}

// files is kept by reference and grows with each include, so the caller's vector must outlive the
// lexer.
Lexer::Lexer(std::vector<std::string>& files, NeedFile needFile)
    : files_(files), needFile_(std::move(needFile)) {}

// Drops the sources and open conditions of an earlier run, which also makes the lexer usable after
// a thrown error. defines_ and files_ are not cleared, so defined symbols carry over.
void Lexer::start(int fileIndex, std::string text) {
    stack_.clear();
    conds_.clear();
    stack_.push_back(Source{fileIndex, std::move(text)});
}

// Looks only at the top source, so a token or comment cannot run on from an include into the file
// that included it. Bytes are returned as 0 to 255, which keeps -1 free to mean the end. The stack
// must not be empty.
int Lexer::peekc(size_t ahead) const {
    const Source& s = stack_.back();
    return s.p + ahead < s.text.size() ? static_cast<unsigned char>(s.text[s.p + ahead]) : -1;
}

void Lexer::adv() {
    Source& s = stack_.back();
    if (s.p >= s.text.size())
        return;
    const char c = s.text[s.p++];
    if (c == '\n') {
        ++s.row;
        s.col = 1;
    } else if (c == '\r') {
        // CR LF is taken in one step and counts as one row; a lone CR or a lone LF counts as one
        // as well.
        if (s.p < s.text.size() && s.text[s.p] == '\n') {
            ++s.p;
        }
        ++s.row;
        s.col = 1;
    } else {
        ++s.col;
    }
}

SrcPos Lexer::here() const {
    const Source& s = stack_.back();
    return SrcPos{s.file, s.row, s.col};
}

// Callers rely on this not returning: the code after a failed check assumes that the check held.
void Lexer::fail(const SrcPos& at, const std::string& msg) const {
    throw CompileError{at, msg};
}

// Stops in front of the first character of a token in compiled text. Each pass handles one item
// and starts over, because a directive may have changed the top source or the active state.
bool Lexer::skipSpaceAndComments() {
    for (;;) {
        if (stack_.empty())
            return false;
        int c = peekc();
        if (c < 0) {
            // Open conditions are checked only when the outermost source ends, so one opened in an
            // include may be closed by the including file.
            if (stack_.size() == 1) {
                if (!conds_.empty())
                    fail(here(), "Unexpected end of file ($ENDIF expected)");
                return false;
            }
            // The include comment was consumed before its source was pushed, so the outer text
            // resumes right behind it.
            stack_.pop_back();
            continue;
        }
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == 0x1a) {
            adv();
            continue;
        }
        if (c == '/' && peekc(1) == '/') {
            while (peekc() >= 0 && peekc() != '\n' && peekc() != '\r')
                adv();
            continue;
        }
        if (c == '{' || (c == '(' && peekc(1) == '*')) {
            const SrcPos at = here();
            const bool brace = c == '{';
            adv();
            if (!brace)
                adv();
            std::string body;
            for (;;) {
                const int d = peekc();
                // The error points at the opening of the comment, not at the end of the text where
                // the search gave up.
                if (d < 0)
                    fail(at, "Unexpected end of file (comment not closed)");
                // A comment closes only with its own kind of bracket and does not nest: the first
                // matching close ends it.
                if (brace && d == '}') {
                    adv();
                    break;
                }
                if (!brace && d == '*' && peekc(1) == ')') {
                    adv();
                    adv();
                    break;
                }
                // The text is kept only to look for a directive, so storing stops at 4096 bytes
                // while the comment is still read to its end.
                if (body.size() < 4096)
                    body.push_back(char(d));
                adv();
            }
            // The dollar sign must come directly after the opening bracket. Directives are passed
            // on from uncompiled branches too, otherwise the $ELSE or $ENDIF that ends the branch
            // would be missed.
            if (!body.empty() && body[0] == '$')
                directive(body.substr(1), at);
            continue;
        }
        if (!active()) {
            // Inside a branch that is not compiled: skip strings whole, so quotes cannot open a
            // comment, and anything else character by character.
            if (c == '\'') {
                adv();
                // Stopping at the line end keeps a lone apostrophe in skipped text from swallowing
                // the directives on later lines.
                while (peekc() >= 0 && peekc() != '\'' && peekc() != '\n' && peekc() != '\r')
                    adv();
                if (peekc() == '\'')
                    adv();
            } else {
                adv();
            }
            continue;
        }
        return true;
    }
}

// Splits the body into a name and an argument. For "IFDEF Debug x" the name is "ifdef", arg is
// "Debug x" and argWord is "debug". Symbols use argWord and so ignore case, while file names use
// arg with its case and punctuation intact.
void Lexer::directive(const std::string& body, const SrcPos& at) {
    size_t i = 0;
    while (i < body.size() && (isIdChar(static_cast<unsigned char>(body[i]))))
        ++i;
    const std::string name = lowerStr(body.substr(0, i));
    std::string arg = body.substr(i);
    while (!arg.empty() && std::isspace(static_cast<unsigned char>(arg.front())))
        arg.erase(0, 1);
    while (!arg.empty() && std::isspace(static_cast<unsigned char>(arg.back())))
        arg.pop_back();
    std::string argWord = arg;
    {
        size_t j = 0;
        while (j < argWord.size() && isIdChar(static_cast<unsigned char>(argWord[j])))
            ++j;
        argWord = lowerStr(argWord.substr(0, j));
    }
    if (name == "ifdef" || name == "ifndef") {
        const bool def = defines_.count(argWord) > 0;
        const bool cond = name == "ifdef" ? def : !def;
        if (conds_.size() > 256)
            fail(at, "Too many nested conditions");
        const bool parent = active();
        // The parent state is stored so that a condition nested in an uncompiled branch stays off
        // in both halves.
        conds_.push_back(Cond{parent && cond, parent, false});
        return;
    }
    if (name == "else") {
        if (conds_.empty() || conds_.back().elseSeen)
            fail(at, "$ELSE without $IFDEF");
        Cond& c = conds_.back();
        c.elseSeen = true;
        // With an active parent, a false $IFDEF turns on here and a true one turns off. With an
        // inactive parent the result is false either way.
        c.active = c.parentActive && !c.active;
        return;
    }
    if (name == "endif") {
        if (conds_.empty())
            fail(at, "$ENDIF without $IFDEF");
        conds_.pop_back();
        return;
    }
    // Conditions are handled above this test because nesting must be tracked in skipped text;
    // defines and includes below take effect only in compiled text.
    if (!active())
        return;
    if (name == "define") {
        defines_.insert(argWord);
        return;
    }
    if (name == "undef") {
        defines_.erase(argWord);
        return;
    }
    if (name == "i" || name == "include") {
        std::string file = arg;
        // The length test keeps a single quote character from being taken for a pair.
        if (file.size() >= 2 && file.front() == '\'' && file.back() == '\'')
            file = file.substr(1, file.size() - 2);
        if (file.empty())
            fail(at, "File name expected");
        if (name == "i" && (file == "+" || file == "-"))
            return; // the I/O checking switch
        // The main text counts as one entry, so 16 nested includes fit and the next one fails.
        // This also ends a file that includes itself.
        if (stack_.size() > 16)
            fail(at, "Include files nested too deeply");
        std::string content;
        if (!needFile_ || !needFile_(stack_.back().file, file, content))
            fail(at, "Unable to find file '" + file + "'");
        // The name is added first so that the new source's index points at it. A file included
        // twice gets two entries.
        files_.push_back(file);
        stack_.push_back(Source{int(files_.size() - 1), std::move(content)});
        return;
    }
    // Compiler switches ($R+, $H+, $MODE ...) have no meaning here.
}

// Once the input has ended, further calls keep returning Eof, as the outermost source stays on the
// stack.
Token Lexer::next() {
    if (!skipSpaceAndComments()) {
        Token t;
        t.kind = Tok::Eof;
        t.pos = stack_.empty() ? SrcPos{} : here();
        return t;
    }
    return lexToken();
}

// Expects skipSpaceAndComments() to have just returned true, so there is a character to read. The
// position is taken before anything is consumed and therefore marks the token's start.
Token Lexer::lexToken() {
    Token t;
    t.pos = here();
    const int c = peekc();
    if (isIdStart(c)) {
        std::string id;
        while (isIdChar(peekc())) {
            id.push_back(char(peekc()));
            adv();
        }
        t.text = id;
        t.lower = lowerStr(id);
        auto it = keywords().find(t.lower);
        t.kind = it == keywords().end() ? Tok::Ident : it->second;
        return t;
    }
    if (std::isdigit(c) || c == '$') {
        if (c == '$') {
            adv();
            uint64_t v = 0;
            int n = 0;
            while (std::isxdigit(peekc())) {
                const int d = peekc();
                // For $1F the value goes from 1 to 1 * 16 + 15 = 31.
                v = v * 16 + uint64_t(std::isdigit(d) ? d - '0' : std::tolower(d) - 'a' + 10);
                // Sixteen digits, leading zeros included, fill 64 bits exactly, so v cannot
                // overflow.
                if (++n > 16)
                    fail(t.pos, "Number too large");
                adv();
            }
            if (n == 0)
                fail(t.pos, "Invalid number");
            t.kind = Tok::Int;
            // Hex values keep their bit pattern: $FFFFFFFFFFFFFFFF becomes -1.
            t.ival = int64_t(v);
            return t;
        }
        std::string num;
        while (std::isdigit(peekc())) {
            num.push_back(char(peekc()));
            adv();
        }
        bool isFloat = false;
        // A digit must follow the dot, so the range 1..5 gives 1, '..' and 5 instead of a broken
        // fraction.
        if (peekc() == '.' && std::isdigit(peekc(1))) {
            isFloat = true;
            num.push_back('.');
            adv();
            while (std::isdigit(peekc())) {
                num.push_back(char(peekc()));
                adv();
            }
        }
        // The exponent is taken only if digits follow, with or without a sign. In "2else" the
        // number ends at 2 and the keyword stays whole.
        if ((peekc() == 'e' || peekc() == 'E') &&
            (std::isdigit(peekc(1)) || ((peekc(1) == '+' || peekc(1) == '-') && std::isdigit(peekc(2))))) {
            isFloat = true;
            num.push_back('e');
            adv();
            if (peekc() == '+' || peekc() == '-') {
                num.push_back(char(peekc()));
                adv();
            }
            while (std::isdigit(peekc())) {
                num.push_back(char(peekc()));
                adv();
            }
        }
        if (isFloat) {
            t.kind = Tok::Float;
            t.fval = std::strtod(num.c_str(), nullptr);
        } else {
            t.kind = Tok::Int;
            // strtoull sets errno on overflow but does not clear it on success, so an old value
            // would look like a failure.
            errno = 0;
            const unsigned long long v = std::strtoull(num.c_str(), nullptr, 10);
            // Decimal numbers beyond the signed 64-bit range become Float: 9223372036854775807 is
            // still Int, one more is not.
            if (errno == ERANGE || v > 0x7fffffffffffffffULL) {
                t.kind = Tok::Float;
                t.fval = std::strtod(num.c_str(), nullptr);
            } else {
                t.ival = int64_t(v);
            }
        }
        return t;
    }
    if (c == '\'' || c == '#') {
        std::string s;
        // Quoted parts and character codes that touch form one string, so 'a'#13#10'b' yields four
        // bytes. Anything else, even a blank, ends it.
        for (;;) {
            if (peekc() == '\'') {
                adv();
                for (;;) {
                    const int d = peekc();
                    if (d < 0 || d == '\n' || d == '\r')
                        fail(t.pos, "String not terminated");
                    adv();
                    if (d == '\'') {
                        // A doubled quote stands for one quote inside the string, so 'It''s' gives
                        // It's.
                        if (peekc() == '\'') {
                            s.push_back('\'');
                            adv();
                            continue;
                        }
                        break;
                    }
                    s.push_back(char(d));
                }
            } else if (peekc() == '#') {
                adv();
                int64_t v = 0;
                int n = 0;
                if (peekc() == '$') {
                    adv();
                    while (std::isxdigit(peekc())) {
                        const int d = peekc();
                        v = v * 16 + (std::isdigit(d) ? d - '0' : std::tolower(d) - 'a' + 10);
                        if (++n > 8)
                            break;
                        adv();
                    }
                } else {
                    while (std::isdigit(peekc())) {
                        v = v * 10 + (peekc() - '0');
                        if (++n > 8)
                            break;
                        adv();
                    }
                }
                // Each code adds one byte, hence the limit of 255. #$41 gives 4 * 16 + 1 = 65, the
                // letter A, and a # without digits fails.
                if (n == 0 || v > 255)
                    fail(t.pos, "Invalid character code");
                s.push_back(char(v));
            } else {
                break;
            }
        }
        t.kind = Tok::Str;
        t.sval = std::move(s);
        return t;
    }
    // The first character is consumed here, so peekc() in the cases below sees the second one and
    // the longer operator wins, such as '<=' over '<'.
    adv();
    switch (c) {
    case '+':
        t.kind = Tok::Plus;
        break;
    case '-':
        t.kind = Tok::Minus;
        break;
    case '*':
        t.kind = Tok::Star;
        break;
    case '/':
        t.kind = Tok::Slash;
        break;
    case '=':
        t.kind = Tok::Eq;
        break;
    case '(':
        t.kind = Tok::LParen;
        break;
    case ')':
        t.kind = Tok::RParen;
        break;
    case '[':
        t.kind = Tok::LBrack;
        break;
    case ']':
        t.kind = Tok::RBrack;
        break;
    case ',':
        t.kind = Tok::Comma;
        break;
    case ';':
        t.kind = Tok::Semi;
        break;
    case '^':
        t.kind = Tok::Caret;
        break;
    case '@':
        t.kind = Tok::At;
        break;
    case '<':
        if (peekc() == '>') {
            adv();
            t.kind = Tok::Ne;
        } else if (peekc() == '=') {
            adv();
            t.kind = Tok::Le;
        } else
            t.kind = Tok::Lt;
        break;
    case '>':
        if (peekc() == '=') {
            adv();
            t.kind = Tok::Ge;
        } else
            t.kind = Tok::Gt;
        break;
    case ':':
        if (peekc() == '=') {
            adv();
            t.kind = Tok::Assign;
        } else
            t.kind = Tok::Colon;
        break;
    case '.':
        if (peekc() == '.') {
            adv();
            t.kind = Tok::DotDot;
        } else
            t.kind = Tok::Dot;
        break;
    default: {
        char buf[64];
        // Unprintable bytes show as '?', and the number still identifies them: byte 195 gives '?'
        // (#195).
        std::snprintf(buf, sizeof buf, "Invalid character '%c' (#%d)", c >= 32 && c < 127 ? c : '?', c);
        fail(t.pos, buf);
    }
    }
    return t;
}

} // namespace ps
