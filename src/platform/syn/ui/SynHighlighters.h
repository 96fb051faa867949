#pragma once
#include "platform/syn/SynAttributes.h"
#include "platform/syn/ui/SynCssOverlay.h"

#include <Qsci/qscilexer.h>

#include <QColor>
#include <QFont>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

class TSynMemo;

// Highlighting of an editor. Each editor gets a lexer of its own for its highlighter index (1..14):
// assembler through Scintilla's asm lexer with our keyword lists; C++, CSS, Java, JavaScript, Pascal,
// Perl, Python, SQL, XML and INI through QScintilla's lexers; HTML and the two PHP variants through the
// HTML lexer, with our CSS overlay for the CSS inside <style>. The lexer's styles take their colours
// from the attribute schemes (SynAttributes.h) of the components the index names and follow changes
// of those schemes.
//
// Lexing is lazy (Scintilla styles text when it is painted); every query below colourises the range
// it reads first, so the answers hold for text never shown.

// Where a style of a lexer takes its colours from: a scheme and one of its attributes.
struct TSynStyleSlot {
    QPointer<TSynAttributeScheme> scheme;
    int attribute = -1;
};

// The highlighting state of one editor (a child object of the editor).
class TSynHighlighterBinding : public QObject {
    Q_OBJECT
public:
    TSynHighlighterBinding(TSynMemo* memo, int index);

    int index() const { return m_index; }
    QsciLexer* lexer() const { return m_lexer; }
    TSynCssOverlay* overlay() const { return m_overlay; }
    // Scheme and attribute of a lexer style; an unknown style gives the scheme's default attribute.
    TSynStyleSlot slot(int style) const;

    // Colours the editor's own text and background are shown in where an attribute has none.
    void setBase(const QColor& text, const QColor& paper, const QFont& font);
    QColor baseText() const { return m_text; }
    QColor basePaper() const { return m_paper; }
    QFont baseFont() const { return m_font; }

    // Re-applies every style from the schemes (connected to their change signal).
    void applyColours();

private:
    friend bool ApplySynHighlighter(TSynMemo*, int, const QObject*);
    TSynMemo* m_memo;
    int m_index;
    QPointer<QsciLexer> m_lexer;
    QPointer<TSynCssOverlay> m_overlay;
    TSynStyleSlot m_slots[256];
    TSynStyleSlot m_default;
    QColor m_text;
    QColor m_paper;
    QFont m_font;
};

// Gives the editor the highlighter of index `index` (0..14; anything else is 0, no highlighter), its
// colours taken from the schemes owned by `schemes` (the data module). Returns false when a scheme
// the index needs is missing; the editor then has no highlighter, as for index 0.
bool ApplySynHighlighter(TSynMemo* memo, int index, const QObject* schemes);
// The editor's highlighting state, null without a highlighter.
TSynHighlighterBinding* SynHighlighterBindingOf(const TSynMemo* memo);
// Sets the editor's text colour, background and font. With a highlighter the lexer's styles take them
// (where an attribute has no colour of its own); QsciScintilla's own setters would not reach them.
// The editor settings go through here.
void SynSetEditorColours(TSynMemo* memo, const QColor& text, const QColor& paper, const QFont& font);
// The editor's own text colour and background, with or without a highlighter.
QColor SynEditorTextColour(TSynMemo* memo);
QColor SynEditorPaper(TSynMemo* memo);

// The attribute at byte position `pos` of the editor's UTF-8 buffer.
struct TSynAttributeRef {
    QString component; // e.g. "SynPHPSynDef", empty without a highlighter
    QString name;      // e.g. "Variable"
    TSynHighlighterAttribute attribute;
    bool valid() const { return !name.isEmpty(); }
};
TSynAttributeRef SynAttributeAt(TSynMemo* memo, long pos);

// Runs of one attribute in the byte range [from, to) of the buffer (to -1: the end).
struct TSynStyleRun {
    long start = 0;
    long length = 0;
    TSynAttributeRef attr;
};
QList<TSynStyleRun> SynStyleRuns(TSynMemo* memo, long from, long to);

// Styles the text up to `to` (-1: all of it), our overlay included.
void SynColourise(TSynMemo* memo, long to = -1);

// Bracket matching: brackets are ()[]{}<>. A bracket counts only where the highlighter shows it as a
// symbol (not in strings and comments).
bool SynIsBracket(char c);
bool SynIsSymbolAt(TSynMemo* memo, long pos);
// The position of the bracket matching the one at `pos` (nesting-aware), -1 when there is none.
long SynMatchingBracket(TSynMemo* memo, long pos);
