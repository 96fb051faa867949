/*
 * Gives an editor its syntax colours by pairing a QScintilla lexer with a table that leads from
 * the lexer's style numbers to attributes of colour schemes. ApplySynHighlighter picks the lexer
 * by index, fills the table through Mapper, paints the lexer from it and hands the lexer to the
 * editor. The state lives in a TSynHighlighterBinding, a child object of the editor, and the other
 * functions find it again by searching the editor's children. When a scheme signals a change the
 * binding repaints the lexer from the same table. The queries at the end go the opposite way: they
 * have the text styled, read style bytes back from Scintilla and turn them into attributes, with
 * the CSS overlay's answer taking precedence over the lexer's.
 */
#include "platform/syn/ui/SynHighlighters.h"

#include "platform/syn/SynHighlighterTable.h"
#include "platform/syn/ui/SynCssOverlay.h"
#include "platform/syn/ui/SynMemo.h"

#include <Qsci/qscilexer.h>
#include <Qsci/qscilexercpp.h>
#include <Qsci/qscilexercss.h>
#include <Qsci/qscilexerhtml.h>
#include <Qsci/qscilexerjava.h>
#include <Qsci/qscilexerjavascript.h>
#include <Qsci/qscilexerpascal.h>
#include <Qsci/qscilexerperl.h>
#include <Qsci/qscilexerproperties.h>
#include <Qsci/qscilexerpython.h>
#include <Qsci/qscilexersql.h>
#include <Qsci/qscilexerxml.h>

#include <initializer_list>
#include <utility>

