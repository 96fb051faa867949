#pragma once
#include <QColor>
#include <QFont>
#include <QRawFont>
#include <QString>

#include <array>
#include <memory>
#include <unordered_map>
#include <vector>

class QPainter;
class QPaintDevice;
class QRect;
class QsciScintillaBase;

// The editor's text laid out on printed pages and drawn from glyphs looked up once per style and
// character, where Scintilla's printing would measure and shape every line anew. Pages follow
// Scintilla's printing: its line height, its number column, its tab stops, its word wrap (a line
// breaks before a word, and before a style where the editor wraps at words on the screen) and its
// marks at the end of wrapped lines; the print engine draws header and footer around them.
// It takes plain text only: a document with characters a style's font lacks, with control
// characters, text that needs shaping (marks, right-to-left and complex scripts), indicators or
// styles that change case or hide their text is left to Scintilla's own printing.
class TSynPrintText {
public:
    // The editor's whole text as it prints on `device` (its resolution gives the fonts' sizes), with
    // or without line numbers and wrapping; null where Scintilla's own printing has to print it.
    static std::unique_ptr<TSynPrintText> Make(QsciScintillaBase* target, const QPaintDevice* device,
                                               bool lineNumbers, bool wrap, bool colours);
    ~TSynPrintText();

    // The characters of the text (line ends included); a page starts at one of them.
    qsizetype Length() const { return m_text.size(); }
    // Lays out the page whose text area is `area` from character `from` on, draws it on `painter`
    // when that is set, and gives the character the next page starts with (Length() after the last
    // page). A page that holds no line gives `from` back.
    qsizetype Page(QPainter* painter, const QRect& area, qsizetype from);
    // The height of a printed line and the width of the line numbers' column (0 without numbers).
    int LineHeight() const { return m_lineHeight; }
    int NumberWidth() const { return m_numberWidth; }

private:
    struct TGlyph {
        quint32 index = 0;
        qreal advance = -1; // below 0: not looked up yet
    };
    struct TStyle {
        QFont font;
        QRawFont raw;
        QColor fore;
        bool underline = false;
        std::array<TGlyph, 256> low{};
        std::unordered_map<char16_t, TGlyph> high;
        // The glyph of `c`; index 0 where the font has none.
        const TGlyph& Glyph(char16_t c);
    };
    TSynPrintText() = default;
    TStyle& Style(int style);
    bool Load(QsciScintillaBase* target);
    // The x position each character of document line `line` starts at and where it ends.
    void Measure(int line);
    // The starts (characters from the line's start) of the printed lines document line `line`
    // takes at `width`, after Measure.
    void Wrap(int line, qreal width);
    void DrawEndMark(QPainter* painter, const QRect& place);
    void DrawRun(QPainter* painter, TStyle& style, const char16_t* chars, const qreal* x, qsizetype count,
                 qreal baseline, bool pdf);

    QsciScintillaBase* m_target = nullptr;
    const QPaintDevice* m_device = nullptr;
    bool m_lineNumbers = false, m_wrap = false, m_colours = true;
    long m_breaks = 0; // the editor's own wrap mode, which tells where Scintilla breaks printed lines
    QString m_text;
    std::vector<unsigned char> m_styles; // per character
    std::vector<qsizetype> m_lineStart;  // per document line, and the text's end
    std::vector<qsizetype> m_contentEnd; // per document line: where its line end begins
    std::array<std::unique_ptr<TStyle>, 256> m_style{};
    std::array<QFont, 256> m_fonts;
    int m_numberFontStyle = 0; // the style whose font the line numbers print in
    int m_lineHeight = 0, m_ascent = 0, m_numberWidth = 0;
    int m_endMark = 0; // the width of the mark at the end of a wrapped line, 0 without
    qreal m_tabWidth = 0;
    // The current line's layout.
    std::vector<qreal> m_x;
    std::vector<qsizetype> m_sublines;
};