namespace {

// --- Lexers of our own on Scintilla's built-in lexing code ---

// x86 assembler through Scintilla's "asm" lexer with our keyword lists.
class TSynAsmLexer : public QsciLexer {
public:
    explicit TSynAsmLexer(QObject* parent) : QsciLexer(parent) {}
    const char* language() const override { return "Assembler"; }
    const char* lexer() const override { return "asm"; }
    // A non-empty description also marks a style as in use: applyColours skips styles that have
    // none, so a style missing here would get no colours from the scheme.
    QString description(int style) const override {
        // The position in the array is the style number, so the order must follow Scintilla's asm
        // styles and the bound of 16 below must follow the array's length.
        static const char* const names[] = {"Default",          "Comment",           "Number",
                                            "String",           "Operator",          "Identifier",
                                            "CPU instruction",  "FPU instruction",   "Register",
                                            "Directive",        "Directive operand", "Comment block",
                                            "Character",        "Unclosed string",   "Extended instruction",
                                            "Comment directive"};
        return style >= 0 && style < 16 ? QString::fromLatin1(names[style]) : QString();
    }
    // QScintilla counts keyword sets from 1. Words of sets 1 to 5 come out as styles 6 to 10 and
    // those of set 6 as style 14; null means the set has no words.
    const char* keywords(int set) const override {
        switch (set) {
        case 1:
            // The pieces join into one space-separated list, so each piece but the last needs its
            // trailing space; without it "cli" and "clts" would become the single word "cliclts".
            // The words are in lower case because the asm lexer lowers the source text before it
            // looks a word up.
            return "aaa aad aam aas adc add and arpl bound bsf bsr bswap bt btc btr bts call cbw cdq clc cld "
                   "cli "
                   "clts cmc cmova cmovae cmovb cmovbe cmove cmovg cmovge cmovl cmovle cmovne cmp cmps cmpsb "
                   "cmpsd "
                   "cmpsw cmpxchg cmpxchg8b cpuid cwd cwde daa das dec div enter hlt idiv imul in inc ins "
                   "insb insd "
                   "insw int into invd invlpg iret iretd ja jae jb jbe jc jcxz je jecxz jg jge jl jle jmp "
                   "jna jnae "
                   "jnb jnbe jnc jne jng jnge jnl jnle jno jnp jns jnz jo jp jpe jpo js jz lahf lar lds lea "
                   "leave "
                   "les lfs lgdt lgs lidt lldt lmsw lock lods lodsb lodsd lodsw loop loope loopne loopnz "
                   "loopz lsl "
                   "lss ltr mov movs movsb movsd movsw movsx movzx mul neg nop not or out outs outsb outsd "
                   "outsw pop "
                   "popa popad popf popfd push pusha pushad pushf pushfd rcl rcr rdmsr rdpmc rdtsc rep repe "
                   "repne "
                   "repnz repz ret retf retn rol ror rsm sahf sal sar sbb scas scasb scasd scasw seta setae "
                   "setb "
                   "setbe setc sete setg setge setl setle setna setne setnz setz sgdt shl shld shr shrd sidt "
                   "sldt "
                   "smsw stc std sti stos stosb stosd stosw str sub syscall sysenter sysexit test ud2 verr "
                   "verw wait "
                   "wbinvd wrmsr xadd xchg xlat xlatb xor";
        case 2:
            return "f2xm1 fabs fadd faddp fbld fbstp fchs fclex fcom fcomp fcompp fcos fdecstp fdiv fdivp "
                   "fdivr "
                   "fdivrp ffree fiadd ficom ficomp fidiv fidivr fild fimul fincstp finit fist fistp fisub "
                   "fisubr "
                   "fld fld1 fldcw fldenv fldl2e fldl2t fldlg2 fldln2 fldpi fldz fmul fmulp fnclex fninit "
                   "fnop "
                   "fnsave fnstcw fnstenv fnstsw fpatan fprem fprem1 fptan frndint frstor fsave fscale fsin "
                   "fsincos "
                   "fsqrt fst fstcw fstenv fstp fstsw fsub fsubp fsubr fsubrp ftst fucom fucomp fucompp "
                   "fwait fxam "
                   "fxch fxtract fyl2x fyl2xp1";
        case 3:
            return "ah al ax bh bl bp bx ch cl cr0 cr2 cr3 cr4 cs cx dh di dl dr0 dr1 dr2 dr3 dr6 dr7 ds dx "
                   "eax "
                   "ebp ebx ecx edi edx es esi esp fs gs si sp ss st rax rbx rcx rdx rsi rdi rbp rsp r8 r9 "
                   "r10 "
                   "r11 r12 r13 r14 r15 mm0 mm1 mm2 mm3 mm4 mm5 mm6 mm7 xmm0 xmm1 xmm2 xmm3 xmm4 xmm5 xmm6 "
                   "xmm7";
        case 4:
            // Some words, such as byte, dword and public, also stand in set 5. The scheme colours
            // the styles of both sets as Key, so the overlap does not show.
            return ".186 .286 .386 .486 .586 .686 .code .const .data .data? .model .stack align assume byte "
                   "comm db dd df dq dt dw dword else end endif endm endp ends equ even extern extrn fword "
                   "global "
                   "if ifdef ifndef include includelib invoke label local macro offset org proc proto public "
                   "qword real4 real8 record section segment struc struct tbyte typedef union word";
        case 5:
            return "ptr near far short flat stdcall c pascal basic fortran syscall readonly private public "
                   "byte word dword qword tbyte uses";
        case 6:
            return "addps addss andnps andps cmpps cmpss comiss cvtpi2ps cvtps2pi cvtsi2ss cvtss2si divps "
                   "divss "
                   "emms maxps maxss minps minss movaps movd movhlps movhps movlhps movlps movmskps movq "
                   "movss "
                   "movups mulps mulss orps packssdw packsswb packuswb paddb paddd paddsb paddsw paddusb "
                   "paddusw "
                   "paddw pand pandn pcmpeqb pcmpeqd pcmpeqw pmaddwd pmulhw pmullw por pslld psllq psllw "
                   "psrad "
                   "psraw psrld psrlq psrlw psubb psubd psubsb psubsw psubusb psubusw psubw punpckhbw pxor "
                   "rcpps rsqrtps shufps sqrtps sqrtss subps subss ucomiss unpckhps unpcklps xorps";
        default:
            return nullptr;
        }
    }
};

// SQL with the Sybase Transact-SQL words and the function and exception lists the SQL highlighter
// colours on their own.
class TSynSqlLexer : public QsciLexerSQL {
public:
    explicit TSynSqlLexer(QObject* parent) : QsciLexerSQL(parent) {}
    // Set 1 extends the base class's words, sets 5 and 6 are supplied here, and the rest come from
    // the base class unchanged.
    const char* keywords(int set) const override {
        if (set == 1) {
            // The array is static because the caller receives a bare pointer into it, which must
            // stay valid after the return. The space before "begin" keeps it apart from the last
            // word of the base list.
            static const QByteArray words =
                QByteArray(QsciLexerSQL::keywords(1)) +
                " begin break checkpoint clustered commit compute continue database dbcc deallocate declare "
                "dump exec execute fetch fillfactor goto holdlock identity if kill lineno load nonclustered "
                "noholdlock offsets open over perm permanent plan prepare print proc procedure raiserror "
                "readtext reconfigure replace return role rowcount rule save setuser shared shutdown "
                "statistics "
                "stripe syb_identity syb_restree syb_terminate temp textsize tran transaction truncate "
                "tsequal "
                "use user_option waitfor while writetext";
            return words.constData();
        }
        // Words of set 5 are styled 19 and those of set 6 are styled 20, which the SQL style map
        // below turns into Function and Exception.
        if (set == 5)
            return "abs acos ascii asin atan atn2 avg ceiling char charindex char_length col_length col_name "
                   "convert cos cot count curunreservedpgs data_pgs datalength dateadd datediff datename "
                   "datepart db_id db_name degrees difference exp floor getdate hextoint host_id host_name "
                   "index_col inttohex isnull is_sec_service_on lct_admin log log10 lower ltrim max min "
                   "object_id object_name patindex pi power proc_role ptn_data_pgs radians rand replicate "
                   "reserved_pgs reverse right round rowcnt rtrim sign sin sortkey soundex space sqrt str "
                   "stuff substring sum suser_id suser_name tan textptr textvalid tsequal upper used_pgs "
                   "user_id user_name valid_name valid_user";
        if (set == 6)
            return "raiserror rollback error abort exception";
        return QsciLexerSQL::keywords(set);
    }
};

// --- Style maps: lexer style -> attribute of a scheme ---

using Entries = std::initializer_list<std::pair<int, const char*>>;

// Finds the attribute for styles that have no better one. The names are tried in order, so a
// scheme with Space and Identifier but no Text gives the index of Space. With none of the three it
// is attribute 0, and -1 for a null or empty scheme.
int defaultAttribute(const TSynAttributeScheme* s) {
    if (!s)
        return -1;
    for (const char* n : {"Text", "Space", "Identifier"}) {
        const int i = s->indexOf(QLatin1String(n));
        if (i >= 0)
            return i;
    }
    return s->attributeCount() > 0 ? 0 : -1;
}

// Writes into a slot table it does not own, here the 256 slots of a binding. Indexes are not
// checked, so style plus offset must stay within 0 to 255; the highest number the maps use is 127.
struct Mapper {
    TSynStyleSlot* table;
    void put(TSynAttributeScheme* s, Entries e, int offset = 0) {
        for (const auto& [style, name] : e) {
            int a = s->indexOf(QLatin1String(name));
            // A name the scheme lacks falls back to its default attribute, so a listed style still
            // gets a slot that points at the scheme.
            if (a < 0)
                a = defaultAttribute(s);
            table[style + offset] = {s, a};
        }
    }
    // Meant to run before put, which then overwrites the styles it lists; the other way round,
    // fill would wipe them out.
    void fill(TSynAttributeScheme* s, int from, int to) { // [from, to]
        for (int st = from; st <= to; ++st)
            table[st] = {s, defaultAttribute(s)};
    }
};

// Serves the lexers that share the C++ style numbers: C++, Java and JavaScript. docComments
// decides whether the documentation styles 3, 15, 17 and 18 get the Documentation attribute or
// plain Comment; only Java asks for the former.
void mapCpp(Mapper& m, TSynAttributeScheme* s, bool docComments) {
    const char* doc = docComments ? "Documentation" : "Comment";
    const Entries e = {{0, "Space"},
                       {1, "Comment"},
                       {2, "Comment"},
                       {3, doc},
                       {4, "Number"},
                       {5, "Key"},
                       {6, "String"},
                       {7, "String"},
                       {8, "Identifier"},
                       {9, "Directive"},
                       {10, "Symbol"},
                       {11, "Identifier"},
                       {12, "Invalid Symbol"},
                       {13, "String"},
                       {14, "String"},
                       {15, doc},
                       {16, "Key"},
                       {17, doc},
                       {18, doc},
                       {19, "Key"},
                       {20, "String"},
                       {21, "String"},
                       {22, "String"},
                       {23, "Comment"},
                       {24, "Comment"},
                       {25, "Number"},
                       {26, "Comment"},
                       {27, "String"}};
    m.put(s, e);
    // The lexer adds 64 to the style of code in an inactive branch, so a keyword, style 5, arrives
    // there as 69. Mapping both ranges alike gives it Key again instead of the default attribute.
    m.put(s, e, 64); // inactive preprocessor branches
}

// The single-language schemes that make up a page. A null pointer means that the language is not
// embedded; after a successful resolveHtml, html is set.
struct HtmlParts {
    TSynAttributeScheme* html = nullptr;
    TSynAttributeScheme* js = nullptr;
    TSynAttributeScheme* css = nullptr;
    TSynAttributeScheme* php = nullptr;
};

// Follows a multi-language scheme down to its HTML default and the embedded languages.
bool resolveHtml(const QObject* owner, TSynAttributeScheme* s, HtmlParts& parts, int depth = 0) {
    // The depth limit ends the walk when default components refer to each other in a circle. A
    // null scheme, such as a default component that was not found, fails here too.
    if (!s || depth > 4)
        return false;
    // The first scheme on the chain of defaults that is not a multi-language one supplies the HTML
    // attributes.
    if (!s->isMulti()) {
        parts.html = s;
        return true;
    }
    // Embedded languages are told apart by component name alone, and whatever is neither PHP nor
    // CSS counts as script. Levels further down are visited later, so their scheme replaces one
    // found higher up for the same language.
    for (const auto& sub : s->subSchemes()) {
        TSynAttributeScheme* e = FindScheme(owner, sub.componentName);
        // One missing embedded scheme fails the whole lookup, even though parts may be partly
        // filled by then, so the caller must not use parts after a false result.
        if (!e)
            return false;
        if (sub.componentName.contains(QLatin1String("PHP"), Qt::CaseInsensitive))
            parts.php = e;
        else if (sub.componentName.contains(QLatin1String("CSS"), Qt::CaseInsensitive))
            parts.css = e;
        else
            parts.js = e;
    }
    return resolveHtml(owner, FindScheme(owner, s->defaultComponent()), parts, depth + 1);
}

// Builds the table in layers: the HTML default over 0 to 127, then the markup styles, then script
// and PHP if present. Styles of an absent language keep the HTML default. The CSS part gets no
// slots here because the overlay colours it.
void mapHtml(Mapper& m, const HtmlParts& p) {
    m.fill(p.html, 0, 127);
    m.put(p.html,
          {{0, "Text"},     {1, "Key"},     {2, "Undefined Key"}, {3, "Identifier"}, {4, "Undefined Key"},
           {5, "Value"},    {6, "Value"},   {7, "Value"},         {8, "Symbol"},     {9, "Comment"},
           {10, "Escape"},  {11, "Symbol"}, {12, "Key"},          {13, "Key"},       {14, "Key"},
           {15, "Symbol"},  {16, "Symbol"}, {17, "Text"},         {18, "Symbol"},    {19, "Value"},
           {20, "Comment"}, {21, "Key"},    {22, "Key"},          {23, "Value"},     {24, "Value"},
           {25, "Value"},   {26, "Symbol"}, {27, "Identifier"},   {28, "Escape"},    {29, "Comment"},
           {30, "Text"},    {31, "Text"}});
    // The numbers are relative to the start of a script block, since the HTML lexer has the same
    // sequence twice. Key, at 7, becomes style 47 for client-side script and 62 for server-side
    // script.
    if (p.js) {
        const Entries js = {{0, "Symbol"},  {1, "Space"},      {2, "Comment"}, {3, "Comment"}, {4, "Comment"},
                            {5, "Number"},  {6, "Identifier"}, {7, "Key"},     {8, "String"},  {9, "String"},
                            {10, "Symbol"}, {11, "String"},    {12, "String"}};
        m.put(p.js, js, 40); // client-side script
        m.put(p.js, js, 55); // server-side script
    }
    if (p.php) {
        // These are final style numbers, so no offset is passed. They lie within the range filled
        // above and replace the HTML default there.
        m.put(p.php, {{104, "Variable"},
                      {118, "Identifier"},
                      {119, "String"},
                      {120, "String"},
                      {121, "Key"},
                      {122, "Number"},
                      {123, "Variable"},
                      {124, "Comment"},
                      {125, "Comment"},
                      {126, "Variable"},
                      {127, "Symbol"}});
    }
}

} // namespace

// --- Binding ---

TSynHighlighterBinding::TSynHighlighterBinding(TSynMemo* memo, int index)
    : QObject(memo), m_memo(memo), m_index(index) {
    // SynHighlighterBindingOf recognises the binding by its class, so the lookup does not depend
    // on this name.
    setObjectName(QStringLiteral("SynHighlighterBinding"));
}

// A slot counts only while its scheme exists: the QPointer turns null when the scheme is
// destroyed, and the style then falls back to the default slot. That one can be empty as well, so
// callers check the scheme and the attribute index before use.
TSynStyleSlot TSynHighlighterBinding::slot(int style) const {
    if (style >= 0 && style < 256 && m_slots[style].scheme)
        return m_slots[style];
    return m_default;
}

// Only stores the values. They reach the screen with the next applyColours.
void TSynHighlighterBinding::setBase(const QColor& text, const QColor& paper, const QFont& font) {
    m_text = text;
    m_paper = paper;
    m_font = font;
}

// Repaints the whole lexer from the slot table and the base colours. It can run repeatedly, as
// nothing in the table changes; without a lexer it does nothing.
void TSynHighlighterBinding::applyColours() {
    if (!m_lexer)
        return;
    m_lexer->setDefaultColor(m_text);
    m_lexer->setDefaultPaper(m_paper);
    m_lexer->setDefaultFont(m_font);
    for (int s = 0; s < 256; ++s) {
        // Styles 32 to 39 are Scintilla's predefined ones, such as the default style and line
        // numbers, and not tokens of the language.
        if (s >= QsciScintillaBase::STYLE_DEFAULT && s <= QsciScintillaBase::STYLE_LASTPREDEFINED)
            continue;
        // By QScintilla's convention an empty description means that the lexer does not use this
        // number.
        if (m_lexer->description(s).isEmpty())
            continue;
        const TSynStyleSlot sl = slot(s);
        TSynHighlighterAttribute a;
        // If the slot is empty or the index lies outside the scheme, the default-constructed
        // attribute is used instead of reading past the scheme's list.
        if (sl.scheme && sl.attribute >= 0 && sl.attribute < sl.scheme->attributeCount())
            a = sl.scheme->attribute(sl.attribute);
        // The background is settled first because the text colour below is adjusted against it. An
        // attribute with a foreground but clNone as background is therefore judged on the editor's
        // own paper.
        const QColor paper =
            a.background == clNone || a.background == clDefault ? m_paper : ColorToQColor(a.background);
        m_lexer->setColor(SynReadableOn(a.foreground == clNone || a.foreground == clDefault
                                            ? m_text
                                            : ColorToQColor(a.foreground),
                                        paper),
                          s);
        m_lexer->setPaper(paper, s);
        m_lexer->setEolFill(false, s);
        // Family and size come from the editor's font, while the four style flags are set either
        // way: with a bold base font, an attribute without fsBold still shows as not bold.
        QFont f = m_font;
        f.setBold(a.style & fsBold);
        f.setItalic(a.style & fsItalic);
        f.setUnderline(a.style & fsUnderline);
        f.setStrikeOut(a.style & fsStrikeOut);
        m_lexer->setFont(f, s);
    }
    // The overlay does not take its colours from the lexer, so it has to be told separately about
    // new base colours.
    if (m_overlay)
        m_overlay->applyColours(m_text, m_paper);
}

// The binding is a QObject child of the editor, which therefore owns it and deletes it along with
// itself. Null means no highlighter, and a null editor is accepted.
TSynHighlighterBinding* SynHighlighterBindingOf(const TSynMemo* memo) {
    if (!memo)
        return nullptr;
    for (QObject* c : memo->children())
        if (auto* b = qobject_cast<TSynHighlighterBinding*>(c))
            return b;
    return nullptr;
}

// Replaces the editor's highlighter in one go: save the base colours, look up the schemes, build
// and paint a new lexer, attach it, then delete the old binding. A failed lookup leaves the editor
// without a highlighter and returns false.
bool ApplySynHighlighter(TSynMemo* memo, int index, const QObject* schemes) {
    if (!memo)
        return false;
    index = SynTables::normaliseHighlighter(index);
    TSynHighlighterBinding* old = SynHighlighterBindingOf(memo);
    QColor text, paper;
    QFont font;
    // While a highlighter is active, SynSetEditorColours writes the base colours to the binding
    // only, so the editor's own properties may be out of date. They are read only when there is no
    // binding.
    if (old) {
        text = old->baseText();
        paper = old->basePaper();
        font = old->baseFont();
    } else {
        text = memo->color();
        paper = memo->paper();
        font = memo->font();
    }
    // This has to happen while the old binding still exists, because each path below deletes it.
    if (old && old->overlay())
        old->overlay()->clearAll();
    // Detaches the lexer from the editor before the old binding goes. Deleting is harmless when
    // there was none, since old is then null.
    auto drop = [&] {
        memo->setHighlighter(nullptr);
        delete old;
    };
    TSynAttributeScheme* scheme =
        index ? FindScheme(schemes, SynTables::highlighterComponentName(index)) : nullptr;
    if (!scheme) {
        drop();
        // Without a lexer the editor shows its own colours again.
        memo->setColor(text);
        memo->setPaper(paper);
        memo->setFont(font);
        // Index 0 asks for no highlighter, so ending up here is a success; for another index it
        // means that its scheme is missing.
        return index == 0;
    }

    // Until old is deleted the editor may have two bindings as children, so the code from here on
    // works with the two pointers and does not look the binding up again.
    auto* binding = new TSynHighlighterBinding(memo, index);
    binding->setBase(text, paper, font);
    Mapper m{binding->m_slots};
    QsciLexer* lexer = nullptr;
    HtmlParts html;
    // The schemes whose changes are to repaint this editor; the HTML cases replace the list.
    QList<TSynAttributeScheme*> used{scheme};
    switch (index) {
    case 1:
        lexer = new TSynAsmLexer(nullptr);
        // The scheme has one keyword attribute, so instructions, registers, directives and their
        // operands all share Key.
        m.put(scheme, {{0, "Space"},
                       {1, "Comment"},
                       {2, "Number"},
                       {3, "String"},
                       {4, "Symbol"},
                       {5, "Identifier"},
                       {6, "Key"},
                       {7, "Key"},
                       {8, "Key"},
                       {9, "Key"},
                       {10, "Key"},
                       {11, "Comment"},
                       {12, "String"},
                       {13, "String"},
                       {14, "Key"},
                       {15, "Comment"}});
        break;
    case 2:
        lexer = new QsciLexerCPP(nullptr);
        mapCpp(m, scheme, false);
        break;
    case 3:
        lexer = new QsciLexerCSS(nullptr);
        // This is a CSS file of its own, coloured by the CSS lexer. html.css stays null on this
        // path, so no overlay is created.
        m.put(scheme, {{0, "Space"}, {1, "Key"},       {2, "Key"},      {3, "Key"},
                       {4, "Key"},   {5, "Symbol"},    {6, "Property"}, {7, "Undefined Property"},
                       {8, "Value"}, {9, "Comment"},   {10, "Key"},     {11, "Key"},
                       {12, "Key"},  {13, "String"},   {14, "String"},  {15, "Property"},
                       {16, "Key"},  {17, "Property"}, {18, "Key"},     {19, "Property"},
                       {20, "Key"},  {21, "Key"},      {22, "Key"},     {23, "Value"}});
        break;
    case 4:
    case 10:
    case 11:
        // The three indexes share a lexer and differ only in the scheme they start from, which
        // determines the embedded languages found.
        if (!resolveHtml(schemes, scheme, html)) {
            // The new binding is already a child of the editor, so it must be deleted here, or
            // later lookups would find a binding without a lexer.
            delete binding;
            drop();
            return false;
        }
        lexer = new QsciLexerHTML(nullptr);
        mapHtml(m, html);
        // The colours come from the resolved single-language schemes, so these are watched instead
        // of the one the index names. For plain HTML the two are the same.
        used = {html.html};
        for (auto* s : {html.js, html.css, html.php})
            if (s)
                used << s;
        // The default slot set below must come from the HTML scheme too.
        scheme = html.html;
        break;
    case 5:
        lexer = new QsciLexerProperties(nullptr);
        m.put(scheme, {{0, "Text"}, {1, "Comment"}, {2, "Section"}, {3, "Symbol"}, {4, "Text"}, {5, "Key"}});
        break;
    case 6:
        lexer = new QsciLexerJava(nullptr);
        mapCpp(m, scheme, true);
        break;
    case 7:
        lexer = new QsciLexerJavaScript(nullptr);
        mapCpp(m, scheme, false);
        break;
    case 8:
        lexer = new QsciLexerPascal(nullptr);
        m.put(scheme, {{0, "Space"},
                       {1, "Identifier"},
                       {2, "Comment"},
                       {3, "Comment"},
                       {4, "Comment"},
                       {5, "Directive"},
                       {6, "Directive"},
                       {7, "Number"},
                       {8, "Number"},
                       {9, "Key"},
                       {10, "String"},
                       {11, "String"},
                       {12, "String"},
                       {13, "Symbol"},
                       {14, "Assembler"}});
        break;
    case 9:
        lexer = new QsciLexerPerl(nullptr);
        // Numbers left out, such as 8, 9 and 16, have empty slots and get the default attribute
        // through slot(). The jump from 31 to 40 steps over Scintilla's predefined styles.
        m.put(
            scheme,
            {{0, "Space"},     {1, "Invalid Symbol"}, {2, "Comment"},   {3, "Comment"},   {4, "Number"},
             {5, "Key"},       {6, "String"},         {7, "String"},    {10, "Symbol"},   {11, "Identifier"},
             {12, "Variable"}, {13, "Variable"},      {14, "Variable"}, {15, "Variable"}, {17, "String"},
             {18, "String"},   {20, "String"},        {21, "Comment"},  {22, "String"},   {23, "String"},
             {24, "String"},   {25, "String"},        {26, "String"},   {27, "String"},   {28, "String"},
             {29, "String"},   {30, "String"},        {31, "Comment"},  {40, "Symbol"},   {41, "Symbol"},
             {42, "String"},   {43, "Variable"},      {44, "Variable"}, {45, "Variable"}, {46, "Variable"},
             {47, "Variable"}, {54, "Variable"},      {55, "Variable"}, {56, "Variable"}, {57, "Variable"}});
        break;
    case 12:
        lexer = new QsciLexerPython(nullptr);
        // Styles 6 and 7 are the triple-quoted strings, which Python uses for docstrings, hence
        // Documentation and not String.
        m.put(scheme, {{0, "Space"},      {1, "Comment"},    {2, "Number"},        {3, "String"},
                       {4, "String"},     {5, "Key"},        {6, "Documentation"}, {7, "Documentation"},
                       {8, "Identifier"}, {9, "Identifier"}, {10, "Symbol"},       {11, "Identifier"},
                       {12, "Comment"},   {13, "String"},    {14, "Identifier"},   {15, "Symbol"},
                       {16, "String"},    {17, "String"},    {18, "String"},       {19, "String"}});
        break;
    case 13:
        lexer = new TSynSqlLexer(nullptr);
        m.put(scheme,
              {{0, "Space"},    {1, "Comment"},     {2, "Comment"},   {3, "Comment"},    {4, "Number"},
               {5, "Key"},      {6, "String"},      {7, "String"},    {8, "Key"},        {9, "Symbol"},
               {10, "Symbol"},  {11, "Identifier"}, {13, "Comment"},  {15, "Comment"},   {16, "Table Name"},
               {17, "Comment"}, {18, "Comment"},    {19, "Function"}, {20, "Exception"}, {21, "Key"},
               {22, "Key"},     {23, "Identifier"}, {24, "Symbol"}});
        break;
    case 14:
        lexer = new QsciLexerXML(nullptr);
        // The XML lexer shares the HTML lexer's style numbers but the scheme has attribute names
        // of its own. Filling first gives the styles not listed below the scheme's default.
        m.fill(scheme, 0, 127);
        m.put(scheme, {{0, "Text"},
                       {1, "Element Name"},
                       {2, "Element Name"},
                       {3, "Attribute Name"},
                       {4, "Attribute Name"},
                       {5, "Attribute Value"},
                       {6, "Attribute Value"},
                       {7, "Attribute Value"},
                       {8, "Symbol"},
                       {9, "Comment"},
                       {10, "Entity Reference"},
                       {11, "Symbol"},
                       {12, "Processing Instruction"},
                       {13, "Processing Instruction"},
                       {17, "CDATA Section"},
                       {18, "Processing Instruction"},
                       {19, "Attribute Value"},
                       {21, "DOCTYPE Section"},
                       {22, "DOCTYPE Section"},
                       {23, "DOCTYPE Section"},
                       {24, "DOCTYPE Section"},
                       {25, "DOCTYPE Section"},
                       {26, "DOCTYPE Section"},
                       {27, "DOCTYPE Section"},
                       {28, "Entity Reference"},
                       {29, "Comment"},
                       {30, "DOCTYPE Section"},
                       {31, "DOCTYPE Section"}});
        break;
    default:
        // Index 0 has returned above and 1 to 14 each have a case, so a normalised index does not
        // get here.
        break;
    }
    // The default slot and the lexer must both be set before applyColours, which reads the one
    // through slot() and returns at once without the other.
    binding->m_default = {scheme, defaultAttribute(scheme)};
    binding->m_lexer = lexer;
    binding->applyColours();
    memo->setHighlighter(lexer);
    // The old binding goes only after the editor has switched to the new lexer. Its signal
    // connections end with it.
    delete old;
    // applyColours above ran before the overlay existed, so the overlay gets its first colours
    // here; later repaints reach it through the binding.
    if (html.css) {
        binding->m_overlay = new TSynCssOverlay(memo, html.css, binding);
        binding->m_overlay->applyColours(text, paper);
    }
    // The binding is the receiver, so Qt drops these connections when it is deleted and a scheme
    // cannot call into a binding that is gone.
    for (TSynAttributeScheme* s : used)
        QObject::connect(s, &TSynAttributeScheme::changed, binding, &TSynHighlighterBinding::applyColours);
    return true;
}

// With a highlighter the editor's own properties are left as they are and only the binding
// changes. That is why ApplySynHighlighter takes the base colours from the old binding.
void SynSetEditorColours(TSynMemo* memo, const QColor& text, const QColor& paper, const QFont& font) {
    if (!memo)
        return;
    TSynHighlighterBinding* b = SynHighlighterBindingOf(memo);
    if (!b) {
        memo->setColor(text);
        memo->setPaper(paper);
        memo->setFont(font);
        return;
    }
    b->setBase(text, paper, font);
    b->applyColours();
}

// A null editor gives an invalid QColor.
QColor SynEditorTextColour(TSynMemo* memo) {
    const TSynHighlighterBinding* b = SynHighlighterBindingOf(memo);
    return b ? b->baseText() : memo ? memo->color() : QColor();
}

QColor SynEditorPaper(TSynMemo* memo) {
    const TSynHighlighterBinding* b = SynHighlighterBindingOf(memo);
    return b ? b->basePaper() : memo ? memo->paper() : QColor();
}

// --- Queries ---

void SynColourise(TSynMemo* memo, long to) {
    if (memo)
        memo->colourTo(to);
}

namespace {
// Copies the attribute out of the scheme, so the result does not follow later changes. An empty or
// out-of-range slot gives a reference with an empty name, for which valid() is false.
TSynAttributeRef refOf(const TSynStyleSlot& s) {
    TSynAttributeRef r;
    if (!s.scheme || s.attribute < 0 || s.attribute >= s.scheme->attributeCount())
        return r;
    r.component = s.scheme->componentName();
    r.attribute = s.scheme->attribute(s.attribute);
    r.name = r.attribute.name;
    return r;
}

// The overlay's kind serves directly as an index into the CSS scheme's attributes, so the order of
// the kinds and that of the attributes must agree.
TSynAttributeRef cssRef(TSynCssOverlay* o, int kind) {
    TSynAttributeRef r;
    TSynAttributeScheme* s = o->scheme();
    if (!s || kind < 0 || kind >= s->attributeCount())
        return r;
    r.component = s->componentName();
    r.attribute = s->attribute(kind);
    r.name = r.attribute.name;
    return r;
}
} // namespace

TSynAttributeRef SynAttributeAt(TSynMemo* memo, long pos) {
    TSynHighlighterBinding* b = SynHighlighterBindingOf(memo);
    // The position must lie on an existing byte: in a buffer of 10 bytes, 9 is the last one
    // accepted and 10 gives an invalid reference.
    if (!b || pos < 0 || pos >= memo->SendScintilla(QsciScintillaBase::SCI_GETLENGTH))
        return {};
    // The end passed on is exclusive, so pos + 1 is needed to have the byte at pos itself styled.
    SynColourise(memo, pos + 1);
    if (b->overlay()) {
        const int k = b->overlay()->kindAt(pos);
        // A negative kind means that the overlay has nothing at this position, and the lexer's
        // style decides.
        if (k >= 0)
            return cssRef(b->overlay(), k);
    }
    const int style =
        int(memo->SendScintilla(QsciScintillaBase::SCI_GETSTYLEAT, static_cast<unsigned long>(pos)));
    return refOf(b->slot(style));
}

QList<TSynStyleRun> SynStyleRuns(TSynMemo* memo, long from, long to) {
    QList<TSynStyleRun> out;
    TSynHighlighterBinding* b = SynHighlighterBindingOf(memo);
    if (!b)
        return out;
    const long len = memo->SendScintilla(QsciScintillaBase::SCI_GETLENGTH);
    // A negative or too large end becomes the buffer's length. With 100 bytes, a call for -5 to -1
    // therefore covers 0 to 100.
    if (to < 0 || to > len)
        to = len;
    from = std::max(0L, from);
    if (from >= to)
        return out;
    SynColourise(memo, to);
    // Styles in bulk: the styled text holds a (character, style) byte pair per position.
    QByteArray styled(int((to - from) * 2 + 2), '\0');
    // Has the layout of the range record that SCI_GETSTYLEDTEXT reads through the pointer, so the
    // order and types of the fields matter. The buffer has two bytes per position plus two for the
    // terminating zeros: the range 10 to 14 needs 4 * 2 + 2 = 10 bytes.
    struct {
        struct {
            long cpMin, cpMax;
        } chrg;
        char* lpstrText;
    } range{{from, to}, styled.data()};
    memo->SendScintilla(QsciScintillaBase::SCI_GETSTYLEDTEXT, 0ul, static_cast<void*>(&range));
    QList<SynCss::TRun> css;
    if (b->overlay())
        css = b->overlay()->runsIn(from, to);
    qsizetype ci = 0;
    // Joins a piece to the previous run if they touch and have the same component and name.
    // Different lexer styles can thus form one run, such as C++ styles 1 and 2, which are both
    // Comment.
    auto append = [&](long start, long length, const TSynAttributeRef& a) {
        if (length <= 0)
            return;
        if (!out.isEmpty() && out.last().start + out.last().length == start &&
            out.last().attr.name == a.name && out.last().attr.component == a.component) {
            out.last().length += length;
            return;
        }
        out.append({start, length, a});
    };
    long p = from;
    // Walks forward through the lexer's styles and the CSS runs together. With a range of 0 to 20
    // and one CSS run at 5 of length 3, the pieces end at 5 at the latest, then cover 5 to 8 from
    // the overlay, then continue from 8 with the lexer's styles. The index ci only moves forward,
    // so the CSS runs must be in ascending order.
    while (p < to) {
        // CSS runs take precedence over the lexer's styles where they lie.
        while (ci < css.size() && css[ci].start + css[ci].length <= p)
            ++ci;
        if (ci < css.size() && css[ci].start <= p) {
            const long e = long(css[ci].start + css[ci].length);
            append(p, e - p, cssRef(b->overlay(), css[ci].kind));
            p = e;
            continue;
        }
        // A lexer piece must stop where the next CSS run begins, even if the style byte stays the
        // same beyond it.
        const long limit = ci < css.size() ? std::min<long>(to, long(css[ci].start)) : to;
        // The style is the second byte of each pair: with from at 10 and p at 12 it is byte 5. The
        // cast to unsigned keeps styles from 128 up from turning into negative slot numbers.
        const unsigned char st = static_cast<unsigned char>(styled[int((p - from) * 2 + 1)]);
        long e = p + 1;
        while (e < limit && static_cast<unsigned char>(styled[int((e - from) * 2 + 1)]) == st)
            ++e;
        append(p, e - p, refOf(b->slot(st)));
        p = e;
    }
    return out;
}

bool SynIsBracket(char c) {
    return c == '(' || c == ')' || c == '[' || c == ']' || c == '{' || c == '}' || c == '<' || c == '>';
}

// Without a highlighter, or with a position outside the text, the attribute is invalid and the
// answer is false. This check also keeps a null editor from reaching the character query below.
bool SynIsSymbolAt(TSynMemo* memo, long pos) {
    const TSynAttributeRef a = SynAttributeAt(memo, pos);
    if (!a.valid())
        return false;
    if (a.name == QLatin1String("Symbol"))
        return true;
    // The HTML and XML lexers style a tag's angle brackets with the tag name.
    const char c =
        char(memo->SendScintilla(QsciScintillaBase::SCI_GETCHARAT, static_cast<unsigned long>(pos)));
    // The exception is limited to angle brackets, so a parenthesis shown as Key does not count as
    // a symbol.
    return (c == '<' || c == '>') &&
           (a.name == QLatin1String("Key") || a.name == QLatin1String("Undefined Key") ||
            a.name == QLatin1String("Element Name"));
}

long SynMatchingBracket(TSynMemo* memo, long pos) {
    if (!memo)
        return -1;
    // Scintilla pairs only brackets of the same style, and the partner may be anywhere in the
    // text. The whole buffer is therefore styled first; otherwise brackets in strings or comments
    // not yet styled could be taken for the partner.
    SynColourise(memo);
    const long m =
        memo->SendScintilla(QsciScintillaBase::SCI_BRACEMATCH, static_cast<unsigned long>(pos), 0L);
    return m;
}
